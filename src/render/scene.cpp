#include "render/scene.h"

#include <GL/gl.h>
#include "core/main_loop.h"
#include "gfx/gl_window.h"
#include "gfx/two_d.h"
#include "ui/cursors.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

int shadows_on = 0;
int use_shadow_mapping = 0;
int shadow_map_size = 3;
int no_adjust_shadows = 0;
int clouds_shadows = 1;
int render_fog = 1;
int ati_click_workaround = 0;
int use_old_clicker = 0;
int use_new_selection = 1;

void render_one_frame() {
  if (!game_window) return;
  sync_frame_limit_with_window();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  push_2d_mode();
  win_draw_all();
  pop_2d_mode();
  mwin_run_pending_autoscale();
  // The pointer the hover handlers asked for while the windows were drawn.
  if (pending_cursor >= 0 && pending_cursor != current_cursor) select_mouse_cursor(pending_cursor);
  pending_cursor = -1;
  SDL_GL_SwapWindow(game_window);
}
