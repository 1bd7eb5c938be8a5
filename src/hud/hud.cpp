#include "hud/hud.h"

texture_handle hud_button_textures[2] = {TEXTURE_NONE, TEXTURE_NONE};
int hud_x = 64;
int hud_y = 48;

void fill_experience_table() {}
void cleanup_hud() {}
void destroy_user_menus() {}
