#include "world/special_effects.h"

// The special effects come with their own issue.
void handle_send_special_effect(int, int, int, int) {}
