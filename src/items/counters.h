// The event counters.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int floating_session_counters;

void cleanup_counters();

// Which counters show floating messages, one bit each; kept by the client state.
extern unsigned int counters_floating_flags;

// Set while the server reports you harvesting; main thread only.
int harvesting_in_progress();
void set_harvesting_flag();
void clear_harvesting_flag();
