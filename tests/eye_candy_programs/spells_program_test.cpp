// The real client on its "demo" profile against the demo world, on a private X server: at
// night, "#demo magic" has the guard cast six spells at the wolf, and their particles and
// light columns show at the guard, where they start; eight seconds after the last spell none
// is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "night_program.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_spells.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool bright(int r, int g, int b) { return r + g + b > 330; }
// The spells by their hue: green bolt and teal drops, violet drain, white columns and
// glitter. The fires' and torches' light is orange and none of them.
bool spell_light(int r, int g, int b) {
  const bool green = bright(r, g, b) && g > r + 30 && g > b + 30;
  const bool teal = bright(r, g, b) && g > r + 40 && b > r + 20;
  const bool violet = bright(r, g, b) && r > g + 40 && b > g + 40;
  const bool white = r > 140 && g > 140 && b > 140 && r < b + 45 && b < r + 45;
  return green || teal || violet || white;
}

class SpellsProgram : public ec_test::NightProgram {
 protected:
  SpellsProgram() : NightProgram(172) {}
  // Around the guard, who stands up and right of you: the spells gather there and fly off
  // toward the wolf, further up and left; the light columns stand at his feet. Below the
  // chat's lines, right of your name, left of the big fire.
  static constexpr int BOX_X = 480, BOX_Y = 150, BOX_W = VIEW_W - 480, BOX_H = 140;
  static int spell_pixels(const screenshot& s) { return s.count(BOX_X, BOX_Y, BOX_W, BOX_H, spell_light); }
};

TEST_F(SpellsProgram, MagicWordShowsSpellsFromTheGuardThenNone) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);
  test_server::DemoSpells spells(world, server);
  ASSERT_TRUE(log_in_at_night(server, "Spellcaster")) << "logged in, and night fell";
  // What shines there before any spell: name labels, the stars and the like; the least of a
  // few reads, since a busy machine may hand back a window not yet drawn again.
  int before = spell_pixels(capture());
  for (int i = 0; i < 2; ++i) before = std::min(before, spell_pixels(capture()));

  constexpr int SHOWS = 60;  // pixels more than before
  // The spells come over ten seconds, the columns of the last one stand two seconds more; a
  // busy machine reads the window back only every few seconds, so the whole row is watched.
  say("#demo magic");
  const auto cast = std::chrono::steady_clock::now();
  int most = 0;
  while (std::chrono::steady_clock::now() < cast + std::chrono::seconds(13))
    most = std::max(most, spell_pixels(capture()));
  EXPECT_GT(most, before + SHOWS) << "spells from the guard to the wolf";

  // The last spell went ten seconds after the word; eight seconds after it nothing is left
  // (a few more seconds for a busy machine's lag).
  const screenshot s =
      capture_when([&](const screenshot& shot) { return spell_pixels(shot) <= before + SHOWS / 4; }, 12);
  EXPECT_LE(spell_pixels(s), before + SHOWS / 4) << "the spells end";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
