// Ground bags: the bags of items the server lays on walkable cells, each shown as a 3D bag
// that lies the same way on every client, with a shimmer and a sound as it lands or goes; and
// the contents of the one bag the player has opened, which the ground-items window
// (ground_items_window.cpp) shows and acts on. Main thread only; your actor's cell is read
// under the actor registry's lock, taken briefly.
#pragma once

#include <cstddef>
#include <cstdint>

// The ground-bag window's item grid; kept between runs by the client state.
struct ground_bag_grid_size {
  int rows;  // 10 at start
  int cols;  // 5 at start
};
extern ground_bag_grid_size ground_bag_grid;

// The server's bag ids index the table: 0 to 199.
constexpr int MAX_GROUND_BAGS = 200;
// Items of one bag: positions 0 to 49.
constexpr int MAX_GROUND_ITEMS = 50;
// The unique id ground items carry: none.
constexpr uint16_t GROUND_ITEM_NO_UNIQUE_ID = 0xFFFF;
// A take-all asked for a bag that was not open yet takes the items that arrive this soon.
constexpr uint32_t AUTO_TAKE_WINDOW_MS = 999;

struct ground_bag {
  int x, y;       // cells
  int object_id;  // the bag's 3D object, -1 when the slot is empty
};
struct ground_item {
  int position;
  int image_id;
  int quantity;  // 0: empty slot
  uint16_t unique_id;
};

// Per map: the bags lying on it.
extern ground_bag ground_bags[MAX_GROUND_BAGS];
// Per opened bag: its items.
extern ground_item ground_items[MAX_GROUND_ITEMS];

// The clock of the auto-take: SDL ticks in ms; tests put their own in.
extern uint32_t (*ground_bags_clock)();
// Plays the sound of a bag's particle file at its cell; tests put their own in.
extern void (*ground_bag_sound)(const char* particle_file, int x, int y);

// The digest of "%f%f%f%f%f" of (x, y, bag id, map width, map height) in tiles, and the tilt
// (-30..30 degrees) and turn (-180..180 degrees) it gives, so that one bag on one map lies
// alike on every client and after every map change.
void bag_digest(int x, int y, int bag_id, uint8_t digest[16]);
float bag_tilt_from_md5(const uint8_t digest[16]);
float bag_rotation_from_md5(const uint8_t digest[16]);

// HERE_YOUR_GROUND_ITEMS: count u8, then count entries {image id u16, quantity u32,
// position u8}; only the length bytes the dispatcher checked are read. Fills and shows the
// ground-items window.
void show_ground_items(const uint8_t* payload, size_t length);
// GET_NEW_GROUND_ITEM: one entry {image id u16, quantity u32, position u8}.
void add_ground_item(const uint8_t* entry, size_t length);
void remove_ground_item(int position);
// CLOSE_BAG: hides the window and empties its slots.
void hide_ground_items_window();
// Tells the server the bag is closed (CLOSE_GROUND_BAG) and hides the window, keeping its
// slots and its hide-all mark (the hide-all toggle).
void close_ground_items_window();
// GET_NEW_BAG and DESTROY_BAG.
void add_ground_bag(int x, int y, int bag_id);
void remove_ground_bag(int bag_id);
// GET_BAGS_LIST: count u8, then count entries {x u16, y u16, bag id u8}; only the length
// bytes the dispatcher checked are read.
void add_ground_bags_from_list(const uint8_t* payload, size_t length);
// A map change: every bag slot becomes empty (the bag objects go with the map's objects).
void reset_ground_bags();
// After a log-in: reopens the bag under you when the window is shown, else closes it; nothing
// while the window was never made.
void reopen_bag_under_you();

// Asks for the nearest bag strictly closer than distance cells to the cell (never one 50
// cells off or more; ties keep the lower id): 1 when one was asked for.
int open_nearest_bag_near_tile(int x, int y, float distance);
// Asks for the first bag shown by that 3D object.
void open_bag_by_object_id(int object_id);
// The get-all of the inventory: the first bag on the cell (cells with a 0 coordinate are
// never taken) is emptied at once when its window is shown, else opened, and with
// `auto_get_all` on its items are taken if they arrive within AUTO_TAKE_WINDOW_MS.
void get_all_from_bag_at_tile(int x, int y);
// TAKE_GROUND_ITEM for a quantity of the item at a position of the opened bag.
void take_ground_item(int position, uint32_t quantity);
// One TAKE_GROUND_ITEM with the full quantity for every filled slot, in slot order.
void take_all_ground_items();
// The first 3 characters of a label, a newline, then the next 3 after any blanks; output
// holds at least 8 bytes.
void split_label_two_lines(const char* label, char* output);
