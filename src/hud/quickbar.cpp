#include "hud/quickbar.h"

#include "hud/game_window.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

quickbar_layout_state quickbar_layout = {QUICKBAR_HORIZONTAL, 1};
int quickbar_action_mode = 2;

void set_quickbar_action_mode(int mode) {
  if (!independant_quickbar_action_modes && mode >= 0 && mode <= 3) quickbar_action_mode = mode;
}

// The quickbar window is made by the quickbar code; until then an existing window is shown.
void open_quickbar_window() {
  const int id = mwin_get_id(MW_QUICKBAR);
  if (win_get(id)) win_show(id);
}

// The item keys use the slots once the quickbar holds items; until then no key is one of them.
int quickbar_keypress(uint32_t, uint32_t) { return 0; }
