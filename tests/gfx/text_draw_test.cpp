// Text drawn for real in the game window under Xvfb (Mesa's software GL), checked by the
// colours of pixels in regions: coloured, shadowed TrueType text from a glyph atlas, and
// bitmap text from the generated font textures.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/translations.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "font_fixture.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "support/test_support.h"

using namespace font_test;

namespace {

struct Rgb {
  int r, g, b;
};

class TextDrawTest : public FontFixture {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    FontFixture::SetUp();
    text_set_draw_target(nullptr);  // real GL this time
    init_localised_strings();
    video_mode = 4;
    open_game_window();
    ASSERT_NE(gl_context, nullptr);
    read_gl_extensions();
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    // The bitmap font textures the demo data generator drew.
    run("cp '" + orvane_test::bundle_data_dir() + "textures/'font*.dds '" + data + "textures/'");
    ASSERT_TRUE(font_load_all());
    glViewport(0, 0, window_width, window_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, window_width, window_height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.0f, 0.0f, 0.5f, 1.0f);  // navy: neither text nor shadow
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    if (!getenv("DISPLAY")) return;
    FontRegistry::instance().faces.clear();  // GL textures go while the context lives
    free_texture_cache();
    cache_delete(cache_system);
    gl_window_cleanup();
    FontFixture::TearDown();
  }

  // The pixels of a region, top-down, as drawn so far.
  std::vector<Rgb> region(int x, int y, int w, int h) {
    glFinish();
    std::vector<unsigned char> raw(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, window_height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    std::vector<Rgb> pixels;
    for (int row = h - 1; row >= 0; --row)
      for (int col = 0; col < w; ++col) {
        const unsigned char* p = &raw[(static_cast<size_t>(row) * w + col) * 4];
        pixels.push_back({p[0], p[1], p[2]});
      }
    return pixels;
  }
  // Saves the whole window as a picture when ORVANE_TEXT_SCREENSHOT names a file.
  void maybe_screenshot() {
    const char* path = getenv("ORVANE_TEXT_SCREENSHOT");
    if (!path) return;
    std::vector<unsigned char> raw(static_cast<size_t>(window_width) * window_height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, window_width, window_height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    std::vector<unsigned char> flipped(raw.size());
    const size_t stride = static_cast<size_t>(window_width) * 3;
    for (int y = 0; y < window_height; ++y)
      std::copy_n(&raw[static_cast<size_t>(window_height - 1 - y) * stride], stride, &flipped[y * stride]);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(flipped.data(), window_width, window_height, 24,
                                                        static_cast<int>(stride), SDL_PIXELFORMAT_RGB24);
    SDL_SaveBMP(s, path);
    SDL_FreeSurface(s);
  }
  static int count(const std::vector<Rgb>& pixels, bool (*match)(const Rgb&)) {
    int n = 0;
    for (const Rgb& p : pixels) n += match(p);
    return n;
  }
};

bool is_navy(const Rgb& p) { return p.r < 8 && p.g < 8 && p.b > 120 && p.b < 136; }
bool is_black(const Rgb& p) { return p.r < 8 && p.g < 8 && p.b < 8; }
bool is_red2(const Rgb& p) { return std::abs(p.r - 250) < 6 && std::abs(p.g - 90) < 6 && std::abs(p.b - 90) < 6; }
bool is_green3(const Rgb& p) { return std::abs(p.r - 37) < 6 && std::abs(p.g - 196) < 6 && p.b < 6; }

}  // namespace

TEST_F(TextDrawTest, ColouredShadowedTrueTypeText) {
  font_category_index[FONT_CATEGORY_UI] = static_cast<uint64_t>(font_index("DejaVuSans.ttf"));
  // Red2 then, after a colour code, green3; a black drop shadow around both.
  const std::string text = "\x86HHH \x90HHH";
  render_text(20, 20, text.data(), text.size(), FONT_CATEGORY_UI, TEXT_OPTION_SCALE, 2.0, TEXT_OPTION_DROP_SHADOW, 1,
              TEXT_OPTION_LIST_END);
  ASSERT_EQ(log_pending_gl_errors(__FILE__, __LINE__), 0u);
  maybe_screenshot();
  const int width = font_text_width(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                    FONT_CATEGORY_UI, 2.0f);
  const int height = font_line_height(FONT_CATEGORY_UI, 2.0f);
  const int half = width / 2;

  const std::vector<Rgb> left = region(20, 20, half, height);
  const std::vector<Rgb> right = region(20 + half, 20, width - half, height);
  EXPECT_GT(count(left, is_red2), 40);
  EXPECT_EQ(count(left, is_green3), 0);
  EXPECT_GT(count(right, is_green3), 40);
  EXPECT_EQ(count(right, is_red2), 0);
  EXPECT_GT(count(left, is_black), 40);  // shadow and outline
  EXPECT_GT(count(left, is_navy), 40);   // the gaps stay background

  // Nothing is drawn outside the text's box (the shadow reaches one pixel further).
  const std::vector<Rgb> below = region(0, 20 + height + 4, 400, 30);
  EXPECT_EQ(count(below, is_navy), static_cast<int>(below.size()));
}

TEST_F(TextDrawTest, BitmapTextInTheColoursOfItsCodes) {
  // Bitmap glyphs are drawn without blending: every pixel is either background or exactly the
  // colour of its code (the texture is white where the alpha test lets it through).
  const std::string text = "\x86" "ABC" "\x8a" "abc";
  render_text(10, 100, text.data(), text.size(), FONT_CATEGORY_UI, TEXT_OPTION_SCALE, 2.0, TEXT_OPTION_LIST_END);
  ASSERT_EQ(log_pending_gl_errors(__FILE__, __LINE__), 0u);
  maybe_screenshot();
  const int height = font_line_height(FONT_CATEGORY_UI, 2.0f);
  const int capitals = font_text_width(reinterpret_cast<const unsigned char*>("ABC"), 3, FONT_CATEGORY_UI, 2.0f);
  const int all = font_text_width(reinterpret_cast<const unsigned char*>(text.data()), text.size(), FONT_CATEGORY_UI,
                                  2.0f);
  const std::vector<Rgb> red = region(10, 100, capitals, height);
  const std::vector<Rgb> blue = region(10 + capitals, 100, all - capitals, height);
  EXPECT_GT(count(red, is_red2), 100);
  EXPECT_GT(count(blue, [](const Rgb& p) {
              return std::abs(p.r - 118) < 3 && std::abs(p.g - 151) < 3 && std::abs(p.b - 248) < 3;  // blue2
            }), 100);
  EXPECT_EQ(count(red, is_red2) + count(red, is_navy), static_cast<int>(red.size()));
  EXPECT_EQ(count(blue, is_red2), 0);
}
