// Opening an address: the browser program named by the option gets the address as its one
// argument, whatever characters it holds, with no shell in between.
#include "platform/open_url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace {

class OpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane_open_url_XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    folder = pattern;
    stub = folder + "/browser";
    // The stub writes its argument count and each argument on a line of its own.
    std::ofstream(stub) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
                        << folder << "/args.tmp\"\nmv \"" << folder << "/args.tmp\" \"" << folder << "/args\"\n";
    ASSERT_EQ(chmod(stub.c_str(), 0700), 0);
  }
  void TearDown() override {
    std::string command = "rm -rf '" + folder + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  // What the stub received, once it has written it (the browser runs on its own).
  std::string received() const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      std::ifstream in(folder + "/args");
      if (in) {
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
      }
      std::this_thread::yield();
    }
    return "";
  }

  std::string folder, stub;
};

TEST_F(OpenUrlTest, TheBrowserGetsTheExactAddressAsItsOnlyArgument) {
  const char* url = "http://example.org/a?b=1&c=$(touch x);d='e'\"f\"`g`|h>i";
  EXPECT_EQ(platform_open_url(url, stub.c_str()), 1);
  EXPECT_EQ(received(), std::string("1\n") + url + "\n");
  EXPECT_NE(access((folder + "/x").c_str(), F_OK), 0) << "nothing ran the address as a command";
}

TEST_F(OpenUrlTest, AMissingBrowserIsReportedNotRun) {
  orvane_test::LogWatch log;
  EXPECT_EQ(platform_open_url("http://example.org", (folder + "/no-such-browser").c_str()), 0);
  EXPECT_TRUE(log.has("Cannot open the address with"));
  EXPECT_EQ(platform_open_url("", stub.c_str()), 0);
}

}  // namespace
