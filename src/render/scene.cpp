#include "render/scene.h"

#include <GL/gl.h>
#include <SDL.h>

#include "chat/afk.h"
#include "chat/console_commands.h"
#include "config/options.h"
#include "config/options_window.h"
#include "core/main_loop.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "items/inventory.h"
#include "items/storage.h"
#include "login/newchar.h"
#include "net/connection.h"
#include "render/camera.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "ui/cursors.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/invasion.h"
#include "windows/spells.h"

int shadows_on = 0;
int use_shadow_mapping = 0;
int shadow_map_size = 3;
int no_adjust_shadows = 0;
int clouds_shadows = 1;
int render_fog = 1;
int ati_click_workaround = 0;
int use_old_clicker = 0;
int use_new_selection = 1;

int shadow_map_unit_active = 0;

void set_shadow_map_unit(int on) {
  if (!shadow_map_unit_active || !p_glActiveTexture) return;
  p_glActiveTexture(GL_TEXTURE0);
  if (on)
    glEnable(GL_TEXTURE_2D);
  else
    glDisable(GL_TEXTURE_2D);
  p_glActiveTexture(GL_TEXTURE1);
}

void set_plain_text_units(int plain) {
  if (!shadow_map_unit_active || !p_glActiveTexture) return;
  const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
  if (plain) {
    p_glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    p_glActiveTexture(GL_TEXTURE0);
    if (p_glClientActiveTexture) p_glClientActiveTexture(GL_TEXTURE0);
    for (GLenum gen : gens) glDisable(gen);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
  } else {
    // The eye planes and the combiner's sources stay set while their switches are off.
    p_glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, shadow_depth_texture);
    for (GLenum gen : gens) glEnable(gen);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    p_glActiveTexture(GL_TEXTURE1);
    if (p_glClientActiveTexture) p_glClientActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
  }
  last_bound_texture = -1;
}

void (*periodic_tasks[PERIODIC_TASK_COUNT])() = {
    ec_update_harvesting_effect,   // keep the harvesting effect on your actor
    check_auto_save,               // save the local files every 5400 s
    check_auto_away,               // away mode after the idle time
    tick_hud_timer,                // the HUD timer counts half-seconds
    request_next_buff_duration,    // ask for the next buff's duration
    poll_connection_test,          // an unanswered connection test times out
    expire_item_use_marks,         // forget old item-use marks
    sync_frame_limit_with_window,  // follow the window's hidden or minimised state
    mwin_run_pending_autoscale,    // fit windows that asked for it to the screen
    rebuild_options_window_if_pending,
    tick_invasion_sequence,        // the next step of an invasion command sequence
};

int scene_root_window_shown = 0;

// Per run: the last run of the periodic tasks (unset until the first frame) and the pause
// asked for after the next frame.
static uint32_t last_periodic_run = 0;  // main-loop time, ms
static bool periodic_clock_started = false;
static int frame_delay_ms = 0;

int run_periodic_tasks_if_due(uint32_t now) {
  if (!periodic_clock_started) {
    periodic_clock_started = true;
    last_periodic_run = now;
    return 0;
  }
  if (now - last_periodic_run < PERIODIC_TASK_INTERVAL_MS) return 0;
  for (auto task : periodic_tasks)
    if (task) task();
  last_periodic_run = now;
  return 1;
}

void reset_periodic_tasks() {
  periodic_clock_started = false;
  last_periodic_run = 0;
}

void request_frame_delay(int ms) { frame_delay_ms = ms > 0 ? ms : 0; }

int update_3d_root_shown(ui_window* win) {
  scene_root_window_shown =
      (win && win->shown) || win_is_shown(game_root_window_id) || win_is_shown(newchar_root_window_id);
  return 1;
}

void render_one_frame() {
  if (!game_window) return;
  glClearColor(sky_fog_colour[0], sky_fog_colour[1], sky_fog_colour[2], 0.0f);
  GLbitfield buffers = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  if (shadows_on && have_stencil) buffers |= GL_STENCIL_BUFFER_BIT;
  glClear(buffers);

  if (!scene_root_window_shown) {
    // Without a 3D view nothing takes a zoom over; the bars of the game view are not wanted.
    new_zoom_level = camera_zoom_level;
    hide_bars_over_root_window();
  }

  glLoadIdentity();
  push_2d_mode();
  win_draw_all(1);
  glColor3f(1.0f, 1.0f, 1.0f);
  if (dragged_slot >= 0)
    draw_dragged_item(dragged_slot, 0, 0);
  else if (dragged_storage_item >= 0)
    draw_dragged_item(dragged_storage_item, 1, 0);
  draw_grab_mode_cursor();
  pop_2d_mode();

  // The pointer the hover handlers asked for while the windows were drawn.
  if (pending_cursor >= 0 && pending_cursor != current_cursor) select_mouse_cursor(pending_cursor);
  pending_cursor = -1;

  SDL_GL_SwapWindow(game_window);

  run_periodic_tasks_if_due(loop_time_ms);

  if (frame_delay_ms > 0) {
    SDL_Delay(static_cast<uint32_t>(frame_delay_ms));
    frame_delay_ms = 0;
  }
}
