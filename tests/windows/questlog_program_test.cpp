// The real client in the demo world on a private X server: "#demo quest" makes the elder by
// the well give his two quests, the quest icon of the icon bar flashes (its brighter picture
// shows in turns), the client asks both titles one after the other, and at exit
// "quest_<name>.list" names both quests and "quest_<name>.log" holds the elder's line with its
// quest id at the end.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
  auto ask = server.wait_for(63, 20000);
  ASSERT_TRUE(ask) << "no ASK_QUEST_TITLE";
  EXPECT_EQ(ask->payload, (std::vector<uint8_t>{DemoQuests::WOLF_QUEST, 0}));
  s = capture_when([](const screenshot& s) { return bright_in_quest_icon(s) > 150; }, 10);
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

}  // namespace
