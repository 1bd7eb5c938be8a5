// What the mouse does in the 3D view: the game window's action mode, the pointers that the
// mode and the thing under the mouse choose, and the test whether your actor holds a ranged
// weapon. Main thread only.
//
// So far the mode is kept and handed round, the pointer over the 3D view is the walk pointer
// and a right click puts the mode back to walking; the choice of pointer by what lies under
// the mouse and the stepping through the modes come with the action-mode code.
#pragma once

// The mouse pointers (cursor_kind), numbered as the pointer bitmap's cells.
enum cursor_kind : int {
  CURSOR_EYE = 0,
  CURSOR_TALK = 1,
  CURSOR_ATTACK = 2,
  CURSOR_ENTER = 3,
  CURSOR_PICK = 4,
  CURSOR_HARVEST = 5,
  CURSOR_WALK = 6,
  CURSOR_ARROW = 7,
  CURSOR_TRADE = 8,
  CURSOR_USE_WITEM = 9,
  CURSOR_USE = 10,
  CURSOR_WAND = 11,
  CURSOR_TEXT = 12,
};

// The action modes: 0 walk, 1 look, 2 use, 3 use with an item, 4 trade, 5 attack, 6 a spell
// waits for its target.
enum action_mode_value : int {
  ACTION_WALK = 0,
  ACTION_LOOK = 1,
  ACTION_USE = 2,
  ACTION_USE_WITEM = 3,
  ACTION_TRADE = 4,
  ACTION_ATTACK = 5,
  ACTION_WAND = 6,
};

// Stores the mode and nothing else.
void assign_action_mode(int mode);
int current_action_mode();

// The game window's hover handler: the HUD's strips and logo first, then the pointer for the
// 3D view. Always 1.
struct ui_window;
int game_window_hover(ui_window* win, int x, int y);
// A right click on the 3D view (not ctrl + right click): the next mode.
void step_action_mode_on_right_click();

// 1 when your actor exists and its current weapon is a ranged one (kinds 64 to 68); read
// under the actor-registry lock.
int holds_ranged_weapon();
