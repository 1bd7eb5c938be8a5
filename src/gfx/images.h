// Image loading by file stem.
#pragma once

#include <cstddef>

// 1 and the name of an existing image file for the name in any supported extension.
int resolve_image_file_name(const char* name, char* found, size_t found_size);
