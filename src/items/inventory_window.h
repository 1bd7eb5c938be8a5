// The inventory window ("Inventory", managed window 1): the 36 carried slots as a 6 x 6 grid,
// the 8 worn slots as a 2 x 4 grid, five command buttons, the load line, the item text panel
// and six quantity presets. Every action on an item here becomes a request of the inventory
// (inventory.h). The window is created on first use and lives until shutdown.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "items/inventory.h"

struct ui_window;

// The flags of the item windows (inventory and storage): title with its text, close box,
// shown at creation, movable, background, border, UI-scaled, alpha border, opacity toggle.
extern const uint32_t item_window_flags;

// The inventory text as the item windows show it: a copy wrapped to the panel's width at the
// window's small zoom, wrapped again only when the text changed or after forget (a new size).
struct inventory_text_panel {
  unsigned char wrapped[INVENTORY_TEXT_SIZE * 2 + 3];
  uint64_t serial = UINT64_MAX;  // inventory_text_serial it was wrapped at
  void forget() { serial = UINT64_MAX; }
};
// Draws at most `lines` lines of it at (x, y), wrapped to `width`.
void draw_inventory_text_panel(inventory_text_panel& panel, const ui_window* win, int x, int y, int width, int lines);

// Creates the window on first use, else shows and raises it.
void open_inventory_window();
// Registers the opener with the managed windows (start-up).
void register_inventory_window();
// The window's id, -1 before its first opening.
int inventory_window_id();
// Destroys the window with its menus and forgets the pointer's state, the drags and the preset
// being edited (tests).
void reset_inventory_window();

// Where everything of the window stands, in window pixels at its scale.
struct inventory_layout {
  int small;                    // the small cells are in use
  int pad;                      // the space between parts
  int cell;                     // carried cell
  int equip_cell;               // worn cell, also the buttons' height
  float button_zoom;            // the button labels' text zoom
  int button_width;
  int carried_left, carried_top;
  int equip_left, equip_top;
  int buttons_left, buttons_top;
  int small_box;                // side of the panel toggle and the unequip-all box
  int toggle_x, toggle_y;       // the panel toggle's top left
  int unequip_x, unequip_y;     // the unequip-all box's top left
  int upper_bottom;             // Y: the bottom of the grids and buttons
  int text_x, text_y, text_width, text_height;  // the text panel; height 0 when hidden
  int load_y;                   // the load line and the "Quantity" label
  int quantity_label_right;     // the label's right edge
  int quantity_top, quantity_left, quantity_width, quantity_height;  // the six boxes
  int width, height;            // the window's content
};

// What the layout depends on besides the switches.
struct inventory_layout_input {
  float scale;          // the window's scale
  int screen_width, screen_height;
  int line_height;      // L: the small-text line height
  float small_zoom;     // the window's small-text zoom
  int box_size;         // the window's box size
  // Width of a word at a zoom, in the window's font.
  int (*word_width)(const char* word, int length, float zoom);
};
// Runs the layout's rules; "small_size" is recomputed from the screen unless "manual_size".
inventory_layout compute_inventory_layout(const inventory_layout_input& in);
// The layout the window last took (all 0 before the first).
const inventory_layout& current_inventory_layout();

// ---- quantity presets ----

// Selects preset 0-5 (or the custom slot 6) and makes its value the current quantity.
void select_quantity_preset(int index);
// Resets preset 0-5 to its default; another index is refused with a logged error.
void reset_quantity_preset(int index);
// The preset being typed, -1 none.
int quantity_preset_being_edited();

// ---- drawing helpers shared with tests ----

// The cool-down sector over a cell: the covered part spans `fraction` of a turn ending at 12
// o'clock, its edge on the cell's square border. Writes the fan (centre first) into points
// (at most 8 pairs) and returns their count; 0 when nothing is covered.
int cooldown_sector_fan(float fraction, float centre_x, float centre_y, float half_size, float points[][2]);
// The sector's pulsing RGBA at that fraction.
void cooldown_sector_colour(float fraction, float rgba[4]);

// The amount a drag would move, drawn above the dragged picture; -1 when none is shown
// (equipment, an item without unique id, an empty slot).
int dragged_item_amount(int slot, int from_storage);
