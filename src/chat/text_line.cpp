// Field operations of `text_line`. Texts are malloc'd so that every owner frees them the
// same way; a failed allocation leaves the line without text (capacity 0), which every
// operation and view treats as an empty line.
#include "chat/text_line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gfx/text.h"

void text_line_alloc(text_line* line, int capacity) {
  if (!line) return;
  std::free(line->text);
  line->text = nullptr;
  line->length = 0;
  line->capacity = 0;
  if (capacity <= 0) return;
  capacity = std::min(capacity, TEXT_LINE_MAX_CAPACITY);
  line->text = static_cast<char*>(std::calloc(static_cast<size_t>(capacity), 1));
  if (line->text) line->capacity = static_cast<uint16_t>(capacity);
}

void text_line_free(text_line* line) {
  if (!line) return;
  std::free(line->text);
  line->text = nullptr;
  line->length = 0;
  line->capacity = 0;
}

void text_line_reserve(text_line* line, int size) {
  if (!line || size < line->capacity) return;
  if (line->capacity >= TEXT_LINE_MAX_CAPACITY) return;
  long wanted = line->capacity == 0 ? static_cast<long>(size) + 1 : 2L * line->capacity;
  while (wanted < size) wanted *= 2;
  wanted = std::min<long>(wanted, TEXT_LINE_MAX_CAPACITY);
  char* grown = static_cast<char*>(std::realloc(line->text, static_cast<size_t>(wanted)));
  if (!grown) return;
  // The new bytes are zeroed so that a text that was never set still reads as empty.
  std::memset(grown + line->capacity, 0, static_cast<size_t>(wanted - line->capacity));
  if (line->capacity == 0) grown[0] = '\0';
  line->text = grown;
  line->capacity = static_cast<uint16_t>(wanted);
}

void text_line_set(text_line* line, const char* text) {
  if (!line || line->capacity == 0 || !line->text) return;
  if (!text || !*text) {
    line->length = 0;
    line->text[0] = '\0';
    return;
  }
  size_t n = std::min(std::strlen(text), static_cast<size_t>(line->capacity - 1));
  std::memcpy(line->text, text, n);
  line->text[n] = '\0';
  line->length = static_cast<uint16_t>(n);
}

int text_line_insert_char(text_line* line, char ch, int pos) {
  if (!line || !line->text || pos < 0 || pos > line->length || pos >= line->capacity) return 0;
  int end = std::min(line->length + 1, line->capacity - 1);
  if (end - pos - 1 > 0) std::memmove(line->text + pos + 1, line->text + pos, static_cast<size_t>(end - pos - 1));
  line->text[pos] = ch;
  line->text[end] = '\0';
  line->length = static_cast<uint16_t>(end);
  return 1;
}

int text_line_insert_text(text_line* line, const char* text, int pos) {
  if (!line || !line->text || !text || !*text || pos < 0 || pos > line->length) return 0;
  const int room = line->capacity - pos - 1;
  if (room <= 0) return 0;
  // Only what the font can show (and line feeds, as blanks) goes in; anything else is
  // dropped. The first pass counts, the second writes once the old bytes have moved.
  auto accepted = [](unsigned char b) { return b == '\n' || font_char_printable(b); };
  int count = 0;
  const char* p = text;
  for (; *p && count < room; ++p) count += accepted(static_cast<unsigned char>(*p));
  if (count == 0) return 0;
  const int new_length = std::min(line->length + count, line->capacity - 1);
  const int kept_after = new_length - pos - count;  // old bytes after pos that still fit
  if (kept_after > 0) std::memmove(line->text + pos + count, line->text + pos, static_cast<size_t>(kept_after));
  char* out = line->text + pos;
  for (const char* q = text; q != p; ++q) {
    unsigned char b = static_cast<unsigned char>(*q);
    if (accepted(b)) *out++ = b == '\n' ? ' ' : static_cast<char>(b);
  }
  line->text[new_length] = '\0';
  line->length = static_cast<uint16_t>(new_length);
  return count;
}

int text_line_rewrap(text_line* line, int font_category, int width, int* cursor, float zoom) {
  if (!line || !line->text || line->capacity == 0 || line->deleted) return 0;
  if (line->wrap_width == width && line->wrap_zoom == zoom) return line->wrapped_lines;
  // Wrapped in a scratch copy with room for a break after every byte: the result replaces the
  // text only when it fits the line's buffer and kept every byte, so that neither a buffer
  // without room for the breaks nor a width narrower than one glyph loses text.
  const size_t scratch_size = 2 * static_cast<size_t>(line->length) + 3;
  auto* scratch = static_cast<unsigned char*>(std::malloc(scratch_size));
  if (!scratch) return line->wrapped_lines;
  std::memcpy(scratch, line->text, line->length);
  scratch[line->length] = '\0';
  int widest = 0;
  int moved_cursor = cursor ? *cursor : 0;
  int lines = font_rewrap_buffer(scratch, line->length, scratch_size, font_category, width,
                                 cursor ? &moved_cursor : nullptr, zoom, &widest);
  const size_t wrapped_length = std::strlen(reinterpret_cast<char*>(scratch));
  if (wrapped_length + 1 <= line->capacity && (wrapped_length > 0 || line->length == 0)) {
    std::memcpy(line->text, scratch, wrapped_length + 1);
    line->length = static_cast<uint16_t>(wrapped_length);
    if (cursor) *cursor = std::clamp(moved_cursor, 0, static_cast<int>(line->length));
  } else {
    // Left as it was: one line per line break it holds.
    lines = 1;
    for (int i = 0; i < line->length; ++i) lines += line->text[i] == '\n' || line->text[i] == '\r';
    widest = 0;
  }
  std::free(scratch);
  line->wrapped_lines = static_cast<uint16_t>(std::clamp(lines, 0, 65535));
  line->wrap_width = static_cast<uint16_t>(std::clamp(width, 0, 65535));
  line->wrap_zoom = zoom;
  line->widest_line = static_cast<float>(widest);
  return lines;
}
