// The per-character JSON files and "key.ini" from arbitrary bytes. The first byte picks the
// reader: the recipes, quick-spells, counters or channel-colour store, the per-character
// options, or the key bindings. Every store reads the rest as its file, is read under its
// usual capacities and writes what it read back out; counters read back from their own
// written file must come out the same. Any size and any document must be read without a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/character_options.h"
#include "config/json_stores.h"
#include "core/key_bindings.h"
#include "fuzz_support.h"
#include "io/ovpathwrapper.h"

namespace {

const char* const categories[] = {"Kills",  "Deaths",  "Harvests",    "Alchemy",   "Crafting",
                                  "Manufacturing", "Potions", "Spells", "Summons",  "Engineering",
                                  "Breakages", "Events", "Tailoring", "Crit Fails", "Used Items"};
constexpr size_t CATEGORY_COUNT = 15;

struct counter_table {
  int counts[CATEGORY_COUNT] = {};
  Counter* entries[CATEGORY_COUNT] = {};
  ~counter_table() {
    for (size_t i = 0; i < CATEGORY_COUNT; ++i) {
      for (int j = 0; j < counts[i]; ++j) free(entries[i][j].name);
      free(entries[i]);
    }
  }
  int read(const std::string& path) {
    return json_counters_read(path.c_str(), const_cast<const char**>(categories), counts, CATEGORY_COUNT, entries);
  }
};

void recipes(const std::string& path, const std::string& out) {
  int count = json_recipes_open(path.c_str());
  // The manufacture window keeps fewer than 500 slots.
  size_t slots = count > 0 && count < 500 ? static_cast<size_t>(count) : 10;
  auto* table = static_cast<recipe_entry*>(calloc(slots, sizeof(recipe_entry)));
  recipe_item current[RECIPE_ITEM_COUNT] = {};
  int selected = json_recipes_read(table, slots, current);
  if (count >= 0 && (selected < -1 || (selected >= 0 && static_cast<size_t>(selected) >= slots))) abort();
  json_recipes_write(out.c_str(), table, slots, selected, current);
  for (size_t i = 0; i < slots; ++i) free(table[i].name);
  free(table);
}

void quickspells(const std::string& path, const std::string& out) {
  int ids[12];
  int n = json_quickspells_read(path.c_str(), ids, 12);
  if (n > 12) abort();
  uint16_t kept[12];
  int k = 0;
  for (int i = 0; i < n; ++i)
    if (ids[i] >= 0) kept[k++] = static_cast<uint16_t>(ids[i]);
  json_quickspells_write(out.c_str(), kept, static_cast<size_t>(k));
}

void counters(const std::string& path, const std::string& out) {
  counter_table first;
  if (first.read(path) < 0) return;
  for (size_t i = 0; i < CATEGORY_COUNT; ++i)
    for (int j = 0; j < first.counts[i]; ++j) {
      size_t length = strlen(first.entries[i][j].name);
      if (length == 0 || length > COUNTER_NAME_MAX) abort();
    }
  if (json_counters_write(out.c_str(), const_cast<const char**>(categories), first.counts, CATEGORY_COUNT,
                          const_cast<const Counter**>(first.entries)) != 0)
    return;
  counter_table again;
  if (again.read(out) != static_cast<int>(CATEGORY_COUNT)) abort();
  for (size_t i = 0; i < CATEGORY_COUNT; ++i) {
    if (again.counts[i] != first.counts[i]) abort();
    for (int j = 0; j < first.counts[i]; ++j) {
      const Counter& a = first.entries[i][j];
      const Counter& b = again.entries[i][j];
      if (strcmp(a.name, b.name) != 0 || a.n_total != b.n_total || a.extra != b.extra) abort();
    }
  }
}

void channel_colours(const std::string& path, const std::string& out) {
  channel_colour table[64];
  for (channel_colour& c : table) c = {0, -1};
  int n = json_channel_colours_read(path.c_str(), table, 64);
  if (n > 64) abort();
  json_channel_colours_write(out.c_str(), table, 64);
}

void character_options(const std::string& path, const std::string& out) {
  character_options_store.reset();
  char_options_set_path(path.c_str());
  char_options_load();
  static const char* const names[] = {"a", "x", "show_fps", "", "value", "ini_options"};
  for (const char* name : names) {
    int i = char_options_read_int(name, 3);
    float f = char_options_read_float(name, 1.5f);
    int b = char_options_read_bool(name, 2);
    if (b != 0 && b != 1) abort();
    if (char_options_has(name) != 0 && char_options_has(name) != 1) abort();
    char_options_write_int(name, i);
    char_options_write_float(name, f);
    char_options_write_bool(name, b);
    if (!char_options_has(name)) abort();
  }
  char_options_erase("x");
  if (char_options_has("x")) abort();
  char_options_set_path(out.c_str());
  char_options_save();
}

void key_file(const uint8_t* data, size_t size) {
  std::string path = std::string(user_base_dir()) + "key.ini";
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size > 0) fwrite(data, 1, size, file);
  fclose(file);
  load_key_bindings();
  // No binding is left unassigned.
  for (const char* name : {"#K_COUNTERS", "#K_HELPSKILLS", "#K_MAP", "#K_QUIT", "#K_VIEWFOOD"})
    if (get_key_value(name).key_code == 0) abort();
  char text[64];
  key_binding_to_text(text, sizeof(text), K_QUIT);
  key_binding_to_text(text, 3, K_MAP);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  size_t rest_size = size - 1;
  int kind = data[0] % 6;
  if (kind == 5) {
    key_file(rest, rest_size);
    return 0;
  }
  // A parse failure blocks a store's saves for the rest of the run; each input is a new run.
  recipes_store.reset();
  quickspells_store.reset();
  counters_store.reset();
  channel_colours_store.reset();
  std::string path = fuzz::put("user_file.json", rest, rest_size);
  std::string out = fuzz::setup() + "user_file_out.json";
  switch (kind) {
    case 0: recipes(path, out); break;
    case 1: quickspells(path, out); break;
    case 2: counters(path, out); break;
    case 3: channel_colours(path, out); break;
    default: character_options(path, out); break;
  }
  return 0;
}
