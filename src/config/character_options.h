// The per-character options store: one JSON document per character, held for the whole run,
// {"ini_options": [{"name": <long option name>, "value": <bool, integer or float>}, ...]}.
// Reads and writes go by option name to the first object of that name; a new name is
// appended, so the list keeps its order, and whatever else a loaded file holds is written
// back unchanged. The file is written only after something changed, and never in a run in
// which it failed to parse. Which options are per-character, and when they are copied in
// and out, is the options file's business (load/store_character_options_json).
// Main thread only; no lock.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "config/json_user_files.h"

namespace JSON_IO_Character_Options {

class Character_Options {
 public:
  // Keeps a copy of the path; the document and the flags stay as they are.
  void set_path(const char* path);
  // 0 when loaded before, parsed, or empty (an empty file leaves it unloaded, so a later load
  // tries again); -1 when the file cannot be opened or does not parse.
  int load();
  // 0 when nothing had changed or the file was written; -1 when refused or it failed.
  int save();
  int has(const char* name) const;
  // Removes every object of the name.
  void erase(const char* name);
  // The first object's value as a cast would give it (numbers and booleans), else the default.
  int read_int(const char* name, int default_value) const;
  float read_float(const char* name, float default_value) const;
  // 1 when read_int with the same default gives non-zero, else 0.
  int read_bool(const char* name, int default_value) const;
  void write_int(const char* name, int value);
  void write_float(const char* name, float value);
  void write_bool(const char* name, int value);

  // A new run: no flags, no document, no path.
  void reset();
  const nlohmann::json& document() const { return doc_; }

 private:
  const nlohmann::json* list() const;
  const nlohmann::json* find_value(const char* name) const;
  void write_value(const char* name, nlohmann::json value);

  json_store_state state_{false, "Character Options"};
  bool loaded_ = false;
  bool changed_ = false;
  nlohmann::json doc_;  // null until loaded or written
  std::string path_;
};

}  // namespace JSON_IO_Character_Options

// The one store.
extern JSON_IO_Character_Options::Character_Options character_options_store;

void char_options_set_path(const char* path);
int char_options_load();
int char_options_save();
int char_options_has(const char* name);
void char_options_erase(const char* name);
int char_options_read_int(const char* name, int default_value);
float char_options_read_float(const char* name, float default_value);
int char_options_read_bool(const char* name, int default_value);
void char_options_write_int(const char* name, int value);
void char_options_write_float(const char* name, float value);
void char_options_write_bool(const char* name, int value);
