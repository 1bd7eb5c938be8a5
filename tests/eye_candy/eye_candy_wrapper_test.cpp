// The effect interface without GL: the tick's time step, the engine-step limiter and the light
// columns' switch on a clock the test moves; anchored positions; recall of one (also through
// a handle freed since), all and at a point; the world's obstructions (objects, actors, the
// camera) and their once-a-second lists; polygon bounds; the firefly switch; the engine's log
// lines in the client log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "frame_rate_sample.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "actors/skeletons.h"
#include "config/string_utils.h"
#include "eye_candy/eye_candy_interface.h"
#include "eye_candy/obstructions.h"
#include "gfx/video_options.h"
#include "render/camera.h"
#include "render/lights.h"
#include "settable_effect.h"
#include "support/test_support.h"
#include "world/clusters.h"
#include "world/o3d_models.h"
#include "world/objects.h"
#include "world/tile_map.h"

using ec_test::SettableEffect;
using orvane_test::LogWatch;

namespace {

// A second boundary of the fake clock, far from 0 (0 means "no tick yet").
constexpr ec::Usec START = 7000000000;
ec::Usec fake_now = START;
ec::Usec fake_clock() { return fake_now; }

// An effect that never ends, recalled or not.
class EndlessEffect : public SettableEffect {
 public:
  using SettableEffect::SettableEffect;
  bool step(ec::Usec) override { return true; }
};

// A particle that fades over the time its steps add up to, the clock aside.
class FadingParticle : public ec_test::SettableParticle {
 public:
  FadingParticle(SettableEffect* effect, ec::Usec life) : SettableParticle(effect, ec::Vec3()), left(life) {}
  bool step(ec::Usec usec) override {
    left -= std::min(left, usec);
    return left > 0;
  }
  ec::Usec left;  // microseconds of steps
};

bool listed(const ec::ObstructionList& list, const ec::Obstruction* o) {
  return std::find(list.begin(), list.end(), o) != list.end();
}

class Interface : public testing::Test {
 protected:
  void SetUp() override {
    ec::set_time_source(fake_clock);
    fake_now = START;
    ec_last_tick = 0;
    ec_idles_this_second = 0;
    ec_last_framerate = 20000.0f;
    use_eye_candy = 1;
    max_idle_cycles_per_second = 40;
    light_columns_threshold = 5;
    camera_x = camera_y = camera_z = 0.0f;
    ec_manager.draw_shapes = true;
    saved_sun = sun_is_up;
  }
  void TearDown() override {
    ec_destroy_all_effects();
    ec_test::restore_manager_defaults(ec_manager);
    camera_x = camera_y = camera_z = 0.0f;
    sun_is_up = saved_sun;
    use_eye_candy = 1;
    max_idle_cycles_per_second = 40;
    for (auto& o : objects) ec_drop_object_obstructions(&o);
    for (int id : actor_ids) remove_actor_by_id(id);
    ec_active_obstructions.clear();
    ec_fire_obstructions.clear();
    ec::set_time_source(nullptr);
  }

  struct made {
    ec_effect_handle* handle;
    SettableEffect* effect;  // valid only while the handle's effect lives
  };
  // A handle with a settable effect at a world point, as a creation call makes it.
  made make_effect(int kind, float x, float y, float z = 0.0f) {
    ec_effect_handle* h = ec_new_effect_handle();
    h->position = ec::Vec3(x, z, -y);
    auto* e = new SettableEffect(&ec_manager, &h->position, &h->dead, kind);
    h->effect = e;
    ec_manager.push_back_effect(e);
    return {h, e};
  }
  // One tick at that clock time.
  static void tick_at(ec::Usec now) {
    fake_now = now;
    ec_update_effects();
  }
  // Ticks a second apart (a rebuild and an engine step each) until no handle is left.
  static void wind_down() {
    for (int i = 0; i < 5 && !references.empty(); ++i) tick_at(fake_now + 1000000);
  }
  // A rebuild of the obstruction lists: the tick of a new second.
  static void rebuild() { tick_at((fake_now / 1000000 + 1) * 1000000); }

  // A placed object with a box model from min to max; both outlive the test's records.
  object3d_instance& place(const char* name, float x, float y, float z, float min[3], float max[3]) {
    o3d_model& m = models.emplace_back();
    m.min_x = min[0], m.min_y = min[1], m.min_z = min[2];
    m.max_x = max[0], m.max_y = max[1], m.max_z = max[2];
    object3d_instance& o = objects.emplace_back();
    strcpy_capped(o.file_name, name, sizeof(o.file_name));
    o.x = x, o.y = y, o.z = z;
    o.model = &m;
    ec_new_object_obstruction(&o, &m, 2.0f);
    return o;
  }
  object3d_instance& place_box(const char* name, float x, float y, float z = 0.0f) {
    float min[3] = {-0.5f, -0.5f, 0.0f};
    float max[3] = {0.5f, 0.5f, 1.0f};
    return place(name, x, y, z, min, max);
  }
  // The box of the newest record, found in the active list after a rebuild; null when not
  // listed.
  static const ec::BoxObstruction* box_at(const object3d_instance& o) {
    for (ec::Obstruction* ob : ec_active_obstructions)
      if (auto* box = dynamic_cast<ec::BoxObstruction*>(ob); box && box->center->x == o.x && box->center->z == -o.y)
        return box;
    return nullptr;
  }

  // A simple actor in the registry at world (x, y), with its obstruction.
  actor_record* add_actor(int id, double x, double y) {
    actor_record* a = create_actor_record(id, 0, x, y, 0.0, 0.0f, 1.0f);
    EXPECT_NE(a, nullptr);
    add_actor_to_registry(a, nullptr);
    actor_ids.push_back(id);
    ec_new_actor_obstruction(a, 3.0f);
    return a;
  }

  // A map of 12 by 12 cells, split by an empty column into two clusters, with the player in
  // the left one (cells x 0 to 4).
  actor_record* enter_two_clusters() {
    map_width = map_height = 2;
    uint8_t occupancy[12 * 12];
    for (int cy = 0; cy < 12; ++cy)
      for (int cx = 0; cx < 12; ++cx) occupancy[cy * 12 + cx] = cx == 5 ? 0 : 1;
    compute_cluster_map(occupancy);
    your_actor_id = 305;
    actor_record* you = add_actor(305, 1.0, 1.0);
    refresh_your_actor();
    return you;
  }
  void leave_two_clusters() {
    your_actor_id = -1;
    remove_actor_by_id(305);
    actor_ids.clear();
    refresh_your_actor();
    free_cluster_map();
    map_width = map_height = 0;
  }

  std::deque<o3d_model> models;
  std::deque<object3d_instance> objects;
  std::vector<int> actor_ids;
  int saved_sun = 0;
};

TEST_F(Interface, TheStepIsATenthAtFirstAndAtMostFourTenths) {
  struct step_case {
    ec::Usec at;
    ec::Usec step;
    const char* why;
  } cases[] = {
      {START + 5000, 100000, "the first tick has nothing to measure"},
      {START + 35000, 30000, "a frame's time"},
      {START + 2035000, 400000, "a pause of two seconds is cut"},
      {START + 2435000, 400000, "exactly the cap"},
      {START + 1000000, 400000, "a clock that went back counts as the longest step"},
  };
  for (const step_case& c : cases) {
    tick_at(c.at);
    EXPECT_EQ(ec_manager.time_diff, c.step) << c.why;
    EXPECT_EQ(ec_last_tick, c.at);
  }
  // Start-up starts the count again.
  ec_setup_engine();
  tick_at(START + 9000000);
  EXPECT_EQ(ec_manager.time_diff, 100000);
}

TEST_F(Interface, EngineStepsSpreadOverTheSecond) {
  made m = make_effect(ec::EC_LAMP, 0, 0);
  // Ticks every millisecond: with 40 steps a second, step k + 1 of a second waits for k / 40
  // of it, so the 11th runs at 250 ms and not before.
  struct count_at {
    ec::Usec offset;
    int steps;
  } table[] = {{0, 1}, {1000, 1}, {24000, 1}, {25000, 2}, {249000, 10}, {250000, 11}, {999000, 40}};
  size_t next = 0;
  for (ec::Usec t = 0; t < 1000000 && next < std::size(table); t += 1000) {
    tick_at(START + t);
    if (t == table[next].offset) {
      EXPECT_EQ(m.effect->steps, table[next].steps) << "at " << t << " us";
      ++next;
    }
  }
  EXPECT_EQ(next, std::size(table));
  // A new second begins the count again at once.
  tick_at(START + 1000500);
  EXPECT_EQ(m.effect->steps, 41);
  EXPECT_EQ(ec_idles_this_second, 1);

  // No steps a second at all is read as one, not as a division by zero.
  max_idle_cycles_per_second = 0;
  tick_at(START + 2000000);
  tick_at(START + 2000100);
  EXPECT_EQ(m.effect->steps, 42);
}

TEST_F(Interface, LightColumnsSwitchWithHysteresis) {
  // Threshold 5: on at 1.15 * 5 + 2.5 = 8.25 or more, off below 5 / 1.15 - 2.5 (about 1.848).
  struct rate_case {
    float framerate;  // as the previous tick saw it
    bool shapes;
  } sequence[] = {{1.84f, false}, {8.2f, false}, {8.25f, true}, {3.0f, true}, {1.85f, true},
                  {1.84f, false}, {8.0f, false}, {30.0f, true}};
  ec::Usec t = START;
  for (const rate_case& c : sequence) {
    ec_last_framerate = c.framerate;
    tick_at(t += 10000);
    EXPECT_EQ(ec_manager.draw_shapes, c.shapes) << c.framerate;
  }
  // The tick keeps the limits of the options, the camera's point and the sun's lights.
  EXPECT_EQ(ec_manager.max_particles, poor_man ? 3500 : 15000);
  camera_x = -10.0f, camera_y = -20.0f, camera_z = -1.5f;
  for (int sun : {1, 0}) {
    sun_is_up = sun;
    tick_at(t += 10000);
    EXPECT_EQ(ec_manager.use_lights, sun == 0);
  }
  EXPECT_EQ(ec_manager.center.x, 10.0f);
  EXPECT_EQ(ec_manager.center.y, 1.5f);
  EXPECT_EQ(ec_manager.center.z, -20.0f);
}

TEST_F(Interface, TheTickDoesNothingWhileEyeCandyIsOffUnlessACleanUpIsDue) {
  made m = make_effect(ec::EC_LAMP, 0, 0);
  use_eye_candy = 0;
  ec_cleanup_pending = false;
  tick_at(START);
  EXPECT_EQ(m.effect->steps, 0);
  EXPECT_EQ(ec_last_tick, 0u);
  // A recall asks for one pass, which lets the effect die; its handle goes with the next pass
  // that walks the handles.
  ec_recall_effect(m.handle);
  tick_at(START + 1000000);
  EXPECT_EQ(ec_last_tick, START + 1000000);
  ASSERT_EQ(references.size(), 1u);
  EXPECT_TRUE(references.front()->dead);
  tick_at(START + 2000000);
  EXPECT_EQ(ec_last_tick, START + 1000000) << "no further pass";
  ec_recall_all_effects();
  EXPECT_TRUE(references.empty());
}

TEST_F(Interface, AnchoredEffectsFollowTheirActors) {
  actor_record* a = add_actor(301, 12.0, 14.0);
  ec_effect_handle* h = make_effect(ec::EC_LAMP, 0, 0).handle;
  h->anchor_actor = 301;
  h->target_actor = 301;
  h->target_actors = {301, 999};
  h->target_positions.assign(2, ec::Vec3(5, 5, 5));
  tick_at(START);
  // The record has no model: every bone is the model's origin, placed as the actor stands.
  float matrix[9];
  float origin[3] = {0, 0, 0};
  float world[3];
  build_actor_orientation_matrix(a, matrix);
  actor_model_point_to_world(a, origin, matrix, world);
  const ec::Vec3 want(world[0], world[2], -world[1]);
  for (const ec::Vec3& got : {h->position, h->second_position, h->target_positions[0]}) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
  }
  EXPECT_EQ(h->target_positions[1].x, 5.0f) << "an actor that is not there leaves its point";
  ec::Vec3 out;
  ec_bone_position(out, a, -1, ec::Vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(out.x, want.x + 1);
  EXPECT_FLOAT_EQ(out.y, want.y + 2);
  EXPECT_FLOAT_EQ(out.z, want.z + 3);

  // The actor goes: its effects are recalled and no longer follow anyone.
  remove_actor_by_id(301);
  actor_ids.clear();
  EXPECT_EQ(h->anchor_actor, -1);
  EXPECT_TRUE(h->effect->recall);
}

TEST_F(Interface, EffectsOfOtherClustersAreSwitchedOffAndNotMoved) {
  actor_record* you = enter_two_clusters();
  ASSERT_NE(cluster_at_cell(2, 2), cluster_at_cell(10, 2));
  ASSERT_EQ(your_actor_cluster(), cluster_at_cell(2, 2));

  struct where_case {
    float x, y;
    bool follows;
    const char* why;
  } cases[] = {
      {1.0f, 3.0f, true, "in your cluster"},
      {5.0f, 1.0f, false, "in the other cluster"},
      {-10.0f, -10.0f, true, "off the map: cluster 0"},
  };
  std::vector<made> effects;
  for (const where_case& c : cases) {
    effects.push_back(make_effect(ec::EC_LAMP, c.x, c.y));
    effects.back().handle->anchor_actor = 305;
  }
  tick_at(START);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const where_case& c = cases[i];
    const ec_effect_handle& h = *effects[i].handle;
    EXPECT_EQ(h.position.x != c.x, c.follows) << c.why;
    EXPECT_EQ(effects[i].effect->active, c.follows) << c.why;
    if (c.follows) EXPECT_FLOAT_EQ(h.position.x, static_cast<float>(you->x) + 0.25f) << c.why;
  }

  leave_two_clusters();
}

TEST_F(Interface, AClusterChangeFreezesTheEffectsLeftBehind) {
  actor_record* you = enter_two_clusters();
  ec_test::sample_frame_rate(1000);  // nothing passed over by the thinning
  // An effect in each cluster, both near the camera, each with a particle drifting along x.
  struct side {
    float x, y;
    int cell_x;
  } sides[] = {{1.0f, 3.0f, 2}, {5.0f, 1.0f, 10}};
  std::vector<ec_test::SettableParticle*> drifting;
  for (const side& s : sides) {
    made m = make_effect(ec::EC_LAMP, s.x, s.y);
    drifting.push_back(new ec_test::SettableParticle(m.effect, m.handle->position, ec::Vec3(1, 0, 0)));
    drifting.back()->can_remove = false;
    ASSERT_TRUE(ec_manager.push_back_particle(drifting.back()));
  }
  // The player crosses from one cluster to the other and back.
  const int visits[] = {0, 1, 0};
  for (int visit : visits) {
    SCOPED_TRACE(testing::Message() << "in cluster of side " << visit);
    you->cluster = static_cast<uint16_t>(cluster_at_cell(sides[visit].cell_x, 2));
    tick_at(fake_now + 25000);  // the change takes effect
    float before[2];
    for (int k = 0; k < 2; ++k) before[k] = drifting[k]->pos.x;
    const int steps_before[2] = {drifting[0]->steps, drifting[1]->steps};
    for (int i = 0; i < 4; ++i) tick_at(fake_now + 25000);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      const bool here = k == visit;
      EXPECT_EQ(drifting[k]->pos.x > before[k], here);
      EXPECT_EQ(drifting[k]->steps - steps_before[k], here ? 4 : 0);
      EXPECT_EQ(drifting[k]->effect->active, here);
    }
  }
  ec_test::sample_frame_rate(0);
  leave_two_clusters();
}

TEST_F(Interface, RecallAtAPointComparesExactly) {
  struct point_case {
    int kind;
    float x, y;
    bool recalled;
  } cases[] = {
      {ec::EC_LAMP, 10.25f, 20.25f, true},
      {ec::EC_LAMP, 10.2f, 20.25f, false},
      {ec::EC_LAMP, 10.25f, 20.2f, false},
      {ec::EC_CAMPFIRE, 10.25f, 20.25f, false},
  };
  for (const point_case& c : cases) {
    made m = make_effect(ec::EC_LAMP, 10.25f, 20.25f);
    ec_cleanup_pending = false;
    ec_recall_effects_at(c.kind, c.x, c.y);
    EXPECT_EQ(m.effect->recall, c.recalled) << c.kind << " " << c.x << " " << c.y;
    EXPECT_TRUE(ec_cleanup_pending);
    ec_recall_effect(m.handle);
    wind_down();
  }
}

TEST_F(Interface, RecallThroughAFreedHandleIsALoggedNoOp) {
  made old = make_effect(ec::EC_ONGOING, 0, 0);
  const ec_handle_ref kept = ec_hold_handle(old.handle);
  EXPECT_EQ(ec_handle_running(kept), 1);
  // A map change recalls everything; the ticks after it let the effect die and free its handle.
  ec_recall_all_effects();
  EXPECT_EQ(ec_handle_running(kept), 0) << "recalled: the holder makes a new one";
  wind_down();
  ASSERT_TRUE(references.empty());
  EXPECT_EQ(ec_handle_running(kept), 0);

  // New handles, perhaps at the old one's address: the old ref must not reach them.
  std::vector<made> fresh;
  for (int i = 0; i < 8; ++i) fresh.push_back(make_effect(ec::EC_ONGOING, 0, 0));
  LogWatch log;
  ec_recall_effect(kept);
  EXPECT_TRUE(log.has("An effect was recalled through a handle that was freed already; nothing to do")) << log.text();
  for (const made& m : fresh) EXPECT_FALSE(m.effect->recall);
  // The raw pointer of a handle that is gone is no-op too, when no new handle took its place.
  ec_effect_handle* gone = fresh.back().handle;
  ec_recall_effect(gone);
  wind_down();
  LogWatch later;
  ec_recall_effect(gone);
  EXPECT_TRUE(later.has("freed already")) << later.text();
  ec_recall_effect(static_cast<ec_effect_handle*>(nullptr));
  ec_recall_effect(ec_handle_ref{});
}

TEST_F(Interface, RecallAllWindsEverythingDownAndDropsTheHarvestingHandle) {
  made a = make_effect(ec::EC_LAMP, 1, 1);
  made b = make_effect(ec::EC_HARVESTING, 2, 2);
  harvesting_effect_handle = b.handle;
  ec_recall_all_effects();
  EXPECT_TRUE(a.effect->recall);
  EXPECT_TRUE(b.effect->recall);
  EXPECT_EQ(harvesting_effect_handle, nullptr);
  wind_down();
  EXPECT_TRUE(references.empty());
}

TEST_F(Interface, TheExitWindsDownDeletesWhatIsLeftAndTheCameraCylinder) {
  ec_setup_engine();
  ASSERT_NE(ec_camera_obstruction, nullptr);
  EXPECT_FLOAT_EQ(ec_camera_obstruction->max_distance, 0.45f);
  EXPECT_FLOAT_EQ(ec_camera_obstruction->force, 3.0f);
  EXPECT_FLOAT_EQ(ec_camera_obstruction->bottom, 0.0f);
  EXPECT_FLOAT_EQ(ec_camera_obstruction->top, 0.9f);
  EXPECT_EQ(ec_camera_obstruction->center, &ec_camera_point);

  // No handles: only the camera's cylinder goes.
  place_box("./3dobjects/misc_objects/barrel1.e3d", 1, 1);
  add_actor(302, 2.0, 2.0);
  const int objects_before = ec_object_obstruction_count();
  const int actors_before = ec_actor_obstruction_count();
  LogWatch log;
  ec_destroy_all_effects();
  EXPECT_EQ(ec_camera_obstruction, nullptr);
  EXPECT_EQ(ec_object_obstruction_count(), objects_before);
  EXPECT_EQ(ec_actor_obstruction_count(), actors_before);
  EXPECT_FALSE(log.has("failed to clear up")) << log.text();

  // Recalled effects whose particles fade over steps end within the passes, though the clock
  // stands still: each pass steps by 0.4 s, always.
  ec_setup_engine();
  ec_test::sample_frame_rate(40);
  std::vector<made> fading;
  for (int i = 0; i < 3; ++i) {
    fading.push_back(make_effect(ec::EC_LAMP, 1.0f + i, 1.0f));
    ASSERT_TRUE(ec_manager.push_back_particle(new FadingParticle(fading.back().effect, 5000000 * (i + 1))));  // to 15 s
  }
  tick_at(fake_now + 25000);
  LogWatch fading_log;
  ec_destroy_all_effects();
  EXPECT_FALSE(fading_log.has("failed to clear up")) << fading_log.text();
  ec_test::sample_frame_rate(0);

  // An effect that never ends is deleted after 50 passes, reported.
  ec_setup_engine();
  ec_effect_handle* stuck = ec_new_effect_handle();
  stuck->effect = new EndlessEffect(&ec_manager, &stuck->position, &stuck->dead);
  ec_manager.push_back_effect(stuck->effect);
  // The log folds a line that repeats the one before it: an earlier test's wind-down may have
  // ended the log with the same report.
  LOG_INFO("An endless effect before the wind-down");
  LogWatch stuck_log;
  ec_destroy_all_effects();
  EXPECT_TRUE(stuck_log.has("void ec_destroy_all_effects(): failed to clear up. references.size()=1"))
      << stuck_log.text();
  EXPECT_TRUE(references.empty());
  EXPECT_TRUE(ec_manager.effects.empty());
  EXPECT_EQ(ec_camera_obstruction, nullptr);
}

TEST_F(Interface, FireFlagsComeFromTheObjectName) {
  struct name_case {
    const char* name;
    bool fire;
  } cases[] = {
      {"./misc_objects/cook_pot1", true},
      {"./structures/chimney_big", true},
      {"./trees/fire_log", true},
      {"./misc_objects/barrel", false},
      {"./structures/house1", false},
      // The same names as maps give them, in the objects' folder.
      {"./3dobjects/misc_objects/cauldron1.e3d", true},
      {"./3dobjects/misc_objects/pot_big.e3d", true},
      {"./3dobjects/structures/forge1.e3d", true},
      {"./3dobjects/trees/fire_pit.e3d", true},
      {"./3dobjects/structures/house1.e3d", false},
      {"./3dobjects/misc_ob", false},
      {"./", false},
  };
  for (const name_case& c : cases) {
    object3d_instance& o = place_box(c.name, 1, 1);
    rebuild();
    const ec::BoxObstruction* box = box_at(o);
    ASSERT_NE(box, nullptr) << c.name;
    EXPECT_EQ(listed(ec_fire_obstructions, box), c.fire) << c.name;
    ec_drop_object_obstructions(&o);
  }
}

TEST_F(Interface, ObjectBoxesFollowTheModelAndTheObject) {
  float min[3] = {-1, -2, 0};
  float max[3] = {1, 2, 3};
  object3d_instance& o = place("./3dobjects/structures/house1.e3d", 4, 5, 0.5f, min, max);
  o.rot_z = 90.0f;
  o.rot_x = 30.0f;
  EXPECT_EQ(ec_object_obstruction_count(), 1);
  rebuild();
  const ec::BoxObstruction* box = box_at(o);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->start.x, -1.0f);
  EXPECT_EQ(box->start.y, 0.0f);
  EXPECT_EQ(box->start.z, -2.0f);
  EXPECT_EQ(box->end.x, 1.0f);
  EXPECT_EQ(box->end.y, 3.0f);
  EXPECT_EQ(box->end.z, 2.0f);
  EXPECT_EQ(box->center->y, 0.5f);
  EXPECT_FLOAT_EQ(box->force, 2.0f);
  // The turn of the rebuild: sin rx, cos rx, sin rz, cos rz, then the negated angles.
  EXPECT_NEAR(*box->rot1_sin, 0.5f, 1e-6f);
  EXPECT_NEAR(*box->rot2_sin, 1.0f, 1e-6f);
  EXPECT_NEAR(*box->rot2_cos, 0.0f, 1e-6f);
  EXPECT_NEAR(*box->unrot1_sin, -0.5f, 1e-6f) << "sin(-rx)";
  EXPECT_NEAR(*box->unrot2_sin, -1.0f, 1e-6f) << "sin(-rz)";

  // Flat on any axis: nothing.
  const float flat_min[3][3] = {{0, -1, 0}, {-1, 0, 0}, {-1, -1, 1}};
  const float flat_max[3][3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    float lo[3], hi[3];
    std::copy(flat_min[axis], flat_min[axis] + 3, lo);
    std::copy(flat_max[axis], flat_max[axis] + 3, hi);
    place("./3dobjects/flat.e3d", 1, 1, 0, lo, hi);
    EXPECT_EQ(ec_object_obstruction_count(), 1) << "axis " << axis;
  }
  ec_new_object_obstruction(nullptr, &models.front(), 2.0f);
  EXPECT_EQ(ec_object_obstruction_count(), 1);
}

TEST_F(Interface, OnlyNearObjectsAreListedAfterTheRebuild) {
  // The camera looks at world (10, 20, 0): the translation is its negation.
  camera_x = -10.0f, camera_y = -20.0f, camera_z = 0.0f;
  object3d_instance& near = place_box("./3dobjects/structures/chimney1.e3d", 25, 20);  // 15 units
  object3d_instance& far = place_box("./3dobjects/structures/chimney2.e3d", 10, 37);   // 17 units
  object3d_instance& plain = place_box("./3dobjects/structures/house1.e3d", 10, 5);    // 15 units
  rebuild();
  ASSERT_NE(box_at(near), nullptr);
  EXPECT_TRUE(listed(ec_fire_obstructions, box_at(near)));
  EXPECT_EQ(box_at(far), nullptr);
  ASSERT_NE(box_at(plain), nullptr);
  EXPECT_FALSE(listed(ec_fire_obstructions, box_at(plain)));
  EXPECT_EQ(ec_fire_obstructions.size(), 1u);
  // The camera's cylinder closes the list, at the point the camera looks at.
  ec_setup_engine();
  rebuild();
  ASSERT_FALSE(ec_active_obstructions.empty());
  EXPECT_EQ(ec_active_obstructions.back(), ec_camera_obstruction);
  EXPECT_EQ(ec_camera_point.x, 10.0f);
  EXPECT_EQ(ec_camera_point.z, -20.0f);

  // The far object comes near: listed from the next rebuild on.
  far.y = 30.0f;
  rebuild();
  EXPECT_NE(box_at(far), nullptr);
}

TEST_F(Interface, NewObjectsObstructAfterTheRebuildDroppedOnesAtOnce) {
  object3d_instance& first = place_box("./3dobjects/trees/fire_log.e3d", 1, 1);
  rebuild();
  const ec::BoxObstruction* first_box = box_at(first);
  ASSERT_NE(first_box, nullptr);
  // Between two rebuilds (ticks within the second).
  object3d_instance& second = place_box("./3dobjects/trees/fire_log2.e3d", 2, 2);
  tick_at(fake_now + 10000);
  EXPECT_EQ(box_at(second), nullptr) << "not before the next rebuild";
  ec_drop_object_obstructions(&first);
  EXPECT_FALSE(listed(ec_active_obstructions, first_box)) << "dropped at once";
  EXPECT_FALSE(listed(ec_fire_obstructions, first_box));
  EXPECT_EQ(ec_object_obstruction_count(), 1);
  rebuild();
  EXPECT_NE(box_at(second), nullptr);
  // Freeing the model drops its object's record; an unknown object or model does nothing.
  ec_drop_object_obstructions(&first);
  o3d_model stranger{};
  ec_drop_o3d_obstructions(&stranger);
  EXPECT_EQ(ec_object_obstruction_count(), 1);
  ec_drop_o3d_obstructions(second.model);
  EXPECT_EQ(ec_object_obstruction_count(), 0);
  EXPECT_EQ(box_at(second), nullptr);
}

TEST_F(Interface, ActorCylindersFollowTheirActorsAtEachRebuild) {
  camera_x = -10.0f, camera_y = -10.0f;
  actor_record* a = add_actor(303, 10.0, 10.0);
  add_actor(304, 40.0, 10.0);  // 30 units away
  EXPECT_EQ(ec_actor_obstruction_count(), 2);
  rebuild();
  const ec::CappedSimpleCylinderObstruction* near = nullptr;
  int cylinders = 0;
  for (ec::Obstruction* o : ec_active_obstructions)
    if (auto* c = dynamic_cast<ec::CappedSimpleCylinderObstruction*>(o)) ++cylinders, near = c;
  ASSERT_EQ(cylinders, 1) << "the far actor is not listed (and the camera has none before set-up)";
  EXPECT_FLOAT_EQ(near->center->x, 10.25f);
  EXPECT_FLOAT_EQ(near->center->z, -10.25f);
  EXPECT_FLOAT_EQ(near->max_distance, 0.55f);
  EXPECT_FLOAT_EQ(near->force, 3.0f);
  EXPECT_FLOAT_EQ(near->top - near->bottom, 0.9f);
  // The actor walks: the cylinder follows at the next rebuild.
  a->x = 11.0;
  tick_at(fake_now + 10000);
  EXPECT_FLOAT_EQ(near->center->x, 10.25f);
  rebuild();
  EXPECT_FLOAT_EQ(near->center->x, 11.25f);
  // The actor goes: its cylinder goes with it, at once.
  remove_actor_by_id(303);
  EXPECT_EQ(ec_actor_obstruction_count(), 1);
  EXPECT_FALSE(listed(ec_active_obstructions, near));
}

TEST_F(Interface, PolygonBoundsKeepCallOrder) {
  ec_polygon_bounds bounds = ec_new_polygon_bounds();
  ASSERT_NE(bounds, nullptr);
  EXPECT_TRUE(bounds->elements.empty());
  for (float angle : {3.0f, 1.0f, 2.0f}) ec_bounds_add_vertex(bounds, angle, angle * 10.0f);
  ASSERT_EQ(bounds->elements.size(), 3u);
  EXPECT_EQ(bounds->elements[0].angle, 3.0f);
  EXPECT_EQ(bounds->elements[1].angle, 1.0f);
  EXPECT_EQ(bounds->elements[2].angle, 2.0f);
  EXPECT_EQ(bounds->elements[2].radius, 20.0f);
  ec_free_polygon_bounds(bounds);
  ec_bounds_add_vertex(nullptr, 1.0f, 1.0f);
  ec_free_polygon_bounds(nullptr);
}

TEST_F(Interface, FirefliesShowOnlyAtNightOutsideDungeonsAndClearAir) {
  struct sky_case {
    bool day, dungeon;
    float fog;
    bool shown;
  } cases[] = {
      {false, false, 0.0f, true},  {false, false, 0.01f, true}, {true, false, 0.0f, false},
      {false, true, 0.0f, false},  {false, false, 0.02f, false},
  };
  for (const sky_case& c : cases)
    EXPECT_EQ(ec_fireflies_shown(c.day, c.dungeon, c.fog), c.shown) << c.day << c.dungeon << " " << c.fog;
}

TEST_F(Interface, EngineLogLinesReachTheClientLogWhole) {
  LogWatch log;
  ec::logger << 'E' << "ffect" << ' ' << 7 << '!' << '\n';
  ec::logger << "half";
  tick_at(START);
  EXPECT_TRUE(log.has("Effect 7!")) << log.text();
  EXPECT_FALSE(log.has("half"));
  ec::logger << " done\n";
  tick_at(START + 10000);
  EXPECT_TRUE(log.has("half done")) << log.text();
  EXPECT_TRUE(log.has("eye_candy_wrapper")) << log.text();
}

}  // namespace

TEST_F(Interface, ABagsSparklesEndByThemselvesAndOnlyNearTheCamera) {
  ASSERT_NE(ec_add_bag_appear_effect(10, 1.0f, 1.0f, 0.0f), nullptr);
  ASSERT_NE(ec_add_bag_vanish_effect(6, 2.0f, 1.0f, 0.0f), nullptr);
  EXPECT_EQ(ec_add_bag_appear_effect(10, 100.0f, 100.0f, 0.0f), nullptr) << "out of the camera's range";
  EXPECT_EQ(ec_bag_effect_count(false), 1);
  EXPECT_EQ(ec_bag_effect_count(true), 1);
  tick_at(fake_now + 1000000);
  EXPECT_EQ(ec_bag_effect_count(false), 1) << "still within its two seconds";
  // The engine takes at most four tenths of a second a step: its two seconds take some ticks.
  // A measured frame rate, so that the thinning steps the sparkles.
  ec_test::sample_frame_rate(40);
  for (int i = 0; i < 10 && !references.empty(); ++i) tick_at(fake_now + 1000000);
  ec_test::sample_frame_rate(0);
  EXPECT_EQ(ec_bag_effect_count(false), 0);
  EXPECT_EQ(ec_bag_effect_count(true), 0);
  EXPECT_TRUE(references.empty()) << "no recall was needed";
}
