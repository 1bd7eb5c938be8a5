#include "world/bags.h"

#include "items/inventory.h"
#include "items/inventory_window.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

ground_bag_grid_size ground_bag_grid = {10, 5};

// The bags and their window come with the ground-bags code; of a bag's contents only the
// inventory window beside it follows yet.
void show_ground_items(const uint8_t*) {
  if (item_window_on_drop) open_inventory_window();
}
void add_ground_item(const uint8_t*) {}
void remove_ground_item(int) {}
void hide_ground_items_window() {}

void close_ground_items_window() {
  const uint8_t message = CLOSE_GROUND_BAG;
  send_message_buffer(&message, 1);
  const int id = mwin_get_id(MW_BAGS);
  if (win_is_shown(id)) win_hide(id);
}
void add_ground_bag(int, int, int) {}
void remove_ground_bag(int) {}
void add_ground_bags_from_list(const uint8_t*) {}
void reopen_bag_under_you() {}
void reset_ground_bags() {}

int open_nearest_bag_near_tile(int, int, float) { return 0; }
void open_bag_by_object_id(int) {}

// No bag is kept yet: the request for the nearest bag on the tile is all that can be made.
void get_all_from_bag_at_tile(int x, int y) { open_nearest_bag_near_tile(x, y, 1.0f); }
