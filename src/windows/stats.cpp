#include "windows/stats.h"

uint32_t last_disconnect_time = 0;

void install_derived_attribute_formulas() {}
void init_skill_display_table() {}
void update_session_distance() {}

// The statistics record comes with the statistics window; until then there is nothing to
// fill.
void parse_full_stats(const uint8_t*, int) {}
void set_single_stat(int, int) {}
