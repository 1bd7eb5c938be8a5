// Image loading: an image file named by its stem becomes an image_record. DDS files go to the
// DDS reader; JPEG, PNG and BMP are decoded by SDL_image from memory into RGBA, and may carry
// a grey-scale alpha map named stem + "_alpha" that replaces their alpha channel.
// No shared state: the main thread and the texture threads call these at the same time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/textures.h"

struct vfs_file;

// Name buffers: stem plus extension (plus "_alpha" for maps) must fit 128 bytes.
constexpr int IMAGE_NAME_SIZE = 128;
// Extensions in the order they are tried.
extern const char* const image_extensions[5];

// Length of the name up to its last ".", or the whole name when there is none or the last
// "/" comes after it. Shared with the texture cache's name key.
size_t image_name_stem_length(const char* name);

// 1 and the full file name in `found` when one of the five files of the name's stem exists;
// 0 otherwise. The user's base folder is tried first.
int resolve_image_file_name(const char* name, char* found, size_t found_size);
// The same for the stem + "_alpha" map of an image, without trying the base folder first.
int resolve_alpha_map_name(const char* name, char* found, size_t found_size);

// Decodes a whole image file held in memory into `image` (handed in zero-filled): DDS by the
// DDS reader with the given flags, anything else by SDL_image as one level of IMG_RGBA8.
// 1 loaded; 0 after logging "Can't load file '%s'!" with `name`. No alpha map is applied.
int decode_image_data(const void* data, size_t size, const char* name, int decoder_flags, int unpack,
                      int single_level, int base_level, image_record* image);
// Header facts without pixels, for data held in memory.
int read_image_info_data(const void* data, size_t size, const char* name, image_record* image);
// Replaces the alpha of an IMG_RGBA8 image by a grey-scale map held in memory, the map's first
// row going to the image's last. A map that cannot be used is logged and leaves the image as
// it was; the result is 1 when the map was applied.
int apply_alpha_map_data(image_record* image, const void* data, size_t size, const char* map_name);

// Resolves the name, opens it through the virtual file system and calls load_image; the flags
// and levels are those of load_dds.
int load_image_file(const char* name, int decoder_flags, int unpack, int single_level, int base_level,
                    image_record* image);
// Decodes the file and applies its alpha map. Always closes the file.
int load_image(vfs_file* file, int decoder_flags, int unpack, int single_level, int base_level,
               image_record* image);
// The same, with the name the file was opened by: messages use it and the alpha map is looked
// up beside it. (A folder file's own name is its full path, which the file system's name
// rule refuses, so a map is only found through this name.)
int load_image_named(vfs_file* file, const char* name, int decoder_flags, int unpack, int single_level,
                     int base_level, image_record* image);
int read_image_info(vfs_file* file, image_record* image);

void free_image_data(image_record* image);
