// Missiles.
#pragma once

void load_missile_definitions();

// The server's aim and fire messages; points are world coordinates.
void missiles_aim_at_b(int actor_id, int target_id);
void missiles_aim_at_xyz(int actor_id, const float point[3]);
void missiles_fire_a_to_b(int actor_id, int target_id);
void missiles_fire_a_to_xyz(int actor_id, const float point[3]);
void missiles_fire_xyz_to_b(const float point[3], int target_id);
