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

// The quest id the server announced for the next NPC message, kept until that message comes
// or the connection starts again.
void set_next_npc_message_quest(int quest_id);
bool next_npc_message_is_quest();
int next_npc_message_quest();
void forget_next_npc_message_quest();
