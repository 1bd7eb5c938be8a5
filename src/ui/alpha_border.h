// The soft shadow frame of windows with WF_BORDER and WF_ALPHA_BORDER while the option
// "use_alpha_border" is on: the outline, and a shadow 8 pixels wide left and right and 16
// pixels high below the window (nothing above), drawn with the picture
// "textures/alphaborder.dds" whose alpha darkens what lies behind. Main thread only.
#pragma once

struct ui_window;

// Draws the outline and shadow of one window in window coordinates (content corner at 0, 0).
// Nothing at all is drawn while the picture cannot be registered; a picture that cannot be
// loaded leaves the outline alone.
void win_draw_alpha_border(ui_window* win);
