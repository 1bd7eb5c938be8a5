#include "windows/questlog.h"

void unload_questlog() {}

// Per connection: the quest whose entry the next NPC text is; 0xFFFF none.
static int pending_quest_id = 0xFFFF;

// The quest list and log come with the quest-log issue; until then only the awaited entry is
// kept, which the dispatcher's text handling asks about.
void load_questlog() {}
void add_questlog_line(const char*, int) { pending_quest_id = 0xFFFF; }
void set_next_quest_entry_id(int quest_id) { pending_quest_id = quest_id; }
bool waiting_for_questlog_entry() { return pending_quest_id != 0xFFFF; }
void clear_waiting_for_questlog_entry() { pending_quest_id = 0xFFFF; }
void set_quest_title(const char*, int) {}
void set_quest_finished(int) {}
