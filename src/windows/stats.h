// Statistics and session statistics.
#pragma once

void install_derived_attribute_formulas();
void init_skill_display_table();
void update_session_distance();

#include <cstdint>

// HERE_YOUR_STATS: every statistic (the dispatcher passes at least 225 bytes).
void parse_full_stats(const uint8_t* payload, int length);
// One record of SEND_PARTIAL_STATS.
void set_single_stat(int stat_id, int value);
