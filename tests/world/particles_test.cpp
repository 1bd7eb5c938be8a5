// The older particle systems without GL: the 500 slots, spawning held to
// particles_percentage, the update rules that the edge cases turn on (fountain bounce, burst
// centre, a time to live of 10), permanent systems moving only in view, culling boxes that
// hold their particles and stay finite, lights, fires removed by cell, teleporters with their
// portals and blocked cells, the start circle that cannot be reached, and lantern fireflies.
#include "world/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "render/bbox_tree.h"
#include "render/lights.h"
#include "world/map_loader.h"
#include "world/objects.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"
#include "world_test_support.h"

using gfx_test::LogWatch;
using world_test::bytes;

namespace {

// A definition made in memory: kind, count and time to live, everything else still unless set.
particle_definition definition(int kind, int count, int time_to_live) {
  particle_definition d{};
  strcpy_capped(d.file_name, "./particles/test.part", sizeof(d.file_name));
  d.kind = kind;
  d.blend_source = 0x302;
  d.blend_destination = 1;
  d.particle_count = count;
  d.time_to_live = time_to_live;
  d.size = 1.0f;
  for (int i = 0; i < 4; ++i) d.colour_min[i] = d.colour_max[i] = 1.0f;
  return d;
}

int alive_in(const particle_system& sys) {
  int n = 0;
  for (int i = 0; i < sys.def->particle_count; ++i) n += !sys.particles.free[i];
  return n;
}

const char* FIRE_PART =
    "2\n4\n302,1\n50\n-1\n0\n1.0\n0\n-0.1,-0.1,0\n0.1,0.1,0\n0.0\n0,0,0.01\n0,0,0.02\n"
    "1,0.5,0,1\n1,0.6,0,1\n0,0,0\n0,0,0\n0,0,0,-0.05\n0,0,0,-0.02\n";

class ParticleSystems : public world_test::MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    saved_eye_candy = use_eye_candy;
    saved_percentage = particles_percentage;
    use_eye_candy = 0;
    particles_percentage = 100;
    seed_particle_random(12345);
    // A 4 x 4 map of open ground at z 0.
    const std::string name = put_map("plain.ovm", demo::map_desc(4, 4));
    ASSERT_EQ(load_map_file(name.c_str(), nullptr), 1);
    ASSERT_EQ(build_path_nodes(), 1);
    gfx_test::run("mkdir -p '" + data + "particles'");
    for (const char* fire : {"fire_small.part", "fire_big.part", "teleporter.part", "other.part"})
      orvane_test::write_file(data + "particles/" + fire, FIRE_PART);
  }
  void TearDown() override {
    destroy_all_particles();
    free_particle_defs();
    ec_recall_all_effects();
    use_eye_candy = saved_eye_candy;
    particles_percentage = saved_percentage;
    MapFixture::TearDown();
  }
  int saved_eye_candy = 0, saved_percentage = 100;
};

TEST_F(ParticleSystems, ANewSystemStartsFullAndThe501stIsRefused) {
  const particle_definition d = definition(FIRE_PARTICLE_SYS, 10, -1);
  EXPECT_EQ(create_particle_sys(nullptr, 1, 0, 0, 0), -1);
  LogWatch log;
  for (int i = 0; i < MAX_PARTICLE_SYSTEMS; ++i) ASSERT_EQ(create_particle_sys(&d, 1, 1, 1, 0), i);
  EXPECT_EQ(create_particle_sys(&d, 1, 1, 1, 0), -1);
  EXPECT_EQ(log.text(), "") << "a full table is not logged";
  const particle_system& sys = *particle_systems[7];
  EXPECT_EQ(sys.alive, 10);
  EXPECT_EQ(alive_in(sys), 10);
  EXPECT_EQ(sys.light, MAX_LIGHTS) << "no light asked for";
  destroy_all_particles();
  for (particle_system* s : particle_systems) EXPECT_EQ(s, nullptr);
}

// A fire of 100 whose particles live 4 to 10 steps (alpha 1 falling by 0.1 to 0.3 a step):
// once the first cloud has died, each step tops the cloud up to the share and some die.
TEST_F(ParticleSystems, SpawningKeepsTheShareThatParticlesPercentageAsksFor) {
  particle_definition d = definition(FIRE_PARTICLE_SYS, 100, 1000000);
  d.colour_change_min[3] = -0.3f;
  d.colour_change_max[3] = -0.1f;
  for (int percentage : {100, 50, 25}) {
    SCOPED_TRACE(percentage);
    destroy_all_particles();
    particles_percentage = percentage;
    const int slot = create_particle_sys(&d, 1, 2, 2, 0);
    ASSERT_GE(slot, 0);
    double sum = 0;
    int counted = 0;
    for (int step = 1; step <= 60; ++step) {
      update_particles();
      const particle_system& sys = *particle_systems[slot];
      EXPECT_EQ(sys.alive, alive_in(sys));
      if (step < 15) continue;  // the first cloud is gone by step 11
      EXPECT_LE(sys.alive, percentage);
      sum += sys.alive;
      ++counted;
    }
    EXPECT_GT(sum / counted, percentage * 0.75);
  }
  // With 0 nothing moves at all.
  particles_percentage = 0;
  const particle_system& sys = *particle_systems[0];
  const particle before = get_particle(sys, 3);
  update_particles();
  EXPECT_EQ(sys.particles.a[3], before.a);
  EXPECT_EQ(sys.particles.z[3], before.z);
}

TEST_F(ParticleSystems, AFountainParticleBelowTheGroundBouncesUp) {
  particle_definition d = definition(FOUNTAIN_PARTICLE_SYS, 1, 1000);
  d.position_min[2] = d.position_max[2] = -0.5f;
  d.velocity_min[2] = d.velocity_max[2] = -0.1f;
  d.acceleration_min[2] = d.acceleration_max[2] = -0.01f;
  const int slot = create_particle_sys(&d, 1, 2, 2, 0);
  ASSERT_GE(slot, 0);
  const particle_fields& p = particle_systems[slot]->particles;
  ASSERT_FLOAT_EQ(p.z[0], -0.5f);
  update_particles();
  EXPECT_FLOAT_EQ(p.z[0], 0.001f + 0.1f) << "put back at 0.001, then moved by the reversed speed";
  EXPECT_FLOAT_EQ(p.vz[0], 0.1f - 0.01f) << "then accelerated";
  update_particles();
  EXPECT_FLOAT_EQ(p.z[0], 0.101f + 0.09f) << "above the ground it falls on as before";
}

// Particles made again by a step start by their kind's rule (those made with the system do
// not): a rising one never below its system, a teleport's exactly at its system. They stand
// still here, so after the step they are where they started.
TEST_F(ParticleSystems, RemadeParticlesStartByTheirKindsRule) {
  const struct {
    int kind;
    bool at_centre;
  } cases[] = {{TELEPORTER_PARTICLE_SYS, false}, {TELEPORT_PARTICLE_SYS, true}, {BAG_PARTICLE_SYS, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    particle_definition d = definition(c.kind, 6, 1000);  // not a whole number of fours
    for (int i = 0; i < 3; ++i) {
      d.position_min[i] = -0.5f;
      d.position_max[i] = -0.1f;
    }
    const int slot = create_particle_sys(&d, 1, 2, 2, 1);
    ASSERT_GE(slot, 0);
    particle_system& sys = *particle_systems[slot];
    for (int i : {1, 4, 5}) sys.particles.free[i] = 1;
    sys.alive = 3;
    update_particles();
    EXPECT_EQ(sys.alive, 6);
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      const particle p = get_particle(sys, i);
      ASSERT_FALSE(p.free);
      const bool remade = i == 1 || i >= 4;
      if (!remade) {
        EXPECT_LT(p.z, 1.0f) << "made with the system, below it";
      } else if (c.at_centre) {
        EXPECT_EQ(p.x, 2.0f);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 1.0f);
      } else {
        EXPECT_EQ(p.z, 1.0f) << "lifted to the system";
        EXPECT_LT(p.x, 2.0f);
      }
    }
    destroy_all_particles();  // while the definition lives
  }
}

TEST_F(ParticleSystems, ABurstFreesItsCentreAndSendsStillParticlesOutwards) {
  particle_definition centre = definition(BURST_PARTICLE_SYS, 3, 0);
  centre.constraint = 4.0f;
  const int at_centre = create_particle_sys(&centre, 1, 2, 2, 0);
  particle_definition ring = centre;
  ring.position_min[0] = ring.position_max[0] = 1.0f;
  const int outside = create_particle_sys(&ring, 1, 2, 2, 0);
  ASSERT_GE(at_centre, 0);
  ASSERT_GE(outside, 0);
  update_particles();
  EXPECT_EQ(particle_systems[at_centre], nullptr) << "every particle freed at the first step, the system ended";
  ASSERT_NE(particle_systems[outside], nullptr);
  const particle p = get_particle(*particle_systems[outside], 0);
  EXPECT_FLOAT_EQ(p.vx, 0.25f);
  EXPECT_FLOAT_EQ(p.x, 3.25f);
  // It dies beyond 3 start radii (6 units) and the system ends with it; a burst never spawns.
  int alive = particle_systems[outside]->alive;
  for (int step = 0; step < 30 && particle_systems[outside]; ++step) {
    EXPECT_LE(particle_systems[outside]->alive, alive);
    alive = particle_systems[outside]->alive;
    update_particles();
  }
  EXPECT_EQ(particle_systems[outside], nullptr);
}

// Particles live 2 steps (alpha 1, 0.4, then below 0): fresh ones show alpha 0.4 after the
// step that made them.
TEST_F(ParticleSystems, ATimeToLiveOf10SpawnsFor10StepsThenEndsWithItsLastParticle) {
  particle_definition d = definition(FIRE_PARTICLE_SYS, 10, 10);
  d.colour_change_min[3] = d.colour_change_max[3] = -0.6f;
  const int slot = create_particle_sys(&d, 1, 2, 2, 0);
  ASSERT_GE(slot, 0);
  std::vector<int> fresh_steps;
  int ended = 0;
  for (int step = 1; step <= 20 && !ended; ++step) {
    update_particles();
    const particle_system* sys = particle_systems[slot];
    if (!sys) {
      ended = step;
      break;
    }
    for (int i = 0; i < 10; ++i)
      if (!sys->particles.free[i] && sys->particles.a[i] == 1.0f - 0.6f) {
        fresh_steps.push_back(step);
        break;
      }
  }
  EXPECT_EQ(fresh_steps, (std::vector<int>{1, 4, 7, 10})) << "the first cloud, then refills while the time lasts";
  EXPECT_EQ(ended, 12) << "the last refill dies at step 12";
}

TEST_F(ParticleSystems, PermanentSystemsMoveOnlyWhileTheViewSeesThem) {
  particle_definition d = definition(FIRE_PARTICLE_SYS, 5, -1);
  d.velocity_min[2] = d.velocity_max[2] = 0.1f;
  const int slot = create_particle_sys(&d, 1, 2, 2, 0);
  const particle_fields& p = particle_systems[slot]->particles;
  main_bbox_tree->current_view = BBOX_MAIN_VIEW;
  update_particles();
  EXPECT_FLOAT_EQ(p.z[0], 0.0f) << "no view culled yet";
  // Every plane slot off: the view sees everything.
  mark_bbox_tree_dirty(main_bbox_tree);
  cull_bbox_tree_view(main_bbox_tree);
  update_particles();
  EXPECT_FLOAT_EQ(p.z[0], 0.1f);
  // A view that looks elsewhere (a plane everything lies behind).
  frustum_plane planes[BBOX_PLANE_SLOTS] = {};
  planes[0] = {0, 0, 1, -100, -1, -1, -1};
  set_view_frustum_planes(main_bbox_tree, planes, 1);
  mark_bbox_tree_dirty(main_bbox_tree);
  cull_bbox_tree_view(main_bbox_tree);
  update_particles();
  EXPECT_FLOAT_EQ(p.z[0], 0.1f);
}

// Boxes for the kinds that rise or fade: a cloud run until every particle has died stays
// inside its box all along; particles that never rise or never fade give finite boxes.
TEST_F(ParticleSystems, CullingBoxesHoldTheirParticlesAndStayFinite) {
  particle_definition fire = definition(FIRE_PARTICLE_SYS, 300, 0);
  for (int i = 0; i < 2; ++i) {
    fire.position_min[i] = -0.2f;
    fire.position_max[i] = 0.2f;
    fire.velocity_min[i] = -0.01f;
    fire.velocity_max[i] = 0.01f;
    fire.acceleration_min[i] = -0.001f;
    fire.acceleration_max[i] = 0.001f;
  }
  fire.velocity_min[2] = 0.01f;
  fire.velocity_max[2] = 0.03f;
  fire.acceleration_max[2] = 0.002f;
  fire.colour_min[3] = 0.5f;
  fire.colour_change_min[3] = -0.04f;
  fire.colour_change_max[3] = -0.01f;  // the most lasting particle: alpha 1 over 0.01 a step
  particle_definition spread_fire = fire;
  spread_fire.random_mode = 1;
  particle_definition teleporter = definition(TELEPORTER_PARTICLE_SYS, 300, 0);
  teleporter.constraint = 0.09f;
  for (int i = 0; i < 2; ++i) {
    teleporter.position_min[i] = -0.3f;
    teleporter.position_max[i] = 0.3f;
    teleporter.acceleration_min[i] = -0.002f;
    teleporter.acceleration_max[i] = 0.002f;
  }
  teleporter.velocity_min[2] = 0.02f;
  teleporter.velocity_max[2] = 0.05f;
  particle_definition bag = teleporter;
  bag.kind = BAG_PARTICLE_SYS;
  for (const particle_definition* d : {&fire, &spread_fire, &teleporter, &bag}) {
    SCOPED_TRACE(d->kind * 10 + d->random_mode);
    destroy_all_particles();
    const int slot = create_particle_sys(d, 1, 5, 6, 1);
    ASSERT_GE(slot, 0);
    float box[6];
    particle_system_bbox(d, 5, 6, 1, box);
    int steps = 0;
    while (particle_systems[slot] && steps < 2000) {
      for (int i = 0; i < d->particle_count; ++i) {
        const particle p = get_particle(*particle_systems[slot], i);
        if (p.free) continue;
        const float at[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
          ASSERT_GE(at[axis], box[axis]) << "axis " << axis << " step " << steps;
          ASSERT_LE(at[axis], box[axis + 3]) << "axis " << axis << " step " << steps;
        }
      }
      update_particles();
      ++steps;
    }
    EXPECT_EQ(particle_systems[slot], nullptr) << "the cloud died";
  }

  particle_definition still = teleporter;  // never rises
  still.velocity_min[2] = -0.01f;
  still.velocity_max[2] = 0.0f;
  particle_definition lasting = fire;  // never fades
  lasting.colour_change_min[3] = 0.0f;
  lasting.colour_change_max[3] = 0.01f;
  particle_definition huge = fire;  // values at the edge of float
  huge.velocity_max[0] = 3e38f;
  huge.acceleration_max[0] = 3e38f;
  for (const particle_definition* d : {&still, &lasting, &huge}) {
    float box[6];
    particle_system_bbox(d, 5, 6, 1, box);
    for (float v : box) EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_LT(box[0], box[3]);
  }
}

TEST_F(ParticleSystems, ALightComesAndGoesWithItsSystem) {
  particle_definition d = definition(FIRE_PARTICLE_SYS, 4, -1);
  d.light = 1;
  d.light_offset[2] = 0.5f;
  d.light_colour[0] = 1.0f;
  const int slot = create_particle_sys(&d, 1, 3, 4, 1);
  const int light = particle_systems[slot]->light;
  ASSERT_GE(light, 0);
  ASSERT_LT(light, MAX_LIGHTS);
  ASSERT_NE(map_lights[light], nullptr);
  EXPECT_FLOAT_EQ(map_lights[light]->position[2], 1.5f);
  destroy_all_particles();
  EXPECT_EQ(map_lights[light], nullptr);
}

TEST_F(ParticleSystems, AStartCircleNoDrawCanReachPutsParticlesAtItsCentreLoggedOnce) {
  // Made in memory, so the reader's repair never saw it.
  particle_definition d = definition(FIRE_PARTICLE_SYS, 20, -1);
  d.position_min[0] = d.position_min[1] = 5.0f;
  d.position_max[0] = d.position_max[1] = 6.0f;
  d.constraint = 1.0f;
  LogWatch log;
  const int first = create_particle_sys(&d, 1, 2, 2, 0);
  const int second = create_particle_sys(&d, 1, 3, 3, 0);
  for (int slot : {first, second})
    for (int i = 0; i < 20; ++i) {
      EXPECT_FLOAT_EQ(particle_systems[slot]->particles.x[i], particle_systems[slot]->x);
      EXPECT_FLOAT_EQ(particle_systems[slot]->particles.y[i], particle_systems[slot]->y);
    }
  EXPECT_EQ(log.count("no start position found inside its circle"), 1u);
}

TEST_F(ParticleSystems, RemoveFireAtATileTakesBothFiresAndTheCampfireThere) {
  place_fire_particles_at_tile(1, 6, 8, 0);
  place_fire_particles_at_tile(2, 6, 8, 0);
  place_fire_particles_at_tile(1, 7, 8, 0);
  const int other = add_particle_sys("./particles/other.part", 1, 3.25f, 4.25f, 0);
  ec_add_campfire_effect(10, 3.25f, 4.25f, 0, 0, 1, 1);
  ec_add_campfire_effect(10, 3.75f, 4.25f, 0, 0, 1, 1);
  ec_add_lamp_effect(10, 3.25f, 4.25f, 0, 0, 1, 1);
  std::set<std::string> before;
  for (const particle_system* s : particle_systems)
    if (s) before.insert(std::string(s->def->file_name) + "@" + std::to_string(s->x));
  ASSERT_EQ(before.size(), 4u);
  ASSERT_STREQ(particle_systems[0]->def->file_name, "./particles/fire_small.part");
  EXPECT_FLOAT_EQ(particle_systems[0]->x, 3.25f);
  EXPECT_FLOAT_EQ(particle_systems[0]->y, 4.25f);

  remove_fire_at_tile(6, 8);
  EXPECT_EQ(particle_systems[0], nullptr);
  EXPECT_EQ(particle_systems[1], nullptr);
  EXPECT_NE(particle_systems[2], nullptr) << "the fire of the next cell stays";
  EXPECT_NE(particle_systems[other], nullptr) << "a system that is no fire stays";
  ASSERT_EQ(ec_point_effect_count(), 2) << "the campfire at the cell went; the other and the lamp stay";
  EXPECT_FLOAT_EQ(ec_point_effect_at(0).x, 3.75f);
  EXPECT_EQ(ec_point_effect_at(1).kind, ec::EC_LAMP);
}

bytes teleporter_list(std::initializer_list<std::pair<int, int>> cells, int count) {
  bytes b = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
  for (const auto& c : cells)
    b.insert(b.end(), {static_cast<uint8_t>(c.first), static_cast<uint8_t>(c.first >> 8),
                       static_cast<uint8_t>(c.second), static_cast<uint8_t>(c.second >> 8), 0});
  return b;
}

TEST_F(ParticleSystems, TeleportersOnTheMapGetASystemAPortalAndABlockedCell) {
  const int objects_before = next_object3d_id;
  // The map is 24 x 24 cells: x 24 lies outside; the count claims a fourth entry not sent.
  const bytes list = teleporter_list({{5, 5}, {24, 3}, {10, 12}}, 4);
  add_teleporters_from_list(list.data(), list.size());
  int systems = 0;
  for (const particle_system* s : particle_systems)
    if (s) {
      ++systems;
      EXPECT_STREQ(s->def->file_name, "./particles/teleporter.part");
    }
  EXPECT_EQ(systems, 2);
  EXPECT_FLOAT_EQ(particle_systems[0]->x, 2.75f);
  EXPECT_FLOAT_EQ(particle_systems[1]->y, 6.25f);
  int portals = 0;
  for (int id = objects_before; id < next_object3d_id; ++id)
    if (object3d_table[id] && strcmp(object3d_table[id]->file_name, "./3dobjects/portal1.o3d") == 0) {
      ++portals;
      EXPECT_EQ(object3d_table[id]->self_lit, 1);
    }
  EXPECT_EQ(portals, 2);
  const size_t row = 24;
  EXPECT_EQ(pf_nodes[5 * row + 5].height, 0);
  EXPECT_EQ(pf_nodes[12 * row + 10].height, 0);
  EXPECT_NE(pf_nodes[5 * row + 6].height, 0) << "only the teleporters' cells";

  // With eye candy the teleporter is the effect engine's, the portal and the block the same.
  use_eye_candy = 1;
  const bytes one = teleporter_list({{20, 20}}, 1);
  add_teleporters_from_list(one.data(), one.size());
  ASSERT_EQ(ec_point_effect_count(), 1);
  EXPECT_EQ(ec_point_effect_at(0).kind, ec::EC_TELEPORTER);
  EXPECT_EQ(pf_nodes[20 * row + 20].height, 0);
}

TEST_F(ParticleSystems, LanternsAndLampsGetFirefliesAboveTheirLight) {
  const struct {
    const char* name;
    float rot_z;
    float x, y, z;  // where the fireflies are, for an object at (10, 20, 1)
    float density;
  } cases[] = {
      {"./3dobjects/lantern1.o3d", 0, 10, 20, 1.25f, 0.00625f},
      {"./3dobjects/misc/lantern3.o3d", 0, 10, 20, 1.25f, 0.005f},
      {"./3dobjects/light3.o3d", 0, 9.67f, 20, 4.5f, 0.015f},
      {"./3dobjects/light3.o3d", 90, 10, 19.67f, 4.5f, 0.015f},  // the offset turns with it
      {"./3dobjects/light4.o3d", 90, 10, 20, 2.75f, 0.0075f},    // not turned
      {"./3dobjects/light2.o3d", 0, 10, 20, 3.95f, 0.0125f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.rot_z));
    ec_recall_all_effects();
    object3d_instance object{};
    strcpy_capped(object.file_name, c.name, sizeof(object.file_name));
    object.x = 10;
    object.y = 20;
    object.z = 1;
    object.rot_z = c.rot_z;
    add_lantern_fireflies(&object);
    ASSERT_EQ(ec_point_effect_count(), 1);
    const ec_point_effect_request& e = ec_point_effect_at(0);
    EXPECT_EQ(e.kind, ec::EC_FIREFLY);
    EXPECT_NEAR(e.x, c.x, 1e-4);
    EXPECT_NEAR(e.y, c.y, 1e-4);
    EXPECT_NEAR(e.z, c.z, 1e-4);
    EXPECT_FLOAT_EQ(e.density, c.density);
    EXPECT_FLOAT_EQ(e.hue, 1.0f);
    EXPECT_EQ(e.bound_vertices, 1);
  }
  ec_recall_all_effects();
  object3d_instance plain{};
  strcpy_capped(plain.file_name, "./3dobjects/lantern.o3d", sizeof(plain.file_name));
  add_lantern_fireflies(&plain);
  EXPECT_EQ(ec_point_effect_count(), 0);
}

}  // namespace
