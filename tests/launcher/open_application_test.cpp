// Starting an application as its own process: every argument arrives as it was given, the
// new process is detached from us, and a program that cannot run is reported at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/launcher_test_support.h"
#include "platform/open_application.h"
#include "support/test_support.h"

using namespace launcher_test;

TEST(OpenApplication, EveryArgumentArrivesAsOneArgumentUntouched) {
  std::string dir = orvane_test::make_scratch_dir("open_args");
  write_stand_in_client(dir + "/client", dir);
  // What a shell would split, expand or run.
  std::vector<std::string> args = {
      "-AppleMagnifiedMode", "YES", "it's a 'word'; $(touch " + dir + "/ran) `touch " + dir + "/ran` \"q\" \\ * $HOME",
      "", "two\nlines", "-AppleMagnifiedMode NO"};
  // Starts out non-empty so that the later check proves a successful start clears the text.
  std::string error = "stale";
  pid_t pid = platform_open_application(dir + "/client", args, &error);
  ASSERT_GT(pid, 0) << error;
  EXPECT_EQ(error, "");
  // Waiting for the exit comes before reading: by then the script has renamed its ".args" file
  // into place.
  EXPECT_EQ(wait_for_exit(pid), 0);
  std::vector<client_record> records = read_client_records(dir);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].arguments, args);
  // Both command substitutions in the arguments would create this file if a shell had interpreted
  // them.
  EXPECT_NE(access((dir + "/ran").c_str(), F_OK), 0) << "an argument was run as a command";
}

// The script reports what it sees of itself, and that is compared as one exact text. A session id
// equal to its process id means it leads a session of its own, instead of sharing the test's.
TEST(OpenApplication, StartedProgramIsDetachedFromItsStarter) {
  std::string dir = orvane_test::make_scratch_dir("open_detached");
  write_stand_in_client(dir + "/client", dir);
  // A descriptor we hold open without close-on-exec must not leak into the new program.
  int held = open(dir.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // dup2 leaves close-on-exec off on the copy, and 42 is the number the script looks for.
  ASSERT_EQ(dup2(held, 42), 42);
  pid_t pid = platform_open_application(dir + "/client", {"main"}, nullptr);
  // Closed only after the start, so the descriptor is open in this process at the moment the
  // program is launched.
  close(42);
  close(held);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_for_exit(pid), 0);
  std::vector<client_record> records = read_client_records(dir);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].info, "session=" + std::to_string(pid) + "\nstdin=/dev/null\nfd42=closed\n");
}

// Each case fails for a different cause: no such file, no execute permission, a directory, and an
// executable file that has neither a known binary format nor a "#!" line. The last would run as a
// script if the starter fell back to a shell the way execvp does.
TEST(OpenApplication, ProgramThatCannotRunIsReportedWithItsReason) {
  std::string dir = orvane_test::make_scratch_dir("open_fail");
  orvane_test::write_file(dir + "/not_executable", "#!/bin/sh\nexit 0\n");
  chmod((dir + "/not_executable").c_str(), 0644);
  orvane_test::write_file(dir + "/not_a_program", "just some text\n");
  chmod((dir + "/not_a_program").c_str(), 0755);
  mkdir((dir + "/folder").c_str(), 0755);
  struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"missing", "No such file or directory"},
      {"not_executable", "Permission denied"},
      {"folder", "Permission denied"},
      {"not_a_program", "Exec format error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/" + c.name;
    std::string error;
    EXPECT_EQ(platform_open_application(path, {"-AppleMagnifiedMode", "YES", "main"}, &error), -1);
    EXPECT_EQ(error, "\"" + path + "\" cannot be run: " + c.reason + ".");
  }
}

TEST(OpenApplication, EndedApplicationIsCollectedWithoutWaiting) {
  std::string dir = orvane_test::make_scratch_dir("open_ended");
  // With exec, sleep takes over the shell's process id, so the later kill reaches sleep itself and
  // leaves no orphan running.
  orvane_test::write_file(dir + "/waits", "#!/bin/sh\nexec sleep 600\n");
  chmod((dir + "/waits").c_str(), 0755);
  pid_t pid = platform_open_application(dir + "/waits", {}, nullptr);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(platform_application_ended(pid), 0);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // wait_for_end leaves the child uncollected, which the next check needs; wait_for_exit would
  // have collected it already.
  ASSERT_TRUE(wait_for_end(pid));
  EXPECT_EQ(platform_application_ended(pid), 1);
  // waitpid gives -1 because no such child is left. A child still waiting to be collected would
  // give its pid.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "the ended application was left uncollected";
}

TEST(OpenApplication, ApplicationsAreLookedForBesideTheRunningProgram) {
  char self[PATH_MAX];
  // readlink adds no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  std::string folder(self);
  // Cuts from the last slash on: "/build/bin/tests" becomes "/build/bin".
  folder.erase(folder.find_last_of('/'));
  // This test program does not run from a bundle, so its own folder is searched.
  EXPECT_EQ(platform_bundle_folder(), folder);
  EXPECT_EQ(platform_application_path("Orvane.app", "orvane"), folder + "/Orvane.app/Contents/MacOS/orvane");
}
