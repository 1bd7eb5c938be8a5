// One frame of the program: the clear, the windows (the game window draws the 3D scene inside
// its draw handler), the dragged item and the grab-mode mark, the pointer, the swap, and twice
// a second the fixed list of housekeeping tasks. Main thread only.
#pragma once

#include <cstdint>

#include "render/bbox_tree.h"

struct ui_window;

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
// Switches texture unit 0 on or off for what draws without the shadow map inside the
// shadowed scene (glows, banners); nothing outside it. Unit 1 stays the active unit.
void set_shadow_map_unit(int on);
// Text over the shadowed scene (the banners) draws with unit 0's texture coordinates: plain
// on puts the shadow map aside and makes unit 0 a plain modulating unit with the base unit off;
// plain off puts the shadow map and the base unit back. Nothing outside the shadowed scene.
void set_plain_text_units(int plain);

// The housekeeping tasks, run in this order when at least PERIODIC_TASK_INTERVAL_MS have
// passed since their last run; tests may put recorders in the slots.
constexpr int PERIODIC_TASK_COUNT = 11;
constexpr uint32_t PERIODIC_TASK_INTERVAL_MS = 501;
extern void (*periodic_tasks[PERIODIC_TASK_COUNT])();

// 1 while the game window or the new-character window is shown: the 3D scene is on screen.
extern int scene_root_window_shown;

// Clears, draws all windows, the dragged item and the grab-mode mark, swaps the window, runs
// the periodic tasks when due (by the main-loop time) and sleeps a requested delay.
void render_one_frame();
// Runs the periodic tasks when they are due at now (ms); the first call only starts the
// count. 1 when they ran.
int run_periodic_tasks_if_due(uint32_t now);
// Forgets the last run of the periodic tasks (tests).
void reset_periodic_tasks();
// A pause of ms milliseconds after the next frame, once (root windows that need few frames).
void request_frame_delay(int ms);
// Handler of the game and new-character windows when they are shown or hidden (WHK_SHOWN,
// WHK_HIDE): keeps scene_root_window_shown. Returns 1.
int update_3d_root_shown(ui_window* win);
