#include "gfx/two_d.h"

#include <GL/gl.h>

#include <algorithm>

#include "gfx/gl_window.h"
#include "hud/hud.h"
#include "render/scene.h"

void destroy_all_root_windows() {}
void rescale_root_windows(int old_width, int new_width, int old_height, int new_height) {
  (void)old_width;
  (void)new_width;
  (void)old_height;
  (void)new_height;
}

void push_2d_mode_sized(int width, int height) {
  if (render_fog) glDisable(GL_FOG);
  glPushAttrib(GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void push_2d_mode() { push_2d_mode_sized(window_width, window_height); }

void pop_2d_mode() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  glViewport(0, hud_y, std::max(window_width - hud_x, 0), std::max(window_height - hud_y, 0));
  if (render_fog)
    glEnable(GL_FOG);
  else
    glDisable(GL_FOG);
}
