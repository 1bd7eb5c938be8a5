// The colours of the demo world's armed player as the screenshots of the program tests see
// them, lit by the noon sun: your sword's red-hot blade and your green shield.
#pragma once

namespace orvane_test {

inline bool fire_blade(int r, int g, int b) { return r > 140 && r > g + 75 && g >= b; }
inline bool green_shield(int r, int g, int b) { return g > 90 && g > r + 45 && g > b + 30; }

}  // namespace orvane_test
