// Sound objects and sample buffers: starting sound types at cells, loading their samples into
// OpenAL buffers on first use (evicting one that no playing sound needs when all 64 are taken),
// giving them sources by priority while they are in hearing range, moving their stages on, and
// ending them. Everything here runs under sound_list_mutex; the actor registry's lock is taken
// before it, never after.
#include "sound/sound_objects.h"

#include <strings.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "world/tile_map.h"
#include "world/weather.h"

// Guarded by sound_list_mutex; emptied with the configuration, unloaded with the device.
sample_buffer sample_buffers[MAX_SAMPLE_BUFFERS];
sound_object sound_objects[MAX_SOUND_OBJECTS];

namespace {

constexpr int WAITING_OBJECT_LIFE_MS = 1000;
constexpr int MAX_SAMPLE_PCM_BYTES = 1024 * 1024;
constexpr int DECODE_PIECE_BYTES = 4096;
// Vorbis allows 255 channels; one decoded frame of them is mixed at a time.
constexpr int MAX_DOWNMIX_CHANNELS = 255;
constexpr int UNIQUE_SOUND_CELLS = 5;
constexpr float POSITIONAL_REFERENCE_DISTANCE = 10.0f;
constexpr float POSITIONAL_ROLLOFF = 4.0f;
constexpr int STAGE_COUNT = 3;  // intro, main, outro

// Set by update_sound on the timer thread when the active spells' sounds must start again;
// the main thread takes it (take_spell_sound_restart) and restarts them.
std::atomic<int> spell_sound_restart_due{0};

// Variant choice and battle cries; drawn under sound_list_mutex, since walking sounds choose
// their variants on the timer thread.
std::minstd_rand sound_random(1);

int enable_sound_on() { return __atomic_load_n(&enable_sound, __ATOMIC_ACQUIRE); }
float option_gain(const float* option) {
  float value = 0.0f;
  __atomic_load(option, &value, __ATOMIC_RELAXED);
  return value;
}

int valid_type(int type) { return type >= 0 && type < sound_type_count && type < MAX_SOUNDS; }

// The slot of the object with that cookie, or -1; the caller holds sound_list_mutex.
int object_with_cookie(sound_cookie cookie) {
  if (!cookie) return -1;
  for (int i = 0; i < MAX_SOUND_OBJECTS; ++i)
    if (sound_objects[i].cookie == cookie && sound_objects[i].type >= 0) return i;
  return -1;
}

// The used pool entry carrying a sound object's cookie, or -1.
int source_with_cookie(sound_cookie cookie) {
  if (!cookie) return -1;
  for (int i = 0; i < used_sources; ++i)
    if (sound_source_pool[i].cookie == cookie && sound_source_pool[i].stage != SOURCE_STAGE_STREAM) return i;
  return -1;
}

// The three stage samples of a variant (intro, main, outro), -1 where it has none.
void variant_stages(const sound_variant& variant, int stages[STAGE_COUNT]) {
  stages[0] = variant.intro;
  stages[1] = variant.main;
  stages[2] = variant.outro;
}

bool sample_has_file(int sample) {
  return sample >= 0 && sample < sound_sample_count && sound_samples[sample].file_name[0];
}

// The loaded buffer of a stage sample, or -1.
int stage_buffer(int sample) {
  if (!sample_has_file(sample)) return -1;
  const int buffer = sound_samples[sample].buffer;
  return buffer >= 0 && buffer < MAX_SAMPLE_BUFFERS && sample_buffers[buffer].name ? buffer : -1;
}

// --- Category gains ---

float category_gain(int category) {
  switch (category) {
    case SOUND_CATEGORY_ENVIRONMENTAL:
    case SOUND_CATEGORY_MAP: return option_gain(&enviro_gain);
    case SOUND_CATEGORY_ACTOR: return option_gain(&actor_gain);
    case SOUND_CATEGORY_WALKING: return option_gain(&walking_gain);
    case SOUND_CATEGORY_CROWD: return option_gain(&crowd_gain);
    case SOUND_CATEGORY_GAMEWIN: return option_gain(&gamewin_gain);
    case SOUND_CATEGORY_WARNINGS: return option_gain(&warn_gain);
    case SOUND_CATEGORY_CLIENT: return option_gain(&client_gain);
    default: return 1.0f;
  }
}

// Rain muffles what is heard out in the world, never the interface or the wind.
bool muffled_in_rain(int category) {
  return category != SOUND_CATEGORY_ENVIRONMENTAL && category != SOUND_CATEGORY_GAMEWIN &&
         category != SOUND_CATEGORY_WARNINGS && category != SOUND_CATEGORY_CLIENT;
}

void apply_source_gain(const sound_source& entry, sound_object& object, float gain) {
  const sound_type& type = sound_types[object.type];
  const float g = category_gain(type.category);
  if (object.gain != gain) object.gain = gain;
  if (muffled_in_rain(type.category)) gain = gain_during_precipitation(entry.cookie, gain);
  const float variant_gain =
      object.variant >= 0 && object.variant < type.variant_count ? type.variants[object.variant].gain : 1.0f;
  const float final_gain = g * option_gain(&sound_gain) * variant_gain * gain;
  if (final_gain != object.last_gain) {
    object.last_gain = final_gain;
    alSourcef(entry.name, AL_GAIN, final_gain);
  }
  alGetError();
}

// --- Samples ---

// Every buffer holding a sample of some variant of the type.
void mark_type_buffers(int type, bool needed[MAX_SAMPLE_BUFFERS]) {
  if (!valid_type(type)) return;
  const sound_type& t = sound_types[type];
  for (int v = 0; v < t.variant_count && v < MAX_SOUND_VARIANTS; ++v) {
    int stages[STAGE_COUNT];
    variant_stages(t.variants[v], stages);
    for (int sample : stages) {
      const int buffer = stage_buffer(sample);
      if (buffer >= 0) needed[buffer] = true;
    }
  }
}

// The buffer to load a new sample into: the first free one, else the lowest-numbered one that
// no sound on a source needs and that is not pinned (evicted first); -1 when all are needed.
int buffer_for_new_sample(const bool pinned[MAX_SAMPLE_BUFFERS]) {
  for (int i = 0; i < MAX_SAMPLE_BUFFERS; ++i)
    if (!sample_buffers[i].name || !alIsBuffer(sample_buffers[i].name)) return i;
  bool needed[MAX_SAMPLE_BUFFERS] = {};
  for (int i = 0; i < used_sources; ++i) {
    const sound_source& entry = sound_source_pool[i];
    if (entry.stage == SOURCE_STAGE_STREAM || entry.object < 0 || entry.object >= MAX_SOUND_OBJECTS) continue;
    mark_type_buffers(sound_objects[entry.object].type, needed);
  }
  for (int i = 0; i < MAX_SAMPLE_BUFFERS; ++i) {
    if (needed[i] || (pinned && pinned[i])) continue;
    free_sample_buffer(i);
    return i;
  }
  return -1;
}

int load_sample_buffer_pinned(int sample, const bool pinned[MAX_SAMPLE_BUFFERS]) {
  if (!sample_has_file(sample)) return -1;
  sound_sample& s = sound_samples[sample];
  for (int i = 0; i < sound_sample_count; ++i) {
    const int buffer = stage_buffer(i);
    if (buffer >= 0 && strcasecmp(sound_samples[i].file_name, s.file_name) == 0) return s.buffer = buffer;
  }
  const int index = buffer_for_new_sample(pinned);
  if (index < 0) return -1;
  int format = 0;
  int size = 0;
  float frequency = 0.0f;
  char path[sizeof(s.file_name) + 2] = "./";
  strncat(path, s.file_name, sizeof(path) - 3);
  char* pcm = decode_ogg_file(path, &format, &size, &frequency);
  if (!pcm) return -1;
  sample_buffer& b = sample_buffers[index];
  alGetError();
  alGenBuffers(1, &b.name);
  ALenum error = alGetError();
  if (error != AL_NO_ERROR) {
    LOG_ERROR("Error generating buffer: %s", alGetString(error));
    b.name = 0;
    free(pcm);
    return -1;
  }
  alBufferData(b.name, format, pcm, size, static_cast<ALsizei>(frequency));
  error = alGetError();
  if (error != AL_NO_ERROR) {
    LOG_ERROR("Error loading buffer: %s", alGetString(error));
    alDeleteBuffers(1, &b.name);
    b = sample_buffer{};
    free(pcm);
    return -1;
  }
  ALint bits = 0, channels = 0, bytes = 0;
  alGetBufferi(b.name, AL_BITS, &bits);
  alGetBufferi(b.name, AL_CHANNELS, &channels);
  alGetBufferi(b.name, AL_SIZE, &bytes);
  b.format = format;
  b.frequency = frequency;
  b.bits = bits;
  b.channels = channels;
  b.size = bytes;
  const float frame_bytes = static_cast<float>(bits) / 8.0f * static_cast<float>(channels) * frequency;
  b.duration = frame_bytes > 0.0f ? static_cast<int>(static_cast<float>(bytes) * 1000.0f / frame_bytes) : 0;
  free(pcm);
  alGetError();
  s.buffer = index;
  return index;
}

// Loads every stage of the variant that is not loaded (again, after an eviction), keeping the
// variant's own buffers from being evicted by its later stages. False when one fails.
bool load_variant_stages(int type, int variant) {
  const sound_type& t = sound_types[type];
  if (variant < 0 || variant >= t.variant_count) return false;
  int stages[STAGE_COUNT];
  variant_stages(t.variants[variant], stages);
  bool pinned[MAX_SAMPLE_BUFFERS] = {};
  for (int sample : stages) {
    const int buffer = stage_buffer(sample);
    if (buffer >= 0) pinned[buffer] = true;
  }
  for (int sample : stages) {
    if (!sample_has_file(sample) || stage_buffer(sample) >= 0) continue;
    const int buffer = load_sample_buffer_pinned(sample, pinned);
    if (buffer < 0) return false;
    pinned[buffer] = true;
  }
  return true;
}

// --- Sources ---

// Queues the stages of the object's variant from the first one on: the intro and the outro
// once, the main stage `loops` times, or once without the outro for a type that loops until
// stopped.
bool queue_stages(sound_source& entry, const sound_type& type, const sound_variant& variant, int first_stage) {
  int stages[STAGE_COUNT];
  variant_stages(variant, stages);
  std::vector<ALuint> queue;
  for (int stage = first_stage; stage < STAGE_COUNT; ++stage) {
    const int buffer = stage_buffer(stages[stage]);
    if (buffer < 0) continue;
    if (stage == 2 && type.loops == 0) break;
    entry.buffers[stage] = buffer;
    const int times = stage == 1 && type.loops > 0 ? type.loops : 1;
    for (int k = 0; k < times; ++k) queue.push_back(sample_buffers[buffer].name);
  }
  if (queue.empty()) return false;
  alSourceQueueBuffers(entry.name, static_cast<ALsizei>(queue.size()), queue.data());
  return true;
}

int play_object_on_source(int index, int x, int y, float gain) {
  if (!sound_inited) return 0;
  sound_object& object = sound_objects[index];
  if (!valid_type(object.type)) return 0;
  const sound_type& type = sound_types[object.type];
  if (!object.loaded) {
    const int variant = choose_and_load_variant(object.type);
    if (variant < 0) return 0;
    object.variant = variant;
    object.loaded = 1;
  } else if (!load_variant_stages(object.type, object.variant)) {
    // A stage evicted since the variant was loaded could not come back: try again later.
    return 0;
  }
  sound_source* entry = claim_sound_source(type.priority);
  if (!entry) {
    LOG_ERROR("%s: %d sources allocated", toomany_str, max_sources);
    return 0;
  }
  const sound_variant& variant = type.variants[object.variant];
  const int first_stage = stage_buffer(variant.intro) >= 0 ? SOURCE_STAGE_INTRO : SOURCE_STAGE_MAIN;
  entry->play_ms = 0;
  entry->object = index;
  entry->stage = first_stage;
  entry->cookie = object.cookie;
  const ALuint source = entry->name;
  alSourcef(source, AL_PITCH, 1.0f);
  apply_source_gain(*entry, object, gain);
  alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  // A source relative to the listener sits on it: placed at a cell it would be heard from that
  // far away however near the player is.
  if (type.positional)
    alSource3f(source, AL_POSITION, static_cast<float>(x), static_cast<float>(y), 0.0f);
  else
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alGetError();
  alSourcei(source, AL_BUFFER, 0);
  const bool queued = queue_stages(*entry, type, variant, first_stage);
  const ALenum error = alGetError();
  if (!queued || error != AL_NO_ERROR) {
    LOG_ERROR("Error with alSourceQueueBuffers: %s, Name: %s. Source: %d\n", alGetString(error), type.name,
              static_cast<int>(source));
    release_sound_source(entry, -1);
    return 0;
  }
  if (type.positional) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_REFERENCE_DISTANCE, POSITIONAL_REFERENCE_DISTANCE);
    alSourcef(source, AL_ROLLOFF_FACTOR, POSITIONAL_ROLLOFF);
  } else {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  }
  alSourcei(source, AL_LOOPING, first_stage == SOURCE_STAGE_MAIN && type.loops == 0 ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);
  object.playing = 1;
  alGetError();
  return 1;
}

// Ends the object a used entry names (if any) and releases the entry; the pool closes up.
void end_object_and_release(int i) {
  const int object = sound_source_pool[i].object;
  if (object >= 0 && object < MAX_SOUND_OBJECTS) empty_sound_object(object);
  stop_source_by_index(i);
}

// Moves a source through the stages queued on it. A type that loops until stopped plays its
// intro once: once the intro is done it is taken off the queue and the main stage loops on
// its own (a main stage that ran out before that is queued again, looping). A type with a loop
// count only has its stage noted: 2 while the outro is the last buffer playing.
// Returns false when the source is done and its object ends.
bool advance_stages(sound_source& entry, const sound_type& type) {
  ALint state = AL_STOPPED, queued = 0, processed = 0;
  alGetSourcei(entry.name, AL_SOURCE_STATE, &state);
  alGetSourcei(entry.name, AL_BUFFERS_QUEUED, &queued);
  alGetSourcei(entry.name, AL_BUFFERS_PROCESSED, &processed);
  const bool forever = type.loops == 0;
  if (forever && entry.stage == SOURCE_STAGE_INTRO && entry.buffers[1] >= 0 &&
      (processed >= 1 || state == AL_STOPPED)) {
    if (state == AL_STOPPED) {
      alSourcei(entry.name, AL_BUFFER, 0);
      const ALuint main = sample_buffers[entry.buffers[1]].name;
      alSourceQueueBuffers(entry.name, 1, &main);
      alSourcei(entry.name, AL_LOOPING, AL_TRUE);
      alSourcePlay(entry.name);
    } else {
      ALuint intro = 0;
      alSourceUnqueueBuffers(entry.name, 1, &intro);
      alSourcei(entry.name, AL_LOOPING, AL_TRUE);
    }
    entry.stage = SOURCE_STAGE_MAIN;
    alGetError();
    return true;
  }
  if (state == AL_STOPPED) return false;
  if (!forever && entry.buffers[2] >= 0 && queued > 0 && processed == queued - 1)
    entry.stage = SOURCE_STAGE_OUTRO;
  else if (!forever && entry.stage == SOURCE_STAGE_INTRO && processed >= 1)
    entry.stage = SOURCE_STAGE_MAIN;
  return true;
}

// --- The listener ---

struct listener_state {
  float position[3];
  float orientation[6];  // "at", then "up"
};

// The heading's "at" vector from your z rotation in degrees: the eight rough directions.
void heading_at(float r, float at[3]) {
  at[0] = r > 0.0f && r < 180.0f ? 1.0f : (r > 180.0f && r < 360.0f ? -1.0f : 0.0f);
  at[1] = r > 315.0f || r < 90.0f ? 1.0f : (r > 135.0f && r < 225.0f ? -1.0f : 0.0f);
  at[2] = 0.0f;
}

int cell_of(double world) { return static_cast<int>(world * 2); }

// The localised "error" text in lower case, for the update's AL error line.
void error_text_lower(char* out, size_t size) {
  size_t i = 0;
  for (; error_str[i] && i + 1 < size; ++i) out[i] = static_cast<char>(tolower(static_cast<unsigned char>(error_str[i])));
  out[i] = '\0';
}

void update_actor_visit(actor_record* actor, void* data, actor_registry_token) {
  update_actor_sound_position(actor, static_cast<const float*>(data));
}

}  // namespace

void seed_sound_random(uint32_t seed) {
  LOCK_SOUND_LIST();
  sound_random.seed(seed);
  UNLOCK_SOUND_LIST();
}

int sound_rand() {
  LOCK_SOUND_LIST();
  const int value = static_cast<int>(sound_random() - 1);
  UNLOCK_SOUND_LIST();
  return value;
}

void free_sample_buffer(int index) {
  if (index < 0 || index >= MAX_SAMPLE_BUFFERS) return;
  for (int i = 0; i < sound_sample_count; ++i)
    if (sound_samples[i].buffer == index) sound_samples[i].buffer = -1;
  sample_buffer& buffer = sample_buffers[index];
  if (buffer.name && alIsBuffer(buffer.name)) alDeleteBuffers(1, &buffer.name);
  buffer = sample_buffer{};
}

int load_sample_buffer(int sample) { return load_sample_buffer_pinned(sample, nullptr); }

int choose_and_load_variant(int type) {
  if (!valid_type(type) || sound_types[type].variant_count <= 0) return -1;
  const int variant = sound_rand() % sound_types[type].variant_count;
  return load_variant_stages(type, variant) ? variant : -1;
}

int time_of_day_allows(int flags) {
  const unsigned half_hour = __atomic_load_n(&game_minute, __ATOMIC_RELAXED) / 30u;
  return half_hour < 32 && (static_cast<unsigned>(flags) & (1u << half_hour)) != 0;
}

long decode_ogg_piece(OggVorbis_File* decoder, int channels, char* out, int room) {
  if (channels <= 0 || channels > MAX_DOWNMIX_CHANNELS) return OV_EBADHEADER;
  const int frame_in = channels * 2;
  int section = 0;
  // OpenAL takes mono or stereo only: more channels are mixed down to one.
  if (channels <= 2) {
    const int want = std::min(room - room % frame_in, DECODE_PIECE_BYTES);
    return want > 0 ? ov_read(decoder, out, want, 0, 2, 1, &section) : 0;
  }
  const int room_frames = room / 2;
  char piece[DECODE_PIECE_BYTES];
  const int want = std::min(DECODE_PIECE_BYTES - DECODE_PIECE_BYTES % frame_in, room_frames * frame_in);
  if (want <= 0) return 0;
  const long got = ov_read(decoder, piece, want, 0, 2, 1, &section);
  if (got <= 0) return got;
  int16_t frame_samples[MAX_DOWNMIX_CHANNELS];
  const long frames = got / frame_in;
  for (long f = 0; f < frames; ++f) {
    memcpy(frame_samples, piece + f * frame_in, static_cast<size_t>(frame_in));
    int sum = 0;
    for (int c = 0; c < channels; ++c) sum += frame_samples[c];
    const auto mixed = static_cast<int16_t>(sum / channels);
    memcpy(out + f * 2, &mixed, 2);
  }
  return frames * 2;
}

char* decode_ogg_file(const char* path, int* format, int* size, float* frequency) {
  OggVorbis_File decoder;
  if (!open_ogg_input(path, &decoder)) return nullptr;
  const vorbis_info* info = ov_info(&decoder, -1);
  const int channels = info ? info->channels : 0;
  if (channels <= 0) {
    log_ogg_error(OV_EBADHEADER);
    ov_clear(&decoder);
    return nullptr;
  }
  char* pcm = static_cast<char*>(malloc(MAX_SAMPLE_PCM_BYTES));
  if (!pcm) {
    ov_clear(&decoder);
    return nullptr;
  }
  const bool downmix = channels > 2;
  int filled = 0;
  while (filled < MAX_SAMPLE_PCM_BYTES) {
    const long got = decode_ogg_piece(&decoder, channels, pcm + filled, MAX_SAMPLE_PCM_BYTES - filled);
    if (got == 0 || got == OV_HOLE) break;
    if (got < 0) {
      log_ogg_error(static_cast<int>(got));
      break;
    }
    filled += static_cast<int>(got);
  }
  const long rate = info->rate;
  ov_clear(&decoder);
  *format = channels == 1 || downmix ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  *size = filled;
  *frequency = static_cast<float>(rate);
  return pcm;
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
  if (sound_type_count <= 0) return 0;
  int your_x = 0;
  int your_y = 0;
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (token) {
    your_x = cell_of(you->x);
    your_y = cell_of(you->y);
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
  if (!time_of_day_allows(sound_types[type].time_of_day_flags)) return 0;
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
  if (sound_inited && sound_on && enable_sound_on()) {
    const sound_type& t = sound_types[type];
    object.variant = choose_and_load_variant(type);
    if (object.variant < 0) {
      object.loaded = 0;
    } else {
      object.loaded = 1;
      const float dx = static_cast<float>(your_x - x);
      const float dy = static_cast<float>(your_y - y);
      if (!t.positional || dx * dx + dy * dy <= t.distance * t.distance)
        play_object_on_source(slot, x, y, gain);
    }
  }
  UNLOCK_SOUND_LIST();
  return cookie;
}

void play_sound_object(int type, int x, int y, int local) { add_sound_object_gain(type, x, y, local, 1.0f); }

void play_named_sound(const char* name) { play_sound_object(find_sound_type_by_name(name), 0, 0, 1); }

sound_cookie play_sound_at(int type, int x, int y) { return add_sound_object_gain(type, x, y, 0, 1.0f); }

sound_cookie play_sound_object_unique(int type, int x, int y) {
  if (type < 0) return 0;
  LOCK_SOUND_LIST();
  bool near = false;
  for (const sound_object& object : sound_objects)
    if (object.type == type && object.cookie && abs(object.x - x) <= UNIQUE_SOUND_CELLS &&
        abs(object.y - y) <= UNIQUE_SOUND_CELLS)
      near = true;
  UNLOCK_SOUND_LIST();
  return near ? 0 : add_sound_object_gain(type, x, y, 0, 1.0f);
}

int sound_object_loops_forever(sound_cookie cookie) {
  if (!cookie) return 0;
  LOCK_SOUND_LIST();
  const int slot = object_with_cookie(cookie);
  const int forever = slot >= 0 && valid_type(sound_objects[slot].type) && sound_types[sound_objects[slot].type].loops == 0;
  UNLOCK_SOUND_LIST();
  return forever ? 1 : 0;
}

void choose_actor_walking_sound(actor_record* actor, int sound) {
  if (!actor || actor->cur_anim.sound_scale <= 0.0f) return;
  const int cell_x = cell_of(actor->x);
  const int cell_y = cell_of(actor->y);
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
    } else if (valid_type(sound_objects[slot].type) &&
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

void stop_sounds_at_position(int x, int y) {
  if (!sound_list_mutex) return;
  LOCK_SOUND_LIST();
  for (const sound_object& object : sound_objects)
    if (object.cookie && object.x == x && object.y == y) stop_sound(object.cookie);
  UNLOCK_SOUND_LIST();
}

void update_actor_sound_position(actor_record* actor, const float listener[3]) {
  if (!actor || !actor->actor_sound || source_with_cookie(actor->actor_sound) < 0) return;
  if (actor->moving && !actor->fighting) {
    UNLOCK_SOUND_LIST();
    choose_actor_walking_sound(actor, actor->cur_anim.sound);
    LOCK_SOUND_LIST();
  }
  const int i = source_with_cookie(actor->actor_sound);
  if (i < 0) return;
  if (actor->actor_id == your_actor_id)
    alSource3f(sound_source_pool[i].name, AL_POSITION, listener[0], listener[1], 0.0f);
  else
    alSource3f(sound_source_pool[i].name, AL_POSITION, static_cast<float>(cell_of(actor->x)),
               static_cast<float>(cell_of(actor->y)), 0.0f);
}

void update_sound(int interval) {
  if (sound_type_count <= 0 || __atomic_load_n(&disable_sound, __ATOMIC_ACQUIRE)) return;
  listener_state listener = {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
  actor_registry_token token = acquire_actor_registry();
  if (actor_record* you = registry_your_actor(token)) {
    listener.position[0] = static_cast<float>(cell_of(you->x));
    listener.position[1] = static_cast<float>(cell_of(you->y));
    heading_at(you->rot_z, listener.orientation);
    // Restarting them stops and starts sounds, which the main thread does.
    if (spell_sounds_need_restart && !connection_is_down()) {
      spell_sounds_need_restart = 0;
      spell_sound_restart_due = 1;
    }
  }

  LOCK_SOUND_LIST();
  for (int i = 0; i < MAX_SOUND_OBJECTS; ++i) {
    sound_object& object = sound_objects[i];
    if (object.type < 0) continue;
    object.age += interval;
    const bool has_source = source_with_cookie(object.cookie) >= 0;
    if (!valid_type(object.type)) continue;
    const sound_type& type = sound_types[object.type];
    if (object.age >= WAITING_OBJECT_LIFE_MS && !has_source && type.loops != 0) {
      stop_sound(object.cookie);
    } else if (sound_inited && !has_source && object.x >= 0 && object.y >= 0 && enable_sound_on()) {
      const float dx = listener.position[0] - static_cast<float>(object.x);
      const float dy = listener.position[1] - static_cast<float>(object.y);
      // In double: a cell at the far end of a large map is more than an int's square away.
      const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
      if (d2 < static_cast<double>(type.distance) * type.distance) {
        object.last_gain = -1.0f;
        play_object_on_source(i, object.x, object.y, object.gain);
      }
    }
  }
  if (!sound_inited) {
    UNLOCK_SOUND_LIST();
    release_actor_registry(token);
    return;
  }
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  alListenerfv(AL_POSITION, listener.position);
  alListenerfv(AL_VELOCITY, zero);
  alListenerfv(AL_ORIENTATION, listener.orientation);
  if (used_sources == 0) {
    UNLOCK_SOUND_LIST();
    release_actor_registry(token);
    return;
  }
  registry_for_each_actor(token, update_actor_visit, listener.position);
  release_actor_registry(token);

  for (int i = 0; i < used_sources;) {
    sound_source& entry = sound_source_pool[i];
    if (entry.stage == SOURCE_STAGE_STREAM) {
      entry.play_ms += interval;
      ++i;
      continue;
    }
    const int index = entry.object;
    const bool object_ok = index >= 0 && index < MAX_SOUND_OBJECTS && valid_type(sound_objects[index].type) &&
                           sound_objects[index].cookie == entry.cookie;
    if (!entry.cookie || !object_ok || entry.stage == SOURCE_STAGE_NONE) {
      end_object_and_release(i);
      continue;
    }
    sound_object& object = sound_objects[index];
    const sound_type& type = sound_types[object.type];
    apply_source_gain(entry, object, object.gain);
    if (!advance_stages(entry, type)) entry.stage = SOURCE_STAGE_FINISHED;
    if (entry.stage == SOURCE_STAGE_FINISHED) {
      end_object_and_release(i);
      continue;
    }
    ALint relative = AL_FALSE;
    alGetSourcei(entry.name, AL_SOURCE_RELATIVE, &relative);
    if (!relative) {
      ALfloat at[3] = {0.0f, 0.0f, 0.0f};
      alGetSourcefv(entry.name, AL_POSITION, at);
      const float dx = listener.position[0] - at[0];
      const float dy = listener.position[1] - at[1];
      const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
      const double limit = static_cast<double>(type.distance) * type.distance;
      ALint state = AL_STOPPED;
      alGetSourcei(entry.name, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING && d2 > limit) {
        object.playing = 0;
        stop_source_by_index(i);
        continue;
      }
      if (state == AL_PAUSED && d2 <= limit && enable_sound_on()) {
        LOG_ERROR("Sound error: We found a wasted source. Sound %d (%s) was loaded into a source and paused!!\n", i,
                  type.name);
        alSourcePlay(entry.name);
        object.playing = 1;
      }
      const ALenum error = alGetError();
      if (error != AL_NO_ERROR) {
        char word[64];
        error_text_lower(word, sizeof(word));
        LOG_ERROR("update_sound %s: %s", word, alGetString(error));
      }
    }
    entry.play_ms += interval;
    ++i;
  }
  UNLOCK_SOUND_LIST();
  alGetError();
}

int take_spell_sound_restart() { return spell_sound_restart_due.exchange(0); }

// Stops every sound object that does not play or loops until stopped; objects that play a
// limited number of times finish. Streams come with their own work.
void stop_all_sounds() {
  if (!sound_inited) return;
  LOCK_SOUND_LIST();
  for (sound_object& object : sound_objects)
    if (object.cookie && object.type >= 0 &&
        (!object.playing || (valid_type(object.type) && sound_types[object.type].loops == 0)))
      stop_sound(object.cookie);
  // Music fades out; the place's background and crowd end with the place.
  stop_all_streams();
  UNLOCK_SOUND_LIST();
  alGetError();
  spell_sounds_need_restart = 1;
}

void sound_source_set_gain(sound_cookie cookie, float gain) {
  if (!cookie || !sound_list_mutex) return;
  LOCK_SOUND_LIST();
  const int i = sound_on ? source_with_cookie(cookie) : -1;
  const int slot = object_with_cookie(cookie);
  if (i >= 0 && slot >= 0 && sound_source_pool[i].object == slot)
    apply_source_gain(sound_source_pool[i], sound_objects[slot], gain);
  else if (slot >= 0)
    sound_objects[slot].gain = gain;  // the gain it starts with once it gets a source
  UNLOCK_SOUND_LIST();
}

sound_cookie start_server_sound(int number, int x, int y, int gain) {
  if (number < 0 || number >= MAX_SERVER_SOUNDS || server_sounds[number] < 0) {
    LOG_ERROR("Unable to find server sound: %i", number);
    return 0;
  }
  return add_sound_object_gain(server_sounds[number], x, y, 0, static_cast<float>(gain));
}

sound_cookie start_spell_sound(int index) {
  if (index < 0 || index >= MAX_SPELL_SOUNDS || spell_sounds[index] < 0) return 0;
  return add_sound_object_gain(spell_sounds[index], 0, 0, 1, 1.0f);
}

namespace {

const actor_definition* type_definition(const actor_record* actor) {
  return actor && actor->actor_type >= 0 && actor->actor_type < MAX_ACTOR_DEFS ? &actors_defs[actor->actor_type]
                                                                                : nullptr;
}

sound_cookie sound_at_actor(const actor_record* actor, int sound, float gain) {
  if (sound < 0) return 0;
  return add_sound_object_gain(sound, cell_of(actor->x), cell_of(actor->y), actor->actor_id == your_actor_id, gain);
}

}  // namespace

sound_cookie start_actor_type_sound(const actor_record* actor) {
  const actor_definition* definition = type_definition(actor);
  return definition ? sound_at_actor(actor, definition->frames[FRAME_DIE1].sound, 1.0f) : 0;
}

sound_cookie start_actor_battlecry(const actor_record* actor) {
  const actor_definition* definition = type_definition(actor);
  if (!definition || sound_rand() % 3 != 2) return 0;
  return sound_at_actor(actor, definition->battlecry_sound, definition->battlecry_sound_scale);
}
