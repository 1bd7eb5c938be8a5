// The quickbar: the row of item slots for quick use.
#pragma once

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
