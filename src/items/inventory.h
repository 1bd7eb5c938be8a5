// The inventory.
#pragma once

#include "gfx/textures.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int independant_inventory_action_modes;
extern int item_window_on_drop;

constexpr int ITEM_IMAGE_TEXTURES = 32;

extern texture_handle item_image_textures[ITEM_IMAGE_TEXTURES];

// Runs on the timer thread.
void age_inventory_action_markers(int elapsed_ms);
