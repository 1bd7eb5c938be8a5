// The real client program for the tests that drive it as a player would: a copy of the built
// bundle in a scratch folder, started with a home folder of its own on a private X server,
// driven by xdotool and looked at through screenshots of its window.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/x_session.h"

namespace orvane_test {

class ClientProgram {
 public:
  explicit ClientProgram(XSession& x) : x_(x) {}
  ClientProgram(const ClientProgram&) = delete;
  ClientProgram& operator=(const ClientProgram&) = delete;
  ~ClientProgram() { kill_now(); }

  // Copies the built bundle to dir/Orvane.app; the data folder is then dir's own to change.
  static bool copy_bundle(const std::string& dir) {
    const std::string cmd = "cp -a '" ORVANE_TEST_BUNDLE "' '" + dir + "/Orvane.app'";
    return std::system(cmd.c_str()) == 0;
  }

  // Starts dir/Orvane.app's program with the arguments, its home folder dir/home and its
  // output in dir/out.txt and dir/err.txt, and waits for its window. False when it did not
  // start or no window came.
  bool start(const std::string& dir, std::vector<std::string> args) {
    dir_ = dir;
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
      if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "HOME=", 5) != 0) env_text.push_back(*e);
    env_text.push_back("DISPLAY=" + x_.display());
    env_text.push_back("HOME=" + dir + "/home");
    env_text.push_back("ORVANE_HEADLESS=1");
    env_text.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    std::vector<char*> env;
    for (std::string& s : env_text) env.push_back(s.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = dir + "/Orvane.app/Contents/MacOS/orvane";
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid = -1;
      return false;
    }
    const std::string found = x_.xdotool("search --sync --onlyvisible --name '^Orvane$'");
    window = std::strtoul(found.c_str(), nullptr, 10);
    return window != 0;
  }

  screenshot capture() { return x_.capture(window, dir_ + "/shot.png"); }
  // Reads the window back until `drawn` holds (or 30 s passed); the last read.
  screenshot capture_when(const std::function<bool(const screenshot&)>& drawn) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    screenshot s = capture();
    while (!drawn(s) && std::chrono::steady_clock::now() < deadline) s = capture();
    return s;
  }

  void key(const std::string& names) { x_.xdotool("key --window " + std::to_string(window) + " --delay 30 " + names); }
  void type(const std::string& text) {
    x_.xdotool("type --window " + std::to_string(window) + " --delay 40 '" + text + "'");
  }
  void move_to(int px, int py) {
    x_.xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(px) + " " + std::to_string(py));
  }
  void click_at(int px, int py) {
    move_to(px, py);
    x_.xdotool("click 1");
  }

  // Waits up to timeout_ms for the program to end by itself, then ends it with SIGTERM (an
  // orderly end); the wait status.
  int wait_for_exit(int timeout_ms) {
    int status = -1;
    if (reaped(timeout_ms, &status)) return status;
    return terminate();
  }
  // SIGTERM, then up to 30 s for the orderly end (SIGKILL after that); the wait status.
  int terminate() {
    int status = -1;
    if (pid <= 0) return status;
    kill(pid, SIGTERM);
    if (!reaped(30000, &status)) kill_now();
    return status;
  }

  void kill_now() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  pid_t pid = -1;
  unsigned long window = 0;

 private:
  // Whether the program ended within timeout_ms; its status then.
  bool reaped(int timeout_ms, int* status) {
    for (int waited = 0; pid > 0; waited += 50) {
      if (waitpid(pid, status, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      if (waited >= timeout_ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  XSession& x_;
  std::string dir_;
};

}  // namespace orvane_test
