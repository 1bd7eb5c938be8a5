// NPC portraits, floating messages and astrology.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int achievements_ctrl_click;

void load_npc_portraits();
void cleanup_floating_messages();
void free_astro_buffer();
// The astrology window always shows its details (0 or 1); kept by the client state.
extern int astro_always_show_details;
void reset_floating_texts();
struct actor_record;
// The floating texts of an actor over its banner, at height (times the actor's size) above
// it; the caller holds the registry lock.
void draw_actor_floating_texts(int actor_id, const actor_record* actor, float height);
// A whole server line: 1 when it was an astrology reading that the astrology window shows
// instead of the console, else 0.
int parse_astrology_text(const char* line);
