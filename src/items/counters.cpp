// The tables are written back under the name they were read for: a log-in under another name
// in the same run writes the first character's counters to its own file before it reads the
// second's. Session counts live in memory only. A heading outside 0-359 (an add-actor message
// carries the server's value as it is) is taken modulo 360 before it picks one of the eight
// directions, so no heading can reach past the table.
#include "items/counters.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/server_text.h"
#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "config/json_stores.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "items/manufacture.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "windows/floating_texts.h"
#include "windows/spells.h"

const char* const counter_category_names[NUM_COUNTERS] = {
    "Kills",       "Deaths",    "Harvests", "Alchemy",   "Crafting",   "Manufacturing", "Potions",   "Spells",
    "Summons",     "Engineering", "Breakages", "Events", "Tailoring", "Crit Fails",    "Used Items"};

int floating_session_counters = 0;
unsigned int counters_floating_flags = 0;
uint32_t (*counters_clock)() = [] { return static_cast<uint32_t>(SDL_GetTicks()); };

namespace {

constexpr int PATTERN_COUNT = 14;
constexpr size_t PATTERN_SIZE = 256;
constexpr size_t PENDING_NAME_SIZE = 128;
constexpr size_t KILL_NAME_MAX = 32;
constexpr int SPELL_ID_COUNT = 256;
constexpr size_t SPELL_NAME_SIZE = 60;
// A harvesting event at most this long ago (ms) is what killed you.
constexpr uint32_t HARVEST_DEATH_MS = 1000;
constexpr uint32_t FLOATING_MS = 1500;
constexpr int CONSOLE_COLOUR = 3;
constexpr int CATEGORY_COLOUR = 10;
// The names a category takes from counting. A server sending a kill line with a new name for
// ever would otherwise grow the table, the file and the window without end; a file holding
// more keeps them all, it only takes no new one.
constexpr int CATEGORY_NAMES_MAX = 10000;
constexpr int FIRST_CAPACITY = 16;

constexpr const char* PATTERN_FORMATS[PATTERN_COUNT] = {
    "%s found a",
    "%s was blessed by the Queen of Nature with ",
    "A cavern wall collapsed on %s",
    "Mother Nature got pissed off at %s",
    "%s was stung by a bee, losing ",
    "%s just hit a teleport nexus, ",
    "While harvesting, %s upset a radon pouch, ",
    "%s found Joker and got ",
    "%s found Joker and failed to get",
    "%s found 1 Pear.",
    "While harvesting, %s lit up a match to check the dung level, ",
    "While trying to harvest, the outhouse lid fell on %s, ",
    "While harvesting some dung, Mother Nature was nearby taking a dump. Unfortunately %s ",
    "You just got food poisoned!"};
// The event names of patterns 2 to 14.
constexpr const char* EVENT_NAMES[PATTERN_COUNT] = {
    nullptr,
    "Blessed by the Queen of Nature",
    "A cavern wall collapsed",
    "Mother Nature got pissed off",
    "Stung by a bee",
    "Hit a teleport nexus",
    "Upset a radon pouch",
    "Gift from Joker",
    "Gift from Joker (lost)",
    "Found a Pear",
    "Explosion while harvesting dung",
    "Outhouse lid accident",
    "Mother Nature taking a dump",
    "Food poisoned"};
constexpr int BLESSING_PATTERN = 1;

// Per log-in: whose counters the tables hold and the tables themselves (malloc'd arrays, as
// the JSON store grows them), the patterns built from the login name, the death mark.
// A table finds an entry through its index, by name (lower case) and extra key; the index
// holds positions, so a change of order (a sort, a deletion, a load) only marks it stale and
// the next look-up rebuilds it. Counting under a sort key marks the order stale instead of
// sorting: whoever reads the entries in order (the tab each frame, the file, the console)
// sorts them first, so a burst of counts sorts once.
struct counter_table {
  Counter* entries = nullptr;
  int count = 0;
  int capacity = 0;  // entries allocated
  int sort_key = 0;  // 0 none, +-1 name, +-2 session, +-3 total
  std::unordered_map<std::string, int> index;
  bool index_stale = true;
  bool order_stale = false;
  bool full_logged = false;  // CATEGORY_NAMES_MAX reached and logged
};
counter_table tables[NUM_COUNTERS];
bool loaded = false;
std::string owner;
char patterns[PATTERN_COUNT][PATTERN_SIZE];
size_t pattern_lengths[PATTERN_COUNT];
bool death_text_counted = false;

// Per connection: the harvesting flag (cleared on every connection and disconnect) and the
// time of the last harvesting event (counters_clock, ms; 0 none yet).
int harvesting = 0;
uint32_t last_harvest_event = 0;
bool harvest_event_seen = false;

// Per run: the product of the last "You successfully created" text, waiting for the experience
// that tells its skill; the spell names learnt by id ("" unknown) and the cast waiting for one.
char pending_product[PENDING_NAME_SIZE] = "";
uint32_t pending_quantity = 0;
char spell_names[SPELL_ID_COUNT][SPELL_NAME_SIZE];
int pending_spell_id = -1;

counter_table* table_of(int category) {
  return category >= 1 && category <= NUM_COUNTERS ? &tables[category - 1] : nullptr;
}

void free_tables() {
  for (counter_table& t : tables) {
    for (int i = 0; i < t.count; ++i) free(t.entries[i].name);
    free(t.entries);
    t = counter_table{};
  }
}

// The index key of a name and extra key: the name as strcasecmp compares it, then the key.
std::string entry_key(const char* name, int32_t extra) {
  std::string key;
  for (const char* p = name; *p; ++p) key.push_back(static_cast<char>(tolower(static_cast<unsigned char>(*p))));
  key.push_back('\0');
  key.append(reinterpret_cast<const char*>(&extra), sizeof(extra));
  return key;
}

// The entry of that name and key, -1 when none; a name entered twice (a file may hold it so)
// is found at its first place.
int find_entry(counter_table& t, const char* name, int32_t extra) {
  if (t.index_stale) {
    t.index.clear();
    t.index.reserve(static_cast<size_t>(t.count));
    for (int i = 0; i < t.count; ++i) t.index.emplace(entry_key(t.entries[i].name, t.entries[i].extra), i);
    t.index_stale = false;
  }
  const auto at = t.index.find(entry_key(name, extra));
  return at == t.index.end() ? -1 : at->second;
}

bool valid_name(const char* name) {
  if (!name) return false;
  const size_t n = strnlen(name, COUNTER_NAME_MAX + 1);
  return n > 0 && n <= COUNTER_NAME_MAX;
}

// Appends an entry, the array growing by doubling; false when memory runs out. The index is
// the caller's to keep.
bool append_entry(counter_table& t, const char* name, size_t length, uint32_t session, uint32_t total, int32_t extra) {
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!copy) return false;
  memcpy(copy, name, length);
  copy[length] = '\0';
  if (t.count >= t.capacity) {
    const int capacity = std::max(FIRST_CAPACITY, 2 * t.count);
    auto* grown = static_cast<Counter*>(realloc(t.entries, static_cast<size_t>(capacity) * sizeof(Counter)));
    if (!grown) {
      free(copy);
      return false;
    }
    t.entries = grown;
    t.capacity = capacity;
  }
  t.entries[t.count++] = {copy, session, total, extra};
  return true;
}

int compare_values(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Orders two entries by a positive key.
int compare_entries(const Counter& a, const Counter& b, int key) {
  int c = 0;
  if (key == 3) c = compare_values(a.n_total, b.n_total);
  if (c == 0 && key >= 2) c = compare_values(a.n_session, b.n_session);
  if (c == 0) c = strcasecmp(a.name, b.name);
  return c;
}

void sort_table(counter_table& t) {
  t.order_stale = false;
  if (t.sort_key == 0 || t.count < 2) return;
  t.index_stale = true;
  const int key = std::abs(t.sort_key);
  const bool reversed = t.sort_key < 0;
  std::stable_sort(t.entries, t.entries + t.count, [key, reversed](const Counter& a, const Counter& b) {
    const int c = compare_entries(a, b, key);
    return reversed ? c > 0 : c < 0;
  });
}

// The table in its sort key's order, for a reader of the order.
counter_table* settled(counter_table* t) {
  if (t && t->order_stale) sort_table(*t);
  return t;
}

void settle_all() {
  for (counter_table& t : tables) settled(&t);
}

void log_out_of_bounds(int category) {
  LOG_ERROR("Counter ID %d out of bounds. NUM_COUNTERS %d", category, NUM_COUNTERS);
}

void build_patterns() {
  const char* login = get_login_name();
  for (int i = 0; i < PATTERN_COUNT; ++i) {
    snprintf_capped(patterns[i], PATTERN_SIZE, PATTERN_FORMATS[i], login ? login : "");
    pattern_lengths[i] = strlen(patterns[i]);
  }
}

// The per-server path of the character's counters file, "" when the name makes no plain file.
std::string counters_path(const std::string& name, const char* suffix) {
  if (name.empty()) return "";
  const std::string file = "counters_" + name + suffix;
  if (!file_name_is_legal(file.c_str())) return "";
  return std::string(server_config_dir()) + file;
}

// Both arrays the JSON store wants, pointing into the tables.
struct store_view {
  int counts[NUM_COUNTERS];
  Counter* entries[NUM_COUNTERS];
};

void load_for(const std::string& name) {
  ENTER_DEBUG_MARK("load counters");
  if (json_user_files_in_use()) {
    const std::string json_path = counters_path(name, ".json");
    store_view view{};
    const int result = json_path.empty() ? -1
                                         : json_counters_read(json_path.c_str(), const_cast<const char**>(counter_category_names),
                                                              view.counts, NUM_COUNTERS, view.entries);
    for (int i = 0; i < NUM_COUNTERS; ++i) {
      tables[i].entries = view.entries[i];
      tables[i].count = tables[i].capacity = view.counts[i];
      tables[i].index_stale = true;
    }
    if (result >= 0) {
      LEAVE_DEBUG_MARK("load counters");
      return;
    }
    free_tables();
  }
  const std::string path = counters_path(name, ".dat");
  if (!path.empty()) {
    LOG_DEBUG("Open counters file '%s'", path.c_str());
    // A missing file means no counters yet.
    if (FILE* f = fopen(path.c_str(), "rb")) {
      std::string bytes;
      read_stream_whole(f, &bytes);
      fclose(f);
      read_counter_records(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  }
  LEAVE_DEBUG_MARK("load counters");
}

void flush_for(const std::string& name) {
  settle_all();
  if (json_user_files_in_use()) {
    const std::string path = counters_path(name, ".json");
    store_view view{};
    for (int i = 0; i < NUM_COUNTERS; ++i) view.counts[i] = tables[i].count, view.entries[i] = tables[i].entries;
    if (path.empty() || json_counters_write(path.c_str(), const_cast<const char**>(counter_category_names), view.counts,
                                            NUM_COUNTERS, const_cast<const Counter**>(view.entries)) != 0)
      LOG_ERROR("%s: %s \"%s\"\n", error_str, file_str, path.c_str());
    return;
  }
  const std::string path = counters_path(name, ".dat");
  if (path.empty()) return;
  ENTER_DEBUG_MARK("flush counters");
  const std::vector<uint8_t> bytes = counter_file_bytes();
  save_user_file(path.c_str(), bytes.data(), bytes.size());
  LEAVE_DEBUG_MARK("flush counters");
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void count_pending_product(int category) {
  if (pending_product[0]) increment_counter(category, pending_product, pending_quantity, 0);
  pending_product[0] = '\0';
  pending_quantity = 0;
}

void name_last_spell(int spell_id) {
  strncpy(last_spell_name, spell_names[spell_id], sizeof(last_spell_name) - 1);
  last_spell_name[sizeof(last_spell_name) - 1] = '\0';
}

void count_named_spell(int spell_id) {
  name_last_spell(spell_id);
  increment_counter(SPELLS_COUNTER, spell_names[spell_id], 1, spell_id);
}

// The decimal number at text (atoi's reading), never below 0.
uint32_t number_at(const char* text) {
  const long value = strtol(text, nullptr, 10);
  return value > 0 ? static_cast<uint32_t>(std::min<long>(value, UINT32_MAX)) : 0;
}

// Adds 1 to the entry named by the bytes [start, start + length) and a suffix.
void count_span(int category, const char* start, size_t length, const char* suffix) {
  std::string name(start, length);
  name += suffix;
  increment_counter(category, name.c_str(), 1, 0);
}

// "<you> found a[n] ...": a bag of gold, or a find (lost when it could not be kept).
void count_find(const char* text) {
  const char* rest = text + pattern_lengths[0];
  while (*rest && *rest != ' ') ++rest;
  if (*rest == ' ') ++rest;
  if (strchr(rest, ',')) {
    static const char bag[] = "bag of gold, getting ";
    if (strncmp(rest, bag, sizeof(bag) - 1) != 0) return;
    increment_counter(EVENTS_COUNTER, "Total gold coin from bags", number_at(rest + sizeof(bag) - 1), 0);
    increment_counter(EVENTS_COUNTER, "Bag of gold", 1, 0);
    return;
  }
  const char* pity = strstr(rest, ". What a pity ");
  if (pity) {
    count_span(EVENTS_COUNTER, rest, static_cast<size_t>(pity - rest), " (lost)");
    return;
  }
  size_t length = strlen(rest);
  // The sentence's full stop is no part of what was found.
  if (length > 0 && rest[length - 1] == '.') --length;
  count_span(EVENTS_COUNTER, rest, length, "");
}

// The other fixed texts of step 3: true when one matched.
bool count_fixed_event(const char* text) {
  if (strncmp(text, "You found ", 10) == 0 && strstr(text, " coins.")) {
    increment_counter(EVENTS_COUNTER, "Total loose gold coin", number_at(text + 10), 0);
    increment_counter(EVENTS_COUNTER, "Loose gold coin", 1, 0);
    return true;
  }
  if (strncmp(text, "You gained ", 11) == 0 && strstr(text, " extra harvesting exp.")) {
    increment_counter(EVENTS_COUNTER, "Total extra harvesting exp", number_at(text + 11), 0);
    increment_counter(EVENTS_COUNTER, "Extra harvesting exp", 1, 0);
    return true;
  }
  if (strncmp(text, "You hurt yourself, and lost ", 28) == 0 && strstr(text, " HPs.")) {
    increment_counter(EVENTS_COUNTER, "You hurt yourself", 1, 0);
    return true;
  }
  return false;
}

// "Your <item> has been destroyed" / "Your <item> broke, sorry!": true when the text begins
// "Your " (counted or not).
bool count_breakage(const char* text) {
  if (strncasecmp(text, "Your ", 5) != 0) return false;
  const char* item = text + 5;
  const char* end = strstr(item, " has been destroyed");
  if (!end) end = strstr(item, " broke, sorry!");
  if (end && end > item) count_span(BREAKAGES_COUNTER, item, static_cast<size_t>(end - item), "");
  return true;
}

bool is_player(const actor_record* a) { return a->is_enhanced && (a->kind == 1 || a->kind == 4); }

// The actor's name as a counter name: before the first colour code (one leading code skipped),
// trailing blanks removed, at most KILL_NAME_MAX characters.
std::string counter_name_of(const actor_record* a) {
  const char* name = a->name;
  const size_t size = sizeof(a->name);
  size_t start = 0;
  if (start < size && is_text_colour_code(static_cast<unsigned char>(name[start]))) ++start;
  size_t end = start;
  while (end < size && name[end] && !is_text_colour_code(static_cast<unsigned char>(name[end]))) ++end;
  while (end > start && name[end - 1] == ' ') --end;
  return std::string(name + start, std::min(end - start, KILL_NAME_MAX));
}

bool same_cell(int x, int y, int cx, int cy) { return x == cx && y == cy; }

// Your kill: by range attacker, or standing in one of the four cells ahead of you in a fight.
void tally_other_death(actor_record* actor, actor_record* you) {
  if (is_player(actor)) return;
  if (actor->last_range_attacker_id >= 0) {
    if (actor->last_range_attacker_id != your_actor_id) return;
  } else {
    if (!you || !actor->server_fighting || !you->server_fighting) return;
    int dx = 0, dy = 0;
    heading_step(you->server_heading, &dx, &dy);
    const int x = you->server_tile_x, y = you->server_tile_y;
    const int ax = actor->server_tile_x, ay = actor->server_tile_y;
    if (!same_cell(ax, ay, x + dx, y + dy) && !same_cell(ax, ay, x + 2 * dx, y + dy) &&
        !same_cell(ax, ay, x + dx, y + 2 * dy) && !same_cell(ax, ay, x + 2 * dx, y + 2 * dy))
      return;
  }
  const std::string name = counter_name_of(actor);
  if (!name.empty()) increment_counter(KILLS_COUNTER, name.c_str(), 1, 0);
}

struct death_search {
  actor_record* you;
  bool found;
};

// One actor of the registry: does it face you from one or two cells away, in a fight?
void blame_facing_actor(actor_record* actor, void* data, actor_registry_token) {
  auto* search = static_cast<death_search*>(data);
  if (actor == search->you || !actor->server_fighting || is_player(actor)) return;
  int dx = 0, dy = 0;
  heading_step(actor->server_heading, &dx, &dy);
  const int x = search->you->server_tile_x, y = search->you->server_tile_y;
  if (!same_cell(actor->server_tile_x + dx, actor->server_tile_y + dy, x, y) &&
      !same_cell(actor->server_tile_x + 2 * dx, actor->server_tile_y + 2 * dy, x, y))
    return;
  const std::string name = counter_name_of(actor);
  if (name.empty()) return;
  increment_counter(DEATHS_COUNTER, name.c_str(), 1, 0);
  search->found = true;
}

void tally_your_death(actor_record* you, actor_registry_token token) {
  if (death_text_counted) {
    death_text_counted = false;
    return;
  }
  if (harvesting) {
    harvesting = 0;
    if (harvest_event_seen && counters_clock() - last_harvest_event <= HARVEST_DEATH_MS) {
      increment_counter(DEATHS_COUNTER, "Harvesting event", 1, 0);
      return;
    }
  }
  if (you->server_fighting) {
    death_search search{you, false};
    registry_for_each_actor(token, blame_facing_actor, &search);
    if (search.found) return;
  }
  if (poison_effect_active())
    increment_counter(DEATHS_COUNTER, "While poisoned", 1, 0);
  else if (you->server_fighting)
    increment_counter(DEATHS_COUNTER, "While fighting unknown opponent", 1, 0);
  else
    increment_counter(DEATHS_COUNTER, "Unknown cause", 1, 0);
}

}  // namespace

void cleanup_counters() {
  free_tables();
  for (char* p : patterns) p[0] = '\0';
  loaded = false;
  owner.clear();
  harvesting = 0;
  death_text_counted = false;
}

void reset_session_counters() {
  for (counter_table& t : tables)
    for (int i = 0; i < t.count; ++i) t.entries[i].n_session = 0;
}

int harvesting_in_progress() { return harvesting; }
void set_harvesting_flag() { harvesting = 1; }
void clear_harvesting_flag() { harvesting = 0; }

void load_counters() {
  const char* login = get_login_name_lower();
  const std::string name = login ? login : "";
  if (loaded) {
    flush_counters();
    if (name == owner) return;
  }
  free_tables();
  build_patterns();
  loaded = true;
  owner = name;
  death_text_counted = false;
  load_for(name);
  counters_tab_clear_selection();
}

int counters_loaded() { return loaded ? 1 : 0; }

void flush_counters() {
  if (loaded) flush_for(owner);
}

int read_counter_records(const uint8_t* bytes, size_t size) {
  byte_reader r = make_byte_reader(bytes, size);
  int records = 0;
  while (reader_remaining(r) > 0) {
    const int category = reader_u8(r);
    const size_t length = reader_u8(r);
    const uint8_t* name = reader_take(r, length);
    const int32_t extra = reader_i32_le(r);
    const uint32_t total = reader_u32_le(r);
    if (r.overrun) {
      LOG_ERROR("%s error reading counters\n", "load_counters");
      break;
    }
    // A name with a zero byte inside ends there, as the text it becomes does.
    const size_t text_length = name ? strnlen(reinterpret_cast<const char*>(name), length) : 0;
    if (text_length == 0 || length > COUNTER_NAME_MAX) continue;
    counter_table* t = table_of(category);
    if (!t) {
      log_out_of_bounds(category);
      break;
    }
    const std::string text(reinterpret_cast<const char*>(name), text_length);
    LOG_DEBUG("Reading counter '%s'", text.c_str());
    if (!append_entry(*t, text.c_str(), text_length, 0, total, extra)) {
      LOG_ERROR("%s error reading counters\n", "load_counters");
      break;
    }
    t->index_stale = true;
    ++records;
  }
  return records;
}

std::vector<uint8_t> counter_file_bytes() {
  settle_all();
  std::vector<uint8_t> out;
  for (int c = 1; c <= NUM_COUNTERS; ++c) {
    const counter_table& t = tables[c - 1];
    for (int i = 0; i < t.count; ++i) {
      const Counter& e = t.entries[i];
      const size_t length = strnlen(e.name, COUNTER_NAME_MAX);
      LOG_DEBUG("Writing counter '%s'", e.name);
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(length));
      out.insert(out.end(), e.name, e.name + length);
      put_u32(out, static_cast<uint32_t>(e.extra));
      put_u32(out, e.n_total);
    }
  }
  return out;
}

void increment_counter(int category, const char* name, uint32_t amount, int extra) {
  if (!valid_name(name)) return;
  counter_table* t = table_of(category);
  if (!t) {
    log_out_of_bounds(category);
    return;
  }
  int i = find_entry(*t, name, extra);
  if (i >= 0) {
    t->entries[i].n_session += amount;
    t->entries[i].n_total += amount;
  } else {
    if (t->count >= CATEGORY_NAMES_MAX) {
      if (!t->full_logged)
        LOG_ERROR("The counters of \"%s\" hold %d names; \"%s\" and further new names are not counted",
                  counter_category_names[category - 1], t->count, name);
      t->full_logged = true;
      return;
    }
    if (!append_entry(*t, name, strlen(name), amount, amount, extra)) return;
    i = t->count - 1;
    t->index.emplace(entry_key(name, extra), i);
    counters_tab_clear_selection();
  }
  if (floating_session_counters && (counters_floating_flags & (1u << (category - 1)))) {
    char text[COUNTER_NAME_MAX + 16];
    snprintf_capped(text, sizeof(text), "%s: %u", t->entries[i].name, t->entries[i].n_session);
    push_floating_text(your_actor_id, text, 1, FLOATING_MS, 0.3f, 0.3f, 1.0f);
  }
  if (t->sort_key != 0) t->order_stale = true;
}

const Counter* counter_entries(int category) {
  const counter_table* t = settled(table_of(category));
  return t ? t->entries : nullptr;
}

int counter_entry_count(int category) {
  const counter_table* t = table_of(category);
  return t ? t->count : 0;
}

int find_counter(int category, const char* name, int extra) {
  counter_table* t = settled(table_of(category));
  return t && name ? find_entry(*t, name, extra) : -1;
}

void delete_counter(int category, int index) {
  counter_table* t = settled(table_of(category));
  if (!t || index < 0 || index >= t->count) return;
  free(t->entries[index].name);
  std::copy(t->entries + index + 1, t->entries + t->count, t->entries + index);
  --t->count;
  t->index_stale = true;
}

void reset_counter_session(int category, int index) {
  counter_table* t = settled(table_of(category));
  if (t && index >= 0 && index < t->count) t->entries[index].n_session = 0;
}

void sort_counter_category(int category, int key) {
  counter_table* t = table_of(category);
  if (!t || key < -3 || key > 3) return;
  t->sort_key = key;
  sort_table(*t);
}

int counter_sort_key(int category) {
  const counter_table* t = table_of(category);
  return t ? t->sort_key : 0;
}

void remember_created_product(const char* name, int quantity) {
  snprintf_capped(pending_product, sizeof(pending_product), "%s", name ? name : "");
  pending_quantity = quantity > 0 ? static_cast<uint32_t>(quantity) : 0;
}

void count_pending_product_as_manufacturing() { count_pending_product(MANUFACTURING_COUNTER); }
void count_pending_product_as_alchemy() { count_pending_product(ALCHEMY_COUNTER); }
void count_pending_product_as_crafting() { count_pending_product(CRAFTING_COUNTER); }
void count_pending_product_as_engineering() { count_pending_product(ENGINEERING_COUNTER); }
void count_pending_product_as_tailoring() { count_pending_product(TAILORING_COUNTER); }
void count_pending_product_as_potions() { count_pending_product(POTIONS_COUNTER); }
void count_pending_product_as_summons() { count_pending_product(SUMMONS_COUNTER); }

void count_failed_creation(const char* item_name) { increment_counter(CRIT_FAILS_COUNTER, item_name, 1, 0); }

void count_spell_cast(int spell_id) {
  if (spell_id < 0 || spell_id >= SPELL_ID_COUNT) return;
  if (spell_names[spell_id][0]) {
    count_named_spell(spell_id);
    return;
  }
  pending_spell_id = spell_id;
  const uint8_t query[2] = {QUERY_SPELL_TITLE, static_cast<uint8_t>(spell_id)};
  send_message_buffer(query, sizeof(query));
}

void learn_spell_name(int spell_id, const char* name, int length) {
  if (spell_id < 0 || spell_id >= SPELL_ID_COUNT || !name || length <= 0) return;
  if (!spell_names[spell_id][0]) {
    const size_t n = std::min(static_cast<size_t>(length), SPELL_NAME_SIZE - 1);
    memcpy(spell_names[spell_id], name, n);
    spell_names[spell_id][n] = '\0';
  }
  if (spell_id == pending_spell_id && spell_names[spell_id][0]) {
    pending_spell_id = -1;
    count_named_spell(spell_id);
  }
}

void forget_spell_names() {
  for (auto& name : spell_names) name[0] = '\0';
  pending_spell_id = -1;
}

int count_kill_or_death_text(const char* text) {
  if (!text) return 0;
  static const char killed[] = "You killed ";
  static const char killed_by[] = "You were killed by ";
  if (strncmp(text, killed, sizeof(killed) - 1) == 0) {
    const char* name = text + sizeof(killed) - 1;
    if (strchr(name, ' ')) return 0;
    increment_counter(KILLS_COUNTER, name, 1, 1);
    return 1;
  }
  if (strncmp(text, killed_by, sizeof(killed_by) - 1) == 0) {
    increment_counter(DEATHS_COUNTER, text + sizeof(killed_by) - 1, 1, 1);
    death_text_counted = true;
    return 1;
  }
  return 0;
}

void count_event_text(const char* text) {
  if (!loaded || !text) return;
  if (count_breakage(text)) return;
  if (pattern_lengths[0] > 0 && strncasecmp(text, patterns[0], pattern_lengths[0]) == 0) {
    count_find(text);
    return;
  }
  if (count_fixed_event(text)) return;
  for (int i = 1; i < PATTERN_COUNT; ++i) {
    if (pattern_lengths[i] == 0 || strncasecmp(text, patterns[i], pattern_lengths[i]) != 0) continue;
    increment_counter(EVENTS_COUNTER, EVENT_NAMES[i], 1, 0);
    last_harvest_event = counters_clock();
    harvest_event_seen = true;
    if (i == BLESSING_PATTERN)
      increment_counter(EVENTS_COUNTER, "Exp from Queen of Nature blessing", number_at(text + pattern_lengths[i]), 0);
  }
}

void count_summon_text(const char* text) {
  const char* login = get_login_name();
  if (!text || !login || !*login) return;
  const size_t n = strlen(login);
  static const char summoned[] = " summoned a ";
  if (strncmp(text, login, n) != 0 || strncmp(text + n, summoned, sizeof(summoned) - 1) != 0) return;
  const char* creature = text + n + sizeof(summoned) - 1;
  note_summoned_creature_name(creature);
  increment_counter(SUMMONS_COUNTER, creature, 1, 0);
  name_recipe_after_product(creature);
}

void count_harvested(int n) {
  if (n > 0) increment_counter(HARVESTS_COUNTER, harvested_item_name(), static_cast<uint32_t>(n), 0);
}

void decrement_harvest_counter(int n) {
  counter_table* t = table_of(HARVESTS_COUNTER);
  const int i = find_counter(HARVESTS_COUNTER, harvested_item_name(), 0);
  if (i < 0 || n <= 0) return;
  // Never below 0: a count that wrapped round would read as four thousand million.
  Counter& e = t->entries[i];
  e.n_session -= std::min(e.n_session, static_cast<uint32_t>(n));
  e.n_total -= std::min(e.n_total, static_cast<uint32_t>(n));
}

void count_used_item(const char* name, int amount) {
  if (amount > 0) increment_counter(USED_ITEMS_COUNTER, name, static_cast<uint32_t>(amount), 0);
}

void heading_step(int heading, int* dx, int* dy) {
  static constexpr int STEPS[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
  const int h = (heading % 360 + 360) % 360;
  *dx = STEPS[h / 45][0];
  *dy = STEPS[h / 45][1];
}

void tally_actor_death(actor_record* actor, registry_lock_token* token) {
  if (!actor || !token) return;
  actor_record* you = registry_your_actor(token);
  if (actor == you)
    tally_your_death(you, token);
  else
    tally_other_death(actor, you);
}

void print_counter_category(int category, int session_only) {
  const counter_table* t = settled(table_of(category));
  if (!t) return;
  if (session_only && std::none_of(t->entries, t->entries + t->count, [](const Counter& e) { return e.n_session; }))
    return;
  char line[COUNTER_NAME_MAX + 64];
  snprintf_capped(line, sizeof(line), "%s:", counter_category_names[category - 1]);
  add_coloured_text_line(CATEGORY_COLOUR, CHAT_SERVER, line, -1);
  for (int i = 0; i < t->count; ++i) {
    const Counter& e = t->entries[i];
    if (session_only && e.n_session == 0) continue;
    if (session_only)
      snprintf_capped(line, sizeof(line), "%11u %11u  %s", e.n_session, e.n_total, e.name);
    else
      snprintf_capped(line, sizeof(line), "%11u  %s", e.n_total, e.name);
    add_coloured_text_line(CONSOLE_COLOUR, CHAT_SERVER, line, -1);
  }
}

void list_session_counters(const char* argument) {
  const char* a = argument ? argument : "";
  while (*a == ' ') ++a;
  if (!*a) {
    for (int c = 1; c <= NUM_COUNTERS; ++c) print_counter_category(c, 1);
    return;
  }
  for (int c = 1; c <= NUM_COUNTERS; ++c) {
    if (strncasecmp(counter_category_names[c - 1], a, strlen(a)) == 0) {
      print_counter_category(c, 1);
      return;
    }
  }
}
