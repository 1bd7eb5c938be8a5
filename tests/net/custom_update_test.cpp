// The custom-looks updater: its status lines and colours, the progress texts, the server
// lists that give no server, a whole run that builds and mounts "custom_clothes.zip", a start
// request during a run, and the exit during a download, on the two real update threads
// against the loopback mirror stand-in.
#include <SDL.h>
#include <SDL_net.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chat/text_buffer.h"
#include "core/events.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "net/http_get.h"
#include "net/updater.h"
#include "net_test_support.h"
#include "support/test_support.h"
#include "test_server/http_server.h"

using namespace orvane_test;
using net_test::md5_hex;
using Reply = test_server::HttpServer::Reply;

namespace {

struct line {
  int colour;
  std::string text;
  bool operator==(const line& other) const { return colour == other.colour && text == other.text; }
};
std::ostream& operator<<(std::ostream& out, const line& l) { return out << "{" << l.colour << ", \"" << l.text << "\"}"; }

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

const std::string HAT = "custom/player/anna/hat.dds";

class CustomUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(SDLNet_Init(), 0) << SDLNet_GetError();
    // Only the archive table: the XML readers stay as the other tests of this program expect.
    init_zip_table();
    clear_text_buffer();
    data = make_scratch_dir("custom_data") + "/";
    ASSERT_LT(data.size(), sizeof(data_dir));
    strcpy(saved_data_dir, data_dir);
    strcpy(data_dir, data.c_str());
    base = user_base_dir();
    for (const char* name : {"custom_clothes.zip", "unofficial_custom_clothes.zip", "custom_mirrors.lst"})
      remove((base + name).c_str());
    for (int i = 0; i < 5; ++i) remove((base + "custom_clothes.zip.t" + std::to_string(i)).c_str());
    test_server::HttpServer::Options options;
    options.log = nullptr;
    mirror = std::make_unique<test_server::HttpServer>(options);
    ASSERT_TRUE(mirror->start());
    saved_timeout = update_receive_timeout_ms;
    saved_customupdate = customupdate;
    saved_resolve = update_resolve_host;
    customupdate = 1;
    custom_update_seed = 5;
  }

  void TearDown() override {
    stopp_custom_update();
    // A thread the exit left to end on its own must have ended before the next test.
    net_test::HeldLookup::instance().release();
    EXPECT_TRUE(net_test::wait_for([] { return custom_update_threads_alive() == 0; }, 30000));
    update_resolve_host = saved_resolve;
    customupdate = saved_customupdate;
    custom_update_seed = 0;
    update_receive_timeout_ms = saved_timeout;
    if (mirror) mirror->stop();
    strcpy(data_dir, saved_data_dir);
    clear_zip_archives();
    SDLNet_Quit();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  std::string server() const { return "127.0.0.1:" + std::to_string(mirror->port()); }

  static std::vector<line> lines_of(const std::function<void()>& action) {
    const int mark = last_text_line;
    action();
    std::vector<line> lines;
    for (int i = mark + 1; i <= last_text_line; ++i) {
      const text_line& l = text_buffer[i];
      if (l.text && l.length > 0)
        lines.push_back(line{static_cast<unsigned char>(l.text[0]) - 127, std::string(l.text + 1, l.length - 1)});
    }
    return lines;
  }

  static std::vector<line> status_lines() {
    return lines_of([] { command_update_status(nullptr, 0); });
  }

  // Waits until neither archive's thread runs; false after 30 s.
  static bool wait_for_runs() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char text[256];
    int result = 0;
    while (custom_update_status(0, text, sizeof(text), &result) || custom_update_status(1, text, sizeof(text), &result)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  void serve_hat() {
    const std::string list = "CCCF\nx (./" + HAT + ") " + md5_hex("hat") + "\n";
    mirror->serve("/updates/custom_files.lst", list);
    mirror->serve("/updates/" + HAT, "hat");
  }

  std::string data, base;
  char saved_data_dir[sizeof(data_dir)] = "";
  int saved_timeout = 0, saved_customupdate = 1;
  int (*saved_resolve)(const char*, uint16_t, sockaddr_in*) = nullptr;
  std::unique_ptr<test_server::HttpServer> mirror;
};

TEST_F(CustomUpdate, CommandsSayDisabledWhenTheOptionIsOff) {
  init_custom_update();
  customupdate = 0;
  const std::vector<line> disabled = {{0, "Custom updates disabled"}};
  EXPECT_EQ(lines_of([] { command_custom_update(nullptr, 0); }), disabled);
  EXPECT_EQ(status_lines(), disabled);
  ASSERT_TRUE(wait_for_runs());
  EXPECT_TRUE(mirror->requests().empty());
  customupdate = 1;
  EXPECT_EQ(status_lines(), (std::vector<line>{{3, "OV custom updates: waiting"}, {3, "Unofficial custom updates: waiting"}}));
}

TEST_F(CustomUpdate, ProgressFormsTheStatusLine) {
  init_custom_update();
  struct progress_case {
    const char* text;
    int total, done;
    const char* status;
  };
  const progress_case cases[] = {
      {"Checking for updates", 0, 0, "OV custom updates: Checking for updates"},
      {"Updating files", 4, 1, "OV custom updates: Updating files 25.00%"},
      {"Updating files", 3, 1, "OV custom updates: Updating files 33.33%"},
      {"Downloading files", 7, 7, "OV custom updates: Downloading files 100.00%"},
  };
  for (const progress_case& c : cases) {
    EXPECT_EQ(progress_function(c.text, c.total, c.done, custom_update_record_of(0)), 1);
    char text[256];
    int result = -1;
    custom_update_status(0, text, sizeof(text), &result);
    EXPECT_STREQ(text, c.status);
  }
}

TEST_F(CustomUpdate, ServerListsWithoutAServerGiveTheOrangeLine) {
  // The official list holds only comments and a name that is no host; the unofficial is missing.
  write_file(data + "custom_mirrors.lst", "# servers\n#" + server() + "\nno host/here x\n");
  init_custom_update();
  start_custom_update();
  ASSERT_TRUE(wait_for_runs());
  EXPECT_EQ(status_lines(),
            (std::vector<line>{{1, "OV custom updates: No server in file '" + data + "custom_mirrors.lst'"},
                               {1, "Unofficial custom updates: Can't find server list file '" + base +
                                       "custom_mirrors.lst'."}}));
  EXPECT_TRUE(mirror->requests().empty());
}

TEST_F(CustomUpdate, ARunBuildsAndMountsTheArchiveAndAsksForTheTextureCache) {
  write_file(data + "custom_mirrors.lst", "# the test's server\n" + server() + "\n");
  serve_hat();
  init_custom_update();
  const std::vector<line> started = {{3, "Custom updates started. Use #update_status to check progress"}};
  EXPECT_EQ(lines_of([] { command_custom_update(nullptr, 0); }), started);
  ASSERT_TRUE(wait_for_runs());
  EXPECT_EQ(status_lines()[0], (line{3, "OV custom updates: Update complete"}));
  EXPECT_TRUE(exists(base + "custom_clothes.zip"));
  EXPECT_FALSE(exists(base + "unofficial_custom_clothes.zip"));
  vfs_file* file = vfs_open(HAT.c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(std::string(static_cast<const char*>(vfs_data(file)), vfs_size(file)), "hat");
  vfs_close(file);
  // One request to empty the actor-texture cache per finished run.
  int texture_events = 0;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT) == 1)
    texture_events += event.user.code == USER_EVENT_UNLOAD_ACTOR_TEXTURES;
  EXPECT_EQ(texture_events, 2);
}

TEST_F(CustomUpdate, AStartDuringARunQueuesNothing) {
  update_receive_timeout_ms = 300;
  write_file(data + "custom_mirrors.lst", server() + "\n");
  mirror->set_reply("", Reply::silent);
  init_custom_update();
  start_custom_update();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (mirror->requests().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  start_custom_update();
  command_custom_update(nullptr, 0);
  ASSERT_TRUE(wait_for_runs());
  EXPECT_EQ(mirror->request_count("/updates/custom_files.lst.md5"), 1u);
  EXPECT_EQ(status_lines()[0],
            (line{0, "OV custom updates: Can't get update list file 'custom_files.lst' from server '" + server() +
                         "' using path 'http://" + server() + "/updates/', error 7."}));
}

TEST_F(CustomUpdate, TheExitDuringADownloadCancelsAndWaitsForBothThreads) {
  update_receive_timeout_ms = 60000;
  write_file(data + "custom_mirrors.lst", server() + "\n");
  write_file(base + "custom_mirrors.lst", server() + "\n");
  serve_hat();
  mirror->set_reply("/updates/" + HAT, Reply::silent);
  init_custom_update();
  start_custom_update();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (mirror->request_count("/updates/" + HAT) < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(mirror->request_count("/updates/" + HAT), 2u);
  const auto stopping = std::chrono::steady_clock::now();
  stopp_custom_update();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
  EXPECT_FALSE(exists(base + "custom_clothes.zip"));
  EXPECT_FALSE(exists(base + "unofficial_custom_clothes.zip"));
  EXPECT_EQ(mirror->request_count("/updates/" + HAT), 2u);
}

// A lock file that cannot be made (here a folder stands in its place, as a read-only folder
// would refuse it) is no archive brought up to date: the run fails with the reason, in red.
TEST_F(CustomUpdate, ALockThatCannotBeTakenFailsTheRunInRed) {
  write_file(data + "custom_mirrors.lst", server() + "\n");
  serve_hat();
  remove((base + "custom_clothes.zip.lock").c_str());  // earlier runs left the lock file
  ASSERT_EQ(mkdir((base + "custom_clothes.zip.lock").c_str(), 0755), 0);
  init_custom_update();
  start_custom_update();
  ASSERT_TRUE(wait_for_runs());
  EXPECT_EQ(status_lines()[0],
            (line{0, "OV custom updates: Can't lock '" + base + "custom_clothes.zip.lock': " + strerror(EISDIR)}));
  EXPECT_TRUE(mirror->requests().empty());
  EXPECT_FALSE(exists(base + "custom_clothes.zip"));
  rmdir((base + "custom_clothes.zip.lock").c_str());
}

// The exit during a run whose server never answers the connect, or whose name the system
// cannot look up, takes at most the exit's wait; a thread still held then (by the lookup) is
// left to end on its own, and ends once the lookup lets go, having written nothing.
TEST_F(CustomUpdate, TheExitWaitsForAHeldRunAtMostASecond) {
  net_test::SilentListener unanswering(true);
  write_file(data + "custom_mirrors.lst", "127.0.0.1:" + std::to_string(unanswering.port()) + "\n");
  update_resolve_host = net_test::HeldLookup::resolve;
  for (bool lookup_held : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(net_test::exit_during_a_held_download(
        unanswering.port(), lookup_held,
        [] {
          init_custom_update();
          start_custom_update();
        },
        stopp_custom_update, custom_update_threads_alive));
    EXPECT_FALSE(exists(base + "custom_clothes.zip"));
    EXPECT_FALSE(exists(base + "custom_clothes.zip.t0"));
  }
}

}  // namespace
