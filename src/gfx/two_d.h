// 2D mode, the saved scene matrices and the map position under the mouse, textured screen
// quads, and the housekeeping of the root windows (the full-window screens: game, console,
// map, login, rules, opening, new character, update and language selection, whose ids their
// owners keep). Main thread only.
#pragma once

#include <cstdint>

#include "gfx/textures.h"

// 2D drawing in pixels of a drawable of that size, origin top left, y downwards, without
// lighting, depth test or fog. Calls pair up within a frame.
void push_2d_mode_sized(int width, int height);
void push_2d_mode();
// Leaves 2D drawing and sets the 3D view's viewport beside the HUD's strips (not the viewport
// that was set before the push).
void pop_2d_mode();

// Window pixels of the viewport, y upwards, with an eye depth of d at the window depth d, so
// that text placed at a projected point's depth is still hidden by the scene in front of it.
// Both matrices are pushed (the model-view one left as identity); pop_window_depth_mode pops
// them and leaves the model-view matrix current.
void push_window_depth_mode(const int viewport[4]);
void pop_window_depth_mode();

// Keeps the model-view and projection matrices and the viewport of the 3D scene just drawn;
// the projections below use them until the next call, between frames too.
void store_scene_matrices();
// The map position (world x and y doubled, toward zero) of what was drawn under the pointer,
// from the depth buffer. -1, -1 before any scene was kept.
void mouse_to_tile_coords(int16_t* x, int16_t* y);
// The same from the mouse ray and the terrain heights, without reading GL. A ray that meets no
// terrain gives the point where it crosses height 0 (-1, -1 for a ray that never does).
void mouse_ray_to_tile_coords(int16_t* x, int16_t* y);

// The texture over the whole window, in white.
void draw_fullscreen_picture(texture_handle handle);
// One quad's four vertices inside a glBegin(GL_QUADS) the caller opened: (x1, y2), (x1, y1),
// (x2, y1), (x2, y2) with the texture coordinates of the same corners.
void emit_textured_quad(int x1, int y1, int x2, int y2, float s1, float t1, float s2, float t2);
// The same with the texture turned by 90 degrees.
void emit_textured_quad_rotated(int x1, int y1, int x2, int y2, float s1, float t1, float s2, float t2);

// In the order game, console, map, login, rules, opening, new character, update, language.
void destroy_all_root_windows();
void hide_every_root_window();
// After the game window changed size: managed windows follow by ratio, root windows take the
// new size, and every managed window is fitted again.
void rescale_root_windows(int old_width, int new_width, int old_height, int new_height);
// Every root window that exists takes this size (their resize handlers lay them out again).
void resize_root_windows(int width, int height);
