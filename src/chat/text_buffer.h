// The shared chat and console text buffer of 5000 lines. Lines are logged at debug level and
// not kept yet.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int log_chat;
extern int rotate_chat_log;

void init_text_buffer();
// Appends one line; a length of -1 means the whole NUL-terminated text.
void add_coloured_text_line(int colour_index, int channel, const char* text, int length);
// Writes a time-stamped line to the chat log, or to the server log for channel 3.
void chat_log_write(int channel, const char* text, int length);
void cleanup_text_buffers();
