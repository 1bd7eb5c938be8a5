#include "world/mines.h"

void load_mine_types_xml() {}

// The mine table comes with the mines code.
void add_ground_mine(int, int, int, int) {}
void remove_ground_mine(int) {}
void add_ground_mines_from_list(const uint8_t*) {}
void reset_ground_mines() {}
