#include "windows/spells.h"

int spell_window_start_mini = 0;

void read_spells_definitions() {}

// The magic window, its sigils and the active spell slots come with the spells issue.
void set_known_sigils(uint32_t, uint32_t) {}
void show_spell_item_text(const char*, int) {}
void set_active_spell(int, int) {}
void set_active_spell_list(const uint8_t*) {}
void remove_active_spell(int) {}
void handle_spell_cast(const uint8_t*, int) {}
void handle_buff_duration(int) {}

// The poison count comes with the spells window.
void count_food_poisoning() {}
// No buff waits for its duration until the buffs are tracked.
void request_next_buff_duration() {}
