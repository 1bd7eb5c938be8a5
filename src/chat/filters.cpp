#include "chat/filters.h"

int emote_filter = 1;
int summoning_filter = 0;
int mixed_message_filter = 0;
int use_global_ignores = 1;
int save_ignores = 1;
int use_global_filters = 1;
int caps_filter = 1;

void read_ignore_files() {}
void read_filter_files() {}
