// The per-character options store: one JSON file per character holding, per option name, a
// flag, an integer or a float. The options module overlays these values after log-in.
// Main thread only.
#pragma once

enum stored_option_kind : int { STORED_NONE = 0, STORED_BOOL, STORED_INT, STORED_FLOAT };

struct stored_option_value {
  int kind;  // stored_option_kind
  int flag;
  int integer;
  float real;
};

void character_options_set_path(const char* path);
void character_options_load();
void character_options_save();
// False when the store holds nothing under the name.
bool character_options_get(const char* name, stored_option_value* out);
void character_options_set(const char* name, const stored_option_value& value);
void character_options_erase(const char* name);
void character_options_clear();
