// The update demo: what a mirror serves below "updates197/" for `scripts/run --update-demo`,
// and the data folder's "mirrors.lst", which names no mirror until that script writes one.
// The update set replaces the console background with a warmer one (the opening screen shows
// it after the restart), brings a new note file and removes an older note from the updates
// folder; "files.lst" lists each with its MD5 digest, as a release's list does.
// Beside it, below "updates/", the custom-looks update: "custom_files.lst" (plain, xz-packed
// and its ".md5") lists Mira's shirt with golden checks, which the client stores in
// "custom_clothes.zip"; the data folder's "custom_mirrors.lst" names no server until
// `scripts/run --update-demo` writes one.
#include <lzma.h>
#include <openssl/evp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "demo_data.h"

namespace demo {

namespace {

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + path);
  return all.str();
}

std::string md5_hex_of_bytes(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("no MD5");
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

std::string md5_hex_of_file(const std::string& path) { return md5_hex_of_bytes(read_bytes(path)); }

std::string xz_packed(const std::string& bytes) {
  std::string packed(lzma_stream_buffer_bound(bytes.size()), '\0');
  size_t used = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size(), reinterpret_cast<uint8_t*>(packed.data()), &used, packed.size()) != LZMA_OK)
    throw std::runtime_error("cannot pack with xz");
  packed.resize(used);
  return packed;
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_custom_looks_set(const std::string& folder) {
  const std::string files = folder + "/updates";
  write_custom_look_update(files);
  const std::string shirt = "custom/player/mira/textures/actors/human_shirt_green_torso.dds";
  const std::string list = "CCCF\n./(" + shirt + ") " + md5_hex_of_file(files + "/" + shirt) + "\n";
  write_text(files, "custom_files.lst", list);
  write_bytes(files + "/custom_files.lst.xz", xz_packed(list));
  write_text(files, "custom_files.lst.md5", md5_hex_of_bytes(list) + "  custom_files.lst\n");
}

void write_warm_console_background(const std::string& folder) {
  constexpr int size = 256;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The same woven pattern as the shipped background, in amber instead of blue-grey.
      const double v = 0.5 + 0.25 * std::sin(x * 2 * M_PI / 32) * std::sin(y * 2 * M_PI / 32);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = static_cast<uint8_t>(60 + 40 * v);
      p[1] = static_cast<uint8_t>(34 + 22 * v);
      p[2] = static_cast<uint8_t>(12 + 8 * v);
      p[3] = 255;
    }
  std::filesystem::create_directories(folder + "/textures");
  write_dds(folder + "/textures/console.dds", size, size, rgba);
}

}  // namespace

void write_mirror_list(const std::string& data_dir) {
  write_text(data_dir, "mirrors.lst",
             "# Update mirrors: one host name a line, optionally \"host:port\" (port 80 otherwise).\n"
             "# The demo has none; scripts/run --update-demo names its loopback mirror here.\n");
  write_text(data_dir, "custom_mirrors.lst",
             "# Custom-looks servers: one host name a line, optionally \"host:port\".\n"
             "# The demo has none; scripts/run --update-demo names its loopback mirror here.\n");
}

void write_update_set(const std::string& folder) {
  const std::string files = folder + "/updates197";
  write_warm_console_background(files);
  write_text(files, "update_note.txt", "This note came with the demo update.\n");
  std::string list = "# The demo update: (file name) and its MD5 digest, or \"none\" to remove it.\n";
  for (const char* name : {"textures/console.dds", "update_note.txt"})
    list += std::string("./(") + name + ") " + md5_hex_of_file(files + "/" + name) + "\n";
  list += "./(old_update_note.txt) none\n";
  write_text(files, "files.lst", list);
  write_custom_looks_set(folder);
}

}  // namespace demo
