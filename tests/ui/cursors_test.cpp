// Mouse pointers from a pointer bitmap (made here byte by byte, and the demo data's own) and
// the harvestable and enterable object lists.
#include "ui/cursors.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/option_handlers.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/gl_test_window.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "core/events.h"
#include "render/scene.h"
#include "support/test_support.h"
#include "ui/windows.h"

using orvane_test::main_log_text;
using orvane_test::write_file;

namespace {

// A pointer BMP as the client reads it: width at 18, height at 22, palette colours at 46,
// then the palette and rows of exactly width bytes, bottom row first. rows[0] is the top row.
// At most 256 palette entries and cut_to bytes are really written, whatever the header says.
std::string bitmap(int width, int height, const std::vector<std::vector<uint8_t>>& rows, uint32_t colours = 2,
                   size_t cut_to = std::string::npos) {
  // 54 header bytes and four per palette entry, so two colours put the pixels at 62. The cap of
  // 256 lets a header claim billions of colours without this helper allocating them.
  std::string b(54 + 4 * std::min<size_t>(colours, 256), '\0');
  // Writes little-endian: 208 becomes the bytes D0 00 00 00. A negative height arrives here
  // already converted to its two's complement value.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  put32(46, colours);
  // Rows go out from the last to the first. A negative height writes no rows at all, and the size
  // test in both loops keeps a claimed 100000 x 100000 picture from being built.
  for (int r = height - 1; r >= 0 && b.size() < cut_to; --r)
    for (int x = 0; x < width && b.size() < cut_to; ++x) {
      // Rows or cells missing from the input are written as 0, so callers need only spell out the
      // pixels they care about.
      uint8_t v = r < static_cast<int>(rows.size()) && x < static_cast<int>(rows[r].size()) ? rows[r][x] : 0;
      b.push_back(static_cast<char>(v));
    }
  // Also cuts inside the header when cut_to is smaller than it, which the loops cannot do. The
  // default, npos, returns everything.
  return b.substr(0, cut_to);
}

// File reading alone, without a game window: each test gets its own data directory and leaves the
// cursor data and archive table cleared.
class CursorFiles : public ::testing::Test {
 protected:
  std::string data;
  void SetUp() override {
    init_localised_strings();
    // The slash is needed because file names are appended to this string directly.
    data = orvane_test::make_scratch_dir("cursors") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    ASSERT_EQ(system(("mkdir -p '" + data + "textures'").c_str()), 0);
    init_zip_table();
  }
  void TearDown() override {
    cursors_cleanup();
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  // The (data, mask) pair of a picture pixel.
  static std::pair<int, int> bits(int x, int y) {
    // Each pixel takes two bytes, data and then mask. In a picture 208 wide, (100,15) is at (15 *
    // 208 + 100) * 2 = 6440.
    const uint8_t* p = cursor_image.pixels + (static_cast<size_t>(y) * cursor_image.width + x) * 2;
    return {p[0], p[1]};
  }
};

}  // namespace

TEST_F(CursorFiles, NameListsTakeTheFirstWordOfEachLineLowerCasedAndSorted) {
  // Covers leading blanks, upper case, an empty line, a line of blanks only, and a last line
  // without a newline. Three names remain, in an order that differs from the file's.
  write_file(data + "harvestable.lst",
             "   Tree1.O3D  and two words\n"
             "\n"
             "   \t  \n"
             "bush.o3d\n"
             "Aaa.o3d");
  // One leading slash is removed and the name ends at the first blank: "/door1.o3d" gives
  // "door1.o3d", while "//double.o3d" keeps its second slash.
  write_file(data + "entrable.lst", "/door1.o3d\nhouse.o3d // a comment\n//double.o3d\n");
  read_harvestable_names();
  read_entrable_names();
  // An assertion, not an expectation, since the lines below index the first three names.
  ASSERT_EQ(harvestable_names.count, 3);
  EXPECT_STREQ(harvestable_names.names[0], "aaa.o3d");
  EXPECT_STREQ(harvestable_names.names[1], "bush.o3d");
  EXPECT_STREQ(harvestable_names.names[2], "tree1.o3d");
  EXPECT_EQ(name_in_harvestable_list("tree1.o3d"), 1);
  EXPECT_EQ(name_in_harvestable_list("Tree1.O3D"), 0) << "the loader passes lower-case names";
  EXPECT_EQ(name_in_harvestable_list("and"), 0) << "the rest of a line is not a name";
  EXPECT_EQ(name_in_entrable_list("door1.o3d"), 1);
  EXPECT_EQ(name_in_entrable_list("house.o3d"), 1);
  EXPECT_EQ(name_in_entrable_list("/double.o3d"), 1) << "only one leading slash goes";
  EXPECT_EQ(name_in_entrable_list("bush.o3d"), 0);
}

TEST_F(CursorFiles, NameListsStopAt300NamesAndCutLongNames) {
  std::string text;
  // Names run from obj1000 to obj1300. With four digits throughout, alphabetical order equals
  // numerical order, and the 300th is obj1299.
  for (int i = 0; i < 301; ++i) text += "obj" + std::to_string(1000 + i) + ".o3d\n";
  write_file(data + "harvestable.lst", text);
  std::string long_name(100, 'x');
  write_file(data + "entrable.lst", long_name + " rest\n");
  read_harvestable_names();
  read_entrable_names();
  EXPECT_EQ(harvestable_names.count, 300);
  EXPECT_EQ(name_in_harvestable_list("obj1299.o3d"), 1);
  EXPECT_EQ(name_in_harvestable_list("obj1300.o3d"), 0) << "the 301st name";
  // The stored name was cut to 79 characters but the one asked for is not, so the full name no
  // longer matches and its first 79 characters do.
  EXPECT_EQ(name_in_entrable_list(long_name.c_str()), 0);
  EXPECT_EQ(name_in_entrable_list(long_name.substr(0, 79).c_str()), 1);
}

TEST_F(CursorFiles, AMissingListIsLoggedAndAnswersNo) {
  start_logging("log");
  write_file(data + "harvestable.lst", "rock.o3d\n");
  // Fills the list first, so that the count of 0 after the second read proves a failed read
  // empties it instead of keeping old names.
  read_harvestable_names();
  ASSERT_EQ(remove((data + "harvestable.lst").c_str()), 0);
  read_harvestable_names();
  EXPECT_EQ(harvestable_names.count, 0);
  EXPECT_EQ(name_in_harvestable_list("rock.o3d"), 0);
  EXPECT_NE(main_log_text().find("Error: Can't open file \"harvestable.lst\": No such file or directory"),
            std::string::npos);
}

TEST_F(CursorFiles, BitmapPixelsBecomeDataAndMaskBitsTopRowFirst) {
  // The top row holds every kind, the value 7 included; the bottom row is all black.
  std::vector<std::vector<uint8_t>> rows(16, std::vector<uint8_t>(208, 0));
  // One pixel of each kind: 0 transparent, 1 white, 2 black, 3 inverting. The value 7 has no
  // meaning of its own and comes out as transparent.
  rows[0] = {0, 1, 2, 3, 7};
  rows[15] = std::vector<uint8_t>(208, 2);
  // With 256 colours the pixels start at 54 + 1024 = 1078, so the reader has to take the palette
  // size from the header.
  write_file(data + "textures/cursors.bmp", bitmap(208, 16, rows, 256));
  read_cursor_image();
  ASSERT_EQ(cursor_image.width, 208);
  ASSERT_EQ(cursor_image.height, 16);
  const std::pair<int, int> expected[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(bits(x, 0), expected[x]) << "kind at column " << x;
  // Row 15 is black and row 14 empty. As the file holds the bottom row first, a reader that did
  // not flip the rows would find black at the top instead.
  EXPECT_EQ(bits(100, 15), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(bits(100, 14), (std::pair<int, int>{0, 0}));
}

TEST_F(CursorFiles, UnusableBitmapsLeaveAnEmptyPictureAndAMissingOneKeepsTheOld) {
  start_logging("log");
  std::vector<std::vector<uint8_t>> rows(16, std::vector<uint8_t>(208, 1));
  write_file(data + "textures/cursors.bmp", bitmap(208, 16, rows));
  read_cursor_image();
  ASSERT_EQ(cursor_image.width, 208);
  ASSERT_EQ(remove((data + "textures/cursors.bmp").c_str()), 0);
  read_cursor_image();
  EXPECT_EQ(cursor_image.width, 208) << "a file that cannot be opened keeps the picture";
  EXPECT_NE(main_log_text().find("Error: Can't open cursors file. [textures/cursors.bmp]"), std::string::npos);

  // Each file breaks one thing. The cut pixels stop at 15 of 16 rows; the huge palette, at four
  // bytes an entry, and the 100000 x 100000 size both exceed what 32 bits can hold.
  const struct {
    const char* what;
    std::string file;
  } bad[] = {
      {"header cut short", bitmap(208, 16, rows).substr(0, 40)},
      {"pixels cut short", bitmap(208, 16, rows, 2, 54 + 8 + 208 * 15)},
      {"top-down height", bitmap(208, -16, rows)},
      {"zero width", bitmap(0, 16, rows)},
      {"huge palette", bitmap(208, 16, rows, 0xFFFFFFF0u, 200)},
      {"huge size", bitmap(100000, 100000, {}, 2, 100)},
  };
  // The first case starts with the good picture still loaded, so a width of 0 shows that a bad
  // file drops it, whereas a missing file kept it.
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    write_file(data + "textures/cursors.bmp", b.file);
    read_cursor_image();
    EXPECT_EQ(cursor_image.width, 0);
    EXPECT_EQ(cursor_image.pixels, nullptr);
  }
}

// Pointer tests that need a real game window. Pictures come from a scratch directory, and the
// scale goes back to 1 both before and after a test because it is global.
class Cursors : public orvane_test::GameWindowTest {
 protected:
  std::string data;
  void SetUp() override {
    GameWindowTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this test the code
    // below would run with no window.
    if (IsSkipped()) return;
    open_with_mode(4);
    data = orvane_test::make_scratch_dir("cursor_pictures") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    ASSERT_EQ(system(("mkdir -p '" + data + "textures'").c_str()), 0);
    init_zip_table();
    cursor_scale_factor = 1;
  }
  void TearDown() override {
    cursors_cleanup();
    cursor_scale_factor = 1;
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
    GameWindowTest::TearDown();
  }
  static Uint32 picture_pixel(int n, int x, int y) {
    // The pitch counts bytes, so the row is found through a byte pointer before the cast to 32-bit
    // pixels. Alpha is in the top 8 bits.
    SDL_Surface* p = mouse_cursors[n].picture;
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(p->pixels) + y * p->pitch)[x];
  }
};

TEST_F(Cursors, SelectingMakesThePointerTheSystemOneAndIgnoresBadNumbers) {
  // Copies the demo bitmap into the scratch directory, since that is where data_dir now points.
  write_file(data + "textures/cursors.bmp",
             orvane_test::read_file(orvane_test::bundle_data_dir() + "textures/cursors.bmp"));
  read_cursor_image();
  make_sdl_cursors();
  for (int n = 0; n < CURSOR_COUNT; ++n) ASSERT_NE(mouse_cursors[n].cursor, nullptr) << n;
  select_mouse_cursor(7);
  EXPECT_EQ(SDL_GetCursor(), mouse_cursors[7].cursor);
  EXPECT_EQ(current_cursor, 7);
  select_mouse_cursor(2);
  EXPECT_EQ(SDL_GetCursor(), mouse_cursors[2].cursor);
  // Valid numbers are 0 to 12, so 13 is the first one too large. A refused number leaves both the
  // recorded pointer and SDL's own at 2.
  for (int bad : {13, -1, 1000}) {
    select_mouse_cursor(bad);
    EXPECT_EQ(current_cursor, 2);
    EXPECT_EQ(SDL_GetCursor(), mouse_cursors[2].cursor);
  }
  // The demo arrow is opaque at its hot spot.
  EXPECT_EQ(picture_pixel(7, 3, 0) >> 24, 0xFFu);
}

TEST_F(Cursors, TheFrameMakesThePointerThatHoverAskedForCurrent) {
  // No bitmap was written, so the pointers are blank; that is enough here, as only their identity
  // is compared.
  read_cursor_image();
  make_sdl_cursors();
  select_mouse_cursor(7);
  int id = win_create("Hovered", -1, 0, 100, 100, 200, 100, WF_GAME_WINDOW);
  // The plus sign turns the lambda into a plain function pointer. The handler only records a wish;
  // the frame makes it current and then sets pending_cursor back to -1.
  win_set_handler(id, WHK_HOVER, +[](ui_window*, int, int) {
    pending_cursor = 5;
    return 1;
  });
  // (150,150) lies within the window, which spans x 100 to 300 and y 100 to 200.
  mouse_x = mouse_y = 150;
  render_one_frame();
  EXPECT_EQ(current_cursor, 5);
  EXPECT_EQ(SDL_GetCursor(), mouse_cursors[5].cursor);
  EXPECT_EQ(pending_cursor, -1);
  mouse_x = mouse_y = 500;  // off the window: no pointer is asked for
  render_one_frame();
  EXPECT_EQ(current_cursor, 5);
  win_free_all();
}

TEST_F(Cursors, TheScaleOptionRebuildsLargerPointersAndKeepsTheCurrentOne) {
  std::vector<std::vector<uint8_t>> rows(16, std::vector<uint8_t>(208, 0));
  // Pointers lie side by side in cells 16 wide, so pointer 4 starts at column 64 and this pixel is
  // in column 66.
  rows[0][4 * 16 + 2] = 1;   // pointer 4: white at its top row, column 2
  rows[15][4 * 16 + 2] = 2;  // black at its hot spot (2, 15)
  rows[5][12 * 16 + 0] = 3;  // pointer 12: an inverting pixel
  write_file(data + "textures/cursors.bmp", bitmap(208, 16, rows));
  read_cursor_image();
  make_sdl_cursors();
  select_mouse_cursor(4);
  EXPECT_EQ(mouse_cursors[4].picture->w, 16);
  EXPECT_EQ(mouse_cursors[4].hot_x, 2);
  EXPECT_EQ(mouse_cursors[4].hot_y, 15);

  // Doubling turns each pixel into a 2 x 2 block and doubles the hot spot too, from (2,15) to
  // (4,30).
  change_cursor_scale_factor(&cursor_scale_factor, 2);
  EXPECT_EQ(cursor_scale_factor, 2);
  for (int n = 0; n < CURSOR_COUNT; ++n) {
    EXPECT_EQ(mouse_cursors[n].picture->w, 32);
    EXPECT_EQ(mouse_cursors[n].picture->h, 32);
  }
  EXPECT_EQ(mouse_cursors[4].hot_x, 4);
  EXPECT_EQ(mouse_cursors[4].hot_y, 30);
  EXPECT_EQ(current_cursor, 4);
  EXPECT_EQ(SDL_GetCursor(), mouse_cursors[4].cursor) << "the rebuilt pointer is made current again";
  for (int y : {0, 1})
    for (int x : {4, 5}) EXPECT_EQ(picture_pixel(4, x, y), 0xFFFFFFFFu) << "white block " << x << "," << y;
  EXPECT_EQ(picture_pixel(4, 6, 0), 0u) << "transparent beside it";
  EXPECT_EQ(picture_pixel(4, 4, 30), 0xFF000000u) << "black at the scaled hot spot";
  // The source pixel (0,5) now covers x 0 to 1 and y 10 to 11; this looks at the block's far
  // corner.
  EXPECT_EQ(picture_pixel(12, 1, 11), 0xFF000000u) << "an inverting pixel shows black";

  // A scale of 3 is refused outright, not clamped or stored, so the variable keeps 2.
  change_cursor_scale_factor(&cursor_scale_factor, 3);
  EXPECT_EQ(cursor_scale_factor, 2) << "beyond the largest scale";
}

TEST_F(Cursors, WithoutABitmapEveryPointerIsTransparent) {
  // There is no file to read. Pointers must still be created, because code that selects one
  // expects a cursor to be there.
  read_cursor_image();
  make_sdl_cursors();
  for (int n = 0; n < CURSOR_COUNT; ++n) {
    ASSERT_NE(mouse_cursors[n].cursor, nullptr);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(picture_pixel(n, x, y) >> 24, 0u);
  }
}

TEST_F(Cursors, ANarrowOrShortBitmapLeavesTheMissingCellsTransparent) {
  // 40 columns give two full cells and half of a third, whose columns 32 to 39 are its x 0 to 7.
  // Pointer 12 would start at column 192 and gets nothing.
  std::vector<std::vector<uint8_t>> rows(10, std::vector<uint8_t>(40, 2));
  write_file(data + "textures/cursors.bmp", bitmap(40, 10, rows));
  read_cursor_image();
  make_sdl_cursors();
  EXPECT_EQ(picture_pixel(0, 15, 9), 0xFF000000u);
  EXPECT_EQ(picture_pixel(0, 15, 10), 0u) << "below the picture's ten rows";
  EXPECT_EQ(picture_pixel(2, 7, 0), 0xFF000000u) << "columns 32..39 exist";
  EXPECT_EQ(picture_pixel(2, 8, 0), 0u) << "column 40 does not";
  EXPECT_EQ(picture_pixel(12, 0, 0), 0u);
}
