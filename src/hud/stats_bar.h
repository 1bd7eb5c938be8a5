// The stats bar ("Stats Bar", not a managed window): a row of small gauges in the HUD's bottom
// strip above the icon bar (ethereal points, food, material points, carry load and, with
// `show_action_bar`, action points), then up to five experience bars of the skills the player
// watches, and the last health loss and gain of the last two minutes over the health gauge.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int WATCHED_STAT_COUNT = 5;
// Skill numbers run from 1 to this; 0 is no skill.
constexpr int WATCHABLE_SKILL_COUNT = 13;
// A health loss or gain is shown this long after it came (ms).
constexpr uint32_t HEALTH_CHANGE_SHOW_MS = 120000;

// While set (0 or 1), the watched skills cannot be changed from the statistics window.
extern int watched_stats_locked;

// The five watched skills.
void get_watched_stats(int out[WATCHED_STAT_COUNT]);
// Sets them together: a value outside 0..13 becomes 0, and a first entry that is no skill
// becomes 13, as the first entry always names one.
void set_watched_stats(const int values[WATCHED_STAT_COUNT]);
// A click on a skill row of the statistics window (skill 1 to 13, the click's flags): with
// shift or alt the skill is added to the free entries, or removed; without them it is removed,
// or it takes the first entry's place. Refused ("alert1") while the selection is locked or the
// bar does not exist.
void toggle_watched_stat(int skill, int modifiers);

// The stats bar window's id, negative while it does not exist.
extern int stats_bar_window_id;
// Makes the stats bar window on first use, then lays it out again (set_hud_layout, a change of
// the watched skills or of `show_action_bar`).
void open_stats_bar_window();
// Destroys the window and its menus (cleanup_hud).
void destroy_stats_bar_window();

// The last loss and the last gain of your health (material points): the amount (0 none) and
// when it came (loop_time_ms).
struct health_change {
  int amount;
  uint32_t time;  // loop_time_ms
};
void note_health_loss(int amount);
void note_health_gain(int amount);
const health_change& last_health_loss();
const health_change& last_health_gain();
// Forgets a loss or gain HEALTH_CHANGE_SHOW_MS or more old (the bar's drawing).
void expire_health_changes(uint32_t now);

// What the layout depends on.
struct stats_bar_layout_input {
  int screen_width;      // the SDL window's width
  int right_strip;       // the HUD's default right-strip width
  float scale;           // the bar window's scale
  int small_char_width;  // at the window's small zoom
  int widest_digit;      // at the window's small zoom
  int watched;           // n: watched entries whose row is flagged watched
  int to_go_digits;      // the most digits among the watched skills' experience to go
  int action_bar;        // 1 with `show_action_bar`
};
constexpr int STATS_BAR_GAUGES_MAX = 5;
struct stats_bar_layout {
  float gap;            // g: the number's room in front of a stat gauge
  int length;           // L: every gauge's and bar's length
  float exp_gap;        // e: the number's room in front of an experience bar
  int gauge_height;     // round(8 x scale)
  int offset;           // round(scale)
  int gauges;           // 4, or 5 with the action points
  int stat_x[STATS_BAR_GAUGES_MAX];  // ethereal, food, material, load, action
  int exp_bars;         // experience bars shown
  int exp_x;            // the first experience bar's x; bar i at exp_x + i x (L + e)
};
// The gauges keep at least 50 pixels and at most round(100 x scale); experience bars that do
// not fit are dropped before the gauges shrink below 50.
stats_bar_layout compute_stats_bar_layout(const stats_bar_layout_input& in);
// The layout the window last took (all 0 before the first).
const stats_bar_layout& current_stats_bar_layout();

// Gauge lengths in pixels for a gauge of length L; none is drawn longer than 1.1 x L.
float stats_bar_capped_length(float wanted, int length);
// L x cur / base; 0 when either is 0 (or either is negative).
float stats_bar_ratio_length(int cur, int base, int length);
// Full at max_food (never beyond), 0 below 1.
float stats_bar_food_length(int food, int max_food, int length);
// The share of the level's range reached, (exp - start) / (next - start) clamped to 0..1,
// times L; 0 when exp or next is 0 or the range is empty.
float stats_bar_experience_length(uint32_t exp, uint32_t next, uint32_t start, int length);

// How the bar plays "alert1" and "Button Click"; tests put their own in.
extern void (*stats_bar_sound)(const char* name);
