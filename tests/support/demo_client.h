// The real client on its "demo" profile, against a test server on loopback, on a private X
// server: a copy of the built bundle, a user who chose the language and accepted the rules
// before, and the client started on the profile with an 800 x 600 window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/test_server.h"

namespace orvane_test {

// The login window's evening sky along the top edge.
inline bool login_sky(int r, int, int b) { return b > 90 && b > r; }

class DemoClientProgram : public XProgramTest {
 protected:
  static constexpr int WIDTH = 800;
  static constexpr int HEIGHT = 600;

  // first_display: where the search for a free X display number starts. With
  // shared_framebuffer (the default) the screen is read from Xvfb's file without the X server
  // (XSession::screen_bytes, and capture): quick enough on a busy machine to catch pictures
  // that last a second. The pointer's picture is kept off that screen.
  explicit DemoClientProgram(int first_display, bool shared_framebuffer = true)
      : first_display_(first_display), shared_framebuffer_(shared_framebuffer) {}

  void SetUp() override {
    ASSERT_TRUE(x.start(WIDTH, HEIGHT, first_display_, shared_framebuffer_)) << "no free X display";
    dir = make_scratch_dir("demo_client");
    ASSERT_TRUE(copy_bundle(dir + "/Orvane.app"));
    const std::string profile = dir + "/home/.local/share/Orvane/demo";
    ASSERT_EQ(std::system(("mkdir -p '" + profile + "'").c_str()), 0);
    write_file(profile + "/client_state.json", "{\"login\":{\"have_language\":true,\"rules_accepted\":true}}\n");
    ASSERT_EQ(std::system(("cp '" + dir + "/Orvane.app/Contents/Resources/data/ov.ini' '" + profile + "/'").c_str()), 0);
  }

  // Goes from the opening window to the game as a player does: a key, then the name and the
  // password typed into the login window and Return; true once the server has the log-in
  // and the client shows the game.
  bool log_in(test_server::Server& server, const std::string& name) {
    // A second log-in of a test (after a restart) finds the first connection counted: its
    // wait is the opening request's, as long as a first start's.
    if (!server.wait_for_connections(1, scaled(30000)) || !server.wait_for(10, scaled(30000))) return false;
    key("space");
    capture_when([](const screenshot& s) { return s.count(0, 0, WIDTH, 20, login_sky) > 4000; });
    move_to(700, 560);
    type(name);
    key("Tab");
    type("secret");
    key("Return");
    if (!server.wait_for(140, scaled(20000))) return false;
    // The server has the log-in before the client has left the login window: a key typed
    // in between goes to the login window and is lost (a "#" before "demo" would leave a
    // plain chat line). The game's view has no login sky along its top.
    capture_when([](const screenshot& s) { return s.count(0, 0, WIDTH, 20, login_sky) < 1000; });
    return true;
  }

  // options: further command-line options ("--name=value") before the server profile word.
  // The demo options' shadows stay off unless the options name "--shadows_on": they cost every
  // frame of the software renderer dearly, and a slow frame switches them off half way. The
  // demo's path finding for far clicks stays off unless they name "--always_pathfinding", so
  // that a click sends the clicked cell itself. The status indicators and the demo's user
  // menus stay off unless the options name "--show_indicators" or "--enable_user_menus": their
  // small windows would otherwise stand in the pictures of every other test.
  void start_client(uint16_t port, const std::vector<std::string>& options = {}) {
    write_file(dir + "/Orvane.app/Contents/Resources/data/servers.lst",
               "main main 127.0.0.1 1 plain Not this one\n"
               "demo demo 127.0.0.1 " + std::to_string(port) + " plain The demo world\n");
    // 800 x 600; the server profile word comes last.
    std::vector<std::string> args = {dir + "/Orvane.app/Contents/MacOS/orvane", "--video_mode=4"};
    for (const char* off : {"--shadows_on=", "--always_pathfinding=", "--show_indicators=", "--enable_user_menus="}) {
      bool named = false;
      for (const std::string& option : options) named = named || option.rfind(off, 0) == 0;
      if (!named) args.push_back(std::string(off) + "0");
    }
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("demo");
    start_program(args, game_client_settings(dir), "^Orvane$");
  }

  // Polls done every 100 ms for up to seconds (scaled to the build); false when it never came
  // true.
  static bool wait_until(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(scaled(seconds));
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  // The logs of the client's current run, every thread's.
  std::string client_log() const {
    const std::string folder = dir + "/home/.local/share/Orvane/log";
    std::string text;
    for (const std::string& name : list_dir(folder)) text += read_file(folder + "/" + name);
    return text;
  }

  // Starts the client on the server (with the options of start_client) and logs in as log_in
  // does. False (with the reason added to the test's failures) when no log-in arrives.
  bool start_and_log_in(test_server::Server& server, const std::string& name,
                        const std::vector<std::string>& options = {}) {
    start_client(server.port(), options);
    if (HasFatalFailure()) return false;
    if (!log_in(server, name)) {
      ADD_FAILURE() << "no log-in";
      return false;
    }
    return true;
  }

 private:
  int first_display_;
  bool shared_framebuffer_;
};

}  // namespace orvane_test
