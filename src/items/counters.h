// The event counters.
#pragma once

void cleanup_counters();
