// NPC portraits, floating messages and astrology.
#pragma once

void load_npc_portraits();
void cleanup_floating_messages();
void free_astro_buffer();
void reset_floating_texts();
