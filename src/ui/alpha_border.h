// The soft alpha-border frame of windows with WF_ALPHA_BORDER while "use_alpha_border" is on.
#pragma once

struct ui_window;

// Draws the outline and shadow of one window in window coordinates.
void win_draw_alpha_border(ui_window* win);
