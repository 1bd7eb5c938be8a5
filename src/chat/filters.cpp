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

// The storage listing is kept once server text handling hands it over; until then no copy
// exists to forget.
void forget_storage_listing() {}

// The filter table comes with the word-filter issue; until then a line passes unchanged.
int apply_word_filters(char*, int length, int) { return length; }
