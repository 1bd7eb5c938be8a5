#include "world/map.h"

#include <cstdlib>

#include "render/bbox_tree.h"
#include "render/frustum.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "world/clusters.h"
#include "world/objects.h"
#include "world/tile_map.h"

#include "engine/logging.h"

int map_loaded = 0;
int current_map_index = -1;

void destroy_map() {
  map_loaded = 0;
  clear_bbox_tree(main_bbox_tree);
  free_tile_map();
  destroy_all_3d_objects();
  destroy_all_2d_objects();
  cleanup_lights();
  free_cluster_map();
}

void free_buffers() {
  free(water_mesh);
  water_mesh = nullptr;
  water_mesh_capacity = 0;
  free_ground_tile_buffer();
  free(water_tile_planes);
  water_tile_planes = nullptr;
  water_tile_plane_capacity = 0;
}

uint32_t map_flags = 0;

// The map change comes with the map-change issue; until then the server's map is only
// logged.
void enter_new_map(const char* name) { LOG_INFO("Map change to %s", name); }
