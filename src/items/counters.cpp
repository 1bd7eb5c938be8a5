#include "items/counters.h"

int floating_session_counters = 0;
unsigned int counters_floating_flags = 0;

void cleanup_counters() {}
