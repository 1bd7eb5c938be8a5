// The client's one SDL window and its OpenGL compatibility context: the video start-up, the
// drawable size and high-density scale every drawing module reads, full-screen switching
// and resizing, and the projection of the 3D scene. The window is created once and never
// re-created; mode changes resize or switch it. Main thread only.
#pragma once

#include <SDL.h>

// The window and its GL context; null until open_game_window.
extern SDL_Window* game_window;
extern SDL_GLContext gl_context;
// The drawable size of game_window in pixels (not screen points); 640 x 480 at start.
extern int window_width;
extern int window_height;
// Drawable pixels per window point; above 1 on high-density displays.
extern float window_scale_x;
extern float window_scale_y;
// Colour depth of the desktop, 8, 16 or 32 bits; read once at start-up.
extern int display_bpp;
// 0 when the window had to be made without an 8-bit stencil buffer.
extern int have_stencil;
// 1 once window, context and GL defaults exist; option handlers leave the window alone before.
extern int view_ready;
extern SDL_version sdl_linked_version;
// The context actually made: profile mask (1 core, 2 compatibility, 4 ES) and version.
extern int gl_context_profile;
extern int gl_context_major;
extern int gl_context_minor;

// Options read here, with their defaults.
extern int full_screen;                 // `full_screen`, 0
extern int video_mode;                  // `video_mode`, 4 (800x600x32); 0 = video_width x video_height
extern int video_width;                 // `video_width`, 640
extern int video_height;                // `video_height`, 480
extern float gamma_var;                 // `gamma`, 1.0 (the name gamma is taken by the C library)
extern int disable_gamma_adjust;        // `disable_gamma_adjust`, 0
extern int enable_screensaver;          // `enable_screensaver`, 0
extern int disable_focus_clickthrough;  // `disable_focus_clickthrough`, 0

struct video_mode_entry {
  int width;
  int height;
  int bpp;
  char* label;  // "%dx%dx%d", filled by the options table build, freed at shutdown
};
constexpr int VIDEO_MODE_COUNT = 34;
// Mode n (1 to 34) is video_modes[n - 1]; odd modes have 16 bits, even modes 32.
extern video_mode_entry video_modes[VIDEO_MODE_COUNT];

// The window size of a mode: 0 gives video_width x video_height, a mode outside 0..34 the
// first row (640 x 480).
void video_mode_size(int mode, int* width, int* height);
// The mode of the same size as mode that matches a desktop depth (16: odd, else even).
int video_mode_for_depth(int mode, int bpp);

// The whole video start-up; returns only on success, any failure ends the process with code 1.
void open_game_window();
// Drains and logs GL errors under the caller's position; returns the last code, 0 for none.
unsigned int log_pending_gl_errors(const char* file, int line);
// Keeps game_window on its display: mode 1 only re-centres a window that sticks out, mode 2
// first shrinks it to the usable area; other modes do nothing.
void fit_window_to_display(int mode);
// Re-reads the window and drawable sizes; called when SDL reports a size change.
void refresh_window_pixel_scale();
// Loads the projection of the 3D view for the current size, HUD, zoom and view mode.
void set_scene_projection();
// Stores mode as the video_mode option and applies it (desktop full screen, or the mode's
// size). Always returns 1.
int apply_video_mode(int mode, int full);
// Leaves full screen and sets the window size, clamped to the usable area of its display.
void resize_game_window(int width, int height);
// The window's title; kept while there is no window too.
void set_game_window_title(const char* title);
const char* game_window_title();
void switch_fullscreen_mode();
float window_pixel_scale_max();
// Converts a position in window points to drawable pixels, rounding halves away from zero.
void scale_window_to_drawable(int* x, int* y);
void gl_window_cleanup();
const char* get_gl_context_description();
// major * 100 + minor * 10 of the context, e.g. 210 for GL 2.1.
int gl_context_version();
// The GLSL version of the context (110 ... 330, ES 10100 ... 10310); 0 when none is known.
int get_glsl_version();
void set_mouse_click_through_hint();
void free_video_mode_names();
