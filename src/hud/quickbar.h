// The quickbar ("Quickbar", managed window 16): a strip of item slots, by default a column on
// the HUD's right strip under the logo, where slot i shows the carried item whose position is
// i. Items are used, looked at, combined, dropped, equipped and moved from here by the bar's
// own action mode and by the item keys "#K_ITEM1" to "#K_ITEM12".
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int QUICKBAR_VERTICAL = 1;
constexpr int QUICKBAR_HORIZONTAL = 2;
// The option `num_quickbar_slots` runs from 1 to this; so many item keys exist.
constexpr int QUICKBAR_MAX_SLOTS = 12;
// A second equip by the same item key within this is refused.
constexpr uint32_t QUICKBAR_EQUIP_REPEAT_MS = 500;

// Kept between runs by the client state while the option `relocate_quickbar` is on.
struct quickbar_layout_state {
  int orientation;  // QUICKBAR_VERTICAL or QUICKBAR_HORIZONTAL; vertical at start
  int draggable;    // 0 or 1: a title bar and movable; never while not relocatable
};
extern quickbar_layout_state quickbar_layout;

// "Enable Quickbar Menu" (0 or 1, 0 at start): a right click on the bar also opens its menu.
// The misc window's HUD menu binds a line to it too.
extern int quickbar_menu_enabled;

// Makes the quickbar window on first use, else brings its flags up to date, lays it out and
// shows it (set_hud_layout, the change of `relocate_quickbar`).
void open_quickbar_window();
// The window's id, -1 while it does not exist.
int quickbar_window_id();
// Forgets the window (it was destroyed with the HUD) and the per-key equip times.
void reset_quickbar();

// The quickbar's own action mode: 0 pick up or drag, 1 look, 2 use, 3 use with; 2 at start.
extern int quickbar_action_mode;
// Takes modes 0 to 3 unless the option `independant_quickbar_action_modes` is on.
void set_quickbar_action_mode(int mode);

// The item keys "#K_ITEM1" to "#K_ITEM12" of the shared hotkeys: 1 when the key was one of them
// (even when its slot is empty).
int quickbar_keypress(uint32_t key, uint32_t modifiers);

// The context menu's "Reset Position": the scale back to at most its default, vertical, not
// draggable, not relocatable, at the default place under the logo.
void reset_quickbar_position();
// The y below the bar in its default place, or its default y once it has left that place (the
// misc window and the quick-spells bar stack under it).
int quickbar_bottom_y();

// The layout's numbers, for the windows beside the bar and for tests.
struct quickbar_metrics {
  int slot_size;   // round(30 x the bar's scale)
  int default_x;   // window width - slot size - 1
  int default_y;   // under the logo: the HUD's right strip width
  int slot_count;  // slots shown
};
const quickbar_metrics& current_quickbar_metrics();
// The slot under a point in window coordinates, -1 on a border or outside: cells are open
// rectangles.
int quickbar_slot_at(int x, int y);
// The part of a cell the cool-down fan covers (0 none .. 1 full); 0 once the cool-down ended.
float quickbar_cooldown_fraction(uint32_t now, uint32_t cooldown_end, uint32_t cooldown_length);

// How the bar plays its sounds ("Drag Item", "Drop Item", "alert1"); tests put their own in.
extern void (*quickbar_sound)(const char* name);
