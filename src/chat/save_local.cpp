/*
 * Saves the player's local data by calling the modules that hold it one after another; the ini
 * file and the notes are written only when their flags are set, and a step that fails does not
 * stop the later ones.
 */
#include "chat/save_local.h"

#include "chat/channel_colours.h"
#include "chat/notepad.h"
#include "config/client_state.h"
#include "config/ini_file.h"
#include "hud/quickspells.h"
#include "items/counters.h"
#include "items/item_lists.h"
#include "items/manufacture.h"
#include "windows/questlog.h"
#include "world/map_marks.h"

void save_local_date() {
  store_client_state();
  write_quickspells();
  save_recipes();
  if (write_ini_on_exit) rewrite_ini_file();
  if (notepad_notes_changed) save_notes();
  flush_counters();
  unload_questlog();
  save_item_lists();
  save_channel_colors();
  store_character_options_json();
  force_json_user_files();
  save_server_marks_if_changed();
}

time_t last_local_save_time = 0;

static time_t system_seconds() { return time(nullptr); }
time_t (*local_save_clock)() = system_seconds;
