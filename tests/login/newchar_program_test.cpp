// The new-character screen in the real client against the demo world, on a private X server,
// driven by real clicks and keys: New Character from the login window (through the rules the
// first time), a step of the hair that shows on the preview, Done, a name and password, Done
// twice; the game window then carries the new name in its title. A name the demo world
// already knows is refused with the server's reason.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_new_characters.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool button_brown(int r, int g, int b) { return r > 55 && r < 150 && g > 35 && g < 100 && b > 15 && b < 55 && r > g && g > b; }
// The design panel's labels and boxes, in the widgets' colour.
bool widget_gold(int r, int g, int b) { return std::abs(r - 196) < 30 && std::abs(g - 145) < 30 && std::abs(b - 99) < 30; }
bool panel_black(int r, int g, int b) { return r + g + b < 40; }

struct point {
  int x, y;
};

class NewCharacterProgram : public DemoClientProgram {
 protected:
  NewCharacterProgram() : DemoClientProgram(980) {}

  // The demo world, the client started on it and the new-character screen opened.
  void start_on_new_character_screen() {
    ASSERT_TRUE(server.start());
    world = std::make_unique<test_server::DemoWorld>(server);
    start_client(server.port());
    open_new_character_screen(server);
  }

  test_server::Server server{test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr}};
  std::unique_ptr<test_server::DemoWorld> world;  // goes before the server

  // From the opening window to the login window, then its New Character button; the rules
  // come first on the first visit and are read to the end and accepted.
  void open_new_character_screen(test_server::Server& server) {
    ASSERT_TRUE(server.wait_for_connections(1, 30000)) << "no connection";
    ASSERT_TRUE(server.wait_for(10, 10000)) << "no version sent";
    key("space");
    const screenshot s = capture_when([](const screenshot& s) { return s.count(0, 0, WIDTH, 20, login_sky) > 4000; });
    int bx0, by0, bx1, by1;
    ASSERT_TRUE(s.bounds(0, HEIGHT / 2, WIDTH, HEIGHT / 2, button_brown, &bx0, &by0, &bx1, &by1)) << "no buttons";
    // The middle one of the three.
    x.xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(WIDTH / 2) + " " +
              std::to_string((by0 + by1) / 2) + " click 1");
    move_to(400, 200);
    std::string scroll_then_return;
    for (int i = 0; i < 40; ++i) scroll_then_return += "Next ";
    key(scroll_then_return);
    // The countdown lets Return through after 15 s; then the screen's black panel shows.
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
      key("Return");
      const screenshot now = capture();
      shown = now.count(WIDTH - 150, 100, 100, 300, panel_black) > 20000;
    }
    ASSERT_TRUE(shown) << "no new-character screen; the client's log:\n" << client_log();
  }

  // The panel's left edge: where the black panel begins along a row in its middle.
  static int panel_left(const screenshot& s) {
    int x0 = WIDTH - 1;
    while (x0 > WIDTH / 2) {
      int dark = 0;
      for (int dy = 0; dy < 4; ++dy) dark += s.count(x0 - 1, 300 + dy * 20, 1, 1, panel_black);
      if (dark < 2) break;
      --x0;
    }
    return x0;
  }

  // The rows of widget-coloured text in a column strip of the panel: the middle y of each.
  static std::vector<int> text_rows(const screenshot& s, int x, int width, int top, int bottom) {
    std::vector<int> rows;
    int start = -1;
    for (int y = top; y <= bottom; ++y) {
      const bool ink = y < bottom && s.count(x, y, width, 1, widget_gold) > 0;
      if (ink && start < 0) start = y;
      if (!ink && start >= 0) {
        rows.push_back((start + y) / 2);
        start = -1;
      }
    }
    return rows;
  }

  // The arrows "<<" of the left appearance column: below the third box's top edge along the
  // panel's left edge, the first four text rows beside the edge.
  static std::vector<point> appearance_arrows(const screenshot& s, int left) {
    std::vector<int> edges;  // tops of the boxes' left edges
    bool in_edge = false;
    for (int y = 0; y < HEIGHT - 49; ++y) {
      const bool ink = s.count(left + 4, y, 3, 1, widget_gold) > 0;
      if (ink && !in_edge) edges.push_back(y);
      in_edge = ink;
    }
    std::vector<point> arrows;
    if (edges.size() < 3) return arrows;
    for (int y : text_rows(s, left + 9, 14, edges[2] + 2, HEIGHT - 110)) arrows.push_back({left + 14, y});
    return arrows;
  }

  // The Done button of the panel shown: the left one of the two at its bottom.
  static point done_button(const screenshot& s, int left) {
    int x0, y0, x1, y1;
    const int panel_w = WIDTH - left;
    if (!s.bounds(left + 2, HEIGHT - 49 - 60, panel_w / 2 - 2, 58, widget_gold, &x0, &y0, &x1, &y1)) return {0, 0};
    return {(x0 + x1) / 2, (y0 + y1) / 2};
  }

  void click(point p) {
    x.xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(p.x) + " " +
              std::to_string(p.y) + " click 1");
  }

  // The changed pixels between two pictures of the 3D view.
  static int changed(const screenshot& a, const screenshot& b, int width) {
    int n = 0;
    for (int y = 0; y < HEIGHT - 60; ++y)
      for (int x = 0; x < width; ++x) {
        const size_t i = (static_cast<size_t>(y) * a.w + x) * 4;
        if (std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                std::abs(a.rgba[i + 2] - b.rgba[i + 2]) > 60)
          ++n;
      }
    return n;
  }

  // Types a name and password (twice) into the name panel and clicks Done twice.
  void create(const std::string& name, const point& done) {
    move_to(50, 300);
    type(name);
    key("Tab");
    type("hidden9pw");
    key("Tab");
    type("hidden9pw");
    click(done);
    capture_after_two_frames();
    click(done);
  }

  std::string logs_of_profile() {
    std::string all;
    const std::string profile = dir + "/home/.local/share/Orvane/demo";
    for (const auto& name : list_dir(profile))
      if (name.find("log") != std::string::npos) all += read_file(profile + "/" + name);
    return all;
  }
};

}  // namespace

TEST_F(NewCharacterProgram, DesignsNamesAndEntersTheGame) {
  start_on_new_character_screen();
  ASSERT_FALSE(HasFatalFailure());

  // The preview stands on its map; a step of the hair shows on it.
  move_to(10, 10);
  screenshot before = capture_when([](const screenshot& s) { return s.count(300, 150, 200, 300, panel_black) < 50000; });
  const int left = panel_left(before);
  ASSERT_LT(left, WIDTH - 200) << "no panel found";
  const std::vector<point> arrows = appearance_arrows(before, left);
  ASSERT_GE(arrows.size(), 4u) << "no appearance rows found";
  // The rows: head, skin, hair, eyes.
  before = capture();
  click(arrows[2]);
  move_to(10, 10);
  const screenshot after = capture_when([&](const screenshot& s) { return changed(before, s, left) > 40; }, 20);
  EXPECT_GT(changed(before, after, left), 40) << "stepping the hair did not change the preview";

  // Done on the design panel opens the name panel; the name, the password twice and Done
  // twice create the character, and the log-in follows.
  const point done = done_button(after, left);
  ASSERT_GT(done.x, 0) << "no Done button";
  click(done);
  capture_after_two_frames();
  create("Newbie", done);
  const auto request = server.wait_for(141, 20000);
  ASSERT_TRUE(request) << "no creation request; the client's log:\n" << client_log();
  const std::string payload(request->payload.begin(), request->payload.end());
  EXPECT_EQ(payload.substr(0, 17), std::string("Newbie hidden9pw\0", 17));
  ASSERT_TRUE(server.wait_for(140, 20000)) << "the new character did not log in";
  EXPECT_NE(x.wait_for_window("Newbie on demo"), 0ul) << "the game window does not carry the name";
}

TEST_F(NewCharacterProgram, ATakenNameShowsTheServersReason) {
  start_on_new_character_screen();
  ASSERT_FALSE(HasFatalFailure());
  move_to(10, 10);
  const screenshot s = capture();
  const int left = panel_left(s);
  const point done = done_button(s, left);
  ASSERT_GT(done.x, 0) << "no Done button";
  click(done);
  capture_after_two_frames();
  create("guard", done);
  ASSERT_TRUE(server.wait_for(141, 20000)) << "no creation request";
  const std::string reason = std::string("Error: ") + test_server::NAME_TAKEN_REASON;
  EXPECT_TRUE(wait_until([&] { return logs_of_profile().find(reason) != std::string::npos; }, 20))
      << "the console did not get the reason";
  EXPECT_FALSE(server.wait_for(140, 2000)) << "a refused character logged in";
}
