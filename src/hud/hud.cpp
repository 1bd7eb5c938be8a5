#include "hud/hud.h"

texture_handle hud_button_textures[2] = {TEXTURE_NONE, TEXTURE_NONE};

void fill_experience_table() {}
void cleanup_hud() {}
void destroy_user_menus() {}
