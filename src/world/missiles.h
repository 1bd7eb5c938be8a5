// Missiles.
#pragma once

struct actor_record;

void load_missile_definitions();
// Turns the actor's aiming bone towards its aim angles over time. The aiming state arrives
// with the missiles; until then no actor aims and nothing turns.
void turn_actor_aim_bones(actor_record* actor);
