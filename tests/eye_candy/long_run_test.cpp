// The effect engine's long run: every effect kind made, some recalled, made again, all
// recalled by a map change, made once more and left to the exit's clean-up, round after round,
// drawn on Mesa's real context under the test X server. The run lasts ORVANE_LONG_RUN_SECONDS
// of wall time (a few seconds by default, so that the normal test run keeps it short); the
// long-run scripts set it to minutes under the sanitizers and valgrind, which report any
// memory error or leak. Each round checks that a map change lets every effect go and that
// the exit leaves nothing behind.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "actors/actors.h"
#include "config/string_utils.h"
#include "core/cache.h"
#include "eye_candy/eye_candy_interface.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "frame_rate_sample.h"
#include "gfx/extensions.h"
#include "gfx/gl_test_window.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "render/camera.h"
#include "settable_effect.h"
#include "support/test_support.h"
#include "world/missiles.h"

namespace {

constexpr ec::Usec FRAME_USEC = 25000;  // one engine step a frame at the default 40 a second
ec::Usec fake_now = 3000000000;
ec::Usec fake_clock() { return fake_now; }

constexpr int MISSILE_TYPE = 7;  // a missile type the run defines

double run_seconds() {
  const char* text = getenv("ORVANE_LONG_RUN_SECONDS");
  const double seconds = text ? atof(text) : 0.0;
  return seconds > 0.0 ? seconds : 3.0;
}

class EffectsLongRun : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);
    init_gl_extension_support();
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    init_zip_table();
    cache_setup_top(16);
    init_texture_system();
    ec::set_time_source(fake_clock);
    use_eye_candy = 1;
    camera_x = camera_y = camera_z = 0.0f;
    missile_types[MISSILE_TYPE] = missile_type{"", 0.5f, 1.0f, 10.0f, MISSILE_EFFECT_MAGIC};
    caster.actor_id = 9101;
    caster.x = 2.0;
    caster.y = 3.0;
    target.actor_id = 9102;
    target.x = 5.0;
    target.y = 1.0;
    ec_setup_engine();
    ec_test::sample_frame_rate(40);
  }
  void TearDown() override {
    if (game_window) {
      ec_test::sample_frame_rate(0);
      ec_destroy_all_effects();
      reset_missiles();
      missile_types[MISSILE_TYPE] = missile_type{};
      ec_test::restore_manager_defaults(ec_manager);
      free_texture_cache();
      cache_delete(cache_system);
      clear_zip_archives();
      strcpy_capped(data_dir, "./", sizeof(data_dir));
    }
    ec::set_time_source(nullptr);
    GameWindowTest::TearDown();
  }
  // One frame: the tick and the draw in a view from above, on a small viewport (the run is
  // about the engine's memory, not the rasteriser's time).
  static void frame() {
    fake_now += FRAME_USEC;
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-15, 15, -15, 15, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-45, 1, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    advance_missiles();
    ec_update_effects();
    ec_render_effects();
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // Every creation call of every kind once, spread around the camera; the handles made.
  std::vector<ec_effect_handle*> make_every_kind() {
    std::vector<ec_effect_handle*> made;
    auto keep = [&](ec_effect_handle* h) {
      if (h) made.push_back(h);
    };
    float x = 0.0f;
    auto next_x = [&x] { return x = x >= 9.0f ? -9.0f : x + 1.5f; };
    ec_polygon_bounds bounds = ec_new_polygon_bounds();
    for (int i = 0; i < 6; ++i) ec_bounds_add_vertex(bounds, static_cast<float>(i), 3.0f + static_cast<float>(i % 2));

    keep(ec_add_lamp_effect(10, next_x(), 1.0f, 0.5f, 0.1f, 0.8f, 1.0f));
    keep(ec_add_campfire_effect(10, next_x(), 2.0f, 0.0f, 0.05f, 1.0f, 1.0f));
    keep(ec_add_fountain_effect(1, 10, next_x(), -2.0f, 0.0f, 0.6f, 0.5f, 1.0f, 1.0f));
    keep(ec_add_teleporter_effect(10, next_x(), -1.0f, 0.0f, 0.5f, 1.0f, 1.0f));
    keep(ec_add_fireflies_effect(bounds, next_x(), 0.0f, 0.5f, 0.3f, 0.7f, 1.0f, 1.0f));
    for (auto sword : {ec_add_sword_effect_kind1, ec_add_sword_effect_kind5, ec_add_sword_effect_kind9})
      keep(sword(&caster, 10));
    for (int type = 0; type <= 35; type += 5) keep(ec_add_summon_effect(type, next_x(), 3.0f, 0.0f, 10));
    keep(ec_add_selfmagic_effect_kind1(10, next_x(), -3.0f, 0.0f));
    keep(ec_add_actor_selfmagic_effect_kind0(&caster, 10));
    keep(ec_add_targetmagic_effect_kind2(10, next_x(), 0.0f, 0.0f, 3.0f, 3.0f, 0.0f));
    keep(ec_add_actor_targetmagic_effect_kind0(&caster, &target, 10));
    keep(ec_add_actor_targetmagic_effect_kind7(&caster, &target, 10));
    keep(ec_add_ongoing_effect_kind0(10, next_x(), 4.0f, 0.0f, 0.2f, 1.0f, 1.0f));
    keep(ec_add_actor_ongoing_effect_kind1(&caster, 10, 0.7f, 1.0f, 1.0f));
    for (auto impact : {ec_add_impact_effect_kind0, ec_add_impact_effect_kind3})
      keep(impact(10, next_x(), -4.0f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f));
    keep(ec_add_smoke_effect(10, next_x(), 5.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    keep(ec_add_bag_appear_effect(10, next_x(), -5.0f, 0.0f));
    keep(ec_add_bag_vanish_effect(10, next_x(), -5.0f, 0.0f));
    keep(ec_add_cloud_effect(bounds, 10, next_x(), 6.0f, 1.0f, 0.6f, 0.1f, 1.0f));
    keep(ec_add_harvesting_effect_kind0(10, next_x(), -6.0f, 0.0f));
    keep(ec_add_actor_harvesting_effect_kind7(&caster, 10));
    keep(ec_add_wind_effect_kind0(bounds, next_x(), 7.0f, 0.0f, 0.3f, 0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f));
    keep(ec_add_wind_effect_kind1(bounds, next_x(), -7.0f, 0.0f, 0.1f, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    keep(ec_add_breath_effect_kind0(10, next_x(), 8.0f, 1.0f, 3.0f, 8.0f, 1.0f, 1.0f));
    keep(ec_add_actor_breath_effect_kind3(&caster, &target, 10, 1.0f));
    keep(ec_add_candle_effect(10, next_x(), -8.0f, 0.5f, 0.1f, 0.5f, 1.0f));
    for (int type : {0, 3, 8, 10}) keep(ec_add_mine_effect(type, 10, next_x(), 0.5f, 0.0f));
    for (int look : {0, 7, 22}) keep(ec_add_glow_effect(&caster, look, 10));
    keep(ec_add_staff_effect_kind0(&caster, 10));
    keep(ec_add_staff_effect_kind1(&target, 10));
    ec_free_polygon_bounds(bounds);

    // A missile makes its own trail; it flies a few units and is taken out at its target.
    const float start[3] = {next_x(), 1.0f, 1.0f};
    const float end[3] = {start[0] + 4.0f, 2.0f, 1.0f};
    add_missile(MISSILE_TYPE, start, end, 1);
    return made;
  }

  // Recalls every other handle still listed (effects that ended by themselves freed theirs).
  static void recall_some(const std::vector<ec_effect_handle*>& made) {
    for (size_t i = 0; i < made.size(); i += 2)
      if (ec_handle_listed(made[i])) ec_recall_effect(made[i]);
  }

  actor_record caster{};
  actor_record target{};
};

TEST_F(EffectsLongRun, EveryKindMadeRecalledAndMadeAgainAcrossMapChangesAndExits) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(run_seconds());
  int rounds = 0;
  do {
    SCOPED_TRACE(testing::Message() << "round " << rounds);
    srand(static_cast<unsigned>(rounds));
    ec_manager.last_forced_LOD = static_cast<uint16_t>(1 + rounds % 10);
    std::vector<ec_effect_handle*> made = make_every_kind();
    ASSERT_GT(made.size(), 40u);
    frames(40);
    recall_some(made);
    frames(20);
    make_every_kind();
    frames(40);

    // A map change: everything is recalled, the actors and missiles go, and within a minute
    // of frames every effect has ended and its handle is gone.
    ec_recall_all_effects();
    ec_release_actor(&caster);
    ec_release_actor(&target);
    reset_missiles();
    for (int i = 0; i < 2400 && !references.empty(); ++i) frame();
    ASSERT_TRUE(references.empty()) << references.size() << " handles left after a map change";
    ASSERT_TRUE(ec_manager.effects.empty());
    ASSERT_EQ(ec_manager.particle_count(), 0u);

    // The exit, with every kind alive: nothing is left behind, and its passes run on a clock
    // that stands still, as it nearly does at a real exit. A mine's explosion burns out by
    // that clock, not by the engine's steps: it is given its 2.5 s first.
    make_every_kind();
    frames(120);
    orvane_test::LogWatch log;
    ec_destroy_all_effects();
    EXPECT_FALSE(log.has("failed to clear up")) << log.text();
    EXPECT_TRUE(references.empty());
    EXPECT_TRUE(ec_manager.effects.empty());
    reset_missiles();
    ec_setup_engine();
    ++rounds;
  } while (std::chrono::steady_clock::now() < until && !HasFailure());
  printf("%d rounds\n", rounds);
}

}  // namespace
