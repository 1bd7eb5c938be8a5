#include "items/manufacture.h"

#include "items/inventory.h"

int wanted_num_recipe_entries = 10;
int manufacture_disable_keypress = 0;

void set_recipe_entry_count(int* var, int value) {
  // The count indexes the recipe table, so a count it cannot hold never reaches the variable.
  if (value < 0 || value >= MAX_RECIPE_ENTRIES) return;
  *var = value;
}

void cleanup_manufacture() {}

// No recipes are kept yet.
void load_recipes() {}
void name_recipe_after_product(const char*) {}

// The recipes are not loaded yet, so there is nothing to write.
void save_recipes() {}

// No recipes and no manufacture line are kept yet, so nothing follows the inventory.
void rebuild_manufacture_list() {}

// No manufacture line is kept yet, so the line is always empty and only the message shows.
void mix_manufacture_line(int, const char* message) {
  constexpr int COLOUR_GREY = 7;
  set_inventory_text(COLOUR_GREY, message);
}
