// The HUD windows and the user menus.
#pragma once

#include "gfx/textures.h"

extern texture_handle hud_button_textures[2];
// The HUD's right-hand and bottom strips taken from the 3D view, in pixels (0 while hidden).
extern int hud_x;
extern int hud_y;

void fill_experience_table();
void cleanup_hud();
void destroy_user_menus();
