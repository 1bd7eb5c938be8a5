// The sky of the demo data:
// - "skybox/skybox_defs.xml": clouds, sun, moons and stars shown, the two cloud textures below,
//   and for each of the 24 colour channels keys through the whole day (pre-dawn, sunrise,
//   morning, noon, afternoon, sunset, dusk, midnight); a "map" element gives the map where new
//   characters are designed a frozen morning without stars.
// - the textures: "textures/demo_clouds" and "textures/demo_clouds_detail" (the fair-weather
//   layers the definitions name), "textures/thick_clouds" and "textures/thick_clouds_detail"
//   (the bad-weather layers), "textures/moonmap" (the moons' surface) and
//   "textures/BrightSun" (the sun disc, drawn added to the sky).
// The day of the game has 360 minutes: the sun rises at 30, full day lasts from 60 to 179, it
// sets by 210, and night runs from 240 to the next dawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr int KEY_COUNT = 8;
constexpr std::array<int, KEY_COUNT> KEY_MINUTES = {0, 30, 60, 120, 180, 210, 240, 300};
// Which keys the sun colours warmly (sunrise and sunset), and which by day.
constexpr std::array<bool, KEY_COUNT> LOW_SUN = {false, true, false, false, false, true, false, false};
constexpr std::array<bool, KEY_COUNT> SUN_UP = {false, true, true, true, true, true, false, false};

struct rgba {
  float r, g, b, a = 1.0f;
};
using day_keys = std::array<rgba, KEY_COUNT>;

struct channel {
  std::string name;
  day_keys keys;
};

// The horizon ring up to the top of the sky: deep blue by day, orange at the horizon at
// sunrise and sunset, nearly black at night.
const day_keys SKY_RINGS[5] = {
    {{{.16f, .16f, .30f},
      {.90f, .55f, .35f},
      {.68f, .80f, .92f},
      {.70f, .83f, .95f},
      {.68f, .80f, .92f},
      {.92f, .50f, .28f},
      {.15f, .13f, .27f},
      {.03f, .04f, .10f}}},
    {{{.12f, .12f, .26f},
      {.70f, .48f, .42f},
      {.55f, .72f, .90f},
      {.55f, .74f, .93f},
      {.53f, .70f, .90f},
      {.70f, .42f, .35f},
      {.10f, .09f, .22f},
      {.02f, .03f, .09f}}},
    {{{.08f, .09f, .22f},
      {.45f, .40f, .50f},
      {.40f, .60f, .88f},
      {.40f, .62f, .90f},
      {.38f, .58f, .86f},
      {.45f, .35f, .45f},
      {.06f, .06f, .18f},
      {.015f, .02f, .07f}}},
    {{{.05f, .06f, .18f},
      {.28f, .32f, .52f},
      {.28f, .50f, .85f},
      {.28f, .52f, .88f},
      {.26f, .48f, .82f},
      {.28f, .28f, .48f},
      {.04f, .04f, .14f},
      {.01f, .015f, .06f}}},
    {{{.03f, .04f, .14f},
      {.18f, .26f, .50f},
      {.18f, .40f, .80f},
      {.16f, .40f, .84f},
      {.16f, .38f, .78f},
      {.18f, .22f, .45f},
      {.025f, .03f, .11f},
      {.008f, .01f, .05f}}},
};
const day_keys CLOUDS = {{{.35f, .35f, .45f},
                          {.95f, .75f, .65f},
                          {.97f, .97f, .99f},
                          {.98f, .98f, .98f},
                          {.95f, .95f, .97f},
                          {.95f, .65f, .50f},
                          {.25f, .24f, .32f},
                          {.12f, .12f, .18f}}};
const day_keys RAIN_CLOUDS = {{{.15f, .15f, .18f},
                               {.35f, .32f, .32f},
                               {.55f, .55f, .58f},
                               {.56f, .56f, .59f},
                               {.55f, .55f, .58f},
                               {.35f, .30f, .30f},
                               {.12f, .12f, .15f},
                               {.07f, .07f, .09f}}};
const day_keys FOG = {{{.14f, .14f, .24f, .012f},
                       {.80f, .55f, .40f, .010f},
                       {.66f, .74f, .82f, .006f},
                       {.68f, .76f, .84f, .006f},
                       {.66f, .74f, .82f, .006f},
                       {.80f, .50f, .32f, .010f},
                       {.12f, .11f, .22f, .014f},
                       {.03f, .04f, .09f, .016f}}};
const day_keys RAIN_FOG = {{{.10f, .10f, .12f, .035f},
                            {.35f, .33f, .34f, .030f},
                            {.50f, .50f, .53f, .030f},
                            {.52f, .52f, .55f, .030f},
                            {.50f, .50f, .53f, .030f},
                            {.35f, .32f, .32f, .030f},
                            {.08f, .08f, .10f, .040f},
                            {.06f, .06f, .08f, .040f}}};
const day_keys AMBIENT = {{{.14f, .14f, .20f},
                           {.30f, .26f, .26f},
                           {.34f, .34f, .34f},
                           {.36f, .36f, .36f},
                           {.34f, .34f, .34f},
                           {.30f, .25f, .24f},
                           {.14f, .14f, .20f},
                           {.10f, .10f, .16f}}};
const day_keys DIFFUSE = {{{.12f, .12f, .20f},
                           {.60f, .42f, .32f},
                           {.65f, .64f, .60f},
                           {.70f, .70f, .66f},
                           {.65f, .63f, .58f},
                           {.62f, .40f, .28f},
                           {.14f, .14f, .24f},
                           {.14f, .14f, .26f}}};
const day_keys RAIN_AMBIENT = {{{.10f, .10f, .13f},
                                {.18f, .18f, .20f},
                                {.25f, .25f, .27f},
                                {.26f, .26f, .28f},
                                {.25f, .25f, .27f},
                                {.18f, .17f, .18f},
                                {.10f, .10f, .13f},
                                {.09f, .09f, .12f}}};
const day_keys RAIN_DIFFUSE = {{{.06f, .06f, .10f},
                                {.20f, .18f, .18f},
                                {.30f, .30f, .32f},
                                {.32f, .32f, .34f},
                                {.30f, .30f, .32f},
                                {.20f, .17f, .16f},
                                {.06f, .06f, .10f},
                                {.05f, .05f, .09f}}};
// The sun disc, given on the 0-255 scale (the file takes both).
const day_keys SUN = {{{0, 0, 0},
                       {255, 140, 75},
                       {255, 230, 180},
                       {255, 248, 220},
                       {255, 230, 180},
                       {255, 128, 64},
                       {0, 0, 0},
                       {0, 0, 0}}};

// Towards the light: warmer at sunrise and sunset, a little whiter by day, unchanged at night.
day_keys sunny(const day_keys& keys) {
  day_keys out = keys;
  for (int i = 0; i < KEY_COUNT; ++i) {
    if (!SUN_UP[i]) continue;
    const rgba warm = LOW_SUN[i] ? rgba{1.0f, 0.72f, 0.42f} : rgba{1.0f, 0.97f, 0.9f};
    const float share = LOW_SUN[i] ? 0.4f : 0.2f;
    out[i].r += (warm.r - out[i].r) * share;
    out[i].g += (warm.g - out[i].g) * share;
    out[i].b += (warm.b - out[i].b) * share;
  }
  return out;
}

day_keys scaled(const day_keys& keys, float f) {
  day_keys out = keys;
  for (rgba& k : out) {
    k.r *= f;
    k.g *= f;
    k.b *= f;
  }
  return out;
}

std::vector<channel> channels() {
  std::vector<channel> all;
  for (int r = 0; r < 5; ++r) all.push_back({"sky" + std::to_string(r + 1), SKY_RINGS[r]});
  for (int r = 0; r < 5; ++r) all.push_back({"sky" + std::to_string(r + 1) + "_sunny", sunny(SKY_RINGS[r])});
  all.push_back({"clouds", CLOUDS});
  all.push_back({"clouds_sunny", sunny(CLOUDS)});
  all.push_back({"clouds_rainy", RAIN_CLOUDS});
  all.push_back({"clouds_detail", scaled(CLOUDS, 0.92f)});
  all.push_back({"clouds_detail_sunny", sunny(scaled(CLOUDS, 0.92f))});
  all.push_back({"clouds_detail_rainy", scaled(RAIN_CLOUDS, 0.9f)});
  all.push_back({"sun", SUN});
  all.push_back({"fog", FOG});
  all.push_back({"fog_sunny", FOG});
  all.push_back({"fog_rainy", RAIN_FOG});
  all.push_back({"light_ambient", AMBIENT});
  all.push_back({"light_diffuse", DIFFUSE});
  all.push_back({"light_ambient_rainy", RAIN_AMBIENT});
  all.push_back({"light_diffuse_rainy", RAIN_DIFFUSE});
  return all;
}

std::string number(float v) {
  char text[32];
  snprintf(text, sizeof(text), "%g", v);
  return text;
}

std::string channel_element(const channel& c) {
  std::string xml = "  <" + c.name + ">\n";
  for (int i = 0; i < KEY_COUNT; ++i) {
    const rgba& k = c.keys[i];
    xml += "    <color t=\"" + std::to_string(KEY_MINUTES[i]) + "\" r=\"" + number(k.r) + "\" g=\"" + number(k.g) +
           "\" b=\"" + number(k.b) + "\" a=\"" + number(k.a) + "\"/>\n";
  }
  return xml + "  </" + c.name + ">\n";
}

std::string skybox_defs() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- The demo sky: colour keys through the day for every channel (minute t, r g b a on a\n"
      "     0-1 or 0-255 scale; the fog's alpha is its density). -->\n"
      "<skybox>\n"
      "  <properties>\n"
      "    <clouds show=\"yes\" texture=\"textures/demo_clouds\" texture_detail=\"textures/demo_clouds_detail\"/>\n"
      "    <sun show=\"yes\"/>\n"
      "    <moons show=\"yes\"/>\n"
      "    <stars show=\"yes\"/>\n"
      "  </properties>\n";
  for (const channel& c : channels()) xml += channel_element(c);
  xml +=
      "  <!-- New characters are designed in the light of a bright morning. -->\n"
      "  <map name=\"newcharactermap.ovm\">\n"
      "    <properties>\n"
      "      <freeze_time>90</freeze_time>\n"
      "      <stars show=\"no\"/>\n"
      "    </properties>\n"
      "  </map>\n"
      "</skybox>\n";
  return xml;
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Fractal noise that tiles over the texture: octaves from the base frequency up.
double tiling_clouds(double x, double y, int base_frequency, int octaves, int seed) {
  double sum = 0, weight = 0, amplitude = 1;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * value_noise(x, y, base_frequency << o, seed + o, true);
    weight += amplitude;
    amplitude *= 0.5;
  }
  return sum / weight;
}

// White cloud texels whose alpha is the cloud's density: clear sky below `cover`, dense above
// it; the dense parts a little grey underneath.
void write_cloud_texture(const std::string& path, int size, int base_frequency, int seed, double cover, double softness,
                         int shade) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double n =
          tiling_clouds(static_cast<double>(x) / size, static_cast<double>(y) / size, base_frequency, 5, seed);
      const double density = smoothstep(cover - softness, cover + softness, n);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      const int grey = 255 - static_cast<int>(shade * density);
      p[0] = p[1] = static_cast<uint8_t>(grey);
      p[2] = static_cast<uint8_t>(std::min(255, grey + 6));
      p[3] = static_cast<uint8_t>(std::lround(255 * density));
    }
  write_dds(path, size, size, rgba);
}

// The moons' surface, wrapped around a sphere (u around, v from pole to pole): pale grey
// highlands, darker seas and a scatter of craters with bright rims.
void write_moon_map(const std::string& path) {
  constexpr int W = 256, H = 128;
  struct crater {
    double u, v, radius;
  };
  std::vector<crater> craters;
  for (int i = 0; i < 40; ++i)
    craters.push_back({value_noise(i * 0.37, 0.1, 16, 71), 0.15 + 0.7 * value_noise(0.3, i * 0.41, 16, 73),
                       0.01 + 0.03 * value_noise(i * 0.23, i * 0.11, 16, 79)});
  std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double u = static_cast<double>(x) / W, v = static_cast<double>(y) / H;
      const double sea = smoothstep(0.52, 0.6, tiling_clouds(u, v, 3, 3, 61));
      double level = 190 - 60 * sea + 20 * (value_noise(u, v, 32, 67, true) - 0.5);
      for (const crater& c : craters) {
        const double du = std::min(std::fabs(u - c.u), 1 - std::fabs(u - c.u)) * 2;  // u runs twice v's length
        const double d = std::sqrt(du * du + (v - c.v) * (v - c.v)) / c.radius;
        if (d < 0.8)
          level -= 35 * (1 - d / 0.8);
        else if (d < 1.0)
          level += 30 * (1 - (d - 0.8) / 0.2);
      }
      const uint8_t g = static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
      uint8_t* p = &rgba[(static_cast<size_t>(y) * W + x) * 4];
      p[0] = g;
      p[1] = g;
      p[2] = static_cast<uint8_t>(std::min(255, g + 8));
      p[3] = 255;
    }
  write_dds(path, W, H, rgba);
}

// The sun: a white-hot disc in a yellow glow that fades to black at the edge (the sky adds
// it to what lies behind).
void write_sun(const std::string& path) {
  constexpr int S = 64;
  std::vector<uint8_t> rgba(static_cast<size_t>(S) * S * 4);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const double dx = (x + 0.5) / S * 2 - 1, dy = (y + 0.5) / S * 2 - 1;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double disc = 1 - smoothstep(0.22, 0.3, r);
      const double glow = std::pow(std::max(0.0, 1 - r), 2.5) * 0.8;
      const double i = std::min(1.0, disc + glow);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * S + x) * 4];
      p[0] = static_cast<uint8_t>(std::lround(255 * i));
      p[1] = static_cast<uint8_t>(std::lround(255 * std::min(1.0, disc + glow * 0.85)));
      p[2] = static_cast<uint8_t>(std::lround(255 * std::min(1.0, disc + glow * 0.55)));
      p[3] = static_cast<uint8_t>(std::lround(255 * i));
    }
  write_dds(path, S, S, rgba);
}

}  // namespace

void write_sky(const std::string& data_dir) {
  write_text(data_dir, "skybox/skybox_defs.xml", skybox_defs());
  const std::string textures = data_dir + "/textures/";
  write_cloud_texture(textures + "demo_clouds.dds", 256, 4, 11, 0.55, 0.12, 50);
  write_cloud_texture(textures + "demo_clouds_detail.dds", 256, 8, 23, 0.6, 0.1, 30);
  write_cloud_texture(textures + "thick_clouds.dds", 256, 4, 37, 0.35, 0.2, 90);
  write_cloud_texture(textures + "thick_clouds_detail.dds", 256, 8, 43, 0.45, 0.15, 70);
  write_moon_map(textures + "moonmap.dds");
  write_sun(textures + "BrightSun.dds");
}

}  // namespace demo
