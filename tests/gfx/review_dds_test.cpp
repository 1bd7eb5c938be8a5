// Uncompressed DDS files whose header bit count disagrees with the layout their masks name:
// the pixel block handed on must hold every byte that layout needs, or the file is refused.
#include <gtest/gtest.h>

#include "gfx/dds.h"
#include "gfx/images.h"
#include "gfx_test_support.h"

using namespace gfx_test;

namespace {

// Bytes one pixel of a kept uncompressed layout takes when it is uploaded.
uint32_t layout_bytes(uint32_t format) {
  switch (format) {
    case IMG_A8:
    case IMG_L8: return 1;
    case IMG_RGBA4:
    case IMG_R5G6B5:
    case IMG_RGB5_A1:
    case IMG_LA8: return 2;
    case IMG_RGB8:
    case IMG_BGR8: return 3;
    default: return 4;
  }
}

TEST(ReviewDds, KeptLayoutIsBackedByItsBytes) {
  struct mismatch {
    const char* what;
    uint32_t pf_flags;
    uint32_t bits;
    uint32_t masks[4];
  };
  // Neither flag carries DDPF_RGB, so the header's bit count is not derived from the masks.
  const mismatch cases[] = {
      {"luminance and alpha in 8 bits", 0x20000 | 0x2, 8, {0xFF, 0, 0, 0xFF00}},
      {"alpha flag with RGBA masks in 8 bits", 0x2, 8, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
      {"alpha flag with BGR masks in 16 bits", 0x2, 16, {0xFF0000, 0xFF00, 0xFF, 0}},
  };
  for (const mismatch& c : cases) {
    dds_desc d;
    d.fourcc = nullptr;
    d.pf_flags = c.pf_flags;
    d.width = d.height = 4;
    d.bits = c.bits;
    for (int i = 0; i < 4; ++i) d.masks[i] = c.masks[i];
    const bytes file = make_dds(d, bytes(16 * c.bits / 8, 0x55));
    image_record image{};
    LogWatch log;
    if (load_dds_data(file.data(), file.size(), c.what, 0, 0, 0, 0, &image)) {
      EXPECT_GE(image.sizes[0], 16u * layout_bytes(image.format)) << c.what;
    } else {
      EXPECT_EQ(image.data, nullptr) << c.what;
      EXPECT_TRUE(log.has(c.what)) << c.what << ": " << log.text();
    }
    free_image_data(&image);
  }
  // The same luminance and alpha layout with its true 16-bit count loads as it is.
  dds_desc la;
  la.fourcc = nullptr;
  la.pf_flags = 0x20000 | 0x2;
  la.bits = 16;
  la.masks[0] = 0xFF;
  la.masks[3] = 0xFF00;
  const bytes file = make_dds(la, bytes(32, 0x55));
  image_record image{};
  ASSERT_EQ(load_dds_data(file.data(), file.size(), "la.dds", 0, 0, 0, 0, &image), 1);
  EXPECT_EQ(image.format, IMG_LA8);
  EXPECT_EQ(image.sizes[0], 32u);
  free_image_data(&image);
}

}  // namespace
