#include "windows/questlog.h"

void unload_questlog() {}

// Per connection: -1 when no quest was announced.
static int announced_quest_id = -1;

void set_next_npc_message_quest(int quest_id) { announced_quest_id = quest_id; }
bool next_npc_message_is_quest() { return announced_quest_id >= 0; }
int next_npc_message_quest() { return announced_quest_id; }
void forget_next_npc_message_quest() { announced_quest_id = -1; }
