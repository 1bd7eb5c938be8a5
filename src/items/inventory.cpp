#include "items/inventory.h"

int independant_inventory_action_modes = 0;
int item_window_on_drop = 1;

texture_handle item_image_textures[ITEM_IMAGE_TEXTURES] = {};

void age_inventory_action_markers(int elapsed_ms) { (void)elapsed_ms; }
