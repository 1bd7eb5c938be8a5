// The player's statistics: the one record (`player_stats`) that the server's full block
// (HERE_YOUR_STATS) fills and its single stats (SEND_PARTIAL_STATS) keep up to date, the nine
// cross attributes computed from it, and the skill display table by which the HUD, the stats
// bar, the "exp" command, the calculator and the session statistics number the 13 skills.
// A single stat that changes a skill's level or experience is announced as a floating text
// over your actor (windows/floating_texts.h) and, for a level, with the level-up glows.
//
// Other modules read the record directly and never write it; only the two parsers here do.
// Every pointer of the display table points into the record, so it stays valid for the whole
// run (a full block zeroes the record in place). Main thread only.
#pragma once

#include <cstdint>

#include "config/translations.h"

// A statistic as the server sends it: the current value (with buffs and penalties) and the
// base value. The server always sends `cur` first; windows show cur / base; spell
// requirements test `cur`; a skill's level is its `base`.
struct stat_pair {
  int16_t base;
  int16_t cur;
};

// A cross attribute: half the sum of two basic attributes, truncated towards zero, for base
// and cur each; computed when read.
struct cross_attribute {
  int (*base)();
  int (*cur)();
};

struct player_stats_record {
  // Physique, Coordination, Reasoning, Will, Instinct, Vitality.
  stat_pair phy, coo, rea, wil, ins, vit;
  // Might, Matter, Toughness, Charm, Reaction, Perception, Rationality, Dexterity,
  // Ethereality; installed by install_derived_attribute_formulas.
  cross_attribute might, matter, tough, charm, react, perc, rat, dext, eth;
  // Nexus.
  stat_pair human, animal, vegetal, inorganic, artificial, magic_nexus;
  // Health, mana and action points.
  stat_pair material_points, ethereal_points, action_points;
  // Skills; a skill's level is its base.
  stat_pair manufacturing, harvesting, alchemy, overall, attack, defense, magic, potion, summoning, crafting,
      engineering, tailoring, ranging;
  stat_pair carry_capacity;  // cur: load carried, base: capacity
  int8_t food_level;
  // Each skill's experience and the experience of its next level.
  uint32_t manufacturing_exp, manufacturing_exp_next;
  uint32_t harvesting_exp, harvesting_exp_next;
  uint32_t alchemy_exp, alchemy_exp_next;
  uint32_t overall_exp, overall_exp_next;
  uint32_t attack_exp, attack_exp_next;
  uint32_t defense_exp, defense_exp_next;
  uint32_t magic_exp, magic_exp_next;
  uint32_t potion_exp, potion_exp_next;
  uint32_t summoning_exp, summoning_exp_next;
  uint32_t crafting_exp, crafting_exp_next;
  uint32_t engineering_exp, engineering_exp_next;
  uint32_t tailoring_exp, tailoring_exp_next;
  uint32_t ranging_exp, ranging_exp_next;
  // The knowledge id being researched; 1024 and above: nothing (also before the first block).
  uint16_t researching;
  int research_completed;  // research points
  int research_total;
};
// Empty (nothing researched) until the first full block after log-in.
extern player_stats_record player_stats;
// 1 once a whole full block has arrived (a short one leaves it as it was).
extern int stats_received;

// Knowledge ids run below this; `researching` at or above it means no research.
constexpr uint16_t NO_RESEARCH = 1024;

// Start-up: puts the 18 cross-attribute functions into the record (every full block does it
// again, as it zeroes the record).
void install_derived_attribute_formulas();

// The skills in the order the stats bar, the "exp" command, the calculator and the session
// statistics number them: attack, defense, harvest, alchemy, magic, potion, summoning,
// manufacturing, crafting, engineering, tailoring, ranging, overall. The stats bar's skill
// number is the row + 1.
constexpr int SKILL_COUNT = 13;
enum skill_row : int {
  SKILL_ATTACK = 0,
  SKILL_DEFENSE,
  SKILL_HARVESTING,
  SKILL_ALCHEMY,
  SKILL_MAGIC,
  SKILL_POTION,
  SKILL_SUMMONING,
  SKILL_MANUFACTURING,
  SKILL_CRAFTING,
  SKILL_ENGINEERING,
  SKILL_TAILORING,
  SKILL_RANGING,
  SKILL_OVERALL,
};
struct skill_display_row {
  uint32_t* exp;            // the skill's experience, in player_stats
  uint32_t* next_exp;       // the experience of its next level, in player_stats
  stat_pair* level;         // in player_stats; the level is its base
  name_short_string* name;  // full and short name
  int watched;              // shown in the stats bar (mirrors the stats bar's watched list)
};
// Whole before any code runs; init_skill_display_table sets it up again at start-up.
extern skill_display_row skill_display_table[SKILL_COUNT];
// Start-up, after the client state: the watched flags from the stats bar's watched skills.
void init_skill_display_table();
// Flags the rows of these skill numbers (row + 1; 0 is none) as watched, the others not.
void mark_watched_skill_rows(const int* skills, int count);

// HERE_YOUR_STATS: the whole record. A payload of fewer than 226 bytes is logged ("Got
// incomplete stats data from the server") and changes nothing; action points are read only
// from a payload of at least 230 bytes, else they become 0 / 0. Afterwards the research
// display, the session statistics and the spells' cast flags are brought up to date.
void parse_full_stats(const uint8_t* payload, int length);

// One record of SEND_PARTIAL_STATS: stat ids 0 to 88 (48 is none); an invalid id is logged
// ("Server sent invalid stat number") and changes nothing. 16-bit fields take the value's low
// 16 bits, the food level its low 8 bits. Level and experience changes are announced over your
// actor, the mana and action-point differences float below it.
void set_single_stat(int stat_id, int value);

