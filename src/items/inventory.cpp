#include "items/inventory.h"

#include "config/string_utils.h"

int independant_inventory_action_modes = 0;
int item_window_on_drop = 1;

texture_handle item_image_textures[ITEM_IMAGE_TEXTURES] = {};

quantity_preset_set quantity_presets = {
    {{1, 1, "1"}, {5, 1, "5"}, {10, 2, "10"}, {20, 2, "20"}, {50, 2, "50"}, {100, 3, "100"}}, 0};

inventory_switches inventory_window_switches = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

void set_quantity_preset(int index, int value) {
  if (index < 0 || index >= QUANTITY_PRESET_COUNT) return;
  quantity_preset& p = quantity_presets.presets[index];
  p.value = value;
  p.length = snprintf_capped(p.text, sizeof(p.text), "%d", value);
}

void age_inventory_action_markers(int elapsed_ms) { (void)elapsed_ms; }
