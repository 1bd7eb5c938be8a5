// Sound objects and sample buffers. So far the tables, what the engine and the configuration
// need of them, and the objects' lives without playing: making, stopping and expiring them,
// and the choice of walking sounds. Loading and playing samples come with their own work.
#include "sound/sound_objects.h"

#include <cstdlib>
#include <random>

#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "net/dispatcher.h"
#include "world/tile_map.h"

// Guarded by sound_list_mutex; emptied with the configuration, unloaded with the device.
sample_buffer sample_buffers[MAX_SAMPLE_BUFFERS];
sound_object sound_objects[MAX_SOUND_OBJECTS];

void free_sample_buffer(int index) {
  if (index < 0 || index >= MAX_SAMPLE_BUFFERS) return;
  sample_buffer& buffer = sample_buffers[index];
  if (buffer.name && alIsBuffer(buffer.name)) alDeleteBuffers(1, &buffer.name);
  buffer = sample_buffer{};
  for (int i = 0; i < sound_sample_count; ++i)
    if (sound_samples[i].buffer == index) sound_samples[i].buffer = -1;
}

void empty_sound_object(int index) {
  if (index < 0 || index >= MAX_SOUND_OBJECTS) return;
  sound_object& object = sound_objects[index];
  object.type = -1;
  object.variant = -1;
  object.x = object.y = -1;
  object.loaded = 0;
  object.playing = 0;
  object.gain = 1.0f;
  object.last_gain = -1.0f;
  object.cookie = 0;
  object.age = 0;
}

void empty_all_sound_objects() {
  for (int i = 0; i < MAX_SOUND_OBJECTS; ++i) empty_sound_object(i);
}

void unload_all_sound_objects() {
  for (auto& object : sound_objects) {
    object.loaded = 0;
    object.playing = 0;
  }
}

namespace {

constexpr int WAITING_OBJECT_LIFE_MS = 1000;

int enable_sound_on() { return __atomic_load_n(&enable_sound, __ATOMIC_ACQUIRE); }

// The slot of the object with that cookie, or -1; the caller holds sound_list_mutex.
int object_with_cookie(sound_cookie cookie) {
  if (!cookie) return -1;
  for (int i = 0; i < MAX_SOUND_OBJECTS; ++i)
    if (sound_objects[i].cookie == cookie && sound_objects[i].type >= 0) return i;
  return -1;
}

}  // namespace

sound_cookie add_sound_object_gain(int type, int x, int y, int local, float gain) {
  if (sound_type_count <= 0) return 0;
  int your_x = 0;
  int your_y = 0;
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (token) {
    your_x = static_cast<int>(you->x * 2);
    your_y = static_cast<int>(you->y * 2);
    release_actor_registry(token);
  }
  if (type == -1) return 0;
  if (local) {
    x = your_x;
    y = your_y;
  }
  if (type < 0 || type >= MAX_SOUNDS || type >= sound_type_count) {
    LOG_ERROR("%s: %i", number_str, type);
    return 0;
  }
  const unsigned half_hour = __atomic_load_n(&game_minute, __ATOMIC_RELAXED) / 30u;
  if (half_hour >= 32 || !(static_cast<unsigned>(sound_types[type].time_of_day_flags) & (1u << half_hour))) return 0;
  LOCK_SOUND_LIST();
  int slot = -1;
  for (int i = 0; i < MAX_SOUND_OBJECTS && slot < 0; ++i)
    if (sound_objects[i].type == -1 && sound_objects[i].cookie == 0) slot = i;
  if (slot < 0) {
    UNLOCK_SOUND_LIST();
    if (sound_on && enable_sound_on())
      LOG_ERROR("Error: Too many sounds loaded. Not playing this sound: %d (%s)\n", type, sound_types[type].name);
    return 0;
  }
  sound_object& object = sound_objects[slot];
  object.type = type;
  object.variant = -1;
  object.x = x;
  object.y = y;
  object.loaded = 0;
  object.playing = 0;
  object.gain = gain;
  object.last_gain = -1.0f;
  object.cookie = take_sound_cookie();
  object.age = 0;
  const sound_cookie cookie = object.cookie;
  UNLOCK_SOUND_LIST();
  return cookie;
}

void play_sound_object(int type, int x, int y, int local) { add_sound_object_gain(type, x, y, local, 1.0f); }

sound_cookie play_sound_at(int type, int x, int y) { return add_sound_object_gain(type, x, y, 0, 1.0f); }

namespace {
// Cells apart within which a particle system's sound is not started twice.
constexpr int UNIQUE_SOUND_RANGE = 5;
}  // namespace

sound_cookie play_sound_object_unique(int type, int x, int y) {
  if (!sound_list_mutex) return 0;
  LOCK_SOUND_LIST();
  bool near = false;
  for (const sound_object& object : sound_objects)
    near = near || (object.type == type && object.type >= 0 && std::abs(object.x - x) <= UNIQUE_SOUND_RANGE &&
                    std::abs(object.y - y) <= UNIQUE_SOUND_RANGE);
  UNLOCK_SOUND_LIST();
  return near ? 0 : play_sound_at(type, x, y);
}

void stop_sounds_at_position(int x, int y) {
  if (!sound_list_mutex) return;
  LOCK_SOUND_LIST();
  for (const sound_object& object : sound_objects)
    if (object.type >= 0 && object.cookie && object.x == x && object.y == y) stop_sound(object.cookie);
  UNLOCK_SOUND_LIST();
}

int sound_object_loops_forever(sound_cookie cookie) {
  if (!cookie) return 0;
  LOCK_SOUND_LIST();
  const int slot = object_with_cookie(cookie);
  const int forever = slot >= 0 && sound_objects[slot].type < sound_type_count && sound_types[sound_objects[slot].type].loops == 0;
  UNLOCK_SOUND_LIST();
  return forever ? 1 : 0;
}

void choose_actor_walking_sound(actor_record* actor, int sound) {
  if (!actor || actor->cur_anim.sound_scale <= 0.0f) return;
  const int cell_x = static_cast<int>(actor->x * 2);
  const int cell_y = static_cast<int>(actor->y * 2);
  if (sound == -1) {
    sound = find_map_walking_sound(cell_x, cell_y);
    if (sound == -1 && actor->actor_type >= 0 && actor->actor_type < MAX_ACTOR_DEFS)
      sound = find_tile_walking_sound(tile_at_cell(cell_x, cell_y), actors_defs[actor->actor_type].actor_name);
  }
  if (sound == -1) sound = walking_default_sound;
  if (sound < 0) return;
  LOCK_SOUND_LIST();
  const int slot = object_with_cookie(actor->actor_sound);
  bool keep = false;
  if (slot >= 0) {
    if (sound_objects[slot].type == sound) {
      keep = true;
    } else if (sound_objects[slot].type < sound_type_count &&
               sound_types[sound_objects[slot].type].category == SOUND_CATEGORY_WALKING) {
      stop_sound(actor->actor_sound);
    }
  }
  UNLOCK_SOUND_LIST();
  if (keep) return;
  actor->actor_sound = add_sound_object_gain(sound, cell_x, cell_y, actor->actor_id == your_actor_id,
                                             actor->cur_anim.sound_scale);
}

void stop_sound(sound_cookie cookie) {
  if (!cookie || !sound_list_mutex) return;
  LOCK_SOUND_LIST();
  // Released entries move behind the used ones, so walk the pool from its end.
  for (int i = used_sources - 1; i >= 0; --i) {
    const sound_source& entry = sound_source_pool[i];
    if (entry.cookie == cookie && entry.stage != SOURCE_STAGE_STREAM) stop_source_by_index(i);
  }
  for (int i = 0; i < MAX_SOUND_OBJECTS; ++i)
    if (sound_objects[i].cookie == cookie) empty_sound_object(i);
  UNLOCK_SOUND_LIST();
}

// Only the waiting objects' lives so far: nothing plays yet, so a limited sound ends when its
// waiting time is over, as it would out of hearing range.
void update_sound(int elapsed_ms) {
  if (sound_type_count <= 0 || __atomic_load_n(&disable_sound, __ATOMIC_ACQUIRE)) return;
  LOCK_SOUND_LIST();
  for (sound_object& object : sound_objects) {
    if (object.type < 0) continue;
    object.age += elapsed_ms;
    if (object.age >= WAITING_OBJECT_LIFE_MS && !object.playing && object.type < sound_type_count &&
        sound_types[object.type].loops != 0)
      stop_sound(object.cookie);
  }
  UNLOCK_SOUND_LIST();
}

// Stops every sound object that does not play or loops until stopped; objects that play a
// limited number of times finish. Streams come with their own work.
void stop_all_sounds() {
  if (!sound_inited) return;
  LOCK_SOUND_LIST();
  for (sound_object& object : sound_objects)
    if (object.cookie && object.type >= 0 &&
        (!object.playing || (object.type < sound_type_count && sound_types[object.type].loops == 0)))
      stop_sound(object.cookie);
  UNLOCK_SOUND_LIST();
  alGetError();
  spell_sounds_need_restart = 1;
}

void sound_source_set_gain(sound_cookie cookie, float gain) {
  if (!cookie) return;
  LOCK_SOUND_LIST();
  for (sound_object& object : sound_objects) {
    if (object.cookie == cookie) {
      object.gain = gain;
      break;
    }
  }
  UNLOCK_SOUND_LIST();
}

sound_cookie start_server_sound(int number, int x, int y, int gain) {
  if (number < 0 || number >= MAX_SERVER_SOUNDS || server_sounds[number] < 0) {
    LOG_ERROR("Unable to find server sound: %i", number);
    return 0;
  }
  return add_sound_object_gain(server_sounds[number], x, y, 0, static_cast<float>(gain));
}

namespace {

const actor_definition* type_definition(const actor_record* actor) {
  return actor && actor->actor_type >= 0 && actor->actor_type < MAX_ACTOR_DEFS ? &actors_defs[actor->actor_type]
                                                                                : nullptr;
}

sound_cookie sound_at_actor(const actor_record* actor, int sound, float gain) {
  if (sound < 0) return 0;
  return add_sound_object_gain(sound, static_cast<int>(actor->x * 2), static_cast<int>(actor->y * 2),
                               actor->actor_id == your_actor_id, gain);
}

// Main thread: the battle cries' chance.
std::minstd_rand battlecry_random(3);

}  // namespace

sound_cookie start_actor_type_sound(const actor_record* actor) {
  const actor_definition* definition = type_definition(actor);
  return definition ? sound_at_actor(actor, definition->frames[FRAME_DIE1].sound, 1.0f) : 0;
}

sound_cookie start_actor_battlecry(const actor_record* actor) {
  const actor_definition* definition = type_definition(actor);
  if (!definition || battlecry_random() % 3 != 2) return 0;
  return sound_at_actor(actor, definition->battlecry_sound, definition->battlecry_sound_scale);
}
