// The map file check and everything the loader reads through it, over any file content: the
// blocks it accepts, every entry, and the cluster labelling of the occupancy the loader would
// build for a map without a cluster map.
#include <cstdint>
#include <cstring>
#include <vector>

#include "world/clusters.h"
#include "world/map_file.h"

// The map size lives with the terrain, which this target does not link.
int map_width = 0;
int map_height = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  map_file_layout map;
  if (check_map_file(data, size, &map) != MAP_FILE_OK) return 0;
  // Every byte of the accepted blocks is read, so a block that reaches past the input shows.
  unsigned sum = 0;
  for (size_t i = 0; i < map.tile_count; ++i) sum += map.tile_map[i];
  for (size_t i = 0; i < map.cell_count; ++i) sum += map.height_map[i];
  if (map.cluster_map)
    for (size_t i = 0; i < 2 * map.cell_count; ++i) sum += map.cluster_map[i];

  map_object3d_entry o3;
  for (int i = 0; i < map.header.object3d_count; ++i) read_map_object3d_entry(map, i, &o3), sum += strlen(o3.file_name);
  map_object2d_entry o2;
  for (int i = 0; i < map.header.object2d_count; ++i) read_map_object2d_entry(map, i, &o2), sum += strlen(o2.file_name);
  map_light_entry light;
  for (int i = 0; i < map.header.light_count; ++i) read_map_light_entry(map, i, &light);
  map_particle_entry particle;
  for (int i = 0; i < map.header.particle_count; ++i) read_map_particle_entry(map, i, &particle), sum += strlen(particle.name);

  const int width = CELLS_PER_TILE * map.header.width;
  const int height = CELLS_PER_TILE * map.header.height;
  std::vector<uint8_t> occupancy(map.cell_count);
  for (size_t i = 0; i < map.cell_count; ++i) {
    const size_t x = i % width / CELLS_PER_TILE;
    const size_t y = i / width / CELLS_PER_TILE;
    occupancy[i] = map.height_map[i] != 0 || map.tile_map[y * map.header.width + x] != 255;
  }
  std::vector<uint16_t> clusters(map.cell_count);
  label_cluster_grid(occupancy.data(), width, height, clusters.data());
  volatile unsigned sink = sum + clusters[0];
  (void)sink;
  return 0;
}
