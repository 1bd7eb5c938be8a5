// Ranging statistics of the range window: your own shots since log-in, the hits and critical
// hits among them, and your ranging experience at the last shot. Main thread only.
#pragma once

#include <cstdint>

struct ranging_statistics {
  uint32_t shots;
  uint32_t hits;           // critical hits count here too
  uint32_t critical_hits;
  uint32_t exp_at_last_shot;  // ranging experience when the last shot left
};
extern ranging_statistics ranging_stats;

// One shot of yours with its kind (0 missed, 1 hit, 2 critical).
void count_ranging_shot(int shot_kind);
