#include "items/item_lists.h"

item_list_switch_set item_list_switches = {0, 0};

// Per run; the lists themselves are not loaded yet, so the initial index is the active one.
static unsigned int initial_index = 0;

void save_item_lists() {}

unsigned int get_item_lists_active_index() { return initial_index; }
void set_item_lists_initial_index(unsigned int index) { initial_index = index; }

// The item lists window comes with the item lists' code; until then there is nothing to show.
void toggle_item_lists_window(int) {}

// The item categories and the lists window's failure flash come with the item lists' code;
// until then nothing keeps them.
void update_item_category(int, int, int) {}
void flash_item_list_pick_failure() {}
