#include "items/counters.h"

int floating_session_counters = 0;

void cleanup_counters() {}
