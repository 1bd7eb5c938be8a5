#include "render/sky_colours.h"

#include <cstring>

#include "render/camera.h"
#include "render/lights.h"
#include "render/sky.h"
#include "world/weather.h"

namespace {

// How the sun and the moons brighten one layer: the sunny colour takes over from normals at
// the sun threshold (cosine to the light) on; a moon's glow covers the normals whose cosine
// to it is above its threshold, scaled by its factor.
struct moon_glow {
  float threshold;
  float factor;
};
struct layer_lighting {
  float sun_threshold;
  bool has_moon_glow;
  moon_glow moons[2];
};
constexpr layer_lighting MAIN_CLOUDS = {-0.3f, true, {{0.92f, 0.3f}, {0.98f, 0.2f}}};
constexpr layer_lighting DETAIL_CLOUDS = {-0.3f, false, {{0.0f, 0.0f}, {0.0f, 0.0f}}};
constexpr layer_lighting SKY_DOME = {-0.3f, true, {{0.92f, 0.15f}, {0.98f, 0.1f}}};

constexpr float MOON_BASE_COLOURS[2][3] = {{0.9f, 0.9f, 0.9f}, {0.9f, 0.8f, 0.7f}};
constexpr float LIGHTNING_COLOUR[3] = {0.9f, 0.85f, 1.0f};
// The sky dome's rings 0-3 take sky1-sky4; every ring above and the top take sky5.
constexpr int OWN_COLOUR_RINGS = 4;
// The two lowest rings of the cloud dome stay clear, so that the clouds fade out towards the
// horizon.
constexpr int CLEAR_CLOUD_RINGS = 2;

double dot(const float a[3], const float b[3]) {
  return static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] + static_cast<double>(a[2]) * b[2];
}

// One build's shared values.
struct moment {
  const outdoor_sky_inputs& in;
  double q;          // second / 60
  float weather;     // W
  float star_alpha;  // A
  float tint[3];     // (1 - W) + W * weather colour, per component
};

// T(X): the table between this minute and the next.
void table_colour(const moment& m, int table, float out[4]) {
  const float* a = sky_colour_tables[table][m.in.minute];
  const float* b = sky_colour_tables[table][(m.in.minute + 1) % SKY_DAY_MINUTES];
  const float q = static_cast<float>(m.q);
  for (int k = 0; k < 4; ++k) out[k] = static_cast<float>(a[k] * (1.0 - q) + b[k] * q);
}

// T(fair) * (1 - W) + T(rainy) * W.
void weathered_colour(const moment& m, int fair, int rainy, float out[4]) {
  float f[4], r[4];
  table_colour(m, fair, f);
  table_colour(m, rainy, r);
  for (int k = 0; k < 4; ++k) out[k] = f[k] * (1.0f - m.weather) + r[k] * m.weather;
}

// A layer's normal and sunny colours of the moment.
struct layer_colours {
  float normal[4];  // B
  float sunny[4];   // Y
};

// Shades one vertex: c without the moons' glow, g the glow to add.
void shade_vertex(const moment& m, const layer_lighting& lighting, const layer_colours& colours, const sky_dome& dome,
                  int vertex, float c[3], float g[3]) {
  const float* n = &dome.normals[static_cast<size_t>(vertex) * 3];
  double h = 0.0;
  if (m.in.sun_shown) {
    const double d = dot(n, m.in.sun_position);
    if (d > lighting.sun_threshold) h = (d - lighting.sun_threshold) / (1.0 - lighting.sun_threshold);
  }
  for (int k = 0; k < 3; ++k)
    c[k] = static_cast<float>(colours.normal[k] * (1.0 - h) + colours.sunny[k] * h) * m.tint[k];

  if (m.in.flash_active && m.in.glow_at) {
    // The ground point under the vertex, by the dome's texture projection.
    const float* uv = &dome.texture_coords[static_cast<size_t>(vertex) * 2];
    const float* top = &dome.texture_coords[static_cast<size_t>(dome.vertex_count - 1) * 2];
    const float f = m.in.glow_at(m.in.ground_x + (uv[0] - top[0]) * dome.texture_extent,
                                 m.in.ground_y + (uv[1] - top[1]) * dome.texture_extent);
    for (int k = 0; k < 3; ++k) c[k] = c[k] * (1.0f - f) + LIGHTNING_COLOUR[k] * f;
  }

  g[0] = g[1] = g[2] = 0.0f;
  if (!lighting.has_moon_glow || !m.in.moons_shown) return;
  for (int i = 0; i < 2; ++i) {
    const float* direction = m.in.moon_directions[i];
    const moon_glow& glow = lighting.moons[i];
    const double facing = dot(n, direction);
    if (facing <= glow.threshold) continue;
    const double e = (facing - glow.threshold) / (1.0 - glow.threshold);
    // A moon is lit from the sun's side: it glows most when it stands opposite the light.
    const double lit = 0.5 - 0.5 * dot(direction, m.in.sun_position);
    const double strength = e * lit * glow.factor * m.star_alpha;
    for (int k = 0; k < 3; ++k) g[k] += static_cast<float>(MOON_BASE_COLOURS[i][k] * strength);
  }
}

// A cloud layer over the cloud dome: shown (with glow) and rain colours of every vertex.
void shade_cloud_layer(const moment& m, const layer_lighting& lighting, const layer_colours& colours,
                       const sky_dome& clouds, float* shown, float* rain) {
  const int clear = CLEAR_CLOUD_RINGS * clouds.slices;
  for (int v = 0; v < clouds.vertex_count; ++v) {
    float c[3], g[3];
    shade_vertex(m, lighting, colours, clouds, v, c, g);
    float* s = shown + static_cast<size_t>(v) * 4;
    float* r = rain + static_cast<size_t>(v) * 4;
    for (int k = 0; k < 3; ++k) {
      s[k] = c[k] + g[k];
      r[k] = c[k];
    }
    s[3] = v < clear ? 0.0f : 1.0f;
    r[3] = v < clear ? 0.0f : m.weather;
  }
}

bool sized_for(const sky_dome& dome, const std::vector<float>& colours) {
  return dome.vertex_count > 0 && colours.size() >= static_cast<size_t>(dome.vertex_count) * 4 &&
         dome.normals.size() >= static_cast<size_t>(dome.vertex_count) * 3;
}

}  // namespace

float daylight_factor(int gradient_index) {
  const int k = gradient_index < 60 ? gradient_index : 119 - gradient_index;
  return 1.0f - static_cast<float>(k) / 59.0f;
}

outdoor_sky_inputs current_outdoor_sky_inputs() {
  outdoor_sky_inputs in{};
  in.minute = ((light_minute % SKY_DAY_MINUTES) + SKY_DAY_MINUTES) % SKY_DAY_MINUTES;
  in.second = light_second;
  in.gradient_index = sky_gradient_index;
  in.weather_density = current_weather_fog_density();
  std::memcpy(in.weather_colour, weather_colour, sizeof(in.weather_colour));
  std::memcpy(in.sun_position, sun_position, sizeof(in.sun_position));
  std::memcpy(in.moon_directions, moon_directions, sizeof(in.moon_directions));
  in.sun_shown = sky_sun_shown();
  in.moons_shown = sky_moons_shown();
  in.flash_active = lightning_active() != 0;
  in.glow_at = lightning_glow_at;
  in.ground_x = -camera_x;
  in.ground_y = -camera_y;
  return in;
}

void build_outdoor_sky_colours(const outdoor_sky_inputs& in, sky_dome* sky, sky_dome* clouds,
                               cloud_dome_layers* layers) {
  if (in.minute < 0 || in.minute >= SKY_DAY_MINUTES) return;
  const float w = in.weather_density;
  const float daylight = daylight_factor(in.gradient_index);
  moment m{in, in.second / 60.0, w, (1.0f - daylight) * (1.0f - w), {}};
  for (int k = 0; k < 3; ++k) m.tint[k] = (1.0f - w) + w * in.weather_colour[k];

  star_alpha = m.star_alpha;
  float sun[4];
  table_colour(m, SKY_TABLE_SUN, sun);
  for (int k = 0; k < 4; ++k) sun_disc_colour[k] = sun[k] * (1.0f - w);
  weathered_colour(m, SKY_TABLE_LIGHT_AMBIENT, SKY_TABLE_LIGHT_AMBIENT_RAINY, current_light_ambient);
  weathered_colour(m, SKY_TABLE_LIGHT_DIFFUSE, SKY_TABLE_LIGHT_DIFFUSE_RAINY, current_light_diffuse);
  sky_weather_factor = w;

  float fog[4], fair_fog[4];
  weathered_colour(m, SKY_TABLE_FOG, SKY_TABLE_FOG_RAINY, fog);
  if (w > 0.0f) {
    table_colour(m, SKY_TABLE_FOG, fair_fog);
    for (int k = 0; k < 3; ++k) fog[k] *= m.tint[k];
    sky_fog_density = fair_fog[3] * (1.0f - w) + fog[3] * w;
  } else {
    sky_fog_density = fog[3];
  }
  std::memcpy(sky_fog_colour, fog, sizeof(fog));
  sky_fog_colour[3] = 1.0f;

  if (sized_for(*clouds, clouds->colours) && sized_for(*clouds, layers->rain_colours) &&
      sized_for(*clouds, layers->detail_colours) && sized_for(*clouds, layers->detail_rain_colours)) {
    layer_colours main, detail;
    weathered_colour(m, SKY_TABLE_CLOUDS, SKY_TABLE_CLOUDS_RAINY, main.normal);
    weathered_colour(m, SKY_TABLE_CLOUDS_SUNNY, SKY_TABLE_CLOUDS_RAINY, main.sunny);
    shade_cloud_layer(m, MAIN_CLOUDS, main, *clouds, clouds->colours.data(), layers->rain_colours.data());
    weathered_colour(m, SKY_TABLE_CLOUDS_DETAIL, SKY_TABLE_CLOUDS_DETAIL_RAINY, detail.normal);
    weathered_colour(m, SKY_TABLE_CLOUDS_DETAIL_SUNNY, SKY_TABLE_CLOUDS_DETAIL_RAINY, detail.sunny);
    shade_cloud_layer(m, DETAIL_CLOUDS, detail, *clouds, layers->detail_colours.data(),
                      layers->detail_rain_colours.data());
  }

  layer_colours rings[OWN_COLOUR_RINGS + 1];
  for (int r = 0; r <= OWN_COLOUR_RINGS; ++r) {
    weathered_colour(m, SKY_TABLE_SKY1 + r, SKY_TABLE_FOG_RAINY, rings[r].normal);
    weathered_colour(m, SKY_TABLE_SKY1_SUNNY + r, SKY_TABLE_FOG_RAINY, rings[r].sunny);
  }
  if (sized_for(*sky, sky->colours)) {
    for (int v = 0; v < sky->vertex_count; ++v) {
      const int ring = v / sky->slices;
      float c[3], g[3];
      shade_vertex(m, SKY_DOME, rings[ring < OWN_COLOUR_RINGS ? ring : OWN_COLOUR_RINGS], *sky, v, c, g);
      float* out = &sky->colours[static_cast<size_t>(v) * 4];
      for (int k = 0; k < 3; ++k) out[k] = c[k] + g[k];
      out[3] = 1.0f;
    }
  }
  std::memcpy(sky_colour, rings[OWN_COLOUR_RINGS].sunny, sizeof(sky_colour));

  // The glows above used the moons' base colours; the moons themselves dim by day and in bad
  // weather.
  const float moon_light = (0.5f + 0.5f * m.star_alpha) * (1.0f - w);
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k) moon_colours[i][k] = MOON_BASE_COLOURS[i][k] * moon_light;
}

void build_outdoor_sky_colours() {
  if (!sky_resources_ready()) return;
  build_outdoor_sky_colours(current_outdoor_sky_inputs(), &sky_colour_dome, &cloud_dome, &cloud_layers);
}
