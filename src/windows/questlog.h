// The quest log.
#pragma once

void unload_questlog();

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
