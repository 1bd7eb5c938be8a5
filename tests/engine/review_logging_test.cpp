// Several threads log at once: each starts its own file while the others write, with debug
// marks in between, and every file must end up holding exactly its own thread's lines, whole.
// Under ThreadSanitizer any unguarded shared state shows up too.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/logging.h"
#include "support/test_support.h"

using orvane::logging::Logger;
using namespace orvane_test;

TEST(LoggingConcurrency, ThreadsStartingAndWritingAtOnceKeepTheirOwnWholeLines) {
  constexpr int thread_count = 4;
  constexpr int lines_per_thread = 200;
  std::string folder = make_scratch_dir("log_threads");
  Logger logger([] { return timespec{1700000000, 0}; },
                [] { return static_cast<unsigned long>(pthread_self()); });
  logger.set_level(LOG_LEVEL_DEBUG);
  logger.start(folder);

  std::vector<std::thread> threads;
  std::vector<std::string> paths(thread_count);
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      std::string name = "worker" + std::to_string(t);
      logger.start_thread_log(name.c_str());
      paths[t] = logger.thread_log_path(name.c_str());
      for (int i = 0; i < lines_per_thread; ++i) {
        std::string message = name + " line " + std::to_string(i);
        logger.write(LOG_LEVEL_INFO, "w.cpp", t, message.c_str());
        if (i % 50 == 0) {
          logger.enter_mark("w.cpp", t, "step");
          logger.leave_mark("w.cpp", t, "step");
        }
      }
    });
  }
  for (int i = 0; i < lines_per_thread; ++i) logger.write(LOG_LEVEL_INFO, "m.cpp", 1, ("main " + std::to_string(i)).c_str());
  for (auto& thread : threads) thread.join();
  logger.exit();

  for (int t = 0; t < thread_count; ++t) {
    auto lines = split_lines(read_file(paths[t]));
    // The two opening lines, then this thread's own lines in order (an empty mark leaves none).
    ASSERT_EQ(lines.size(), 2u + lines_per_thread) << paths[t];
    for (int i = 0; i < lines_per_thread; ++i) {
      std::string expected = "w.cpp:" + std::to_string(t) + "] Info: worker" + std::to_string(t) + " line " +
                             std::to_string(i);
      EXPECT_NE(lines[2 + i].find(expected), std::string::npos) << lines[2 + i];
    }
  }
}
