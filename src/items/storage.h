// The storage window ("Storage", managed window 4): the player's bank as the server lists it.
// Categories on the left, the items of the chosen category as a scrolling 6-column grid on
// the right, the last storage text below. The server opens it with a category list (after a
// talk with a storage keeper, or for a view-only look); the window asks for one category's
// items at a time, deposits inventory items dropped on the grid, and lets its items be
// dragged into the inventory or into a trade. A view-only storage (one listing a category
// named "Quest") can be looked at but not changed.
//
// Main thread only.
#pragma once

#include <cstdint>

// Its switches (0 or 1); kept between runs by the client state.
struct storage_switches {
  int autoclose;    // read by the NPC dialogue
  int auto_select;  // read by the NPC dialogue
  int sort_categories;
  int disable_filter;
  int sort_items;
};
extern storage_switches storage_window_switches;

// ---- the tables ----

constexpr int STORAGE_CATEGORY_COUNT = 50;
constexpr int STORAGE_CATEGORY_NAME_SIZE = 24;  // 23 characters
// Colour codes of a category row: plain, under the mouse, selected.
constexpr uint8_t CATEGORY_PLAIN = 128;
constexpr uint8_t CATEGORY_HOVERED = 137;
constexpr uint8_t CATEGORY_SELECTED = 141;
struct storage_category {
  uint8_t colour;  // CATEGORY_PLAIN, CATEGORY_HOVERED or CATEGORY_SELECTED
  char name[STORAGE_CATEGORY_NAME_SIZE];
  int id;          // -1: a free entry
};
extern storage_category storage_categories[STORAGE_CATEGORY_COUNT];
extern int storage_category_count;
// The category whose items are shown (index into the table), -1 none.
extern int selected_category;

// The items of the storage's current category, as the item windows read them.
constexpr int STORAGE_ITEM_COUNT = 300;
struct storage_item {
  int storage_id;     // the server's id of the stored item, what requests send
  int image_id;
  int quantity;       // 0: free entry
  int16_t unique_id;  // -1 when unique ids are off
};
extern storage_item storage_items[STORAGE_ITEM_COUNT];
extern int storage_item_count;
// The storage id of the item last examined, dragged, located or updated singly, -1 none.
extern int chosen_storage_id;
// The item under the mouse (index into the table), -1 none.
extern int hovered_storage_item;
// The storage item being dragged (index into the table), -1 for none.
extern int dragged_storage_item;

// The last storage text: a colour byte, then the text.
constexpr int STORAGE_TEXT_SIZE = 202;  // 201 characters
extern char storage_text[STORAGE_TEXT_SIZE];

// Whether the storage can only be looked at, and whether a category list opened it.
extern int storage_view_only;
extern int storage_open;
// When a storage action was last refused, here or in the inventory window (storage_clock ms;
// 0 none): a view-only grid flashes red for STORAGE_REFUSAL_FLASH_MS after it.
constexpr uint32_t STORAGE_REFUSAL_FLASH_MS = 250;
extern uint32_t storage_refused_time;
// The clock of refusals: SDL ticks in ms; tests put their own in.
extern uint32_t (*storage_clock)();

// The item filter: the text typed over the window and one mark per item (1: the item does
// not match and is drawn shaded).
constexpr int STORAGE_FILTER_SIZE = 41;  // 40 characters
extern char storage_filter_text[STORAGE_FILTER_SIZE];
extern int storage_filter_marks[STORAGE_ITEM_COUNT];

// ---- the server's messages ----

// STORAGE_LIST: a signed count byte, then per category an id byte and a NUL-terminated name.
// Replaces the categories and opens the window (and, unless view-only, the inventory).
void set_storage_categories(const uint8_t* payload, int length);
// STORAGE_ITEMS: a count byte (or 255 for one item), a category id byte, then storage item
// records (8 bytes, 10 while item ids are on): replaces the items of a category or updates
// one item.
void set_storage_items(const uint8_t* payload, int length);
// STORAGE_TEXT: a colour byte, then the text; also feeds a console listing under way.
void show_storage_text(const char* text, int length);

// ---- operations ----

// Hides the window (unless view-only), takes it out of what hide-all would show again and
// marks the storage closed; called on every map change.
void close_storage_window();
// The item lists' search: chooses the item (image id, unique id) in the category with that
// id, asking for the category's items first when another is shown; "alert1" and the item
// lists' failure flash when the window or the category is not there, or no item matches.
void locate_storage_item(int image_id, int unique_id, int category_id);
// Chooses a category: marks its row, retitles the window and sends LIST_STORAGE_CATEGORY.
void choose_storage_category(int index);
// "Print Items To Console": refused while fighting; else lists the selected category's items
// on the console, one EXAMINE_STORAGE_ITEM for each.
void print_storage_items_to_console();
// The window's title: "Storage", " - " and the category name when one is given (-1 none),
// " (view only)" when view-only; cut to the window name's size.
void storage_window_title(int category_index, char* out, int size);
// The grid lines' colour now: 1 with rgb set (a view-only storage, red just after a refusal),
// 0 for the window's own line colour. A refusal time in the future is reset to 0.
int storage_grid_colour(float rgb[3]);

// Where everything of the window stands, in window pixels at its scale.
struct storage_layout {
  int cell, border;
  int list_height;                   // of both lists
  int category_text_x, category_text_y;
  int category_rows, row_height;     // visible category rows and their pitch
  int category_right;                // the category box spans border..category_right
  int category_bar_x;                // its scrollbar
  int grid_left, grid_top;
  int item_bar_x;                    // the items' scrollbar
  int text_x, text_y, text_width, text_height;
  int width, height;
};
struct storage_layout_input {
  float scale;
  int small_line_height;
  int box_size;
  int widest_category;  // pixels, the widest category name at the small zoom
};
storage_layout compute_storage_layout(const storage_layout_input& in);
const storage_layout& current_storage_layout();

// The window's id, -1 before the first category list.
int storage_window_id();
// Destroys the window and empties every table (tests).
void reset_storage_window();
