#include "hud/stats_bar.h"

int watched_stats_locked = 0;
int stats_bar_window_id = -1;

static int watched_stats[WATCHED_STAT_COUNT] = {WATCHABLE_SKILL_COUNT, 0, 0, 0, 0};

void get_watched_stats(int out[WATCHED_STAT_COUNT]) {
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i) out[i] = watched_stats[i];
}

void set_watched_stats(const int values[WATCHED_STAT_COUNT]) {
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i)
    watched_stats[i] = values[i] >= 0 && values[i] <= WATCHABLE_SKILL_COUNT ? values[i] : 0;
  if (watched_stats[0] < 1) watched_stats[0] = WATCHABLE_SKILL_COUNT;
}

// The stats bar window and its layout come with the stats bar code; until then no window
// exists to make or lay out.
void open_stats_bar_window() {}
