// The DDS reader: exact block decoding with hand-made blocks, header checks and level
// selection on hand-made files, refusal of hostile and truncated files, and files written by
// ImageMagick and nvcompress decoded to what ImageMagick itself reads from them.
#include "gfx/dds.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/ov_memory.h"
#include "gfx/images.h"
#include "gfx_test_support.h"

using namespace gfx_test;

namespace {

struct rgba {
  uint8_t r, g, b, a;
  bool operator==(const rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const rgba& p) {
  return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

// A colour block with the same index row on all four rows.
bytes colour_block(uint16_t c0, uint16_t c1, uint8_t row) {
  return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), row, row, row, row};
}

// An interpolated-alpha block whose pixel k uses index k % 8 (or 7 - k % 8 reversed).
bytes alpha_block(uint8_t a0, uint8_t a1, bool reversed = false) {
  uint64_t bits = 0;
  for (int k = 0; k < 16; ++k) bits |= uint64_t(reversed ? 7 - k % 8 : k % 8) << (3 * k);
  bytes b = {a0, a1};
  for (int i = 0; i < 6; ++i) b.push_back(uint8_t(bits >> (8 * i)));
  return b;
}

bytes concat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Row of indices 0, 1, 2, 3 from left to right.
constexpr uint8_t ROW_0123 = 0xE4;
// Red 31 and green 63, colour 0 > colour 1: the four-colour mode.
const bytes RED_GREEN = colour_block(0xF800, 0x07E0, ROW_0123);
// Blue 31 then red 31, colour 0 <= colour 1: DXT1's three colours and transparent black.
const bytes BLUE_RED = colour_block(0x001F, 0xF800, ROW_0123);

// Values worked out in single precision, independently of the code.
const rgba RG_ROW[4] = {{255, 0, 0, 255}, {0, 254, 0, 255}, {170, 84, 0, 255}, {85, 169, 0, 255}};
const uint8_t HIGH_FIRST[8] = {200, 100, 185, 171, 157, 142, 128, 114};  // a0 = 200 > a1 = 100
const uint8_t LOW_FIRST[8] = {100, 200, 120, 140, 160, 180, 0, 255};     // a0 = 100 <= a1 = 200

using decoder = void (*)(const uint8_t*, uint8_t*);

struct block_case {
  const char* name;
  decoder decode;
  bytes block;
  rgba expected[16];
};

std::vector<block_case> block_cases() {
  std::vector<block_case> cases;
  block_case c{"dxt1 four colours", decode_dxt1_block, RED_GREEN, {}};
  for (int k = 0; k < 16; ++k) c.expected[k] = RG_ROW[k % 4];
  cases.push_back(c);

  c = {"dxt1 three colours and transparent black", decode_dxt1_block, BLUE_RED, {}};
  const rgba br[4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}};
  for (int k = 0; k < 16; ++k) c.expected[k] = br[k % 4];
  cases.push_back(c);

  // Explicit alpha: nibbles F, 0, 1, 8 on every row; DXT3 always uses four colours.
  c = {"dxt3", decode_dxt3_block, concat({0x0F, 0x81, 0x0F, 0x81, 0x0F, 0x81, 0x0F, 0x81}, BLUE_RED), {}};
  const uint8_t explicit_alpha[4] = {255, 0, 17, 136};
  const rgba br4[4] = {{0, 0, 255, 0}, {255, 0, 0, 0}, {85, 0, 170, 0}, {170, 0, 85, 0}};
  for (int k = 0; k < 16; ++k) c.expected[k] = {br4[k % 4].r, br4[k % 4].g, br4[k % 4].b, explicit_alpha[k % 4]};
  cases.push_back(c);

  c = {"dxt5 eight alphas", decode_dxt5_block, concat(alpha_block(200, 100), RED_GREEN), {}};
  for (int k = 0; k < 16; ++k) c.expected[k] = {RG_ROW[k % 4].r, RG_ROW[k % 4].g, RG_ROW[k % 4].b, HIGH_FIRST[k % 8]};
  cases.push_back(c);

  c = {"dxt5 six alphas with 0 and 255", decode_dxt5_block, concat(alpha_block(100, 200), RED_GREEN), {}};
  for (int k = 0; k < 16; ++k) c.expected[k] = {RG_ROW[k % 4].r, RG_ROW[k % 4].g, RG_ROW[k % 4].b, LOW_FIRST[k % 8]};
  cases.push_back(c);

  c = {"ati1", decode_ati1_block, alpha_block(200, 100), {}};
  for (int k = 0; k < 16; ++k) {
    const uint8_t v = HIGH_FIRST[k % 8];
    c.expected[k] = {v, v, v, v};
  }
  cases.push_back(c);

  c = {"ati2", decode_ati2_block, concat(alpha_block(200, 100), alpha_block(100, 200, true)), {}};
  for (int k = 0; k < 16; ++k) {
    const uint8_t l = HIGH_FIRST[k % 8];
    c.expected[k] = {l, l, l, LOW_FIRST[7 - k % 8]};
  }
  cases.push_back(c);
  return cases;
}

TEST(DdsBlocks, DecodeToTheExactPixels) {
  for (const block_case& c : block_cases()) {
    uint8_t out[64];
    memset(out, 0xCD, sizeof(out));
    c.decode(c.block.data(), out);
    for (int k = 0; k < 16; ++k) {
      const rgba got{out[4 * k], out[4 * k + 1], out[4 * k + 2], out[4 * k + 3]};
      EXPECT_EQ(got, c.expected[k]) << c.name << ", pixel " << k;
    }
  }
}

TEST(DdsBlocks, FiveAndSixBitExpansion) {
  // Every 5-bit red equals floor(v * 255 / 31); 6-bit greens do too except 63, which gives 254.
  for (int v = 0; v < 64; ++v) {
    uint8_t out[64];
    const uint16_t c0 = uint16_t(((v & 31) << 11) | (v << 5));
    const bytes block = colour_block(c0, 0, 0);  // index 0 everywhere
    decode_dxt1_block(block.data(), out);
    if (v < 32) {
      EXPECT_EQ(out[0], v * 255 / 31) << "red " << v;
    }
    EXPECT_EQ(out[1], v == 63 ? 254 : v * 255 / 63) << "green " << v;
  }
}

// ---- whole files ----

class DdsFile : public ::testing::Test {
 protected:
  void TearDown() override { free_image_data(&image); }

  int load(const bytes& file, int flags, int unpack, int single = 0, int base = 0) {
    free_image_data(&image);
    image = {};
    return load_dds_data(file.data(), file.size(), "test.dds", flags, unpack, single, base, &image);
  }
  rgba pixel(size_t index) const {
    const uint8_t* p = image.data + 4 * index;
    return {p[0], p[1], p[2], p[3]};
  }
  image_record image{};
};

TEST_F(DdsFile, Dxt1KeptCompressedOrUnpacked) {
  // 4x4 with three levels: 4x4, 2x2 and 1x1, each one 8-byte block.
  dds_desc d;
  d.mipmaps = 3;
  const bytes pixels = concat(concat(RED_GREEN, BLUE_RED), RED_GREEN);
  const bytes file = make_dds(d, pixels);

  ASSERT_EQ(load(file, DDS_DECODE_KEEP_S3TC, 0), 1);
  EXPECT_EQ(image.format, IMG_DXT1);
  EXPECT_EQ(image.mipmaps, 3u);
  EXPECT_EQ(image.alpha, 0);
  EXPECT_EQ(bytes(image.data, image.data + 24), pixels);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(image.sizes[i], 8u);
    EXPECT_EQ(image.offsets[i], 8u * i);
  }

  ASSERT_EQ(load(file, DDS_DECODE_KEEP_S3TC, 1), 1);
  EXPECT_EQ(image.format, IMG_RGBA8);
  EXPECT_EQ(image.sizes[0], 64u);
  EXPECT_EQ(image.sizes[1], 16u);
  EXPECT_EQ(image.sizes[2], 4u);
  EXPECT_EQ(image.offsets[1], 64u);
  EXPECT_EQ(image.offsets[2], 80u);
  EXPECT_EQ(pixel(2), RG_ROW[2]);
  // Level 1 (2x2) takes the top-left corner of its block: indices 0 and 1 on both rows.
  EXPECT_EQ(pixel(16 + 1), (rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(16 + 2), (rgba{0, 0, 255, 255}));
  // Without the S3TC flag the same file is decoded too.
  ASSERT_EQ(load(file, 0, 0), 1);
  EXPECT_EQ(image.format, IMG_RGBA8);
  EXPECT_EQ(pixel(3), RG_ROW[3]);
}

TEST_F(DdsFile, AtiFormatsKeptOnlyWithTheirFlags) {
  struct {
    const char* fourcc;
    int flags;
    uint32_t kept_format;  // IMG_RGBA8 when decoded
  } cases[] = {
      {"ATI1", DDS_DECODE_KEEP_LATC, IMG_ATI1}, {"ATI1", DDS_DECODE_KEEP_3DC | DDS_DECODE_KEEP_S3TC, IMG_RGBA8},
      {"ATI2", DDS_DECODE_KEEP_3DC, IMG_ATI2},  {"ATI2", DDS_DECODE_KEEP_LATC, IMG_ATI2},
      {"ATI2", DDS_DECODE_KEEP_S3TC, IMG_RGBA8}, {"DXT3", DDS_DECODE_KEEP_S3TC, IMG_DXT3},
      {"DXT2", DDS_DECODE_KEEP_S3TC, IMG_RGBA8}, {"DXT4", DDS_DECODE_KEEP_S3TC, IMG_RGBA8},
  };
  for (const auto& c : cases) {
    dds_desc d;
    d.fourcc = c.fourcc;
    const size_t block = std::string(c.fourcc) == "ATI1" ? 8 : 16;
    ASSERT_EQ(load(make_dds(d, bytes(block, 0x55)), c.flags, 0), 1) << c.fourcc;
    EXPECT_EQ(image.format, c.kept_format) << c.fourcc << " flags " << c.flags;
  }
}

TEST_F(DdsFile, DecodingNeedsWholeBlocks) {
  struct {
    uint32_t width, height;
    const char* message;
  } cases[] = {
      {6, 8, "Can`t decompressed DDS file test.dds because width is 6 and not a multiple of four."},
      {8, 6, "Can`t decompressed DDS file test.dds because height is 6 and not a multiple of four."},
  };
  for (const auto& c : cases) {
    dds_desc d;
    d.fourcc = "DXT5";
    d.width = c.width;
    d.height = c.height;
    const bytes file = make_dds(d, bytes(4 * 16, 0));
    LogWatch log;
    EXPECT_EQ(load(file, DDS_DECODE_KEEP_S3TC, 1), 0);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_TRUE(log.has(c.message)) << log.text();
    ASSERT_EQ(load(file, DDS_DECODE_KEEP_S3TC, 0), 1);
    EXPECT_EQ(image.format, IMG_DXT5);
    EXPECT_EQ(image.sizes[0], 64u);
  }
}

TEST_F(DdsFile, BaseLevelAndSingleLevel) {
  dds_desc d;
  d.width = d.height = 256;
  d.mipmaps = 9;
  uint64_t total = 0;
  for (uint32_t s = 256; s >= 1; s /= 2) total += ((s + 3) / 4) * ((s + 3) / 4) * 8;
  const bytes file = make_dds(d, bytes(total, 0));

  ASSERT_EQ(load(file, DDS_DECODE_KEEP_S3TC, 0, 0, 1), 1);
  EXPECT_EQ(image.width, 128u);
  EXPECT_EQ(image.height, 128u);
  EXPECT_EQ(image.mipmaps, 8u);
  EXPECT_EQ(image.sizes[0], 32u * 32 * 8);
  EXPECT_EQ(image.sizes[7], 8u);

  ASSERT_EQ(load(file, DDS_DECODE_KEEP_S3TC, 0, 1, 1), 1);
  EXPECT_EQ(image.mipmaps, 1u);
  EXPECT_EQ(image.width, 128u);
  EXPECT_EQ(image.sizes[0], 32u * 32 * 8);
  EXPECT_EQ(image.sizes[1], 0u);

  // Base level 5 of a 16x16 file with 3 levels starts at its last level, 4x4.
  d.width = d.height = 16;
  d.mipmaps = 3;
  ASSERT_EQ(load(make_dds(d, bytes((16 + 4 + 1) * 8, 0)), 0, 1, 0, 5), 1);
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.mipmaps, 1u);
  EXPECT_EQ(image.sizes[0], 64u);
}

TEST_F(DdsFile, UncompressedLayouts) {
  // 24-bit BGR: bytes blue, green, red.
  dds_desc d;
  d.fourcc = nullptr;
  d.width = 2;
  d.height = 1;
  d.bits = 24;
  d.masks[0] = 0xFF0000;
  d.masks[1] = 0xFF00;
  d.masks[2] = 0xFF;
  const bytes bgr = make_dds(d, {10, 20, 30, 40, 50, 60});
  ASSERT_EQ(load(bgr, 0, 0), 1);
  EXPECT_EQ(image.format, IMG_BGR8);
  EXPECT_EQ(image.sizes[0], 6u);
  ASSERT_EQ(load(bgr, 0, 1), 1);
  EXPECT_EQ(image.format, IMG_RGBA8);
  EXPECT_EQ(pixel(0), (rgba{30, 20, 10, 255}));
  EXPECT_EQ(pixel(1), (rgba{60, 50, 40, 255}));

  // 1:5:5:5 is not a direct layout: converted by its masks, 31 scaling to 255.
  d.bits = 16;
  d.masks[0] = 0x7C00;
  d.masks[1] = 0x03E0;
  d.masks[2] = 0x001F;
  d.masks[3] = 0;
  ASSERT_EQ(load(make_dds(d, {0x1F, 0x7C, 0xE0, 0x03}), 0, 0), 1);
  EXPECT_EQ(image.format, IMG_RGBA8);
  EXPECT_EQ(pixel(0), (rgba{255, 0, 255, 255}));
  EXPECT_EQ(pixel(1), (rgba{0, 255, 0, 255}));

  // Luminance copies its mask into green and blue: L8 kept, or unpacked to grey.
  dds_desc l;
  l.fourcc = nullptr;
  l.pf_flags = 0x20000;
  l.width = 2;
  l.height = 1;
  l.bits = 8;
  l.masks[0] = 0xFF;
  const bytes lum = make_dds(l, {7, 200});
  ASSERT_EQ(load(lum, 0, 0), 1);
  EXPECT_EQ(image.format, IMG_L8);
  ASSERT_EQ(load(lum, 0, 1), 1);
  EXPECT_EQ(pixel(1), (rgba{200, 200, 200, 255}));
}

// Layouts that go through their channel masks: each pixel is read by the file's own bit count
// (X8R8G8B8 is 32 bits with 24 bits of masks), and a channel without a mask reads as 0.
TEST_F(DdsFile, MaskedLayoutsConvertByTheirRealPixelSize) {
  struct layout {
    const char* what;
    uint32_t bits;
    uint32_t masks[4];
    uint8_t bytes_per_pixel;
  };
  const layout layouts[] = {
      {"X8R8G8B8", 32, {0xFF0000, 0xFF00, 0xFF, 0}, 4},
      {"X8B8G8R8", 32, {0xFF, 0xFF00, 0xFF0000, 0}, 4},
      {"R8G8 normal map", 16, {0xFF, 0xFF00, 0, 0}, 2},
      {"G8 alone", 8, {0, 0xFF, 0, 0}, 1},
  };
  for (const layout& l : layouts) {
    dds_desc d;
    d.fourcc = nullptr;
    d.width = d.height = 8;
    d.bits = l.bits;
    for (int i = 0; i < 4; ++i) d.masks[i] = l.masks[i];
    // Pixel k holds the bytes k, k + 64, k + 128, 255 (as many as the pixel has).
    bytes pixels;
    for (int k = 0; k < 64; ++k)
      for (int b = 0; b < l.bytes_per_pixel; ++b) pixels.push_back(b == 3 ? 255 : uint8_t(k + 64 * b));
    ASSERT_EQ(load(make_dds(d, pixels), 0, 0), 1) << l.what;
    EXPECT_EQ(image.format, IMG_RGBA8) << l.what;
    ASSERT_EQ(image.sizes[0], 64u * 4) << l.what;
    for (int k = 0; k < 64; ++k) {
      uint32_t p = 0;
      for (int b = 0; b < l.bytes_per_pixel; ++b) p |= uint32_t(pixels[k * l.bytes_per_pixel + b]) << (8 * b);
      auto channel = [p](uint32_t mask) { return mask ? uint8_t((p & mask) / (mask & -mask)) : uint8_t(0); };
      const rgba expected{channel(l.masks[0]), channel(l.masks[1]), channel(l.masks[2]), 255};
      ASSERT_EQ(pixel(k), expected) << l.what << " pixel " << k;
    }
  }
}

// The slices of a volume's level lie together before the next level: a volume with mipmaps
// is refused, one without reads its first slice.
TEST_F(DdsFile, VolumeTexturesWithMipmapsAreRefused) {
  auto volume = [](uint32_t mipmaps, const bytes& pixels) {
    dds_desc d;
    d.mipmaps = mipmaps;
    d.caps2 = 0x200000;
    bytes file = make_dds(d, pixels);
    put_u32(file, 8, 0x1007 | 0x800000 | (mipmaps > 1 ? 0x20000 : 0));  // DDSD_DEPTH
    put_u32(file, 24, 4);                                                // depth
    return file;
  };
  LogWatch log;
  EXPECT_EQ(load(volume(2, bytes(5 * 8, 0)), 0, 1), 0);
  EXPECT_EQ(image.data, nullptr);
  EXPECT_TRUE(log.has("is a volume texture of depth 4 with 2 mipmaps")) << log.text();
  ASSERT_EQ(load(volume(1, concat(RED_GREEN, bytes(3 * 8, 0xFF))), 0, 1), 1);
  EXPECT_EQ(pixel(0), RG_ROW[0]);
  EXPECT_EQ(image.sizes[0], 64u);
}

TEST_F(DdsFile, CubeMapReadsItsFirstFace) {
  dds_desc d;
  d.caps2 = 0x200 | 0xFC00;
  ASSERT_EQ(load(make_dds(d, concat(RED_GREEN, bytes(5 * 8, 0xFF))), 0, 1), 1);
  EXPECT_EQ(pixel(0), RG_ROW[0]);
  EXPECT_EQ(image.sizes[0], 64u);
}

// Every refused file logs and leaves no pixel block.
TEST_F(DdsFile, RefusesBrokenAndHostileHeaders) {
  struct refusal {
    const char* what;
    dds_desc desc;
    size_t pixel_bytes;
    const char* message;
  };
  auto masked = [](uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    dds_desc d;
    d.fourcc = nullptr;
    d.bits = bits;
    d.masks[0] = r;
    d.masks[1] = g;
    d.masks[2] = b;
    d.masks[3] = a;
    return d;
  };
  dds_desc both;
  both.pf_flags = 0x4 | 0x40;
  dds_desc wrong_size;
  wrong_size.header_size = 100;
  dds_desc huge;
  huge.width = 0xFFFFFFFCu;
  huge.height = 0xFFFFFFFCu;
  dds_desc too_wide;
  too_wide.width = DDS_MAX_DIMENSION + 4;
  dds_desc zero_width;
  zero_width.width = 0;
  dds_desc deep;
  deep.mipmaps = 17;
  dds_desc cube_without_face;
  cube_without_face.caps2 = 0x200;
  dds_desc alpha_only = masked(12, 0, 0, 0, 0xFFF);
  alpha_only.pf_flags = 0x2;  // DDPF_ALPHA: the bit count is taken as written
  dds_desc unknown;
  unknown.fourcc = "BC7X";
  dds_desc alpha_past_pixel = masked(8, 0, 0, 0, 0xFF00);
  alpha_past_pixel.pf_flags = 0x2;
  const refusal cases[] = {
      {"fourcc and rgb", both, 8, "must set either DDPF_FORCC or DDPF_RGB as pixel format flags."},
      {"header size", wrong_size, 8, "Size of header is 100 bytes, but must be 124 bytes"},
      {"size overflow", huge, 8, "is outside 1 to 16384 pixels a side."},
      {"too wide", too_wide, 8, "is outside 1 to 16384 pixels a side."},
      {"zero width", zero_width, 8, "is outside 1 to 16384 pixels a side."},
      {"too many levels", deep, 17 * 8, "It has 17 mipmaps"},
      {"cube without face", cube_without_face, 8, "At least one cube map face must be set"},
      {"unknown fourcc", unknown, 16, "'BC7X', which is not supported."},
      {"six mask bits", masked(8, 0x30, 0x0C, 0x03, 0), 16, "Its channel masks hold 6 bits, fewer than the 8"},
      {"mask past the pixel", alpha_past_pixel, 16, "do not fit its 8-bit pixels"},
      {"odd bit count", alpha_only, 32, "Its pixels have 12 bits; 8, 16, 24 or 32 can be read."},
      {"data one byte short", dds_desc{}, 7, "announces 8 bytes of pixel data, but only 7 are there."},
  };
  for (const refusal& c : cases) {
    LogWatch log;
    EXPECT_EQ(load(make_dds(c.desc, bytes(c.pixel_bytes, 0)), 0, 0), 0) << c.what;
    EXPECT_EQ(image.data, nullptr) << c.what;
    EXPECT_TRUE(log.has(c.message)) << c.what << ": " << log.text();
  }
}

TEST_F(DdsFile, EveryTruncationIsRefused) {
  dds_desc d;
  d.width = d.height = 8;
  d.mipmaps = 4;
  d.fourcc = "DXT5";
  const bytes file = make_dds(d, bytes((4 + 1 + 1 + 1) * 16, 0x3C));
  for (size_t length = 0; length < file.size(); ++length) {
    for (int unpack = 0; unpack < 2; ++unpack) {
      const bytes cut(file.begin(), file.begin() + length);
      EXPECT_EQ(load(cut, DDS_DECODE_KEEP_S3TC, unpack), 0) << length;
      EXPECT_EQ(image.data, nullptr);
    }
  }
  EXPECT_EQ(load(file, DDS_DECODE_KEEP_S3TC, 1), 1);
}

TEST(DdsNumbers, HalfFloatsAreExact) {
  for (uint32_t bits = 0; bits < 65536; ++bits) {
    const float got = half_bits_to_float(uint16_t(bits));
    const uint32_t mantissa = bits & 0x3FF;
    if ((bits & 0x7C00) == 0x7C00 && mantissa) {  // NaN: payload kept, sign kept
      EXPECT_EQ(std::bit_cast<uint32_t>(got), ((bits & 0x8000) << 16) | 0x7F800000u | (mantissa << 13)) << bits;
      continue;
    }
    // The half's value written out: subnormals are m * 2^-24, normals (1024 + m) * 2^(e - 25).
    const uint32_t exponent = (bits >> 10) & 0x1F;
    float expected = exponent == 0x1F ? INFINITY
                     : exponent == 0  ? std::ldexp(float(mantissa), -24)
                                      : std::ldexp(float(1024 + mantissa), int(exponent) - 25);
    if (bits & 0x8000) expected = -expected;
    ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected)) << bits;
  }
}

TEST(DdsNumbers, PackedNormals) {
  // Unnormalised expectations; a + b >= 127 folds both by XOR 127.
  struct {
    uint16_t bits;
    float x, y, z;
  } cases[] = {
      {0, 0, 0, 1},
      {0x2000, 0, 0, -1},
      {126, 0, 126, 0},
      {63 << 7 | 63, 63, 63, 0},
      {63 << 7 | 64, 64, 63, -1},
      {0x8000 | 0x4000 | 10 << 7 | 20, -10, -20, 96},
  };
  for (const auto& c : cases) {
    float x, y, z;
    unpack_normal16(c.bits, &x, &y, &z);
    const float length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    EXPECT_NEAR(x, c.x / length, 1e-6f) << c.bits;
    EXPECT_NEAR(y, c.y / length, 1e-6f) << c.bits;
    EXPECT_NEAR(z, c.z / length, 1e-6f) << c.bits;
  }
}

// ---- files written by other tools ----

class DdsFromTools : public DdsFile {
 protected:
  static void SetUpTestSuite() {
    dir = new std::string(orvane_test::make_scratch_dir("dds_tools"));
    const std::string d = *dir;
    // A picture with colour detail and a varying alpha, and an opaque one.
    run(std::string(CONVERT) + " -size 64x64 -seed 7 plasma:red-blue -blur 0x1 '" + d + "/opaque.png'");
    run(std::string(CONVERT) + " '" + d + "/opaque.png' \\( -size 64x64 gradient:white-black \\) -alpha off " +
        "-compose CopyOpacity -composite '" + d + "/alpha.png'");
    run(std::string(CONVERT) + " '" + d + "/opaque.png' -define dds:compression=dxt1 -define dds:mipmaps=3 '" +
        d + "/im1.dds'");
    run(std::string(CONVERT) + " '" + d + "/alpha.png' -define dds:compression=dxt5 -define dds:mipmaps=3 '" +
        d + "/im5.dds'");
    for (const char* bc : {"bc1", "bc2", "bc3", "bc4", "bc5"})
      run("nvcompress -" + std::string(bc) + " '" + d + "/alpha.png' '" + d + "/nv_" + bc + ".dds' >/dev/null 2>&1");
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  // ImageMagick's own reading of a DDS file, RGBA bytes of the first level.
  static bytes imagemagick_rgba(const std::string& dds) {
    const std::string out = dds + ".rgba";
    run(std::string(CONVERT) + " '" + dds + "[0]' -depth 8 'rgba:" + out + "'");
    return read_bytes(out);
  }
  static std::string* dir;
};
std::string* DdsFromTools::dir = nullptr;

TEST_F(DdsFromTools, DecodesLikeImageMagick) {
  struct {
    const char* file;
    uint32_t kept_format;
    uint32_t mipmaps;
  } cases[] = {
      {"im1.dds", IMG_DXT1, 4}, {"im5.dds", IMG_DXT5, 4}, {"nv_bc1.dds", IMG_DXT1, 7},
      {"nv_bc2.dds", IMG_DXT3, 7}, {"nv_bc3.dds", IMG_DXT5, 7},
  };
  for (const auto& c : cases) {
    const std::string path = *dir + "/" + c.file;
    const bytes file = read_bytes(path);
    ASSERT_EQ(load(file, DDS_DECODE_KEEP_S3TC, 0), 1) << c.file;
    EXPECT_EQ(image.format, c.kept_format) << c.file;
    EXPECT_EQ(image.mipmaps, c.mipmaps) << c.file;
    EXPECT_EQ(bytes(image.data, image.data + image.sizes[0]), bytes(file.begin() + 128, file.begin() + 128 + image.sizes[0]));

    ASSERT_EQ(load(file, 0, 1), 1) << c.file;
    ASSERT_EQ(image.width, 64u);
    const bytes theirs = imagemagick_rgba(path);
    ASSERT_EQ(theirs.size(), size_t(image.sizes[0])) << c.file;
    // ImageMagick expands and interpolates in integers; the two may differ by rounding only.
    int worst = 0;
    for (size_t i = 0; i < theirs.size(); ++i) worst = std::max(worst, std::abs(int(theirs[i]) - int(image.data[i])));
    EXPECT_LE(worst, 2) << c.file;
  }
}

TEST_F(DdsFromTools, AtiFilesFollowTheirSource) {
  // ImageMagick cannot read ATI1 and ATI2, so compare with the picture nvcompress was given:
  // nvcompress puts alpha into ATI1, red and green into ATI2 (luminance and alpha); both lossy.
  const bytes source = imagemagick_rgba(*dir + "/alpha.png");
  struct {
    const char* file;
    uint32_t format;
  } cases[] = {{"nv_bc4.dds", IMG_ATI1}, {"nv_bc5.dds", IMG_ATI2}};
  for (const auto& c : cases) {
    const bytes file = read_bytes(*dir + "/" + c.file);
    ASSERT_EQ(load(file, DDS_DECODE_KEEP_LATC, 0), 1);
    EXPECT_EQ(image.format, c.format);
    ASSERT_EQ(load(file, 0, 0), 1);
    ASSERT_EQ(image.sizes[0], source.size());
    int worst = 0;
    for (size_t p = 0; p < source.size() / 4; ++p) {
      const uint8_t* ours = image.data + 4 * p;
      const int luminance_source = c.format == IMG_ATI1 ? source[4 * p + 3] : source[4 * p];
      const int alpha_source = c.format == IMG_ATI1 ? source[4 * p + 3] : source[4 * p + 1];
      worst = std::max(worst, std::abs(int(ours[0]) - luminance_source));
      EXPECT_EQ(ours[1], ours[0]);
      EXPECT_EQ(ours[2], ours[0]);
      worst = std::max(worst, std::abs(int(ours[3]) - alpha_source));
    }
    EXPECT_LE(worst, 12) << c.file;
  }
}

}  // namespace

// Uncompressed DDS files whose header bit count disagrees with the layout their masks name:
// the pixel block handed on must hold every byte that layout needs, or the file is refused.
namespace {

TEST(DdsLayouts, KeptLayoutIsBackedByItsBytes) {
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
      EXPECT_GE(image.sizes[0], 16u * dds_kept_layout_bytes(image.format)) << c.what;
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
