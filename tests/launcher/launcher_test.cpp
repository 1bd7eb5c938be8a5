// The launcher program itself, run from a bundle of its own beside a stand-in game client,
// on a private X server, driven by real clicks and keys (xdotool) and looked at through
// screenshots of its window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launcher/launcher_layout.h"
#include "launcher/launcher_test_support.h"
#include "support/test_support.h"
#include "support/x_session.h"

using namespace launcher_test;

namespace {

using orvane_test::screenshot;

bool ink(int r, int g, int b) { return r < 110 && g < 110 && b < 110; }
// The window's light ground and the buttons' faces: a window not painted yet is black, which
// would pass for ink everywhere.
bool ground(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }
bool accent(int r, int, int b) { return b > 170 && r < 90; }
bool error_red(int r, int g, int b) { return r > 150 && g < 90 && b < 90; }
bool success_green(int r, int g, int b) { return g > 90 && r < 70 && b < 90; }

launcher_rect check_label(launcher_control c) {
  launcher_rect row = launcher_control_rect(c);
  return {launcher_check_label_x, row.y, row.x + row.w - launcher_check_label_x, row.h};
}

class Launcher : public orvane_test::XProgramTest {
 protected:
  void SetUp() override {
    dir = orvane_test::make_scratch_dir("launcher");
    apps = dir + "/apps";
    records = dir + "/records";
    std::filesystem::create_directories(apps + "/Orvane_Launcher.app/Contents/MacOS");
    std::filesystem::create_directories(records);
    // A copy, not a link: the launcher finds the client beside its own file's real place.
    std::filesystem::copy_file(orvane_test::launcher_program(), apps + "/Orvane_Launcher.app/Contents/MacOS/Orvane_Launcher");
    // A private X server, so that no other test's window or pointer gets in the way of our
    // clicks.
    ASSERT_TRUE(x.start(800, 600, 400)) << "no free X display";
  }

  void install_client() {
    std::filesystem::create_directories(apps + "/Orvane.app/Contents/MacOS");
    write_stand_in_client(client_path(), records);
  }
  std::string client_path() const { return apps + "/Orvane.app/Contents/MacOS/orvane"; }

  // Returns once the window is painted: a click or key that comes earlier, on a busy machine,
  // can reach the window before its event loop runs and be lost.
  void start_launcher() {
    start_program({apps + "/Orvane_Launcher.app/Contents/MacOS/Orvane_Launcher"}, {}, "^Orvane Launcher$");
    capture_when([](const screenshot& s) { return s.count_all(ground) >= s.w * s.h / 2; });
  }

  std::string xdotool(const std::string& args) { return x.xdotool(args); }

  void click(launcher_control c) {
    launcher_rect r = launcher_control_rect(c);
    xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(r.x + r.w / 2) + " " +
            std::to_string(r.y + r.h / 2) + " click 1");
  }

  void keys(const std::string& names) {
    xdotool("windowfocus --sync " + std::to_string(window) + " key --delay 20 " + names);
  }

  std::vector<client_record> wait_for_clients(size_t count) {
    EXPECT_TRUE(wait_for_files(records, [&] { return read_client_records(records).size() >= count; }))
        << "the client was not started " << count << " time(s)";
    return read_client_records(records);
  }

  // Looks without collecting, so that the exit status stays for launcher_exit.
  bool launcher_running() { return !wait_for_end(program, 0); }

  // The launcher ends by itself with status 0 (a sanitizer's report would make it 1).
  void expect_launcher_exits_cleanly() {
    int status = wait_for_exit(program);
    if (status != -1) program = -1;
    EXPECT_EQ(status, 0) << "the launcher said:\n" << orvane_test::read_file(dir + "/err.txt");
  }

  // The window is drawn a moment after it shows or after an input; reads it back until
  // `drawn` holds, and gives the last read.
  screenshot capture_when(const std::function<bool(const screenshot&)>& drawn) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    screenshot s = capture();
    while (!drawn(s) && std::chrono::steady_clock::now() < deadline && launcher_running()) s = capture();
    return s;
  }

  std::string apps, records;
};

struct start_case {
  launcher_control button;
  bool highresolution;
  std::vector<std::string> arguments;
};
std::string start_case_name(const testing::TestParamInfo<start_case>& info) {
  return info.param.arguments.back() + (info.param.highresolution ? "_HighResolution" : "_Magnified");
}

class LauncherStart : public Launcher, public testing::WithParamInterface<start_case> {};

TEST_P(LauncherStart, ButtonStartsTheClientWithItsArgumentsAndQuits) {
  install_client();
  start_launcher();
  if (GetParam().highresolution) click(control_highresolution);
  click(GetParam().button);
  std::vector<client_record> started = wait_for_clients(1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].arguments, GetParam().arguments);
  expect_launcher_exits_cleanly();
  EXPECT_EQ(read_client_records(records).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryButtonInBothDisplayModes, LauncherStart,
    testing::Values(start_case{control_mainserver, false, {"-AppleMagnifiedMode", "YES", "main"}},
                    start_case{control_mainserver, true, {"-AppleMagnifiedMode", "NO", "main"}},
                    start_case{control_pkserver, false, {"-AppleMagnifiedMode", "YES", "pk"}},
                    start_case{control_pkserver, true, {"-AppleMagnifiedMode", "NO", "pk"}},
                    start_case{control_testserver, false, {"-AppleMagnifiedMode", "YES", "test"}},
                    start_case{control_testserver, true, {"-AppleMagnifiedMode", "NO", "test"}}),
    start_case_name);

TEST_F(Launcher, KeepOpenStartsASecondClientAndClosingTheWindowQuits) {
  install_client();
  start_launcher();
  click(control_keepopen);
  click(control_testserver);
  ASSERT_EQ(wait_for_clients(1).size(), 1u);
  click(control_mainserver);
  std::vector<client_record> started = wait_for_clients(2);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].arguments.back() + " " + started[1].arguments.back(), "test main");
  EXPECT_TRUE(launcher_running());
  EXPECT_EQ(xdotool("search --onlyvisible --name '^Orvane Launcher$'"), std::to_string(window) + "\n");
  screenshot s = capture_when([](const screenshot& s) { return s.count(launcher_status_rect, success_green) > 20; });
  EXPECT_GT(s.count(launcher_status_rect, success_green), 20) << "the start is not shown";

  ASSERT_TRUE(ask_window_to_close(x.display(), window));
  expect_launcher_exits_cleanly();
}

TEST_F(Launcher, KeyboardAloneDrivesEveryControl) {
  install_client();
  start_launcher();
  // From the main server button: back to keep-open and tick it, on to high resolution and
  // tick it, then on past the main server to the PK server.
  keys("shift+Tab shift+Tab space Tab space Tab Tab Return");
  ASSERT_EQ(wait_for_clients(1).size(), 1u);
  keys("Tab space");
  std::vector<client_record> started = wait_for_clients(2);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].arguments, (std::vector<std::string>{"-AppleMagnifiedMode", "NO", "pk"}));
  EXPECT_EQ(started[1].arguments, (std::vector<std::string>{"-AppleMagnifiedMode", "NO", "test"}));
  keys("ctrl+q");
  expect_launcher_exits_cleanly();
}

TEST_F(Launcher, MissingClientIsShownAndTheLauncherStaysOpen) {
  start_launcher();
  click(control_mainserver);
  std::string expected = "Orvane_Launcher: The game could not be started: \"" + client_path() +
                         "\" cannot be run: No such file or directory.\n";
  EXPECT_TRUE(wait_for_files(dir, [&] { return orvane_test::read_file(dir + "/err.txt") == expected; }))
      << orvane_test::read_file(dir + "/err.txt");
  screenshot s = capture_when([](const screenshot& s) { return s.count(launcher_status_rect, error_red) > 50; });
  EXPECT_GT(s.count(launcher_status_rect, error_red), 50) << "the error is not in the window";
  EXPECT_TRUE(launcher_running());

  // Once the client is there, the same launcher starts it and then quits as usual.
  install_client();
  click(control_pkserver);
  std::vector<client_record> started = wait_for_clients(1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].arguments, (std::vector<std::string>{"-AppleMagnifiedMode", "YES", "pk"}));
  expect_launcher_exits_cleanly();
}

TEST_F(Launcher, ScreenshotShowsTheWindowWithItsLabels) {
  start_launcher();
  auto labelled = [](const screenshot& s) {
    if (s.count_all(ground) < s.w * s.h / 2) return false;
    for (launcher_rect r : {launcher_heading_rect, launcher_subtitle_rect, check_label(control_keepopen),
                            check_label(control_highresolution), launcher_control_rect(control_mainserver),
                            launcher_control_rect(control_pkserver), launcher_control_rect(control_testserver)})
      if (s.count(r, ink) < 30) return false;
    return true;
  };
  screenshot s = capture_when(labelled);
  ASSERT_EQ(s.w, launcher_window_width);
  ASSERT_EQ(s.h, launcher_window_height);
  EXPECT_TRUE(labelled(s)) << "a label is missing";
  EXPECT_EQ(s.count(launcher_status_rect, ink), 0) << "nothing was started, nothing to say";
  EXPECT_EQ(s.count(launcher_check_box(control_keepopen), accent), 0);
  EXPECT_EQ(s.count(launcher_check_box(control_highresolution), accent), 0);

  click(control_highresolution);
  auto ticked = [](const screenshot& s) { return s.count(launcher_check_box(control_highresolution), accent) > 100; };
  s = capture_when(ticked);
  EXPECT_TRUE(ticked(s)) << "the ticked box is not drawn";
  EXPECT_EQ(s.count(launcher_check_box(control_keepopen), accent), 0);
  EXPECT_TRUE(labelled(s));

  ASSERT_TRUE(ask_window_to_close(x.display(), window));
  expect_launcher_exits_cleanly();
}

}  // namespace
