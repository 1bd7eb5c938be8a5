// The outdoor sky's colour build without GL, on domes built as the sky builds them and colour
// tables filled by the test: clear and full weather, the daylight that hides the stars and the
// moons' glow, the sunny side, the moons' glow at night, a lightning flash over one vertex, the
// clear horizon of the cloud layers, and the blend between one minute and the next.
#include "render/sky_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "render/sky.h"
#include "render/sky_geometry.h"
#include "sky_test_support.h"

namespace {

using sky_test::expect_colour;

constexpr int RING = 24;  // vertices a ring
constexpr int TOP = 312;  // the top vertex

// A colour of its own for every table, the same all day except where a test sets minutes.
void fill_tables() {
  for (int t = 0; t < SKY_TABLE_COUNT; ++t)
    for (int m = 0; m < SKY_DAY_MINUTES; ++m) {
      float* e = sky_colour_tables[t][m];
      e[0] = 0.01f * (t + 1);
      e[1] = 0.02f * (t + 1);
      e[2] = 0.5f + 0.01f * t;
      e[3] = 0.001f * (t + 1);
    }
}

const float* table(int t) { return sky_colour_tables[t][0]; }

class SkyColours : public sky_test::SkyFixture {
 protected:
  void SetUp() override {
    SkyFixture::SetUp();
    fill_tables();
    build_sky_dome(&sky, 24, 12, 90, 500.0f, 80.0f, 3.5f, 1.0f);
    build_sky_dome(&clouds, 24, 12, 90, 500.0f, 80.0f, 2.0f, 1.0f);
    build_cloud_dome_layers(clouds, &layers);
    in = outdoor_sky_inputs{};
    in.minute = 100;
    in.gradient_index = 0;  // full day
    in.weather_colour[0] = 0.5f;
    in.weather_colour[1] = 0.25f;
    in.weather_colour[2] = 1.0f;
    in.sun_position[0] = 1.0f;  // the sun at the horizon in +x
    in.moon_directions[0][2] = 1.0f;
    in.moon_directions[1][2] = -1.0f;
  }
  void build() { build_outdoor_sky_colours(in, &sky, &clouds, &layers); }
  static const float* colour_of(const std::vector<float>& colours, int v) {
    return &colours[static_cast<size_t>(v) * 4];
  }

  sky_dome sky, clouds;
  cloud_dome_layers layers;
  outdoor_sky_inputs in{};
};

TEST_F(SkyColours, ClearWeatherTakesTheTablesAsTheyStand) {
  build();
  for (int r = 0; r <= 12; ++r) {
    const float* want = table(SKY_TABLE_SKY1 + std::min(r, 4));
    for (int j = 0; j < RING; j += 5)
      expect_colour(colour_of(sky.colours, r * RING + j), want[0], want[1], want[2], 1.0f, "ring " + std::to_string(r));
  }
  const float* top = table(SKY_TABLE_SKY5);
  expect_colour(colour_of(sky.colours, TOP), top[0], top[1], top[2], 1.0f, "top");
  const float* sunny5 = table(SKY_TABLE_SKY5_SUNNY);
  expect_colour(sky_colour, sunny5[0], sunny5[1], sunny5[2], sunny5[3], "one colour for the sky");
  const float* fog = table(SKY_TABLE_FOG);
  expect_colour(sky_fog_colour, fog[0], fog[1], fog[2], 1.0f, "fog");
  EXPECT_FLOAT_EQ(sky_fog_density, fog[3]);
  const float* sun = table(SKY_TABLE_SUN);
  expect_colour(sun_disc_colour, sun[0], sun[1], sun[2], sun[3], "sun disc");
  const float* ambient = table(SKY_TABLE_LIGHT_AMBIENT);
  const float* diffuse = table(SKY_TABLE_LIGHT_DIFFUSE);
  expect_colour(current_light_ambient, ambient[0], ambient[1], ambient[2], ambient[3], "ambient");
  expect_colour(current_light_diffuse, diffuse[0], diffuse[1], diffuse[2], diffuse[3], "diffuse");
  EXPECT_EQ(sky_weather_factor, 0.0f);
  const float* main = table(SKY_TABLE_CLOUDS);
  const float* detail = table(SKY_TABLE_CLOUDS_DETAIL);
  expect_colour(colour_of(clouds.colours, 100), main[0], main[1], main[2], 1.0f, "main clouds");
  expect_colour(colour_of(layers.rain_colours, 100), main[0], main[1], main[2], 0.0f, "rain clouds: clear");
  expect_colour(colour_of(layers.detail_colours, 100), detail[0], detail[1], detail[2], 1.0f, "detail clouds");
  expect_colour(colour_of(layers.detail_rain_colours, 100), detail[0], detail[1], detail[2], 0.0f, "detail rain");
}

TEST_F(SkyColours, FullWeatherTakesTheRainyTablesTintedByTheWeather) {
  in.weather_density = 1.0f;
  build();
  expect_colour(sun_disc_colour, 0, 0, 0, 0, "no sun disc");
  const float* ambient = table(SKY_TABLE_LIGHT_AMBIENT_RAINY);
  const float* diffuse = table(SKY_TABLE_LIGHT_DIFFUSE_RAINY);
  expect_colour(current_light_ambient, ambient[0], ambient[1], ambient[2], ambient[3], "rainy ambient");
  expect_colour(current_light_diffuse, diffuse[0], diffuse[1], diffuse[2], diffuse[3], "rainy diffuse");
  const float* fog = table(SKY_TABLE_FOG_RAINY);
  const float* w = in.weather_colour;
  expect_colour(sky_fog_colour, fog[0] * w[0], fog[1] * w[1], fog[2] * w[2], 1.0f, "fog in the weather's colour");
  EXPECT_FLOAT_EQ(sky_fog_density, fog[3]);
  EXPECT_EQ(sky_weather_factor, 1.0f);
  for (int v : {0, 30, 150, TOP})
    expect_colour(colour_of(sky.colours, v), fog[0] * w[0], fog[1] * w[1], fog[2] * w[2], 1.0f,
                  "sky vertex " + std::to_string(v));
  const float* rain = table(SKY_TABLE_CLOUDS_RAINY);
  expect_colour(colour_of(layers.rain_colours, 200), rain[0] * w[0], rain[1] * w[1], rain[2] * w[2], 1.0f,
                "rain layer fully shown");
  expect_colour(colour_of(layers.detail_rain_colours, 200), table(SKY_TABLE_CLOUDS_DETAIL_RAINY)[0] * w[0],
                table(SKY_TABLE_CLOUDS_DETAIL_RAINY)[1] * w[1], table(SKY_TABLE_CLOUDS_DETAIL_RAINY)[2] * w[2], 1.0f,
                "detail rain layer fully shown");
  EXPECT_EQ(star_alpha, 0.0f);
  for (const auto& moon : moon_colours)
    for (float c : moon) EXPECT_EQ(c, 0.0f);
}

TEST_F(SkyColours, HalfWeatherBlendsTheFogDensityTwice) {
  in.weather_density = 0.5f;
  build();
  const float fair = table(SKY_TABLE_FOG)[3], rainy = table(SKY_TABLE_FOG_RAINY)[3];
  const float blended = 0.5f * fair + 0.5f * rainy;
  EXPECT_NEAR(sky_fog_density, 0.5f * fair + 0.5f * blended, 1e-7);
  EXPECT_EQ(sky_fog_colour[3], 1.0f);
}

TEST_F(SkyColours, TheFirstTwoRingsOfEveryCloudLayerStayClear) {
  in.weather_density = 0.25f;
  build();
  for (int v = 0; v < clouds.vertex_count; ++v) {
    const bool clear = v < 2 * RING;
    EXPECT_EQ(colour_of(clouds.colours, v)[3], clear ? 0.0f : 1.0f) << v;
    EXPECT_EQ(colour_of(layers.detail_colours, v)[3], clear ? 0.0f : 1.0f) << v;
    EXPECT_EQ(colour_of(layers.rain_colours, v)[3], clear ? 0.0f : 0.25f) << v;
    EXPECT_EQ(colour_of(layers.detail_rain_colours, v)[3], clear ? 0.0f : 0.25f) << v;
  }
}

struct daylight_case {
  int gradient_index;
  float weather;
  float daylight, stars;
};
const daylight_case DAYLIGHT[] = {
    {0, 0, 1, 0},                     // noon: minute 120
    {59, 0, 0, 1},                    // midnight: minute 300
    {60, 0, 0, 1},                    // dawn starts: minute 0
    {90, 0, 30.0f / 59, 29.0f / 59},  // minute 30
    {119, 0, 1, 0},                   // minute 59
    {30, 0, 29.0f / 59, 30.0f / 59},  // dusk: minute 210
    {59, 0.5f, 0, 0.5f},              // a rainy night
};

TEST_F(SkyColours, DaylightHidesTheStarsAndDimsTheMoons) {
  for (const daylight_case& c : DAYLIGHT) {
    SCOPED_TRACE(c.gradient_index);
    EXPECT_NEAR(daylight_factor(c.gradient_index), c.daylight, 1e-6);
    in.gradient_index = c.gradient_index;
    in.weather_density = c.weather;
    build();
    EXPECT_NEAR(star_alpha, c.stars, 1e-6);
    const float moon_light = (0.5f + 0.5f * c.stars) * (1 - c.weather);
    EXPECT_NEAR(moon_colours[0][0], 0.9f * moon_light, 1e-6);
    EXPECT_NEAR(moon_colours[1][1], 0.8f * moon_light, 1e-6);
    EXPECT_NEAR(moon_colours[1][2], 0.7f * moon_light, 1e-6);
  }
}

TEST_F(SkyColours, TheSunnyColourFacesTheSun) {
  in.sun_shown = true;
  // A unit light along the normal of a ring-5 vertex.
  const int facing = 5 * RING + 3;
  std::memcpy(in.sun_position, &sky.normals[facing * 3], sizeof(in.sun_position));
  build();
  const float* sunny = table(SKY_TABLE_SKY5_SUNNY);
  const float* normal = table(SKY_TABLE_SKY5);
  expect_colour(colour_of(sky.colours, facing), sunny[0], sunny[1], sunny[2], 1.0f, "facing the sun");
  // The vertex on the far side of the same ring faces away.
  expect_colour(colour_of(sky.colours, 5 * RING + 15), normal[0], normal[1], normal[2], 1.0f, "away from the sun");
  // A vertex between: the share by its cosine to the light.
  const int between = 5 * RING + 8;
  const double d = sky.normals[between * 3] * in.sun_position[0] + sky.normals[between * 3 + 1] * in.sun_position[1] +
                   sky.normals[between * 3 + 2] * in.sun_position[2];
  ASSERT_GT(d, -0.3);
  const double h = (d + 0.3) / 1.3;
  EXPECT_NEAR(colour_of(sky.colours, between)[0], normal[0] * (1 - h) + sunny[0] * h, 1e-6);
  // Without the sun shown the sunny side is gone.
  in.sun_shown = false;
  build();
  expect_colour(colour_of(sky.colours, facing), normal[0], normal[1], normal[2], 1.0f, "sun hidden");
}

TEST_F(SkyColours, AtNightTheMoonsGlowWhereTheyStand) {
  in.gradient_index = 59;  // midnight: stars at full
  in.moons_shown = true;
  const int under_moon = 9 * RING + 4;
  std::memcpy(in.moon_directions[0], &sky.normals[under_moon * 3], sizeof(in.moon_directions[0]));
  // The light opposite the first moon: fully lit; the second moon far below the horizon.
  for (int k = 0; k < 3; ++k) in.sun_position[k] = -in.moon_directions[0][k];
  in.moon_directions[1][0] = 0.0f;
  in.moon_directions[1][1] = 0.0f;
  in.moon_directions[1][2] = -1.0f;
  build();
  const float* sky5 = table(SKY_TABLE_SKY5);
  const float glow = 0.9f * 0.15f;
  expect_colour(colour_of(sky.colours, under_moon), sky5[0] + glow, sky5[1] + glow, sky5[2] + glow, 1.0f,
                "under the first moon");
  expect_colour(colour_of(sky.colours, 9 * RING + 16), sky5[0], sky5[1], sky5[2], 1.0f, "far from it");
  const float* main = table(SKY_TABLE_CLOUDS);
  const float cloud_glow = 0.9f * 0.3f;
  // The cloud dome's matching vertex lies close to the same direction, not on it.
  EXPECT_GT(colour_of(clouds.colours, under_moon)[0], main[0] + 0.5f * cloud_glow);
  EXPECT_LE(colour_of(clouds.colours, under_moon)[0], main[0] + cloud_glow + 1e-6f);
  EXPECT_FLOAT_EQ(colour_of(layers.rain_colours, under_moon)[0], main[0]) << "the rain layer gets no glow";
  // By day the glow is gone.
  in.gradient_index = 0;
  build();
  expect_colour(colour_of(sky.colours, under_moon), sky5[0], sky5[1], sky5[2], 1.0f, "noon");
}

// The lightning flash's glow around a strike point: full on it, nothing 20 units away.
float strike_x = 0.0f, strike_y = 0.0f;
float glow_around_strike(float x, float y) {
  const float q = (x - strike_x) * (x - strike_x) + (y - strike_y) * (y - strike_y);
  return q <= 400.0f ? 1.0f - q / 400.0f : 0.0f;
}

TEST_F(SkyColours, ALightningFlashLightsTheSkyAboveItsStrike) {
  in.flash_active = true;
  in.glow_at = glow_around_strike;
  in.ground_x = 1000.0f;
  in.ground_y = 2000.0f;
  // The ground point under a ring-10 vertex, and a strike 10 units beside it.
  const int lit = 10 * RING + 6;
  const float gx = in.ground_x + (sky.texture_coords[lit * 2] - 0.5f) * 500.0f;
  const float gy = in.ground_y + (sky.texture_coords[lit * 2 + 1] - 0.5f) * 500.0f;
  strike_x = gx + 6.0f;
  strike_y = gy - 8.0f;
  EXPECT_FLOAT_EQ(glow_around_strike(gx, gy), 0.75f);
  build();
  const float* sky5 = table(SKY_TABLE_SKY5);
  const float lightning[3] = {0.9f, 0.85f, 1.0f};
  expect_colour(colour_of(sky.colours, lit), sky5[0] * 0.25f + lightning[0] * 0.75f,
                sky5[1] * 0.25f + lightning[1] * 0.75f, sky5[2] * 0.25f + lightning[2] * 0.75f, 1.0f,
                "10 units from the strike");
  expect_colour(colour_of(sky.colours, 10 * RING + 18), sky5[0], sky5[1], sky5[2], 1.0f, "far from the strike");
  in.flash_active = false;
  build();
  expect_colour(colour_of(sky.colours, lit), sky5[0], sky5[1], sky5[2], 1.0f, "after the flash");
}

TEST_F(SkyColours, TheSecondsBlendTowardsTheNextMinuteAcrossMidnight) {
  sky_colour_tables[SKY_TABLE_FOG][359][0] = 0.2f;
  sky_colour_tables[SKY_TABLE_FOG][0][0] = 0.6f;
  in.minute = 359;
  in.second = 30;
  build();
  EXPECT_NEAR(sky_fog_colour[0], 0.4f, 1e-6);
  in.second = 45;
  build();
  EXPECT_NEAR(sky_fog_colour[0], 0.5f, 1e-6);
}

TEST_F(SkyColours, BeforeTheSkysResourcesTheRunningBuildDoesNothing) {
  ASSERT_FALSE(sky_resources_ready());
  sky_fog_colour[0] = 0.375f;
  build_outdoor_sky_colours();
  EXPECT_EQ(sky_fog_colour[0], 0.375f);
}

}  // namespace
