// Statistics and session statistics.
#pragma once

void install_derived_attribute_formulas();
void init_skill_display_table();
void update_session_distance();
