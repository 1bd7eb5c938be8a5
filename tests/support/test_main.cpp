// Entry of every test program: each program gets its own empty home folder, so no test
// reads or writes the user's real configuration, and the fatal error box never blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  char templ[] = "/tmp/orvane_test_XXXXXX";
  const char* home = mkdtemp(templ);
  if (home) setenv("HOME", home, 1);
  // The user's files then go below the test home, never into the real data folder.
  unsetenv("XDG_DATA_HOME");
  setenv("ORVANE_HEADLESS", "1", 1);
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  if (home && !std::getenv("ORVANE_KEEP_TEST_HOME")) {
    std::string cmd = std::string("rm -rf '") + home + "'";
    (void)std::system(cmd.c_str());
  }
  return result;
}
