// The 3D scene as the game window draws it inside its draw handler, as far as the scene's
// parts exist: out of 2D mode, the camera advanced and placed on your actor, the view culled,
// the light of the minute with the nearest point lights at night, the sky (when asked for),
// the fog, the flash's light at night, the ground and the four passes of 3D objects, the
// lightning bolt and the falling weather; then back into 2D mode. Shared by the frame tests and the frame
// benchmark, whose root window stands in for the game window.
#pragma once

#include <GL/gl.h>

#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "gfx/two_d.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/frustum.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "render/scene.h"
#include "render/sky.h"
#include "render/water.h"
#include "world/clusters.h"
#include "world/map.h"
#include "world/objects.h"
#include "world/precipitation.h"
#include "world/tile_map.h"
#include "world/weather.h"

namespace scene_test {

// The lighting the scene starts from: the daylight tables and, with a GL context current, the
// default material and the light slots with every point light off.
inline void set_up_scene_lighting(bool have_gl_context) {
  fill_daylight_colour_tables();
  precompute_sun_positions();
  if (!have_gl_context) return;
  set_default_gl_material();
  configure_gl_light_slots();
  switch_off_point_lights();
}

// Before the test window's context goes: frees the map's buffers (the ground's and the
// water's; a buffer or vertex array name kept past its context would be taken for one of the
// next context's own, and its water drawn from the wrong data) and forgets the context's
// extensions, so that the tests after it run as without GL.
inline void release_scene_gl() {
  free_buffers();
  gl_extension_set = 0;
}

// Draws the scene in the 3D view; after_scene (if any) runs before 2D mode comes back. With
// the sky, the sky's colours are refreshed when the update delay is 0 and the sky is drawn
// behind the scene when its option is on, as the game window does. With water, the water in
// view is drawn as the game window draws it without shadows: the reflection, then the surface.
inline void draw_scene_as_game_window(void (*after_scene)() = nullptr, bool with_sky = false,
                                      bool with_water = false) {
  pop_2d_mode();
  glPushMatrix();
  current_cluster = your_actor_cluster();
  advance_camera_state();
  if (new_zoom_level != camera_zoom_level) {
    if (new_zoom_level > camera_zoom_level) mark_bbox_tree_dirty(main_bbox_tree);
    camera_zoom_level = new_zoom_level;
  }
  set_scene_projection();
  place_camera_on_your_actor();
  update_main_view_frustum();
  if (map_is_dungeon)
    apply_dungeon_ambient_light();
  else
    apply_sun_light_colours();
  if (with_sky) {
    if (skybox_update_delay <= 0) refresh_sky_colours();
    if (skybox_show_sky) draw_lifted_sky_layer();
  }
  if (render_fog) enable_scene_fog();
  if (map_is_dungeon || !sun_is_up) {
    set_visible_light_count();
    bind_visible_point_lights();
  }
  const int water = with_water ? classify_visible_water() : 0;
  if (water == 2) {
    prepare_reflection_target();
    if (show_reflection) render_water_reflection();
  }
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  if (!sun_is_up) apply_lightning_light();
  if (water) {
    draw_plain_water_tiles();
    draw_water_surface();
  }
  render_ground_tiles();
  draw_opaque_3d_pass();
  draw_ground_3d_pass();
  draw_alpha_tested_3d_pass();
  draw_blended_3d_pass();
  draw_lightning_bolt();
  if (show_weather) draw_precipitation();
  if (after_scene) after_scene();
  glPopMatrix();
  push_2d_mode();
}

}  // namespace scene_test
