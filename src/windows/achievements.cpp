#include "windows/achievements.h"

// The achievements window comes with the achievements issue.
void store_achievements_bitmap(const uint32_t*, int) {}

// The achievements window comes with the achievements issue.
void achievements_requested(const char*, int) {}
