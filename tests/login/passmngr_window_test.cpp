// The "Select Login" window in the real game window under Xvfb, driven through the window
// manager: its size with no logins, the rows in their sorted order, the highlight under the
// pointer, the "Show Passwords" label, the wheel, and the two clicks on a row (a right click
// fills the login fields, a left click logs in at once, seen by a test server on loopback).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "config/translations.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "login/passmngr.h"
#include "net/connection.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "ui/named_colours.h"
#include "ui/text_widget_fixture.h"
#include "ui/window_fixture.h"

using namespace orvane_test;
using XOR_Cipher::Cipher;

namespace {

// The same text goes into the key file and into stored_line's cipher, so the passwords in the
// login file can be decrypted only while both use this constant.
const std::string KEY_HEX = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// Builds one line of the login file: the name in clear, one blank, the encrypted password in hex,
// and the line end.
std::string stored_line(const std::string& name, const std::string& password) {
  return name + " " + Cipher::cipher_to_hex(Cipher(KEY_HEX).encrypt(password)) + "\n";
}

class SelectLogin : public text_widget_test::TextWidgetTest {
 protected:
  // The folder must be known before old files can be removed, and the key file is written before a
  // test opens the list.
  void SetUp() override {
    TextWidgetTest::SetUp();
    if (IsSkipped()) return;
    win_destroy(win);
    LogWatch start_logging_once;  // the configuration folder exists once logging started
    folder = server_config_dir();
    remove_files();
    write_file(folder + "passmngr_key", KEY_HEX + "\n");
    passmngr_enabled = 1;
  }
  // After a skipped set-up, folder is still empty, and remove_files would then unlink these names
  // in the working folder.
  void TearDown() override {
    if (!IsSkipped()) {
      passmngr_destroy();
      passmngr_enabled = 0;
      remove_files();
      login_root_window_id = -1;
    }
    TextWidgetTest::TearDown();
  }
  void remove_files() {
    for (const char* name : {"passmngr_logins", "passmngr_key"}) unlink((folder + name).c_str());
  }
  void frame() { draw_windows_frame(); }

  // The call toggles, so it opens the list only while it is hidden. The frame drawn here also
  // fills the recorder, which the first test reads without drawing again.
  ui_window* open_list() {
    passmngr_toggle_list_window();
    ui_window* w = win_get(passmngr_list_window_id());
    if (w) frame();
    return w;
  }
  // Adding 0.5 before the cast rounds to the nearest pixel: a scale of 1.25 gives 12.5, then 13.
  static int spacing_of(const ui_window* w) { return static_cast<int>(10 * w->scale + 0.5f); }
  // The screen point inside a row of the list.
  static void row_point(const ui_window* w, int row, int* x, int* y) {
    // Rows count from 0 at the top of the visible part, not from the first login. With a spacing
    // of 10 and a line height of 18, row 2 starts 10 + 2 * 28 = 66 pixels below the window's top,
    // and the point lies at 75.
    const int spacing = spacing_of(w);
    *x = w->screen_x + spacing + 4;
    *y = w->screen_y + spacing + row * (w->line_height + spacing) + w->line_height / 2;
  }
  // The rows drawn in the last frame, in drawing order, as runs of glyphs on one line; the
  // title and the check box's label are left out.
  std::vector<std::string> drawn_rows() const {
    // A change of y0 starts a new run, so texts drawn one after the other at the same height join
    // into one string.
    std::vector<std::string> runs;
    int last_y = -100000;
    for (const text_widget_test::DrawnGlyph& g : recorder.glyphs) {
      if (runs.empty() || g.y0 != last_y) runs.emplace_back();
      runs.back() += g.byte;
      last_y = g.y0;
    }
    std::vector<std::string> rows;
    for (const std::string& run : runs)
      if (run != "Select Login" && run != "Show Passwords") rows.push_back(run);
    return rows;
  }

  std::string folder;
};

}  // namespace

TEST_F(SelectLogin, WithNoLoginsItIsStillFourBoxesHigh) {
  ui_window* w = open_list();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->name, "Select Login");
  EXPECT_TRUE(win_is_shown(w->id));
  const int spacing = spacing_of(w), box = w->box_size, lh = w->line_height;
  EXPECT_EQ(w->height, 4 * box + spacing + std::max(box, lh));
  const int label_width = wgt_width(w->id, 3);
  EXPECT_EQ(w->width, 2 * box + 4 * spacing + label_width);
  EXPECT_NE(recorder.text().find("Show Passwords"), std::string::npos);
  EXPECT_TRUE(drawn_rows().empty());

  // Hiding keeps the window, so w can still be read here; closing it is what sets the id back to
  // -1.
  passmngr_toggle_list_window();
  EXPECT_FALSE(win_is_shown(w->id)) << "the icon toggles the window";
  passmngr_close_list_window();
  EXPECT_EQ(passmngr_list_window_id(), -1);
}

TEST_F(SelectLogin, RowsHighlightAndShowPasswords) {
  write_file(folder + "passmngr_logins",
             stored_line("carl", "carlpass3") + stored_line("Bob", "bobpass2") + stored_line("amy", "amypass1") +
                 stored_line("zed_the_longest", "a_long_password"));
  ui_window* w = open_list();
  ASSERT_NE(w, nullptr);
  const int narrow = w->width;

  int x, y;
  row_point(w, 1, &x, &y);
  mouse_x = x;
  mouse_y = y;
  // The frame from open_list already recorded the four rows; without clearing, they would be
  // counted twice.
  recorder.clear();
  frame();
  std::vector<std::string> rows = drawn_rows();
  ASSERT_EQ(rows.size(), 4u);
  // The order ignores case: by byte values "Bob" would come before "amy". The file lists them in
  // another order, so the sorting is the list's own.
  EXPECT_EQ(rows[0], "amy");
  EXPECT_EQ(rows[1], "Bob");
  EXPECT_EQ(rows[2], "carl");
  float highlight[3];
  named_colour_rgb("global.mousehighlight", highlight);
  // Gathers the glyphs of the whole frame in the highlight colour, so a second lit row would also
  // make the comparison fail.
  std::string lit;
  for (const text_widget_test::DrawnGlyph& g : recorder.glyphs)
    if (g.rgb[0] == highlight[0] && g.rgb[1] == highlight[1] && g.rgb[2] == highlight[2]) lit += g.byte;
  EXPECT_EQ(lit, "Bob") << "the row under the pointer";
  // Each stored password contains "pass" in lower case, while the label's "Passwords" has a
  // capital and does not match.
  EXPECT_EQ(recorder.text().find("pass"), std::string::npos) << "passwords shown before the box was ticked";

  // The label flips the box, and the window grows by the passwords' column.
  const ui_widget* label = wgt_find(w->id, 3);
  ASSERT_NE(label, nullptr);
  const int label_x = w->screen_x + label->x + 3;
  const int label_y = w->screen_y + label->y + label->height / 2;
  mouse_x = mouse_y = 0;
  ui_events::click(label_x, label_y);
  recorder.clear();
  frame();
  EXPECT_NE(recorder.text().find("bobpass2"), std::string::npos) << recorder.text();
  EXPECT_GT(w->width, narrow) << "no room was made for the passwords";
}

TEST_F(SelectLogin, TheWheelScrollsAndARightClickOnlyFills) {
  std::string file;
  // Counting from 100 keeps three digits in each name, so alphabetical and numeric order agree.
  for (int i = 0; i < 40; ++i) file += stored_line("name" + std::to_string(100 + i), "pass" + std::to_string(i) + "word");
  write_file(folder + "passmngr_logins", file);
  // Emptied first, so the values checked below can come only from the picked row.
  set_login_name("");
  set_login_password("");
  ui_window* w = open_list();
  ASSERT_NE(w, nullptr);
  const int inside_x = w->screen_x + spacing_of(w) + 4, inside_y = w->screen_y + spacing_of(w) + 4;
  EXPECT_LT(w->height, window_height) << "forty rows do not all fit";
  // Two steps down and one up leave the list one row down, with name101 on top.
  win_click_all(inside_x, inside_y, CLICK_FLAG_WHEEL_DOWN);
  win_click_all(inside_x, inside_y, CLICK_FLAG_WHEEL_DOWN);
  win_click_all(inside_x, inside_y, CLICK_FLAG_WHEEL_UP);
  recorder.clear();
  frame();
  ASSERT_FALSE(drawn_rows().empty());
  EXPECT_EQ(drawn_rows()[0], "name101");

  int x, y;
  // Row 2 below name101 is name103, written with i = 3, hence pass3word.
  row_point(w, 2, &x, &y);
  ui_events::click(x, y, SDL_BUTTON_RIGHT);
  EXPECT_STREQ(get_login_name(), "name103");
  EXPECT_STREQ(get_login_password(), "pass3word");
  EXPECT_FALSE(win_is_shown(w->id)) << "a pick hides the window";
}

TEST_F(SelectLogin, ALeftClickLogsInAtOnce) {
  write_file(folder + "passmngr_logins", stored_line("amy", "amypass1") + stored_line("Bob", "bobpass2"));
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(attach_connection_to(server));
  ui_window* w = open_list();
  ASSERT_NE(w, nullptr);
  int x, y;
  row_point(w, 1, &x, &y);
  ui_events::click(x, y);
  // The click only queues the request; no main loop runs here to send it.
  flush_send_buffer();
  const auto login = server.wait_for(140, 5000);
  ASSERT_TRUE(login.has_value()) << "no log-in request";
  // The terminating zero is part of the payload: 12 characters and the zero make 13 bytes. It is
  // appended separately because a string built from a literal stops at its zero.
  const std::string expected = std::string("Bob bobpass2") + '\0';
  EXPECT_EQ(std::string(login->payload.begin(), login->payload.end()), expected);
  EXPECT_STREQ(get_login_name(), "Bob");
  cleanup_tcp();
  server.stop();
}

TEST_F(SelectLogin, TheLoginWindowsIconsSwitchAndOpenTheManager) {
  // SetUp switched the manager on; starting from off makes the first click below switch it on.
  passmngr_enabled = 0;
  build_login_window(window_width, window_height);
  win_show(login_root_window_id);
  frame();
  const login_window_layout layout = get_login_window_layout();
  const login_layout_rect box = layout.remember_icon, icon = layout.passmngr_icon;
  ui_events::click(box.x + box.w / 2, box.y + box.h / 2);  // on the check box itself
  EXPECT_EQ(passmngr_enabled, 1);
  ui_events::click(box.x + 2, box.y + 2);  // on the icon beside the check box
  EXPECT_EQ(passmngr_enabled, 0);
  ui_events::click(icon.x + icon.w / 2, icon.y + icon.h / 2);
  // While the manager is off, the icon does not even create the list window, so the id stays -1.
  EXPECT_EQ(passmngr_list_window_id(), -1) << "the manager is off";
  ui_events::click(box.x + box.w / 2, box.y + box.h / 2);
  ui_events::click(icon.x + icon.w / 2, icon.y + icon.h / 2);
  EXPECT_GE(passmngr_list_window_id(), 0);
  EXPECT_TRUE(win_is_shown(passmngr_list_window_id()));
}
