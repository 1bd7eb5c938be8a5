/*
 * Wraps file checks, opening and whole-stream reading so that callers get plain codes or handles.
 * The existence check and the two open functions log failures; the size query and the stream read
 * report them only through their result.
 */
#include "core/file_helpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"

int path_exists_on_disk(const char* path) {
  struct stat info;
  if (stat(path, &info) == 0) return 1;
  // Other failures, such as a directory that may not be searched, give -1, which a bare truth test
  // would take for existing.
  if (errno == ENOENT) return 0;
  LOG_ERROR("Error when checking file or directory %s (error code %d)\n", path, errno);
  return -1;
}

long long file_size_on_disk(const char* path) {
  struct stat info;
  if (!path || stat(path, &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

FILE* fopen_logged(const char* path, const char* mode) {
  FILE* file = fopen(path, mode);
  if (!file) LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, path, strerror(errno));
  return file;
}

gzFile gzopen_either(const char* path, const char* mode) {
  char gz_path[1024];
  gzFile file = nullptr;
  if (snprintf_capped(gz_path, sizeof(gz_path), "%s.gz", path) < static_cast<int>(sizeof(gz_path)))
    file = gzopen(gz_path, mode);
  if (!file) file = gzopen(path, mode);
  if (!file) LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, path, strerror(errno));
  return file;
}

int read_stream_whole(FILE* file, std::string* out) {
  out->clear();
  if (!file || fseek(file, 0, SEEK_END) != 0) return 0;
  const long size = ftell(file);
  if (size <= 0 || fseek(file, 0, SEEK_SET) != 0) return 0;
  out->resize(static_cast<size_t>(size));
  // A text-mode stream on Windows can deliver fewer bytes than its size and would end as -1, so
  // open it in binary mode.
  const size_t got = fread(out->data(), 1, out->size(), file);
  if (got < out->size()) {
    out->clear();
    return -1;
  }
  return 1;
}
