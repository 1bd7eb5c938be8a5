// The DDS reader: validates the header, recognises the pixel format, selects a range of mip
// levels and either keeps block-compressed data as it is (when the GL can take it) or
// decompresses DXT1 to DXT5, ATI1 and ATI2 into RGBA; uncommon uncompressed layouts are
// converted through their channel masks. Also two number helpers of the 3D object reader.
// No shared state: the main thread and the texture threads read different files at once.
//
// Every size is computed in 64 bits, dimensions are capped at DDS_MAX_DIMENSION and the file
// must hold every byte its header announces before any pixel block is allocated, so a
// hostile header can neither overflow a size nor make the reader allocate what the file does
// not back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_reader.h"
#include "gfx/textures.h"

struct vfs_file;

constexpr uint32_t DDS_MAX_DIMENSION = 16384;
constexpr size_t DDS_FILE_HEADER_BYTES = 128;  // magic and header; pixel data starts here

// Decoder flags: which block-compressed formats the caller can upload as they are.
constexpr int DDS_DECODE_KEEP_S3TC = 1;  // DXT1, DXT3, DXT5
constexpr int DDS_DECODE_KEEP_3DC = 2;   // ATI2
constexpr int DDS_DECODE_KEEP_LATC = 4;  // ATI1, ATI2

// detect_dds_format's answer for a FourCC the reader does not know.
constexpr uint32_t DDS_FORMAT_UNSUPPORTED = 0xFFFFFFFFu;

struct dds_pixel_format {
  uint32_t m_size;
  uint32_t m_flags;
  uint32_t m_fourcc;
  uint32_t m_bit_count;
  uint32_t m_red_mask;
  uint32_t m_green_mask;
  uint32_t m_blue_mask;
  uint32_t m_alpha_mask;
};

// The 124 bytes after the magic, fields in file order.
struct dds_header {
  uint32_t m_size;
  uint32_t m_flags;
  uint32_t m_height;
  uint32_t m_width;
  uint32_t m_pitch_or_linear_size;
  uint32_t m_depth;
  uint32_t m_mipmap_count;
  uint32_t m_reserved1[11];
  dds_pixel_format m_pixel_format;
  uint32_t m_caps;
  uint32_t m_caps2;
  uint32_t m_caps3;
  uint32_t m_caps4;
  uint32_t m_reserved2;
};
static_assert(sizeof(dds_header) == 124, "the DDS header is 124 bytes");

// True when at least four bytes are there and they are "DDS ".
int is_dds_data(const void* bytes, size_t size);

// Reads and checks the magic and the header from the reader's position, fixing up the mipmap
// count, depth and bit count; logs under `name` and returns 0 for a file it refuses. Leaves
// the reader at the first pixel byte.
int read_dds_header(byte_reader& reader, const char* name, dds_header* header);

// The image format of the header, its alpha flag and whether a mask conversion is needed;
// DDS_FORMAT_UNSUPPORTED for an unknown FourCC.
uint32_t detect_dds_format(const dds_header& header, uint8_t* alpha, int* needs_conversion);

// Bytes a pixel of an uncompressed layout kept as it is takes when it is uploaded.
uint32_t dds_kept_layout_bytes(uint32_t format);

// Bytes of one level: RGBA output with `rgba`, four bytes a pixel with `four_bytes` for
// uncompressed files, otherwise the file's own layout.
uint64_t dds_level_size(const dds_header& header, uint32_t level, int rgba, int four_bytes);
// The start level alone (`single`) or the levels from `start` to the last.
uint64_t dds_levels_size(const dds_header& header, int rgba, int single, uint32_t start);
void fill_dds_level_table(const dds_header& header, int rgba, int four_bytes, int single,
                          uint32_t start, image_record* image);

// Loads a whole DDS file held in memory into `image` (handed in zero-filled). `unpack` forces
// RGBA output; `single_level` reads only the base level. 1 loaded; 0 after logging.
int load_dds_data(const void* data, size_t size, const char* name, int decoder_flags, int unpack,
                  int single_level, int base_level, image_record* image);
// The same for an open file from its current position (its start).
int load_dds(vfs_file* file, int decoder_flags, int unpack, int single_level, int base_level, image_record* image);
// Header facts without pixels: width, height, mipmaps, format and alpha.
int read_dds_image_info_data(const void* data, size_t size, const char* name, image_record* image);
int read_dds_image_info(vfs_file* file, image_record* image);

// Mask-driven conversion of `pixel_count` pixels of `pixel_bytes` bytes (1 to 4, a
// little-endian number each; the header's bit count) to RGBA. An alpha mask of 0 gives alpha
// 255, a colour mask of 0 reads as 0.
void convert_masked_pixels(const uint8_t* source, uint64_t pixel_count, int pixel_bytes, uint32_t red_mask,
                           uint32_t green_mask, uint32_t blue_mask, uint32_t alpha_mask, uint8_t* output);

// Block decoders: one block to 16 RGBA pixels (64 bytes, row by row).
void decode_dxt1_block(const uint8_t* block, uint8_t* pixels);
void decode_dxt3_block(const uint8_t* block, uint8_t* pixels);
void decode_dxt5_block(const uint8_t* block, uint8_t* pixels);
void decode_ati1_block(const uint8_t* block, uint8_t* pixels);
void decode_ati2_block(const uint8_t* block, uint8_t* pixels);

// IEEE 754 binary16 to binary32, exact for every input.
float half_bits_to_float(uint16_t bits);
// A 16-bit packed unit normal.
void unpack_normal16(uint16_t bits, float* x, float* y, float* z);
