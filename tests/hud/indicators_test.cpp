// The indicators without a GL context: the definition texts, tooltips and colours of the
// indicator classes, the clicks' actions, the window's default place with its no-space rule,
// the options menu ("Movable Window", "Reset Position", hiding an indicator) and the saved
// state. Labels measure 10 pixels a character and lines 14 pixels at zoom 1.
#include "hud/indicators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/client_state.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/hud.h"
#include "hud/icon_window.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/windows.h"

namespace {

// Drives the indicator code through its replaceable function pointers: the fixture swaps in
// functions that record sounds and command lines or return fixed text sizes. Some tests build
// indicator objects directly and read their texts and colours; the others call init_indicators(),
// change the screen, menu or saved state, and call indicators_fit_window() before reading the
// window's size and place. The vectors and counter here are shared by all the tests, so SetUp
// empties them each time.
std::vector<std::string> sounds;
std::vector<std::string> lines;
void record_sound(const char* name) { sounds.emplace_back(name); }
// Copies exactly length characters, so the record neither needs a terminator nor depends on the
// caller's buffer afterwards.
void record_line(char* text, int length) { lines.emplace_back(text, static_cast<size_t>(length)); }
// At zoom 1 the 13 characters of "No Indicators" measure 130 pixels; the expected widths below
// rest on this.
int ten_a_char(const char* text, float zoom) { return static_cast<int>(10.0f * zoom * static_cast<float>(strlen(text))); }
int fourteen(float zoom) { return static_cast<int>(14.0f * zoom); }
int loaded() { return 1; }

// The newest console line, without its colour code (the error colour 0).
std::string newest_line() {
  // With no line written yet the result is empty, so a caller's comparison fails instead of
  // indexing the buffer with a negative number.
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  const std::string text(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
  // The cast matters where char is signed, since a code byte above 127 would compare as negative.
  // EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_EQ(static_cast<unsigned char>(text[0]), TEXT_COLOUR_CODE_FIRST + 0);
  return text.substr(1);
}

// Kept at file level because the indicator takes plain function pointers, which cannot carry a
// captured counter.
int message_count = 0;
int count_messages() { return message_count; }
void zero_messages() { message_count = 0; }
int never() { return 0; }
int always() { return 1; }

using Indicators::Basic_Indicator;

// The hooks and the screen size are globals that outlive a test, so SetUp keeps the previous
// values and TearDown puts them back.
class IndicatorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A function-local static runs its initialiser once per process, so the strings are set up for
    // the first test and left alone for later ones.
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    init_text_buffer();
    win_free_all();
    ctxmenu_free_all();
    reset_indicators_for_tests();
    // The old pointers must be kept before the lines below overwrite them; otherwise TearDown
    // would restore the recorders.
    kept_sound = indicators_sound;
    kept_line = indicators_run_line;
    kept_width = indicators_text_width;
    kept_height = indicators_line_height;
    kept_loaded = indicators_fonts_loaded;
    indicators_sound = record_sound;
    indicators_run_line = record_line;
    indicators_text_width = ten_a_char;
    indicators_line_height = fourteen;
    indicators_fonts_loaded = loaded;
    kept_screen_w = window_width;
    kept_screen_h = window_height;
    window_width = 800;
    window_height = 600;
    show_indicators = 1;
    // Icons an earlier test loaded would take the bottom row's width.
    free_icon_window_icons();
    // The width of the right strip, which the default place leaves free: x is 800 - 64 - the
    // window's width.
    hud_x = 64;
    update_hud_strip_sizes(1.0f);
    sounds.clear();
    lines.clear();
    message_count = 0;
  }
  void TearDown() override {
    reset_indicators_for_tests();
    win_free_all();
    ctxmenu_free_all();
    cleanup_text_buffers();
    indicators_sound = kept_sound;
    indicators_run_line = kept_line;
    indicators_text_width = kept_width;
    indicators_line_height = kept_height;
    indicators_fonts_loaded = kept_loaded;
    window_width = kept_screen_w;
    window_height = kept_screen_h;
  }
  // Looks the id up on each call, so it also finds the new window after a reset and a second
  // init_indicators().
  ui_window* window() { return win_get(indicators_window_id()); }
  // Hides or shows indicator i as its options-menu check line does.
  void choose_indicator_line(int i) {
    // The flag is flipped before the choice is reported, because indicators_menu_choice() receives
    // only a line number.
    int* flag = get_indicator(i)->shown_flag();
    *flag = !*flag;
    EXPECT_EQ(indicators_menu_choice(13 + i), 1);
    indicators_fit_window();
  }

  void (*kept_sound)(const char*) = nullptr;
  void (*kept_line)(char*, int) = nullptr;
  int (*kept_width)(const char*, float) = nullptr;
  int (*kept_height)(float) = nullptr;
  int (*kept_loaded)() = nullptr;
  int kept_screen_w = 0, kept_screen_h = 0;
};

// The parts are label, on, off, menu and an optional inactive text. Empty parts are skipped, so
// "||A||||On||Off||||Menu||" still gives four. With three parts nothing is used and the defaults
// "*" and "Unset" appear; with six, the first four count but the inactive text is dropped.
TEST_F(IndicatorsTest, DefinitionTextsTakeFourOrExactlyFiveParts) {
  struct Case {
    const char* definition;
    const char* label;
    const char* menu;
    std::string off_tooltip, inactive_tooltip;
  } cases[] = {
      {"S||Special Day||Ordinary Day||Special Days", "S", "Special Days", "Ordinary Day", "Unset"},
      {"G||On||Off||Glow||No perk", "G", "Glow", "Off", "No perk"},
      {"G||On||Off||Glow||No perk||extra", "G", "Glow", "Off", "Unset"},
      {"X||On||Off", "*", "", "Unset", "Unset"},
      {"||A||||On||Off||||Menu||", "A", "Menu", "Off", "Unset"},
      {"", "*", "", "Unset", "Unset"},
  };
  for (const Case& t : cases) {
    Basic_Indicator off(t.definition, never, nullptr);
    // Same state test as above, but the inactive test answers 1, which selects the fifth part over
    // the off text.
    Basic_Indicator unknown(t.definition, never, always);
    std::string text;
    off.tooltip_text(text);
    EXPECT_EQ(text, t.off_tooltip) << t.definition;
    // The string still holds the off tooltip here, so this also checks that tooltip_text()
    // replaces the text and does not append.
    unknown.tooltip_text(text);
    EXPECT_EQ(text, t.inactive_tooltip) << t.definition;
    EXPECT_EQ(off.get_label(), t.label) << t.definition;
    EXPECT_EQ(off.menu_label(), t.menu) << t.definition;
  }
}

// The last row makes all three conditions true at once, so only the precedence of the mouse can
// give white; the row before it does the same for inactive over on.
TEST_F(IndicatorsTest, ColoursGoFromMouseOverToInactiveToOnToOff) {
  struct Case {
    const char* what;
    int (*state)();
    int (*inactive)();
    bool mouse_over;
    float rgb[3];
  } cases[] = {
      {"off", never, nullptr, false, {0.4f, 0.3f, 0.2f}},
      {"no state test is never on", nullptr, nullptr, false, {0.4f, 0.3f, 0.2f}},
      {"on", always, never, false, {0.95f, 0.76f, 0.52f}},
      {"unknown is darkest even when on", always, always, false, {0.2f, 0.15f, 0.1f}},
      {"under the mouse", always, always, true, {1.0f, 1.0f, 1.0f}},
  };
  for (const Case& t : cases) {
    Basic_Indicator ind(glowperk_indicator_str, t.state, t.inactive);
    if (t.mouse_over) ind.set_mouse_over();
    float rgb[3];
    ind.colour(rgb);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(rgb[k], t.rgb[k]) << t.what;
  }
}

// Both tests answer 1, so the inactive text must win over the on text in the tooltip as it does in
// the colours.
TEST_F(IndicatorsTest, UnknownGlowPerkSaysThePerkIsMissing) {
  Indicators::Parse_Action_Indicator glow(glowperk_indicator_str, always, always, "#glow");
  std::string text;
  glow.tooltip_text(text);
  EXPECT_EQ(text, "You do not have the Glow In The Dark perk");
}

// The count doubles as the state: 0 selects the off text, and 3 the on text with "[3]" added.
TEST_F(IndicatorsTest, MessagesCountInTheTooltipUntilAClickZeroesThem) {
  Indicators::Value_Indicator messages(messages_indicator_str, count_messages, nullptr, zero_messages);
  std::string text;
  messages.tooltip_text(text);
  EXPECT_EQ(text, "No Messages");
  message_count = 3;
  messages.tooltip_text(text);
  EXPECT_EQ(text, "Recent Messages [3]");
  messages.on_click();
  messages.tooltip_text(text);
  EXPECT_EQ(text, "No Messages");
  EXPECT_EQ(sounds, std::vector<std::string>{"Button Click"});

  // Without an action a click plays the alert sound instead of the button sound.
  Indicators::Value_Indicator without_action(messages_indicator_str, count_messages, nullptr, nullptr);
  without_action.on_click();
  EXPECT_EQ(sounds.back(), "alert1");
}

TEST_F(IndicatorsTest, NothingIsBuiltBeforeTheFontsOrWithTheOptionOff) {
  indicators_fonts_loaded = [] { return 0; };
  init_indicators();
  EXPECT_EQ(indicators_window_id(), -1);
  // The fonts are made ready again so that the second attempt can be stopped by the option alone.
  indicators_fonts_loaded = loaded;
  show_indicators = 0;
  init_indicators();
  EXPECT_EQ(indicators_window_id(), -1);
  // Until the indicators are built get_indicator() gives null, so callers must not use it before
  // init_indicators() has succeeded.
  EXPECT_EQ(get_indicator(0), nullptr);
}

TEST_F(IndicatorsTest, WindowSitsLeftOfTheRightStripAtTheBottom) {
  init_indicators();
  ui_window* win = window();
  ASSERT_NE(win, nullptr);
  indicators_fit_window();
  // m = 2, p = 5: seven one-letter labels of 10 pixels with 2p each, and 2m.
  EXPECT_EQ(win->width, 2 * 2 + 7 * (10 + 10));
  EXPECT_EQ(win->height, 14 + 2);
  // The width is 4 + 7 * 20 = 144 and the height 16, which puts the corner at (592, 584).
  EXPECT_EQ(win->screen_x, 800 - 64 - win->width);
  EXPECT_EQ(win->screen_y, 600 - win->height);
  EXPECT_EQ(indicators_window_default_width(), win->width);
  for (int i = 0; i < INDICATOR_COUNT; ++i) EXPECT_EQ(get_indicator(i)->get_label().size(), 1u) << i;
  EXPECT_EQ(get_indicator(INDICATOR_SUMMON_ATTACK)->get_label(), "A");

  // The window follows the screen while it is at its default place.
  window_width = 1024;
  window_height = 700;
  indicators_fit_window();
  EXPECT_EQ(win->screen_x, 1024 - 64 - win->width);
  EXPECT_EQ(win->screen_y, 700 - win->height);
}

TEST_F(IndicatorsTest, AllHiddenShowsNoIndicatorsText) {
  init_indicators();
  for (int i = 0; i < INDICATOR_COUNT; ++i) choose_indicator_line(i);
  // The window does not shrink to its margins when all seven are hidden: it is 4 + 130 = 134
  // pixels wide to hold the text.
  EXPECT_EQ(window()->width, 2 * 2 + static_cast<int>(10 * strlen("No Indicators")));
  EXPECT_STREQ(no_indicators_str, "No Indicators");
}

TEST_F(IndicatorsTest, TooNarrowAScreenHidesTheLabelsUntilThereIsSpaceAgain) {
  init_indicators();
  indicators_fit_window();
  const int needed = window()->width;
  // 144 + 64 - 1 = 207, one pixel less than the labels and the strip need, so the test sits
  // exactly on the limit.
  window_width = needed + 64 - 1;  // no icon bar: the right strip and the labels only
  indicators_fit_window();
  EXPECT_EQ(indicators_no_space(), 1);
  EXPECT_EQ(window()->width, 0);
  EXPECT_EQ(newest_line(), "No space to show indicators");
  indicators_fit_window();
  EXPECT_EQ(newest_line(), "No space to show indicators");
  window_width = 800;
  indicators_fit_window();
  EXPECT_EQ(indicators_no_space(), 0);
  EXPECT_EQ(window()->width, needed);
  EXPECT_EQ(newest_line(), "Now have space now to show indicators");
}

TEST_F(IndicatorsTest, LeftClicksRunTheIndicatorsActions) {
  init_indicators();
  indicators_fit_window();
  ui_window* win = window();
  // Takes the handler installed on the window and casts it back to its click type, so the clicks
  // go through the same function as real ones.
  const auto handler = reinterpret_cast<win_click_handler>(win_get_handler(win, WHK_CLICK));
  // Indicator i covers (2 + 20 i, 22 + 20 i).
  auto click = [&](int i, int flags) { return handler(win, 2 + 20 * i + 10, 5, flags); };
  EXPECT_EQ(click(INDICATOR_DAY, CLICK_FLAG_LEFT), 1);
  // This indicator has no action: the click is still taken, but it adds "alert1" to the sounds and
  // nothing to the lines, hence four sounds and three lines below.
  EXPECT_EQ(click(INDICATOR_HARVEST, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(click(INDICATOR_RANGING_LOCK, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(click(INDICATOR_SUMMON_ATTACK, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(click(INDICATOR_DAY, CLICK_FLAG_RIGHT), 0);
  EXPECT_EQ(handler(win, 2, 5, CLICK_FLAG_LEFT), 0) << "the edge between two belongs to neither";
  EXPECT_EQ(lines, (std::vector<std::string>{"#day", "#keypress #K_RANGINGLOCK", "#summon_attack"}));
  EXPECT_EQ(sounds, (std::vector<std::string>{"Button Click", "alert1", "Button Click", "Button Click"}));
}

TEST_F(IndicatorsTest, ResetPositionBringsAMovedWindowBack) {
  init_indicators();
  indicators_fit_window();
  ui_window* win = window();
  EXPECT_EQ(indicators_menu_choice(7), 1);  // Movable Window
  EXPECT_TRUE(win->flags & WF_TITLE);
  EXPECT_EQ(indicators_at_default_place(), 0);
  win_move(win->id, -1, 0, 100, 100);
  *ctxmenu_line_bool(indicators_options_menu_id(), 8) = 1;  // Background On
  // As with the indicators' lines, the menu's stored value is set first and the choice then
  // applies it to the window.
  indicators_menu_choice(8);
  EXPECT_TRUE(win->flags & WF_BACKGROUND);
  EXPECT_EQ(indicators_window_default_width(), 0) << "the user menus need not keep clear of a moved window";
  window_width = 1000;
  indicators_fit_window();
  // At the default place the x would now be 1000 - 64 - 144 = 792.
  EXPECT_EQ(win->screen_x, 100) << "a moved window stays where it was put";

  EXPECT_EQ(indicators_menu_choice(11), 1);  // Reset Position
  EXPECT_FALSE(win->flags & (WF_TITLE | WF_MOVABLE | WF_BACKGROUND | WF_BORDER));
  EXPECT_EQ(indicators_at_default_place(), 1);
  // The reset restores the default state and this fit computes the place from the current screen,
  // not from the one before the move.
  indicators_fit_window();
  EXPECT_EQ(win->screen_x, 1000 - 64 - win->width);
  EXPECT_EQ(win->screen_y, 600 - win->height);
  window_width = 900;
  indicators_fit_window();
  EXPECT_EQ(win->screen_x, 900 - 64 - win->width) << "it follows the screen again";
  EXPECT_EQ(indicators_menu_choice(12), 0) << "a separator";
}

TEST_F(IndicatorsTest, HidingIndicatorTwoSavesDisabledFlagsFour) {
  init_indicators();
  choose_indicator_line(INDICATOR_POISON);
  EXPECT_TRUE(get_indicator(INDICATOR_POISON)->is_hidden());
  // Six labels are left: 4 + 120 = 124 pixels.
  EXPECT_EQ(window()->width, 2 * 2 + 6 * 20);
  save_indicators_options("hud_indicators_window");
  const std::string path = orvane_test::make_scratch_dir("indicators") + "/client_state.json";
  ASSERT_EQ(client_state_save_file(path.c_str()), 0);
  ASSERT_EQ(client_state_load_file(path.c_str()), 0);
  // Hidden indicator 2 is bit 2, so 1 << 2 = 4. The fallbacks 99 here and 1 below differ from the
  // expected values, so an absent key would fail the test.
  EXPECT_EQ(client_state_read_uint("hud_indicators_window", "disabled_flags", 99), 4u);
  EXPECT_EQ(client_state_read_bool("hud_indicators_window", "relocated", 1), 0);
  uint32_t flags = 0, position = 0;
  get_indicators_packed_options(&flags, &position);
  EXPECT_EQ(flags, 4u);

  // The next run reads it back before its window exists.
  reset_indicators_for_tests();
  // The options are loaded before init_indicators(), which must apply them to the indicators it
  // creates.
  load_indicators_options("hud_indicators_window");
  init_indicators();
  EXPECT_TRUE(get_indicator(INDICATOR_POISON)->is_hidden());
  EXPECT_FALSE(get_indicator(INDICATOR_HARVEST)->is_hidden());
}

// In the packed flags the low bits hide indicators by index, bit 24 means relocated and bit 25
// background. The position holds y in the upper 16 bits and x in the lower 16.
TEST_F(IndicatorsTest, SavedStatePlacesAndHidesBeforeTheWindowExists) {
  // Relocated to (120, 300), indicators 0 and 6 hidden, background on.
  set_indicators_packed_options((1u << 0) | (1u << 6) | (1u << 24) | (1u << 25), (300u << 16) | 120u);
  init_indicators();
  ui_window* win = window();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->screen_x, 120);
  EXPECT_EQ(win->screen_y, 300);
  EXPECT_TRUE(get_indicator(0)->is_hidden());
  EXPECT_TRUE(get_indicator(6)->is_hidden());
  EXPECT_FALSE(get_indicator(1)->is_hidden());
  EXPECT_TRUE(win->flags & WF_BACKGROUND);
  EXPECT_FALSE(win->flags & WF_BORDER);
  uint32_t flags = 0, position = 0;
  get_indicators_packed_options(&flags, &position);
  EXPECT_EQ(flags, (1u << 0) | (1u << 6) | (1u << 24) | (1u << 25));
  EXPECT_EQ(position, (300u << 16) | 120u);

  // A saved place off the screen is pulled back onto it.
  reset_indicators_for_tests();
  set_indicators_packed_options(1u << 24, (5000u << 16) | 4000u);
  init_indicators();
  // The reset ended the earlier window's use, so the pointer is fetched again before it is read.
  win = window();
  EXPECT_EQ(win->screen_x, 800 - win->width);
  EXPECT_EQ(win->screen_y, 600 - win->height);
}

}  // namespace
