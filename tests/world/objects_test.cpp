// 3D object instances without GL: placement, ids and the next-id counter, shared models and
// the stand-in for missing files, culling items, and the server's messages that add, remove,
// hide and show objects, fed with the bytes of their frames.
#include "world/objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/cache.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "world/map_loader.h"
#include "world/tile_map.h"
#include "world_test_support.h"

using gfx_test::LogWatch;
using world_test::bytes;

namespace {

// ORIGIN is passed both as a position and as a rotation, so an object made with it twice stands at
// zero and is not turned.
const float ORIGIN[3] = {0, 0, 0};
const float WHITE[3] = {1, 1, 1};
// This is the stored form of the name, in lower case with forward slashes. The tests compare
// file_name with it and use it as the cache key, so it must stay in that form.
constexpr const char* CUBE = "./3dobjects/cube_plain.o3d";

// p rotated about one axis by degrees, the right-handed way glRotate turns.
void turn(float p[3], float degrees, int axis) {
  const float a = degrees * 3.14159265358979f / 180;
  // The two other axes are taken in cyclic order, which keeps the turn right-handed: axis 2 gives
  // i 0 and j 1, while axis 1 gives i 2 and j 0, so 90 degrees about y carry z onto x. Both
  // results are computed before either is stored, because v still needs the old p[i].
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  const float u = p[i] * std::cos(a) - p[j] * std::sin(a);
  const float v = p[i] * std::sin(a) + p[j] * std::cos(a);
  p[i] = u;
  p[j] = v;
}

// One record of GET_3D_OBJ_LIST / GET_3D_OBJ.
bytes server_record(uint16_t x, uint16_t y, uint16_t rz, uint16_t id, const std::string& name, bool nul = true) {
  bytes b;
  // Six 16-bit words go out low byte first, 12 bytes before the name. The two fixed zeros keep rz
  // at byte 8 and id at byte 10; an x of 23 becomes the bytes 23 and 0.
  for (uint16_t v : {x, y, uint16_t(0), uint16_t(0), rz, id}) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  b.insert(b.end(), name.begin(), name.end());
  // Without the closing zero the frame ends inside the name, which is how a cut-off record is
  // made.
  if (nul) b.push_back(0);
  return b;
}

// Packs ids as four bytes each, low byte first. The cast to unsigned comes before the shift so
// that a negative id is packed by its bit pattern: -1 becomes four bytes of 255.
bytes id_list(std::initializer_list<int32_t> ids) {
  bytes b;
  for (int32_t id : ids)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(id) >> (8 * i)));
  return b;
}

// Returns the id, or -1 when nothing was made. The third flag makes the cube dynamic, so its
// culling item goes straight into the tree's root, where items_of_object can count it.
int add_cube(int id, float x = 0, float y = 0) {
  const float position[3] = {x, y, 0};
  return add_3d_object_at_id(id, CUBE, 0, 0, 1, position, ORIGIN, WHITE);
}

// The root's dynamic items of one object.
int items_of_object(int id) {
  int n = 0;
  // A tree without nodes has no root to read, so the count is 0 before nodes[0] is touched.
  if (main_bbox_tree->node_count == 0) return 0;
  const bbox_node& root = main_bbox_tree->nodes[0];
  // An item's id is the object's id times 4096 plus the material's index, so the division gives
  // back the object: 5 * 4096 + 1 = 20481, and 20481 / 4096 = 5. The comparison adds 1 for a
  // match.
  for (uint32_t i = 0; i < root.dynamic_count; ++i) n += root.dynamic_items[i].id / 4096 == static_cast<uint32_t>(id);
  return n;
}

class Objects3D : public world_test::MapFixture {};

TEST_F(Objects3D, PlacementTurnsAboutYThenXThenZAndMoves) {
  const float position[3] = {10, 20, 3}, rotation[3] = {30, 45, 60};
  ASSERT_EQ(add_3d_object_at_id(7, "./3dobjects/Cube_Plain.o3d", 0, 0, 0, position, rotation, WHITE), 7);
  const object3d_instance* o = object3d_table[7];
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->file_name, CUBE);
  EXPECT_EQ(o->display, 1);
  EXPECT_EQ(o->state, 0);
  EXPECT_EQ(next_object3d_id, 8);
  // The three unit vectors check one matrix column each, and the last point checks their sum with
  // mixed signs and lengths.
  const float points[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -3, 0.5f}};
  for (const auto& point : points) {
    float p[3] = {point[0], point[1], point[2]};
    // The turns are applied to the point in the order y, x, z, and rotation is indexed by axis, so
    // the first turn is the 45 degrees at index 1. Another order would give a different point for
    // these angles.
    turn(p, rotation[1], 1);
    turn(p, rotation[0], 0);
    turn(p, rotation[2], 2);
    for (int i = 0; i < 3; ++i) {
      // The matrix is stored column by column, as GL expects it: row i is made of elements i, 4 +
      // i and 8 + i, and the move is in elements 12 to 14.
      const float placed = o->matrix[i] * point[0] + o->matrix[4 + i] * point[1] + o->matrix[8 + i] * point[2] +
                           o->matrix[12 + i];
      EXPECT_NEAR(placed, p[i] + position[i], 1e-5) << i;
    }
  }
  // The detail planes give the ground's texture coordinates at the object's own points.
  EXPECT_NEAR(o->detail_s[0], std::cos(-60 * 3.14159265f / 180) / 12, 1e-6);
  // The texture repeats every 12 units, so the fourth plane value is the object's position over
  // 12: 10 / 12 for s and 20 / 12 for t.
  EXPECT_NEAR(o->detail_s[3], 10.0f / 12, 1e-6);
  EXPECT_NEAR(o->detail_t[3], 20.0f / 12, 1e-6);
  // A taken id, the first id past the table and a negative id are all refused with -1.
  EXPECT_EQ(add_3d_object_at_id(7, CUBE, 0, 0, 0, position, rotation, WHITE), -1);
  EXPECT_EQ(add_3d_object_at_id(MAX_OBJECTS_3D, CUBE, 0, 0, 0, position, rotation, WHITE), -1);
  EXPECT_EQ(add_3d_object_at_id(-1, CUBE, 0, 0, 0, position, rotation, WHITE), -1);
}

TEST_F(Objects3D, TheNextIdFollowsTheHighestIdInUse) {
  struct {
    const char* what;
    std::vector<int> removed;
    int next;
  } cases[] = {
      {"nothing removed", {}, 10},
      {"the highest", {9}, 9},
      {"one below, then the highest", {5, 9}, 9},
      {"the top three in any order", {8, 9, 7}, 7},
      {"all of them", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
      {"an empty slot and one outside the table", {12, MAX_OBJECTS_3D, -3}, 10},
  };
  // Every case starts again from ids 0 to 9 with the next id at 10. Removing 8, 9, 7 moves it in
  // steps: 8 leaves it at 10, 9 drops it to 8 because 7 is now the highest, and 7 drops it to 7.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    destroy_all_3d_objects();
    for (int id = 0; id < 10; ++id) ASSERT_EQ(add_cube(id), id);
    for (int id : c.removed) remove_3d_object(id);
    EXPECT_EQ(next_object3d_id, c.next);
  }
  // The next id is taken while free; at the end of the table or on a taken slot the lowest
  // free id is.
  destroy_all_3d_objects();
  // Leaves a gap at 2 while the next id is 4, so the calls below can tell the next id from the
  // lowest free one.
  for (int id : {0, 1, 3}) add_cube(id);
  EXPECT_EQ(add_3d_object(CUBE, 0, 0, 1, ORIGIN, ORIGIN, WHITE), 4);
  // Slot 3 is taken, so the search starts from the bottom and finds the gap at 2.
  next_object3d_id = 3;
  EXPECT_EQ(add_3d_object(CUBE, 0, 0, 1, ORIGIN, ORIGIN, WHITE), 2);
  // With 0 to 4 now taken, the lowest free id is 5. Filling it does not pull the counter back: it
  // is still MAX_OBJECTS_3D when the skip below adds one.
  next_object3d_id = MAX_OBJECTS_3D;
  EXPECT_EQ(add_3d_object(CUBE, 0, 0, 1, ORIGIN, ORIGIN, WHITE), 5);
  skip_object3d_id();
  EXPECT_EQ(next_object3d_id, MAX_OBJECTS_3D + 1);
  destroy_all_3d_objects();
  EXPECT_EQ(next_object3d_id, 0);
}

TEST_F(Objects3D, ObjectsOfOneFileShareItsModelWhichOutlivesThem) {
  // The counts are compared with this starting value, so obstructions that exist already do not
  // matter.
  const int obstructions = ec_object_obstruction_count();
  ASSERT_EQ(add_cube(0), 0);
  ASSERT_EQ(add_cube(1), 1);
  // The pointer is kept past the removal of both cubes. It stays valid because the cache owns the
  // model and the objects merely borrow it; reading material_count at the end relies on that.
  o3d_model* model = object3d_table[0]->model;
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(object3d_table[1]->model, model);
  EXPECT_EQ(ec_object_obstruction_count(), obstructions + 2);
  remove_3d_object(0);
  EXPECT_EQ(ec_object_obstruction_count(), obstructions + 1);
  EXPECT_EQ(cache_lookup_data(o3d_cache, CUBE), model);
  destroy_all_3d_objects();
  EXPECT_EQ(ec_object_obstruction_count(), obstructions);
  EXPECT_EQ(cache_lookup_data(o3d_cache, CUBE), model);
  EXPECT_EQ(model->material_count, 1);
}

TEST_F(Objects3D, AMissingFileShowsTheBadObjectAndWithoutThatNothingIsMade) {
  LogWatch log;
  ASSERT_EQ(add_3d_object_at_id(3, "./3dobjects/Nowhere.o3d", 0, 0, 1, ORIGIN, ORIGIN, WHITE), 3);
  EXPECT_TRUE(log.has("Something nasty happened while trying to process: ./3dobjects/nowhere.o3d")) << log.text();
  EXPECT_STREQ(object3d_table[3]->file_name, "./3dobjects/badobject.o3d");
  EXPECT_EQ(object3d_table[3]->model, load_o3d_cached("./3dobjects/badobject.o3d"));

  // The order matters: the objects go first because they point at cached models, then the cache is
  // emptied so that neither the cube nor the bad object can be served from memory once the files
  // are gone.
  destroy_all_3d_objects();
  delete_o3d_cache();
  init_o3d_cache();
  gfx_test::run("rm '" + data + "3dobjects'");
  ASSERT_EQ(add_cube(4), -1);
  EXPECT_EQ(object3d_table[4], nullptr);
  EXPECT_EQ(next_object3d_id, 0);
}

TEST_F(Objects3D, KindsComeFromTheBaseName) {
  // The capitals in the name do not hide the kind, since the name is put in lower case before its
  // last part is looked at.
  ASSERT_EQ(add_3d_object_at_id(0, "./3dobjects/BAG1.o3d", 1, 0, 1, ORIGIN, ORIGIN, WHITE), 0);
  EXPECT_EQ(object3d_table[0]->kind_flags, OBJECT3D_BAG);
  ASSERT_EQ(add_cube(1), 1);
  EXPECT_EQ(object3d_table[1]->kind_flags, 0);
}

TEST_F(Objects3D, EachMaterialIsACullingItemThatLeavesWithItsObject) {
  // The house has three materials; while a map loads they go into the loader's list.
  const float position[3] = {30, 30, 0};
  // While this pointer is set, the items of objects that are not dynamic are collected here
  // instead of entering the tree.
  map_bbox_build_list = new_bbox_build_list(8);
  ASSERT_EQ(add_3d_object_at_id(2, "./3dobjects/house1.o3d", 0, 0, 0, position, ORIGIN, WHITE), 2);
  ASSERT_EQ(map_bbox_build_list->count, 3u);
  for (uint32_t m = 0; m < 3; ++m) {
    const bbox_item& item = map_bbox_build_list->items[m];
    EXPECT_EQ(item.id, 2u * 4096 + m);
    EXPECT_EQ(item.type, object3d_item_type(0, 0, 0, 0));
    // The house reaches at most 2.5 units either side of its x of 30, and the small slack allows
    // for rounding. Elements 0 and 3 of the box are its lowest and highest x.
    EXPECT_GE(item.box[0], 30 - 2.5f - 1e-4f);
    EXPECT_LE(item.box[3], 30 + 2.5f + 1e-4f);
  }
  // A dynamic object goes into the tree even then.
  ASSERT_EQ(add_3d_object_at_id(5, "./3dobjects/arrow1.o3d", 1, 1, 1, position, ORIGIN, WHITE), 5);
  EXPECT_EQ(map_bbox_build_list->count, 3u);
  // The arrow was put in the tree before this build, and its two items must survive it. Afterwards
  // the list is freed and the pointer cleared, because a set pointer means that a map is still
  // loading.
  build_bbox_tree(main_bbox_tree, map_bbox_build_list);
  free_bbox_build_list(map_bbox_build_list);
  map_bbox_build_list = nullptr;
  ASSERT_EQ(items_of_object(5), 2);
  // The arrow's feathers are alpha-tested, its shaft not: blended, self-lit types 8 and 6.
  const bbox_node& root = main_bbox_tree->nodes[0];
  EXPECT_EQ(root.dynamic_items[0].type, object3d_item_type(1, 0, 0, 1));
  EXPECT_EQ(root.dynamic_items[1].type, object3d_item_type(1, 0, 1, 1));

  cull_bbox_tree_view(main_bbox_tree);
  const bbox_view& view = main_bbox_tree->views[BBOX_MAIN_VIEW];
  // A view keeps a start and stop index for each item type, so their difference is the number of
  // items of that type found by the last cull.
  EXPECT_EQ(view.stop[8] - view.start[8], 1u);
  EXPECT_EQ(view.stop[6] - view.start[6], 1u);
  // Removal must also take the items out of the view that was already culled. No new cull runs
  // before the checks below, and a view still naming object 5 would lead to an object that is
  // gone. The house's three items stay.
  remove_3d_object(5);
  EXPECT_EQ(items_of_object(5), 0);
  EXPECT_EQ(view.stop[8] - view.start[8], 0u);
  EXPECT_EQ(view.stop[6] - view.start[6], 0u);
  EXPECT_EQ(view.stop[17] - view.start[17], 3u);
}

class ServerObjects : public world_test::MapFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first, then the data folder is switched, and the map is loaded last
    // because its path is looked up in that folder.
    MapFixture::SetUp();
    use_data_dir(world_test::bundle_data_dir());
    // 4 x 4 tiles: cells 0-24 lie on the map; the tree is object 1.
    ASSERT_EQ(load_map_file("./maps/testmap.ovm", nullptr), 1);
  }
};

TEST_F(ServerObjects, RecordsBecomeDynamicObjectsOnTheGround) {
  bytes frame = server_record(23, 5, 90, 100, "./3dobjects/mine1.o3d");
  // This name lacks the leading "./" and is still accepted.
  const bytes second = server_record(24, 24, 0, 101, "3dobjects/bag1.o3d");
  frame.insert(frame.end(), second.begin(), second.end());
  add_3d_objects_from_server(2, frame.data(), static_cast<int>(frame.size()));
  const object3d_instance* mine = object3d_table[100];
  ASSERT_NE(mine, nullptr);
  // Objects stand at the middle of half-unit cells: 23 / 2 + 0.25 = 11.75 and 5 / 2 + 0.25 = 2.75.
  EXPECT_FLOAT_EQ(mine->x, 11.75f);
  EXPECT_FLOAT_EQ(mine->y, 2.75f);
  EXPECT_FLOAT_EQ(mine->z, terrain_height_at(23, 5));
  EXPECT_GT(mine->z, 0.5f);  // on the rising dirt
  EXPECT_FLOAT_EQ(mine->rot_z, 90);
  EXPECT_EQ(mine->self_lit, 0);
  EXPECT_EQ(mine->blended, 0);
  EXPECT_EQ(items_of_object(100), 1);
  // x and y exactly 6 * the map's size still count as on the map, at height 0.
  ASSERT_NE(object3d_table[101], nullptr);
  EXPECT_FLOAT_EQ(object3d_table[101]->z, 0.0f);
  EXPECT_EQ(next_object3d_id, 102);
}

TEST_F(ServerObjects, BadRecordsAreLoggedAndSkippedOrEndTheList) {
  // count is the number of records announced to the reader, which may differ from what the frame
  // holds, and made lists the ids from 200 to 209 that must exist afterwards.
  struct {
    const char* what;
    bytes frame;
    int count;
    const char* log;
    std::vector<int> made;
  } cases[] = {
      {"beyond the east edge", server_record(25, 0, 0, 200, "./3dobjects/mine1.o3d"), 1,
       "A 3D object was located OUTSIDE the map!", {}},
      {"a name of 128 characters", server_record(1, 1, 0, 203, "3dobjects/" + std::string(118, 'a')), 1,
       "3D object has invalid or too long file name!", {}},
      {"beyond the north edge, then one on the map",
       server_record(0, 25, 0, 201, "./3dobjects/mine1.o3d"), 2, "A 3D object was located OUTSIDE the map!", {202}},
      {"a name the frame cuts off", server_record(1, 1, 0, 204, "./3dobjects/mine1.o3d", false), 1,
       "Incomplete 3D objects list!", {}},
      {"a taken id", server_record(1, 1, 0, 1, "./3dobjects/mine1.o3d"), 1, "There's already an object with ID 1", {}},
      {"more records announced than sent", server_record(1, 1, 0, 205, "./3dobjects/mine1.o3d"), 3,
       "Incomplete 3D objects list!", {205}},
      {"a name leaving the folder", server_record(1, 1, 0, 206, "./3dobjects/../maps/testmap.ovm"), 1,
       "Refused file name './3dobjects/../maps/testmap.ovm': parent folder", {}},
      {"a name in another folder", server_record(1, 1, 0, 207, "./maps/testmap.ovm"), 1,
       "3D object file './maps/testmap.ovm' is not in the 3dobjects folder", {}},
      {"an absolute name", server_record(1, 1, 0, 208, "/etc/passwd"), 1, "Refused file name '/etc/passwd'", {}},
      {"an empty name ends the list", server_record(1, 1, 0, 209, ""), 1, "Incomplete 3D objects list!", {}},
  };
  const bytes on_map = server_record(2, 2, 0, 202, "./3dobjects/mine1.o3d");
  // This appends the good record to the third case by its index, so a case put in before it would
  // shift the target. Object 202 shows that a record off the map is skipped and the reader goes on
  // to the next.
  cases[2].frame.insert(cases[2].frame.end(), on_map.begin(), on_map.end());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogWatch log;
    add_3d_objects_from_server(c.count, c.frame.data(), static_cast<int>(c.frame.size()));
    EXPECT_TRUE(log.has(c.log)) << log.text();
    // The whole id range used by the cases is checked, so an object made by mistake is noticed
    // too. Those made are removed again so that the next case starts with free slots.
    for (int id = 200; id < 210; ++id) {
      const bool made = std::find(c.made.begin(), c.made.end(), id) != c.made.end();
      EXPECT_EQ(object3d_table[id] != nullptr, made) << id;
      if (made) remove_3d_object(id);
    }
  }
  // The record with the taken id must not have replaced the tree.
  EXPECT_STREQ(object3d_table[1]->file_name, "./3dobjects/tree1.o3d");
}

TEST_F(ServerObjects, RemovalChecksTheId) {
  LogWatch log;
  remove_3d_object_by_server(MAX_OBJECTS_3D);
  // The text holds the value of MAX_OBJECTS_3D, so it changes with that constant.
  EXPECT_TRUE(log.has("Trying to remove object with invalid id 15000")) << log.text();
  // Id 7 lies inside the table but its slot is empty, which gives a different message from an id
  // out of range.
  remove_3d_object_by_server(7);
  EXPECT_TRUE(log.has("Trying to remove non-existant object")) << log.text();
  remove_3d_object_by_server(1);
  EXPECT_EQ(object3d_table[1], nullptr);
  // The tree was the map's one 3D object, so the next id falls back to 0.
  EXPECT_EQ(next_object3d_id, 0);
}

TEST_F(ServerObjects, ShowingAndHidingNamesIdsBelowTheNextId) {
  for (int id : {2, 3, 4}) ASSERT_EQ(add_cube(id), id);
  ASSERT_EQ(add_cube(10), 10);
  // Draws slots 0 to 11 as one character each: S for shown, h for hidden and a dot for empty. One
  // comparison then also catches a change to an object that was not named.
  auto shown = [] {
    std::string s;
    for (int id = 0; id <= 11; ++id) s += object3d_table[id] ? (object3d_table[id]->display ? 'S' : 'h') : '.';
    return s;
  };
  // An empty list (or one shorter than an id) means every object below the next id.
  set_3d_objects_shown(0, nullptr, 0);
  EXPECT_EQ(shown(), ".hhhh.....h.");
  // Three bytes cannot hold an id, so this counts as an empty list and shows everything, not just
  // object 1.
  const bytes short_list = {1, 0, 0};
  set_3d_objects_shown(1, short_list.data(), 3);
  EXPECT_EQ(shown(), ".SSSS.....S.");
  // Listed ids only; negative ones, free slots and ids from the next id on are ignored, and a
  // trailing partial id is not read.
  bytes list = id_list({3, -1, 7, 11, 4, 1 << 20, 10});
  // The stray byte would name object 2 if it were read as an id. Object 2 staying shown below
  // proves that it was not.
  list.push_back(2);
  set_3d_objects_shown(0, list.data(), static_cast<int>(list.size()));
  EXPECT_EQ(shown(), ".SShh.....h.");
  const bytes state_list = id_list({2});
  set_3d_objects_state(7, state_list.data(), static_cast<int>(state_list.size()));
  EXPECT_EQ(object3d_table[2]->state, 7);
  EXPECT_EQ(object3d_table[3]->state, 0);
  // A missing list reaches every object here as well, including object 10 at the top of the range.
  set_3d_objects_state(5, nullptr, 0);
  EXPECT_EQ(object3d_table[10]->state, 5);

  // Map placeholders can push the next id past the table: the lists still stop at its end.
  while (next_object3d_id <= MAX_OBJECTS_3D) skip_object3d_id();
  set_3d_objects_shown(1, nullptr, 0);
  EXPECT_EQ(shown(), ".SSSS.....S.");

  // The same for the map's 2D objects, over the whole table.
  ASSERT_NE(object2d_table[0], nullptr);
  const bytes one = id_list({0});
  set_2d_objects_shown(0, one.data(), 4);
  EXPECT_EQ(object2d_table[0]->display, 0);
  set_2d_objects_shown(1, nullptr, 0);
  EXPECT_EQ(object2d_table[0]->display, 1);
  set_2d_objects_state(3, one.data(), 4);
  EXPECT_EQ(object2d_table[0]->state, 3);
}

TEST_F(ServerObjects, TheShownObjectNearAPointIsFoundInIdOrder) {
  // At (10.1, 10.1) both cubes are in reach, so once 5 is hidden the search has to pass over it
  // and return 6.
  ASSERT_EQ(add_cube(5, 10.0f, 10.0f), 5);
  ASSERT_EQ(add_cube(6, 10.2f, 9.8f), 6);
  EXPECT_EQ(find_shown_3d_object_near(10.3f, 10.3f), object3d_table[5]);
  EXPECT_EQ(find_shown_3d_object_near(10.5f, 10.0f), object3d_table[6]);  // 0.5 from 5: not within
  EXPECT_EQ(find_shown_3d_object_near(10.7f, 10.0f), nullptr);
  object3d_table[5]->display = 0;
  EXPECT_EQ(find_shown_3d_object_near(10.1f, 10.1f), object3d_table[6]);
  // The tree stands at (1.5, 1.5).
  EXPECT_EQ(find_shown_3d_object_near(1.9f, 1.1f), object3d_table[1]);
}

}  // namespace
