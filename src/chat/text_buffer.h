// The shared chat and console text buffer: 5000 lines, oldest first, into which every line
// the player reads (server chat, server notices, the client's own messages) goes through
// add_coloured_text_line; the console, the chat over the game window and the chat window are
// views over it that filter by channel. Every added line is also written to the chat log
// ("chat_log.txt") or, for the server channel, the server log ("srv_log.txt"), monthly files
// when "rotate_chat_log_enabled" exists in the per-server folder. Main thread only; no lock.
// This header needs no window or GL.
#pragma once

#include <cstdint>
#include <ctime>

#include "chat/text_line.h"

constexpr int TEXT_BUFFER_LINES = 5000;
// Lines dropped at once when a line arrives with every slot in use.
constexpr int TEXT_BUFFER_DROP_LINES = 100;
// The input line: 160 typed characters and the terminating zero.
constexpr int INPUT_LINE_CAPACITY = 161;
// Time without a new line after which the chat over the game window drops a line.
constexpr uint32_t GAME_CHAT_FADE_MS = 4000;
// The longest a logged line waits before it is flushed to its file, main-loop ms: half the
// second within which a logged line must be on disk, the other half left for a slow pass.
constexpr uint32_t CHAT_LOG_FLUSH_MS = 500;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int log_chat;  // 0 off, 1 chat only, 2 server messages too, 3 server to "srv_log.txt"
extern int rotate_chat_log;

extern text_line text_buffer[TEXT_BUFFER_LINES];
extern int last_text_line;  // index of the newest line; -1 when empty
extern text_line input_text_line;
extern uint32_t last_text_line_time;  // loop_time_ms of the last added line or clearing

// The local wall clock of time stamps and log names; tests put a fixed one in.
extern time_t (*text_buffer_clock)();

// At start-up, before any line: every slot empty, the input line ready.
void init_text_buffer();
// At exit: frees every text and closes the chat logs.
void cleanup_text_buffers();

// Appends a line in colour 127 + colour_index (unless the text begins with a colour byte,
// which is kept); length -1 means the whole zero-terminated text. The text is copied; the
// new line is the newest when this returns. A channel byte that names no channel is taken
// as local chat.
void add_coloured_text_line(int colour_index, int channel, const char* text, int length);
// The same in colour 6.
void add_text_line(int channel, const char* text, int length);
// Empties the buffer (console "cls") and resets the views' counts.
void clear_text_buffer();

// Where the chat drawn over the game window begins: 0 when no line is shown, else 1 with
// line and offset. Lines fade one every 4 s without new text.
int find_game_chat_start(int* line, int* offset, int channel_filter, int width);
// The line and byte offset from which a view shows its last total - skip wrapped lines,
// wrapping each line it passes for the view's font, zoom and width. Line 0, offset 0 when the
// buffer does not hold that many.
void locate_display_start(int total, int skip, int channel_filter, int* line, int* offset, int font_category,
                          float zoom, int width);

// For a local chat line (colour byte 133, the speaker's name, the words): the offset at
// which the spoken part begins and the name in name_out; -1 when the line names no speaker
// (no byte of 128 or above after the name, or a name over 127 bytes).
int find_speech_bubble_speaker(const char* text, int length, char* name_out, int name_size);

// 1 when "rotate_chat_log_enabled" was in the per-server folder when first asked this run:
// the logs are then named by year and month. A change takes effect at the next start.
int chat_log_rotation_enabled();
// Opens the chat log and, when server messages are logged, the server log (appending).
void open_chat_logs();
// Logs one buffered line, time-stamped, without colour bytes and soft breaks. The line waits
// in the file's buffer for the next flush, never longer than CHAT_LOG_FLUSH_MS of main-loop
// time (see flush_chat_logs_when_due) and at the latest until exit.
void chat_log_write(int channel, const char* text, int length);
// Once a main-loop pass: flushes the logs when a line written has waited CHAT_LOG_FLUSH_MS
// (by loop_time_ms). The pass's disk work is then one write of what the logs collected.
void flush_chat_logs_when_due();
// The hourly "log continued" line, at each full game hour.
void write_hourly_log_stamp();
