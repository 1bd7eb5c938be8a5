// The real client in the demo world on a private X server, driven by real clicks: a right click
// on Mira turns the cursor to trade and a left click asks her to trade; "Trade" opens with her
// potions and red accept labels; the bread dragged from the inventory shows on your side; two
// accepts turn both labels green, and once the trade closes the "Trade log (...)" record
// reaches the console (the chat log) and "trade_trader.log". The screenshots of each step are
// kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "demo_items.h"
#include "items/item_window_finder.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_storage.h"
#include "test_server/demo_trade.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// Mira's own magenta shirt.
bool magenta(int r, int g, int b) { return r > 140 && b > 120 && g < 90 && r - b < 80 && b - r < 80; }
// The accept labels: pure red, pure green (the potion's red carries some blue).
bool label_red(int r, int g, int b) { return r > 200 && g < 15 && b < 15; }
bool label_green(int r, int g, int b) { return g > 200 && r < 15 && b < 15; }
bool potion_red(int r, int g, int b) { return r > 170 && g < 60 && b > 25 && b < 70; }
bool bread_brown(int r, int g, int b) { return r > 150 && g > 90 && g < 130 && b < 70; }

// The trade window at scale 1: the accept labels' centres from the window's content corner,
// the first cells of both grids, a cell.
constexpr int LABELS_MID_X = 158, LABELS_MID_Y = 181;
constexpr int YOUR_CELL_X = 10, PARTNER_CELL_X = 175, CELL_Y = 30, CELL = 33;
constexpr int YOUR_LABEL_X = 76, PARTNER_LABEL_X = 241;

class TradeProgram : public DemoClientProgram {
 protected:
  TradeProgram() : DemoClientProgram(187) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }
  void right_click_at(int px, int py) {
    move_to(px, py);
    x.xdotool("click 3");
  }
};

TEST_F(TradeProgram, ATradeWithMiraShowsBothOffersTurnsGreenAndIsLogged) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  test_server::DemoWorld world(server, options);
  test_server::DemoStorage storage(world, server, options.start_x, options.start_y);
  // Long enough for the green labels to be seen before the trade closes.
  test_server::DemoTrade trade(world, server, &storage, options.start_x, options.start_y, 5000);
  ASSERT_TRUE(start_and_log_in(server, "Trader"));

  // Mira stands to your left: her shirt in the left half of the view.
  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  const int mid_x = view_w / 2, mid_y = view_h / 2;
  move_to(700, 20);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto mira_seen = [&](const screenshot& s) {
    return s.count(20, 40, mid_x - 60, mid_y, magenta) > 60 &&
           s.bounds(20, 40, mid_x - 60, mid_y, magenta, &x0, &y0, &x1, &y1);
  };
  screenshot s = capture_when(mira_seen, 60);
  keep("arrived.png");
  ASSERT_TRUE(mira_seen(s)) << "Mira's shirt is not in view; see " << dir;

  // The pointer rests on her shirt for the picking; a right click turns the cursor to trade,
  // a left click asks her.
  const int her_x = (x0 + x1) / 2, her_y = (y0 + y1) / 2;
  move_to(her_x, her_y);
  capture_after_two_frames();
  capture_after_two_frames();
  right_click_at(her_x, her_y);
  capture_after_two_frames();
  capture_after_two_frames();
  keep("trade_cursor.png");
  click_at(her_x, her_y);
  auto asked = server.wait_for(32, 10000);
  ASSERT_TRUE(asked) << "no REQUEST_TRADE; see " << dir;
  EXPECT_EQ(asked->payload, (std::vector<uint8_t>{test_server::DemoWorld::MIRA_ID, 0, 0, 0}));

  // "Trade" opens with two red accept labels and her potions in her first cell.
  move_to(780, 590);
  int win_x = 0, win_y = 0;
  auto opened = [&](const screenshot& s) {
    if (!s.bounds(0, 0, view_w, view_h, label_red, &x0, &y0, &x1, &y1)) return false;
    if (x1 - x0 < 190 || x1 - x0 > 280 || y1 - y0 > 20) return false;
    win_x = (x0 + x1) / 2 - LABELS_MID_X;
    win_y = (y0 + y1) / 2 - LABELS_MID_Y;
    return s.count(win_x + PARTNER_CELL_X, win_y + CELL_Y, CELL, CELL, potion_red) > 20;
  };
  s = capture_when(opened);
  keep("trade_open.png");
  ASSERT_TRUE(opened(s)) << "no trade window with Mira's potions; see " << dir;

  // The bread (backpack slot 1) dragged from the inventory, left of the trade window, onto
  // your side: one is offered and shows there.
  int inv_x = 0, inv_y = 0;
  ASSERT_TRUE(item_windows::find_title_bar(s, 0, win_x, 120, &inv_x, &inv_y)) << "no inventory beside the trade; see " << dir;
  click_at(inv_x + CELL + CELL / 2, inv_y + CELL / 2);
  click_at(win_x + PARTNER_CELL_X + 2 * CELL, win_y + CELL_Y + 2 * CELL);
  auto offered = server.wait_for(36, 10000);
  ASSERT_TRUE(offered) << "no TRADE_OFFER_ITEM; see " << dir;
  EXPECT_EQ(offered->payload, (std::vector<uint8_t>{1, 1, 1, 0, 0, 0}));
  // A right click ends the drag.
  right_click_at(win_x + YOUR_CELL_X + 2 * CELL, win_y + CELL_Y + 2 * CELL);
  move_to(780, 590);
  auto bread_offered = [&](const screenshot& s) {
    return s.count(win_x + YOUR_CELL_X, win_y + CELL_Y, CELL, CELL, bread_brown) > 50;
  };
  s = capture_when(bread_offered);
  keep("offered.png");
  EXPECT_TRUE(bread_offered(s)) << "the bread is not on your side; see " << dir;

  // Two accepts: both labels turn green.
  click_at(win_x + YOUR_LABEL_X, win_y + LABELS_MID_Y);
  auto agreed = server.wait_for(33, 10000);
  ASSERT_TRUE(agreed) << "no TRADE_AGREE; see " << dir;
  // Her potions go to your backpack (1); the other slots are empty (0).
  std::vector<uint8_t> destinations(16, 0);
  destinations[0] = 1;
  EXPECT_EQ(agreed->payload, destinations);
  capture_after_two_frames();
  click_at(win_x + YOUR_LABEL_X, win_y + LABELS_MID_Y);
  ASSERT_TRUE(server.wait_for(33, 10000)) << "no second TRADE_AGREE; see " << dir;
  move_to(780, 590);
  auto both_green = [&](const screenshot& s) {
    return s.count(win_x + YOUR_LABEL_X - 40, win_y + LABELS_MID_Y - 12, 80, 24, label_green) > 10 &&
           s.count(win_x + PARTNER_LABEL_X - 40, win_y + LABELS_MID_Y - 12, 80, 24, label_green) > 10;
  };
  s = capture_when(both_green, 4);
  keep("accepted.png");
  EXPECT_TRUE(both_green(s)) << "the accept labels are not both green; see " << dir;

  // The trade closes; the record reaches the console (kept in the chat log) and the file.
  const std::string profile = dir + "/home/.local/share/Orvane/demo/";
  const std::string header = "Trade log (Trader <--> Mira) ";
  EXPECT_TRUE(wait_until([&] { return read_file(profile + "trade_trader.log").find("Healing Potion") != std::string::npos; }, 30))
      << "no trade log file; see " << dir;
  const std::string record = read_file(profile + "trade_trader.log");
  EXPECT_EQ(record.rfind(header, 0), 0u) << record;
  EXPECT_NE(record.find("\n   --> 1 Bread\n   <-- 3 Healing Potion\n"), std::string::npos) << record;
  EXPECT_TRUE(wait_until([&] { return read_file(profile + "chat_log.txt").find(header) != std::string::npos; }, 10))
      << read_file(profile + "chat_log.txt");

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
