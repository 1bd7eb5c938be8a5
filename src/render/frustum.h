// The view frustum: the plane sets of the main (camera), shadow (sun) and reflection
// (mirrored camera) views, made from the GL matrices and handed to the culling tree; the
// selected set for single-box tests (actors test their own boxes with it); the portal planes
// of the reflecting water tiles; and the oblique projection that clips the mirrored scene at
// the water surface. Matrices are GL's: 16 floats, column-major (row i of column j at 4j + i).
// Main thread only.
#pragma once

#include "render/bbox_tree.h"

// Planes 0-5 in the order extract_frustum_planes writes them; the reflection view adds the
// water plane as 6.
enum frustum_plane_index : int {
  FRUSTUM_RIGHT = 0,
  FRUSTUM_LEFT = 1,
  FRUSTUM_BOTTOM = 2,
  FRUSTUM_TOP = 3,
  FRUSTUM_FAR = 4,
  FRUSTUM_NEAR = 5,
  FRUSTUM_WATER = 6,
};

// Rebuilt only when the tree view they feed is marked for re-culling.
extern frustum_plane main_view_planes[BBOX_PLANE_SLOTS];        // view 0: 6 planes
extern frustum_plane shadow_view_planes[BBOX_PLANE_SLOTS];      // view 1: 6 planes
extern frustum_plane reflection_view_planes[BBOX_PLANE_SLOTS];  // view 2: 7 planes
// The set select_culling_frustum chose (null with count 0: nothing selected).
extern const frustum_plane* active_culling_planes;
extern int active_culling_plane_count;
// The water plane (a, b, c, d) of the last reflection cull, for the oblique projection.
extern double reflection_clip_plane[4];

// Four portal planes per reflecting water tile, tile after tile; reserved on a map change.
extern frustum_plane* water_tile_planes;
extern int water_tile_plane_capacity;  // tiles

// Writes the 6 normalised planes of the clip matrix (projection x model-view) with their
// corner selectors: right, left, bottom, top, far, near.
void extract_frustum_planes(frustum_plane* planes, const float clip[16]);
// When view 0 of the tree is marked: planes from the loaded projection and model-view, handed
// to view 0, which is culled; the tree's current view is restored.
void update_main_view_frustum();
// When view 1 is marked: the same from the sun's matrices loaded now, then the shadow-caster
// cull against the main view's planes with the sun's position as the light vector.
void update_shadow_view_frustum();
// When view 2 is marked: the planes of the mirrored camera loaded now, the water plane at
// water_height, the far plane pulled in to far_reflection_plane; culls view 2 and keeps only
// what the main view's reflecting water tiles show.
void update_reflection_view_frustum(float water_height);
// Planes of a x b handed to the tree's current view.
void set_frustum_from_double_matrices(const double a[16], const double b[16]);
// 0 main, 1 shadow, 2 reflection; any other value selects no planes.
void select_culling_frustum(int view_kind);
// 1 when no planes are selected or the box is outside none of them, else 0.
int box_inside_active_planes(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z);
// Pushes a projection whose near plane is reflection_clip_plane; leaves GL_MODELVIEW current.
void push_oblique_reflection_projection();
// Pops it again; leaves GL_MODELVIEW current.
void pop_reflection_projection();
// The transpose of the inverse (cofactors divided by the determinant).
void invert_transpose_matrix(float out[16], const float in[16]);
// Makes room for the portal planes of n water tiles (called on a map change).
void reserve_water_tile_planes(int n);
