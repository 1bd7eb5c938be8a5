#include "windows/misc_windows.h"

int achievements_ctrl_click = 0;
int astro_always_show_details = 0;

void load_npc_portraits() {}
void cleanup_floating_messages() {}
void free_astro_buffer() {}
void reset_floating_texts() {}
// The store of floating texts comes with the statistics code; until then no text floats.
void draw_actor_floating_texts(int, const actor_record*, float) {}

// The astrology window comes with its own code; until then every reading is shown as text.
int parse_astrology_text(const char*) { return 0; }
