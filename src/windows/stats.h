// Statistics and session statistics.
#pragma once

#include <cstdint>

// When the connection was last lost (SDL ticks, 0 = not since start); the session statistics
// leave the time offline out of the session.
extern uint32_t last_disconnect_time;

void install_derived_attribute_formulas();
void init_skill_display_table();
void update_session_distance();

#include <cstdint>

// HERE_YOUR_STATS: every statistic (the dispatcher passes at least 225 bytes).
void parse_full_stats(const uint8_t* payload, int length);
// One record of SEND_PARTIAL_STATS.
void set_single_stat(int stat_id, int value);
