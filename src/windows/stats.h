// Statistics and session statistics.
#pragma once

#include <cstdint>

#include "config/translations.h"

// When the connection was last lost (SDL ticks, 0 = not since start); the session statistics
// leave the time offline out of the session.
extern uint32_t last_disconnect_time;

// The statistics window hands its Statistics and Session tab windows to these; the tabs are
// built in them (nothing yet: the tabs stay empty).
void init_stats_tab(int window_id);
void init_session_tab(int window_id);

void install_derived_attribute_formulas();
void init_skill_display_table();
void update_session_distance();

// HERE_YOUR_STATS: every statistic (the dispatcher passes at least 225 bytes).
void parse_full_stats(const uint8_t* payload, int length);
// One record of SEND_PARTIAL_STATS.
void set_single_stat(int stat_id, int value);

// A statistic as the server sends it: the current value (with buffs and penalties) and the
// base value. The level of a skill is its base.
struct stat_pair {
  int16_t base;
  int16_t cur;
};

// The skills in the order the stats bar, the "exp" command, the calculator and the session
// statistics number them: attack, defense, harvest, alchemy, magic, potion, summoning,
// manufacturing, crafting, engineering, tailoring, ranging, overall.
constexpr int SKILL_COUNT = 13;
struct skill_display_row {
  uint32_t* exp;       // the skill's experience
  uint32_t* next_exp;  // the experience of its next level
  stat_pair* level;
  name_short_string* name;  // full and short name
  int watched;              // shown in the stats bar
};
extern skill_display_row skill_display_table[SKILL_COUNT];
// The statistics window's "Last Exp" column: the last experience gain of each skill, in the
// same order, since the counters were last reset.
extern int last_exp_gain[SKILL_COUNT];
// The player's statistics as the server sends them: so far the points and the food level
// that your banner shows; the statistics code keeps the rest of the record.
struct player_stats_record {
  stat_pair material_points;  // health
  stat_pair ethereal_points;  // mana
  stat_pair action_points;
  int8_t food_level;
};
extern player_stats_record player_stats;
// The knowledge id being researched; 1024 and above: nothing.
extern uint16_t researching_knowledge_id;
