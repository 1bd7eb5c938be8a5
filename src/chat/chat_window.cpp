#include "chat/chat_window.h"

int enable_chat_show_hide = 0;
int max_chat_lines = 10;
int local_chat_separate = 0;
int guild_chat_separate = 1;
int server_chat_separate = 0;
int mod_chat_separate = 0;
int show_timestamp = 0;
int dark_channeltext = 0;

int windowed_chat = 1;

void init_chat_window_channels() {}
void open_chat_window() {}
void read_chan_names() {}
void cleanup_chan_names() {}
