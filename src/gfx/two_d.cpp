// 2D mode and the projections from the pointer to the map. The scene matrices are kept from
// the last 3D frame so that mouse events between frames can be projected. Root windows: a
// fixed order of the full-window screens for shutdown, hiding and window size changes.
// Main thread only.
#include "gfx/two_d.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "chat/input_line.h"
#include "core/events.h"
#include "core/misc.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "login/langsel.h"
#include "login/login.h"
#include "login/newchar.h"
#include "login/opening.h"
#include "login/rules.h"
#include "net/updater.h"
#include "render/scene.h"
#include "ui/managed_windows.h"
#include "world/tile_map.h"

namespace {
// The last 3D scene, kept by store_scene_matrices; a viewport of width 0 means none yet.
GLdouble scene_model_view[16];
GLdouble scene_projection[16];
GLint scene_viewport[4];

// The terrain's vertical range, ground heights of 0.2 * 0 - 2.2 up to the highest byte used.
constexpr float TERRAIN_LOW = -2.2f;
constexpr float TERRAIN_HIGH = 4.0f;
// Below this a direction component counts as none.
constexpr float FLAT = 0.000001f;
constexpr float NO_CROSSING = 1e31f;

// World units to a 16-bit map coordinate: doubled and cut toward zero; beyond the range it
// saturates, and what is no number becomes -1, outside every map.
int16_t tile_coord(double world) {
  double v = world * 2.0;
  if (std::isnan(v)) return -1;
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return static_cast<int16_t>(v);
}

// World units to a height-map cell (doubled, toward zero), kept far from int overflow.
int cell_of(float world) {
  float v = world * 2.0f;
  constexpr float LIMIT = 1e9f;
  if (!(v > -LIMIT)) v = -LIMIT;
  if (v > LIMIT) v = LIMIT;
  return static_cast<int>(v);
}

int clamp_int(int v, int low, int high) {
  if (v < low) v = low;  // raised first: an empty range ends below its low end
  if (v > high) v = high;
  return v;
}

// The height where the ray first meets a terrain cell's quarter, walking the height map from
// where the ray enters the terrain's vertical range; false when it meets none.
bool walk_terrain(const mouse_ray_record& ray, float* height) {
  const float ox = ray.origin[0], oy = ray.origin[1], oz = ray.origin[2];
  const float dx = ray.direction[0], dy = ray.direction[1], dz = ray.direction[2];
  const float length = ray.length;

  float start_x = ox, start_y = oy;
  float start_z = std::clamp(oz, TERRAIN_LOW, TERRAIN_HIGH);
  if (start_z != oz) {
    if (dz == 0.0f) return false;  // level above or below the terrain: never enters it
    float k = (start_z - oz) / dz;
    start_x += k * dx;
    start_y += k * dy;
  }
  const float end_x = start_x + length * dx, end_y = start_y + length * dy;

  const int grid_w = CELLS_PER_TILE * map_width, grid_h = CELLS_PER_TILE * map_height;
  const int low_x = clamp_int(cell_of(std::min(start_x, end_x)), 0, grid_w);
  const int low_y = clamp_int(cell_of(std::min(start_y, end_y)), 0, grid_h);
  const int high_x = clamp_int(cell_of(std::max(start_x, end_x)), 0, grid_w - 1);
  const int high_y = clamp_int(cell_of(std::max(start_y, end_y)), 0, grid_h - 1);
  int cx = std::min(std::max(cell_of(start_x), low_x), high_x - 1);
  int cy = std::min(std::max(cell_of(start_y), low_y), high_y - 1);
  if (cx < low_x || cy < low_y) return false;

  const int step_x = std::fabs(dx) < FLAT ? 0 : (dx > 0 ? 1 : -1);
  const int step_y = std::fabs(dy) < FLAT ? 0 : (dy > 0 ? 1 : -1);
  const bool vertical = step_x == 0 && step_y == 0;
  float px = start_x, py = start_y;

  // Each pass moves two cells on one axis inside the limits, so the walk ends by itself; the
  // guard only bounds it against a surprise in float arithmetic.
  for (int guard = grid_w + grid_h + 2; guard > 0; --guard) {
    const float h00 = terrain_height_at(static_cast<float>(cx), static_cast<float>(cy));
    const float h10 = terrain_height_at(static_cast<float>(cx + 1), static_cast<float>(cy));
    const float h01 = terrain_height_at(static_cast<float>(cx), static_cast<float>(cy + 1));
    const float h11 = terrain_height_at(static_cast<float>(cx + 1), static_cast<float>(cy + 1));
    const float bx = cx / 2.0f, by = cy / 2.0f;
    const float lowest = std::trunc(std::min(std::min(h00, h10), std::min(h01, h11)));
    const float highest = std::trunc(std::max(std::max(h00, h10), std::max(h01, h11)));
    if (ray_hits_box(ray, {bx, by, lowest, bx + 1.0f, by + 1.0f, highest})) {
      const struct {
        float x, y, h;
      } quarters[4] = {{bx, by, h00}, {bx + 0.5f, by, h10}, {bx, by + 0.5f, h01}, {bx + 0.5f, by + 0.5f, h11}};
      for (const auto& q : quarters) {
        if (ray_hits_box(ray, {q.x, q.y, q.h, q.x + 0.5f, q.y + 0.5f, q.h})) {
          *height = q.h;
          return true;
        }
      }
    }
    if (vertical) return false;
    // The ray leaves the one-unit square through the edge it is heading for: the far edge
    // going up the axis, the near edge (the square's own start) going down.
    const float edge_x = step_x > 0 ? bx + 1.0f : bx;
    const float edge_y = step_y > 0 ? by + 1.0f : by;
    const float tx = step_x != 0 ? (edge_x - px) / dx : NO_CROSSING;
    const float ty = step_y != 0 ? (edge_y - py) / dy : NO_CROSSING;
    const float t = std::min(tx, ty);
    px += t * dx;
    py += t * dy;
    if (ty > tx)
      cx += 2 * step_x;
    else
      cy += 2 * step_y;
    if (cx < low_x || cy < low_y || cx >= high_x || cy >= high_y) return false;
  }
  return false;
}

struct root_window {
  int* id;      // the owner's variable, or null for a managed window
  int managed;  // managed window index when id is null
};

// The order every root-window operation goes through.
const root_window root_windows[] = {
    {&game_root_window_id, 0},   {nullptr, MW_CONSOLE},        {nullptr, MW_MAP},
    {&login_root_window_id, 0},  {&rules_root_window_id, 0},   {&opening_root_window_id, 0},
    {&newchar_root_window_id, 0}, {&update_root_window_id, 0}, {&langsel_root_window_id, 0},
};

int root_id(const root_window& r) { return r.id ? *r.id : mwin_get_id(r.managed); }
}  // namespace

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

void push_window_depth_mode(const int viewport[4]) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], 0.0, -1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void pop_window_depth_mode() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void pop_2d_mode() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  // Strips wider than the window leave an empty view rather than a GL error.
  glViewport(0, hud_y, std::max(window_width - hud_x, 0), std::max(window_height - hud_y, 0));
  if (render_fog)
    glEnable(GL_FOG);
  else
    glDisable(GL_FOG);
}

void store_scene_matrices() {
  glGetDoublev(GL_MODELVIEW_MATRIX, scene_model_view);
  glGetDoublev(GL_PROJECTION_MATRIX, scene_projection);
  glGetIntegerv(GL_VIEWPORT, scene_viewport);
}

void mouse_to_tile_coords(int16_t* x, int16_t* y) {
  *x = *y = -1;
  if (scene_viewport[2] <= 0 || scene_viewport[3] <= 0 || window_width <= 0 || window_height <= 0) return;
  // The pixel under the pointer in GL window coordinates (rows bottom up). The depth is read
  // there and the same point is unprojected: the saved viewport already holds the 3D view's
  // offset above the HUD's bottom strip, so taking that strip off once more would land on
  // ground drawn elsewhere.
  const int px = std::clamp(mouse_x, 0, window_width - 1);
  const int py = std::clamp(window_height - 1 - mouse_y, 0, window_height - 1);
  GLfloat depth = 1.0f;
  glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  if (ati_click_workaround && display_bpp == 32) depth *= 256.0f;
  GLdouble wx = 0, wy = 0, wz = 0;
  if (gluUnProject(px + 0.5, py + 0.5, depth, scene_model_view, scene_projection, scene_viewport, &wx, &wy, &wz) !=
      GL_TRUE)
    return;
  *x = tile_coord(wx);
  *y = tile_coord(wy);
}

void mouse_ray_to_tile_coords(int16_t* x, int16_t* y) {
  *x = *y = -1;
  const mouse_ray_record& ray = mouse_ray;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(ray.origin[i]) || !std::isfinite(ray.direction[i])) return;
  if (!std::isfinite(ray.length)) return;
  float height = 0.0f;
  if (!walk_terrain(ray, &height)) height = 0.0f;
  if (ray.direction[2] == 0.0f) return;  // a level ray crosses no height
  const double t = (static_cast<double>(height) - ray.origin[2]) / ray.direction[2];
  *x = tile_coord(ray.origin[0] + ray.direction[0] * t);
  *y = tile_coord(ray.origin[1] + ray.direction[1] * t);
}

void draw_fullscreen_picture(texture_handle handle) {
  bind_texture_handle(handle);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3i(0, 0, 0);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3i(0, window_height, 0);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3i(window_width, window_height, 0);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3i(window_width, 0, 0);
  glEnd();
}

// The corners in drawing order: bottom left, top left, top right, bottom right.
static void emit_corners(int x1, int y1, int x2, int y2, const float (&st)[4][2]) {
  const int corners[4][2] = {{x1, y2}, {x1, y1}, {x2, y1}, {x2, y2}};
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(st[i][0], st[i][1]);
    glVertex3i(corners[i][0], corners[i][1], 0);
  }
}

void emit_textured_quad(int x1, int y1, int x2, int y2, float s1, float t1, float s2, float t2) {
  emit_corners(x1, y1, x2, y2, {{s1, t2}, {s1, t1}, {s2, t1}, {s2, t2}});
}

void emit_textured_quad_rotated(int x1, int y1, int x2, int y2, float s1, float t1, float s2, float t2) {
  emit_corners(x1, y1, x2, y2, {{s1, t1}, {s2, t1}, {s2, t2}, {s1, t2}});
}

void destroy_all_root_windows() {
  for (const root_window& r : root_windows) {
    int id = root_id(r);
    if (!win_get(id)) continue;
    win_destroy(id);  // forgets a managed window's id itself
    if (r.id) *r.id = -1;
  }
}

void hide_every_root_window() {
  for (const root_window& r : root_windows) {
    int id = root_id(r);
    if (win_get(id)) win_hide(id);
  }
}

void resize_root_windows(int width, int height) {
  for (const root_window& r : root_windows) {
    int id = root_id(r);
    if (win_get(id)) win_resize(id, width, height);
  }
}

void rescale_root_windows(int old_width, int new_width, int old_height, int new_height) {
  // A size of 0 (a window not yet sized, or minimised to nothing) gives no ratio.
  if (old_width > 0 && old_height > 0 && new_width > 0 && new_height > 0)
    mwin_rescale_positions(static_cast<float>(new_width) / static_cast<float>(old_width),
                           static_cast<float>(new_height) / static_cast<float>(old_height));
  resize_root_windows(new_width, new_height);
  place_input_field(-1);
  if (win_get(newchar_root_window_id)) close_newchar_windows();
  mwin_request_autoscale_all();
}
