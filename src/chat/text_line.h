// One line of text as the chat, the console, the input line, text boxes and popups keep it:
// an owned, zero-terminated byte text with colour bytes (127-154), hard breaks ("\n") and the
// soft breaks ("\r") that wrapping inserts, plus the channel it belongs to and what the last
// wrap found. The operations below allocate, grow, set, insert into and re-wrap one line.
// This header needs no window or GL; only re-wrapping and pasting ask the text drawer about
// glyphs. Main thread only, like every view of these lines.
#pragma once

#include <cstdint>

// `chat_channel` values: the channel byte of a line.
enum chat_channel : uint8_t {
  CHAT_LOCAL = 0,
  CHAT_PERSONAL = 1,
  CHAT_GUILD = 2,
  CHAT_SERVER = 3,  // also every message of the client itself
  CHAT_MOD = 4,
  CHAT_CHANNEL1 = 5,  // the three joinable numbered-channel slots
  CHAT_CHANNEL2 = 6,
  CHAT_CHANNEL3 = 7,
  CHAT_MODPM = 8,   // moderator private messages, shown in every view
  CHAT_NONE = 254,  // an empty buffer slot
  CHAT_ALL = 255,   // the input line; as a view filter: every channel
};

// Numbered channels from this number on are guild channels, labelled "guild".
constexpr uint32_t GUILD_CHANNEL_NUMBER_FIRST = 1000000000u;
// The capacity is 16 bits wide: no line holds more than this many bytes.
constexpr int TEXT_LINE_MAX_CAPACITY = 65535;

struct text_line {
  uint8_t channel;          // a chat_channel
  uint32_t channel_number;  // the joined number for lines of slots 5-7, else 0
  uint16_t length;          // bytes before the terminating zero
  uint16_t capacity;        // bytes allocated for text; 0 = no text
  char* text;               // owned; malloc'd
  uint16_t wrap_width;      // pixels of the last wrap; 0 = not wrapped yet
  float wrap_zoom;          // zoom of the last wrap
  // Lines after the last wrap. Wider than a byte: a long server text wrapped narrow can
  // need more than 255 lines, and a wrapped-around count would throw views' totals off.
  uint16_t wrapped_lines;
  uint8_t deleted;    // 1: being or already removed; views skip it, wrapping leaves it alone
  float widest_line;  // pixels of the widest wrapped line at the last wrap
  float r, g, b;      // colour of the whole line for text widgets; -1, -1, -1 = none
};

// Gives the line a zeroed text of capacity bytes (no text when capacity <= 0) and length 0.
// An earlier text of the line is freed. Capacities above TEXT_LINE_MAX_CAPACITY are cut to it.
void text_line_alloc(text_line* line, int capacity);
// Frees the line's text; length and capacity become 0.
void text_line_free(text_line* line);
// Makes room for size bytes: nothing when size < capacity; otherwise the capacity doubles
// (size + 1 from 0) until it is at least size, never past TEXT_LINE_MAX_CAPACITY. The text
// is kept.
void text_line_reserve(text_line* line, int size);
// Copies the text in, cut to capacity - 1 bytes; null or empty empties the line. A line
// without capacity is left alone.
void text_line_set(text_line* line, const char* text);
// Inserts ch at pos: 1, or 0 when pos < 0, pos > length or pos >= capacity. A full line
// loses its last byte.
int text_line_insert_char(text_line* line, char ch, int pos);
// Inserts the bytes of text that the current font can show, and line feeds (as blanks), at
// pos, as many as fit; returns how many were inserted (0 for a bad pos, no text or no room).
int text_line_insert_text(text_line* line, const char* text, int pos);
// Re-inserts the soft breaks for width and zoom in the font category and returns the
// wrapped line count; the cursor, when given, moves with its character. Called again with
// the same width and zoom it returns the kept count without work. A null, empty or deleted
// line gives 0.
int text_line_rewrap(text_line* line, int font_category, int width, int* cursor, float zoom);
