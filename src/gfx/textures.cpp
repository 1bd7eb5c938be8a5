// The texture cache. Entries are only ever added, so a handle is an index that never moves;
// texture_sort_index keeps them ordered by (hash, case-insensitive stem) for look-up.
// Main thread only: every function here may touch GL.
#include "gfx/textures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/hash_table.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/actor_textures.h"
#include "gfx/dds.h"
#include "gfx/extensions.h"
#include "gfx/images.h"
#include "gfx/video_options.h"
#include "io/ovpathwrapper.h"

// Turns image names into handles, loads the image behind a handle the first time its GL id is
// needed, and lets a size- and age-tracking cache drop the GL object again. Registering a name
// reads no file; binding goes through get_texture_id, then load_texture, then build_texture. An
// entry whose GL texture was unloaded keeps its name and handle, so the next use loads it again.
// The table, the sort index, the cache and last_bound_texture are shared state that must change
// together. init_texture_system has to run before any name is registered.
texture_handle console_texture = TEXTURE_NONE;
texture_handle legend_texture = TEXTURE_NONE;
texture_handle ground_detail_texture = TEXTURE_NONE;

texture_entry* texture_handles = nullptr;
uint32_t texture_count = 0;
named_cache* texture_cache = nullptr;
// The id that bind_gl_texture_cached compares against. The reset value -2 differs from 0 as well,
// so a bind of texture 0 is still issued after a reset.
int last_bound_texture = -2;
int base_unit = GL_TEXTURE0;
int detail_unit = GL_TEXTURE1;
int shadow_unit = GL_TEXTURE2;

namespace {

// Positions hold handles, not entries: only this array is shifted on insertion, while
// texture_handles stays in registration order. The first texture_count positions are in use.
uint32_t texture_sort_index[TEXTURE_TABLE_SIZE];

#ifndef GL_COMPRESSED_LUMINANCE_ALPHA_3DC_ATI
#define GL_COMPRESSED_LUMINANCE_ALPHA_3DC_ATI 0x8837
#endif

// ---- names ----

struct name_key {
  uint32_t hash;
  char stem[TEXTURE_NAME_SIZE];
};

// The hash covers the whole stem, while the copied stem is limited by the buffer. Both look-up and
// insertion use this key, so they agree on how a name is cut.
name_key make_key(const char* name) {
  name_key key{};
  const size_t length = image_name_stem_length(name);
  strncpy_capped(key.stem, name, sizeof(key.stem), length);
  key.hash = hash_name_bytes(name, length);
  return key;
}

// <0, 0, >0 as the entry orders before, equal to or after the key.
int compare_entry(const texture_entry& entry, const name_key& key) {
  // The hashes are compared rather than subtracted because an unsigned difference wraps: 0 -
  // 3000000000 gives 1294967296, which would order the smaller hash last. The stem decides only
  // between equal hashes.
  if (entry.hash != key.hash) return entry.hash < key.hash ? -1 : 1;
  return strcasecmp(entry.name, key.stem);
}

// A handle is valid when it is below the count, so with no textures registered each one is refused
// and logged. The logged max_handle is the count, one above the highest valid handle.
bool valid_handle(texture_handle handle) {
  if (handle < texture_count) return true;
  LOG_ERROR("handle: %i, max_handle: %i\n", static_cast<int>(handle), static_cast<int>(texture_count));
  return false;
}

struct upload_settings {
  int repeat;
  int all_levels;
  int min_filter;
  int anisotropic;
  int base_level;
  // Index into INTERNAL_REQUESTS; 0 keeps the internal format that GL_FORMATS pairs with the
  // source layout.
  int internal_request;
};

// Pictures ask for request 9, DXT1, only when s3tc is set, since build_texture refuses that
// request without the extension. World textures are the ones using a mipmapped filter; with
// poor_man they take the cheaper filter, no anisotropy and base level 1.
upload_settings settings_for(uint32_t type, bool s3tc) {
  switch (type) {
    case TEXTURE_UI:
      return {1, 0, GL_LINEAR, 0, 0, 0};
    case TEXTURE_PICTURE:
      return {0, 0, GL_LINEAR, 0, 0, s3tc ? 9 : 0};
    case TEXTURE_WORLD:
      return {1, 1, poor_man ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR, poor_man ? 0 : 1,
              poor_man ? 1 : 0, 0};
    default:
      return {0, 1, GL_LINEAR, 0, 0, 0};
  }
}

struct gl_format {
  GLenum format;
  GLenum type;
  GLenum internal;
  bool compressed;
};

// Indexed directly by the image format, so the row order must match the IMG_ values. Compressed
// rows leave format and type at 0 because the compressed upload takes only the internal format.
const gl_format GL_FORMATS[] = {
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4, false},
    {GL_RGB, GL_UNSIGNED_BYTE, GL_RGB8, false},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB5, false},
    {GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA8, false},
    {GL_BGR, GL_UNSIGNED_BYTE, GL_RGB8, false},
    {GL_BGRA, GL_UNSIGNED_BYTE, GL_RGBA8, false},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1, false},
    {GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA8, false},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE8, false},
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_LUMINANCE8_ALPHA8, false},
    {0, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, true},
    {0, 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, true},
    {0, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, true},
    {0, 0, GL_COMPRESSED_LUMINANCE_LATC1_EXT, true},
    {0, 0, GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT, true},
};

// Entries from 9 on are the S3TC formats; build_texture relies on that boundary for its extension
// checks and on 11 being the last index.
const GLenum INTERNAL_REQUESTS[] = {
    0, GL_RGBA4, GL_RGB8, GL_RGB5, GL_RGBA8, GL_RGB5_A1, GL_ALPHA8, GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8,
    GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
};

}  // namespace

void init_texture_system() {
  texture_cache = cache_new_named("texture cache", TEXTURE_TABLE_SIZE, nullptr);
  cache_set_shrink_callback(texture_cache, unload_texture_entry);
  cache_set_expiry(texture_cache, TEXTURE_EXPIRY_MS);
  // Allocated once at full size and never grown, because the cache holds pointers to the entries.
  texture_handles = static_cast<texture_entry*>(calloc(TEXTURE_TABLE_SIZE, sizeof(texture_entry)));
  texture_count = 0;
  last_bound_texture = -2;
  init_actor_textures();
}

void free_texture_cache() {
  free_actor_textures();
  if (texture_handles) {
    // The GL objects go before the table, which holds the only ids to delete them by.
    for (uint32_t i = 0; i < texture_count; ++i)
      if (texture_handles[i].id) glDeleteTextures(1, &texture_handles[i].id);
  }
  free(texture_handles);
  texture_handles = nullptr;
  texture_count = 0;
  cache_delete(texture_cache);
  texture_cache = nullptr;
  last_bound_texture = -2;
}

texture_handle register_texture(const char* name, int type) {
  if (!name || !texture_handles) return TEXTURE_NONE;
  const name_key key = make_key(name);
  // Lower bound: the first position whose entry does not order before the key.
  uint32_t low = 0;
  uint32_t high = texture_count;
  // With five entries, three of them before the key: mid 2 moves low to 3, mid 4 moves high to 4,
  // mid 3 moves high to 3, and the loop ends at position 3.
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (compare_entry(texture_handles[texture_sort_index[mid]], key) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  // A name already present returns its existing handle and keeps the type of its first
  // registration; the type passed now is ignored.
  if (low < texture_count && compare_entry(texture_handles[texture_sort_index[low]], key) == 0)
    return texture_sort_index[low];
  if (texture_count >= TEXTURE_TABLE_SIZE) {
    LOG_ERROR("Error: out of texture space\n");
    return TEXTURE_NONE;
  }
  // Opens a gap at low; the ranges overlap, hence memmove. The capacity check above guarantees
  // room for one more, and appending at the end moves zero bytes.
  memmove(&texture_sort_index[low + 1], &texture_sort_index[low], (texture_count - low) * sizeof(uint32_t));
  const texture_handle handle = texture_count;
  texture_sort_index[low] = handle;
  texture_entry& entry = texture_handles[handle];
  entry = texture_entry{};
  strcpy_capped(entry.name, key.stem, sizeof(entry.name));
  entry.hash = key.hash;
  entry.type = static_cast<uint32_t>(type);
  // Inserted with size 0 since nothing is loaded yet; load_texture reports the real size later,
  // identifying the item by this same entry address.
  entry.cache_ptr = cache_insert_entry(texture_cache, entry.name, &entry, 0);
  ++texture_count;
  return handle;
}

texture_handle register_data_file_texture(const char* name, int type) {
  if (!name || !file_name_is_legal(name)) return TEXTURE_NONE;
  return register_texture(name, type);
}

int load_texture(texture_handle handle) {
  if (!valid_handle(handle)) return 0;
  texture_entry& entry = texture_handles[handle];
  if (entry.id) return 1;
  // A failed load is remembered, so a missing image costs one file attempt and one log line rather
  // than one per use.
  if (entry.load_failed) return 0;

  int decoder_flags = 0;
  if (gl_extension_present(arb_texture_compression)) {
    if (gl_extension_present(ext_texture_compression_s3tc)) decoder_flags |= DDS_DECODE_KEEP_S3TC;
    if (gl_extension_present(ati_texture_compression_3dc)) decoder_flags |= DDS_DECODE_KEEP_3DC;
    if (gl_extension_present(ext_texture_compression_latc)) decoder_flags |= DDS_DECODE_KEEP_LATC;
  }
  // The flag also requires ARB texture compression, as it is set only inside that check;
  // build_texture demands both extensions for a DXT1 request.
  const upload_settings s = settings_for(entry.type, decoder_flags & DDS_DECODE_KEEP_S3TC);
  image_record image{};
  if (!load_image_file(entry.name, decoder_flags, 0, !s.all_levels, s.base_level, &image)) {
    entry.load_failed = 1;
    LOG_ERROR("Error loading image '%s'", entry.name);
    return 0;
  }
  const uint32_t id = build_texture(&image, s.repeat, s.min_filter, s.anisotropic, s.internal_request);
  ORVANE_ASSERT(id != 0);
  entry.id = id;
  entry.alpha = image.alpha;
  uint64_t size = 0;
  // Counts the bytes of the decoded image levels, which is what the cache is charged. It can
  // differ from GL's own use when the driver is asked to compress.
  for (uint32_t i = 0; i < image.mipmaps && i < IMAGE_MAX_LEVELS; ++i) size += image.sizes[i];
  entry.size = static_cast<uint32_t>(size);
  free_image_data(&image);
  cache_change_size(texture_cache, static_cast<int>(entry.size), &entry);
  return 1;
}

uint32_t get_texture_id(texture_handle handle) {
  if (!valid_handle(handle)) return 0;
  if (!load_texture(handle)) return 0;
  texture_entry& entry = texture_handles[handle];
  ORVANE_ASSERT(texture_handles[handle].cache_ptr != 0);
  ORVANE_ASSERT(texture_handles[handle].id != 0);
  // Marks the entry as recently used for the cache's expiry, so textures fetched through here each
  // frame stay fresh.
  entry.cache_ptr->last_used = loop_time_ms;
  ++entry.cache_ptr->hits;
  return entry.id;
}

void bind_gl_texture_cached(uint32_t id) {
  if (static_cast<int>(id) == last_bound_texture) return;
  last_bound_texture = static_cast<int>(id);
  glBindTexture(GL_TEXTURE_2D, id);
}

void bind_texture_handle(texture_handle handle) {
  if (!valid_handle(handle)) return;
  // The id is fetched first, and a load binds the new texture and records it, so the cached bind
  // then has nothing to do. A failed load yields 0 and binds texture 0.
  bind_gl_texture_cached(get_texture_id(handle));
}

void bind_texture_handle_always(texture_handle handle) {
  if (!valid_handle(handle)) return;
  glBindTexture(GL_TEXTURE_2D, get_texture_id(handle));
}

int texture_has_alpha(texture_handle handle) {
  // Alpha is known only after the image was decoded, so this query may load the file and create
  // the GL texture.
  if (!valid_handle(handle) || !load_texture(handle)) return 0;
  return texture_handles[handle].alpha;
}

// Checks every format and extension before creating a GL object, so a refusal returns 0 and leaves
// the current binding alone. The image stays owned by the caller, who may free it afterwards
// because GL copies the pixels.
uint32_t build_texture(const image_record* image, int repeat, int min_filter, int anisotropic, int internal_request) {
  if (!image || image->format > IMG_ATI2) {
    LOG_ERROR("Unsupported image format (%i)", image ? static_cast<int>(image->format) : -1);
    return 0;
  }
  gl_format f = GL_FORMATS[image->format];
  const bool needs_s3tc = image->format == IMG_DXT1 || image->format == IMG_DXT3 || image->format == IMG_DXT5;
  bool needs_latc = image->format == IMG_ATI1;
  bool needs_3dc = false;
  if (image->format == IMG_ATI2) {
    // LATC is preferred and 3DC used only when LATC is absent. With neither, needs_latc is set and
    // the check below refuses the image.
    if (!gl_extension_present(ext_texture_compression_latc) && gl_extension_present(ati_texture_compression_3dc)) {
      f.internal = GL_COMPRESSED_LUMINANCE_ALPHA_3DC_ATI;
      needs_3dc = true;
    } else {
      needs_latc = true;
    }
  }
  if (f.compressed && !gl_extension_present(arb_texture_compression)) {
    LOG_ERROR("Can't use compressed source formats because GL_ARB_texture_compression is not supported.");
    return 0;
  }
  if (needs_s3tc && !gl_extension_present(ext_texture_compression_s3tc)) {
    LOG_ERROR("Can't use s3tc compressed source formats because GL_EXT_texture_compression_s3tc is not supported.");
    return 0;
  }
  if (needs_latc && !gl_extension_present(ext_texture_compression_latc)) {
    LOG_ERROR("Can't use s3tc compressed source formats because GL_EXT_texture_compression_latc is not supported.");
    return 0;
  }
  if (needs_3dc && !gl_extension_present(ati_texture_compression_3dc)) {
    LOG_ERROR("Can't use s3tc compressed source formats because GL_ATI_texture_compression_3dc is not supported.");
    return 0;
  }
  // Compressed source data is uploaded as it is, so an internal request applies to uncompressed
  // images only.
  if (!f.compressed && internal_request != 0) {
    if (internal_request < 0 || internal_request > 11) {
      LOG_ERROR("Unsupported texture format (%i)", internal_request);
      return 0;
    }
    if (internal_request >= 9) {
      if (!gl_extension_present(arb_texture_compression)) {
        LOG_ERROR("Can't use compressed texture format, because GL_ARB_texture_compression is not supported.");
        return 0;
      }
      if (!gl_extension_present(ext_texture_compression_s3tc)) {
        LOG_ERROR("Can't use s3tc compressed texture format, because GL_EXT_texture_compression_s3tc is not supported.");
        return 0;
      }
    }
    f.internal = INTERNAL_REQUESTS[internal_request];
  }

  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  last_bound_texture = static_cast<int>(id);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Limits the chain to the levels supplied; a mipmapped filter would otherwise treat a chain that
  // stops before 1x1 as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(image->mipmaps) - 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  if (anisotropic) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropic_filter_max);
  // Rows of RGB and 8-bit layouts are packed without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLsizei w = static_cast<GLsizei>(image->width);
  GLsizei h = static_cast<GLsizei>(image->height);
  for (uint32_t i = 0; i < image->mipmaps; ++i) {
    ORVANE_ASSERT(image->sizes[i] > 0);
    const uint8_t* level = image->data + image->offsets[i];
    if (f.compressed)
      p_glCompressedTexImage2DARB(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal, w, h, 0,
                             static_cast<GLsizei>(image->sizes[i]), level);
    else
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(f.internal), w, h, 0, f.format, f.type,
                   level);
    // Each side halves but stays at least 1, so 8x2 continues as 4x1, 2x1 and 1x1.
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return id;
}

// Serves as the cache's shrink callback and returns the bytes released, 0 when nothing was loaded.
size_t unload_texture_entry(void* data) {
  texture_entry* entry = static_cast<texture_entry*>(data);
  if (!entry || !entry->id) return 0;
  glDeleteTextures(1, &entry->id);
  // GL may hand the deleted id out again; without this reset, binding the new texture would be
  // skipped as already bound.
  if (last_bound_texture == static_cast<int>(entry->id)) last_bound_texture = -2;
  entry->id = 0;
  const size_t freed = entry->size;
  entry->size = 0;
  return freed;
}

void drop_all_gl_textures() {
  for (uint32_t i = 0; i < texture_count; ++i) {
    texture_entry& entry = texture_handles[i];
    if (!entry.id) continue;
    // Saved first because unloading zeroes entry.size. The unload is called directly here, not by
    // the cache, so the cache's total is lowered by hand.
    const int size = static_cast<int>(entry.size);
    unload_texture_entry(&entry);
    cache_change_size(texture_cache, -size, &entry);
  }
  unload_actor_texture_cache();
}
