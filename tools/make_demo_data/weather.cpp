// The weather of the demo data:
// - "weather.xml": rain (kind 1) as thin blue-grey lines, snow (2) and hail (3) as sprites
//   with textures of their own, sand (4) and dust (5) as a warm haze of lines, lava (6) as red
//   sprites, and two lightning bolts that share one texture;
// - "textures/weather_snow.dds" (a soft white flake), "textures/weather_hail.dds" (a hard icy
//   pellet) and "textures/weather_lightning.dds" (two forked bolts side by side, drawn here
//   as random walks from the top to the bottom of their halves, glowing white on black).
// The rain and thunder sounds are in the sound configuration (sounds.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

// A round sprite: alpha falls from the centre to the edge over `hardness` (1 hard, 0 soft).
void write_round_sprite(const std::string& path, int size, uint8_t r, uint8_t g, uint8_t b, double hardness) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double edge = std::clamp((1.0 - d) / std::max(0.05, 1.0 - hardness), 0.0, 1.0);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = static_cast<uint8_t>(std::lround(255 * edge));
    }
  write_dds(path, size, size, rgba);
}

// Two bolts, one in each half of the texture: a path from the top to the bottom that jags
// sideways, with a branch, drawn as a glow that is white in its core.
void write_lightning(const std::string& path) {
  constexpr int W = 128, H = 256;
  std::vector<float> light(static_cast<size_t>(W) * H, 0.0f);
  auto glow_at = [&](double cx, double cy, double width) {
    for (int y = std::max(0, static_cast<int>(cy - 6)); y < std::min(H, static_cast<int>(cy + 7)); ++y)
      for (int x = std::max(0, static_cast<int>(cx - 6)); x < std::min(W, static_cast<int>(cx + 7)); ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        float& v = light[static_cast<size_t>(y) * W + x];
        v = std::max(v, static_cast<float>(std::exp(-d * d / (width * width))));
      }
  };
  // A jagged path from y0 to y1 inside [left, left + half) of the texture, glowing with the
  // given width (none for 0); where it ends across.
  auto bolt = [&](double x, double y0, double y1, double left, double half, int seed, double width) {
    for (double y = y0; y < y1; y += 1.0) {
      x += (value_noise(y * 0.05, seed, 16, seed) - 0.5) * 3.0;
      x = std::clamp(x, left + half * 0.2, left + half * 0.8);
      if (width > 0.0) glow_at(x, y, width);
    }
    return x;
  };
  for (int b = 0; b < 2; ++b) {
    const double half = W / 2.0, left = b * half;
    const int seed = 5 + 7 * b;
    // The trunk, then a thinner branch from a third of the way down.
    const double x0 = left + half * 0.5;
    bolt(x0, 0, H, left, half, seed, 1.6);
    const double branch_x = bolt(x0, 0, H / 3.0, left, half, seed, 0.0);
    bolt(branch_x, H / 3.0, H * 0.7, left, half, seed + 100, 1.0);
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
  for (size_t i = 0; i < light.size(); ++i) {
    const double v = light[i];
    rgba[i * 4 + 0] = static_cast<uint8_t>(std::lround(255 * std::min(1.0, v * 1.2)));
    rgba[i * 4 + 1] = static_cast<uint8_t>(std::lround(255 * std::min(1.0, v * 1.1)));
    rgba[i * 4 + 2] = static_cast<uint8_t>(std::lround(255 * v));
    rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(255 * v));
  }
  write_dds(path, W, H, rgba);
}

const char* const WEATHER_XML =
    "<?xml version=\"1.0\"?>\n"
    "<!-- The demo world's weather: how each kind falls and looks, and the lightning bolts. -->\n"
    "<weather>\n"
    "  <effect id=\"1\">\n"
    "    <sprites>no</sprites>\n"
    "    <density>0.5</density>\n"
    "    <color r=\"150\" g=\"160\" b=\"190\" a=\"140\"/>\n"
    "    <size>1.5</size>\n"
    "    <speed>12</speed>\n"
    "    <wind_effect>0.02</wind_effect>\n"
    "  </effect>\n"
    "  <effect id=\"2\">\n"
    "    <sprites>yes</sprites>\n"
    "    <density>0.3</density>\n"
    "    <color r=\"255\" g=\"255\" b=\"255\" a=\"230\"/>\n"
    "    <size>0.12</size>\n"
    "    <speed>1.5</speed>\n"
    "    <wind_effect>0.05</wind_effect>\n"
    "    <texture>./textures/weather_snow.dds</texture>\n"
    "  </effect>\n"
    "  <effect id=\"3\">\n"
    "    <sprites>true</sprites>\n"
    "    <density>0.4</density>\n"
    "    <color r=\"220\" g=\"235\" b=\"255\" a=\"255\"/>\n"
    "    <size>0.05</size>\n"
    "    <speed>9</speed>\n"
    "    <wind_effect>0.01</wind_effect>\n"
    "    <texture>./textures/weather_hail.dds</texture>\n"
    "  </effect>\n"
    "  <effect id=\"4\">\n"
    "    <sprites>0</sprites>\n"
    "    <density>0.4</density>\n"
    "    <color r=\"200\" g=\"170\" b=\"110\" a=\"120\"/>\n"
    "    <size>1</size>\n"
    "    <speed>3</speed>\n"
    "    <wind_effect>0.2</wind_effect>\n"
    "  </effect>\n"
    "  <effect id=\"5\">\n"
    "    <sprites>0</sprites>\n"
    "    <density>0.3</density>\n"
    "    <color r=\"160\" g=\"150\" b=\"130\" a=\"100\"/>\n"
    "    <size>1</size>\n"
    "    <speed>2</speed>\n"
    "    <wind_effect>0.3</wind_effect>\n"
    "  </effect>\n"
    "  <effect id=\"6\">\n"
    "    <sprites>1</sprites>\n"
    "    <density>0.2</density>\n"
    "    <color r=\"255\" g=\"90\" b=\"30\" a=\"220\"/>\n"
    "    <size>0.04</size>\n"
    "    <speed>4</speed>\n"
    "    <wind_effect>0.05</wind_effect>\n"
    "    <texture>./textures/weather_hail.dds</texture>\n"
    "  </effect>\n"
    "  <lightning texture=\"./textures/weather_lightning.dds\" x1=\"0\" y1=\"0\" x2=\"0.5\" y2=\"1\"/>\n"
    "  <lightning texture=\"./textures/weather_lightning.dds\" x1=\"0.5\" y1=\"0\" x2=\"1\" y2=\"1\"/>\n"
    "</weather>\n";

}  // namespace

void write_weather(const std::string& data_dir) {
  write_text(data_dir, "weather.xml", WEATHER_XML);
  const std::string textures = data_dir + "/textures/";
  write_round_sprite(textures + "weather_snow.dds", 32, 255, 255, 255, 0.2);
  write_round_sprite(textures + "weather_hail.dds", 16, 230, 240, 255, 0.8);
  write_lightning(textures + "weather_lightning.dds");
}

}  // namespace demo
