// The misc window without a GL context: its height from the displays that are on, the clicks
// on each display (what goes to the server and how the skill list scrolls or chooses a watched
// skill), the position requests' modes, the boost texts of the skill list and the HUD menu's
// "Copy Location".
#include "hud/misc_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/events.h"
#include "hud/hud.h"
#include "hud/hud_timer.h"
#include "net/message_types.h"
#include "windows/stats.h"

namespace {

// Calls the misc window's click and menu functions directly, with its outgoing hooks replaced by
// functions that append to these vectors. A test passes a display, a skill row and click flags,
// then compares the return value with what was sent, said, played or watched. The request mode,
// skill view and timer are state outside the fixture, so they are reset around each test.
std::vector<std::vector<uint8_t>> sent;
std::vector<std::string> chat;
std::vector<std::string> sounds;
std::vector<int> watched;
// Returns the full length, as a send that took every byte would.
long record_send(const uint8_t* bytes, int length) {
  sent.emplace_back(bytes, bytes + length);
  return length;
}
void record_chat(char* text, int length) { chat.emplace_back(text, static_cast<size_t>(length)); }
void record_sound(const char* name) { sounds.emplace_back(name); }
void record_watch(int skill, int) { watched.push_back(skill); }
void no_sound(const char*) {}

// Modifier bits, or-ed onto a button flag to form one click's flags.
constexpr int CTRL = 0x40, SHIFT = 0x1;
using bytes = std::vector<uint8_t>;

// Keeps the five hooks before replacing them and puts them back afterwards, so that later tests in
// the process do not write into these vectors.
class MiscWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_send = misc_send;
    saved_chat = misc_chat;
    saved_sound = misc_sound;
    saved_watch = misc_watch_skill;
    saved_timer_sound = hud_timer_sound;
    misc_send = record_send;
    misc_chat = record_chat;
    misc_sound = record_sound;
    misc_watch_skill = record_watch;
    hud_timer_sound = no_sound;
    sent.clear();
    chat.clear();
    sounds.clear();
    watched.clear();
    location_request_mode = 0;
    reset_hud_timer();
  }
  void TearDown() override {
    // The rows and scroll offset live in the misc window's own code and would otherwise carry over
    // to the next test.
    set_misc_skill_view(0, 0);
    reset_hud_timer();
    misc_send = saved_send;
    misc_chat = saved_chat;
    misc_sound = saved_sound;
    misc_watch_skill = saved_watch;
    hud_timer_sound = saved_timer_sound;
  }
  long (*saved_send)(const uint8_t*, int) = nullptr;
  void (*saved_chat)(char*, int) = nullptr;
  void (*saved_sound)(const char*) = nullptr;
  void (*saved_watch)(int, int) = nullptr;
  void (*saved_timer_sound)(const char*) = nullptr;
};

// The sixth number is the height of a skill row and counts only when multiplied by the seventh: 64
// + 64 + 5 * 14 = 198, while the first case stays at 64 in spite of its 14.
TEST_F(MiscWindow, TheHeightAddsTheDisplaysThatAreOn) {
  struct Case {
    const char* what;
    misc_height_input in;
    int height;
  } cases[] = {
      {"the compass alone is one compass high", {64, 0, 0, 0, 0, 14, 0}, 64},
      {"every display", {64, 17, 64, 20, 19, 14, 0}, 184},
      {"with five skill rows", {64, 0, 64, 0, 0, 14, 5}, 198},
  };
  for (const Case& c : cases) EXPECT_EQ(misc_window_layout_height(c.in), c.height) << c.what;
}

TEST_F(MiscWindow, ClicksOnTheDisplaysAskTheServer) {
  EXPECT_EQ(misc_click_region(MISC_CLOCK, -1, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(misc_click_region(MISC_KNOWLEDGE, -1, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(misc_click_region(MISC_COMPASS, -1, CLICK_FLAG_LEFT), 1);
  // Both requests are a single type byte. The knowledge click is absent here because it goes out
  // as the typed text "#research".
  EXPECT_EQ(sent, (std::vector<bytes>{{ASK_GAME_TIME}, {ASK_OWN_POSITION}}));
  EXPECT_EQ(chat, std::vector<std::string>{"#research"});
  EXPECT_EQ(sounds.size(), 3u);
  EXPECT_EQ(location_request_mode, 0);
  // Without a button, or with ctrl, nothing is taken.
  EXPECT_EQ(misc_click_region(MISC_CLOCK, -1, 0), 0);
  EXPECT_EQ(misc_click_region(MISC_COMPASS, -1, CLICK_FLAG_LEFT | CTRL), 0);
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(misc_click_region(MISC_NONE, -1, CLICK_FLAG_LEFT), 0);
}

TEST_F(MiscWindow, PositionRequestsCarryTheirMode) {
  misc_click_region(MISC_COMPASS, -1, CLICK_FLAG_LEFT | SHIFT);
  EXPECT_EQ(location_request_mode, 2);
  // Cleared so that the 1 below can only come from the menu line. The bytes sent are the same for
  // both requests; the mode stays on the client.
  location_request_mode = 0;
  EXPECT_EQ(misc_hud_menu_line(17), 1);  // "Copy Location"
  EXPECT_EQ(location_request_mode, 1);
  EXPECT_EQ(sent, (std::vector<bytes>{{ASK_OWN_POSITION}, {ASK_OWN_POSITION}}));
}

TEST_F(MiscWindow, TheSkillListScrollsWithinThirteenAndCtrlNeverWatches) {
  // Ten rows out of 13 skills allow offsets from 0 to 3.
  set_misc_skill_view(10, 0);
  struct Step {
    const char* what;
    int flags;
    int offset;
  } steps[] = {
      {"ctrl+left at the top does nothing", CLICK_FLAG_LEFT | CTRL, 0},
      {"wheel down", CLICK_FLAG_WHEEL_DOWN, 1},
      {"ctrl+right", CLICK_FLAG_RIGHT | CTRL, 2},
      {"ctrl+right", CLICK_FLAG_RIGHT | CTRL, 3},
      {"the last skill shows: no further", CLICK_FLAG_WHEEL_DOWN, 3},
      {"ctrl+left scrolls up", CLICK_FLAG_LEFT | CTRL, 2},
      {"wheel up", CLICK_FLAG_WHEEL_UP, 1},
  };
  // The steps build on each other: every offset continues from the one before, and a click that
  // cannot scroll further still returns 1.
  for (const Step& s : steps) {
    EXPECT_EQ(misc_click_region(MISC_SKILLS, 4, s.flags), 1) << s.what;
    int rows = 0, offset = -1;
    misc_skill_view(&rows, &offset);
    EXPECT_EQ(offset, s.offset) << s.what;
    EXPECT_EQ(rows, 10);
  }
  EXPECT_TRUE(watched.empty());
  // A plain click watches the skill under it, counted from the first shown.
  misc_click_region(MISC_SKILLS, 4, CLICK_FLAG_LEFT);
  // Offset 1 plus row 4 is the sixth skill, and the watch number counts from 1, so 6.
  EXPECT_EQ(watched, std::vector<int>{1 + 1 + 4});
  // Fewer rows than before: the offset comes back so that the rows stay within the 13.
  set_misc_skill_view(13, 3);
  int rows = 0, offset = -1;
  misc_skill_view(&rows, &offset);
  // Thirteen rows leave 13 - 13 = 0 as the largest offset, so the requested 3 is cut to 0.
  EXPECT_EQ(offset, 0);
}

TEST_F(MiscWindow, BoostTextsShowRaisedAndLoweredSkillsButNeverOverall) {
  player_stats = player_stats_record{};
  init_skill_display_table();
  // The text is the second number minus the first, with its sign: 23 - 20 gives "+3" and 18 - 20
  // gives "-2".
  player_stats.attack = {20, 23};
  player_stats.defense = {20, 18};
  player_stats.overall = {30, 35};
  char text[16];
  EXPECT_EQ(misc_skill_boost_text(SKILL_ATTACK, text, sizeof(text)), 1);
  EXPECT_STREQ(text, "+3");
  EXPECT_EQ(misc_skill_boost_text(SKILL_DEFENSE, text, sizeof(text)), 1);
  EXPECT_STREQ(text, "-2");
  EXPECT_EQ(misc_skill_boost_text(SKILL_OVERALL, text, sizeof(text)), 0);
  // The buffer still held "-2", so this shows that a refused skill also empties the text.
  EXPECT_STREQ(text, "");
  // The cleared record leaves both magic numbers equal, and no difference means no text.
  EXPECT_EQ(misc_skill_boost_text(SKILL_MAGIC, text, sizeof(text)), 0);
}

}  // namespace
