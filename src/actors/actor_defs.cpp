#include "actors/actor_defs.h"

void clear_actor_definitions() {}
void load_actor_definitions() {}
void load_emote_definitions() {}
void free_emotes() {}
void free_actor_defs() {}
