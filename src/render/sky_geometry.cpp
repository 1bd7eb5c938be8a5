#include "render/sky_geometry.h"

#include <cmath>
#include <random>

namespace {

constexpr float SINGLE_PI = static_cast<float>(M_PI);

}  // namespace

void build_sky_dome(sky_dome* dome, int slices, int stacks, int normal_angle, float base_radius, float cap_angle,
                    float horizon_band, float texture_scale) {
  free_sky_dome(dome);
  if (slices < 1 || stacks < 1) return;
  const int s = slices;
  const int n = stacks;
  const float cap = cap_angle * SINGLE_PI / 180.0f;
  dome->slices = s;
  dome->stacks = n;
  dome->vertex_count = s * (n + 1) + 1;
  dome->triangle_count = s * (2 * n + 1);
  dome->base_radius = base_radius;
  dome->sphere_radius = base_radius / std::sin(cap);
  dome->cap_angle = cap_angle;
  dome->height = dome->sphere_radius - dome->sphere_radius * std::cos(cap);
  dome->texture_scale = texture_scale;
  dome->texture_extent = base_radius / texture_scale;
  dome->rim_depth = std::cos(cap) * base_radius;
  const float r = dome->sphere_radius;
  const float h = dome->height;

  // Ring 0 always lies on the rim; with a horizon band ring 1 starts that far above it and the
  // other rings share what is left of the cap, so the colours change fastest near the horizon.
  std::vector<float> polar(static_cast<size_t>(n) + 1);
  polar[0] = cap;
  if (horizon_band > 0.0f) {
    const float first = cap - horizon_band * SINGLE_PI / 180.0f;
    const float step = first / static_cast<float>(n);
    for (int k = 1; k <= n; ++k) polar[k] = first - static_cast<float>(k - 1) * step;
  } else {
    for (int k = 1; k <= n; ++k) polar[k] = cap - static_cast<float>(k) * cap / static_cast<float>(n + 1);
  }

  const size_t count = static_cast<size_t>(dome->vertex_count);
  dome->vertices.resize(count * 3);
  dome->normals.resize(count * 3);
  dome->colours.assign(count * 4, 0.0f);
  dome->texture_coords.resize(count * 2);
  // The normals' polar angle is the vertex's stretched by normal angle / cap angle, so at the
  // rim they point sideways (90 degrees) and light the horizon like a wall.
  const float stretch = static_cast<float>(normal_angle) / cap_angle;
  for (int k = 0; k <= n; ++k) {
    const float phi = polar[k];
    const float psi = phi * stretch;
    const float projected = std::tan(phi) * std::cos(cap) * texture_scale;
    for (int j = 0; j < s; ++j) {
      const double a = 2.0 * M_PI * j / s;
      const float ca = static_cast<float>(std::cos(a));
      const float sa = static_cast<float>(std::sin(a));
      const size_t v = static_cast<size_t>(k) * s + j;
      dome->vertices[v * 3 + 0] = std::sin(phi) * ca * r;
      dome->vertices[v * 3 + 1] = std::sin(phi) * sa * r;
      dome->vertices[v * 3 + 2] = std::cos(phi) * r + h - r;
      dome->normals[v * 3 + 0] = std::sin(psi) * ca;
      dome->normals[v * 3 + 1] = std::sin(psi) * sa;
      dome->normals[v * 3 + 2] = std::cos(psi);
      dome->texture_coords[v * 2 + 0] = ca * projected + 0.5f;
      dome->texture_coords[v * 2 + 1] = sa * projected + 0.5f;
    }
  }
  const size_t top = count - 1;
  dome->vertices[top * 3 + 0] = 0.0f;
  dome->vertices[top * 3 + 1] = 0.0f;
  dome->vertices[top * 3 + 2] = h;
  dome->normals[top * 3 + 0] = 0.0f;
  dome->normals[top * 3 + 1] = 0.0f;
  dome->normals[top * 3 + 2] = 1.0f;
  dome->texture_coords[top * 2 + 0] = 0.5f;
  dome->texture_coords[top * 2 + 1] = 0.5f;

  // Wound counter-clockwise as seen from inside the dome, where the camera is.
  dome->indices.reserve(static_cast<size_t>(dome->triangle_count) * 3);
  auto triangle = [dome](int a, int b, int c) {
    dome->indices.push_back(static_cast<uint32_t>(a));
    dome->indices.push_back(static_cast<uint32_t>(b));
    dome->indices.push_back(static_cast<uint32_t>(c));
  };
  for (int k = 0; k < n; ++k)
    for (int j = 1; j <= s; ++j) {
      const int jn = j % s;
      triangle(k * s + j - 1, (k + 1) * s + j - 1, k * s + jn);
      triangle(k * s + jn, (k + 1) * s + j - 1, (k + 1) * s + jn);
    }
  for (int j = 1; j <= s; ++j) triangle(n * s + j - 1, static_cast<int>(top), n * s + j % s);
}

void build_unit_sphere(unit_sphere* sphere, int slices, int stacks) {
  free_unit_sphere(sphere);
  if (slices < 1 || stacks < 1) return;
  const int c = slices;
  const int n = stacks;
  sphere->vertex_count = (c + 1) * (n + 1);
  sphere->triangle_count = 2 * c * n;
  sphere->vertices.reserve(static_cast<size_t>(sphere->vertex_count) * 3);
  sphere->texture_coords.reserve(static_cast<size_t>(sphere->vertex_count) * 2);
  for (int i = 0; i <= n; ++i) {
    const double theta = M_PI * i / n;
    for (int j = 0; j <= c; ++j) {
      const double alpha = 2.0 * M_PI * j / c;
      sphere->vertices.push_back(static_cast<float>(std::cos(alpha) * std::sin(theta)));
      sphere->vertices.push_back(static_cast<float>(std::sin(alpha) * std::sin(theta)));
      sphere->vertices.push_back(static_cast<float>(std::cos(theta)));
      sphere->texture_coords.push_back(static_cast<float>(j) / static_cast<float>(c));
      sphere->texture_coords.push_back(static_cast<float>(i) / static_cast<float>(n));
    }
  }
  sphere->indices.reserve(static_cast<size_t>(sphere->triangle_count) * 3);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < c; ++j) {
      const uint32_t a = static_cast<uint32_t>(i * (c + 1) + j);
      const uint32_t b = static_cast<uint32_t>((i + 1) * (c + 1) + j);
      sphere->indices.insert(sphere->indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

void free_sky_dome(sky_dome* dome) { *dome = sky_dome{}; }

void free_unit_sphere(unit_sphere* sphere) { *sphere = unit_sphere{}; }

void build_cloud_dome_layers(const sky_dome& clouds, cloud_dome_layers* layers) {
  const size_t colours = static_cast<size_t>(clouds.vertex_count) * 4;
  layers->rain_colours.assign(colours, 0.0f);
  layers->detail_colours.assign(colours, 0.0f);
  layers->detail_rain_colours.assign(colours, 0.0f);
  // Half a texture away from the first set, so that the two textures of a layer never line
  // up.
  layers->second_texture_coords = clouds.texture_coords;
  for (size_t i = 1; i < layers->second_texture_coords.size(); i += 2) layers->second_texture_coords[i] += 0.5f;
}

void free_cloud_dome_layers(cloud_dome_layers* layers) { *layers = cloud_dome_layers{}; }

void scroll_texture_coords(float* coords, int count, double shift) {
  if (count <= 0 || !std::isfinite(shift)) return;
  // Only the fraction moves anything on a repeating texture; a whole pause's worth added at
  // once would carry the set far from its period and wear its precision down.
  double step = std::fmod(shift, 1.0);
  if (coords[0] > 1.0f) step -= 1.0;
  const float move = static_cast<float>(step);
  for (int i = 0; i < count; ++i) coords[i * 2] += move;
}

void generate_star_field(uint32_t seed, float stars[STAR_COUNT][3]) {
  std::mt19937 generator(seed);
  // Values in [0, 2^31) made into -0.5 .. 0.5; a point is kept only inside the ball of radius
  // 0.5, so that the directions are even over the sphere rather than crowded to the cube's
  // corners.
  auto coordinate = [&generator] { return static_cast<double>(generator() >> 1) / 2147483648.0 - 0.5; };
  for (int i = 0; i < STAR_COUNT; ++i) {
    double x, y, z, length;
    do {
      x = coordinate();
      y = coordinate();
      z = coordinate();
      length = std::sqrt(x * x + y * y + z * z);
    } while (length > 0.5 || length == 0.0);
    const double scale = STAR_DISTANCE / length;
    stars[i][0] = static_cast<float>(x * scale);
    stars[i][1] = static_cast<float>(y * scale);
    stars[i][2] = static_cast<float>(z * scale);
  }
}

void dome_point_above(const sky_dome& dome, float dx, float dy, float out[3]) {
  const double c = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  if (dome.rim_depth <= 0.0f) {  // no dome built: the ground point itself
    out[0] = dx;
    out[1] = dy;
    out[2] = 0.0f;
    return;
  }
  if (c == 0.0) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = dome.height;
    return;
  }
  const double t = c / dome.rim_depth;
  const double s = dome.sphere_radius * t / std::sqrt(t * t + 1.0);
  out[0] = static_cast<float>(dx * s / c);
  out[1] = static_cast<float>(dy * s / c);
  out[2] = static_cast<float>(s / t + dome.height - dome.sphere_radius);
}
