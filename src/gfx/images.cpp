// Image loading. SDL_image decodes from memory only; the virtual file system reads the files.
#include "gfx/images.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "config/string_utils.h"
#include "core/ov_memory.h"
#include "engine/logging.h"
#include "gfx/dds.h"
#include "io/ovfilewrapper.h"

// Turns image names and whole files held in memory into pixels in an image_record. A load by name
// finds an existing file for the stem, opens it and passes its bytes to the decoder, which leaves
// DDS data to the DDS reader and copies other pictures out of an SDL surface as RGBA. A decoded
// picture then takes its alpha from a separate map when one is found. Surfaces live no longer than
// the call that made them, while the pixel block passes to the caller, who releases it with
// free_image_data.
const char* const image_extensions[5] = {".jpg", ".dds", ".png", ".bmp", ".jpeg"};

namespace {

using exists_function = int (*)(const char* name);

// The extension in the given name is dropped and the table order decides: "maps/a.png" is looked
// up as "maps/a.jpg" first, so a JPEG wins over a PNG with the same stem. The found buffer is
// written only on a hit.
int resolve_with_suffix(const char* name, const char* suffix, exists_function exists, char* found,
                        size_t found_size) {
  if (!found) {
    LOG_ERROR("Buffer is zero!");
    return 0;
  }
  // ".jpeg" is the longest extension: 5 bytes plus the NUL.
  const size_t needed = image_name_stem_length(name) + strlen(suffix) + 5;
  // The >= keeps a byte for the NUL. Without a suffix a stem of 122 bytes needs 127 and passes,
  // while 123 needs 128 and is refused; with "_alpha" the longest stem is 116.
  if (needed >= IMAGE_NAME_SIZE) {
    LOG_ERROR("Buffer too small! %d bytes needed, but buffer is only %d bytes big!", static_cast<int>(needed),
              static_cast<int>(found_size));
    return 0;
  }
  char candidate[IMAGE_NAME_SIZE];
  for (const char* extension : image_extensions) {
    // The candidate is rebuilt from the stem on each turn, because the appends below add to
    // whatever the buffer already holds.
    strncpy_capped(candidate, name, sizeof(candidate), image_name_stem_length(name));
    strcat_capped(candidate, suffix, sizeof(candidate));
    strcat_capped(candidate, extension, sizeof(candidate));
    if (exists(candidate)) {
      strcpy_capped(found, candidate, found_size);
      return 1;
    }
  }
  return 0;
}

// Widens a channel to 8 bits by filling with zeros, not by repeating its bits. A full 5-bit red
// (mask 0xF800, shift 11, loss 3) is 31 and becomes 248, not 255.
inline uint8_t channel(uint32_t pixel, uint32_t mask, uint8_t shift, uint8_t loss) {
  return static_cast<uint8_t>(((pixel & mask) >> shift) << loss);
}

bool has_palette8(const SDL_Surface* surface) {
  return surface->format->palette && surface->format->BitsPerPixel == 8;
}

// Returns a surface the caller must free, or null after logging. The memory behind data stays the
// caller's and is not needed once this returns.
SDL_Surface* decode_with_sdl(const void* data, size_t size, const char* name) {
  SDL_Surface* surface = nullptr;
  // SDL takes the size as an int, so a larger file is refused before the cast could make it
  // negative. The refusal sets SDL's error text because the log line below prints that.
  if (data && size > 0 && size <= static_cast<size_t>(INT32_MAX))
    surface = IMG_Load_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
  else
    SDL_SetError("empty or oversized file");
  if (!surface) {
    LOG_ERROR("load_image() error: [%s] [%s]", name, SDL_GetError());
    return nullptr;
  }
  // Palettes narrower than a byte (1- and 4-bit files) are widened so that every surface
  // read below is one byte an index or a whole packed pixel.
  if (surface->format->palette && surface->format->BitsPerPixel != 8) {
    // RGB24 has no alpha mask, so a widened picture counts as opaque from here on. The narrow
    // surface is freed whether or not the conversion worked.
    SDL_Surface* wide = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(surface);
    if (!wide) LOG_ERROR("load_image() error: [%s] [%s]", name, SDL_GetError());
    return wide;
  }
  return surface;
}

// Has to agree with surface_to_rgba, which writes 255 as the alpha of paletted pixels and of
// formats without an alpha mask.
uint8_t surface_alpha_flag(const SDL_Surface* surface) {
  return has_palette8(surface) || surface->format->Amask == 0 ? 0 : 1;
}

// One palette entry's colour; an index outside the palette reads as black.
SDL_Color palette_colour(const SDL_Surface* surface, uint8_t index) {
  const SDL_Palette* palette = surface->format->palette;
  if (index < palette->ncolors) return palette->colors[index];
  return SDL_Color{0, 0, 0, 255};
}

// The record is touched only on success, and its old contents are then overwritten without being
// freed, so it must not own pixels when it comes in. The surface stays the caller's.
bool surface_to_rgba(SDL_Surface* surface, image_record* image) {
  const int w = surface->w;
  const int h = surface->h;
  // Computed in 64 bits because the record keeps the size in 32: 32768 x 32768 pixels need exactly
  // 4294967296 bytes, one more than fits, and are refused.
  const uint64_t size = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4;
  if (w <= 0 || h <= 0 || size > UINT32_MAX) return false;
  uint8_t* out = static_cast<uint8_t*>(alloc_with_alignment(size, 16));
  if (!out) return false;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const SDL_PixelFormat* f = surface->format;
  const bool palette = has_palette8(surface);
  const int bytes = f->BytesPerPixel;
  uint8_t* dest = out;
  for (int y = 0; y < h; ++y) {
    // Rows are found through pitch, not width times pixel size, since SDL may pad the end of a
    // row.
    const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    for (int x = 0; x < w; ++x, dest += 4) {
      if (palette) {
        const SDL_Color c = palette_colour(surface, row[x]);
        dest[0] = c.r;
        dest[1] = c.g;
        dest[2] = c.b;
        dest[3] = 255;
      } else {
        const uint32_t p = read_le_bytes(row + static_cast<size_t>(x) * bytes, bytes);
        dest[0] = channel(p, f->Rmask, f->Rshift, f->Rloss);
        dest[1] = channel(p, f->Gmask, f->Gshift, f->Gloss);
        dest[2] = channel(p, f->Bmask, f->Bshift, f->Bloss);
        dest[3] = f->Amask ? channel(p, f->Amask, f->Ashift, f->Aloss) : 255;
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  memset(image, 0, sizeof(*image));
  image->data = out;
  image->width = static_cast<uint32_t>(w);
  image->height = static_cast<uint32_t>(h);
  image->mipmaps = 1;
  image->sizes[0] = static_cast<uint32_t>(size);
  image->format = IMG_RGBA8;
  image->alpha = surface_alpha_flag(surface);
  return true;
}

}  // namespace

// Gives 8 for "tex/rock.png", but the full 5 for "a.b/c", where the dot belongs to a folder. A
// name such as ".png" has a stem of length 0.
size_t image_name_stem_length(const char* name) {
  if (!name) return 0;
  const char* dot = strrchr(name, '.');
  const char* slash = strrchr(name, '/');
  if (!dot || (slash && slash > dot)) return strlen(name);
  return static_cast<size_t>(dot - name);
}

int resolve_image_file_name(const char* name, char* found, size_t found_size) {
  if (!name) name = "";
  return resolve_with_suffix(name, "", vfs_exists_base_first, found, found_size);
}

int resolve_alpha_map_name(const char* name, char* found, size_t found_size) {
  if (!name) {
    LOG_ERROR("Zero file name!");
    return 0;
  }
  return resolve_with_suffix(name, "_alpha", vfs_exists, found, found_size);
}

// The record must come in zero-filled, because the failure path frees whatever its data pointer
// holds. DDS data is recognised by content, so a wrong extension does not matter.
int decode_image_data(const void* data, size_t size, const char* name, int decoder_flags, int unpack,
                      int single_level, int base_level, image_record* image) {
  if (!name) name = "";
  bool ok = false;
  if (!image) {
    LOG_ERROR("Invalid image for file '%s'!", name);
  } else if (is_dds_data(data, size)) {
    ok = load_dds_data(data, size, name, decoder_flags, unpack, single_level, base_level, image) &&
         image->data;
  } else if (SDL_Surface* surface = decode_with_sdl(data, size, name)) {
    ok = surface_to_rgba(surface, image);
    SDL_FreeSurface(surface);
  }
  if (!ok) {
    if (image) free_image_data(image);
    LOG_ERROR("Can't load file '%s'!", name);
    return 0;
  }
  return 1;
}

// For pictures other than DDS this decodes all the pixels and throws them away, so it costs as
// much as a load. The data pointer stays null and the level sizes stay 0.
int read_image_info_data(const void* data, size_t size, const char* name, image_record* image) {
  if (!name) name = "";
  if (is_dds_data(data, size)) return read_dds_image_info_data(data, size, name, image);
  SDL_Surface* surface = decode_with_sdl(data, size, name);
  if (!surface) return 0;
  memset(image, 0, sizeof(*image));
  image->width = static_cast<uint32_t>(surface->w);
  image->height = static_cast<uint32_t>(surface->h);
  image->mipmaps = 1;
  image->format = IMG_RGBA8;
  image->alpha = surface_alpha_flag(surface);
  SDL_FreeSurface(surface);
  return 1;
}

// The map is not scaled: its width and height must equal the image's. All checks come before the
// first write, so a refused map leaves no half-changed alpha.
int apply_alpha_map_data(image_record* image, const void* data, size_t size, const char* map_name) {
  if (!map_name) map_name = "";
  if (!image || !image->data || image->format != IMG_RGBA8) {
    LOG_ERROR("Alpha map '%s' can't be used for formats other than RGBA8.", map_name);
    return 0;
  }
  SDL_Surface* map = decode_with_sdl(data, size, map_name);
  if (!map) return 0;
  int applied = 0;
  if (static_cast<uint32_t>(map->w) != image->width) {
    LOG_ERROR("Alpha map '%s' had wrong width %i, expected width is %i.", map_name, map->w,
              static_cast<int>(image->width));
  } else if (static_cast<uint32_t>(map->h) != image->height) {
    LOG_ERROR("Alpha map '%s' had wrong height %i, expected height is %i.", map_name, map->h,
              static_cast<int>(image->height));
  } else {
    if (SDL_MUSTLOCK(map)) SDL_LockSurface(map);
    const SDL_PixelFormat* f = map->format;
    const bool palette = has_palette8(map);
    const int bytes = f->BytesPerPixel;
    const int w = map->w;
    const int h = map->h;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(map->pixels) + static_cast<size_t>(y) * map->pitch;
      // Flips the map vertically: with a height of 4, map row 0 goes to image row 3 and map row 3
      // to image row 0.
      uint8_t* dest = image->data + (static_cast<size_t>(h - 1 - y) * w) * 4;
      for (int x = 0; x < w; ++x) {
        uint8_t value;
        if (palette) {
          const SDL_Color c = palette_colour(map, row[x]);
          // The average of the palette colour is the alpha, so an entry of (200, 100, 30) gives
          // 110.
          value = static_cast<uint8_t>((c.r + c.g + c.b) / 3);
        } else {
          value = channel(read_le_bytes(row + static_cast<size_t>(x) * bytes, bytes), f->Amask, f->Ashift, f->Aloss);
        }
        dest[4 * x + 3] = value;
      }
    }
    if (SDL_MUSTLOCK(map)) SDL_UnlockSurface(map);
    image->alpha = 1;
    applied = 1;
  }
  SDL_FreeSurface(map);
  return applied;
}

// Clearing the pointer keeps a second call from releasing the same block again. The other fields,
// such as width and format, keep their values.
void free_image_data(image_record* image) {
  if (!image) {
    LOG_ERROR("Invalid image!");
    return;
  }
  free_with_alignment(image->data);
  image->data = nullptr;
}

int load_image(vfs_file* file, int decoder_flags, int unpack, int single_level, int base_level,
               image_record* image) {
  return load_image_named(file, file ? vfs_file_name(file) : "", decoder_flags, unpack, single_level, base_level,
                          image);
}

// Takes over the file and closes it on every path once it is known to be non-null, so the caller
// must not use it afterwards.
int load_image_named(vfs_file* file, const char* name, int decoder_flags, int unpack, int single_level,
                     int base_level, image_record* image) {
  if (!file) {
    LOG_ERROR("Invalid file!");
    return 0;
  }
  // These bytes belong to the open file and are looked at again after decoding, so the file may be
  // closed only after the DDS test below.
  const void* data = vfs_data(file);
  const size_t size = static_cast<size_t>(vfs_size(file));
  if (!decode_image_data(data, size, name, decoder_flags, unpack, single_level, base_level, image)) {
    vfs_close(file);
    return 0;
  }
  char map_name[IMAGE_NAME_SIZE];
  // DDS files carry their own alpha; only decoded pictures take a map.
  if (is_dds_data(data, size) || !resolve_alpha_map_name(name, map_name, sizeof(map_name))) {
    vfs_close(file);
    return 1;
  }
  vfs_file* map = vfs_open_base_first(map_name);
  if (!map) {
    LOG_ERROR("Can't load file '%s'!", map_name);
    // A map that exists but cannot be opened fails the whole load, so the finished pixels are
    // released here.
    free_image_data(image);
    vfs_close(file);
    return 0;
  }
  // The result is ignored on purpose of the return value below: a map of the wrong size is logged
  // and the picture still loads with its own alpha.
  apply_alpha_map_data(image, vfs_data(map), static_cast<size_t>(vfs_size(map)), map_name);
  vfs_close(map);
  vfs_close(file);
  return 1;
}

int load_image_file(const char* name, int decoder_flags, int unpack, int single_level, int base_level,
                    image_record* image) {
  char found[IMAGE_NAME_SIZE];
  if (!resolve_image_file_name(name, found, sizeof(found))) {
    LOG_ERROR("File '%s' not found!", name ? name : "");
    return 0;
  }
  vfs_file* file = vfs_open_base_first(found);
  if (!file) {
    LOG_ERROR("Can't load file '%s'!", name);
    return 0;
  }
  // Passes the resolved name on, so that messages show the real file and the alpha map is searched
  // for beside it.
  return load_image_named(file, found, decoder_flags, unpack, single_level, base_level, image);
}

// Unlike the load functions this leaves the file open, and the caller still has to close it.
int read_image_info(vfs_file* file, image_record* image) {
  if (!file) {
    LOG_ERROR("Invalid file!");
    return 0;
  }
  // The whole file is in memory, so reading never moves the file's position.
  return read_image_info_data(vfs_data(file), static_cast<size_t>(vfs_size(file)), vfs_file_name(file), image);
}
