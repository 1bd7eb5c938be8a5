#include "hud/action_modes.h"

#include "actors/actors.h"
#include "hud/hud.h"
#include "ui/windows.h"

// Per run: the game window's mode; it survives map changes and reconnections.
static int action_mode = ACTION_WALK;

void assign_action_mode(int mode) { action_mode = mode; }
int current_action_mode() { return action_mode; }

int game_window_hover(ui_window* win, int x, int y) {
  if (hud_frame_mouseover(win, x, y)) return 1;
  pending_cursor = CURSOR_WALK;
  return 1;
}

void step_action_mode_on_right_click() { action_mode = ACTION_WALK; }

int holds_ranged_weapon() {
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  const int ranged = you && you->cur_weapon >= 64 && you->cur_weapon <= 68;
  release_actor_registry(token);
  return ranged;
}
