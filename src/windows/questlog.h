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

#include <cstdint>

// Reads the quest list and log of the character after log-in.
void load_questlog();
// NPC text that becomes a quest-log entry.
void add_questlog_line(const char* text, int length);
// NEXT_NPC_MESSAGE_IS_QUEST: the next NPC text belongs to this quest.
void set_next_quest_entry_id(int quest_id);
// True while a quest entry is awaited.
bool waiting_for_questlog_entry();
// When a connection is made.
void clear_waiting_for_questlog_entry();
// HERE_IS_QUEST_ID: the title of the quest asked for (at most 254 bytes, up to a NUL).
void set_quest_title(const char* text, int length);
// QUEST_FINISHED.
void set_quest_finished(int quest_id);
