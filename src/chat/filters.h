// Word filters and ignore lists.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int emote_filter;
extern int summoning_filter;
extern int mixed_message_filter;
extern int use_global_ignores;
extern int save_ignores;
extern int use_global_filters;
extern int caps_filter;

void read_ignore_files();
void read_filter_files();

// Forgets the copy of the last storage listing, so that "sto" asks the server again; on every
// connection.
void forget_storage_listing();

// Runs the word filters over the line (changed in place, within buffer_size bytes) and
// returns its new length.
int apply_word_filters(char* text, int length, int buffer_size);
