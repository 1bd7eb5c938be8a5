// The lights: the day tables and how the game clock moves the directional light through
// them, the sky gradient, the table of point lights, and on a real GL context under the test X
// server the slots the lights are bound to.
#include "render/lights.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "core/main_loop.h"
#include "gfx/gfx_test_support.h"
#include "net/dispatcher.h"
#include "render/sky.h"
#include "render_test_support.h"
#include "world/tile_map.h"

namespace {

using namespace render_test;

// (cos a, 0, sin a, 0) of an angle in degrees.
void expect_direction(const float v[4], double degrees, const char* what) {
  // The y and w parts must be exactly 0, while x and z get a small tolerance for float rounding.
  // OpenGL takes a light position with w = 0 as a direction, so a stray w would turn the sun into
  // a point light.
  const double r = degrees * M_PI / 180.0;
  EXPECT_NEAR(v[0], std::cos(r), 1e-6) << what << " at " << degrees;
  EXPECT_EQ(v[1], 0.0f) << what;
  EXPECT_NEAR(v[2], std::sin(r), 1e-6) << what << " at " << degrees;
  EXPECT_EQ(v[3], 0.0f) << what;
}

// Two slopes meet at row 180: row 179 gives 0.9 * 179 + 9 = 170.1 degrees and row 180 gives 1.1 *
// 180 - 27 = 171, so the seam has no jump. Row 359 gives 367.9, one step of 1.1 short of row 0's 9
// degrees a full turn later.
double light_angle(int row) { return row < 180 ? 0.9 * row + 9 : 1.1 * row - 27; }
// A single slope from -4.5 degrees at row 0 to 184.5 at row 180, so the sun starts and ends a
// little below the horizontal.
double sun_angle(int row) { return 1.05 * row - 4.5; }

bool light_on(GLenum slot) { return glIsEnabled(slot) == GL_TRUE; }

// Lights switch GL state, so every test runs with a context; the day tables are filled once.
class Lights : public TreeFixture {
 protected:
  // The tables need no GL and are filled either way; the light slots are set up only when the
  // context opened, since GL calls need a current one.
  static void SetUpTestSuite() {
    gl.open("lights", 64, 64);
    fill_daylight_colour_tables();
    precompute_sun_positions();
    if (gl.context) configure_gl_light_slots();
  }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    TreeFixture::SetUp();
    saved_delay = skybox_update_delay;
    map_is_dungeon = 0;
    light_time_frozen = 0;
    game_minute = 0;
    game_second = 0;
    // The point light counts hold the number of lights less one, so -1 stands for none and 0 for a
    // single light.
    wanted_point_light_count = -1;
    switch_off_point_lights();
    // OpenGL transforms a light's position by the modelview matrix when it is set. With the
    // identity loaded, the positions read back by glGetLightfv equal the ones the tests compare
    // with.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after SetUp skipped the test. Without a context the base SetUp
    // never ran, so there is nothing to undo.
    if (!gl.context) return;
    skybox_update_delay = saved_delay;
    map_is_dungeon = 0;
    light_time_frozen = 0;
    game_minute = 0;
    game_second = 0;
    TreeFixture::TearDown();
  }
  // Sets the second to 0 so that only the whole minute counts. Tests of the blend set game_second
  // afterwards and call interpolate_light_for_game_second themselves.
  static void at_minute(int minute) {
    game_minute = static_cast<uint16_t>(minute);
    game_second = 0;
    apply_light_for_game_minute();
  }
  // Every light inside the view of the whole map, culled.
  void cull_all() {
    // A box of 100 units to each side of the origin holds all lights these tests place. Run this
    // after adding lights and before set_visible_light_count, which works on the lights found in
    // view.
    frustum_plane planes[6];
    float clip[16];
    box_view_clip(clip, -100, 100, -100, 100, -100, 100);
    extract_frustum_planes(planes, clip);
    cull(BBOX_MAIN_VIEW, planes, 6);
  }

  int saved_delay = 10;
  // One window serves the whole suite, so GL state and globals carry over from test to test unless
  // SetUp or the test resets them.
  static gfx_test::hidden_gl_window gl;
};

gfx_test::hidden_gl_window Lights::gl;

TEST_F(Lights, TablesTurnTheLightInTheXzPlane) {
  for (int i : {0, 1, 90, 179, 180, 181, 270, 359}) expect_direction(light_direction_table[i], light_angle(i), "light");
  expect_direction(light_direction_table[0], 9.0, "first day row");
  expect_direction(light_direction_table[179], 170.1, "last day row");
  expect_direction(light_direction_table[180], 171.0, "first night row");
  expect_direction(light_direction_table[359], 367.9, "last night row");
  for (int i : {0, 90, 180}) expect_direction(sun_direction_table[i], sun_angle(i), "sun");
  expect_direction(sun_direction_table[180], 184.5, "the sun's extra row");
}

// One minute with the state expected after it. The light row runs 30 minutes behind the clock and
// wraps: minute 30 gives row 0, and minute 0 gives row 330.
struct minute_case {
  int minute;
  int gradient_row;
  bool sun_up;
  int light_row;  // row of light_direction_table that sun_position holds
};

// The cases sit on both sides of each change: the sun rises between 29 and 30 and sets between 209
// and 210, and the gradient row jumps from 119 to 0 at minute 60 and stays at 59 from minute 239
// on.
const minute_case MINUTES[] = {
    {0, 60, false, 330},  {29, 89, false, 359}, {30, 90, true, 0},     {59, 119, true, 29},
    {60, 0, true, 30},    {120, 0, true, 90},   {179, 0, true, 149},   {180, 0, true, 150},
    {209, 29, true, 179}, {210, 30, false, 180}, {239, 59, false, 209}, {240, 59, false, 210},
    {359, 59, false, 329},
};

TEST_F(Lights, EachMinuteOfTheDayPlacesTheLight) {
  for (const minute_case& c : MINUTES) {
    at_minute(c.minute);
    SCOPED_TRACE(c.minute);
    EXPECT_EQ(light_minute, c.minute);
    EXPECT_EQ(sky_gradient_index, c.gradient_row);
    EXPECT_EQ(sun_is_up, c.sun_up ? 1 : 0);
    expect_direction(sun_position, light_angle(c.light_row), "sun_position");
    if (c.sun_up) {
      // The sun's own table starts at sunrise: minute 30 reads row 0 and minute 209 reads row 179.
      expect_direction(sun_direction, sun_angle(c.minute - 30), "sun_direction");
    } else {
      for (float v : sun_direction) EXPECT_EQ(v, 0.0f);
    }
  }
}

TEST_F(Lights, DungeonsHaveNoSunAndLightOnlyByTheMapsAmbient) {
  map_is_dungeon = 1;
  // Green is negative on purpose, to show that the colour is clamped before it reaches GL.
  map_ambient[0] = 0.25f, map_ambient[1] = -0.5f, map_ambient[2] = 0.75f;
  for (const minute_case& c : MINUTES) {
    at_minute(c.minute);
    EXPECT_EQ(sun_is_up, 0) << c.minute;
  }
  apply_dungeon_ambient_light();
  GLfloat ambient[4], diffuse[4], position[4];
  glGetLightfv(GL_LIGHT7, GL_AMBIENT, ambient);
  glGetLightfv(GL_LIGHT7, GL_DIFFUSE, diffuse);
  glGetLightfv(GL_LIGHT7, GL_POSITION, position);
  EXPECT_FLOAT_EQ(ambient[0], 0.25f);
  EXPECT_FLOAT_EQ(ambient[1], 0.0f) << "a negative colour is raised to 0";
  EXPECT_FLOAT_EQ(ambient[2], 0.75f);
  EXPECT_FLOAT_EQ(ambient[3], 1.0f);
  for (float v : diffuse) EXPECT_EQ(v, 0.0f);
  EXPECT_FLOAT_EQ(position[0], 400.0f);
  EXPECT_FLOAT_EQ(position[2], 500.0f);
  EXPECT_FLOAT_EQ(sun_light_position[1], 400.0f);
  // Neither SetUp nor TearDown touches map_ambient, so the test clears it for those that follow.
  map_ambient[0] = map_ambient[1] = map_ambient[2] = 0.0f;
}

TEST_F(Lights, SecondsBlendTowardsTheNextMinute) {
  // With a delay of 10 the light moves only at every tenth second, though light_second keeps
  // counting. At second 10 the blend is 10/60, the sixth expected below.
  skybox_update_delay = 10;
  at_minute(120);
  float start[4];
  std::copy(sun_position, sun_position + 4, start);
  for (int s = 1; s <= 9; ++s) {
    game_second = static_cast<uint16_t>(s);
    interpolate_light_for_game_second();
    EXPECT_EQ(light_second, s);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sun_position[i], start[i]) << "second " << s << " moves nothing";
  }
  game_second = 10;
  interpolate_light_for_game_second();
  // Minute 120 uses light row 120 - 30 = 90, and the blend heads for row 91.
  const float* a = light_direction_table[90];
  const float* b = light_direction_table[91];
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(sun_position[i], a[i] + (b[i] - a[i]) / 6.0f, 1e-6) << i;

  // Minute 209 blends the last day rows of both tables towards row 180.
  skybox_update_delay = 0;
  at_minute(209);
  game_second = 30;
  interpolate_light_for_game_second();
  for (int i = 0; i < 4; ++i) {
    // Second 30 is half a minute, so each component is the plain mean of the two rows. The sun's
    // table needs its row 180 for this last minute of daylight.
    EXPECT_NEAR(sun_position[i], (light_direction_table[179][i] + light_direction_table[180][i]) / 2, 1e-6);
    EXPECT_NEAR(sun_direction[i], (sun_direction_table[179][i] + sun_direction_table[180][i]) / 2, 1e-6);
  }
}

TEST_F(Lights, AFrozenTimeIgnoresTheGameClock) {
  // A delay of 0 makes sure that it is the frozen flag, not the delay, that holds the light still.
  skybox_update_delay = 0;
  light_time_frozen = 1;
  light_minute = 120;
  light_second = 0;
  for (int minute : {0, 200, 300}) {
    at_minute(minute);
    game_second = 45;
    interpolate_light_for_game_second();
    EXPECT_EQ(light_minute, 120);
    EXPECT_EQ(light_second, 0) << "the blend factor stays 0";
    // Minutes 0 and 300 of the game clock are night, yet the sun stays up because the frozen
    // light_minute of 120 decides. Its row 90 stands at 0.9 * 90 + 9 = 90 degrees.
    EXPECT_EQ(sun_is_up, 1);
    expect_direction(sun_position, light_angle(90), "frozen sun");
  }
}

TEST_F(Lights, SkyGradientRunsEndShortOfTheirNextColour) {
  struct row {
    int table, index;
    float r, g, b;
  };
  // Each run takes 30 rows, and its last row is 29/30 of the way. Row 119 of table 0 thus has red
  // 0.6 - 0.3 * 29/30 = 0.31, not the 0.3 it is heading for.
  const row rows[] = {
      {0, 0, 0.3f, 0.7f, 0.9f},
      {0, 15, 0.45f, 0.35f, 0.45f},  // half way from day to dusk
      {0, 30, 0.6f, 0.0f, 0.0f},
      {0, 60, 0.0f, 0.05f, 0.1f},
      {0, 119, 0.6f + (0.3f - 0.6f) * 29 / 30, 0.7f * 29 / 30, 0.2f + 0.7f * 29 / 30},
      {1, 90, 0.6f, 0.3f, 0.0f},
      {2, 59, 0.2f - 0.2f * 29 / 30, 0.2f + (0.01f - 0.2f) * 29 / 30, 0.3f + (0.02f - 0.3f) * 29 / 30},
      {3, 60, 0.01f, 0.01f, 0.01f},
  };
  for (const row& r : rows) {
    const float* c = sky_gradient_colours[r.table][r.index];
    EXPECT_NEAR(c[0], r.r, 1e-6) << r.table << "/" << r.index;
    EXPECT_NEAR(c[1], r.g, 1e-6) << r.table << "/" << r.index;
    EXPECT_NEAR(c[2], r.b, 1e-6) << r.table << "/" << r.index;
    EXPECT_EQ(c[3], 1.0f);
  }
}

TEST_F(Lights, TheTableIsFullAtAThousandLights) {
  for (int i = 0; i < MAX_LIGHTS; ++i) ASSERT_EQ(add_light(1, 1, 1, 1, 1, 1, 1, 1), i);
  const uint32_t items = tree->nodes[0].dynamic_count;
  // A full table answers with MAX_LIGHTS, one past the last valid slot, so callers can tell it
  // from a real index.
  EXPECT_EQ(add_light(1, 2, 2, 2, 1, 1, 1, 1), MAX_LIGHTS);
  EXPECT_EQ(tree->nodes[0].dynamic_count, items) << "a refused light adds no culling item";
  // Indices outside the table must be ignored. The item count further down drops by just one,
  // which shows that only the first removal of slot 500 did anything.
  destroy_light(MAX_LIGHTS);
  destroy_light(-1);
  destroy_light(500);
  destroy_light(500);  // now free: nothing happens
  EXPECT_EQ(map_lights[500], nullptr);
  EXPECT_EQ(tree->nodes[0].dynamic_count, items - 1);
  EXPECT_EQ(add_light(1, 3, 3, 3, 1, 1, 1, 1), 500) << "the lowest free slot is taken";
}

TEST_F(Lights, AnAllZeroColourGivesAnInvertedBox) {
  const int slot = add_light(1, 10, 10, 1, 0, 0, 0, 1);
  const bbox_item& item = tree->nodes[0].dynamic_items[0];
  ASSERT_EQ(item.id, static_cast<uint32_t>(slot));
  // With no colour the reach comes out negative, so the box's minimum lies above its maximum: 10 +
  // 1 / POINT_LIGHT_ATTENUATION against 10 - 1 / POINT_LIGHT_ATTENUATION.
  const float radius = -1.0f / POINT_LIGHT_ATTENUATION;
  EXPECT_FLOAT_EQ(item.box[0], 10 - radius);
  EXPECT_FLOAT_EQ(item.box[3], 10 + radius);
  EXPECT_GT(item.box[0], item.box[3]);
}

TEST_F(Lights, TheNearestFourVisibleLightsAreBound) {
  // Five lights at growing distances from the camera's ground point (the origin).
  for (int i = 0; i < 5; ++i) add_light(1, 1.0f + 2.0f * static_cast<float>(4 - i), 0, 1, 0.2f * (i + 1), 0, 0, 1);
  // The order matters: cull finds the lights in view, set_visible_light_count counts them, and
  // bind_visible_point_lights hands the nearest to GL.
  cull_all();
  set_visible_light_count();
  // Five lights are in view, and the count holds one less. bound_light_count below is a true
  // count, capped at the four slots.
  EXPECT_EQ(wanted_point_light_count, 4);
  bind_visible_point_lights();
  ASSERT_EQ(bound_light_count, 4);
  // The x positions are 9, 7, 5, 3 and 1 for slots 0 to 4, so slot 4 is nearest and slot 0 is left
  // out.
  const int nearest_first[4] = {4, 3, 2, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(bound_light_indices[k], nearest_first[k]);
    EXPECT_TRUE(light_on(GL_LIGHT0 + k)) << k;
    GLfloat position[4], diffuse[4];
    glGetLightfv(GL_LIGHT0 + k, GL_POSITION, position);
    glGetLightfv(GL_LIGHT0 + k, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(position[0], map_lights[nearest_first[k]]->position[0]);
    EXPECT_FLOAT_EQ(position[3], 1.0f) << "a point light";
    EXPECT_FLOAT_EQ(diffuse[0], map_lights[nearest_first[k]]->colour[0]);
    EXPECT_FLOAT_EQ(diffuse[3], 1.0f);
  }

  // One light left in view: only GL_LIGHT0 stays on.
  for (int i = 0; i < 4; ++i) destroy_light(i);
  // No new cull is needed: a destroyed light drops out of the visible ones at once.
  set_visible_light_count();
  EXPECT_EQ(wanted_point_light_count, 0);
  bind_visible_point_lights();
  EXPECT_EQ(bound_light_count, 1);
  EXPECT_EQ(bound_light_indices[0], 4);
  EXPECT_TRUE(light_on(GL_LIGHT0));
  for (int k = 1; k < 4; ++k) EXPECT_FALSE(light_on(GL_LIGHT0 + k)) << k;

  // None in view: all four go off.
  destroy_light(4);
  set_visible_light_count();
  EXPECT_LT(wanted_point_light_count, 0);
  bind_visible_point_lights();
  EXPECT_EQ(bound_light_count, 0);
  EXPECT_EQ(enabled_point_light_count, -1);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(light_on(GL_LIGHT0 + k)) << k;
}

TEST_F(Lights, DayMinutesSwitchThePointLightsOffAndNightMinutesOn) {
  add_light(1, 1, 1, 1, 1, 1, 1, 1);
  add_light(1, 2, 2, 1, 1, 1, 1, 1);
  cull_all();
  set_visible_light_count();
  // Applying a night minute switches the lights on by itself, without a call to
  // bind_visible_point_lights. Two lights give a count of 1, the last slot in use.
  at_minute(300);
  EXPECT_EQ(enabled_point_light_count, 1);
  EXPECT_TRUE(light_on(GL_LIGHT0));
  EXPECT_TRUE(light_on(GL_LIGHT1));
  EXPECT_FALSE(light_on(GL_LIGHT2));
  at_minute(100);
  EXPECT_EQ(enabled_point_light_count, -1);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(light_on(GL_LIGHT0 + k));
}

TEST_F(Lights, TheSunTakesTheSkysColoursWithoutNegatives) {
  const float saved_ambient[4] = {current_light_ambient[0], current_light_ambient[1], current_light_ambient[2],
                                  current_light_ambient[3]};
  const float saved_diffuse[4] = {current_light_diffuse[0], current_light_diffuse[1], current_light_diffuse[2],
                                  current_light_diffuse[3]};
  // The alpha of 0.5 is there to show that GL gets 1 whatever the sky's colour holds.
  const float ambient_in[4] = {0.5f, -0.25f, 0.125f, 0.5f};
  const float diffuse_in[4] = {-1.0f, 0.75f, 0.25f, 1.0f};
  std::copy(ambient_in, ambient_in + 4, current_light_ambient);
  std::copy(diffuse_in, diffuse_in + 4, current_light_diffuse);
  // An all-zero position has no direction, which is what triggers the fallback checked below.
  std::fill(sun_position, sun_position + 4, 0.0f);
  apply_sun_light_colours();
  GLfloat ambient[4], diffuse[4], position[4];
  glGetLightfv(GL_LIGHT7, GL_AMBIENT, ambient);
  glGetLightfv(GL_LIGHT7, GL_DIFFUSE, diffuse);
  glGetLightfv(GL_LIGHT7, GL_POSITION, position);
  const float ambient_out[4] = {0.5f, 0.0f, 0.125f, 1.0f};
  const float diffuse_out[4] = {0.0f, 0.75f, 0.25f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(ambient[i], ambient_out[i]) << i;
    EXPECT_FLOAT_EQ(diffuse[i], diffuse_out[i]) << i;
  }
  EXPECT_FLOAT_EQ(position[0], 400.0f) << "an unset sun falls back to high in the north-east";
  EXPECT_FLOAT_EQ(position[3], 0.0f);

  at_minute(120);
  apply_sun_light_colours();
  glGetLightfv(GL_LIGHT7, GL_POSITION, position);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(position[i], sun_position[i]);
  std::copy(saved_ambient, saved_ambient + 4, current_light_ambient);
  std::copy(saved_diffuse, saved_diffuse + 4, current_light_diffuse);
}

TEST_F(Lights, SlotsAreSetUpOnce) {
  // Four floats are needed because GL_SPECULAR and the material colours write four values, though
  // the other queries write one.
  GLfloat value[4];
  for (int k = 0; k < 4; ++k) {
    glGetLightfv(GL_LIGHT0 + k, GL_SPOT_CUTOFF, value);
    // A cutoff of 180 is OpenGL's special value for a light that shines in all directions rather
    // than in a cone.
    EXPECT_FLOAT_EQ(value[0], 180.0f);
    glGetLightfv(GL_LIGHT0 + k, GL_LINEAR_ATTENUATION, value);
    EXPECT_FLOAT_EQ(value[0], POINT_LIGHT_ATTENUATION);
    glGetLightfv(GL_LIGHT0 + k, GL_SPECULAR, value);
    EXPECT_FLOAT_EQ(value[0], 0.0f);
  }
  glGetLightfv(GL_LIGHT7, GL_CONSTANT_ATTENUATION, value);
  // Attenuation does not apply to directional lights, so a constant factor of 0 does not divide
  // the sun's light by zero.
  EXPECT_FLOAT_EQ(value[0], 0.0f);
  EXPECT_TRUE(light_on(GL_LIGHT7));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  set_default_gl_material();
  glGetMaterialfv(GL_FRONT, GL_EMISSION, value);
  EXPECT_FLOAT_EQ(value[3], 1.0f);
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, value);
  EXPECT_FLOAT_EQ(value[0], 1.0f);
}

}  // namespace
