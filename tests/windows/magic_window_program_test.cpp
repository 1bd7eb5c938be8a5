// The real client on its "demo" profile against the demo world with its magic, on a private X
// server: the spell icon of the icon bar opens the magic window with the demo's spells, a click
// selects the heal and a click on its big icon casts it (CAST_SIGILS reaches the server byte for
// byte), its effect's icon shows above the HUD, a right click on the big icon puts it on the
// quick-spells bar beside the quickbar, and alt+1 casts it again from the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_spellbook.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_sigils.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The demo's icons: the heal's a rose diamond, its effect's a violet ring.
bool heal_rose(int r, int g, int b) { return r > 200 && g < 90 && b > 60 && b < 150; }
bool effect_violet(int r, int g, int b) { return b > 200 && r > 90 && r < 190 && g < 90; }
// The bar draws its icons at 0.6 alpha over the dark HUD: the same rose, dimmer.
bool dim_rose(int r, int g, int b) { return r > 110 && r > 2 * g && r > b + 40; }

class MagicWindowProgram : public DemoClientProgram {
 protected:
  MagicWindowProgram() : DemoClientProgram(640) {}

  // The icon bar's 32-pixel icons from the bottom left; the spell window's icon is the ninth.
  static constexpr int ICON = 32, SPELL_ICON = 8;
  // The active spells' row: icons of 32 pixels, 64 above the bottom strip (49 high).
  static constexpr int ACTIVE_Y = HEIGHT - 49 - 64;
  // The quick-spells bar's first icon: 20 pixels, centred in a 26-wide and 30-high cell at the
  // right strip's left edge + 4, under the 64-pixel logo.
  static constexpr int BAR_X = WIDTH - 64 + 4 + 3, BAR_Y = 64 + 5, BAR_ICON = 20;
  void save_as(const std::string& name) { write_file(dir + "/" + name, read_file(dir + "/shot.png")); }
};

TEST_F(MagicWindowProgram, TheSpellIconOpensTheWindowTheHealIsCastAndAlt1CastsItFromTheBar) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoSigils sigils(world, server);
  ASSERT_TRUE(start_and_log_in(server, "Healer"));

  // The spell icon opens the spell list: the heal's rose icon in the first group.
  move_to(WIDTH / 2, 100);
  screenshot s = capture();
  EXPECT_LT(s.count(0, 0, WIDTH - 64, HEIGHT - 49, heal_rose), 20) << "no heal icon before the window opens";
  click_at(SPELL_ICON * ICON + ICON / 2, HEIGHT - ICON / 2);
  s = capture_when([](const screenshot& s) { return s.count(0, 0, WIDTH - 64, HEIGHT - 49, heal_rose) > 60; });
  save_as("magic_window.png");
  int x0, y0, x1, y1;
  ASSERT_TRUE(s.bounds(0, 0, WIDTH - 64, HEIGHT - 49, heal_rose, &x0, &y0, &x1, &y1)) << "no magic window";
  const int cell_x = (x0 + x1) / 2, cell_y = (y0 + y1) / 2;

  // A click selects the heal: its big icon shows below the groups; a click on that casts it,
  // its two sigils in the spell's order.
  click_at(cell_x, cell_y);
  auto big_icon = [&](const screenshot& s) {
    int bx0, by0, bx1, by1;
    return s.bounds(0, cell_y + 20, WIDTH - 64, HEIGHT - 49 - cell_y - 20, heal_rose, &bx0, &by0, &bx1, &by1);
  };
  s = capture_when(big_icon);
  save_as("selected.png");
  ASSERT_TRUE(s.bounds(0, cell_y + 20, WIDTH - 64, HEIGHT - 49 - cell_y - 20, heal_rose, &x0, &y0, &x1, &y1))
      << "no big icon of the selected spell";
  const int big_x = (x0 + x1) / 2, big_y = (y0 + y1) / 2;
  click_at(big_x, big_y);
  auto cast = server.wait_for(39, 10000);
  ASSERT_TRUE(cast) << "no CAST_SIGILS";
  EXPECT_EQ(cast->payload, (std::vector<uint8_t>{2, demo_sigils::RESTORE, demo_sigils::HEALTH}));

  // The heal's effect (11) shows in the first active slot above the HUD.
  s = capture_when([](const screenshot& s) { return s.count(0, ACTIVE_Y, 32, 32, effect_violet) > 30; });
  save_as("active_spell.png");
  EXPECT_GT(s.count(0, ACTIVE_Y, 32, 32, effect_violet), 30) << "no active spell icon above the HUD";

  // A right click on the big icon puts the heal on the quick-spells bar.
  move_to(big_x, big_y);
  x.xdotool("click 3");
  s = capture_when([](const screenshot& s) { return s.count(BAR_X, BAR_Y, BAR_ICON, BAR_ICON, dim_rose) > 20; });
  save_as("quickspells.png");
  EXPECT_GT(s.count(BAR_X, BAR_Y, BAR_ICON, BAR_ICON, dim_rose), 20) << "no heal on the quick-spells bar";

  // alt+1 over the 3D view casts the bar's first spell.
  move_to(60, HEIGHT - 49 - 120);
  key("alt+1");
  cast = server.wait_for(39, 10000);
  ASSERT_TRUE(cast) << "no CAST_SIGILS from alt+1";
  EXPECT_EQ(cast->payload, (std::vector<uint8_t>{2, demo_sigils::RESTORE, demo_sigils::HEALTH}));

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
