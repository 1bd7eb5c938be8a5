// 2D objects without GL: the ".2d" key-value reader with its kinds and defaults, the sorted
// definition cache and what happens when it is full, placement and boxes of the three kinds,
// culling items in their two alpha groups, removal, the server's show lists and the search
// for a ground object near a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/bbox_tree.h"
#include "world/objects.h"
#include "world_test_support.h"

using gfx_test::LogWatch;
using world_test::bytes;

namespace {

constexpr float SQRT_2 = 1.4142135f;

struct reader_case {
  const char* what;
  const char* text;
  int result;
  int kind;
  float alpha;
  const char* logged;
};

TEST(Object2DReader, KeysValuesKindsAndDefaults) {
  const char* sizes = "file_x_len 256\nfile_y_len 64\nx_size 1\ny_size 2\n";
  const reader_case cases[] = {
      {"a plant by its first letter", "type: plant\n", 1, OBJECT2D_PLANT, 0, nullptr},
      {"a tree is no kind", "type: tree\n", 1, OBJECT2D_OTHER, 0, nullptr},
      {"capitals in the value count", "type = Ground\n", 1, OBJECT2D_GROUND, 0, nullptr},
      {"a fence", "type:fence\n", 1, OBJECT2D_FENCE, 0, nullptr},
      {"the type key only in lower case", "TYPE: fence\n", 1, OBJECT2D_GROUND, 0, nullptr},
      {"other keys in any case", "ALPHA_TEST: 0.25\n", 1, OBJECT2D_GROUND, 0.25f, nullptr},
      {"a negative threshold is none", "alpha_test -0.5\n", 1, OBJECT2D_GROUND, 0, nullptr},
      {"a key without a value on its line", "alpha_test\n0.5\n", 1, OBJECT2D_GROUND, 0, nullptr},
      {"an unknown key", "colour: red\n", 1, OBJECT2D_GROUND, 0, nullptr},
  };
  for (const reader_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string(sizes) + c.text;
    object2d_definition d{};
    char texture[OBJECT2D_WORD_SIZE];
    EXPECT_EQ(read_object2d_def_data(text.data(), text.size(), "x.2d", &d, texture), c.result);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_FLOAT_EQ(d.alpha_test, c.alpha);
  }
}

TEST(Object2DReader, TextureCoordinatesAreShareOfThePicture) {
  const std::string text =
      "texture: plants.dds\r\nfile_x_len: 256\r\nfile_y_len: 64\r\nu_start: 64\r\nu_end: 128\r\n"
      "v_start: 64\r\nv_end: 0\r\nx_size: 0.8\r\ny_size: 0.6\r\n";
  object2d_definition d{};
  char texture[OBJECT2D_WORD_SIZE];
  ASSERT_EQ(read_object2d_def_data(text.data(), text.size(), "x.2d", &d, texture), 1);
  EXPECT_STREQ(texture, "plants.dds");
  EXPECT_FLOAT_EQ(d.u_start, 0.25f);
  EXPECT_FLOAT_EQ(d.u_end, 0.5f);
  EXPECT_FLOAT_EQ(d.v_start, 1.0f);
  EXPECT_FLOAT_EQ(d.v_end, 0.0f);
  EXPECT_FLOAT_EQ(d.x_size, 0.8f);
  EXPECT_FLOAT_EQ(d.y_size, 0.6f);
  EXPECT_EQ(d.kind, OBJECT2D_GROUND) << "a file without a type is ground";

  // Words are kept to 254 characters, the rest passed over.
  const std::string long_texture = "texture " + std::string(300, 't') + "\nfile_x_len 1\nfile_y_len 1\nx_size 1\ny_size 1";
  ASSERT_EQ(read_object2d_def_data(long_texture.data(), long_texture.size(), "x.2d", &d, texture), 1);
  EXPECT_EQ(std::string(texture), std::string(254, 't'));
}

TEST(Object2DReader, AFileWithoutPositiveSizesIsRefusedWithALogLine) {
  const char* texts[] = {
      "file_x_len 256\nfile_y_len 64\ny_size 1\n",             // no x size
      "file_x_len 256\nfile_y_len 64\nx_size 1\ny_size 0\n",   // zero
      "file_x_len 256\nfile_y_len 64\nx_size 1\ny_size -2\n",  // negative
      "file_x_len 0\nfile_y_len 64\nx_size 1\ny_size 1\n",     // no picture width
      "x_size 1\ny_size 1\n",                                   // no picture size
      "",
  };
  int n = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // A name of its own each, as the log folds repeated lines.
    const std::string path = "./2dobjects/bad" + std::to_string(n++) + ".2d";
    LogWatch log;
    object2d_definition d{};
    char texture[OBJECT2D_WORD_SIZE];
    EXPECT_EQ(read_object2d_def_data(text, strlen(text), path.c_str(), &d, texture), 0);
    EXPECT_TRUE(log.has(path + ": a 2D object needs a positive")) << log.text();
  }
}

class Objects2D : public world_test::MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    gfx_test::run("mkdir -p '" + data + "2dtest'");
  }
  void TearDown() override {
    destroy_all_2d_objects();
    MapFixture::TearDown();
  }
  void put_def(const std::string& name, const std::string& type, float x_size, float y_size, float alpha = -1) {
    std::string text = "texture: t.dds\nfile_x_len: 64\nfile_y_len: 64\nu_start: 0\nu_end: 64\nv_start: 0\n"
                       "v_end: 64\nx_size: " + std::to_string(x_size) + "\ny_size: " + std::to_string(y_size) +
                       "\ntype: " + type + "\n";
    if (alpha >= 0) text += "alpha_test: " + std::to_string(alpha) + "\n";
    orvane_test::write_file(data + "2dtest/" + name, text);
  }
  static void expect_box(int id, const float expected[6]) {
    float box[6];
    ASSERT_EQ(get_2d_object_bbox(id, box), 1);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-4) << i;
  }
  // The visible items of the two 2D types after a fresh cull of the main view.
  static std::vector<std::pair<int, uint32_t>> visible_2d() {
    main_bbox_tree->current_view = BBOX_MAIN_VIEW;
    mark_bbox_tree_dirty(main_bbox_tree);
    cull_bbox_tree_view(main_bbox_tree);
    const bbox_view& view = main_bbox_tree->views[BBOX_MAIN_VIEW];
    std::vector<std::pair<int, uint32_t>> found;
    for (int type : {BBOX_2D_OBJECT, BBOX_2D_OBJECT_OWN_ALPHA})
      for (uint32_t i = view.start[type]; i < view.stop[type]; ++i) found.emplace_back(type, view.items[i].id);
    return found;
  }
};

TEST_F(Objects2D, EachKindStandsAndTurnsItsOwnWay) {
  put_def("ground.2d", "ground", 2, 1);
  put_def("fence.2d", "fence", 3, 1.5f);
  put_def("plant.2d", "plant", 0.8f, 0.8f);
  put_def("tree.2d", "tree", 1, 2);
  // A decal turned a quarter about z lies across: x 5 +- 0.5, y 6 +- 1, flat at its height.
  ASSERT_EQ(add_2d_object(0, "./2dtest/ground.2d", 1, 5, 6, 0.01f, 0, 0, 90), 0);
  const float ground[6] = {4.5f, 5.0f, 0.01f, 5.5f, 7.0f, 0.01f};
  expect_box(0, ground);
  // A fence stands up from its line: its height runs up z, its own z pushes it off the line.
  ASSERT_EQ(add_2d_object(1, "./2dtest/fence.2d", 1, 5, 6, 0.01f, 0, 0, 0), 1);
  const float fence[6] = {3.5f, 5.99f, 0.0f, 6.5f, 5.99f, 1.5f};
  expect_box(1, fence);
  // A plant ignores its turn about z (it faces the camera): its box holds it at any angle.
  ASSERT_EQ(add_2d_object(2, "./2dtest/plant.2d", 1, 5, 6, 0, 0, 0, 45), 2);
  const float plant[6] = {5 - 0.4f * SQRT_2, 6.0f, 0.0f, 5 + 0.4f * SQRT_2, 6.0f, 0.8f * SQRT_2};
  expect_box(2, plant);
  EXPECT_FLOAT_EQ(object2d_table[2]->rot_z, 45.0f) << "the instance keeps its rotation";
  // Any other kind spans up from 0 like a fence but lies as it is placed.
  ASSERT_EQ(add_2d_object(3, "./2dtest/tree.2d", 1, 5, 6, 0, 0, 0, 0), 3);
  const float tree[6] = {4.5f, 6.0f, 0.0f, 5.5f, 8.0f, 0.0f};
  expect_box(3, tree);
  EXPECT_EQ(object2d_table[3]->display, 1);
}

TEST_F(Objects2D, ObjectsWithAThresholdOfTheirOwnAreCulledInTheSecondGroup) {
  put_def("plain.2d", "ground", 1, 1);
  put_def("alpha.2d", "fence", 1, 1, 0.4f);
  ASSERT_EQ(add_2d_object(4, "./2dtest/alpha.2d", 1, 2, 2, 0, 0, 0, 0), 4);
  ASSERT_EQ(add_2d_object(7, "./2dtest/plain.2d", 1, 3, 3, 0, 0, 0, 0), 7);
  // A taken slot gives the first free one.
  ASSERT_EQ(add_2d_object(7, "./2dtest/plain.2d", 1, 4, 4, 0, 0, 0, 0), 0);
  EXPECT_FLOAT_EQ(object2d_table[4]->definition->alpha_test, 0.4f);
  const std::vector<std::pair<int, uint32_t>> expected = {
      {BBOX_2D_OBJECT, 0}, {BBOX_2D_OBJECT, 7}, {BBOX_2D_OBJECT_OWN_ALPHA, 4}};
  std::vector<std::pair<int, uint32_t>> found = visible_2d();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);

  remove_2d_object(4);
  remove_2d_object(7);
  remove_2d_object(15000);
  remove_2d_object(12);
  EXPECT_EQ(object2d_table[4], nullptr);
  EXPECT_EQ(visible_2d(), (std::vector<std::pair<int, uint32_t>>{{BBOX_2D_OBJECT, 0}}));
}

TEST_F(Objects2D, TheServersShowListSkipsIdsOutsideTheTable) {
  put_def("plain.2d", "ground", 1, 1);
  for (int id = 0; id < 4; ++id) ASSERT_EQ(add_2d_object(id, "./2dtest/plain.2d", 1, 1, 1, 0, 0, 0, 0), id);
  bytes list;
  for (int32_t id : {20000, 2, -1})
    for (int i = 0; i < 4; ++i) list.push_back(static_cast<uint8_t>(static_cast<uint32_t>(id) >> (8 * i)));
  set_2d_objects_shown(0, list.data(), static_cast<int>(list.size()));
  std::string shown;
  for (int id = 0; id < 4; ++id) shown += object2d_table[id]->display ? 'S' : 'h';
  EXPECT_EQ(shown, "SShS");
}

TEST_F(Objects2D, TheGroundObjectNearAPointIsTheFirstShownWithinHalfAUnit) {
  put_def("ground.2d", "ground", 1, 1);
  put_def("fence.2d", "fence", 1, 1);
  ASSERT_EQ(add_2d_object(0, "./2dtest/fence.2d", 1, 5, 6, 0, 0, 0, 0), 0);
  ASSERT_EQ(add_2d_object(1, "./2dtest/ground.2d", 1, 5, 6, 0, 0, 0, 0), 1);
  const object2d_definition* ground = object2d_table[1]->definition;
  EXPECT_EQ(find_shown_ground_2d_object_near(5.4f, 5.6f), ground);
  EXPECT_EQ(find_shown_ground_2d_object_near(5.5f, 6.0f), nullptr) << "strictly within 0.5";
  object2d_table[1]->display = 0;
  EXPECT_EQ(find_shown_ground_2d_object_near(5.0f, 6.0f), nullptr) << "hidden ones and fences do not count";
}

TEST_F(Objects2D, DefinitionsAreReadOnceAndKeptSortedUntilTheCacheIsFull) {
  // Names that sort in another order than they come.
  for (int i = 0; i < MAX_OBJECT2D_DEFS + 1; ++i) put_def("d" + std::to_string((i * 7919) % 1009) + ".2d", "ground", 1, 1);
  for (int i = 0; i < MAX_OBJECT2D_DEFS; ++i) {
    const std::string name = "./2dtest/d" + std::to_string((i * 7919) % 1009) + ".2d";
    ASSERT_GE(add_2d_object(-1, name.c_str(), 1, 1, 1, 0, 0, 0, 0), 0) << name;
  }
  ASSERT_EQ(object2d_def_count, MAX_OBJECT2D_DEFS);
  for (int i = 1; i < object2d_def_count; ++i)
    ASSERT_LT(strcmp(object2d_def_cache[i - 1]->file_name, object2d_def_cache[i]->file_name), 0);
  // The 1001st is used but not kept: its object owns it, and it is read again each time.
  const std::string last = "./2dtest/d" + std::to_string((MAX_OBJECT2D_DEFS * 7919) % 1009) + ".2d";
  const int id = add_2d_object(-1, last.c_str(), 1, 1, 1, 0, 0, 0, 0);
  ASSERT_GE(id, 0);
  EXPECT_EQ(object2d_table[id]->owns_definition, 1);
  EXPECT_EQ(object2d_def_count, MAX_OBJECT2D_DEFS);
  const std::string first = "./2dtest/d0.2d";
  gfx_test::run("rm '" + data + "2dtest/d0.2d' '" + data + "2dtest/" + last.substr(9) + "'");
  LogWatch log;
  EXPECT_GE(add_2d_object(-1, first.c_str(), 1, 1, 1, 0, 0, 0, 0), 0) << "a kept definition needs no file";
  EXPECT_EQ(add_2d_object(-1, last.c_str(), 1, 1, 1, 0, 0, 0, 0), -1) << "the 1001st is read again";
  EXPECT_TRUE(log.has("Error: Can't open file \"" + last + "\": No such file or directory")) << log.text();
  EXPECT_TRUE(log.has("Error: Can't load 2d object: " + last));
  remove_2d_object(id);  // its definition goes with it (the sanitizer's leak check sees to it)
}

TEST_F(Objects2D, NamesAreLowerCasedAndAnOverLongOneIsRefusedNotCut) {
  put_def("plain.2d", "ground", 1, 1);
  ASSERT_EQ(add_2d_object(0, ".\\2DTEST\\Plain.2d", 1, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_STREQ(object2d_table[0]->definition->file_name, "./2dtest/plain.2d");
  const std::string long_name = "./2dtest/" + std::string(130, 'p') + ".2d";
  LogWatch log;
  EXPECT_EQ(add_2d_object(1, long_name.c_str(), 1, 1, 1, 0, 0, 0, 0), -1);
  EXPECT_TRUE(log.has("2D object file name too long"));
  orvane_test::write_file(data + "2dtest/empty.2d", "");
  EXPECT_EQ(add_2d_object(1, "./2dtest/empty.2d", 1, 1, 1, 0, 0, 0, 0), -1);
  EXPECT_TRUE(log.has("Error: Can't open file (read)\"./2dtest/empty.2d\""));
}

TEST_F(Objects2D, AFullTableRefusesTheNextObject) {
  put_def("plain.2d", "ground", 1, 1);
  for (int id = 0; id < MAX_OBJECTS_2D; ++id) ASSERT_EQ(add_2d_object(id, "./2dtest/plain.2d", 1, 1, 1, 0, 0, 0, 0), id);
  LogWatch log;
  EXPECT_EQ(add_2d_object(3, "./2dtest/plain.2d", 1, 1, 1, 0, 0, 0, 0), -1);
  EXPECT_TRUE(log.has("2D object list is full"));
}

}  // namespace
