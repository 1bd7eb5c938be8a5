// Recipes are written back under the name they were read for: a second log-in in one run
// saves the first character's recipes before it reads its own. A stored file the reader
// refuses is moved aside before a save would overwrite it, so the player can still recover
// it. The table is never smaller than the file's recipe count, so a save loses none of them.
#include "items/manufacture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "config/ini_file.h"
#include "config/json_stores.h"
#include "config/options.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "items/inventory.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/message_types.h"

int wanted_num_recipe_entries = 10;
int manufacture_disable_keypress = 0;

// Per log-in: the table, the line and what the last mix sent.
recipe_entry* recipes = nullptr;
int recipe_table_size = 0;
int selected_recipe = 0;
int recipes_loaded = 0;
int recipe_names_changed = 0;
recipe_entry current_recipe = {};
manufacture_item manufacture_ingredients[36] = {};
manufacture_item manufacture_line[RECIPE_ITEM_COUNT] = {};
manufacture_item last_mixed[RECIPE_ITEM_COUNT] = {};
// Per run: set once by the window.
int manufacture_window_made = 0;

namespace {

constexpr int COLOUR_GREY = 7;
constexpr int MAX_WANTED_ROWS = MAX_RECIPE_ENTRIES - 1;
constexpr int LINE_QUANTITY_MAX = 0xffff;  // the make request's quantity field

// Per log-in: whose recipes the table holds, and whether their fixed-record file was refused
// (to be moved aside before the next save writes over it).
std::string recipes_owner;
bool dat_file_refused = false;
// Per run: last_mixed is cleared at the first load only.
bool first_load_done = false;

bool uid_compatible(int a, int b) { return a == b || a == -1 || b == -1; }

// The unique-id repair: a stored quantity with unique id 0 means "any" except for the one
// image whose items really are id 0.
void repair_unique_id(recipe_item& item) {
  if (item.quantity != 0 && item.id == 0 && item.image_id != RECIPE_UID_ZERO_IMAGE) item.id = -1;
}

void read_record(byte_reader& r, recipe_item* items) {
  for (int k = 0; k < RECIPE_ITEM_COUNT; ++k) {
    byte_reader item = reader_sub(r, r.pos, RECIPE_ITEM_RECORD_SIZE);
    reader_skip(r, RECIPE_ITEM_RECORD_SIZE);
    items[k].id = reader_i16_le(item);
    reader_skip(item, 2);
    items[k].image_id = reader_i32_le(item);
    reader_skip(item, 4);
    items[k].quantity = reader_i32_le(item);
    repair_unique_id(items[k]);
  }
}

void put_le(uint8_t* out, uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out[k] = static_cast<uint8_t>(value >> (8 * k));
}

void write_record(const recipe_item* items, uint8_t* out) {
  memset(out, 0, RECIPE_RECORD_SIZE);
  for (int k = 0; k < RECIPE_ITEM_COUNT; ++k) {
    uint8_t* item = out + k * RECIPE_ITEM_RECORD_SIZE;
    put_le(item, static_cast<uint16_t>(items[k].id), 2);
    put_le(item + 4, static_cast<uint32_t>(items[k].image_id), 4);
    put_le(item + 12, static_cast<uint32_t>(items[k].quantity), 4);
  }
}

void empty_items(recipe_item* items) {
  for (int k = 0; k < RECIPE_ITEM_COUNT; ++k) items[k] = {0, 0, 0};
}

int items_with_quantity(const recipe_item* items) {
  int n = 0;
  for (int k = 0; k < RECIPE_ITEM_COUNT; ++k) n += items[k].quantity != 0;
  return n;
}

bool valid_index(int index) { return recipes && index >= 0 && index < recipe_table_size; }

// The per-server path of the character's file "recipes_<owner><suffix>"; false when the name
// makes no plain file name.
bool recipe_path(const std::string& owner, const char* suffix, std::string& path) {
  if (owner.empty()) return false;
  const std::string name = "recipes_" + owner + suffix;
  if (!file_name_is_legal(name.c_str())) return false;
  path = std::string(server_config_dir()) + name;
  return true;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes, int& error) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    error = errno;
    return false;
  }
  bytes.clear();
  uint8_t block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof(block), f)) > 0) bytes.insert(bytes.end(), block, block + got);
  error = ferror(f) ? errno : 0;
  fclose(f);
  return error == 0;
}

long long file_size(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

// Grows the zeroed table to `count` entries; false (table unchanged) when memory runs out.
bool grow_table(int count) {
  if (count <= recipe_table_size) return true;
  auto* grown = static_cast<recipe_entry*>(realloc(recipes, sizeof(recipe_entry) * static_cast<size_t>(count)));
  if (!grown) return false;
  memset(grown + recipe_table_size, 0, sizeof(recipe_entry) * static_cast<size_t>(count - recipe_table_size));
  recipes = grown;
  recipe_table_size = count;
  return true;
}

void free_table() {
  for (int i = 0; recipes && i < recipe_table_size; ++i) free(recipes[i].name);
  free(recipes);
  recipes = nullptr;
  recipe_table_size = 0;
  selected_recipe = 0;
  recipes_loaded = 0;
  recipe_names_changed = 0;
  dat_file_refused = false;
  recipes_owner.clear();
}

void load_names(const std::string& owner) {
  std::string path;
  if (!recipe_path(owner, ".names", path)) return;
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!read_whole_file(path, bytes, error)) {
    if (error != ENOENT) LOG_ERROR("%s() %s \"%s\": %s\n", "load_recipe_names", file_str, path.c_str(), strerror(error));
    return;
  }
  read_recipe_names(reinterpret_cast<const char*>(bytes.data()), bytes.size(), recipes, recipe_table_size);
}

void load_for(const std::string& owner) {
  std::string json_path, dat_path;
  int stored = -1;
  bool use_json = false;
  if (json_user_files_in_use() && recipe_path(owner, ".json", json_path)) {
    stored = json_recipes_open(json_path.c_str());
    use_json = stored >= 0;
  }
  long long size = -1;
  if (!use_json) {
    stored = 0;
    if (recipe_path(owner, ".dat", dat_path)) size = file_size(dat_path);
    if (size > 0 && size % RECIPE_RECORD_SIZE == 0) {
      const long long count = size / static_cast<long long>(RECIPE_RECORD_SIZE) - 1;
      stored = count > INT32_MAX / 2 ? INT32_MAX / 2 : static_cast<int>(count);
    }
  }
  if (stored < MAX_RECIPE_ENTRIES && stored > wanted_num_recipe_entries)
    set_int_option_by_name("wanted_num_recipe_entries", stored);

  // The table holds every stored recipe even when the option cannot: what is not in the
  // table would be gone after the next save.
  if (!grow_table(std::max(wanted_num_recipe_entries, stored))) {
    free_table();
    return;
  }
  recipes_loaded = 1;
  recipes_owner = owner;
  if (!first_load_done) {
    for (manufacture_item& m : last_mixed) m.quantity = 0;
    first_load_done = true;
  }

  if (use_json) {
    const int current = json_recipes_read(recipes, static_cast<size_t>(recipe_table_size), current_recipe.items);
    selected_recipe = current >= 0 && current < recipe_table_size ? current : 0;
    recipe_names_changed = 0;
    return;
  }

  if (dat_path.empty()) return;
  if (size > 0 && size % RECIPE_RECORD_SIZE != 0) {
    LOG_ERROR("%s: Invalid format (size mismatch) \"%s\"\n", error_str, dat_path.c_str());
    dat_file_refused = true;
  } else if (size > 0) {
    std::vector<uint8_t> bytes;
    int error = 0;
    if (!read_whole_file(dat_path, bytes, error) && bytes.empty()) {
      LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, dat_path.c_str(), strerror(error));
    } else {
      if (error != 0 || bytes.size() != static_cast<size_t>(size))
        LOG_ERROR("%s() fail during read of file [%s] : %s\n", "load_recipes", dat_path.c_str(), strerror(error));
      // Only whole records are read; a short read leaves the rest empty.
      const size_t whole = bytes.size() - bytes.size() % RECIPE_RECORD_SIZE;
      read_recipe_records(bytes.data(), whole, recipes, recipe_table_size, current_recipe.items);
    }
  }
  load_names(owner);
  recipe_names_changed = 0;
}

// Moves a refused recipes file to the first free "<path>.bad", "<path>.bad1", ... name; false
// when it could not be moved (the save must not write over it then).
bool keep_refused_file_aside(const std::string& path) {
  constexpr int KEEP_ASIDE_TRIES = 100;
  for (int n = 0; n < KEEP_ASIDE_TRIES; ++n) {
    const std::string aside = path + ".bad" + (n ? std::to_string(n) : "");
    if (file_size(aside) >= 0) continue;
    if (rename(path.c_str(), aside.c_str()) == 0) {
      LOG_ERROR("%s: kept the unreadable recipes file as \"%s\"\n", error_str, aside.c_str());
      return true;
    }
    if (errno == ENOENT) return true;  // nothing left to keep
    break;
  }
  LOG_ERROR("%s: could not keep the unreadable \"%s\" aside; recipes not saved: %s\n", error_str, path.c_str(),
            strerror(errno));
  return false;
}

void save_names(const std::string& owner) {
  std::string path;
  if (!recipe_path(owner, ".names", path)) return;
  if (!recipe_names_changed && !(recipe_table_size > 0 && file_size(path) < 0)) return;
  std::string text;
  for (int i = 0; i < recipe_table_size; ++i) {
    if (recipes[i].name) text += recipes[i].name;
    text += '\n';
  }
  if (save_user_file(path.c_str(), text.data(), text.size()) != 0)
    LOG_ERROR("%s() %s \"%s\": %s\n", "save_recipe_names", file_str, path.c_str(), strerror(errno));
  recipe_names_changed = 0;
}

void save_for(const std::string& owner) {
  std::string path;
  if (json_user_files_in_use()) {
    if (!recipe_path(owner, ".json", path)) return;
    if (json_recipes_write(path.c_str(), recipes, static_cast<size_t>(recipe_table_size), selected_recipe,
                           current_recipe.items) < 0)
      LOG_ERROR("%s: %s \"%s\"\n", error_str, file_str, path.c_str());
    return;
  }
  if (!recipe_path(owner, ".dat", path)) return;
  if (dat_file_refused) {
    if (!keep_refused_file_aside(path)) return;
    dat_file_refused = false;
  }
  save_names(owner);
  std::vector<uint8_t> bytes(RECIPE_RECORD_SIZE * (static_cast<size_t>(recipe_table_size) + 1));
  for (int i = 0; i < recipe_table_size; ++i) write_record(recipes[i].items, &bytes[RECIPE_RECORD_SIZE * i]);
  write_record(current_recipe.items, &bytes[RECIPE_RECORD_SIZE * recipe_table_size]);
  if (save_user_file(path.c_str(), bytes.data(), bytes.size()) != 0)
    LOG_ERROR("%s() fail during write of file [%s] : %s\n", "save_recipes", path.c_str(), strerror(errno));
}

// Can the carried ingredients make these items? Each item is judged by the first matching
// ingredient alone.
int can_make(const recipe_item* items) {
  for (int k = 0; k < RECIPE_ITEM_COUNT; ++k) {
    const recipe_item& item = items[k];
    if (item.quantity == 0) continue;
    const manufacture_item* found = nullptr;
    for (const manufacture_item& ing : manufacture_ingredients)
      if (ing.quantity > 0 && ing.image_id == item.image_id && uid_compatible(ing.unique_id, item.id)) {
        found = &ing;
        break;
      }
    if (!found || found->quantity < item.quantity) return 0;
  }
  return 1;
}

// A product name as a names-file line holds it: no line break, at most RECIPE_NAME_MAX bytes.
char* copy_name(const char* text) {
  size_t n = strcspn(text, "\r\n");
  n = std::min(n, RECIPE_NAME_MAX);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  char* name = static_cast<char*>(malloc(n + 1));
  if (!name) return nullptr;
  memcpy(name, text, n);
  name[n] = '\0';
  return name;
}

int sort_rank(const recipe_entry& r) {
  if (r.name) return 0;
  return items_with_quantity(r.items) ? 1 : 2;
}

}  // namespace

void set_recipe_entry_count(int* var, int value) {
  // The count indexes the recipe table, so a count it cannot hold never reaches the variable.
  if (value < 0 || value >= MAX_RECIPE_ENTRIES) return;
  *var = value;
  if (var == &wanted_num_recipe_entries && recipes_loaded) grow_table(value);
}

int read_recipe_records(const uint8_t* bytes, size_t size, recipe_entry* table, int count, recipe_item* line) {
  const size_t records = size / RECIPE_RECORD_SIZE;
  if (records == 0) return 0;
  byte_reader r = make_byte_reader(bytes, records * RECIPE_RECORD_SIZE);
  // The last record is the line, however many recipes come before it.
  const size_t stored = records - 1;
  int filled = 0;
  for (size_t i = 0; i < stored && filled < count; ++i, ++filled) read_record(r, table[filled].items);
  if (line) {
    byte_reader last = reader_sub(make_byte_reader(bytes, records * RECIPE_RECORD_SIZE), stored * RECIPE_RECORD_SIZE,
                                  RECIPE_RECORD_SIZE);
    read_record(last, line);
  }
  return filled;
}

void read_recipe_names(const char* text, size_t size, recipe_entry* table, int count) {
  size_t pos = 0;
  for (int i = 0; i < count && pos < size; ++i) {
    const char* start = text + pos;
    const void* newline = memchr(start, '\n', size - pos);
    size_t length = newline ? static_cast<size_t>(static_cast<const char*>(newline) - start) : size - pos;
    pos += length + (newline ? 1 : 0);
    length = std::min(length, RECIPE_NAME_MAX);
    while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\r' || start[length - 1] == '\t'))
      --length;
    if (length == 0 || table[i].name) continue;
    // A NUL inside the line would end the name early; the name stops there too.
    length = strnlen(start, length);
    if (length == 0) continue;
    char* name = static_cast<char*>(malloc(length + 1));
    if (!name) return;
    memcpy(name, start, length);
    name[length] = '\0';
    table[i].name = name;
  }
}

void load_recipes() {
  const char* login = get_login_name_lower();
  const std::string owner = login ? login : "";
  if (recipes_loaded) {
    save_recipes();
    if (owner == recipes_owner) return;
    free_table();
  }
  load_for(owner);
  rebuild_manufacture_list();
}

void save_recipes() {
  if (!recipes_loaded) return;
  save_for(recipes_owner);
}

void cleanup_manufacture() {
  free_table();
  current_recipe = {};
  for (manufacture_item& m : manufacture_line) m = {};
  for (manufacture_item& m : manufacture_ingredients) m = {};
}

void rebuild_manufacture_list() {
  for (manufacture_item& m : manufacture_ingredients) m.quantity = 0;
  for (manufacture_item& m : manufacture_line) m.quantity = 0;
  int n = 0;
  for (int slot = 0; slot < CARRIED_SLOT_COUNT; ++slot) {
    const inventory_item& item = inventory[slot];
    if (item.quantity <= 0 || !item.is_ingredient) continue;
    manufacture_ingredients[n++] = {item.unique_id, item.image_id, item.position, item.quantity};
  }
  // Entries past the carried ingredients name no inventory position, so that the window never
  // matches a line item with what an earlier inventory left there.
  for (int i = n; i < CARRIED_SLOT_COUNT; ++i) manufacture_ingredients[i] = {-1, 0, -1, 0};
  for (int i = 0; recipes && i < recipe_table_size; ++i) recipes[i].can_make = can_make(recipes[i].items);
  current_recipe.can_make = can_make(current_recipe.items);
  if (!current_recipe.can_make) return;
  for (int k = 0; k < RECIPE_ITEM_COUNT; ++k) {
    const recipe_item& item = current_recipe.items[k];
    if (item.quantity == 0) continue;
    for (manufacture_item& ing : manufacture_ingredients)
      if (ing.quantity >= item.quantity && ing.image_id == item.image_id && uid_compatible(ing.unique_id, item.id)) {
        manufacture_line[k] = {ing.unique_id, ing.image_id, ing.position, item.quantity};
        ing.quantity -= item.quantity;
        break;
      }
  }
}

void mix_manufacture_line(int times, const char* message) {
  if (!manufacture_window_made) rebuild_manufacture_list();
  uint8_t request[3 + 3 * RECIPE_ITEM_COUNT] = {MAKE_ITEMS, 0};
  int length = 2;
  int sent = 0;
  for (const manufacture_item& m : manufacture_line) {
    if (m.quantity <= 0) continue;
    const int quantity = std::min(m.quantity, LINE_QUANTITY_MAX);
    request[length++] = static_cast<uint8_t>(m.position);
    request[length++] = static_cast<uint8_t>(quantity);
    request[length++] = static_cast<uint8_t>(quantity >> 8);
    last_mixed[sent++] = m;
  }
  if (sent == 0) {
    set_inventory_text(COLOUR_GREY, message);
    return;
  }
  for (int k = sent; k < RECIPE_ITEM_COUNT; ++k) last_mixed[k].quantity = 0;
  request[1] = static_cast<uint8_t>(sent);
  request[length++] = static_cast<uint8_t>(times);
  send_message_buffer(request, length);
}

void name_recipe_after_product(const char* product_name) {
  int n = 0;
  for (const manufacture_item& m : last_mixed) n += m.quantity != 0;
  if (n == 0 || !product_name) return;
  for (int i = 0; recipes && i < recipe_table_size; ++i) {
    recipe_entry& r = recipes[i];
    if (r.name || items_with_quantity(r.items) != n) continue;
    bool used[RECIPE_ITEM_COUNT] = {};
    bool all = true;
    for (const recipe_item& item : r.items) {
      if (item.quantity == 0) continue;
      bool matched = false;
      for (int k = 0; k < RECIPE_ITEM_COUNT && !matched; ++k) {
        const manufacture_item& m = last_mixed[k];
        if (used[k] || m.quantity == 0 || m.quantity != item.quantity || m.image_id != item.image_id ||
            !uid_compatible(m.unique_id, item.id))
          continue;
        used[k] = matched = true;
      }
      if (!matched) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    r.name = copy_name(product_name);
    recipe_names_changed = 1;
    break;
  }
  for (manufacture_item& m : last_mixed) m.quantity = 0;
}

void use_recipe(int index) {
  if (!valid_index(index)) return;
  selected_recipe = index;
  memcpy(current_recipe.items, recipes[index].items, sizeof(current_recipe.items));
  rebuild_manufacture_list();
}

void set_current_recipe_from_line() {
  for (int k = 0; k < RECIPE_ITEM_COUNT; ++k) {
    const manufacture_item& m = manufacture_line[k];
    current_recipe.items[k] = {m.unique_id, m.image_id, m.quantity};
  }
}

void store_line_in_recipe() {
  if (!valid_index(selected_recipe)) return;
  recipe_entry& r = recipes[selected_recipe];
  for (int k = 0; k < RECIPE_ITEM_COUNT; ++k) {
    const manufacture_item& m = manufacture_line[k];
    r.items[k] = {m.unique_id, m.image_id, m.quantity};
  }
  delete_recipe_name(selected_recipe);
  rebuild_manufacture_list();
  save_recipes();
}

void delete_recipe_name(int index) {
  if (!valid_index(index)) return;
  free(recipes[index].name);
  recipes[index].name = nullptr;
  recipe_names_changed = 1;
}

void clear_recipe(int index) {
  if (!valid_index(index)) return;
  delete_recipe_name(index);
  empty_items(recipes[index].items);
  recipes[index].can_make = 0;
}

void delete_recipe(int index) {
  if (!valid_index(index)) return;
  delete_recipe_name(index);
  memmove(recipes + index, recipes + index + 1, sizeof(recipe_entry) * static_cast<size_t>(recipe_table_size - index - 1));
  recipes[recipe_table_size - 1] = {};
}

void add_recipe_row() {
  if (!recipes_loaded || wanted_num_recipe_entries >= MAX_WANTED_ROWS) return;
  const int before = recipe_table_size;
  set_int_option_by_name("wanted_num_recipe_entries", wanted_num_recipe_entries + 1);
  // A table already larger than the option (a file with more recipes than it allows) still
  // gets its row.
  if (recipe_table_size == before) grow_table(std::max(wanted_num_recipe_entries, before + 1));
  selected_recipe = recipe_table_size - 1;
}

void sort_recipes() {
  if (!recipes) return;
  std::stable_sort(recipes, recipes + recipe_table_size, [](const recipe_entry& a, const recipe_entry& b) {
    const int ra = sort_rank(a), rb = sort_rank(b);
    if (ra != rb) return ra < rb;
    return ra == 0 && strcmp(a.name, b.name) < 0;
  });
  recipe_names_changed = 1;
}

void clear_manufacture_line() {
  empty_items(current_recipe.items);
  rebuild_manufacture_list();
}
