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

// Clears, draws all windows and swaps the window, then waits once for a pause a window asked
// for while it was drawn.
void render_one_frame();
// Asks for a pause of that many ms after the frame being drawn (the longest asked wins); the
// pre-game screens ask for one so that they do not spin the processor.
void request_frame_pause(int ms);
