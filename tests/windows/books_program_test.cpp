// The real client in the demo world on a private X server: the guard's "Tell me a story"
// opens the story, a book the client does not hold, so it asks for it (REQUEST_BOOK_PAGES with
// 0 parts); the first of three parts arrives and the two-page window shows it on parchment;
// a page shows the tower picture. Clicks on "->" turn the pages; only when the last pages of the part
// are shown does the client ask for the next part (1 part held), once. The screenshots of each
// step are kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "demo_bookshelf.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_books.h"
#include "test_server/demo_dialogue.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool near(int a, int b, int d) { return a >= b - d && a <= b + d; }
// The book texture's parchment, and the labels' brown (0.77, 0.57, 0.39).
bool parchment(int r, int g, int b) { return r > 215 && g > 195 && g < 240 && b > 145 && b < 195 && r > b + 40; }
bool label_brown(int r, int g, int b) { return near(r, 196, 30) && near(g, 145, 30) && near(b, 99, 30); }
// The tower picture's blue sky, drawn at half alpha over the parchment.
bool sky_over_parchment(int r, int g, int b) { return b > r + 5 && b > g && r < 190; }
// The guard's answers are yellow (1, 1, 0).
bool answer_yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 90; }
bool frame_cyan(int r, int g, int b) { return r < 60 && g > 220 && b > 220; }

std::vector<uint8_t> request(int id, int parts) {
  return {static_cast<uint8_t>(id & 0xff), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(parts), 0};
}

class BooksProgram : public DemoClientProgram {
 protected:
  BooksProgram() : DemoClientProgram(540) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }

  // The rightmost run of label pixels in the strip under the pages, inside the window (the
  // parchment ends 14 pixels inside the leather, "->" ends 10 inside the window's edge): the
  // "->" label.
  static bool next_label(const screenshot& s, int x0, int x1, int bottom, int* cx, int* cy) {
    int right = -1, top = -1, low = -1;
    for (int y = bottom; y < std::min(bottom + 40, s.h); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, s.w); ++x)
        if (s.count(x, y, 1, 1, label_brown) == 1) {
          if (x > right) right = x;
          if (top < 0) top = y;
          low = y;
        }
    if (right < 0) return false;
    *cx = right - 6;
    *cy = (top + low) / 2;
    return true;
  }
  // The labels standing in the strip under the pages between x0 and x1: runs of columns with
  // label pixels, a gap of more than 6 pixels apart.
  static int labels_between(const screenshot& s, int x0, int x1, int bottom) {
    int count = 0, last = -100;
    for (int x = std::max(x0, 0); x < std::min(x1, s.w); ++x) {
      if (s.count(x, bottom, 1, 40, label_brown) == 0) continue;
      if (x - last > 6) ++count;
      last = x;
    }
    return count;
  }
};

TEST_F(BooksProgram, TheGuardsStoryOpensTheBookAndItsLastPageFetchesTheNextPart) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoDialogue dialogue(world, server, nullptr, 192, 192);
  test_server::DemoBooks books(world, server);
  ASSERT_TRUE(start_and_log_in(server, "Reader"));

  move_to(WIDTH / 2, HEIGHT / 2);
  type("'#demo talk guard'");
  key("Return");
  // The guard's four answers under his portrait; the third is "Tell me a story".
  std::vector<std::pair<int, int>> runs;
  int answers_y = -1;
  auto four_answers = [&](const screenshot& s) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!s.bounds(frame_cyan, &x0, &y0, &x1, &y1)) return false;
    runs.clear();
    answers_y = -1;
    for (int y = y1 + 60; y < std::min(y1 + 320, s.h) && answers_y < 0; ++y)
      if (s.count(x0, y, 700, 1, answer_yellow) > 0) answers_y = y;
    if (answers_y < 0) return false;
    int start = -1, last = -100;
    for (int x = x0; x < std::min(x0 + 760, s.w); ++x) {
      if (s.count(x, answers_y, 1, 14, answer_yellow) == 0) continue;
      if (x - last > 20) {
        if (start >= 0) runs.push_back({start, last});
        start = x;
      }
      last = x;
    }
    if (start >= 0) runs.push_back({start, last});
    return runs.size() == 4;
  };
  capture_when(four_answers);
  keep("guard.png");
  ASSERT_EQ(runs.size(), 4u) << "the guard's four answers; see " << dir;
  const int story_x = (runs[2].first + runs[2].second) / 2;
  move_to(story_x, answers_y + 5);
  capture_after_two_frames();
  click_at(story_x, answers_y + 5);

  auto asked = server.wait_for(test_server::REQUEST_BOOK_PAGES, 10000);
  ASSERT_TRUE(asked) << "no REQUEST_BOOK_PAGES for the unknown story; see " << dir;
  EXPECT_EQ(asked->payload, request(demo_books::STORY_ID, 0));

  // The two-page window on its parchment, the tower's sky in the pages.
  int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  auto book_shown = [&](const screenshot& s) {
    // The window opens at (100, 100), 530 x 330 at scale 1, its pages' texture above the label
    // row: look there, away from the sand, the icons and the lamp's flame right of the window,
    // which share the parchment's colour.
    return s.bounds(90, 90, 530, 320, parchment, &bx0, &by0, &bx1, &by1) && bx1 - bx0 > 400 && by1 - by0 > 200;
  };
  auto tower_shown = [&](const screenshot& s) {
    return s.count(bx0, by0, bx1 - bx0, by1 - by0, sky_over_parchment) > 400;
  };
  screenshot s = capture_when(book_shown);
  keep("story.png");
  ASSERT_TRUE(book_shown(s)) << "no two-page book; see " << dir;

  // Turn the pages until the client asks for the second part; it must not ask before the
  // last spread, and it asks once.
  int turns = 0;
  bool second_asked = false, tower_seen = false;
  for (; turns < 12 && !second_asked; ++turns) {
    s = capture();
    if (tower_shown(s) && !tower_seen) {
      tower_seen = true;
      keep("tower.png");
    }
    keep("turn_" + std::to_string(turns) + ".png");
    int cx = 0, cy = 0;
    if (!next_label(s, bx0, bx1 + 8, by1, &cx, &cy)) break;
    move_to(cx, cy);
    click_at(cx, cy);
    // Once the client has taken the click, off the labels again, so that none is drawn in its
    // hover colour.
    capture_after_two_frames();
    move_to(cx, by1 - 40);
    second_asked = server.wait_for(test_server::REQUEST_BOOK_PAGES, turns < 1 ? 1500 : 2500).has_value();
  }
  ASSERT_TRUE(second_asked) << "no request for the second part after " << turns << " page turns; see " << dir;
  EXPECT_GE(turns, 2) << "the second part was asked for before the last pages";
  // The last spread of the first part may hold the tower picture.
  if (!tower_seen) {
    s = capture_when(tower_shown, 10);
    keep("tower.png");
    tower_seen = tower_shown(s);
  }
  EXPECT_TRUE(tower_seen) << "the tower picture of the first part was on no page; see " << dir;
  int requests = 0;
  for (const test_server::Frame& f : server.received())
    if (f.type == test_server::REQUEST_BOOK_PAGES && f.payload == request(demo_books::STORY_ID, 1)) ++requests;
  EXPECT_EQ(requests, 1);

  // The second part arrives and the book goes on from the same spread: four page numbers and
  // "->" right of "[X]" again (the spread before the last had one number and "->").
  auto goes_on = [&](const screenshot& shot) {
    return labels_between(shot, (bx0 + bx1) / 2 + 30, bx1 + 8, by1) >= 5;
  };
  s = capture_when(goes_on, 10);
  keep("second_part.png");
  EXPECT_TRUE(goes_on(s)) << "the book did not go on with the second part; see " << dir;
}

}  // namespace
