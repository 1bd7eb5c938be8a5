// Music and ambient streams: the slots and their four rotating buffers, fades, the stream
// pass of the sound thread, background and crowd from the map's sound areas and the defaults,
// the playlists and the console's "current_song". See sound_streams.h for the threads.
#include "sound/sound_streams.h"

#include <AL/al.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "actors/actor_drawing.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "world/tile_map.h"
#include "world/weather.h"

namespace {

constexpr int CONSOLE_CHANNEL = 3;
constexpr int ERROR_COLOUR = 0;
constexpr int SONG_COLOUR = 6;
constexpr int SONG_LINE_SIZE = 100;  // the song line: 99 characters
// The sleep of the sound thread adapts: longer by this while the buffers keep up, up to the
// ceiling; shorter by the cut after an underrun, down to 1 ms, below which it gives up.
constexpr int SLEEP_GROW_MS = 3;
constexpr int SLEEP_GROW_CEILING_MS = 299;
constexpr int SLEEP_CUT_MS = 30;
constexpr int SLEEP_RESET_MS = 300;
// A server list's tracks fit everywhere.
constexpr int SERVER_LIST_MIN = 0;
constexpr int SERVER_LIST_MAX = 10000;
// Playlist files are small; a longer one is read up to here (logged).
constexpr size_t MAX_PLAYLIST_BYTES = 256 * 1024;
constexpr int MAP_LINE_FILE_SIZE = 1024;    // the file field of a map list line
constexpr int SERVER_LINE_FILE_SIZE = 255;  // the name of a server list line
constexpr int PLAYLIST_PATH_SIZE = 300;
// Music type and sound indices.
constexpr int MAX_MUSIC_INDEX = MAX_PLAYLIST_ENTRIES - 1;
constexpr int MAX_SOUND_INDEX = MAX_SOUNDS - 1;
// Near characters with no distance known are taken as this far (squared world units).
constexpr float DEFAULT_CROWD_SQ_DISTANCE = 100.0f;
// Lines for the console that the sound thread leaves for the main thread.
constexpr size_t MAX_PENDING_LINES = 16;

const sound_stream EMPTY_STREAM = [] {
  sound_stream s{};
  s.type = STREAM_TYPE_NONE;
  s.fade_steps = STREAM_FADE_STEPS;
  s.sound = -1;
  s.variant = -1;
  return s;
}();

// Per run, under sound_list_mutex: the first track of a server list, for the sound thread
// to start (-1 none); console lines of the sound thread for the main thread.
int pending_music_index = -1;
struct pending_line {
  int colour;
  std::string text;
};
std::vector<pending_line> pending_lines;

int option_on(const int* flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE); }
bool music_wanted() { return music_on && option_on(&enable_music); }
bool sound_wanted() { return sound_on && option_on(&enable_sound); }

const char* stream_type_word(int type) {
  switch (type) {
    case STREAM_TYPE_BACKGROUND: return "Background";
    case STREAM_TYPE_MUSIC: return "Music";
    case STREAM_TYPE_CROWD: return "Crowd";
    default: return "None";
  }
}

// The console belongs to the main thread; the sound thread's lines wait for it.
void console_line(int colour, const char* text) {
  LOCK_SOUND_LIST();
  if (pending_lines.size() < MAX_PENDING_LINES) pending_lines.push_back({colour, text});
  UNLOCK_SOUND_LIST();
}

int slot_index(const sound_stream* stream) { return static_cast<int>(stream - sound_streams); }

bool valid_sound_type(int sound) { return sound >= 0 && sound < sound_type_count && sound <= MAX_SOUND_INDEX; }

// The error text of AL in lower case, for the stream messages.
std::string lower_error_word() {
  std::string word = error_str;
  for (char& c : word) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return word;
}

// --- Files ---

// A whole small text file from the data folder; false when it does not exist.
bool read_data_text(const char* name, std::string* text) {
  FILE* file = fopen_data_file(name, "rb");
  if (!file) return false;
  text->clear();
  char piece[4096];
  size_t got = 0;
  while ((got = fread(piece, 1, sizeof(piece), file)) > 0) {
    if (text->size() + got > MAX_PLAYLIST_BYTES) {
      LOG_ERROR("Playlist %s is longer than %zu bytes; the rest is not read", name, MAX_PLAYLIST_BYTES);
      text->append(piece, MAX_PLAYLIST_BYTES - text->size());
      break;
    }
    text->append(piece, got);
  }
  fclose(file);
  return true;
}

// Calls line(text, length) for each line of the text, without its line end.
template <typename Line>
void for_each_line(const char* text, size_t length, Line line) {
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    if (!line(text + at, stop - at)) return;
    at = end + 1;
  }
}

// A line as a terminated string, cut to the buffer (a longer line cannot hold valid fields
// beyond what the buffer keeps).
void copy_line(const char* text, size_t length, char* out, size_t size) {
  const size_t n = length < size - 1 ? length : size - 1;
  memcpy(out, text, n);
  out[n] = '\0';
}

// Stores a music file name in the entry; false when the legality rule refuses it.
bool store_track_name(playlist_entry* entry, const char* name) {
  // A name from the list is opened below the data folder; it must not leave it.
  if (!file_name_is_legal(name)) return false;
  strcpy_capped(entry->file, name, sizeof(entry->file));
  return true;
}

void empty_entries(playlist_entry* entries) {
  for (int i = 0; i < MAX_PLAYLIST_ENTRIES; ++i) entries[i] = playlist_entry{};
}

}  // namespace

// Guarded by sound_list_mutex.
sound_stream sound_streams[MAX_SOUND_STREAMS] = {EMPTY_STREAM, EMPTY_STREAM, EMPTY_STREAM, EMPTY_STREAM,
                                                 EMPTY_STREAM, EMPTY_STREAM, EMPTY_STREAM};
sound_stream* music_stream = nullptr;
playlist_entry playlist[MAX_PLAYLIST_ENTRIES];
int playlist_position = -1;
int playlist_is_map = 1;

// --- Playlists ---

int parse_map_playlist(const char* text, size_t length, playlist_entry* entries) {
  empty_entries(entries);
  int count = 0;
  for_each_line(text, length, [&](const char* line, size_t line_length) {
    char buffer[MAP_LINE_FILE_SIZE + 128];
    copy_line(line, line_length, buffer, sizeof(buffer));
    int min_x = 0, min_y = 0, max_x = 0, max_y = 0, time = 0;
    char file[MAP_LINE_FILE_SIZE];
    if (sscanf(buffer, "%d %d %d %d %d %1023s", &min_x, &min_y, &max_x, &max_y, &time, file) != 6) return true;
    char* comment = strstr(file, "--");
    if (comment) *comment = '\0';
    for (size_t n = strlen(file); n > 0 && isspace(static_cast<unsigned char>(file[n - 1])); --n) file[n - 1] = '\0';
    playlist_entry& e = entries[count];
    if (!file[0] || !store_track_name(&e, file)) {
      e = playlist_entry{};
      return true;
    }
    e.min_x = min_x;
    e.min_y = min_y;
    e.max_x = max_x;
    e.max_y = max_y;
    e.time = time;
    return ++count < MAX_PLAYLIST_ENTRIES;
  });
  return count;
}

int parse_server_playlist(const char* text, size_t length, playlist_entry* entries) {
  empty_entries(entries);
  int count = 0;
  for_each_line(text, length, [&](const char* line, size_t line_length) {
    char buffer[SERVER_LINE_FILE_SIZE + 1];
    copy_line(line, line_length, buffer, sizeof(buffer));
    char file[SERVER_LINE_FILE_SIZE];
    if (sscanf(buffer, "%254s", file) != 1) return false;
    playlist_entry& e = entries[count];
    if (!store_track_name(&e, file)) {
      e = playlist_entry{};
      return true;
    }
    e.min_x = e.min_y = SERVER_LIST_MIN;
    e.max_x = e.max_y = SERVER_LIST_MAX;
    e.time = PLAYLIST_ALWAYS;
    return ++count < MAX_PLAYLIST_ENTRIES;
  });
  return count;
}

namespace {

// The current map's playlist name, remembered by the main thread's read of it, so that the
// sound thread can read the map's list again at the end of a server list without touching
// the map loader's state. Under sound_list_mutex.
char map_playlist_name[PLAYLIST_PATH_SIZE];

void read_map_music_list_named(const char* name) {
  if (!music_on) return;
  LOCK_SOUND_LIST();
  for (auto& e : playlist) e = playlist_entry{};
  UNLOCK_SOUND_LIST();
  std::string text;
  if (!name[0] || !read_data_text(name, &text)) return;
  playlist_entry entries[MAX_PLAYLIST_ENTRIES];
  parse_map_playlist(text.data(), text.size(), entries);
  LOCK_SOUND_LIST();
  memcpy(playlist, entries, sizeof(playlist));
  playlist_is_map = 1;
  playlist_position = -1;
  UNLOCK_SOUND_LIST();
}

}  // namespace

void read_map_music_list() {
  if (!music_on) return;
  // "music/" + the map's name without its folder, its extension replaced by "pll" (a name
  // without one gets "pll" appended).
  const char* base = strrchr(current_map_file_name, '/');
  base = base ? base + 1 : current_map_file_name;
  char name[PLAYLIST_PATH_SIZE];
  snprintf_capped(name, sizeof(name), "music/%s", base);
  char* dot = strrchr(name, '.');
  if (dot && dot >= name + 6) dot[1] = '\0';
  strcat_capped(name, "pll", sizeof(name));
  LOCK_SOUND_LIST();
  strcpy_capped(map_playlist_name, name, sizeof(map_playlist_name));
  UNLOCK_SOUND_LIST();
  read_map_music_list_named(name);
}

void read_server_music_list(int number) {
  if (!music_on) return;
  char name[PLAYLIST_PATH_SIZE];
  snprintf_capped(name, sizeof(name), "music/%d.pll", number);
  std::string text;
  // A list that does not exist changes nothing: the music that plays goes on.
  if (!read_data_text(name, &text)) {
    LOG_ERROR("Music list %s not found; the playlist stays as it was", name);
    return;
  }
  playlist_entry entries[MAX_PLAYLIST_ENTRIES];
  parse_server_playlist(text.data(), text.size(), entries);
  LOCK_SOUND_LIST();
  memcpy(playlist, entries, sizeof(playlist));
  playlist_is_map = 0;
  playlist_position = 0;
  // The sound thread owns the decoders while it streams: it starts the track.
  pending_music_index = 0;
  UNLOCK_SOUND_LIST();
}

// --- One slot ---

namespace {

// Decodes up to one buffer's worth of the open file into the buffer: 1 when data came, 0 at
// the end of the file.
int fill_stream_buffer(ALuint buffer, sound_stream* stream) {
  static char pcm[STREAM_BUFFER_BYTES];  // only the sound thread, or a holder of the lock, fills
  int filled = 0;
  while (filled < STREAM_BUFFER_BYTES) {
    const long got = decode_ogg_piece(&stream->decoder, stream->channels, pcm + filled, STREAM_BUFFER_BYTES - filled);
    if (got == OV_HOLE) continue;
    if (got < 0) {
      log_ogg_error(static_cast<int>(got));
      break;
    }
    if (got == 0) break;
    filled += static_cast<int>(got);
  }
  if (filled == 0) return 0;
  const ALenum format = stream->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(buffer, format, pcm, filled, static_cast<ALsizei>(stream->rate));
  alGetError();
  return 1;
}

void close_stream_file(sound_stream* stream) {
  if (!stream->file_open) return;
  ov_clear(&stream->decoder);
  stream->file_open = 0;
  stream->channels = 0;
  stream->rate = 0;
}

void stop_stream(sound_stream* stream) {
  stream->playing = 0;
  ALint state = 0;
  alGetSourcei(stream->source, AL_SOURCE_STATE, &state);
  if (state != AL_PAUSED) alSourceStop(stream->source);
  ALint processed = 0, queued = 0;
  alGetSourcei(stream->source, AL_BUFFERS_PROCESSED, &processed);
  alGetSourcei(stream->source, AL_BUFFERS_QUEUED, &queued);
  stream->processed = processed;
  ALenum error = alGetError();
  for (int i = 0; i < queued && error == AL_NO_ERROR; ++i) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(stream->source, 1, &buffer);
    error = alGetError();
  }
  if (error != AL_NO_ERROR)
    LOG_ERROR("stop_stream - Error stopping stream - %s: %s", lower_error_word().c_str(), alGetString(error));
}

int start_stream(sound_stream* stream) {
  ALint state = 0;
  alGetSourcei(stream->source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(stream->source);
  stream->playing = 1;
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR) {
    LOG_ERROR("start_stream - Error starting stream - %s: %s", lower_error_word().c_str(), alGetString(error));
    stream->playing = 0;
    return 0;
  }
  return 1;
}

// 1 started, 0 not started, -1 the file could not be opened.
int stream_ogg_file(const char* file, sound_stream* stream, int count) {
  stop_stream(stream);
  close_stream_file(stream);
  char path[PLAYLIST_PATH_SIZE];
  snprintf_capped(path, sizeof(path), "./%s", file);
  if (!open_ogg_input(path, &stream->decoder)) {
    LOG_ERROR("Error loading ogg file: %s\n", path);
    return -1;
  }
  stream->file_open = 1;
  stream->file_ended = 0;
  const vorbis_info* info = ov_info(&stream->decoder, -1);
  stream->channels = info ? info->channels : 0;
  stream->rate = info ? info->rate : 0;
  // A file shorter than all the buffers plays from those it filled.
  int filled = 0;
  while (filled < count && fill_stream_buffer(stream->buffers[filled], stream)) ++filled;
  if (filled == 0) {
    LOG_ERROR("Error playing ogg file: %s\n", path);
    return 0;
  }
  alSourceQueueBuffers(stream->source, filled, stream->buffers);
  return start_stream(stream);
}

// Opens the track (music) or a variant of the sound type on the slot and starts it.
void play_stream(int sound, sound_stream* stream, float gain) {
  char file[PLAYLIST_PATH_SIZE];
  float stage_gain = 1.0f;
  if (stream->type == STREAM_TYPE_MUSIC) {
    if (sound < 0 || sound > MAX_MUSIC_INDEX || !music_on) return;
    const char* name = playlist[sound].file;
    if (name[0] == '.' || name[0] == '/')
      strcpy_capped(file, name, sizeof(file));
    else
      snprintf_capped(file, sizeof(file), "music/%s", name);
  } else {
    if (!valid_sound_type(sound) || sound_types[sound].variant_count <= 0) return;
    const sound_type& type = sound_types[sound];
    stream->variant = sound_rand() % type.variant_count;
    if (!sound_on) return;
    const sound_variant& variant = type.variants[stream->variant];
    if (variant.main < 0 || variant.main >= sound_sample_count || !sound_samples[variant.main].file_name[0]) return;
    strcpy_capped(file, sound_samples[variant.main].file_name, sizeof(file));
    stage_gain = variant.gain;
  }
  alSourcef(stream->source, AL_GAIN, stage_gain * gain);
  if (stream_ogg_file(file, stream, STREAM_BUFFER_COUNT) == -1) {
    LOG_ERROR("%s:%d stream_ogg_file() returned error so not playing", "play_stream", 826);
    stream->playing = 0;
  }
  stream->sound = sound;
}

int init_sound_stream(sound_stream* stream, int type, int priority) {
  alGenBuffers(STREAM_BUFFER_COUNT, stream->buffers);
  if (alGetError() != AL_NO_ERROR) {
    for (ALuint& b : stream->buffers) b = 0;
    return 0;
  }
  LOCK_SOUND_LIST();
  sound_source* entry = claim_sound_source(priority);
  if (!entry || !alIsSource(entry->name)) {
    if (entry) release_sound_source(entry, -1);
    // The buffers go with the slot's destruction.
    UNLOCK_SOUND_LIST();
    return 0;
  }
  entry->cookie = take_sound_cookie();
  entry->object = 0;
  entry->stage = SOURCE_STAGE_STREAM;
  close_stream_file(stream);
  stream->sound = -1;
  stream->variant = -1;
  stream->is_default = 0;
  stream->boundary = nullptr;
  stream->fade = 0;
  stream->fade_steps = STREAM_FADE_STEPS;
  stream->processed = 0;
  stream->playing = 0;
  stream->type = type;
  stream->source = entry->name;
  stream->cookie = entry->cookie;
  UNLOCK_SOUND_LIST();
  const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
  alSourcefv(stream->source, AL_POSITION, zero);
  alSourcefv(stream->source, AL_VELOCITY, zero);
  alSourcefv(stream->source, AL_DIRECTION, zero);
  alSourcef(stream->source, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcei(stream->source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(stream->source, AL_GAIN, 0.0f);
  alSourcei(stream->source, AL_LOOPING, AL_FALSE);
  alSourceStop(stream->source);
  alSourcei(stream->source, AL_BUFFER, 0);
  alGetError();
  return 1;
}

// 1, or 0 when streaming was given up (sound or music switched off).
int process_stream(sound_stream* stream, int* sleep_ms, float gain) {
  if (stream->fade < 0) {
    gain -= gain / static_cast<float>(stream->fade_steps) * static_cast<float>(-stream->fade);
    --stream->fade;
  } else if (stream->fade > 0) {
    gain -= gain / static_cast<float>(stream->fade_steps) * static_cast<float>(stream->fade_steps - stream->fade);
    ++stream->fade;
  }
  if (stream->type != STREAM_TYPE_MUSIC) gain = gain_during_precipitation(STREAM_GAIN_HANDLE, gain);
  alSourcef(stream->source, AL_GAIN, gain);
  alGetError();

  ALint processed = 0;
  alGetSourcei(stream->source, AL_BUFFERS_PROCESSED, &processed);
  stream->processed = processed;
  if (processed == 0) {
    if (*sleep_ms <= SLEEP_GROW_CEILING_MS) *sleep_ms += SLEEP_GROW_MS;
    return 1;
  }
  for (int i = 0; i < processed; ++i) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(stream->source, 1, &buffer);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
      LOG_ERROR("process_stream - Error unqueuing buffers: %s, Stream type: %s, Source: %d", alGetString(error),
                stream_type_word(stream->type), static_cast<int>(stream->source));
    if (stream->file_ended) continue;
    if (!fill_stream_buffer(buffer, stream)) {
      stream->file_ended = 1;
      continue;
    }
    alSourceQueueBuffers(stream->source, 1, &buffer);
    error = alGetError();
    if (error != AL_NO_ERROR)
      LOG_ERROR("process_stream - Error requeuing buffers: %s, Stream type: %s, Source: %d, Playing: %s",
                alGetString(error), stream_type_word(stream->type), static_cast<int>(stream->source),
                stream->playing ? "Yes" : "No");
  }

  ALint state = 0, queued = 0;
  alGetSourcei(stream->source, AL_SOURCE_STATE, &state);
  alGetSourcei(stream->source, AL_BUFFERS_QUEUED, &queued);
  // The file ended and its last buffer has played: music plays its track again from the
  // start, background and crowd a new variant. Waiting for the queue to play out keeps the
  // last seconds of every file (and all of a short one) from being cut off.
  if (stream->file_ended && queued == 0) {
    alSourceStop(stream->source);
    alSourcei(stream->source, AL_BUFFER, 0);
    alGetError();
    play_stream(stream->sound, stream, gain);
    alGetError();
    return 1;
  }
  if (state != AL_PLAYING) {
    // The queue ran dry before this pass: wake more often.
    console_line(ERROR_COLOUR, skip_str);
    if (*sleep_ms > 1) {
      *sleep_ms = *sleep_ms > SLEEP_CUT_MS ? *sleep_ms - SLEEP_CUT_MS : 1;
      alSourcePlay(stream->source);
    } else {
      console_line(ERROR_COLOUR, tooslow_str);
      LOG_ERROR("%s", tooslow_str);
      if (stream->type == STREAM_TYPE_MUSIC)
        turn_music_off();
      else
        turn_sound_off();
      *sleep_ms = SLEEP_RESET_MS;
      return 0;
    }
  }
  alGetError();
  return 1;
}

bool slot_plays_sound(int sound) {
  for (int i = 0; i < max_streams; ++i)
    if (sound_streams[i].type != STREAM_TYPE_NONE && sound_streams[i].sound == sound) return true;
  return false;
}

int add_boundary_streams(int x, int y, int type) {
  if (current_map_sound_def < 0 || current_map_sound_def >= map_sound_def_count) return 0;
  const map_sound_def& m = map_sound_defs[current_map_sound_def];
  if ((!m.file_name[0] && m.id < 0) || m.boundary_count <= 0) return 0;
  int added = 0;
  for (int i = 0; i < m.boundary_count; ++i) {
    const sound_boundary& b = m.boundaries[i];
    const int sound = type == STREAM_TYPE_CROWD ? b.crowd : b.sound;
    if (sound < 0 || !point_in_boundary(x, y, &b) || slot_plays_sound(sound)) continue;
    if (add_stream(sound, type, i)) added = 1;
  }
  return added;
}

bool stream_present(int type) {
  for (int i = 0; i < max_streams; ++i)
    if (sound_streams[i].type == type && sound_streams[i].fade >= 0) return true;
  return false;
}

void start_ambient_streams(int x, int y) {
  const int near = near_actor_count.load(std::memory_order_relaxed);
  int added = add_boundary_streams(x, y, STREAM_TYPE_BACKGROUND);
  if (near >= CROWD_START_COUNT && add_boundary_streams(x, y, STREAM_TYPE_CROWD)) added = 1;
  if (added) return;
  bool background = stream_present(STREAM_TYPE_BACKGROUND);
  bool crowd = near < CROWD_START_COUNT || stream_present(STREAM_TYPE_CROWD);
  if (background && crowd) return;
  if (current_map_sound_def >= 0 && current_map_sound_def < map_sound_def_count) {
    const map_sound_def& m = map_sound_defs[current_map_sound_def];
    for (int d = 0; d < m.default_count && !(background && crowd); ++d) {
      const int index = m.defaults[d];
      if (index < 0 || index >= m.boundary_count) continue;
      const sound_boundary& b = m.boundaries[index];
      if (!time_of_day_allows(b.time_of_day_flags)) continue;
      if (!background && b.sound >= 0) {
        add_stream(b.sound, STREAM_TYPE_BACKGROUND, -1);
        background = true;
      }
      if (!crowd && b.crowd >= 0) {
        add_stream(b.crowd, STREAM_TYPE_CROWD, -1);
        crowd = true;
      }
    }
    if (background && crowd) return;
  }
  if (!background) {
    for (int i = 0; i < background_default_count && i < MAX_BACKGROUND_DEFAULTS; ++i) {
      const background_default& d = background_defaults[i];
      if (time_of_day_allows(d.time_of_day_flags) && d.map_type == map_is_dungeon && d.sound >= 0) {
        add_stream(d.sound, STREAM_TYPE_BACKGROUND, -1);
        break;
      }
    }
  }
  if (!crowd && crowd_default_sound >= 0) add_stream(crowd_default_sound, STREAM_TYPE_CROWD, -1);
}

void fade_out(sound_stream* stream) {
  if (stream->fade >= 0) stream->fade = -1;
}

// 1 when the slot is to be processed in this pass.
int check_stream(sound_stream* stream, int day, int x, int y) {
  if (stream->fade < -stream->fade_steps) {
    stop_stream(stream);
    if (stream->type != STREAM_TYPE_MUSIC) destroy_stream(slot_index(stream));
    return 0;
  }
  if (stream->fade > stream->fade_steps) stream->fade = 0;
  if (stream->fade < 0) return 1;
  if (stream->type == STREAM_TYPE_MUSIC) {
    if (playlist_position >= 0 && playlist_position < MAX_PLAYLIST_ENTRIES && playlist[playlist_position].file[0]) {
      const playlist_entry& e = playlist[playlist_position];
      if (x < e.min_x || x > e.max_x || y < e.min_y || y > e.max_y || (e.time != PLAYLIST_ALWAYS && e.time != day))
        fade_out(stream);
    }
    return 1;
  }
  if (stream->type != STREAM_TYPE_BACKGROUND && stream->type != STREAM_TYPE_CROWD) return 1;
  if (stream->type == STREAM_TYPE_CROWD && near_actor_count.load(std::memory_order_relaxed) <= CROWD_END_COUNT)
    fade_out(stream);
  if (stream->is_default) {
    if (add_boundary_streams(x, y, stream->type)) fade_out(stream);
  } else if (stream->boundary && !point_in_boundary(x, y, stream->boundary)) {
    fade_out(stream);
  }
  return 1;
}

float stream_gain(const sound_stream* stream) {
  const int variant = stream->variant;
  const bool has_variant = valid_sound_type(stream->sound) && variant >= 0 && variant < sound_types[stream->sound].variant_count;
  const float variant_gain = has_variant ? sound_types[stream->sound].variants[variant].gain : 1.0f;
  if (stream->type == STREAM_TYPE_BACKGROUND) return sound_gain * enviro_gain * variant_gain;
  if (stream->type == STREAM_TYPE_CROWD) {
    const int n = near_actor_count.load(std::memory_order_relaxed);
    float d = near_actor_mean_sq_distance.load(std::memory_order_relaxed);
    if (d == 0.0f) d = DEFAULT_CROWD_SQ_DISTANCE;
    return 2.0f * std::sqrt(std::sqrt(static_cast<float>(n))) * (sound_gain * crowd_gain * variant_gain) / std::sqrt(d);
  }
  return music_gain;
}

}  // namespace

int add_stream(int sound, int type, int boundary_index) {
  if (sound == -1) return 0;
  if (type == STREAM_TYPE_MUSIC && music_stream) {
    LOG_ERROR("Sound stream error: Tried to create additional music stream. This is a bug!\n");
    return 0;
  }
  LOCK_SOUND_LIST();
  int same_type = 0;
  int last_default = -1;
  int free_slot = -1;
  for (int i = 0; i < max_streams; ++i) {
    const sound_stream& s = sound_streams[i];
    if (s.type == STREAM_TYPE_NONE) {
      if (free_slot < 0) free_slot = i;
      continue;
    }
    if (s.type != type) continue;
    if (s.sound == sound) {
      UNLOCK_SOUND_LIST();
      return 0;
    }
    ++same_type;
    if (s.is_default) last_default = i;
  }
  if (free_slot < 0) {
    UNLOCK_SOUND_LIST();
    return 0;
  }
  const int priority = same_type < 3 || !valid_sound_type(sound) ? 1 : sound_types[sound].priority;
  sound_stream* stream = &sound_streams[free_slot];
  if (!init_sound_stream(stream, type, priority)) {
    destroy_stream(free_slot);
    UNLOCK_SOUND_LIST();
    return 0;
  }
  play_stream(sound, stream, 0.0f);
  if (!stream->playing) {
    // A music slot that cannot start its first track is freed; an ambient one stays prepared
    // and is passed over until it is destroyed.
    if (type == STREAM_TYPE_MUSIC) destroy_stream(free_slot);
    UNLOCK_SOUND_LIST();
    return 0;
  }
  stream->type = type;
  stream->fade = 1;
  stream->fade_steps = STREAM_FADE_STEPS;
  stream->is_default = boundary_index == -1;
  stream->boundary = nullptr;
  if (boundary_index >= 0 && current_map_sound_def >= 0 && current_map_sound_def < map_sound_def_count &&
      boundary_index < map_sound_defs[current_map_sound_def].boundary_count)
    stream->boundary = &map_sound_defs[current_map_sound_def].boundaries[boundary_index];
  if (type == STREAM_TYPE_MUSIC) music_stream = stream;
  if (last_default >= 0) fade_out(&sound_streams[last_default]);
  UNLOCK_SOUND_LIST();
  return 1;
}

void destroy_stream(int slot) {
  if (slot < 0 || slot >= MAX_SOUND_STREAMS) return;
  LOCK_SOUND_LIST();
  sound_stream* stream = &sound_streams[slot];
  if (stream->type == STREAM_TYPE_NONE && !stream->cookie && !stream->buffers[0]) {
    UNLOCK_SOUND_LIST();
    return;
  }
  if (stream->playing) stop_stream(stream);
  if (music_stream == stream) music_stream = nullptr;
  for (int i = 0; i < used_sources; ++i)
    if (stream->cookie && sound_source_pool[i].cookie == stream->cookie) {
      stop_source_by_index(i);
      break;
    }
  for (ALuint& buffer : stream->buffers)
    if (buffer && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
  close_stream_file(stream);
  *stream = EMPTY_STREAM;
  alGetError();
  UNLOCK_SOUND_LIST();
}

void stop_all_streams() {
  LOCK_SOUND_LIST();
  for (int slot = 0; slot < MAX_SOUND_STREAMS; ++slot) {
    sound_stream* stream = &sound_streams[slot];
    if (stream->type == STREAM_TYPE_MUSIC)
      fade_out(stream);
    else if (stream->type != STREAM_TYPE_NONE)
      destroy_stream(slot);
  }
  UNLOCK_SOUND_LIST();
}

void play_music_track(int index) {
  LOCK_SOUND_LIST();
  if (!music_stream) {
    add_stream(index, STREAM_TYPE_MUSIC, -1);
  } else {
    play_stream(index, music_stream, 0.0f);
    music_stream->fade = 1;
  }
  UNLOCK_SOUND_LIST();
}

void next_music_track(int x, int y, int day) {
  LOCK_SOUND_LIST();
  const int next = playlist_position + 1;
  if (next >= 0 && next < MAX_PLAYLIST_ENTRIES && playlist[next].file[0]) {
    playlist_position = next;
    const playlist_entry& e = playlist[next];
    if (e.min_x < x && x < e.max_x && e.min_y < y && y < e.max_y && (e.time == PLAYLIST_ALWAYS || e.time == day))
      play_music_track(next);
  } else if (playlist_is_map) {
    playlist_position = -1;
  } else {
    char name[PLAYLIST_PATH_SIZE];
    strcpy_capped(name, map_playlist_name, sizeof(name));
    read_map_music_list_named(name);
  }
  UNLOCK_SOUND_LIST();
}

void run_stream_pass(int x, int y, int day, int* sleep_ms) {
  LOCK_SOUND_LIST();
  if (pending_music_index >= 0) {
    const int index = pending_music_index;
    pending_music_index = -1;
    if (music_wanted()) play_music_track(index);
  }
  if (music_wanted() && (!music_stream || !music_stream->playing)) next_music_track(x, y, day);
  if (sound_wanted()) start_ambient_streams(x, y);
  for (int slot = 0; slot < max_streams; ++slot) {
    sound_stream* stream = &sound_streams[slot];
    if (!stream->playing) continue;
    if (stream->type == STREAM_TYPE_MUSIC ? !music_wanted() : !sound_wanted()) continue;
    const float gain = stream_gain(stream);
    if (check_stream(stream, day, x, y)) process_stream(stream, sleep_ms, gain);
  }
  UNLOCK_SOUND_LIST();
}

void show_sound_thread_lines() {
  if (!sound_list_mutex) return;
  std::vector<pending_line> lines;
  LOCK_SOUND_LIST();
  lines.swap(pending_lines);
  UNLOCK_SOUND_LIST();
  for (const pending_line& line : lines) add_coloured_text_line(line.colour, CONSOLE_CHANNEL, line.text.c_str(), -1);
}

int show_current_song() {
  char line[SONG_LINE_SIZE];
  LOCK_SOUND_LIST();
  if (!music_stream || !music_stream->playing || !music_stream->file_open) {
    UNLOCK_SOUND_LIST();
    add_coloured_text_line(SONG_COLOUR, CONSOLE_CHANNEL, musicstopped_str, -1);
    return 1;
  }
  OggVorbis_File* decoder = &music_stream->decoder;
  const int now = static_cast<int>(ov_time_tell(decoder));
  const int total = static_cast<int>(ov_time_total(decoder, -1));
  const char* title = nullptr;
  const char* artist = nullptr;
  const vorbis_comment* comments = ov_comment(decoder, -1);
  for (int i = 0; comments && i < comments->comments && !(title && artist); ++i) {
    const char* c = comments->user_comments[i];
    const int length = comments->comment_lengths[i];
    if (!c) continue;
    // "ARTIST=" and "TITLE=" with at least the '=': a shorter comment names nothing.
    if (!artist && length >= 7 && strncasecmp(c, "artist", 6) == 0)
      artist = c + 7;
    else if (!title && length >= 6 && strncasecmp(c, "title", 5) == 0)
      title = c + 6;
  }
  // Without a title the artist is not shown either: the track's file name stands for both.
  if (!title) {
    artist = nullptr;
    title = playlist_position >= 0 && playlist_position < MAX_PLAYLIST_ENTRIES ? playlist[playlist_position].file : "";
  }
  if (artist)
    snprintf_capped(line, sizeof(line), musicinfo_str, title, artist, now / 60, now % 60, total / 60, total % 60);
  else
    snprintf_capped(line, sizeof(line), musicinfonoartist_str, title, now / 60, now % 60, total / 60, total % 60);
  UNLOCK_SOUND_LIST();
  add_coloured_text_line(SONG_COLOUR, CONSOLE_CHANNEL, line, -1);
  return 1;
}

int command_current_song(char*, int) { return show_current_song(); }
