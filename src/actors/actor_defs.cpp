#include "actors/actor_defs.h"

actor_definition actors_defs[MAX_ACTOR_DEFS];
attachment_def attachment_defs[MAX_ACTOR_DEFS][MAX_ACTOR_DEFS];

void clear_actor_definitions() {}
void load_actor_definitions() {}
void load_emote_definitions() {}
void free_emotes() {}
void free_actor_defs() {}
