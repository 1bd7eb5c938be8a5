#include "windows/stats.h"

void install_derived_attribute_formulas() {}
void init_skill_display_table() {}
void update_session_distance() {}

// The statistics record comes with the statistics window; until then there is nothing to
// fill.
void parse_full_stats(const uint8_t*, int) {}
void set_single_stat(int, int) {}
