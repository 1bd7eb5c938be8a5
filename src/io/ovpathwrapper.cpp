#include "io/ovpathwrapper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "engine/logging.h"
#include "net/server_profiles.h"

char data_dir[DATA_DIR_SIZE] = "./";

static char base_dir_buffer[PATH_BUFFER_SIZE];    // set once, on first use
static char config_dir_buffer[PATH_BUFFER_SIZE];  // rewritten on every call

const char* user_base_dir() {
  if (base_dir_buffer[0] == '\0') {
    const char* home = getenv("HOME");
    char path[PATH_BUFFER_SIZE];
    int n = snprintf(path, sizeof(path), "%s/%s/", home ? home : "", "Library/Application Support/Orvane");
    if (n > 0 && n < PATH_BUFFER_SIZE && home && make_dir_chain(path, 0))
      strcpy_capped(base_dir_buffer, path, sizeof(base_dir_buffer));
    else
      snprintf(base_dir_buffer, sizeof(base_dir_buffer), "%s/", "Library/Application Support/Orvane");
  }
  return base_dir_buffer;
}

const char* server_config_dir() {
  snprintf(config_dir_buffer, sizeof(config_dir_buffer), "%s%s/", user_base_dir(), get_server_profile_dir());
  return config_dir_buffer;
}

int server_config_dir_exists() {
  struct stat st;
  return stat(server_config_dir(), &st) == 0 && S_ISDIR(st.st_mode);
}

int make_dir_0770(const char* path) { return mkdir(path, 0770); }

int make_dir_chain(const char* path, int relative_only) {
  if (!path || !*path) return 0;
  if (relative_only && path[0] == '/') return 0;
  char buf[PATH_BUFFER_SIZE];
  if (strlen(path) >= sizeof(buf)) return 0;
  strcpy_capped(buf, path, sizeof(buf));
  for (char* p = buf + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    if (mkdir(buf, 0770) != 0 && errno != EEXIST) return 0;
    *p = '/';
  }
  if (mkdir(buf, 0770) != 0 && errno != EEXIST) return 0;
  return 1;
}

void check_data_dir() {
  struct stat st;
  if (stat(data_dir, &st) == 0) return;
  char cwd[PATH_BUFFER_SIZE];
  if (!getcwd(cwd, sizeof(cwd))) cwd[0] = '\0';
  LOG_WARNING("Didn't find your data_dir, using the current directory instead. Please correct this in your %s. "
              "Given data_dir was: \"%s\". Using \"%s\".\n",
              "ov.ini", data_dir, cwd);
  strcpy_capped(data_dir, "./", sizeof(data_dir));
}

FILE* fopen_config_dir_only(const char* name, const char* mode) {
  char path[PATH_BUFFER_SIZE];
  int n = snprintf(path, sizeof(path), "%s%s", server_config_dir(), name);
  if (n < 0 || n >= PATH_BUFFER_SIZE) return nullptr;
  if (strchr(mode, 'w')) {
    char folder[PATH_BUFFER_SIZE];
    strcpy_capped(folder, path, sizeof(folder));
    if (char* slash = strrchr(folder, '/')) {
      *slash = '\0';
      if (!make_dir_chain(folder, 0)) return nullptr;
    }
  }
  return fopen(path, mode);
}

FILE* fopen_in_config_dir(const char* name, const char* mode) {
  FILE* f = fopen_config_dir_only(name, mode);
  return f ? f : fopen(name, mode);
}

int copy_file_if_absent(const char* source_path, const char* target_path) {
  if (access(target_path, F_OK) == 0) return -1;
  FILE* in = fopen(source_path, "r");
  if (!in) return -2;
  FILE* out = fopen(target_path, "w");
  if (!out) {
    fclose(in);
    return -3;
  }
  char block[4096];
  size_t n;
  bool failed = false;
  while ((n = fread(block, 1, sizeof(block), in)) > 0)
    if (fwrite(block, 1, n, out) != n) failed = true;
  if (ferror(in)) failed = true;
  fclose(in);
  if (fclose(out) != 0) failed = true;
  if (failed) {
    remove(target_path);
    return -4;
  }
  return 0;
}
