// What moved between two pictures of the 3D view: the effects' program tests tell drifting
// smoke or flakes from a view that stands still by the pixels of a region that changed.
#pragma once

#include <cstdlib>

#include "support/x_session.h"

namespace ec_test {

struct region {
  int x, y, w, h;
};

// Pixels of the region that differ between the two pictures by more than a trace in a channel.
inline int changed(const orvane_test::screenshot& a, const orvane_test::screenshot& b, const region& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h && y < a.h && y < b.h; ++y)
    for (int x = r.x; x < r.x + r.w && x < a.w && x < b.w; ++x) {
      const Uint8* p = &a.rgba[(static_cast<size_t>(y) * a.w + x) * 4];
      const Uint8* q = &b.rgba[(static_cast<size_t>(y) * b.w + x) * 4];
      for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - q[c]) > 3) {
          ++n;
          break;
        }
    }
  return n;
}

}  // namespace ec_test
