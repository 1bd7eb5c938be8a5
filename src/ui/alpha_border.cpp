// The shadow needs the "textures/alphaborder.dds" picture from the texture cache; until the
// cache can bind it, the outline alone is drawn.
#include "ui/alpha_border.h"

#include <GL/gl.h>

#include "ui/windows.h"

void win_draw_alpha_border(ui_window* win) {
  glColor3fv(win->border_colour);
  glBegin(GL_LINE_LOOP);
  glVertex2i(0, 0);
  glVertex2i(win->width, 0);
  glVertex2i(win->width, win->height);
  glVertex2i(0, win->height);
  glEnd();
}
