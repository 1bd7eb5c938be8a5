#include "world/map.h"

#include <cstdlib>

#include "render/bbox_tree.h"
#include "render/frustum.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "world/clusters.h"
#include "world/objects.h"
#include "world/tile_map.h"

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "net/connection.h"
#include "render/selection.h"
#include "world/map_loader.h"
#include "world/map_marks.h"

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

int map_failed = 0;

int load_map_and_setup(const char* name) {
  destroy_map();
  if (!load_map_file(name, nullptr)) return 0;
  apply_light_for_game_minute();
  return 1;
}

// The least of the map change that logging into a world needs: the map, its fall-back, the
// marks and the loaded flag. Bags, mines, particles, effects, sounds, missiles, the sky set,
// the music and the minimap come with the map-change code.
void enter_new_map(const char* name) {
  LOG_INFO("Map change to %s", name);
  mark_bbox_tree_dirty(main_bbox_tree);
  object_under_mouse = -1;
  if (load_map_and_setup(name)) {
    map_failed = 0;
  } else {
    char line[256];
    snprintf_capped(line, sizeof(line), nomap_str, name);
    add_coloured_text_line(21, 3, line, -1);
    add_coloured_text_line(21, 3, emptymap_str, -1);
    LOG_ERROR("%s", line);
    if (!load_map_and_setup("./maps/nomap.ovm")) {
      map_failed = 1;
      LOG_ERROR(nomap_str, "./maps/nomap.ovm");
      close_server_connection(nonomap_str);
      return;
    }
  }
  reload_map_marks();
  map_loaded = 1;
}
