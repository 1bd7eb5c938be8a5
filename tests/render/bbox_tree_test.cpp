// The culling tree: the split of a build, dynamic items and their removal, the cluster filter,
// sorting and ranges, water-tile portals and shadow casters. Every view of random items is
// checked against a plain scan over the same items.
#include "render/bbox_tree.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <functional>
#include <random>

#include "render_test_support.h"

namespace {

using namespace render_test;

// Adds two tools to the shared fixture: planes for a plain box view, and a check of the node
// invariants to run after a build, an insert or a removal. A failed ASSERT in that check only
// leaves the check itself, so the calling test carries on.
class CullingTree : public TreeFixture {
 protected:
  // The six planes of the box-shaped view [x0, x1] x [y0, y1] x [z0, z1].
  static std::vector<frustum_plane> box_planes(float x0, float x1, float y0, float y1, float z0, float z1) {
    float clip[16];
    // The box goes through a clip matrix and extract_frustum_planes, as the camera views further
    // down do, so both sorts of view reach the tree as six planes made in the same way.
    box_view_clip(clip, x0, x1, y0, y1, z0, z1);
    std::vector<frustum_plane> planes(6);
    extract_frustum_planes(planes.data(), clip);
    return planes;
  }

  // Every node's box covers its items, an inner node's static range is its children's, and a
  // dynamic item flagged for a child is held by that child.
  void expect_consistent_nodes() const {
    // Equal edges count as covered. They have to, because a node's box ends exactly where its
    // outermost items end.
    auto covers = [](const float* outer, const float* inner) {
      for (int i = 0; i < 3; ++i)
        if (outer[i] > inner[i] || outer[i + 3] < inner[i + 3]) return false;
      return true;
    };
    for (uint32_t n = 0; n < tree->node_count; ++n) {
      const bbox_node& node = tree->nodes[n];
      for (uint32_t i = 0; i < node.static_count; ++i)
        ASSERT_TRUE(covers(node.box, tree->items[node.first_static + i].box)) << n;
      for (uint32_t i = 0; i < node.dynamic_count; ++i) {
        // A path_flag of 0 means the item rests at this node alone, 1 means the left child also
        // holds it, and 2 the right child. A flagged item on a leaf fails the test for a left
        // child.
        const bbox_item& item = node.dynamic_items[i];
        ASSERT_TRUE(covers(node.box, item.box)) << n;
        if (item.path_flag == 0) continue;
        ASSERT_GE(node.left, 0) << n;
        const bbox_node& child = tree->nodes[item.path_flag == 1 ? node.left : node.right];
        // The child is searched by id and type together, since an id alone can belong to items of
        // different types. The path_flag is left out because each level has its own.
        bool held = false;
        for (uint32_t j = 0; j < child.dynamic_count && !held; ++j)
          held = child.dynamic_items[j].id == item.id && child.dynamic_items[j].type == item.type;
        ASSERT_TRUE(held) << n;
      }
      if (node.left >= 0) {
        const bbox_node& l = tree->nodes[node.left];
        const bbox_node& r = tree->nodes[node.right];
        // The children cut the parent's range in two without gap or overlap: the left one starts
        // where the parent starts, and the right one follows directly. A parent with first 10 and
        // count 9 split after 5 gives the ranges 10 to 14 and 15 to 18.
        ASSERT_EQ(l.first_static, node.first_static);
        ASSERT_EQ(r.first_static, l.first_static + l.static_count);
        ASSERT_EQ(l.static_count + r.static_count, node.static_count);
      }
    }
  }
};

// Removal as the tree defines it, for the plain scan's own copy of the items.
bool removal_matches(const bbox_item& item, uint32_t id, int kind) {
  // The kind must match first, because one id can be in use by several kinds. An item of a 3D
  // object has the id object * 4096 + material, so dividing by 4096 gives back the object: 7 *
  // 4096 + 3 is 28675, and 28675 / 4096 is 7. One removal thus matches each material of that kind.
  if (bbox_item_kind_of_type(item.type) != kind) return false;
  return kind >= BBOX_KIND_3D_BLENDED_SELF_LIT && kind <= BBOX_KIND_3D ? item.id / 4096 == id : item.id == id;
}

listing scan(const std::vector<bbox_item>& items, const std::vector<frustum_plane>& planes) {
  // Applies the cluster rule and the plane test to each item with no tree involved. The result is
  // sorted, so it can only be compared with a sorted listing; the tree's own order is tested
  // elsewhere.
  listing out;
  for (const bbox_item& item : items)
    if ((item.cluster == 0 || item.cluster == current_cluster) &&
        outside_none(planes.data(), static_cast<int>(planes.size()), item.box))
      out.emplace_back(item.type, item.id);
  return sorted(out);
}

TEST_F(CullingTree, EveryViewMatchesAPlainScanThroughInsertsAndRemovals) {
  // The fixed seed gives the same scene on each run, so a failing view can be reproduced by its
  // number.
  std::mt19937 random(31);
  std::uniform_real_distribution<float> place(0, 300), size(0.2f, 8), height(0, 6), unit(0, 1);
  auto random_box = [&](float extent) {
    const float x = place(random), y = place(random), z = height(random);
    const float w = extent > 0 ? extent : size(random), d = extent > 0 ? extent : size(random);
    return std::array<float, 6>{x, y, z, x + w, y + d, z + (extent > 0 ? 0 : size(random))};
  };
  // Clusters run from 0 to 3 while the views below use only 0 to 2 as the current one. Items of
  // cluster 3 must therefore never show up in a list.
  auto random_cluster = [&] { return static_cast<uint16_t>(random() % 4); };
  std::vector<bbox_item> truth;
  // A map's worth of static items: flat tiles on a grid, objects of one to three materials,
  // 2D objects, lights.
  for (uint32_t y = 0; y < 60; ++y)
    for (uint32_t x = 0; x < 60; ++x) {
      // The 60 by 60 tiles of side 5 cover the map from 0 to 300 and have no height. The id packs
      // row and column, so row 2, column 3 is 2 * 4096 + 3 = 8195.
      const float box[6] = {5.0f * x, 5.0f * y, 0, 5.0f * x + 5, 5.0f * y + 5, 0};
      truth.push_back(item_of(BBOX_GROUND_TILE, y * 4096 + x, {box[0], box[1], box[2], box[3], box[4], box[5]},
                              random_cluster(), 1 + random() % 200));
    }
  uint32_t next_object = 0;
  // The materials of one object share its number, cluster, blended and self-lit flags, but draw
  // their own boxes and their two middle flags. Sharing the first and last flag keeps them in one
  // kind, so a single removal can take the whole object.
  auto add_object = [&](std::vector<bbox_item>& into) {
    // The counter runs on from the static objects to the dynamic ones, so no object number is used
    // twice: static objects take 0 to 1499 and dynamic ones start at 1500.
    const uint32_t object = next_object++;
    const int blended = random() % 2, self_lit = random() % 2;
    const uint16_t cluster = random_cluster();
    const int materials = 1 + static_cast<int>(random() % 3);
    for (int m = 0; m < materials; ++m)
      into.push_back(item_of(object3d_item_type(blended, random() % 2, random() % 2, self_lit), object * 4096 + m,
                             random_box(0), cluster, random() % 50));
  };
  for (int i = 0; i < 1500; ++i) add_object(truth);
  for (uint32_t i = 0; i < 200; ++i) truth.push_back(item_of(random() % 2, i, random_box(0), random_cluster(), i % 7));
  for (uint32_t i = 0; i < 60; ++i) truth.push_back(item_of(BBOX_LIGHT, i, random_box(0), random_cluster()));
  build(truth);
  expect_consistent_nodes();
  EXPECT_GT(tree->node_count, 100u);

  // Views from cameras over the map, and box-shaped views, in every cluster.
  auto check_views = [&](const char* stage) {
    // The generator is made anew on each call, so the same 24 views are checked at each stage and
    // a difference between stages comes from the items alone.
    std::mt19937 views(7);
    for (int v = 0; v < 24; ++v) {
      std::vector<frustum_plane> planes;
      // Views 2, 5, 8 and so on are boxes and the other sixteen are cameras. Meanwhile v %
      // BBOX_VIEW_COUNT moves through the tree's view slots.
      if (v % 3 == 2) {
        const float x = place(views), y = place(views);
        planes = box_planes(x, x + 40, y, y + 30, -1, 4);
      } else {
        const float target[3] = {place(views), place(views), 0};
        const float eye[3] = {target[0] + 20 * unit(views) - 10, target[1] - 15, 12};
        float clip[16];
        camera_clip(clip, eye, target, 45, 60 + 60 * unit(views));
        planes.resize(6);
        extract_frustum_planes(planes.data(), clip);
      }
      current_cluster = static_cast<uint16_t>(views() % 3);
      const bbox_view& view = cull(v % BBOX_VIEW_COUNT, planes.data(), 6);
      // The listing is read through the type ranges and its size compared with the view's own
      // count. An overlap or a gap between ranges would change the size, even where sorting hides
      // it.
      const listing listed = range_listing(view);
      // Ranges hold everything listed, without gaps or copies.
      ASSERT_EQ(listed.size(), view.count) << stage << " view " << v;
      ASSERT_EQ(sorted(listed), scan(truth, planes)) << stage << " view " << v;
    }
    // The steps after each call, the in-place removal check among them, cull and scan with cluster
    // 0 as the current one.
    current_cluster = 0;
  };
  check_views("static");

  // Dynamic items of every kind, some far outside the map.
  std::vector<bbox_item> dynamic;
  for (int i = 0; i < 150; ++i) add_object(dynamic);
  // Ids for 2D objects start at 1000 and those for lights at 500 below, clear of the static 0 to
  // 199 and 0 to 59. A removal by id and kind therefore means one item in the tree and in the
  // plain list alike.
  for (uint32_t i = 0; i < 80; ++i) dynamic.push_back(item_of(random() % 2, 1000 + i, random_box(0), random_cluster()));
  for (uint32_t i = 0; i < 60; ++i)
    dynamic.push_back(item_of(BBOX_PARTICLE_SYSTEM, i, random_box(0), random_cluster(), particle_blend_code(0x0302, 1)));
  for (uint32_t i = 0; i < 40; ++i) dynamic.push_back(item_of(BBOX_LIGHT, 500 + i, random_box(0), random_cluster()));
  // One light lies far off the map and one 2D object is larger than the map. Neither fits a child
  // node well, so they test that the root still keeps and lists such items.
  dynamic.push_back(item_of(BBOX_LIGHT, 900, {5000, 5000, 0, 5010, 5010, 10}));
  dynamic.push_back(item_of(BBOX_2D_OBJECT, 901, {-20, -20, 0, 320, 320, 1}));
  for (const bbox_item& item : dynamic) {
    insert(item);
    truth.push_back(item);
  }
  expect_consistent_nodes();
  EXPECT_EQ(tree->nodes[0].dynamic_count, dynamic.size());  // the root holds every dynamic item
  check_views("inserted");

  // Remove about half of everything that can be removed at run time, static objects included.
  auto remove = [&](uint32_t id, int kind) {
    // Turns a kind back into the call that removes it, with the flags that call expects.
    switch (kind) {
      case BBOX_KIND_2D_OBJECT_OWN_ALPHA:
      case BBOX_KIND_2D_OBJECT: remove_2d_object_from_bbox_tree(tree, id, kind == BBOX_KIND_2D_OBJECT_OWN_ALPHA); break;
      case BBOX_KIND_PARTICLE_SYSTEM: remove_particle_system_from_bbox_tree(tree, id); break;
      case BBOX_KIND_LIGHT: remove_light_from_bbox_tree(tree, id); break;
      default:
        // The four 3D kinds are consecutive: blended self-lit, blended, self-lit, plain. The first
        // two are blended, and an even offset from the first means self-lit. The third, offset 2,
        // thus gives blended 0 and self-lit 1.
        remove_3d_object_from_bbox_tree(tree, id, kind <= BBOX_KIND_3D_BLENDED, !((kind - BBOX_KIND_3D_BLENDED_SELF_LIT) & 1));
    }
    truth.erase(std::remove_if(truth.begin(), truth.end(), [&](const bbox_item& item) { return removal_matches(item, id, kind); }),
                truth.end());
  };
  // The removals are collected before any is carried out, because remove() erases from truth and
  // would upset a loop over it. An object with several materials may be entered more than once;
  // the later calls then find nothing left.
  std::vector<std::pair<uint32_t, int>> removals;
  for (const bbox_item& item : truth) {
    const int kind = bbox_item_kind_of_type(item.type);
    // Kinds above BBOX_KIND_LIGHT are the ground and water tiles, which have no removal here.
    if (kind > BBOX_KIND_LIGHT || random() % 2) continue;
    const bool object = kind >= BBOX_KIND_3D_BLENDED_SELF_LIT && kind <= BBOX_KIND_3D;
    removals.emplace_back(object ? item.id / 4096 : item.id, kind);
  }
  // Between culls the lists lose what is removed, in place and without a re-cull.
  const bbox_view& main = cull(BBOX_MAIN_VIEW, box_planes(0, 300, 0, 300, -1, 20).data(), 6);
  for (size_t i = 0; i < removals.size(); ++i) remove(removals[i].first, removals[i].second);
  // Still unmarked means the removals asked for no new cull, so the list compared next was edited
  // in place.
  EXPECT_EQ(main.marked, 0);
  EXPECT_EQ(sorted(range_listing(main)), scan(truth, box_planes(0, 300, 0, 300, -1, 20)));
  expect_consistent_nodes();
  check_views("removed");

  // Removing again, or what never was, changes nothing.
  const uint32_t root_dynamic = tree->nodes[0].dynamic_count;
  for (size_t i = 0; i < removals.size(); i += 5) remove(removals[i].first, removals[i].second);
  // Neither id was ever added: the lights end at 900 and the object numbers at 1649.
  remove(77777, BBOX_KIND_LIGHT);
  remove(12345, BBOX_KIND_3D);
  EXPECT_EQ(tree->nodes[0].dynamic_count, root_dynamic);
  check_views("removed twice");
}

// The expected counts follow from the cost rule written out in reference_split. With unit height
// and depth a volume is just a width. Nine equal boxes cost (9 - 3) * 1 = 6 whole but 9 when
// split, so they stay together. Nine in a row cost 6 * 9 = 54 whole and 4 * 4 + 5 * 5 = 41 split
// after four, so they part.
TEST_F(CullingTree, SmallBuildsSplitOnlyWhenItPaysOff) {
  struct build_case {
    const char* what;
    std::vector<float> x_starts;  // unit boxes [x, x + 1] x [0, 1] x [0, 1]
    // Zero stands for "more than one node" where the exact number is not the point.
    uint32_t nodes;
  };
  const build_case cases[] = {
      {"eight items stay one leaf", {0, 10, 20, 30, 40, 50, 60, 70}, 1},
      {"nine equal boxes cost less whole", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"nine in a row split", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {"two groups split between them", {0, 0.5f, 1, 1.5f, 2, 100, 100.5f, 101, 101.5f}, 3},
  };
  for (const build_case& c : cases) {
    // Items already in the tree are kept by a later build, so each case has to start from a
    // cleared one.
    clear_bbox_tree(tree);
    std::vector<bbox_item> items;
    for (size_t i = 0; i < c.x_starts.size(); ++i)
      items.push_back(item_of(BBOX_LIGHT, static_cast<uint32_t>(i), {c.x_starts[i], 0, 0, c.x_starts[i] + 1, 1, 1}));
    build(items);
    if (c.nodes)
      EXPECT_EQ(tree->node_count, c.nodes) << c.what;
    else
      EXPECT_GT(tree->node_count, 1u) << c.what;
    expect_consistent_nodes();
    EXPECT_EQ(tree->nodes[0].static_count, c.x_starts.size()) << c.what;
    // A build marks each view, since lists made from the old nodes no longer hold.
    for (int v = 0; v < BBOX_VIEW_COUNT; ++v) EXPECT_EQ(tree->views[v].marked, 1) << c.what;
  }
  // The two groups: the left part holds the five near the origin.
  EXPECT_EQ(tree->nodes[tree->nodes[0].left].static_count, 5u);
  // The starts 0 to 2 with unit boxes end at x = 3. Splitting there costs 5 * 3 + 4 * 2.5 = 25,
  // against 6 * 102.5 = 615 for the whole.
  EXPECT_EQ(tree->nodes[tree->nodes[0].left].build_box[3], 3.0f);
}

// The build as the tree defines it: every node sorts its own items along each axis it tries
// (equal edges in list order) and sweeps the volumes. Nodes in the order they are made.
struct reference_node {
  // A node owns the items first to first + count - 1 of the reordered list. Both child numbers are
  // -1 for a leaf; otherwise they are neighbours, right being left + 1.
  float box[6];
  int left, right;
  uint32_t first, count;
};

void reference_split(std::vector<bbox_item>& items, std::vector<uint32_t>& place, uint32_t first, uint32_t end,
                     std::vector<reference_node>& nodes, uint32_t index) {
  // This reference is good only until the node list is resized for the children, which may move
  // the nodes. After that point the node is reached as nodes[index].
  reference_node& node = nodes[index];
  // The box starts inside out, so the first item replaces both edges on each axis.
  for (int i = 0; i < 3; ++i) node.box[i] = 1e31f, node.box[i + 3] = -1e31f;
  for (uint32_t i = first; i < end; ++i)
    for (int k = 0; k < 3; ++k) {
      node.box[k] = std::min(node.box[k], items[i].box[k]);
      node.box[k + 3] = std::max(node.box[k + 3], items[i].box[k + 3]);
    }
  node.left = node.right = -1;
  node.first = first;
  node.count = end - first;
  const uint32_t n = end - first;
  // Eight items or fewer are always a leaf, whatever a split would save.
  if (n <= 8) return;
  const float extent[3] = {node.box[3] - node.box[0], node.box[4] - node.box[1], node.box[5] - node.box[2]};
  int axes[3] = {0, 1, 2};
  // The longest side is tried first. The sort is stable, so equal sides keep the order x, y, z;
  // the outcome of a cube-shaped node depends on that.
  std::stable_sort(axes, axes + 3, [&](int a, int b) { return extent[a] > extent[b]; });
  auto volume = [](const float* b) { return (b[3] - b[0]) * (b[4] - b[1]) * (b[5] - b[2]); };
  for (int axis : axes) {
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = first + i;
    // Sorts by the lower edge on this axis, and equal edges by the position in the original list.
    // Those positions are unique, so the order is fully determined and does not depend on what an
    // earlier axis or a parent left behind. Zeros of either sign compare equal and count as a tie.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return items[a].box[axis] < items[b].box[axis] || (items[a].box[axis] == items[b].box[axis] && place[a] < place[b]);
    });
    std::vector<bbox_item> sorted_items;
    std::vector<uint32_t> sorted_place;
    for (uint32_t i : order) sorted_items.push_back(items[i]), sorted_place.push_back(place[i]);
    // The sorted order is written back even if this axis yields no split. A node larger than eight
    // that ends as a leaf therefore keeps the order of the last axis tried, its shortest side, and
    // the tests compare that order too.
    std::copy(sorted_items.begin(), sorted_items.end(), items.begin() + first);
    std::copy(sorted_place.begin(), sorted_place.end(), place.begin() + first);
    // left[j] is the volume around items 0 to j, and right[j] the volume around items j to n - 1.
    // A split before item j then needs just left[j - 1] and right[j].
    std::vector<float> left(n), right(n);
    float box[6] = {1e31f, 1e31f, 1e31f, -1e31f, -1e31f, -1e31f};
    for (uint32_t j = 0; j < n; ++j) {
      for (int k = 0; k < 3; ++k)
        box[k] = std::min(box[k], items[first + j].box[k]), box[k + 3] = std::max(box[k + 3], items[first + j].box[k + 3]);
      left[j] = volume(box);
    }
    for (int k = 0; k < 3; ++k) box[k] = 1e31f, box[k + 3] = -1e31f;
    // Decrementing inside the condition lets the unsigned index reach 0 and stop there instead of
    // wrapping round.
    for (uint32_t j = n; j-- > 0;) {
      for (int k = 0; k < 3; ++k)
        box[k] = std::min(box[k], items[first + j].box[k]), box[k + 3] = std::max(box[k + 3], items[first + j].box[k + 3]);
      right[j] = volume(box);
    }
    // right[0] covers the whole node, so this is the cost of leaving it unsplit: count less three,
    // times volume. It is worked out in double and then rounded to float, a detail that can decide
    // a near tie. A node of zero volume, such as tiles on one plane, starts at 0 and cannot be
    // beaten, so it stays a leaf at any size.
    float best = static_cast<float>(static_cast<double>(n - 3) * right[0]);
    uint32_t split = 0;
    for (uint32_t j = 1; j < n; ++j) {
      const float cost = static_cast<float>(j) * left[j - 1] + static_cast<float>(n - j) * right[j];
      // Only a strictly lower cost wins. The first of several equally cheap splits is kept, and a
      // split that merely equals the unsplit cost is not made.
      if (cost < best) best = cost, split = j;
    }
    // With no gain on this axis the next shorter one is tried. After the third the node stays a
    // leaf.
    if (!split) continue;
    const int l = static_cast<int>(nodes.size());
    // Both children get their numbers before either is filled, and the left subtree is finished
    // before the right one is begun. The root's children are 1 and 2, and if 1 splits, its
    // children are 3 and 4. The tests compare these numbers directly.
    nodes.resize(nodes.size() + 2);
    nodes[index].left = l;
    nodes[index].right = l + 1;
    reference_split(items, place, first, first + split, nodes, static_cast<uint32_t>(l));
    reference_split(items, place, first + split, end, nodes, static_cast<uint32_t>(l + 1));
    return;
  }
}

// The reference's nodes over the items, which it leaves in the order of the nodes.
std::vector<reference_node> reference_build(std::vector<bbox_item>& items) {
  std::vector<uint32_t> place_of(items.size());
  // Records each item's place in the list before any sorting, as the tie-breaker for the whole
  // recursion.
  for (uint32_t i = 0; i < place_of.size(); ++i) place_of[i] = i;
  std::vector<reference_node> nodes(1);
  reference_split(items, place_of, 0, static_cast<uint32_t>(items.size()), nodes, 0);
  return nodes;
}

TEST_F(CullingTree, TheSplitBuildsTheNodesThatSortingEveryNodeGives) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> place(0, 200), size(0.2f, 6);
  std::vector<bbox_item> items;
  // A tile grid (equal edges in every column and row, flat boxes), objects on it, and a few
  // items sharing their minimum corner.
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 40; ++x)
      items.push_back(item_of(BBOX_GROUND_TILE, y * 4096 + x, {5.0f * x, 5.0f * y, 0, 5.0f * x + 5, 5.0f * y + 5, 0}));
  for (uint32_t i = 0; i < 900; ++i) {
    const float x = place(random), y = place(random), z = size(random) - 1;
    items.push_back(item_of(BBOX_LIGHT, 100000 + i, {x, y, z, x + size(random), y + size(random), z + size(random)}));
  }
  // Forty lights share the corner (50, 50, 1) and differ only in width, so no axis can tell their
  // lower edges apart. Their order must come from the list.
  for (uint32_t i = 0; i < 40; ++i)
    items.push_back(item_of(BBOX_LIGHT, 200000 + i, {50, 50, 1, 50 + 0.1f * i, 52, 3}));
  build(items);

  // Works on a copy, because the reference build reorders the items it is given.
  std::vector<bbox_item> reference_items = items;
  const std::vector<reference_node> nodes = reference_build(reference_items);

  ASSERT_EQ(tree->node_count, nodes.size());
  for (uint32_t n = 0; n < tree->node_count; ++n) {
    SCOPED_TRACE(n);
    const bbox_node& node = tree->nodes[n];
    EXPECT_EQ(node.left, nodes[n].left);
    EXPECT_EQ(node.right, nodes[n].right);
    EXPECT_EQ(node.first_static, nodes[n].first);
    EXPECT_EQ(node.static_count, nodes[n].count);
    // The floats are compared exactly, not within a tolerance: the boxes are minima and maxima of
    // the same input numbers, with no arithmetic to round.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(node.build_box[k], nodes[n].box[k]);
  }
  ASSERT_EQ(tree->item_count, reference_items.size());
  for (uint32_t i = 0; i < tree->item_count; ++i) {
    ASSERT_EQ(tree->items[i].id, reference_items[i].id) << i;
    ASSERT_EQ(tree->items[i].type, reference_items[i].type) << i;
  }
}

// Scenes whose splits take the build's less common roads: heights as the longest side of
// large nodes, costs that tie, minima of both signs of zero, and counts of every remainder
// of four. The nodes, their boxes to the bit and the items' order must be the reference's.
TEST_F(CullingTree, UnusualScenesSplitAsSortingEveryNodeDoes) {
  // Each scene makes its items from the generator it is handed, so one description can be built
  // anew for several lengths and seeds.
  struct scene {
    const char* what;
    std::function<std::vector<bbox_item>(std::mt19937&)> make;
  };
  auto box_item = [](uint32_t id, float x, float y, float z, float w, float d, float h) {
    return item_of(BBOX_LIGHT, id, {x, y, z, x + w, y + d, z + h});
  };
  const scene scenes[] = {
      {"poles on one ground: heights the longest side of large nodes, every minimum tied",
       [&](std::mt19937& random) {
         // The ground side is at most about 5 while heights reach up to 500, so the height is
         // tried first. As each pole starts at z = 0, that sort is one large tie and leaves the
         // list order.
         std::uniform_real_distribution<float> ground(0, 4), size(0.1f, 1), height(1, 500);
         std::vector<bbox_item> items;
         for (uint32_t i = 0; i < 1500; ++i)
           items.push_back(box_item(i, ground(random), ground(random), 0, size(random), size(random), height(random)));
         return items;
       }},
      {"a lattice of equal boxes: many splits cost the same",
       [&](std::mt19937&) {
         // Symmetry makes splits cost the same. Three by three unit boxes cost 3 * 3 + 6 * 6 = 45
         // split after three and 6 * 6 + 3 * 3 = 45 after six, against 54 whole. The earlier one
         // must be taken.
         std::vector<bbox_item> items;
         for (uint32_t i = 0; i < 24 * 24; ++i)
           items.push_back(box_item(i, static_cast<float>(i % 24), static_cast<float>(i / 24), 0, 1, 1, 1));
         return items;
       }},
      {"minima of both signs of zero on every axis",
       [&](std::mt19937& random) {
         std::uniform_int_distribution<int> sign(0, 1);
         std::uniform_real_distribution<float> size(0.5f, 4), place(-5, 5);
         std::vector<bbox_item> items;
         for (uint32_t i = 0; i < 400; ++i) {
           // The two zeros compare equal but differ in their sign bit. std::min returns its first
           // argument on a tie, so a box keeps the sign of the zero it met first.
           const float zero = sign(random) ? -0.0f : 0.0f;
           const int axis = static_cast<int>(i % 3);
           items.push_back(box_item(i, axis == 0 ? zero : place(random), axis == 1 ? zero : place(random),
                                    axis == 2 ? zero : place(random), size(random), size(random), size(random)));
         }
         return items;
       }},
  };
  for (const scene& sc : scenes) {
    for (uint32_t trim = 0; trim < 4; ++trim) {
      SCOPED_TRACE(::testing::Message() << sc.what << ", " << trim << " left out");
      std::mt19937 random(7 + trim);
      std::vector<bbox_item> items = sc.make(random);
      // The full scenes hold 1500, 576 and 400 items, each a multiple of four, so leaving out 0 to
      // 3 gives the remainders 0, 3, 2 and 1.
      items.resize(items.size() - trim);
      clear_bbox_tree(tree);
      build(items);

      std::vector<bbox_item> reference_items = items;
      const std::vector<reference_node> nodes = reference_build(reference_items);

      ASSERT_GT(nodes.size(), 1u);
      ASSERT_EQ(tree->node_count, nodes.size());
      for (uint32_t n = 0; n < tree->node_count; ++n) {
        const bbox_node& node = tree->nodes[n];
        ASSERT_EQ(node.left, nodes[n].left) << n;
        ASSERT_EQ(node.first_static, nodes[n].first) << n;
        ASSERT_EQ(node.static_count, nodes[n].count) << n;
        // A comparison by bytes tells -0.0f from 0.0f, which == would not. It holds the build to
        // the same choice of zero as the reference.
        ASSERT_EQ(memcmp(node.build_box, nodes[n].box, sizeof(node.build_box)), 0) << n;
      }
      for (uint32_t i = 0; i < tree->item_count; ++i) ASSERT_EQ(tree->items[i].id, reference_items[i].id) << i;
    }
  }
}

// Nine lights in two groups give a root and two leaves, small enough to follow each inserted item
// by hand through flags, boxes and array sizes.
TEST_F(CullingTree, DynamicItemsFollowTheNodesThatTakeThem) {
  std::vector<bbox_item> items;
  for (uint32_t i = 0; i < 5; ++i) items.push_back(item_of(BBOX_LIGHT, i, {i * 2.0f, 0, 0, i * 2.0f + 2, 2, 2}));
  for (uint32_t i = 0; i < 4; ++i)
    items.push_back(item_of(BBOX_LIGHT, 5 + i, {100 + i * 2.0f, 0, 0, 102 + i * 2.0f, 2, 2}));
  build(items);
  ASSERT_EQ(tree->node_count, 3u);
  const bbox_node& left = tree->nodes[tree->nodes[0].left];
  const bbox_node& right = tree->nodes[tree->nodes[0].right];
  // A box equal to a node's build box grows it by exactly 1.0 and is taken.
  insert(item_of(BBOX_PARTICLE_SYSTEM, 1, {left.build_box[0], left.build_box[1], left.build_box[2], left.build_box[3],
                                          left.build_box[4], left.build_box[5]}));
  insert(item_of(BBOX_PARTICLE_SYSTEM, 2, {103, 0.5f, 0.5f, 104, 1.5f, 1.5f}));
  insert(item_of(BBOX_PARTICLE_SYSTEM, 3, {500, 500, 500, 501, 501, 501}));  // the root refuses, keeps it anyway
  ASSERT_EQ(tree->nodes[0].dynamic_count, 3u);
  // The first item fits the left leaf and the second the right one. The third suits neither child,
  // so it stays with the root under flag 0.
  EXPECT_EQ(tree->nodes[0].dynamic_items[0].path_flag, 1);
  EXPECT_EQ(tree->nodes[0].dynamic_items[1].path_flag, 2);
  EXPECT_EQ(tree->nodes[0].dynamic_items[2].path_flag, 0);
  EXPECT_EQ(left.dynamic_count, 1u);
  EXPECT_EQ(right.dynamic_count, 1u);
  // The root's current box grows to take in the far item, while build_box keeps what the build
  // gave it, x up to 108. It is also the box to shrink back to once the dynamic items are gone.
  EXPECT_EQ(tree->nodes[0].box[3], 501.0f);
  EXPECT_EQ(tree->nodes[0].build_box[3], 108.0f);
  expect_consistent_nodes();
  // A view that cuts through the root and holds both children lists each item once.
  const std::vector<frustum_plane> planes = box_planes(-1, 200, -1, 3, -1, 3);
  std::vector<bbox_item> all = items;
  for (uint32_t n = 0; n < 3; ++n) all.push_back(tree->nodes[0].dynamic_items[n]);
  EXPECT_EQ(sorted(range_listing(cull(BBOX_MAIN_VIEW, planes.data(), 6))), scan(all, planes));
  // The root's array grows 8 -> 16 and shrinks by halves as it empties, then is freed.
  for (uint32_t i = 0; i < 9; ++i) insert(item_of(BBOX_LIGHT, 100 + i, {1, 0.5f, 0.5f, 1.5f, 1, 1}));
  EXPECT_EQ(tree->nodes[0].dynamic_capacity, 16u);
  for (uint32_t i = 0; i < 9; ++i) remove_light_from_bbox_tree(tree, 100 + i);
  EXPECT_EQ(tree->nodes[0].dynamic_count, 3u);
  EXPECT_LT(tree->nodes[0].dynamic_capacity, 16u);
  for (uint32_t id = 1; id <= 3; ++id) remove_particle_system_from_bbox_tree(tree, id);
  EXPECT_EQ(tree->nodes[0].dynamic_capacity, 0u);
  EXPECT_EQ(tree->nodes[0].dynamic_items, nullptr);
  // Boxes shrink back to the build boxes.
  EXPECT_EQ(memcmp(tree->nodes[0].box, tree->nodes[0].build_box, sizeof(float) * 6), 0);
  expect_consistent_nodes();
}

TEST_F(CullingTree, RemovalTakesEveryMaterialAndOnlyTheClassAsked) {
  build({item_of(BBOX_LIGHT, 0, {0, 0, 0, 50, 50, 5})});
  const float box[6] = {1, 1, 0, 2, 2, 1};
  // Object 7: three unblended self-lit materials and, oddly, one blended; object 8 beside it.
  for (uint32_t m = 0; m < 3; ++m) add_3d_object_to_bbox_tree(tree, 7 * 4096 + m, 0, m & 1, m & 2, 1, box, 5);
  add_3d_object_to_bbox_tree(tree, 7 * 4096 + 3, 1, 0, 0, 1, box, 5);
  add_3d_object_to_bbox_tree(tree, 8 * 4096, 0, 0, 0, 1, box, 5);
  // Two adjacent 2D items of one id, and one with its own alpha threshold.
  add_2d_object_to_bbox_tree(tree, 4, 0, 1, box);
  add_2d_object_to_bbox_tree(tree, 4, 0, 1, box);
  add_2d_object_to_bbox_tree(tree, 5, 1, 1, box);
  // Both views are culled before the removals, so their lists must be corrected in place. The
  // reflection view is culled only afterwards and must arrive at the same items from the nodes.
  cull(BBOX_MAIN_VIEW, nullptr, 0);
  cull(BBOX_SHADOW_VIEW, nullptr, 0);
  remove_3d_object_from_bbox_tree(tree, 7, 0, 1);
  remove_2d_object_from_bbox_tree(tree, 4, 0);
  remove_2d_object_from_bbox_tree(tree, 5, 0);  // asks for the other class: stays
  const listing expected = {{BBOX_2D_OBJECT_OWN_ALPHA, 5},
                            {object3d_item_type(1, 0, 0, 1), 7 * 4096 + 3},
                            {object3d_item_type(0, 0, 0, 1), 8 * 4096},
                            {BBOX_LIGHT, 0}};
  for (int v : {BBOX_MAIN_VIEW, BBOX_SHADOW_VIEW}) EXPECT_EQ(sorted(range_listing(tree->views[v])), sorted(expected)) << v;
  EXPECT_EQ(sorted(range_listing(cull(BBOX_REFLECTION_VIEW, nullptr, 0))), sorted(expected));
  // Eight items were added and five removed. Left are the blended material of object 7, object 8
  // and the 2D item 5.
  EXPECT_EQ(tree->nodes[0].dynamic_count, 3u);
}

TEST_F(CullingTree, ARemovedMapObjectStaysGoneAfterTheNextCull) {
  const float box[6] = {1, 1, 0, 2, 2, 1};
  bbox_build_list* list = new_bbox_build_list(1024);
  add_3d_object_to_build_list(list, 3 * 4096, 0, 0, 0, 0, box, 9);
  add_3d_object_to_build_list(list, 3 * 4096 + 1, 0, 0, 1, 0, box, 9);
  add_3d_object_to_build_list(list, 4 * 4096, 0, 0, 0, 0, box, 9);
  build_bbox_tree(tree, list);
  // The list is freed before the first cull, so the tree must not depend on it after the build.
  free_bbox_build_list(list);
  // These items came in with the build and sit in the static ranges, unlike the dynamic ones of
  // the test above. The removal must last through a later cull, and must not hide the new item
  // that reuses the id.
  remove_3d_object_from_bbox_tree(tree, 3, 0, 0);
  // Another object takes the id: only its own item is listed.
  add_3d_object_to_bbox_tree(tree, 3 * 4096, 1, 0, 0, 0, box, 2);
  const listing expected = {{object3d_item_type(1, 0, 0, 0), 3 * 4096}, {object3d_item_type(0, 0, 0, 0), 4 * 4096}};
  EXPECT_EQ(sorted(range_listing(cull(BBOX_MAIN_VIEW, nullptr, 0))), sorted(expected));
}

TEST_F(CullingTree, OnlyItemsOfClusterZeroOrTheCurrentOneAreListed) {
  std::vector<bbox_item> items;
  for (uint16_t c = 0; c < 3; ++c) items.push_back(item_of(BBOX_GROUND_TILE, c, {c * 3.0f, 0, 0, c * 3.0f + 3, 3, 0}, c, 1));
  build(items);
  EXPECT_EQ(tree->items[2].cluster, 2);  // stamped by the adder from current_cluster
  insert(item_of(BBOX_LIGHT, 1, {0, 0, 0, 1, 1, 1}, 2));
  for (uint16_t c = 0; c < 3; ++c) {
    // Only the current cluster changes between rounds and nothing is rebuilt, so the filter has to
    // act when a view is culled.
    current_cluster = c;
    listing expected = {{BBOX_GROUND_TILE, 0}};
    if (c) expected.emplace_back(BBOX_GROUND_TILE, c);
    if (c == 2) expected.emplace_back(BBOX_LIGHT, 1);
    EXPECT_EQ(sorted(range_listing(cull(BBOX_MAIN_VIEW, nullptr, 0))), sorted(expected)) << c;
  }
}

TEST_F(CullingTree, ListsAreSortedByTypeAndKeyWithRangesAndFreshBits) {
  build({item_of(BBOX_GROUND_TILE, 1, {0, 0, 0, 3, 3, 0}, 0, 30), item_of(BBOX_GROUND_TILE, 2, {3, 0, 0, 6, 3, 0}, 0, 4),
         item_of(BBOX_REFLECTING_WATER_TILE, 3, {6, 0, 0, 9, 3, 0}, 0, 231),
         item_of(object3d_item_type(0, 0, 0, 0), 4096, {1, 1, 0, 2, 2, 1}, 0, 12),
         item_of(object3d_item_type(0, 0, 0, 0), 8192, {1, 1, 0, 2, 2, 1}, 0, 3),
         item_of(BBOX_2D_OBJECT, 9, {1, 1, 0, 2, 2, 1}, 0, 5)});
  // Lights nearest the camera's ground point (50, 50) first; one without its record last.
  camera_x = -50;
  camera_y = -50;
  // The camera variables hold the negated position. The far light at the origin has a squared
  // distance of 50 * 50 + 50 * 50 = 5000, against 29 and 100 for the next two. They are added out
  // of order, so insertion order cannot pass for sorting.
  const int far = add_light(1, 0, 0, 0, 1, 1, 1, 1);
  const int near = add_light(1, 55, 50, 2, 1, 1, 1, 1);   // 25 + 4
  const int middle = add_light(1, 50, 60, 0, 1, 1, 1, 1);  // 100
  const float box[6] = {0, 0, 0, 1, 1, 1};
  add_light_to_bbox_tree(tree, 999, box);
  const bbox_view& view = cull(BBOX_MAIN_VIEW, nullptr, 0);
  const listing expected = {{BBOX_2D_OBJECT, 9},
                            {object3d_item_type(0, 0, 0, 0), 8192},
                            {object3d_item_type(0, 0, 0, 0), 4096},
                            {BBOX_LIGHT, static_cast<uint32_t>(near)},
                            {BBOX_LIGHT, static_cast<uint32_t>(middle)},
                            {BBOX_LIGHT, static_cast<uint32_t>(far)},
                            {BBOX_LIGHT, 999},
                            {BBOX_GROUND_TILE, 2},
                            {BBOX_GROUND_TILE, 1},
                            {BBOX_REFLECTING_WATER_TILE, 3}};
  EXPECT_EQ(range_listing(view), expected);
  // A range runs from start up to but not including stop. One 2D item and two 3D ones come first,
  // so the four lights fill places 3 to 6. A type with no items has both ends at 0.
  EXPECT_EQ(view.start[BBOX_LIGHT], 3u);
  EXPECT_EQ(view.stop[BBOX_LIGHT], 7u);
  EXPECT_EQ(view.start[BBOX_WATER_TILE], 0u);
  EXPECT_EQ(view.stop[BBOX_WATER_TILE], 0u);
  for (int t = 0; t < BBOX_ITEM_TYPE_COUNT; ++t)
    EXPECT_EQ(view.fresh[t] & 1, view.stop[t] > view.start[t] ? 1u : 0u) << t;
  // A consumer clears its bit; the next cull sets it again, an unmarked view is left alone.
  tree->views[BBOX_MAIN_VIEW].fresh[BBOX_GROUND_TILE] = 0;
  // The earlier cull cleared the view's mark, so this call has nothing to do and must not bring
  // the bit back.
  cull_bbox_tree_view(tree);
  EXPECT_EQ(view.fresh[BBOX_GROUND_TILE], 0u);
  cull(BBOX_MAIN_VIEW, nullptr, 0);
  EXPECT_EQ(view.fresh[BBOX_GROUND_TILE], 1u);
}

TEST_F(CullingTree, PortalsKeepWhatSomeWaterTileShows) {
  // Two portals, each the four walls of a 3 x 3 square: x in [0, 3] and x in [9, 12].
  auto walls = [](float x0) {
    // The first four numbers of a plane give a value that is not negative on the inner side: for
    // x0 = 9 these are x - 9 and 12 - x. With the two walls in y they enclose the square, open
    // above and below.
    return std::vector<frustum_plane>{{1, 0, 0, -x0, -1, -1, -1}, {-1, 0, 0, x0 + 3, 0, -1, -1},
                                      {0, 1, 0, 0, -1, -1, -1}, {0, -1, 0, 3, -1, 0, -1}};
  };
  // The portals lie one after another, four planes each, and the filter is told the number of
  // portals, not of planes.
  std::vector<frustum_plane> portals = walls(0);
  const std::vector<frustum_plane> second = walls(9);
  portals.insert(portals.end(), second.begin(), second.end());
  // Lights 1 and 2 each stand in one portal and light 3 between them. Tile 4 reaches from x = 2 to
  // 10 and touches both, so it must be kept once. Tile 5 lies beyond y = 3 and between the
  // portals.
  build({item_of(BBOX_LIGHT, 1, {1, 1, 0, 2, 2, 1}), item_of(BBOX_LIGHT, 2, {10, 1, 0, 11, 2, 1}),
         item_of(BBOX_LIGHT, 3, {5, 1, 0, 6, 2, 1}), item_of(BBOX_GROUND_TILE, 4, {2, 2, 0, 10, 2.5f, 0}),
         item_of(BBOX_GROUND_TILE, 5, {4, 4, 0, 7, 7, 0})});
  const bbox_view& view = cull(BBOX_REFLECTION_VIEW, nullptr, 0);
  // Nothing happens while the view waits for its cull.
  tree->views[BBOX_REFLECTION_VIEW].marked = 1;
  filter_reflection_view_by_water_tiles(tree, portals.data(), 2);
  EXPECT_EQ(range_listing(view).size(), 5u);
  tree->views[BBOX_REFLECTION_VIEW].marked = 0;
  filter_reflection_view_by_water_tiles(tree, portals.data(), 2);
  EXPECT_EQ(sorted(range_listing(view)), (listing{{BBOX_LIGHT, 1}, {BBOX_LIGHT, 2}, {BBOX_GROUND_TILE, 4}}));
  // Filtering leaves the count as it was: dropped items move to the end under the type
  // BBOX_DROPPED, and only the type ranges shrink. Whoever reads the view has to go by the ranges,
  // not the count.
  EXPECT_EQ(view.count, 5u);
  EXPECT_EQ(view.items[3].type, BBOX_DROPPED);
  EXPECT_EQ(view.items[4].type, BBOX_DROPPED);
  // Without tiles nothing is reflected.
  filter_reflection_view_by_water_tiles(tree, portals.data(), 0);
  EXPECT_TRUE(range_listing(view).empty());
}

TEST_F(CullingTree, MissingTreeAndEmptyTreeDoNothing) {
  const float box[6] = {0, 0, 0, 1, 1, 1};
  const float sun[3] = {0, 0, 1};
  frustum_plane planes[BBOX_PLANE_SLOTS] = {};
  add_light_to_bbox_tree(nullptr, 1, box);
  remove_light_from_bbox_tree(nullptr, 1);
  mark_bbox_tree_dirty(nullptr);
  set_view_frustum_planes(nullptr, planes, 63);
  cull_bbox_tree_view(nullptr);
  cull_shadow_casters(nullptr, planes, 63, planes, 63, sun);
  filter_reflection_view_by_water_tiles(nullptr, planes, 1);
  build_bbox_tree(nullptr, nullptr);
  clear_bbox_tree(nullptr);
  free_bbox_tree(nullptr);
  // An empty list builds nothing; a cull of no nodes lists nothing.
  bbox_build_list* list = new_bbox_build_list(0);
  // A request for no room still gets a list with eight places.
  EXPECT_EQ(list->capacity, 8u);
  build_bbox_tree(tree, list);
  free_bbox_build_list(list);
  EXPECT_EQ(tree->node_count, 0u);
  EXPECT_EQ(cull(BBOX_MAIN_VIEW, nullptr, 0).count, 0u);
  remove_from_bbox_tree(tree, 1, 99);
  // Items added before the build are kept by it.
  insert(item_of(BBOX_LIGHT, 5, {0, 0, 0, 1, 1, 1}));
  build({item_of(BBOX_GROUND_TILE, 1, {0, 0, 0, 3, 3, 0})});
  EXPECT_EQ(sorted(range_listing(cull(BBOX_MAIN_VIEW, nullptr, 0))), (listing{{BBOX_LIGHT, 5}, {BBOX_GROUND_TILE, 1}}));
  // A clear keeps the planes and fresh bits but drops lists and marks.
  tree->views[0].plane_mask = 63;
  // The mask 63 was set by hand just before and the light's fresh bit by the last cull, so both
  // values would show a clear that wipes too much.
  clear_bbox_tree(tree);
  EXPECT_EQ(tree->views[0].plane_mask, 63u);
  EXPECT_EQ(tree->views[0].fresh[BBOX_LIGHT], 1u);
  EXPECT_EQ(tree->views[0].count, 0u);
  EXPECT_EQ(tree->views[0].marked, 0);
  EXPECT_EQ(tree->node_count, 0u);
}

TEST(CullingTreeTypes, TypesKindsAndBlendCodes) {
  // A 3D type is 2 plus 8 if not blended, plus 1 if not self-lit, plus 4 and 2 for the middle
  // flags that are off. With all four off that is 2 + 15 = 17; blended and self-lit alone give 2 +
  // 6 = 8.
  EXPECT_EQ(object3d_item_type(1, 1, 1, 1), 2);
  EXPECT_EQ(object3d_item_type(0, 0, 0, 0), 17);
  EXPECT_EQ(object3d_item_type(1, 0, 0, 1), 8);
  const int kinds[BBOX_ITEM_TYPE_COUNT] = {1, 0, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 8, 9, 10};
  for (int t = 0; t < BBOX_ITEM_TYPE_COUNT; ++t) EXPECT_EQ(bbox_item_kind_of_type(t), kinds[t]) << t;
  EXPECT_EQ(bbox_item_kind_of_type(BBOX_DROPPED), -1);
  // The code is the source factor's index times 16 plus the destination's. An unknown factor
  // counts as 255, so the last line gives 255 * 16 + 0 = 4080.
  EXPECT_EQ(particle_blend_code(GL_SRC_ALPHA, GL_ONE), 6u * 16 + 1);
  EXPECT_EQ(particle_blend_code(GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_DST_ALPHA), 10u * 16 + 9);
  EXPECT_EQ(particle_blend_code(0x1234, GL_ZERO), 4080u);
}

// ---------------------------------------------------------------------------------------
// Shadow casters: the main view is the box [0, 8]^3, the sun's view a large box around it.

class ShadowCasters : public CullingTree {
 protected:
  // Whether one item alone in the tree is taken as a caster.
  bool casts(const bbox_item& item, const float sun[3], const std::vector<frustum_plane>& sun_planes) {
    // Each case needs a tree of its own, since a build would keep the item of the case before.
    clear_bbox_tree(tree);
    build({item});
    // The caster cull acts only when the shadow view is both current and marked, so the two are
    // set before each call. The mark is used up by it, as checked below.
    tree->current_view = BBOX_SHADOW_VIEW;
    tree->views[BBOX_SHADOW_VIEW].marked = 1;
    const std::vector<frustum_plane> main = box_planes(0, 8, 0, 8, 0, 8);
    cull_shadow_casters(tree, sun_planes.data(), 63, main.data(), 63, sun);
    EXPECT_EQ(tree->views[BBOX_SHADOW_VIEW].marked, 0);
    return tree->views[BBOX_SHADOW_VIEW].count > 0;
  }
  // Wide enough to hold the items of the cases below, so that the main view and the direction of
  // the light alone decide.
  const std::vector<frustum_plane> wide_sun = box_planes(-300, 300, -300, 300, -300, 300);
};

TEST_F(ShadowCasters, WhatLiesOrThrowsItsShadowInViewIsTaken) {
  // With the sun at equal x and z a ray drops about one unit for each unit it moves west. The top
  // of the pole at x = 9, 6 high, thus meets the ground near x = 3, inside the view, while the
  // pole at x = -3 throws its shadow further away.
  const std::array<float, 3> east_sun = {400, 0, 400}, north_west_sun = {-300, 250, 400};
  const std::vector<frustum_plane> sun_elsewhere = box_planes(100, 200, 100, 200, 0, 10);
  struct caster_case {
    const char* what;
    std::array<float, 3> sun;
    bbox_item item;
    bool taken;
    bool sun_misses;
  };
  const caster_case cases[] = {
      {"inside the view", east_sun, item_of(BBOX_LIGHT, 1, {2, 2, 2, 3, 3, 3}), true, false},
      {"a pole on the sun's side", east_sun, item_of(BBOX_LIGHT, 1, {9, 3, 0, 10, 5, 6}), true, false},
      {"a pole on the far side", east_sun, item_of(BBOX_LIGHT, 1, {-3, 3, 0, -2, 5, 6}), false, false},
      {"a pole beside the view", east_sun, item_of(BBOX_LIGHT, 1, {3, 12, 0, 4, 13, 6}), false, false},
      // Only the ray of the block's top inner edge passes through the view before the ground.
      {"a low block whose shadow grazes the view", east_sun, item_of(BBOX_LIGHT, 1, {9, 3, 1.5f, 12, 4, 3.9f}), true,
       false},
      // No corner's ray reaches the view, but the wall slid along the light does.
      {"a long wall on the sun's side", east_sun, item_of(BBOX_LIGHT, 1, {10, -100, 2, 12, 108, 6}), true, false},
      // The shadow enters along the ray of the corner at the least x and y, on top.
      {"a slab north of the view, sun in the north-west", north_west_sun,
       item_of(BBOX_LIGHT, 1, {4.9f, 9.2f, 1.75f, 9.25f, 12.2f, 2.65f}), true, false},
      {"inside the view, outside the sun's", east_sun, item_of(BBOX_LIGHT, 1, {2, 2, 2, 3, 3, 3}), false, true},
      {"inside the view, another cluster", east_sun, item_of(BBOX_LIGHT, 1, {2, 2, 2, 3, 3, 3}, 5), false, false},
  };
  for (const caster_case& c : cases)
    EXPECT_EQ(casts(c.item, c.sun.data(), c.sun_misses ? sun_elsewhere : wide_sun), c.taken) << c.what;
}

TEST_F(ShadowCasters, PolesOnTheSunsSideCastFromEveryQuarterOfTheSky) {
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      // For each unit of height the shadow moves 400 / 300 along both axes, so a pole 7 high
      // reaches about 9.3 units. Standing at 8.5 towards the sun it crosses the whole view; on the
      // opposite corner its shadow only leads away.
      const float sun[3] = {400.0f * sx, 400.0f * sy, 300};
      // A thin pole just outside a corner of the view, towards the sun or away from it.
      const float cx = sx > 0 ? 8.5f : -0.5f, cy = sy > 0 ? 8.5f : -0.5f;
      const float ax = sx > 0 ? -0.5f : 8.5f, ay = sy > 0 ? -0.5f : 8.5f;
      EXPECT_TRUE(casts(item_of(BBOX_LIGHT, 1, {cx - 0.2f, cy - 0.2f, 0, cx + 0.2f, cy + 0.2f, 7}), sun, wide_sun))
          << sx << " " << sy;
      EXPECT_FALSE(casts(item_of(BBOX_LIGHT, 1, {ax - 0.2f, ay - 0.2f, 0, ax + 0.2f, ay + 0.2f, 7}), sun, wide_sun))
          << sx << " " << sy;
    }
}

TEST_F(ShadowCasters, EverythingInBothViewsIsTakenFromAFullTree) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> place(-40, 48), size(0.1f, 4);
  std::vector<bbox_item> items;
  // The id equals the index in items, which the last loop relies on to look up an item's cluster.
  for (uint32_t i = 0; i < 3000; ++i) {
    const float x = place(random), y = place(random), z = place(random) / 8;
    items.push_back(item_of(BBOX_LIGHT, i, {x, y, z, x + size(random), y + size(random), z + size(random)},
                            static_cast<uint16_t>(random() % 3)));
  }
  build(items);
  const std::vector<frustum_plane> main = box_planes(0, 8, 0, 8, 0, 8);
  const std::vector<frustum_plane> sun_planes = box_planes(-20, 30, -20, 30, -20, 30);
  const float sun[3] = {-300, 200, 500};
  current_cluster = 1;
  tree->current_view = BBOX_MAIN_VIEW;
  // The shadow view is marked while the main view is current, so the first call must leave both
  // the list and the mark alone.
  tree->views[BBOX_SHADOW_VIEW].marked = 1;
  cull_shadow_casters(tree, sun_planes.data(), 63, main.data(), 63, sun);
  EXPECT_EQ(tree->views[BBOX_SHADOW_VIEW].marked, 1);  // only while the shadow view is current
  tree->current_view = BBOX_SHADOW_VIEW;
  cull_shadow_casters(tree, sun_planes.data(), 63, main.data(), 63, sun);
  const listing taken = sorted(range_listing(tree->views[BBOX_SHADOW_VIEW]));
  // Joining the two sets of planes makes the scan keep what lies in both views. That is a lower
  // bound only: casters outside the main view are rightly taken as well, so the test asks for
  // inclusion, not equality.
  std::vector<frustum_plane> both = main;
  both.insert(both.end(), sun_planes.begin(), sun_planes.end());
  const listing must = scan(items, both);
  EXPECT_FALSE(must.empty());
  EXPECT_TRUE(std::includes(taken.begin(), taken.end(), must.begin(), must.end()));
  // The upper bound keeps a cull that simply takes everything from passing.
  EXPECT_LT(taken.size(), items.size() / 2);
  for (const auto& entry : taken) EXPECT_NE(items[entry.second].cluster, 2) << entry.second;
}

}  // namespace
