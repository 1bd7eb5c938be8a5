// NPC portraits and astrology.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int achievements_ctrl_click;

void load_npc_portraits();
void free_astro_buffer();
// The astrology window always shows its details (0 or 1); kept by the client state.
extern int astro_always_show_details;
// A whole server line: 1 when it was an astrology reading that the astrology window shows
// instead of the console, else 0.
int parse_astrology_text(const char* line);
