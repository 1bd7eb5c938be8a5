// Manufacture and recipes: the carried ingredients, the line of up to six of them being
// prepared, the stored recipes with their names and files, the make request and the naming
// of a recipe after its product.
//
// The recipes are loaded at log-in for the character logged in and written back under that
// same character's name, whoever logs in later in the run. The line follows the inventory:
// every inventory change rebuilds the ingredients, the can-make flags and the line.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/user_file_records.h"  // recipe_entry, recipe_item

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int wanted_num_recipe_entries;
// The recipe table's size: the entry count must stay below it.
constexpr int MAX_RECIPE_ENTRIES = 500;

// Change handler of `wanted_num_recipe_entries`: refuses counts the recipe table cannot hold;
// a loaded table grows to a larger count (it never shrinks).
void set_recipe_entry_count(int* var, int value);

// The manufacture window ignores key presses (0 or 1); kept by the client state.
extern int manufacture_disable_keypress;

// The stored file: one record per recipe, then one for the line; a record holds six items
// of 48 bytes {unique id i16 at 0, image id i32 at 4, quantity i32 at 12}, little-endian.
constexpr size_t RECIPE_RECORD_SIZE = 288;
constexpr size_t RECIPE_ITEM_RECORD_SIZE = 48;
// The longest recipe name a line of the names file gives.
constexpr size_t RECIPE_NAME_MAX = 127;
// The one image id whose items may keep unique id 0 in a stored recipe.
constexpr int RECIPE_UID_ZERO_IMAGE = 25;
// The make request's times byte: once, or as often as the ingredients allow.
constexpr int MIX_ONCE = 1;
constexpr int MIX_ALL = 255;

// One ingredient taken from the inventory, or one slot of the line.
struct manufacture_item {
  int16_t unique_id;  // -1 any
  int image_id;
  int position;  // inventory position, sent with the make request
  int quantity;  // 0 empty
};

// Per log-in (filled by load_recipes, freed by cleanup_manufacture): the stored recipes.
extern recipe_entry* recipes;
extern int recipe_table_size;  // entries of `recipes`; at least wanted_num_recipe_entries
extern int selected_recipe;
extern int recipes_loaded;
extern int recipe_names_changed;
// The line being prepared, as a recipe (its name is not used).
extern recipe_entry current_recipe;
// The carried ingredients with what the line uses taken off, in slot order; and the line.
extern manufacture_item manufacture_ingredients[36];
extern manufacture_item manufacture_line[RECIPE_ITEM_COUNT];
// What the last make request sent, kept to name the recipe after its product.
extern manufacture_item last_mixed[RECIPE_ITEM_COUNT];
// Set by the manufacture window once it exists; until then a mix rebuilds the line first.
extern int manufacture_window_made;

// Reads the character's recipes after log-in; when loaded already for this character, saves
// them instead; loaded for another character, saves them for that one, then loads.
void load_recipes();
// Writes the recipes (and their names) once they were loaded.
void save_recipes();
// Frees the names and the table; the next log-in loads again.
void cleanup_manufacture();

// After every inventory change: the ingredients, can-make flags and the line from the
// inventory.
void rebuild_manufacture_list();
// Sends the manufacture line to be made `times` times; with nothing on the line the message
// goes to the inventory text instead (the inventory window's mix button).
void mix_manufacture_line(int times, const char* message);
// The server made `product_name` (the text after the count): the first unnamed recipe that
// holds exactly what was mixed takes the name.
void name_recipe_after_product(const char* product_name);

// ---- recipe operations of the manufacture window ----
// Selects a recipe and puts it on the line.
void use_recipe(int index);
// The line's items become the selected recipe (unnamed again), saved at once.
void store_line_in_recipe();
// The line as it stands becomes the current recipe (after the window moved items by hand).
void set_current_recipe_from_line();
void delete_recipe_name(int index);
// Empties a recipe and its name.
void clear_recipe(int index);
// Removes a recipe: the later ones move up and the last row is empty.
void delete_recipe(int index);
// One more row (at most MAX_RECIPE_ENTRIES - 1), selected.
void add_recipe_row();
// Named recipes first by name, then unnamed ones with items, then empty rows.
void sort_recipes();
// Empties the line.
void clear_manufacture_line();

// ---- the readers of the stored files (also driven by the fuzzer) ----
// Reads the records of a fixed-record file into up to `count` entries and the line (the last
// record, when the file has more than one); each item gets the unique-id repair. Returns the
// number of entries filled.
int read_recipe_records(const uint8_t* bytes, size_t size, recipe_entry* table, int count, recipe_item* line);
// Line i of a names file names entry i unless it has a name already; empty lines name nothing.
void read_recipe_names(const char* text, size_t size, recipe_entry* table, int count);
