// What the mouse does in the 3D view: the game window's action mode, the pointer that the
// mode and the thing under the mouse choose while the mouse moves, the step between modes by
// a right click (with the banner menu over your own name), and the mark drawn at the pointer
// while grab mode hides it. The pointer the player saw decides what a left click does (the
// game window's click handler). Main thread only.
#pragma once

#include <cstdint>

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
// The mode kept aside while a spell waits for its target.
void remember_action_mode();
int remembered_action_mode();
// Stores the mode and hands it to the quickbar and the inventory window, which take modes 0
// to 3 unless their independence options are on.
void apply_action_mode_everywhere(int mode);

// The game window's hover handler: the HUD's strips and logo first, then the pointer for the
// 3D view. Always 1.
struct ui_window;
int game_window_hover(ui_window* win, int x, int y);
// A right click on the 3D view (not ctrl + right click): the banner menu when the mouse is
// on your own name, and the next mode.
void step_action_mode_on_right_click();
// Once per frame after the windows: the mark at the pointer while grab mode hides it.
void draw_grab_mode_cursor();

// 1 when your actor exists and its current weapon is a ranged one (kinds 64 to 68); read
// under the actor-registry lock.
int holds_ranged_weapon();

// ---- the tables behind the handlers ----

// What lies under the mouse and the state of the moment, as the pointer choice reads them.
struct hover_context {
  int object;      // object_under_mouse, -1 none
  int kind;        // selection_kind
  int mode;        // the action mode
  int alt, ctrl, shift;
  int awaits_location;  // the waiting spell wants a place
  int awaits_actor;     // the waiting spell wants an actor
  int creature_alive;   // the actor under the mouse lives
  int object_exists;    // the 3D object's slot is filled
  int object_is_bag, object_harvestable, object_enterable;
  int ranged;  // you hold a ranged weapon
};
// The pointer over the 3D view, or -1 when it stays as it was.
int cursor_for_hover(const hover_context& context);
// The mode after a right click with that pointer over a thing of that kind (something is
// under the mouse and nothing is dragged).
int mode_after_right_click(int cursor, int kind, int mode, int awaits_actor, int cursor_on_animal, int ranged);

// The grab-mode mark of a pointer at the game clock t: its colour, the gap between the
// pointer and its strokes, their length (pixels) and the turn of the cross (degrees).
struct grab_mark {
  float r, g, b;
  float gap;
  float length;
  float rotation;
};
grab_mark grab_mode_mark(int cursor, uint32_t t);
