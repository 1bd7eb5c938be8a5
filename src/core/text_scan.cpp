#include "core/text_scan.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>

namespace {

bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_hex_digit(uint8_t c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

const char* text_at(const byte_reader& r) { return reinterpret_cast<const char*>(r.data + r.pos); }
const char* text_end(const byte_reader& r) { return reinterpret_cast<const char*>(r.data + r.size); }

void skip_blanks(byte_reader& r) {
  while (r.pos < r.size && is_blank(r.data[r.pos])) ++r.pos;
}

// An optional sign; true for a minus.
bool take_sign(byte_reader& r) {
  if (r.pos < r.size && (r.data[r.pos] == '+' || r.data[r.pos] == '-')) return r.data[r.pos++] == '-';
  return false;
}

// "0x" or "0X" followed by a hexadecimal digit: the prefix is taken. A lone "0x" stays, as
// sscanf reads it as the number 0 followed by an "x".
bool take_hex_prefix(byte_reader& r) {
  if (r.size - r.pos >= 3 && r.data[r.pos] == '0' && (r.data[r.pos + 1] | 0x20) == 'x' &&
      is_hex_digit(r.data[r.pos + 2])) {
    r.pos += 2;
    return true;
  }
  return false;
}

// The digits of the base at r; false when there are none or the value needs more than 32 bits.
bool take_magnitude(byte_reader& r, int base, uint32_t* out) {
  uint64_t value = 0;
  const auto result = std::from_chars(text_at(r), text_end(r), value, base);
  if (result.ec != std::errc() || value > UINT32_MAX) return false;
  r.pos += static_cast<size_t>(result.ptr - text_at(r));
  *out = static_cast<uint32_t>(value);
  return true;
}

// %d (base 10) and %i (base 0: chosen by the prefix).
bool scan_int(byte_reader& r, int base, int* out) {
  const bool negative = take_sign(r);
  if (base == 0) base = take_hex_prefix(r) ? 16 : (r.pos < r.size && r.data[r.pos] == '0') ? 8 : 10;
  uint32_t magnitude = 0;
  if (!take_magnitude(r, base, &magnitude)) return false;
  const uint32_t limit = negative ? static_cast<uint32_t>(INT_MAX) + 1u : static_cast<uint32_t>(INT_MAX);
  if (magnitude > limit) return false;
  *out = negative ? static_cast<int>(0u - magnitude) : static_cast<int>(magnitude);
  return true;
}

bool scan_hex(byte_reader& r, unsigned* out) {
  if (take_sign(r)) return false;  // a negative hexadecimal value has no meaning in these files
  take_hex_prefix(r);
  uint32_t value = 0;
  if (!take_magnitude(r, 16, &value)) return false;
  *out = value;
  return true;
}

bool scan_float(byte_reader& r, float* out) {
  // from_chars takes a minus but not a plus, and never "+-".
  if (r.pos < r.size && r.data[r.pos] == '+') {
    ++r.pos;
    if (r.pos < r.size && r.data[r.pos] == '-') return false;
  }
  float value = 0;
  const auto result = std::from_chars(text_at(r), text_end(r), value, std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return false;
  r.pos += static_cast<size_t>(result.ptr - text_at(r));
  *out = value;
  return true;
}

}  // namespace

int scan_text(byte_reader& r, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int stored = 0;
  bool failed = r.overrun;
  for (const char* f = format; *f && !failed; ++f) {
    const uint8_t c = static_cast<uint8_t>(*f);
    if (is_blank(c)) {
      skip_blanks(r);
      continue;
    }
    if (c != '%') {
      if (r.pos < r.size && r.data[r.pos] == c)
        ++r.pos;
      else
        failed = true;
      continue;
    }
    ++f;
    skip_blanks(r);
    switch (*f) {
      case 'd': failed = !scan_int(r, 10, va_arg(args, int*)); break;
      case 'i': failed = !scan_int(r, 0, va_arg(args, int*)); break;
      case 'x': failed = !scan_hex(r, va_arg(args, unsigned*)); break;
      case 'f': failed = !scan_float(r, va_arg(args, float*)); break;
      default: failed = true; break;  // a format this scanner does not know converts nothing
    }
    if (!failed) ++stored;
    if (!*f) break;
  }
  va_end(args);
  return stored;
}
