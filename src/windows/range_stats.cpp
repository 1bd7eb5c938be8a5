// Ranging statistics: counted as your missiles leave, read by the range window.
#include "windows/range_stats.h"

#include "windows/stats.h"

ranging_statistics ranging_stats = {};

void count_ranging_shot(int shot_kind) {
  ++ranging_stats.shots;
  if (shot_kind == 1 || shot_kind == 2) ++ranging_stats.hits;
  if (shot_kind == 2) ++ranging_stats.critical_hits;
  ranging_stats.exp_at_last_shot = player_stats.ranging_exp;
}
