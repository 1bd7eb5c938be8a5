// The real client in the demo world on a private X server, typed at as a player types: the
// flower bush is harvested ("#demo flowers") and the wolf hunted to its death ("#demo wolf");
// the statistics window's Counters tab then shows the kill under Kills, once in red (the
// server's "You killed Wolf") beside the one the client saw, and rows under Harvests; the
// counters file written at the end names "Wolf" under Kills with both keys and "Flowers" under
// Harvests. The screenshots of both categories are kept in the test's scratch folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "demo_items.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "test_server/demo_counters.h"
#include "test_server/demo_inventory.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The red of a kill counted from the server's line (0.8, 0.2, 0.2), and the white of others.
bool extra_red(int r, int g, int b) { return r > 140 && g < 90 && b < 90 && r > 2 * g + 20; }
bool white(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }

class CountersProgram : public DemoClientProgram {
 protected:
  // The statistics window at (150, 70): its tab row, and the Counters tab's tag on it.
  static constexpr int COUNTERS_TAG_X = 381, COUNTERS_TAG_Y = 90;
  // Down the tab's left side the categories, a line apart: Harvests is the seventh.
  static constexpr int HARVESTS_X = 215, HARVESTS_Y = 260;
  // The rows under the headers, right of the category list.
  static constexpr int ROWS_LEFT = 305, ROWS_TOP = 140, ROWS_WIDTH = 480, ROWS_HEIGHT = 280;
  CountersProgram() : DemoClientProgram(176) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }
  // Typed into the game window's input line and sent.
  void say(const std::string& line) {
    type("'" + line + "'");
    key("Return");
  }
};

int flowers_carried(test_server::DemoInventory& inventory) {
  int n = 0;
  for (int slot = 0; slot < test_server::DEMO_FIRST_WORN_SLOT; ++slot) {
    const auto held = inventory.holding(slot);
    if (held.item == demo_items::FLOWERS) n += static_cast<int>(held.quantity);
  }
  return n;
}

TEST_F(CountersProgram, TheWolfAndTheFlowersShowInTheCountersTab) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  test_server::DemoWorld world(server, options);
  test_server::DemoCounters counters(world, server, world.inventory(), options.start_x, options.start_y);
  // The statistics window opens where it stands by default.
  const std::string profile = dir + "/home/.local/share/Orvane/demo";
  write_file(profile + "/client_state.json",
             "{\"login\":{\"have_language\":true,\"rules_accepted\":true},"
             "\"stats_window\":{\"pos_x\":150,\"pos_y\":70}}\n");
  ASSERT_TRUE(start_and_log_in(server, "Hunter", {"--opaque_window_backgrounds=1"}));
  ASSERT_TRUE(wait_until([&] { return world.logged_in(); }, 30));

  say("#demo flowers");
  ASSERT_TRUE(wait_until([&] { return flowers_carried(world.inventory()) >= 2; }, 60)) << "no flowers";
  say("#demo wolf");
  // After the kill you step back three cells south of the wolf.
  const int back_x = options.start_x + test_server::DemoWorld::WOLF_DX;
  const int back_y = options.start_y + test_server::DemoWorld::WOLF_DY - 3;
  ASSERT_TRUE(wait_until(
      [&] {
        int x = 0, y = 0;
        world.your_cell(&x, &y);
        return x == back_x && y == back_y;
      },
      60))
      << "the hunt did not end";

  key("ctrl+a");
  // The Counters tab's tag on the window's tab row, its tags' tan lines on black.
  auto tag_tan = [](int r, int g, int b) { return std::abs(r - 196) < 20 && std::abs(g - 145) < 20 && std::abs(b - 99) < 20; };
  capture_when([&](const screenshot& s) { return s.count(150, 70, 350, 40, tag_tan) > 500; }, 30);
  click_at(COUNTERS_TAG_X, COUNTERS_TAG_Y);
  auto red_rows = [&](const screenshot& s) { return s.count(ROWS_LEFT, ROWS_TOP, ROWS_WIDTH, ROWS_HEIGHT, extra_red); };
  auto white_rows = [&](const screenshot& s) { return s.count(ROWS_LEFT, ROWS_TOP, ROWS_WIDTH, ROWS_HEIGHT, white); };
  screenshot s = capture_when([&](const screenshot& s) { return red_rows(s) > 30; }, 30);
  keep("kills.png");
  EXPECT_GT(red_rows(s), 30) << "no red kill under Kills; see kills.png";
  EXPECT_GT(white_rows(s), 30) << "no kill the client saw under Kills; see kills.png";
  click_at(HARVESTS_X, HARVESTS_Y);
  s = capture_when([&](const screenshot& s) { return red_rows(s) == 0 && white_rows(s) > 30; }, 30);
  keep("harvests.png");
  EXPECT_EQ(red_rows(s), 0) << "Harvests still shows the kills; see harvests.png";
  EXPECT_GT(white_rows(s), 30) << "no harvest under Harvests; see harvests.png";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
  const std::string file = read_file(profile + "/counters_hunter.json");
  ASSERT_FALSE(file.empty()) << "no counters file";
  const nlohmann::json doc = nlohmann::json::parse(file, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << file;
  auto entries_of = [&](const char* category) {
    for (const auto& c : doc["categories"])
      if (c["name"] == category) return c["entries"];
    return nlohmann::json::array();
  };
  int wolves = 0, red_wolves = 0;
  for (const auto& e : entries_of("Kills")) {
    if (e["name"] != "Wolf") continue;
    ++wolves;
    if (e.value("extra", 0) == 1) ++red_wolves;
  }
  EXPECT_EQ(wolves, 2) << file;
  EXPECT_EQ(red_wolves, 1) << file;
  bool flowers = false;
  for (const auto& e : entries_of("Harvests")) flowers = flowers || (e["name"] == "Flowers" && e["n_total"] >= 2);
  EXPECT_TRUE(flowers) << file;
}

}  // namespace
