// Item lists.
#pragma once

void save_item_lists();

// The item list to activate: the active one once the lists are loaded, before that the
// initial index given at start-up by the client state.
unsigned int get_item_lists_active_index();
void set_item_lists_initial_index(unsigned int index);

// The item lists window's switches (0 or 1); kept between runs by the client state.
struct item_list_switch_set {
  int disable_find;
  int on_left;
};
extern item_list_switch_set item_list_switches;

// Opens the item lists window the first time, afterwards shows or hides it; placed beside the
// inventory window given.
void toggle_item_lists_window(int inventory_window_id);

// The storage tells where an item is stored: (image id, unique id) lies in the category with
// that id.
void update_item_category(int image_id, int unique_id, int category_id);
// The storage could not find the item a list asked for: the lists window shows the failure.
void flash_item_list_pick_failure();
