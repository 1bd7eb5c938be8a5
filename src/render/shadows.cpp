#include "render/shadows.h"

#include "actors/actor_drawing.h"
#include "render/bbox_tree.h"
#include "render/water.h"
#include "world/objects.h"
#include "world/tile_map.h"

// The light's matrices come with the shadows; what is already owed to the culling tree is
// that its shadow view no longer holds.
void update_sun_projection() {
  if (main_bbox_tree) main_bbox_tree->views[BBOX_SHADOW_VIEW].marked = 1;
}

void render_shadow_depth_map() {}
void draw_shadowed_scene(int water) {
  if (water) draw_water_surface();
  render_ground_tiles();
  draw_visible_2d_objects();
  draw_opaque_3d_pass();
  draw_ground_3d_pass();
  draw_actors_and_banners(1, 3);
  draw_alpha_tested_3d_pass();
  draw_blended_3d_pass();
}
void configure_shadow_texture_unit() {}

float shadow_texture_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
int shadow_map_size_pixels = 1024;
unsigned int shadow_depth_texture = 0;

// The shadow map itself comes with the shadow code; until then there is no frame buffer to
// make or free.
void create_shadow_fbo() {}
void release_shadow_fbo() {}
