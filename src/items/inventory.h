// The inventory.
#pragma once

#include "gfx/textures.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int independant_inventory_action_modes;
extern int item_window_on_drop;

constexpr int ITEM_IMAGE_TEXTURES = 32;

extern texture_handle item_image_textures[ITEM_IMAGE_TEXTURES];

// The six quantity presets of the inventory and the selected one; kept between runs by the
// client state.
constexpr int QUANTITY_PRESET_COUNT = 6;
struct quantity_preset {
  int value;
  int length;    // of the text
  char text[12];  // the value in decimal
};
struct quantity_preset_set {
  quantity_preset presets[QUANTITY_PRESET_COUNT];
  int selected;  // 0 .. QUANTITY_PRESET_COUNT - 1
};
extern quantity_preset_set quantity_presets;
// Sets a preset's value and its text; an index outside the six does nothing.
void set_quantity_preset(int index, int value);

// The inventory window's switches (0 or 1); kept between runs by the client state.
struct inventory_switches {
  int small_size;
  int manual_size;
  int allow_equip_swap;
  int mix_all;
  int stoall_nolastrow;
  int dropall_nolastrow;
  int stoall_nofirstrow;
  int dropall_nofirstrow;
  int auto_get_all;
  int disable_text_block;
  int buttons_on_left;
  int equip_grid_on_left;
  int mod_click_any_cursor;  // 1 at start
};
extern inventory_switches inventory_window_switches;

// Runs on the timer thread.
void age_inventory_action_markers(int elapsed_ms);
