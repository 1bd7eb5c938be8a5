// The sky's shapes, built once and kept in plain arrays: the domes (rings of vertices from the
// horizon up to a top vertex, with normals stretched so that the rim's point sideways and a
// planar texture projection), the unit sphere the moons are drawn with, the star field's
// points, the drift of the cloud texture coordinates and the point of a dome above a ground
// offset. No GL and no shared state: the sky drawing owns the shapes built here.
#pragma once

#include <cstdint>
#include <vector>

// One dome of build_sky_dome: S slices and N stacks give S * (N + 1) + 1 vertices (ring 0 at
// the horizon, ring N the highest, then the top vertex) and S * (2N + 1) triangles.
struct sky_dome {
  int slices = 0;  // vertices a ring
  int stacks = 0;  // rings above ring 0
  int vertex_count = 0;
  int triangle_count = 0;
  std::vector<float> vertices;        // x, y, z a vertex
  std::vector<float> normals;         // x, y, z, unit length
  std::vector<float> colours;         // r, g, b, a; filled by the sky's colour build
  std::vector<float> texture_coords;  // u, v
  std::vector<uint32_t> indices;      // three a triangle
  float base_radius = 0.0f;           // radius of the rim, world units
  float sphere_radius = 0.0f;         // R: every vertex lies on a sphere of this radius
  float cap_angle = 0.0f;             // degrees from the top to the rim
  float height = 0.0f;                // h: the top vertex's z; the rim lies at z = 0
  float texture_scale = 0.0f;         // e
  float texture_extent = 0.0f;        // base radius / e: world units of one texture unit
  float rim_depth = 0.0f;             // cos(cap angle) * base radius
};

// The sphere the moons are drawn with: (C + 1) * (n + 1) vertices that are their own normals.
struct unit_sphere {
  int vertex_count = 0;
  int triangle_count = 0;
  std::vector<float> vertices;        // x, y, z
  std::vector<float> texture_coords;  // u, v
  std::vector<uint32_t> indices;
};

// Fills the dome (anything it held is replaced). normal_angle and cap_angle are in degrees,
// horizon_band in degrees too: with a band above 0 ring 1 lies that far above the rim and the
// other rings share the rest of the cap evenly; without one all rings share the cap.
void build_sky_dome(sky_dome* dome, int slices, int stacks, int normal_angle, float base_radius, float cap_angle,
                    float horizon_band, float texture_scale);
void build_unit_sphere(unit_sphere* sphere, int slices, int stacks);
void free_sky_dome(sky_dome* dome);
void free_unit_sphere(unit_sphere* sphere);

// The cloud dome's three other cloud layers, one entry a vertex of the dome: their colours
// (the dome's own colours are the main layer's) and the second set of texture coordinates
// that two of them are drawn with.
struct cloud_dome_layers {
  std::vector<float> rain_colours;           // r, g, b, a
  std::vector<float> detail_colours;         // r, g, b, a
  std::vector<float> detail_rain_colours;    // r, g, b, a
  std::vector<float> second_texture_coords;  // u, v + 0.5 of the dome's own, made once
};
// Sizes the layers for the dome (colours 0) and makes the second texture set.
void build_cloud_dome_layers(const sky_dome& clouds, cloud_dome_layers* layers);
void free_cloud_dome_layers(cloud_dome_layers* layers);

// Moves every u of a set of `count` (u, v) pairs by the shift, keeping the set within one
// texture period whatever the shift: while the first u is at most 1 the set moves by the
// shift's fraction, past 1 by that fraction less 1.
void scroll_texture_coords(float* coords, int count, double shift);

// The star field: STAR_COUNT points on a sphere of STAR_DISTANCE around the origin, evenly
// spread, drawn from a generator of this module's own with the given seed, so the field is
// the same at every start and nothing else's random numbers change.
constexpr int STAR_COUNT = 3000;
constexpr float STAR_DISTANCE = 500.0f;
void generate_star_field(uint32_t seed, float stars[STAR_COUNT][3]);

// The point of the dome above a ground offset (dx, dy) from its centre: the dome point whose
// planar texture projection lands on that offset (the inverse of the dome's texture mapping).
// An offset of (0, 0) gives the top vertex.
void dome_point_above(const sky_dome& dome, float dx, float dy, float out[3]);
