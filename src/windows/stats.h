// Statistics and session statistics.
#pragma once

#include <cstdint>

// When the connection was last lost (SDL ticks, 0 = not since start); the session statistics
// leave the time offline out of the session.
extern uint32_t last_disconnect_time;

// A statistic as the server sends it: the base value and the current one.
struct stat_pair {
  int16_t base;
  int16_t cur;
};

// The skills in the order the stats bar, the "exp" command and the session statistics number
// them (row + 1 is the skill number): attack, defense, harvesting, alchemy, magic, potion,
// summoning, manufacturing, crafting, engineering, tailoring, ranging, overall.
constexpr int SKILL_DISPLAY_ROWS = 13;
struct skill_display_row {
  uint32_t* exp;       // the skill's experience
  uint32_t* next_exp;  // the experience of its next level
  stat_pair* level;    // base is the level
  const char* name;    // the full localised name
  int watched;         // shown in the stats bar
};
extern skill_display_row skill_display_table[SKILL_DISPLAY_ROWS];

void install_derived_attribute_formulas();
// Points the rows at the skills' values and names (after the string files were read).
void init_skill_display_table();
void update_session_distance();

#include <cstdint>

// HERE_YOUR_STATS: every statistic (the dispatcher passes at least 225 bytes).
void parse_full_stats(const uint8_t* payload, int length);
// One record of SEND_PARTIAL_STATS.
void set_single_stat(int stat_id, int value);
