// The one bounds-checked reader that parsers of outside bytes (data files, images) read
// through. A read past the end sets `overrun` and yields zeros; the caller checks the flag once
// after a group of reads and drops the input with a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct byte_reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  bool overrun;
};

inline byte_reader make_byte_reader(const void* data, size_t size) {
  return byte_reader{static_cast<const uint8_t*>(data), data ? size : 0, 0, false};
}

inline size_t reader_remaining(const byte_reader& r) { return r.size - r.pos; }

// Pointer to the next n bytes and moves past them; null (and overrun) when fewer remain.
inline const uint8_t* reader_take(byte_reader& r, size_t n) {
  if (r.overrun || n > r.size - r.pos) {
    r.overrun = true;
    return nullptr;
  }
  const uint8_t* p = r.data + r.pos;
  r.pos += n;
  return p;
}

inline void reader_skip(byte_reader& r, size_t n) { (void)reader_take(r, n); }

// Copies n bytes; the destination is zero-filled on overrun.
inline void reader_copy(byte_reader& r, void* dest, size_t n) {
  const uint8_t* p = reader_take(r, n);
  if (p)
    memcpy(dest, p, n);
  else
    memset(dest, 0, n);
}

inline uint8_t reader_u8(byte_reader& r) {
  const uint8_t* p = reader_take(r, 1);
  return p ? p[0] : 0;
}

inline uint16_t reader_u16_le(byte_reader& r) {
  const uint8_t* p = reader_take(r, 2);
  return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
}

inline int16_t reader_i16_le(byte_reader& r) { return static_cast<int16_t>(reader_u16_le(r)); }

inline uint32_t reader_u32_le(byte_reader& r) {
  const uint8_t* p = reader_take(r, 4);
  return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
           : 0;
}

inline int32_t reader_i32_le(byte_reader& r) { return static_cast<int32_t>(reader_u32_le(r)); }

// An IEEE single-precision float stored little-endian; any bit pattern (NaN included) comes
// back as it is, so callers range-check floats before they use them as sizes or indices.
inline float reader_f32_le(byte_reader& r) {
  const uint32_t bits = reader_u32_le(r);
  float value;
  memcpy(&value, &bits, sizeof(value));
  return value;
}

// A reader over n bytes at an absolute offset of r's data, leaving r as it is; an empty
// reader with its overrun flag set when the range does not lie wholly inside r.
inline byte_reader reader_sub(const byte_reader& r, uint64_t offset, uint64_t n) {
  if (offset > r.size || n > r.size - offset) return byte_reader{r.data, 0, 0, true};
  return byte_reader{r.data + offset, static_cast<size_t>(n), 0, false};
}

// A little-endian number of 1 to 4 bytes from memory the caller has already bounds-checked
// (pixel rows of a decoded image).
inline uint32_t read_le_bytes(const uint8_t* p, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
  return value;
}
