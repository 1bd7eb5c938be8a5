// The map change. A map name comes from the server, so only a ".ovm" file inside the data
// tree's maps folder is ever opened; anything else takes the same road as a missing map: the
// "nomap" map, and failing that an empty map of water with the connection closed. The client
// keeps running in every case. Main thread only.
#include "world/map.h"

#include <cstdlib>
#include <cstring>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "hud/game_window.h"
#include "io/ovpathwrapper.h"
#include "items/storage.h"
#include "login/loading_window.h"
#include "net/connection.h"
#include "render/bbox_tree.h"
#include "render/frustum.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "render/selection.h"
#include "render/sky.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "sound/sound_streams.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "windows/dialogues.h"
#include "world/bags.h"
#include "world/clusters.h"
#include "world/map_loader.h"
#include "world/map_marks.h"
#include "world/mines.h"
#include "world/minimap.h"
#include "world/missiles.h"
#include "world/objects.h"
#include "world/particles.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"
#include "world/weather.h"

std::atomic<int> map_loaded{0};
int current_map_index = -1;
uint32_t map_flags = 0;
int map_failed = 0;

namespace {

constexpr char NOMAP_FILE[] = "./maps/nomap.ovm";
constexpr char MAPS_FOLDER[] = "./maps/";
constexpr char MAP_EXTENSION[] = ".ovm";
// The empty map that stands in when not even the fall-back map loads: all water.
constexpr int EMPTY_MAP_TILES = 256;
constexpr int NO_MAP_COLOUR = 21;
constexpr int CONSOLE_CHANNEL = 3;

void hide_if_shown(int window_id) {
  if (win_is_shown(window_id)) win_hide(window_id);
}

// The name as it may stand in the console and the log: control bytes become '?'.
void printable_name(const char* name, char* out, size_t size) {
  strcpy_capped(out, name, size);
  for (char* p = out; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) *p = '?';
}

// A map file of the data tree's maps folder: "./maps/...ovm", short enough to be kept whole,
// and nowhere a "..", a backslash or a control byte that could lead out of the folder.
bool map_file_name_acceptable(const char* name) {
  const size_t length = strlen(name);
  const size_t prefix = sizeof(MAPS_FOLDER) - 1, suffix = sizeof(MAP_EXTENSION) - 1;
  const char* reason = nullptr;
  if (length >= MAP_FILE_NAME_SIZE)
    reason = "too long";
  else if (length <= prefix + suffix || strncmp(name, MAPS_FOLDER, prefix) != 0)
    reason = "not in the maps folder";
  else if (strcmp(name + length - suffix, MAP_EXTENSION) != 0)
    reason = "not a map file";
  else if (strstr(name, ".."))
    reason = "\"..\" in the name";
  else if (!file_name_is_legal(name))
    reason = "illegal file name";
  if (!reason) return true;
  char shown[MAP_FILE_NAME_SIZE];
  printable_name(name, shown, sizeof(shown));
  LOG_ERROR("Refused map name '%s': %s", shown, reason);
  return false;
}

void say_cannot_switch(const char* name) {
  char shown[MAP_FILE_NAME_SIZE];
  printable_name(name, shown, sizeof(shown));
  char line[MAP_FILE_NAME_SIZE + 128];
  const char* args[1] = {shown};
  format_localised(line, sizeof(line), nomap_str, args, 1);
  add_coloured_text_line(NO_MAP_COLOUR, CONSOLE_CHANNEL, line, -1);
  add_coloured_text_line(NO_MAP_COLOUR, CONSOLE_CHANNEL, emptymap_str, -1);
  LOG_ERROR("%s", line);
}

// What stands when no map at all could be loaded: 256 x 256 tiles of water, nothing walkable,
// no objects, so that every per-cell question still has an answer.
void make_empty_map() {
  free_tile_map();
  free_path_nodes();
  strcpy_capped(current_map_file_name, NOMAP_FILE, sizeof(current_map_file_name));
  map_is_dungeon = 0;
  map_ambient[0] = map_ambient[1] = map_ambient[2] = 0.0f;
  const size_t tiles = static_cast<size_t>(EMPTY_MAP_TILES) * EMPTY_MAP_TILES;
  const size_t cells = tiles * CELLS_PER_TILE * CELLS_PER_TILE;
  tile_map = static_cast<uint8_t*>(calloc(tiles, 1));
  height_map = static_cast<uint8_t*>(calloc(cells, 1));
  if (!tile_map || !height_map || !alloc_zeroed_path_nodes(cells)) {
    LOG_ERROR("Can't allocate memory for the empty map");
    free_tile_map();
    free_path_nodes();
    return;
  }
  map_width = map_height = EMPTY_MAP_TILES;
  init_map_buffers();
}

// Nothing could be loaded: the player is told in the console, which takes the screen, and the
// server is left, since no world can be shown for it.
void fall_back_to_empty_map() {
  map_failed = 1;
  hide_if_shown(game_root_window_id);
  hide_if_shown(mwin_get_id(MW_MAP));
  if (win_get(mwin_get_id(MW_CONSOLE))) win_show(mwin_get_id(MW_CONSOLE));
  LOG_ERROR("Unable to switch to map %s!", NOMAP_FILE);
  close_server_connection(nonomap_str);
  make_empty_map();
}

void choose_sky(const char* name) {
  if (strstr(name, "underworld")) {
    set_sky_mode(SKY_UNDERWORLD);
    refresh_sky_colours();
  } else if (map_is_dungeon) {
    set_sky_mode(SKY_NONE);
    refresh_sky_colours();
  } else {
    set_sky_mode(SKY_OUTDOOR);
    load_skybox_definitions(name);
  }
}

}  // namespace

void destroy_map() {
  map_loaded = 0;
  clear_bbox_tree(main_bbox_tree);
  free_tile_map();
  free_path_nodes();
  if (walk_path_followed()) cancel_walk_path();
  destroy_all_3d_objects();
  destroy_all_2d_objects();
  cleanup_lights();
  free_cluster_map();
  // The map window shows the current map again, and a mark being placed belonged to the old one.
  other_map_picture = TEXTURE_NONE;
  pending_mark_active = 0;
}

void free_buffers() {
  free_water_mesh();
  free_ground_tile_buffer();
  free(water_tile_planes);
  water_tile_planes = nullptr;
  water_tile_plane_capacity = 0;
}

int load_map_and_setup(const char* name) {
  if (!name || !map_file_name_acceptable(name)) return 0;
  destroy_map();
  current_map_index = find_map_index_by_file(name);
  win_show(take_snapshot(window_width, window_height, 1));
  if (!load_map_file(name, advance_loading_progress)) {
    // The fall-back map that follows takes a new snapshot; a window left open here would stay
    // over the console for good when that fails too.
    close_loading_window();
    return 0;
  }
  choose_sky(name);
  if (!build_path_nodes()) LOG_ERROR("No path finder nodes for map %s", name);
  init_map_buffers();
  apply_light_for_game_minute();
  close_loading_window();
  return 1;
}

void enter_new_map(const char* name) {
  if (!name) name = "";
  // The server's marks changed while on the old map are saved once, here, not per message.
  save_server_marks_if_changed();
  reset_ground_bags();
  reset_ground_mines();
  mark_bbox_tree_dirty(main_bbox_tree);
  object_under_mouse = -1;
  hide_dialogue_window();
  close_storage_window();
  destroy_all_particles();
  ec_recall_all_effects();
  stop_all_sounds();
  reset_missiles();

  if (load_map_and_setup(name)) {
    map_failed = 0;
  } else {
    say_cannot_switch(name);
    if (load_map_and_setup(NOMAP_FILE)) {
      map_failed = 0;
    } else {
      fall_back_to_empty_map();
    }
  }

  reload_map_marks();
  read_map_music_list();
  select_map_sound_def(current_map_file_name);
  map_loaded = 1;
  clear_weather();
  const int map_window = mwin_get_id(MW_MAP);
  if (win_is_shown(map_window)) {
    win_hide(map_window);
    if (win_get(game_root_window_id)) win_show(game_root_window_id);
  }
  load_minimap_textures();
}
