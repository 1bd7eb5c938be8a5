// Mines: the traps the server places on walkable cells, shown as 3D objects, one object file
// per mine type. The types come from "mines.xml" at start-up and last until exit; the placed
// mines live from their message until their removal or the next map change. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MAX_MINE_TYPES = 30;
constexpr int MAX_GROUND_MINES = 200;
// Object file names are kept to this many characters.
constexpr int MINE_FILE_NAME_CHARS = 49;

struct mine_type {
  int id;
  char file[MINE_FILE_NAME_CHARS + 1];
};
struct ground_mine {
  int x, y;  // cells
  int type;
  int object_id;  // -1: empty slot
};

// Per run: the types in file order.
extern mine_type mine_types[MAX_MINE_TYPES];
extern int mine_type_count;
// Per map: the placed mines by the server's mine id.
extern ground_mine ground_mines[MAX_GROUND_MINES];

// Reads the mine types from "mines.xml" (its includes through the confined loader); every
// fault is logged, and a missing file leaves no types.
void load_mine_types_xml();
// The object file of the first type with that id and a name; "" (logged) when none.
const char* mine_object_file(int type_id);

// GET_NEW_MINE, REMOVE_MINE and GET_MINES_LIST (count u8, then count entries
// {x u16, y u16, mine id u8, mine type u8}; only the length bytes the dispatcher checked are
// read).
void add_ground_mine(int x, int y, int mine_id, int mine_type);
void remove_ground_mine(int mine_id);
void add_ground_mines_from_list(const uint8_t* payload, size_t length);
// A map change: every mine slot becomes empty (the mine objects go with the map's objects).
void reset_ground_mines();
