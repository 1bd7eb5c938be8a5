/*
 * Prepares the process-wide state that the client's readers rely on, and turns fuzz input into
 * files or strings. The first call of setup() does all the preparation and later ones only return
 * the folder, so a target may call it in every run. Neither put() nor split_files() calls it, so a
 * target does that itself, before the code it tests.
 */
#include "fuzz_client_support.h"

#include <SDL.h>
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "config/string_utils.h"
#include "config/translations.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "sound/sound.h"
#include "xml/xmlhelper.h"

namespace {
void ignore_message(void*, const char*, ...) {}
}  // namespace

namespace fuzz_client {

const std::string& setup() {
  static const std::string data = [] {
    char templ[] = "/dev/shm/orvane_fuzz_XXXXXX";
    // The 24 bytes are the 23 characters of the shorter template and its terminator, which mkdtemp
    // needs at the end.
    if (access("/dev/shm", W_OK) != 0) memcpy(templ, "/tmp/orvane_fuzz_XXXXXX", 24);
    static std::string home = mkdtemp(templ) ? templ : "/tmp";
    setenv("HOME", home.c_str(), 1);
    atexit([] { std::filesystem::remove_all(home); });
    const std::string folder = home + "/data/";
    std::filesystem::create_directories(folder);
    strcpy_capped(data_dir, folder.c_str(), sizeof(data_dir));
    make_dir_chain(server_config_dir(), 0);
    init_localised_strings();
    init_xz_tables();
    init_zip_table();
    register_xml_input_callbacks();
    // libxml2's messages about broken documents would only slow every run down.
    xmlSetGenericErrorFunc(nullptr, ignore_message);
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    // The sound engine's start makes it; the sound tables are read under it without one.
    sound_list_mutex = SDL_CreateMutex();
    return folder;
  }();
  return data;
}

void put(const std::string& path, const uint8_t* data, size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  // Empty input skips the write and leaves an empty file; a short write aborts, so no target runs
  // on a truncated file.
  if (size > 0 && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

void put(const std::string& path, const std::string& text) {
  put(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void split_files(const uint8_t* data, size_t size, std::string* first, std::string* second) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  // Only the first separator splits: "a\n%%%%\nb\n%%%%\nc" gives "a" and "b\n%%%%\nc".
  const size_t at = all.find(FILE_SEPARATOR);
  *first = all.substr(0, at);
  *second = at == std::string::npos ? "" : all.substr(at + strlen(FILE_SEPARATOR));
}

}  // namespace fuzz_client
