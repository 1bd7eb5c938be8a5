// Missiles.
#pragma once

struct actor_record;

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
