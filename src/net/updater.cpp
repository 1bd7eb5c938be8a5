#include "net/updater.h"

#include <cstdio>

#include "chat/text_buffer.h"


int autoupdate = 1;
int customupdate = 1;

void init_custom_update() {}
void start_custom_update() {}
void stopp_custom_update() {}

// The custom-look archives, official first. Until their update threads run, each waits.
namespace {
struct custom_update_record {
  const char* label;
  int result;  // of the last run: 0 done, 1 nothing to do, 2 or 3 failed
};
const custom_update_record custom_updates[] = {{"OV", 0}, {"Unofficial", 0}};
}  // namespace

int command_custom_update(char*, int) {
  if (!customupdate) {
    add_coloured_text_line(0, 3, "Custom updates disabled", -1);
    return 1;
  }
  start_custom_update();
  add_coloured_text_line(3, 3, "Custom updates started. Use #update_status to check progress", -1);
  return 1;
}

int command_update_status(char*, int) {
  if (!customupdate) {
    add_coloured_text_line(0, 3, "Custom updates disabled", -1);
    return 1;
  }
  for (const custom_update_record& r : custom_updates) {
    char line[128];
    snprintf(line, sizeof(line), "%s custom updates: %s", r.label, "waiting");
    add_coloured_text_line(r.result == 0 ? 3 : r.result == 1 ? 1 : 0, 3, line, -1);
  }
  return 1;
}
