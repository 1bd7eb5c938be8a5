#include "gfx/images.h"

int resolve_image_file_name(const char* name, char* found, size_t found_size) {
  (void)name;
  (void)found;
  (void)found_size;
  return 0;
}
