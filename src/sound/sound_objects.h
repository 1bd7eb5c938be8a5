// Sound objects and sample buffers: one started sound effect (a sound type at a map position
// with a gain) per object slot, and the decoded samples that the objects play from. The slots
// and buffers are guarded by sound_list_mutex. So far only the tables and what the engine and
// the configuration need of them exist; starting and updating sounds comes with their own
// work, and until then the play calls make nothing.
#pragma once

#include <AL/al.h>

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
void empty_sound_object(int index);
// Every slot empty (a disabled sound system) or, keeping them, every object not loaded and
// not playing so that it can start again on a new device.
void empty_all_sound_objects();
void unload_all_sound_objects();

// Starts a sound type at a cell (or at you when local) with a gain; the cookie, or 0 when
// nothing was made. So far the object is made and waits: choosing, loading and playing its
// samples come with their own work, and a waiting object of a type with a loop count ends
// after 1000 ms, one that loops forever when it is stopped.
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
// Particle systems with a sound: at a cell, not local, gain 1.0. The unique form makes
// nothing (0) while an object of the same type exists within 5 cells in both x and y.
sound_cookie play_sound_at(int type, int x, int y);
sound_cookie play_sound_object_unique(int type, int x, int y);
// Stops every sound object made at exactly that cell (particle systems being removed).
void stop_sounds_at_position(int x, int y);
// Stops every playing sound object (on a disconnect and a map change).
void stop_all_sounds();
// Stops the sound object of this cookie and frees its slot and sources; 0, an unknown cookie
// or a stream's cookie do nothing. Takes sound_list_mutex (callers holding the actor registry
// take it after the registry, as everywhere).
void stop_sound(sound_cookie cookie);
// Sets the gain the object of this cookie asks for (the weather's rain follows its weight so);
// 0 or an unknown cookie do nothing. Takes sound_list_mutex.
void sound_source_set_gain(sound_cookie cookie, float gain);
// The periodic update, on the fast timer's thread with the timer's interval.
void update_sound(int elapsed_ms);
// PLAY_SOUND and the weather: the sound type of slot `number` of the server-sound table at a
// cell, not local, with an integer gain. The cookie, or 0 (logged) for a number outside 0-9
// or a slot without a sound.
sound_cookie start_server_sound(int number, int x, int y, int gain);
