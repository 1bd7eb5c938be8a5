#include "chat/text_buffer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/actors.h"
#include "chat/channel_colours.h"
#include "chat/chat_channels.h"
#include "chat/chat_window.h"
#include "chat/console.h"
#include "core/main_loop.h"
#include "gfx/fonts.h"
#include "io/ovpathwrapper.h"
#include "sound/sound.h"

int log_chat = 2;
int rotate_chat_log = 0;

// Per run: the buffer, the input line and the time of the last line.
text_line text_buffer[TEXT_BUFFER_LINES];
int last_text_line = -1;
text_line input_text_line;
uint32_t last_text_line_time = 0;

static time_t system_clock() { return time(nullptr); }
time_t (*text_buffer_clock)() = system_clock;

// Per run: the log files, open from the first logged line until exit, and whether the
// rotation marker was there when it was first looked for. Lines collect in the files' own
// buffers and reach the disk at the main loop's next flush that falls due (or when a buffer
// fills, and at exit), so a busy chat costs one write now and then instead of one a line.
static FILE* chat_log_file = nullptr;
static FILE* server_log_file = nullptr;
static int rotation_marker_present = -1;  // -1 not looked up yet
static constexpr size_t CHAT_LOG_BUFFER_SIZE = 64 * 1024;  // bytes a file collects at most
static char chat_log_buffer[CHAT_LOG_BUFFER_SIZE];
static char server_log_buffer[CHAT_LOG_BUFFER_SIZE];
static bool chat_log_unflushed = false;   // a line is written but not yet flushed
static uint32_t chat_log_unflushed_since = 0;  // loop_time_ms of the oldest such line

// Per run: the local time last formatted for each stamp, so that a busy second formats it
// once. Forgotten by init_text_buffer, as a test's clock or time zone may change between runs.
struct time_stamp {
  time_t second;  // -1: nothing formatted yet
  char text[40];
};
static time_stamp line_stamp = {-1, ""};      // "[%H:%M:%S] " of buffered lines
static time_stamp log_stamp = {-1, ""};       // "[%Y-%m-%d %H:%M:%S] " of logged lines
static time_stamp log_date_stamp = {-1, ""};  // "[%Y-%m-%d " before a line's own stamp

static constexpr unsigned char COLOUR_BYTE_FIRST = 127;
static constexpr unsigned char COLOUR_BYTE_LAST = 154;
static constexpr unsigned char LOCAL_CHAT_COLOUR_BYTE = 133;  // colour 6
static constexpr unsigned char MEDIUM_CHANNEL_COLOUR_BYTE = 140;  // colour 13
static constexpr unsigned char DARK_CHANNEL_COLOUR_BYTE = 154;  // colour 27
static constexpr int SPEECH_BUBBLE_TEXT_MAX = 1024;
static constexpr int SPEAKER_NAME_MAX = 127;
static constexpr size_t LOG_PIECE_MAX = 1024;

static bool is_colour_byte(unsigned char b) { return b >= COLOUR_BYTE_FIRST && b <= COLOUR_BYTE_LAST; }

// Per run: the texts of lines dropped from the full buffer, kept for the lines that follow, so
// that a busy chat does not allocate a text for every line. Freed with the buffers at exit.
struct recycled_text {
  char* text;
  uint16_t capacity;
};
static recycled_text recycled_texts[TEXT_BUFFER_DROP_LINES];
static int recycled_count = 0;

static void make_slot_empty(text_line& line) {
  line.channel = CHAT_NONE;
  line.channel_number = 0;
  line.text = nullptr;
  line.length = 0;
  line.capacity = 0;
  line.wrap_width = 0;
  line.wrap_zoom = 1.0f;
  line.wrapped_lines = 0;
  line.deleted = 0;
  line.widest_line = 0.0f;
  line.r = line.g = line.b = -1.0f;
}

void init_text_buffer() {
  for (time_stamp* stamp : {&line_stamp, &log_stamp, &log_date_stamp}) stamp->second = -1;
  // Lines a run before this one left allocated are freed first, so that starting over loses none.
  for (text_line& line : text_buffer) {
    if (line.capacity != 0) text_line_free(&line);
    make_slot_empty(line);
  }
  last_text_line = -1;
  if (input_text_line.capacity != 0) text_line_free(&input_text_line);
  make_slot_empty(input_text_line);
  text_line_alloc(&input_text_line, INPUT_LINE_CAPACITY);
  input_text_line.channel = CHAT_ALL;
  input_text_line.r = input_text_line.g = input_text_line.b = 1.0f;
}

static void close_chat_logs() {
  if (chat_log_file) fclose(chat_log_file);
  if (server_log_file) fclose(server_log_file);
  chat_log_file = server_log_file = nullptr;
  chat_log_unflushed = false;
  rotation_marker_present = -1;
}

void cleanup_text_buffers() {
  if (input_text_line.capacity != 0) text_line_free(&input_text_line);
  for (text_line& line : text_buffer)
    if (line.capacity != 0) text_line_free(&line);
  while (recycled_count > 0) std::free(recycled_texts[--recycled_count].text);
  close_chat_logs();
}

static void format_time(time_t when, char* out, size_t size, const char* format) {
  struct tm local;
  localtime_r(&when, &local);
  if (strftime(out, size, format, &local) == 0 && size > 0) out[0] = '\0';
}

static void format_local_time(char* out, size_t size, const char* format) {
  format_time(text_buffer_clock(), out, size, format);
}

// The stamp's text for the current second, formatted only when the second has changed.
static const char* local_time_stamp(time_stamp& stamp, const char* format) {
  const time_t now = text_buffer_clock();
  if (now != stamp.second) {
    format_time(now, stamp.text, sizeof(stamp.text), format);
    stamp.second = now;
  }
  return stamp.text;
}

// Known channel bytes; anything else from the server must not reach the per-channel tables
// of the views.
static int known_channel(int channel) {
  if ((channel >= CHAT_LOCAL && channel <= CHAT_MODPM) || channel == CHAT_ALL) return channel;
  return CHAT_LOCAL;
}

int find_speech_bubble_speaker(const char* text, int length, char* name_out, int name_size) {
  if (!text || length < 1 || !name_out || name_size < 1) return -1;
  int name_length = 0;
  char name[SPEAKER_NAME_MAX + 1];
  int i = 1;
  for (; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 128) break;
    if (b == '[') continue;
    if (name_length == SPEAKER_NAME_MAX) return -1;
    name[name_length++] = static_cast<char>(b);
  }
  if (i >= length) return -1;
  while (name_length > 0) {
    unsigned char last = static_cast<unsigned char>(name[name_length - 1]);
    if (isalnum(last) || last == '_') break;
    --name_length;
  }
  name[name_length] = '\0';
  snprintf(name_out, static_cast<size_t>(name_size), "%s", name);
  return i;
}

static void show_as_speech_bubble(const char* text, int length) {
  char name[SPEAKER_NAME_MAX + 1];
  int start = find_speech_bubble_speaker(text, length, name, sizeof(name));
  if (start < 0) return;
  std::string words(text + start, static_cast<size_t>(std::min(length - start, SPEECH_BUBBLE_TEXT_MAX)));
  set_bubble_by_actor_name(name, words.c_str());
}

// The oldest lines go, the views are told of each, and the rest moves down (the texts move
// with their slots; nothing is copied).
static void drop_oldest_lines() {
  for (int i = 0; i < TEXT_BUFFER_DROP_LINES; ++i) {
    text_line& line = text_buffer[i];
    if (!line.text) continue;
    line.deleted = 1;
    chat_views_note_line(&line);
    if (recycled_count < TEXT_BUFFER_DROP_LINES && line.capacity != 0) {
      recycled_texts[recycled_count++] = {line.text, line.capacity};
      line.text = nullptr;
      line.length = line.capacity = 0;
    } else {
      text_line_free(&line);
    }
  }
  std::memmove(&text_buffer[0], &text_buffer[TEXT_BUFFER_DROP_LINES],
               sizeof(text_line) * (TEXT_BUFFER_LINES - TEXT_BUFFER_DROP_LINES));
  for (int i = TEXT_BUFFER_LINES - TEXT_BUFFER_DROP_LINES; i < TEXT_BUFFER_LINES; ++i) make_slot_empty(text_buffer[i]);
  last_text_line = TEXT_BUFFER_LINES - TEXT_BUFFER_DROP_LINES;
}

// Appends into a line's text; what does not fit before the last byte is dropped, so the line
// keeps the start of the composed text.
struct line_writer {
  char* out;
  size_t room;  // bytes that may be written before the terminating zero
  size_t length = 0;

  void put(char c) {
    if (length < room) out[length++] = c;
  }
  void append(const char* text, size_t n) {
    n = std::min(n, room - length);
    std::memcpy(out + length, text, n);
    length += n;
  }
  void append(const char* text) { append(text, std::strlen(text)); }
};

// The stored form of a line: its colour byte, the stamp, then the text, with the channel's
// label in numbered-channel lines and the darker colour of channel text where chosen.
static void compose_line(line_writer& out, int colour_index, int channel, uint32_t channel_number, const char* text,
                         int n, const char* stamp) {
  const unsigned char first = n > 0 ? static_cast<unsigned char>(text[0]) : 0;
  const bool coloured = is_colour_byte(first);
  const char colour_byte = static_cast<char>(coloured ? first : COLOUR_BYTE_FIRST + colour_index);
  const int body = coloured ? 1 : 0;
  const bool dark = dark_channeltext == 1 || dark_channeltext == 2;
  const char dark_byte =
      static_cast<char>(dark_channeltext == 2 ? DARK_CHANNEL_COLOUR_BYTE : MEDIUM_CHANNEL_COLOUR_BYTE);

  const char* bracket = channel_number != 0 ? static_cast<const char*>(memchr(text, ']', static_cast<size_t>(n)))
                                            : nullptr;
  if (bracket) {
    const int p = static_cast<int>(bracket - text);
    out.put(colour_byte);
    out.append(stamp);
    if (p > body) out.append(text + body, static_cast<size_t>(p - body));
    out.append(" @ ");
    char number[16];
    if (channel_number >= GUILD_CHANNEL_NUMBER_FIRST)
      std::snprintf(number, sizeof(number), "guild");
    else
      std::snprintf(number, sizeof(number), "%u", channel_number);
    out.append(number);
    if (dark) {
      const int speaker_end = std::min(p + 3, n);
      out.append(text + p, static_cast<size_t>(speaker_end - p));
      out.put(dark_byte);
      int rest = speaker_end;
      if (rest < n && is_colour_byte(static_cast<unsigned char>(text[rest]))) ++rest;
      out.append(text + rest, static_cast<size_t>(n - rest));
    } else {
      out.append(text + p, static_cast<size_t>(n - p));
    }
    return;
  }

  if (coloured && first == LOCAL_CHAT_COLOUR_BYTE && channel == CHAT_LOCAL && dark) {
    int q = -1;
    for (int i = 0; i + 1 < n; ++i)
      if (text[i] == ':' && text[i + 1] == ' ') {
        q = i;
        break;
      }
    if (q >= 0 && q < n - 3) {
      // The byte after ": " is the colour the server gives the spoken words; it goes, so the
      // whole line takes the dark colour.
      out.put(dark_byte);
      out.append(stamp);
      out.append(text + 1, static_cast<size_t>(q + 1));
      out.append(text + q + 3, static_cast<size_t>(n - q - 3));
      return;
    }
  }

  out.put(colour_byte);
  out.append(stamp);
  out.append(text + body, static_cast<size_t>(n - body));
}

void add_coloured_text_line(int colour_index, int channel, const char* text, int length) {
  if (!text) return;
  channel = known_channel(channel);
  if (length < 0) length = static_cast<int>(strlen(text));
  colour_index = std::clamp(colour_index, 0, COLOUR_BYTE_LAST - COLOUR_BYTE_FIRST);

  if (channel == CHAT_LOCAL && view_text_as_overtext && length > 0 &&
      static_cast<unsigned char>(text[0]) == LOCAL_CHAT_COLOUR_BYTE)
    show_as_speech_bubble(text, length);

  last_text_line_time = loop_time_ms;
  if (++last_text_line >= TEXT_BUFFER_LINES) drop_oldest_lines();
  text_line& line = text_buffer[last_text_line];

  const char* stamp = show_timestamp ? local_time_stamp(line_stamp, "[%H:%M:%S] ") : "";
  const uint32_t channel_number = joined_channel_number(channel);
  long size = length + length / 60 + 18;
  if (show_timestamp) size += 12;
  if (channel_number != 0) size += 20;
  size = std::min<long>(size, TEXT_LINE_MAX_CAPACITY);

  if (!line.text && recycled_count > 0) {
    const recycled_text& reused = recycled_texts[--recycled_count];
    line.text = reused.text;
    line.capacity = reused.capacity;
    line.length = 0;
  }
  if (line.text) {
    text_line_reserve(&line, static_cast<int>(size));
  } else {
    text_line_alloc(&line, static_cast<int>(size));
  }
  if (!line.text) return;

  line_writer out{line.text, static_cast<size_t>(line.capacity - 1)};
  compose_line(out, colour_index, channel, channel_number, text, length, stamp);
  line.text[out.length] = '\0';
  line.length = static_cast<uint16_t>(out.length);
  line.channel = static_cast<uint8_t>(channel);
  line.channel_number = channel_number;
  line.wrap_width = 0;
  line.wrap_zoom = 0.0f;
  line.wrapped_lines = 0;
  line.deleted = 0;

  colour_channel_line(&line);
  chat_views_note_line(&line);
  chat_log_write(channel, line.text, line.length);
}

void add_text_line(int channel, const char* text, int length) { add_coloured_text_line(6, channel, text, length); }

void clear_text_buffer() {
  for (text_line& line : text_buffer) {
    // Lines whose text was empty keep their allocation for the next lines.
    if (!line.deleted && line.text && line.text[0] != '\0' && line.capacity != 0) text_line_free(&line);
    line.deleted = 1;
  }
  last_text_line = -1;
  last_text_line_time = loop_time_ms;
  reset_console_view();
  if (windowed_chat == 2) reset_chat_window_counts();
}

int find_game_chat_start(int* line, int* offset, int channel_filter, int width) {
  if (loop_time_ms - last_text_line_time >= GAME_CHAT_FADE_MS) {
    decrement_chat_lines_shown();
    last_text_line_time = loop_time_ms;
  }
  const int shown = get_chat_lines_shown();
  if (shown <= 0) return 0;
  const int total = get_total_console_lines();
  locate_display_start(total, total - shown, channel_filter, line, offset, FONT_CATEGORY_CHAT, 1.0f, width);
  return 1;
}

static bool takes_part_in_view(const text_line& line, int channel_filter) {
  if (channel_filter == CHAT_ALL || line.channel == CHAT_MODPM) return true;
  const int effective = effective_tab_channel(line.channel);
  return effective == channel_filter || effective == CHAT_ALL;
}

void locate_display_start(int total, int skip, int channel_filter, int* line_out, int* offset_out,
                          int font_category, float zoom, int width) {
  int dummy_line, dummy_offset;
  int& result_line = line_out ? *line_out : dummy_line;
  int& result_offset = offset_out ? *offset_out : dummy_offset;
  result_line = 0;
  result_offset = 0;
  const int wanted = total - skip;
  int count = 0;
  for (int i = std::min(last_text_line, TEXT_BUFFER_LINES - 1); i >= 0; --i) {
    text_line& line = text_buffer[i];
    if (!takes_part_in_view(line, channel_filter)) continue;
    if (!line.text) return;
    text_line_rewrap(&line, font_category, width, nullptr, zoom);
    for (int j = line.length - 1; j >= 0; --j) {
      if (line.text[j] != '\n' && line.text[j] != '\r') continue;
      if (++count == wanted) {
        result_line = i;
        result_offset = j + 1;
        return;
      }
    }
    if (++count == wanted) {
      result_line = i;
      result_offset = 0;
      return;
    }
  }
}

int chat_log_rotation_enabled() {
  if (rotation_marker_present < 0) rotation_marker_present = exists_in_config_dir("rotate_chat_log_enabled") == 1;
  return rotation_marker_present;
}

// Log names: monthly files while the rotation marker exists in the per-server folder.
static void chat_log_names(std::string& chat_name, std::string& server_name) {
  if (chat_log_rotation_enabled()) {
    char month[16];
    format_local_time(month, sizeof(month), "%Y%m");
    chat_name = std::string("chat_log_") + month + ".txt";
    server_name = std::string("srv_log_") + month + ".txt";
  } else {
    chat_name = "chat_log.txt";
    server_name = "srv_log.txt";
  }
}

// The files are flushed within CHAT_LOG_FLUSH_MS of the first line written since the last flush.
static void note_unflushed_log() {
  if (chat_log_unflushed) return;
  chat_log_unflushed = true;
  chat_log_unflushed_since = loop_time_ms;
}

static void flush_chat_logs() {
  if (chat_log_file) fflush(chat_log_file);
  if (server_log_file) fflush(server_log_file);
  chat_log_unflushed = false;
}

void flush_chat_logs_when_due() {
  if (chat_log_unflushed && loop_time_ms - chat_log_unflushed_since >= CHAT_LOG_FLUSH_MS) flush_chat_logs();
}

// A newly opened log collects its lines in its own buffer, larger than stdio's default.
static FILE* open_log_file(const std::string& name, char* buffer) {
  FILE* f = fopen_in_config_dir(name.c_str(), "a");
  if (f) setvbuf(f, buffer, _IOFBF, CHAT_LOG_BUFFER_SIZE);
  return f;
}

// "<text> (<time-zone name>)" followed by the line end.
static void write_zoned_stamp(FILE* f, const char* format, const char* line_end) {
  char when[128], zone[64];
  format_local_time(when, sizeof(when), format);
  format_local_time(zone, sizeof(zone), "%Z");
  fprintf(f, "%s (%s)%s", when, zone, line_end);
  note_unflushed_log();
}

void open_chat_logs() {
  std::string chat_name, server_name;
  chat_log_names(chat_name, server_name);
  if (!chat_log_file) chat_log_file = open_log_file(chat_name, chat_log_buffer);
  if ((log_chat == 2 || log_chat == 3) && !server_log_file) server_log_file = open_log_file(server_name, server_log_buffer);
  // The option changes before the line is added: the line itself passes through the log.
  if (!chat_log_file) {
    log_chat = 0;
    add_coloured_text_line(14, CHAT_SERVER, "Unable to open log file to write. We will NOT be recording anything.",
                           -1);
  } else if ((log_chat == 2 || log_chat == 3) && !server_log_file) {
    log_chat = 2;
    add_coloured_text_line(
        14, CHAT_SERVER,
        "Unable to open server log file to write. We will fall back to recording everything in chat_log.txt.", -1);
  } else {
    write_zoned_stamp(chat_log_file, "\n\nLog started at %Y-%m-%d %H:%M:%S localtime", "\n\n");
  }
}

// Writes bytes without soft breaks and colour bytes, in pieces of at most 1024 bytes.
static void write_log_text(FILE* f, const char* text, int length) {
  char piece[LOG_PIECE_MAX];
  size_t used = 0;
  for (int i = 0; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\r' || is_colour_byte(b)) continue;
    piece[used++] = static_cast<char>(b);
    if (used == sizeof(piece)) {
      fwrite(piece, 1, used, f);
      used = 0;
    }
  }
  if (used) fwrite(piece, 1, used, f);
  fputc('\n', f);
  note_unflushed_log();
}

void chat_log_write(int channel, const char* text, int length) {
  if (!text) return;
  if (length < 0) length = static_cast<int>(strlen(text));
  check_sound_warnings(text, length);
  if (log_chat == 0 || (channel == CHAT_SERVER && log_chat == 1)) return;
  if (!chat_log_file) open_chat_logs();
  if (!chat_log_file) return;
  FILE* target = channel == CHAT_SERVER && log_chat == 3 && server_log_file ? server_log_file : chat_log_file;

  int start = 0;
  const char* prefix = "";
  if (!show_timestamp) {
    prefix = local_time_stamp(log_stamp, "[%Y-%m-%d %H:%M:%S] ");
  } else {
    // The line carries its own "[%H:%M:%S]" behind its colour bytes: the date goes in front.
    int s = 0;
    while (s < length && is_colour_byte(static_cast<unsigned char>(text[s]))) ++s;
    if (s + 9 < length && text[s] == '[' && text[s + 9] == ']') {
      prefix = local_time_stamp(log_date_stamp, "[%Y-%m-%d ");
      start = s + 1;
    }
  }
  fputs(prefix, target);
  write_log_text(target, text + start, length - start);
}

void write_hourly_log_stamp() {
  if (log_chat == 0) return;
  if (!chat_log_file) {
    open_chat_logs();
    return;
  }
  write_zoned_stamp(chat_log_file, "Hourly time-stamp: log continued at %Y-%m-%d %H:%M:%S localtime", "\n");
}
