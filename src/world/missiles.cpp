#include "world/missiles.h"

void load_missile_definitions() {}
