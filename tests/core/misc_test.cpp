// Small runtime services: screenshots read back from a real GL window under the test X
// server, the PNG writer against SDL_image, file helpers, arcs, the ray-box test and the
// offset compare.
#include "core/misc.h"

#include <GL/gl.h>
#include <SDL_image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/string_utils.h"
#include "core/startup.h"
#include "gfx/gl_window.h"
#include "support/test_support.h"

namespace {

// Checks a set of unrelated helpers, mostly against real files and libraries: the window is drawn
// with GL and the screenshot read back, PNG output is decoded by SDL_image, and shell commands
// prepare files in scratch directories. The remaining helpers are pure calculations compared with
// tables of cases. The screenshot test works through shared globals for the window size and the
// configuration directory, so it sets both before saving. A failed command ends only this helper,
// and the calling test goes on.
void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

TEST(Screenshots, NumberedFilesOfTheWindowSize) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("shot", 0, 0, 96, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  // The drawable size can differ from the requested 96 by 64, so the expected image size is taken
  // from here.
  SDL_GL_GetDrawableSize(window, &window_width, &window_height);

  const std::string config = orvane_test::make_scratch_dir("shots") + "/";
  // Screenshots go below this cached directory, so pointing it at the scratch directory keeps them
  // away from the user's files; the trailing slash is needed because names are appended directly.
  strcpy_capped(cached_config_dir, config.c_str(), sizeof(cached_config_dir));
  // Top half red, bottom half blue, so a flipped image shows.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom, so starting at half the height selects the upper half.
  // Subtracting the half, rather than halving again, covers an odd height to its last row.
  glScissor(0, window_height / 2, window_width, window_height - window_height / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glFinish();

  // Two saves in a row show that the second one passes over the name that the first has taken.
  save_screenshot_png();
  save_screenshot_png();
  const std::string folder = config + "screenshots/";
  for (const char* name : {"ovscreen001.png", "ovscreen002.png"}) {
    SDL_Surface* shot = IMG_Load((folder + name).c_str());
    ASSERT_NE(shot, nullptr) << name << ": " << SDL_GetError();
    EXPECT_EQ(shot->w, window_width);
    EXPECT_EQ(shot->h, window_height);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ABGR8888, 0);
    // Two pixels into the first row; the line below takes the start of the last row but one. On a
    // little-endian machine this format stores red in byte 0 and blue in byte 2, so red must be on
    // top and blue at the bottom.
    const uint8_t* top = static_cast<const uint8_t*>(rgba->pixels) + 4 * 2;
    const uint8_t* bottom = static_cast<const uint8_t*>(rgba->pixels) + size_t(rgba->h - 2) * rgba->pitch;
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0);
    EXPECT_EQ(bottom[2], 255);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
  }

  // The first free number after a run of taken ones, then the overflow name.
  run("cd '" + folder + "' && touch ovscreen003.png");
  save_screenshot_png();
  // Bytes 1 to 3 of a PNG file spell "PNG", whereas files made by touch are empty, so this shows
  // which name was really written.
  EXPECT_EQ(orvane_test::read_file(folder + "ovscreen004.png").substr(1, 3), "PNG");
  run("cd '" + folder + "' && touch $(seq -f ovscreen%03g.png 1 999)");
  // With 001 to 999 all taken, the picture goes to the name without a number.
  save_screenshot_png();
  EXPECT_EQ(orvane_test::read_file(folder + "ovscreen.png").substr(1, 3), "PNG");

  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  // Video stays initialised: unloading the GL driver would hide its own allocations from the
  // leak suppressions.
}

TEST(PngWriter, RoundTripsThroughSdlImage) {
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 8, SDL_PIXELFORMAT_INDEX8);
  ASSERT_TRUE(rgba && indexed);
  // Each row holds 3 pixels of 4 bytes, so i / 12 is the row and i % 12 the byte within it: i = 13
  // writes 130 to byte 1 of row 1. Stepping by pitch allows for padding after a row.
  for (int i = 0; i < 24; ++i) static_cast<uint8_t*>(rgba->pixels)[(i / 12) * rgba->pitch + i % 12] = uint8_t(i * 10);
  SDL_Color colours[2] = {{1, 2, 3, 255}, {200, 100, 50, 255}};
  SDL_SetPaletteColors(indexed->format->palette, colours, 0, 2);
  // Alternates the two palette entries like a chessboard, so swapped rows or columns would show.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) static_cast<uint8_t*>(indexed->pixels)[y * indexed->pitch + x] = uint8_t((x + y) & 1);

  std::vector<uint8_t> buffer(4096);
  for (SDL_Surface* surface : {rgba, indexed}) {
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    ASSERT_EQ(write_png_rw(surface, out), 0) << SDL_GetError();
    // The writer leaves the stream open and positioned after its last byte, which gives the PNG's
    // length.
    const int written = int(SDL_RWtell(out));
    SDL_RWclose(out);
    SDL_Surface* back = IMG_Load_RW(SDL_RWFromConstMem(buffer.data(), written), 1);
    ASSERT_NE(back, nullptr);
    // The decoded picture may use another pixel layout than its source, so both are converted to
    // one before comparing.
    SDL_Surface* a = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_Surface* b = SDL_ConvertSurfaceFormat(back, SDL_PIXELFORMAT_ABGR8888, 0);
    // Compares 12 bytes a row, since the padding up to the pitch is not part of the picture.
    for (int y = 0; y < 2; ++y)
      EXPECT_EQ(memcmp(static_cast<uint8_t*>(a->pixels) + y * a->pitch, static_cast<uint8_t*>(b->pixels) + y * b->pitch, 12), 0);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    SDL_FreeSurface(back);
  }
  // A stream that fills up fails the write with the documented text, leaking nothing.
  SDL_RWops* small = SDL_RWFromMem(buffer.data(), 20);
  // The PNG signature and header chunk alone take 8 + 25 = 33 bytes, so 20 cannot hold even those.
  EXPECT_EQ(write_png_rw(rgba, small), -1);
  EXPECT_STREQ(SDL_GetError(), "Error writing the PNG file");
  SDL_RWclose(small);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(indexed);
}

// The existence check has three results: 1 for present, 0 for absent and -1 when the path cannot
// be examined.
TEST(FileHelpers, ExistenceSizesAndOpens) {
  const std::string dir = orvane_test::make_scratch_dir("files");
  orvane_test::write_file(dir + "/plain", "12345");
  EXPECT_EQ(path_exists_on_disk((dir + "/plain").c_str()), 1);
  EXPECT_EQ(path_exists_on_disk((dir + "/none").c_str()), 0);
  EXPECT_EQ(path_exists_on_disk((dir + "/plain/below").c_str()), -1);  // parent is a file
  EXPECT_EQ(file_size_on_disk((dir + "/plain").c_str()), 5);
  EXPECT_EQ(file_size_on_disk((dir + "/none").c_str()), -1);
  EXPECT_EQ(fopen_logged((dir + "/none").c_str(), "rb"), nullptr);

  // The ".gz" file comes first; the plain file when there is none.
  run("cd '" + dir + "' && printf zipped > both && gzip both && printf plain > both && printf only > single");
  char text[16] = {};
  // "both" exists as a compressed and as a plain file with different contents, so the text tells
  // which was opened. "single" has no compressed form, and gzread passes plain data through
  // unchanged.
  for (auto [name, expected] : {std::pair{"both", "zipped"}, std::pair{"single", "only"}}) {
    gzFile file = gzopen_either((dir + "/" + name).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const int n = gzread(file, text, sizeof(text) - 1);
    // gzread returns -1 on an error, which must not be used as an index.
    text[n > 0 ? n : 0] = 0;
    EXPECT_STREQ(text, expected);
    gzclose(file);
  }
  EXPECT_EQ(gzopen_either((dir + "/none").c_str(), "rb"), nullptr);
}

TEST(CompareNocaseAt, OffsetsFromEitherEnd) {
  const char buffer[] = "Content-Length: 42\r\n";
  const int length = int(sizeof(buffer) - 1);
  // A negative offset counts from the end: the buffer has 20 bytes, so -4 starts at byte 16, the
  // "4" of "42".
  struct {
    int offset;
    const char* text;
    int expected;  // sign only
  } cases[] = {
      {0, "content-length", 0}, {-4, "42\r\n", 0}, {-4, "43\r\n", -1}, {-4, "42\r\nX", -2},
      {-100, "C", -2},          {length, "", 0},  {length, "x", -2},
  };
  for (const auto& c : cases) {
    const int result = compare_nocase_at(buffer, length, c.offset, c.text, int(strlen(c.text)));
    // -2 is a marker of this table: the range does not fit in the buffer, and the result must be
    // exactly -1. The -1 case is an ordinary mismatch, where any negative result will do.
    if (c.expected == -2)
      EXPECT_EQ(result, -1) << c.offset << " " << c.text;
    else if (c.expected == 0)
      EXPECT_EQ(result, 0) << c.offset << " " << c.text;
    else
      EXPECT_LT(result, 0) << c.offset << " " << c.text;
  }
}

TEST(Arcs, VerticesAlongTheCircle) {
  std::vector<std::pair<float, float>> got;
  auto collect = [](float x, float y, void* context) {
    static_cast<std::vector<std::pair<float, float>>*>(context)->push_back({x, y});
  };
  // The first two arguments are the corner of the circle's bounding box, not its centre: with
  // radius 10 the centre is (10, 10), so angle 0 gives (20, 10). Angle 90 gives (10, 0), as y
  // grows downwards. The end angle is left out, so 360 does not repeat the first vertex.
  for_each_arc_vertex(0, 0, 10, 90, 0, 360, collect, &got);
  const std::pair<float, float> expected[4] = {{20, 10}, {10, 0}, {0, 10}, {10, 20}};
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i].first, expected[i].first, 1e-4) << i;
    EXPECT_NEAR(got[i].second, expected[i].second, 1e-4) << i;
  }
  got.clear();
  // A zero radius yields one vertex, not four equal ones.
  for_each_arc_vertex(5, 6, 0, 90, 0, 360, collect, &got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (std::pair<float, float>{5, 6}));
  got.clear();
  for_each_arc_vertex(0, 0, 10, -90, 180, 0, collect, &got);  // shrinking: 180, 90
  EXPECT_EQ(got.size(), 2u);
  got.clear();
  for_each_arc_vertex(0, 0, 10, 0, 180, 0, collect, &got);  // a zero step would never end
  EXPECT_TRUE(got.empty());
  // Neighbouring floats near 100 are about 0.000008 apart, so adding 0.00000001 would leave the
  // angle where it was.
  for_each_arc_vertex(0, 0, 10, 1e-8f, 100, 200, collect, &got);  // nor would one below a float's step
  EXPECT_TRUE(got.empty());
}

TEST(MouseRay, BoxesOnAndOffTheRay) {
  // Looking down -z from (0, 0, 10) over 20 units.
  const mouse_ray_record ray{{0, 0, 10}, {0, 0, -1}, 20};
  // The ray covers z from 10 down to -10. The third box lies straight ahead but beyond that reach,
  // the fourth spans x = 0 but misses in y, and the last is a thin slab that the ray crosses.
  struct {
    box_bounds box;
    int hit;
  } cases[] = {
      {{-1, -1, -1, 1, 1, 1}, 1},    {{2, 2, -1, 3, 3, 1}, 0},   {{-1, -1, -30, 1, 1, -25}, 0},
      {{-0.5f, 5, 0, 0.5f, 6, 1}, 0}, {{-5, -5, 0, 5, 5, 0.1f}, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ray_hits_box(ray, c.box), c.hit) << c.box.min_x << "," << c.box.min_y << "," << c.box.min_z;
}

TEST(GlowTable, Colours) {
  build_glow_table();
  EXPECT_FLOAT_EQ(glow_colour_table[0][0], 0.0f);
  EXPECT_FLOAT_EQ(glow_colour_table[1][0], 0.5f);
  EXPECT_FLOAT_EQ(glow_colour_table[2][2], 0.5f);
  // 0.4 has no exact float value, hence the comparison with a tolerance.
  EXPECT_FLOAT_EQ(glow_colour_table[4][1], 0.4f);
}

}  // namespace

// The PNG writer declares 8-bit channels; a surface whose rows hold fewer bytes than that
// (16-bit colour, palettes packed below a byte) must be refused, not read past its rows.
TEST(PngWriter, NarrowPixelsAreRefused) {
  // A row of 200 pixels takes 400, 100 and 25 bytes in these formats, less than the 600 of three
  // 8-bit channels, or the 200 of one byte per palette index.
  const SDL_PixelFormatEnum formats[] = {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_INDEX4MSB, SDL_PIXELFORMAT_INDEX1MSB};
  // A full stream gives the same error text, so the buffer is far larger than the picture, leaving
  // the pixel format as the reason for the failure.
  std::vector<uint8_t> buffer(1 << 20);
  for (SDL_PixelFormatEnum format : formats) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 64, SDL_BITSPERPIXEL(format), format);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    EXPECT_EQ(write_png_rw(surface, out), -1) << SDL_GetPixelFormatName(format);
    EXPECT_STREQ(SDL_GetError(), "Error writing the PNG file");
    SDL_RWclose(out);
    SDL_FreeSurface(surface);
  }
}
