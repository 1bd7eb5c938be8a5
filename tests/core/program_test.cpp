// Runs the real client program from a copy of its bundle, under the test display.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

using namespace orvane_test;

namespace {

struct ProgramRun {
  int status = -1;
  std::string out, err;
  std::string home;
};

std::string bundle_copy_in(const std::string& dir) {
  EXPECT_TRUE(orvane_test::copy_bundle(dir + "/Orvane.app"));
  return dir + "/Orvane.app";
}

std::string log_dir(const std::string& home) { return home + "/.local/share/Orvane/log"; }

std::string main_log(const std::string& home) {
  for (const auto& name : list_dir(log_dir(home)))
    if (name.rfind("main_", 0) == 0) return read_file(log_dir(home) + "/" + name);
  return "";
}

// Starts the program; when stop_after_start is set, waits for the end of start-up and sends
// SIGTERM. Gives up after 60 s.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args, bool stop_after_start,
                const std::string& cwd = "") {
  ProgramRun run;
  std::string dir = make_scratch_dir("run");
  run.home = dir + "/home";
  std::string out_path = dir + "/stdout", err_path = dir + "/stderr";
  pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", run.home.c_str(), 1);
    setenv("ORVANE_HEADLESS", "1", 1);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool signalled = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &run.status, WNOHANG) == pid) break;
    if (stop_after_start && !signalled && main_log(run.home).find("Init done!") != std::string::npos) {
      kill(pid, SIGTERM);
      signalled = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (run.status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, &run.status, 0);
    ADD_FAILURE() << "program did not end";
  }
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

int exit_code(const ProgramRun& run) { return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1; }

}  // namespace

TEST(Program, StartsAndShutsDownInOrderOnSigterm) {
  std::string bundle = bundle_copy_in(make_scratch_dir("bundle"));
  ProgramRun run = run_program(bundle + "/Contents/MacOS/orvane", {"--log_level=debug_verbose"}, true);
  ASSERT_EQ(exit_code(run), 0) << run.err;
  auto out_lines = split_lines(run.out);
  ASSERT_FALSE(out_lines.empty());
  EXPECT_EQ(out_lines.back(), "Exit Complete");

  auto files = list_dir(log_dir(run.home));
  ASSERT_FALSE(files.empty());
  // The main thread's log, beside those of the threads that log on their own.
  int main_logs = 0;
  for (const auto& f : files) {
    EXPECT_TRUE(std::regex_match(f, std::regex("[a-z_]+_[0-9a-f]+\\.log"))) << f;
    if (f.rfind("main_", 0) == 0) ++main_logs;
  }
  EXPECT_EQ(main_logs, 1);
  auto lines = split_lines(main_log(run.home));
  ASSERT_GT(lines.size(), 10u);
  std::regex stamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}, .*)");
  EXPECT_NE(lines[0].find("] Log started at: "), std::string::npos);
  EXPECT_NE(lines[1].find("] version: 1.9.7"), std::string::npos);
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, stamp)) << line;

  // The shutdown lines, in order, from "Client closing" to "exit_logging()".
  std::vector<std::string> steps;
  bool closing = false;
  for (const auto& line : lines) {
    auto pos = line.find("] Info: ");
    if (pos == std::string::npos) continue;
    std::string text = line.substr(pos + 8);
    // The user-file stores log each save under their method's name; those are no steps.
    if (text.find("::") != std::string::npos) continue;
    if (text == "Client closing") closing = true;
    if (closing) steps.push_back(text);
  }
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "Client closing");
  EXPECT_EQ(steps.back(), "exit_logging()");
  std::vector<std::string> expected_head = {"Client closing", "SDL_WaitThread(network_thread)", "SDL_RemoveTimer()",
                                            "SDL_RemoveTimer()", "queue_destroy()", "free_pm_log()",
                                            "save_local_date()"};
  ASSERT_GE(steps.size(), expected_head.size());
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + expected_head.size()), expected_head);
  for (const auto& s : steps) {
    EXPECT_NE(s, "destroy_map()");
    EXPECT_NE(s, "free_buffers()");
  }
  // The GL objects go right before the window and its context.
  auto gl_end = std::find(steps.begin(), steps.end(), "gl_window_cleanup()");
  ASSERT_NE(gl_end, steps.begin());
  ASSERT_NE(gl_end, steps.end());
  EXPECT_EQ(gl_end[-1], "drop_all_gl_textures()");
  // The demo options turn frame buffers on: the water's reflection target goes with them.
  EXPECT_NE(std::find(steps.begin(), steps.end(), "free_reflection_framebuffer()"), steps.end());
  // 49 steps (no map, a frame buffer) plus the 17 of cleanup_mem, and the four lines
  // cleanup_mapinfo logs as it frees the map lists.
  EXPECT_EQ(steps.size(), 70u);
}

TEST(Program, FailedStartsEndWithTheirExitCodes) {
  struct Case {
    const char* remove;
    int code;
    const char* message;
  } cases[] = {
      {"languages/en/rules.xml", 3, "The rules.xml file was not found"},
      {"servers.lst", 1, "Fatal error: servers.lst file missing!"},
      {"ov.ini", 1, "Failure reading ov.ini"},
      {"actor_defs/actor_defs.xml", 1, "Failed to read actor defs. See logs, going to exit."},
  };
  for (const auto& c : cases) {
    std::string bundle = bundle_copy_in(make_scratch_dir("bundle"));
    ASSERT_EQ(std::remove((bundle + "/Contents/Resources/data/" + c.remove).c_str()), 0);
    ProgramRun run = run_program(bundle + "/Contents/MacOS/orvane", {}, false);
    EXPECT_EQ(exit_code(run), c.code) << c.remove << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Orvane - Fatal Error"), std::string::npos) << run.err;
  }
}

TEST(Program, GoesOnInItsOwnFolderWhenNoBundleDataFolderIsBesideIt) {
  // A program placed inside the data folder itself: "../Resources/data" is not beside it.
  std::string bundle = bundle_copy_in(make_scratch_dir("loose"));
  std::string data = bundle + "/Contents/Resources/data";
  const std::string program = bundle + "/Contents/MacOS/orvane";
  const std::string link = "ln '" + program + "' '" + data + "/orvane' 2>/dev/null";
  ASSERT_EQ(std::system((link + " || cp '" + program + "' '" + data + "/orvane'").c_str()), 0);
  ProgramRun run = run_program(data + "/orvane", {"-ll=d"}, true, "/");
  EXPECT_NE(run.err.find("Failed to change to data directory path"), std::string::npos);
  EXPECT_EQ(exit_code(run), 0) << run.err;
}

TEST(Program, TakesTheLaunchersArgumentsAndCommandLineOptions) {
  // As the launcher starts it: display mode, then the server word.
  std::string bundle = bundle_copy_in(make_scratch_dir("bundle"));
  ProgramRun run = run_program(bundle + "/Contents/MacOS/orvane",
                               {"-ll=d", "--limit_fps=30", "-AppleMagnifiedMode", "NO", "test"}, true);
  ASSERT_EQ(exit_code(run), 0) << run.err;
  std::string log = main_log(run.home);
  EXPECT_NE(log.find("Using the server profile: test"), std::string::npos);
  EXPECT_EQ(log.find("AppleMagnifiedMode"), std::string::npos) << log;
  EXPECT_EQ(log.find("Can't find var 'limit_fps"), std::string::npos);
  // The per-server folder of the chosen profile was created and seeded.
  EXPECT_FALSE(list_dir(run.home + "/.local/share/Orvane/test").empty());
}

TEST(Program, ChoosesTheServerProfileOrEndsWithoutOne) {
  // The saved default is looked for in the per-server lookup, which falls back to the data
  // folder: a default put there stands for one the player saved.
  struct Case {
    const char* servers;  // null: the demo list
    std::vector<std::string> args;
    int code;
    const char* expected;  // in the main log for a start, on standard error for a failure
  } cases[] = {
      {nullptr, {"-ll=d"}, 0, "Using the server profile: pk"},
      {nullptr, {"-ll=d", "TEST"}, 0, "Using the server profile: test"},  // the command line wins
      {"", {}, 1, "Fatal error: servers.lst is empty!"},
      {"pk pk 127.0.0.1 2001\n", {"nosuch"}, 1,
       "Fatal error: Fallback server profile ID [main] not found in servers.lst."},
  };
  for (const Case& c : cases) {
    std::string bundle = bundle_copy_in(make_scratch_dir("bundle"));
    std::string data = bundle + "/Contents/Resources/data/";
    if (c.servers) {
      write_file(data + "servers.lst", c.servers);
    } else {
      write_file(data + "default_server_id.txt", "pk \n");
    }
    ProgramRun run = run_program(bundle + "/Contents/MacOS/orvane", c.args, c.code == 0);
    EXPECT_EQ(exit_code(run), c.code) << run.err;
    const std::string& where = c.code == 0 ? main_log(run.home) : run.err;
    EXPECT_NE(where.find(c.expected), std::string::npos) << c.expected << "\n" << where;
    if (c.code != 0) continue;
    // The console's start-up notices went to the chat log of the chosen profile's folder.
    std::string chat_log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.home))
      if (entry.path().filename() == "chat_log.txt") chat_log = entry.path().string();
    EXPECT_NE(chat_log.find(c.args.size() > 1 ? "/test/chat_log.txt" : "/pk/chat_log.txt"),
              std::string::npos)
        << chat_log;
    std::string logged = read_file(chat_log);
    EXPECT_NE(logged.find("Log started at "), std::string::npos) << logged;
    EXPECT_TRUE(std::regex_search(logged, std::regex(R"(\n\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] The location of the data files)")))
        << logged;
  }
}
