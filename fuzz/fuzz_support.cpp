// Stand-ins for the client modules the readers log through, so the fuzz build compiles only
// the io sources; plus the per-process scratch folders.
#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "actors/actors_list.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

const char* get_server_profile_id() { return "main"; }
// The JSON stores report problems on the console.
void add_coloured_text_line(int, int, const char*, int) {}
const char* get_server_profile_dir() { return "main"; }
// The map's clusters ask for your actor's cluster; no actor exists in the readers' build.
actor_registry_token acquire_registry_your_actor(actor_record** actor) {
  *actor = nullptr;
  return nullptr;
}
void release_actor_registry(actor_registry_token) {}

// Set ORVANE_FUZZ_LOG=1 to see the readers' messages.
static void print(const char* level, const char* file, int line, const char* format, va_list args) {
  static const bool enabled = getenv("ORVANE_FUZZ_LOG") != nullptr;
  if (!enabled) return;
  fprintf(stderr, "[%s:%d] %s: ", file, line, level);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
}

#define LOG_STUB(fn, level)                                  \
  void fn(const char* file, int line, const char* format, ...) { \
    va_list args;                                            \
    va_start(args, format);                                  \
    print(level, file, line, format, args);                  \
    va_end(args);                                            \
  }
LOG_STUB(log_error, "Error")
LOG_STUB(log_warning, "Warning")
LOG_STUB(log_info, "Info")
LOG_STUB(log_debug, "Debug")
LOG_STUB(log_debug_verbose, "Debug")

int current_log_level() { return LOG_LEVEL_ERROR; }
int enter_debug_mark(const char*, int, const char*) { return LOG_LEVEL_ERROR; }
int leave_debug_mark(const char*, int, const char*) { return LOG_LEVEL_ERROR; }
void assertion_failed(const char* function, const char* file, int line, const char* expression) {
  fprintf(stderr, "assertion failed in %s (%s:%d): %s\n", function, file, line, expression);
  abort();
}

namespace fuzz {

const std::string& setup() {
  static const std::string data = [] {
    // Memory-backed when the machine has it: every run writes its input to a file.
    char templ[] = "/dev/shm/orvane_fuzz_XXXXXX";
    if (access("/dev/shm", W_OK) != 0) memcpy(templ, "/tmp/orvane_fuzz_XXXXXX", 24);
    std::string home = mkdtemp(templ) ? templ : "/tmp";
    setenv("HOME", home.c_str(), 1);
    static std::string scratch = home;
    atexit([] { std::filesystem::remove_all(scratch); });
    std::string folder = home + "/data/";
    mkdir(folder.c_str(), 0700);
    strcpy_capped(data_dir, folder.c_str(), sizeof(data_dir));
    init_xz_tables();
    init_zip_table();
    return folder;
  }();
  return data;
}

std::string put(const char* name, const uint8_t* data, size_t size) {
  std::string path = setup() + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size > 0 && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
  return path;
}

}  // namespace fuzz
