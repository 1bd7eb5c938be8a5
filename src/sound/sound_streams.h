// Music and ambient streams: up to seven stream slots (the first max_streams in use), each
// decoding an Ogg Vorbis file 64 KiB at a time into four OpenAL buffers that rotate on one
// pool source; the music playlist (the map's or a numbered one from the server); and the
// stream pass that the sound thread runs about every 300 ms: music follows the playlist,
// background and crowd follow the map's sound areas, the time of day and the characters near
// you, and every stream fades in and out over ten passes.
// Threads: the slots, the playlist and the pending music request are guarded by
// sound_list_mutex. The main thread reads playlists (parsing without the lock, swapping under
// it) and hands the playing of a server list's first track to the sound thread, so that a
// decoder is opened, refilled and closed only on the sound thread or under the lock.
#pragma once

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <cstddef>

#include "sound/sound.h"

struct sound_boundary;

enum sound_stream_type : int {
  STREAM_TYPE_NONE = -1,
  STREAM_TYPE_BACKGROUND = 0,
  STREAM_TYPE_MUSIC = 1,
  STREAM_TYPE_CROWD = 2,
};

constexpr int STREAM_BUFFER_COUNT = 4;
constexpr int STREAM_BUFFER_BYTES = 65536;  // about 0.37 s of 44.1 kHz 16-bit stereo
constexpr int STREAM_FADE_STEPS = 10;        // passes of a fade in or out
constexpr int MAX_PLAYLIST_ENTRIES = 50;
constexpr int PLAYLIST_FILE_SIZE = 64;        // 63 characters and the end
// Near characters from which a crowd stream starts, and at or below which it fades out.
constexpr int CROWD_START_COUNT = 5;
constexpr int CROWD_END_COUNT = 1;

struct sound_stream {
  int type;                 // sound_stream_type, STREAM_TYPE_NONE when free
  ALuint source;            // of the stream's pool entry
  sound_cookie cookie;      // of the pool entry
  ALuint buffers[STREAM_BUFFER_COUNT];
  OggVorbis_File decoder;
  int file_open;            // the decoder holds an open file
  int channels;             // of the open file, 0 without one
  long rate;                // Hz, of the open file
  int fade;                 // 0 steady, 1-10 fading in, below 0 fading out
  int fade_steps;
  int processed;            // played buffers found by the last look
  int playing;              // the file still has data and the source was started
  int file_ended;           // the decoder reached the end; the queued buffers still play out
  int sound;                // music: playlist index; others: sound_type_index; -1 none
  int variant;              // background and crowd: the variant played
  int is_default;           // started for a default boundary or a general default
  const sound_boundary* boundary;  // the map area it was started for, or null
};

// Day: 30 <= game minute < 210.
enum playlist_time : int { PLAYLIST_NIGHT = 0, PLAYLIST_DAY = 1, PLAYLIST_ALWAYS = 2 };

struct playlist_entry {
  char file[PLAYLIST_FILE_SIZE];  // empty marks the end of the list
  int min_x, max_x, min_y, max_y;  // cells; the track fits strictly inside
  int time;                        // playlist_time
};

// Guarded by sound_list_mutex.
extern sound_stream sound_streams[MAX_SOUND_STREAMS];
// The one music stream, or null.
extern sound_stream* music_stream;
extern playlist_entry playlist[MAX_PLAYLIST_ENTRIES];
extern int playlist_position;   // current entry, -1 before the first
extern int playlist_is_map;     // 1 after a map list, 0 after a server list

// Parse a playlist's text into entries (the rest emptied); the number of entries. A map list
// line holds "min_x min_y max_x max_y time file", "--" starting a comment; a line without
// six fields, or whose file name the legality rule refuses, is skipped. A server list holds
// one file name a line, fitting everywhere and always; a line without a name ends it.
int parse_map_playlist(const char* text, size_t length, playlist_entry* entries);
int parse_server_playlist(const char* text, size_t length, playlist_entry* entries);

// Reads the current map's playlist ("music/<map name>.pll"); the sound thread picks the
// first fitting entry. Main thread or sound thread.
void read_map_music_list();
// PLAY_MUSIC: "music/<number>.pll" becomes the playlist and its first entry plays at the
// sound thread's next pass. A list that cannot be read leaves the playlist as it was.
void read_server_music_list(int number);

// The stream pass of the sound thread at your cell, with the day flag; may change the
// thread's sleep time.
void run_stream_pass(int x, int y, int day, int* sleep_ms);
// The caller holds the lock for these.
// Starts a stream of the sound (playlist index or sound type) for a boundary of the current
// map (-1: a default); 1 when one was started.
int add_stream(int sound, int type, int boundary_index);
// Frees the slot, its buffers, decoder and pool entry.
void destroy_stream(int slot);
// Music starts fading out; background and crowd stop at once (all sounds stopped).
void stop_all_streams();
// The music track at the playlist index on the music stream, fading in.
void play_music_track(int index);
// Moves the playlist on by one entry and plays it when it fits your cell and the time.
void next_music_track(int x, int y, int day);

// Shows in the console the lines the sound thread left for it ("Skip! Speeding up..."); main
// loop.
void show_sound_thread_lines();

// Console "current_song": the title, artist and position of the music that plays, or that
// none plays; returns 1.
int show_current_song();
int command_current_song(char* text, int length);
