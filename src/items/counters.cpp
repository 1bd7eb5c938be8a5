#include "items/counters.h"

int floating_session_counters = 0;
unsigned int counters_floating_flags = 0;

void cleanup_counters() {}

// Per connection: cleared on every connection and disconnect.
static int harvesting = 0;

int harvesting_in_progress() { return harvesting; }
void set_harvesting_flag() { harvesting = 1; }
void clear_harvesting_flag() { harvesting = 0; }
