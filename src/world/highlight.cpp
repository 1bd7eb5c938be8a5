#include "world/highlight.h"

#include <GL/gl.h>

#include "core/main_loop.h"
#include "world/tile_map.h"

tile_highlight tile_highlights[TILE_HIGHLIGHT_SLOTS];

namespace {

constexpr int HIGHLIGHT_TYPE_COUNT = 5;
const float type_colours[HIGHLIGHT_TYPE_COUNT][3] = {
    {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 0.5f, 0},
};
// How far the arrow heads start from the cell's corners, and how high above the ground
// (world units); both shrink as the marker fades.
constexpr float START_SPREAD = 0.25f;
constexpr float START_LIFT = 0.3f;

}  // namespace

void mark_tile_highlight(int x, int y, int type) {
  tile_highlight* slot = nullptr;
  // Compared as the slots keep them: a click on the same cell restarts its marker.
  for (tile_highlight& h : tile_highlights)
    if (h.active && h.x == static_cast<int16_t>(x) && h.y == static_cast<int16_t>(y)) {
      slot = &h;
      break;
    }
  for (int i = 0; i < TILE_HIGHLIGHT_SLOTS && !slot; ++i)
    if (!tile_highlights[i].active) slot = &tile_highlights[i];
  if (!slot) return;
  *slot = tile_highlight{static_cast<int16_t>(x), static_cast<int16_t>(y), TILE_HIGHLIGHT_MS, type, 1};
}

void tile_highlight_arrows(int x, int y, float a, float points[4][4][2], float* z) {
  const float cx = x * 0.5f + 0.25f, cy = y * 0.5f + 0.25f;
  const float s = a * a * START_SPREAD;
  *z = terrain_height_at(static_cast<float>(x), static_cast<float>(y)) + START_LIFT * a;
  // The corner (-, -) arrow head, pointing at the centre; the others are its mirror images.
  const float shape[4][2] = {{-1.0f / 6 - s, -1.0f / 6 - s}, {-1.0f / 12 - s, -1.0f / 6 - s}, {-s, -s},
                             {-1.0f / 6 - s, -1.0f / 12 - s}};
  const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (int corner = 0; corner < 4; ++corner)
    for (int i = 0; i < 4; ++i) {
      points[corner][i][0] = cx + signs[corner][0] * shape[i][0];
      points[corner][i][1] = cy + signs[corner][1] * shape[i][1];
    }
}

void render_tile_highlights() {
  const int elapsed = static_cast<int>(loop_time_ms - previous_loop_time_ms);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_ALPHA_TEST);
  for (tile_highlight& h : tile_highlights) {
    if (!h.active) continue;
    h.time_left -= elapsed;
    if (h.time_left <= 0) {
      h.active = 0;
      continue;
    }
    const float a = static_cast<float>(h.time_left) / TILE_HIGHLIGHT_MS;
    // A type outside the table (no caller makes one) draws white rather than reading past it.
    const bool known = h.type >= 1 && h.type <= HIGHLIGHT_TYPE_COUNT;
    const float* rgb = known ? type_colours[h.type - 1] : nullptr;
    glColor4f(rgb ? rgb[0] : 1, rgb ? rgb[1] : 1, rgb ? rgb[2] : 1, a);
    float points[4][4][2], z;
    tile_highlight_arrows(h.x, h.y, a, points, &z);
    for (const auto& arrow : points) {
      glBegin(GL_POLYGON);
      for (const auto& p : arrow) glVertex3f(p[0], p[1], z);
      glEnd();
    }
  }
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  // What the game window draws next (its 2D layer, the HUD) takes texturing as on.
  glEnable(GL_TEXTURE_2D);
}
