// The cloud: its counts and sizes by level, the neighbour and watcher lists that always change
// together (also over a long seeded run with particles straying and refilled), the lone
// particle that only wanders, the refill of one more than the loss, the replacement of a lone
// watcher's neighbour and the rule by which a full neighbour list takes a pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "effect_fixture.h"
#include "eye_candy/effect_cloud.h"

namespace {

using ec::CloudEffect;
using ec::CloudParticle;

constexpr ec::Usec FRAME = 25000;

class Cloud : public ec_test::EffectKindTest {
 protected:
  // Sets the manager's level before the cloud is created and passes the same level to the call, so
  // both agree. Since the particles are made during this call, a test that changes max_particles
  // must do so before calling make. The handle stays in the fixture for tests that recall the
  // cloud or look at its dead flag.
  CloudEffect* make(uint16_t level, float radius = 2.0f, float density = 1.0f) {
    ec_manager.last_forced_LOD = level;
    ec_polygon_bounds bounds = ec_new_polygon_bounds();
    ec_bounds_add_vertex(bounds, 0.0f, radius);
    handle = ec_add_cloud_effect(bounds, level, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, density);
    ec_free_polygon_bounds(bounds);
    EXPECT_NE(handle, nullptr);
    return handle ? static_cast<CloudEffect*>(handle->effect) : nullptr;
  }

  // Every link has its reverse entry as often as itself, no particle links to itself, and no
  // list names a particle that is not a live member.
  static void expect_lists_whole(const CloudEffect* cloud) {
    // A particle listed twice in members would shrink the set, so the equal sizes asserted next
    // also rule out duplicates.
    const std::set<const CloudParticle*> live(cloud->members.begin(), cloud->members.end());
    ASSERT_EQ(live.size(), cloud->members.size());
    for (const CloudParticle* a : cloud->members) {
      ASSERT_LE(a->neighbours.size(), ec::CLOUD_NEIGHBOURS);
      for (const CloudParticle* b : a->neighbours) {
        ASSERT_TRUE(live.count(b)) << "a neighbour that is gone";
        ASSERT_NE(a, b);
        ASSERT_EQ(std::count(a->neighbours.begin(), a->neighbours.end(), b),
                  std::count(b->watchers.begin(), b->watchers.end(), a));
      }
      // The loop above finds links that lack their watcher entry. This one goes the other way and
      // finds watcher entries left behind by a link that no longer exists.
      for (const CloudParticle* w : a->watchers) {
        ASSERT_TRUE(live.count(w)) << "a watcher that is gone";
        ASSERT_EQ(std::count(a->watchers.begin(), a->watchers.end(), w),
                  std::count(w->neighbours.begin(), w->neighbours.end(), a));
      }
    }
  }
  // Empties both sides for every member. Clearing only one side would leave entries without their
  // reverse, and expect_lists_whole would fail.
  static void clear_lists(CloudEffect* cloud) {
    for (CloudParticle* p : cloud->members) {
      p->neighbours.clear();
      p->watchers.clear();
    }
  }
  ec_effect_handle* handle = nullptr;
};

struct LevelCase {
  uint16_t level;
  size_t count;
  float smallest, largest;
};

class CloudLevels : public Cloud, public testing::WithParamInterface<LevelCase> {};

TEST_P(CloudLevels, CountAndSizesByLevelLinkedInARing) {
  const LevelCase c = GetParam();
  CloudEffect* cloud = make(c.level);
  ASSERT_EQ(cloud->particles.size(), c.count);
  ASSERT_EQ(cloud->members.size(), c.count);
  EXPECT_FLOAT_EQ(cloud->particle_alpha, 0.15f);
  for (size_t i = 0; i < c.count; ++i) {
    const CloudParticle* p = cloud->members[i];
    EXPECT_GE(p->size, c.smallest);
    EXPECT_LE(p->size, c.largest);
    EXPECT_FLOAT_EQ(p->alpha, 0.15f);
    ASSERT_EQ(p->neighbours.size(), 1u);
    // The modulo closes the ring: at level 1 with 108 particles, member 107 links to member 0.
    EXPECT_EQ(p->neighbours[0], cloud->members[(i + 1) % c.count]);
  }
  size_t i = 0;
  for (const auto& entry : cloud->particles) EXPECT_EQ(entry.first, cloud->members[i++]) << "the map's order";
  expect_lists_whole(cloud);
}

// Level 1 has under a fifth of level 10's particles but each more than twice as large. At both
// levels the largest size is about twice the smallest.
INSTANTIATE_TEST_SUITE_P(Levels, CloudLevels,
                         testing::Values(LevelCase{10, 597, 33.16f, 66.34f}, LevelCase{1, 108, 77.78f, 155.57f}));

TEST_F(Cloud, LongRunWithStraysKeepsEveryListWhole) {
  // A wide bank, and the camera centre going round near its edge: particles stray beyond 24
  // units and go, and the refills take their places.
  CloudEffect* cloud = make(3, 20.0f);
  ec_manager.time_diff = FRAME;
  ec_manager.framerate = 60.0f;
  int strays = 0;
  for (int step = 0; step < 10000; ++step) {
    // 10000 steps of 0.01 radian make 100 radians, nearly 16 rounds. With the centre 14 units out,
    // a particle at the far edge of the 20 unit bank is up to 34 units away, well past the 24 at
    // which it strays.
    const float a = static_cast<float>(step) * 0.01f;
    ec_manager.center = ec::Vec3(14.0f * std::cos(a), 0.0f, 14.0f * std::sin(a));
    const size_t before = cloud->particles.size();
    ec_manager.advance();
    // Counts only a net fall over one advance. Particles added in the same advance would hide
    // losses, so strays is a lower bound.
    if (cloud->particles.size() < before) strays += static_cast<int>(before - cloud->particles.size());
    ASSERT_TRUE(cloud->active);
    if (step % 50 == 0) {
      expect_lists_whole(cloud);
      // A failed ASSERT inside the helper returns only from the helper. Without this check the
      // loop would go on stepping a cloud whose lists are already broken.
      if (HasFatalFailure()) return;
    }
  }
  expect_lists_whole(cloud);
  EXPECT_GT(strays, 100);
  EXPECT_EQ(cloud->members.size(), cloud->particles.size());
}

TEST_F(Cloud, SingleParticleOnlyWanders) {
  ec_manager.max_particles = 1;
  CloudEffect* cloud = make(10);
  ASSERT_EQ(cloud->members.size(), 1u);
  CloudParticle* p = cloud->members[0];
  EXPECT_TRUE(p->neighbours.empty()) << "no ring of one";
  const ec::Vec3 before = p->velocity;
  EXPECT_TRUE(p->step(FRAME));
  EXPECT_TRUE(p->neighbours.empty());
  EXPECT_GT((p->velocity - before).magnitude(), 0.0f);
}

TEST_F(Cloud, LosingThreeAddsFourLinkedToTheLast) {
  CloudEffect* cloud = make(1);
  ASSERT_EQ(cloud->particles.size(), 108u);
  // Moves members 0, 10 and 20 to 30 units out, beyond the straying distance of 24.
  for (int i = 0; i < 3; ++i) cloud->members[static_cast<size_t>(10 * i)]->pos = ec::Vec3(30.0f, 0.0f, 0.0f);
  ec_manager.time_diff = FRAME;
  ec_manager.advance();
  // The advance only removes the strays, 108 - 3 = 105. The refill comes with the next step of the
  // cloud, which adds four and ends at 109.
  ASSERT_EQ(cloud->particles.size(), 105u);
  expect_lists_whole(cloud);
  // Taken after the loss and before the refill, so it holds only live particles. A new particle
  // that happens to reuse a stray's address is still counted as fresh.
  const std::set<CloudParticle*> old(cloud->members.begin(), cloud->members.end());
  CloudParticle* last = cloud->members.back();
  EXPECT_TRUE(cloud->step(FRAME));
  EXPECT_EQ(cloud->particles.size(), 109u);
  int fresh = 0;
  for (CloudParticle* p : cloud->members) {
    if (old.count(p)) continue;
    ++fresh;
    ASSERT_EQ(p->neighbours.size(), 1u);
    EXPECT_EQ(p->neighbours[0], last);
  }
  EXPECT_EQ(fresh, 4);
  expect_lists_whole(cloud);
  EXPECT_TRUE(cloud->step(FRAME));
  EXPECT_EQ(cloud->particles.size(), 109u) << "one over the count: nothing more";
}

TEST_F(Cloud, StrayUnlinksAndItsLoneWatchersGetAnother) {
  CloudEffect* cloud = make(1);
  CloudParticle* lone = cloud->members[0];
  CloudParticle* stray = cloud->members[1];
  // The ring gives member 0 just this one neighbour, so losing the stray would leave its list
  // empty unless a replacement is linked.
  ASSERT_EQ(lone->neighbours, std::vector<CloudParticle*>{stray});
  stray->pos = ec::Vec3(0.0f, 0.0f, 30.0f);
  EXPECT_FALSE(stray->step(FRAME));
  EXPECT_EQ(std::count(cloud->members.begin(), cloud->members.end(), stray), 0);
  ASSERT_EQ(lone->neighbours.size(), 1u);
  EXPECT_NE(lone->neighbours[0], stray);
  EXPECT_NE(lone->neighbours[0], lone);
  expect_lists_whole(cloud);
}

TEST_F(Cloud, FewerThanTwentyNeighboursFillUpToTwenty) {
  CloudEffect* cloud = make(1);
  CloudParticle* p = cloud->members[5];
  // The particle starts with its single ring neighbour, so this one step has to add the other 19.
  ASSERT_TRUE(p->step(FRAME));
  EXPECT_EQ(p->neighbours.size(), ec::CLOUD_NEIGHBOURS);
  for (size_t i = 1; i < p->neighbours.size(); ++i) {
    const float d0 = (p->neighbours[i - 1]->pos - p->pos).magnitude_squared();
    const float d1 = (p->neighbours[i]->pos - p->pos).magnitude_squared();
    EXPECT_LE(d0, d1) << "in rising distance";
  }
  expect_lists_whole(cloud);
}

struct PickCase {
  const char* name;
  float distance;  // of the one particle that is not yet a neighbour
  bool joins;
};

class CloudPick : public Cloud, public testing::WithParamInterface<PickCase> {};

TEST_P(CloudPick, FullListTakesOnlyAStrictlyNearerPickOfANewDistance) {
  const PickCase c = GetParam();
  // One particle under test, its 20 neighbours and a single candidate make 22, so the candidate is
  // the only one left to join.
  ec_manager.max_particles = 22;
  CloudEffect* cloud = make(10);
  ASSERT_EQ(cloud->members.size(), 22u);
  clear_lists(cloud);
  CloudParticle* a = cloud->members[0];
  CloudParticle* candidate = cloud->members[21];
  a->pos = ec::Vec3(0.0f, 5.0f, 0.0f);
  // Neighbours stand at distances 1 to 20 and are linked nearest first, so the list starts full
  // and in rising order with member 20 as the farthest.
  for (size_t i = 1; i <= 20; ++i) {
    cloud->members[i]->pos = ec::Vec3(static_cast<float>(i), 5.0f, 0.0f);
    a->link_to(cloud->members[i]);
  }
  CloudParticle* farthest = cloud->members[20];
  // Placed along z, the candidate can match a neighbour's distance without sharing its position:
  // at 3.0 it ties with member 3 and is refused, although it is nearer than member 20.
  candidate->pos = ec::Vec3(0.0f, 5.0f, c.distance);
  ec_manager.center = a->pos;
  // Many steps give the candidate repeated chances to be picked. Each lasts one microsecond and
  // only this particle is stepped, so the distances set up above barely change.
  for (int step = 0; step < 300; ++step) ASSERT_TRUE(a->step(1));
  EXPECT_EQ(a->neighbours.size(), ec::CLOUD_NEIGHBOURS);
  const bool joined = std::count(a->neighbours.begin(), a->neighbours.end(), candidate) == 1;
  EXPECT_EQ(joined, c.joins);
  // The list stays at 20, so a joining candidate must push out the farthest neighbour, and the
  // link must vanish from both sides.
  EXPECT_EQ(std::count(a->neighbours.begin(), a->neighbours.end(), farthest), c.joins ? 0 : 1);
  EXPECT_EQ(std::count(farthest->watchers.begin(), farthest->watchers.end(), a), c.joins ? 0 : 1);
  expect_lists_whole(cloud);
}

INSTANTIATE_TEST_SUITE_P(Picks, CloudPick,
                         testing::Values(PickCase{"nearer", 0.5f, true}, PickCase{"same distance", 3.0f, false},
                                         PickCase{"farther", 21.0f, false}),
                         [](const testing::TestParamInfo<PickCase>& info) {
                           std::string name = info.param.name;
                           // GoogleTest allows no spaces in parameter names, so "same distance"
                           // becomes "same_distance".
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST_F(Cloud, RecalledCloudGoesWithoutReadingItsLists) {
  CloudEffect* cloud = make(1);
  ec_recall_effect(handle);
  ec_manager.time_diff = FRAME;
  ec_manager.advance();
  EXPECT_TRUE(cloud->particles.empty());
  // The first advance empties the cloud and the second marks the handle dead. From here on the
  // test reads only the handle, not the effect.
  ec_manager.advance();
  EXPECT_TRUE(handle->dead);
}

TEST_F(Cloud, BadDensityMakesNothing) {
  EXPECT_EQ(ec_add_cloud_effect(nullptr, 10, 0, 0, 0, 0, 1, -0.5f), nullptr);
  // Every ordered comparison with NaN is false, so a bare check for density below zero would let
  // it through. It therefore needs its own case.
  EXPECT_EQ(ec_add_cloud_effect(nullptr, 10, 0, 0, 0, 0, 1, NAN), nullptr);
}

}  // namespace
