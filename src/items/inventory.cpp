#include "items/inventory.h"

texture_handle item_image_textures[ITEM_IMAGE_TEXTURES] = {};

void age_inventory_action_markers(int elapsed_ms) { (void)elapsed_ms; }
