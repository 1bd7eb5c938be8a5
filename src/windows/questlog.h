// The quest log.
#pragma once

void unload_questlog();

// The quest log's three switches in a client-state section: "no_auto_open",
// "hide_completed" and "list_left_of_entries"; a missing key keeps the current value.
void save_quest_log_options(const char* section);
void load_quest_log_options(const char* section);
// The same switches as bits 0, 1 and 2 for the binary client state.
unsigned int get_quest_log_option_bits();
void set_quest_log_option_bits(unsigned int bits);
