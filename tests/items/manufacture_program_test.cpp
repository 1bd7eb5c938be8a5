// The real client in the demo world on a private X server, driven by real clicks: the
// manufacture icon opens "Manufacture" with your herbs and the flasks "#demo manufacture" gave;
// two clicks on the herbs and one on the flasks put them on the line, the plus stores the line
// as a recipe and ">" makes a healing potion: the world hears MAKE_ITEMS byte for byte, the
// potions' stack grows, the arrow shows the stored recipe in the list below, and the recipe
// takes the potion's name in the recipes file the client writes. The screenshots of each step
// are kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "items/item_window_finder.h"
#include "net/message_types.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The herbs' leaves; neither the health bars' nor the chat's greens.
bool herb_green(int r, int g, int b) { return r > 40 && r < 120 && g > 100 && g < 200 && b > 20 && b < 100 && g * 10 > r * 16; }

class ManufactureProgram : public DemoClientProgram {
 protected:
  ManufactureProgram() : DemoClientProgram(154) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }

  // The icon bar: 32-pixel icons from the bottom left; the manufacture icon is the tenth.
  static constexpr int ICON = 32, MANU = 9;
  static constexpr int CELL = 33;

  // The title bar's shading leaves only its top rows tan; its bottom edge is a tan line again,
  // and the window's content starts under that.
  static int content_top(const screenshot& s, int left, int from) {
    bool shaded = false;
    for (int y = from; y < from + 40 && y < s.h; ++y) {
      if (s.count(left, y, 300, 1, item_windows::window_tan) < 150)
        shaded = true;
      else if (shaded)
        return y + 1;
    }
    return from;
  }
};

TEST_F(ManufactureProgram, TwoHerbsAndAFlaskMakeAPotionAndTheStoredRecipeTakesItsName) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  ASSERT_TRUE(start_and_log_in(server, "Maker"));
  move_to(600, 100);
  capture_when([](const screenshot& s) { return s.count(0, HEIGHT - ICON, ICON, ICON, [](int r, int, int b) { return b > r + 50; }) > 200; });

  move_to(400, 560);
  type("'#demo manufacture'");
  key("Return");
  ASSERT_TRUE(server.wait_for(RAW_TEXT, 10000)) << "no #demo manufacture";

  click_at(MANU * ICON + ICON / 2, HEIGHT - ICON / 2);
  move_to(700, 20);
  int left = 0, top = 0;
  auto opened = [&](const screenshot& s) {
    if (!item_windows::find_title_bar(s, 0, WIDTH, 300, &left, &top)) return false;
    top = content_top(s, left, top);
    return s.count(left + 2, top + 2, CELL - 4, CELL - 4, herb_green) > 40;
  };
  screenshot s = capture_when(opened);
  keep("manufacture_open.png");
  ASSERT_TRUE(opened(s)) << "no manufacture window with the herbs; see " << dir;
  int hx0 = 0, hy0 = 0, hx1 = 0, hy1 = 0;
  ASSERT_TRUE(s.bounds(left, top, CELL, CELL, herb_green, &hx0, &hy0, &hx1, &hy1));

  // Two herbs and a flask onto the line; the herbs' picture shows where the line is, since it
  // sits in its cell as in the ingredient's.
  click_at(left + CELL / 2, top + CELL / 2);
  click_at(left + CELL / 2, top + CELL / 2);
  click_at(left + CELL + CELL / 2, top + CELL / 2);
  move_to(700, 20);
  int line_left = 0, line_top = 0;
  auto on_line = [&](const screenshot& shot) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!shot.bounds(left, top + 3 * CELL + 2, 12 * CELL, 3 * CELL, herb_green, &x0, &y0, &x1, &y1)) return false;
    line_left = x0 - (hx0 - left);
    line_top = y0 - (hy0 - top);
    return true;
  };
  s = capture_when(on_line);
  keep("line_filled.png");
  ASSERT_TRUE(on_line(s)) << "no herbs on the line; see " << dir;

  // The plus above the arrow, right of the six cells, stores the line in the first recipe; ">"
  // stands right of the box (20 pixels) after a gap of 7.
  const int box_left = line_left + 6 * CELL, box_width = 20, gap = 7;
  click_at(box_left + box_width / 2, line_top + CELL / 4);
  click_at(box_left + box_width + gap + 20, line_top + CELL / 2);
  auto make = server.wait_for(MAKE_ITEMS, 10000);
  ASSERT_TRUE(make) << "no MAKE_ITEMS; see " << dir;
  EXPECT_EQ(make->payload, (std::vector<uint8_t>{2, 3, 2, 0, 6, 1, 0, 1}));
  ASSERT_TRUE(wait_until([&] { return world.inventory().holding(2).quantity == 4; }, 10))
      << "no fourth potion: " << world.inventory().holding(2).quantity;
  move_to(700, 20);
  capture_after_two_frames();
  keep("potion_made.png");

  // The arrow shows the recipe list under the window: its first row holds the stored herbs.
  click_at(box_left + box_width / 2, line_top + 3 * CELL / 4);
  move_to(700, 20);
  const int list_top = line_top + CELL + 4;
  auto listed = [&](const screenshot& shot) {
    return shot.count(line_left, list_top, 6 * CELL, 2 * CELL, herb_green) > 40;
  };
  s = capture_when(listed);
  keep("recipe_list.png");
  EXPECT_TRUE(listed(s)) << "no recipe list with the herbs; see " << dir;

  // The client writes its user files when it ends: the stored recipe is the healing potion's,
  // in the JSON file the demo profile keeps, or in the names file beside the records.
  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
  std::string first_name = "(no recipes_maker.json or .names under " + dir + ")";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/home")) {
    const std::string path = entry.path().string();
    if (entry.path().filename() == "recipes_maker.json")
      first_name = nlohmann::json::parse(read_file(path)).at("recipes").at(0).value("name", "");
    else if (entry.path().filename() == "recipes_maker.names")
      first_name = split_lines(read_file(path)).at(0);
  }
  EXPECT_EQ(first_name, "Healing Potion");
}

}  // namespace
