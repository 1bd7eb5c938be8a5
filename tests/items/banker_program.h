// The real client in the demo world, walked up to the banker: his name found behind you, his
// body touched (the world hears INTERACT_WITH_ACTOR) and "Storage" found on the right half of
// the screen beside "Inventory" on the left.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "items/item_window_finder.h"
#include "support/demo_client.h"
#include "support/x_session.h"
#include "test_server/demo_storage.h"
#include "test_server/test_server.h"

namespace item_windows {

// An NPC's name over its head in light blue.
inline bool npc_blue(int r, int g, int b) { return r < 150 && g > 150 && b > 200; }

class BankerProgram : public orvane_test::DemoClientProgram {
 protected:
  explicit BankerProgram(int first_display) : DemoClientProgram(first_display) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }

  // Touches the banker and waits for both windows; the screenshot of the open windows is
  // kept as "storage_open.png" and returned. Fails the test (fatally) when a step does not
  // come.
  orvane_test::screenshot touch_banker(test_server::Server& server) {
    // The banker stands a little behind you and to the right; the guard's name is higher up
    // and further right.
    const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
    const int mid_x = view_w / 2, mid_y = view_h / 2;
    move_to(600, 20);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto banker_named = [&](const orvane_test::screenshot& s) {
      return s.bounds(mid_x - 80, 40, 230, mid_y - 120, npc_blue, &x0, &y0, &x1, &y1);
    };
    orvane_test::screenshot s = capture_when(banker_named);
    keep("arrived.png");
    EXPECT_TRUE(banker_named(s)) << "no banker's name behind you; see " << dir;
    if (!banker_named(s)) return s;
    // His body under his name: the pointer rests there a moment for the picking, then touches.
    const int body_x = (x0 + x1) / 2, body_y = y1 + 60;
    move_to(body_x, body_y);
    capture();
    capture();
    click_at(body_x, body_y);
    auto touch = server.wait_for(40, 10000);
    EXPECT_TRUE(touch) << "no INTERACT_WITH_ACTOR; see " << dir;
    if (touch) EXPECT_EQ(touch->payload, (std::vector<uint8_t>{test_server::DemoStorage::BANKER_ID, 0, 0, 0}));
    auto both_open = [&](const orvane_test::screenshot& s) {
      return find_title_bar(s, WIDTH / 2, WIDTH, 200, &store_left, &store_top) &&
             find_title_bar(s, 0, WIDTH / 2, 200, &inv_left, &inv_top);
    };
    move_to(400, 580);
    s = capture_when(both_open);
    keep("storage_open.png");
    EXPECT_TRUE(both_open(s)) << "Storage and Inventory are not both open; see " << dir;
    storage_shown = both_open(s);
    return s;
  }

  bool storage_shown = false;
  int store_left = 0, store_top = 0, inv_left = 0, inv_top = 0;
};

}  // namespace item_windows
