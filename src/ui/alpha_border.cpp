// The alpha border. The picture is registered at each call: registration finds the entry
// of a known name by a binary search, so a later call retries what failed and a handle is
// never kept across a texture-cache restart.
#include "ui/alpha_border.h"

#include <GL/gl.h>

#include "gfx/textures.h"
#include "ui/windows.h"

namespace {
struct shadow_vertex {
  float s, t;
  int x, y;  // with w or h added where the flags say
  bool add_w, add_h;
};

// Nine quads of four vertices: left top piece, left edge, bottom-left corner, bottom left
// piece, bottom edge, bottom right piece, bottom-right corner, right edge, right top piece.
// The picture is dark towards t = 0 and, from s = 0.5 up, fades towards s = 1.
constexpr shadow_vertex quads[9][4] = {
    {{1, 1, -8, 0, false, false}, {1, 0.5f, 0, 0, false, false}, {0.5f, 0.5f, 0, 16, false, false},
     {0.5f, 1, -8, 16, false, false}},
    {{0.5f, 1, -8, 16, false, false}, {0.5f, 0.5f, 0, 16, false, false}, {0.1f, 0.5f, 0, 0, false, true},
     {0.1f, 1, -8, 0, false, true}},
    {{0.5f, 1, -8, 0, false, true}, {0.5f, 0.5f, 0, 0, false, true}, {1, 0.5f, 0, 16, false, true},
     {1, 1, -8, 16, false, true}},
    {{0.5f, 0.5f, 0, 0, false, true}, {0.5f, 0, 8, 0, false, true}, {1, 0, 8, 16, false, true},
     {1, 0.5f, 0, 16, false, true}},
    {{0.1f, 0, 8, 0, false, true}, {0.5f, 0, -8, 0, true, true}, {0.5f, 1, -8, 16, true, true},
     {0.1f, 1, 8, 16, false, true}},
    {{0.5f, 0, -8, 0, true, true}, {0.5f, 0.5f, 0, 0, true, true}, {1, 0.5f, 0, 16, true, true},
     {1, 0, -8, 16, true, true}},
    {{0.5f, 0.5f, 0, 0, true, true}, {0.5f, 1, 8, 0, true, true}, {1, 1, 8, 16, true, true},
     {1, 0.5f, 0, 16, true, true}},
    {{0.1f, 0.5f, 0, 16, true, false}, {0.1f, 1, 8, 16, true, false}, {0.5f, 1, 8, 0, true, true},
     {0.5f, 0.5f, 0, 0, true, true}},
    {{1, 0.5f, 0, 0, true, false}, {1, 1, 8, 0, true, false}, {0.5f, 1, 8, 16, true, false},
     {0.5f, 0.5f, 0, 16, true, false}},
};
}  // namespace

void win_draw_alpha_border(ui_window* win) {
  texture_handle picture = register_texture("textures/alphaborder.dds", TEXTURE_PICTURE);
  if (picture == TEXTURE_NONE) return;
  const int w = win->width, h = win->height;

  glColor3fv(win->border_colour);
  glBegin(GL_LINE_LOOP);
  glVertex2i(0, 0);
  glVertex2i(w, 0);
  glVertex2i(w, h);
  glVertex2i(0, h);
  glEnd();

  // A picture missing from the data folder would bind no texture and paint solid shadows.
  uint32_t texture = get_texture_id(picture);
  if (texture == 0) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  bind_gl_texture_cached(texture);
  glBegin(GL_QUADS);
  for (const auto& quad : quads)
    for (const shadow_vertex& v : quad) {
      glTexCoord2f(v.s, v.t);
      glVertex2i(v.x + (v.add_w ? w : 0), v.y + (v.add_h ? h : 0));
    }
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}
