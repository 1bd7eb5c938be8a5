#include "windows/spells.h"

int spell_window_start_mini = 0;

void read_spells_definitions() {}
