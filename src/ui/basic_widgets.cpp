// The basic widget classes. The rounded button's descriptor is here for the send steps,
// which recognise it by address; its drawing and font change come with the button itself.
#include "ui/basic_widgets.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "gfx/text.h"
#include "ui/windows.h"

const ui_widget_class button_wclass = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, wclass_free_data, nullptr, nullptr, nullptr, nullptr,
};

// Half circles of radius r in 10 degree steps inside the square whose top-left corner is
// (left, top), from angle `from` to `to` (degrees, counter-clockwise with y growing down).
static void arc_vertices(float left, float top, float r, int from, int to) {
  constexpr float DEGREE = 3.14159265f / 180.0f;
  for (int angle = from; angle <= to; angle += 10)
    glVertex2f(left + r + r * std::cos(angle * DEGREE), top + r - r * std::sin(angle * DEGREE));
}

static void capsule(GLenum mode, float x, float y, float inner, float r) {
  glBegin(mode);
  arc_vertices(x, y, r, 90, 270);
  arc_vertices(x + inner, y, r, -90, 90);
  glEnd();
}

int draw_button_frame(const char* text, int font_category, int x, int y, int inner, int units, float scale, float r,
                      float g, float b, float fill_r, float fill_g, float fill_b, float fill_a, int highlighted) {
  glDisable(GL_TEXTURE_2D);
  if (r >= 0) glColor3f(r, g, b);
  const int R = static_cast<int>(units * 15 * scale);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (square_buttons) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(fx, fy);
    glVertex2f(fx + inner + 2 * R, fy);
    glVertex2f(fx + inner + 2 * R, fy + 2 * R);
    glVertex2f(fx, fy + 2 * R);
    glEnd();
    if (highlighted) {
      if (fill_r >= 0) glColor4f(fill_r, fill_g, fill_b, fill_a);
      glBegin(GL_QUADS);
      glVertex2f(fx + 1, fy + 1);
      glVertex2f(fx + inner + 2 * R - 1, fy + 1);
      glVertex2f(fx + inner + 2 * R - 1, fy + 2 * R - 1);
      glVertex2f(fx + 1, fy + 2 * R - 1);
      glEnd();
    }
  } else {
    capsule(GL_LINE_LOOP, fx, fy, static_cast<float>(inner), static_cast<float>(R));
    if (highlighted) {
      if (fill_r >= 0) glColor4f(fill_r, fill_g, fill_b, fill_a);
      capsule(GL_POLYGON, fx + 1, fy + 1, static_cast<float>(inner), static_cast<float>(R - 1));
    }
  }
  glEnable(GL_TEXTURE_2D);
  if (highlighted && r >= 0) glColor3f(r, g, b);
  if (!text) return R;
  render_text(x + inner / 2 + R, y + R, text, strlen(text), font_category, TEXT_OPTION_WIDTH_LIMIT, inner,
              TEXT_OPTION_HALIGN, 1, TEXT_OPTION_VALIGN, 3, TEXT_OPTION_SCALE, static_cast<double>(scale),
              TEXT_OPTION_FIT_WIDTH, 1, TEXT_OPTION_LIST_END);
  return 0;
}
