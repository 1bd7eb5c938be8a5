// The real client on a private X server, with a player's options file and window state: the
// options window opened with its key from the opening screen, its tabs switched by clicks on
// their tags, "Show FPS" switched off, a font found by typing in the UI font list and chosen,
// and the client quit with its key; "ov.ini" is then rewritten in place, the changed lines
// where they were and every line the client does not know kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/x_session.h"

using namespace orvane_test;

namespace {

// The options window's tags, boxes and lines; its frame is drawn a little darker.
bool gui_colour(int r, int g, int b) { return std::abs(r - 196) < 14 && std::abs(g - 145) < 14 && std::abs(b - 99) < 14; }
bool frame_colour(int r, int g, int b) {
  return gui_colour(r, g, b) || (std::abs(r - 158) < 12 && std::abs(g - 117) < 12 && std::abs(b - 80) < 12);
}

constexpr int WINDOW_HEIGHT = 440;  // at scale 1
constexpr int TAG_ROW = 30;         // two lines at the tags' zoom of 0.785

const char* const PLAYER_INI =
    "# My settings, kept by hand\n"
    "#language= \"en\"\n"
    "#use_json_user_files_v1= 1\n"
    "a line of my own without a name\n"
    "#show_fps= 1\n"
    "#write_ini_on_exit= 1\n"
    "#enable_sound= 0\n"
    "#enable_music= 0\n"
    "#autoupdate= 0\n"
    "#customupdate= 0\n"
    "#an_option_of_another_client= 7\n";

const char* const FOUND_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed-BoldItalic.ttf";

class OptionsWindowProgram : public XProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.start(800, 600, 560)) << "no free X display";
    dir = make_scratch_dir("options_program");
    ASSERT_TRUE(copy_bundle(dir + "/Orvane.app"));
    config = dir + "/home/.local/share/Orvane/main/";
    ASSERT_EQ(std::system(("mkdir -p '" + config + "'").c_str()), 0);
    write_file(config + "ov.ini", PLAYER_INI);
    // The language and the rules were settled at an earlier start; the options window was
    // left at (20, 30).
    write_file(config + "client_state.json",
               "{\"login\":{\"have_language\":true,\"rules_accepted\":true},"
               "\"opts_window\":{\"pos_x\":20,\"pos_y\":30}}\n");
    // Nobody listens on the server's port: the opening screen stays.
    write_file(dir + "/Orvane.app/Contents/Resources/data/servers.lst", "main main 127.0.0.1 9 plain Test server\n");
  }

  // The program ended by itself within 30 s: its wait status; otherwise it is asked to.
  int wait_for_exit() {
    int status = -1;
    for (int i = 0; i < 600; ++i) {
      if (waitpid(program, &status, WNOHANG) == program) {
        program = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return end_program();
  }

  // The window's left frame line: a column that is the frame colour over nearly all of the
  // window's height. Its top-left content corner, or false. A line at a window edge lands on
  // the pixel before it.
  static bool find_window(const screenshot& s, int* left, int* top) {
    for (int px = 0; px < 200; ++px) {
      int run = 0, end = -1;
      for (int py = 0; py < s.h; ++py) {
        if (s.count(px, py, 1, 1, frame_colour)) {
          if (++run >= WINDOW_HEIGHT - 20) end = py;
        } else {
          run = 0;
        }
      }
      if (end >= 0) {
        // The run ends at the content's bottom edge.
        while (end + 1 < s.h && s.count(px, end + 1, 1, 1, frame_colour)) ++end;
        *left = px + 1;
        *top = end + 1 - WINDOW_HEIGHT;
        return true;
      }
    }
    return false;
  }

  // The right frame line: the last frame-coloured pixel in the help area's row.
  static int window_right(const screenshot& s, int left, int top) {
    const int py = top + WINDOW_HEIGHT - 8;
    for (int px = s.w - 1; px > left; --px)
      if (s.count(px, py, 1, 1, frame_colour)) return px + 1;
    return left;
  }

  // The x of each tag's edges in the row just above the tag row's bottom line; wider runs
  // (the scroll arrows' box) are not edges.
  static std::vector<int> tag_edges(const screenshot& s, int left, int top, int right) {
    std::vector<int> edges;
    const int py = top + 5 + TAG_ROW - 3;
    int run_start = -1;
    for (int px = left + 3; px <= right - 3; ++px) {
      const bool on = s.count(px, py, 1, 1, gui_colour) > 0;
      if (on && run_start < 0) run_start = px;
      if (!on && run_start >= 0) {
        if (px - run_start <= 3) edges.push_back((run_start + px - 1) / 2);
        run_start = -1;
      }
    }
    return edges;
  }

  // Whether the first row's check box of the shown tab is filled.
  static bool first_box_filled(const screenshot& s, int left, int top) {
    return s.count(left + 10 + 4, top + 5 + TAG_ROW + 5 + 2 + 4, 7, 7, gui_colour) > 40;
  }

  std::string config;
};

std::vector<std::string> lines_of(const std::string& text) { return split_lines(text); }

std::string line_starting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines)
    if (l.rfind(start, 0) == 0) return l;
  return "";
}

}  // namespace

TEST_F(OptionsWindowProgram, ChangesMadeInTheWindowReachOvIniInPlace) {
  start_program({dir + "/Orvane.app/Contents/MacOS/orvane"}, game_client_settings(dir), "^Orvane$");
  int left = -1, top = -1;
  screenshot s = capture();
  // Ctrl+O on the opening screen (and, should a key have gone on to the login screen, there).
  for (int tries = 0; tries < 4 && !find_window(s, &left, &top); ++tries) {
    move_to(700, 560);
    key("ctrl+o");
    s = capture_when([&](const screenshot& shot) { return find_window(shot, &left, &top); });
  }
  ASSERT_TRUE(find_window(s, &left, &top)) << "the options window did not open";
  EXPECT_NEAR(left, 20, 2);
  EXPECT_NEAR(top, 30, 2);
  const int right = window_right(s, left, top);
  std::vector<int> edges = tag_edges(s, left, top, right);
  ASSERT_GE(edges.size(), 5u) << "tags not found";
  EXPECT_FALSE(first_box_filled(s, left, top)) << "\"Sit Lock\" is off on the first tab";

  // Every tab, one after the other: no control lies beyond the window's right or bottom edge.
  const int tag_y = top + 5 + TAG_ROW / 2;
  auto nothing_outside = [&](const std::string& what) {
    move_to(790, 595);  // no hint lines below the window
    const screenshot shot = capture();
    const int beside = shot.count(right + 3, 0, shot.w, shot.h, gui_colour);
    const int below = shot.count(0, top + WINDOW_HEIGHT + 3, right + 3, shot.h, gui_colour);
    EXPECT_EQ(beside + below, 0) << what;
  };
  const int shown_at_first = static_cast<int>(edges.size()) - 1;
  for (int i = 0; i < shown_at_first; ++i) {
    click_at((edges[i] + edges[i + 1]) / 2, tag_y);
    nothing_outside("tab " + std::to_string(i));
  }
  // The tags that do not fit come into view behind the right arrow; the last one is tab 9.
  const int arrow_x = left + 5 + (right - left - 10) - 20 - 13;
  for (int i = 0; i < 10; ++i) click_at(arrow_x, top + 5 + 13);
  edges = tag_edges(capture(), left, top, right);
  ASSERT_GE(edges.size(), 2u);
  const int last = static_cast<int>(edges.size()) - 1;
  for (int tab = 9; tab >= shown_at_first; --tab) {
    const int i = last - (9 - tab);
    ASSERT_GT(i, 0) << "tab " << tab << " not reached";
    click_at((edges[i - 1] + edges[i]) / 2, tag_y);
    nothing_outside("tab " + std::to_string(tab));
  }
  for (int i = 0; i < 10; ++i) click_at(left + 5 + 13, top + 5 + 13);  // back to the first tags
  edges = tag_edges(capture(), left, top, right);
  ASSERT_GE(edges.size(), 5u);

  // The second tag, "HUD": its first row is "Show FPS", which the file has on.
  click_at((edges[1] + edges[2]) / 2, tag_y);
  s = capture_when([&](const screenshot& shot) { return first_box_filled(shot, left, top); });
  ASSERT_TRUE(first_box_filled(s, left, top)) << "the HUD tab did not show";
  click_at(left + 10 + 7, top + 5 + TAG_ROW + 5 + 2 + 7);
  s = capture_when([&](const screenshot& shot) { return !first_box_filled(shot, left, top); });
  EXPECT_FALSE(first_box_filled(s, left, top)) << "\"Show FPS\" stayed on";

  // The fourth tag, "Font": typing in the UI font list (its fifth row) scrolls to the first
  // font whose name holds the text, and a click on the first item shown chooses it.
  struct stat font_file;
  const bool font_present = stat(FOUND_FONT_FILE, &font_file) == 0;
  edges = tag_edges(capture(), left, top, right);
  ASSERT_GE(edges.size(), 5u);
  click_at((edges[3] + edges[4]) / 2, tag_y);
  const int content_width = right - left - 10 - 20;  // less the margins and the scrollbar
  const int list_x = left + 5 + content_width - 5 - 60;
  const int list_y = top + 5 + TAG_ROW + 106 + 10;
  if (font_present) {
    move_to(list_x, list_y);
    type("'condensed bold italic'");
    click_at(list_x, list_y);
  }

  // Alt+X quits; the options go to "ov.ini" on the way out.
  move_to(780, 580);
  key("alt+x");
  const int status = wait_for_exit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");

  const std::vector<std::string> before = lines_of(PLAYER_INI);
  const std::vector<std::string> after = lines_of(read_file(config + "ov.ini"));
  ASSERT_GE(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == "#show_fps= 1")
      EXPECT_EQ(after[i], "#show_fps= 0") << "line " << i + 1;
    else
      EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
  }
  if (font_present) {
    EXPECT_NE(line_starting(after, "#ui_font= ").find("(DejaVuSerifCondensed-BoldItalic.ttf)"), std::string::npos)
        << line_starting(after, "#ui_font= ");
  }
}
