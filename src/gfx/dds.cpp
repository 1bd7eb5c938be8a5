// The DDS reader. Reads only through the bounds-checked byte reader, and checks that the
// file backs every byte it announces before allocating the pixel block.
#include "gfx/dds.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/ov_memory.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"

// Turns DDS data in memory into an image_record holding one or more mipmap levels. The loader
// first reads and normalises the header, then picks a target format, and from there follows one of
// three paths: copying the pixel bytes as they are, decoding compressed blocks to RGBA, or
// converting plain pixels through their channel masks. The level size functions drive everything
// else: how much to skip, how much the file must hold, how much to allocate and where a level
// starts in the output. They rely on the corrections the header reader makes, so it has to run
// first. The info functions stop after format detection and deliver no pixels. Two unpackers for
// half floats and packed normals stand apart from that path.
static_assert(std::endian::native == std::endian::little, "the block decoders write RGBA as little-endian words");

namespace {

// The DDSD bits tell which header fields the file claims to have filled in. The first four are
// required by read_dds_header; the depth bit decides whether m_depth is believed or replaced by 1.
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_DEPTH = 0x800000;

// These bits choose how a pixel is described: by a four-character code, by colour masks, by a
// luminance mask or by an alpha mask alone. read_dds_header refuses a file that sets none of them,
// or both FOURCC and RGB.
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;

constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;

constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
// Six bits, 10 to 15, one for each cube face. They are tested together, so a cube map passes with
// a single face set.
constexpr uint32_t DDSCAPS2_CUBEMAP_FACES = 0xFC00;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// Packs the first character into the lowest byte, the same value a little-endian 32-bit read of
// those four file bytes gives: "DXT1" becomes 0x31545844. The array type takes four characters
// plus the terminator, so a literal of another length does not compile. Going through uint8_t
// keeps a character above 127 from spreading its sign over the higher bytes.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

constexpr uint32_t FOURCC_DXT1 = fourcc("DXT1");
constexpr uint32_t FOURCC_DXT2 = fourcc("DXT2");
constexpr uint32_t FOURCC_DXT3 = fourcc("DXT3");
constexpr uint32_t FOURCC_DXT4 = fourcc("DXT4");
constexpr uint32_t FOURCC_DXT5 = fourcc("DXT5");
constexpr uint32_t FOURCC_ATI1 = fourcc("ATI1");
constexpr uint32_t FOURCC_ATI2 = fourcc("ATI2");

// Gives 0 when the FOURCC flag is clear, whatever the code field holds, so leftover bytes there
// cannot turn an uncompressed file into a compressed one. Callers use 0 to mean uncompressed.
uint32_t header_fourcc(const dds_header& header) {
  return (header.m_pixel_format.m_flags & DDPF_FOURCC) ? header.m_pixel_format.m_fourcc : 0;
}

bool is_known_fourcc(uint32_t code) {
  return code == FOURCC_DXT1 || code == FOURCC_DXT2 || code == FOURCC_DXT3 || code == FOURCC_DXT4 ||
         code == FOURCC_DXT5 || code == FOURCC_ATI1 || code == FOURCC_ATI2;
}

// Bytes of one compressed block, 0 for uncompressed layouts.
uint32_t block_bytes(uint32_t code) {
  if (code == FOURCC_DXT1 || code == FOURCC_ATI1) return 8;
  if (is_known_fourcc(code)) return 16;
  return 0;
}

// Joined with OR, so bits shared by several channels count once. A luminance file whose red mask
// 0xFF was copied to green and blue still has 8 mask bits, not 24.
uint32_t all_masks(const dds_pixel_format& pf) {
  return pf.m_red_mask | pf.m_green_mask | pf.m_blue_mask | pf.m_alpha_mask;
}

// ---- block decoding ----
// The expansions and interpolations are single-precision products truncated to bytes; these
// exact constants give the documented results (a 6-bit 63 becomes 254, a 5-bit 31 255).

constexpr float FIVE_BIT_SCALE = 8.225806f;  // 255 / 31
constexpr float SIX_BIT_SCALE = 4.047619f;   // 255 / 63

// Red ends up in the lowest byte, which is the first byte in memory on a little-endian machine.
// The floats must lie within 0 to 255, because converting a value outside the byte range is
// undefined; the palette code keeps to that by mixing with weights that add up to one.
inline uint32_t pack_rgba(float r, float g, float b, uint32_t a) {
  return static_cast<uint32_t>(static_cast<uint8_t>(r)) | static_cast<uint32_t>(static_cast<uint8_t>(g)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 | a << 24;
}

// The four colours of a colour block as RGBA words; alpha is 255 except DXT1's transparent
// index 3. DXT3 and DXT5 overwrite alpha afterwards.
inline void colour_palette(const uint8_t* block, bool dxt1, uint32_t palette[4]) {
  // Both end colours are 16-bit little-endian words with 5 bits of red on top, 6 of green and 5 of
  // blue. Their numeric order matters as well as their colours, since it selects the palette mode
  // below.
  const uint16_t c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
  const uint16_t c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
  const float r0 = static_cast<float>((c0 >> 11) & 31) * FIVE_BIT_SCALE;
  const float g0 = static_cast<float>((c0 >> 5) & 63) * SIX_BIT_SCALE;
  const float b0 = static_cast<float>(c0 & 31) * FIVE_BIT_SCALE;
  const float r1 = static_cast<float>((c1 >> 11) & 31) * FIVE_BIT_SCALE;
  const float g1 = static_cast<float>((c1 >> 5) & 63) * SIX_BIT_SCALE;
  const float b1 = static_cast<float>(c1 & 31) * FIVE_BIT_SCALE;
  palette[0] = pack_rgba(r0, g0, b0, 255);
  palette[1] = pack_rgba(r1, g1, b1, 255);
  // In DXT1 the order of the two words is a mode switch. With c0 = 0x001F and c1 = 0xF800, c0 is
  // the smaller, so index 2 is the midpoint (127, 0, 127) and index 3 is transparent black.
  // Swapped, the block has four opaque colours and index 2 is (170, 0, 85). DXT3 and DXT5 pass
  // false here, so they get four colours in either order.
  if (dxt1 && c0 <= c1) {
    palette[2] = pack_rgba((r0 + r1) * 0.5f, (g0 + g1) * 0.5f, (b0 + b1) * 0.5f, 255);
    palette[3] = 0;
  } else {
    palette[2] = pack_rgba((2.0f * r0 + r1) / 3.0f, (2.0f * g0 + g1) / 3.0f, (2.0f * b0 + b1) / 3.0f, 255);
    palette[3] = pack_rgba((r0 + 2.0f * r1) / 3.0f, (g0 + 2.0f * g1) / 3.0f, (b0 + 2.0f * b1) / 3.0f, 255);
  }
}

// Builds the eight values a 3-bit index can select. When a0 > a1, six values are spread between
// the ends: 255 and 0 give 218 for index 2 down to 36 for index 7. Otherwise there are four steps
// plus fixed 0 and 255: ends 0 and 100 give 20, 40, 60, 80, 0, 255. Equal ends take the second
// form.
inline void alpha_palette(const uint8_t* block, uint8_t values[8]) {
  const uint8_t a0 = block[0];
  const uint8_t a1 = block[1];
  const float f0 = a0;
  const float f1 = a1;
  values[0] = a0;
  values[1] = a1;
  if (a0 > a1) {
    constexpr float seventh = 1.0f / 7.0f;
    for (int i = 0; i < 6; ++i)
      values[2 + i] = static_cast<uint8_t>((static_cast<float>(6 - i) * seventh) * f0 +
                                           (static_cast<float>(i + 1) * seventh) * f1);
  } else {
    values[2] = static_cast<uint8_t>(0.8f * f0 + 0.2f * f1);
    values[3] = static_cast<uint8_t>(0.6f * f0 + 0.4f * f1);
    values[4] = static_cast<uint8_t>(0.4f * f0 + 0.6f * f1);
    values[5] = static_cast<uint8_t>(0.2f * f0 + 0.8f * f1);
    values[6] = 0;
    values[7] = 255;
  }
}

// Gathers the six bytes after the two end values into 48 bits, lowest byte first: sixteen 3-bit
// indices with the top left pixel in the lowest bits. Some indices straddle a byte boundary, which
// is why they are joined before being taken apart.
inline uint64_t alpha_indices(const uint8_t* block) {
  uint64_t bits = 0;
  for (int k = 0; k < 6; ++k) bits |= static_cast<uint64_t>(block[2 + k]) << (8 * k);
  return bits;
}

// The decoders write 4 rows of 16 bytes, `stride` bytes apart, so whole blocks land straight
// in the output image.
inline void colour_block_to(const uint8_t* block, bool dxt1, uint8_t* out, size_t stride) {
  uint32_t palette[4];
  colour_palette(block, dxt1, palette);
  for (int y = 0; y < 4; ++y) {
    // One byte holds a row of four 2-bit indices, leftmost pixel in the lowest bits. The byte 0xE4
    // is 11 10 01 00 in binary, so its pixels take palette entries 0, 1, 2 and 3 from left to
    // right.
    const uint8_t row = block[4 + y];
    uint32_t px[4];
    for (int x = 0; x < 4; ++x) px[x] = palette[(row >> (2 * x)) & 3];
    memcpy(out + y * stride, px, 16);
  }
}

// Writes only the alpha bytes, or all four bytes as (v, v, v, v) when `grey` is set.
inline void interpolated_block_to(const uint8_t* block, bool grey, uint8_t* out, size_t stride) {
  uint8_t values[8];
  alpha_palette(block, values);
  // The index bits run on across rows without padding, so the shift by 3 after each pixel carries
  // over from one row to the next. Restarting it per row would repeat the first row's indices.
  uint64_t bits = alpha_indices(block);
  for (int y = 0; y < 4; ++y) {
    uint8_t* dest = out + y * stride;
    for (int x = 0; x < 4; ++x, bits >>= 3) {
      const uint8_t v = values[bits & 7];
      if (grey) {
        dest[4 * x] = v;
        dest[4 * x + 1] = v;
        dest[4 * x + 2] = v;
      }
      dest[4 * x + 3] = v;
    }
  }
}

// A row is a 16-bit little-endian word with 4 bits of alpha per pixel, leftmost lowest.
// Multiplying by 17 stretches 0 to 15 exactly over 0 to 255: 8 becomes 136 and 15 becomes 255. The
// colour bytes are left alone.
inline void explicit_alpha_to(const uint8_t* block, uint8_t* out, size_t stride) {
  for (int y = 0; y < 4; ++y) {
    const unsigned row = static_cast<unsigned>(block[2 * y] | block[2 * y + 1] << 8);
    uint8_t* dest = out + y * stride;
    for (int x = 0; x < 4; ++x) dest[4 * x + 3] = static_cast<uint8_t>(((row >> (4 * x)) & 15) * 17);
  }
}

// Colour first, then the alpha block writes over the alpha bytes.
inline void dxt1_to(const uint8_t* b, uint8_t* out, size_t stride) { colour_block_to(b, true, out, stride); }
// The alpha half comes first in the 16-byte block and the colour half at byte 8. The colour
// decoder writes whole pixels with alpha 255, so running it second would wipe out the explicit
// alpha.
inline void dxt3_to(const uint8_t* b, uint8_t* out, size_t stride) {
  colour_block_to(b + 8, false, out, stride);
  explicit_alpha_to(b, out, stride);
}
inline void dxt5_to(const uint8_t* b, uint8_t* out, size_t stride) {
  colour_block_to(b + 8, false, out, stride);
  interpolated_block_to(b, false, out, stride);
}
inline void ati1_to(const uint8_t* b, uint8_t* out, size_t stride) { interpolated_block_to(b, true, out, stride); }
// The first 8 bytes fill all four channels with one value, then the second 8 bytes replace the
// alpha. A pixel therefore comes out as (first, first, first, second), and exchanging the calls
// would lose the second channel.
inline void ati2_to(const uint8_t* b, uint8_t* out, size_t stride) {
  interpolated_block_to(b, true, out, stride);
  interpolated_block_to(b + 8, false, out, stride);
}

using block_decoder = void (*)(const uint8_t*, uint8_t*, size_t);

// DXT2 shares the DXT3 decoder and DXT4 the DXT5 one; the premultiplied colours are passed on
// without being divided by alpha. Anything not listed falls through to ATI2, so a code must have
// passed detect_dds_format before it gets here.
block_decoder decoder_for(uint32_t code) {
  if (code == FOURCC_DXT1) return dxt1_to;
  if (code == FOURCC_DXT2 || code == FOURCC_DXT3) return dxt3_to;
  if (code == FOURCC_DXT4 || code == FOURCC_DXT5) return dxt5_to;
  if (code == FOURCC_ATI1) return ati1_to;
  return ati2_to;
}

// ---- header ----

void log_invalid(const char* name, const char* what) { LOG_ERROR("File '%s' is invalid. %s", name, what); }

// Adds up the levels larger than `start` in the file's own layout, which is how far the reader
// must move past the header to reach the first wanted level. With start 0 the sum is 0.
uint64_t skipped_source_bytes(const dds_header& header, uint32_t start) {
  uint64_t total = 0;
  for (uint32_t i = 0; i < start; ++i) total += dds_level_size(header, i, 0, 0);
  return total;
}

// Refuses, with a log line, a file shorter than the header plus `needed` pixel bytes.
bool file_holds(size_t file_size, uint64_t needed, const char* name) {
  // Comparing before subtracting keeps a file shorter than the header from wrapping the unsigned
  // result into a huge number of available bytes.
  const uint64_t available = file_size > DDS_FILE_HEADER_BYTES ? file_size - DDS_FILE_HEADER_BYTES : 0;
  if (needed <= available) return true;
  LOG_ERROR("File '%s' is invalid. Its header announces %llu bytes of pixel data, but only %llu are there.",
            name, static_cast<unsigned long long>(needed), static_cast<unsigned long long>(available));
  return false;
}

// A mask conversion needs at least one byte of mask bits, all inside the pixel. A colour
// mask of 0 is allowed (a two-channel normal map has no blue): that channel reads as 0.
bool masks_convertible(const dds_pixel_format& pf, const char* name) {
  const int bits = std::popcount(all_masks(pf));
  if (bits < 8) {
    LOG_ERROR("File '%s' is invalid. Its channel masks hold %d bits, fewer than the 8 of one byte.", name, bits);
    return false;
  }
  // Catches a mask reaching beyond the pixel: 0xFF0000 in a 16-bit pixel leaves 0xFF after the
  // shift. At 32 bits no mask can reach outside, and shifting a 32-bit value by 32 would be
  // undefined, so that width skips the test.
  if (pf.m_bit_count < 32 && (all_masks(pf) >> pf.m_bit_count) != 0) {
    LOG_ERROR("File '%s' is invalid. Its channel masks do not fit its %u-bit pixels.", name, pf.m_bit_count);
    return false;
  }
  return true;
}

// Clears the pointer after freeing, so a caller that looks at the record after a failure finds
// null instead of freed memory.
void free_partial(image_record* image) {
  free_with_alignment(image->data);
  image->data = nullptr;
}

// Decodes the wanted levels one after the other into a single RGBA block. On success image->data
// belongs to the caller's record and its format and level table are set; on failure data is null
// and 0 is returned. The reader must stand right behind the header.
int decompress_dds(byte_reader& reader, const dds_header& header, uint32_t code, int single, uint32_t start,
                   image_record* image, const char* name) {
  if (header.m_height % 4 != 0) {
    LOG_ERROR("Can`t decompressed DDS file %s because height is %d and not a multiple of four.", name,
              static_cast<int>(header.m_height));
    return 0;
  }
  if (header.m_width % 4 != 0) {
    LOG_ERROR("Can`t decompressed DDS file %s because width is %d and not a multiple of four.", name,
              static_cast<int>(header.m_width));
    return 0;
  }
  // The file check uses compressed sizes and the allocation uses decoded ones. An 8 x 8 DXT1 image
  // with 4 levels needs 32 + 8 + 8 + 8 = 56 bytes in the file but (64 + 16 + 4 + 1) * 4 = 340 in
  // memory. Checking first means a short file is refused before any memory is taken.
  const uint64_t skip = skipped_source_bytes(header, start);
  const uint64_t source = dds_levels_size(header, 0, single, start);
  if (!file_holds(reader.size, skip + source, name)) return 0;
  const uint64_t size = dds_levels_size(header, 1, single, start);
  image->data = static_cast<uint8_t*>(alloc_with_alignment(size, 16));
  if (!image->data) {
    LOG_ERROR("File '%s' needs %llu bytes of pixels, which cannot be allocated.", name,
              static_cast<unsigned long long>(size));
    return 0;
  }
  reader_skip(reader, skip);

  const block_decoder decode = decoder_for(code);
  const uint32_t bytes = block_bytes(code);
  const uint32_t levels = single ? 1 : header.m_mipmap_count - start;
  // A side that shifts down to nothing counts as 1, as in dds_level_size. Both must round alike,
  // or the write position would drift away from the size that was allocated.
  uint32_t w = header.m_width >> start ? header.m_width >> start : 1;
  uint32_t h = header.m_height >> start ? header.m_height >> start : 1;
  uint64_t index = 0;  // pixels written
  for (uint32_t level = 0; level < levels; ++level) {
    ORVANE_ASSERT(index * 4 <= size);
    uint8_t* base = image->data + index * 4;
    const size_t stride = static_cast<size_t>(w) * 4;
    // Only the full-size image must be a multiple of four. Smaller levels may be 2 or 1 pixels
    // wide, and rounding up still gives them the one block the file stores for them.
    for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
      for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
        const uint8_t* block = reader_take(reader, bytes);
        if (!block) {  // cannot happen after file_holds; kept so a slip never reads past the end
          free_partial(image);
          LOG_ERROR("File '%s' ends inside its pixel data.", name);
          return 0;
        }
        // Pixel offset of the block's top left corner: 4 * by full rows of w pixels, plus 4 * bx
        // pixels along the row, times 4 bytes. In a level 8 wide, block (1, 1) starts at pixel 36,
        // byte 144.
        uint8_t* dest = base + (static_cast<size_t>(by) * 4 * w + bx * 4) * 4;
        const uint32_t cw = w - 4 * bx < 4 ? w - 4 * bx : 4;
        const uint32_t ch = h - 4 * by < 4 ? h - 4 * by : 4;
        // A decoder writes four rows of 16 bytes regardless of the level's size. In a 2 x 2 level
        // that would spill into the next level or past the allocation, so such a block is decoded
        // into a 4 x 4 buffer and just its visible part, cw by ch pixels, is copied.
        if (cw == 4 && ch == 4) {
          decode(block, dest, stride);
        } else {
          uint8_t pixels[64] = {};
          decode(block, pixels, 16);
          for (uint32_t y = 0; y < ch; ++y) memcpy(dest + y * stride, pixels + y * 16, cw * 4);
        }
      }
    }
    index += static_cast<uint64_t>(w) * h;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  ORVANE_ASSERT(index * 4 == size);
  image->format = IMG_RGBA8;
  fill_dds_level_table(header, 1, 0, single, start, image);
  return 1;
}

}  // namespace

// Bytes per pixel of a format kept as it is in the file. Compressed formats also land in the
// default of 4, which has no effect because the loader looks at this result just for uncompressed
// files.
uint32_t dds_kept_layout_bytes(uint32_t format) {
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

int is_dds_data(const void* bytes, size_t size) { return bytes && size >= 4 && memcmp(bytes, "DDS ", 4) == 0; }

// Reads the magic and header, checks them and repairs fields that later code depends on. After a
// return of 1 the mipmap count and depth are at least 1, both sides are within limits, an
// uncompressed pixel is 1 to 4 whole bytes, and the reader stands on the first byte after the
// header. After 0 the header may be partly filled and must not be used.
int read_dds_header(byte_reader& reader, const char* name, dds_header* header) {
  memset(header, 0, sizeof(*header));
  const uint8_t* magic = reader_take(reader, 4);
  if (!magic || memcmp(magic, "DDS ", 4) != 0) {
    log_invalid(name, "Wrong magic number for a valid DDS.");
    return 0;
  }
  // A short file leaves the rest zero, which fails the size check below.
  const size_t have = reader_remaining(reader) < sizeof(*header) ? reader_remaining(reader) : sizeof(*header);
  // The header is assembled from little-endian words and then copied over the struct in one piece,
  // so it must consist of 32-bit fields without padding.
  uint32_t words[sizeof(dds_header) / 4] = {};
  for (size_t i = 0; i < have / 4; ++i) words[i] = reader_u32_le(reader);
  memcpy(header, words, sizeof(*header));
  // A truncated header can still contain a correct size field. Zeroing it makes the size check
  // below refuse the file, instead of carrying on with fields that were not in it.
  if (have < sizeof(*header)) header->m_size = 0;

  if (header->m_size != sizeof(dds_header)) {
    LOG_ERROR("File '%s' is invalid. Size of header is %u bytes, but must be %zu bytes for valid DDS files.",
              name, header->m_size, sizeof(dds_header));
    return 0;
  }
  dds_pixel_format& pf = header->m_pixel_format;
  if (pf.m_size != sizeof(dds_pixel_format)) {
    LOG_ERROR(
        "File '%s' is invalid. Size of pixe format header is %u bytes, but must be %zu bytes for valid DDS files.",
        name, pf.m_size, sizeof(dds_pixel_format));
    return 0;
  }
  const uint32_t required = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  if ((header->m_flags & required) != required) {
    log_invalid(name,
                "At least the DDSD_CAPS, DDSD_PIXELFORMAT, DDSD_WIDTH and DDSD_HEIGHT flags must be set for a "
                "valid DDS file.");
    return 0;
  }
  if (!(header->m_caps & DDSCAPS_TEXTURE)) {
    log_invalid(name, "At least DDSCAPS_TEXTURE cap must be set for a valid DDS file.");
    return 0;
  }
  const bool cube = header->m_caps2 & DDSCAPS2_CUBEMAP;
  const bool volume = header->m_caps2 & DDSCAPS2_VOLUME;
  const bool complex = header->m_caps & DDSCAPS_COMPLEX;
  const bool mipmapped = header->m_caps & DDSCAPS_MIPMAP;
  // True when the cube map bit is set and all six face bits are clear, because both groups are
  // masked out together and compared with the cube map bit alone.
  if ((header->m_caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_FACES)) == DDSCAPS2_CUBEMAP) {
    log_invalid(name, "At least one cube map face must be set for a valid cube map DDS file.");
    return 0;
  }
  if (cube && volume) {
    log_invalid(name, "A valid DDS file can only be a cube map or a volume, not both.");
    return 0;
  }
  if ((header->m_flags & DDSD_DEPTH) && !volume) {
    log_invalid(name, "Only volmue images can have a detph value in a valid DDS file.");
    return 0;
  }
  // This and the next three checks just log: the caps disagree with each other, but the levels can
  // still be located, so reading goes on.
  if (cube && !complex) log_invalid(name, "DDSCAPS_COMPLEX cap should be set for a valid cube map DDS file.");
  if (volume && !complex) log_invalid(name, "DDSCAPS_COMPLEX cap should be set for a valid volume DDS file.");
  if (mipmapped && !complex)
    log_invalid(name, "DDSCAPS_COMPLEX cap should be set for a valid DDS file with mipmaps.");
  if (complex && !mipmapped && !cube && !volume)
    log_invalid(name,
                "DDSCAPS_COMPLEX cap should be set only if the DDS file is a cube map, a volume and/or has mipmaps.");

  if ((pf.m_flags & DDPF_FOURCC) && (pf.m_flags & DDPF_RGB)) {
    log_invalid(name, "A valid DDS file must set either DDPF_FORCC or DDPF_RGB as pixel format flags.");
    return 0;
  }
  if (!(pf.m_flags & (DDPF_FOURCC | DDPF_RGB))) {
    // A luminance file describes its grey value in the red mask. Copying it to green and blue lets
    // detect_dds_format recognise the grey layouts and makes a mask conversion write the same
    // value to all three colours.
    if (pf.m_flags & DDPF_LUMINANCE) {
      pf.m_green_mask = pf.m_red_mask;
      pf.m_blue_mask = pf.m_red_mask;
    } else if (!(pf.m_flags & DDPF_ALPHA)) {
      log_invalid(name, "A valid DDS file must set either DDPF_FORCC or DDPF_RGB as pixe format flags.");
      return 0;
    }
  }
  // Without the mipmap cap the written count is ignored and set to 1. The loader subtracts 1 from
  // this count, so a 0 getting through would wrap around.
  if (!mipmapped) {
    header->m_mipmap_count = 1;
  } else if (header->m_mipmap_count == 0) {
    log_invalid(name, "Mipmaped images must have a mipmap count greather than zero.");
    return 0;
  }
  if (!(header->m_flags & DDSD_DEPTH)) {
    header->m_depth = 1;
  } else if (header->m_depth == 0) {
    log_invalid(name, "Volmue images must have a depth greather than zero.");
    return 0;
  }
  if (pf.m_flags & DDPF_RGB) {
    // Rounds the number of mask bits up to whole bytes: 15 bits of colour make a 16-bit pixel.
    // With 24 mask bits, a written count of 32 is kept and a written count of 16 is replaced by
    // 24.
    const uint32_t mask_bits = (static_cast<uint32_t>(std::popcount(all_masks(pf))) + 7) / 8 * 8;
    // A pixel may carry a byte no mask uses (X8R8G8B8): a written count that is larger, whole
    // bytes and at most 32 bits is the true one; anything else is worked out from the masks.
    if (!(pf.m_bit_count > mask_bits && pf.m_bit_count <= 32 && pf.m_bit_count % 8 == 0)) pf.m_bit_count = mask_bits;
  }

  // Limits that keep every size below 2^32 and inside the image record's level table.
  if (header->m_width == 0 || header->m_height == 0 || header->m_width > DDS_MAX_DIMENSION ||
      header->m_height > DDS_MAX_DIMENSION) {
    LOG_ERROR("File '%s' is invalid. Its size %u x %u is outside 1 to %u pixels a side.", name, header->m_width,
              header->m_height, DDS_MAX_DIMENSION);
    return 0;
  }
  if (header->m_mipmap_count > IMAGE_MAX_LEVELS) {
    LOG_ERROR("File '%s' is invalid. It has %u mipmaps, more than the %d that are read.", name,
              header->m_mipmap_count, IMAGE_MAX_LEVELS);
    return 0;
  }
  // Files with a four-character code are exempt because their sizes come from blocks. For the
  // others this guarantees a pixel size of 1 to 4 bytes, which the loader divides by.
  if (!(pf.m_flags & DDPF_FOURCC) &&
      (pf.m_bit_count == 0 || pf.m_bit_count > 32 || pf.m_bit_count % 8 != 0)) {
    LOG_ERROR("File '%s' is invalid. Its pixels have %u bits; 8, 16, 24 or 32 can be read.", name,
              pf.m_bit_count);
    return 0;
  }
  return 1;
}

// Picks the image format from the header alone. For compressed files it names the stored format,
// or RGBA8 for the two premultiplied kinds; whether the blocks are really kept is decided in
// load_dds_data. For plain pixels the masks must match a known layout exactly, otherwise
// needs_conversion is set and RGBA8 is returned. The pixel width is not compared here, so the
// caller has to do that before keeping a layout.
uint32_t detect_dds_format(const dds_header& header, uint8_t* alpha, int* needs_conversion) {
  *needs_conversion = 0;
  const dds_pixel_format& pf = header.m_pixel_format;
  if (pf.m_flags & DDPF_FOURCC) {
    const uint32_t code = pf.m_fourcc;
    *alpha = 0;
    if (code == FOURCC_ATI1) return IMG_ATI1;
    if (code == FOURCC_DXT1) return IMG_DXT1;
    *alpha = 1;
    if (code == FOURCC_ATI2) return IMG_ATI2;
    if (code == FOURCC_DXT3) return IMG_DXT3;
    if (code == FOURCC_DXT5) return IMG_DXT5;
    // Premultiplied DXT2 and DXT4 are always decompressed, as DXT3 and DXT5.
    *alpha = 0;
    if (code == FOURCC_DXT2) return IMG_RGBA8;
    if (code == FOURCC_DXT4) return IMG_RGBA8;
    return DDS_FORMAT_UNSUPPORTED;
  }
  const uint32_t r = pf.m_red_mask, g = pf.m_green_mask, b = pf.m_blue_mask, a = pf.m_alpha_mask;
  *alpha = a != 0;
  const uint32_t any = r | g | b;
  // Grey means that each colour mask is either 0xFF or equal to the three joined. Red 0xFF with
  // green and blue 0 is not grey, since 0 is neither. Three zero masks count as grey, which is
  // what leads to the alpha-only format.
  const bool grey = (r == 0xFF || r == any) && (g == 0xFF || g == any) && (b == 0xFF || b == any);
  if (grey && any == 0 && a == 0xFF) return IMG_A8;
  if (grey && any == 0xFF && a == 0) return IMG_L8;
  if (grey && any == 0xFF && a == 0xFF00) return IMG_LA8;
  struct layout {
    uint32_t r, g, b, a;
    image_format format;
  };
  static const layout layouts[] = {
      {0x0F00, 0x00F0, 0x000F, 0xF000, IMG_RGBA4},  {0xF800, 0x07E0, 0x001F, 0, IMG_R5G6B5},
      {0x7C00, 0x03E0, 0x001F, 0x8000, IMG_RGB5_A1}, {0xFF, 0xFF00, 0xFF0000, 0, IMG_RGB8},
      {0xFF, 0xFF00, 0xFF0000, 0xFF000000, IMG_RGBA8}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000, IMG_BGRA8},
      {0xFF0000, 0xFF00, 0xFF, 0, IMG_BGR8},
  };
  // Alpha takes part in the comparison, so the same colour masks lead to BGRA8 with an alpha mask
  // of 0xFF000000 and to BGR8 with none.
  for (const layout& l : layouts)
    if (r == l.r && g == l.g && b == l.b && a == l.a) return l.format;
  *needs_conversion = 1;
  return IMG_RGBA8;
}

// Bytes of one level. `rgba` asks for the decoded size and matters just for compressed files;
// `four_bytes` asks for the converted size and matters just for uncompressed ones. A 16 x 8 DXT5
// image at level 2 is 4 x 2 pixels: one block of 16 bytes in the file, 32 bytes as RGBA. The level
// < 32 test avoids an undefined shift, and a vanished side counts as 1. Depth is not part of the
// result.
uint64_t dds_level_size(const dds_header& header, uint32_t level, int rgba, int four_bytes) {
  const uint64_t w = level < 32 && (header.m_width >> level) ? header.m_width >> level : 1;
  const uint64_t h = level < 32 && (header.m_height >> level) ? header.m_height >> level : 1;
  const uint32_t code = header_fourcc(header);
  if (is_known_fourcc(code)) {
    if (rgba) return w * h * 4;
    return ((w + 3) / 4) * ((h + 3) / 4) * block_bytes(code);
  }
  return w * h * (four_bytes ? 4 : header.m_pixel_format.m_bit_count / 8);
}

// With `single` set this is the size of level `start` alone, otherwise the sum from `start` to the
// smallest level. The flags must match those later given to fill_dds_level_table, or offsets and
// allocation disagree.
uint64_t dds_levels_size(const dds_header& header, int rgba, int single, uint32_t start) {
  if (single) return dds_level_size(header, start, rgba, 0);
  uint64_t total = 0;
  for (uint32_t i = start; i < header.m_mipmap_count; ++i) total += dds_level_size(header, i, rgba, 0);
  return total;
}

// Entry 0 describes level `start`, not the file's largest level, and offsets count from
// image->data. Unused entries stay 0. The narrowing to 32 bits relies on the size and level limits
// in read_dds_header.
void fill_dds_level_table(const dds_header& header, int rgba, int four_bytes, int single, uint32_t start,
                          image_record* image) {
  memset(image->offsets, 0, sizeof(image->offsets));
  memset(image->sizes, 0, sizeof(image->sizes));
  if (single) {
    image->sizes[0] = static_cast<uint32_t>(dds_level_size(header, start, rgba, four_bytes));
    return;
  }
  uint64_t offset = 0;
  for (uint32_t i = start, k = 0; i < header.m_mipmap_count && k < IMAGE_MAX_LEVELS; ++i, ++k) {
    const uint64_t size = dds_level_size(header, i, rgba, four_bytes);
    image->offsets[k] = static_cast<uint32_t>(offset);
    image->sizes[k] = static_cast<uint32_t>(size);
    offset += size;
  }
}

// Returns 1 with a freshly allocated pixel block in image->data, which the record's owner must
// free with free_with_alignment. On 0 there are no pixels to free, though width, height and format
// may already have been written. Failures up to format detection leave the record untouched,
// including whatever data pointer it held.
int load_dds_data(const void* data, size_t size, const char* name, int decoder_flags, int unpack, int single_level,
                  int base_level, image_record* image) {
  if (!name) name = "";
  byte_reader reader = make_byte_reader(data, size);
  dds_header header;
  if (!read_dds_header(reader, name, &header)) return 0;

  const uint32_t base = base_level > 0 ? static_cast<uint32_t>(base_level) : 0;
  // A base level beyond the chain is pulled back to the smallest level: base 9 in a file with 5
  // levels starts at 4. A negative base counts as 0.
  const uint32_t start = base < header.m_mipmap_count - 1 ? base : header.m_mipmap_count - 1;
  const uint32_t levels = single_level ? 1 : header.m_mipmap_count - start;
  ORVANE_ASSERT(levels > 0);
  ORVANE_ASSERT(start < header.m_mipmap_count);
  ORVANE_ASSERT(levels <= header.m_mipmap_count);

  // The slices of a volume's level lie together before the next level, which is read as if
  // it followed the first slice; such a file would hand on another level's pixels.
  if ((header.m_caps2 & DDSCAPS2_VOLUME) && header.m_depth > 1 && header.m_mipmap_count > 1) {
    LOG_ERROR("File '%s' is a volume texture of depth %u with %u mipmaps, which cannot be read.", name,
              header.m_depth, header.m_mipmap_count);
    return 0;
  }

  int needs_conversion = 0;
  uint8_t alpha = 0;
  const uint32_t format = detect_dds_format(header, &alpha, &needs_conversion);
  const uint32_t code = header_fourcc(header);
  if (format == DDS_FORMAT_UNSUPPORTED) {
    LOG_ERROR("File '%s' has the DDS pixel format '%.4s', which is not supported.", name,
              reinterpret_cast<const char*>(&header.m_pixel_format.m_fourcc));
    return 0;
  }
  image->width = header.m_width >> start ? header.m_width >> start : 1;
  image->height = header.m_height >> start ? header.m_height >> start : 1;
  image->mipmaps = levels;
  image->format = format;
  image->alpha = alpha;
  image->data = nullptr;

  // Blocks stay compressed when the caller's flags allow that family and no unpacking is asked
  // for. DXT2 and DXT4 match no branch, so they are decompressed whatever the flags say.
  bool keep = false;
  if (code == FOURCC_DXT1 || code == FOURCC_DXT3 || code == FOURCC_DXT5)
    keep = (decoder_flags & DDS_DECODE_KEEP_S3TC) && !unpack;
  else if (code == FOURCC_ATI1)
    keep = (decoder_flags & DDS_DECODE_KEEP_LATC) && !unpack;
  else if (code == FOURCC_ATI2)
    keep = (decoder_flags & (DDS_DECODE_KEEP_3DC | DDS_DECODE_KEEP_LATC)) && !unpack;
  const bool compressed = code != 0;
  // A layout is kept as it is only when its pixels are exactly as wide as the file's: a 32-bit
  // pixel with the masks of a 24-bit layout, or a luminance or alpha file whose written count
  // differs from its layout, goes through the masks instead.
  const bool layout_fits = header.m_pixel_format.m_bit_count / 8 == dds_kept_layout_bytes(format);
  // Unpacking forces even a matching layout through the masks, so such a caller gets RGBA8. The
  // other two reasons are masks without a known layout and pixels wider or narrower than the
  // layout they matched.
  const bool convert = !compressed && (unpack || needs_conversion || !layout_fits);

  if (compressed && !keep) {
    if (!decompress_dds(reader, header, code, single_level, start, image, name)) return 0;
  } else {
    if (convert && !masks_convertible(header.m_pixel_format, name)) return 0;
    const uint64_t skip = skipped_source_bytes(header, start);
    const uint64_t source = dds_levels_size(header, 0, single_level, start);
    if (!file_holds(size, skip + source, name)) return 0;
    reader_skip(reader, skip);
    const uint8_t* bytes = reader_take(reader, source);
    ORVANE_ASSERT(bytes != nullptr);
    if (convert) {
      const int pixel_bytes = static_cast<int>(header.m_pixel_format.m_bit_count / 8);
      // The source size is an exact multiple of the pixel size, because it was computed from the
      // same bit count. A single 4 x 4 level of 24-bit pixels has 48 bytes, so 16 pixels, and
      // needs 64 bytes of output.
      const uint64_t pixels = source / static_cast<uint64_t>(pixel_bytes);
      image->data = static_cast<uint8_t*>(alloc_with_alignment(pixels * 4, 16));
      if (image->data) {
        const dds_pixel_format& pf = header.m_pixel_format;
        convert_masked_pixels(bytes, pixels, pixel_bytes, pf.m_red_mask, pf.m_green_mask, pf.m_blue_mask,
                              pf.m_alpha_mask, image->data);
        image->format = IMG_RGBA8;
        // The table has to be built with four_bytes set, since the levels now lie at 4 bytes per
        // pixel and no longer at the file's width.
        fill_dds_level_table(header, 0, 1, single_level, start, image);
      }
    } else {
      image->data = static_cast<uint8_t*>(alloc_with_alignment(source, 16));
      if (image->data) {
        memcpy(image->data, bytes, source);
        fill_dds_level_table(header, 0, 0, single_level, start, image);
      }
    }
    if (!image->data) {
      LOG_ERROR("File '%s' needs %llu bytes of pixels, which cannot be allocated.", name,
                static_cast<unsigned long long>(source));
      return 0;
    }
  }
  ORVANE_ASSERT(image->width > 0);
  ORVANE_ASSERT(image->sizes[0] > 0);
  ORVANE_ASSERT(image->height > 0);
  ORVANE_ASSERT(image->mipmaps > 0);
  return image->data != nullptr;
}

// Describes the full-size image without looking at the pixel data, so a file cut off after its
// header still succeeds here. The format is the detected one, which may differ from what
// load_dds_data delivers after unpacking. The record is cleared before it is filled, so data is
// null and the level table empty; on failure it is left as it was.
int read_dds_image_info_data(const void* data, size_t size, const char* name, image_record* image) {
  if (!name) name = "";
  byte_reader reader = make_byte_reader(data, size);
  dds_header header;
  if (!read_dds_header(reader, name, &header)) return 0;
  int needs_conversion = 0;
  uint8_t alpha = 0;
  const uint32_t format = detect_dds_format(header, &alpha, &needs_conversion);
  if (format == DDS_FORMAT_UNSUPPORTED) {
    LOG_ERROR("File '%s' has the DDS pixel format '%.4s', which is not supported.", name,
              reinterpret_cast<const char*>(&header.m_pixel_format.m_fourcc));
    return 0;
  }
  memset(image, 0, sizeof(*image));
  image->width = header.m_width;
  image->height = header.m_height;
  image->mipmaps = header.m_mipmap_count;
  image->format = format;
  image->alpha = alpha;
  return 1;
}

// A stride of 16 packs the four rows together, so each of these five functions needs 64 bytes of
// output. The input is 8 bytes for DXT1 and ATI1 and 16 for the others.
void decode_dxt1_block(const uint8_t* block, uint8_t* pixels) { dxt1_to(block, pixels, 16); }
void decode_dxt3_block(const uint8_t* block, uint8_t* pixels) { dxt3_to(block, pixels, 16); }
void decode_dxt5_block(const uint8_t* block, uint8_t* pixels) { dxt5_to(block, pixels, 16); }
void decode_ati1_block(const uint8_t* block, uint8_t* pixels) { ati1_to(block, pixels, 16); }
void decode_ati2_block(const uint8_t* block, uint8_t* pixels) { ati2_to(block, pixels, 16); }

namespace {

// Rebuilds the single-precision bits from the half's sign, 5-bit exponent and 10-bit mantissa. The
// exponent bias changes from 15 to 127 and the mantissa moves up 13 places: 0x3C00 has exponent
// 15, which becomes 127, giving 1.0.
float half_to_float_exact(uint16_t h) {
  const uint32_t sign = static_cast<uint32_t>(h >> 15) << 31;
  const uint32_t exponent = (h >> 10) & 31;
  const uint32_t mantissa = h & 0x3FF;
  uint32_t bits;
  if (exponent == 0) {
    // Zero and subnormals: mantissa × 2^-24 is exact in single precision.
    const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    // Subnormal halves are ordinary numbers in single precision, so they are computed instead of
    // assembled: 0x0001 gives 2^-24. Negating the magnitude also keeps the sign of a negative
    // zero.
    return sign ? -magnitude : magnitude;
  }
  // Exponent 31 marks infinity and NaN. It must map to the largest single exponent, 255, because
  // rebiasing would give 143 and turn infinity into the finite number 65536.
  if (exponent == 31)
    bits = sign | 0x7F800000u | (mantissa << 13);
  else
    bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
  return std::bit_cast<float>(bits);
}

}  // namespace

// The first call fills a table of all 65536 results, 256 KB of floats, and later calls just look
// up. Initialising a function-local static is synchronised by the language, so two threads calling
// first at once still build it once. A 16-bit index cannot leave the table.
float half_bits_to_float(uint16_t bits) {
  static const float* table = [] {
    static float values[65536];
    for (uint32_t i = 0; i < 65536; ++i) values[i] = half_to_float_exact(static_cast<uint16_t>(i));
    return values;
  }();
  return table[bits];
}

// Unpacks a unit vector from three sign bits, a 6-bit and a 7-bit magnitude. The third magnitude
// is not stored: it is what remains of 126, so bits = 0 gives (0, 0, 1).
void unpack_normal16(uint16_t bits, float* x, float* y, float* z) {
  int a = (bits >> 7) & 63;
  int b = bits & 127;
  // Pairs beyond the triangle stand for the points folded back into it; XOR with 127 is the same
  // as 127 minus the value. For a = 63 and b = 100 the sum 163 is too large, so they become 64 and
  // 27, and the third is 126 - 91 = 35.
  if (a + b >= 127) {
    a ^= 127;
    b ^= 127;
  }
  float fx = static_cast<float>(a);
  float fy = static_cast<float>(b);
  float fz = static_cast<float>(126 - a - b);
  if (bits & 0x8000) fx = -fx;
  if (bits & 0x4000) fy = -fy;
  if (bits & 0x2000) fz = -fz;
  // The three magnitudes add up to 126 before the signs are applied, so they cannot all be zero
  // and the division is defined for every input.
  const float length = std::sqrt(fx * fx + fy * fy + fz * fz);
  *x = fx / length;
  *y = fy / length;
  *z = fz / length;
}

// Scales each channel from its mask's range to 0 to 255 and writes RGBA bytes. The source must
// hold pixel_count * pixel_bytes bytes and the output pixel_count * 4; neither is checked here.
// The loader guarantees both by sizing the buffers from the same count.
void convert_masked_pixels(const uint8_t* source, uint64_t pixel_count, int pixel_bytes, uint32_t red_mask,
                           uint32_t green_mask, uint32_t blue_mask, uint32_t alpha_mask, uint8_t* output) {
  const uint32_t masks[4] = {red_mask, green_mask, blue_mask, alpha_mask};
  const int bytes = pixel_bytes;
  int shifts[4];
  uint64_t ranges[4];
  for (int c = 0; c < 4; ++c) {
    // The shift brings the mask's lowest bit to position 0, and the shifted mask is then the
    // channel's largest value. Mask 0xF800 gives shift 11 and range 31, so the pixel 0x8000 has
    // red 16, written as 16 * 255 / 31 = 131. A zero mask is kept away from the bit count, which
    // would return 32, an undefined shift.
    shifts[c] = masks[c] ? std::countr_zero(masks[c]) : 0;
    ranges[c] = masks[c] >> shifts[c];
  }
  for (uint64_t i = 0; i < pixel_count; ++i, source += bytes, output += 4) {
    const uint32_t p = read_le_bytes(source, bytes);
    for (int c = 0; c < 4; ++c) {
      // A zero mask has no range to scale by: colour reads as 0, alpha as opaque.
      if (ranges[c] == 0)
        output[c] = c == 3 ? 255 : 0;
      else
        output[c] = static_cast<uint8_t>(((p & masks[c]) >> shifts[c]) * 255 / ranges[c]);
    }
  }
}

// Reads from the file's current position to its end, so the DDS magic has to be right there and
// need not be at the start of the file. A null file gives 0 without a log line.
int load_dds(vfs_file* file, int decoder_flags, int unpack, int single_level, int base_level, image_record* image) {
  if (!file) return 0;
  const int64_t pos = vfs_tell(file);
  const uint8_t* data = static_cast<const uint8_t*>(vfs_data(file)) + pos;
  return load_dds_data(data, static_cast<size_t>(vfs_size(file) - pos), vfs_file_name(file), decoder_flags, unpack,
                       single_level, base_level, image);
}

// Starts at the current position like load_dds, so both see the same image when called from the
// same place in the file.
int read_dds_image_info(vfs_file* file, image_record* image) {
  if (!file) return 0;
  const int64_t pos = vfs_tell(file);
  const uint8_t* data = static_cast<const uint8_t*>(vfs_data(file)) + pos;
  return read_dds_image_info_data(data, static_cast<size_t>(vfs_size(file) - pos), vfs_file_name(file), image);
}
