#include "world/missiles.h"

#include <cstring>

#include "actors/actors.h"

void load_missile_definitions() {}

void turn_actor_aim_bones(actor_record* actor) { (void)actor; }

// Missiles and range actions come with the missiles code.
void missiles_aim_at_b(int, int) {}
void missiles_aim_at_xyz(int, const float[3]) {}
void missiles_fire_a_to_b(int, int) {}
void missiles_fire_a_to_xyz(int, const float[3]) {}
void missiles_fire_xyz_to_b(const float[3], int) {}

void advance_missiles() {}
int missile_count() { return 0; }
const missile_record* missile_at(int) { return nullptr; }
void render_missile_traces() {}
void reset_missiles() {}

void drop_done_range_actions(actor_record* actor) {
  if (!actor) return;
  int count = actor->range_action_count < MAX_RANGE_ACTIONS ? actor->range_action_count : MAX_RANGE_ACTIONS;
  int done = 0;
  while (done < count && (actor->range_actions[done].state == 1 || actor->range_actions[done].state == 3)) ++done;
  if (done == 0) return;
  memmove(actor->range_actions, actor->range_actions + done, sizeof(range_action) * static_cast<size_t>(count - done));
  actor->range_action_count = count - done;
}

// The aim angles and the missiles' flight come with the missiles code: until then an actor
// aims straight ahead and a shot flies nowhere.
float aim_angles_towards_point(float* horizontal, float* vertical, actor_record*, const float[3]) {
  if (horizontal) *horizontal = 0.0f;
  if (vertical) *vertical = 0.0f;
  return 0.0f;
}

void launch_actor_missile(actor_record*, const float[3], int) {}
