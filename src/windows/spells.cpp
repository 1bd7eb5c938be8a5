#include "windows/spells.h"

void read_spells_definitions() {}
