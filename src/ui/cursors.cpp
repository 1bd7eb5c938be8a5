// Mouse pointers and the harvestable and enterable object lists.
// The bitmap's pixel byte is the pointer pixel's kind (its palette is ignored). Each pointer
// becomes an SDL colour pointer made from the same pixels a monochrome pointer would show:
// SDL draws an inverting pixel of a monochrome pointer as black on every system, so that is
// what the colour picture holds too. The pictures are kept so the pointer's real size and
// hot spot can be checked. Main thread only.
#include "ui/cursors.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

int cursor_scale_factor = 1;

cursor_bitmap cursor_image = {0, 0, nullptr};
mouse_cursor mouse_cursors[CURSOR_COUNT] = {};
int current_cursor = -1;

object_name_list harvestable_names = {};
object_name_list entrable_names = {};

namespace {

constexpr const char* CURSOR_FILE = "textures/cursors.bmp";
// Far above any pointer strip; keeps a hostile header from asking for a huge allocation.
constexpr int32_t MAX_BITMAP_SIDE = 8192;

// Hot spots of the unscaled pointers, by pointer number.
constexpr int hot_spots[CURSOR_COUNT][2] = {
    {7, 7}, {7, 7}, {3, 4}, {8, 7}, {2, 15}, {4, 4}, {7, 3}, {3, 0}, {7, 7}, {7, 7}, {1, 5}, {3, 4}, {8, 7},
};

void release_image() {
  free(cursor_image.pixels);
  cursor_image = {0, 0, nullptr};
}

// Converts the pixel rows of a parsed bitmap file; false when the header or data is unusable.
bool convert_bitmap(const uint8_t* bytes, size_t size) {
  byte_reader header = make_byte_reader(bytes, size);
  reader_skip(header, 18);
  auto width = static_cast<int32_t>(reader_u32_le(header));
  auto height = static_cast<int32_t>(reader_u32_le(header));
  reader_skip(header, 46 - 26);
  uint32_t colours = reader_u32_le(header);
  if (header.overrun) {
    LOG_ERROR("%s: the header is cut short", CURSOR_FILE);
    return false;
  }
  // Bottom-up rows only: a negative height would mean rows in the other order.
  if (width <= 0 || height <= 0 || width > MAX_BITMAP_SIDE || height > MAX_BITMAP_SIDE) {
    LOG_ERROR("%s: unusable size %d x %d", CURSOR_FILE, width, height);
    return false;
  }
  uint64_t start = 54 + 4ull * colours;
  uint64_t needed = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (start > size || size - start < needed) {
    LOG_ERROR("%s: the pixels of a %d x %d picture are missing", CURSOR_FILE, width, height);
    return false;
  }
  byte_reader rows = make_byte_reader(bytes + start, static_cast<size_t>(needed));
  auto* pixels = static_cast<uint8_t*>(calloc(static_cast<size_t>(needed), 2));
  ORVANE_ASSERT(pixels != nullptr);
  // The file's last row is the picture's top row.
  for (int32_t file_row = 0; file_row < height; ++file_row) {
    uint8_t* out = pixels + static_cast<size_t>(height - 1 - file_row) * static_cast<size_t>(width) * 2;
    const uint8_t* in = reader_take(rows, static_cast<size_t>(width));
    for (int32_t x = 0; in && x < width; ++x) cursor_pixel_bits(in[x], &out[2 * x], &out[2 * x + 1]);
  }
  cursor_image = {width, height, pixels};
  return true;
}

// The (data, mask) pair of pixel (column, row) of pointer n; outside the bitmap transparent.
void cell_bits(int n, int column, int row, uint8_t* data, uint8_t* mask) {
  int x = n * CURSOR_CELL + column;
  *data = *mask = 0;
  if (!cursor_image.pixels || x >= cursor_image.width || row >= cursor_image.height) return;
  const uint8_t* p = cursor_image.pixels + (static_cast<size_t>(row) * cursor_image.width + x) * 2;
  *data = p[0];
  *mask = p[1];
}

Uint32 colour_of(uint8_t data, uint8_t mask) {
  if (mask) return data ? 0xFF000000u : 0xFFFFFFFFu;
  return data ? 0xFF000000u : 0x00000000u;
}

void free_cursor(mouse_cursor& c) {
  if (c.cursor) SDL_FreeCursor(c.cursor);
  if (c.picture) SDL_FreeSurface(c.picture);
  c.cursor = nullptr;
  c.picture = nullptr;
}

// The next blank-separated word of at most 254 characters into word; false at the end.
bool read_word(FILE* file, char* word) {
  int ch;
  do {
    ch = fgetc(file);
  } while (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f');
  if (ch == EOF) return false;
  int length = 0;
  while (ch != EOF && !(ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f')) {
    word[length++] = static_cast<char>(ch);
    if (length == 254) break;
    ch = fgetc(file);
  }
  if (length < 254 && ch != EOF) ungetc(ch, file);
  word[length] = '\0';
  return true;
}

// Throws away at most 254 characters of the rest of the line; a longer rest is read as
// further words. False at the end of the file.
bool skip_rest_of_line(FILE* file) {
  for (int n = 0; n < 254; ++n) {
    int ch = fgetc(file);
    if (ch == EOF) return false;
    if (ch == '\n') {
      ungetc(ch, file);
      return true;
    }
  }
  return true;
}

void read_name_list(object_name_list* list, const char* file_name, bool drop_slash) {
  list->count = 0;
  FILE* file = fopen_data_file(file_name, "r");
  if (!file) {
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, file_name, strerror(errno));
    return;
  }
  char word[255];
  while (list->count < OBJECT_NAME_LIST_SIZE && read_word(file, word)) {
    for (char* p = word; *p; ++p)
      if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    const char* name = drop_slash && word[0] == '/' ? word + 1 : word;
    strcpy_capped(list->names[list->count++], name, OBJECT_NAME_SIZE);
    if (!skip_rest_of_line(file)) break;
  }
  fclose(file);
  qsort(list->names, static_cast<size_t>(list->count), OBJECT_NAME_SIZE,
        [](const void* a, const void* b) { return strcmp(static_cast<const char*>(a), static_cast<const char*>(b)); });
}

int name_in_list(const object_name_list& list, const char* name) {
  if (!name) return 0;
  int low = 0, high = list.count - 1;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int order = strcmp(name, list.names[middle]);
    if (order == 0) return 1;
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return 0;
}

}  // namespace

void cursor_pixel_bits(uint8_t kind, uint8_t* data, uint8_t* mask) {
  switch (kind) {
    case 1:  // white
      *data = 0, *mask = 1;
      break;
    case 2:  // black
      *data = 1, *mask = 1;
      break;
    case 3:  // inverted
      *data = 1, *mask = 0;
      break;
    default:  // 0 and anything unknown: transparent
      *data = 0, *mask = 0;
  }
}

void read_cursor_image() {
  vfs_file* file = vfs_open(CURSOR_FILE);
  if (!file) {
    LOG_ERROR("%s: %s [%s]\n", error_str, cursors_str, CURSOR_FILE);
    return;
  }
  int64_t size = vfs_size(file);
  const void* data = vfs_data(file);
  if (size <= 0 || !data) {
    LOG_ERROR("%s: %s (read) [%s]\n", error_str, cursors_str, CURSOR_FILE);
    vfs_close(file);
    return;
  }
  release_image();
  convert_bitmap(static_cast<const uint8_t*>(data), static_cast<size_t>(size));
  vfs_close(file);
}

void make_sdl_cursors() {
  int s = cursor_scale_factor >= 1 && cursor_scale_factor <= MAX_CURSOR_SCALE ? cursor_scale_factor : 1;
  int side = CURSOR_CELL * s;
  for (int n = 0; n < CURSOR_COUNT; ++n) {
    mouse_cursor& c = mouse_cursors[n];
    c.hot_x = hot_spots[n][0] * s;
    c.hot_y = hot_spots[n][1] * s;
    free_cursor(c);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!picture) {
      LOG_ERROR("Mouse pointer %d: cannot make its picture: %s", n, SDL_GetError());
      continue;
    }
    // Each bitmap pixel fills an s x s block of the scaled pointer.
    for (int y = 0; y < side; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) + y * picture->pitch);
      for (int x = 0; x < side; ++x) {
        uint8_t data, mask;
        cell_bits(n, x / s, y / s, &data, &mask);
        row[x] = colour_of(data, mask);
      }
    }
    c.picture = picture;
    c.cursor = SDL_CreateColorCursor(picture, c.hot_x, c.hot_y);
    if (!c.cursor) LOG_ERROR("Mouse pointer %d: %s", n, SDL_GetError());
  }
}

void select_mouse_cursor(int cursor) {
  if (cursor < 0 || cursor >= CURSOR_COUNT || !mouse_cursors[cursor].cursor) return;
  SDL_SetCursor(mouse_cursors[cursor].cursor);
  current_cursor = cursor;
}

void cursors_cleanup() {
  for (mouse_cursor& c : mouse_cursors) free_cursor(c);
  current_cursor = -1;
  release_image();
}

void read_harvestable_names() { read_name_list(&harvestable_names, "harvestable.lst", false); }
void read_entrable_names() { read_name_list(&entrable_names, "entrable.lst", true); }

int name_in_harvestable_list(const char* name) { return name_in_list(harvestable_names, name); }
int name_in_entrable_list(const char* name) { return name_in_list(entrable_names, name); }
