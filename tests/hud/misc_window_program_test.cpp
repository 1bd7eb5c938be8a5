// The real client in the demo world, on a private X server: after the log-in's statistics it
// sends one "#research" byte for byte and hides the reply, whose 60 of 100 points fill the
// misc window's knowledge bar to 60 %; a click on the analogue clock sends ASK_GAME_TIME with
// no payload and the answer shows as a new line of text over the game; a click on the compass sends
// ASK_OWN_POSITION alone; ctrl+k opens the Knowledge tab with the topics. The last screenshot
// is kept as "shot.png" in the scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/demo_client.h"
#include "test_server/demo_knowledge.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The misc window fills the bottom of the 64-pixel right strip of the 800 x 600 window: the
// compass at the bottom, the analogue clock above it.
constexpr int STRIP = 64;
constexpr int SCREEN_W = 800, SCREEN_H = 600;
constexpr int MISC_X = SCREEN_W - STRIP;
constexpr int COMPASS_Y = SCREEN_H - STRIP / 2;
constexpr int CLOCK_Y = SCREEN_H - STRIP - STRIP / 2;
constexpr int MIDDLE_X = SCREEN_W - STRIP / 2;
// The band at the top of the game window where new chat lines show.
constexpr int CHAT_BAND = 120;

// The knowledge bar's blue, from (0.1, 0.1, 0.8) below to (0.4, 0.4, 1.0) above.
bool bar_blue(int r, int g, int b) { return b > 190 && r < 115 && g < 115 && b > r + 90; }
// The Knowledge tab's names: white for known topics, grey for the others.
bool name_grey(int r, int g, int b) { return r > 110 && std::abs(r - g) < 12 && std::abs(g - b) < 12; }

class MiscWindowProgram : public DemoClientProgram {
 protected:
  MiscWindowProgram() : DemoClientProgram(780) {
    static_assert(SCREEN_W == WIDTH && SCREEN_H == HEIGHT);
  }

    // Pixels of the chat lines' band over the game that turned bright since the earlier shot.
  static int new_text(const screenshot& before, const screenshot& after) {
    int n = 0;
    for (int y = 0; y < CHAT_BAND; ++y)
      for (int x = 0; x < MISC_X; ++x) {
        const Uint8* a = &before.rgba[(static_cast<size_t>(y) * before.w + x) * 4];
        const Uint8* b = &after.rgba[(static_cast<size_t>(y) * after.w + x) * 4];
        const int was = std::max({a[0], a[1], a[2]}), now = std::max({b[0], b[1], b[2]});
        if (now > 150 && now > was + 80) ++n;
      }
    return n;
  }
  // The width of the knowledge bar's blue.
  static int blue_width(const screenshot& s) {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    if (!s.bounds(MISC_X, 0, STRIP, HEIGHT, bar_blue, &x0, &y0, &x1, &y1)) return 0;
    return x1 - x0 + 1;
  }
};

TEST_F(MiscWindowProgram, ResearchBarClockCompassAndKnowledgeTab) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoKnowledge knowledge(world, server, false);
  ASSERT_TRUE(start_and_log_in(server, "Scholar"));

  // The statistics say a research is under way: the client asks for it once, as typed text.
  std::optional<test_server::Frame> research;
  for (int i = 0; i < 20 && !research; ++i) {
    auto text = server.wait_for(0, 1000);
    if (text && std::string(text->payload.begin(), text->payload.end()) == "#research") research = text;
  }
  ASSERT_TRUE(research) << "no \"#research\"";
  // 60 of 100 points: the bar's 60 pixels of room filled to 36 (the block's 45 of 90 gave 30).
  screenshot s = capture_when([](const screenshot& s) { return blue_width(s) >= 34; });
  EXPECT_NEAR(blue_width(s), 36, 2) << "the knowledge bar does not read 60%";

  // The clock: ASK_GAME_TIME with nothing after the type, and its answer shown as a new line.
  while (server.wait_for(231, 200)) {
  }
  move_to(MIDDLE_X, CLOCK_Y);
  const screenshot before = capture();
  click_at(MIDDLE_X, CLOCK_Y);
  auto time = server.wait_for(231, 10000);
  ASSERT_TRUE(time) << "no ASK_GAME_TIME";
  EXPECT_TRUE(time->payload.empty());
  s = capture_when([&](const screenshot& s) { return new_text(before, s) > 100; }, 20);
  EXPECT_GT(new_text(before, s), 100) << "the game time is not shown; see " << dir;

  // The compass: ASK_OWN_POSITION alone.
  while (server.wait_for(15, 200)) {
  }
  click_at(MIDDLE_X, COMPASS_Y);
  auto position = server.wait_for(15, 10000);
  ASSERT_TRUE(position) << "no ASK_OWN_POSITION";
  EXPECT_TRUE(position->payload.empty());

  // ctrl+k: the Knowledge tab lists the topics in two columns of grey and white names.
  move_to(WIDTH / 2, HEIGHT / 2);
  const int grey_before = capture().count(0, 0, MISC_X, HEIGHT, name_grey);
  key("ctrl+k");
  s = capture_when([&](const screenshot& s) { return s.count(0, 0, MISC_X, HEIGHT, name_grey) > grey_before + 1500; });
  EXPECT_GT(s.count(0, 0, MISC_X, HEIGHT, name_grey), grey_before + 1500) << "no topics listed";
}

}  // namespace
