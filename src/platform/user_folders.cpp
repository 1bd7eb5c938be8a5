/*
 * Composes the client's data folder path from environment variables, without creating or checking
 * the folder.
 */
#include "platform/user_folders.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The convention ignores a relative data home: it would depend on the working folder.
const char* absolute_data_home() {
  const char* value = getenv("XDG_DATA_HOME");
  return value && value[0] == '/' ? value : nullptr;
}

const char* home_folder() {
  const char* value = getenv("HOME");
  return value && value[0] ? value : nullptr;
}

}  // namespace

int platform_user_data_dir(char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  int n = -1;
  // HOME is tried only when the data home is unusable, not when its path is too long.
  if (const char* data_home = absolute_data_home())
    n = snprintf(out, size, "%s/%s/", data_home, PLATFORM_USER_FOLDER_NAME);
  else if (const char* home = home_folder())
    n = snprintf(out, size, "%s/%s", home, PLATFORM_FALLBACK_USER_FOLDER);
  // snprintf returns the full length it needed, so n equal to size already means a cut path; n
  // stays -1 when neither variable served.
  if (n > 0 && static_cast<size_t>(n) < size) return 1;
  out[0] = '\0';
  return 0;
}
