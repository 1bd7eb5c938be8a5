// The culling tree: build, dynamic insertion and removal, and the three culls (plain view,
// shadow casters, reflection portals). Every walk over the nodes keeps its own stack rather
// than recursing, so a deep tree made from odd map data cannot run out of call stack.
#include "render/bbox_tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/camera.h"
#include "render/lights.h"

bbox_tree* main_bbox_tree = nullptr;
bbox_build_list* map_bbox_build_list = nullptr;
uint16_t current_cluster = 0;

namespace {

constexpr uint32_t VIEW_START_CAPACITY = 8;
constexpr uint32_t BUILD_LIST_MIN_CAPACITY = 8;
constexpr uint32_t LEAF_MAX_ITEMS = 8;         // a node over fewer than 9 items stays a leaf
constexpr uint32_t NODE_START_CAPACITY = 16;
constexpr float DYNAMIC_GROWTH_LIMIT = 1.1f;   // a node takes an item that grows its build volume by at most this
constexpr float NO_BOX = 1e31f;
constexpr float PARALLEL_LIMIT = 1e-4f;        // |n . L| below this: the sun's rays run along the plane
constexpr uint32_t PLANE_MASK_ALL = (1u << BBOX_PLANE_SLOTS) - 1;

// Path flags of a dynamic item in a node.
constexpr uint8_t PATH_NONE = 0;
constexpr uint8_t PATH_LEFT = 1;
constexpr uint8_t PATH_RIGHT = 2;

enum plane_side { OUTSIDE, STRADDLING, INSIDE };

bbox_item make_item(uint32_t id, uint8_t type, uint32_t key, const float box[6]) {
  bbox_item item{};
  memcpy(item.box, box, sizeof(item.box));
  item.sort_key = key;
  item.id = id;
  item.type = type;
  item.cluster = current_cluster;
  return item;
}

// Writes the item straight into the list's array. The box is read float by float: callers
// have just stored it so, and one wider read of those fresh stores would wait for them.
void append(bbox_build_list* list, uint32_t id, uint8_t type, uint32_t key, const float box[6]) {
  if (!list) return;
  if (list->count == list->capacity) {
    const uint32_t capacity = list->capacity ? list->capacity * 2 : BUILD_LIST_MIN_CAPACITY;
    list->items = static_cast<bbox_item*>(realloc(list->items, capacity * sizeof(bbox_item)));
    list->capacity = capacity;
  }
  bbox_item& item = list->items[list->count++];
  const float b0 = box[0], b1 = box[1], b2 = box[2], b3 = box[3], b4 = box[4], b5 = box[5];
  item.box[0] = b0;
  item.box[1] = b1;
  item.box[2] = b2;
  item.box[3] = b3;
  item.box[4] = b4;
  item.box[5] = b5;
  item.sort_key = key;
  item.id = id;
  item.type = type;
  item.path_flag = PATH_NONE;
  item.cluster = current_cluster;
}

void grow_box(float box[6], const float other[6]) {
  for (int i = 0; i < 3; ++i) {
    box[i] = std::min(box[i], other[i]);
    box[i + 3] = std::max(box[i + 3], other[i + 3]);
  }
}

void empty_box(float box[6]) {
  for (int i = 0; i < 3; ++i) {
    box[i] = NO_BOX;
    box[i + 3] = -NO_BOX;
  }
}

float box_volume(const float box[6]) { return (box[3] - box[0]) * (box[4] - box[1]) * (box[5] - box[2]); }

// Signed distances of a box's farthest corner along the normal (the p-vertex) and of its
// nearest (the n-vertex), picked through the plane's selectors.
inline float p_distance(const frustum_plane& p, const float* box) {
  return p.a * (p.select_x ? box[3] : box[0]) + p.b * (p.select_y ? box[4] : box[1]) +
         p.c * (p.select_z ? box[5] : box[2]) + p.d;
}

inline float n_distance(const frustum_plane& p, const float* box) {
  return p.a * (p.select_x ? box[0] : box[3]) + p.b * (p.select_y ? box[1] : box[4]) +
         p.c * (p.select_z ? box[2] : box[5]) + p.d;
}

// A box touching a plane (distance exactly 0) is inside it.
inline plane_side box_side(const frustum_plane& p, const float* box) {
  if (p_distance(p, box) < 0.0f) return OUTSIDE;
  return n_distance(p, box) < 0.0f ? STRADDLING : INSIDE;
}

inline bool box_not_outside(const frustum_plane* planes, uint32_t mask, const float* box) {
  for (uint32_t m = mask; m; m &= m - 1)
    if (p_distance(planes[__builtin_ctz(m)], box) < 0.0f) return false;
  return true;
}

inline bool item_listed(const bbox_item& item) {
  return item.type != BBOX_DROPPED && (item.cluster == 0 || item.cluster == current_cluster);
}

// ---------------------------------------------------------------------------------------
// Build

// Sort key of a box edge: NaN (from a broken placement) sorts last, so the sort's order stays
// strict and weak whatever the data.
inline float edge_key(float v) { return v != v ? INFINITY : v; }

// Four floats handled as one by the build's sweeps (the compilers' vector extension, so
// that no one instruction set is assumed); the fourth lane is padding or the item number.
using box_lanes = float __attribute__((vector_size(16)));

// One item in a per-axis order of the build: its box's minima and maxima, each in the first
// three lanes of a vector, and its place in the built list in the minima's fourth.
struct alignas(16) split_entry {
  float lo[3];
  uint32_t item;
  float hi[3];
  float pad;
};

inline box_lanes entry_lo(const split_entry& e) {
  box_lanes v;
  memcpy(&v, e.lo, sizeof(v));  // the item rides along in the fourth lane, never read
  return v;
}

inline box_lanes entry_hi(const split_entry& e) {
  box_lanes v;
  memcpy(&v, e.hi, sizeof(v));
  return v;
}

// std::min(box, other) and std::max(box, other) in every lane: the box's value unless
// `other` compares less (greater), so a lane of `other` that is no number changes nothing.
// Written as the comparison and the choice, which is what one min (max) instruction does on
// the common machines, so the compilers make that instruction of it.
inline box_lanes lanes_min(box_lanes box, box_lanes other) { return other < box ? other : box; }
inline box_lanes lanes_max(box_lanes box, box_lanes other) { return box < other ? other : box; }

// The union of boxes swept so far, as box_volume measures it.
struct swept_box {
  box_lanes lo, hi;
  swept_box() : lo{NO_BOX, NO_BOX, NO_BOX, 0.0f}, hi{-NO_BOX, -NO_BOX, -NO_BOX, 0.0f} {}
  void grow(const split_entry& e) {
    lo = lanes_min(lo, entry_lo(e));
    hi = lanes_max(hi, entry_hi(e));
  }
  box_lanes extent() const { return hi - lo; }
  float volume() const {
    const box_lanes d = extent();
    return d[0] * d[1] * d[2];
  }
  void store(float box[6]) const {
    for (int i = 0; i < 3; ++i) {
      box[i] = lo[i];
      box[i + 3] = hi[i];
    }
  }
};

// The volumes of four boxes from their extents, one in each lane: the extents turned from
// one box a vector into one axis a vector, then multiplied as box_volume does.
inline box_lanes volumes_of(box_lanes a, box_lanes b, box_lanes c, box_lanes d) {
  const box_lanes ab_xy = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const box_lanes cd_xy = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const box_lanes ab_z = __builtin_shufflevector(a, b, 2, 6, 2, 6);
  const box_lanes cd_z = __builtin_shufflevector(c, d, 2, 6, 2, 6);
  const box_lanes x = __builtin_shufflevector(ab_xy, cd_xy, 0, 1, 4, 5);
  const box_lanes y = __builtin_shufflevector(ab_xy, cd_xy, 2, 3, 6, 7);
  const box_lanes z = __builtin_shufflevector(ab_z, cd_z, 0, 1, 4, 5);
  return x * y * z;
}

// The build keeps each node's items in the order that sorting them by an axis would give
// (the box minimum, equal edges in list order). The two ground axes, x and y, are sorted
// once for the whole list, and a split divides their orders in two without changing the
// order within either part (a stable partition): one pass per level instead of a sort per
// node. Each has two arrays: a split reads a node's range from one and writes its parts over
// the same range of the other, so nothing is copied back. Heights are sorted only for the
// node that tries them: a map is wide and flat, so height is the shortest side of every node
// but small ones near the leaves, and keeping its order through every split would cost more
// than those few sorts.
constexpr int KEPT_AXES = 2;
constexpr int HEIGHT_AXIS = 2;

constexpr int RADIX_BITS = 11;
constexpr uint32_t RADIX_BUCKETS = 1u << RADIX_BITS;
constexpr int RADIX_DIGITS = (64 + RADIX_BITS - 1) / RADIX_BITS;
constexpr uint32_t RADIX_MIN_COUNT = 256;  // fewer keys are sorted by comparison

struct split_orders {
  const bbox_item* items = nullptr;  // the list being built, in its own order
  std::vector<split_entry> by_axis[KEPT_AXES][2];
  // Heights: the order of the node that last sorted them, over that node's range. A split on
  // heights leaves each part's order in its own range, where a child that stays a leaf finds
  // it.
  std::vector<split_entry> by_height;
  std::vector<uint8_t> goes_left;  // by item: 1 in the left part of the split being made, else 0
  std::vector<uint32_t> place_in_node;  // by item: its place in the order a height sort starts from
  std::vector<float> right_volume;
  std::vector<uint64_t> sort_keys, sort_scratch;
  uint32_t radix_counts[RADIX_DIGITS][RADIX_BUCKETS];  // per digit: the keys in each bucket, then where it starts
};

// Per run: the build's working arrays, kept from one map's build to the next (a map change
// would otherwise fault the same pages in again); freed with a tree.
split_orders build_arrays;

struct build_job {
  uint32_t node, first, end;
  int order;                  // the axis whose order the node's items are in; -1: the list's own order
  uint8_t array[KEPT_AXES];   // per kept axis, which of its two arrays holds the node's range
  float box[6];               // the union of the items' boxes, known from the parent's split
};

const split_entry* axis_order(const split_orders& orders, const build_job& job, int axis) {
  return axis == HEIGHT_AXIS ? orders.by_height.data() : orders.by_axis[axis][job.array[axis]].data();
}

void set_node_box(bbox_node& node, const float box[6], uint32_t first, uint32_t end) {
  memcpy(node.build_box, box, sizeof(node.build_box));
  memcpy(node.box, box, sizeof(node.box));
  node.left = node.right = -1;
  node.dynamic_capacity = node.dynamic_count = 0;
  node.dynamic_items = nullptr;
  node.first_static = first;
  node.static_count = end - first;
}

// A box edge as an unsigned key in the order of edge_key: the sign bit flipped for positive
// numbers, every bit for negative ones; -0 counts as 0.
inline uint32_t edge_bits(float v) {
  v = edge_key(v);
  if (v == 0.0f) v = 0.0f;
  uint32_t bits;
  memcpy(&bits, &v, sizeof(bits));
  return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

// Sorts the keys on their bits from `low_bit` up (the bits below are in order already, or
// need not be): a least-significant-digit radix sort, stable by nature. The counts of every
// digit come from one reading of the keys, and a digit that all keys share (the high bits
// of most maps' heights) is left out. The result is in `keys` or in `scratch`; returns which.
uint64_t* radix_sort(split_orders& orders, uint64_t* keys, uint64_t* scratch, uint32_t count, int low_bit) {
  const int digits = (64 - low_bit + RADIX_BITS - 1) / RADIX_BITS;
  auto& start = orders.radix_counts;
  memset(start, 0, sizeof(start[0]) * digits);
  for (uint32_t i = 0; i < count; ++i)
    for (int digit = 0; digit < digits; ++digit)
      ++start[digit][(keys[i] >> (low_bit + digit * RADIX_BITS)) & (RADIX_BUCKETS - 1)];
  uint64_t* from = keys;
  uint64_t* to = scratch;
  for (int digit = 0; digit < digits && count; ++digit) {
    const int shift = low_bit + digit * RADIX_BITS;
    uint32_t* bucket_start = start[digit];
    if (bucket_start[(from[0] >> shift) & (RADIX_BUCKETS - 1)] == count) continue;
    uint32_t sum = 0;
    for (uint32_t b = 0; b < RADIX_BUCKETS; ++b) {
      const uint32_t size = bucket_start[b];
      bucket_start[b] = sum;
      sum += size;
    }
    for (uint32_t i = 0; i < count; ++i) to[bucket_start[(from[i] >> shift) & (RADIX_BUCKETS - 1)]++] = from[i];
    std::swap(from, to);
  }
  return from;
}

// Writes the entries of the items named in the low halves of the keys, in the keys' order.
void gather_entries(const bbox_item* items, const uint64_t* keys, uint32_t count, split_entry* order) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t item = static_cast<uint32_t>(keys[i]);
    split_entry& e = order[i];
    memcpy(e.lo, items[item].box, sizeof(e.lo));
    memcpy(e.hi, items[item].box + 3, sizeof(e.hi));
    e.item = item;
    e.pad = 0.0f;
  }
}

// The whole list ordered along a kept axis: the items are in list order, so only the edges
// need sorting.
void sort_list_along_axis(split_orders& orders, uint32_t count, int axis) {
  orders.sort_keys.resize(count);
  orders.sort_scratch.resize(count);
  uint64_t* keys = orders.sort_keys.data();
  for (uint32_t i = 0; i < count; ++i) keys[i] = static_cast<uint64_t>(edge_bits(orders.items[i].box[axis])) << 32 | i;
  const uint64_t* sorted = radix_sort(orders, keys, orders.sort_scratch.data(), count, 32);
  orders.by_axis[axis][0].resize(count);
  orders.by_axis[axis][1].resize(count);
  gather_entries(orders.items, sorted, count, orders.by_axis[axis][0].data());
}

// The node's items ordered by height into the same range of by_height: keyed by edge and
// then by place in the list, since the node's items come in another axis's order. The
// entries are copied from that order, which the node's sweeps have just read.
void sort_node_by_height(split_orders& orders, const build_job& job) {
  const uint32_t n = job.end - job.first;
  const split_entry* from = axis_order(orders, job, 0) + job.first;
  uint64_t* keys = orders.sort_keys.data();
  uint32_t* place = orders.place_in_node.data();
  for (uint32_t i = 0; i < n; ++i) {
    keys[i] = static_cast<uint64_t>(edge_bits(from[i].lo[HEIGHT_AXIS])) << 32 | from[i].item;
    place[from[i].item] = i;
  }
  const uint64_t* sorted = keys;
  if (n < RADIX_MIN_COUNT)
    std::sort(keys, keys + n);
  else
    sorted = radix_sort(orders, keys, orders.sort_scratch.data(), n, 0);
  split_entry* order = orders.by_height.data() + job.first;
  for (uint32_t i = 0; i < n; ++i) order[i] = from[place[static_cast<uint32_t>(sorted[i])]];
}

// The axes by decreasing extent of the node's box (z first only if longer than both others,
// y before x only if strictly longer); each axis's items are swept for the split whose
// volumes cost least. Returns the number of items of the left part, or 0 when no split costs
// less than keeping the node whole; `axis` is the axis of the split, else the last one tried.
uint32_t choose_split(split_orders& orders, const build_job& job, const bbox_node& node, int& axis) {
  const uint32_t first = node.first_static;
  const uint32_t n = node.static_count;
  const float extent[3] = {node.build_box[3] - node.build_box[0], node.build_box[4] - node.build_box[1],
                           node.build_box[5] - node.build_box[2]};
  int axes[3] = {0, 1, 2};
  // Stable: on equal extents x comes before y and y before z. Three numbers are put in
  // order by hand, as the library's stable sort would (it takes a buffer from the heap for
  // every node); an extent that is no number leaves the order to the library itself.
  const auto longer = [&](int a, int b) { return extent[a] > extent[b]; };
  if (extent[0] == extent[0] && extent[1] == extent[1] && extent[2] == extent[2]) {
    for (int i = 1; i < 3; ++i)
      for (int k = i; k > 0 && longer(axes[k], axes[k - 1]); --k) std::swap(axes[k], axes[k - 1]);
  } else {
    std::stable_sort(axes, axes + 3, longer);
  }
  float* right_volume = orders.right_volume.data();
  // The sweeps take four items a round: the boxes still grow one item at a time, in the
  // order of the sweep, but the four volumes and costs are worked out side by side.
  const uint32_t rounds = n <= INT32_MAX ? (n - 1) / 4 : 0;
  for (int a : axes) {
    axis = a;
    if (a == HEIGHT_AXIS) sort_node_by_height(orders, job);
    const split_entry* items = axis_order(orders, job, a) + first;

    // right_volume[j]: the volume of the union of items j..n-1.
    swept_box box;
    uint32_t j = n;
    for (; j > 4 * rounds; --j) {
      box.grow(items[j - 1]);
      right_volume[j - 1] = box.volume();
    }
    for (; j; j -= 4) {
      box.grow(items[j - 1]);
      const box_lanes d3 = box.extent();
      box.grow(items[j - 2]);
      const box_lanes d2 = box.extent();
      box.grow(items[j - 3]);
      const box_lanes d1 = box.extent();
      box.grow(items[j - 4]);
      const box_lanes volumes = volumes_of(box.extent(), d1, d2, d3);
      memcpy(right_volume + j - 4, &volumes, sizeof(volumes));
    }

    // The cost of ending the left part after item j - 1, for j = 1 .. n-1; a strictly smaller
    // cost than the best so far (from the baseline of keeping the node whole) becomes the
    // best. Each lane keeps the best of every fourth j with its first j; the lanes are then
    // joined, the smallest j winning among equal costs, and the last few j follow one by one.
    const float baseline = static_cast<float>(static_cast<double>(n - 3) * right_volume[0]);
    using count_lanes = int32_t __attribute__((vector_size(16)));
    box_lanes best_lanes = {baseline, baseline, baseline, baseline};
    count_lanes split_lanes = {0, 0, 0, 0};
    count_lanes on_left = {1, 2, 3, 4};
    const count_lanes all = {static_cast<int32_t>(n), static_cast<int32_t>(n), static_cast<int32_t>(n),
                             static_cast<int32_t>(n)};
    box = swept_box();
    for (uint32_t r = 0; r < rounds; ++r, on_left += 4) {
      const split_entry* four = items + 4 * r;
      box.grow(four[0]);
      const box_lanes d0 = box.extent();
      box.grow(four[1]);
      const box_lanes d1 = box.extent();
      box.grow(four[2]);
      const box_lanes d2 = box.extent();
      box.grow(four[3]);
      box_lanes right;
      memcpy(&right, right_volume + 4 * r + 1, sizeof(right));
      const box_lanes cost = __builtin_convertvector(on_left, box_lanes) * volumes_of(d0, d1, d2, box.extent()) +
                             __builtin_convertvector(all - on_left, box_lanes) * right;
      const count_lanes better = cost < best_lanes;
      best_lanes = better ? cost : best_lanes;
      split_lanes = better ? on_left : split_lanes;
    }
    float best = baseline;
    uint32_t split = 0;
    for (int lane = 0; lane < 4; ++lane) {
      if (!split_lanes[lane]) continue;
      const uint32_t lane_split = static_cast<uint32_t>(split_lanes[lane]);
      if (best_lanes[lane] < best || (best_lanes[lane] == best && lane_split < split)) {
        best = best_lanes[lane];
        split = lane_split;
      }
    }
    for (j = 4 * rounds + 1; j < n; ++j) {
      box.grow(items[j - 1]);
      const float cost = static_cast<float>(j) * box.volume() + static_cast<float>(n - j) * right_volume[j];
      if (cost < best) {
        best = cost;
        split = j;
      }
    }
    if (split) return split;
  }
  return 0;
}

// Divides the kept orders of the job's range as the split axis divides its own: the first
// `split` entries of that axis go left, each part keeping its order. The kept axes other
// than the split's are written into their second arrays, which the job's array marks then
// name. The unions of the two parts' boxes come out in left_box and right_box.
void partition_orders(split_orders& orders, int axis, build_job& job, uint32_t split, float left_box[6],
                      float right_box[6]) {
  const uint32_t first = job.first, end = job.end;
  const split_entry* sorted = axis_order(orders, job, axis);
  uint8_t* goes_left = orders.goes_left.data();
  swept_box left, right;
  for (uint32_t i = first; i < first + split; ++i) {
    goes_left[sorted[i].item] = 1;
    left.grow(sorted[i]);
  }
  for (uint32_t i = first + split; i < end; ++i) {
    goes_left[sorted[i].item] = 0;
    right.grow(sorted[i]);
  }
  left.store(left_box);
  right.store(right_box);
  // Parts too small to split again become leaves in the order of this split.
  if (split <= LEAF_MAX_ITEMS && end - first - split <= LEAF_MAX_ITEMS) return;
  for (int other = 0; other < KEPT_AXES; ++other) {
    if (other == axis) continue;
    const split_entry* from = orders.by_axis[other][job.array[other]].data();
    split_entry* to = orders.by_axis[other][job.array[other] ^ 1].data();
    job.array[other] ^= 1;
    uint32_t to_left = first, to_right = first + split;
    // The side is as good as random: the place is picked by arithmetic, not by a branch,
    // which would be mispredicted half the time.
    for (uint32_t i = first; i < end; ++i) {
      const split_entry& entry = from[i];
      const uint32_t is_left = goes_left[entry.item];
      to[to_right ^ ((to_right ^ to_left) & (0u - is_left))] = entry;
      to_left += is_left;
      to_right += is_left ^ 1u;
    }
  }
}

// Builds the nodes over the tree's items, and puts the items in the order the nodes give
// them: a leaf's items as its last sort left them.
void build_nodes(bbox_tree* tree) {
  const uint32_t count = tree->item_count;
  // Leaves hold several items each: a quarter of the items is room enough for most maps,
  // and the array doubles when it is not. Every field of a node is set when it is made.
  uint32_t capacity = count / 4 + NODE_START_CAPACITY;
  tree->nodes = static_cast<bbox_node*>(malloc(capacity * sizeof(bbox_node)));
  uint32_t next_free = 1;

  split_orders& orders = build_arrays;
  orders.items = tree->items;
  for (int axis = 0; axis < KEPT_AXES; ++axis) sort_list_along_axis(orders, count, axis);
  orders.by_height.resize(count);
  orders.goes_left.resize(count);
  orders.place_in_node.resize(count);
  orders.right_volume.resize(count);

  bbox_item* placed = static_cast<bbox_item*>(malloc(static_cast<size_t>(count) * sizeof(bbox_item)));
  build_job root{0, 0, count, -1, {0, 0}, {}};
  empty_box(root.box);
  for (uint32_t i = 0; i < count; ++i) grow_box(root.box, tree->items[i].box);
  std::vector<build_job> jobs{root};
  while (!jobs.empty()) {
    build_job job = jobs.back();
    jobs.pop_back();
    bbox_node& node = tree->nodes[job.node];
    set_node_box(node, job.box, job.first, job.end);
    int axis = job.order;
    uint32_t split = 0;
    float left_box[6], right_box[6];
    if (job.end - job.first > LEAF_MAX_ITEMS) split = choose_split(orders, job, node, axis);
    if (!split) {
      const split_entry* order = axis < 0 ? nullptr : axis_order(orders, job, axis);
      for (uint32_t i = job.first; i < job.end; ++i) placed[i] = tree->items[order ? order[i].item : i];
      continue;
    }
    partition_orders(orders, axis, job, split, left_box, right_box);
    if (next_free + 2 >= capacity) {
      capacity *= 2;
      tree->nodes = static_cast<bbox_node*>(realloc(tree->nodes, capacity * sizeof(bbox_node)));
    }
    const uint32_t left = next_free, right = next_free + 1;
    next_free += 2;
    tree->nodes[job.node].left = static_cast<int>(left);
    tree->nodes[job.node].right = static_cast<int>(right);
    // The left part is built first, so its nodes take the lower indices.
    build_job right_job{right, job.first + split, job.end, axis, {job.array[0], job.array[1]}, {}};
    build_job left_job{left, job.first, job.first + split, axis, {job.array[0], job.array[1]}, {}};
    memcpy(right_job.box, right_box, sizeof(right_box));
    memcpy(left_job.box, left_box, sizeof(left_box));
    jobs.push_back(right_job);
    jobs.push_back(left_job);
  }
  orders.items = nullptr;
  free(tree->items);
  tree->items = placed;
  tree->nodes = static_cast<bbox_node*>(realloc(tree->nodes, next_free * sizeof(bbox_node)));
  tree->node_count = next_free;
}

// ---------------------------------------------------------------------------------------
// Dynamic items

// A tree without nodes gets an empty root leaf, so that dynamic items have a place to go.
void ensure_root(bbox_tree* tree) {
  if (tree->node_count) return;
  tree->nodes = static_cast<bbox_node*>(calloc(1, sizeof(bbox_node)));
  tree->node_count = 1;
  bbox_node& root = tree->nodes[0];
  empty_box(root.box);
  empty_box(root.build_box);
  root.left = root.right = -1;
}

// A node takes an item unless the item would grow its build box's volume by more than a tenth.
bool node_accepts(const bbox_node& node, const float box[6]) {
  float joined[6];
  memcpy(joined, node.build_box, sizeof(joined));
  grow_box(joined, box);
  return !(box_volume(joined) / box_volume(node.build_box) > DYNAMIC_GROWTH_LIMIT);
}

void node_append_dynamic(bbox_node& node, const bbox_item& item) {
  if (node.dynamic_count == node.dynamic_capacity) {
    const uint32_t capacity = 2 * std::max(node.dynamic_capacity, 4u);
    node.dynamic_items = static_cast<bbox_item*>(realloc(node.dynamic_items, capacity * sizeof(bbox_item)));
    node.dynamic_capacity = capacity;
  }
  node.dynamic_items[node.dynamic_count++] = item;
  grow_box(node.box, item.box);
}

// The item goes down from the root while a node takes it, trying the left child before the
// right; every node on the way holds a copy, flagged with the child that took it next. A
// root that refuses holds it all the same.
void insert_dynamic_item(bbox_tree* tree, bbox_item item) {
  if (!tree) return;
  ensure_root(tree);
  int index = 0;
  bool accepted = node_accepts(tree->nodes[0], item.box);
  while (index >= 0) {
    bbox_node& node = tree->nodes[index];
    int next = -1;
    item.path_flag = PATH_NONE;
    if (accepted && node.left >= 0) {
      if (node_accepts(tree->nodes[node.left], item.box)) {
        next = node.left;
        item.path_flag = PATH_LEFT;
      } else if (node_accepts(tree->nodes[node.right], item.box)) {
        next = node.right;
        item.path_flag = PATH_RIGHT;
      }
    }
    node_append_dynamic(node, item);
    index = next;
  }
  mark_bbox_tree_dirty(tree);
}

bool item_matches(const bbox_item& item, uint32_t id, int kind) {
  if (bbox_item_kind_of_type(item.type) != kind) return false;
  if (kind >= BBOX_KIND_3D_BLENDED_SELF_LIT && kind <= BBOX_KIND_3D) return item.id / 4096 == id;
  return item.id == id;
}

void delete_dynamic_item(bbox_node& node, uint32_t at) {
  if (node.dynamic_count < node.dynamic_capacity / 2) {
    node.dynamic_capacity /= 2;
    node.dynamic_items =
        static_cast<bbox_item*>(realloc(node.dynamic_items, node.dynamic_capacity * sizeof(bbox_item)));
  }
  memmove(node.dynamic_items + at, node.dynamic_items + at + 1, (node.dynamic_count - at - 1) * sizeof(bbox_item));
  if (--node.dynamic_count == 0) {
    free(node.dynamic_items);
    node.dynamic_items = nullptr;
    node.dynamic_capacity = 0;
  }
}

void recompute_node_box(bbox_tree* tree, bbox_node& node) {
  if (node.left >= 0) {
    memcpy(node.box, tree->nodes[node.left].box, sizeof(node.box));
    grow_box(node.box, tree->nodes[node.right].box);
  } else {
    memcpy(node.box, node.build_box, sizeof(node.box));
  }
  for (uint32_t i = 0; i < node.dynamic_count; ++i) grow_box(node.box, node.dynamic_items[i].box);
}

void remove_dynamic_items(bbox_tree* tree, uint32_t id, int kind) {
  if (!tree->node_count) return;
  struct visit {
    int node;
    bool lost;
  };
  std::vector<visit> visited;
  std::vector<int> pending{0};
  while (!pending.empty()) {
    const int index = pending.back();
    pending.pop_back();
    bbox_node& node = tree->nodes[index];
    bool lost = false, to_left = false, to_right = false;
    for (uint32_t i = 0; i < node.dynamic_count;) {
      const bbox_item& item = node.dynamic_items[i];
      if (!item_matches(item, id, kind)) {
        ++i;
        continue;
      }
      to_left |= item.path_flag == PATH_LEFT;
      to_right |= item.path_flag == PATH_RIGHT;
      delete_dynamic_item(node, i);  // the slot now holds the next item: look at it again
      lost = true;
    }
    visited.push_back({index, lost});
    if (to_right) pending.push_back(node.right);
    if (to_left) pending.push_back(node.left);
  }
  // Children were visited after their parents: recompute the boxes from the bottom up.
  for (auto it = visited.rbegin(); it != visited.rend(); ++it)
    if (it->lost) recompute_node_box(tree, tree->nodes[it->node]);
}

// ---------------------------------------------------------------------------------------
// Visible lists

void view_reserve(bbox_view& view, uint32_t extra) {
  if (view.count + extra < view.capacity) return;
  uint32_t capacity = view.capacity < 4 ? view.capacity + 1 : view.capacity + view.capacity / 2;
  capacity = std::max(capacity, view.count + extra + 1);
  view.items = static_cast<bbox_item*>(realloc(view.items, capacity * sizeof(bbox_item)));
  view.capacity = capacity;
}

inline void view_append(bbox_view& view, const bbox_item& item) {
  view_reserve(view, 1);
  view.items[view.count++] = item;
}

// Every listed item under a node: its static range and its own dynamic array, which holds
// the dynamic items of the whole subtree.
void take_subtree(const bbox_tree* tree, bbox_view& view, const bbox_node& node) {
  view_reserve(view, node.static_count + node.dynamic_count);
  const bbox_item* statics = tree->items + node.first_static;
  for (uint32_t i = 0; i < node.static_count; ++i)
    if (item_listed(statics[i])) view.items[view.count++] = statics[i];
  for (uint32_t i = 0; i < node.dynamic_count; ++i)
    if (item_listed(node.dynamic_items[i])) view.items[view.count++] = node.dynamic_items[i];
}

// Squared distance of a light to the camera's ground point; a light without its record (or
// with a position that is no number) sorts after every other.
float light_sort_distance(uint32_t id) {
  const map_light* light = id < MAX_LIGHTS ? map_lights[id] : nullptr;
  if (!light) return INFINITY;
  const float dx = light->position[0] + camera_x, dy = light->position[1] + camera_y, z = light->position[2];
  const float d = dx * dx + dy * dy + z * z;
  return d != d ? INFINITY : d;
}

void sort_and_index_view(bbox_view& view) {
  std::sort(view.items, view.items + view.count, [](const bbox_item& a, const bbox_item& b) {
    if (a.type != b.type) return a.type < b.type;
    if (a.type == BBOX_LIGHT) return light_sort_distance(a.id) < light_sort_distance(b.id);
    return a.sort_key < b.sort_key;
  });
  memset(view.start, 0, sizeof(view.start));
  memset(view.stop, 0, sizeof(view.stop));
  for (uint32_t i = 0; i < view.count; ++i) {
    const uint8_t type = view.items[i].type;
    if (type >= BBOX_ITEM_TYPE_COUNT) break;
    if (i == 0 || view.items[i - 1].type != type) view.start[type] = i;
    view.stop[type] = i + 1;
    view.fresh[type] |= 1;
  }
}

void reset_view(bbox_view& view) {
  free(view.items);
  view.items = nullptr;
  view.marked = 0;
  view.capacity = 0;
  view.count = 0;
  memset(view.start, 0, sizeof(view.start));
  memset(view.stop, 0, sizeof(view.stop));
}

void remove_from_view(bbox_view& view, uint32_t id, int kind) {
  for (int type = 0; type < BBOX_ITEM_TYPE_COUNT; ++type) {
    if (bbox_item_kind_of_type(type) != kind) continue;
    for (uint32_t i = view.start[type]; i < view.stop[type];) {
      if (!item_matches(view.items[i], id, kind)) {
        ++i;
        continue;
      }
      memmove(view.items + i, view.items + i + 1, (view.stop[type] - i - 1) * sizeof(bbox_item));
      --view.stop[type];
    }
  }
}

// ---------------------------------------------------------------------------------------
// Shadow casters

// The main view and the sun as the caster test sees them.
struct shadow_setup {
  const frustum_plane* planes;  // main view
  int plane_index[BBOX_PLANE_SLOTS];
  int plane_count;
  float k[BBOX_PLANE_SLOTS];  // n . L for each plane
  bool parallel[BBOX_PLANE_SLOTS];
  float light[3];  // unit vector towards the sun
  int corners[6];  // the silhouette corners
};

// Corner c of a box takes the minimum x when bit 2 is set, the minimum y for bit 1 and the
// minimum z for bit 0.
inline void box_corner(const float* box, int c, float out[3]) {
  out[0] = (c & 4) ? box[0] : box[3];
  out[1] = (c & 2) ? box[1] : box[4];
  out[2] = (c & 1) ? box[2] : box[5];
}

void make_shadow_setup(shadow_setup& s, const frustum_plane* planes, uint32_t mask, const float light_vector[3]) {
  s.planes = planes;
  s.plane_count = 0;
  for (uint32_t m = mask & PLANE_MASK_ALL; m; m &= m - 1) s.plane_index[s.plane_count++] = __builtin_ctz(m);
  const float length =
      std::sqrt(light_vector[0] * light_vector[0] + light_vector[1] * light_vector[1] + light_vector[2] * light_vector[2]);
  for (int i = 0; i < 3; ++i) s.light[i] = light_vector[i] / length;
  for (int i = 0; i < s.plane_count; ++i) {
    const frustum_plane& p = planes[s.plane_index[i]];
    s.k[i] = p.a * s.light[0] + p.b * s.light[1] + p.c * s.light[2];
    s.parallel[i] = std::fabs(s.k[i]) < PARALLEL_LIMIT;
  }
  // Leave out the corner nearest the sun and the one farthest from it: the rays of the six
  // others outline the box's shadow.
  const int nearest = (s.light[0] < 0 ? 4 : 0) | (s.light[1] < 0 ? 2 : 0) | (s.light[2] < 0 ? 1 : 0);
  int n = 0;
  for (int c = 0; c < 8; ++c)
    if (c != nearest && c != 7 - nearest) s.corners[n++] = c;
}

struct ray_result {
  int hits;                            // corner rays that reach the main view
  float t_max[BBOX_PLANE_SLOTS];       // largest crossing parameter per plane, -1 when none
};

// Follows a ray from each silhouette corner away from the sun (p - t L) through the main
// view's planes: it hits when the part of it inside every plane is not empty.
void trace_corner_rays(const shadow_setup& s, const float* box, ray_result& r) {
  r.hits = 0;
  for (int i = 0; i < s.plane_count; ++i) r.t_max[i] = -1.0f;
  for (int c : s.corners) {
    float p[3];
    box_corner(box, c, p);
    float entry = 0.0f, exit = NO_BOX;
    bool missed = false;
    for (int i = 0; i < s.plane_count; ++i) {
      const frustum_plane& plane = s.planes[s.plane_index[i]];
      const float v = plane.a * p[0] + plane.b * p[1] + plane.c * p[2] + plane.d;
      const float t = s.parallel[i] ? 0.0f : v / s.k[i];
      if (s.parallel[i] || t < 0.0f) {
        if (v < 0.0f) missed = true;
        continue;
      }
      r.t_max[i] = std::max(r.t_max[i], t);
      if (s.k[i] < 0.0f)
        entry = std::max(entry, t);
      else
        exit = std::min(exit, t);
    }
    if (!missed && entry <= exit) ++r.hits;
  }
}

// The box slid away from the sun by t.
inline void slide_box(const shadow_setup& s, const float* box, float t, float out[6]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = box[i] - t * s.light[i];
    out[i + 3] = box[i + 3] - t * s.light[i];
  }
}

inline bool main_view_not_outside(const shadow_setup& s, const float* box) {
  for (int i = 0; i < s.plane_count; ++i)
    if (p_distance(s.planes[s.plane_index[i]], box) < 0.0f) return false;
  return true;
}

// Whether one item may throw a shadow into the main view.
bool item_casts_into_view(const shadow_setup& s, const float* box) {
  ray_result r;
  trace_corner_rays(s, box, r);
  if (r.hits) return true;
  if (main_view_not_outside(s, box)) return true;
  for (int i = 0; i < s.plane_count; ++i) {
    if (!(s.k[i] < 0.0f && r.t_max[i] > 0.0f)) continue;  // entry crossings only
    float moved[6];
    slide_box(s, box, r.t_max[i], moved);
    if (main_view_not_outside(s, moved)) return true;
  }
  return false;
}

enum node_verdict { NODE_DROP, NODE_TAKE, NODE_PER_ITEM };

node_verdict judge_caster_node(const shadow_setup& s, const float* box) {
  ray_result r;
  trace_corner_rays(s, box, r);
  if (r.hits == 6) return NODE_TAKE;
  if (r.hits) return NODE_PER_ITEM;
  bool outside = false, inside = true;
  for (int i = 0; i < s.plane_count; ++i) {
    const plane_side side = box_side(s.planes[s.plane_index[i]], box);
    outside |= side == OUTSIDE;
    inside &= side == INSIDE;
  }
  if (inside) return NODE_TAKE;
  bool partial = false;
  for (int i = 0; i < s.plane_count; ++i) {
    if (!(r.t_max[i] > 0.0f)) continue;
    float moved[6];
    slide_box(s, box, r.t_max[i], moved);
    bool passed = true;
    for (int j = 0; j < s.plane_count && passed; ++j) {
      const plane_side side = box_side(s.planes[s.plane_index[j]], moved);
      if (side == STRADDLING) partial = true;
      passed = side == INSIDE;
    }
    if (passed) return NODE_TAKE;
  }
  return outside && !partial ? NODE_DROP : NODE_PER_ITEM;
}

struct walk_step {
  int node;
  uint32_t mask;
};

// The walks' stack, kept between frames so that a cull allocates nothing once warm.
std::vector<walk_step>& walk_stack(uint32_t root_mask) {
  static std::vector<walk_step> steps;
  steps.clear();
  steps.push_back({0, root_mask & PLANE_MASK_ALL});
  return steps;
}

// Tests a node's box against the planes of the mask: false when it is outside one of them,
// else the planes it straddles are left in straddled.
bool node_in_planes(const frustum_plane* planes, uint32_t mask, const float* box, uint32_t& straddled) {
  straddled = 0;
  for (uint32_t m = mask; m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    const plane_side side = box_side(planes[i], box);
    if (side == OUTSIDE) return false;
    if (side == STRADDLING) straddled |= 1u << i;
  }
  return true;
}

}  // namespace

int object3d_item_type(int blended, int no_normals, int alpha, int self_lit) {
  return 2 + 8 * !blended + 4 * !no_normals + 2 * !alpha + !self_lit;
}

uint32_t particle_blend_code(uint32_t source_factor, uint32_t destination_factor) {
  auto code = [](uint32_t factor) -> uint32_t {
    switch (factor) {
      case GL_ZERO: return 0;
      case GL_ONE: return 1;
      case GL_SRC_COLOR: return 2;
      case GL_ONE_MINUS_SRC_COLOR: return 3;
      case GL_DST_COLOR: return 4;
      case GL_ONE_MINUS_DST_COLOR: return 5;
      case GL_SRC_ALPHA: return 6;
      case GL_ONE_MINUS_SRC_ALPHA: return 7;
      case GL_DST_ALPHA: return 8;
      case GL_ONE_MINUS_DST_ALPHA: return 9;
      case GL_SRC_ALPHA_SATURATE: return 10;
      default: return 255;
    }
  };
  return 16 * code(source_factor) + code(destination_factor);
}

int bbox_item_kind_of_type(int type) {
  if (type == BBOX_2D_OBJECT) return BBOX_KIND_2D_OBJECT;
  if (type == BBOX_2D_OBJECT_OWN_ALPHA) return BBOX_KIND_2D_OBJECT_OWN_ALPHA;
  if (type >= 2 && type <= 9) return BBOX_KIND_3D_BLENDED_SELF_LIT + (type & 1);
  if (type >= 10 && type <= 17) return BBOX_KIND_3D_SELF_LIT + (type & 1);
  if (type >= BBOX_PARTICLE_SYSTEM && type <= BBOX_REFLECTING_WATER_TILE)
    return BBOX_KIND_PARTICLE_SYSTEM + (type - BBOX_PARTICLE_SYSTEM);
  return -1;
}

bbox_tree* alloc_empty_bbox_tree() {
  auto* tree = static_cast<bbox_tree*>(calloc(1, sizeof(bbox_tree)));
  for (bbox_view& view : tree->views) {
    view.capacity = VIEW_START_CAPACITY;
    view.items = static_cast<bbox_item*>(calloc(VIEW_START_CAPACITY, sizeof(bbox_item)));
  }
  return tree;
}

void clear_bbox_tree(bbox_tree* tree) {
  if (!tree) return;
  free(tree->items);
  tree->items = nullptr;
  tree->item_count = 0;
  for (uint32_t i = 0; i < tree->node_count; ++i) free(tree->nodes[i].dynamic_items);
  free(tree->nodes);
  tree->nodes = nullptr;
  tree->node_count = 0;
  for (bbox_view& view : tree->views) reset_view(view);
}

void free_bbox_tree(bbox_tree* tree) {
  if (!tree) return;
  clear_bbox_tree(tree);
  free(tree);
  build_arrays = split_orders{};
}

bbox_build_list* new_bbox_build_list(uint32_t capacity) {
  auto* list = static_cast<bbox_build_list*>(calloc(1, sizeof(bbox_build_list)));
  list->capacity = std::max(capacity, BUILD_LIST_MIN_CAPACITY);
  list->items = static_cast<bbox_item*>(malloc(list->capacity * sizeof(bbox_item)));
  return list;
}

void free_bbox_build_list(bbox_build_list* list) {
  if (!list) return;
  free(list->items);
  free(list);
}

void add_2d_object_to_build_list(bbox_build_list* list, uint32_t id, int own_alpha, texture_handle texture,
                                 const float box[6]) {
  append(list, id, own_alpha ? BBOX_2D_OBJECT_OWN_ALPHA : BBOX_2D_OBJECT, texture, box);
}

void add_3d_object_to_build_list(bbox_build_list* list, uint32_t id, int blended, int no_normals, int alpha,
                                 int self_lit, const float box[6], texture_handle texture) {
  append(list, id, static_cast<uint8_t>(object3d_item_type(blended, no_normals, alpha, self_lit)), texture, box);
}

void add_particle_system_to_build_list(bbox_build_list* list, uint32_t id, uint32_t source_factor,
                                       uint32_t destination_factor, const float box[6]) {
  append(list, id, BBOX_PARTICLE_SYSTEM, particle_blend_code(source_factor, destination_factor), box);
}

void add_light_to_build_list(bbox_build_list* list, uint32_t id, const float box[6]) {
  append(list, id, BBOX_LIGHT, 0, box);
}

void add_ground_tile_to_build_list(bbox_build_list* list, uint32_t tile_id, int tile_number, const float box[6]) {
  append(list, tile_id, BBOX_GROUND_TILE, static_cast<uint32_t>(tile_number), box);
}

void add_water_tile_to_build_list(bbox_build_list* list, uint32_t tile_id, int tile_number, int reflecting,
                                  const float box[6]) {
  append(list, tile_id, reflecting ? BBOX_REFLECTING_WATER_TILE : BBOX_WATER_TILE, static_cast<uint32_t>(tile_number),
         box);
}

void build_bbox_tree(bbox_tree* tree, bbox_build_list* list) {
  if (!tree || !list || list->count == 0) return;
  // Dynamic items added since the last clear are held, all of them, by the old root.
  std::vector<bbox_item> dynamic;
  if (tree->node_count) dynamic.assign(tree->nodes[0].dynamic_items, tree->nodes[0].dynamic_items + tree->nodes[0].dynamic_count);
  for (uint32_t i = 0; i < tree->node_count; ++i) free(tree->nodes[i].dynamic_items);
  free(tree->nodes);
  free(tree->items);
  // The list is freed right after the build: its array becomes the static items as it is.
  tree->items = list->items;
  tree->item_count = list->count;
  list->items = nullptr;
  list->count = list->capacity = 0;
  build_nodes(tree);
  for (const bbox_item& item : dynamic) insert_dynamic_item(tree, item);
  mark_bbox_tree_dirty(tree);
}

void add_2d_object_to_bbox_tree(bbox_tree* tree, uint32_t id, int own_alpha, texture_handle texture,
                                const float box[6]) {
  insert_dynamic_item(tree, make_item(id, own_alpha ? BBOX_2D_OBJECT_OWN_ALPHA : BBOX_2D_OBJECT, texture, box));
}

void add_3d_object_to_bbox_tree(bbox_tree* tree, uint32_t id, int blended, int no_normals, int alpha,
                                int self_lit, const float box[6], texture_handle texture) {
  insert_dynamic_item(
      tree, make_item(id, static_cast<uint8_t>(object3d_item_type(blended, no_normals, alpha, self_lit)), texture, box));
}

void add_particle_system_to_bbox_tree(bbox_tree* tree, uint32_t id, uint32_t source_factor,
                                      uint32_t destination_factor, const float box[6]) {
  insert_dynamic_item(tree,
                      make_item(id, BBOX_PARTICLE_SYSTEM, particle_blend_code(source_factor, destination_factor), box));
}

void add_light_to_bbox_tree(bbox_tree* tree, uint32_t id, const float box[6]) {
  insert_dynamic_item(tree, make_item(id, BBOX_LIGHT, 0, box));
}

void remove_from_bbox_tree(bbox_tree* tree, uint32_t id, int kind) {
  if (!tree || kind < BBOX_KIND_2D_OBJECT_OWN_ALPHA || kind > BBOX_KIND_REFLECTING_WATER_TILE) return;
  for (bbox_view& view : tree->views) remove_from_view(view, id, kind);
  remove_dynamic_items(tree, id, kind);
  // A map's own objects are static items; marked dropped they are never listed again, so a
  // later object that takes the same id is not drawn in their place.
  for (uint32_t i = 0; i < tree->item_count; ++i)
    if (item_matches(tree->items[i], id, kind)) tree->items[i].type = BBOX_DROPPED;
}

void remove_3d_object_from_bbox_tree(bbox_tree* tree, uint32_t object_id, int blended, int self_lit) {
  remove_from_bbox_tree(tree, object_id, BBOX_KIND_3D_BLENDED_SELF_LIT + 2 * !blended + !self_lit);
}

void remove_2d_object_from_bbox_tree(bbox_tree* tree, uint32_t id, int own_alpha) {
  remove_from_bbox_tree(tree, id, own_alpha ? BBOX_KIND_2D_OBJECT_OWN_ALPHA : BBOX_KIND_2D_OBJECT);
}

void remove_particle_system_from_bbox_tree(bbox_tree* tree, uint32_t id) {
  remove_from_bbox_tree(tree, id, BBOX_KIND_PARTICLE_SYSTEM);
}

void remove_light_from_bbox_tree(bbox_tree* tree, uint32_t id) { remove_from_bbox_tree(tree, id, BBOX_KIND_LIGHT); }

void remove_ground_tile_from_bbox_tree(bbox_tree* tree, uint32_t id) {
  remove_from_bbox_tree(tree, id, BBOX_KIND_GROUND_TILE);
}

void remove_water_tile_from_bbox_tree(bbox_tree* tree, uint32_t id, int reflecting) {
  remove_from_bbox_tree(tree, id, reflecting ? BBOX_KIND_REFLECTING_WATER_TILE : BBOX_KIND_WATER_TILE);
}

void mark_bbox_tree_dirty(bbox_tree* tree) {
  if (!tree) return;
  for (bbox_view& view : tree->views) view.marked = 1;
}

void set_view_frustum_planes(bbox_tree* tree, const frustum_plane planes[BBOX_PLANE_SLOTS], uint32_t mask) {
  if (!tree || !planes || tree->current_view < 0 || tree->current_view >= BBOX_VIEW_COUNT) return;
  bbox_view& view = tree->views[tree->current_view];
  memcpy(view.planes, planes, sizeof(view.planes));
  view.plane_mask = mask;
}

void cull_bbox_tree_view(bbox_tree* tree) {
  if (!tree || tree->current_view < 0 || tree->current_view >= BBOX_VIEW_COUNT) return;
  bbox_view& view = tree->views[tree->current_view];
  if (!view.marked) return;
  view.count = 0;
  if (tree->node_count) {
    std::vector<walk_step>& steps = walk_stack(view.plane_mask);
    while (!steps.empty()) {
      const walk_step step = steps.back();
      steps.pop_back();
      const bbox_node& node = tree->nodes[step.node];
      uint32_t straddled;
      if (!node_in_planes(view.planes, step.mask, node.box, straddled)) continue;
      if (!straddled) {
        take_subtree(tree, view, node);
        continue;
      }
      // Items a child holds are tested there; only the ones that stopped here are this node's.
      for (uint32_t i = 0; i < node.dynamic_count; ++i) {
        const bbox_item& item = node.dynamic_items[i];
        if (item.path_flag == PATH_NONE && item_listed(item) && box_not_outside(view.planes, straddled, item.box))
          view_append(view, item);
      }
      if (node.left < 0) {
        const bbox_item* statics = tree->items + node.first_static;
        for (uint32_t i = 0; i < node.static_count; ++i)
          if (item_listed(statics[i]) && box_not_outside(view.planes, straddled, statics[i].box))
            view_append(view, statics[i]);
      } else {
        steps.push_back({node.right, straddled});
        steps.push_back({node.left, straddled});
      }
    }
  }
  sort_and_index_view(view);
  view.marked = 0;
}

void cull_shadow_casters(bbox_tree* tree, const frustum_plane* light_planes, uint32_t light_mask,
                         const frustum_plane* view_planes, uint32_t view_mask, const float light_vector[3]) {
  if (!tree || tree->current_view != BBOX_SHADOW_VIEW || !light_planes || !view_planes || !light_vector) return;
  bbox_view& view = tree->views[BBOX_SHADOW_VIEW];
  if (!view.marked) return;
  view.count = 0;
  shadow_setup setup;
  make_shadow_setup(setup, view_planes, view_mask, light_vector);
  if (tree->node_count) {
    std::vector<walk_step>& steps = walk_stack(light_mask);
    while (!steps.empty()) {
      const walk_step step = steps.back();
      steps.pop_back();
      const bbox_node& node = tree->nodes[step.node];
      uint32_t straddled;
      if (!node_in_planes(light_planes, step.mask, node.box, straddled)) continue;
      const node_verdict verdict = judge_caster_node(setup, node.box);
      if (verdict == NODE_DROP) continue;
      if (verdict == NODE_TAKE) {
        take_subtree(tree, view, node);
        continue;
      }
      auto consider = [&](const bbox_item& item) {
        if (item_listed(item) && box_not_outside(light_planes, straddled, item.box) &&
            item_casts_into_view(setup, item.box))
          view_append(view, item);
      };
      for (uint32_t i = 0; i < node.dynamic_count; ++i)
        if (node.dynamic_items[i].path_flag == PATH_NONE) consider(node.dynamic_items[i]);
      if (node.left < 0) {
        for (uint32_t i = 0; i < node.static_count; ++i) consider(tree->items[node.first_static + i]);
      } else {
        steps.push_back({node.right, straddled});
        steps.push_back({node.left, straddled});
      }
    }
  }
  sort_and_index_view(view);
  view.marked = 0;
}

void filter_reflection_view_by_water_tiles(bbox_tree* tree, const frustum_plane* tile_planes, uint32_t tile_count) {
  if (!tree || tree->current_view < 0 || tree->current_view >= BBOX_VIEW_COUNT) return;
  bbox_view& view = tree->views[tree->current_view];
  if (view.marked) return;
  if (!tile_planes) tile_count = 0;
  // Only what lies in a type's range is looked at; the rest (copies left behind by a removal)
  // is dropped with everything that no portal shows.
  std::vector<uint8_t> keep(view.count, 0);
  for (int type = 0; type < BBOX_ITEM_TYPE_COUNT; ++type)
    for (uint32_t i = view.start[type]; i < view.stop[type] && i < view.count; ++i)
      for (uint32_t tile = 0; tile < tile_count && !keep[i]; ++tile)
        keep[i] = box_not_outside(tile_planes + 4 * tile, 0xF, view.items[i].box);
  for (uint32_t i = 0; i < view.count; ++i)
    if (!keep[i]) view.items[i].type = BBOX_DROPPED;
  sort_and_index_view(view);
}
