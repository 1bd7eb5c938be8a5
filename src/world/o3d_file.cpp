/*
 * Turns the raw bytes of a 3D object file into arrays with one of four fixed vertex layouts.
 * Decoding first reads and normalises the header, then checks the record sizes and that each block
 * lies inside the file, and only then allocates and converts vertices, indices and materials in
 * that order. The materials come last because their vertex ranges are worked out from the indices
 * already stored. A failure on the way releases whatever was allocated so far, and on success the
 * caller owns the arrays.
 */
#include "world/o3d_file.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "core/byte_reader.h"
#include "engine/logging.h"
#include "gfx/dds.h"

namespace {

// Indexed by has_normal + 2 * has_colour.
const o3d_vertex_layout LAYOUTS[4] = {
    {0, 0, 0, -1, 8, -1, 20, 2, 0, 3, 0, GL_FLOAT, GL_UNSIGNED_BYTE},
    {1, 0, 0, 8, 20, -1, 32, 2, 3, 3, 0, GL_FLOAT, GL_UNSIGNED_BYTE},
    {0, 1, 0, -1, 8, 20, 24, 2, 0, 3, 4, GL_FLOAT, GL_UNSIGNED_BYTE},
    {1, 1, 0, 8, 20, 32, 36, 2, 3, 3, 4, GL_FLOAT, GL_UNSIGNED_BYTE},
};

// Works at any stage of decoding because the contents are zeroed before the first check, so each
// array pointer is either null or a live allocation. The header and layout keep what was read up
// to then.
int fail(o3d_file_contents* out) {
  free_o3d_file_contents(out);
  return -1;
}

// count * each bytes at offset lie inside the file; 64-bit, so no product can wrap.
bool block_inside(size_t size, uint32_t offset, uint32_t count, uint32_t each) {
  const uint64_t bytes = static_cast<uint64_t>(count) * each;
  // The offset is tested first, since size - offset would wrap for an offset past the end. With
  // size 100 and offset 90, 10 bytes pass and 11 fail; an empty block may start exactly at the
  // end.
  return offset <= size && bytes <= size - offset;
}

// Adds up the bytes that read_vertices consumes for one record, so the two must change together.
// Full floats with a normal give 12 + 8 + 12 = 32; half position, half texture coordinate and a
// packed normal give 6 + 4 + 2 = 12.
uint32_t expected_vertex_size(uint8_t options, uint8_t format) {
  const bool packed = format & O3D_FORMAT_PACKED_NORMAL;
  uint32_t size = (format & O3D_FORMAT_HALF_POSITION) ? 6 : 12;
  size += (format & O3D_FORMAT_HALF_UV) ? 4 : 8;
  if (options & O3D_OPTION_NORMAL) size += packed ? 2 : 12;
  if (options & O3D_OPTION_TANGENT) size += packed ? 2 : 12;
  if (options & O3D_OPTION_EXTRA_UV) size += (format & O3D_FORMAT_HALF_EXTRA_UV) ? 4 : 8;
  if (options & O3D_OPTION_COLOUR) size += 4;
  return size;
}

// The output is full floats either way, which keeps the memory layout independent of the file's
// format; only the bytes consumed differ, 2 or 4 for each value.
void read_floats(byte_reader& r, bool half, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = half ? half_bits_to_float(reader_u16_le(r)) : reader_f32_le(r);
}

// A packed normal is a single 16-bit value that expands to three floats, so it consumes 2 bytes
// instead of 12.
void read_normal(byte_reader& r, bool packed, float out[3]) {
  if (packed)
    unpack_normal16(reader_u16_le(r), &out[0], &out[1], &out[2]);
  else
    read_floats(r, false, out, 3);
}

// Each record in file order, converted into the memory layout.
void read_vertices(const byte_reader& file, const o3d_file_header& h, const o3d_vertex_layout& layout,
                   uint8_t* out) {
  const uint8_t options = h.options;
  const uint8_t format = h.format;
  for (uint32_t i = 0; i < h.vertex_count; ++i) {
    // Each record gets its own reader, placed by the file's vertex size, while the output advances
    // by the layout's stride. The sum is made in 64 bits so that it cannot wrap.
    byte_reader r = reader_sub(file, static_cast<uint64_t>(h.vertex_offset) + static_cast<uint64_t>(i) * h.vertex_size,
                               h.vertex_size);
    uint8_t* v = out + static_cast<size_t>(i) * layout.stride;
    float uv[2], normal[3], position[3];
    read_floats(r, format & O3D_FORMAT_HALF_UV, uv, 2);
    // Fields that are dropped must still be stepped over, or the following ones would be read from
    // the wrong place. With options 15 and format 0 the file offsets are texture coordinate 0,
    // extra coordinate 8, normal 16, tangent 28, position 40 and colour 52: 56 bytes that become
    // 36 in memory.
    if (options & O3D_OPTION_EXTRA_UV) reader_skip(r, (format & O3D_FORMAT_HALF_EXTRA_UV) ? 4 : 8);
    if (options & O3D_OPTION_NORMAL) read_normal(r, format & O3D_FORMAT_PACKED_NORMAL, normal);
    if (options & O3D_OPTION_TANGENT) reader_skip(r, (format & O3D_FORMAT_PACKED_NORMAL) ? 2 : 12);
    read_floats(r, format & O3D_FORMAT_HALF_POSITION, position, 3);
    memcpy(v + layout.texture_offset, uv, sizeof(uv));
    // The normal is only filled when the option bit is set; the layout was chosen from that same
    // bit, so an unset array is not copied.
    if (layout.has_normal) memcpy(v + layout.normal_offset, normal, sizeof(normal));
    memcpy(v + layout.position_offset, position, sizeof(position));
    if (layout.has_colour) reader_copy(r, v + layout.colour_offset, 4);
  }
}

// The width is that of the array in memory (index_element_size), which can differ from the file's
// index_size.
uint32_t index_at(const void* indices, int element_size, uint32_t i) {
  return element_size == 2 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
}

}  // namespace

// Any non-zero argument counts as present, so callers can pass masked option bits: options 9
// (normal and colour) arrive as 1 and 8 and select entry 1 + 2 = 3. The result points to static
// data and must not be freed.
const o3d_vertex_layout* o3d_vertex_layout_for(int has_normal, int has_colour) {
  return &LAYOUTS[(has_normal ? 1 : 0) + (has_colour ? 2 : 0)];
}

// Releases the arrays but not the struct itself. Nulling the pointers makes a second call
// harmless, and a caller that has taken over an array can null its pointer first to keep it.
void free_o3d_file_contents(o3d_file_contents* contents) {
  if (!contents) return;
  free(contents->vertex_data);
  free(contents->index_data);
  free(contents->materials);
  contents->vertex_data = nullptr;
  contents->index_data = nullptr;
  contents->materials = nullptr;
}

int decode_o3d_file(const void* data, size_t size, size_t payload_offset, const char version[4], const char* name,
                    o3d_file_contents* out) {
  *out = o3d_file_contents{};
  const byte_reader file = make_byte_reader(data, size);
  byte_reader r = reader_sub(file, payload_offset, O3D_HEADER_SIZE);
  o3d_file_header& h = out->header;
  h.vertex_count = reader_u32_le(r);
  h.vertex_size = reader_u32_le(r);
  h.vertex_offset = reader_u32_le(r);
  h.index_count = reader_u32_le(r);
  h.index_size = reader_u32_le(r);
  h.index_offset = reader_u32_le(r);
  h.material_count = reader_u32_le(r);
  h.material_size = reader_u32_le(r);
  h.material_offset = reader_u32_le(r);
  uint8_t options = reader_u8(r);
  uint8_t format = reader_u8(r);
  // One test after the last field covers the whole header, so none of the values may be used
  // before this point.
  if (r.overrun) {
    LOG_ERROR("File '%s' has wrong header!", name);
    return fail(out);
  }
  LOG_DEBUG("O3d file vertex count %d and size %d.", static_cast<int>(h.vertex_count), static_cast<int>(h.vertex_size));
  LOG_DEBUG("O3d file index count %d and size %d.", static_cast<int>(h.index_count), static_cast<int>(h.index_size));
  LOG_DEBUG("O3d file material count %d and size %d.", static_cast<int>(h.material_count),
            static_cast<int>(h.material_size));
  LOG_DEBUG("O3d file version %d.%d.%d.%d.", version[0], version[1], version[2], version[3]);

  if (version[0] == 1 && version[1] == 1) {
    // Unknown high bits are logged and cleared, not refused: options 17 continue as 1. If such a
    // bit really added bytes to the record, the vertex size check below refuses the file.
    if (options > 15) {
      LOG_ERROR("Unknow options (%d) for file %s.", options, name);
      options &= 15;
    }
    if (format > 31) {
      LOG_ERROR("Unknow format (%d) for file %s.", format, name);
      format &= 31;
    }
  } else if (version[0] == 1 && version[1] == 0) {
    // Version 1.0 files marked the absence of normals with the low bit.
    format = 0;
    // Flipping the low bit gives it the meaning the rest of the code expects: a stored 0 becomes 1
    // (normals present), a stored 1 becomes 0. The mask also drops the colour bit, and format 0
    // means full floats and 32-bit indices.
    options = static_cast<uint8_t>((options & 7) ^ 1);
  } else {
    LOG_ERROR("File '%s' has wrong version number!", name);
    return fail(out);
  }
  // The normalised values replace the raw ones in the header, because read_vertices takes its
  // options and format from there.
  h.options = options;
  h.format = format;
  const o3d_vertex_layout* layout = o3d_vertex_layout_for(options & O3D_OPTION_NORMAL, options & O3D_OPTION_COLOUR);
  out->layout = layout;

  // Equality is required, not just enough room: read_vertices relies on its reads filling a record
  // exactly.
  if (expected_vertex_size(options, format) != h.vertex_size) {
    LOG_ERROR("File '%s' has wrong vertex size!", name);
    return fail(out);
  }
  const int material_size = (options & O3D_OPTION_EXTRA_UV) ? O3D_MATERIAL_SIZE_EXTRA : O3D_MATERIAL_SIZE;
  if (h.material_size != static_cast<uint32_t>(material_size)) {
    LOG_ERROR("File '%s' has wrong material size! Expected size %d, found size %d.", name, material_size,
              static_cast<int>(h.material_size));
    return fail(out);
  }
  const size_t index_size = (format & O3D_FORMAT_SHORT_INDEX) ? 2 : 4;
  if (h.index_size != index_size) {
    LOG_ERROR("File '%s' has wrong index size! Expected size %zu, found size %d.", name, index_size,
              static_cast<int>(h.index_size));
    return fail(out);
  }
  const struct {
    const char* what;
    uint32_t offset, count, each;
  } blocks[] = {{"vertices", h.vertex_offset, h.vertex_count, h.vertex_size},
                {"indices", h.index_offset, h.index_count, h.index_size},
                {"materials", h.material_offset, h.material_count, h.material_size}};
  // Runs before any allocation, so a huge count in a damaged header is refused here instead of
  // becoming a huge malloc.
  for (const auto& block : blocks)
    if (!block_inside(size, block.offset, block.count, block.each)) {
      LOG_ERROR("File '%s' has its %s outside the file!", name, block.what);
      return fail(out);
    }
  if (h.material_count > O3D_MAX_MATERIALS) {
    LOG_ERROR("File '%s' has too many materials (%u)!", name, h.material_count);
    return fail(out);
  }

  LOG_DEBUG("Reading vertices at %d from o3d file '%s'.", static_cast<int>(h.vertex_offset), name);
  // An empty block leaves its pointer null. Calling malloc with 0 may also return null, which
  // would be mistaken for a failed allocation.
  if (h.vertex_count > 0) {
    out->vertex_data = static_cast<uint8_t*>(malloc(static_cast<size_t>(h.vertex_count) * layout->stride));
    if (!out->vertex_data) {
      LOG_ERROR("Can't allocate memory for %s!", "vertex data");
      return fail(out);
    }
    read_vertices(file, h, *layout, out->vertex_data);
  }

  LOG_DEBUG("Reading indices at %d from o3d file '%s'.", static_cast<int>(h.index_offset), name);
  out->index_element_size = h.index_count <= 65535 ? 2 : 4;
  if (h.index_count > 0) {
    out->index_data = malloc(static_cast<size_t>(h.index_count) * out->index_element_size);
    if (!out->index_data) {
      LOG_ERROR("Can't allocate memory for %s!", "index data");
      return fail(out);
    }
    byte_reader indices = reader_sub(file, h.index_offset, static_cast<uint64_t>(h.index_count) * h.index_size);
    for (uint32_t i = 0; i < h.index_count; ++i) {
      // Without vertices, every index fails the test below, so a file with indices but no vertices
      // is refused.
      const uint32_t index = h.index_size == 2 ? reader_u16_le(indices) : reader_u32_le(indices);
      // The index reaches GL, which would read vertex data past the array.
      if (index >= h.vertex_count) {
        LOG_ERROR("File '%s' has an index (%u) past its %u vertices!", name, index, h.vertex_count);
        return fail(out);
      }
      if (out->index_element_size == 2)
        static_cast<uint16_t*>(out->index_data)[i] = static_cast<uint16_t>(index);
      else
        static_cast<uint32_t*>(out->index_data)[i] = index;
    }
  }

  LOG_DEBUG("Reading materials at %d from o3d file '%s'.", static_cast<int>(h.material_offset), name);
  if (h.material_count > 0) {
    out->materials = static_cast<o3d_material_record*>(calloc(h.material_count, sizeof(o3d_material_record)));
    if (!out->materials) {
      LOG_ERROR("Can't allocate memory for %s!", "materials");
      return fail(out);
    }
  }
  for (uint32_t m = 0; m < h.material_count; ++m) {
    // Records are spaced by the file's material size, 172 or 300, but the reader covers only the
    // first 172 bytes, the part both sizes share.
    byte_reader record =
        reader_sub(file, static_cast<uint64_t>(h.material_offset) + static_cast<uint64_t>(m) * h.material_size,
                   O3D_MATERIAL_SIZE);
    o3d_material_record& material = out->materials[m];
    material.options = reader_i32_le(record);
    reader_copy(record, material.texture_name, O3D_TEXTURE_NAME_SIZE);
    // The name field may fill all 128 bytes without a terminator; the last byte is overwritten so
    // that it can be used as a C string.
    material.texture_name[O3D_TEXTURE_NAME_SIZE - 1] = '\0';
    for (float& v : material.min) v = reader_f32_le(record);
    for (float& v : material.max) v = reader_f32_le(record);
    const int32_t min_index = reader_i32_le(record);
    const int32_t max_index = reader_i32_le(record);
    material.first_index = reader_i32_le(record);
    material.index_count = reader_i32_le(record);
    // The signs are tested before the casts: a first index of -1 would turn into the largest
    // 64-bit value, and adding a count of 1 would wrap to 0 and pass. With 9 indices in the list,
    // first 6 and count 3 pass, count 4 fails.
    if (material.first_index < 0 || material.index_count < 0 ||
        static_cast<uint64_t>(material.first_index) + static_cast<uint64_t>(material.index_count) > h.index_count) {
      LOG_ERROR("File '%s' has material %u with indices outside its index list!", name, m);
      return fail(out);
    }
    // The range handed to the draw call must cover every index the material uses, whatever
    // the file states.
    int64_t low = min_index, high = max_index;
    // An empty material has no index to take a range from, so the file's values are ignored.
    if (material.index_count == 0) {
      low = high = 0;
    } else {
      // The extremes are chosen so that the first index replaces both.
      uint32_t used_low = UINT32_MAX, used_high = 0;
      for (int32_t i = 0; i < material.index_count; ++i) {
        const uint32_t index =
            index_at(out->index_data, out->index_element_size, static_cast<uint32_t>(material.first_index + i));
        if (index < used_low) used_low = index;
        if (index > used_high) used_high = index;
      }
      // A stated bound is kept when it already covers the used indices and stays inside the
      // vertices, so the range may be wider than needed. With 30 vertices and used indices 3 to
      // 12, a stated 0 to 20 stays, 5 to 10 becomes 3 to 12, and a stated maximum of 40 becomes
      // 12. The 64-bit signed values let a negative bound compare correctly with the unsigned
      // indices.
      if (low < 0 || low > used_low) low = used_low;
      if (high < used_high || high >= static_cast<int64_t>(h.vertex_count)) high = used_high;
    }
    material.min_index = static_cast<int32_t>(low);
    material.max_index = static_cast<int32_t>(high);
  }
  return 0;
}
