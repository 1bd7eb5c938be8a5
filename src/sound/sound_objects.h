// Sound objects and sample buffers: one started sound effect (a sound type at a map position
// with a gain) per object slot, and the decoded samples that the objects play from. An object
// gets a source while it is in hearing range and one is free for its priority, and waits in
// its slot otherwise. The slots and buffers are guarded by sound_list_mutex. The main thread
// starts, changes and stops sounds; the fast timer's thread runs update_sound, which also
// starts the walking sounds of moving actors.
#pragma once

#include <AL/al.h>

#include <cstdint>

#include "sound/sound.h"

struct actor_record;

constexpr int MAX_SOUND_OBJECTS = 128;
constexpr int MAX_SAMPLE_BUFFERS = 64;

// One loaded sample: all zero when free.
struct sample_buffer {
  ALuint name;      // OpenAL buffer, 0 when free
  int format;
  int size;         // bytes of PCM data
  float frequency;  // Hz
  int channels;
  int bits;
  int duration;     // ms
};

// One started sound effect. A slot is free when its type is -1 and its cookie 0.
struct sound_object {
  int type;         // sound_type_index, -1 in a free slot
  int variant;      // chosen variant, -1 before one is chosen
  int x, y;         // cells, (-1, -1) in a free slot
  int loaded;       // a variant is chosen and its samples are loaded
  int playing;      // the object has a source
  float gain;       // asked for by the caller
  float last_gain;  // last given to the source, -1.0 before
  sound_cookie cookie;
  int age;          // ms since the object was made
};

extern sample_buffer sample_buffers[MAX_SAMPLE_BUFFERS];
extern sound_object sound_objects[MAX_SOUND_OBJECTS];

// Deletes the buffer's OpenAL buffer, empties it and unlinks the samples loaded into it.
void free_sample_buffer(int index);
// The caller holds sound_list_mutex for these three.
// Loads the sample (a sound_samples index) into a buffer: one already holding the same file
// (any case), else a free one, else the lowest-numbered buffer that no sound on a source needs
// (evicted). The buffer index, or -1 when every buffer is needed or the file fails.
int load_sample_buffer(int sample);
// Picks a variant of the type at random and loads its stages (a stage loaded first is kept
// from being evicted by a later one); the variant, or -1 when a stage could not be loaded.
int choose_and_load_variant(int type);
// Decodes a whole Ogg Vorbis file (a path below the data folder) into 16-bit PCM, cut at
// 1 MiB; more than two channels are mixed down to one. The block (free() it), or null.
char* decode_ogg_file(const char* path, int* format, int* size, float* frequency);
// The next piece of an open file (of that many channels) as 16-bit PCM into out, at most room
// bytes: the bytes written, 0 at the end of the file, or a negative Ogg Vorbis error. More than
// two channels are mixed down to one, as decode_ogg_file does.
long decode_ogg_piece(OggVorbis_File* decoder, int channels, char* out, int room);
// 1 when the time-of-day flags hold the bit of the game's current half hour.
int time_of_day_allows(int flags);
// The sound code's random numbers (variants, battle cries): 0 to 2^31 - 3. Any thread.
int sound_rand();
void seed_sound_random(uint32_t seed);
void empty_sound_object(int index);
// Every slot empty (a disabled sound system) or, keeping them, every object not loaded and
// not playing so that it can start again on a new device.
void empty_all_sound_objects();
void unload_all_sound_objects();

// Starts a sound type at a cell (or at you when local) with a gain; the cookie, or 0 when
// nothing was made. The object plays at once when sound effects are on and it is in range (or
// not positional); otherwise it waits for update_sound. A waiting object of a type with a loop
// count ends after 1000 ms without a source, one that loops forever when it is stopped.
sound_cookie add_sound_object_gain(int type, int x, int y, int local, float gain);
// 1 when an object with that cookie exists and its type loops until stopped, else 0.
int sound_object_loops_forever(sound_cookie cookie);
// The walking sound of an actor whose cycle animation changes while it walks: the given type,
// or for -1 the current map's walk area at the actor's cell, the tile type and the actor
// type, else the default walking sound; started at the actor (local for you) with the
// animation's gain unless it already plays. The caller holds the actor registry lock.
void choose_actor_walking_sound(actor_record* actor, int sound);
// The death sound of the actor's type (its "CAL_die1" frame's sound) at the actor, local for
// your own actor, gain 1.0; the cookie, or 0 for no actor or no sound.
sound_cookie start_actor_type_sound(const actor_record* actor);
// One time in three the battle cry of the actor's type at the actor, with its gain; the
// cookie, or 0.
sound_cookie start_actor_battlecry(const actor_record* actor);
// The same with gain 1.0; windows and widgets call it with (type, 0, 0, 1).
void play_sound_object(int type, int x, int y, int local);
// A window's sound by the name of its sound type ("Button Click", "alert1"), at you.
void play_named_sound(const char* name);
// A particle system's sound at its cell: not local, gain 1.0.
sound_cookie play_sound_at(int type, int x, int y);
// The same unless an object of that type already sounds within 5 cells in x and y; then 0.
sound_cookie play_sound_object_unique(int type, int x, int y);
// The sound of spell-effect slot index (0-9) at you; 0 for any other index or an empty slot.
sound_cookie start_spell_sound(int index);
// Stops every sound object at exactly that cell (particle systems being removed).
void stop_sounds_at_position(int x, int y);
// Stops every playing sound object (on a disconnect and a map change).
void stop_all_sounds();
// Stops the sound object of this cookie and frees its slot and sources; 0, an unknown cookie
// or a stream's cookie do nothing. Takes sound_list_mutex (callers holding the actor registry
// take it after the registry, as everywhere).
void stop_sound(sound_cookie cookie);
// Sets the gain of the playing object of this cookie (the weather's rain follows its weight
// so); an object still waiting keeps it for when it starts. 0 or an unknown cookie do nothing.
// Takes sound_list_mutex.
void sound_source_set_gain(sound_cookie cookie, float gain);
// The periodic update, on the fast timer's thread with the timer's interval: the listener at
// you, waiting objects that came into range started, limited ones that waited 1000 ms ended,
// stages moved on, finished and out-of-range sounds' sources handed back, actors' sounds
// following them. Takes the actor registry's lock, then sound_list_mutex.
void update_sound(int elapsed_ms);
// Called by update_sound for every actor, both locks held: a moving actor's walking sound
// chosen again (the sound lock given up meanwhile), its cycle sound's source placed at it.
void update_actor_sound_position(actor_record* actor, const float listener[3]);
// 1 once after update_sound found that the active spells' sounds must start again (sound
// switched on, all sounds stopped); the main loop then restarts them.
int take_spell_sound_restart();
// PLAY_SOUND and the weather: the sound type of slot `number` of the server-sound table at a
// cell, not local, with an integer gain. The cookie, or 0 (logged) for a number outside 0-9
// or a slot without a sound.
sound_cookie start_server_sound(int number, int x, int y, int gain);
