#include "windows/stats.h"

void install_derived_attribute_formulas() {}
void init_skill_display_table() {}
void update_session_distance() {}
