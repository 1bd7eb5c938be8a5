// The real client on its "demo" profile against a test server on loopback, on a private X
// server, driven by real keys and clicks and looked at through screenshots: a copy of the built
// bundle, a user who chose the language and accepted the rules before, and the client started
// on the profile with an 800 x 600 window.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/x_session.h"

namespace orvane_test {

class DemoClientProgram : public testing::Test {
 protected:
  using clock_type = std::chrono::steady_clock;
  static constexpr int WIDTH = 800;
  static constexpr int HEIGHT = 600;

  // first_display: where the search for a free X display number starts.
  explicit DemoClientProgram(int first_display) : first_display_(first_display) {}

  void SetUp() override {
    ASSERT_TRUE(x.start(WIDTH, HEIGHT, first_display_)) << "no free X display";
    dir = make_scratch_dir("demo_client");
    ASSERT_EQ(std::system(("cp -a '" ORVANE_TEST_BUNDLE "' '" + dir + "/Orvane.app'").c_str()), 0);
    const std::string profile = dir + "/home/.local/share/Orvane/demo";
    ASSERT_EQ(std::system(("mkdir -p '" + profile + "'").c_str()), 0);
    write_file(profile + "/client_state.json", "{\"login\":{\"have_language\":true,\"rules_accepted\":true}}\n");
    ASSERT_EQ(std::system(("cp '" + dir + "/Orvane.app/Contents/Resources/data/ov.ini' '" + profile + "/'").c_str()), 0);
  }
  void TearDown() override {
    if (client > 0) {
      kill(client, SIGKILL);
      waitpid(client, nullptr, 0);
    }
  }

  void start_client(uint16_t port) {
    write_file(dir + "/Orvane.app/Contents/Resources/data/servers.lst",
               "main main 127.0.0.1 1 plain Not this one\n"
               "demo demo 127.0.0.1 " + std::to_string(port) + " plain The demo world\n");
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
      if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "HOME=", 5) != 0) env_text.push_back(*e);
    env_text.push_back("DISPLAY=" + x.display());
    env_text.push_back("HOME=" + dir + "/home");
    env_text.push_back("ORVANE_HEADLESS=1");
    env_text.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    std::vector<char*> env;
    for (std::string& s : env_text) env.push_back(s.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = dir + "/Orvane.app/Contents/MacOS/orvane";
    std::string size = "--video_mode=4";  // 800 x 600
    std::string profile = "demo";         // the server profile word comes last
    char* argv[] = {program.data(), size.data(), profile.data(), nullptr};
    ASSERT_EQ(posix_spawn(&client, program.c_str(), &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    window = std::stoul(x.xdotool("search --sync --onlyvisible --name '^Orvane$'"));
    ASSERT_NE(window, 0ul);
  }

  screenshot capture() { return x.capture(window, dir + "/shot.png"); }
  screenshot capture_when(const std::function<bool(const screenshot&)>& drawn) {
    auto deadline = clock_type::now() + std::chrono::seconds(30);
    screenshot s = capture();
    while (!drawn(s) && clock_type::now() < deadline) s = capture();
    return s;
  }
  void key(const std::string& names) { x.xdotool("key --window " + std::to_string(window) + " --delay 30 " + names); }
  void type(const std::string& text) { x.xdotool("type --window " + std::to_string(window) + " --delay 40 " + text); }
  void move_to(int px, int py) {
    x.xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(px) + " " + std::to_string(py));
  }
  void click_at(int px, int py, int button = 1) {
    move_to(px, py);
    x.xdotool("click " + std::to_string(button));
  }
  // Ends the client as the system would and tells whether it exited cleanly.
  bool stop_client() {
    kill(client, SIGTERM);
    int status = -1;
    for (int i = 0; i < 600 && waitpid(client, &status, WNOHANG) == 0; ++i) usleep(50000);
    client = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  XSession x;
  std::string dir;
  pid_t client = -1;
  unsigned long window = 0;

 private:
  int first_display_;
};

}  // namespace orvane_test
