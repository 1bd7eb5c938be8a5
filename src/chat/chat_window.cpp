#include "chat/chat_window.h"

int windowed_chat = 1;

void init_chat_window_channels() {}
void open_chat_window() {}
void read_chan_names() {}
void cleanup_chan_names() {}
