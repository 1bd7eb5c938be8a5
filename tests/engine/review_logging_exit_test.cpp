// A failed start ends the process with exit() from wherever the fault was found, never
// reaching the shutdown list. The lines of finished debug marks that the log discarded
// must still not reappear behind the last line of the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"

using namespace orvane_test;

namespace {

void log_discarded_mark_then_exit() {
  start_logging("log_exit");
  change_log_level(LOG_LEVEL_DEBUG);
  ENTER_DEBUG_MARK("file open");
  LOG_DEBUG("a long line inside the mark that is discarded when the mark is left");
  LEAVE_DEBUG_MARK("file open");
  LOG_ERROR("fatal");
  exit(1);
}

// A new thread gets a log of its own even when this process logged before.
void run_in_new_thread() {
  std::thread(log_discarded_mark_then_exit).join();
}

}  // namespace

TEST(LoggingDeathTest, ExitWithoutShutdownLeavesNoDiscardedLinesBehind) {
  // Forked, not re-executed, so that the child writes into this process's home folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(run_in_new_thread(), testing::ExitedWithCode(1), "");
  std::string folder = std::string(server_config_dir()) + "log_exit";
  auto files = list_dir(folder);
  ASSERT_EQ(files.size(), 1u);
  auto lines = split_lines(read_file(folder + "/" + files[0]));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find("] Error: fatal"), std::string::npos) << lines[2];
}
