/*
 * Shared helpers for windows such as the opening one: one hides windows that could cover them, and
 * two draw text or a textured rectangle, doing nothing while no OpenGL context is current.
 */
#include "login/pregame.h"

#include <GL/gl.h>
#include <SDL.h>

#include "gfx/text.h"
#include "gfx/two_d.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/books.h"

void hide_windows_over_pregame() {
  hide_book_windows();
  // These windows may not have been created yet, so each id is looked up before hiding.
  for (int index : {MW_OPTS, MW_HELP})
    if (win_get(mwin_get_id(index))) win_hide(mwin_get_id(index));
}

void draw_pregame_text(int x, int y, const char* text, size_t length, int category, float zoom, int halign,
                       int max_lines, const float* colour) {
  if (!text || !SDL_GL_GetCurrentContext()) return;
  // Without a colour the option is left out of the list altogether; both lists must finish with
  // the end marker.
  if (colour)
    render_text(x, y, text, length, category, TEXT_OPTION_SCALE, static_cast<double>(zoom), TEXT_OPTION_HALIGN, halign,
                TEXT_OPTION_LINE_LIMIT, max_lines, TEXT_OPTION_TEXT_COLOUR, static_cast<double>(colour[0]),
                static_cast<double>(colour[1]), static_cast<double>(colour[2]), TEXT_OPTION_LIST_END);
  else
    render_text(x, y, text, length, category, TEXT_OPTION_SCALE, static_cast<double>(zoom), TEXT_OPTION_HALIGN,
                halign, TEXT_OPTION_LINE_LIMIT, max_lines, TEXT_OPTION_LIST_END);
}

void draw_pregame_picture(texture_handle texture, int x1, int y1, int x2, int y2, float u1, float v1, float u2,
                          float v2) {
  if (texture == TEXTURE_NONE || !SDL_GL_GetCurrentContext()) return;
  bind_texture_handle(texture);
  // White keeps an earlier drawing colour from tinting the picture.
  glColor3f(1.0f, 1.0f, 1.0f);
  // Icons leave their surroundings transparent.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  emit_textured_quad(x1, y1, x2, y2, u1, v1, u2, v2);
  glEnd();
  // Blending is switched off again, but the blend function and the white colour stay set.
  glDisable(GL_BLEND);
}
