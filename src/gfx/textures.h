// The texture cache: textures registered by name and loaded on first bind. Also the image
// record that every decoder fills and that the GL upload takes.
#pragma once

#include <cstdint>

using texture_handle = unsigned int;
// The cache's failure value: no texture.
constexpr texture_handle TEXTURE_NONE = 0xFFFFFFFFu;

// Pixel layouts of a decoded image; every converted or decompressed image is IMG_RGBA8
// (red, green, blue, alpha bytes, rows top to bottom).
enum image_format : uint32_t {
  IMG_RGBA4 = 0,
  IMG_RGB8 = 1,
  IMG_R5G6B5 = 2,
  IMG_RGBA8 = 3,
  IMG_BGR8 = 4,
  IMG_BGRA8 = 5,
  IMG_RGB5_A1 = 6,
  IMG_A8 = 7,
  IMG_L8 = 8,
  IMG_LA8 = 9,
  IMG_DXT1 = 10,
  IMG_DXT3 = 11,
  IMG_DXT5 = 12,
  IMG_ATI1 = 13,
  IMG_ATI2 = 14,
};

constexpr int IMAGE_MAX_LEVELS = 16;

// One decoded image, owned by whoever filled it; data is freed with free_image_data.
struct image_record {
  uint32_t offsets[IMAGE_MAX_LEVELS];  // byte offset of each mip level inside data
  uint32_t sizes[IMAGE_MAX_LEVELS];    // bytes of each level; 0 for levels not present
  uint8_t* data;                       // all levels, largest first; may be null
  uint32_t width;                      // pixels of the first level
  uint32_t height;
  uint32_t mipmaps;  // levels present, 1 to 16
  uint32_t format;   // image_format
  uint8_t alpha;     // the alpha channel matters for drawing
};

extern texture_handle console_texture;
extern texture_handle legend_texture;
extern texture_handle ground_detail_texture;

void init_texture_system();
void free_texture_cache();
texture_handle register_texture(const char* name, int type);
void unload_actor_texture_cache();
