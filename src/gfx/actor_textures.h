// Actor texture composition: an equipped actor wears one square atlas put together from up
// to 25 part pictures. Two "TextureThread"s read the part files and compose atlases from a
// job queue; the main thread only uploads a finished atlas at the slot's next bind. Atlases
// live in 256 slots, each guarded by its own lock; a freed slot below max_actor_textures
// keeps its atlas, so an actor coming back into view with the same parts gets it at once.
//
// Threads: every function here runs on the main thread (which owns GL), except
// load_enhanced_actor_thread, the texture threads' body, which touches a slot only under its
// lock and never calls GL. No operation holds more than two slot locks, always taking the
// higher-numbered one second.
#pragma once

#include <atomic>
#include <cstdint>

#include "gfx/actor_atlas_layout.h"
#include "gfx/textures.h"

struct SDL_mutex;
struct sync_queue;

constexpr int ACTOR_PART_NAME_SIZE = 128;
constexpr int ACTOR_TEXTURE_SLOTS = 256;
// The slot number that stands for "no slot": every operation refuses it.
constexpr int ACTOR_TEXTURE_NONE = ACTOR_TEXTURE_SLOTS;
constexpr int ACTOR_PLAYER_KEY_SIZE = 24;
constexpr int ACTOR_TEXTURE_THREADS = 2;
// The threads' blending block: the largest masked region at the largest atlas fits.
constexpr int ACTOR_TEXTURE_SCRATCH_BYTES = 1048576;

// The part names of one equipped actor, indexed by actor_part_index; 3200 bytes in a row.
struct actor_part_names {
  char name[ACTOR_PART_COUNT][ACTOR_PART_NAME_SIZE];
};
static_assert(sizeof(actor_part_names) == 3200);

enum actor_texture_state : uint32_t {
  ATS_PENDING = 0,      // must be (re)composed; queued or about to be
  ATS_COMPOSING = 1,    // a texture thread composes it
  ATS_COMPOSED = 2,     // image holds a finished atlas waiting for upload
  ATS_NEW_TEXTURE = 3,  // new_texture holds the upload; texture still the old atlas
  ATS_CURRENT = 4,      // texture is up to date
};

struct actor_texture_slot {
  actor_part_names part_names;           // stems the atlas is (to be) made of
  char player_key[ACTOR_PLAYER_KEY_SIZE];  // the requester's player name, at most 23 characters
  SDL_mutex* lock;                       // guards every other field
  image_record image;                    // composed atlas before upload; alpha = atlas alpha
  uint32_t texture;                      // GL texture drawn now; 0 none
  uint32_t new_texture;                  // GL texture uploaded, not yet shown; 0 none
  uint32_t names_hash;                   // hash_name_bytes over part_names
  uint32_t used;                         // an actor holds the slot
  uint32_t last_use;                     // loop_time_ms of the last request or bind
  uint32_t state;                        // actor_texture_state
};

// ACTOR_TEXTURE_SLOTS slots, made by init_actor_textures; null before and after.
extern actor_texture_slot* actor_texture_handles;
// The threads' job queue of slot pointers.
extern sync_queue* actor_texture_queue;
// How many slots keep their atlas after their actor leaves: 32 at start, 16, 4 or 1 with the
// small cache and poor-man options (set_actor_texture_cache_size). Main thread.
extern int max_actor_textures;
// Set at shutdown; the texture threads end when they see it.
extern std::atomic<int> texture_threads_stop;

// Observation points, null unless a test or a diagnostic sets them; both are called on a
// texture thread without any slot lock held: when it starts composing a slot, and after it
// finished with a job it popped (composed or not).
extern std::atomic<void (*)(int slot)> actor_texture_compose_started;
extern std::atomic<void (*)(int slot)> actor_texture_job_done;

// Start-up (from init_texture_system): 256 empty slots, the queue and the two threads.
void init_actor_textures();
// Shutdown (from free_texture_cache): stops and joins the threads without losing a wake-up,
// then deletes every slot's GL textures and pixels and frees the slots.
void free_actor_textures();

// The slot cache size for the options: 1 (both on), 4 (poor man), 16 (small cache) or 32.
void set_actor_texture_cache_size(int poor_man_on, int small_cache_on);

// Finds or takes a slot for these names, marks it used and queues its composition. A free
// slot with the very same names comes back with its atlas; otherwise a free slot last used by
// the same player key, else the least recently used free one among the cached slots.
// ACTOR_TEXTURE_NONE (logged) when every slot is used. player_key may be null.
int load_enhanced_actor(const actor_part_names* names, const char* player_key);
// New names for a slot: queues a new composition when they differ; the old texture stays
// drawn until use_ready_actor_texture.
void change_enhanced_actor(int slot, const actor_part_names* names);
// Binds the slot's current texture (1) or nothing (0), uploading a finished atlas first; the
// atlas's alpha flag goes to *alpha when given. After an upload the new atlas is what GL has
// bound, even when it still waits to replace the current one.
int bind_actor_texture(int slot, uint8_t* alpha);
// 1 when an uploaded atlas waits to replace the current texture.
int get_actor_texture_ready(int slot);
// Makes the waiting atlas the current texture; nothing when none waits.
void use_ready_actor_texture(int slot);
// The actor let go of the slot; a slot beyond the cache size is emptied at once.
void free_actor_texture(int slot);
// Drops every atlas and GL texture and queues every used slot again (custom clothing
// arrived, the quality options changed). Nothing before start-up.
void unload_actor_texture_cache();
// Body of each "TextureThread"; data is &texture_threads_stop. Returns 1.
int load_enhanced_actor_thread(void* data);
