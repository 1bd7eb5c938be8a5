#include "windows/stats.h"

#include "config/translations.h"

uint32_t last_disconnect_time = 0;

void install_derived_attribute_formulas() {}
skill_display_row skill_display_table[SKILL_DISPLAY_ROWS];

// Per log-in: the skills' levels and experience. The whole statistics record comes with the
// statistics window; until then the server's values are not read and these stay 0.
static stat_pair skill_levels[SKILL_DISPLAY_ROWS];
static uint32_t skill_exp[SKILL_DISPLAY_ROWS];
static uint32_t skill_next_exp[SKILL_DISPLAY_ROWS];

void init_skill_display_table() {
  const name_short_string* names[SKILL_DISPLAY_ROWS] = {
      &stat_skills_attack,   &stat_skills_defense,     &stat_skills_harvest,   &stat_skills_alch,
      &stat_skills_magic,    &stat_skills_potion,      &stat_skills_summon,    &stat_skills_manu,
      &stat_skills_crafting, &stat_skills_engineering, &stat_skills_tailoring, &stat_skills_ranging,
      &stat_skills_overall};
  for (int i = 0; i < SKILL_DISPLAY_ROWS; ++i)
    skill_display_table[i] = {&skill_exp[i], &skill_next_exp[i], &skill_levels[i], names[i]->name,
                              skill_display_table[i].watched};
}
void update_session_distance() {}

// The statistics record comes with the statistics window; until then there is nothing to
// fill.
void parse_full_stats(const uint8_t*, int) {}
void set_single_stat(int, int) {}
