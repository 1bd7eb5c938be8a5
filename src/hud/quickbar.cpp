#include "hud/quickbar.h"

#include "hud/game_window.h"

quickbar_layout_state quickbar_layout = {QUICKBAR_HORIZONTAL, 1};
int quickbar_action_mode = 2;

void set_quickbar_action_mode(int mode) {
  if (!independant_quickbar_action_modes && mode >= 0 && mode <= 3) quickbar_action_mode = mode;
}
