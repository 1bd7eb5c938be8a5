#include "core/misc.h"

void build_glow_table() {}
