// Sound objects and sample buffers. Only the tables and what the engine and the configuration
// need of them so far: starting, following and ending sounds come with their own work.
#include "sound/sound_objects.h"

#include "engine/logging.h"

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

sound_cookie add_sound_object_gain(int type, int x, int y, int local, float gain) {
  (void)type;
  (void)x;
  (void)y;
  (void)local;
  (void)gain;
  return 0;
}

void play_sound_object(int type, int x, int y, int local) { add_sound_object_gain(type, x, y, local, 1.0f); }

// No sound object plays until starting sounds exists, so there is nothing to stop yet.
void stop_all_sounds() {}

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

void update_sound(int elapsed_ms) { (void)elapsed_ms; }

sound_cookie start_server_sound(int number, int x, int y, int gain) {
  if (number < 0 || number >= MAX_SERVER_SOUNDS || server_sounds[number] < 0) {
    LOG_ERROR("Unable to find server sound: %i", number);
    return 0;
  }
  return add_sound_object_gain(server_sounds[number], x, y, 0, static_cast<float>(gain));
}
