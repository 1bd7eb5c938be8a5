// Actor definitions from "actor_defs/actor_defs.xml" and the emotes.
#pragma once

void clear_actor_definitions();
void load_actor_definitions();
void load_emote_definitions();
void free_emotes();
void free_actor_defs();

// The height of an actor type's eyes over its feet, for a scale of 1, in world units; the
// first-person and extended cameras aim there.
float actor_type_camera_height(int actor_type);
