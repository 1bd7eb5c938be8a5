// The window and GL options that the window module does not read itself: the GL features the
// player may switch off and the video-information flag. The window options (mode, size, full
// screen, gamma) live in gfx/gl_window. Main thread only.
#pragma once

#include "gfx/gl_window.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int disable_auto_highdpi_scale;
extern int use_vertex_buffers;
extern int video_info_sent;
extern int use_draw_range_elements;
extern int poor_man;

// Names the 34 rows of the video mode table "%dx%dx%d" (width, height, bits per pixel) and
// adds them in table order as choices of `video_mode`, so that choice n is row n - 1.
void add_video_mode_choices();
