// The DDS reader over any bytes: every path (kept, converted, decompressed; all levels or one;
// a base level) is chosen from the input's first byte, then the header facts are read too.
#include <cstddef>
#include <cstdint>

#include "core/ov_memory.h"
#include "gfx/dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  ++data;
  --size;
  image_record image{};
  if (load_dds_data(data, size, "fuzz.dds", choice & 7, (choice >> 3) & 1, (choice >> 4) & 1, choice >> 5, &image)) {
    // Touch every byte the level table claims, so a table past the block shows up.
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < image.mipmaps; ++i)
      for (uint32_t b = 0; b < image.sizes[i]; ++b) sum = sum + image.data[image.offsets[i] + b];
  }
  free_with_alignment(image.data);
  image_record info{};
  read_dds_image_info_data(data, size, "fuzz.dds", &info);
  return 0;
}
