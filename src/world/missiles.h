// Missiles.
#pragma once

void load_missile_definitions();
