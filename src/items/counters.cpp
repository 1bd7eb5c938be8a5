#include "items/counters.h"

void cleanup_counters() {}
