#include "hud/game_window.h"

int game_root_window_id = -1;

void create_game_root_window(int width, int height) {
  (void)width;
  (void)height;
}
