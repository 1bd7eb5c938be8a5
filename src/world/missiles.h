// Missiles.
#pragma once

#include <cstdint>

struct actor_record;

// One missile in flight, as the effects follow it.
struct missile_record {
  int32_t type;         // index into the missile types
  int32_t shot_kind;    // 0 missed, 1 hit, 2 critical
  float position[3];    // world
  float direction[3];   // unit vector
  float trace_length;   // of the missile type
  float speed;          // of the missile type, units per second
  float covered;        // distance flown
  float remaining;      // distance left to the end point, negative once past it
};
constexpr int MAX_MISSILES = 1024;
// The missiles in flight and one of them (null outside 0 .. count - 1). The flight comes
// with the missiles code; until then none flies.
int missile_count();
const missile_record* missile_at(int index);

void load_missile_definitions();
// Turns the actor's aiming bone towards its aim angles over time. The aiming state arrives
// with the missiles; until then no actor aims and nothing turns.
void turn_actor_aim_bones(actor_record* actor);

// The server's aim and fire messages; points are world coordinates.
void missiles_aim_at_b(int actor_id, int target_id);
void missiles_aim_at_xyz(int actor_id, const float point[3]);
void missiles_fire_a_to_b(int actor_id, int target_id);
void missiles_fire_a_to_xyz(int actor_id, const float point[3]);
void missiles_fire_xyz_to_b(const float point[3], int target_id);

// The missiles' flight and their traces; they come with the missiles code.
void advance_missiles();
void render_missile_traces();
// A map change: forgets every flying missile and every stuck one.
void reset_missiles();

// The actor's range actions (the aimed shots it has queued, oldest first) lose their done
// entries (states 1 and 3) at the head; the rest keeps its order.
void drop_done_range_actions(actor_record* actor);
// The turn (degrees, a multiple of 45) that faces the actor towards the point, with the aim
// angles of its aiming bone (radians) in *horizontal and *vertical.
float aim_angles_towards_point(float* horizontal, float* vertical, actor_record* actor, const float point[3]);
// Fires the actor's missile towards the point with the shot kind (0 missed, 1 hit, 2
// critical).
void launch_actor_missile(actor_record* actor, const float point[3], int shot_kind);
