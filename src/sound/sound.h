// The sound engine: the OpenAL device and context, the pool of 64 OpenAL sources that sound
// objects and streams share by priority, sound cookies, the Ogg Vorbis opener, the sound
// thread that keeps streams fed, and the switches that turn sound effects and music on and
// off as the options say.
// Threads: the main thread (start-up, switches, game events, shutdown), the fast timer's
// thread (update_sound) and the sound thread ("SoundThread") share the one recursive lock
// sound_list_mutex; the actor registry's lock is always taken before it, never after. The
// pool, the sound objects and the streams are touched only under it. The engine flags and the
// two switch options are read by all three threads without the lock, so they are read and
// written atomically.
#pragma once

#include <AL/al.h>
#include <SDL.h>

#include <atomic>
#include <cstdint>

struct OggVorbis_File;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int disable_sound;
extern char sound_device[30];
extern float sound_gain;
extern float crowd_gain;
extern float enviro_gain;
extern float actor_gain;
extern float walking_gain;
extern float gamewin_gain;
extern float client_gain;
extern float warn_gain;
extern int enable_music;
extern float music_gain;
extern int enable_sound;

// Identifies one started sound object or stream for its whole life; never 0, which stands
// for no sound.
using sound_cookie = uint32_t;

constexpr int MAX_SOUND_SOURCES = 64;
constexpr int MAX_SOUND_STREAMS = 7;

// Engine state. sound_inited: init_sound completed and destroy_sound has not run since.
// sound_on / music_on: the device is open and sound effects / music may play (independent of
// the options, which say what the user wants).
extern std::atomic<int> sound_inited;
extern std::atomic<int> sound_on;
extern std::atomic<int> music_on;
// Set when sound effects are switched on and when all sounds are stopped; update_sound
// consumes it.
extern std::atomic<int> spell_sounds_need_restart;
// The next cookie handed out; starts at 1.
extern std::atomic<uint32_t> next_sound_cookie;

// The one lock of the sound subsystem (recursive): alloc_sound_data creates it,
// final_sound_exit destroys it.
extern SDL_mutex* sound_list_mutex;

// Stage of a pool entry: what its source carries.
enum sound_source_stage : int {
  SOURCE_STAGE_NONE = -1,
  SOURCE_STAGE_INTRO = 0,     // started with its intro stage
  SOURCE_STAGE_MAIN = 1,      // started with its main stage, or its intro is done
  SOURCE_STAGE_OUTRO = 2,     // only the outro is left to play
  SOURCE_STAGE_FINISHED = 3,  // the source was found stopped
  SOURCE_STAGE_STREAM = 4,    // the entry carries a stream
};

// One entry of the source pool. Entries 0 to used_sources - 1 are in use, ordered by priority
// (smaller is more important); the OpenAL name stays with its entry when entries move.
struct sound_source {
  ALuint name;       // OpenAL source, 0 for none
  int priority;
  int play_ms;       // since the entry was given to its sound; update_sound adds each interval
  int object;        // sound object index, -1 for none; 0 for a stream (told apart by stage)
  int stage;         // sound_source_stage
  sound_cookie cookie;
  int buffers[3];    // sample buffers queued for intro, main and outro, -1 for none
};

// Guarded by sound_list_mutex.
extern sound_source sound_source_pool[MAX_SOUND_SOURCES];
extern int max_sources;   // 64 after init_sound, lowered to the sources OpenAL could make
extern int used_sources;
extern int max_streams;   // stream slots in use: 7, or 4 when at most 16 sources exist

// Life cycle, main thread. alloc_sound_data runs once early in start-up (a lock that cannot be
// made ends the program with code 1); final_sound_exit is the last sound call.
void alloc_sound_data();
void init_sound();
void destroy_sound();
void final_sound_exit();

// Switches, main thread. turn_sound_on and switch_music_on do nothing until the game window
// exists.
void turn_sound_on();
void turn_sound_off();
void switch_music_on();
void turn_music_off();
// Change handlers of the `enable_sound`, `enable_music` and `disable_sound` options: each
// flips the variable it is given and acts. The HUD calls the first two directly.
void flip_enable_sound(int* value);
void flip_enable_music(int* value);
void flip_disable_sound(int* value);

// The lock with its failures reported on standard error (the operation goes on).
void lock_sound_list(const char* file, const char* function, int line);
void unlock_sound_list(const char* file, const char* function, int line);
#define LOCK_SOUND_LIST() lock_sound_list(__FILE__, __func__, __LINE__)
#define UNLOCK_SOUND_LIST() unlock_sound_list(__FILE__, __func__, __LINE__)

// A new cookie: never 0, also after the counter wraps.
sound_cookie take_sound_cookie();

// The source pool; the caller holds sound_list_mutex.
// A pool entry for a sound of this priority, or null. A new sound goes before every used
// entry of equal or lower importance; the last entry is only ever reached through such an
// insertion.
sound_source* claim_sound_source(int priority);
// Stops the entry's source, empties it and moves it behind the used entries. An index of -1
// means the entry's own place in the pool.
void release_sound_source(sound_source* entry, int index);
// 1 when the used entry at index was released, else 0.
int stop_source_by_index(int index);
// Stops the source and detaches its buffers; every field but the name back to empty.
void reset_sound_source(sound_source* entry);

// Opens the Ogg Vorbis file at path (relative to the data folder) into decoder: 1, after which
// the decoder owns the file (ov_clear closes it), or 0 with the failure logged.
int open_ogg_input(const char* path, OggVorbis_File* decoder);
// Logs the localised text of an Ogg Vorbis error code.
void log_ogg_error(int code);

// What the sound thread reads of the rest of the client each pass. Start-up sets
// exit_requested; the others default to the world, the actor registry and the stream pass.
struct sound_thread_inputs {
  int (*exit_requested)();                         // the program is ending
  int (*game_minute)();                            // 0-359
  int (*map_is_loaded)();
  void (*your_cell_position)(int* x, int* y);      // (0, 0) while you have no actor
  void (*stream_pass)(int x, int y, int day, int* sleep_ms);
};
extern sound_thread_inputs sound_thread_world;
// How long destroy_sound waits for the sound thread to end before it leaves it to end on
// its own (ms).
extern int sound_thread_stop_timeout_ms;
// 1 while a sound thread handle is held.
int sound_thread_exists();

// The body of the sound thread; returns 1 when it ends.
int update_streams();

#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "sound/sound_streams.h"
