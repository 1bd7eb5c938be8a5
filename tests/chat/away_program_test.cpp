// The real client in the demo world, on a private X server: the greeting's address shows in
// the URL list (Ctrl+F2) and a click on it starts the `browser` option's program with that
// address; while away ("#afk"), "#demo pm" brings two private messages and exactly one
// automatic answer, and the return lists the sender in the console.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <chrono>
#include <string>
#include <thread>

#include "support/demo_client.h"
#include "test_server/demo_pm.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

constexpr uint8_t PRIVATE_TEXT = 2;
// The URL list draws its current entry in pure green.
bool current_green(int r, int g, int b) { return r < 40 && g > 220 && b < 40; }

// Where the notepad and URL window opens at scale 1 (its default place and fixed size).
constexpr int URL_WINDOW_X0 = 113, URL_WINDOW_Y0 = 60, URL_WINDOW_X1 = 624, URL_WINDOW_Y1 = 470;

// The box of the pure green pixels of `now` inside the URL window that were not pure green
// `before`; false when there are fewer than 40, or when they do not begin at the window's left
// edge as the list's rows do: the health bars over you and Mira are pure green too, and they
// move while the camera settles after the log-in.
bool new_green_box(const screenshot& before, const screenshot& now, int* x0, int* y0, int* x1, int* y1) {
  if (before.w != now.w || before.h != now.h) return false;
  int n = 0;
  *x0 = now.w, *y0 = now.h, *x1 = -1, *y1 = -1;
  for (int y = URL_WINDOW_Y0; y < std::min(URL_WINDOW_Y1, now.h); ++y)
    for (int x = URL_WINDOW_X0; x < std::min(URL_WINDOW_X1, now.w); ++x) {
      const size_t at = (static_cast<size_t>(y) * now.w + x) * 4;
      const Uint8* p = &now.rgba[at];
      const Uint8* q = &before.rgba[at];
      if (!current_green(p[0], p[1], p[2]) || current_green(q[0], q[1], q[2])) continue;
      ++n;
      *x0 = std::min(*x0, x), *y0 = std::min(*y0, y), *x1 = std::max(*x1, x), *y1 = std::max(*y1, y);
    }
  return n > 40 && *x0 < URL_WINDOW_X0 + 30;
}

class AwayProgram : public DemoClientProgram {
 protected:
  AwayProgram() : DemoClientProgram(700) {}

  // A browser that writes its arguments, one a line, after their count.
  std::string make_browser_stub() {
    const std::string stub = dir + "/browser";
    write_file(stub, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + dir +
                         "/args.tmp\"\nmv \"" + dir + "/args.tmp\" \"" + dir + "/args\"\n");
    chmod(stub.c_str(), 0700);
    return stub;
  }
  std::string browser_arguments(int seconds = 20) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < give_up) {
      struct stat st {};
      if (stat((dir + "/args").c_str(), &st) == 0) return read_file(dir + "/args");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }
};

}  // namespace

TEST_F(AwayProgram, TheGreetingsAddressOpensAndAwayAnswersOnce) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::add_private_messages(world, server, nullptr);
  // Without an idle time the typing below does not end the away period.
  ASSERT_TRUE(start_and_log_in(server, "Wanderer", {"--browser=" + make_browser_stub(), "--auto_afk_time=0"}));

  move_to(400, 300);
  const screenshot before = capture();
  key("ctrl+F2");
  int x0, y0, x1, y1;
  auto listed = [&](const screenshot& s) { return new_green_box(before, s, &x0, &y0, &x1, &y1); };
  screenshot s = capture_when(listed);
  ASSERT_TRUE(listed(s)) << "the greeting's address is not listed";
  // On a loaded machine a click can come before the tab takes input: click again (more than
  // the second apart that a repeated open waits) until the browser was started.
  std::string opened;
  for (int attempt = 0; attempt < 4 && opened.empty(); ++attempt) {
    click_at((x0 + x1) / 2, (y0 + y1) / 2);
    opened = browser_arguments(5);
  }
  EXPECT_EQ(opened, std::string("1\n") + test_server::DemoWorld::NEWS_ADDRESS + "\n");
  key("ctrl+F2");

  move_to(400, 560);
  type("'#afk gone fishing'");
  key("Return");
  ASSERT_TRUE(server.wait_for(7, 10000)) << "going away sits down";
  type("'#demo pm'");
  key("Return");
  auto answer = server.wait_for(PRIVATE_TEXT, 10000);
  ASSERT_TRUE(answer) << "no automatic answer";
  EXPECT_EQ(std::string(answer->payload.begin(), answer->payload.end()),
            std::string(test_server::PM_SENDER) + " gone fishing");
  EXPECT_FALSE(server.wait_for(PRIVATE_TEXT, 3000)) << "a second answer to the same sender";

  type("'#afk'");
  key("Return");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_NE(end_program(), -1);
  const std::string log = read_file(dir + "/home/.local/share/Orvane/demo/chat_log.txt");
  EXPECT_NE(log.find("Not AFK any more"), std::string::npos) << log;
  EXPECT_NE(log.find("You have 2 new messages from the following people: "), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(" 1:            ") + test_server::PM_SENDER + "          2"), std::string::npos) << log;
}
