// A fixture for the effect kinds and their creation calls: a clock the test moves, the camera
// at the origin, eye candy on, and the manager back to its defaults afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "eye_candy/eye_candy_interface.h"
#include "render/camera.h"
#include "settable_effect.h"

namespace ec_test {

class EffectKindTest : public testing::Test {
 protected:
  static constexpr ec::Usec START = 9000000000;
  static inline ec::Usec now = START;
  static ec::Usec clock() { return now; }

  void SetUp() override {
    ec::set_time_source(clock);
    now = START;
    // A test of another fixture may have ticked the client's engine (which takes the frame
    // rate of the frames drawn so far, none in a test: at 0 every particle is passed over).
    ec_test::restore_manager_defaults(ec_manager);
    ec_last_tick = 0;
    use_eye_candy = 1;
    use_lamp_halo = 0;
    camera_x = camera_y = camera_z = 0.0f;
    srand(94);
  }
  void TearDown() override {
    ec_destroy_all_effects();
    restore_manager_defaults(ec_manager);
    use_lamp_halo = 0;
    camera_x = camera_y = camera_z = 0.0f;
    ec::set_time_source(nullptr);
  }

  // Recalls every effect and steps the engine on a moving clock until all have ended (at most
  // 40 s of steps): the tear-down's own passes run on a clock that stands still, in which a
  // fire's last flames never die, and its "failed to clear up" line would be logged.
  static void wind_down_effects() {
    ec_recall_all_effects();
    constexpr ec::Usec STEP = 100000;
    for (int i = 0; i < 400 && !ec_manager.effects.empty(); ++i) {
      now += STEP;
      ec_manager.time_diff = STEP;
      ec_manager.advance();
    }
  }

  // The effect's particles of one class.
  template <typename Kind>
  static std::vector<Kind*> particles_of(const ec::Effect* effect) {
    std::vector<Kind*> out;
    for (const auto& entry : effect->particles)
      if (auto* p = dynamic_cast<Kind*>(entry.first)) out.push_back(p);
    return out;
  }
};

}  // namespace ec_test
