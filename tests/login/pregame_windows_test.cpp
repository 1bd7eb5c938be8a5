// The pre-game windows in the real game window under Xvfb, driven by SDL events through the
// event dispatcher: the login window's fields and keys, the rules table with its countdown,
// end-of-list gate and server marks, the language window's file errors, scrollbar and Save,
// and the loading window's progress frames.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "config/translations.h"
#include "core/startup.h"
#include "login/langsel.h"
#include "login/loading_window.h"
#include "login/login.h"
#include "login/opening.h"
#include "login/rules.h"
#include "support/test_support.h"
#include "ui/password_box.h"
#include "ui/text_widget_fixture.h"
#include "ui/window_fixture.h"

using namespace orvane_test;

namespace {

// A scratch data folder as the working folder, with the files the test writes.
class DataFolder {
 public:
  DataFolder() : dir_(make_scratch_dir("pregame_data")) {
    char here[4096];
    if (getcwd(here, sizeof(here))) old_ = here;
  }
  ~DataFolder() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_;
  }
  void put(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    write_file(path, content);
  }
  void enter() { ASSERT_EQ(chdir(dir_.c_str()), 0); }

 private:
  std::string dir_, old_;
};

class PregameWindows : public text_widget_test::TextWidgetTest {
 protected:
  void SetUp() override {
    TextWidgetTest::SetUp();
    if (IsSkipped()) return;
    win_destroy(win);  // the fixture's window is not needed
    quit_requested = restart_requested = 0;
    rules_accepted = 0;
    strcpy(language, "en");
  }
  void TearDown() override {
    if (!IsSkipped()) {
      cleanup_rules();
      close_loading_window();
      close_langsel_window();
      free_language_list();
      login_root_window_id = rules_root_window_id = opening_root_window_id = -1;
      rules_accept_countdown = 0;
      quit_requested = restart_requested = 0;
    }
    TextWidgetTest::TearDown();
  }
  void frame() { draw_windows_frame(); }
};

// --- the login window ---

TEST_F(PregameWindows, TypingReplacesAFilledInValueAndTabAndEnterWork) {
  build_login_window(window_width, window_height);
  win_show(login_root_window_id);
  set_login_name("Saved");
  set_login_password("");
  focus_login_field(LOGIN_USERNAME_BOX);
  mouse_x = 5;
  mouse_y = 5;  // over the window, not over a field
  frame();

  password_box_data* user = wgt_password_box_data(login_root_window_id, LOGIN_USERNAME_BOX);
  ASSERT_NE(user, nullptr);
  press(SDLK_n, KMOD_NONE, "n");  // the first character replaces the filled-in value
  type("ew-Name!");               // '-' and '!' do not fit a user name
  EXPECT_STREQ(user->buffer, "newName");
  set_login_name("Saved");
  press(SDLK_END);  // a cursor key keeps it, and what follows edits it
  type("X");
  EXPECT_STREQ(user->buffer, "SavedX");
  press(SDLK_BACKSPACE);
  EXPECT_STREQ(user->buffer, "Saved");
  set_login_name("Saved");
  press(SDLK_BACKSPACE);  // the first Backspace empties a filled-in value
  EXPECT_STREQ(user->buffer, "");
  type("newName");

  set_login_error("old", 3, 0);
  press(SDLK_RETURN);  // one field empty: Enter only clears the error line
  EXPECT_STREQ(get_login_error(), "");
  EXPECT_STREQ(get_login_name(), "Saved") << "nothing was logged in";

  press(SDLK_TAB);
  type("pass word~");  // blanks and '~' never reach a password
  password_box_data* pass = wgt_password_box_data(login_root_window_id, LOGIN_PASSWORD_BOX);
  ASSERT_NE(pass, nullptr);
  EXPECT_STREQ(pass->buffer, "password");
  press(SDLK_BACKSPACE);
  EXPECT_STREQ(pass->buffer, "passwor");
  EXPECT_EQ(wgt_find(login_root_window_id, LOGIN_PASSWORD_BOX)->flags, 0x6004u) << "the typed field shows its cursor";
  EXPECT_EQ(wgt_find(login_root_window_id, LOGIN_USERNAME_BOX)->flags, 0xA004u);

  // Enter with both fields filled logs in: the identity takes the fields (the connection is
  // down, so the log-in waits for a connection that the test does not have).
  press(SDLK_RETURN);
  EXPECT_STREQ(get_login_name(), "newName");
  EXPECT_STREQ(get_login_password(), "passwor");
  EXPECT_STREQ(get_login_name_lower(), "newname");
}

TEST_F(PregameWindows, AClickLogsInWhereItLandsThoughNoFrameLitTheButton) {
  build_login_window(window_width, window_height);
  win_show(login_root_window_id);
  set_login_name("Saved");
  set_login_password("secret");
  mouse_x = 5;
  mouse_y = 5;  // the last frame saw the pointer away from every button
  frame();
  wgt_password_box_set_text(login_root_window_id, LOGIN_USERNAME_BOX, "Clicker", 7);

  // The pointer's motion onto the button and the press come in the same frame.
  const login_layout_rect button = get_login_window_layout().login_button;
  ui_events::click(button.x + button.w / 2, button.y + button.h / 2);
  EXPECT_STREQ(get_login_name(), "Clicker") << "the click logged in";

  // A click beside the buttons after a frame with the pointer over Log in does nothing.
  set_login_name("Saved");
  wgt_password_box_set_text(login_root_window_id, LOGIN_USERNAME_BOX, "Other", 5);
  mouse_x = button.x + button.w / 2;
  mouse_y = button.y + button.h / 2;
  frame();
  ui_events::click(5, 5);
  EXPECT_STREQ(get_login_name(), "Saved");
}

TEST_F(PregameWindows, TheLoginErrorIsDrawnInRedAboveTheFields) {
  build_login_window(window_width, window_height);
  win_show(login_root_window_id);
  set_login_error("You don't exist!", 16, 1);
  recorder.clear();
  frame();
  const login_window_layout layout = get_login_window_layout();
  bool red_above = false;
  for (const text_widget_test::DrawnGlyph& g : recorder.glyphs)
    if (g.rgb[0] == 1.0f && g.rgb[1] == 0.0f && g.y0 < layout.error_y) red_above = true;
  EXPECT_TRUE(red_above);
  EXPECT_NE(recorder.text().find("Error: You don't exist!"), std::string::npos) << recorder.text();
}

// --- the rules ---

const char* RULES_XML =
    "<rules>\n"
    "  <title>The rules</title>\n"
    "  <info><short>Read them all.</short></info>\n"
    "  <rule><short>First rule.</short><long>The first rule in detail.</long></rule>\n"
    "  <RULE><short>Second rule.</short><long>The second rule in detail.</long></RULE>\n"
    "  <title>More</title>\n"
    "  <rule><short>Third rule.</short></rule>\n"
    "  <unknown><short>skipped</short></unknown>\n"
    "  <rule><short>Fourth rule.</short><long>Four.</long></rule>\n"
    "  <rule><short>Fifth rule.</short><long>Five.</long></rule>\n"
    "  <rule><long>A rule without a short text.</long></rule>\n"
    "  <info><short>Last words.</short></info>\n"
    "</rules>\n";

TEST_F(PregameWindows, RulesAreReadNumberedAndTheirLanguageFallsBackToEnglish) {
  DataFolder data;
  data.put("languages/en/rules.xml", RULES_XML);
  data.enter();
  strcpy(language, "xx");
  ASSERT_EQ(load_rules_xml(), 1);
  ASSERT_EQ(rules_entry_count(), 10);
  int kind = -1;
  const char *short_text = nullptr, *long_text = nullptr;
  ASSERT_EQ(rules_entry(3, &kind, &short_text, &long_text), 1);
  EXPECT_EQ(kind, RULE_RULE);
  EXPECT_STREQ(short_text, "Second rule.");
  EXPECT_STREQ(long_text, "The second rule in detail.");
  rules_entry(8, &kind, &short_text, &long_text);
  EXPECT_EQ(short_text, nullptr);

  build_rules_window(window_width, window_height, -1, 15);
  // Rule numbers count rules only: titles and infos are skipped.
  EXPECT_EQ(std::string(rules_display_entry(2).short_text), "1: First rule.");
  EXPECT_EQ(std::string(rules_display_entry(5).short_text), "3: Third rule.");
  EXPECT_EQ(std::string(rules_display_entry(7).short_text), "5: Fifth rule.");
  EXPECT_EQ(rules_display_entry(10).kind, -1);

  data.put("languages/en/rules.xml", "<rules/>");
  EXPECT_EQ(load_rules_xml(), 0);
  data.put("languages/en/rules.xml", "not xml");
  EXPECT_EQ(load_rules_xml(), 0);
}

TEST_F(PregameWindows, AcceptWaitsForTheCountdownAndTheEndOfTheList) {
  DataFolder data;
  std::string many = "<rules>\n";
  for (int i = 0; i < 39; ++i) many += "  <rule><short>Rule text " + std::to_string(i) + ".</short></rule>\n";
  many += "</rules>\n";
  data.put("languages/en/rules.xml", many);
  data.enter();
  ASSERT_EQ(load_rules_xml(), 1);
  const int next = win_create("Next", -1, -1, 0, 0, 100, 100, WF_BOTTOM_LAYER);
  const int id = build_rules_window(window_width, window_height, next, 15);
  win_show(id);
  EXPECT_EQ(rules_accept_countdown.load(), 30);
  mouse_x = mouse_y = 10;
  frame();
  EXPECT_FALSE(rules_end_seen()) << "39 rules do not fit";

  rules_accept_countdown = 0;  // the countdown is over, the end not seen
  press(SDLK_RETURN);
  frame();
  EXPECT_EQ(rules_accepted, 0);
  EXPECT_FALSE(rules_accept_enabled());

  for (int i = 0; i < 100 && !rules_end_seen(); ++i) {
    press(SDLK_PAGEDOWN);
    frame();
  }
  ASSERT_TRUE(rules_end_seen());
  rules_accept_countdown = 4;  // a resize keeps the countdown where it is
  win_resize(id, window_width, window_height);
  EXPECT_EQ(rules_accept_countdown.load(), 4);
  press(SDLK_RETURN);
  EXPECT_EQ(rules_accepted, 0) << "accepted during the countdown";
  rules_accept_countdown = 0;
  frame();
  EXPECT_TRUE(rules_accept_enabled());
  press(SDLK_KP_ENTER);
  EXPECT_EQ(rules_accepted, 1);
  EXPECT_EQ(rules_root_window_id, -1);
  EXPECT_TRUE(win_is_shown(next));
  EXPECT_FALSE(rules_window_never_built());
}

TEST_F(PregameWindows, TheServerMarksRulesTwoAndFive) {
  DataFolder data;
  // Infos around the rules (they are not numbered), so that rule 2 lies below the first screen.
  std::string file = "<rules>\n";
  for (int i = 0; i < 10; ++i) file += "<info><short>Information " + std::to_string(i) + ".</short></info>\n";
  file += std::string(RULES_XML).substr(strlen("<rules>\n"));
  file.resize(file.size() - strlen("</rules>\n"));
  for (int i = 0; i < 18; ++i) file += "<info><short>More information " + std::to_string(i) + ".</short></info>\n";
  file += "</rules>\n";
  data.put("languages/en/rules.xml", file);
  data.enter();
  ASSERT_EQ(load_rules_xml(), 1);
  const uint8_t truncated[] = {15, 0};
  show_rules_from_server(2, truncated, 2);  // too short for its countdown and next window
  EXPECT_EQ(rules_root_window_id, -1);

  const uint8_t request[] = {20, 0, 4, 2, 5, 77};  // 20 s, then the opening window; 77 is past the last rule
  show_rules_from_server(2, request, sizeof(request));
  ASSERT_NE(rules_root_window_id, -1);
  EXPECT_TRUE(win_is_shown(rules_root_window_id));
  EXPECT_EQ(rules_accept_countdown.load(), 40);
  frame();
  ASSERT_EQ(rules_entry_count(), 38);
  for (int i = 0; i < 38; ++i) {
    rules_display_view r = rules_display_entry(i);
    const bool marked = i == 13 || i == 17;  // rules 2 and 5
    EXPECT_EQ(r.marked, marked ? 1 : 0) << i;
    EXPECT_EQ(r.expanded, marked ? 1 : 0) << i;
  }
  EXPECT_EQ(rules_window_scroll(), rules_display_entry(13).y_offset) << "scrolled to rule 2";
  // Marked rules are red.
  bool red = false;
  for (const text_widget_test::DrawnGlyph& g : recorder.glyphs) red |= g.rgb[0] == 1.0f && g.rgb[1] == 0.0f;
  EXPECT_TRUE(red);
}

// --- the language window ---

struct langsel_case {
  const char* file;  // null: no file
  const char* error;
};

TEST_F(PregameWindows, ALanguageFileThatCannotBeUsedShowsTheErrorDisplay) {
  const langsel_case cases[] = {
      {nullptr, "Can't open file."},
      {"<OTHER/>", "Not language list."},
      {"<LANGUAGE_LIST><LANG CODE=\"en\" TEXT=\"English\" DEFAULT=\"1\"/></LANGUAGE_LIST>", "Invalid default language."},
      {"<LANGUAGE_LIST><LANG CODE=\"en\" TEXT=\"English\"/></LANGUAGE_LIST>", "Invalid default language."},
      {"<language_list><LANG CODE=\"en\" TEXT=\"English\" SAVE=\"Save\" DEFAULT=\"\"/><LANG TEXT=\"no code\"/>"
       "<SETTINGS><TEXT>bad</TEXT></SETTINGS></language_list>",
       ""},
  };
  for (const langsel_case& c : cases) {
    DataFolder data;
    if (c.file) data.put("languages/langsel.xml", c.file);
    data.put("languages/none", "");
    data.enter();
    build_langsel_window();
    frame();
    EXPECT_STREQ(langsel_error_text(), c.error) << (c.file ? c.file : "(none)");
    const bool error_display = wgt_find(langsel_window_id, LANGSEL_QUIT_BUTTON) != nullptr;
    EXPECT_EQ(error_display, c.error[0] != '\0');
    close_langsel_window();
    free_language_list();
  }
}

TEST_F(PregameWindows, ManyLanguagesGetAScrollbarAndSaveWithAnotherLanguageRestarts) {
  DataFolder data;
  std::string file = "<LANGUAGE_LIST>\n";
  for (int i = 0; i < 40; ++i)
    file += "<LANG CODE=\"l" + std::to_string(i) + "\" TEXT=\"Language " + std::to_string(i) + "\"" +
            (i == 0 ? " SAVE=\"Save\" DEFAULT=\"yes\"" : "") + ">Note " + std::to_string(i) + "</LANG>\n";
  data.put("languages/langsel.xml", file + "</LANGUAGE_LIST>\n");
  data.enter();
  strcpy(language, "l0");
  build_langsel_window();
  frame();
  ASSERT_EQ(langsel_entry_count(), 40);
  langsel_layout_view layout = langsel_layout();
  EXPECT_TRUE(layout.has_scrollbar);
  EXPECT_LT(layout.rows_shown, 40);
  ui_window* w = win_get(langsel_window_id);
  ASSERT_NE(w, nullptr);
  EXPECT_LE(w->height, static_cast<int>(0.8f * window_height) + 1);

  // A click on the second row chooses it, Save asks for a restart in that language.
  ui_events::click(w->screen_x + 20, w->screen_y + 15 + layout.row_height + layout.row_height / 2);
  EXPECT_EQ(langsel_chosen_entry(), 1);
  frame();
  ui_widget* save = wgt_find(langsel_window_id, LANGSEL_SAVE_BUTTON);
  ASSERT_NE(save, nullptr);
  ui_events::click(w->screen_x + save->x + 5, w->screen_y + save->y + 5);
  EXPECT_EQ(restart_requested, 1);
  EXPECT_EQ(quit_requested, 1);
  EXPECT_EQ(have_language, 1);
  EXPECT_EQ(langsel_window_id, -1);
}

TEST_F(PregameWindows, SaveWithTheLanguageInUseGoesToTheRules) {
  DataFolder data;
  data.put("languages/langsel.xml",
           "<LANGUAGE_LIST><LANG CODE=\"en\" TEXT=\"English\" SAVE=\"Save\" DEFAULT=\"y\"/>"
           "<LANG CODE=\"de\" TEXT=\"Deutsch\"/></LANGUAGE_LIST>");
  data.put("languages/en/rules.xml", RULES_XML);
  data.enter();
  ASSERT_EQ(load_rules_xml(), 1);
  build_opening_window(window_width, window_height);
  build_langsel_window();
  frame();
  ui_window* w = win_get(langsel_window_id);
  ui_widget* save = wgt_find(langsel_window_id, LANGSEL_SAVE_BUTTON);
  ASSERT_TRUE(w && save);
  ui_events::click(w->screen_x + save->x + 5, w->screen_y + save->y + 5);
  EXPECT_EQ(restart_requested, 0);
  EXPECT_EQ(quit_requested, 0);
  ASSERT_NE(rules_root_window_id, -1);
  EXPECT_TRUE(win_is_shown(rules_root_window_id));
  EXPECT_EQ(rules_accept_countdown.load(), 30);
  win_destroy(opening_root_window_id);
}

// --- the loading window ---

TEST_F(PregameWindows, LoadingStepsDrawTheirFramesAndStopAtAFullBar) {
  const int id = take_snapshot(window_width, window_height, 0);
  ASSERT_NE(id, -1);
  win_show(id);
  recorder.clear();
  advance_loading_progress("First step", 50);
  EXPECT_NE(recorder.text().find("First step"), std::string::npos) << recorder.text();
  EXPECT_FLOAT_EQ(loading_progress_total(), 50.0f);
  EXPECT_NE(std::string(loading_step_text()).find("First step"), std::string::npos);
  // The step was drawn at once: the bar's left half is filled, its right half is not.
  glReadBuffer(GL_BACK);
  unsigned char left[3], right[3];
  const int bar_y = window_height - 1 - (window_height * 2 / 3 + 10);
  glReadPixels(window_width / 2 - 100, bar_y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, left);
  glReadPixels(window_width / 2 + 100, bar_y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, right);
  EXPECT_GT(left[0] + left[1] + left[2], 600) << "the filled part is white";
  EXPECT_LT(std::abs(left[0] - right[0]) + std::abs(left[1] - right[1]), 600);
  EXPECT_NE(left[0], right[0]);

  const std::string long_text(300, 'x');
  advance_loading_progress(long_text.c_str(), 10);  // too long: the last text stays
  EXPECT_NE(std::string(loading_step_text()).find("First step"), std::string::npos);
  advance_loading_progress("Over the top", 45);  // 105 %
  EXPECT_FLOAT_EQ(loading_progress_total(), 100.0f);
  close_loading_window();
  EXPECT_FLOAT_EQ(loading_progress_total(), 0.0f);
  advance_loading_progress("No window", 10);
  EXPECT_FLOAT_EQ(loading_progress_total(), 0.0f);
}

}  // namespace
