// The window and GL options: video mode, size, full screen, gamma and the GL features the
// player may switch off. The window code reads them; the options table changes them.
// Main thread only.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int disable_focus_clickthrough;
extern int disable_auto_highdpi_scale;
extern int full_screen;
extern int video_mode;  // 0 user-defined size, 1..34 a row of the video mode list
extern int video_width;
extern int video_height;
extern int enable_screensaver;
extern float gamma_setting;  // the `gamma` option
extern int disable_gamma_adjust;
extern int use_vertex_buffers;
extern int video_info_sent;
extern int use_draw_range_elements;
extern int poor_man;

constexpr int VIDEO_MODE_COUNT = 34;

// Adds the 34 video modes as choices of `video_mode`, named "%dx%dx%d" (width, height, bits
// per pixel) in list order, so that choice n is mode n.
void add_video_mode_choices();
