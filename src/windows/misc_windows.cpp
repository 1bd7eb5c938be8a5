#include "windows/misc_windows.h"

int achievements_ctrl_click = 0;
int astro_always_show_details = 0;

void load_npc_portraits() {}
void free_astro_buffer() {}

// The astrology window comes with its own code; until then every reading is shown as text.
int parse_astrology_text(const char*) { return 0; }
