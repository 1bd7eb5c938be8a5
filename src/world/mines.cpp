#include "world/mines.h"

void load_mine_types_xml() {}
