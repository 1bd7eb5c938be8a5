// The real client in the demo world on a private X server, with the sample invasion lists in
// the player's folder: the moderator line at log-in lets "#iwin" open the Invasion window in
// safe mode, titled "Invasion - Safe Mode", over the list "Wolves round the square" and its
// three commands, the selected rows in the blue gradient and the session total under the
// commands; hovering a row shows its help line under the window. Switched to live mode from the
// title menu, the title says "Invasion - Live"; the list's first command then asks "Add Map"
// and is not sent, and once "Yes" has confirmed the map, launched again, it is: three wolves
// come to stand near you.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_invasion.h"
#include "test_server/demo_world.h"
#include "test_server/demo_world_protocol.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

using test_server::DemoInvasion;

struct Region {
  int x, y, w, h;
};

// The window opens at its default place at the demo's window scale of 1: the title bar over
// y 138 to 155, the two panels' rows from y 158, 16 pixels apart. The title's text is drawn
// on a box of the window's border colour as wide as the text, a row of which crosses y 144.
constexpr int TITLE_ROW = 144;
constexpr int ROW_TOP = 158, ROW_HEIGHT = 16;
constexpr Region LIST_ROW{8, ROW_TOP, 180, ROW_HEIGHT};
Region command_row(int row) { return {212, ROW_TOP + row * ROW_HEIGHT, 360, ROW_HEIGHT}; }
constexpr Region TOTAL{300, 300, 200, 16};
constexpr Region HELP_LINE{0, 398, 700, 14};
// The title menu's line "Enable Safe Mode", its eighth.
constexpr int SAFE_MODE_LINE_X = 180, SAFE_MODE_LINE_Y = 267;
// The "Add Map" prompt, centred under the window, and its "Yes" button.
constexpr Region PROMPT_TEXT{155, 416, 490, 18};
constexpr int YES_X = 370, YES_Y = 460;
// The scene above the window's title bar, where the wolves' names stand.
constexpr Region ABOVE_WINDOW{0, 20, 736, 115};

constexpr const char* FIRST_COMMAND = "#invasion 200 192 1 wolf 3";

// The selected row's gradient, dark grey to (0.33, 0.42, 0.7).
bool selected_blue(int r, int g, int b) { return b > r + 25 && b > g + 15 && b > 40; }
bool white(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }
// The session total's (0.5, 0.5, 1).
bool total_blue(int r, int g, int b) { return b > 200 && r > 90 && r < 170 && g > 90 && g < 170; }
// A creature's name over it.
bool creature_yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 60; }
bool border_tan(int r, int g, int b) { return std::abs(r - 196) < 7 && std::abs(g - 145) < 7 && std::abs(b - 99) < 7; }
// The paving of the square in the scene.
bool paving(int r, int g, int b) { return r > 150 && r >= g && g >= b && r - b < 70; }

class InvasionProgram : public DemoClientProgram {
 protected:
  InvasionProgram() : DemoClientProgram(740) {}

  // The sample lists go to the player's own folder, as the run script puts them there.
  void SetUp() override {
    DemoClientProgram::SetUp();
    if (HasFatalFailure()) return;
    const std::string lists = dir + "/home/.local/share/Orvane/invasion_lists";
    ASSERT_EQ(std::system(("mkdir -p '" + lists + "' && cp '" + dir +
                           "/Orvane.app/Contents/Resources/data/invasion_lists/'* '" + lists + "/'")
                              .c_str()),
              0);
  }

  std::string chat_log() const { return read_file(dir + "/home/.local/share/Orvane/demo/chat_log.txt"); }

  // How many typed lines the server got with exactly this text.
  int lines_sent(const std::string& text) const {
    int n = 0;
    for (const test_server::Frame& f : server.received())
      n += f.type == test_server::protocol::RAW_TEXT && std::string(f.payload.begin(), f.payload.end()) == text;
    return n;
  }

  // The title's text width.
  static int title_width(const screenshot& s) { return s.count(0, TITLE_ROW, WIDTH, 1, border_tan); }
  // True when the title is about this many characters of the title font (9 pixels each).
  static bool title_of(const screenshot& s, int characters) {
    return std::abs(title_width(s) - 9 * characters) <= characters / 2 + 1;
  }

  // Where the help line under the window ends; -1 without one.
  static int help_line_end(const screenshot& s) {
    int x0 = 0, y0 = 0, x1 = -1, y1 = 0;
    if (s.count(HELP_LINE, white) < 100 || !s.bounds(HELP_LINE.x, HELP_LINE.y, HELP_LINE.w, HELP_LINE.h, white, &x0, &y0, &x1, &y1))
      return -1;
    return x1;
  }

  // Starts the demo world with its invasions, logs in, waits until the client took the moderator line (it enables the invasion
  // commands before the line reaches the chat log) and draws the scene, then types "#iwin"
  // and waits for the window, titled "Invasion - Safe Mode" (twenty characters). Typed while
  // the map still loads, the line would be lost; typed before the moderator line, it would go
  // to the server.
  screenshot open_window() {
    if (!server.start()) {
      ADD_FAILURE() << "no server";
      return {};
    }
    world = std::make_unique<test_server::DemoWorld>(server);
    invasion = std::make_unique<DemoInvasion>(*world, server);
    if (!start_and_log_in(server, "Moderator")) return capture();
    EXPECT_TRUE(wait_until([&] { return chat_log().find(DemoInvasion::GREETING) != std::string::npos; }, 60))
        << "no moderator line in the chat log";
    move_to(WIDTH / 2, HEIGHT / 2);
    const Region view{0, 160, 736, 380};
    screenshot s = capture_when([&](const screenshot& s) { return s.count(view, paving) > view.w * view.h / 8; }, 60);
    EXPECT_GT(s.count(view, paving), view.w * view.h / 8) << "no scene; see " << dir;
    type("'#iwin'");
    key("Return");
    s = capture_when([](const screenshot& s) { return s.count(LIST_ROW, selected_blue) > 1000 && title_of(s, 20); }, 60);
    EXPECT_TRUE(title_of(s, 20)) << "a title " << title_width(s) << " pixels wide; see " << dir;
    EXPECT_EQ(lines_sent("#iwin"), 0) << "\"#iwin\" went to the server";
    return s;
  }

  // Destroyed in turn from the last: the invasions, the world, the server.
  test_server::Server server{test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr}};
  std::unique_ptr<test_server::DemoWorld> world;
  std::unique_ptr<DemoInvasion> invasion;

  // Points at a command row and waits for its help line under the window, so that the click that
  // follows lands on the row the window knows is hovered.
  screenshot hover_command(int px, int py) {
    move_to(px, py);
    return capture_when([](const screenshot& s) { return help_line_end(s) > 500; });
  }

  // A double click on a command row, until done() holds or three tries went by: a busy
  // machine's slow frame may part the two clicks by more than a double click's time.
  bool double_click_command(int row, const std::function<bool()>& done) {
    const Region r = command_row(row);
    for (int tries = 0; tries < 3; ++tries) {
      hover_command(r.x + 80, r.y + r.h / 2);
      x.xdotool("click --repeat 2 --delay 80 1");
      if (wait_until(done, 20)) return true;
    }
    return false;
  }
};

TEST_F(InvasionProgram, IwinOpensTheSafeModeWindowOverTheSampleList) {
  screenshot s = open_window();
  ASSERT_FALSE(HasFailure()) << "see " << dir;

  // The first list and its first command selected; the other two commands in white.
  EXPECT_GT(s.count(LIST_ROW, selected_blue), 1000) << "the first list is not selected";
  EXPECT_GT(s.count(LIST_ROW, white), 150) << "no list name";
  EXPECT_GT(s.count(command_row(0), selected_blue), 2000) << "the first command is not selected";
  for (int row : {1, 2}) {
    EXPECT_LT(s.count(command_row(row), selected_blue), 100) << "row " << row;
    EXPECT_GT(s.count(command_row(row), white), 200) << "no command in row " << row;
  }
  EXPECT_LT(s.count(command_row(3), white), 20) << "the list has three commands";
  EXPECT_GT(s.count(TOTAL, total_blue), 100) << "no session total";

  // Each panel's help line under the window: "Double-click to execute command, ..." over the
  // commands runs much further than "Click to load command list." over the lists.
  const Region second = command_row(1);
  move_to(second.x + 80, second.y + second.h / 2);
  s = capture_when([](const screenshot& s) { return help_line_end(s) > 500; });
  EXPECT_GT(help_line_end(s), 500) << "no help line over the commands; see " << dir;
  move_to(LIST_ROW.x + 60, LIST_ROW.y + LIST_ROW.h / 2);
  s = capture_when([](const screenshot& s) { return help_line_end(s) > 150 && help_line_end(s) < 350; });
  EXPECT_GT(help_line_end(s), 150) << "no help line over the lists; see " << dir;
  EXPECT_LT(help_line_end(s), 350);

  // A click selects the second command: the gradient moves down a row.
  hover_command(second.x + 80, second.y + second.h / 2);
  x.xdotool("click 1");
  s = capture_when([&](const screenshot& s) { return s.count(second, selected_blue) > 2000; });
  EXPECT_GT(s.count(second, selected_blue), 2000) << "the second command is not selected; see " << dir;
  EXPECT_LT(s.count(command_row(0), selected_blue), 100);
  EXPECT_EQ(lines_sent("#invasion 184 200 1 wolf 2"), 0) << "a single click sent the command";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

TEST_F(InvasionProgram, ALiveLaunchAsksForTheMapAndThenBringsTheWolves) {
  screenshot s = open_window();
  ASSERT_FALSE(HasFailure()) << "see " << dir;
  EXPECT_LT(s.count(ABOVE_WINDOW, creature_yellow), 20) << "creatures before the invasion";

  // The title menu's "Enable Safe Mode" switches safe mode off: "Invasion - Live".
  x.xdotool("mousemove --window " + std::to_string(window) + " 100 147 click 3");
  const Region safe_mode_line{SAFE_MODE_LINE_X - 55, SAFE_MODE_LINE_Y - 7, 150, 14};
  s = capture_when([&](const screenshot& s) { return s.count(safe_mode_line, white) > 150; });
  ASSERT_GT(s.count(safe_mode_line, white), 150) << "no title menu; see " << dir;
  click_at(SAFE_MODE_LINE_X, SAFE_MODE_LINE_Y);
  s = capture_when([](const screenshot& s) { return title_of(s, 15); });
  EXPECT_TRUE(title_of(s, 15)) << "a title " << title_width(s) << " pixels wide; see " << dir;

  // The first command for map 1 asks first and is not sent.
  ASSERT_TRUE(double_click_command(0, [&] { return capture().count(PROMPT_TEXT, white) > 300; }))
      << "no \"Add Map\" prompt; see " << dir;
  EXPECT_EQ(lines_sent(FIRST_COMMAND), 0) << "the command went out before the map was confirmed";

  // "Yes" confirms the map; the command runs on the next double click.
  click_at(YES_X, YES_Y);
  s = capture_when([](const screenshot& s) { return s.count(PROMPT_TEXT, white) < 50; });
  ASSERT_LT(s.count(PROMPT_TEXT, white), 50) << "\"Yes\" left the prompt open; see " << dir;
  ASSERT_TRUE(double_click_command(0, [&] { return lines_sent(FIRST_COMMAND) > 0; }))
      << "the command never reached the server";
  EXPECT_EQ(lines_sent(FIRST_COMMAND), 1);

  // Three wolves stand up and to the right of you, their names over them.
  s = capture_when([](const screenshot& s) { return s.count(ABOVE_WINDOW, creature_yellow) > 150; });
  std::system(("cp '" + dir + "/shot.png' '" + test_home() + "/invasion_wolves.png'").c_str());
  EXPECT_GT(s.count(ABOVE_WINDOW, creature_yellow), 150) << "no wolves; see " << test_home() << "/invasion_wolves.png";
  EXPECT_TRUE(wait_until([&] { return chat_log().find("Invasion: 3 wolf at 200,192") != std::string::npos; }, 30));

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
