/*
 * Turns the loaded GL projection and model-view into inward-facing planes and uses them to cull
 * three views of the bounding-box tree. Each view update leaves its planes in a global array,
 * which single-box tests later read through the active pointer. The main view has to be brought up
 * to date first, because the shadow pass reads its planes and the reflection pass reads its list
 * of water tiles. The reflection update also stores the water plane from which the oblique
 * projection is built, so it comes before the push, and a pop must follow once the mirrored scene
 * is drawn.
 */
#include "render/frustum.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/camera.h"
#include "render/lights.h"
#include "world/map_loader.h"
#include "world/tile_map.h"

frustum_plane main_view_planes[BBOX_PLANE_SLOTS] = {};
frustum_plane shadow_view_planes[BBOX_PLANE_SLOTS] = {};
frustum_plane reflection_view_planes[BBOX_PLANE_SLOTS] = {};
// A pointer into one of the arrays above, not a copy, so planes recomputed later take effect
// without selecting the view again.
const frustum_plane* active_culling_planes = nullptr;
int active_culling_plane_count = 0;
double reflection_clip_plane[4] = {};
frustum_plane* water_tile_planes = nullptr;
int water_tile_plane_capacity = 0;

namespace {

// One bit per plane index: 63 sets bits 0 to 5, and 127 adds bit 6, the index of FRUSTUM_WATER.
constexpr uint32_t SIX_PLANES = 63;
constexpr uint32_t SEVEN_PLANES = 127;

// out = a x b, column-major.
template <typename T>
void multiply(T out[16], const T a[16], const T b[16]) {
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      // Elements of out are written while a and b are still being read, so out must not be the
      // same array as either.
      T sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * column + k];
      out[4 * column + row] = sum;
    }
}

// The selectors follow the normal's signs; a NaN component picks the maximum, as -1 does.
void set_selectors(frustum_plane& p) {
  // The selected corner is the one furthest along the normal. With a = -1 the smaller x gives the
  // larger a * x, so select_x is 0. If even that corner lies behind the plane, the whole box does.
  p.select_x = p.a < 0.0f ? 0 : -1;
  p.select_y = p.b < 0.0f ? 0 : -1;
  p.select_z = p.c < 0.0f ? 0 : -1;
}

// Dividing d by the same length makes a * x + b * y + c * z + d a distance in world units, which
// the shift of the reflection's far plane depends on. A normal of length zero divides by zero and
// leaves NaN components.
void normalise_plane(frustum_plane& p) {
  const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  p.a /= length;
  p.b /= length;
  p.c /= length;
  p.d /= length;
  set_selectors(p);
}

// The clip matrix of the loaded projection and model-view.
void loaded_clip_matrix(float clip[16], float* model_view_out = nullptr) {
  // The matrices are read back from GL, so those of the wanted view must be loaded when this runs.
  float projection[16], model_view[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, model_view);
  multiply(clip, projection, model_view);
  if (model_view_out) memcpy(model_view_out, model_view, sizeof(model_view));
}

// A plane through the eye and the edge from p to q (both at the water height), facing the
// point inside.
frustum_plane portal_plane(const float eye[3], const float p[3], const float q[3], const float inside[3]) {
  const float u[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
  const float v[3] = {q[0] - eye[0], q[1] - eye[1], q[2] - eye[2]};
  frustum_plane plane{};
  // The normal is the cross product of the two rays from the eye. Its sign depends on the order of
  // p and q and on whether the eye is above or below the water, hence the test against the inside
  // point.
  plane.a = u[1] * v[2] - u[2] * v[1];
  plane.b = u[2] * v[0] - u[0] * v[2];
  plane.c = u[0] * v[1] - u[1] * v[0];
  plane.d = -(plane.a * eye[0] + plane.b * eye[1] + plane.c * eye[2]);
  if (plane.a * inside[0] + plane.b * inside[1] + plane.c * inside[2] + plane.d < 0.0f) {
    plane.a = -plane.a;
    plane.b = -plane.b;
    plane.c = -plane.c;
    plane.d = -plane.d;
  }
  // This comes after the flip because the selectors are taken from the final signs of the normal.
  normalise_plane(plane);
  return plane;
}

// The portals of the reflecting water tiles that the main view shows, seen from the mirrored
// eye; returns the number of tiles.
uint32_t make_water_tile_portals(const bbox_tree* tree, const float eye[3], float water_height) {
  const bbox_view& main_view = tree->views[BBOX_MAIN_VIEW];
  // The tiles come from view 0's list as it stands now, although view 2 is the tree's current view
  // at this point.
  const uint32_t first = main_view.start[BBOX_REFLECTING_WATER_TILE];
  const uint32_t tiles = main_view.stop[BBOX_REFLECTING_WATER_TILE] - first;
  // The array follows the map's water tiles; never write past it whatever the list holds.
  if (static_cast<int64_t>(tiles) > water_tile_plane_capacity) reserve_water_tile_planes(static_cast<int>(tiles));
  for (uint32_t t = 0; t < tiles; ++t) {
    const uint32_t id = main_view.items[first + t].id;
    // The id packs x into the low 12 bits and y above them. Id 8197 is 2 * 4096 + 5, so x = 5 and
    // y = 2, and at 3 units a tile it covers x 15 to 18 and y 6 to 9.
    const int x = static_cast<int>(id & 0xFFF);
    const int y = static_cast<int>(id >> 12);
    // Border tiles reach past the map's edge as far as their culling boxes do.
    float x0 = 3.0f * x, x1 = 3.0f * x + 3.0f, y0 = 3.0f * y, y1 = 3.0f * y + 3.0f;
    if (x == 0) x0 -= map_edge_margin;
    if (x == map_width - 1) x1 += map_edge_margin;
    if (y == 0) y0 -= map_edge_margin;
    if (y == map_height - 1) y1 += map_edge_margin;
    const float corner[4][3] = {{x0, y0, water_height}, {x1, y0, water_height}, {x1, y1, water_height},
                                {x0, y1, water_height}};
    const float centre[3] = {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, water_height};
    // Tile t owns planes 4t to 4t + 3. The corners run round the tile, so edge 3 joins corner 3
    // back to corner 0.
    frustum_plane* planes = water_tile_planes + 4 * t;
    for (int edge = 0; edge < 4; ++edge) planes[edge] = portal_plane(eye, corner[edge], corner[(edge + 1) % 4], centre);
  }
  return tiles;
}

}  // namespace

void extract_frustum_planes(frustum_plane* planes, const float c[16]) {
  // Row r of the clip matrix is (c[r], c[4 + r], c[8 + r], c[12 + r]).
  auto combine = [c](frustum_plane& p, int row, float sign) {
    // A point is inside when -w <= x, y, z <= w in clip space, so each plane is the w row plus or
    // minus another row. With an identity matrix the right plane is (-1, 0, 0, 1), which is x <=
    // 1: a box from x = 2 to 3 is tested at x = 2, gives -2 + 1 = -1, and is outside.
    p.a = c[3] + sign * c[row];
    p.b = c[7] + sign * c[4 + row];
    p.c = c[11] + sign * c[8 + row];
    p.d = c[15] + sign * c[12 + row];
    normalise_plane(p);
  };
  combine(planes[FRUSTUM_RIGHT], 0, -1.0f);
  combine(planes[FRUSTUM_LEFT], 0, 1.0f);
  combine(planes[FRUSTUM_BOTTOM], 1, 1.0f);
  combine(planes[FRUSTUM_TOP], 1, -1.0f);
  combine(planes[FRUSTUM_FAR], 2, -1.0f);
  combine(planes[FRUSTUM_NEAR], 2, 1.0f);
}

void update_main_view_frustum() {
  bbox_tree* tree = main_bbox_tree;
  // An unmarked view keeps the planes and the list of its last update.
  if (!tree || !tree->views[BBOX_MAIN_VIEW].marked) return;
  float clip[16];
  loaded_clip_matrix(clip);
  extract_frustum_planes(main_view_planes, clip);
  const int previous = tree->current_view;
  // Planes go to whichever view is current, so the switch must come before the next call; the
  // caller's view is put back at the end.
  tree->current_view = BBOX_MAIN_VIEW;
  set_view_frustum_planes(tree, main_view_planes, SIX_PLANES);
  cull_bbox_tree_view(tree);
  tree->current_view = previous;
}

void update_shadow_view_frustum() {
  bbox_tree* tree = main_bbox_tree;
  if (!tree || !tree->views[BBOX_SHADOW_VIEW].marked) return;
  float clip[16];
  loaded_clip_matrix(clip);
  extract_frustum_planes(shadow_view_planes, clip);
  const int previous = tree->current_view;
  tree->current_view = BBOX_SHADOW_VIEW;
  set_view_frustum_planes(tree, shadow_view_planes, SIX_PLANES);
  // The main view's planes are used as they stand, so a stale main view would select the wrong
  // casters.
  cull_shadow_casters(tree, shadow_view_planes, SIX_PLANES, main_view_planes, SIX_PLANES, sun_position);
  tree->current_view = previous;
}

void update_reflection_view_frustum(float water_height) {
  bbox_tree* tree = main_bbox_tree;
  if (!tree || !tree->views[BBOX_REFLECTION_VIEW].marked) return;
  float clip[16], model_view[16];
  loaded_clip_matrix(clip, model_view);
  const int previous = tree->current_view;
  tree->current_view = BBOX_REFLECTION_VIEW;
  extract_frustum_planes(reflection_view_planes, clip);
  // Only what lies above the water is mirrored in it.
  frustum_plane& water = reflection_view_planes[FRUSTUM_WATER];
  // The selectors pick max_z, so a box is dropped only when its top is under the water. At height
  // 2, a box reaching up to 1.5 gives 1.5 - 2 = -0.5 and goes.
  water = {0.0f, 0.0f, 1.0f, -water_height, -1, -1, -1};
  frustum_plane& far = reflection_view_planes[FRUSTUM_FAR];
  // The normal has unit length, so the squared sum is 1 and d drops by the difference of the two
  // ranges. With ranges of 100 and 60, a point 50 inside the old far plane is 50 - 40 = 10 inside
  // the new one.
  far.d -= (far.a * far.a + far.b * far.b + far.c * far.c) * (far_plane - far_reflection_plane);
  reflection_clip_plane[0] = 0.0;
  reflection_clip_plane[1] = 0.0;
  reflection_clip_plane[2] = 1.0;
  reflection_clip_plane[3] = -static_cast<double>(water_height);
  set_view_frustum_planes(tree, reflection_view_planes, SEVEN_PLANES);
  cull_bbox_tree_view(tree);

  // The mirrored eye: the inverse model-view's translation.
  float inverse_t[16];
  // The result is the transposed inverse, so the translation sits at 3, 7 and 11 instead of 12, 13
  // and 14. Element 15 is 1 for an affine model-view.
  invert_transpose_matrix(inverse_t, model_view);
  const float eye[3] = {inverse_t[3] / inverse_t[15], inverse_t[7] / inverse_t[15], inverse_t[11] / inverse_t[15]};
  const uint32_t tiles = make_water_tile_portals(tree, eye, water_height);
  tree->current_view = BBOX_REFLECTION_VIEW;
  // The filter narrows the list that the cull above has just made, so it has to run after it.
  filter_reflection_view_by_water_tiles(tree, water_tile_planes, tiles);
  tree->current_view = previous;
}

// Neither selects a view nor culls: the caller sets current_view beforehand. The product is formed
// in double precision and rounded to float only at the end. The three global plane sets stay as
// they are.
void set_frustum_from_double_matrices(const double a[16], const double b[16]) {
  double product[16];
  multiply(product, a, b);
  float clip[16];
  for (int i = 0; i < 16; ++i) clip[i] = static_cast<float>(product[i]);
  frustum_plane planes[BBOX_PLANE_SLOTS] = {};
  extract_frustum_planes(planes, clip);
  set_view_frustum_planes(main_bbox_tree, planes, SIX_PLANES);
}

void select_culling_frustum(int view_kind) {
  switch (view_kind) {
    case BBOX_MAIN_VIEW:
      active_culling_planes = main_view_planes;
      active_culling_plane_count = 6;
      break;
    case BBOX_SHADOW_VIEW:
      active_culling_planes = shadow_view_planes;
      active_culling_plane_count = 6;
      break;
    case BBOX_REFLECTION_VIEW:
      active_culling_planes = reflection_view_planes;
      active_culling_plane_count = 7;
      break;
    default:
      active_culling_planes = nullptr;
      active_culling_plane_count = 0;
  }
}

int box_inside_active_planes(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z) {
  if (!active_culling_planes) return 1;
  for (int i = 0; i < active_culling_plane_count; ++i) {
    const frustum_plane& p = active_culling_planes[i];
    // Only the corner furthest along the normal is tested, so one distance settles a plane. A box
    // that lies outside the frustum but behind no single plane still counts as inside. A NaN
    // distance compares false and rejects nothing.
    const float distance = p.a * (p.select_x ? max_x : min_x) + p.b * (p.select_y ? max_y : min_y) +
                           p.c * (p.select_z ? max_z : min_z) + p.d;
    if (distance < 0.0f) return 0;
  }
  return 1;
}

void push_oblique_reflection_projection() {
  float projection[16], model_view[16], clip[16], inverse_t[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // The stored water plane is in world coordinates, so the mirrored camera must be in the
  // model-view here.
  glGetFloatv(GL_MODELVIEW_MATRIX, model_view);
  multiply(clip, projection, model_view);
  invert_transpose_matrix(inverse_t, clip);
  // The water plane in clip space.
  float plane[4], w[4];
  for (int j = 0; j < 4; ++j) {
    plane[j] = 0.0f;
    // Planes transform by the inverse transpose of the matrix that transforms points.
    for (int i = 0; i < 4; ++i) plane[j] += static_cast<float>(reflection_clip_plane[i]) * inverse_t[4 * i + j];
  }
  for (int i = 0; i < 4; ++i) w[i] = plane[i] / std::fabs(plane[2]);
  // For a positive plane[2], subtracting 1 moves the plane to depth -w, GL's near limit. A plane
  // (0, 0, 1, 0.5) gives (0, 0, 1, -0.5), and its point z = -0.5, w = 1 gets the depth -0.5 - 0.5
  // = -1.
  w[3] -= 1.0f;
  if (plane[2] < 0.0f)
    for (float& v : w) v = -v;
  // The third row becomes w x projection, which makes the water plane the near plane.
  float oblique[16];
  // The other three rows are kept, so only depth changes and the picture still lines up with the
  // ordinary projection.
  memcpy(oblique, projection, sizeof(oblique));
  for (int k = 0; k < 4; ++k) {
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) sum += w[i] * projection[4 * k + i];
    oblique[4 * k + 2] = sum;
  }
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(oblique);
  glMatrixMode(GL_MODELVIEW);
}

void pop_reflection_projection() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// All cofactors and the determinant are computed before out is written, so out may be the same
// array as m. A determinant of zero is not tested for and gives infinities or NaN.
void invert_transpose_matrix(float out[16], const float m[16]) {
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands along the first column, reusing four cofactors that are already there.
  const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // The swapped indices do the transposing: inv is stored like m, and out takes its rows as
  // columns.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) out[4 * column + row] = inv[4 * row + column] / determinant;
}

// Capacity counts tiles, not planes: n = 3 makes room for 12 planes. The block may move, so
// pointers into it must not be kept across a call, and newly added planes are uninitialised until
// the portals are written.
void reserve_water_tile_planes(int n) {
  if (n < 0) n = 0;
  water_tile_planes =
      static_cast<frustum_plane*>(realloc(water_tile_planes, static_cast<size_t>(n) * 4 * sizeof(frustum_plane)));
  water_tile_plane_capacity = water_tile_planes ? n : 0;
}
