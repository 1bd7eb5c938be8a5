// Chat channels and the chat window.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int enable_chat_show_hide;
extern int max_chat_lines;
constexpr int MIN_CHAT_LINES = 1;
constexpr int MAX_CHAT_LINES = 100;
extern int local_chat_separate;
extern int guild_chat_separate;
extern int server_chat_separate;
extern int mod_chat_separate;
extern int show_timestamp;
extern int dark_channeltext;

extern int windowed_chat;  // the `windowed_chat` option: 0 old behaviour, 1 tabbed, 2 chat window

void init_chat_window_channels();
void open_chat_window();
void read_chan_names();
void cleanup_chan_names();
