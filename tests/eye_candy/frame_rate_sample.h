// The client's frame-rate average, which the effect engine's level of detail and thinning
// follow through the tick, made by drawn frames as the game window counts them: tests that
// step the engine through ec_update_effects set a rate, and put it back to none afterwards.
#pragma once

#include <algorithm>
#include <cstdint>

#include "hud/game_window.h"

namespace ec_test {

// Six seconds of frames at fps; 0 makes the average 0 again.
inline void sample_frame_rate(int fps) {
  static uint32_t ms = 1u << 30;  // past any sample due that an earlier test left
  for (int i = 0; i < 6 * std::max(fps, 1); ++i) {
    ms += fps > 0 ? 1000u / static_cast<uint32_t>(fps) : 2000u;
    count_frame_for_sample(ms);
  }
}

}  // namespace ec_test
