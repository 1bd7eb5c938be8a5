// The real client updating itself from the demo's update set on a loopback mirror, on a
// private X server: it fetches the list and the changed files, shows the "Update" window
// with its countdown, restarts itself with the same arguments once the countdown ends, and
// the new run shows the updated console background and fetches nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "test_server/http_server.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The shipped console background is blue-grey; the update's is amber.
bool amber(int r, int, int b) { return r > b + 25; }
bool blue_grey(int r, int, int b) { return b > r + 4; }
bool white_text(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }

class UpdateProgram : public DemoClientProgram {
 protected:
  UpdateProgram() : DemoClientProgram(222) {}
};

TEST_F(UpdateProgram, FetchesTheUpdateShowsTheWindowAndRestartsIntoIt) {
  const std::string mirror_folder = dir + "/mirror";
  ASSERT_EQ(std::system(("'" + tools_dir() + "/make_demo_data' --update-set '" + mirror_folder + "'").c_str()), 0);
  test_server::HttpServer::Options options;
  options.root = mirror_folder;
  options.log = nullptr;
  test_server::HttpServer mirror(options);
  ASSERT_TRUE(mirror.start());
  write_file(dir + "/Orvane.app/Contents/Resources/data/mirrors.lst",
             "# the test's mirror\n127.0.0.1:" + std::to_string(mirror.port()) + "\n");
  test_server::Server server;
  ASSERT_TRUE(server.start());

  start_client(server.port(), {"--autoupdate=1", "--log_level=debug"});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(wait_until([&] { return mirror.request_count("/updates197/update_note.txt") == 1 &&
                                      mirror.request_count("/updates197/textures/console.dds") == 1; },
                         60))
      << "requests: " << mirror.requests().size();
  ASSERT_TRUE(wait_until([&] { return client_log().find("Restart required because of update") != std::string::npos; },
                         30))
      << client_log();
  // The window: the title at 200/480 of the height, the countdown as far from the bottom.
  const screenshot shown = capture_when([](const screenshot& s) {
    return s.count(0, HEIGHT * 200 / 480 - 20, WIDTH, 40, white_text) > 50 &&
           s.count(0, HEIGHT - HEIGHT * 200 / 480 - 20, WIDTH, 40, white_text) > 50;
  });
  EXPECT_GT(shown.count(0, HEIGHT * 200 / 480 - 20, WIDTH, 40, white_text), 50);
  EXPECT_GT(shown.count(0, HEIGHT - HEIGHT * 200 / 480 - 20, WIDTH, 40, white_text), 50);
  EXPECT_GT(shown.count_all(blue_grey), shown.w * shown.h / 2);
  const std::string updates = dir + "/home/.local/share/Orvane/updates/";
  const std::string note = read_file(updates + "1_9_7/update_note.txt") + read_file(updates + "demo/update_note.txt");
  EXPECT_EQ(note, "This note came with the demo update.\n");

  // After the ten seconds the program ends and starts again in the same process, with its
  // arguments: at debug level the new run's download thread names the list it fetched.
  ASSERT_TRUE(wait_until([&] { return mirror.request_count("/updates197/files.lst") == 2; }, 60));
  ASSERT_TRUE(wait_until([&] { return read_file(dir + "/out.txt").find("Exit Complete") != std::string::npos; }, 10));
  EXPECT_EQ(kill(program, 0), 0) << "the client ended instead of restarting";
  ASSERT_TRUE(wait_until([&] {
    return client_log().find("Finished downloading http://127.0.0.1:" + std::to_string(mirror.port()) +
                             "/updates197/files.lst") != std::string::npos;
  }, 30));
  window = x.wait_for_window("^Orvane$");
  ASSERT_NE(window, 0ul);
  const screenshot after = capture_when([](const screenshot& s) { return s.count_all(amber) > s.w * s.h / 2; });
  EXPECT_GT(after.count_all(amber), after.w * after.h / 2) << "the new run does not show the updated background";
  // Everything is current now: no file is fetched again, and no restart is offered. The check
  // of the list leaves no trace when it finds nothing, so the test gives it a moment to.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(mirror.request_count("/updates197/update_note.txt"), 1u);
  EXPECT_EQ(mirror.request_count("/updates197/textures/console.dds"), 1u);
  EXPECT_EQ(client_log().find("Restart required because of update"), std::string::npos);
  EXPECT_EQ(end_program(), 0);
  server.stop();
  mirror.stop();
}

}  // namespace
