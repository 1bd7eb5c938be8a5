// The real client in the demo world on a private X server: "#demo quest" makes the elder by
// the well give his two quests, the quest icon of the icon bar flashes (its brighter picture
// shows in turns), the client asks both titles one after the other, and at exit
// "quest_<name>.list" names both quests and "quest_<name>.log" holds the elder's line with its
// quest id at the end. Then the quest icon opens the quest log window on the elder's lines, a
// click on "The Wolf at the Well" in the quest list shows only that quest's line, and the NPC
// list from the log's menu shows the elder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_dialogue.h"
#include "test_server/demo_quests.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

using test_server::DemoQuests;

// The demo icon bar: 32-pixel icons from the bottom left, the quest icon the twelfth. Its
// flashing picture is the same tile lit brighter.
constexpr int ICON = 32;
constexpr int QUEST_ICON = 11;
bool bright_tile(int r, int g, int b) { return r > 185 && g > 135 && b > 95 && r > b + 50; }
bool grass(int r, int g, int b) { return g > r && g > b; }
struct Region {
  int x, y, w, h;
};
bool white(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
// The elder's portrait's face.
bool skin(int r, int g, int b) { return r > 200 && g > 160 && b > 120 && r > b + 30; }
bool npc_name_blue(int r, int, int b) { return b > 180 && b > r + 50; }
// The selected quest's row: the gradient from dark grey to (0.33, 0.42, 0.7).
bool selected_row(int r, int g, int b) { return b > r + 25 && b > g + 15 && b > 40; }
// A check box in grey 0.7.
bool inactive_box(int r, int g, int b) { return std::abs(r - 178) < 14 && std::abs(g - 178) < 14 && std::abs(b - 178) < 14; }

class QuestLogProgram : public DemoClientProgram {
 protected:
  QuestLogProgram() : DemoClientProgram(540) {}
  static int bright_in_quest_icon(const screenshot& s) {
    return s.count(QUEST_ICON * ICON, HEIGHT - ICON, ICON, ICON, bright_tile);
  }
};

TEST_F(QuestLogProgram, TheEldersQuestFlashesTheIconAndIsListedAtExit) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoDialogue dialogue(world, server, nullptr, 192, 192);
  DemoQuests quests(world, server, dialogue, 192, 192);
  ASSERT_TRUE(start_and_log_in(server, "Quester"));
  capture_when([&](const screenshot& s) { return s.count_all(grass) > WIDTH * HEIGHT / 5; });
  move_to(WIDTH / 2, HEIGHT / 2);
  screenshot s = capture();
  EXPECT_LT(bright_in_quest_icon(s), 20) << "the quest icon is still before the quest";

  type("'#demo quest'");
  key("Return");
  // The flash lasts two and a half seconds from the entry's arrival: watched for at once
  // (the server keeps the client's frames until they are taken).
  s = capture_when([](const screenshot& s) { return bright_in_quest_icon(s) > 150; }, 20);
  auto ask = server.wait_for(63, 20000);
  ASSERT_TRUE(ask) << "no ASK_QUEST_TITLE";
  EXPECT_EQ(ask->payload, (std::vector<uint8_t>{DemoQuests::WOLF_QUEST, 0}));
  write_file(dir + "/flash.png", read_file(dir + "/shot.png"));
  EXPECT_GT(bright_in_quest_icon(s), 150) << "the quest icon did not flash; see " << dir;
  ask = server.wait_for(63, 20000);
  ASSERT_TRUE(ask) << "no second ASK_QUEST_TITLE";
  EXPECT_EQ(ask->payload, (std::vector<uint8_t>{DemoQuests::BUCKET_QUEST, 0}));
  // The flash ends: five times on and off, a quarter second a step.
  s = capture_when([](const screenshot& s) { return bright_in_quest_icon(s) < 20; }, 15);
  EXPECT_LT(bright_in_quest_icon(s), 20) << "the quest icon still flashes; see " << dir;

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
  const std::string folder = dir + "/home/.local/share/Orvane/demo/";
  EXPECT_EQ(read_file(folder + "quest_quester.list"), "12 0 The Wolf at the Well\n13 0 The Elder's Bucket\n");
  const std::string log = read_file(folder + "quest_quester.log");
  EXPECT_EQ(log.substr(0, log.find('\n') + 1), std::string("\x8a" "Elder: \x85") + DemoQuests::WOLF_WORDS + "<<12>>\n");
}

// The log window opens from the icon over the scene's middle, the quest list below it and the
// NPC list to its right, at the demo's window scale of 1.
TEST_F(QuestLogProgram, TheQuestIconOpensTheLogFilteredByTheQuestList) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoDialogue dialogue(world, server, nullptr, 192, 192);
  DemoQuests quests(world, server, dialogue, 192, 192);
  ASSERT_TRUE(start_and_log_in(server, "Quester"));
  capture_when([&](const screenshot& s) { return s.count_all(grass) > WIDTH * HEIGHT / 5; });
  type("'#demo quest'");
  key("Return");
  ASSERT_TRUE(server.wait_for(63, 20000));
  ASSERT_TRUE(server.wait_for(63, 20000));
  capture_when([](const screenshot& s) { return bright_in_quest_icon(s) < 20; }, 15);
  // The elder's dialogue ("[close]") is put away first, once it is drawn, so that it does not
  // hide the log.
  const Region PORTRAIT{48, 168, 60, 60};
  capture_when([&](const screenshot& s) { return s.count(PORTRAIT, skin) > 300; }, 10);
  click_at(650, 372);
  screenshot cleared = capture_when([&](const screenshot& s) { return s.count(PORTRAIT, skin) < 100; }, 10);
  ASSERT_LT(cleared.count(PORTRAIT, skin), 100) << "the dialogue stays; see " << dir;

  // The log: the newest entry at its top, the NPC's name in its colour, the words in white.
  click_at(QUEST_ICON * ICON + ICON / 2, HEIGHT - ICON / 2);
  const Region NAME{76, 110, 70, 16}, FIRST_LINES{140, 110, 500, 30}, SECOND_LINE{150, 128, 250, 12};
  const Region WOLF_ROW{268, 505, 180, 20}, NPC_BOXES{676, 108, 60, 40};
  screenshot s = capture_when([&](const screenshot& s) { return s.count(FIRST_LINES, white) > 300; }, 10);
  EXPECT_GT(s.count(NAME, npc_name_blue), 20) << "no NPC name at the log's top; see " << dir;
  EXPECT_GT(s.count(FIRST_LINES, white), 300) << "no entry in the log; see " << dir;
  const int short_second_line = s.count(SECOND_LINE, white);
  EXPECT_LT(short_second_line, 150) << "the bucket line ends in one word on its second line";
  EXPECT_LT(s.count(WOLF_ROW, selected_row), 50);

  // "The Wolf at the Well" in the quest list: only the elder's wolf line, two long lines, and
  // the row marked in the selected row's blue.
  // The row is marked in the frame of the click; the log may show its filtered lines a frame later.
  click_at(360, 515);
  s = capture_when(
      [&](const screenshot& s) {
        return s.count(WOLF_ROW, selected_row) > 200 && s.count(SECOND_LINE, white) > short_second_line + 300;
      },
      10);
  EXPECT_GT(s.count(WOLF_ROW, selected_row), 200) << "the quest row is not marked; see " << dir;
  EXPECT_GT(s.count(SECOND_LINE, white), short_second_line + 300) << "the log does not show the wolf line; see " << dir;
  EXPECT_GT(s.count(NAME, npc_name_blue), 20);

  // The NPC list from the log's menu (its third line): the elder alone, who spoke both lines,
  // his box ticked in grey while the log shows one quest.
  EXPECT_LT(s.count(NPC_BOXES, inactive_box), 100);
  x.xdotool("mousemove --window " + std::to_string(window) + " 300 130 click 3");
  capture_when([](const screenshot&) { return false; }, 1);
  click_at(320, 177);
  s = capture_when([&](const screenshot& s) { return s.count(NPC_BOXES, inactive_box) > 100; }, 10);
  EXPECT_GT(s.count(NPC_BOXES, inactive_box), 100) << "no NPC list; see " << dir;
  EXPECT_LT(s.count(NPC_BOXES, inactive_box), 200) << "one NPC only; see " << dir;
  EXPECT_GT(s.count(NPC_BOXES, white), 100) << "no NPC names; see " << dir;

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
