// The ".ovm" map file: its 88-byte header, the blocks the header points to and the four kinds
// of entries, read from a whole file held in memory. Every header field is checked before any
// of it is used, so the map loader only ever reads bytes that lie inside the file. No map
// state and no GL here; any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MAP_FILE_HEADER_SIZE = 88;
constexpr int MAP_OBJECT3D_ENTRY_SIZE = 144;
constexpr int MAP_OBJECT2D_ENTRY_SIZE = 128;
constexpr int MAP_LIGHT_ENTRY_SIZE = 40;
constexpr int MAP_PARTICLE_ENTRY_SIZE = 104;
// The name field of 3D, 2D and particle entries.
constexpr int MAP_ENTRY_NAME_SIZE = 80;
// Largest width or height in tiles: a tile's culling-item id keeps its column in 12 bits
// (y * 4096 + x), so a wider map would give two tiles one id.
constexpr int MAP_MAX_SIDE_TILES = 4096;
// Height-map cells per tile side (a tile is 3 units, a cell 0.5).
constexpr int CELLS_PER_TILE = 6;
// The blended byte of a 3D entry that only reserves its object id.
constexpr uint8_t MAP_OBJECT3D_PLACEHOLDER = 20;

struct map_file_header {
  char magic[4];  // "ovmf"
  int32_t width;   // tiles
  int32_t height;  // tiles
  int32_t tile_map_offset;
  int32_t height_map_offset;
  int32_t object3d_entry_size;
  int32_t object3d_count;
  int32_t object3d_offset;
  int32_t object2d_entry_size;
  int32_t object2d_count;
  int32_t object2d_offset;
  int32_t light_entry_size;
  int32_t light_count;
  int32_t light_offset;
  uint8_t dungeon;  // non-zero: indoor, no sun
  float ambient[3];
  int32_t particle_entry_size;
  int32_t particle_count;
  int32_t particle_offset;
  int32_t cluster_offset;  // 0 when the file carries no cluster map
};

enum map_file_check : int {
  MAP_FILE_OK = 0,
  MAP_FILE_BAD_MAGIC = 1,       // not "ovmf", or fewer than 4 bytes
  MAP_FILE_BAD_ENTRY_SIZE = 2,  // an entry size other than the format's
  MAP_FILE_BAD_LAYOUT = 3,      // a size, count or offset that does not fit the file
};

// A checked file: the header and where its blocks lie. Points into the caller's bytes.
struct map_file_layout {
  map_file_header header;
  const uint8_t* data;
  size_t size;
  size_t tile_count;             // width * height
  size_t cell_count;             // 36 * tile_count
  const uint8_t* tile_map;       // tile_count bytes
  const uint8_t* height_map;     // cell_count bytes
  const uint8_t* cluster_map;    // 2 * cell_count bytes, or null when the file has none
  const char* fault;             // what was wrong when the check failed, for the log
};

// Checks, in this order: the magic, the header's length, the four entry sizes (the particle
// size only when there are particles), the width and height (1 to MAP_MAX_SIDE_TILES), the
// tile and height blocks, and each entry block with a count above 0 (count not negative,
// block inside the file). A cluster block is used when its offset is above 0 and it ends
// inside the file; otherwise the map simply has no clusters. Fills `out` in every case.
map_file_check check_map_file(const void* data, size_t size, map_file_layout* out);

// Entries decoded from a checked layout; index must be below the header's count. Names keep
// all 80 bytes of their field plus a NUL after them, so a name without its own NUL is still
// a terminated string, and an "ec://" code keeps the bytes behind its own NUL.
struct map_object3d_entry {
  char file_name[MAP_ENTRY_NAME_SIZE + 1];
  float position[3];
  float rotation[3];  // degrees about x, y, z
  uint8_t self_lit;
  uint8_t blended;  // 1 blended, MAP_OBJECT3D_PLACEHOLDER placeholder, else not blended
  float colour[3];
};

struct map_object2d_entry {
  char file_name[MAP_ENTRY_NAME_SIZE + 1];
  float position[3];
  float rotation[3];
};

struct map_light_entry {
  float position[3];
  float colour[3];
};

struct map_particle_entry {
  char name[MAP_ENTRY_NAME_SIZE + 1];
  float position[3];
};

void read_map_object3d_entry(const map_file_layout& map, int index, map_object3d_entry* out);
void read_map_object2d_entry(const map_file_layout& map, int index, map_object2d_entry* out);
void read_map_light_entry(const map_file_layout& map, int index, map_light_entry* out);
void read_map_particle_entry(const map_file_layout& map, int index, map_particle_entry* out);
