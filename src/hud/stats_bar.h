// The stats bar in the HUD's bottom strip and the skills it watches.
#pragma once

#include <cstdint>

constexpr int WATCHED_STAT_COUNT = 5;
// Skill numbers run from 1 to this; 0 is no skill.
constexpr int WATCHABLE_SKILL_COUNT = 13;

// While set (0 or 1), the watched skills cannot be changed from the statistics window.
extern int watched_stats_locked;

// The five watched skills.
void get_watched_stats(int out[WATCHED_STAT_COUNT]);
// Sets them together: a value outside 0..13 becomes 0, and a first entry that is no skill
// becomes 13, as the first entry always names one.
void set_watched_stats(const int values[WATCHED_STAT_COUNT]);
// A click on a skill row of the statistics window (skill 1 to 13, the click's flags): with
// shift or alt the skill is added to the free entries, or removed; without them it is removed,
// or it takes the first entry's place. Refused ("alert1") while the selection is locked.
void toggle_watched_stat(int skill, int modifiers);

// The stats bar window's id, negative while it does not exist.
extern int stats_bar_window_id;
// Makes the stats bar window on first use, then lays it out again (the action points bar
// comes and goes with the option `show_action_bar`).
void open_stats_bar_window();

// The last change of your health (material points) and when it came (loop_time_ms), which
// the bar shows beside your health.
struct health_change {
  int amount;     // negative for a loss
  uint32_t time;  // loop_time_ms
};
void note_health_loss(int amount);
void note_health_gain(int amount);
const health_change& last_health_change();
