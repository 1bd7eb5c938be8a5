// The SDL game window and its OpenGL context. Main thread only.
#pragma once

#include <SDL.h>

// The drawable size of game_window in pixels.
extern int window_width;
extern int window_height;
// The window and its compatibility GL context; null until open_game_window.
extern SDL_Window* game_window;
extern SDL_GLContext gl_context;
// Drawable pixels per window point.
extern float window_scale_x;
extern float window_scale_y;

// Opens SDL video, the window and the GL context; a failure ends the process with code 1.
void open_game_window();
void gl_window_cleanup();
void refresh_window_pixel_scale();
float window_pixel_scale_max();
// Converts a position in window points to drawable pixels, rounding halves away from zero.
void scale_window_to_drawable(int* x, int* y);
// Drains and logs GL errors under the caller's position; returns the last code, 0 for none.
unsigned int log_pending_gl_errors(const char* file, int line);
void free_video_mode_names();
