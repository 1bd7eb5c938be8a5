#include "hud/user_menus.h"

#include "config/client_state.h"

namespace {
constexpr int STANDARD_POSITIONS = 6;  // 0 none, else one of six fixed places

// Per run.
struct user_menus_settings {
  int pos_x, pos_y;  // 100, 100
  int window_used;
  int title_on;
  int background_on;
  int border_on;
  int use_small_font;
  int include_datadir;
  int standard_window_position;  // 0..STANDARD_POSITIONS
} settings = {100, 100, 0, 1, 1, 1, 0, 1, 0};

int valid_position(int p) { return p >= 0 && p <= STANDARD_POSITIONS ? p : 0; }
}  // namespace

void save_user_menus_options(const char* section) {
  client_state_write_int(section, "pos_x", settings.pos_x);
  client_state_write_int(section, "pos_y", settings.pos_y);
  client_state_write_bool(section, "window_used", settings.window_used);
  client_state_write_bool(section, "title_on", settings.title_on);
  client_state_write_bool(section, "border_on", settings.border_on);
  client_state_write_bool(section, "use_small_font", settings.use_small_font);
  client_state_write_bool(section, "include_datadir", settings.include_datadir);
  client_state_write_bool(section, "background_off", !settings.background_on);
  client_state_write_int(section, "standard_window_position", settings.standard_window_position);
}

void load_user_menus_options(const char* section) {
  settings.pos_x = client_state_read_int(section, "pos_x", settings.pos_x);
  settings.pos_y = client_state_read_int(section, "pos_y", settings.pos_y);
  settings.window_used = client_state_read_bool(section, "window_used", settings.window_used);
  settings.title_on = client_state_read_bool(section, "title_on", settings.title_on);
  settings.border_on = client_state_read_bool(section, "border_on", settings.border_on);
  settings.use_small_font = client_state_read_bool(section, "use_small_font", settings.use_small_font);
  settings.include_datadir = client_state_read_bool(section, "include_datadir", settings.include_datadir);
  settings.background_on = !client_state_read_bool(section, "background_off", !settings.background_on);
  settings.standard_window_position = valid_position(
      client_state_read_int(section, "standard_window_position", settings.standard_window_position));
}

void get_user_menus_packed_options(int* x, int* y, uint32_t* flags) {
  *x = settings.pos_x;
  *y = settings.pos_y;
  *flags = static_cast<uint32_t>(settings.window_used != 0) | static_cast<uint32_t>(settings.title_on != 0) << 1 |
           static_cast<uint32_t>(settings.border_on != 0) << 2 | static_cast<uint32_t>(settings.use_small_font != 0) << 3 |
           static_cast<uint32_t>(settings.include_datadir != 0) << 4 |
           static_cast<uint32_t>(settings.background_on == 0) << 5 |
           static_cast<uint32_t>(settings.standard_window_position & 7) << 6;
}

void set_user_menus_packed_options(int x, int y, uint32_t flags) {
  settings.pos_x = x;
  settings.pos_y = y;
  settings.window_used = flags & 1;
  settings.title_on = (flags >> 1) & 1;
  settings.border_on = (flags >> 2) & 1;
  settings.use_small_font = (flags >> 3) & 1;
  settings.include_datadir = (flags >> 4) & 1;
  settings.background_on = !((flags >> 5) & 1);
  settings.standard_window_position = valid_position(static_cast<int>((flags >> 6) & 7));
}
