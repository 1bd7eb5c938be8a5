#include "world/missiles.h"

void load_missile_definitions() {}

void turn_actor_aim_bones(actor_record* actor) { (void)actor; }
