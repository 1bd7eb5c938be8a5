#include "windows/stats.h"

uint32_t last_disconnect_time = 0;
player_stats_record player_stats{};

void init_stats_tab(int) {}
void init_session_tab(int) {}
void install_derived_attribute_formulas() {}
void update_session_distance() {}

namespace {
// Per log-in: the skills' values until the statistics record holds them.
struct skill_values {
  stat_pair level;
  uint32_t exp;
  uint32_t next_exp;
} skills[SKILL_COUNT];

constexpr skill_display_row row(int i, name_short_string* name) {
  return skill_display_row{&skills[i].exp, &skills[i].next_exp, &skills[i].level, name, 0};
}
}  // namespace

// Constant-initialised, so that the table is whole before any code runs.
skill_display_row skill_display_table[SKILL_COUNT] = {
    row(0, &stat_skills_attack),     row(1, &stat_skills_defense),      row(2, &stat_skills_harvest),
    row(3, &stat_skills_alch),       row(4, &stat_skills_magic),        row(5, &stat_skills_potion),
    row(6, &stat_skills_summon),     row(7, &stat_skills_manu),         row(8, &stat_skills_crafting),
    row(9, &stat_skills_engineering), row(10, &stat_skills_tailoring), row(11, &stat_skills_ranging),
    row(12, &stat_skills_overall)};
int last_exp_gain[SKILL_COUNT];
uint16_t researching_knowledge_id = 1024;

void init_skill_display_table() {
  for (skill_display_row& r : skill_display_table) r.watched = 0;
}

// The statistics record comes with the statistics window; until then there is nothing to
// fill.
void parse_full_stats(const uint8_t*, int) {}
void set_single_stat(int, int) {}
