// The texture cache: textures registered by file stem get a handle that stays valid for the
// whole run; the file is read and uploaded at the first bind, and a texture nobody binds for
// five minutes gives its GL texture back and is rebuilt at its next bind. Also the image
// record that every decoder fills, its GL upload, and the one-entry shortcut that skips a bind
// of the texture already bound. Main thread only (it owns the GL context).
#pragma once

#include <cstddef>
#include <cstdint>

struct named_cache;
struct named_cache_entry;

using texture_handle = unsigned int;
// The cache's failure value: no texture. register_texture returns it when the table is full,
// and it is never a valid handle.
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

// How a texture is uploaded; any other value behaves as TEXTURE_FONT.
enum texture_type : int {
  TEXTURE_UI = 0,       // interface pictures: repeat, first level only
  TEXTURE_FONT = 1,     // fonts and effects: clamp, all levels
  TEXTURE_PICTURE = 2,  // maps and screens: clamp, first level, driver-compressed when possible
  TEXTURE_WORLD = 3,    // 3D objects and terrain: repeat, mipmaps, anisotropy
};

constexpr uint32_t TEXTURE_TABLE_SIZE = 8192;
constexpr int TEXTURE_NAME_SIZE = 128;
// Idle time after which a texture gives its GL memory back.
constexpr int TEXTURE_EXPIRY_MS = 300000;

struct texture_entry {
  char name[TEXTURE_NAME_SIZE];  // the stem, at most 127 characters
  named_cache_entry* cache_ptr;  // the texture cache's item; its data is this entry
  uint32_t id;                   // GL texture name; 0 = not loaded
  uint32_t hash;                 // hash_name_bytes of the stem
  uint32_t size;                 // bytes uploaded; 0 before the first load
  uint32_t type;                 // texture_type given at registration
  uint8_t load_failed;           // set once, never cleared during the run
  uint8_t alpha;                 // of the last loaded image
};

// Module state, made by init_texture_system and freed by free_texture_cache.
extern texture_entry* texture_handles;  // TEXTURE_TABLE_SIZE entries, only ever added
extern uint32_t texture_count;          // handles in use: 0 .. texture_count - 1
extern named_cache* texture_cache;
// The GL name last bound to GL_TEXTURE_2D through the cache; -2 at start so that the first
// bind is never skipped, -1 after someone bound behind the cache's back.
extern int last_bound_texture;

// The texture units every scene pass draws on, as GL_TEXTURE0 + n: the base textures, the
// cloud shadows (the ground detail texture) and the shadow map. The shadowed scene puts the
// shadow map on unit 0 and moves the others up while it draws; everything else finds them
// here rather than naming a unit of its own.
extern int base_unit;          // GL_TEXTURE0 at rest
extern int detail_unit;        // GL_TEXTURE1 at rest
extern int shadow_unit;        // GL_TEXTURE2 at rest

extern texture_handle console_texture;
extern texture_handle legend_texture;
extern texture_handle ground_detail_texture;

void init_texture_system();
void free_texture_cache();
// Finds or adds the entry of the name's stem (the type of a later call is ignored); never
// reads the file. TEXTURE_NONE when the table is full.
texture_handle register_texture(const char* name, int type);
// The same for a name a data file gives: a name that could leave the data folder is refused
// (and logged by the file name rule) with TEXTURE_NONE.
texture_handle register_data_file_texture(const char* name, int type);
// Loads the texture when needed, marks it used and returns its GL name; 0 for a bad handle or
// a texture that cannot be loaded (whose failure is logged once).
uint32_t get_texture_id(texture_handle handle);
// Binds to GL_TEXTURE_2D unless it is the texture last bound here.
void bind_texture_handle(texture_handle handle);
// Binds every time and leaves last_bound_texture as it was.
void bind_texture_handle_always(texture_handle handle);
int texture_has_alpha(texture_handle handle);
// 1 when the entry has a GL texture after the call.
int load_texture(texture_handle handle);
// Binds a raw GL texture name unless it is the one last bound here, and records it.
void bind_gl_texture_cached(uint32_t id);
// Creates and fills a GL texture (left bound); 0 when the GL cannot take the image.
// internal_request: 0 as the source, 1-8 a plain internal format, 9-11 driver compression.
uint32_t build_texture(const image_record* image, int repeat, int min_filter, int anisotropic,
                       int internal_request);
// Deletes every GL texture (the actor atlases too); entries stay and reload at their next bind.
void drop_all_gl_textures();
// The texture cache's shrink callback: gives an idle entry's GL texture back; bytes freed.
size_t unload_texture_entry(void* entry);
