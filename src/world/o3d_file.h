// The ".o3d" 3D object file, decoded from a whole file held in memory: the 40-byte header at
// the payload, the vertex records in any of the file's layouts, the indices and the material
// records. Every count, offset and index is checked against the file before it is used, so
// the result only holds vertices, index values and material ranges that lie inside what was
// read. No GL, no textures and no model state here; any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int O3D_HEADER_SIZE = 40;
// A material record is 172 bytes, or 300 when the vertices carry extra texture coordinates
// (the further 128 bytes are not read).
constexpr int O3D_MATERIAL_SIZE = 172;
constexpr int O3D_MATERIAL_SIZE_EXTRA = 300;
constexpr int O3D_TEXTURE_NAME_SIZE = 128;
// A culling item keeps its material index in 12 bits (object id * 4096 + material), so a
// model with more materials would give two objects' materials one id.
constexpr int O3D_MAX_MATERIALS = 4096;

// Vertex options: which fields a vertex record carries besides its position and texture
// coordinate.
enum : uint8_t {
  O3D_OPTION_NORMAL = 1,
  O3D_OPTION_TANGENT = 2,
  O3D_OPTION_EXTRA_UV = 4,
  O3D_OPTION_COLOUR = 8,
};
// Vertex format: how the fields are stored.
enum : uint8_t {
  O3D_FORMAT_HALF_POSITION = 1,
  O3D_FORMAT_HALF_UV = 2,
  O3D_FORMAT_HALF_EXTRA_UV = 4,
  O3D_FORMAT_PACKED_NORMAL = 8,  // normal and tangent in 16 bits each
  O3D_FORMAT_SHORT_INDEX = 16,   // 16-bit indices in the file, else 32-bit
};

// A vertex in memory: texture coordinate (2 floats), the normal (3 floats) when present, the
// position (3 floats), the colour (4 bytes) when present. Tangents and extra texture
// coordinates are dropped. One of four fixed layouts; absent fields have offset -1 and count 0.
struct o3d_vertex_layout {
  uint8_t has_normal;
  uint8_t has_colour;
  int texture_offset;  // bytes into a vertex
  int normal_offset;
  int position_offset;
  int colour_offset;
  int stride;  // bytes of one vertex
  int texture_count;
  int normal_count;
  int position_count;
  int colour_count;
  uint32_t float_type;   // GL_FLOAT: texture coordinate, normal, position
  uint32_t colour_type;  // GL_UNSIGNED_BYTE
};

const o3d_vertex_layout* o3d_vertex_layout_for(int has_normal, int has_colour);

struct o3d_file_header {
  uint32_t vertex_count;
  uint32_t vertex_size;    // bytes of one vertex record in the file
  uint32_t vertex_offset;  // from the start of the file
  uint32_t index_count;
  uint32_t index_size;  // 2 or 4
  uint32_t index_offset;
  uint32_t material_count;
  uint32_t material_size;  // 172 or 300
  uint32_t material_offset;
  uint8_t options;  // as used: masked, or derived for a version 1.0 file
  uint8_t format;
};

// One material record. The vertex range is the one its indices really use.
struct o3d_material_record {
  int32_t options;  // non-zero: alpha-tested
  char texture_name[O3D_TEXTURE_NAME_SIZE];  // relative to the folder of the file; terminated
  float min[3];
  float max[3];
  int32_t min_index;    // smallest and largest vertex index of the range (0 and 0 when empty)
  int32_t max_index;
  int32_t first_index;  // range in the index list
  int32_t index_count;
};

// A decoded file; the three arrays are malloc'd and owned by the caller
// (free_o3d_file_contents).
struct o3d_file_contents {
  o3d_file_header header;
  const o3d_vertex_layout* layout;
  uint8_t* vertex_data;      // vertex_count * layout->stride bytes
  void* index_data;          // index_count values of index_element_size bytes
  int index_element_size;    // 2 while the index count is at most 65535, else 4
  o3d_material_record* materials;  // material_count records
};

// Decodes the file (data, size) whose common header has been checked: payload_offset is where
// the O3d header starts and version the header's version bytes (major, minor, release, build).
// 0 and the contents; -1, with the reason logged as an error naming the file and out holding
// no arrays, for a wrong version, vertex, material or index size, a block that does not lie
// inside the file, an index past the vertices, a material range outside the index list, too
// many materials or a failed allocation. Options and formats with unknown bits are logged,
// masked and read.
int decode_o3d_file(const void* data, size_t size, size_t payload_offset, const char version[4], const char* name,
                    o3d_file_contents* out);
void free_o3d_file_contents(o3d_file_contents* contents);
