// Actor texture composition. A slot moves PENDING (queued) -> COMPOSING (a thread reads and
// blends its parts with the lock released) -> COMPOSED (the atlas waits in image) -> at the
// next bind CURRENT, or NEW_TEXTURE while the old atlas stays drawn until the actor is
// between animations. A new owner, new names or an unload put it back to PENDING from any
// state; a thread that finishes and finds the names changed meanwhile starts over.
//
// The threads never read GL or option globals: what they need (S3TC present, poor man) is
// copied into compose_settings on the main thread each time a job is queued.
#include "gfx/actor_textures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "core/hash_table.h"
#include "core/main_loop.h"
#include "core/ov_memory.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "gfx/dds.h"
#include "gfx/extensions.h"
#include "gfx/images.h"
#include "gfx/video_options.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

actor_texture_slot* actor_texture_handles = nullptr;
sync_queue* actor_texture_queue = nullptr;
int max_actor_textures = 32;
std::atomic<int> texture_threads_stop{0};
std::atomic<void (*)(int slot)> actor_texture_compose_started{nullptr};
std::atomic<void (*)(int slot)> actor_texture_job_done{nullptr};

namespace {

SDL_Thread* texture_threads[ACTOR_TEXTURE_THREADS] = {};

// Bits of compose_settings.
constexpr int COMPOSE_S3TC = 1;
constexpr int COMPOSE_POOR_MAN = 2;
std::atomic<int> compose_settings{0};

// Sides 128 * 2^e for e = 0..3; poor man keeps atlases at 128 or 256.
constexpr unsigned ATLAS_SIZE_BITS = 15;
constexpr unsigned POOR_MAN_SIZE_BITS = 3;

// A failed lock leaves the slot unguarded for that call; it is reported and the operation
// goes on, as for the queue.
#define SLOT_LOCK(s) lock_slot((s), __FILE__, __func__, __LINE__)
#define SLOT_UNLOCK(s) unlock_slot((s), __FILE__, __func__, __LINE__)

void lock_slot(actor_texture_slot* slot, const char* file, const char* function, int line) {
  if (SDL_LockMutex(slot->lock) != 0)
    fprintf(stderr, "Lock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), file, function, line);
}

void unlock_slot(actor_texture_slot* slot, const char* file, const char* function, int line) {
  if (SDL_UnlockMutex(slot->lock) != 0)
    fprintf(stderr, "Unlock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), file, function,
            line);
}

bool valid_slot(int slot) {
  if (actor_texture_handles && slot >= 0 && slot < ACTOR_TEXTURE_SLOTS) return true;
  LOG_ERROR("handle: %i, max_handle: %i\n", slot, ACTOR_TEXTURE_SLOTS);
  return false;
}

int slot_number(const actor_texture_slot* slot) { return static_cast<int>(slot - actor_texture_handles); }

// Main thread only.
void delete_gl_texture(uint32_t* id) {
  if (!*id) return;
  if (last_bound_texture == static_cast<int>(*id)) last_bound_texture = -2;
  glDeleteTextures(1, id);
  *id = 0;
}

// Main thread: takes the settings the threads compose with now, then queues the slot.
void queue_slot(actor_texture_slot* slot) {
  int settings = poor_man ? COMPOSE_POOR_MAN : 0;
  if (gl_extension_present(ext_texture_compression_s3tc)) settings |= COMPOSE_S3TC;
  compose_settings.store(settings);
  queue_push_signal(actor_texture_queue, slot);
}

// The key of a set of names: each name cut at its stem, the rest of the 3200 bytes zero.
void make_names_key(const actor_part_names* names, actor_part_names* key, uint32_t* hash) {
  memset(key, 0, sizeof(*key));
  if (names)
    for (int i = 0; i < ACTOR_PART_COUNT; ++i) {
      const char* name = names->name[i];
      const size_t length = strnlen(name, ACTOR_PART_NAME_SIZE - 1);
      char whole[ACTOR_PART_NAME_SIZE];
      memcpy(whole, name, length);
      whole[length] = 0;
      strncpy_capped(key->name[i], whole, ACTOR_PART_NAME_SIZE, image_name_stem_length(whole));
    }
  *hash = hash_name_bytes(key, sizeof(*key));
}

bool same_names(const actor_texture_slot& slot, const actor_part_names& key, uint32_t hash) {
  return slot.names_hash == hash && memcmp(&slot.part_names, &key, sizeof(key)) == 0;
}

// Main thread, slot locked: forget the atlas and its textures.
void empty_slot(actor_texture_slot* slot) {
  delete_gl_texture(&slot->texture);
  delete_gl_texture(&slot->new_texture);
  free_image_data(&slot->image);
  slot->state = ATS_PENDING;
}

// ---- composing (texture threads) ----

bool is_power_of_two(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

int log2_of(uint32_t v) {
  int n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

bool is_dxt(uint32_t format) { return format == IMG_DXT1 || format == IMG_DXT3 || format == IMG_DXT5; }

// One part file opened for a region: the whole file in memory and its header facts.
struct opened_part {
  vfs_file* file = nullptr;
  char name[IMAGE_NAME_SIZE] = {};  // the file actually found, for messages and alpha maps
  image_record info{};
};

void close_part(opened_part* part) {
  if (part->file) vfs_close(part->file);
  part->file = nullptr;
}

// Opens one part for a region of w x h units. Its pixel size must be the region's times a
// power of two f; the atlas sizes its mip levels can serve are ANDed into *size_bits (level k
// has f >> k pixels a unit and serves the atlas of side 128 * (f >> k)).
bool open_part(const char* part_name, int w, int h, unsigned* size_bits, opened_part* part) {
  if (!resolve_image_file_name(part_name, part->name, sizeof(part->name))) {
    LOG_ERROR("File '%s' not found!", part_name);
    return false;
  }
  part->file = vfs_open_base_first(part->name);
  if (!part->file) {
    LOG_ERROR("Can't open file '%s'!", part->name);
    return false;
  }
  if (!read_image_info(part->file, &part->info)) {
    LOG_ERROR("Can't get image information for '%s'!", part->name);
    close_part(part);
    return false;
  }
  const uint32_t width = part->info.width;
  const uint32_t height = part->info.height;
  const uint32_t f = width / static_cast<uint32_t>(w);
  if (width % static_cast<uint32_t>(w) != 0 || !is_power_of_two(f) || height != static_cast<uint32_t>(h) * f) {
    LOG_ERROR("File '%s' has wrong size <%d, %d> instead of being 2 ^ x * <%d, %d>.", part->name,
              static_cast<int>(width), static_cast<int>(height), w, h);
    close_part(part);
    return false;
  }
  unsigned served = 0;
  for (uint32_t level = 0; level < part->info.mipmaps && (f >> level) > 0; ++level)
    served |= 1u << log2_of(f >> level);
  *size_bits &= served;
  if (part->info.mipmaps < 2) LOG_ERROR("File '%s' has no mipmaps", part->name);
  return true;
}

// Merges a copied part's format into the atlas target: DXT parts of one kind keep the atlas
// compressed; a DXT1 part fits into a DXT3 or DXT5 atlas; anything else makes it RGBA.
uint32_t merge_target(uint32_t target, uint32_t format) {
  if (format == target) return target;
  if (target == IMG_DXT3 || target == IMG_DXT5) return format == IMG_DXT1 ? target : IMG_RGBA8;
  if (target == IMG_DXT1) return format;
  return IMG_RGBA8;
}

// Loads one level of an open part at exactly width x height pixels: the level whose size
// that is (so a DDS with mipmaps serves every atlas size it has a level for). Closes the file.
bool load_image_data_file_size(opened_part* part, int decoder_flags, int unpack, int width, int height,
                               image_record* image) {
  vfs_file* file = part->file;
  part->file = nullptr;
  image_record info{};
  if (!read_image_info(file, &info)) {
    LOG_ERROR("Can't get image information for '%s'!", part->name);
    vfs_close(file);
    return false;
  }
  const uint32_t rw = info.width / static_cast<uint32_t>(width);
  const uint32_t rh = info.height / static_cast<uint32_t>(height);
  if (rw != rh || !is_power_of_two(rw)) {
    LOG_ERROR("Invalid mipmap (%d) size <%d, %d> for file '%s' <%d, %d>.", static_cast<int>(rw < rh ? rw : rh), width,
              height, part->name, static_cast<int>(info.width), static_cast<int>(info.height));
    vfs_close(file);
    return false;
  }
  const int level = log2_of(rw);
  if (static_cast<uint32_t>(level) >= info.mipmaps) {
    LOG_ERROR("Image file '%s' has %d mipmaps, but base level is %d", part->name, static_cast<int>(info.mipmaps),
              level);
    vfs_close(file);
    return false;
  }
  LOG_DEBUG_VERBOSE("Using base level %d for image '%s'.", level, part->name);
  *image = image_record{};
  if (!load_image_named(file, part->name, decoder_flags, unpack, 1, level, image)) {
    LOG_ERROR("Can't load file '%s'.", part->name);
    return false;
  }
  return true;
}

// Loads a part at the region's pixel size, logging a size that still does not match.
bool load_region_image(opened_part* part, int decoder_flags, int unpack, int width, int height,
                       image_record* image) {
  if (!load_image_data_file_size(part, decoder_flags, unpack, width, height, image)) return false;
  if (image->width != static_cast<uint32_t>(width) || image->height != static_cast<uint32_t>(height) ||
      !image->data) {
    LOG_ERROR("File '%s' has wrong size <%d, %d> instead of <%d, %d>.", part->name, static_cast<int>(image->width),
              static_cast<int>(image->height), width, height);
    free_image_data(image);
    return false;
  }
  return true;
}

struct atlas_target {
  image_record* atlas;
  int side;   // pixels
  int scale;  // pixels a unit
};

void copy_rgba_rows(const atlas_target& t, int x, int y, int width, int height, const uint8_t* rows) {
  for (int row = 0; row < height; ++row)
    memcpy(t.atlas->data + (static_cast<size_t>(y + row) * t.side + x) * 4, rows + static_cast<size_t>(row) * width * 4,
           static_cast<size_t>(width) * 4);
}

// Texture over base skin through the mask; returns the alpha the region reports, -1 when it
// failed (the region then stays as filled).
int blend_region(const atlas_target& t, int x, int y, int width, int height, opened_part* texture,
                 opened_part* base, opened_part* mask, uint8_t* scratch) {
  image_record tex{}, skin{}, alpha{};
  int result = -1;
  if (load_region_image(texture, 0, 1, width, height, &tex) && load_region_image(base, 0, 1, width, height, &skin) &&
      load_region_image(mask, 0, 0, width, height, &alpha)) {
    const size_t pixels = static_cast<size_t>(width) * height;
    bool mask_ok = true;
    if (alpha.format == IMG_RGBA8) {
      // Reduce the mask to its alpha bytes in place.
      for (size_t i = 0; i < pixels; ++i) alpha.data[i] = alpha.data[i * 4 + 3];
      alpha.format = IMG_A8;
    } else if (alpha.format != IMG_A8) {
      LOG_ERROR("Can't convert image to alpha mask");
      mask_ok = false;
    }
    if (mask_ok && scratch && pixels * 4 <= static_cast<size_t>(ACTOR_TEXTURE_SCRATCH_BYTES)) {
      for (size_t i = 0; i < pixels; ++i) {
        const unsigned m = alpha.data[i];
        for (int c = 0; c < 4; ++c)
          scratch[i * 4 + c] = static_cast<uint8_t>((tex.data[i * 4 + c] * m + skin.data[i * 4 + c] * (255 - m)) / 255);
      }
      copy_rgba_rows(t, x, y, width, height, scratch);
      result = (tex.alpha || skin.alpha) ? 1 : 0;
    }
  }
  free_image_data(&tex);
  free_image_data(&skin);
  free_image_data(&alpha);
  return result;
}

// Copies compressed blocks of a DXT part into the DXT atlas; -1 when it failed.
int copy_region_blocks(const atlas_target& t, int x, int y, int width, int height, opened_part* texture) {
  image_record src{};
  if (!load_region_image(texture, DDS_DECODE_KEEP_S3TC, 0, width, height, &src)) return -1;
  int result = -1;
  const uint32_t dest_format = t.atlas->format;
  if (width % 4 || height % 4 || x % 4 || y % 4) {
    LOG_ERROR("Wrong sizes for compression <%d, %d>, offset <%d, %d>.", width, height, x, y);
  } else if (!is_dxt(src.format)) {
    LOG_ERROR("Can use block copy only for DXT1, DXT3 or DXT5 sources.");
  } else if (dest_format == IMG_DXT1 && src.format != IMG_DXT1) {
    LOG_ERROR("Dest format must be bigger than source format.");
  } else if (x + width > t.side) {
    LOG_ERROR("Offset x %d + source widht %d must be smaller than dest widht %d", x, width, t.side);
  } else if (y + height > t.side) {
    LOG_ERROR("Offset y %d + source height %d must be smaller than dest height %d", y, height, t.side);
  } else {
    const size_t dest_block = dest_format == IMG_DXT1 ? 8 : 16;
    const size_t src_block = src.format == IMG_DXT1 ? 8 : 16;
    // A DXT1 block into a DXT3 or DXT5 atlas fills the colour half; the alpha half stays.
    const size_t into = dest_block - src_block;
    const int dest_row_blocks = t.side / 4;
    const int rows = height / 4;
    const int columns = width / 4;
    for (int by = 0; by < rows; ++by)
      for (int bx = 0; bx < columns; ++bx) {
        const uint8_t* from = src.data + (static_cast<size_t>(by) * columns + bx) * src_block;
        uint8_t* to =
            t.atlas->data + (static_cast<size_t>(y / 4 + by) * dest_row_blocks + (x / 4 + bx)) * dest_block + into;
        memcpy(to, from, src_block);
      }
    result = src.alpha ? 1 : 0;
  }
  free_image_data(&src);
  return result;
}

int copy_region_rgba(const atlas_target& t, int x, int y, int width, int height, opened_part* texture) {
  image_record src{};
  if (!load_region_image(texture, 0, 1, width, height, &src)) return -1;
  int result = -1;
  if (src.format == IMG_RGBA8) {
    copy_rgba_rows(t, x, y, width, height, src.data);
    result = src.alpha ? 1 : 0;
  } else {
    LOG_ERROR("Can't load file '%s'.", texture->name);
  }
  free_image_data(&src);
  return result;
}

struct region_parts {
  bool present = false;
  bool blend = false;
  opened_part texture, base, mask;
};

// Builds the atlas of a set of names into *atlas (zero-filled on entry). False when the
// threads are told to stop half-way; the atlas is then freed.
bool build_atlas(const actor_part_names& names, int settings, uint8_t* scratch, image_record* atlas) {
  uint32_t target = (settings & COMPOSE_S3TC) && !(settings & COMPOSE_POOR_MAN) ? IMG_DXT1 : IMG_RGBA8;
  unsigned size_bits = (settings & COMPOSE_POOR_MAN) ? POOR_MAN_SIZE_BITS : ATLAS_SIZE_BITS;
  region_parts parts[ACTOR_ATLAS_REGION_COUNT];

  for (int r = 0; r < ACTOR_ATLAS_REGION_COUNT; ++r) {
    const actor_atlas_region& region = actor_atlas_regions[r];
    const char* texture_name = names.name[region.texture];
    if (!texture_name[0]) continue;
    region_parts& p = parts[r];
    const bool masked =
        region.base >= 0 && names.name[region.base][0] && region.mask >= 0 && names.name[region.mask][0];
    if (!masked) {
      if (!open_part(texture_name, region.w, region.h, &size_bits, &p.texture)) continue;
      p.present = true;
      target = merge_target(target, p.texture.info.format);
      continue;
    }
    const char* base_name = names.name[region.base];
    const char* mask_name = names.name[region.mask];
    if (!open_part(texture_name, region.w, region.h, &size_bits, &p.texture)) {
      LOG_ERROR("Can't open file '%s'.", texture_name);
      continue;
    }
    p.present = true;
    bool whole = true;
    if (!open_part(base_name, region.w, region.h, &size_bits, &p.base)) {
      LOG_ERROR("Can't open file '%s'.", base_name);
      whole = false;
    } else if (!open_part(mask_name, region.w, region.h, &size_bits, &p.mask)) {
      LOG_ERROR("Can't open file '%s'.", mask_name);
      whole = false;
    } else if (p.mask.info.format != IMG_A8 && !p.mask.info.alpha) {
      LOG_ERROR("Mask image '%s' has no alpha channel!", mask_name);
      whole = false;
    }
    if (whole) {
      p.blend = true;
      target = IMG_RGBA8;
    } else {
      close_part(&p.base);
      close_part(&p.mask);
      target = merge_target(target, p.texture.info.format);
    }
  }

  int e = 0;
  for (int bit = 3; bit >= 0; --bit)
    if (size_bits & (1u << bit)) {
      e = bit;
      break;
    }
  const int side = ACTOR_ATLAS_UNITS << e;
  const int scale = 1 << e;
  uint32_t format = IMG_RGBA8;
  if (e > 1 && is_dxt(target)) format = target;
  const size_t pixels = static_cast<size_t>(side) * side;
  const size_t bytes = format == IMG_DXT1 ? pixels / 2 : format == IMG_RGBA8 ? pixels * 4 : pixels;
  *atlas = image_record{};
  atlas->data = static_cast<uint8_t*>(alloc_with_alignment(bytes, 16));
  bool finished = atlas->data != nullptr;
  if (!atlas->data) LOG_ERROR("Can't allocate %d bytes for an actor texture.", static_cast<int>(bytes));
  if (finished) {
    memset(atlas->data, 255, bytes);
    atlas->width = atlas->height = static_cast<uint32_t>(side);
    atlas->mipmaps = 1;
    atlas->sizes[0] = static_cast<uint32_t>(bytes);
    atlas->format = format;
    atlas->alpha = 0;
    const atlas_target t{atlas, side, scale};
    for (int r = 0; r < ACTOR_ATLAS_REGION_COUNT && finished; ++r) {
      region_parts& p = parts[r];
      if (!p.present) continue;
      if (texture_threads_stop.load()) {
        finished = false;
        break;
      }
      const actor_atlas_region& region = actor_atlas_regions[r];
      const int x = region.x * scale, y = region.y * scale, w = region.w * scale, h = region.h * scale;
      int alpha;
      if (p.blend)
        alpha = blend_region(t, x, y, w, h, &p.texture, &p.base, &p.mask, scratch);
      else if (format != IMG_RGBA8)
        alpha = copy_region_blocks(t, x, y, w, h, &p.texture);
      else
        alpha = copy_region_rgba(t, x, y, w, h, &p.texture);
      if (alpha > 0) atlas->alpha = 1;
    }
  }
  for (region_parts& p : parts) {
    close_part(&p.texture);
    close_part(&p.base);
    close_part(&p.mask);
  }
  if (!finished) free_image_data(atlas);
  return finished;
}

// Entered and left with the slot locked; its state is ATS_PENDING on entry.
void compose_slot(actor_texture_slot* slot, uint8_t* scratch) {
  for (;;) {
    actor_part_names names;
    memcpy(&names, &slot->part_names, sizeof(names));
    const uint32_t hash = slot->names_hash;
    slot->state = ATS_COMPOSING;
    SLOT_UNLOCK(slot);
    if (auto started = actor_texture_compose_started.load()) started(slot_number(slot));
    image_record atlas{};
    const bool finished = build_atlas(names, compose_settings.load(), scratch, &atlas);
    SLOT_LOCK(slot);
    if (!finished) {
      // Stopping: whatever was started is composed again by the next run's queue, if any.
      if (slot->state == ATS_COMPOSING) slot->state = ATS_PENDING;
      return;
    }
    if (slot->state != ATS_PENDING && slot->state != ATS_COMPOSING) {
      LOG_ERROR("Wrong actor state %d", static_cast<int>(slot->state));
      free_image_data(&atlas);
      return;
    }
    if (slot->names_hash != hash || memcmp(&slot->part_names, &names, sizeof(names)) != 0) {
      // The names changed while the lock was let go: this atlas shows the old ones.
      free_image_data(&atlas);
      slot->state = ATS_PENDING;
      if (texture_threads_stop.load()) return;
      continue;
    }
    free_image_data(&slot->image);
    slot->image = atlas;
    slot->state = ATS_COMPOSED;
    return;
  }
}

}  // namespace

int load_enhanced_actor_thread(void* data) {
  auto* stop = static_cast<std::atomic<int>*>(data);
  init_thread_log("load_actors");
  auto* scratch = static_cast<uint8_t*>(malloc(ACTOR_TEXTURE_SCRATCH_BYTES));
  if (!scratch) LOG_ERROR("Can't allocate the actor texture blending block.");
  while (!stop->load()) {
    auto* slot = static_cast<actor_texture_slot*>(queue_pop_blocking(actor_texture_queue));
    if (!slot) continue;
    SLOT_LOCK(slot);
    if (slot->state == ATS_PENDING) compose_slot(slot, scratch);
    SLOT_UNLOCK(slot);
    if (auto done = actor_texture_job_done.load()) done(slot_number(slot));
  }
  free(scratch);
  return 1;
}

void init_actor_textures() {
  if (actor_texture_handles) return;
  actor_texture_handles = static_cast<actor_texture_slot*>(calloc(ACTOR_TEXTURE_SLOTS, sizeof(actor_texture_slot)));
  if (!actor_texture_handles) {
    LOG_ERROR("Can't allocate the actor texture slots.");
    return;
  }
  for (int i = 0; i < ACTOR_TEXTURE_SLOTS; ++i) {
    actor_texture_handles[i].lock = SDL_CreateMutex();
    if (!actor_texture_handles[i].lock) LOG_ERROR("Can't create the lock of actor texture %d: %s", i, SDL_GetError());
    actor_texture_handles[i].state = ATS_PENDING;
  }
  if (!queue_setup(&actor_texture_queue)) actor_texture_queue = nullptr;
  // The file system finds files through folders it works out once, on first use, without a
  // lock: work them out here, before any thread of ours looks for a part.
  (void)user_base_dir();
  (void)updates_dir();
  texture_threads_stop.store(0);
  for (SDL_Thread*& thread : texture_threads) {
    thread = SDL_CreateThread(load_enhanced_actor_thread, "TextureThread", &texture_threads_stop);
    if (!thread) LOG_ERROR("Can't start a texture thread: %s", SDL_GetError());
  }
}

void free_actor_textures() {
  if (!actor_texture_handles) return;
  // Jobs still queued are dropped; closing the queue wakes every waiting thread, and a thread
  // about to wait sees the closed queue under the queue's lock, so no wake-up is lost.
  texture_threads_stop.store(1);
  while (queue_pop(actor_texture_queue)) {
  }
  queue_close(actor_texture_queue);
  for (SDL_Thread*& thread : texture_threads) {
    if (thread) SDL_WaitThread(thread, nullptr);
    thread = nullptr;
  }
  while (queue_pop(actor_texture_queue)) {
  }
  queue_destroy(actor_texture_queue);
  actor_texture_queue = nullptr;
  for (int i = 0; i < ACTOR_TEXTURE_SLOTS; ++i) {
    actor_texture_slot& slot = actor_texture_handles[i];
    delete_gl_texture(&slot.texture);
    delete_gl_texture(&slot.new_texture);
    free_image_data(&slot.image);
    if (slot.lock) SDL_DestroyMutex(slot.lock);
  }
  free(actor_texture_handles);
  actor_texture_handles = nullptr;
}

void set_actor_texture_cache_size(int poor_man_on, int small_cache_on) {
  if (poor_man_on)
    max_actor_textures = small_cache_on ? 1 : 4;
  else
    max_actor_textures = small_cache_on ? 16 : 32;
}

int load_enhanced_actor(const actor_part_names* names, const char* player_key) {
  if (!actor_texture_handles) return ACTOR_TEXTURE_NONE;
  actor_part_names key;
  uint32_t hash;
  make_names_key(names, &key, &hash);
  char player[ACTOR_PLAYER_KEY_SIZE] = {};
  if (player_key) strcpy_capped(player, player_key, sizeof(player));

  actor_texture_slot* candidate = nullptr;
  actor_texture_slot* taken = nullptr;
  for (int i = 0; i < ACTOR_TEXTURE_SLOTS; ++i) {
    if (candidate && i >= max_actor_textures) break;
    actor_texture_slot* slot = &actor_texture_handles[i];
    SLOT_LOCK(slot);
    if (slot->used) {
      SLOT_UNLOCK(slot);
      continue;
    }
    if (same_names(*slot, key, hash)) {
      slot->used = 1;
      slot->last_use = loop_time_ms;
      SLOT_UNLOCK(slot);
      if (candidate) SLOT_UNLOCK(candidate);
      queue_slot(slot);
      return i;
    }
    // An empty key stands for no player, so it never claims a slot by name.
    if (player[0] && strcmp(slot->player_key, player) == 0) {
      if (candidate) SLOT_UNLOCK(candidate);
      taken = slot;
      break;
    }
    if (!candidate) {
      candidate = slot;
    } else if (slot->last_use < candidate->last_use) {
      SLOT_UNLOCK(candidate);
      candidate = slot;
    } else {
      SLOT_UNLOCK(slot);
    }
  }
  if (!taken) taken = candidate;
  if (!taken) {
    LOG_ERROR("Error: out of texture space\n");
    return ACTOR_TEXTURE_NONE;
  }
  empty_slot(taken);
  memcpy(&taken->part_names, &key, sizeof(key));
  taken->names_hash = hash;
  memcpy(taken->player_key, player, sizeof(player));
  taken->used = 1;
  taken->last_use = loop_time_ms;
  SLOT_UNLOCK(taken);
  queue_slot(taken);
  return slot_number(taken);
}

void change_enhanced_actor(int slot_no, const actor_part_names* names) {
  if (!valid_slot(slot_no)) return;
  actor_part_names key;
  uint32_t hash;
  make_names_key(names, &key, &hash);
  actor_texture_slot* slot = &actor_texture_handles[slot_no];
  SLOT_LOCK(slot);
  slot->last_use = loop_time_ms;
  if (same_names(*slot, key, hash)) {
    SLOT_UNLOCK(slot);
    return;
  }
  memcpy(&slot->part_names, &key, sizeof(key));
  slot->names_hash = hash;
  delete_gl_texture(&slot->new_texture);
  free_image_data(&slot->image);
  slot->state = ATS_PENDING;
  SLOT_UNLOCK(slot);
  queue_slot(slot);
}

int bind_actor_texture(int slot_no, uint8_t* alpha) {
  if (!valid_slot(slot_no)) return 0;
  actor_texture_slot* slot = &actor_texture_handles[slot_no];
  SLOT_LOCK(slot);
  slot->last_use = loop_time_ms;
  if (alpha) *alpha = slot->image.alpha;
  int result = 0;
  if (slot->texture) {
    bind_gl_texture_cached(slot->texture);
    result = 1;
  }
  if (slot->state == ATS_COMPOSED) {
    const int request =
        gl_extension_present(ext_texture_compression_s3tc) ? (slot->image.alpha ? 11 : 9) : 0;
    const uint32_t id = build_texture(&slot->image, 0, poor_man ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR,
                                      poor_man ? 0 : 1, request);
    free_image_data(&slot->image);
    if (!slot->texture) {
      slot->texture = id;
      slot->state = ATS_CURRENT;
    } else {
      if (slot->new_texture) {
        LOG_ERROR("New texture id in use at texture handle: %i.", slot_no);
        delete_gl_texture(&slot->new_texture);
      }
      slot->new_texture = id;
      slot->state = ATS_NEW_TEXTURE;
    }
  }
  SLOT_UNLOCK(slot);
  return result;
}

int get_actor_texture_ready(int slot_no) {
  if (!valid_slot(slot_no)) return 0;
  actor_texture_slot* slot = &actor_texture_handles[slot_no];
  SLOT_LOCK(slot);
  const int ready = slot->state == ATS_NEW_TEXTURE;
  SLOT_UNLOCK(slot);
  return ready;
}

void use_ready_actor_texture(int slot_no) {
  if (!valid_slot(slot_no)) return;
  actor_texture_slot* slot = &actor_texture_handles[slot_no];
  SLOT_LOCK(slot);
  // Only a waiting upload replaces the texture: called at any other time this would drop the
  // texture being drawn (or an atlas not uploaded yet) for nothing.
  if (slot->state == ATS_NEW_TEXTURE) {
    delete_gl_texture(&slot->texture);
    slot->texture = slot->new_texture;
    slot->new_texture = 0;
    slot->state = ATS_CURRENT;
  }
  SLOT_UNLOCK(slot);
}

void free_actor_texture(int slot_no) {
  if (!valid_slot(slot_no)) return;
  actor_texture_slot* slot = &actor_texture_handles[slot_no];
  SLOT_LOCK(slot);
  slot->used = 0;
  if (slot_no >= max_actor_textures) empty_slot(slot);
  SLOT_UNLOCK(slot);
}

void unload_actor_texture_cache() {
  if (!actor_texture_handles) return;
  while (queue_pop(actor_texture_queue)) {
  }
  for (int i = 0; i < ACTOR_TEXTURE_SLOTS; ++i) {
    actor_texture_slot* slot = &actor_texture_handles[i];
    SLOT_LOCK(slot);
    const bool used = slot->used != 0;
    empty_slot(slot);
    SLOT_UNLOCK(slot);
    if (used) queue_slot(slot);
  }
}
