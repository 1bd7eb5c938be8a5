#include "actors/actor_defs.h"

actor_definition actors_defs[MAX_ACTOR_DEFS];
attachment_def attachment_defs[MAX_ACTOR_DEFS][MAX_ACTOR_DEFS];

void clear_actor_definitions() {}
void load_actor_definitions() {}
void load_emote_definitions() {}
void free_emotes() {}
void free_actor_defs() {}

// Until the definitions carry their own value every type shares one of a grown person's
// proportions: standing, 1.5 times it puts the camera's target at eye level.
float actor_type_camera_height(int actor_type) {
  (void)actor_type;
  return 1.0f;
}
