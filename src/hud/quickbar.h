// The quickbar: the row of item slots for quick use.
#pragma once

#include <cstdint>

constexpr int QUICKBAR_VERTICAL = 1;
constexpr int QUICKBAR_HORIZONTAL = 2;

// Kept between runs by the client state while the option `relocate_quickbar` is on.
struct quickbar_layout_state {
  int orientation;  // QUICKBAR_VERTICAL or QUICKBAR_HORIZONTAL; horizontal at start
  int draggable;    // 0 or 1; 1 at start
};
extern quickbar_layout_state quickbar_layout;

// Makes the quickbar window (managed window 16) on first use, else brings its flags up to
// date and shows it.
void open_quickbar_window();

// The quickbar's own action mode: 0 pick up or drag, 1 look, 2 use, 3 use with; 2 at start.
extern int quickbar_action_mode;
// Takes modes 0 to 3 unless the option `independant_quickbar_action_modes` is on.
void set_quickbar_action_mode(int mode);

// The item keys "#K_ITEM1" to "#K_ITEM12" of the shared hotkeys: 1 when the key was one of them.
int quickbar_keypress(uint32_t key, uint32_t modifiers);
