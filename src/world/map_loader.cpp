/*
 * Turns one map file into the client's live map state and collects culling boxes in a list from
 * which the bounding-box tree is built. load_map_file wraps load_map, which checks the file first,
 * then replaces the global tile, height and cluster maps, and then adds objects, tiles, lights and
 * particles. The stages share globals such as map_width, tile_map, cluster_map and
 * map_bbox_build_list, so their order matters. For a file without a cluster map, tiles, heights
 * and object footprints are marked in a temporary occupancy grid, clusters are computed from it,
 * and the objects get their clusters afterwards.
 */
#include "world/map_loader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/startup.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "io/ovfilewrapper.h"
#include "render/bbox_tree.h"
#include "render/frustum.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "world/clusters.h"
#include "world/map_file.h"
#include "world/objects.h"
#include "world/particles.h"
#include "world/tile_map.h"

namespace {

// Per run, never reset between maps: the height that the next map 2D object is lifted by,
// so that decals lying on one another do not fight for the same depth.
constexpr float OBJECT2D_LIFT_STEP = 1.0f / 32768.0f;
// On reaching this limit the lift restarts at one step. 0.01 * 32768 is 327.68, so the lift runs
// from 1 to 327 steps and the 328th object is back at one step.
constexpr float OBJECT2D_LIFT_LIMIT = 0.01f;
float object2d_lift = OBJECT2D_LIFT_STEP;

constexpr uint32_t BUILD_LIST_START_CAPACITY = 1024;
constexpr float WATER_TILE_Z = -0.25f;

// A cell bound of a world coordinate (times 2, truncated toward zero); values far outside
// any map are held at +-1e9 so that the conversion stays defined.
int cell_bound(float world) {
  // Cells are half a world unit wide, so 7.3 gives cell 14. Truncation makes -0.3 give 0, not -1:
  // a coordinate just below the edge counts as the first cell.
  double cell = static_cast<double>(world) * 2.0;
  // The negated test also catches NaN, which fails every comparison and so ends at -1e9 instead of
  // reaching the cast.
  if (!(cell > -1e9)) cell = -1e9;
  if (cell > 1e9) cell = 1e9;
  return static_cast<int>(cell);
}

// A null callback is allowed and turns progress reports off.
void report(map_progress_callback progress, const char* text, float increment) {
  if (progress) progress(text, increment);
}

// The occupancy grid of a map without clusters: every cell of a tile that is not 255 and
// every cell with a height.
uint8_t* build_occupancy_grid(const map_file_layout& map) {
  const int width = map.header.width;
  const size_t row = static_cast<size_t>(CELLS_PER_TILE) * width;
  // load_map releases the grid with free, so it has to come from malloc.
  auto* grid = static_cast<uint8_t*>(malloc(map.cell_count));
  if (!grid) return nullptr;
  // One row of tiles covers six rows of cells, so the tile test is spread across the width once
  // and reused for all six. With a width of 2 the row has 12 cells: 0 to 5 take tile 0, 6 to 11
  // take tile 1.
  std::vector<uint8_t> tiles_in_row(row);
  for (int ty = 0; ty < map.header.height; ++ty) {
    const uint8_t* tiles = map.tile_map + static_cast<size_t>(ty) * width;
    for (size_t cx = 0; cx < row; ++cx) tiles_in_row[cx] = tiles[cx / CELLS_PER_TILE] != TILE_NONE;
    for (int y = 0; y < CELLS_PER_TILE; ++y) {
      const size_t start = (static_cast<size_t>(ty) * CELLS_PER_TILE + y) * row;
      // Both operands are 0 or 1, so the grid holds the same values that mark_footprint_cells
      // writes later.
      for (size_t cx = 0; cx < row; ++cx) grid[start + cx] = tiles_in_row[cx] | (map.height_map[start + cx] != 0);
    }
  }
  return grid;
}

// A null occupancy means that the file brought its own clusters; the objects are then added
// without marking any cells.
void load_3d_objects(const map_file_layout& map, uint8_t* occupancy, bool debug) {
  ENTER_DEBUG_MARK("load 3d objects");
  const int count = map.header.object3d_count;
  if (debug) LOG_DEBUG("Loading %d 3d objects.", count);
  map_object3d_entry entry;
  for (int i = 0; i < count; ++i) {
    read_map_object3d_entry(map, i, &entry);
    if (debug)
      LOG_DEBUG(
          "Adding 3d object (%d) '%s' at <%f, %f, %f> with rotation <%f, %f, %f>, left lit %d, blended %d and color "
          "<%f, %f, %f>.",
          i, entry.file_name, entry.position[0], entry.position[1], entry.position[2], entry.rotation[0],
          entry.rotation[1], entry.rotation[2], entry.self_lit, entry.blended, entry.colour[0], entry.colour[1],
          entry.colour[2]);
    // A placeholder adds no object and marks no cells, but it is still passed on through
    // skip_object3d_id rather than silently dropped.
    if (entry.blended == MAP_OBJECT3D_PLACEHOLDER) {
      skip_object3d_id();
      continue;
    }
    // Of the remaining values, only exactly 1 counts as blended; any other becomes 0.
    const int blended = entry.blended == 1 ? 1 : 0;
    const int id =
        add_3d_object(entry.file_name, entry.self_lit, blended, 0, entry.position, entry.rotation, entry.colour);
    // The id indexes object3d_table below, so a negative or too large one must be stopped here.
    if (!occupancy || id < 0 || id >= MAX_OBJECTS_3D) continue;
    const object3d_instance* object = object3d_table[id];
    if (!object || !object->model || !object->model->materials) continue;
    // Each material is marked with its own box, so cells that lie between the parts of a model but
    // under none of their boxes stay unmarked.
    for (int m = 0; m < object->model->material_count; ++m) {
      const o3d_material& material = object->model->materials[m];
      const float min[3] = {material.min_x, material.min_y, material.min_z};
      const float max[3] = {material.max_x, material.max_y, material.max_z};
      // The box holds min x, y, z and then max x, y, z; the footprint needs only 0, 1, 3 and 4.
      float box[6];
      transform_box(object->matrix, min, max, box);
      mark_footprint_cells(occupancy, box[0], box[1], box[3], box[4]);
    }
  }
  LEAVE_DEBUG_MARK("load 3d objects");
}

void load_2d_objects(const map_file_layout& map, uint8_t* occupancy, bool debug) {
  ENTER_DEBUG_MARK("load 2d objects");
  const int count = map.header.object2d_count;
  if (debug) LOG_DEBUG("Loading %d 2d objects.", count);
  map_object2d_entry entry;
  for (int i = 0; i < count; ++i) {
    read_map_object2d_entry(map, i, &entry);
    if (debug)
      LOG_DEBUG("Adding 2d object (%d) '%s' at <%f, %f, %f> with rotation <%f, %f, %f>.", i, entry.file_name,
                entry.position[0], entry.position[1], entry.position[2], entry.rotation[0], entry.rotation[1],
                entry.rotation[2]);
    // The lift goes into the height handed to add_2d_object; the counter then advances for every
    // entry, whether or not the object could be added.
    const float z = entry.position[2] + object2d_lift;
    object2d_lift += OBJECT2D_LIFT_STEP;
    if (object2d_lift >= OBJECT2D_LIFT_LIMIT) object2d_lift = OBJECT2D_LIFT_STEP;
    const int id = add_2d_object(i, entry.file_name, 0, entry.position[0], entry.position[1], z, entry.rotation[0],
                                 entry.rotation[1], entry.rotation[2]);
    float box[6];
    if (occupancy && id >= 0 && get_2d_object_bbox(id, box)) mark_footprint_cells(occupancy, box[0], box[1], box[3], box[4]);
  }
  LEAVE_DEBUG_MARK("load 2d objects");
}

// Objects of a map without clusters were made before the clusters existed.
void give_objects_their_clusters() {
  // Object positions are in world units, while clusters are looked up by cell, hence the
  // conversion. Empty table slots are skipped.
  for (object3d_instance* object : object3d_table)
    if (object) object->cluster = cluster_at_cell(cell_bound(object->x), cell_bound(object->y));
  for (object2d_instance* object : object2d_table)
    if (object) object->cluster = cluster_at_cell(cell_bound(object->x), cell_bound(object->y));
}

void add_tiles_to_build_list(const map_file_layout& map) {
  const int width = map.header.width;
  const int height = map.header.height;
  // A row's boxes are all written before the first is added: the adder reads each box whole,
  // and reading one just written float by float would wait for those stores to land.
  std::vector<float> row_boxes(static_cast<size_t>(width) * 6);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float* box = &row_boxes[static_cast<size_t>(x) * 6];
      // A tile is 3 units wide. On a map 10 tiles wide, tile 0 reaches from -200 to 3 in x and
      // tile 9 from 27 to 230 once the margins are added.
      box[0] = 3.0f * x;
      box[1] = 3.0f * y;
      box[3] = 3.0f * x + 3;
      box[4] = 3.0f * y + 3;
      if (x == 0)
        box[0] -= map_edge_margin;
      else if (x == width - 1)
        box[3] += map_edge_margin;
      if (y == 0)
        box[1] -= map_edge_margin;
      else if (y == height - 1)
        box[4] += map_edge_margin;
      // The boxes are flat: lowest and highest z are equal.
      box[2] = box[5] = tile_is_ground(tile_map[static_cast<size_t>(y) * width + x]) ? 0.0f : WATER_TILE_Z;
    }
    for (int x = 0; x < width; ++x) {
      // The add functions take no cluster argument, so the global has to be set before each call.
      // A cell row is 6 * width long: with width 10, tile (2, 1) reads index 6 * 60 + 12 = 372.
      current_cluster = cluster_map ? cluster_map[static_cast<size_t>(CELLS_PER_TILE) * y * CELLS_PER_TILE * width +
                                                  static_cast<size_t>(CELLS_PER_TILE) * x]
                                    : 0;  // the cluster of cell (6x, 6y)
      const int tile = tile_map[static_cast<size_t>(y) * width + x];
      if (tile == TILE_NONE) continue;
      const float* box = &row_boxes[static_cast<size_t>(x) * 6];
      // Row and column are packed into one number: tile (5, 2) becomes 2 * 4096 + 5 = 8197. Ids
      // stay distinct as long as x is below 4096.
      const uint32_t id = static_cast<uint32_t>(y) * 4096u + static_cast<uint32_t>(x);
      if (tile_is_ground(tile))
        add_ground_tile_to_build_list(map_bbox_build_list, id, tile, box);
      else
        add_water_tile_to_build_list(map_bbox_build_list, id, tile, tile_is_reflecting_water(tile), box);
    }
  }
}

void load_lights(const map_file_layout& map, const char* file_name, bool debug) {
  ENTER_DEBUG_MARK("load lights");
  const int count = map.header.light_count;
  if (debug) LOG_DEBUG("Loading %d lights.", count);
  // Light positions may reach 60 units per tile of map size, so a width of 10 accepts x from 0 to
  // 600, both ends included.
  const float max_x = 60.0f * static_cast<float>(map.header.width);
  const float max_y = 60.0f * static_cast<float>(map.header.height);
  auto colour_ok = [](float c) { return c >= -1.0f && c <= 1000.0f; };
  map_light_entry entry;
  for (int i = 0; i < count; ++i) {
    read_map_light_entry(map, i, &entry);
    const float* p = entry.position;
    const float* c = entry.colour;
    if (debug)
      LOG_DEBUG("Adding light(%d) at <%f, %f, %f> with color <%f, %f, %f>.", i, p[0], p[1], p[2], c[0], c[1], c[2]);
    // Written so that NaN fails every test.
    const bool ok = p[0] >= 0 && p[0] <= max_x && p[1] >= 0 && p[1] <= max_y && p[2] >= -1000.0f &&
                    p[2] <= 1000.0f && colour_ok(c[0]) && colour_ok(c[1]) && colour_ok(c[2]);
    // A bad light costs only itself: it is logged and the load goes on.
    if (!ok) {
      LOG_ERROR("Bad light (number %d) when loading '%s'; co-ords [%f %f %f] colour [%f %f %f]", i, file_name, p[0],
                p[1], p[2], c[0], c[1], c[2]);
      continue;
    }
    add_light(0, p[0], p[1], p[2], c[0], c[1], c[2], 1.0f);
  }
  LEAVE_DEBUG_MARK("load lights");
}

void load_particles(const map_file_layout& map, bool debug) {
  ENTER_DEBUG_MARK("load particles");
  // A negative count is treated as no particles; the list size estimate in load_map does the same.
  const int count = map.header.particle_count > 0 ? map.header.particle_count : 0;
  if (debug) LOG_DEBUG("Loading %d particles.", count);
  map_particle_entry entry;
  for (int i = 0; i < count; ++i) {
    read_map_particle_entry(map, i, &entry);
    if (debug)
      LOG_DEBUG("Adding particle(%d) '%s' at <%f, %f, %f>.", i, entry.name, entry.position[0], entry.position[1],
                entry.position[2]);
    // The prefix selects an eye candy effect, and only the text after it is passed on. Other names
    // are loaded as particle systems.
    if (memcmp(entry.name, "ec://", 5) == 0)
      ec_add_map_code_effect(entry.name + 5, poor_man ? 6 : 10, entry.position[0], entry.position[1],
                             entry.position[2]);
    else
      add_map_particle_sys(entry.name, 0, entry.position[0], entry.position[1], entry.position[2]);
  }
  LEAVE_DEBUG_MARK("load particles");
}

// Ends a load whose file failed the check: requests program exit, closes the file and returns the
// 0 that load_map hands on. A file that cannot be opened does not come through here.
int refuse(vfs_file* file) {
  quit_requested = 1;
  vfs_close(file);
  return 0;
}

int load_map(const char* file_name, map_progress_callback progress) {
  vfs_file* file = vfs_open(file_name);
  if (!file) return 0;
  const bool debug = current_log_level() >= LOG_LEVEL_DEBUG;
  strcpy_capped(current_map_file_name, file_name, sizeof(current_map_file_name));
  if (debug) LOG_DEBUG("Loading map '%s'.", file_name);

  // Every field is checked here, before anything of the map state changes.
  map_file_layout map;
  const map_file_check check = check_map_file(vfs_data(file), static_cast<size_t>(vfs_size(file)), &map);
  if (debug) LOG_DEBUG("Checking map '%s' file signature.", file_name);
  if (check == MAP_FILE_BAD_MAGIC) {
    char message[512];
    const char* args[1] = {file_name};
    format_localised(message, sizeof(message), invmap_str, args, 1);
    LOG_ERROR("%s", message);
    return refuse(file);
  }
  if (debug) LOG_DEBUG("Checking map '%s' sizes.", file_name);
  if (check == MAP_FILE_BAD_ENTRY_SIZE) {
    LOG_ERROR("Invalid object size on map %s", file_name);
    return refuse(file);
  }
  if (check != MAP_FILE_OK) {
    LOG_ERROR("Invalid map %s: %s", file_name, map.fault);
    return refuse(file);
  }

  free_bbox_build_list(map_bbox_build_list);
  // Room for every tile and entry at once (a 3D object adds one item per material, so more
  // may come), sparing a large map a chain of copies while the list grows.
  const uint64_t expected_items = map.tile_count + static_cast<uint64_t>(map.header.object3d_count) +
                                  static_cast<uint64_t>(map.header.object2d_count) +
                                  static_cast<uint64_t>(map.header.light_count) +
                                  static_cast<uint64_t>(map.header.particle_count > 0 ? map.header.particle_count : 0);
  // 10,000 tiles and 500 objects reserve 10,500 items, while a map with 400 tiles and nothing else
  // gets the minimum of 1024. The cap is applied in 64 bits, before the cast could cut the number
  // short.
  map_bbox_build_list = new_bbox_build_list(static_cast<uint32_t>(
      expected_items > BUILD_LIST_START_CAPACITY ? std::min<uint64_t>(expected_items, UINT32_MAX / 2)
                                                 : BUILD_LIST_START_CAPACITY));
  // A full load reports 0, 20, 20, 20, 20, 0 and 20, which makes 100; a new step has to take its
  // share from these.
  report(progress, load_map_str, 0);
  // The map change destroys the old map first; whatever is left is freed, not leaked.
  free_tile_map();
  free_cluster_map();
  // Set before the buffers and objects are made, because init_map_buffers and mark_footprint_cells
  // read these globals.
  map_width = map.header.width;
  map_height = map.header.height;
  if (debug) LOG_DEBUG("Map '%s' size <%d, %d>.", file_name, map_width, map_height);

  // The globals outlive the file, which is closed at the end of the load, so they get their own
  // copies.
  tile_map = static_cast<uint8_t*>(malloc(map.tile_count));
  height_map = static_cast<uint8_t*>(malloc(map.cell_count));
  memcpy(tile_map, map.tile_map, map.tile_count);
  memcpy(height_map, map.height_map, map.cell_count);

  const bool has_clusters = map.cluster_map != nullptr;
  if (debug) LOG_DEBUG("Map '%s' has clusters: %d.", file_name, has_clusters ? 1 : 0);
  // Stays null when the file has clusters, which switches off footprint marking in both object
  // loaders.
  uint8_t* occupancy = nullptr;
  if (has_clusters)
    load_cluster_map(map.cluster_map);
  else
    occupancy = build_occupancy_grid(map);

  map_is_dungeon = map.header.dungeon;
  memcpy(map_ambient, map.header.ambient, sizeof(map_ambient));
  if (debug)
    LOG_DEBUG("Map '%s' is dungeon %d and ambient <%f, %f, %f>.", file_name, map_is_dungeon, map_ambient[0],
              map_ambient[1], map_ambient[2]);

  if (debug) LOG_DEBUG("Loading tiles");
  load_ground_tile_textures();
  if (debug) LOG_DEBUG("Initializing buffers");
  init_map_buffers();
  report(progress, load_3d_object_str, 20);
  load_3d_objects(map, occupancy, debug);
  report(progress, load_2d_object_str, 20);
  load_2d_objects(map, occupancy, debug);

  if (!has_clusters) {
    // Must follow both object loaders, whose footprints are part of the input, and precede the
    // tiles, which look up their cluster in cluster_map.
    compute_cluster_map(occupancy);
    free(occupancy);
    give_objects_their_clusters();
  }
  add_tiles_to_build_list(map);

  report(progress, load_lights_str, 20);
  load_lights(map, file_name, debug);
  report(progress, load_particles_str, 20);
  load_particles(map, debug);

  // The entries are read through the layout made from this file's data, so the file stays open
  // until the particles, the last of them, are done.
  vfs_close(file);
  report(progress, bld_sectors_str, 0);
  if (debug) LOG_DEBUG("Building bbox tree for map '%s'.", file_name);
  build_bbox_tree(main_bbox_tree, map_bbox_build_list);
  free_bbox_build_list(map_bbox_build_list);
  // Cleared because the next load starts by freeing whatever this pointer holds.
  map_bbox_build_list = nullptr;
  report(progress, init_done_str, 20);
  return 1;
}

}  // namespace

void mark_footprint_cells(unsigned char* occupancy, float min_x, float min_y, float max_x, float max_y) {
  if (!occupancy) return;
  const int width = CELLS_PER_TILE * map_width;
  const int height = CELLS_PER_TILE * map_height;
  const int x0 = cell_bound(min_x) > 0 ? cell_bound(min_x) : 0;
  const int y0 = cell_bound(min_y) > 0 ? cell_bound(min_y) : 0;
  // The upper bounds are exclusive, so one is added to include the cell holding the maximum: x
  // from 1.2 to 2.6 marks cells 2 to 5. A box beyond the grid leaves an empty range and marks
  // nothing.
  const int x1 = cell_bound(max_x) + 1 < width ? cell_bound(max_x) + 1 : width;
  const int y1 = cell_bound(max_y) + 1 < height ? cell_bound(max_y) + 1 : height;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) occupancy[static_cast<size_t>(y) * width + x] = 1;
}

int load_map_file(const char* file_name, map_progress_callback progress) {
  ENTER_DEBUG_MARK("load map");
  // The early returns are inside load_map, so the debug mark is left on every outcome. A null name
  // counts as a failed load.
  const int result = file_name ? load_map(file_name, progress) : 0;
  LEAVE_DEBUG_MARK("load map");
  return result;
}

int read_map_size(const char* file_name, int* width, int* height) {
  vfs_file* file = file_name ? vfs_open(file_name) : nullptr;
  if (!file) return 0;
  byte_reader r = make_byte_reader(vfs_data(file), static_cast<size_t>(vfs_size(file)));
  // Width and height follow the first four bytes as little-endian 32-bit integers, so 12 bytes are
  // enough.
  reader_skip(r, 4);
  const int32_t w = reader_i32_le(r);
  const int32_t h = reader_i32_le(r);
  vfs_close(file);
  // One test after all the reads covers each of them, and the outputs are written only once it has
  // passed.
  if (r.overrun) return 0;
  *width = w;
  *height = h;
  return 1;
}

void init_map_buffers() {
  int water = 0;
  int ground = 0;
  const size_t tiles = static_cast<size_t>(map_width) * static_cast<size_t>(map_height);
  // Without a tile map the loop does not run and all three buffers are sized for zero tiles. Tiles
  // that are neither water nor ground are not counted.
  for (size_t i = 0; tile_map && i < tiles; ++i) {
    if (tile_is_water(tile_map[i]))
      ++water;
    else if (tile_is_ground(tile_map[i]))
      ++ground;
  }
  reserve_ground_tile_buffer(ground);
  reserve_water_mesh(water);
  reserve_water_tile_planes(water);
}
