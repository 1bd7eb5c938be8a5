#include "config/options.h"

#include <cstdio>

#include "engine/logging.h"
#include "io/ovpathwrapper.h"

void register_all_options() {}

int apply_option_line(const char* line, int lookup_kind) {
  LOG_DEBUG("No option takes \"%s\" (lookup kind %d)", line, lookup_kind);
  return -1;
}

int load_ini_options() {
  FILE* f = fopen_in_config_dir("ov.ini", "r");
  if (!f) return 0;
  fclose(f);
  return 1;
}

void mark_options_loaded() {}

void resolve_pending_multi_selects() {}

void append_option_choice(const char*, const char*, const char*, int) {}

void free_vars() {}

int json_user_files_in_use() { return 1; }
