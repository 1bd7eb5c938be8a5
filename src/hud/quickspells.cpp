#include "hud/quickspells.h"

// The quick-spells bar comes with its own issue.
void load_quickspells() {}
