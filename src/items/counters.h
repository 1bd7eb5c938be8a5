// The event counters.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int floating_session_counters;

void cleanup_counters();
