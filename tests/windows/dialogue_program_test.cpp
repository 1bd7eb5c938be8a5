// The real client in the demo world on a private X server: the guard talks ("#demo talk guard"),
// and the "Dialogue" window shows his portrait (the steel-blue face of the demo portraits)
// inside its cyan frame with his answers in yellow below; a click on the second answer sends
// NPC_REPLY {guard, "Any news?"}. Then the astrologer talks, a click on "My fortune?" brings
// his first forecast, and the "Astrology" window shows its three horizons as bars: half the
// negative side, a quarter of the positive side and the whole negative side. The screenshots
// of each step are kept.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_dialogue.h"
#include "test_server/demo_storage.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool near(int a, int b, int d) { return a >= b - d && a <= b + d; }
// The portrait frame's cyan (0, 1, 1).
bool frame_cyan(int r, int g, int b) { return r < 60 && g > 220 && b > 220; }
// The backgrounds of portrait 1 (the guard) and 10 (the astrologer) of the demo sheet.
bool guard_blue(int r, int g, int b) { return near(r, 40, 16) && near(g, 70, 16) && near(b, 140, 16); }
bool astrologer_violet(int r, int g, int b) { return near(r, 110, 16) && near(g, 40, 16) && near(b, 150, 16); }
// A face's skin, any of the three.
bool skin(int r, int g, int b) { return r > 140 && r > g + 25 && g > b + 20 && b > 60; }
// Answers are yellow (1, 1, 0).
bool answer_yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 90; }
// The bars' fills: the negative side from orange to crimson, the positive from teal to green.
bool negative_fill(int r, int g, int b) { return r > 165 && r > g + 60 && r > b + 90; }
bool positive_fill(int r, int g, int b) { return g > 170 && g > r + 100 && g > b + 40; }

class DialogueProgram : public DemoClientProgram {
 protected:
  DialogueProgram() : DemoClientProgram(520) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }

  // The portrait's frame: the bounds of the cyan square. The window's content starts there.
  static bool find_portrait(const screenshot& s, int* x0, int* y0, int* x1, int* y1) {
    return s.bounds(frame_cyan, x0, y0, x1, y1) && *x1 - *x0 > 40 && *y1 - *y0 > 40;
  }
  // The first row of answers below the portrait: its top and the horizontal runs of yellow
  // in it. Answers stand two widest glyphs apart, the words of one answer a blank apart.
  struct answer_row {
    int top = -1;
    std::vector<std::pair<int, int>> runs;
  };
  static answer_row answers(const screenshot& s, int left, int top) {
    answer_row row;
    for (int y = top; y < std::min(top + 260, s.h) && row.top < 0; ++y)
      if (s.count(left, y, 700, 1, answer_yellow) > 0) row.top = y;
    if (row.top < 0) return row;
    int start = -1, last = -100;
    for (int x = left; x < std::min(left + 760, s.w); ++x) {
      if (s.count(x, row.top, 1, 14, answer_yellow) == 0) continue;
      if (x - last > 20) {
        if (start >= 0) row.runs.push_back({start, last});
        start = x;
      }
      last = x;
    }
    if (start >= 0) row.runs.push_back({start, last});
    return row;
  }
  // Rests the pointer on an answer for the hover to mark it, then clicks it.
  void click_answer(const answer_row& row, size_t index) {
    const int x = (row.runs[index].first + row.runs[index].second) / 2, y = row.top + 5;
    move_to(x, y);
    capture_after_two_frames();
    capture_after_two_frames();
    click_at(x, y);
  }
};

TEST_F(DialogueProgram, TheGuardsPortraitAndAnswerThenTheAstrologersBars) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoStorage storage(world, server, 192, 192);
  test_server::DemoDialogue dialogue(world, server, &storage, 192, 192);
  ASSERT_TRUE(start_and_log_in(server, "Talker"));

  move_to(WIDTH / 2, HEIGHT / 2);
  type("'#demo talk guard'");
  key("Return");
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto guard_shown = [&](const screenshot& s) {
    return find_portrait(s, &x0, &y0, &x1, &y1) && s.count(x0, y0, x1 - x0, y1 - y0, guard_blue) > 600 &&
           s.count(x0, y0, x1 - x0, y1 - y0, skin) > 600;
  };
  screenshot s = capture_when(guard_shown);
  keep("guard.png");
  ASSERT_TRUE(guard_shown(s)) << "no guard's portrait in a cyan frame; see " << dir;

  // "Who are you?", "Any news?", "Tell me a story", "Farewell." in a row under the guard's words.
  answer_row row;
  auto four_answers = [&](const screenshot& s) {
    row = answers(s, x0, y1 + 60);
    return row.runs.size() == 4;
  };
  s = capture_when(four_answers, 10);
  ASSERT_EQ(row.runs.size(), 4u) << "the guard's four answers; see " << dir;
  click_answer(row, 1);
  auto reply = server.wait_for(29, 10000);
  ASSERT_TRUE(reply) << "no NPC_REPLY; see " << dir;
  EXPECT_EQ(reply->payload, (std::vector<uint8_t>{2, 0, test_server::DemoDialogue::GUARD_NEWS, 0}));

  // The astrologer: his violet portrait, then "My fortune?", the first answer.
  move_to(WIDTH / 2, HEIGHT - 120);
  type("'#demo talk astrologer'");
  key("Return");
  // His portrait and his two answers (the guard's four may stand a frame longer).
  auto astrologer_shown = [&](const screenshot& s) {
    return find_portrait(s, &x0, &y0, &x1, &y1) && s.count(x0, y0, x1 - x0, y1 - y0, astrologer_violet) > 600 &&
           (row = answers(s, x0, y1 + 60)).runs.size() == 2;
  };
  s = capture_when(astrologer_shown);
  keep("astrologer.png");
  ASSERT_TRUE(astrologer_shown(s)) << "no astrologer's portrait; see " << dir;
  // The window opens over the north-west of the view, away from the campfire's flames.
  const int area_w = 560, area_h = 300;
  const int negative_before = s.count(0, 0, area_w, area_h, negative_fill);
  const int positive_before = s.count(0, 0, area_w, area_h, positive_fill);
  ASSERT_EQ(row.runs.size(), 2u) << "\"My fortune?\" and \"Goodbye.\"; see " << dir;
  click_answer(row, 0);
  reply = server.wait_for(29, 10000);
  ASSERT_TRUE(reply) << "no NPC_REPLY for the fortune; see " << dir;
  EXPECT_EQ(reply->payload, (std::vector<uint8_t>{test_server::DemoDialogue::ASTROLOGER_ID, 0,
                                                  test_server::DemoDialogue::ASTROLOGER_FORTUNE, 0}));

  // Make rare 400, -200, 800 at amplitude 800, inverted: -0.5, +0.25 and -1 of 135 pixels a
  // side, 10 high: about 670 and 1350 pixels of the negative fill and 330 of the positive
  // (the dialogue, raised by the astrologer's words after the forecast, may hide the third).
  move_to(WIDTH - 5, HEIGHT - 5);
  auto negative = [&](const screenshot& s) { return s.count(0, 0, area_w, area_h, negative_fill) - negative_before; };
  auto positive = [&](const screenshot& s) { return s.count(0, 0, area_w, area_h, positive_fill) - positive_before; };
  s = capture_when([&](const screenshot& s) { return negative(s) > 600 && positive(s) > 150; });
  keep("astrology.png");
  EXPECT_GT(negative(s), 600) << "the negative bars; see " << dir;
  EXPECT_GT(positive(s), 150) << "the positive bar; see " << dir;
  EXPECT_LT(positive(s), 450) << "a quarter of the positive side only";
  EXPECT_LT(negative(s), 2300) << "a half and a whole bar at most";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
