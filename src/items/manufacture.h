// Manufacture and recipes.
#pragma once

#include "config/user_file_records.h"  // recipe_entry, recipe_item

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int wanted_num_recipe_entries;
// The recipe table's size: the entry count must stay below it.
constexpr int MAX_RECIPE_ENTRIES = 500;

// Change handler of `wanted_num_recipe_entries`: refuses counts the recipe table cannot hold.
void set_recipe_entry_count(int* var, int value);

void cleanup_manufacture();

// The manufacture window ignores key presses (0 or 1); kept by the client state.
extern int manufacture_disable_keypress;

// Reads the character's recipes after log-in (saves them instead when already loaded).
void load_recipes();
// Names the current recipe after the item just made.
void name_recipe_after_product(const char* product_name);
// Writes the recipes (and their names) once they were loaded.
void save_recipes();
// After every inventory change: the ingredients, can-make flags and the line from the
// inventory.
void rebuild_manufacture_list();
// Sends the manufacture line to be made `times` times; with nothing on the line the message
// goes to the inventory text instead (the inventory window's mix button).
void mix_manufacture_line(int times, const char* message);
