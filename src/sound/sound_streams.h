// Music and ambient streams: up to seven stream slots fed piece by piece by the sound
// thread, and the playlist. Guarded by sound_list_mutex. So far only the slots and what the
// engine needs of them exist; streaming itself comes with its own work, and until then no
// stream is ever started.
#pragma once

#include <AL/al.h>

#include "sound/sound.h"

enum sound_stream_type : int {
  STREAM_TYPE_NONE = -1,
  STREAM_TYPE_BACKGROUND = 0,
  STREAM_TYPE_MUSIC = 1,
  STREAM_TYPE_CROWD = 2,
};

struct sound_stream {
  int type;  // sound_stream_type
  ALuint source;
  sound_cookie cookie;
  int playing;
};

extern sound_stream sound_streams[MAX_SOUND_STREAMS];
// The one music stream, or null.
extern sound_stream* music_stream;

// Frees the slot.
void destroy_stream(int slot);
// One pass of the sound thread over the streams at your cell, with the day flag; may change
// the thread's sleep time.
void run_stream_pass(int x, int y, int day, int* sleep_ms);
// Reads the current map's playlist.
void read_map_music_list();
// PLAY_MUSIC: plays the music list "music/<number>.pll" while music is on.
void read_server_music_list(int number);

// Console "current_song": the title, artist and position of the music that plays, or that
// none plays; returns 1.
int command_current_song(char* text, int length);
