/*
 * Drives the logger with known messages and then reads the log files back to check every detail of
 * their text. Most tests go through a fixture whose clock and thread id are plain fields, so file
 * names and time stamps can be predicted and one real thread can pose as several. The usual path
 * is: set the level, start the log in a scratch folder, write, finish with exit() where the end of
 * the file matters, then compare the lines behind the two opening ones. The later tests use the
 * public functions and macros, real threads, and a child process that ends in the middle of
 * logging.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"

using orvane::logging::Logger;
using namespace orvane_test;

namespace {

// A logger over a scratch folder whose clock and thread id the test sets.
struct LoggerFixture {
  // The nanoseconds start with 123, which is the ".123" expected in the stamps at the verbose
  // level.
  timespec now{1700000000, 123456789};
  // The id appears in file names as hexadecimal without a prefix, so this value gives
  // main_1a2b.log.
  unsigned long thread = 0x1a2b;
  std::string folder;
  // Both callbacks read the fields through this, so a test changes the time or the thread just by
  // assigning. They also tie the logger to this object's address, so the fixture has to stay where
  // it was built.
  Logger logger{[this] { return now; }, [this] { return thread; }};

  // The level is set before the start because the two opening lines already use that level's stamp
  // format.
  explicit LoggerFixture(int level) {
    folder = make_scratch_dir("log");
    logger.set_level(level);
    logger.start(folder);
  }
  // Names the log of the starting thread id only; changing the thread field does not change this
  // path.
  std::string path() const { return folder + "/main_1a2b.log"; }
  std::vector<std::string> lines() const { return split_lines(read_file(path())); }
  // The lines after the two opening lines.
  std::vector<std::string> body() const {
    // Relies on both opening lines being in the file, since begin() + 2 would otherwise pass the
    // end.
    auto all = lines();
    return std::vector<std::string>(all.begin() + 2, all.end());
  }
};

// Cuts behind the first "] ", so "[2023-11-14 22:13:20, a.cpp:1] Warning: done" becomes "Warning:
// done". The stamp, file and line number are thereby left out of the comparisons.
std::string message_of(const std::string& line) { return line.substr(line.find("] ") + 2); }

}  // namespace

// The stamp stops at the seconds at info level and gains milliseconds at the verbose level. The
// opening lines are matched too, because they go out in the same format.
TEST(Logging, LineFormatByLevel) {
  struct Case {
    int level;
    const char* stamp;
  } cases[] = {
      {LOG_LEVEL_INFO, R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d, )"},
      {LOG_LEVEL_DEBUG_VERBOSE, R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.123, )"},
  };
  for (const auto& c : cases) {
    LoggerFixture f(c.level);
    f.logger.write(LOG_LEVEL_INFO, "src/x.cpp", 42, "hello");
    auto lines = f.lines();
    ASSERT_EQ(lines.size(), 3u);
    // The opening lines carry a line number of logging.cpp itself, which moves with edits there,
    // so any number is accepted.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string(c.stamp) + R"(src/engine/logging.cpp:\d+\] Log started at: .+)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(std::string(c.stamp) + R"(src/engine/logging.cpp:\d+\] version: 1\.9\.7)")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(std::string(c.stamp) + R"(src/x.cpp:42\] Info: hello)"))) << lines[2];
  }
}

// The second write shows that the next message still begins on a line of its own when the first
// one brought its own newline.
TEST(Logging, MessageEndingInNewlineGetsNoSecondOne) {
  LoggerFixture f(LOG_LEVEL_INFO);
  f.logger.write(LOG_LEVEL_WARNING, "a.cpp", 1, "done\n");
  f.logger.write(LOG_LEVEL_ERROR, "a.cpp", 2, "next");
  auto body = f.body();
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(message_of(body[0]), "Warning: done");
  EXPECT_EQ(message_of(body[1]), "Error: next");
}

// The count leaves out the copy that was written: three equal messages give one line and "repeated
// 2 times".
TEST(Logging, RepeatsAreFoldedWithCount) {
  struct Case {
    int repeats;
    const char* notice;
  } cases[] = {{2, "Last message repeated 1 time"}, {3, "Last message repeated 2 times"}};
  for (const auto& c : cases) {
    LoggerFixture f(LOG_LEVEL_INFO);
    for (int i = 0; i < c.repeats; ++i) f.logger.write(LOG_LEVEL_ERROR, "a.cpp", 7, "same");
    // The notice is held back until a different message arrives, so this write produces two lines,
    // the notice and its own.
    f.logger.write(LOG_LEVEL_ERROR, "a.cpp", 8, "other");
    auto body = f.body();
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(message_of(body[0]), "Error: same");
    EXPECT_EQ(message_of(body[1]), c.notice);
    EXPECT_EQ(message_of(body[2]), "Error: other");
  }
}

// The second copy is only counted, and exit() closes the log without writing the count. One line
// is left where the test above would have two.
TEST(Logging, FinalRepeatCountIsNeverWritten) {
  LoggerFixture f(LOG_LEVEL_INFO);
  f.logger.write(LOG_LEVEL_ERROR, "a.cpp", 7, "same");
  f.logger.write(LOG_LEVEL_ERROR, "a.cpp", 7, "same");
  f.logger.exit();
  EXPECT_EQ(f.body().size(), 1u);
}

// At debug level the lines inside a mark are provisional. Leaving the mark takes back its enter
// line and both inner lines, so "after" directly follows "before".
TEST(Logging, DebugMarkWithoutNotableLinesIsDiscarded) {
  LoggerFixture f(LOG_LEVEL_DEBUG);
  f.logger.write(LOG_LEVEL_DEBUG, "a.cpp", 1, "before");
  f.logger.enter_mark("a.cpp", 2, "load");
  f.logger.write(LOG_LEVEL_DEBUG, "a.cpp", 3, "inside one");
  f.logger.write(LOG_LEVEL_DEBUG, "a.cpp", 4, "inside two");
  f.logger.leave_mark("a.cpp", 5, "load");
  f.logger.write(LOG_LEVEL_DEBUG, "a.cpp", 6, "after");
  f.logger.exit();
  auto body = f.body();
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(message_of(body[0]), "Debug: before");
  EXPECT_EQ(message_of(body[1]), "Debug: after");
}

// Two things keep a mark's lines: a warning inside it, or the verbose level. The leave line is
// written only at the verbose level, which is why the first case expects "after" straight behind
// the warning.
TEST(Logging, DebugMarkKeepsLinesWhenSomethingNotableHappened) {
  struct Case {
    int level;
    bool warn_inside;
    std::vector<std::string> expected;
  } cases[] = {
      {LOG_LEVEL_DEBUG, true, {"Debug: Enter debug mark 'load'", "Debug: inside", "Warning: careful", "Debug: after"}},
      {LOG_LEVEL_DEBUG_VERBOSE,
       false,
       {"Debug: Enter debug mark 'load'", "Debug: inside", "Debug: Leave debug mark 'load'", "Debug: after"}},
  };
  for (const auto& c : cases) {
    LoggerFixture f(c.level);
    f.logger.enter_mark("a.cpp", 1, "load");
    f.logger.write(LOG_LEVEL_DEBUG, "a.cpp", 2, "inside");
    if (c.warn_inside) f.logger.write(LOG_LEVEL_WARNING, "a.cpp", 3, "careful");
    f.logger.leave_mark("a.cpp", 4, "load");
    f.logger.write(LOG_LEVEL_DEBUG, "a.cpp", 5, "after");
    f.logger.exit();
    auto body = f.body();
    ASSERT_EQ(body.size(), c.expected.size());
    for (size_t i = 0; i < body.size(); ++i) EXPECT_EQ(message_of(body[i]), c.expected[i]);
  }
}

// Both writes have the same file, line and text. Taking back the mark must also make the repeat
// check forget its last message; otherwise the second write would be counted as a repeat of a line
// that is gone and the body would be empty.
TEST(Logging, LineAfterRewindIsNotFoldedIntoDiscardedLine) {
  LoggerFixture f(LOG_LEVEL_DEBUG);
  f.logger.enter_mark("a.cpp", 1, "load");
  f.logger.write(LOG_LEVEL_DEBUG, "a.cpp", 2, "same");
  f.logger.leave_mark("a.cpp", 3, "load");
  f.logger.write(LOG_LEVEL_DEBUG, "a.cpp", 2, "same");
  f.logger.exit();
  auto body = f.body();
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(message_of(body[0]), "Debug: same");
}

// The five lines are the error for "never", the two enter lines, the error for leaving "outer"
// while "inner" is current, and the final leave line. The failed leave removes "inner" without a
// leave line of its own, so the repeated call finds "outer" current and succeeds.
TEST(Logging, UnbalancedDebugMarksAreReportedAndRepaired) {
  LoggerFixture f(LOG_LEVEL_DEBUG_VERBOSE);
  f.logger.leave_mark("a.cpp", 1, "never");
  f.logger.enter_mark("a.cpp", 2, "outer");
  f.logger.enter_mark("a.cpp", 3, "inner");
  f.logger.leave_mark("a.cpp", 4, "outer");  // drops "inner"
  f.logger.leave_mark("a.cpp", 5, "outer");
  auto body = f.body();
  ASSERT_EQ(body.size(), 5u);
  EXPECT_EQ(message_of(body[0]), "Error: Can't leave debug mark 'never', because no debug mark entered.");
  EXPECT_EQ(message_of(body[3]), "Error: Can't leave debug mark 'outer', because current debug mark is 'inner'.");
  EXPECT_EQ(message_of(body[4]), "Debug: Leave debug mark 'outer'");
}

// The second call names a mark that was not entered, yet no error is logged, because marks are
// ignored altogether at this level. Both calls just return the level in force.
TEST(Logging, DebugMarksDoNothingBelowDebugLevel) {
  LoggerFixture f(LOG_LEVEL_INFO);
  EXPECT_EQ(f.logger.enter_mark("a.cpp", 1, "load"), LOG_LEVEL_INFO);
  EXPECT_EQ(f.logger.leave_mark("a.cpp", 2, "other"), LOG_LEVEL_INFO);
  EXPECT_TRUE(f.body().empty());
}

// A thread that already has a log keeps it: the second start neither creates a file for the new
// name nor diverts the lines that follow.
TEST(Logging, SecondThreadLogStartKeepsTheFirstFile) {
  LoggerFixture f(LOG_LEVEL_INFO);
  f.logger.write(LOG_LEVEL_INFO, "a.cpp", 1, "kept");
  f.logger.start_thread_log("other_name");
  f.logger.write(LOG_LEVEL_INFO, "a.cpp", 2, "also kept");
  EXPECT_EQ(f.body().size(), 2u);
  EXPECT_EQ(list_dir(f.folder), std::vector<std::string>{"main_1a2b.log"});
}

TEST(Logging, AThreadThatGetsAnEndedThreadsIdLogsUnderItsOwnName) {
  LoggerFixture f(LOG_LEVEL_INFO);
  // The same id is used for two logs in turn, as happens when the system hands an ended thread's
  // id to a new one.
  f.thread = 0x77;
  f.logger.start_thread_log("get_file");
  f.logger.write(LOG_LEVEL_INFO, "a.cpp", 1, "download");
  // Ending the log releases the id. Without this step the next start would count as a second start
  // on the same thread and keep get_file_77.log.
  f.logger.end_thread_log();
  f.logger.write(LOG_LEVEL_INFO, "a.cpp", 2, "after the end: nowhere");
  f.logger.start_thread_log("server_message");
  f.logger.write(LOG_LEVEL_INFO, "a.cpp", 3, "message");
  f.logger.exit();
  const std::string first = read_file(f.folder + "/get_file_77.log");
  const std::string second = read_file(f.folder + "/server_message_77.log");
  EXPECT_NE(first.find("download"), std::string::npos);
  EXPECT_EQ(first.find("nowhere"), std::string::npos);
  EXPECT_EQ(first.find("message"), std::string::npos);
  EXPECT_NE(second.find("message"), std::string::npos);
  f.thread = 0x1a2b;
}

// A thread id without a started log has its lines dropped; they do not fall back to the main
// thread's file.
TEST(Logging, ThreadWithoutLogWritesNothing) {
  LoggerFixture f(LOG_LEVEL_INFO);
  f.thread = 0x99;
  f.logger.write(LOG_LEVEL_ERROR, "a.cpp", 1, "lost");
  f.thread = 0x1a2b;
  EXPECT_TRUE(f.body().empty());
}

// Of the three entries only old_1.log goes. The log of the running logger stays because it is
// still in use, and "sub" stays because it is a folder.
TEST(Logging, StartEmptiesFolderButSparesFilesOfARunningClient) {
  LoggerFixture running(LOG_LEVEL_INFO);
  running.logger.write(LOG_LEVEL_INFO, "a.cpp", 1, "still running");
  write_file(running.folder + "/old_1.log", "stale");
  mkdir((running.folder + "/sub").c_str(), 0770);

  timespec now{1700000000, 0};
  // A different thread id gives the second logger a file name of its own beside the first one's.
  Logger second([&] { return now; }, [] { return 0x77ul; });
  second.start(running.folder);

  EXPECT_EQ(list_dir(running.folder), (std::vector<std::string>{"main_1a2b.log", "main_77.log", "sub"}));
  EXPECT_EQ(running.body().size(), 1u);
}

TEST(Logging, PublicFunctionsFormatCutAndFilterByLevel) {
  start_logging("log");
  std::string folder = std::string(server_config_dir()) + "log";
  change_log_level(LOG_LEVEL_INFO);
  LOG_DEBUG("%s", "not written at info level");
  std::string longer(600, 'x');
  LOG_ERROR("%s", longer.c_str());
  LOG_INFO("%d apples", 3);
  auto files = list_dir(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("main_", 0), 0u);
  auto lines = split_lines(read_file(folder + "/" + files[0]));
  ASSERT_EQ(lines.size(), 4u);
  // The message is cut to 511 characters; the "Error: " in front is not counted in that limit.
  EXPECT_EQ(message_of(lines[2]), "Error: " + std::string(511, 'x'));
  EXPECT_EQ(message_of(lines[3]), "Info: 3 apples");
}

// Several threads log at once: each starts its own file while the others write, with debug
// marks in between, and every file must end up holding exactly its own thread's lines, whole.
// Under ThreadSanitizer any unguarded shared state shows up too.
TEST(LoggingConcurrency, ThreadsStartingAndWritingAtOnceKeepTheirOwnWholeLines) {
  constexpr int thread_count = 4;
  constexpr int lines_per_thread = 200;
  std::string folder = make_scratch_dir("log_threads");
  // One logger serves all the threads and tells them apart by their real ids, while the clock
  // stands still.
  Logger logger([] { return timespec{1700000000, 0}; },
                [] { return static_cast<unsigned long>(pthread_self()); });
  logger.set_level(LOG_LEVEL_DEBUG);
  logger.start(folder);

  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread assigns its own element and the vector never
  // reallocates under them.
  std::vector<std::string> paths(thread_count);
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      std::string name = "worker" + std::to_string(t);
      logger.start_thread_log(name.c_str());
      paths[t] = logger.thread_log_path(name.c_str());
      for (int i = 0; i < lines_per_thread; ++i) {
        std::string message = name + " line " + std::to_string(i);
        logger.write(LOG_LEVEL_INFO, "w.cpp", t, message.c_str());
        // True for i = 0, 50, 100 and 150, so each worker takes back four empty marks while other
        // threads are writing. A rewind that hit the wrong file or position would lose or damage
        // lines.
        if (i % 50 == 0) {
          logger.enter_mark("w.cpp", t, "step");
          logger.leave_mark("w.cpp", t, "step");
        }
      }
    });
  }
  for (int i = 0; i < lines_per_thread; ++i) logger.write(LOG_LEVEL_INFO, "m.cpp", 1, ("main " + std::to_string(i)).c_str());
  // The joins come before exit() and before the paths are read, so no worker still uses the logger
  // or the vector.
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

// A failed start ends the process with exit() from wherever the fault was found, never
// reaching the shutdown list. The lines of finished debug marks that the log discarded
// must still not reappear behind the last line of the file.
namespace {

// The discarded line is longer than the "fatal" line that follows, so any remains of it would
// stick out behind the end of the file.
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
  // exit(1) ends the whole process from the new thread, so this join does not return.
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
  // Two opening lines and "fatal"; anything left from the mark would raise the count.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find("] Error: fatal"), std::string::npos) << lines[2];
}
