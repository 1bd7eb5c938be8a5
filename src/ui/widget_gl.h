// Small drawing steps shared by the widget classes that draw lines and shapes in their
// window's translated GL matrix. Class draws skip GL when no context is current, so the
// layout of windows and widgets also runs in tests without a window. Main thread only.
#pragma once

#include <GL/gl.h>
#include <SDL.h>

#include "ui/widgets.h"

inline bool widget_gl_ready() { return SDL_GL_GetCurrentContext() != nullptr; }

// The widget colour becomes the GL colour unless its red component is -1 (keep the current).
inline void apply_widget_colour(const ui_widget* w) {
  if (w->colour[0] != -1.0f) glColor3f(w->colour[0], w->colour[1], w->colour[2]);
}

inline void gl_outline(float x0, float y0, float x1, float y1) {
  glBegin(GL_LINE_LOOP);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

inline void gl_filled_rect(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}
