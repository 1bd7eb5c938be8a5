// The 13 mouse pointers, built from one bitmap of 16 x 16 cells at an integer scale and made
// the system pointer by number; and the sorted lists of harvestable and enterable 3D object
// file names that the object loader marks placed objects with. Main thread only.
#pragma once

#include <cstdint>

struct SDL_Cursor;
struct SDL_Surface;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int cursor_scale_factor;  // 1 .. MAX_CURSOR_SCALE
constexpr int MAX_CURSOR_SCALE = 2;

constexpr int CURSOR_COUNT = 13;
constexpr int CURSOR_CELL = 16;  // pixels of one unscaled pointer

// The converted pointer bitmap: two bytes per pixel, the data bit then the mask bit (each 0
// or 1, as in the monochrome pointer convention), rows from top to bottom.
struct cursor_bitmap {
  int width, height;  // pixels; 0 when nothing was loaded
  uint8_t* pixels;    // width * height * 2 bytes, heap
};
extern cursor_bitmap cursor_image;

struct mouse_cursor {
  int hot_x, hot_y;      // hot spot in pixels of the scaled pointer
  SDL_Cursor* cursor;    // null until built
  SDL_Surface* picture;  // the scaled colour picture the pointer was made from
};
extern mouse_cursor mouse_cursors[CURSOR_COUNT];
// The pointer number last made current, -1 before the first.
extern int current_cursor;

// Loads "textures/cursors.bmp" through the virtual file system and converts it. A file that
// cannot be opened is logged and the image stays as it was; a file whose header or pixel
// data is unusable is logged and leaves an empty image (fully transparent pointers).
void read_cursor_image();
// The (data, mask) bits of a bitmap pixel byte: 0 transparent, 1 white, 2 black, 3 inverted;
// any other value is transparent.
void cursor_pixel_bits(uint8_t kind, uint8_t* data, uint8_t* mask);
// Builds the 13 pointers at cursor_scale_factor, freeing those built before.
void make_sdl_cursors();
// Makes pointer 0..12 the system pointer when it was built; anything else is ignored.
void select_mouse_cursor(int cursor);
// Frees the pointers and the image.
void cursors_cleanup();

// The two object name lists: at most 300 names of at most 79 characters, sorted byte-wise.
constexpr int OBJECT_NAME_LIST_SIZE = 300;
constexpr int OBJECT_NAME_SIZE = 80;
struct object_name_list {
  char names[OBJECT_NAME_LIST_SIZE][OBJECT_NAME_SIZE];
  int count;
};
extern object_name_list harvestable_names;
extern object_name_list entrable_names;

// Read "harvestable.lst" and "entrable.lst" from the updates or data folder: the first word
// of each line, lower-cased (the entrable list drops one leading "/"). A missing file is
// logged and leaves its list empty.
void read_harvestable_names();
void read_entrable_names();
// 1 when the exact name is in the list, else 0.
int name_in_harvestable_list(const char* name);
int name_in_entrable_list(const char* name);
