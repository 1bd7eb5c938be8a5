// The sound engine: device and context, the source pool, cookies, the sound thread and the
// switches. See sound.h for the threads and the lock.
#include "sound/sound.h"

#include <AL/alc.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actors.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "net/dispatcher.h"
#include "world/map.h"

int disable_sound = 0;
char sound_device[30];
float sound_gain = 1.0f;
float crowd_gain = 1.0f;
float enviro_gain = 1.0f;
float actor_gain = 1.0f;
float walking_gain = 1.0f;
float gamewin_gain = 1.0f;
float client_gain = 1.0f;
float warn_gain = 1.0f;
int enable_music = 0;
float music_gain = 1.0f;
int enable_sound = 0;

std::atomic<int> sound_inited{0};
std::atomic<int> sound_on{0};
std::atomic<int> music_on{0};
std::atomic<int> spell_sounds_need_restart{0};
std::atomic<uint32_t> next_sound_cookie{1};

SDL_mutex* sound_list_mutex = nullptr;

// Guarded by sound_list_mutex.
sound_source sound_source_pool[MAX_SOUND_SOURCES];
int max_sources = MAX_SOUND_SOURCES;
int used_sources = 0;
int max_streams = MAX_SOUND_STREAMS;

int sound_thread_stop_timeout_ms = 5000;

namespace {

constexpr int FIRST_SLEEP_MS = 300;
constexpr int CONSOLE_CHANNEL = 3;
constexpr int ERROR_COLOUR = 0;

// The two switch options are plain ints in the options table; the sound thread reads them
// while the main thread flips them.
int option_on(const int* flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE); }
void set_option(int* flag, int value) { __atomic_store_n(flag, value, __ATOMIC_RELEASE); }

// --- The sound thread's view of the world ---

int never_exit() { return 0; }
int world_game_minute() { return __atomic_load_n(&game_minute, __ATOMIC_RELAXED); }
int world_map_is_loaded() { return map_loaded.load(std::memory_order_relaxed); }
void registry_your_cell_position(int* x, int* y) {
  *x = 0;
  *y = 0;
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!token) return;
  // Cells are world units times two, truncated toward zero.
  *x = static_cast<int>(you->x * 2);
  *y = static_cast<int>(you->y * 2);
  release_actor_registry(token);
}

// --- The sound thread's life ---

// One started thread. The thread and destroy_sound hand it over under wake_lock: whoever
// sees the other side done frees it.
enum thread_state : int { THREAD_RUNNING = 0, THREAD_ENDED = 1, THREAD_ABANDONED = 2 };
struct thread_record {
  int state;            // thread_state, under wake_lock
  unsigned generation;  // the generation it serves; a newer one ends it
};

// Per run: the thread handle and its record, main thread (and destroy_sound on the thread).
SDL_Thread* sound_thread = nullptr;
thread_record* sound_thread_record = nullptr;
// Wakes the sleeping thread early and tells destroy_sound that a thread ended.
SDL_mutex* wake_lock = nullptr;
SDL_cond* wake_signal = nullptr;
std::atomic<unsigned> thread_generation{0};
// Threads given up on by destroy_sound that have not ended yet.
std::atomic<int> abandoned_threads{0};
thread_local unsigned this_thread_generation = 0;

bool thread_may_run() {
  if (sound_thread_world.exit_requested()) return false;
  if (this_thread_generation != thread_generation.load()) return false;
  return (music_on && option_on(&enable_music)) || (sound_on && option_on(&enable_sound));
}

// Sleeps up to ms, returning early when destroy_sound ends this thread's generation.
void sleep_between_passes(int ms) {
  if (ms < 1) ms = 1;
  Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(ms);
  SDL_LockMutex(wake_lock);
  while (this_thread_generation == thread_generation.load()) {
    Uint64 now = SDL_GetTicks64();
    if (now >= deadline) break;
    SDL_CondWaitTimeout(wake_signal, wake_lock, static_cast<Uint32>(deadline - now));
  }
  SDL_UnlockMutex(wake_lock);
}

int sound_thread_main(void* data) {
  auto* record = static_cast<thread_record*>(data);
  this_thread_generation = record->generation;
  update_streams();
  SDL_LockMutex(wake_lock);
  int previous = record->state;
  record->state = THREAD_ENDED;
  SDL_CondBroadcast(wake_signal);
  SDL_UnlockMutex(wake_lock);
  if (previous == THREAD_ABANDONED) {
    delete record;
    abandoned_threads.fetch_sub(1);
  }
  return 1;
}

void start_sound_thread() {
  auto* record = new thread_record{THREAD_RUNNING, thread_generation.load()};
  SDL_Thread* thread = SDL_CreateThread(sound_thread_main, "SoundThread", record);
  if (!thread) {
    LOG_ERROR("Could not start the sound thread: %s", SDL_GetError());
    delete record;
    return;
  }
  sound_thread = thread;
  sound_thread_record = record;
}

void forget_sound_thread() {
  sound_thread = nullptr;
  sound_thread_record = nullptr;
}

// Ends the current thread's generation and waits for it to end. A thread that does not end
// in time (or destroy_sound running on the thread itself) is detached and its handle
// cleared, so that a later init_sound can start a new one; the old thread then ends after its
// current pass and frees its own record.
void stop_sound_thread() {
  if (!sound_thread) return;
  bool on_itself = SDL_ThreadID() == SDL_GetThreadID(sound_thread);
  SDL_LockMutex(wake_lock);
  thread_generation.fetch_add(1);
  SDL_CondBroadcast(wake_signal);
  if (!on_itself) {
    Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(sound_thread_stop_timeout_ms);
    while (sound_thread_record->state == THREAD_RUNNING) {
      Uint64 now = SDL_GetTicks64();
      if (now >= deadline) break;
      SDL_CondWaitTimeout(wake_signal, wake_lock, static_cast<Uint32>(deadline - now));
    }
  }
  bool ended = sound_thread_record->state == THREAD_ENDED;
  if (!ended) {
    sound_thread_record->state = THREAD_ABANDONED;
    abandoned_threads.fetch_add(1);
  }
  SDL_UnlockMutex(wake_lock);
  if (ended) {
    SDL_WaitThread(sound_thread, nullptr);
    delete sound_thread_record;
  } else {
    if (!on_itself)
      LOG_ERROR("The sound thread did not stop within %d ms; it is left to end on its own",
                sound_thread_stop_timeout_ms);
    SDL_DetachThread(sound_thread);
  }
  forget_sound_thread();
}

// A thread that ended on its own (both kinds of sound were switched off behind the switches'
// back) is reaped, so that init_sound starts a new one.
void reap_ended_sound_thread() {
  if (!sound_thread) return;
  SDL_LockMutex(wake_lock);
  bool ended = sound_thread_record->state == THREAD_ENDED;
  SDL_UnlockMutex(wake_lock);
  if (!ended) return;
  SDL_WaitThread(sound_thread, nullptr);
  delete sound_thread_record;
  forget_sound_thread();
}

// --- Device and context ---

void report_start_failure(const char* message) {
  add_coloured_text_line(ERROR_COLOUR, CONSOLE_CHANNEL, message, -1);
  LOG_ERROR("%s", message);
  sound_on = 0;
  music_on = 0;
}

// Makes no context current, destroys the context (when given) and closes the device.
void close_device(ALCcontext* context, ALCdevice* device) {
  if (context) {
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
  }
  if (device) alcCloseDevice(device);
}

void log_detected_devices() {
  if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") != ALC_TRUE)
    LOG_WARNING("ALC_ENUMERATION_EXT not found. Retrieving list of sound devices may fail.");
  char list[1001] = "";
  const char* name = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
  for (bool first = true; name && *name; name += strlen(name) + 1, first = false) {
    if (!first) strcat_capped(list, ",", sizeof(list));
    strcat_capped(list, name, sizeof(list));
  }
  LOG_INFO("Sound devices detected: %s\n", list);
}

// Opens the device the option names, falling back to the default device; null when none
// could be opened (reported).
ALCdevice* open_sound_device() {
  LOG_INFO("Soundcard device attempted: %s", sound_device);
  ALCdevice* device = alcOpenDevice(sound_device);
  ALCenum error = alcGetError(device);
  if (device && error == ALC_NO_ERROR) {
    LOG_INFO("Soundcard device in-use: %s", alcGetString(device, ALC_DEVICE_SPECIFIER));
    return device;
  }
  if (device) alcCloseDevice(device);
  device = nullptr;
  if (sound_device[0]) {
    device = alcOpenDevice(nullptr);
    error = alcGetError(device);
    if (device && error == ALC_NO_ERROR) {
      LOG_ERROR("Soundcard device specified (%s) failed. Using default device: %s", sound_device,
                alcGetString(device, ALC_DEVICE_SPECIFIER));
      return device;
    }
    if (device) alcCloseDevice(device);
    device = nullptr;
  }
  if (error == ALC_NO_ERROR) error = ALC_INVALID_DEVICE;
  char message[256];
  snprintf_capped(message, sizeof(message), "alcOpenDevice(): %s: %s\n", snd_init_str, alcGetString(nullptr, error));
  report_start_failure(message);
  return nullptr;
}

// Generates the pool's sources in order; returns how many were made, with the AL error of
// the first failure in *error.
int generate_sources(ALenum* error) {
  *error = AL_NO_ERROR;
  for (int i = 0; i < MAX_SOUND_SOURCES; ++i) {
    alGenSources(1, &sound_source_pool[i].name);
    ALenum e = alGetError();
    if (e != AL_NO_ERROR) {
      sound_source_pool[i].name = 0;
      *error = e;
      return i;
    }
  }
  return MAX_SOUND_SOURCES;
}

// Moves the entries from..to-1 one place toward the end.
void shift_entries_back(int from, int to) {
  for (int i = to; i > from; --i) sound_source_pool[i] = sound_source_pool[i - 1];
}

// Takes a free entry to index: the free entry at min(used, max - 1), reset, goes to index
// and the entries from index on move one place toward the end.
void insert_sound_source(int index) {
  int free_at = used_sources < max_sources - 1 ? used_sources : max_sources - 1;
  sound_source copy = sound_source_pool[free_at];
  reset_sound_source(&copy);
  shift_entries_back(index, free_at);
  sound_source_pool[index] = copy;
}

void play_paused_sources() {
  for (int i = 0; i < used_sources; ++i) {
    ALint state = 0;
    alGetSourcei(sound_source_pool[i].name, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) alSourcePlay(sound_source_pool[i].name);
  }
}

}  // namespace

sound_thread_inputs sound_thread_world = {never_exit, world_game_minute, world_map_is_loaded,
                                          registry_your_cell_position, run_stream_pass};

// --- Lock ---

// Before the sound data is made (and after it is freed) no sound thread runs: there is
// nothing to lock against, and the calls that keep the lists in step go on without it.
void lock_sound_list(const char* file, const char* function, int line) {
  if (sound_list_mutex && SDL_LockMutex(sound_list_mutex) != 0)
    fprintf(stderr, "Lock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), file, function, line);
}

void unlock_sound_list(const char* file, const char* function, int line) {
  if (sound_list_mutex && SDL_UnlockMutex(sound_list_mutex) != 0)
    fprintf(stderr, "Unlock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), file, function, line);
}

// --- Life cycle ---

void alloc_sound_data() {
  sound_list_mutex = SDL_CreateMutex();
  wake_lock = SDL_CreateMutex();
  wake_signal = SDL_CreateCond();
  if (!sound_list_mutex || !wake_lock || !wake_signal) {
    LOG_ERROR("Fatal error, unable to create sound list mutex: %s\n", SDL_GetError());
    SDL_Quit();
    exit(1);
  }
  for (auto& entry : sound_source_pool) {
    entry.name = 0;
    reset_sound_source(&entry);
  }
  used_sources = 0;
  clear_sound_data();
}

void init_sound() {
  if (sound_inited || disable_sound) return;
  if (!option_on(&enable_sound) && !option_on(&enable_music)) return;
  if (sound_on) destroy_sound();

  log_detected_devices();
  ALCdevice* device = open_sound_device();
  if (!device) return;

  char message[256];
  ALCcontext* context = alcCreateContext(device, nullptr);
  ALCenum context_error = alcGetError(device);
  if (!context || context_error != ALC_NO_ERROR || !alcMakeContextCurrent(context)) {
    if (context_error == ALC_NO_ERROR) context_error = alcGetError(device);
    snprintf_capped(message, sizeof(message), "context: %s: %s\n", snd_init_str, alcGetString(device, context_error));
    report_start_failure(message);
    // Nothing else holds the device: a retry opens a new one.
    close_device(context, device);
    return;
  }

  alGetError();
  ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
  ALfloat orientation[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};  // "at", then "up"
  alListenerfv(AL_POSITION, zero);
  alListenerfv(AL_VELOCITY, zero);
  alListenerfv(AL_ORIENTATION, orientation);
  ALenum al_error = alGetError();
  if (al_error != AL_NO_ERROR)
    LOG_ERROR("%s: Error setting up listener - %s\n", snd_init_str, alGetString(al_error));

  max_sources = MAX_SOUND_SOURCES;
  LOCK_SOUND_LIST();
  for (auto& entry : sound_source_pool) reset_sound_source(&entry);
  used_sources = 0;
  int made = generate_sources(&al_error);
  max_streams = made <= 16 ? 4 : MAX_SOUND_STREAMS;
  if (made < MAX_SOUND_SOURCES) {
    max_sources = made;
    if (made == 0) {
      snprintf_capped(message, sizeof(message), "alGenSources(): %s: %s - %s\n", snd_init_str, source_str,
                      alGetString(al_error));
      report_start_failure(message);
      UNLOCK_SOUND_LIST();
      close_device(context, device);
      return;
    }
  }
  UNLOCK_SOUND_LIST();
  sound_on = 1;
  music_on = 1;

  reap_ended_sound_thread();
  if (!sound_thread) start_sound_thread();
  if (sound_type_count == 0) read_sound_config_file("sound/sound_config.xml");

  sound_inited = 1;
  al_error = alGetError();
  if (al_error != AL_NO_ERROR && current_log_level() >= LOG_LEVEL_DEBUG_VERBOSE)
    LOG_DEBUG_VERBOSE("%s: %s", snd_init_str, alGetString(al_error));
}

void destroy_sound() {
  if (!sound_inited.exchange(0)) return;
  music_on = 0;
  sound_on = 0;
  // The thread's loop ends on the cleared flags; it is stopped before the lock is taken, since
  // its pass takes the lock.
  stop_sound_thread();

  LOCK_SOUND_LIST();
  for (int slot = 0; slot < MAX_SOUND_STREAMS; ++slot) destroy_stream(slot);
  for (auto& entry : sound_source_pool) {
    if (entry.name && alIsSource(entry.name)) {
      alSourceStop(entry.name);
      alDeleteSources(1, &entry.name);
    }
    entry.name = 0;
  }
  used_sources = 0;
  for (int i = 0; i < MAX_SAMPLE_BUFFERS; ++i) free_sample_buffer(i);
  if (disable_sound)
    empty_all_sound_objects();
  else
    unload_all_sound_objects();
  UNLOCK_SOUND_LIST();

  ALCcontext* context = alcGetCurrentContext();
  if (context) close_device(context, alcGetContextsDevice(context));
}

void final_sound_exit() {
  // A thread left to end on its own still needs the locks; give it the usual time.
  Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(sound_thread_stop_timeout_ms);
  if (wake_lock) {
    SDL_LockMutex(wake_lock);
    while (abandoned_threads.load() > 0 && SDL_GetTicks64() < deadline)
      SDL_CondWaitTimeout(wake_signal, wake_lock, 50);
    SDL_UnlockMutex(wake_lock);
  }
  if (abandoned_threads.load() > 0) {
    LOG_ERROR("A sound thread is still running at exit; its locks are kept");
    return;
  }
  if (sound_list_mutex) {
    LOCK_SOUND_LIST();
    clear_sound_data();
    UNLOCK_SOUND_LIST();
  }
  SDL_DestroyMutex(sound_list_mutex);
  SDL_DestroyMutex(wake_lock);
  SDL_DestroyCond(wake_signal);
  sound_list_mutex = nullptr;
  wake_lock = nullptr;
  wake_signal = nullptr;
}

int sound_thread_exists() { return sound_thread != nullptr; }

// --- Switches ---

void turn_sound_on() {
  if (!view_ready) return;
  if (!sound_inited) init_sound();
  if (!sound_on) return;
  LOCK_SOUND_LIST();
  set_option(&enable_sound, 1);
  play_paused_sources();
  UNLOCK_SOUND_LIST();
  alGetError();
  spell_sounds_need_restart = 1;
}

void turn_sound_off() {
  if (!sound_inited) return;
  if (!music_on || !option_on(&enable_music)) {
    destroy_sound();
    return;
  }
  LOCK_SOUND_LIST();
  set_option(&enable_sound, 0);
  // Releasing closes the pool up, so the same index is looked at again.
  for (int i = 0; i < used_sources;) {
    if (sound_source_pool[i].stage == SOURCE_STAGE_STREAM)
      ++i;
    else
      release_sound_source(&sound_source_pool[i], i);
  }
  for (int slot = 0; slot < MAX_SOUND_STREAMS; ++slot)
    if (sound_streams[slot].type != STREAM_TYPE_MUSIC) destroy_stream(slot);
  UNLOCK_SOUND_LIST();
  alGetError();
}

void switch_music_on() {
  if (!view_ready) return;
  set_option(&enable_music, 1);
  if (!sound_inited) init_sound();
  if (music_on) read_map_music_list();
}

void turn_music_off() {
  if (!sound_inited) return;
  if (!sound_on || !option_on(&enable_sound)) {
    destroy_sound();
    return;
  }
  if (!music_on) return;
  LOCK_SOUND_LIST();
  set_option(&enable_music, 0);
  if (sound_thread && music_stream) destroy_stream(static_cast<int>(music_stream - sound_streams));
  UNLOCK_SOUND_LIST();
}

void flip_enable_sound(int* value) {
  set_option(value, !*value);
  if (option_on(&enable_sound))
    turn_sound_on();
  else
    turn_sound_off();
}

void flip_enable_music(int* value) {
  set_option(value, !*value);
  if (option_on(&enable_music))
    switch_music_on();
  else
    turn_music_off();
}

void flip_disable_sound(int* value) {
  set_option(value, !*value);
  if (disable_sound) {
    destroy_sound();
    clear_sound_data();
    mark_sound_config_unloaded();
  } else {
    if (option_on(&enable_sound)) turn_sound_on();
    if (option_on(&enable_music)) switch_music_on();
  }
}

// --- Cookies and the source pool ---

sound_cookie take_sound_cookie() {
  sound_cookie cookie = next_sound_cookie.fetch_add(1);
  while (cookie == 0) cookie = next_sound_cookie.fetch_add(1);
  return cookie;
}

sound_source* claim_sound_source(int priority) {
  if (used_sources == max_sources || max_sources < 2) return nullptr;
  for (int i = 0; i < max_sources - 1; ++i) {
    sound_source* entry = &sound_source_pool[i];
    if (entry->object < 0 && entry->stage != SOURCE_STAGE_STREAM) {
      entry->priority = priority;
      ++used_sources;
      return entry;
    }
    if (entry->priority >= priority) {
      insert_sound_source(i);
      entry->priority = priority;
      ++used_sources;
      return entry;
    }
  }
  return nullptr;
}

void release_sound_source(sound_source* entry, int index) {
  if (index == -1) index = static_cast<int>(entry - sound_source_pool);
  if (index < 0 || index >= used_sources) {
    LOG_ERROR("Releasing sound source entry %d, but only %d are in use", index, used_sources);
    return;
  }
  reset_sound_source(&sound_source_pool[index]);
  sound_source released = sound_source_pool[index];
  for (int i = index; i < used_sources - 1; ++i) sound_source_pool[i] = sound_source_pool[i + 1];
  sound_source_pool[used_sources - 1] = released;
  --used_sources;
}

int stop_source_by_index(int index) {
  if (index < 0 || index >= used_sources) return 0;
  sound_source* entry = &sound_source_pool[index];
  if (!alIsSource(entry->name))
    LOG_ERROR("Attempting to stop invalid sound source %d with index %d", static_cast<int>(entry->name), index);
  release_sound_source(entry, index);
  alGetError();
  return 1;
}

void reset_sound_source(sound_source* entry) {
  if (entry->name && alIsSource(entry->name)) {
    alSourceStop(entry->name);
    alSourcei(entry->name, AL_BUFFER, 0);
  }
  entry->priority = 0;
  entry->play_ms = 0;
  entry->object = -1;
  entry->stage = SOURCE_STAGE_NONE;
  entry->cookie = 0;
  entry->buffers[0] = entry->buffers[1] = entry->buffers[2] = -1;
}

// --- Ogg Vorbis ---

int open_ogg_input(const char* path, OggVorbis_File* decoder) {
  FILE* file = fopen_logged(path, "rb");
  if (!file) return 0;
  int result = ov_open_callbacks(file, decoder, nullptr, 0, OV_CALLBACKS_DEFAULT);
  if (result < 0) {
    LOG_ERROR("Error opening ogg file: %s. Ogg error: %d\n", path, result);
    fclose(file);
    return 0;
  }
  return 1;
}

void log_ogg_error(int code) {
  const char* text;
  switch (code) {
    case OV_FALSE: text = false_str; break;
    case OV_EOF: text = eof_str; break;
    case OV_HOLE: text = hole_str; break;
    case OV_EREAD: text = snd_read_str; break;
    case OV_EFAULT: text = intern_str; break;
    case OV_EINVAL: text = einval_str; break;
    case OV_ENOTVORBIS: text = notvorbis_str; break;
    case OV_EBADHEADER: text = header_str; break;
    case OV_EVERSION: text = snd_version_str; break;
    case OV_EBADLINK: text = ebadlink_str; break;
    case OV_ENOSEEK: text = enoseek_str; break;
    default: text = unknown_str; break;
  }
  LOG_ERROR("%s", text);
}

// --- The sound thread ---

int update_streams() {
  init_thread_log("update_streams");
  int sleep_ms = FIRST_SLEEP_MS;
  while (thread_may_run()) {
    sleep_between_passes(sleep_ms);
    if (!thread_may_run()) break;
    int minute = sound_thread_world.game_minute();
    int day = minute >= 30 && minute < 210;
    int x = 0;
    int y = 0;
    sound_thread_world.your_cell_position(&x, &y);
    if (sound_thread_world.map_is_loaded() && (x > 0 || y > 0))
      sound_thread_world.stream_pass(x, y, day, &sleep_ms);
  }
  return 1;
}
