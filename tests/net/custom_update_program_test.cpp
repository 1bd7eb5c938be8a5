// The real client with the demo's custom-looks update set on a loopback mirror, in the demo
// world on a private X server: with no server in "custom_mirrors.lst" the start-up run ends
// orange; once the list names the mirror, "#update" builds and mounts "custom_clothes.zip"
// and "#update_status" shows the official archive's green line.
#include <gtest/gtest.h>

#include <string>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "test_server/demo_world.h"
#include "test_server/http_server.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool near(int v, int want) { return v > want - 24 && v < want + 24; }
// The console colours green1 and orange1 of the status lines.
bool status_green(int r, int g, int b) { return near(r, 201) && g > 234 && near(b, 203); }
bool status_orange(int r, int g, int b) { return r > 230 && near(g, 196) && near(b, 159); }

class CustomUpdateProgram : public DemoClientProgram {
 protected:
  CustomUpdateProgram() : DemoClientProgram(232) {}

  // Pixels of the colour in the chat lines over the top of the game view (the scene below
  // holds both colours too, Mira's new clothes among them).
  static int in_chat(const screenshot& s, bool (*colour)(int, int, int)) { return s.count(0, 20, WIDTH - 64, 160, colour); }
  // Waits until the earlier lines of the colour have faded from over the game view (a row
  // every four seconds), so that the next command's line shows as new.
  void wait_for_chat_without(bool (*colour)(int, int, int)) {
    capture_when([&](const screenshot& s) { return in_chat(s, colour) == 0; }, 90);
  }

  // The text goes through a shell: quoted, so that "#" starts no comment.
  void command(const std::string& text) {
    type("'" + text + "'");
    key("Return");
  }
};

TEST_F(CustomUpdateProgram, UpdateBuildsTheArchiveAndTheStatusTurnsGreen) {
  const std::string mirror_folder = dir + "/mirror";
  ASSERT_EQ(std::system(("'" + tools_dir() + "/make_demo_data' --update-set '" + mirror_folder + "'").c_str()), 0);
  test_server::HttpServer::Options options;
  options.root = mirror_folder;
  options.log = nullptr;
  test_server::HttpServer mirror(options);
  ASSERT_TRUE(mirror.start());
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  ASSERT_TRUE(start_and_log_in(server, "Tailor", {"--customupdate=1"}));
  const std::string user = dir + "/home/.local/share/Orvane/";

  // The shipped list names no server: the start-up run ends on the orange line.
  ASSERT_TRUE(wait_until([&] { return client_log().find("OV custom updates: No server in file") != std::string::npos; },
                         30))
      << client_log();
  wait_for_chat_without(status_orange);
  command("#update_status");
  screenshot s = capture_when([&](const screenshot& s) { return in_chat(s, status_orange) > 40; });
  EXPECT_GT(in_chat(s, status_orange), 40) << "no orange status line";

  write_file(dir + "/Orvane.app/Contents/Resources/data/custom_mirrors.lst",
             "127.0.0.1:" + std::to_string(mirror.port()) + "\n");
  command("#update");
  ASSERT_TRUE(wait_until([&] { return client_log().find("OV custom updates: Update complete") != std::string::npos; },
                         60))
      << client_log();
  EXPECT_EQ(mirror.request_count("/updates/custom/player/mira/textures/actors/human_shirt_green_torso.dds"), 1u);
  EXPECT_NE(read_file(user + "custom_clothes.zip").find("custom/player/mira/textures/actors/human_shirt_green_torso.dds"),
            std::string::npos);
  wait_for_chat_without(status_green);
  command("#update_status");
  s = capture_when([&](const screenshot& s) { return in_chat(s, status_green) > 40; });
  EXPECT_GT(in_chat(s, status_green), 40) << "no green status line";

  // A second run finds the list unchanged by its MD5 file and leaves the archive alone.
  const std::string archive = read_file(user + "custom_clothes.zip");
  command("#update");
  ASSERT_TRUE(wait_until([&] { return client_log().find("OV custom updates: No update needed") != std::string::npos; },
                         60));
  EXPECT_EQ(read_file(user + "custom_clothes.zip"), archive);
  EXPECT_EQ(mirror.request_count("/updates/custom_files.lst"), 1u);
  EXPECT_EQ(end_program(), 0);
  server.stop();
  mirror.stop();
}

}  // namespace
