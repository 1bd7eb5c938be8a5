// The sky's shapes and motions without GL: both domes ring by ring (rim, horizon band, top,
// texture projection, winding), the moons' sphere, the star field of the module's own
// generator, the clouds' drift over a long pause, the point of the sky above a ground offset,
// the sky's vertical offset against the far plane and the places of the two moons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/main_loop.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/sky.h"
#include "render/sky_geometry.h"

namespace {

constexpr double PI = 3.14159265358979323846;

double radians(double d) { return d * PI / 180.0; }

// ring1 is where the ring above the rim lies and last_ring the ring just below the top. With a
// band, ring 1 sits that many degrees inside the 80 degree rim and the rest up to the top is split
// into 12 equal steps: 80 - 3.5 = 76.5, then 76.5 / 12. With band 0 all 13 steps are equal.
struct dome_case {
  const char* name;
  float band;
  double ring1, last_ring;  // polar angles, degrees
};

// The sky dome and the cloud dome as the sky builds them.
const dome_case DOMES[] = {
    {"sky dome", 3.5f, 76.5, 76.5 / 12},
    {"cloud dome", 2.0f, 78.0, 78.0 / 12},
    {"dome without a band", 0.0f, 80.0 - 80.0 / 13, 80.0 / 13},
};

// The polar angle of a vertex seen from the centre of the dome's sphere.
double polar_angle(const sky_dome& d, int v) {
  const float* p = &d.vertices[static_cast<size_t>(v) * 3];
  // The sphere's centre lies below the rim plane, so z is measured from height - sphere_radius.
  // For a rim vertex at z = 0 that gives 88.163 / 507.713 = 0.1736, whose arc cosine is 80
  // degrees.
  const double z = p[2] - (d.height - d.sphere_radius);
  return std::acos(z / d.sphere_radius) * 180.0 / PI;
}

TEST(SkyDome, RingsLieOnOneSphereFromTheRimToTheTop) {
  for (const dome_case& c : DOMES) {
    SCOPED_TRACE(c.name);
    sky_dome d;
    build_sky_dome(&d, 24, 12, 90, 500.0f, 80.0f, c.band, 1.0f);
    // Thirteen rings of 24 vertices and one top vertex make 313. Twelve strips of 48 triangles and
    // a cap of 24 make 600.
    ASSERT_EQ(d.vertex_count, 313);
    ASSERT_EQ(d.triangle_count, 600);
    ASSERT_EQ(d.vertices.size(), 313u * 3);
    ASSERT_EQ(d.indices.size(), 600u * 3);
    // The radius follows from the rim: 500 / sin 80 = 507.713. The height is that radius times (1
    // - cos 80) = 419.550, and the rim depth is 500 * cos 80 = 86.824.
    EXPECT_NEAR(d.sphere_radius, 507.713, 1e-3);
    EXPECT_NEAR(d.height, 419.550, 1e-3);
    EXPECT_NEAR(d.rim_depth, 86.824, 1e-3);
    EXPECT_FLOAT_EQ(d.texture_extent, 500.0f);
    for (int j = 0; j < 24; ++j) {
      const float* p = &d.vertices[static_cast<size_t>(j) * 3];
      EXPECT_NEAR(p[2], 0.0, 1e-3) << "rim vertex " << j;
      EXPECT_NEAR(std::hypot(p[0], p[1]), 500.0, 1e-2) << "rim vertex " << j;
      // The rim is the exception to the sphere's own normals: at 80 degrees a radial normal would
      // have z near 0.174. The length check further down still holds for these flattened normals.
      EXPECT_NEAR(d.normals[static_cast<size_t>(j) * 3 + 2], 0.0, 1e-6) << "rim normals lie flat";
    }
    // Vertices are stored ring by ring from the rim up, so ring r starts at 24 * r: vertex 24
    // opens ring 1, 288 opens ring 12, and 312 is the top.
    EXPECT_NEAR(polar_angle(d, 24), c.ring1, 1e-3);
    EXPECT_NEAR(polar_angle(d, 12 * 24), c.last_ring, 1e-3);
    for (int v = 0; v < d.vertex_count; ++v) {
      EXPECT_NEAR(
          std::hypot(d.vertices[v * 3], d.vertices[v * 3 + 1], d.vertices[v * 3 + 2] - (d.height - d.sphere_radius)),
          d.sphere_radius, 1e-2)
          << "vertex " << v;
      EXPECT_NEAR(std::hypot(d.normals[v * 3], d.normals[v * 3 + 1], d.normals[v * 3 + 2]), 1.0, 1e-5);
    }
    // The texture is projected straight down, so u - 0.5 is x / sphere_radius. At the first rim
    // vertex that is 500 / 507.713 = sin 80, about 0.985, which puts u near 1.485, beyond one
    // texture period.
    EXPECT_NEAR(d.texture_coords[0], 0.5 + std::sin(radians(80)), 1e-5);
    EXPECT_NEAR(d.texture_coords[1], 0.5, 1e-6);
    const float* top = &d.vertices[312 * 3];
    EXPECT_FLOAT_EQ(top[2], d.height);
    EXPECT_FLOAT_EQ(d.texture_coords[312 * 2], 0.5f);
    EXPECT_FLOAT_EQ(d.texture_coords[312 * 2 + 1], 0.5f);
    // Every triangle faces the centre, where the camera looks out from.
    for (int t = 0; t < d.triangle_count; ++t) {
      const float* a = &d.vertices[d.indices[t * 3] * 3];
      const float* b = &d.vertices[d.indices[t * 3 + 1] * 3];
      const float* e = &d.vertices[d.indices[t * 3 + 2] * 3];
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double w[3] = {e[0] - a[0], e[1] - a[1], e[2] - a[2]};
      // The cross product gives the face normal from the index order. Its dot product with the
      // direction from the sphere's centre to a must be negative, so swapping two indices of a
      // triangle turns the sign and fails here.
      const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      const double out[3] = {a[0], a[1], a[2] - (d.height - d.sphere_radius)};
      ASSERT_LT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0.0) << "triangle " << t;
    }
  }
}

TEST(SkyDome, TheSkyAboveAGroundOffsetInvertsTheTextureProjection) {
  sky_dome d;
  build_sky_dome(&d, 24, 12, 90, 500.0f, 80.0f, 2.0f, 1.0f);
  // A step of 7 samples the rings at changing columns. It passes over the top vertex, 312, which
  // the overhead case below covers instead.
  for (int v = 0; v < d.vertex_count; v += 7) {
    // Undoing the projection turns a texture coordinate back into a ground offset, scaled by
    // texture_extent. At the first rim vertex this is 0.985 * 500, about 492.4, and
    // dome_point_above must lead from there to x = 500.
    const float dx = (d.texture_coords[v * 2] - 0.5f) * d.texture_extent;
    const float dy = (d.texture_coords[v * 2 + 1] - 0.5f) * d.texture_extent;
    float p[3];
    dome_point_above(d, dx, dy, p);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], d.vertices[v * 3 + k], 0.05) << "vertex " << v << " axis " << k;
  }
  float p[3];
  dome_point_above(d, 0.0f, 0.0f, p);
  EXPECT_FLOAT_EQ(p[2], d.height) << "right overhead: the top";
  EXPECT_FLOAT_EQ(p[0], 0.0f);
  sky_dome none;
  dome_point_above(none, 3.0f, 4.0f, p);
  EXPECT_FLOAT_EQ(p[0], 3.0f) << "no dome: the ground point";
  EXPECT_FLOAT_EQ(p[2], 0.0f);
}

TEST(SkyDome, TheMoonsSphereIsItsOwnNormals) {
  unit_sphere s;
  build_unit_sphere(&s, 24, 12);
  // The grid is 25 by 13 vertices: the column at the seam is stored twice so that u can run to 1
  // there, as the last vertex, 324, shows. The triangles are 24 * 12 * 2 = 576.
  ASSERT_EQ(s.vertex_count, 325);
  ASSERT_EQ(s.triangle_count, 576);
  ASSERT_EQ(s.indices.size(), 576u * 3);
  for (int v = 0; v < s.vertex_count; ++v)
    EXPECT_NEAR(std::hypot(s.vertices[v * 3], s.vertices[v * 3 + 1], s.vertices[v * 3 + 2]), 1.0, 1e-6);
  for (uint32_t i : s.indices) ASSERT_LT(i, 325u);
  EXPECT_FLOAT_EQ(s.texture_coords[324 * 2], 1.0f);
  EXPECT_FLOAT_EQ(s.texture_coords[324 * 2 + 1], 1.0f);
  free_unit_sphere(&s);
  EXPECT_EQ(s.vertex_count, 0);
  EXPECT_TRUE(s.vertices.empty());
}

TEST(SkyStars, AnEvenFieldAtTheSkysDistanceThatLeavesTheProgramsRandomAlone) {
  static float field[STAR_COUNT][3], again[STAR_COUNT][3], other[STAR_COUNT][3];
  srand(99);
  // The comma operator discards the first number and keeps the second. After reseeding, one rand()
  // is consumed before the field is built, so the next call yields this same number only if the
  // generator of the field draws nothing from rand().
  const int expected_next = (rand(), rand());
  srand(99);
  rand();
  generate_star_field(0, field);
  EXPECT_EQ(rand(), expected_next) << "the program's generator went on where it stood";
  generate_star_field(0, again);
  generate_star_field(7, other);
  int octants[8] = {};
  double mean[3] = {};
  int differ = 0;
  for (int i = 0; i < STAR_COUNT; ++i) {
    EXPECT_NEAR(std::hypot(field[i][0], field[i][1], field[i][2]), 500.0, 1e-2);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(field[i][k], again[i][k]) << "same seed, same field";
      mean[k] += field[i][k] / STAR_COUNT;
    }
    differ += field[i][0] != other[i][0];
    // Each positive axis adds its own bit, x 1, y 2 and z 4, so a star with x and z positive and y
    // negative counts in octant 5.
    ++octants[(field[i][0] > 0) + 2 * (field[i][1] > 0) + 4 * (field[i][2] > 0)];
  }
  EXPECT_GT(differ, STAR_COUNT * 9 / 10) << "another seed, another field";
  // Each axis mean must stay within 25, a twentieth of the stars' distance of 500.
  for (double m : mean) EXPECT_LT(std::fabs(m), 25.0) << "no side of the sky crowded";
  for (int n : octants) {
    EXPECT_GT(n, 300);
    EXPECT_LT(n, 450);
  }
}

struct drift_case {
  const char* name;
  float first_u;
  double shift;
  double moved;  // every u moves by this
};

const drift_case DRIFTS[] = {
    {"ten seconds without a frame", 0.5f, 10000 * 2e-6, 0.02},
    {"past 1 the set comes back a period", 1.485f, 0.02, 0.02 - 1},
    {"an hour's pause moves only its fraction", 0.25f, 3600000 * 2e-6, 0.2},
    {"a pause of days stays within a period", 0.9f, 500000000 * 2e-6, 0.0},
};

TEST(SkyClouds, DriftStaysWithinOneTexturePeriod) {
  for (const drift_case& c : DRIFTS) {
    SCOPED_TRACE(c.name);
    // The neighbours start 0.3 above and 0.4 below the first u, so wrapping each on its own would
    // move them differently. They must take the first one's move even when that leaves them
    // negative, or the texture would tear across triangles.
    std::vector<float> uv = {c.first_u, 0.5f, c.first_u + 0.3f, 0.7f, c.first_u - 0.4f, 0.1f};
    scroll_texture_coords(uv.data(), 3, c.shift);
    EXPECT_NEAR(uv[0] - c.first_u, c.moved, 1e-5);
    EXPECT_NEAR(uv[2] - (c.first_u + 0.3f), c.moved, 1e-5);
    EXPECT_NEAR(uv[4] - (c.first_u - 0.4f), c.moved, 1e-5);
    EXPECT_FLOAT_EQ(uv[1], 0.5f) << "v stays";
  }
  // Frame after frame, the first u never leaves (0, 2].
  std::vector<float> uv = {1.485f, 0.5f};
  for (int frame = 0; frame < 2000; ++frame) {
    // Every seventh frame shifts by about 9.14 periods and the others by about 0.0024, so long
    // pauses and ordinary frames are mixed.
    scroll_texture_coords(uv.data(), 1, (frame % 7 == 0 ? 123456.0 : 33.0) * 2e-6 * 37);
    ASSERT_GT(uv[0], 0.0f);
    ASSERT_LE(uv[0], 2.0f);
  }
}

struct offset_case {
  const char* name;
  float far_plane, tilt, zoom, camera_z;
  int first_person;
  bool zero;
};

const offset_case OFFSETS[] = {
    {"far plane 500", 500.0f, -60.0f, 3.0f, -1.0f, 0, true},
    {"far plane beyond the dome", 1000.0f, -80.0f, 8.0f, -2.0f, 0, true},
    {"short view", 200.0f, -60.0f, 3.0f, -1.0f, 0, false},
    {"short view, first person", 200.0f, -70.0f, 3.0f, -1.5f, 1, false},
    {"looking straight along the ground", 200.0f, 0.0f, 3.0f, -1.0f, 0, true},
};

TEST(SkyOffset, FollowsTheViewDistanceAndTheCamera) {
  // The int flag travels in the float array and is cast back at the end. The loop uses only EXPECT
  // checks, which do not leave the test, so a failing case still reaches the restoring lines.
  const float saved[5] = {far_plane, camera_tilt, camera_zoom_level, camera_z, static_cast<float>(first_person_view)};
  for (const offset_case& c : OFFSETS) {
    SCOPED_TRACE(c.name);
    far_plane = c.far_plane;
    camera_tilt = c.tilt;
    camera_zoom_level = c.zoom;
    camera_z = c.camera_z;
    first_person_view = c.first_person;
    compute_sky_vertical_offset();
    if (c.zero) {
      EXPECT_EQ(sky_vertical_offset(), 0.0f);
      continue;
    }
    const double dist = c.first_person ? 0.0 : c.zoom;
    const double t = radians(-c.tilt);
    const double y0 = dist * std::cos(t) * 2.5 - c.camera_z;
    // l is how far ahead of the eye the far plane meets height zero, with the eye y0 above it. For
    // the short view y0 = 3 * 0.5 * 2.5 + 1 = 4.75 and l is about 228.2, so the expected offset is
    // about -5.52. A tilt of 0 would divide by zero here, but that case has already continued
    // above.
    const double l = c.far_plane * std::sin(t) + (c.far_plane * std::cos(t) - y0) * std::cos(t) / std::sin(t);
    const double expected = (dist * std::sin(t) * 2.5 + l - 500.0) * y0 / l;
    EXPECT_NEAR(sky_vertical_offset(), expected, 1e-3);
    EXPECT_NE(sky_vertical_offset(), 0.0f);
  }
  far_plane = saved[0];
  camera_tilt = saved[1];
  camera_zoom_level = saved[2];
  camera_z = saved[3];
  first_person_view = static_cast<int>(saved[4]);
  // The offset is kept from the last computation, so it is worked out again from the restored
  // camera; otherwise the last case's value would stay behind for later tests.
  compute_sky_vertical_offset();
}

struct moon_case {
  const char* name;
  double cycle;    // moon_cycle_angle
  uint32_t clock;  // ms
  int minute, second;
  float first[3], second_moon[3];
};

// These two must stand before MOONS: the table is filled at run time, in order of definition
// within the file, and would otherwise read them as zero.
const float SIN20 = static_cast<float>(std::sin(radians(20))), COS20 = static_cast<float>(std::cos(radians(20)));
// A minute turns the sky back one degree and the cycle turns the first moon forward: 9 - 90 = -81.
// In the third case 3600000 ms adds one degree to a cycle of 8, so it expects the same places.
// Thirty seconds are half a degree.
const moon_case MOONS[] = {
    {"both overhead at the start", 0.0, 0, 0, 0, {0, 0, 1}, {0, 0, 1}},
    {"the second moon tilted off its path",
     9.0,
     0,
     90,
     0,
     {static_cast<float>(std::sin(radians(-81))), 0, static_cast<float>(std::cos(radians(-81)))},
     {0, SIN20, COS20}},
    {"an hour of real time is a degree of the cycle",
     8.0,
     3600000,
     90,
     0,
     {static_cast<float>(std::sin(radians(-81))), 0, static_cast<float>(std::cos(radians(-81)))},
     {0, SIN20, COS20}},
    {"the light's second turns the sky",
     0.0,
     0,
     0,
     30,
     {static_cast<float>(std::sin(radians(-0.5))), 0, static_cast<float>(std::cos(radians(-0.5)))},
     {static_cast<float>(std::sin(radians(-0.5))), 0, static_cast<float>(std::cos(radians(-0.5)))}},
};

TEST(SkyMoons, StandWhereTheDateTheClockAndTheLightPutThem) {
  const double saved_cycle = moon_cycle_angle;
  const uint32_t saved_clock = loop_time_ms;
  const int saved_minute = light_minute, saved_second = light_second, saved_mode = sky_mode;
  set_sky_mode(SKY_OUTDOOR);
  for (const moon_case& c : MOONS) {
    SCOPED_TRACE(c.name);
    moon_cycle_angle = c.cycle;
    loop_time_ms = c.clock;
    light_minute = c.minute;
    light_second = c.second;
    update_sky_body_positions();
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(moon_directions[0][k], c.first[k], 1e-5) << "moon 1 axis " << k;
      EXPECT_NEAR(moon_directions[1][k], c.second_moon[k], 1e-5) << "moon 2 axis " << k;
    }
  }
  // Away from the outdoor sky nothing moves.
  set_sky_mode(SKY_UNDERWORLD);
  // Moving the light to another minute makes the check count: outdoors this would turn the first
  // moon, so an unchanged direction shows that the update did nothing.
  light_minute = 200;
  const float before = moon_directions[0][0];
  update_sky_body_positions();
  EXPECT_EQ(moon_directions[0][0], before);
  moon_cycle_angle = saved_cycle;
  loop_time_ms = saved_clock;
  light_minute = saved_minute;
  light_second = saved_second;
  sky_mode = saved_mode;
}

}  // namespace
