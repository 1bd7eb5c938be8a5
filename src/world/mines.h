// Mine types.
#pragma once

void load_mine_types_xml();

#include <cstdint>

// GET_NEW_MINE, REMOVE_MINE and GET_MINES_LIST (count u8, then count entries
// {x u16, y u16, mine id u8, mine type u8}).
void add_ground_mine(int x, int y, int mine_id, int mine_type);
void remove_ground_mine(int mine_id);
void add_ground_mines_from_list(const uint8_t* payload);
// A map change: every mine slot becomes empty (the mine objects go with the map's objects).
void reset_ground_mines();
