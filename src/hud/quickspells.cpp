// The quick-spells bar's saved layout. Its position is the managed window's remembered one.
#include "hud/quickspells.h"

#include "config/client_state.h"
#include "hud/hud.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {
constexpr int VERTICAL = 1;
constexpr int HORIZONTAL = 2;
// Per run.
int direction = VERTICAL;
int movable = 0;
}  // namespace

int quickspells_direction() { return direction; }
int quickspells_movable() { return movable; }

void save_quickspells_options(const char* section) {
  client_state_write_bool(section, "vertical", direction == VERTICAL);
  client_state_write_bool(section, "movable", movable);
}

void load_quickspells_options(const char* section) {
  direction = client_state_read_bool(section, "vertical", direction == VERTICAL) ? VERTICAL : HORIZONTAL;
  movable = relocate_quickspells ? client_state_read_bool(section, "movable", movable) : 0;
}

void get_quickspells_packed_options(uint32_t* flags, uint32_t* position) {
  *flags = static_cast<uint32_t>(direction == VERTICAL) | static_cast<uint32_t>(movable != 0) << 1;
  int x = 0, y = 0;
  mwin_get_pos(MW_QUICKSPELLS, &x, &y);
  *position = static_cast<uint32_t>(y & 0xFFFF) << 16 | static_cast<uint32_t>(x & 0xFFFF);
}

void set_quickspells_packed_options(uint32_t flags, uint32_t position) {
  if (!relocate_quickspells) {
    direction = VERTICAL;
    movable = 0;
    return;
  }
  direction = (flags & 1) ? VERTICAL : HORIZONTAL;
  movable = (flags >> 1) & 1;
  mwin_set_pos(MW_QUICKSPELLS, static_cast<int>(position & 0xFFFF), static_cast<int>(position >> 16));
}


// The quick-spells bar comes with its own code.
void load_quickspells() {}

// The quick spells are not loaded yet, so there is nothing to write.
void write_quickspells() {}

// The quick-spells window is made by the quick-spells code; until then an existing window is
// shown.
void open_quickspells_window() {
  const int id = mwin_get_id(MW_QUICKSPELLS);
  if (win_get(id)) win_show(id);
}

// The spell keys cast the bar's spells once the bar holds spells; until then no key is one of
// them.
int quickspells_keypress(uint32_t, uint32_t) { return 0; }
