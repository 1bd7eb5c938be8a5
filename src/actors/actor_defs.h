// Actor definitions from "actor_defs/actor_defs.xml" and the emotes.
#pragma once

void clear_actor_definitions();
void load_actor_definitions();
void load_emote_definitions();
void free_emotes();
void free_actor_defs();
