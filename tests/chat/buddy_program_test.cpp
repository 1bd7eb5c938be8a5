// The real client in the demo world, on a private X server: Ctrl+B opens the buddy window
// with the world's two buddies, Mira in green and Tobin in grey; Elwen's request shows the
// "Requests" box, whose click opens the accept dialog, and its "Yes" sends
// "#accept_buddy Elwen"; Ctrl+J opens the emotes window, and a double click on an emote sends
// PERFORM_EMOTE.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "support/demo_client.h"
#include "test_server/demo_buddies.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool near(int v, int want, int by = 30) { return std::abs(v - want) < by; }
// The names' colours: an online buddy of colour 2 (green) and an offline one (grey).
bool buddy_green(int r, int g, int b) { return r < 60 && g > 200 && b < 60; }
bool offline_grey(int r, int g, int b) { return near(r, 128, 20) && near(g, 140, 20) && near(b, 153, 20); }
// The "Requests" box's frame and text.
bool requests_green(int r, int g, int b) { return near(r, 77, 40) && g > 220 && near(b, 77, 40); }

// The accept dialog's question (text colour 4).
bool question_cyan(int r, int g, int b) { return near(r, 169) && near(g, 239) && near(b, 250); }
// The emotes window's selected category and emote, and its other rows.
bool selected_blue(int r, int g, int b) { return near(r, 118, 20) && near(g, 151, 20) && near(b, 248, 20); }
bool row_white(int r, int g, int b) { return r > 230 && g > 230 && b > 230; }
// From the middle of "Actions" to the middle of the first emote's row at scale 1: the
// category box's height and the gap to the emotes box (two rows, 2 x 2 + 2 x 5 pixels).
constexpr int ACTIONS_TO_FIRST_EMOTE = 44;
// The dialog at scale 1: its gap, its width, and the middle of "Yes" below the question's top.
constexpr int DIALOG_GAP = 5, DIALOG_WIDTH = 400, YES_BELOW_QUESTION = 78;

class BuddyProgram : public DemoClientProgram {
 protected:
  BuddyProgram() : DemoClientProgram(680) {}
};

}  // namespace

TEST_F(BuddyProgram, TheBuddyWindowTheRequestAndTheEmotesWindow) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoBuddies buddies(world, server, true, std::chrono::steady_clock::now, nullptr);
  ASSERT_TRUE(start_and_log_in(server, "Friendly"));

  // Elwen's request comes five seconds after the log-in: the "Requests" box shows at the top
  // right of the buddy window, over its first row.
  move_to(400, 400);
  key("ctrl+b");
  auto requested = [](const screenshot& s) { return s.count_all(requests_green) > 30; };
  screenshot s = capture_when(requested);
  ASSERT_TRUE(requested(s)) << "no \"Requests\" box";
  int x0, y0, x1, y1;
  ASSERT_TRUE(s.bounds(requests_green, &x0, &y0, &x1, &y1));
  // The names stand left of the box's right edge, the first row level with it.
  EXPECT_GT(s.count(x1 - 200, y0, 200, 40, buddy_green), 20) << "Mira in green";
  EXPECT_GT(s.count(x1 - 200, y0, 200, 40, offline_grey), 20) << "Tobin in grey";

  // The click opens Elwen's dialog below the box (the chat's lines above it may share the
  // question's colour); "Yes" is centred in its left half below the question's two lines and
  // the checkbox.
  click_at((x0 + x1) / 2 + 10, y0 + (y1 - y0) * 2 / 3);
  const int below = y1 + 30;
  auto asked = [&](const screenshot& s) {
    return s.count_all(requests_green) < 10 && s.count(x0, below, WIDTH - x0, 200, question_cyan) > 100;
  };
  s = capture_when(asked);
  ASSERT_TRUE(asked(s)) << "no accept dialog";
  int qx0, qy0, qx1, qy1;
  ASSERT_TRUE(s.bounds(x0, below, WIDTH - x0, 200, question_cyan, &qx0, &qy0, &qx1, &qy1));
  click_at(qx0 - DIALOG_GAP + DIALOG_WIDTH / 4, qy0 + YES_BELOW_QUESTION);
  bool accepted = false;
  for (int i = 0; i < 20 && !accepted; ++i) {
    auto line = server.wait_for(0, 500);
    accepted = line && std::string(line->payload.begin(), line->payload.end()) == "#accept_buddy Elwen";
  }
  EXPECT_TRUE(accepted) << "\"Yes\" sent no \"#accept_buddy Elwen\"";
  s = capture_when([&](const screenshot& s) { return s.count(x0, below, WIDTH - x0, 200, question_cyan) < 20; });
  EXPECT_LT(s.count(x0, below, WIDTH - x0, 200, question_cyan), 20) << "the dialog closed";

  // The emotes window, right of the game's middle below the chat: "Actions" in blue, the
  // emotes without a pose in white below it. A double click on the first, "Wave", sends it;
  // the world plays it on your actor.
  key("ctrl+b");
  key("ctrl+j");
  auto emotes_open = [](const screenshot& s) { return s.count(400, 100, 400, 400, selected_blue) > 30; };
  s = capture_when(emotes_open);
  ASSERT_TRUE(emotes_open(s)) << "no emotes window";
  int ax0, ay0, ax1, ay1;
  ASSERT_TRUE(s.bounds(400, 100, 400, 400, selected_blue, &ax0, &ay0, &ax1, &ay1));
  const int first_row_y = (ay0 + ay1) / 2 + ACTIONS_TO_FIRST_EMOTE;
  EXPECT_GT(s.count(ax0, first_row_y - 6, 60, 80, row_white), 100) << "the emotes' names";
  move_to(ax0 + 10, first_row_y);
  x.xdotool("click --repeat 2 --delay 1 1");
  auto emote = server.wait_for(70, 10000);
  ASSERT_TRUE(emote) << "no PERFORM_EMOTE";
  EXPECT_EQ(emote->payload, (std::vector<uint8_t>{100})) << "Wave";
  s = capture_when([&](const screenshot& s) { return s.count(ax0, first_row_y - 6, 60, 12, selected_blue) > 20; });
  EXPECT_GT(s.count(ax0, first_row_y - 6, 60, 12, selected_blue), 20) << "Wave is selected";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}
