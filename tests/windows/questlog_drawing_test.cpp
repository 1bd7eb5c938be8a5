// The gradient boxes of the quest lists drawn under Xvfb with Mesa's software GL: each scheme's
// top colour along its top row, its bottom colour along its bottom row, the mean half way, and
// nothing outside the box; an unknown scheme draws the first.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"
#include "ui/drawing_support.h"
#include "ui/windows.h"
#include "windows/questlog_window.h"

namespace {

using drawing_test::near;
using drawing_test::pixel;
using drawing_test::rgb;

rgb byte_colour(const float c[3]) {
  auto b = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
  return {b(c[0]), b(c[1]), b(c[2])};
}

rgb mean(rgb a, rgb b) { return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}; }

class GradientDrawing : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);
    win_free_all();
  }
};

TEST_F(GradientDrawing, EachSchemeRunsFromItsTopToItsBottomColour) {
  struct scheme_case {
    int scheme;
    int drawn_as;
  };
  constexpr scheme_case cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 0}};
  constexpr int X = 40, Y = 60, WIDTH = 100, HEIGHT = 201, GAP = 20;
  orvane_test::draw_windows_frame();
  for (size_t i = 0; i < std::size(cases); ++i)
    draw_gradient_box(X + static_cast<int>(i) * (WIDTH + GAP), Y, WIDTH, HEIGHT, cases[i].scheme);
  glFinish();
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "text drawn next needs its textures";
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].scheme);
    const quest_log::Gradient g = quest_log::gradient_scheme(cases[i].drawn_as);
    const int x = X + static_cast<int>(i) * (WIDTH + GAP);
    const rgb top = byte_colour(g.top), bottom = byte_colour(g.bottom);
    for (int dx : {1, WIDTH / 2, WIDTH - 2}) {
      EXPECT_TRUE(near(pixel(x + dx, Y), top));
      EXPECT_TRUE(near(pixel(x + dx, Y + HEIGHT - 1), bottom));
      EXPECT_TRUE(near(pixel(x + dx, Y + HEIGHT / 2), mean(top, bottom)));
    }
    EXPECT_TRUE(near(pixel(x + WIDTH / 2, Y - 2), rgb{0, 0, 0})) << "above the box";
    EXPECT_TRUE(near(pixel(x + WIDTH + 2, Y + HEIGHT / 2), rgb{0, 0, 0})) << "right of the box";
  }
  EXPECT_TRUE(near(byte_colour(quest_log::gradient_scheme(1).bottom), rgb{84, 107, 179}));
  EXPECT_TRUE(near(byte_colour(quest_log::gradient_scheme(2).top), rgb{13, 26, 18}));
}

}  // namespace
