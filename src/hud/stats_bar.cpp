#include "hud/stats_bar.h"

#include "core/main_loop.h"
#include "sound/sound.h"
#include "windows/stats.h"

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
  // The skill display table's flags follow the watched list.
  mark_watched_skill_rows(watched_stats, WATCHED_STAT_COUNT);
}

// Held shift (either side) or alt adds a skill beside the others.
static constexpr int ADD_BAR_MODIFIERS = 0x303;

// The bar window does not exist until the stats bar code comes, so the choice is made without
// it and the (empty) layout runs as it will then.
void toggle_watched_stat(int skill, int modifiers) {
  if (watched_stats_locked || skill < 1 || skill > WATCHABLE_SKILL_COUNT) {
    play_sound_object(find_sound_type_by_name("alert1"), 0, 0, 1);
    return;
  }
  int at = -1;
  for (int i = 0; i < WATCHED_STAT_COUNT && at < 0; ++i)
    if (watched_stats[i] == skill) at = i;
  if (at >= 0) {
    // The following entries move up; the last becomes empty.
    for (int i = at; i + 1 < WATCHED_STAT_COUNT; ++i) watched_stats[i] = watched_stats[i + 1];
    watched_stats[WATCHED_STAT_COUNT - 1] = 0;
  } else if (modifiers & ADD_BAR_MODIFIERS) {
    for (int& entry : watched_stats)
      if (entry == 0) {
        entry = skill;
        break;
      }
  } else {
    watched_stats[0] = skill;
  }
  if (watched_stats[0] < 1 || watched_stats[0] > WATCHABLE_SKILL_COUNT) watched_stats[0] = WATCHABLE_SKILL_COUNT;
  mark_watched_skill_rows(watched_stats, WATCHED_STAT_COUNT);
  open_stats_bar_window();
  play_sound_object(find_sound_type_by_name("Button Click"), 0, 0, 1);
}

// The stats bar window and its layout come with the stats bar code; until then no window
// exists to make or lay out.
void open_stats_bar_window() {}

// Per run: the last change of your health.
static health_change last_change{0, 0};

void note_health_loss(int amount) { last_change = {-amount, loop_time_ms}; }
void note_health_gain(int amount) { last_change = {amount, loop_time_ms}; }
const health_change& last_health_change() { return last_change; }
