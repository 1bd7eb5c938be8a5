// Holds the values in memory; reading and writing the JSON file come with the JSON stores.
#include "config/character_options.h"

#include <map>
#include <string>

#include "config/string_utils.h"

namespace {

char store_path[128];
std::map<std::string, stored_option_value> values;

}  // namespace

void character_options_set_path(const char* path) { strcpy_capped(store_path, path, sizeof(store_path)); }

void character_options_load() {}

void character_options_save() {}

bool character_options_get(const char* name, stored_option_value* out) {
  auto found = values.find(name);
  if (found == values.end()) return false;
  *out = found->second;
  return true;
}

void character_options_set(const char* name, const stored_option_value& value) { values[name] = value; }

void character_options_erase(const char* name) { values.erase(name); }

void character_options_clear() { values.clear(); }
