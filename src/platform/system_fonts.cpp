/*
 * Answers from one compile-time path; only the existence check touches the disk, following
 * symbolic links.
 */
#include "platform/system_fonts.h"

#include <sys/stat.h>

const char* platform_system_font_dir() { return PLATFORM_SYSTEM_FONT_DIR; }

int platform_system_font_dir_exists() {
  struct stat info;
  return stat(PLATFORM_SYSTEM_FONT_DIR, &info) == 0 && S_ISDIR(info.st_mode);
}
