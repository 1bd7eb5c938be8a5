// The particle-name mapping of the fires: which names become campfires or lamps, with which
// scale and place; names it does not know stay particle systems; with eye candy off nothing
// is mapped (the other kinds' names: particle_defs_test.cpp). The tile's fires are recalled
// by their tile. Teleports in and out become the teleport flash at the centre of their cell.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eye_candy/effect_campfire.h"
#include "eye_candy/effect_lamp.h"
#include "eye_candy/effect_selfmagic.h"
#include "eye_candy/eye_candy_interface.h"
#include "gfx/video_options.h"
#include "world/particle_name_mapping.h"
#include "world/particles.h"

namespace {

struct NameCase {
  const char* path;
  int kind;     // effect kind made, -1 none
  float scale;  // the creator's scale
  float y_shift;
};

// Eye candy on at full detail, every effect gone afterwards.
template <typename Base>
class WithEyeCandy : public Base {
 protected:
  void SetUp() override {
    use_eye_candy = 1;
    poor_man = 0;
  }
  void TearDown() override {
    ec_destroy_all_effects();
    // A name that is not mapped becomes an older particle system when its file is there.
    destroy_all_particles();
    free_particle_defs();
    use_eye_candy = 1;
  }
};

class ParticleNames : public WithEyeCandy<testing::TestWithParam<NameCase>> {};

TEST_P(ParticleNames, FiresBecomeEffects) {
  const NameCase c = GetParam();
  const size_t handles = references.size();
  const int answer = add_map_particle_sys(c.path, 0, 3.0f, 4.0f, 0.5f);
  if (c.kind < 0) {
    EXPECT_NE(answer, MAPPED_PARTICLE_SOURCE) << "an older particle system, or none without its file";
    EXPECT_EQ(references.size(), handles);
    return;
  }
  EXPECT_EQ(answer, MAPPED_PARTICLE_SOURCE);
  ASSERT_EQ(references.size(), handles + 1);
  const ec_effect_handle& h = *references.back();
  ASSERT_EQ(h.effect->kind(), c.kind);
  EXPECT_EQ(h.effect->desired_LOD, 10);
  EXPECT_FLOAT_EQ(h.position.x, 3.0f);
  EXPECT_FLOAT_EQ(h.position.y, 0.5f);
  EXPECT_FLOAT_EQ(h.position.z, -(4.0f + c.y_shift));
  if (c.kind == ec::EC_LAMP) {
    EXPECT_FLOAT_EQ(static_cast<const ec::LampEffect*>(h.effect)->scale, c.scale);
  } else {
    const auto* fire = static_cast<const ec::CampfireEffect*>(h.effect);
    EXPECT_FLOAT_EQ(fire->scaled_size, static_cast<float>(0.7 * c.scale));
    EXPECT_FLOAT_EQ(fire->hue, 0.0f);
    EXPECT_FLOAT_EQ(fire->saturation, 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fires, ParticleNames,
    testing::Values(NameCase{"./particles/fire_big.part", ec::EC_CAMPFIRE, 1.5f, 0.0f},
                    NameCase{"./particles/fire_for.part", ec::EC_CAMPFIRE, 2.0f, -0.2f},
                    NameCase{"./particles/fire_min.part", ec::EC_CAMPFIRE, 0.4f, 0.0f},
                    NameCase{"./particles/fire_small.part", ec::EC_CAMPFIRE, 0.6f, 0.0f},
                    NameCase{"./particles/fire_torch.part", ec::EC_LAMP, 1.6f, 0.0f},
                    NameCase{"./particles/fire_other.part", -1, 0.0f, 0.0f},
                    NameCase{"./particles/fir", -1, 0.0f, 0.0f},
                    NameCase{"./particles/leaves.part", -1, 0.0f, 0.0f},
                    NameCase{"./other/fire_big.part", -1, 0.0f, 0.0f}));

TEST_F(ParticleNames, NothingIsMappedWithEyeCandyOff) {
  use_eye_candy = 0;
  const size_t handles = references.size();
  EXPECT_NE(add_map_particle_sys("./particles/fire_big.part", 0, 1.0f, 1.0f, 0.0f), MAPPED_PARTICLE_SOURCE);
  EXPECT_EQ(references.size(), handles);
}

TEST_F(ParticleNames, PoorManFiresTakeLevelSix) {
  poor_man = 1;
  add_map_particle_sys("./particles/fire_big.part", 0, 1.0f, 1.0f, 0.0f);
  poor_man = 0;
  ASSERT_FALSE(references.empty());
  EXPECT_EQ(references.back()->effect->desired_LOD, 6);
}

TEST_F(ParticleNames, RemovingTheFireOfATileRecallsItsCampfiresOnly) {
  // Tile (6, 8) has its centre at (3.25, 4.25).
  add_map_particle_sys("./particles/fire_big.part", 0, 3.25f, 4.25f, 0.0f);
  ec_effect_handle* fire = references.back().get();
  add_map_particle_sys("./particles/fire_torch.part", 0, 3.25f, 4.25f, 0.0f);
  ec_effect_handle* torch = references.back().get();
  add_map_particle_sys("./particles/fire_big.part", 0, 3.75f, 4.25f, 0.0f);
  ec_effect_handle* neighbour = references.back().get();
  remove_fire_at_tile(6, 8);
  EXPECT_TRUE(fire->effect->recall);
  EXPECT_FALSE(torch->effect->recall);
  EXPECT_FALSE(neighbour->effect->recall);
}

struct TeleportCase {
  const char* path;
  bool flash;
};

class TeleportNames : public WithEyeCandy<testing::TestWithParam<TeleportCase>> {};

TEST_P(TeleportNames, TeleportsInAndOutFlashAtTheCellCentre) {
  const TeleportCase c = GetParam();
  const size_t handles = references.size();
  // Cell (6, 8) has its centre at (3.25, 4.25); the demo-free world is flat at height 0.
  spawn_particle_system_at_tile(c.path, 6, 8, 1);
  ASSERT_EQ(references.size(), handles + 1);
  const ec_effect_handle& h = *references.back();
  if (!c.flash) {
    // Any other "tel" name is a standing teleporter.
    EXPECT_EQ(h.effect->kind(), ec::EC_TELEPORTER);
    return;
  }
  ASSERT_EQ(h.effect->kind(), ec::EC_SELFMAGIC);
  EXPECT_EQ(static_cast<const ec::SelfMagicEffect*>(h.effect)->type, 8);
  EXPECT_EQ(h.effect->desired_LOD, 10);
  EXPECT_FLOAT_EQ(h.position.x, 3.25f);
  EXPECT_FLOAT_EQ(h.position.z, -4.25f);
  EXPECT_EQ(h.anchor_actor, -1);
}

INSTANTIATE_TEST_SUITE_P(Teleports, TeleportNames,
                         testing::Values(TeleportCase{"./particles/teleport_in.part", true},
                                         TeleportCase{"./particles/teleport_out.part", true},
                                         TeleportCase{"./particles/teleporter.part", false},
                                         TeleportCase{"./particles/teleport", false},
                                         TeleportCase{"./particles/telex_in.part", false}));

TEST_F(ParticleNames, NoTeleportFlashWithEyeCandyOff) {
  use_eye_candy = 0;
  const size_t handles = references.size();
  spawn_particle_system_at_tile("./particles/teleport_in.part", 6, 8, 1);
  EXPECT_EQ(references.size(), handles);
}

}  // namespace
