// The map codes: unpacking, and the effect each kind of code makes through its creation call.
// A code is trusted for nothing: any byte is a parameter, a vertex count above 19 is cut to
// 19, and a kind without a call makes nothing. Main thread only.
#include "eye_candy/map_codes.h"

#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"

namespace {
constexpr int GROUPS = EC_MAP_CODE_LENGTH / 4;
constexpr int FIRST_CHARACTER = 32;  // space carries 0
// Offsets into the unpacked block.
constexpr int KIND = 0;
constexpr int VERTEX_COUNT = 1;
constexpr int VERTICES = 2;
constexpr int HUE = 41;
constexpr int SATURATION = 42;
constexpr int FIRST_PARAMETER = 43;
constexpr int SECOND_PARAMETER = 45;
constexpr int FOUNTAIN_BASE = 47;
constexpr float TWO_PI = 6.2831855f;
constexpr float PER_BYTE = 0.00390625f;  // 1 / 256


// The prevailing wind of every wind code, world units a second.
constexpr float CODE_WIND[3] = {1.0f, 0.0f, 0.0f};

float fixed_8_8(const uint8_t* b) { return static_cast<float>(b[0] + b[1] / 256.0); }

bool bounded_kind(int kind) {
  return kind == EC_CODE_CLOUD || kind == EC_CODE_FIREFLIES || kind == EC_CODE_WIND_0 || kind == EC_CODE_WIND_1;
}
}  // namespace

void ec_unpack_map_code(const char* text, uint8_t out[EC_MAP_CODE_BYTES]) {
  for (int g = 0; g < GROUPS; ++g) {
    // Signed, so that a character below space shifts arithmetically as the format has it.
    const int p = static_cast<unsigned char>(text[4 * g]) - FIRST_CHARACTER;
    const int q = static_cast<unsigned char>(text[4 * g + 1]) - FIRST_CHARACTER;
    const int r = static_cast<unsigned char>(text[4 * g + 2]) - FIRST_CHARACTER;
    const int s = static_cast<unsigned char>(text[4 * g + 3]) - FIRST_CHARACTER;
    // Multiplying instead of shifting a negative number left: the same low bits, defined.
    out[3 * g] = static_cast<uint8_t>(p | (q * 64));
    out[3 * g + 1] = static_cast<uint8_t>((q >> 2) | (r * 16));
    out[3 * g + 2] = static_cast<uint8_t>((r >> 4) | (s * 4));
  }
}

ec_map_code ec_read_map_code(const char* text) {
  ec_map_code c{};
  ec_unpack_map_code(text, c.bytes);
  const uint8_t* b = c.bytes;
  c.kind = b[KIND];
  c.vertex_count = b[VERTEX_COUNT] < EC_MAP_CODE_MAX_VERTICES ? b[VERTEX_COUNT] : EC_MAP_CODE_MAX_VERTICES;
  for (int i = 0; i < c.vertex_count; ++i) {
    c.angle[i] = static_cast<float>(b[VERTICES + 2 * i]) * TWO_PI * PER_BYTE;
    c.radius[i] = static_cast<float>(b[VERTICES + 2 * i + 1]);
  }
  c.hue = static_cast<float>(b[HUE] / 256.0);
  c.saturation = static_cast<float>(b[SATURATION] / 16.0);
  c.p1 = fixed_8_8(b + FIRST_PARAMETER);
  c.p2 = fixed_8_8(b + SECOND_PARAMETER);
  c.elevation = static_cast<float>(b[SECOND_PARAMETER] * 8.0 + b[SECOND_PARAMETER + 1] / 32.0);
  c.base = b[FOUNTAIN_BASE];
  return c;
}

ec_effect_handle* ec_add_map_code_effect(const char* code, int level_of_detail, float x, float y, float z) {
  if (!code) return nullptr;
  const ec_map_code c = ec_read_map_code(code);
  if (c.vertex_count == 0 && bounded_kind(c.kind)) {
    // An area effect without an area would fill nothing and ask its empty bounds every step.
    LOG_ERROR("The map effect code of kind %d at (%g, %g, %g) has no vertex for its area; no effect is made", c.kind,
              static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
    return nullptr;
  }
  ec_polygon_bounds bounds = ec_new_polygon_bounds();
  for (int i = 0; i < c.vertex_count; ++i) ec_bounds_add_vertex(bounds, c.angle[i], c.radius[i]);

  const int lod = level_of_detail;
  ec_effect_handle* h = nullptr;
  switch (c.kind) {
    case EC_CODE_CAMPFIRE: h = ec_add_campfire_effect(lod, x, y, z, c.hue, c.saturation, c.p1); break;
    case EC_CODE_CLOUD: h = ec_add_cloud_effect(bounds, lod, x, y, z, c.hue, c.saturation, c.p1); break;
    case EC_CODE_FIREFLIES: h = ec_add_fireflies_effect(bounds, x, y, z, c.hue, c.saturation, c.p1, c.p2); break;
    case EC_CODE_FOUNTAIN:
      h = ec_add_fountain_effect(c.base, lod, x, y, z, c.hue, c.saturation, c.elevation, c.p1);
      break;
    case EC_CODE_LAMP: h = ec_add_lamp_effect(lod, x, y, z, c.hue, c.saturation, c.p1); break;
    case EC_CODE_ONGOING_0: h = ec_add_ongoing_effect_kind0(lod, x, y, z, c.hue, c.saturation, c.p1); break;
    case EC_CODE_ONGOING_1: h = ec_add_ongoing_effect_kind1(lod, x, y, z, c.hue, c.saturation, c.p1); break;
    case EC_CODE_ONGOING_2: h = ec_add_ongoing_effect_kind2(lod, x, y, z, c.hue, c.saturation, c.p1); break;
    case EC_CODE_ONGOING_3: h = ec_add_ongoing_effect_kind3(lod, x, y, z, c.hue, c.saturation, c.p1); break;
    case EC_CODE_SMOKE: h = ec_add_smoke_effect(lod, x, y, z, c.hue, c.saturation, c.p1); break;
    case EC_CODE_TELEPORTER: h = ec_add_teleporter_effect(lod, x, y, z, c.hue, c.saturation, c.p1); break;
    case EC_CODE_WIND_0:
      h = ec_add_wind_effect_kind0(bounds, x, y, z, c.hue, c.saturation, c.p2, c.p1, CODE_WIND[0], CODE_WIND[1],
                                   CODE_WIND[2]);
      break;
    case EC_CODE_WIND_1:
      h = ec_add_wind_effect_kind1(bounds, x, y, z, c.hue, c.saturation, c.p2, c.p1, CODE_WIND[0], CODE_WIND[1],
                                   CODE_WIND[2]);
      break;
    case EC_CODE_CANDLE: h = ec_add_candle_effect(lod, x, y, z, c.hue, c.saturation, c.p1); break;
    default: break;  // 13 to 15 and above 16: no effect of their own
  }
  // The bounded calls keep a copy in their handle.
  ec_free_polygon_bounds(bounds);
  return h;
}
