// The real client from a first start with an empty home folder to a logged-in client, against
// the scripted test server on loopback, on a private X server, driven by real clicks and keys
// and looked at through screenshots: the language window and its Save, the rules countdown,
// scrolling to the end and accepting, the opening window with the server's greeting, the
// login window taking a typed name and password, an error answer and an accepted one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

using clock_type = std::chrono::steady_clock;

bool button_colour(int r, int g, int b) { return std::abs(r - 196) < 14 && std::abs(g - 145) < 14 && std::abs(b - 99) < 14; }
bool title_orange(int r, int g, int b) { return r > 230 && g > 120 && g < 185 && b < 40; }
bool greeting_magenta(int r, int g, int b) { return r > 190 && g > 60 && g < 130 && b > 210; }
bool error_red(int r, int g, int b) { return r > 200 && g < 60 && b < 60; }
bool evening_sky(int r, int, int b) { return b > 90 && b > r; }

// The greeting: server channel, colour code 139 (magenta), then the text.
const std::vector<uint8_t> GREETING = [] {
  std::string text = "\x03\x8bWelcome to the Orvane demo server!";
  return std::vector<uint8_t>(text.begin(), text.end());
}();

class PregameProgram : public XProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.start(800, 600, 520)) << "no free X display";
    dir = make_scratch_dir("pregame");
    ASSERT_TRUE(copy_bundle(dir + "/Orvane.app"));
  }

  void start_client(uint16_t port) {
    write_file(dir + "/Orvane.app/Contents/Resources/data/servers.lst",
               "main main 127.0.0.1 " + std::to_string(port) + " plain Test server\n");
    start_program({dir + "/Orvane.app/Contents/MacOS/orvane", "-ll=d"}, game_client_settings(dir), "^Orvane$");
  }

  std::string main_log() {
    const std::string logs = dir + "/home/.local/share/Orvane/log";
    for (const auto& name : list_dir(logs))
      if (name.rfind("main_", 0) == 0) return read_file(logs + "/" + name);
    return "";
  }

};

TEST_F(PregameProgram, FromAFirstStartToALoggedInClient) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  std::atomic<int> login_requests{0};
  server.on(10, [](test_server::Server& s, const test_server::Frame&) { s.send(0, GREETING); });
  server.on(140, [&](test_server::Server& s, const test_server::Frame&) {
    if (login_requests++ == 0) {
      const std::string refusal = "Wrong password";
      s.send(251, std::vector<uint8_t>(refusal.begin(), refusal.end()));
    } else {
      s.send(250);
    }
  });
  start_client(server.port());

  // The language window: its frame and Save button in the button colour, centred.
  screenshot s = capture_when([](const screenshot& s) { return s.count_all(button_colour) > 100; });
  int x0, y0, x1, y1;
  ASSERT_TRUE(s.bounds(button_colour, &x0, &y0, &x1, &y1)) << "no language window";
  EXPECT_NEAR((x0 + x1) / 2, 400, 10);
  EXPECT_EQ(s.count_all(title_orange), 0) << "the rules show before the language was saved";
  // On a loaded machine the first click can come before the window takes input: click again
  // while the language window is still up and the rules have not come, where the latest
  // picture puts its Save button.
  const auto rules_shown_by = [](const screenshot& s) { return s.count_all(title_orange) > 50; };
  for (int attempt = 0; attempt < 12; ++attempt) {
    click_at(x1 - 30, y1 - 24);
    s = capture_when(rules_shown_by, 5);
    if (rules_shown_by(s) || !s.bounds(button_colour, &x0, &y0, &x1, &y1) || s.count_all(button_colour) <= 100)
      break;
  }

  // The rules window with its countdown: Return is refused while it runs.
  s = capture_when(rules_shown_by);
  ASSERT_GT(s.count_all(title_orange), 50) << "no rules window after Save; the client's log:\n" << main_log();
  const auto rules_shown = clock_type::now();
  move_to(400, 200);
  // One xdotool call for the scrolling and the Return: forty of its own take seconds of the
  // countdown on a busy machine.
  std::string scroll_then_return;
  for (int i = 0; i < 40; ++i) scroll_then_return += "Next ";
  key(scroll_then_return + "Return");
  EXPECT_FALSE(server.wait_for_connections(1, 3000)) << "the rules were accepted during the countdown";
  bool connected = false;
  while (!connected && clock_type::now() - rules_shown < std::chrono::seconds(40)) {
    key("Return");
    connected = server.wait_for_connections(1, 500);
  }
  ASSERT_TRUE(connected) << "accepting the rules did not open the connection";
  EXPECT_GT(clock_type::now() - rules_shown, std::chrono::seconds(8));

  // The opening window shows the server's greeting.
  ASSERT_TRUE(server.wait_for(10, 5000)) << "no version sent";
  s = capture_when([](const screenshot& s) { return s.count_all(greeting_magenta) > 40; });
  EXPECT_GT(s.count_all(greeting_magenta), 40) << "the greeting is not shown";
  EXPECT_LT(s.count(700, 0, 100, 20, evening_sky), 1000) << "the login window came before a key";

  // A key goes on to the login window.
  key("space");
  s = capture_when([](const screenshot& s) { return s.count(0, 0, 800, 20, evening_sky) > 4000; });
  ASSERT_GT(s.count(0, 0, 800, 20, evening_sky), 4000) << "no login window";

  // Name, Tab, password, Return: the exact log-in frame; the refusal shows in red.
  move_to(700, 560);
  type("Tester");
  key("Tab");
  type("secret");
  key("Return");
  auto request = server.wait_for(140, 10000);
  ASSERT_TRUE(request);
  const std::string expected("Tester secret\0", 14);
  EXPECT_EQ(std::string(request->payload.begin(), request->payload.end()), expected);
  s = capture_when([](const screenshot& s) { return s.count_all(error_red) > 40; });
  EXPECT_GT(s.count(0, 0, 800, 300, error_red), 40) << "the refusal is not shown above the fields";

  // Logging in again is accepted: the client asks for the game date and the login window goes.
  key("Return");
  request = server.wait_for(140, 10000);
  ASSERT_TRUE(request);
  EXPECT_EQ(std::string(request->payload.begin(), request->payload.end()), expected);
  EXPECT_TRUE(server.wait_for(230, 10000)) << "the accepted log-in was not taken";
  // Right of the chat tab bar, whose blue tabs sit at the top left of the game window.
  s = capture_when([](const screenshot& s) { return s.count(300, 0, 500, 20, evening_sky) == 0; });
  EXPECT_EQ(s.count(300, 0, 500, 20, evening_sky), 0) << "the login window stayed";

  // Start-up drew its loading steps up to the full bar.
  const std::string log = main_log();
  EXPECT_NE(log.find("Initializing OpenGL extensions (5%)"), std::string::npos);
  EXPECT_NE(log.find("Preparing opening window (100%)"), std::string::npos);
  EXPECT_EQ(log.find("Loading window progress > 100%"), std::string::npos);

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
  const std::string state = read_file(dir + "/home/.local/share/Orvane/main/client_state.json");
  EXPECT_NE(state.find("\"login\":{\"have_language\":true,\"rules_accepted\":true}"), std::string::npos) << state;
}

}  // namespace
