// The quest log.
#pragma once

void unload_questlog();

// The quest id the server announced for the next NPC message, kept until that message comes
// or the connection starts again.
void set_next_npc_message_quest(int quest_id);
bool next_npc_message_is_quest();
int next_npc_message_quest();
void forget_next_npc_message_quest();
