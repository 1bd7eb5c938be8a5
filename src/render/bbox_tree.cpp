#include "render/bbox_tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

bbox_tree* main_bbox_tree = nullptr;
bbox_build_list* map_bbox_build_list = nullptr;
uint16_t current_cluster = 0;

namespace {

constexpr uint32_t VIEW_START_CAPACITY = 8;
constexpr uint32_t BUILD_LIST_MIN_CAPACITY = 8;

bbox_item make_item(uint32_t id, uint8_t type, uint32_t key, const float box[6]) {
  bbox_item item{};
  memcpy(item.box, box, sizeof(item.box));
  item.sort_key = key;
  item.id = id;
  item.type = type;
  item.cluster = current_cluster;
  return item;
}

void append(bbox_build_list* list, const bbox_item& item) {
  if (!list) return;
  if (list->count == list->capacity) {
    const uint32_t capacity = list->capacity ? list->capacity * 2 : BUILD_LIST_MIN_CAPACITY;
    list->items = static_cast<bbox_item*>(realloc(list->items, capacity * sizeof(bbox_item)));
    list->capacity = capacity;
  }
  list->items[list->count++] = item;
}

void grow_box(float box[6], const float other[6]) {
  for (int i = 0; i < 3; ++i) {
    box[i] = std::min(box[i], other[i]);
    box[i + 3] = std::max(box[i + 3], other[i + 3]);
  }
}

void empty_box(float box[6]) {
  for (int i = 0; i < 3; ++i) {
    box[i] = 1e31f;
    box[i + 3] = -1e31f;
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

// A tree without nodes gets an empty root leaf, so that dynamic items have a place to go.
bbox_node& root_node(bbox_tree* tree) {
  if (tree->node_count == 0) {
    tree->nodes = static_cast<bbox_node*>(calloc(1, sizeof(bbox_node)));
    tree->node_count = 1;
    bbox_node& root = tree->nodes[0];
    empty_box(root.box);
    empty_box(root.build_box);
    root.left = root.right = -1;
  }
  return tree->nodes[0];
}

void insert_dynamic_item(bbox_tree* tree, const bbox_item& item) {
  if (!tree) return;
  bbox_node& root = root_node(tree);
  if (root.dynamic_count == root.dynamic_capacity) {
    const uint32_t capacity = root.dynamic_capacity ? 2 * std::max(root.dynamic_capacity, 4u) : 8;
    root.dynamic_items = static_cast<bbox_item*>(realloc(root.dynamic_items, capacity * sizeof(bbox_item)));
    root.dynamic_capacity = capacity;
  }
  root.dynamic_items[root.dynamic_count++] = item;
  grow_box(root.box, item.box);
  mark_bbox_tree_dirty(tree);
}

void view_append(bbox_view& view, const bbox_item& item) {
  if (view.count + 1 >= view.capacity) {
    uint32_t capacity = view.capacity < 4 ? view.capacity + 1 : view.capacity + view.capacity / 2;
    if (capacity <= view.count + 1) capacity = view.count + 2;
    view.items = static_cast<bbox_item*>(realloc(view.items, capacity * sizeof(bbox_item)));
    view.capacity = capacity;
  }
  view.items[view.count++] = item;
}

bool item_in_cluster(const bbox_item& item) { return item.cluster == 0 || item.cluster == current_cluster; }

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
  append(list, make_item(id, own_alpha ? BBOX_2D_OBJECT_OWN_ALPHA : BBOX_2D_OBJECT, texture, box));
}

void add_3d_object_to_build_list(bbox_build_list* list, uint32_t id, int blended, int no_normals, int alpha,
                                 int self_lit, const float box[6], texture_handle texture) {
  append(list, make_item(id, static_cast<uint8_t>(object3d_item_type(blended, no_normals, alpha, self_lit)),
                         texture, box));
}

void add_particle_system_to_build_list(bbox_build_list* list, uint32_t id, uint32_t source_factor,
                                       uint32_t destination_factor, const float box[6]) {
  append(list, make_item(id, BBOX_PARTICLE_SYSTEM, particle_blend_code(source_factor, destination_factor), box));
}

void add_light_to_build_list(bbox_build_list* list, uint32_t id, const float box[6]) {
  append(list, make_item(id, BBOX_LIGHT, 0, box));
}

void add_ground_tile_to_build_list(bbox_build_list* list, uint32_t tile_id, int tile_number, const float box[6]) {
  append(list, make_item(tile_id, BBOX_GROUND_TILE, static_cast<uint32_t>(tile_number), box));
}

void add_water_tile_to_build_list(bbox_build_list* list, uint32_t tile_id, int tile_number, int reflecting,
                                  const float box[6]) {
  append(list, make_item(tile_id, reflecting ? BBOX_REFLECTING_WATER_TILE : BBOX_WATER_TILE,
                         static_cast<uint32_t>(tile_number), box));
}

void build_bbox_tree(bbox_tree* tree, bbox_build_list* list) {
  if (!tree || !list || list->count == 0) return;
  free(tree->items);
  // The list is freed right after the build: its array becomes the static items as it is.
  tree->items = list->items;
  tree->item_count = list->count;
  list->items = nullptr;
  list->count = list->capacity = 0;
  bbox_node& root = root_node(tree);
  empty_box(root.build_box);
  for (uint32_t i = 0; i < tree->item_count; ++i) grow_box(root.build_box, tree->items[i].box);
  memcpy(root.box, root.build_box, sizeof(root.box));
  for (uint32_t i = 0; i < root.dynamic_count; ++i) grow_box(root.box, root.dynamic_items[i].box);
  root.first_static = 0;
  root.static_count = tree->item_count;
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

void mark_bbox_tree_dirty(bbox_tree* tree) {
  if (!tree) return;
  for (bbox_view& view : tree->views) view.marked = 1;
}

void cull_bbox_tree_view(bbox_tree* tree) {
  if (!tree || tree->current_view < 0 || tree->current_view >= BBOX_VIEW_COUNT) return;
  bbox_view& view = tree->views[tree->current_view];
  if (!view.marked) return;
  view.count = 0;
  if (tree->node_count > 0) {
    const bbox_node& root = tree->nodes[0];
    for (uint32_t i = 0; i < root.static_count; ++i) {
      const bbox_item& item = tree->items[root.first_static + i];
      if (item_in_cluster(item)) view_append(view, item);
    }
    for (uint32_t i = 0; i < root.dynamic_count; ++i)
      if (item_in_cluster(root.dynamic_items[i])) view_append(view, root.dynamic_items[i]);
  }
  std::sort(view.items, view.items + view.count, [](const bbox_item& a, const bbox_item& b) {
    return a.type != b.type ? a.type < b.type : a.sort_key < b.sort_key;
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
  view.marked = 0;
}

namespace {

// The removal class of an item type: 3D materials group by blended and self-lit, whatever
// their normals and alpha.
int item_kind(uint8_t type) {
  static const int8_t kinds[BBOX_ITEM_TYPE_COUNT] = {1, 0, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5,
                                                     4, 5, 4, 5, 4, 5, 6, 7, 8, 9, 10};
  return type < BBOX_ITEM_TYPE_COUNT ? kinds[type] : -1;
}

bool item_matches(const bbox_item& item, uint32_t id, int kind) {
  if (item_kind(item.type) != kind) return false;
  return kind >= 2 && kind <= 5 ? item.id / 4096 == id : item.id == id;
}

}  // namespace

void remove_from_bbox_tree(bbox_tree* tree, uint32_t id, int kind) {
  if (!tree) return;
  for (bbox_view& view : tree->views) {
    if (!view.items) continue;
    for (int type = 0; type < BBOX_ITEM_TYPE_COUNT; ++type) {
      if (item_kind(static_cast<uint8_t>(type)) != kind) continue;
      for (uint32_t i = view.start[type]; i < view.stop[type];) {
        if (!item_matches(view.items[i], id, kind)) {
          ++i;
          continue;
        }
        memmove(&view.items[i], &view.items[i + 1], (view.stop[type] - i - 1) * sizeof(bbox_item));
        --view.stop[type];
      }
    }
  }
  if (tree->node_count == 0) return;
  bbox_node& root = tree->nodes[0];
  uint32_t kept = 0;
  for (uint32_t i = 0; i < root.dynamic_count; ++i)
    if (!item_matches(root.dynamic_items[i], id, kind)) root.dynamic_items[kept++] = root.dynamic_items[i];
  if (kept == root.dynamic_count) return;
  root.dynamic_count = kept;
  memcpy(root.box, root.build_box, sizeof(root.box));
  for (uint32_t i = 0; i < kept; ++i) grow_box(root.box, root.dynamic_items[i].box);
}

void remove_3d_object_from_bbox_tree(bbox_tree* tree, uint32_t object_id, int blended, int self_lit) {
  remove_from_bbox_tree(tree, object_id, 2 + 2 * !blended + !self_lit);
}
