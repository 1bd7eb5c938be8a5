// Ground bags: the bags of items lying on the map and the window that shows one.
#pragma once

// The ground-bag window's item grid; kept between runs by the client state.
struct ground_bag_grid_size {
  int rows;  // 10 at start
  int cols;  // 5 at start
};
extern ground_bag_grid_size ground_bag_grid;

#include <cstdint>

// HERE_YOUR_GROUND_ITEMS: count u8, then count entries {image id u16, quantity u32,
// position u8} (checked by the dispatcher); fills and shows the ground-items window.
void show_ground_items(const uint8_t* payload);
// GET_NEW_GROUND_ITEM: one entry {image id u16, quantity u32, position u8}.
void add_ground_item(const uint8_t* entry);
void remove_ground_item(int position);
// CLOSE_BAG: hides the window and empties its slots.
void hide_ground_items_window();
// Tells the server the bag is closed (CLOSE_GROUND_BAG) and hides the window, keeping its
// slots and its hide-all mark (the hide-all toggle).
void close_ground_items_window();
// GET_NEW_BAG and DESTROY_BAG.
void add_ground_bag(int x, int y, int bag_id);
void remove_ground_bag(int bag_id);
// GET_BAGS_LIST: count u8, then count entries {x u16, y u16, bag id u8}.
void add_ground_bags_from_list(const uint8_t* payload);
// A map change: every bag slot becomes empty (the bag objects go with the map's objects).
void reset_ground_bags();
// After a log-in: reopens the bag under you when the window is shown, else closes it.
void reopen_bag_under_you();

// Asks for the nearest bag strictly closer than distance cells to the cell: 1 when one was
// found. Opening the bag drawn with a 3D object comes with the ground-bags code.
int open_nearest_bag_near_tile(int x, int y, float distance);
void open_bag_by_object_id(int object_id);

// With the ground-items window open, picks up everything from the bag on that tile; otherwise
// opens that bag and arms the automatic get-all.
void get_all_from_bag_at_tile(int x, int y);
