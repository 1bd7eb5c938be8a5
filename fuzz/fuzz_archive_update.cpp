// The custom-looks updater's readers of what a server sent and an earlier run stored; the
// first byte picks the reader. 0-63: an update list body after its magic line, read without
// folders and within the custom looks' folders; 64-127: an archive comment as minizip hands
// it over (at most 1023 bytes); 128-191: an ETag header value, into a buffer that holds it and
// into one too small; 192-255: a zip archive whose entries are matched (the entry comment's
// MD5 text, then the data's CRC-32) against the digest in the 16 bytes after the choice.
// Every entry kept has a legal name inside its folders; the ETag and the MD5 text come out
// terminated and within their buffers.
#include <minizip/unzip.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_client_support.h"
#include "io/ovpathwrapper.h"
#include "net/archive_update.h"
#include "net/update_zip.h"

namespace {

// What update_archive_from_server reads an archive comment into.
constexpr size_t COMMENT_SIZE = 1024;
constexpr size_t MD5_TEXT_SIZE = 33;
// An ETag buffer too small for most values, to reach the refusal of one that does not fit.
constexpr size_t SMALL_ETAG_SIZE = 8;
// More entries only repeat the same reads at the cost of speed.
constexpr int ENTRIES_MATCHED = 16;
constexpr size_t ZIP_NAME_SIZE = 256;

void read_list(const std::string& body) {
  static const char* const folders[] = {"custom/player/", "custom/guild/", nullptr};
  for (const char* const* within : {static_cast<const char* const*>(nullptr), folders}) {
    for (const update_entry& e : read_update_entries(body.data(), body.size(), within)) {
      const size_t n = strnlen(e.name, sizeof(e.name));
      if (n == 0 || n == sizeof(e.name) || !file_name_is_legal(e.name)) __builtin_trap();
      if (within && strncmp(e.name, folders[0], strlen(folders[0])) != 0 &&
          strncmp(e.name, folders[1], strlen(folders[1])) != 0)
        __builtin_trap();
    }
  }
}

void read_comment(const std::string& bytes) {
  const std::string comment = bytes.substr(0, COMMENT_SIZE - 1);
  std::unique_ptr<char[]> etag(new char[UPDATE_ETAG_SIZE]);
  std::unique_ptr<char[]> md5(new char[MD5_TEXT_SIZE]);
  read_archive_comment(comment.c_str(), etag.get(), md5.get());
  if (strnlen(etag.get(), UPDATE_ETAG_SIZE) == UPDATE_ETAG_SIZE) __builtin_trap();
  const size_t md5_length = strnlen(md5.get(), MD5_TEXT_SIZE);
  if (md5_length != 0 && md5_length != MD5_TEXT_SIZE - 1) __builtin_trap();
}

void read_etag(const std::string& field) {
  for (size_t size : {UPDATE_ETAG_SIZE, SMALL_ETAG_SIZE}) {
    std::unique_ptr<char[]> etag(new char[size]());
    if (!take_etag(field, size, etag.get())) continue;
    const size_t n = strnlen(etag.get(), size);
    if (n == size || n + 2 != field.size() || memchr(etag.get(), '"', n)) __builtin_trap();
  }
}

void match_entries(const uint8_t* data, size_t size) {
  if (size < 16) return;
  const uint8_t* digest = data;
  const std::string path = fuzz_client::setup() + "entries.zip";
  fuzz_client::put(path, data + 16, size - 16);
  unzFile reader = unzOpen64(path.c_str());
  if (!reader) return;
  std::vector<std::string> names;
  for (int status = unzGoToFirstFile(reader); status == UNZ_OK && static_cast<int>(names.size()) < ENTRIES_MATCHED;
       status = unzGoToNextFile(reader)) {
    char name[ZIP_NAME_SIZE] = "";
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(reader, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    names.emplace_back(name);
  }
  for (const std::string& name : names) zip_entry_matches(reader, name.c_str(), digest);
  unzClose(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), true);
  (void)ready;
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (choice < 64)
    read_list(rest);
  else if (choice < 128)
    read_comment(rest);
  else if (choice < 192)
    read_etag(rest);
  else
    match_entries(data + 1, size - 1);
  return 0;
}
