// The recipes, quick-spells, counters and channel-colour stores. Each read goes through the
// shared steps (entry line, empty file, open, parse), then checks its top-level array and
// copies what it can use; each write builds the whole document and saves it through the
// shared atomic write. Every element is looked at through its kind first, so a file of any
// shape is read without a fault. Main thread only.
#include "config/json_stores.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "engine/logging.h"

// Turns four kinds of client data into JSON documents and back, with one global object per store
// behind the plain C-style functions at the end. A read walks from the document to its named array
// and then element by element through the small member helpers, which give null or a fallback
// where the shape is not as expected. Quick-spells, counters and channel colours are read in one
// call from a local document. Recipes take two: the open keeps the parsed document in the object,
// and the following read copies from it and drops it. Each object passes its own state_ to its
// reads and writes.
JSON_IO_Recipes::Recipes recipes_store;
JSON_IO_Quickspells::Quickspells quickspells_store;
JSON_IO_Counters::Counters counters_store;
JSON_IO_Channel_Colours::Channel_Colours channel_colours_store;

using nlohmann::json;

namespace {

// Held as int64_t so that range checks on parsed numbers happen in 64 bits, before anything is
// narrowed to the field's own type.
constexpr int64_t INT32_LOW = std::numeric_limits<int32_t>::min();
constexpr int64_t INT32_HIGH = std::numeric_limits<int32_t>::max();
constexpr int64_t UINT16_HIGH = std::numeric_limits<uint16_t>::max();
constexpr int64_t UINT32_HIGH = std::numeric_limits<uint32_t>::max();

// The member of an object, or null when the value is no object or lacks it.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  // The pointer refers into the object itself, so it is good only while the document lives
  // unchanged.
  return found == object.end() ? nullptr : &*found;
}

// Gives null for a missing member and for one of another kind alike, so callers need a single
// test.
const json* array_member(const json& object, const char* key) {
  const json* value = member(object, key);
  return value && value->is_array() ? value : nullptr;
}

// The member as an integer of the range, else the fallback; an unsigned member must be
// written without a sign.
int64_t integer_member(const json& object, const char* key, bool is_unsigned, int64_t low, int64_t high,
                       int64_t fallback) {
  const json* value = member(object, key);
  int64_t out;
  // The null test has to come first, as the kind test dereferences the value. The parser marks a
  // whole number as unsigned only when it has no minus sign, so -1 and 1.0 both give the fallback
  // here.
  if (!value || (is_unsigned && !value->is_number_unsigned())) return fallback;
  return json_integer_in_range(*value, low, high, &out) ? out : fallback;
}

// A non-empty text member, converted to client text, else null. A text that is empty as client
// text (it starts with "\u0000") counts as empty.
char* text_member(const json& object, const char* key) {
  const json* value = member(object, key);
  if (!value || !value->is_string()) return nullptr;
  // The text is a heap block that passes to the caller, who releases it with free; an empty one is
  // released here because null is returned in its place.
  char* text = json_text_to_latin1(value->get_ref<const std::string&>());
  if (text && !*text) {
    free(text);
    return nullptr;
  }
  return text;
}

// Items 0 to 5 from the first six elements; a null element leaves its item as it was.
void read_recipe_items(const json& items, recipe_item* out) {
  // Elements past the sixth are ignored, and with fewer than six the remaining items keep what
  // they held.
  size_t n = items.size() < RECIPE_ITEM_COUNT ? items.size() : RECIPE_ITEM_COUNT;
  for (size_t i = 0; i < n; ++i) {
    const json& element = items[i];
    if (element.is_null()) continue;
    // Unique ids are stored as their 16-bit pattern, so every id comes back as it went.
    out[i].id = static_cast<int16_t>(integer_member(element, "id", true, 0, UINT16_HIGH, 0xFFFF));
    // An element that is not null but is no object, such as 7, still overwrites its item: every
    // lookup falls back, giving id -1 (0xFFFF as int16_t), image 0 and quantity 0.
    out[i].image_id = static_cast<int32_t>(integer_member(element, "image_id", false, INT32_LOW, INT32_HIGH, 0));
    out[i].quantity = static_cast<int32_t>(integer_member(element, "quantity", false, INT32_LOW, INT32_HIGH, 0));
  }
}

// Writes only items with a quantity of at least 1, packed together: items in places 0 and 3 become
// elements 0 and 1. A null list gives an empty array.
json recipe_items_document(const recipe_item* items) {
  json out = json::array();
  for (int i = 0; items && i < RECIPE_ITEM_COUNT; ++i) {
    if (items[i].quantity < 1) continue;
    json item = {{"image_id", items[i].image_id}, {"quantity", items[i].quantity}};
    // An id of -1 is left out, and the reader's fallback of 0xFFFF turns its absence back into -1.
    // Other negative ids go out as their pattern: -2 is written as 65534 and read back as -2.
    if (items[i].id != -1) item["id"] = static_cast<uint16_t>(items[i].id);
    out.push_back(std::move(item));
  }
  return out;
}

// Shared by the one-call reads: the shared steps, then the top-level array. 1 and the array
// in *doc, 0 for an empty file, -1 after logging.
int read_store_array(json_store_state* state, const char* signature, size_t line, const char* path, const char* key,
                     json* doc, const json** array) {
  // The document belongs to the caller because *array points into it; it must outlive every use of
  // the array. A result of 0 or below is passed on with *array not set.
  int result = json_store_read(state, signature, line, path, doc);
  if (result <= 0) return result;
  *array = array_member(*doc, key);
  if (!*array) {
    json_store_log_error(signature, line, (std::string("Missing ") + key + "[]").c_str());
    return -1;
  }
  return 1;
}

}  // namespace

namespace JSON_IO_Recipes {

const char OPEN_SIGNATURE[] = "JSON_IO_Recipes::Recipes::open(const char *)";
const char LOAD_SIGNATURE[] = "JSON_IO_Recipes::Recipes::load(recipe_entry *, size_t, recipe_item *)";
const char SAVE_SIGNATURE[] = "JSON_IO_Recipes::Recipes::save(const char *, recipe_entry *, size_t, int, recipe_item *)";

// Returns the number of stored recipes, which may be more than the later load has room for. The
// document stays in doc_ until load takes it, so open has to come first, and an empty file (0)
// leaves nothing to load.
int Recipes::open(const char* path) {
  // Only the last open counts: a failed one leaves nothing for a read to take.
  opened_ = false;
  doc_ = nullptr;
  int result = json_store_read(&state_, OPEN_SIGNATURE, __LINE__, path, &doc_);
  if (result <= 0) return result;
  const json* recipes = array_member(doc_, "recipes");
  if (!recipes) {
    json_store_log_error(OPEN_SIGNATURE, __LINE__, "Missing recipes[]");
    doc_ = nullptr;
    return -1;
  }
  opened_ = true;
  return static_cast<int>(recipes->size());
}

// Consumes the document kept by open: a second load without a new open gives -1. Returns the index
// of the current recipe, or 0 when none is marked. A null recipes array is refused before the
// document is touched, so it stays open in that case.
int Recipes::load(recipe_entry* recipes, size_t count, recipe_item* current) {
  // Logged by hand because json_store_read, which covers the entry line for the other reads, is
  // not called here.
  LOG_INFO("%s:%zu %s", LOAD_SIGNATURE, static_cast<size_t>(__LINE__), "");
  if (!recipes) {
    json_store_log_error(LOAD_SIGNATURE, __LINE__, "Recipe store is NULL");
    return -1;
  }
  if (!opened_) {
    json_store_log_error(LOAD_SIGNATURE, __LINE__, "JSON object not open()ed");
    return -1;
  }
  int selected = 0;
  // A reference into doc_, so doc_ may be cleared only after the last use below.
  const json& stored = *array_member(doc_, "recipes");  // checked by the open
  size_t n = stored.size() < count ? stored.size() : count;
  for (size_t i = 0; i < n; ++i) {
    const json& recipe = stored[i];
    // A null element still uses up its index, so later recipes keep their places and this one
    // keeps its old contents.
    if (recipe.is_null()) continue;
    if (const json* items = array_member(recipe, "items")) read_recipe_items(*items, recipes[i].items);
    const json* name = member(recipe, "name");
    if (name && name->is_string()) {
      if (char* text = text_member(recipe, "name")) {
        // The old name must be a heap block or null, since it is freed here. The recipe then owns
        // the new text; when the stored name is empty the old one stays.
        free(recipes[i].name);
        recipes[i].name = text;
      }
      const json* is_current = member(recipe, "current");
      // The mark counts only for a recipe whose name is a string, even an empty one. If several
      // are marked, the last one read wins.
      if (is_current && is_current->is_boolean() && is_current->get<bool>()) selected = static_cast<int>(i);
    }
  }
  if (current) {
    // Items the file does not mention must not keep an old amount, so all quantities are cleared
    // before the stored ones are laid over them. This happens even when current_items is missing.
    for (int i = 0; i < RECIPE_ITEM_COUNT; ++i) current[i].quantity = 0;
    if (const json* items = array_member(doc_, "current_items")) read_recipe_items(*items, current);
  }
  doc_ = nullptr;
  opened_ = false;
  return selected;
}

// Every recipe is written, empty ones too, because load matches them by position alone.
int Recipes::save(const char* path, recipe_entry* recipes, size_t count, int selected, recipe_item* current) {
  json stored = json::array();
  for (size_t i = 0; recipes && i < count; ++i) {
    json recipe = {{"items", recipe_items_document(recipes[i].items)},
                   {"name", json_text_from_latin1(recipes[i].name)}};
    // The sign is tested before the cast, as -1 would become a huge size_t. With a selection below
    // zero or past the end no recipe is marked, and load then returns 0.
    if (selected >= 0 && static_cast<size_t>(selected) == i) recipe["current"] = true;
    stored.push_back(std::move(recipe));
  }
  json doc = {{"recipes", std::move(stored)}, {"current_items", recipe_items_document(current)}};
  return json_store_write(&state_, SAVE_SIGNATURE, __LINE__, path, doc);
}

// Drops a document that was opened but not loaded, along with the parse error flag.
void Recipes::reset() {
  state_.parse_error = false;
  doc_ = nullptr;
  opened_ = false;
}

}  // namespace JSON_IO_Recipes

namespace JSON_IO_Quickspells {

// Returns how many ids were filled in, at most capacity; places beyond that are not touched.
int Quickspells::load(const char* path, int* ids, size_t capacity) {
  static const char signature[] = "JSON_IO_Quickspells::Quickspells::load(const char *, int *, size_t)";
  json doc;
  const json* stored = nullptr;
  int result = read_store_array(&state_, signature, __LINE__, path, "quickspells", &doc, &stored);
  if (result <= 0) return result;
  size_t n = stored->size() < capacity ? stored->size() : capacity;
  for (size_t i = 0; i < n; ++i) {
    int64_t id;
    // An element that is no integer in range becomes -1 instead of being skipped, so the ids after
    // it stay in their places: [5, "x", 9] gives 5, -1, 9.
    ids[i] = json_integer_in_range((*stored)[i], INT32_LOW, INT32_HIGH, &id) ? static_cast<int>(id) : -1;
  }
  return static_cast<int>(n);
}

int Quickspells::save(const char* path, const uint16_t* ids, size_t count) {
  json stored = json::array();
  // Null ids give an empty array, not a failure.
  for (size_t i = 0; ids && i < count; ++i) stored.push_back(ids[i]);
  return json_store_write(&state_, "JSON_IO_Quickspells::Quickspells::save(const char *, Uint16 *, size_t)",
                          __LINE__, path, json{{"quickspells", std::move(stored)}});
}

void Quickspells::reset() { state_.parse_error = false; }

}  // namespace JSON_IO_Quickspells

namespace JSON_IO_Counters {

// Appends to the caller's lists: entries[i] must be null or a heap block holding counts[i]
// counters, as it is grown with realloc. Loading twice without clearing the lists adds the entries
// a second time. Returns the number of categories looked at, including those passed over.
int Counters::load(const char* path, const char** names, int* counts, size_t category_count, Counter** entries) {
  static const char signature[] =
      "JSON_IO_Counters::Counters::load(const char *, const char **, int *, size_t, struct Counter **)";
  json doc;
  const json* categories = nullptr;
  int result = read_store_array(&state_, signature, __LINE__, path, "categories", &doc, &categories);
  if (result <= 0) return result;
  size_t n = categories->size() < category_count ? categories->size() : category_count;
  for (size_t i = 0; i < n; ++i) {
    const json* name = member((*categories)[i], "name");
    // A category is taken only if the name at the same index matches; a known category at another
    // index is passed over. The client name is converted to JSON text for the comparison, so both
    // sides have the same encoding.
    if (!names[i] || !name || !name->is_string() || json_text_from_latin1(names[i]) != name->get_ref<const std::string&>())
      continue;
    const json* stored = array_member((*categories)[i], "entries");
    if (!stored) continue;
    for (const json& entry : *stored) {
      char* entry_name = text_member(entry, "name");
      if (!entry_name) continue;
      // Cuts the text in place, leaving COUNTER_NAME_MAX characters and the terminator.
      if (strlen(entry_name) > COUNTER_NAME_MAX) entry_name[COUNTER_NAME_MAX] = '\0';
      // The result goes into a separate pointer because a failed realloc leaves the old block
      // valid. The caller's list and count then still agree, and counters added so far remain.
      auto* grown = static_cast<Counter*>(realloc(entries[i], (static_cast<size_t>(counts[i]) + 1) * sizeof(Counter)));
      if (!grown) {
        free(entry_name);
        json_store_log_error(signature, __LINE__, "Out of memory");
        return -1;
      }
      // Stored at once, since realloc may have moved the block and freed the old one.
      entries[i] = grown;
      // The counter takes over entry_name. Its second field starts at 0, as the file holds no
      // value for it.
      grown[counts[i]] = {entry_name, 0,
                          static_cast<uint32_t>(integer_member(entry, "n_total", true, 0, UINT32_HIGH, 0)),
                          static_cast<int32_t>(static_cast<uint32_t>(integer_member(entry, "extra", true, 0, UINT32_HIGH, 0)))};
      ++counts[i];
    }
  }
  return static_cast<int>(n);
}

// Categories without entries are written as well, which keeps each one at the index where load
// looks for its name.
int Counters::save(const char* path, const char** names, const int* counts, size_t category_count,
                   const Counter** entries) {
  json categories = json::array();
  for (size_t i = 0; names && counts && i < category_count; ++i) {
    json stored = json::array();
    for (int j = 0; entries && entries[i] && j < counts[i]; ++j) {
      const Counter& counter = entries[i][j];
      // An extra of 0 is left out, matching the fallback in load. As an example of a negative key,
      // -5 is written as 4294967291, which load accepts as unsigned and casts back to -5.
      json entry = {{"name", json_text_from_latin1(counter.name)}, {"n_total", counter.n_total}};
      // Keys below zero go out as their 32-bit pattern and come back the same.
      if (counter.extra != 0) entry["extra"] = static_cast<uint32_t>(counter.extra);
      stored.push_back(std::move(entry));
    }
    categories.push_back({{"entries", std::move(stored)}, {"name", json_text_from_latin1(names[i])}});
  }
  return json_store_write(
      &state_,
      "JSON_IO_Counters::Counters::save(const char *, const char **, const int *, size_t, const struct Counter **)",
      __LINE__, path, json{{"categories", std::move(categories)}});
}

void Counters::reset() { state_.parse_error = false; }

}  // namespace JSON_IO_Counters

namespace JSON_IO_Channel_Colours {

// The result counts the elements looked at, not those stored: a refused element leaves entries[i]
// as the caller set it, so the array should hold sensible values beforehand.
int Channel_Colours::load(const char* path, channel_colour* entries, size_t capacity) {
  static const char signature[] = "JSON_IO_Channel_Colours::Channel_Colours::load(const char *, channelcolor *, size_t)";
  json doc;
  const json* stored = nullptr;
  int result = read_store_array(&state_, signature, __LINE__, path, "channel_colours", &doc, &stored);
  if (result <= 0) return result;
  size_t n = stored->size() < capacity ? stored->size() : capacity;
  for (size_t i = 0; i < n; ++i) {
    // The fallback of -1 lies outside both ranges and so marks a missing or bad value. The 64-bit
    // type is needed for this, because a channel may be as high as 4294967295.
    int64_t channel = integer_member((*stored)[i], "channel", true, 0, UINT32_HIGH, -1);
    int64_t colour = integer_member((*stored)[i], "colour", false, 0, INT32_HIGH, -1);
    if (channel < 0 || colour < 0) continue;
    entries[i] = {static_cast<uint32_t>(channel), static_cast<int32_t>(colour)};
  }
  return static_cast<int>(n);
}

// Entries with a negative colour are left out and the rest close up, so an entry may come back at
// a lower index than it was saved from.
int Channel_Colours::save(const char* path, const channel_colour* entries, size_t count) {
  json stored = json::array();
  for (size_t i = 0; entries && i < count; ++i)
    if (entries[i].colour >= 0)
      stored.push_back({{"channel", entries[i].channel_number}, {"colour", entries[i].colour}});
  return json_store_write(&state_,
                          "JSON_IO_Channel_Colours::Channel_Colours::save(const char *, const channelcolor *, size_t)",
                          __LINE__, path, json{{"channel_colours", std::move(stored)}});
}

void Channel_Colours::reset() { state_.parse_error = false; }

}  // namespace JSON_IO_Channel_Colours

// Must succeed with a result above 0 before json_recipes_read, which works on the document held in
// recipes_store.
int json_recipes_open(const char* path) { return recipes_store.open(path); }
int json_recipes_read(recipe_entry* recipes, size_t count, recipe_item* current) {
  return recipes_store.load(recipes, count, current);
}
int json_recipes_write(const char* path, recipe_entry* recipes, size_t count, int selected, recipe_item* current) {
  return recipes_store.save(path, recipes, count, selected, current);
}
int json_quickspells_read(const char* path, int* ids, size_t capacity) {
  return quickspells_store.load(path, ids, capacity);
}
int json_quickspells_write(const char* path, const uint16_t* ids, size_t count) {
  return quickspells_store.save(path, ids, count);
}
int json_counters_read(const char* path, const char** names, int* counts, size_t category_count,
                       Counter** entries) {
  return counters_store.load(path, names, counts, category_count, entries);
}
int json_counters_write(const char* path, const char** names, const int* counts, size_t category_count,
                        const Counter** entries) {
  return counters_store.save(path, names, counts, category_count, entries);
}
int json_channel_colours_read(const char* path, channel_colour* entries, size_t capacity) {
  return channel_colours_store.load(path, entries, capacity);
}
int json_channel_colours_write(const char* path, const channel_colour* entries, size_t count) {
  return channel_colours_store.save(path, entries, count);
}
