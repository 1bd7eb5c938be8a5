#include "hud/stats_bar.h"

#include "core/main_loop.h"

int watched_stats_locked = 0;

static int watched_stats[WATCHED_STAT_COUNT] = {WATCHABLE_SKILL_COUNT, 0, 0, 0, 0};

void get_watched_stats(int out[WATCHED_STAT_COUNT]) {
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i) out[i] = watched_stats[i];
}

void set_watched_stats(const int values[WATCHED_STAT_COUNT]) {
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i)
    watched_stats[i] = values[i] >= 0 && values[i] <= WATCHABLE_SKILL_COUNT ? values[i] : 0;
  if (watched_stats[0] < 1) watched_stats[0] = WATCHABLE_SKILL_COUNT;
}

// Per run: the last change of your health.
static health_change last_change{0, 0};

void note_health_loss(int amount) { last_change = {-amount, loop_time_ms}; }
void note_health_gain(int amount) { last_change = {amount, loop_time_ms}; }
const health_change& last_health_change() { return last_change; }
