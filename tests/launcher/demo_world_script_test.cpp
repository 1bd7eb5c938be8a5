// The script that serves the demo world to the launcher's clients, run on a build folder of
// its own (the built client bundle, launcher and test server, with server profiles on free
// loopback ports) on a private X server: the launcher's "Main Server" button starts the real
// client, which reaches the demo world and its login window; the servers stop once the
// launcher and the client have ended.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "launcher/launcher_layout.h"
#include "launcher/launcher_test_support.h"
#include "support/test_support.h"
#include "support/x_session.h"

using namespace launcher_test;

namespace {

using orvane_test::screenshot;

bool evening_sky(int r, int, int b) { return b > 90 && b > r; }

// A loopback port nobody listens on at the moment.
uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool listening(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

class DemoWorldScript : public orvane_test::XProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.start(800, 600, 440)) << "no free X display";
    dir = orvane_test::make_scratch_dir("demo_world_script");
    build = dir + "/build";
    namespace fs = std::filesystem;
    fs::create_directories(build + "/tools");
    fs::create_directories(build + "/Orvane_Launcher.app/Contents/MacOS");
    fs::copy_file(orvane_test::tools_dir() + "/test_server", build + "/tools/test_server");
    fs::copy_file(orvane_test::launcher_program(), launcher());
    ASSERT_TRUE(orvane_test::copy_bundle(build + "/Orvane.app"));
    for (uint16_t& port : ports) port = free_port();
    orvane_test::write_file(build + "/Orvane.app/Contents/Resources/data/servers.lst",
                            "# id folder host port crypt description\n"
                            "main main 127.0.0.1 " + std::to_string(ports[0]) + " plain Main\n"
                            "pk pk 127.0.0.1 " + std::to_string(ports[1]) + " plain PK\n"
                            "test test 127.0.0.1 " + std::to_string(ports[2]) + " plain Test\n");
    // A player who chose the language and accepted the rules before.
    const std::string profile = dir + "/home/.local/share/Orvane/main";
    fs::create_directories(profile);
    orvane_test::write_file(profile + "/client_state.json",
                            "{\"login\":{\"have_language\":true,\"rules_accepted\":true}}\n");
    fs::copy_file(build + "/Orvane.app/Contents/Resources/data/ov.ini", profile + "/ov.ini");
  }

  void TearDown() override {
    if (client > 0) kill(client, SIGKILL);
    // The script stops its servers on SIGTERM; killed outright it would leave them running.
    if (program > 0) {
      kill(program, SIGTERM);
      if (wait_for_exit(program, 30) != -1) program = -1;
    }
    XProgramTest::TearDown();
  }

  std::string launcher() const { return build + "/Orvane_Launcher.app/Contents/MacOS/Orvane_Launcher"; }
  std::string main_log() const { return orvane_test::read_file(build + "/demo_world_main.log"); }

  // The client the launcher reported starting, from the script's output; 0 before.
  pid_t reported_client() const {
    std::smatch m;
    const std::string out = orvane_test::read_file(dir + "/out.txt");
    return std::regex_search(out, m, std::regex("\\(process ([0-9]+)\\)")) ? std::stoi(m[1]) : 0;
  }

  std::string build;
  uint16_t ports[3] = {};
  pid_t client = 0;
};

TEST_F(DemoWorldScript, MainServerLeadsToTheDemoWorldsLoginWindowAndTheServersStopAfterTheClient) {
  start_program({orvane_test::scripts_dir() + "/demo_world", build, "main,pk,test", launcher()},
                orvane_test::game_client_settings(dir), "^Orvane Launcher$");
  for (uint16_t port : ports) EXPECT_TRUE(listening(port)) << "no demo world on port " << port;

  const launcher_rect button = launcher_control_rect(control_mainserver);
  x.xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(button.x + button.w / 2) + " " +
            std::to_string(button.y + button.h / 2) + " click 1");
  ASSERT_TRUE(wait_for_files(dir, [&] { return reported_client() > 0; })) << "the launcher started no client";
  client = reported_client();

  // The client connects to the main profile's demo world, whose log shows its version frame;
  // a key then leads from the opening window to the login window.
  window = x.wait_for_window("^Orvane$");
  ASSERT_NE(window, 0ul);
  ASSERT_TRUE(wait_for_files(build, [&] { return main_log().find("client frame: type 10,") != std::string::npos; }, 60))
      << "the client did not reach the demo world";
  key("space");
  screenshot s = capture_when([](const screenshot& s) { return s.count(0, 0, 800, 20, evening_sky) > 4000; });
  EXPECT_GT(s.count(0, 0, 800, 20, evening_sky), 4000) << "no login window";

  // The launcher quit after the start; the world stays for the client and goes after it.
  EXPECT_TRUE(listening(ports[0])) << "the world went with the launcher";
  kill(client, SIGTERM);
  client = 0;
  EXPECT_EQ(wait_for_exit(program, 60), 0) << orvane_test::read_file(dir + "/err.txt");
  program = -1;
  for (uint16_t port : ports) EXPECT_FALSE(listening(port)) << "a server still runs on port " << port;
}

}  // namespace
