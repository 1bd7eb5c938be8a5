// The new-character screen in the real game window under Xvfb: the name panel's key rules,
// the two-click Done with its checks, Back, the server's refusal in the console and on the
// message line, and a rescale that makes the panels again without losing what was typed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "chat/chat_window.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "login/appearance.h"
#include "login/newchar.h"
#include "net/connection.h"
#include "ui/text_widget_fixture.h"
#include "ui/windows.h"

namespace {

// Stands in for rand() through appearance_rand: each draw gives 0, so the starting look is the
// same on every run.
int first_draws() { return 0; }

class NewCharacterScreen : public text_widget_test::TextWidgetTest {
 protected:
  // Static, because newchar_clock takes a plain function that can reach no fixture object. It
  // outlives a single test for the same reason, so SetUp puts it back to 50000. Time moves only
  // when a test adds to it.
  static inline uint32_t clock_now = 50000;
  static uint32_t test_clock() { return clock_now; }

  void SetUp() override {
    TextWidgetTest::SetUp();
    // This return leaves only this SetUp, not the test, so TearDown asks IsSkipped() again before
    // it undoes work that was never done.
    if (IsSkipped()) return;
    win_destroy(win);  // the fixture's window is not needed
    cleanup_text_buffers();
    init_text_buffer();
    // Both hooks go in before open_screen(), so a time read or a look drawn while the screen opens
    // already comes from them.
    newchar_clock = test_clock;
    clock_now = 50000;
    appearance_rand = first_draws;
    // Gives the chat style a known value other than the 0 the screen sets while it is open; the
    // Back test relies on seeing 1 return.
    windowed_chat = 1;
    open_screen();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use these window
    // ids without checking them again.
    ASSERT_GE(newchar_root_window_id, 0);
    ASSERT_GE(view().design_window, 0);
    ASSERT_GE(view().name_window, 0);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      reset_newchar_screen();
      discard_newchar_preview();
      // The hooks are globals of the whole test program; later tests must get the real clock and
      // the real rand() again.
      newchar_clock = SDL_GetTicks;
      appearance_rand = rand;
      cleanup_text_buffers();
    }
    TextWidgetTest::TearDown();
  }

  // A first visit of the screen, as the login window opens it.
  static void open_screen() {
    // The reset is what makes this a first visit. enter_new_character_screen() alone keeps the
    // typed fields and the look, which the Back test uses for its second visit.
    reset_newchar_screen();
    enter_new_character_screen();
    win_show(newchar_root_window_id);
  }
  // Asked for again at each use instead of being kept, because a rescale makes the panels again
  // and a kept copy would hold the old state.
  static newchar_screen_view view() { return get_newchar_screen_view(); }
  // Keys as the event pump delivers them: the key down, then the character it types.
  static void keys(const std::string& text) {
    for (char c : text) {
      // An 'a' arrives as (97, 0) and then as (0, 97). The step through unsigned char keeps a byte
      // above 127 from turning into a huge number by sign extension.
      newchar_name_panel_key(static_cast<uint32_t>(static_cast<unsigned char>(c)), 0);
      newchar_name_panel_key(0, static_cast<uint32_t>(static_cast<unsigned char>(c)));
    }
  }
  // Sends the key down alone, with no character after it, as suits Tab, Return and Backspace.
  static void key(SDL_Keycode code) { newchar_name_panel_key(static_cast<uint32_t>(code), 0); }
  // The message line's text without its colour code and line break.
  static std::string message() {
    std::string m(reinterpret_cast<const char*>(view().message));
    // Text bytes lie below 127, so a first byte of 127 or more can only be the colour code. An
    // empty line has none and stays empty.
    if (!m.empty() && static_cast<unsigned char>(m[0]) >= 127) m.erase(0, 1);
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    // Soft line breaks of the wrap are not part of the text.
    m.erase(std::remove(m.begin(), m.end(), '\r'), m.end());
    return m;
  }
  // The colour is stored as 127 plus its number: a first byte of 134 gives 7. An empty line starts
  // with 0 and gives -1.
  static int message_colour() {
    const unsigned char first = view().message[0];
    return first >= 127 ? first - 127 : -1;
  }
  // How many lines of the text buffer hold the text (after their colour byte).
  static int console_lines_with(const std::string& text) {
    int n = 0;
    // unused
    for (const text_line& line : text_buffer)
      if (line.text && line.length > 0 && std::string(line.text + 1, line.length - 1) == text) ++n;
    return n;
  }
  // Keeps the colour byte in front, so callers read the text with substr(1) and the colour from
  // byte 0. The result is empty when the buffer holds no line yet.
  static std::string last_console_line() {
    if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
    return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
  }
};

}  // namespace

TEST_F(NewCharacterScreen, NameKeysFollowTheRules) {
  // Each row types a text, presses Backspace a number of times and types more. In the "ab12" row
  // one Backspace must bring the digit count from 2 to 1, or the following "3" would be refused as
  // a third digit. In the long row 17 letters are typed and the last two, "p" and "q", are
  // refused.
  struct Case {
    const char* what;
    std::string typed;
    int backspaces_after;
    std::string more;
    const char* name;
    int digits;
    const char* message;  // null: none
  } cases[] = {
      {"the first key empties the default name", "Zed", 0, "", "Zed", 0, nullptr},
      {"a third digit is refused", "ab123", 0, "", "ab12", 2, max_digits_str},
      {"Backspace frees a digit", "ab12", 1, "3", "ab13", 2, nullptr},
      {"15 characters at most", "abcdefghijklmnopq", 0, "", "abcdefghijklmno", 0, max_length_str},
      {"punctuation is illegal", "a!b", 0, "", "ab", 0, illegal_char_str},
      {"a blank is illegal", "a b", 0, "", "ab", 0, illegal_char_str},
      {"underscores and capitals are fine", "Big_Name", 0, "", "Big_Name", 0, nullptr},
      {"Backspace on an empty name", "a", 3, "b", "b", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with the default name and an empty message line, so nothing carries over
    // from the row before.
    open_screen();
    newchar_press_done();
    ASSERT_EQ(win_is_shown(view().name_window), 1);
    // The default stays in the field until the first key arrives; that key then replaces it
    // instead of being added to "Player".
    EXPECT_STREQ(view().fields[NEWCHAR_FIELD_NAME], "Player");
    keys(c.typed);
    for (int i = 0; i < c.backspaces_after; ++i) key(SDLK_BACKSPACE);
    keys(c.more);
    EXPECT_STREQ(view().fields[NEWCHAR_FIELD_NAME], c.name);
    EXPECT_EQ(view().name_digits, c.digits);
    if (c.message) {
      EXPECT_EQ(message(), c.message);
      // Refusals of a key are shown in colour 7, the same as the password faults below; a match is
      // shown in 3 and the question before creating in 15.
      EXPECT_EQ(message_colour(), 7);
    } else {
      EXPECT_EQ(message(), "");
    }
  }
}

TEST_F(NewCharacterScreen, PasswordsAreComparedAsTheyAreTyped) {
  // The first row's two passwords match, yet the refusal wins: "hEROic12" starts with "Hero" when
  // case is ignored. "He" is only part of the name and does not contain it as a prefix, so it
  // passes here.
  struct Case {
    const char* name;
    const char* password;
    const char* confirmation;
    const char* message;
    int colour;
  } cases[] = {
      {"Hero", "hEROic12", "hEROic12", passwordbad_str, 7},
      {"Hero", "secret1", "secret2", passnomatch_str, 7},
      {"Hero", "secret1", "secret1", passmatch_str, 3},
      {"Hero", "He", "He", passmatch_str, 3},  // shorter than the name: no prefix
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    open_screen();
    newchar_press_done();
    keys(c.name);
    key(SDLK_TAB);
    // Tab, Return and the keypad's Enter all move on by one field: name, password, confirmation,
    // then the name again.
    EXPECT_EQ(view().active_field, NEWCHAR_FIELD_PASSWORD);
    keys(c.password);
    key(SDLK_RETURN);
    EXPECT_EQ(view().active_field, NEWCHAR_FIELD_CONFIRM);
    keys(c.confirmation);
    EXPECT_STREQ(view().fields[NEWCHAR_FIELD_PASSWORD], c.password);
    // The verdict is on the line right after the last typed character, without a click on Done.
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(message_colour(), c.colour);
    key(SDLK_KP_ENTER);
    EXPECT_EQ(view().active_field, NEWCHAR_FIELD_NAME) << "the fields take turns";
  }
  // Password bytes 33-125 go in; "~" is refused.
  keys("~");
  EXPECT_EQ(message(), illegal_char_str);
}

TEST_F(NewCharacterScreen, DoneAsksTwiceAndNamesTheFirstFailingRule) {
  newchar_press_done();
  EXPECT_EQ(win_is_shown(view().design_window), 0);
  EXPECT_EQ(win_is_shown(view().name_window), 1);

  // The rows break one rule after another. The password "abc" is both too short and equal to the
  // name, and passlen_str is the answer, so the length is checked before the likeness to the name.
  struct Case {
    const char* name;
    const char* password;
    const char* confirmation;
    const char* refusal;  // null: sent
  } cases[] = {
      {"ab", "secret1", "secret1", userlen_str},
      {"abc", "abc", "abc", passlen_str},
      {"Abc", "aBcdef", "aBcdef", passwordbad_str},
      {"Abc", "secret1", "secret2", passnomatch_str},
      {"Abc", "secret1", "secret1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string("/") + c.password);
    open_screen();
    newchar_press_done();
    keys(c.name);
    key(SDLK_TAB);
    keys(c.password);
    key(SDLK_TAB);
    keys(c.confirmation);
    newchar_press_done();
    // The question comes even for a pair that cannot pass: the rules are checked at the second
    // click. It also replaces the verdict that typing the confirmation left on the line.
    EXPECT_EQ(message(), confirmcreate_str) << "the first click only asks";
    EXPECT_EQ(message_colour(), 15);
    EXPECT_EQ(view().creation_pending, 0);
    newchar_press_done();
    if (c.refusal) {
      EXPECT_EQ(message(), c.refusal);
      EXPECT_EQ(view().creation_pending, 0);
    } else {
      EXPECT_EQ(message(), "");
      // Only a request that passed all checks sets the pending mark; a refused one leaves it at 0.
      EXPECT_EQ(view().creation_pending, 1);
    }
  }
}

TEST_F(NewCharacterScreen, TheMessageLineExpires) {
  newchar_press_done();
  keys("1!");
  EXPECT_EQ(message(), illegal_char_str);
  // The message was set at 50000. This step and the 1 ms below add up to exactly the lifetime, so
  // the line must be emptied when the time is reached, not one tick later.
  clock_now += NEWCHAR_MESSAGE_LIFETIME - 1;
  EXPECT_NE(message(), "");
  // The frame's upkeep empties it once its time is up. The connection is down in this test:
  // the upkeep tries one connection to the profile's server, which is not there.
  clock_now += 1;
  set_connection_server("127.0.0.1", 1, 0);
  newchar_frame_upkeep();
  EXPECT_EQ(message(), "");
}

TEST_F(NewCharacterScreen, ARefusalGoesToTheConsoleAndTheMessageLine) {
  newchar_press_done();
  // With no text from the server the console falls back to a fixed sentence, while the message
  // line stays empty.
  new_character_refused(nullptr, 0);
  EXPECT_EQ(last_console_line().substr(1), "Error: Character name is already taken");
  EXPECT_EQ(static_cast<unsigned char>(last_console_line()[0]), 127) << "colour 0";
  EXPECT_EQ(message(), "") << "the message line shows the server's text alone, here none";

  const char reason[] = "The guard already has that name";
  // The length leaves out the closing zero, since the text is handed over with its length.
  new_character_refused(reason, static_cast<int>(sizeof(reason) - 1));
  EXPECT_EQ(last_console_line().substr(1), std::string("Error: ") + reason);
  EXPECT_EQ(message(), reason);

  // A reason of any length fits the line.
  const std::string long_reason(3000, 'x');
  new_character_refused(long_reason.c_str(), static_cast<int>(long_reason.size()));
  // At most NEWCHAR_MESSAGE_SIZE bytes: the colour byte and one less than that size of text. The
  // "Error: " in front survives, so the cut takes the end of the reason.
  EXPECT_LT(last_console_line().size(), static_cast<size_t>(NEWCHAR_MESSAGE_SIZE) + 1) << "with its colour byte";
  EXPECT_EQ(last_console_line().substr(1, 7), "Error: ");
  EXPECT_LT(std::string(reinterpret_cast<const char*>(view().message)).size(),
            static_cast<size_t>(NEWCHAR_MESSAGE_SIZE));
}

TEST_F(NewCharacterScreen, ARescaleKeepsFieldsAndLooks) {
  newchar_press_done();
  keys("Mira7");
  key(SDLK_TAB);
  keys("pw1234");
  // Moves away from the password field without a key, so that the field active after the rescale
  // can be told from the one typed into last.
  newchar_activate_field(NEWCHAR_FIELD_CONFIRM);
  set_newchar_race_record(11);
  newchar_appearance.values[APPEARANCE_HAIR] = 8;
  const int old_design = view().design_window;
  // The name panel must be showing before the rescale, or the switch to the design panel checked
  // below would prove nothing.
  ASSERT_EQ(win_is_shown(view().name_window), 1);

  win_set_ui_scale_all(1.5f);
  EXPECT_EQ(win_is_shown(view().design_window), 1) << "the design panel is the one shown";
  EXPECT_EQ(win_is_shown(view().name_window), 0);
  EXPECT_STREQ(view().fields[NEWCHAR_FIELD_NAME], "Mira7");
  EXPECT_STREQ(view().fields[NEWCHAR_FIELD_PASSWORD], "pw1234");
  EXPECT_EQ(view().active_field, NEWCHAR_FIELD_CONFIRM);
  // The digit count has to survive together with "Mira7", because the limit of two digits is kept
  // by this count.
  EXPECT_EQ(view().name_digits, 1);
  EXPECT_EQ(newchar_appearance.record_index, 11);
  EXPECT_EQ(newchar_appearance.values[APPEARANCE_HAIR], 8);
  EXPECT_GE(view().design_window, 0);
  (void)old_design;
  // The panel fits the screen's height: the bottom buttons stay on it.
  const ui_window* design = win_get(view().design_window);
  ASSERT_NE(design, nullptr);
  // screen_y plus the height is the panel's bottom edge, measured here while the scale is still
  // 1.5.
  EXPECT_LE(design->screen_y + design->height, window_height);
  win_set_ui_scale_all(1.0f);
}

TEST_F(NewCharacterScreen, BackLeavesTheScreenAndComesBackAsItWas) {
  // SetUp set 1 before opening the screen, so a 0 here comes from the opening itself.
  EXPECT_EQ(windowed_chat, 0) << "no chat tabs over the screen";
  newchar_press_done();
  keys("Ola");
  newchar_press_back();
  EXPECT_EQ(win_is_shown(view().design_window), 1) << "Back on the name panel goes to the design panel";
  EXPECT_EQ(win_is_shown(newchar_root_window_id), 1);
  const int look = newchar_appearance.values[APPEARANCE_SHIRT];
  // The first Back only turned to the design panel; from there the second one leaves the screen.
  newchar_press_back();
  EXPECT_EQ(win_is_shown(newchar_root_window_id), 0);
  EXPECT_EQ(windowed_chat, 1) << "the chat style comes back";
  // Called without open_screen(), whose reset would throw away the name and the look that must
  // come back.
  enter_new_character_screen();
  EXPECT_EQ(win_is_shown(newchar_root_window_id), 1);
  EXPECT_EQ(win_is_shown(view().design_window), 1);
  EXPECT_EQ(win_is_shown(view().name_window), 0);
  EXPECT_STREQ(view().fields[NEWCHAR_FIELD_NAME], "Ola");
  EXPECT_EQ(newchar_appearance.values[APPEARANCE_SHIRT], look) << "no new random start";
  EXPECT_EQ(windowed_chat, 0);
}

TEST_F(NewCharacterScreen, ALostConnectionIsToldOnceAndTriedAgainEveryFewSeconds) {
  // Nothing listens on port 1 of the loopback: every attempt fails at once.
  set_connection_server("127.0.0.1", 1, 0);
  const std::string failed = "Connection failed, please try again";
  // The attempts follow the time since the last one. After the first, 1000 + 3999 ms is still too
  // early and 1 ms more, 5000 in all, brings the second. 2500 ms later nothing happens, and a full
  // interval on top brings just one more attempt. The failure line stays at one throughout.
  struct Step {
    uint32_t after_ms;  // since the step before
    int told;           // the failure lines so far
    int attempts;       // the connection attempts so far
  } steps[] = {{0, 1, 1}, {1000, 1, 1}, {3999, 1, 1}, {1, 1, 2}, {2500, 1, 2}, {NEWCHAR_RECONNECT_INTERVAL, 1, 3}};
  for (const Step& step : steps) {
    clock_now += step.after_ms;
    newchar_frame_upkeep();
    EXPECT_EQ(console_lines_with(failed), step.told) << "at +" << step.after_ms;
    // Each attempt writes its own connect line to the console, so counting those lines counts the
    // attempts.
    EXPECT_EQ(console_lines_with(help_misc_connect_str), step.attempts) << "at +" << step.after_ms;
  }
  EXPECT_EQ(view().creation_pending, 0);
}
