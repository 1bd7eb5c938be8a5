// Music and ambient streams. Only the slots and what the engine needs of them so far:
// streaming, playlists and the stream pass come with their own work.
#include "sound/sound_streams.h"

#include "chat/text_buffer.h"

// Guarded by sound_list_mutex.
sound_stream sound_streams[MAX_SOUND_STREAMS] = {
    {STREAM_TYPE_NONE, 0, 0, 0}, {STREAM_TYPE_NONE, 0, 0, 0}, {STREAM_TYPE_NONE, 0, 0, 0},
    {STREAM_TYPE_NONE, 0, 0, 0}, {STREAM_TYPE_NONE, 0, 0, 0}, {STREAM_TYPE_NONE, 0, 0, 0},
    {STREAM_TYPE_NONE, 0, 0, 0}};
sound_stream* music_stream = nullptr;

void destroy_stream(int slot) {
  if (slot < 0 || slot >= MAX_SOUND_STREAMS) return;
  sound_stream& stream = sound_streams[slot];
  if (music_stream == &stream) music_stream = nullptr;
  stream = sound_stream{STREAM_TYPE_NONE, 0, 0, 0};
}

void run_stream_pass(int x, int y, int day, int* sleep_ms) {
  (void)x;
  (void)y;
  (void)day;
  (void)sleep_ms;
}

void read_map_music_list() {}

// The playlists come with the music part of the sound code.
void read_server_music_list(int) {}

// Until music streams are decoded, no title is known and no song plays.
int command_current_song(char*, int) {
  add_coloured_text_line(3, 3, "No song is currently playing", -1);
  return 1;
}
