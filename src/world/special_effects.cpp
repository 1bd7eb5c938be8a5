#include "world/special_effects.h"

// The special effects come with their own code.
void handle_send_special_effect(int, int, int, int) {}
// No special-effect slots exist yet, so none is bound to an actor.
void release_special_effects_of_actor(int actor_id) { (void)actor_id; }

void update_and_draw_special_effects(int) {}
