// Drawing one frame.
#pragma once

#include "render/bbox_tree.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int shadows_on;
extern int use_shadow_mapping;
extern int shadow_map_size;
extern int no_adjust_shadows;
extern int clouds_shadows;
extern int render_fog;
extern int ati_click_workaround;
extern int use_old_clicker;
extern int use_new_selection;

// 1 while the shadowed scene draws with the shadow map on texture unit 0 and the base
// textures on unit 1; what draws in it switches unit 0 off for its untextured parts.
extern int shadow_map_unit_active;

// Clears, draws all windows and swaps the window.
void render_one_frame();
