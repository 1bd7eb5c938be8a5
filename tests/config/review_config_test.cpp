// Reading "ov.ini" and the handlers that turn option values into other units.
#include <gtest/gtest.h>

#include <cstdint>

#include "chat/afk.h"
#include "config/option_handlers.h"
#include "hud/hud.h"
#include "options_fixture.h"

TEST(ReviewConfigTest, AHugeAfkTimeNeverWrapsToAShortDelayOrOff) {
  struct {
    int minutes;
    uint32_t expected_ms;
  } cases[] = {
      {5, 300000u},
      {71582, 71582u * 60000u},
      {71583, UINT32_MAX},       // 4294980000 ms would wrap to 12704 ms
      {134217728, UINT32_MAX},   // 2^27 minutes: would wrap to exactly 0, which means off
      {INT32_MAX, UINT32_MAX},
      {0, 0u},
      {-3, 0u},
  };
  for (const auto& c : cases) {
    int var = 1;
    change_auto_afk_time(&var, c.minutes);
    EXPECT_EQ(auto_away_time, c.expected_ms) << c.minutes << " minutes";
  }
  auto_away_time = 0;
}

// A stray NUL byte makes a line look cut off to a reader that searches for its line end; the
// line after it must still be read, and a whole last line without its line end is not "too long".

TEST_F(OptionsTest, ALineWithANulByteDoesNotSwallowTheNextLine) {
  std::string text = "#max_food_level= 5";
  text += '\0';
  text += "junk\n#show_fps= 1\n";
  std::string last = "#max_food_level= 77";
  last += std::string(OPTION_LINE_SIZE - 1 - last.size(), ' ');  // 255 characters, no line end
  orvane_test::write_file(ini_path(), text + last);
  show_fps = 0;
  ASSERT_EQ(load_ini_options(), 1);
  EXPECT_EQ(show_fps, 1);
  EXPECT_EQ(max_food_level, 77);
}
