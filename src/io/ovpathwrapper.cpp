#include "io/ovpathwrapper.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "core/md5.h"
#include "net/server_profiles.h"
#include "platform/user_folders.h"

// The client version names the shared updates folder.
static const int VERSION_MAJOR = 1, VERSION_MINOR = 9, VERSION_RELEASE = 7;

// Options: set by the options table.
char data_dir[DATA_DIR_SIZE] = "./";
char data_dir_setting[DATA_DIR_SIZE] = "./";
int use_perserver_updates_dir = 0;

// Per run: each filled once, on first use, on the main thread during start-up.
static char base_dir_buffer[PATH_BUFFER_SIZE];
static char updates_dir_buffer[PATH_BUFFER_SIZE];
static char custom_dir_buffer[PATH_BUFFER_SIZE];
// Rewritten on every call.
static char config_dir_buffer[PATH_BUFFER_SIZE];

int file_name_is_legal(const char* name) {
  const char* reason = nullptr;
  if (!name || !*name) {
    reason = "empty name";
  } else if (name[0] == '/') {
    reason = "absolute name";
  } else {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p && !reason; ++p) {
      if (*p < 0x20 || *p == 0x7F) reason = "control byte";
      else if (*p == '\\') reason = "backslash";
    }
    for (const char* part = name; !reason && part;) {
      const char* slash = strchr(part, '/');
      size_t length = slash ? static_cast<size_t>(slash - part) : strlen(part);
      if (length == 2 && part[0] == '.' && part[1] == '.') reason = "parent folder";
      part = slash ? slash + 1 : nullptr;
    }
  }
  if (!reason) return 1;
  // A name with control bytes would break the log line, so only the reason is shown then.
  LOG_ERROR("Refused file name '%s': %s", name && strcmp(reason, "control byte") != 0 ? name : "", reason);
  return 0;
}

static bool is_folder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Joins the pieces into out; false (nothing usable in out) when they would not fit.
static bool join_path(char* out, const char* a, const char* b, const char* c = "") {
  int n = snprintf(out, PATH_BUFFER_SIZE, "%s%s%s", a, b, c);
  return n >= 0 && n < PATH_BUFFER_SIZE;
}

// The path of a name in the per-server configuration folder, with separator between them.
// Every configuration-folder operation builds its path here, so a name can never leave the
// folder: false with errno EINVAL for a name the legality rule refuses (logged there), or
// ENAMETOOLONG for a path that would not fit.
static bool config_dir_path(char* out, const char* name, const char* separator = "") {
  if (!file_name_is_legal(name)) {
    errno = EINVAL;
    return false;
  }
  if (!join_path(out, server_config_dir(), separator, name)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

const char* user_base_dir() {
  if (base_dir_buffer[0] == '\0') {
    char path[PATH_BUFFER_SIZE];
    if (platform_user_data_dir(path, sizeof(path)) && make_dir_chain(path, 0))
      strcpy_capped(base_dir_buffer, path, sizeof(base_dir_buffer));
    else
      strcpy_capped(base_dir_buffer, PLATFORM_FALLBACK_USER_FOLDER, sizeof(base_dir_buffer));
  }
  return base_dir_buffer;
}

const char* server_config_dir() {
  snprintf_capped(config_dir_buffer, sizeof(config_dir_buffer), "%s%s/", user_base_dir(), get_server_profile_dir());
  return config_dir_buffer;
}

const char* updates_dir() {
  if (updates_dir_buffer[0] == '\0') {
    const char* id = get_server_profile_id();
    // The profile id becomes a folder name; one that could leave the updates folder falls
    // back to the shared folder.
    if (use_perserver_updates_dir && id && *id && !strchr(id, '/') && file_name_is_legal(id))
      snprintf_capped(updates_dir_buffer, sizeof(updates_dir_buffer), "%supdates/%s/", user_base_dir(), id);
    else
      snprintf_capped(updates_dir_buffer, sizeof(updates_dir_buffer), "%supdates/%d_%d_%d/", user_base_dir(),
               VERSION_MAJOR, VERSION_MINOR, VERSION_RELEASE);
  }
  return updates_dir_buffer;
}

const char* custom_dir() {
  if (custom_dir_buffer[0] == '\0')
    snprintf_capped(custom_dir_buffer, sizeof(custom_dir_buffer), "%scustom/", user_base_dir());
  return custom_dir_buffer;
}

int server_config_dir_exists() { return is_folder(server_config_dir()); }

int normalize_dir_path(const char* path, char* out, int out_size, int relative_only) {
  if (!path || !out || out_size <= 0) return 0;
  size_t length = strlen(path);
  if (length >= static_cast<size_t>(out_size)) return 0;
  auto is_separator = [](char c) { return c == '/' || c == '\\'; };
  // Each part is written with a "/" after it, which is at most one byte more than the input.
  std::vector<char> result(length + 2);
  size_t used = 0;
  size_t fixed = 0;  // bytes at the start that ".." never removes: a leading "/" and "../" parts
  const char* p = path;
  if (is_separator(*p)) {
    if (!relative_only) result[used++] = '/';
    fixed = used;
    ++p;
  }
  bool rooted = used > 0;
  while (*p) {
    const char* start = p;
    while (*p && !is_separator(*p)) ++p;
    size_t part = static_cast<size_t>(p - start);
    if (*p) ++p;
    if (part == 0 || (part == 1 && start[0] == '.')) continue;
    if (part == 2 && start[0] == '.' && start[1] == '.') {
      if (used > fixed) {
        do --used;
        while (used > fixed && result[used - 1] != '/');
      } else if (!relative_only && !rooted) {
        memcpy(&result[used], "../", 3);
        used += 3;
        fixed = used;
      }
      continue;
    }
    memcpy(&result[used], start, part);
    used += part;
    result[used++] = '/';
  }
  if (used == 0) return 0;
  if (!is_separator(path[length - 1]) && used > 1) --used;
  if (used >= static_cast<size_t>(out_size)) return 0;
  memcpy(out, result.data(), used);
  out[used] = '\0';
  return 1;
}

int make_dir_chain(const char* path, int relative_only) {
  char buf[PATH_BUFFER_SIZE];
  if (!normalize_dir_path(path, buf, sizeof(buf), relative_only)) return 0;
  if (is_folder(buf) || path_exists_on_disk(buf) != 0) return 1;
  char* part = buf[0] == '/' ? buf + 1 : buf;
  while (char* slash = strchr(part, '/')) {
    if (part[0] == '.' && part[1] == '.') {
      *part = '\0';
      LOG_ERROR("Cannot create directory (Invalid character): %s, %s", buf, path);
      return 0;
    }
    *slash = '\0';
    if (!is_folder(buf) && mkdir(buf, 0770) != 0) {
      LOG_ERROR("Cannot create directory (mkdir() failed): %s, %s", buf, path);
      return 0;
    }
    *slash = '/';
    part = slash + 1;
  }
  return 1;
}

int make_dir_0770(const char* path) { return mkdir(path, 0770); }

int mkdir_in_config_dir(const char* name) {
  char path[PATH_BUFFER_SIZE];
  return config_dir_path(path, name) ? mkdir(path, 0770) : -1;
}

void check_data_dir() {
  strcpy_capped(data_dir, data_dir_setting, sizeof(data_dir));
  struct stat st;
  if (stat(data_dir, &st) == 0) return;
  char cwd[PATH_BUFFER_SIZE];
  if (!getcwd(cwd, sizeof(cwd))) cwd[0] = '\0';
  LOG_WARNING("Didn't find your data_dir, using the current directory instead. Please correct this in your %s. "
              "Given data_dir was: \"%s\". Using \"%s\".\n",
              "ov.ini", data_dir, cwd);
  strcpy_capped(data_dir, "./", sizeof(data_dir));
  strcpy_capped(data_dir_setting, "./", sizeof(data_dir_setting));
}

// Opens a configuration-folder path built by config_dir_path; a writing mode creates its
// folders first (or, failing that, the folders of the bare name below the current folder).
static FILE* open_config_path(const char* path, const char* name, const char* mode) {
  if (strchr(mode, 'w') && !make_dir_chain(path, 0) && !make_dir_chain(name, 1)) return nullptr;
  return fopen(path, mode);
}

FILE* fopen_config_dir_only(const char* name, const char* mode) {
  char path[PATH_BUFFER_SIZE];
  return config_dir_path(path, name) ? open_config_path(path, name, mode) : nullptr;
}

FILE* fopen_in_config_dir(const char* name, const char* mode) {
  char path[PATH_BUFFER_SIZE];
  // A refused name gets no second chance as the data folder's default copy either.
  if (!config_dir_path(path, name)) return errno == EINVAL ? nullptr : fopen(name, mode);
  FILE* f = open_config_path(path, name, mode);
  return f ? f : fopen(name, mode);
}

int config_dir_save_path(const char* name, char* out) {
  if (!config_dir_path(out, name)) return 0;
  return make_dir_chain(out, 0) ? 1 : 0;
}

FILE* fopen_config_subpath(const char* name, const char* mode) {
  char path[PATH_BUFFER_SIZE];
  if (!config_dir_path(path, name, "/")) return nullptr;
  return fopen(path, mode);
}

// Updates folder + name, or custom folder + name without its "custom/"; false for an
// illegal name or a path that would not fit.
static bool updates_path(const char* name, int custom, char* out) {
  if (!name) return false;
  if (custom && strncmp(name, "custom/", 7) == 0) name += 7;
  if (!file_name_is_legal(name)) return false;
  if (join_path(out, custom ? custom_dir() : updates_dir(), name)) return true;
  errno = ENAMETOOLONG;
  return false;
}

FILE* fopen_in_updates_dir(const char* name, const char* mode, int custom) {
  char path[PATH_BUFFER_SIZE];
  return updates_path(name, custom, path) ? fopen(path, mode) : nullptr;
}

FILE* fopen_in_data_dir(const char* name, const char* mode) {
  char path[PATH_BUFFER_SIZE];
  if (!file_name_is_legal(name) || !join_path(path, data_dir, "/", name)) return nullptr;
  if (strcmp(mode, "r") != 0 && strcmp(mode, "rb") != 0 && !make_dir_chain(path, 0)) return nullptr;
  return fopen(path, mode);
}

FILE* fopen_data_file(const char* name, const char* mode) {
  char copy[PATH_BUFFER_SIZE];
  strcpy_capped(copy, name ? name : "", sizeof(copy));
  if (!strchr(mode, 'w')) {
    FILE* f = fopen_in_updates_dir(copy, mode, 0);
    return f ? f : fopen_in_data_dir(copy, mode);
  }
  FILE* f = fopen_in_data_dir(copy, mode);
  if (f) return f;
  char path[PATH_BUFFER_SIZE];
  if (!updates_path(copy, 0, path) || !make_dir_chain(path, 0)) return nullptr;
  return fopen(path, mode);
}

FILE* fopen_localized(const char* name, const char* mode) {
  char path[PATH_BUFFER_SIZE];
  int n = snprintf(path, sizeof(path), "languages/%s/%s", language, name);
  if (n > 0 && n < PATH_BUFFER_SIZE) {
    if (FILE* f = fopen_data_file(path, mode)) return f;
  }
  n = snprintf(path, sizeof(path), "languages/en/%s", name);
  return n > 0 && n < PATH_BUFFER_SIZE ? fopen_data_file(path, mode) : nullptr;
}

long long file_size_in_config_dir(const char* name) {
  char path[PATH_BUFFER_SIZE];
  struct stat st;
  if (!config_dir_path(path, name) || stat(path, &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

int exists_in_config_dir(const char* name) {
  char path[PATH_BUFFER_SIZE];
  return config_dir_path(path, name) ? path_exists_on_disk(path) : -1;
}

int remove_in_config_dir(const char* name) {
  char path[PATH_BUFFER_SIZE];
  return config_dir_path(path, name) ? remove(path) : -1;
}

int move_config_file_to_updates(const char* source_name, const char* target_name, int custom) {
  char source[PATH_BUFFER_SIZE], target[PATH_BUFFER_SIZE];
  if (!config_dir_path(source, source_name) || !updates_path(target_name, custom, target)) return -1;
  if (!make_dir_chain(target, 0)) return -1;
  // rename replaces the target in one step: until the new file is whole, the old one stays.
  const int result = rename(source, target);
  if (result == 0 || errno != EXDEV) return result;
  // Across file systems the copy is made beside the target and renamed over it once whole,
  // so that a full disk leaves the old file, not the start of the new one.
  char partial[PATH_BUFFER_SIZE];
  if (snprintf(partial, sizeof(partial), "%s.partial", target) >= static_cast<int>(sizeof(partial))) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int copied = copy_file_bytes(source, partial);
  if (copied == 0 && rename(partial, target) != 0) {
    LOG_ERROR("unable to copy %s to %s, write error", source, target);
    copied = -1;
  }
  if (copied != 0) {
    const int error = errno;
    remove(partial);
    errno = error;
    return copied;
  }
  return remove(source);
}

void remove_from_updates_dir(const char* name, int custom) {
  char path[PATH_BUFFER_SIZE];
  if (updates_path(name, custom, path)) remove(path);
}

int compare_file_md5(FILE* stream, const unsigned char digest[16]) {
  if (!stream) return -1;
  md5_state md5;
  md5_begin(&md5);
  unsigned char block[1024];
  size_t n;
  while ((n = fread(block, 1, sizeof(block), stream)) > 0) md5_feed(&md5, block, static_cast<uint32_t>(n));
  bool read_failed = ferror(stream) != 0;
  fclose(stream);
  unsigned char found[16];
  md5_finish(&md5, found);
  if (read_failed) return 1;
  return memcmp(found, digest, 16) == 0 ? 0 : 1;
}

int compare_config_file_md5(const char* name, const unsigned char digest[16]) {
  return compare_file_md5(fopen_config_subpath(name, "rb"), digest);
}

int check_update_file_md5(const char* name, const unsigned char digest[16], int custom) {
  int updates_copy = compare_file_md5(fopen_in_updates_dir(name, "rb", custom), digest);
  int data_copy = compare_file_md5(fopen_in_data_dir(name, "rb"), digest);
  if (updates_copy == 0) return 0;
  if (updates_copy == 1) remove_from_updates_dir(name, custom);
  return data_copy == 0 ? 0 : 1;
}

int copy_file_bytes(const char* source_path, const char* target_path) {
  FILE* in = fopen(source_path, "rb");
  if (!in) {
    LOG_ERROR("unable to copy %s to %s, read error", source_path, target_path);
    return -1;
  }
  FILE* out = fopen(target_path, "wb");
  if (!out) {
    LOG_ERROR("unable to copy %s to %s, write error", source_path, target_path);
    fclose(in);
    return -1;
  }
  int result = 0;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof(block), in)) > 0) {
    if (fwrite(block, 1, n, out) != n) {
      LOG_ERROR("unable to copy %s to %s, write error", source_path, target_path);
      result = ferror(out);
      clearerr(out);
      break;
    }
  }
  if (result == 0 && ferror(in)) {
    LOG_ERROR("unable to copy %s to %s, read error", source_path, target_path);
    result = ferror(in);
    clearerr(in);
  }
  fclose(in);
  // Buffered bytes reach the disk only here, so a full disk often shows first at the close.
  if (fclose(out) != 0 && result == 0) {
    LOG_ERROR("unable to copy %s to %s, write error", source_path, target_path);
    result = -1;
  }
  return result;
}

int copy_file_if_absent(const char* source_path, const char* target_path) {
  if (path_exists_on_disk(target_path) != 0) return -1;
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

int scan_dir_with_pattern(const char* folder, const char* pattern, int (*callback)(const char* path), int depth) {
  DIR* dir = opendir(folder);
  if (!dir) {
    LOG_ERROR("Failed to open directory %s: %s\n", folder, strerror(errno));
    return 0;
  }
  int count = 0;
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    char path[512];
    int n = snprintf(path, sizeof(path), "%s/%s", folder, entry->d_name);
    struct stat st;
    if (n < 0 || n >= static_cast<int>(sizeof(path)) || stat(path, &st) != 0) {
      errno = 0;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (depth > 0 && strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        count += scan_dir_with_pattern(path, pattern, callback, depth - 1);
    } else if (S_ISREG(st.st_mode) && fnmatch(pattern, entry->d_name, 0) == 0) {
      if (callback) callback(path);
      ++count;
    }
    errno = 0;
  }
  if (errno != 0) LOG_ERROR("Failed to read directory %s: %s\n", folder, strerror(errno));
  if (closedir(dir) != 0) LOG_ERROR("Failed to close directory %s: %s", folder, strerror(errno));
  return count;
}
