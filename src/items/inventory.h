// The inventory.
#pragma once

#include "gfx/textures.h"

constexpr int ITEM_IMAGE_TEXTURES = 32;

extern texture_handle item_image_textures[ITEM_IMAGE_TEXTURES];

// Runs on the timer thread.
void age_inventory_action_markers(int elapsed_ms);
