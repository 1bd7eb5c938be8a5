// The map loader over the generated demo maps and over maps made for one case each: sizes,
// heights, ids, clusters, lights, the culling items of the tiles, the progress steps, and
// the refusal of damaged files.
#include "world/map_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/cache.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "render/lights.h"
#include "world/clusters.h"
#include "world/objects.h"
#include "world/particles.h"
#include "world/tile_map.h"
#include "world_test_support.h"

using gfx_test::LogWatch;
using world_test::bytes;
using world_test::MapFixture;
using world_test::put_i32;

namespace {

constexpr float LIFT = 1.0f / 32768.0f;

// The static items of the culling tree by type.
std::vector<const bbox_item*> items_of_type(int type) {
  std::vector<const bbox_item*> found;
  for (uint32_t i = 0; i < main_bbox_tree->item_count; ++i)
    if (main_bbox_tree->items[i].type == type) found.push_back(&main_bbox_tree->items[i]);
  return found;
}

const bbox_item* tile_item(int x, int y) {
  for (uint32_t i = 0; i < main_bbox_tree->item_count; ++i) {
    const bbox_item& item = main_bbox_tree->items[i];
    if (item.type >= BBOX_GROUND_TILE && item.id == static_cast<uint32_t>(y * 4096 + x)) return &item;
  }
  return nullptr;
}

std::vector<std::pair<std::string, float>> progress_steps;
void record_progress(const char* text, float increment) { progress_steps.emplace_back(text, increment); }

class MapLoader : public MapFixture {};

TEST_F(MapLoader, GeneratedTestMapsLoadWithTheirTilesHeightsAndObjects) {
  use_data_dir(world_test::bundle_data_dir());
  for (const char* name : {"./maps/testmap.ovm", "./maps/testmap_clusters.ovm"}) {
    SCOPED_TRACE(name);
    destroy_map();
    const bool file_clusters = std::string(name).find("clusters") != std::string::npos;
    ASSERT_EQ(load_map_file(name, nullptr), 1);
    EXPECT_STREQ(current_map_file_name, name);
    ASSERT_EQ(map_width, 4);
    ASSERT_EQ(map_height, 4);
    const int tiles[16] = {1, 1, 3, 3, 1, 1, 3, 3, 231, 231, 240, 240, 4, 4, 5, 255};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(tile_map[i], tiles[i]) << i;
    EXPECT_EQ(map_is_dungeon, 0);
    EXPECT_FLOAT_EQ(map_ambient[1], 0.2f);

    // Open ground at z 0, the dirt rising to byte 16 at the east edge, the tree's cells holes
    // that take their neighbours' height, the water and the empty tile not walkable.
    EXPECT_NEAR(terrain_height_at(0, 0), 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(terrain_height_at(23, 5), 16 * 0.2f - 2.2f);
    EXPECT_EQ(cell_is_walkable(2, 2), 0);
    EXPECT_NEAR(terrain_height_at(2, 2), 0.0f, 1e-6);
    EXPECT_EQ(cell_is_walkable(5, 14), 0);
    EXPECT_EQ(cell_is_walkable(20, 20), 0);
    EXPECT_FLOAT_EQ(terrain_height_at(15, 20), 13 * 0.2f - 2.2f);

    // Entry 0 is a placeholder: the tree takes id 1.
    EXPECT_EQ(object3d_table[0], nullptr);
    ASSERT_NE(object3d_table[1], nullptr);
    EXPECT_STREQ(object3d_table[1]->file_name, "./3dobjects/tree1.o3d");
    EXPECT_FLOAT_EQ(object3d_table[1]->x, 1.5f);
    EXPECT_EQ(next_object3d_id, 2);
    ASSERT_NE(object2d_table[0], nullptr);
    EXPECT_FLOAT_EQ(object2d_table[0]->x, 4.5f);
    ASSERT_NE(map_lights[0], nullptr);
    EXPECT_FLOAT_EQ(map_lights[0]->colour[1], 0.9f);
    EXPECT_EQ(map_lights[1], nullptr);

    // Clusters: from the file, the bottom row is area 2; computed, everything that holds
    // something is one area. The empty tile is in none either way.
    EXPECT_EQ(cluster_at_cell(0, 0), 1);
    EXPECT_EQ(cluster_at_cell(0, 18), file_clusters ? 2 : 1);
    EXPECT_EQ(cluster_at_cell(20, 20), 0);
    EXPECT_EQ(object3d_table[1]->cluster, 1);

    // Culling items: 11 ground tiles, 4 water tiles (two of them reflecting), one light.
    EXPECT_EQ(map_bbox_build_list, nullptr);
    EXPECT_EQ(items_of_type(BBOX_GROUND_TILE).size(), 11u);
    EXPECT_EQ(items_of_type(BBOX_REFLECTING_WATER_TILE).size(), 2u);
    EXPECT_EQ(items_of_type(BBOX_WATER_TILE).size(), 2u);
    EXPECT_EQ(items_of_type(BBOX_LIGHT).size(), 1u);
    const bbox_item* stone = tile_item(0, 3);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->sort_key, 4u);
    EXPECT_EQ(stone->cluster, file_clusters ? 2 : 1);
    const float stone_box[6] = {-200, 9, 0, 3, 212, 0};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(stone->box[i], stone_box[i]) << i;
    const bbox_item* water = tile_item(2, 2);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->type, BBOX_WATER_TILE);
    EXPECT_FLOAT_EQ(water->box[2], -0.25f);
    EXPECT_EQ(tile_item(3, 3), nullptr);
  }
}

TEST_F(MapLoader, DemoMapsLoad) {
  use_data_dir(world_test::bundle_data_dir());
  struct {
    const char* name;
    int side;
    int objects;
  } maps[] = {{"./maps/demo.ovm", 64, 60}, {"./maps/nomap.ovm", 16, 0}, {"./maps/newcharactermap.ovm", 36, 12}};
  for (const auto& m : maps) {
    SCOPED_TRACE(m.name);
    destroy_map();
    ASSERT_EQ(load_map_file(m.name, nullptr), 1);
    EXPECT_EQ(map_width, m.side);
    EXPECT_EQ(map_height, m.side);
    EXPECT_GE(next_object3d_id, m.objects);
    // The middle of the map is walkable open ground at z 0.
    const int middle = 3 * m.side;
    EXPECT_EQ(cell_is_walkable(middle, middle - 6), 1);
    EXPECT_NEAR(terrain_height_at(middle, middle - 6), 0.0f, 1e-6);
  }
  // The demo map: houses 0-2, a placeholder at 3, trees from 4; its lake is not walkable.
  destroy_map();
  ASSERT_EQ(load_map_file("./maps/demo.ovm", nullptr), 1);
  for (int id = 0; id < 3; ++id) {
    ASSERT_NE(object3d_table[id], nullptr);
    EXPECT_STREQ(object3d_table[id]->file_name, "./3dobjects/house1.o3d");
  }
  EXPECT_EQ(object3d_table[3], nullptr);
  ASSERT_NE(object3d_table[4], nullptr);
  EXPECT_STREQ(object3d_table[4]->file_name, "./3dobjects/tree1.o3d");
  EXPECT_EQ(tile_at_cell(46 * 6, 46 * 6), 231);
  EXPECT_EQ(cell_is_walkable(46 * 6, 46 * 6), 0);
  EXPECT_EQ(cell_is_walkable(int(object3d_table[0]->x * 2), int(object3d_table[0]->y * 2)), 0);
}

// With eye candy off every particle entry of the bundled maps becomes an older particle
// system from a file the generated data holds: none is missing.
TEST_F(MapLoader, DemoMapsNameOnlyParticleFilesTheDataHas) {
  use_data_dir(world_test::bundle_data_dir());
  const int eye_candy = use_eye_candy;
  use_eye_candy = 0;
  const struct {
    const char* name;
    int systems;
  } maps[] = {{"./maps/testmap.ovm", 1},
              // The fires and torches, the well and the burst; the fountain, three chimneys'
              // smoke and three candles.
              {"./maps/demo.ovm", 15}};
  for (const auto& m : maps) {
    SCOPED_TRACE(m.name);
    destroy_map();
    destroy_all_particles();
    LogWatch log;
    ASSERT_EQ(load_map_file(m.name, nullptr), 1);
    EXPECT_FALSE(log.has(".part")) << log.text();
    int systems = 0;
    for (const particle_system* sys : particle_systems) systems += sys != nullptr;
    EXPECT_EQ(systems, m.systems);
  }
  destroy_map();
  destroy_all_particles();
  use_eye_candy = eye_candy;
}

TEST_F(MapLoader, ProgressStepsAddUpToAHundred) {
  use_data_dir(world_test::bundle_data_dir());
  progress_steps.clear();
  ASSERT_EQ(load_map_file("./maps/testmap.ovm", record_progress), 1);
  const std::vector<std::pair<std::string, float>> expected = {
      {"Loading map", 0},    {"Loading 3D objects", 20}, {"Loading 2D objects", 20}, {"Loading lights", 20},
      {"Loading particles", 20}, {"Building sectors", 0},  {"Done", 20}};
  EXPECT_EQ(progress_steps, expected);
}

// At plain debug level the trace of a load without trouble is dropped with its debug mark;
// verbose debug keeps it.
TEST_F(MapLoader, DebugLevelTracesTheLoadAndLowerLevelsDoNot) {
  use_data_dir(world_test::bundle_data_dir());
  const int level = current_log_level();
  change_log_level(LOG_LEVEL_DEBUG_VERBOSE);
  LogWatch debug;
  ASSERT_EQ(load_map_file("./maps/testmap.ovm", nullptr), 1);
  change_log_level(level);
  EXPECT_TRUE(debug.has("Loading map './maps/testmap.ovm'.")) << debug.text();
  EXPECT_TRUE(debug.has("Map './maps/testmap.ovm' has clusters: 0."));
  EXPECT_TRUE(debug.has("Adding 3d object (1) './3dobjects/tree1.o3d' at <1.500000, 1.500000, 0.000000>"));
  EXPECT_TRUE(debug.has("Adding particle(0) './particles/fire_small.part'"));
  destroy_map();
  change_log_level(LOG_LEVEL_INFO);
  LogWatch info;
  ASSERT_EQ(load_map_file("./maps/testmap.ovm", nullptr), 1);
  change_log_level(level);
  EXPECT_FALSE(info.has("Loading map")) << info.text();
}

TEST_F(MapLoader, DamagedFilesAreRefusedBeforeAnythingChanges) {
  const bytes good = demo::encode(demo::map_desc(3, 3));
  struct {
    const char* what;
    bytes file;
    const char* log;
  } cases[] = {
      {"wrong magic", good, "is an invalid map!"},
      {"empty file", bytes{}, "is an invalid map!"},
      {"truncated in the height map", bytes(good.begin(), good.begin() + 200), "height map outside the file"},
      {"wrong 3D entry size", good, "Invalid object size on map"},
      {"huge size", good, "width or height out of range"},
      {"light block outside", good, "lights outside the file"},
  };
  cases[0].file[0] = 'x';
  put_i32(cases[3].file, 20, 128);
  put_i32(cases[4].file, 4, 1 << 30);
  put_i32(cases[5].file, 48, 3);
  put_i32(cases[5].file, 52, static_cast<int32_t>(good.size()) - 80);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A name per case: identical consecutive log lines are folded into a repeat notice.
    const std::string name = put_bytes("bad" + std::to_string(n++) + ".ovm", c.file);
    quit_requested = 0;
    LogWatch log;
    EXPECT_EQ(load_map_file(name.c_str(), nullptr), 0);
    EXPECT_TRUE(log.has(c.log)) << log.text();
    EXPECT_TRUE(log.has(name)) << log.text();
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(map_width, 0);
    EXPECT_EQ(tile_map, nullptr);
    EXPECT_EQ(map_bbox_build_list, nullptr);
  }
  // A missing file is no refusal: the loader adds nothing to the file system's own line.
  quit_requested = 0;
  LogWatch log;
  EXPECT_EQ(load_map_file("./maps/missing.ovm", nullptr), 0);
  EXPECT_EQ(quit_requested, 0);
  EXPECT_EQ(log.count("\n"), 1u) << log.text();
  EXPECT_TRUE(log.has("Can't open file './maps/missing.ovm'"));
}

TEST_F(MapLoader, ClusterBlockPastTheEndFallsBackToComputedClusters) {
  demo::map_desc m(2, 2);
  m.clusters.assign(m.heights.size(), 7);
  bytes file = demo::encode(m);
  ASSERT_EQ(load_map_file(put_bytes("whole.ovm", file).c_str(), nullptr), 1);
  EXPECT_EQ(cluster_at_cell(0, 0), 7);
  destroy_map();
  file.pop_back();
  ASSERT_EQ(load_map_file(put_bytes("cut.ovm", file).c_str(), nullptr), 1);
  EXPECT_EQ(cluster_at_cell(0, 0), 1);
  EXPECT_EQ(cluster_at_cell(11, 11), 1);
}

TEST_F(MapLoader, PlaceholdersKeepTheirIds) {
  demo::map_desc m(2, 2);
  m.objects3d.push_back({"./3dobjects/tree1.o3d", {1, 1, 0}, {0, 0, 0}, 0, 0, {1, 1, 1}});
  m.objects3d.push_back({"", {0, 0, 0}, {0, 0, 0}, 0, demo::PLACEHOLDER, {1, 1, 1}});
  m.objects3d.push_back({"./3dobjects/House1.o3d", {2, 2, 0}, {0, 0, 0}, 1, 7, {1, 1, 1}});
  ASSERT_EQ(load_map_file(put_map("ids.ovm", m).c_str(), nullptr), 1);
  ASSERT_NE(object3d_table[0], nullptr);
  EXPECT_EQ(object3d_table[1], nullptr);
  ASSERT_NE(object3d_table[2], nullptr);
  EXPECT_EQ(object3d_table[2]->id, 2);
  EXPECT_STREQ(object3d_table[2]->file_name, "./3dobjects/house1.o3d");
  EXPECT_EQ(object3d_table[2]->blended, 0);  // any value but 1 is not blended
  EXPECT_EQ(object3d_table[2]->self_lit, 1);
  EXPECT_EQ(next_object3d_id, 3);
}

TEST_F(MapLoader, EachMap2DObjectIsLiftedABitMoreAndTheLiftWraps) {
  demo::map_desc m(2, 2);
  for (int i = 0; i < 400; ++i) m.objects2d.push_back({"./2dobjects/flowers1.2d", {1, 1, 0}, {0, 0, 0}});
  const std::string name = put_map("lift.ovm", m);
  ASSERT_EQ(load_map_file(name.c_str(), nullptr), 1);
  std::vector<float> first;
  int wraps = 0;
  for (int i = 0; i < 400; ++i) {
    ASSERT_NE(object2d_table[i], nullptr);
    const float z = object2d_table[i]->z;
    EXPECT_GE(z, LIFT);
    EXPECT_LT(z, 0.01f);
    if (i > 0) {
      const float before = object2d_table[i - 1]->z;
      if (z == LIFT)
        ++wraps;
      else
        EXPECT_EQ(z, before + LIFT) << i;
    }
    first.push_back(z);
  }
  // The lift runs through 327 values, so 400 objects wrap once or twice.
  EXPECT_GE(wraps, 1);
  EXPECT_LE(wraps, 2);
  destroy_map();
  ASSERT_EQ(load_map_file(name.c_str(), nullptr), 1);
  EXPECT_NE(object2d_table[0]->z, first[0]);  // the lift carries on from the last map
}

TEST_F(MapLoader, LightsOutsideTheirLimitsAreSkippedWithAnError) {
  demo::map_desc m(2, 2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct {
    demo::light light;
    bool accepted;
  } cases[] = {
      {{{120, 120, 1000}, {1, 1, 1}}, true},    // x and y exactly 60 * size
      {{{120.5f, 0, 0}, {1, 1, 1}}, false},
      {{{0, 0, 1000.5f}, {1, 1, 1}}, false},
      {{{0, 0, -1000}, {-1, 0, 1000}}, true},
      {{{0, 0, 0}, {-1.5f, 0, 0}}, false},
      {{{nan, 0, 0}, {1, 1, 1}}, false},
      {{{0, 0, 0}, {1, nan, 1}}, false},
      {{{-0.5f, 0, 0}, {1, 1, 1}}, false},
  };
  for (const auto& c : cases) m.lights.push_back(c.light);
  LogWatch log;
  ASSERT_EQ(load_map_file(put_map("lights.ovm", m).c_str(), nullptr), 1);
  int slot = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string line = "Bad light (number " + std::to_string(i) + ") when loading './maps/lights.ovm'";
    EXPECT_EQ(log.has(line), !cases[i].accepted) << i;
    if (cases[i].accepted) {
      ASSERT_NE(map_lights[slot], nullptr) << i;
      EXPECT_EQ(map_lights[slot]->position[0], cases[i].light.position[0]);
      ++slot;
    }
  }
  EXPECT_EQ(map_lights[slot], nullptr);
  EXPECT_EQ(items_of_type(BBOX_LIGHT).size(), 2u);
}

TEST_F(MapLoader, ATileAtBothEdgesWidensOnlyItsLowerSide) {
  demo::map_desc m(1, 2);
  ASSERT_EQ(load_map_file(put_map("narrow.ovm", m).c_str(), nullptr), 1);
  const bbox_item* bottom = tile_item(0, 0);
  const bbox_item* top = tile_item(0, 1);
  ASSERT_TRUE(bottom && top);
  const float bottom_box[6] = {-200, -200, 0, 3, 3, 0};
  const float top_box[6] = {-200, 3, 0, 3, 206, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(bottom->box[i], bottom_box[i]) << i;
    EXPECT_FLOAT_EQ(top->box[i], top_box[i]) << i;
  }
}

TEST_F(MapLoader, ObjectFootprintsJoinTheirCellsToAClusterWhenTheFileHasNone) {
  // A model whose one material spans 2 x 2 units around its origin.
  o3d_material material{};
  material.min_x = material.min_y = -1;
  material.max_x = material.max_y = 1;
  material.max_z = 2;
  o3d_model model{};
  model.materials = &material;
  model.material_count = 1;
  model.vertex_layout = o3d_vertex_layout_for(1, 0);
  model.cache_entry = cache_insert_entry(o3d_cache, "./3dobjects/block.o3d", &model, 1);

  demo::map_desc m(4, 4, 255);
  std::fill(m.heights.begin(), m.heights.end(), 0);
  m.objects3d.push_back({"./3dobjects/block.o3d", {3, 3, 0}, {0, 0, 90}, 0, 0, {1, 1, 1}});
  m.objects3d.push_back({"./3dobjects/block.o3d", {9, 9, 0}, {0, 0, 0}, 1, 1, {1, 1, 1}});
  ASSERT_EQ(load_map_file(put_map("blocks.ovm", m).c_str(), nullptr), 1);
  // Cells 4..8 in both directions under the first block, 16..20 under the second.
  for (int c = 4; c <= 8; ++c) EXPECT_EQ(cluster_at_cell(c, c), 1) << c;
  EXPECT_EQ(cluster_at_cell(3, 3), 0);
  EXPECT_EQ(cluster_at_cell(9, 9), 0);
  EXPECT_EQ(cluster_at_cell(16, 20), 2);
  EXPECT_EQ(object3d_table[0]->cluster, 1);
  EXPECT_EQ(object3d_table[1]->cluster, 2);
  // One culling item per material, with the object's id, type and placed box.
  const std::vector<const bbox_item*> opaque = items_of_type(object3d_item_type(0, 0, 0, 0));
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(opaque[0]->id, 0u);
  EXPECT_NEAR(opaque[0]->box[0], 2, 1e-5);
  EXPECT_NEAR(opaque[0]->box[4], 4, 1e-5);
  EXPECT_FLOAT_EQ(opaque[0]->box[5], 2);
  const std::vector<const bbox_item*> blended = items_of_type(object3d_item_type(1, 0, 0, 1));
  ASSERT_EQ(blended.size(), 1u);
  EXPECT_EQ(blended[0]->id, 4096u);

  destroy_map();
  cache_drop_entry(o3d_cache, model.cache_entry);
}

TEST(MapFootprint, CellsAreClippedToTheGridWhateverTheBox) {
  map_width = map_height = 1;
  std::vector<uint8_t> grid(36, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  mark_footprint_cells(grid.data(), -1e30f, -5, 1e30f, 0.2f);  // row 0 across the whole grid
  for (int x = 0; x < 6; ++x) EXPECT_EQ(grid[x], 1);
  EXPECT_EQ(grid[6], 0);
  mark_footprint_cells(grid.data(), nan, nan, nan, nan);
  mark_footprint_cells(grid.data(), 10, 10, 20, 20);
  mark_footprint_cells(grid.data(), 1.6f, 1.6f, 1.0f, 1.0f);  // min cell above max cell: nothing
  int marked = 0;
  for (uint8_t c : grid) marked += c;
  EXPECT_EQ(marked, 6);
  map_width = map_height = 0;
}

TEST_F(MapLoader, MapSizeIsReadWithoutLoading) {
  use_data_dir(world_test::bundle_data_dir());
  int width = -1, height = -1;
  ASSERT_EQ(read_map_size("./maps/demo.ovm", &width, &height), 1);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(map_width, 0);
  use_data_dir(data);
  width = height = -1;
  EXPECT_EQ(read_map_size("./maps/missing.ovm", &width, &height), 0);
  EXPECT_EQ(read_map_size(put_bytes("short.ovm", bytes(11, 1)).c_str(), &width, &height), 0);
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);
}

}  // namespace
