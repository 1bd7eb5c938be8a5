#include "windows/stats.h"

uint32_t last_disconnect_time = 0;

void install_derived_attribute_formulas() {}
void init_skill_display_table() {}
void update_session_distance() {}
