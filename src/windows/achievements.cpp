#include "windows/achievements.h"

// The achievements window comes with the achievements code.
void store_achievements_bitmap(const uint32_t*, int) {}

// The achievements window comes with the achievements code.
void achievements_requested(const char*, int) {}

// The achievements window places itself by the click once it exists.
void achievements_note_look_click(int, int, int) {}
