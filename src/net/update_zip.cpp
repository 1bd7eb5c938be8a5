// Zip entry helpers of the custom-looks updater. Copies stay packed, so an archive is brought
// up to date by reading every kept entry once (its CRC check) and writing it unchanged.
#include "net/update_zip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/logging.h"

namespace {

constexpr int DEFLATE_LEVEL = 9;
// Name and comment buffers of a copied entry; longer ones are cut, as the format allows.
constexpr size_t COPY_NAME_SIZE = 256;
constexpr size_t COPY_COMMENT_SIZE = 128;
constexpr size_t MATCH_COMMENT_SIZE = 256;
// Entries are unpacked in steps of this size for the CRC, so a 64 MiB entry needs no 64 MiB
// buffer.
constexpr size_t CRC_READ_STEP = 65536;

// The -1 lets md5_text_to_digest refuse a character; a valid digit gives 0 to 15.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int md5_text_to_digest(const char* text, uint8_t digest[16]) {
  if (!text) return 1;
  // All 32 characters must exist before the loop reads up to index 31; whatever follows them is
  // ignored.
  if (strnlen(text, 32) < 32) return 2;
  for (int i = 0; i < 16; ++i) {
    const int high = hex_value(text[2 * i]), low = hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return 3;
    // The first character of a pair is the high half: "a7" gives 10 << 4 | 7 = 167. Bytes already
    // written stay when a later pair is refused.
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return 0;
}

int md5_comment_text(const uint8_t digest[16], size_t size, char* buffer) {
  if (size < MD5_COMMENT_LENGTH + 1) return 1;
  memset(buffer, 0, size);
  int at = snprintf(buffer, size, "MD5: ");
  // The offset starts at 5 and grows by 2 a byte to 37, where the last terminator lands; hence the
  // least size of 38.
  for (int i = 0; i < 16; ++i) at += snprintf(buffer + at, size - static_cast<size_t>(at), "%02x", digest[i]);
  return 0;
}

int zip_add_deflated_entry(const char* name, size_t length, const void* data, zip_writer writer, const char* comment) {
  zip_fileinfo info{};
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  info.tmz_date.tm_sec = static_cast<uInt>(utc.tm_sec);
  info.tmz_date.tm_min = static_cast<uInt>(utc.tm_min);
  info.tmz_date.tm_hour = static_cast<uInt>(utc.tm_hour);
  info.tmz_date.tm_mday = static_cast<uInt>(utc.tm_mday);
  info.tmz_date.tm_mon = static_cast<uInt>(utc.tm_mon);
  // struct tm counts years from 1900 and minizip takes the full year, so 100 becomes 2000; months
  // run from 0 to 11 in both.
  info.tmz_date.tm_year = static_cast<uInt>(utc.tm_year + 1900);
  // Negative window bits give a raw deflate stream without a zlib header, which is the form zip
  // entries hold.
  if (zipOpenNewFileInZip3_64(writer, name, &info, nullptr, 0, nullptr, 0, comment, Z_DEFLATED, DEFLATE_LEVEL, 0,
                              -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 1) != ZIP_OK) {
    LOG_ERROR("Can't add '%s' to the new archive", name);
    return 1;
  }
  int status = length ? zipWriteInFileInZip(writer, data, static_cast<unsigned>(length)) : ZIP_OK;
  // The entry is closed even after a failed write, and a failure of either call makes the result
  // 1.
  if (zipCloseFileInZip(writer) != ZIP_OK) status = ZIP_ERRNO;
  if (status != ZIP_OK) {
    LOG_ERROR("Can't write '%s' into the new archive", name);
    return 1;
  }
  return 0;
}

int zip_copy_raw_entry(zip_reader reader, zip_writer writer) {
  unz_file_info64 info;
  char name[COPY_NAME_SIZE] = "";
  char comment[COPY_COMMENT_SIZE] = "";
  if (unzGetCurrentFileInfo64(reader, &info, name, sizeof(name), nullptr, 0, comment, sizeof(comment)) != UNZ_OK) {
    LOG_ERROR("Can't read an entry of an older archive");
    return 1;
  }
  // Tested before the buffer is allocated, as compressed_size comes from the archive and sets its
  // length. Exactly 64 MiB still passes.
  if (info.compressed_size > UPDATE_ENTRY_MAX || info.uncompressed_size > UPDATE_ENTRY_MAX) {
    LOG_ERROR("Entry '%s' of an older archive is too large to keep", name);
    return 1;
  }
  int method = 0, level = 0;
  // Raw mode (the last 1) hands out the packed bytes and fills in method and level, which the new
  // entry must declare so that its data can be unpacked.
  if (unzOpenCurrentFile2(reader, &method, &level, 1) != UNZ_OK) {
    LOG_ERROR("Can't open entry '%s' of an older archive", name);
    return 1;
  }
  std::vector<char> packed(static_cast<size_t>(info.compressed_size));
  size_t got = 0;
  // A read may bring less than asked, so it repeats; an end or an error leaves got short, which
  // the test after the close catches.
  while (got < packed.size()) {
    const int n = unzReadCurrentFile(reader, packed.data() + got, static_cast<unsigned>(packed.size() - got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  unzCloseCurrentFile(reader);
  if (got != packed.size()) {
    LOG_ERROR("Entry '%s' of an older archive ends short", name);
    return 1;
  }
  zip_fileinfo out{};
  out.tmz_date.tm_sec = info.tmu_date.tm_sec;
  out.tmz_date.tm_min = info.tmu_date.tm_min;
  out.tmz_date.tm_hour = info.tmu_date.tm_hour;
  out.tmz_date.tm_mday = info.tmu_date.tm_mday;
  out.tmz_date.tm_mon = info.tmu_date.tm_mon;
  out.tmz_date.tm_year = info.tmu_date.tm_year;
  // minizip prefers a dosDate other than 0; the fields copied above count only when it is 0.
  out.dosDate = info.dosDate;
  if (zipOpenNewFileInZip2_64(writer, name, &out, nullptr, 0, nullptr, 0, comment, method, level, 1, 1) != ZIP_OK) {
    LOG_ERROR("Can't add '%s' to the new archive", name);
    return 1;
  }
  int status = packed.empty() ? ZIP_OK : zipWriteInFileInZip(writer, packed.data(), static_cast<unsigned>(packed.size()));
  // The writer sees only packed bytes and cannot work out the unpacked size or CRC-32, so the
  // source's values are passed on.
  if (zipCloseFileInZipRaw64(writer, info.uncompressed_size, info.crc) != ZIP_OK) status = ZIP_ERRNO;
  if (status != ZIP_OK) {
    LOG_ERROR("Can't write '%s' into the new archive", name);
    return 1;
  }
  return 0;
}

int zip_entry_crc_differs(zip_reader reader, uint64_t size, uint32_t crc) {
  if (size > UPDATE_ENTRY_MAX || unzOpenCurrentFile(reader) != UNZ_OK) return 1;
  std::vector<char> step(CRC_READ_STEP);
  uLong sum = crc32(0L, Z_NULL, 0);
  uint64_t total = 0;
  int n = 0;
  // One byte more than promised shows an entry longer than its directory says.
  while (total <= size && (n = unzReadCurrentFile(reader, step.data(), static_cast<unsigned>(step.size()))) > 0) {
    sum = crc32(sum, reinterpret_cast<const Bytef*>(step.data()), static_cast<uInt>(n));
    total += static_cast<uint64_t>(n);
  }
  // Closing checks minizip's own CRC too; a damaged entry fails either way.
  const int closed = unzCloseCurrentFile(reader);
  // With size 65536 a full first step leaves total equal to size, so one more read must return 0;
  // a further byte makes total differ, as does an early end.
  return n < 0 || closed != UNZ_OK || total != size || static_cast<uint32_t>(sum) != crc ? 1 : 0;
}

// The cheap tests come first: the entry is unpacked only when its comment names the wanted digest.
// The MD5 of the data is not computed again; the CRC-32 stands in to show damage.
int zip_entry_matches(zip_reader reader, const char* name, const uint8_t digest[16]) {
  if (unzLocateFile(reader, name, 2) != UNZ_OK) return 1;
  unz_file_info64 info;
  char comment[MATCH_COMMENT_SIZE] = "";
  // minizip adds no terminator when the comment fills the space given, so the last byte is held
  // back and stays zero for sscanf.
  if (unzGetCurrentFileInfo64(reader, &info, nullptr, 0, nullptr, 0, comment, sizeof(comment) - 1) != UNZ_OK)
    return 1;
  if (info.size_file_comment < MD5_COMMENT_LENGTH) return 1;
  char text[33] = "";
  uint8_t stored[16];
  // The skipped run needs at least one character that is no letter or digit, such as the space; it
  // does not count in sscanf's result, so 1 means the digest text was read.
  if (sscanf(comment, "MD5:%*[^0-9a-zA-Z]%32s", text) != 1 || md5_text_to_digest(text, stored) != 0 ||
      memcmp(stored, digest, sizeof(stored)) != 0)
    return 1;
  return zip_entry_crc_differs(reader, info.uncompressed_size, static_cast<uint32_t>(info.crc));
}
