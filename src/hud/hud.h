// The HUD windows and the user menus.
#pragma once

#include "gfx/textures.h"

extern texture_handle hud_button_textures[2];

void fill_experience_table();
void cleanup_hud();
void destroy_user_menus();
