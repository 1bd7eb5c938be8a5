#include "render/lights.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "eye_candy/eye_candy_wrapper.h"
#include "render/bbox_tree.h"
#include "world/clusters.h"

map_light* map_lights[MAX_LIGHTS] = {};
int sun_is_up = 0;
float sun_position[4] = {400.0f, 400.0f, 500.0f, 0.0f};
effect_light effect_lights[MAX_EFFECT_LIGHTS] = {};
int effect_light_count = 0;

namespace {

// Cell of a world coordinate (two cells per unit), for the cluster look-up; values that are
// no cell (NaN, huge) give -1, which every cell query treats as outside the map.
int cell_of(float world) {
  const float cell = world * 2.0f;
  return cell >= 0.0f && cell < 1e9f ? static_cast<int>(cell) : -1;
}

}  // namespace

void clear_light_table() {
  for (auto& l : map_lights) l = nullptr;
}

int add_light(int dynamic, float x, float y, float z, float r, float g, float b, float intensity) {
  int slot = 0;
  while (slot < MAX_LIGHTS && map_lights[slot]) ++slot;
  if (slot == MAX_LIGHTS) return MAX_LIGHTS;
  auto* light = new map_light{{x, y, z}, {r * intensity, g * intensity, b * intensity}, 0};
  light->cluster = cluster_at_cell(cell_of(x), cell_of(y));
  map_lights[slot] = light;
  current_cluster = light->cluster;
  // The distance at which the light's strength under the linear attenuation falls to 0.004.
  const float m = std::max({std::fabs(light->colour[0]), std::fabs(light->colour[1]), std::fabs(light->colour[2])});
  const float radius = (m / 0.004f - 1.0f) / POINT_LIGHT_ATTENUATION;
  const float box[6] = {x - radius, y - radius, z - radius, x + radius, y + radius, z + radius};
  if (!dynamic && map_bbox_build_list)
    add_light_to_build_list(map_bbox_build_list, static_cast<uint32_t>(slot), box);
  else
    add_light_to_bbox_tree(main_bbox_tree, static_cast<uint32_t>(slot), box);
  return slot;
}

void fill_daylight_colour_tables() {}
void precompute_sun_positions() {}
void set_default_gl_material() {}
void configure_gl_light_slots() {
  // GL_LIGHT4 to GL_LIGHT6 belong to the effect engine from here on.
  ec_register_gl_light(GL_LIGHT4);
  ec_register_gl_light(GL_LIGHT5);
  ec_register_gl_light(GL_LIGHT6);
}
void switch_off_point_lights() {}
void interpolate_light_for_game_second() {}

void cleanup_lights() {
  for (auto& l : map_lights) {
    delete l;
    l = nullptr;
  }
}

void record_effect_light(const float position[3], const float colour[3], float strength) {
  if (effect_light_count < 0) effect_light_count = 0;
  if (effect_light_count >= MAX_EFFECT_LIGHTS) return;
  effect_light& l = effect_lights[effect_light_count++];
  l.x = position[0];
  l.y = position[1];
  l.z = position[2];
  l.r = colour[0];
  l.g = colour[1];
  l.b = colour[2];
  l.strength = strength;
}

// The daylight tables come with the lights issue.
void apply_light_for_game_minute() {}
