// Chat channels and the chat window.
#pragma once

extern int windowed_chat;  // the `windowed_chat` option: 0 old behaviour, 1 tabbed, 2 chat window

void init_chat_window_channels();
void open_chat_window();
void read_chan_names();
void cleanup_chan_names();
