// The bounding-box culling tree: every drawable thing with a place on the map (2D objects,
// materials of 3D objects, particle systems, lights, ground and water tiles) is an item with
// an axis-aligned box. The map loader collects a map's items in a build list and turns it into
// the tree; later additions are dynamic items. Each of the three views (main camera, sun,
// water reflection) keeps a visible list sorted by item type and key, with a range per type,
// which the draw passes walk. Main thread only; there is no lock.
//
// Nodes split their static items by a volume cost; a dynamic item is held by every node on
// its path from the root, so a node wholly inside a view hands over its own dynamic array
// and its contiguous range of static items without visiting its children.
#pragma once

#include <cstdint>

#include "gfx/textures.h"

constexpr int BBOX_ITEM_TYPE_COUNT = 23;
constexpr int BBOX_VIEW_COUNT = 3;
constexpr int BBOX_PLANE_SLOTS = 16;

// What an item stands for; its id and sort key depend on the type.
enum bbox_item_type : uint8_t {
  BBOX_2D_OBJECT = 0,              // id: 2D object id, key: texture
  BBOX_2D_OBJECT_OWN_ALPHA = 1,    // its definition carries its own alpha threshold
  BBOX_3D_OBJECT_FIRST = 2,        // 2-17: one material, id: object id * 4096 + material
  BBOX_3D_OBJECT_LAST = 17,
  BBOX_PARTICLE_SYSTEM = 18,       // id: system index, key: blend code
  BBOX_LIGHT = 19,                 // id: light index, key 0
  BBOX_GROUND_TILE = 20,           // id: y * 4096 + x, key: tile number
  BBOX_WATER_TILE = 21,            // water that does not reflect
  BBOX_REFLECTING_WATER_TILE = 22,
  BBOX_DROPPED = 255,              // dropped from a reflection list
};

// Classes of items for removal: both 2D types, the 3D types by blending and self-lighting
// (2-5 match every material of an object), then one class per remaining type.
enum bbox_item_kind : int {
  BBOX_KIND_2D_OBJECT_OWN_ALPHA = 0,
  BBOX_KIND_2D_OBJECT = 1,
  BBOX_KIND_3D_BLENDED_SELF_LIT = 2,
  BBOX_KIND_3D_BLENDED = 3,
  BBOX_KIND_3D_SELF_LIT = 4,
  BBOX_KIND_3D = 5,
  BBOX_KIND_PARTICLE_SYSTEM = 6,
  BBOX_KIND_LIGHT = 7,
  BBOX_KIND_GROUND_TILE = 8,
  BBOX_KIND_WATER_TILE = 9,
  BBOX_KIND_REFLECTING_WATER_TILE = 10,
};

// View indices.
enum bbox_view_index : int { BBOX_MAIN_VIEW = 0, BBOX_SHADOW_VIEW = 1, BBOX_REFLECTION_VIEW = 2 };

// A plane: inside when a*x + b*y + c*z + d >= 0. The selectors are -1 when that normal
// component is >= 0, else 0: the p-vertex takes a box's maximum where the selector is -1.
struct frustum_plane {
  float a, b, c, d;
  int32_t select_x, select_y, select_z;
};

struct bbox_item {
  float box[6];       // min x, y, z, max x, y, z
  uint32_t sort_key;  // second key within a type
  uint32_t id;
  uint8_t type;       // bbox_item_type
  uint8_t path_flag;  // dynamic items: 1 when the left child took the item, 2 the right, else 0
  uint16_t cluster;   // 0: seen from every cluster
};

struct bbox_node {
  float box[6];        // static box grown by dynamic items
  float build_box[6];  // box of its static items at build time
  int left, right;     // -1: none
  uint32_t dynamic_capacity;
  uint32_t dynamic_count;
  bbox_item* dynamic_items;  // owned
  uint32_t first_static;     // range of the tree's static array under this node
  uint32_t static_count;
};

struct bbox_view {
  int marked;  // re-cull before the next use
  uint32_t capacity;
  uint32_t count;
  bbox_item* items;  // visible copies, owned
  uint32_t start[BBOX_ITEM_TYPE_COUNT];  // half-open range of each type in items
  uint32_t stop[BBOX_ITEM_TYPE_COUNT];
  uint32_t fresh[BBOX_ITEM_TYPE_COUNT];  // bit 0 set by a cull; cleared by the consumer
  uint32_t plane_mask;
  frustum_plane planes[BBOX_PLANE_SLOTS];
};

struct bbox_tree {
  uint32_t item_count;
  bbox_item* items;  // static items, owned
  uint32_t node_count;
  bbox_node* nodes;  // owned; index 0 is the root
  int current_view;
  bbox_view views[BBOX_VIEW_COUNT];
};

struct bbox_build_list {
  uint32_t capacity;
  uint32_t count;
  bbox_item* items;
};

// The scene's one tree, made at start-up and freed at exit.
extern bbox_tree* main_bbox_tree;
// The map loader's list while a map loads, else null: static items added meanwhile go into
// it rather than into the tree.
extern bbox_build_list* map_bbox_build_list;
// The map cluster stamped on every item added, and the one a cull keeps besides 0. Whoever
// adds an item sets it first to the cluster under the item; the game window sets it to your
// actor's cluster before it culls.
extern uint16_t current_cluster;

bbox_tree* alloc_empty_bbox_tree();
// Frees every item, node and visible list; the planes and fresh bits stay.
void clear_bbox_tree(bbox_tree* tree);
void free_bbox_tree(bbox_tree* tree);

// A list with room for max(capacity, 8) items.
bbox_build_list* new_bbox_build_list(uint32_t capacity);
void free_bbox_build_list(bbox_build_list* list);
// Appenders; each stamps current_cluster on the item. box is min x, y, z, max x, y, z.
void add_2d_object_to_build_list(bbox_build_list* list, uint32_t id, int own_alpha, texture_handle texture,
                                 const float box[6]);
void add_3d_object_to_build_list(bbox_build_list* list, uint32_t id, int blended, int no_normals, int alpha,
                                 int self_lit, const float box[6], texture_handle texture);
void add_particle_system_to_build_list(bbox_build_list* list, uint32_t id, uint32_t source_factor,
                                       uint32_t destination_factor, const float box[6]);
void add_light_to_build_list(bbox_build_list* list, uint32_t id, const float box[6]);
void add_ground_tile_to_build_list(bbox_build_list* list, uint32_t tile_id, int tile_number, const float box[6]);
void add_water_tile_to_build_list(bbox_build_list* list, uint32_t tile_id, int tile_number, int reflecting,
                                  const float box[6]);
// Makes the list's items the tree's static items, leaving the list empty, and splits them
// into nodes; nothing for a missing or empty list. Dynamic items the tree held already are
// inserted again. Marks all three views for re-culling.
void build_bbox_tree(bbox_tree* tree, bbox_build_list* list);

// Dynamic items, added after the build; each marks all three views. A missing tree does nothing.
void add_2d_object_to_bbox_tree(bbox_tree* tree, uint32_t id, int own_alpha, texture_handle texture,
                                const float box[6]);
void add_3d_object_to_bbox_tree(bbox_tree* tree, uint32_t id, int blended, int no_normals, int alpha,
                                int self_lit, const float box[6], texture_handle texture);
void add_particle_system_to_bbox_tree(bbox_tree* tree, uint32_t id, uint32_t source_factor,
                                      uint32_t destination_factor, const float box[6]);
void add_light_to_bbox_tree(bbox_tree* tree, uint32_t id, const float box[6]);

// Removes every item of the class `kind` whose id matches (for the 3D classes, whose id / 4096
// is the object id): dynamic items from the nodes, static ones (a map's own objects) by
// marking them dropped, and both from the three visible lists, which keep their order and
// need no re-cull. Removing what is not there changes nothing.
void remove_from_bbox_tree(bbox_tree* tree, uint32_t id, int kind);
// Every material of an object.
void remove_3d_object_from_bbox_tree(bbox_tree* tree, uint32_t object_id, int blended, int self_lit);
void remove_2d_object_from_bbox_tree(bbox_tree* tree, uint32_t id, int own_alpha);
void remove_particle_system_from_bbox_tree(bbox_tree* tree, uint32_t id);
void remove_light_from_bbox_tree(bbox_tree* tree, uint32_t id);
void remove_ground_tile_from_bbox_tree(bbox_tree* tree, uint32_t id);
void remove_water_tile_from_bbox_tree(bbox_tree* tree, uint32_t id, int reflecting);

// Marks all three views for re-culling (camera moves, map change, view options, actors).
void mark_bbox_tree_dirty(bbox_tree* tree);
// Copies all 16 plane slots into the current view and sets its plane mask (bit i: plane i
// is tested; 63 for six planes, 127 for seven).
void set_view_frustum_planes(bbox_tree* tree, const frustum_plane planes[BBOX_PLANE_SLOTS], uint32_t mask);
// Culls the current view when it is marked: the items not outside any of its planes, of
// cluster 0 or current_cluster, sorted by type and key (lights nearest the camera's ground
// point first), with the ranges and fresh bits rebuilt.
void cull_bbox_tree_view(bbox_tree* tree);
// Culls the shadow view (only when it is current and marked): the items inside the sun's
// planes that may throw a shadow into the main view, whose planes come second. light_vector
// points towards the sun.
void cull_shadow_casters(bbox_tree* tree, const frustum_plane* light_planes, uint32_t light_mask,
                         const frustum_plane* view_planes, uint32_t view_mask, const float light_vector[3]);
// Keeps in the current view only the items seen through at least one water tile's four portal
// planes (tile_planes holds 4 per tile); the others fall behind every range. Nothing while the
// view is marked.
void filter_reflection_view_by_water_tiles(bbox_tree* tree, const frustum_plane* tile_planes, uint32_t tile_count);

// Item type of one 3D object material.
int object3d_item_type(int blended, int no_normals, int alpha, int self_lit);
// Blend code of a particle system's source and destination factors.
uint32_t particle_blend_code(uint32_t source_factor, uint32_t destination_factor);
// Removal class of an item type; -1 for a type outside 0-22.
int bbox_item_kind_of_type(int type);
