// The "ec://" map codes: the unpacking of the 72 characters, the fields read from the block,
// and the effect each kind makes through its creation call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <string>

#include "effect_fixture.h"
#include "eye_candy/effect_cloud.h"
#include "eye_candy/effect_firefly.h"
#include "eye_candy/effect_fountain.h"
#include "eye_candy/effect_ongoing.h"
#include "eye_candy/effect_wind.h"
#include "eye_candy/map_codes.h"
#include "make_demo_data/effect_codes.h"

namespace {

// The 72 characters of a block: each three bytes as a 24-bit little-endian number in four
// 6-bit characters from space.
std::string pack(const uint8_t (&block)[EC_MAP_CODE_BYTES]) {
  // Each group of three bytes becomes four characters, lowest six bits first. Bytes 64, 0, 0 give
  // the number 64, whose 6-bit parts are 0, 1, 0, 0, so the text is a space, an exclamation mark
  // and two spaces.
  std::string text;
  for (int g = 0; g < EC_MAP_CODE_BYTES / 3; ++g) {
    const uint32_t v = block[3 * g] | block[3 * g + 1] << 8 | block[3 * g + 2] << 16;
    // The largest 6-bit value, 63, lands on the underscore (32 + 63 = 95), so packed text holds
    // only characters from space to underscore and never a NUL.
    for (int i = 0; i < 4; ++i) text += static_cast<char>(' ' + ((v >> (6 * i)) & 63));
  }
  return text;
}

// A block starts all zero, so a test sets only the bytes it is about and the other fields read as
// zero.
struct code_block {
  uint8_t b[EC_MAP_CODE_BYTES] = {};
  code_block(int kind, int vertices = 0) {
    b[0] = static_cast<uint8_t>(kind);
    b[1] = static_cast<uint8_t>(vertices);
    // The count byte keeps the number asked for while the writing stops at the last vertex slot. A
    // block made with 25 therefore says 25, and the reader has to cut it down itself.
    for (int i = 0; i < vertices && i < EC_MAP_CODE_MAX_VERTICES; ++i) {
      // The angle byte counts 256ths of a turn. Vertex 18 gets 18 * 13 = 234, which still fits a
      // byte, so no angle wraps and they keep rising.
      b[2 + 2 * i] = static_cast<uint8_t>(i * 13);
      b[3 + 2 * i] = 20;
    }
  }
  std::string text() const { return pack(b); }
};

// The bytes are what the group must unpack to. For the character 0x1f the 6-bit value is 31 - 32 =
// -1: in second place, shifted left by 6, its low 8 bits are 192, and shifted right by 2 it stays
// -1, which is 255.
struct UnpackCase {
  const char* group;
  uint8_t bytes[3];
};

class MapCodeUnpack : public testing::TestWithParam<UnpackCase> {};

TEST_P(MapCodeUnpack, FourCharactersGiveThreeBytes) {
  const UnpackCase c = GetParam();
  std::string text(EC_MAP_CODE_LENGTH, ' ');
  // Characters 8 to 11 unpack to bytes 6 to 8. A group in the middle has neighbours on both sides,
  // so bits that spill over show up as a byte that is not zero.
  text.replace(8, 4, c.group);  // the third group
  uint8_t out[EC_MAP_CODE_BYTES];
  ec_unpack_map_code(text.data(), out);
  for (int i = 0; i < EC_MAP_CODE_BYTES; ++i) {
    const uint8_t expected = i >= 6 && i < 9 ? c.bytes[i - 6] : 0;
    EXPECT_EQ(out[i], expected) << "byte " << i;
  }
}

// Characters below space shift arithmetically and keep the low 8 bits.
INSTANTIATE_TEST_SUITE_P(Groups, MapCodeUnpack,
                         testing::Values(UnpackCase{"    ", {0, 0, 0}}, UnpackCase{"!   ", {1, 0, 0}},
                                         UnpackCase{"____", {255, 255, 255}}, UnpackCase{" !  ", {64, 0, 0}},
                                         UnpackCase{"\x1f   ", {255, 0, 0}}, UnpackCase{" \x1f  ", {192, 255, 0}},
                                         UnpackCase{"  \x1f ", {0, 240, 255}},
                                         UnpackCase{"\x7f\x7f\x7f\x7f", {223, 247, 125}}));

TEST(MapCodeRead, PacksBackToTheSameBlock) {
  uint8_t block[EC_MAP_CODE_BYTES];
  // The factor 37 is odd, so the values repeat only after 256 steps and no two bytes of the block
  // are alike. A swapped or shifted byte cannot go unnoticed.
  for (int i = 0; i < EC_MAP_CODE_BYTES; ++i) block[i] = static_cast<uint8_t>(i * 37 + 11);
  uint8_t out[EC_MAP_CODE_BYTES];
  ec_unpack_map_code(pack(block).data(), out);
  EXPECT_EQ(memcmp(block, out, sizeof out), 0);
}

TEST(MapCodeRead, AllSeventyTwoBytesAreReadNulsIncluded) {
  code_block c(4);
  c.b[EC_MAP_CODE_BYTES - 1] = 200;  // in the last group
  std::string text = c.text();
  // Character 5 belongs to the second group, bytes 3 to 5, so the NUL disturbs neither the kind in
  // byte 0 nor the last byte checked below.
  text[5] = '\0';  // a NUL early on does not end the code
  const ec_map_code code = ec_read_map_code(text.data());
  EXPECT_EQ(code.bytes[EC_MAP_CODE_BYTES - 1], 200);
  EXPECT_EQ(code.kind, 4);
}

TEST(MapCodeRead, FieldsOfTheBlock) {
  code_block c(3, 25);
  // Hue counts in 256ths, 128 giving 0.5, and saturation in sixteenths, 16 giving 1.
  c.b[41] = 128;
  c.b[42] = 16;
  // P1 is a whole byte and a byte of 256ths: 1 + 128 / 256 = 1.5.
  c.b[43] = 1;
  c.b[44] = 128;
  // These two bytes are read in two ways. As P2 they are 2 + 16 / 256 = 2.0625, as elevation (2 *
  // 256 + 16) / 32 = 16.5.
  c.b[45] = 2;
  c.b[46] = 16;
  c.b[47] = 1;
  // Slot 18 sits in bytes 38 and 39, just before the hue byte, and this replaces what the
  // constructor wrote there. The radius is the byte unscaled.
  c.b[2 + 2 * 18] = 64;  // the last vertex used: a quarter turn
  c.b[3 + 2 * 18] = 255;
  const ec_map_code code = ec_read_map_code(c.text().data());
  EXPECT_EQ(code.kind, 3);
  EXPECT_EQ(code.vertex_count, 19) << "a count of 25 uses 19 vertices";
  EXPECT_FLOAT_EQ(code.angle[18], 6.2831855f * 64 * 0.00390625f);
  EXPECT_FLOAT_EQ(code.radius[18], 255.0f);
  EXPECT_FLOAT_EQ(code.hue, 0.5f);
  EXPECT_FLOAT_EQ(code.saturation, 1.0f);
  EXPECT_FLOAT_EQ(code.p1, 1.5f);
  EXPECT_FLOAT_EQ(code.p2, 2.0625f);
  EXPECT_FLOAT_EQ(code.elevation, 16.5f);
  EXPECT_EQ(code.base, 1);
}

TEST(MapCodeRead, SeventyTwoSpacesAreAllZero) {
  const std::string spaces(EC_MAP_CODE_LENGTH, ' ');
  const ec_map_code code = ec_read_map_code(spaces.data());
  for (uint8_t b : code.bytes) EXPECT_EQ(b, 0);
  EXPECT_EQ(code.kind, 0);
  EXPECT_EQ(code.vertex_count, 0);
  EXPECT_EQ(code.hue, 0.0f);
  EXPECT_EQ(code.saturation, 0.0f);
  EXPECT_EQ(code.p1, 0.0f);
}

class MapCodeEffect : public ec_test::EffectKindTest {
 protected:
  void TearDown() override {
    // The effects end while the base fixture's state still stands, so this goes before the base
    // TearDown.
    wind_down_effects();
    EffectKindTest::TearDown();
  }
  ec_effect_handle* make(const code_block& c, int level_of_detail = 10) {
    const std::string text = c.text();
    // The point is in map axes. The engine has height as y and map y negated as z, so (10, 20, 1)
    // becomes (10, 1, -20).
    return ec_add_map_code_effect(text.data(), level_of_detail, 10.0f, 20.0f, 1.0f);
  }
};

TEST_F(MapCodeEffect, SeventyTwoSpacesMakeAnEmptyCampfireThatRunsTenSeconds) {
  const std::string spaces(EC_MAP_CODE_LENGTH, ' ');
  ec_effect_handle* h = ec_add_map_code_effect(spaces.data(), 10, 0.0f, 0.0f, 0.0f);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->effect->kind(), ec::EC_CAMPFIRE);
  // The newest request is the campfire's own, as the call has just added it.
  const ec_point_effect_request r = ec_point_effect_at(ec_point_effect_count() - 1);
  EXPECT_EQ(r.hue, 0.0f);
  EXPECT_EQ(r.saturation, 0.0f);
  EXPECT_EQ(r.scale, 0.0f);
  EXPECT_TRUE(h->bounds.elements.empty());
  ec_manager.time_diff = 25000;
  // 400 steps of 25000 microseconds make the 10 seconds. The clock and the manager's step length
  // are both moved by hand and must agree.
  for (int i = 0; i < 400; ++i) {  // 10 s of steps
    now += 25000;
    ec_manager.advance();
  }
  EXPECT_FALSE(h->dead);
}

// An ongoing type of -1 means the effect is not an ongoing one and the type is not checked.
struct KindCase {
  int code_kind;
  int effect_kind;  // -1: none
  int ongoing_type;
};

class MapCodeKinds : public MapCodeEffect, public testing::WithParamInterface<KindCase> {};

TEST_P(MapCodeKinds, EachKindMakesItsEffect) {
  const KindCase k = GetParam();
  // Every kind gets three vertices, though only the area kinds use them. The others must come out
  // without bounds.
  code_block c(k.code_kind, 3);
  c.b[41] = 64;
  c.b[42] = 8;
  c.b[43] = 0;
  c.b[44] = 128;  // P1 0.5: a light density for the area kinds
  c.b[45] = 1;
  // The count of handles from before shows that a refused code leaves none behind.
  const size_t handles = references.size();
  ec_effect_handle* h = make(c);
  if (k.effect_kind < 0) {
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(references.size(), handles);
    return;
  }
  // This has to stop the test, since the lines after it read through the handle.
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->effect->kind(), k.effect_kind);
  EXPECT_FLOAT_EQ(h->position.x, 10.0f);
  EXPECT_FLOAT_EQ(h->position.y, 1.0f);
  EXPECT_FLOAT_EQ(h->position.z, -20.0f);
  if (k.ongoing_type >= 0)
    EXPECT_EQ(static_cast<const ec::OngoingEffect*>(h->effect)->type, static_cast<uint32_t>(k.ongoing_type));
  const bool bounded = k.effect_kind == ec::EC_CLOUD || k.effect_kind == ec::EC_FIREFLY || k.effect_kind == ec::EC_WIND;
  EXPECT_EQ(h->bounds.elements.size(), bounded ? 3u : 0u);
}

// Codes 5 to 8 are ongoing types 0 to 3, and 11 and 12 both make wind. The gap from 13 to 15, then
// 17 and 255, must make nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, MapCodeKinds,
    testing::Values(KindCase{0, ec::EC_CAMPFIRE, -1}, KindCase{1, ec::EC_CLOUD, -1}, KindCase{2, ec::EC_FIREFLY, -1},
                    KindCase{3, ec::EC_FOUNTAIN, -1}, KindCase{4, ec::EC_LAMP, -1}, KindCase{5, ec::EC_ONGOING, 0},
                    KindCase{6, ec::EC_ONGOING, 1}, KindCase{7, ec::EC_ONGOING, 2}, KindCase{8, ec::EC_ONGOING, 3},
                    KindCase{9, ec::EC_SMOKE, -1}, KindCase{10, ec::EC_TELEPORTER, -1}, KindCase{11, ec::EC_WIND, -1},
                    KindCase{12, ec::EC_WIND, -1}, KindCase{13, -1, -1}, KindCase{14, -1, -1}, KindCase{15, -1, -1},
                    KindCase{16, ec::EC_CANDLE, -1}, KindCase{17, -1, -1}, KindCase{255, -1, -1}));

TEST_F(MapCodeEffect, CloudCodeWithTwentyFiveVerticesKeepsNineteen) {
  code_block c(1, 25);
  c.b[44] = 64;
  ec_effect_handle* h = make(c);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->bounds.elements.size(), 19u);
  // The last vertex kept has angle byte 234, so its angle is 234 / 256 of a turn, about 5.74
  // radians.
  EXPECT_FLOAT_EQ(h->bounds.elements[18].angle, 6.2831855f * (18 * 13) * 0.00390625f);
}

TEST_F(MapCodeEffect, FountainCodeTakesItsElevationAndBase) {
  code_block c(3);
  c.b[43] = 1;  // scale 1
  c.b[45] = 2;
  c.b[46] = 16;
  // Any 9 here, not just 1, has to switch the base on.
  c.b[47] = 9;
  ec_effect_handle* h = make(c);
  ASSERT_NE(h, nullptr);
  const auto* fountain = static_cast<const ec::FountainEffect*>(h->effect);
  EXPECT_TRUE(fountain->base_flag);
  // The splash height lies 0.1 above the elevation, so that is taken off before comparing.
  EXPECT_NEAR(fountain->splash_height - 0.1f, 16.5f, 1e-4f) << "elevation 16.5";
}

TEST_F(MapCodeEffect, WindCodeTakesDensityFromTheFirstAndScaleFromTheSecondParameter) {
  code_block c(12, 1);
  c.b[43] = 1;  // density 1
  // Density 1 gives the count of 144 below, and the scale is 2 + 128 / 256 = 2.5. Different values
  // in the two parameters show up a mix-up between them.
  c.b[45] = 2;  // scale 2
  c.b[46] = 128;
  ec_effect_handle* h = make(c);
  ASSERT_NE(h, nullptr);
  const auto* wind = static_cast<const ec::WindEffect*>(h->effect);
  EXPECT_EQ(wind->wind_kind, 1);
  EXPECT_EQ(wind->density_count, 144);
  EXPECT_FLOAT_EQ(wind->scale, 2.5f);
  EXPECT_FLOAT_EQ(wind->prevailing_wind.x, 1.0f);
  EXPECT_FLOAT_EQ(wind->prevailing_wind.y, 0.0f);
  EXPECT_FLOAT_EQ(wind->prevailing_wind.z, -0.25f);
}

TEST_F(MapCodeEffect, FirefliesTakeDensityAndScale) {
  code_block c(2, 1);
  c.b[44] = 26;  // density about 0.1
  c.b[45] = 3;   // scale 3
  ec_effect_handle* h = make(c);
  ASSERT_NE(h, nullptr);
  const auto* swarm = static_cast<const ec::FireflyEffect*>(h->effect);
  EXPECT_FLOAT_EQ(swarm->density, 26 / 256.0f);
  EXPECT_FLOAT_EQ(swarm->scale, 3.0f);
}

TEST_F(MapCodeEffect, AreaCodeWithoutAVertexMakesNothing) {
  // These are the four codes that need an area. They are refused before a handle is left in the
  // list.
  for (int kind : {1, 2, 11, 12}) {
    const size_t handles = references.size();
    EXPECT_EQ(make(code_block(kind, 0)), nullptr) << "kind " << kind;
    EXPECT_EQ(references.size(), handles);
  }
}

TEST_F(MapCodeEffect, LevelOfDetailReachesTheCall) {
  const code_block c(4);
  // Level 6 differs from the helper's default of 10, so a level fixed inside the call would fail
  // here.
  ec_effect_handle* h = make(c, 6);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->effect->desired_LOD, 6);
}

// The demo map's codes, as the generator writes them: every kind, each within the engine's
// reach of where you start, and the garden's wind blowing at its viewpoint.
TEST_F(MapCodeEffect, TheDemoMapsCodesAreEveryKindNearTheStart) {
  std::vector<int> kinds;
  for (const demo::effect_code_entry& e : demo::demo_map_effect_codes()) {
    const std::string name = demo::effect_code_name(e.code);
    // The prefix takes 5 characters and the code 72, which is why the reader is given the name
    // from its sixth character on.
    ASSERT_EQ(name.size(), 5u + EC_MAP_CODE_LENGTH);
    ASSERT_EQ(name.compare(0, 5, "ec://"), 0);
    EXPECT_LT(std::hypot(e.position[0] - demo::DEMO_START[0], e.position[1] - demo::DEMO_START[1]),
              demo::DEMO_CODES_REACH);
    const ec_map_code code = ec_read_map_code(name.data() + 5);
    EXPECT_EQ(code.kind, e.code.kind);
    EXPECT_EQ(code.vertex_count, static_cast<int>(e.code.vertices.size()));
    kinds.push_back(code.kind);
  }
  std::sort(kinds.begin(), kinds.end());
  // Sorting frees the test from the order of the entries. The comparison also fails on a kind that
  // appears twice or is left out.
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16}));
}

TEST_F(MapCodeEffect, TheGardensLeavesBlowAroundItsViewpoint) {
  // The camera centre at the viewpoint, as the tick sets it: engine (x, 0, -y).
  ec_manager.center = ec::Vec3(demo::DEMO_CODES_VIEW[0], 0.0f, -demo::DEMO_CODES_VIEW[1]);
  ec_manager.time_diff = 25000;
  std::vector<const ec::WindEffect*> winds;
  for (const demo::effect_code_entry& e : demo::demo_map_effect_codes()) {
    const std::string name = demo::effect_code_name(e.code);
    ec_effect_handle* h = ec_add_map_code_effect(name.data() + 5, 10, e.position[0], e.position[1], e.position[2]);
    // Only the winds are kept, but all codes are started, so the winds run beside the rest of the
    // garden as on the map.
    if (h && h->effect->kind() == ec::EC_WIND) winds.push_back(static_cast<const ec::WindEffect*>(h->effect));
  }
  ASSERT_EQ(winds.size(), 2u);
  // 40 steps of 25000 microseconds run the garden for one second.
  for (int i = 0; i < 40; ++i) {
    now += 25000;
    ec_manager.advance();
  }
  for (const ec::WindEffect* wind : winds) {
    int near = 0;
    for (const auto* p : particles_of<ec::WindParticle>(wind)) {
      // Engine z is minus map y, so the distance along z is the sum of the two, not their
      // difference.
      const float dx = p->pos.x - demo::DEMO_CODES_VIEW[0], dz = p->pos.z + demo::DEMO_CODES_VIEW[1];
      // The squares are compared, so 16 means within 4 units of the viewpoint on the ground plane.
      // Height is left out.
      if (dx * dx + dz * dz < 16.0f) ++near;
    }
    EXPECT_GT(near, 20) << "wind kind " << wind->wind_kind << " of " << wind->particles.size() << " flakes";
  }
}

}  // namespace
