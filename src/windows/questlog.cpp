#include "windows/questlog.h"

#include "config/client_state.h"

namespace {
// Per run.
struct quest_log_switches {
  int no_auto_open;
  int hide_completed;
  int list_left_of_entries;
} switches = {0, 0, 0};
}  // namespace

void unload_questlog() {}

void save_quest_log_options(const char* section) {
  client_state_write_bool(section, "no_auto_open", switches.no_auto_open);
  client_state_write_bool(section, "hide_completed", switches.hide_completed);
  client_state_write_bool(section, "list_left_of_entries", switches.list_left_of_entries);
}

void load_quest_log_options(const char* section) {
  switches.no_auto_open = client_state_read_bool(section, "no_auto_open", switches.no_auto_open);
  switches.hide_completed = client_state_read_bool(section, "hide_completed", switches.hide_completed);
  switches.list_left_of_entries =
      client_state_read_bool(section, "list_left_of_entries", switches.list_left_of_entries);
}

unsigned int get_quest_log_option_bits() {
  return static_cast<unsigned int>(switches.no_auto_open != 0) |
         static_cast<unsigned int>(switches.hide_completed != 0) << 1 |
         static_cast<unsigned int>(switches.list_left_of_entries != 0) << 2;
}

void set_quest_log_option_bits(unsigned int bits) {
  switches.no_auto_open = bits & 1;
  switches.hide_completed = (bits >> 1) & 1;
  switches.list_left_of_entries = (bits >> 2) & 1;
}

// Per connection: the quest whose entry the next NPC text is; 0xFFFF none.
static int pending_quest_id = 0xFFFF;

// The quest list and log come with the quest-log window; until then only the awaited entry is
// kept, which the dispatcher's text handling asks about.
void load_questlog() {}
void add_questlog_line(const char*, int) { pending_quest_id = 0xFFFF; }
void set_next_quest_entry_id(int quest_id) { pending_quest_id = quest_id; }
bool waiting_for_questlog_entry() { return pending_quest_id != 0xFFFF; }
void clear_waiting_for_questlog_entry() { pending_quest_id = 0xFFFF; }
void set_quest_title(const char*, int) {}
void set_quest_finished(int) {}
