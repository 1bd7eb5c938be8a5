// The "Item lists" window beside the inventory: the active item list as a grid, the names of
// all lists with their scrollbar and "+", finding a list by typing, picking an item out of the
// open storage. toggle_item_lists_window and flash_item_list_pick_failure are declared in
// items/item_lists.h, where the inventory and the storage reach them. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chat/input_popup.h"

struct ui_window;

namespace Item_Lists {

constexpr uint32_t NAMES_SCROLLBAR_ID = 1;
constexpr int FIND_TEXT_SIZE = 20;  // at most 19 characters

struct List_Window {
  int window_id = -1;
  int inventory_id = -1;  // the window it hangs beside
  int64_t item_menu = -1, names_menu = -1;
  int cell = 33;           // pixels, 33 at scale 1
  int strip = 20;          // the scrollbar's width, the column right of the grid
  int grid_rows = 3;
  int name_rows = 6;
  float name_line = 0.0f;  // small-font line height; a name row is 3 pixels more
  int plus_x = 0, plus_y = 0;  // centre of "+"
  int highlighted = -1;
  int name_under_mouse = -1, item_under_mouse = -1;  // reset after each draw
  bool clicked = false, over_plus = false;           // reset after each draw
  bool resizing = false;
  int default_height = 0;
  int saved_selection = 0;  // quantity preset selected before a list item was picked
  int menu_item = -1;       // the item the item menu acts on
  text_input_popup names_popup{};
  bool names_popup_ready = false;
  bool renaming = false;
  std::vector<const char*> help;  // this frame's help lines
  std::string find_text;
  uint32_t find_key_time = 0;     // item_lists_clock() ms of the last key
  std::string message;            // one more line below the window in the next frame
  int placed_for = -1;            // the on_left value the window was last placed for
  uint32_t pick_failure_time = 0; // item_lists_clock() ms, 0 none
};
List_Window& list_window();

// Grid rows for a list of that many items: six a row, never fewer than 3.
int grid_rows_for(size_t items);
// The item of the active list at a point of the window, -1 none.
int item_at(int x, int y);
// Scrolls the names so that the active list is in view.
void scroll_to_active();
// The create step: a list of the inventory under the name, or the console's note that an
// empty inventory makes no list.
bool create_list_from_inventory(const std::string& name);
// The lines of the item menu (on list_window().menu_item) and of the names menu.
bool item_menu_action(int line);
bool names_menu_action(int line);

int draw_window(ui_window* win);
int hover_window(ui_window* win, int x, int y);
int click_window(ui_window* win, int x, int y, int flags);
int key_window(ui_window* win, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);

}  // namespace Item_Lists

// The quantity popup's input: a number above 0 becomes the quantity of the item it was opened
// for, while that item's list is still the active one; anything else is ignored.
int quantity_input_handler(const char* text, void* data);
// Tests: destroys the window, its menus and popups and forgets its state.
void reset_item_lists_window();
