// The password manager in the real client against the demo world, on a private X server,
// driven by real clicks and keys: the player ticks "remember details", logs in and quits; the
// logins file then holds the name and the enciphered password, both files are owner-only and
// the log holds no secret. At the next start the password is filled in, and the saved logins
// are listed by the key icon: a right click on a row fills the fields, a left click logs in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The key icon and the remember-details box of the demo pictures, in their gold.
bool icon_gold(int r, int g, int b) { return std::abs(r - 200) < 25 && std::abs(g - 170) < 25 && std::abs(b - 90) < 30; }
bool check_box(int r, int g, int b) { return std::abs(r - 196) < 12 && std::abs(g - 145) < 12 && std::abs(b - 99) < 12; }
bool row_white(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }

unsigned mode_of(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

class PasswordManagerProgram : public DemoClientProgram {
 protected:
  PasswordManagerProgram() : DemoClientProgram(600) {}

  std::string profile() const { return dir + "/home/.local/share/Orvane/demo/"; }

  // Waits for the login window after the opening window; the screen then.
  screenshot reach_login_window(test_server::Server& server, int connections) {
    EXPECT_TRUE(server.wait_for_connections(connections, 30000)) << "no connection";
    EXPECT_TRUE(server.wait_for(10, 10000)) << "no version sent";
    key("space");
    move_to(700, 560);
    return capture_when([](const screenshot& s) {
      return s.count(0, 0, WIDTH, 20, login_sky) > 4000 && s.count_all(icon_gold) > 40;
    });
  }

  // The centres of the key icon and of the remember-details check box, which sits below it
  // in the widgets' colour.
  void find_icons(const screenshot& s, int* key_x, int* key_y, int* box_x, int* box_y) {
    int x0, y0, x1, y1;
    ASSERT_TRUE(s.bounds(icon_gold, &x0, &y0, &x1, &y1)) << "no key icon on the login window";
    *key_x = (x0 + x1) / 2;
    *key_y = (y0 + y1) / 2;
    int bx0, by0, bx1, by1;
    ASSERT_TRUE(s.bounds(x0 - 4, y1 + 4, x1 - x0 + 8, 80, check_box, &bx0, &by0, &bx1, &by1)) << "no check box";
    *box_x = (bx0 + bx1) / 2;
    *box_y = (by0 + by1) / 2;
  }

  std::string log_text() {
    std::string all;
    const std::string logs = dir + "/home/.local/share/Orvane/log";
    for (const auto& name : list_dir(logs)) all += read_file(logs + "/" + name);
    return all;
  }

  // Opens the list by the key icon and finds its first row: the topmost pixels below the icon
  // (the icon's tip shows above it) that turned white in the right half of the screen. False
  // when no list came.
  bool open_list_and_find_row(int key_x, int key_y, int* row_x, int* row_y) {
    move_to(10, 590);
    const screenshot before = capture();
    click_at(key_x, key_y);
    move_to(10, 590);
    const auto new_white = [&](const screenshot& now, int* x_out, int* y_out) {
      for (int y = key_y + 10; y < now.h && y < before.h; ++y)
        for (int x = now.w / 2; x < now.w && x < before.w; ++x) {
          const size_t i = (static_cast<size_t>(y) * now.w + x) * 4;
          if (row_white(now.rgba[i], now.rgba[i + 1], now.rgba[i + 2]) &&
              !row_white(before.rgba[i], before.rgba[i + 1], before.rgba[i + 2])) {
            *x_out = x;
            *y_out = y;
            return true;
          }
        }
      return false;
    };
    int x = 0, y = 0;
    const screenshot after = capture_when([&](const screenshot& now) { return new_white(now, &x, &y); }, 10);
    if (!new_white(after, &x, &y)) return false;
    *row_x = x + 2;
    *row_y = y + 4;
    return true;
  }

  // Starts the client again, types another name and password over the filled-in ones and
  // opens the list; the point of its first row.
  void restart_typing_others_and_list(test_server::Server& server, int connections, int* row_x, int* row_y) {
    start_client(server.port());
    ASSERT_FALSE(HasFatalFailure());
    const screenshot s = reach_login_window(server, connections);
    int key_x = 0, key_y = 0, box_x = 0, box_y = 0;
    find_icons(s, &key_x, &key_y, &box_x, &box_y);
    ASSERT_FALSE(HasFatalFailure());
    move_to(700, 560);
    type("Other");
    key("Tab");
    type("wrongpw1");
    ASSERT_TRUE(open_list_and_find_row(key_x, key_y, row_x, row_y)) << "no list window";
  }

  static std::string payload_of(const test_server::Frame& f) { return std::string(f.payload.begin(), f.payload.end()); }
};

TEST_F(PasswordManagerProgram, RemembersALoginAndListsIt) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  SCOPED_TRACE("client folder " + dir);

  // First start: tick "remember details", log in, quit.
  start_client(server.port());
  screenshot s = reach_login_window(server, 1);
  int key_x = 0, key_y = 0, box_x = 0, box_y = 0;
  find_icons(s, &key_x, &key_y, &box_x, &box_y);
  ASSERT_FALSE(HasFatalFailure());
  // Ticking fills the check box inside the box outline. On a loaded machine the first click
  // can come before the window takes input: click again while the box stays empty.
  const auto centre_of = [&](const screenshot& shot) {
    int rgb = 0;
    shot.count(box_x, box_y, 1, 1, [&](int r, int g, int b) {
      rgb = r << 16 | g << 8 | b;
      return true;
    });
    return rgb;
  };
  const int empty_box = centre_of(s);
  bool ticked = false;
  for (int attempt = 0; attempt < 6 && !ticked; ++attempt) {
    click_at(box_x, box_y);
    move_to(700, 560);
    ticked = centre_of(capture_when([&](const screenshot& shot) { return centre_of(shot) != empty_box; }, 3)) !=
             empty_box;
  }
  ASSERT_TRUE(ticked) << "the remember-details box was not ticked";
  type("Walker");
  key("Tab");
  type("s3cretpw");
  key("Return");
  auto login = server.wait_for(140, 10000);
  ASSERT_TRUE(login.has_value()) << "no log-in";
  EXPECT_EQ(payload_of(*login), std::string("Walker s3cretpw") + '\0');
  const std::string logins_path = profile() + "passmngr_logins";
  for (int i = 0; i < 200 && read_file(logins_path).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(end_program(), 0);

  const std::string stored = read_file(logins_path);
  ASSERT_EQ(stored.size(), std::string("Walker \n").size() + 16) << stored;
  EXPECT_EQ(stored.substr(0, 7), "Walker ");
  EXPECT_EQ(stored.find_first_not_of("0123456789abcdef", 7), stored.size() - 1) << stored;
  const std::string key_file = read_file(profile() + "passmngr_key");
  EXPECT_EQ(key_file.size(), 33u);
  EXPECT_EQ(mode_of(logins_path), 0600u);
  EXPECT_EQ(mode_of(profile() + "passmngr_key"), 0600u);
  const std::string log = log_text();
  EXPECT_FALSE(log.empty());
  for (const std::string& secret : {std::string("s3cretpw"), key_file.substr(0, 12), stored.substr(7, 12)})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " reached the log";

  // Second start: the password is filled in, so Return logs in at once.
  start_client(server.port());
  reach_login_window(server, 2);
  key("Return");
  login = server.wait_for(140, 10000);
  ASSERT_TRUE(login.has_value()) << "the password was not filled in";
  EXPECT_EQ(payload_of(*login), std::string("Walker s3cretpw") + '\0');
  EXPECT_EQ(end_program(), 0);

  // Third start: other values typed, then the saved login picked from the list.
  int row_x = 0, row_y = 0;
  restart_typing_others_and_list(server, 3, &row_x, &row_y);
  ASSERT_FALSE(HasFatalFailure());
  move_to(row_x, row_y);
  x.xdotool("click 3");
  EXPECT_FALSE(server.wait_for(140, 2000).has_value()) << "a right click logged in";
  // The fields now hold the saved pair: Return logs in with it.
  key("Return");
  login = server.wait_for(140, 10000);
  ASSERT_TRUE(login.has_value()) << "no log-in after the right click";
  EXPECT_EQ(payload_of(*login), std::string("Walker s3cretpw") + '\0');
  EXPECT_EQ(end_program(), 0);

  // Fourth start: a left click on the row logs in at once.
  restart_typing_others_and_list(server, 4, &row_x, &row_y);
  ASSERT_FALSE(HasFatalFailure());
  click_at(row_x, row_y);
  login = server.wait_for(140, 10000);
  ASSERT_TRUE(login.has_value()) << "a left click did not log in";
  EXPECT_EQ(payload_of(*login), std::string("Walker s3cretpw") + '\0');
  EXPECT_EQ(end_program(), 0);
}

}  // namespace
