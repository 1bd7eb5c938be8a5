// The indicators window's saved state. The window itself comes with the HUD; until it
// exists the saved values are what get gives back.
#include "hud/indicators.h"

#include "config/client_state.h"

namespace {
// Per run.
struct indicators_saved_state {
  int pos_x, pos_y;
  uint32_t disabled_flags;  // 24 bits, bit i hides indicator i
  int relocated;            // not at its default place
  int background_on;
  int border_on;
  int present;  // values came from a saved state
} saved = {0, 0, 0, 0, 0, 0, 0};

constexpr uint32_t DISABLED_MASK = 0xFFFFFF;
}  // namespace

void save_indicators_options(const char* section) {
  client_state_write_int(section, "pos_x", saved.pos_x);
  client_state_write_int(section, "pos_y", saved.pos_y);
  client_state_write_uint(section, "disabled_flags", saved.disabled_flags);
  client_state_write_bool(section, "relocated", saved.relocated);
  client_state_write_bool(section, "background_on", saved.background_on);
  client_state_write_bool(section, "border_on", saved.border_on);
}

void load_indicators_options(const char* section) {
  saved.pos_x = client_state_read_int(section, "pos_x", saved.pos_x);
  saved.pos_y = client_state_read_int(section, "pos_y", saved.pos_y);
  saved.disabled_flags = client_state_read_uint(section, "disabled_flags", saved.disabled_flags) & DISABLED_MASK;
  saved.relocated = client_state_read_bool(section, "relocated", saved.relocated);
  saved.background_on = client_state_read_bool(section, "background_on", saved.background_on);
  saved.border_on = client_state_read_bool(section, "border_on", saved.border_on);
  saved.present = 1;
}

void get_indicators_packed_options(uint32_t* flags, uint32_t* position) {
  *flags = (saved.disabled_flags & DISABLED_MASK) | static_cast<uint32_t>(saved.relocated != 0) << 24 |
           static_cast<uint32_t>(saved.background_on != 0) << 25 | static_cast<uint32_t>(saved.border_on != 0) << 26;
  *position = static_cast<uint32_t>(saved.pos_y & 0xFFFF) << 16 | static_cast<uint32_t>(saved.pos_x & 0xFFFF);
}

void set_indicators_position(uint32_t flags, uint32_t position) {
  saved.disabled_flags = flags & DISABLED_MASK;
  saved.relocated = (flags >> 24) & 1;
  saved.background_on = (flags >> 25) & 1;
  saved.border_on = (flags >> 26) & 1;
  saved.pos_x = static_cast<int>(position & 0xFFFF);
  saved.pos_y = static_cast<int>(position >> 16);
  saved.present = 1;
}
