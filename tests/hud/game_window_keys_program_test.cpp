// The real client in the demo world, driven by real keys on a private X server: Alt+S seats
// your actor (the demo world answers the sit request with your sit-down command), ctrl+a
// shows the statistics on their first tab, Tab shows the map and Tab goes back, F1 shows the
// console and F1 goes back. Screenshots show each step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The paving of the square around you, lit by the noon sun: light grey-brown.
bool paving(int r, int g, int b) { return r > 90 && r >= g && g >= b && r - b > 12 && r - b < 70; }
// The blue of your shirt.
bool tunic(int r, int g, int b) { return b > 120 && b > r + 60 && b > g + 30; }
// The console's dark background.
bool dark(int r, int g, int b) { return r + g + b < 150; }
// The map's grass.
bool grass(int r, int g, int b) { return g > r + 30 && g > b + 30; }
// The brown of a window's title bar and selected tab: well apart from the pale paving, the
// chat's text and the guild tags' orange.
bool title_brown(int r, int g, int b) { return r > 110 && r - b > 60 && g > b + 20 && g < r - 20; }

class GameWindowKeysProgram : public DemoClientProgram {
 protected:
  GameWindowKeysProgram() : DemoClientProgram(640) {}

  // The 3D view beside the HUD's strips (64 and 49 pixels at scale 1).
  static constexpr int VIEW_W = WIDTH - 64, VIEW_H = HEIGHT - 49;
  static constexpr int MID_X = VIEW_W / 2, MID_Y = VIEW_H / 2;

  // The paving of the lower left quarter of the view, away from you and the windows.
  static int paving_in_view(const screenshot& s) { return s.count(20, VIEW_H * 3 / 4 - 50, 120, 100, paving); }
  // The top of your tunic in the middle of the view; -1 when none is drawn.
  static int tunic_top(const screenshot& s) {
    int x0, y0, x1, y1;
    return s.bounds(MID_X - 40, MID_Y - 120, 80, 240, tunic, &x0, &y0, &x1, &y1) ? y0 : -1;
  }
  void save_as(const std::string& name) { write_file(dir + "/" + name, read_file(dir + "/shot.png")); }
};

TEST_F(GameWindowKeysProgram, SitStatisticsMapAndConsoleByTheirKeys) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::add_key_answers(world, server);
  ASSERT_TRUE(start_and_log_in(server, "Sitter"));

  screenshot s = capture_when([](const screenshot& s) { return tunic_top(s) >= 0 && paving_in_view(s) > 8000; });
  const int standing_top = tunic_top(s);
  ASSERT_GE(standing_top, 0) << "you are drawn standing in the middle";
  const int paving_before = paving_in_view(s);
  // The pointer over the 3D view, where the keys go.
  move_to(MID_X + 150, MID_Y + 100);

  // Alt+S: the sit request goes out, the answer seats you: your tunic sinks to the ground.
  key("alt+s");
  auto sit = server.wait_for(7, 10000);
  ASSERT_TRUE(sit) << "no SET_SITTING";
  EXPECT_EQ(sit->payload, std::vector<uint8_t>{1});
  s = capture_when([&](const screenshot& s) { return tunic_top(s) > standing_top + 25; });
  save_as("seated.png");
  EXPECT_GT(tunic_top(s), standing_top + 25) << "seated, your upper body is lower";
  EXPECT_GT(paving_in_view(s), paving_before * 8 / 10) << "still the game view";

  // ctrl+z shows the statistics on their session tab, ctrl+a turns them to the first tab:
  // the window spans the view below the chat's tabs, its title bar a long brown strip near
  // the top (about 13,000 pixels of this region; under 200 without it); ctrl+a again hides it.
  auto statistics_shown = [](const screenshot& s) { return s.count(20, 40, 700, 80, title_brown) > 6000; };
  EXPECT_FALSE(statistics_shown(s));
  key("ctrl+z");
  key("ctrl+a");
  s = capture_when(statistics_shown);
  save_as("statistics.png");
  EXPECT_TRUE(statistics_shown(s)) << "no statistics window";
  key("ctrl+a");
  s = capture_when([&](const screenshot& s) { return !statistics_shown(s); });
  EXPECT_FALSE(statistics_shown(s)) << "the statistics stayed";

  // Tab: the map view takes the place of the 3D view; Tab again brings the view back.
  auto map_shown = [](const screenshot& s) { return s.count(170, 320, 200, 200, grass) > 20000; };
  key("Tab");
  s = capture_when(map_shown);
  save_as("map.png");
  EXPECT_TRUE(map_shown(s)) << "no map view";
  key("Tab");
  s = capture_when([&](const screenshot& s) { return paving_in_view(s) > paving_before * 8 / 10; });
  EXPECT_GT(paving_in_view(s), paving_before * 8 / 10) << "the view did not come back from the map";

  // F1: the console's dark screen; F1 again goes back.
  auto console_shown = [](const screenshot& s) {
    return s.count(20, VIEW_H / 2, VIEW_W - 40, VIEW_H / 2 - 20, dark) > 150000;
  };
  key("F1");
  s = capture_when(console_shown);
  save_as("console.png");
  EXPECT_TRUE(console_shown(s)) << "no console";
  key("F1");
  s = capture_when([&](const screenshot& s) { return paving_in_view(s) > paving_before * 8 / 10; });
  EXPECT_GT(paving_in_view(s), paving_before * 8 / 10) << "the view did not come back from the console";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
  // The statistics were last on their first tab.
  const nlohmann::json state =
      nlohmann::json::parse(read_file(dir + "/home/.local/share/Orvane/demo/client_state.json"), nullptr, false);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state.value("/stats_window/selected_tab"_json_pointer, -1), 0) << state.dump();
}

}  // namespace
