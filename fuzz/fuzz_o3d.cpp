// The 3D object file decoder over any file content: the header checks, every vertex layout,
// both index widths and the material records. The common header's version and payload offset
// are taken as they stand, without its MD5 check, which would stop almost every mutation
// before the decoder. Whatever the decoder accepts must hold only in-range indices and ranges.
#include <cstdint>
#include <cstdlib>

#include "core/byte_reader.h"
#include "world/o3d_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  byte_reader header = make_byte_reader(data, size);
  reader_skip(header, 4);
  char version[4];
  reader_copy(header, version, 4);
  reader_skip(header, 16);
  const uint32_t payload = reader_u32_le(header);
  if (header.overrun) return 0;
  o3d_file_contents c;
  if (decode_o3d_file(data, size, payload, version, "input.o3d", &c) != 0) return 0;

  const o3d_file_header& h = c.header;
  // Every byte of the decoded arrays is read, so an array shorter than its count shows.
  unsigned sum = 0;
  for (size_t i = 0; i < static_cast<size_t>(h.vertex_count) * c.layout->stride; ++i) sum += c.vertex_data[i];
  auto index = [&](uint32_t i) -> uint32_t {
    return c.index_element_size == 2 ? static_cast<const uint16_t*>(c.index_data)[i]
                                     : static_cast<const uint32_t*>(c.index_data)[i];
  };
  for (uint32_t i = 0; i < h.index_count; ++i)
    if (index(i) >= h.vertex_count) abort();
  for (uint32_t m = 0; m < h.material_count; ++m) {
    const o3d_material_record& r = c.materials[m];
    if (r.first_index < 0 || r.index_count < 0 ||
        static_cast<uint64_t>(r.first_index) + static_cast<uint64_t>(r.index_count) > h.index_count)
      abort();
    for (int32_t i = 0; i < r.index_count; ++i) {
      const uint32_t v = index(static_cast<uint32_t>(r.first_index + i));
      if (v < static_cast<uint32_t>(r.min_index) || v > static_cast<uint32_t>(r.max_index)) abort();
    }
    if (r.index_count > 0 && (r.min_index < 0 || static_cast<uint32_t>(r.max_index) >= h.vertex_count)) abort();
    for (char ch : r.texture_name) sum += static_cast<unsigned char>(ch);
  }
  free_o3d_file_contents(&c);
  return static_cast<int>(sum & 0);
}
