// The real client in the demo world, on a private X server: Ctrl+H opens the help window on
// the demo encyclopedia's "HelpPage" (its yellow title and cyan links), the link under the
// mouse turns the hover blue, a click on the last link shows the index page with its picture
// of four signs in the same tab, and on the square's page the sign under the mouse gives way
// to its mouse-over tile.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/demo_client.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

constexpr int HUD_WIDTH = 64;

bool hud_gold(int r, int g, int b) { return r > 150 && g > 110 && b < 110; }
bool title_yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 60; }
bool link_cyan(int r, int g, int b) { return r < 60 && g > 190 && b > 190; }
// The hover colour (0.3, 0.6, 1.0).
bool hover_blue(int r, int g, int b) { return r > 50 && r < 110 && g > 125 && g < 180 && b > 220; }
// The picture's red disc and green diamond (230, 40, 40) and (40, 210, 40).
bool sign_red(int r, int g, int b) { return r > 200 && g < 70 && b < 70; }
bool sign_green(int r, int g, int b) { return g > 180 && r < 70 && b < 70; }

// The stats bar's gauges in the bottom strip and the quickbar's potions in the HUD column are
// red and green too: the signs are looked for in the view above and left of them.
constexpr int STATS_STRIP = 50;
int signs(const screenshot& s, bool (*colour)(int, int, int)) {
  return s.count(0, 0, s.w - HUD_WIDTH, s.h - STATS_STRIP, colour);
}

struct row {
  int top, bottom, left, right;
};

// The rows of cyan text, top to bottom, with their horizontal extent.
std::vector<row> cyan_rows(const screenshot& s) {
  std::vector<row> rows;
  bool inside = false;
  for (int y = 0; y < s.h; ++y) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool any = s.bounds(0, y, s.w - HUD_WIDTH, 1, link_cyan, &x0, &y0, &x1, &y1);
    if (any && !inside) rows.push_back({y, y, x0, x1});
    if (any) {
      rows.back().bottom = y;
      rows.back().left = std::min(rows.back().left, x0);
      rows.back().right = std::max(rows.back().right, x1);
    }
    inside = any;
  }
  return rows;
}

class EncyclopediaProgram : public DemoClientProgram {
 protected:
  EncyclopediaProgram() : DemoClientProgram(720) {}
};

TEST_F(EncyclopediaProgram, HelpKeyShowsTheHelpPageAndALinkLeadsToItsPage) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  ASSERT_TRUE(start_and_log_in(server, "Reader"));
  screenshot s = capture_when(
      [](const screenshot& s) { return s.count(WIDTH - HUD_WIDTH, 0, HUD_WIDTH, HUD_WIDTH, hud_gold) > 100; });
  ASSERT_GT(s.count(WIDTH - HUD_WIDTH, 0, HUD_WIDTH, HUD_WIDTH, hud_gold), 100) << "the game window is not shown";
  // The pointer rests in a corner of the 3D view, away from the window that will open.
  move_to(5, HEIGHT - 80);
  const int yellow_before = s.count_all(title_yellow);

  key("ctrl+h");
  s = capture_when([&](const screenshot& s) {
    return s.count_all(title_yellow) > yellow_before + 40 && cyan_rows(s).size() >= 5;
  });
  ASSERT_GT(s.count_all(title_yellow), yellow_before + 40) << "no big yellow \"Help\" title";
  const std::vector<row> rows = cyan_rows(s);
  // "blue word" in the text, then the four links; the last leads back to the encyclopedia.
  ASSERT_GE(rows.size(), 5u) << "the help page's cyan words and links are not shown";
  const row& back = rows.back();
  const int x = (back.left + back.right) / 2, y = (back.top + back.bottom) / 2;
  EXPECT_EQ(signs(s, sign_red), 0) << "no picture on the help page";

  move_to(x, y);
  s = capture_when([&](const screenshot& s) {
    return s.count(back.left, back.top - 2, back.right - back.left + 1, back.bottom - back.top + 5, hover_blue) > 20;
  });
  EXPECT_GT(s.count(back.left, back.top - 2, back.right - back.left + 1, back.bottom - back.top + 5, hover_blue), 20)
      << "the link under the mouse is not lit";

  click_at(x, y);
  s = capture_when([](const screenshot& s) { return signs(s, sign_red) > 150 && signs(s, sign_green) > 150; });
  EXPECT_GT(signs(s, sign_red), 150) << "the index page's picture is not shown";
  EXPECT_GT(signs(s, sign_green), 150);

  // The index's fourth link leads to the square's row of signs; the mouse over the red disc
  // shows the tile after it, the green diamond, in its place.
  std::vector<row> links = cyan_rows(s);
  ASSERT_GE(links.size(), 4u);
  // A busy client draws the index a while longer: the signs must be those of the new page,
  // whose links lie elsewhere.
  const auto other_page = [&](const screenshot& shot) {
    const std::vector<row> now = cyan_rows(shot);
    return now.size() != links.size() ||
           std::mismatch(now.begin(), now.end(), links.begin(), [](const row& a, const row& b) {
             return a.top == b.top && a.left == b.left;
           }).first != now.end();
  };
  click_at((links[3].left + links[3].right) / 2, (links[3].top + links[3].bottom) / 2);
  s = capture_when([&](const screenshot& s) {
    return other_page(s) && signs(s, sign_red) > 100 && signs(s, sign_green) > 100 &&
           signs(s, sign_green) < 2 * signs(s, sign_red) + 100;
  });
  ASSERT_TRUE(other_page(s)) << "the fourth link leads nowhere";
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(s.bounds(0, 0, s.w - HUD_WIDTH, s.h - STATS_STRIP, sign_red, &x0, &y0, &x1, &y1)) << "the square's signs are not shown";
  const int red = signs(s, sign_red), green = signs(s, sign_green);
  move_to((x0 + x1) / 2, (y0 + y1) / 2);
  s = capture_when([&](const screenshot& s) { return signs(s, sign_red) < red / 4; });
  EXPECT_LT(signs(s, sign_red), red / 4) << "the red disc stays under the mouse";
  EXPECT_GT(signs(s, sign_green), green + green / 2) << "the mouse-over tile is not shown";
}

}  // namespace
