/*
 * Holds the map's point lights in a slot table, registers their reach with the bounding-box tree,
 * and binds the first visible ones to the low GL lights, while GL_LIGHT7 serves as the sun or the
 * dungeon's ambient light. The direction tables must be filled before the clock functions run. The
 * minute update picks the table rows and switches between day and night, and the second update
 * blends towards the next row. For point lights, the visible count is taken from the tree's
 * current view first, and binding then uses that count and the same view's list.
 */
#include "render/lights.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/main_loop.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "net/dispatcher.h"
#include "render/bbox_tree.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "world/clusters.h"
#include "world/tile_map.h"
#include "world/weather.h"

map_light* map_lights[MAX_LIGHTS] = {};
int bound_light_indices[BOUND_POINT_LIGHTS] = {};
int bound_light_count = 0;
// Both values are the index of the last slot, not a number of lights: 0 means one light and -1
// means none.
int wanted_point_light_count = -1;
int enabled_point_light_count = -1;

int light_minute = 0;
int light_second = 0;
int light_time_frozen = 0;
// The fourth component is 0, which makes GL treat the vector as a direction and not as a place.
float sun_position[4] = {400.0f, 400.0f, 500.0f, 0.0f};
float sun_direction[4] = {};
int sun_is_up = 0;
uint8_t sky_gradient_index = 58;
float sun_light_position[4] = {0.0f, 0.0f, 1.0f, 0.0f};

float light_direction_table[LIGHT_DIRECTION_ROWS][4] = {};
float sun_direction_table[SUN_DIRECTION_ROWS][4] = {};
float sky_gradient_colours[SKY_GRADIENT_TABLES][SKY_GRADIENT_ROWS][4] = {};

effect_light effect_lights[MAX_EFFECT_LIGHTS] = {};
int effect_light_count = 0;

namespace {

// The directional light where nothing else places it: high up in the north-east.
constexpr float DEFAULT_SUN_POSITION[4] = {400.0f, 400.0f, 500.0f, 0.0f};
// Day minutes: the sun is up from minute 30 to 209.
constexpr int FIRST_DAY_MINUTE = 30;
constexpr int LAST_DAY_MINUTE = 209;

// Cell of a world coordinate (two cells per unit), for the cluster look-up; values that are
// no cell (NaN, huge) give -1, which every cell query treats as outside the map.
int cell_of(float world) {
  // The range is tested before the cast, since converting a float that does not fit an int is
  // undefined. World 12.7 is cell 25, and -0.3 gives -1 where plain truncation would give 0.
  const float cell = world * 2.0f;
  return cell >= 0.0f && cell < 1e9f ? static_cast<int>(cell) : -1;
}

GLenum point_light_slot(int k) { return static_cast<GLenum>(GL_LIGHT0 + k); }

// A minute of the day whatever the caller stored (a frozen minute comes from a data file).
int day_minute(int minute) {
  // The remainder keeps the sign of the minute, so with 360 rows minute -10 gives -10 and is then
  // moved up to 350.
  const int m = minute % LIGHT_DIRECTION_ROWS;
  return m < 0 ? m + LIGHT_DIRECTION_ROWS : m;
}

// Row 0 belongs to minute 30, and adding 330 steps back by 30 without going negative: minute 30
// gives 360 % 360 = 0, and minute 29 gives row 359.
int table_row_of_minute(int minute) { return (day_minute(minute) + 330) % LIGHT_DIRECTION_ROWS; }

// (cos a, 0, sin a, 0): the angle in degrees is turned into radians in double precision and
// the sine and cosine taken in single precision.
void direction_at(float out[4], double degrees) {
  const float radians = static_cast<float>(degrees * M_PI / 180.0);
  out[0] = std::cos(radians);
  out[1] = 0.0f;
  out[2] = std::sin(radians);
  out[3] = 0.0f;
}

// x = 0 gives row a and x = 1 gives row b. The blend is linear and is not brought back to unit
// length.
void blend_rows(float out[4], const float a[4], const float b[4], float x) {
  for (int i = 0; i < 4; ++i) out[i] = (1.0f - x) * a[i] + x * b[i];
}

// Expects a minute already wrapped into the day. Minute 0 gives row 60 (night), minute 30 row 90
// (dawn), minutes 60 to 179 stay on row 0 (day), and minute 210 gives row 30 (dusk). From 240 on
// it holds row 59, one short of full night.
uint8_t gradient_row_of_minute(int m) {
  if (m < 60) return static_cast<uint8_t>(m + 60);
  if (m < 180) return 0;
  if (m < 240) return static_cast<uint8_t>(m - 180);
  return 59;
}

}  // namespace

// Frees nothing, unlike cleanup_lights, so lights still in the table must be deleted before this
// is called.
void clear_light_table() {
  for (auto& l : map_lights) l = nullptr;
}

// Takes the lowest free slot and returns it as the light's handle. A full table returns MAX_LIGHTS
// and creates nothing; destroy_light ignores that value.
int add_light(int dynamic, float x, float y, float z, float r, float g, float b, float intensity) {
  int slot = 0;
  while (slot < MAX_LIGHTS && map_lights[slot]) ++slot;
  if (slot == MAX_LIGHTS) return MAX_LIGHTS;
  // The intensity is multiplied into the colour and not kept separately, so the reach below
  // already includes it.
  auto* light = new map_light{{x, y, z}, {r * intensity, g * intensity, b * intensity}, 0};
  light->cluster = cluster_at_cell(cell_of(x), cell_of(y));
  map_lights[slot] = light;
  current_cluster = light->cluster;
  // The distance at which the light's strength under the linear attenuation falls to 0.004.
  const float m = std::max({std::fabs(light->colour[0]), std::fabs(light->colour[1]), std::fabs(light->colour[2])});
  // Solves m / (1 + k * d) = 0.004 for d, where k is the linear attenuation and 1 is GL's default
  // constant term. For m = 1 this is (250 - 1) / k.
  const float radius = (m / 0.004f - 1.0f) / POINT_LIGHT_ATTENUATION;
  const float box[6] = {x - radius, y - radius, z - radius, x + radius, y + radius, z + radius};
  // While a map's build list exists, static lights wait in it; dynamic ones go straight into the
  // tree.
  if (!dynamic && map_bbox_build_list)
    add_light_to_build_list(map_bbox_build_list, static_cast<uint32_t>(slot), box);
  else
    add_light_to_bbox_tree(main_bbox_tree, static_cast<uint32_t>(slot), box);
  return slot;
}

void destroy_light(int slot) {
  if (slot < 0 || slot >= MAX_LIGHTS || !map_lights[slot]) return;
  // The tree refers to the light by slot number, so the entry goes before the slot is freed and
  // add_light can hand it out again.
  remove_light_from_bbox_tree(main_bbox_tree, static_cast<uint32_t>(slot));
  delete map_lights[slot];
  map_lights[slot] = nullptr;
}

// Leaves the tree's entries alone; bind_visible_point_lights skips an index whose slot is null.
void cleanup_lights() {
  for (auto& l : map_lights) {
    delete l;
    l = nullptr;
  }
}

void set_sun_light_position(const float position[4]) {
  std::memcpy(sun_light_position, position, sizeof(sun_light_position));
  // GL transforms the position by the model-view current at this call, so the camera must be
  // loaded first.
  glLightfv(GL_LIGHT7, GL_POSITION, sun_light_position);
}

void apply_sun_light_colours() {
  GLfloat ambient[4], diffuse[4];
  for (int i = 0; i < 4; ++i) {
    // Negative components are raised to 0, so the sun cannot take light away.
    ambient[i] = std::max(current_light_ambient[i], 0.0f);
    diffuse[i] = std::max(current_light_diffuse[i], 0.0f);
  }
  ambient[3] = 1.0f;
  glLightfv(GL_LIGHT7, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT7, GL_DIFFUSE, diffuse);
  // An all-zero vector has no direction, so the default stands in for it.
  const bool unset = sun_position[0] == 0.0f && sun_position[1] == 0.0f && sun_position[2] == 0.0f &&
                     sun_position[3] == 0.0f;
  set_sun_light_position(unset ? DEFAULT_SUN_POSITION : sun_position);
}

void apply_dungeon_ambient_light() {
  const GLfloat ambient[4] = {std::max(map_ambient[0], 0.0f), std::max(map_ambient[1], 0.0f),
                              std::max(map_ambient[2], 0.0f), 1.0f};
  // With black diffuse the directional light adds only the map's ambient colour.
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glLightfv(GL_LIGHT7, GL_AMBIENT, ambient);
  set_sun_light_position(DEFAULT_SUN_POSITION);
  glLightfv(GL_LIGHT7, GL_DIFFUSE, none);
}

void set_visible_light_count() {
  int visible = 0;
  if (main_bbox_tree) {
    const bbox_view& view = main_bbox_tree->views[main_bbox_tree->current_view];
    visible = static_cast<int>(view.stop[BBOX_LIGHT] - view.start[BBOX_LIGHT]);
  }
  // Turns the count into a last index: no lights give -1, three give 2, and nine are capped at 6.
  // The slots themselves are limited later, in enable_point_light_slots.
  wanted_point_light_count = std::min(visible - 1, 6);
}

void switch_off_point_lights() {
  // Resetting this to -1 makes the next bind with a wanted light see a difference and enable the
  // slots again.
  enabled_point_light_count = -1;
  bound_light_count = 0;
  for (int k = 0; k < BOUND_POINT_LIGHTS; ++k) glDisable(point_light_slot(k));
}

void enable_point_light_slots() {
  // A night minute with nothing in view asks for no slot at all.
  if (wanted_point_light_count < 0) {
    switch_off_point_lights();
    return;
  }
  // Stores the wanted value, not the limited one below. Otherwise a wanted 6 would differ from a
  // stored 3 at each bind, and the slots would be set again every time.
  enabled_point_light_count = wanted_point_light_count;
  const int last = std::min(wanted_point_light_count, BOUND_POINT_LIGHTS - 1);
  for (int k = 0; k < BOUND_POINT_LIGHTS; ++k) {
    if (k <= last)
      glEnable(point_light_slot(k));
    else
      glDisable(point_light_slot(k));
  }
}

// Does not look at sun_is_up: a wanted count of 0 or more enables slots even by day, so the caller
// decides when to bind.
void bind_visible_point_lights() {
  bound_light_count = 0;
  if (wanted_point_light_count < 0) {
    if (enabled_point_light_count >= 0) switch_off_point_lights();
    return;
  }
  if (wanted_point_light_count != enabled_point_light_count) enable_point_light_slots();
  if (!main_bbox_tree) return;
  // The tree lists the view's lights nearest the camera first: the first four are the ones.
  const bbox_view& view = main_bbox_tree->views[main_bbox_tree->current_view];
  for (uint32_t i = view.start[BBOX_LIGHT]; i < view.stop[BBOX_LIGHT] && bound_light_count < BOUND_POINT_LIGHTS;
       ++i) {
    const uint32_t index = view.items[i].id;
    if (index >= static_cast<uint32_t>(MAX_LIGHTS) || !map_lights[index]) continue;
    const map_light& light = *map_lights[index];
    // w = 1 makes this a place, which GL transforms by the current model-view, so binding needs
    // the camera loaded.
    const GLfloat position[4] = {light.position[0], light.position[1], light.position[2], 1.0f};
    const GLfloat diffuse[4] = {light.colour[0], light.colour[1], light.colour[2], 1.0f};
    const GLenum slot = point_light_slot(bound_light_count);
    glLightfv(slot, GL_POSITION, position);
    glLightfv(slot, GL_DIFFUSE, diffuse);
    bound_light_indices[bound_light_count++] = static_cast<int>(index);
  }
}

void fill_colour_ramp(int first, int count, float table[][4], float from_r, float from_g, float from_b, float to_r,
                      float to_g, float to_b) {
  for (int k = 0; k < count; ++k) {
    // The share never reaches 1. In the first table red runs from 0.3 to 0.6 over 30 rows, so row
    // 15 gets 0.3 + 0.3 * 0.5 = 0.45. The caller must keep first + count within the table.
    const float share = static_cast<float>(k) / static_cast<float>(count);
    float* row = table[first + k];
    row[0] = from_r + (to_r - from_r) * share;
    row[1] = from_g + (to_g - from_g) * share;
    row[2] = from_b + (to_b - from_b) * share;
    row[3] = 1.0f;
  }
}

void fill_daylight_colour_tables() {
  // Per table the colours at rows 0, 30, 60 and 90: day, dusk, night, dawn; each run of 30
  // rows ends just short of the next colour, the last one short of the day colour again.
  static const float keys[SKY_GRADIENT_TABLES][4][3] = {
      {{0.3f, 0.7f, 0.9f}, {0.6f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.1f}, {0.6f, 0.0f, 0.2f}},
      {{0.2f, 0.5f, 0.8f}, {0.6f, 0.3f, 0.0f}, {0.0f, 0.025f, 0.05f}, {0.6f, 0.3f, 0.0f}},
      {{0.1f, 0.3f, 0.7f}, {0.2f, 0.2f, 0.3f}, {0.0f, 0.01f, 0.02f}, {0.2f, 0.2f, 0.3f}},
      {{0.05f, 0.2f, 0.6f}, {0.0f, 0.1f, 0.4f}, {0.01f, 0.01f, 0.01f}, {0.0f, 0.1f, 0.4f}},
  };
  for (int t = 0; t < SKY_GRADIENT_TABLES; ++t)
    for (int run = 0; run < 4; ++run) {
      const float* from = keys[t][run];
      // The wrap sends the fourth run, rows 90 to 119, from dawn back to day.
      const float* to = keys[t][(run + 1) % 4];
      fill_colour_ramp(run * 30, 30, sky_gradient_colours[t], from[0], from[1], from[2], to[0], to[1], to[2]);
    }
}

void precompute_sun_positions() {
  // The sun's angle runs from -4.5 degrees at row 0 to 184.5 at row 180, so it starts and ends a
  // little below the horizon.
  for (int i = 0; i < SUN_DIRECTION_ROWS; ++i) direction_at(sun_direction_table[i], 1.05 * i - 4.5);
  // Both formulas give 171 degrees at i = 180, and row 360 would be 369, the same direction as row
  // 0's 9, so the light turns without a jump.
  for (int i = 0; i < LIGHT_DIRECTION_ROWS; ++i)
    direction_at(light_direction_table[i], i < 180 ? 0.9 * i + 9.0 : 1.1 * i - 27.0);
}

void set_default_gl_material() {
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, white);
  glMaterialfv(GL_FRONT, GL_EMISSION, black);
  glMaterialfv(GL_FRONT, GL_SPECULAR, white);
}

void configure_gl_light_slots() {
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int k = 0; k < BOUND_POINT_LIGHTS; ++k) {
    const GLenum slot = point_light_slot(k);
    glLightf(slot, GL_SPOT_CUTOFF, 180.0f);
    glLightfv(slot, GL_SPECULAR, none);
    // Diffuse starts black so that an enabled slot adds no light until a point light is bound to
    // it; GL_LIGHT0 would otherwise begin white.
    glLightfv(slot, GL_DIFFUSE, none);
    glLightfv(slot, GL_AMBIENT, none);
    glLightf(slot, GL_LINEAR_ATTENUATION, POINT_LIGHT_ATTENUATION);
    glEnable(slot);
  }
  glLightfv(GL_LIGHT7, GL_AMBIENT, none);
  glLightfv(GL_LIGHT7, GL_SPECULAR, none);
  glLightfv(GL_LIGHT7, GL_DIFFUSE, none);
  glLightf(GL_LIGHT7, GL_CONSTANT_ATTENUATION, 0.0f);
  glEnable(GL_LIGHT7);
  // GL_LIGHT4 to GL_LIGHT6 belong to the effect engine from here on.
  ec_register_gl_light(GL_LIGHT4);
  ec_register_gl_light(GL_LIGHT5);
  ec_register_gl_light(GL_LIGHT6);
  glEnable(GL_LIGHTING);
  glNormal3f(0.0f, 0.0f, 1.0f);
}

void apply_light_for_game_minute() {
  // While time is frozen the stored minute and second stay in force, and the rest works from them
  // as usual.
  if (!light_time_frozen) {
    light_minute = game_minute;
    light_second = game_second;
  }
  const int m = day_minute(light_minute);
  sky_gradient_index = gradient_row_of_minute(m);
  // A dungeon takes the night branch at any hour, which keeps the sun down and the point lights
  // available.
  if (m >= FIRST_DAY_MINUTE && m <= LAST_DAY_MINUTE && !map_is_dungeon) {
    std::memcpy(sun_direction, sun_direction_table[m - FIRST_DAY_MINUTE], sizeof(sun_direction));
    switch_off_point_lights();
    sun_is_up = 1;
    std::memcpy(sun_position, light_direction_table[m - FIRST_DAY_MINUTE], sizeof(sun_position));
    update_sun_projection();
  } else {
    std::memcpy(sun_position, light_direction_table[table_row_of_minute(m)], sizeof(sun_position));
    // With the sun down the direction is all zero, and interpolate_light_for_game_second leaves it
    // so.
    std::memset(sun_direction, 0, sizeof(sun_direction));
    sun_is_up = 0;
    enable_point_light_slots();
  }
  update_sky_body_positions();
  if (skybox_update_delay > 0) refresh_sky_colours();
}

void interpolate_light_for_game_second() {
  if (!light_time_frozen) light_second = game_second;
  const int delay = skybox_update_delay;
  // With a delay of 5 the blend runs at seconds 0, 5, 10 and so on. Testing delay > 0 first avoids
  // a remainder by zero. In between, only precipitation causes a refresh of the colours.
  if (delay > 0 && game_second % delay != 0) {
    if (precipitation_strength() > 0.0f) refresh_sky_colours();
    return;
  }
  const int i0 = table_row_of_minute(light_minute);
  const int i1 = (i0 + 1) % LIGHT_DIRECTION_ROWS;
  // Second 30 gives 0.5, halfway between this minute's row and the next. The result reaches GL
  // only when apply_sun_light_colours sends it.
  const float x = static_cast<float>(light_second) / 60.0f;
  blend_rows(sun_position, light_direction_table[i0], light_direction_table[i1], x);
  // The sun table ends at row 180 (minute 210); a frozen minute outside the day cannot reach
  // past it while the sun is still marked up.
  if (sun_is_up && i1 < SUN_DIRECTION_ROWS) {
    blend_rows(sun_direction, sun_direction_table[i0], sun_direction_table[i1], x);
    update_sun_projection();
  }
  update_sky_body_positions();
  if (delay > 0) refresh_sky_colours();
}

void record_effect_light(const float position[3], const float colour[3], float strength) {
  // A negative count is treated as an empty list, since it would index before the array. Once the
  // array is full, further lights are dropped without notice.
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
