// The per-character options store. An element of the list counts as an option only when it is
// an object with a text "name" and a "value"; anything else is never matched, never changed
// and written back as it was, so a hand-edited file loses nothing. Main thread only.
#include "config/character_options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

// Holds named option values in one JSON document in memory and moves it from and to a file. The
// path is set first, then load brings the document in, reads and writes work on it in memory, and
// save writes it out once a write or an erase has set changed_. Lookups share one matching test,
// so they agree on what an option is. The free functions at the end forward to this one object.
JSON_IO_Character_Options::Character_Options character_options_store;

using nlohmann::json;

namespace JSON_IO_Character_Options {

namespace {

const char LIST_KEY[] = "ini_options";
const char NAME_KEY[] = "name";
const char VALUE_KEY[] = "value";

// The comparison is exact, case included. The type is tested first because get_ref throws on an
// element that is not a string. A JSON null value still matches, since only the key's presence
// counts.
bool matches(const json& element, const char* name) {
  if (!element.is_object() || !name) return false;
  auto found = element.find(NAME_KEY);
  return found != element.end() && found->is_string() && found->get_ref<const std::string&>() == name &&
         element.contains(VALUE_KEY);
}

// The float's shortest decimal form as a double, so 0.1f is written 0.1 and reads back as the
// same float.
double shortest_double(float value) {
  char text[32];
  // to_chars writes no terminator, so one byte is held back for the one strtod needs. Plain
  // widening would turn 0.1f into 0.10000000149011612.
  auto [end, error] = std::to_chars(text, text + sizeof(text) - 1, value);
  if (error != std::errc()) return value;
  *end = '\0';
  return strtod(text, nullptr);
}

}  // namespace

void Character_Options::set_path(const char* path) { path_ = path ? path : ""; }

int Character_Options::load() {
  if (loaded_) return 0;
  json doc;
  int result = json_store_read(&state_, "int JSON_IO_Character_Options::Character_Options::load()", __LINE__,
                               path_.c_str(), &doc);
  // Only a positive result carries a document. Leaving here keeps doc_ as it was and loaded_
  // clear, so a later call reads the file again.
  if (result <= 0) return result;
  doc_ = std::move(doc);
  loaded_ = true;
  return 0;
}

int Character_Options::save() {
  if (!changed_) return 0;
  int result = json_store_write(&state_, "int JSON_IO_Character_Options::Character_Options::save()", __LINE__,
                                path_.c_str(), doc_);
  // After a failed write changed_ stays set, so the next save tries again.
  if (result == 0) changed_ = false;
  return result;
}

const json* Character_Options::list() const {
  if (!doc_.is_object()) return nullptr;
  auto found = doc_.find(LIST_KEY);
  return found != doc_.end() && found->is_array() ? &*found : nullptr;
}

// The pointer leads into doc_ and holds only until the document is next changed. Indexing a const
// element requires the key to exist, which the match guarantees.
const json* Character_Options::find_value(const char* name) const {
  const json* options = list();
  if (!options) return nullptr;
  for (const json& element : *options)
    if (matches(element, name)) return &element[VALUE_KEY];
  return nullptr;
}

int Character_Options::has(const char* name) const { return find_value(name) ? 1 : 0; }

// Collects what stays, in its old order, and puts it in place only if something was removed. An
// unknown name leaves changed_ alone, so it causes no file write.
void Character_Options::erase(const char* name) {
  const json* options = list();
  if (!options) return;
  json kept = json::array();
  bool removed = false;
  for (const json& element : *options) {
    if (matches(element, name))
      removed = true;
    else
      kept.push_back(element);
  }
  if (!removed) return;
  doc_[LIST_KEY] = std::move(kept);
  changed_ = true;
}

int Character_Options::read_int(const char* name, int default_value) const {
  const json* value = find_value(name);
  int out;
  return value && json_value_as_int(*value, &out) ? out : default_value;
}

float Character_Options::read_float(const char* name, float default_value) const {
  const json* value = find_value(name);
  float out;
  return value && json_value_as_float(*value, &out) ? out : default_value;
}

int Character_Options::read_bool(const char* name, int default_value) const {
  return read_int(name, default_value) != 0 ? 1 : 0;
}

// Updates only the first match, the one the reads return; later duplicates keep their values.
void Character_Options::write_value(const char* name, json value) {
  if (!name) return;
  // Set also when the value is the one stored, so the next save rewrites the file.
  changed_ = true;
  // A document that is not an object is replaced by an empty object, and a list that is not an
  // array by an empty array; an object's other keys stay.
  if (!list()) {
    if (!doc_.is_object()) doc_ = json::object();
    doc_[LIST_KEY] = json::array();
  }
  json& options = doc_[LIST_KEY];
  for (json& element : options) {
    if (matches(element, name)) {
      element[VALUE_KEY] = std::move(value);
      return;
    }
  }
  // Two pairs that each start with a string make nlohmann build an object here, not an array of
  // arrays.
  options.push_back({{NAME_KEY, name}, {VALUE_KEY, std::move(value)}});
}

void Character_Options::write_int(const char* name, int value) { write_value(name, value); }
void Character_Options::write_float(const char* name, float value) { write_value(name, shortest_double(value)); }
void Character_Options::write_bool(const char* name, int value) { write_value(name, value != 0); }

// Unsaved changes are dropped, and the path must be set again before the next load.
void Character_Options::reset() {
  state_.parse_error = false;
  loaded_ = false;
  changed_ = false;
  doc_ = nullptr;
  path_.clear();
}

}  // namespace JSON_IO_Character_Options

void char_options_set_path(const char* path) { character_options_store.set_path(path); }
int char_options_load() { return character_options_store.load(); }
int char_options_save() { return character_options_store.save(); }
int char_options_has(const char* name) { return character_options_store.has(name); }
void char_options_erase(const char* name) { character_options_store.erase(name); }
int char_options_read_int(const char* name, int default_value) {
  return character_options_store.read_int(name, default_value);
}
float char_options_read_float(const char* name, float default_value) {
  return character_options_store.read_float(name, default_value);
}
int char_options_read_bool(const char* name, int default_value) {
  return character_options_store.read_bool(name, default_value);
}
void char_options_write_int(const char* name, int value) { character_options_store.write_int(name, value); }
void char_options_write_float(const char* name, float value) { character_options_store.write_float(name, value); }
void char_options_write_bool(const char* name, int value) { character_options_store.write_bool(name, value); }
