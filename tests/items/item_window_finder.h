// Where an item window stands on a screenshot of the real client: its frame's tan and the
// content corner under its title bar.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/x_session.h"

namespace item_windows {

// The item windows' frame and title bar.
inline bool window_tan(int r, int g, int b) { return r > 170 && g > 120 && g < 170 && b < 130 && r - b > 70; }

// The content corner of the topmost title bar within [from, to) of the screen's width: the
// lowest row of the first horizontal run of tan longer than min_run pixels (the bar's rows
// follow each other), and the run's left end. Rows of the lowest `bottom_margin` pixels (the
// HUD) are not searched.
inline bool find_title_bar(const orvane_test::screenshot& s, int from, int to, int min_run, int* left, int* top,
                           int bottom_margin = 60) {
  int best_row = -1, best_left = 0;
  for (int y = 0; y < s.h - bottom_margin; ++y) {
    int run = 0, first = -1;
    for (int x = from; x < to && x < s.w; ++x) {
      const uint8_t* p = &s.rgba[(static_cast<size_t>(y) * s.w + x) * 4];
      if (window_tan(p[0], p[1], p[2])) {
        if (first < 0) first = x;
        ++run;
      }
    }
    if (run > min_run) {
      best_row = y;
      best_left = first;
    } else if (best_row >= 0) {
      break;
    }
  }
  if (best_row < 0) return false;
  *left = best_left;
  *top = best_row + 1;
  return true;
}

}  // namespace item_windows
