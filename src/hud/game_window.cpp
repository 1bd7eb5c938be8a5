#include "hud/game_window.h"

int sit_lock = 0;
int target_close_clicked_creature = 1;
int move_to_attacked = 1;
int open_close_clicked_bag = 1;
int use_floating_messages = 1;
int use_cursor_on_animal = 0;
int disable_double_click = 0;
int auto_disable_ranging_lock = 1;
int independant_quickbar_action_modes = 0;

int game_root_window_id = -1;

void create_game_root_window(int width, int height) {
  (void)width;
  (void)height;
}

// No action waits for its target until the game window keeps one.
int walk_to_attacked_target() { return 0; }

// The game window's keys come with the game window; until then a pressed key does nothing.
void press_game_window_key(key_binding) {}
