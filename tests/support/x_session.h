// A private X server for the tests that drive a real program window as a player would:
// Xvfb on a free display number, xdotool for clicks and keys, and screenshots of a window
// read back through ImageMagick's `import`.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace orvane_test {

// A window's pixels as read back from the X server.
struct screenshot {
  int w = 0, h = 0;
  std::vector<Uint8> rgba;

  // Pixels of the rectangle (clipped to the picture) whose colour matches.
  int count(int x, int y, int width, int height, const std::function<bool(int, int, int)>& match) const {
    int n = 0;
    for (int py = std::max(y, 0); py < std::min(y + height, h); ++py)
      for (int px = std::max(x, 0); px < std::min(x + width, w); ++px) {
        const Uint8* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
        if (match(p[0], p[1], p[2])) ++n;
      }
    return n;
  }
  int count_all(const std::function<bool(int, int, int)>& match) const { return count(0, 0, w, h, match); }
  // The smallest rectangle holding every matching pixel; false when none matches.
  bool bounds(const std::function<bool(int, int, int)>& match, int* x0, int* y0, int* x1, int* y1) const {
    *x0 = w;
    *y0 = h;
    *x1 = *y1 = -1;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        const Uint8* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
        if (!match(p[0], p[1], p[2])) continue;
        *x0 = std::min(*x0, px);
        *y0 = std::min(*y0, py);
        *x1 = std::max(*x1, px);
        *y1 = std::max(*y1, py);
      }
    return *x1 >= 0;
  }
};

// Runs a command line and gives back its standard output; `ok` tells whether it exited 0.
inline std::string run_command(const std::string& command, bool* ok) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) {
    *ok = false;
    return out;
  }
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) out.append(buffer, n);
  *ok = pclose(f) == 0;
  return out;
}

class XSession {
 public:
  XSession() = default;
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

  // Xvfb writes its display number to the pipe once it takes connections; a number another
  // server holds makes it give up, and the next one is tried.
  bool start(int width, int height, int first_number) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int tries = 0; tries < 100 && display_.empty(); ++tries) {
      const int number = first_number + (getpid() + tries) % 100;
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      const std::string name = ":" + std::to_string(number);
      const char* argv[] = {"Xvfb", name.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
                            "tcp", nullptr};
      pid_t pid;
      const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
      posix_spawn_file_actions_destroy(&actions);
      close(fds[1]);
      if (spawned != 0) {
        close(fds[0]);
        return false;
      }
      std::string said;
      char c;
      pollfd p{fds[0], POLLIN, 0};
      while (said.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1) said += c;
      close(fds[0]);
      if (said.find('\n') != std::string::npos) {
        display_ = name;
        xvfb_ = pid;
      } else {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    return !display_.empty();
  }

  const std::string& display() const { return display_; }

  std::string xdotool(const std::string& args) {
    bool ok = false;
    std::string out = run_command("DISPLAY=" + display_ + " timeout 30 xdotool " + args + " 2>&1", &ok);
    EXPECT_TRUE(ok) << "xdotool " << args << ": " << out;
    return out;
  }

  screenshot capture(unsigned long window, const std::string& scratch_file) {
    screenshot s;
    bool ok = false;
    std::string out = run_command("DISPLAY=" + display_ + " timeout 20 import -silent -window " +
                                      std::to_string(window) + " " + scratch_file + " 2>&1",
                                  &ok);
    EXPECT_TRUE(ok) << out;
    SDL_Surface* loaded = IMG_Load(scratch_file.c_str());
    if (!loaded) return s;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return s;
    s.w = rgba->w;
    s.h = rgba->h;
    s.rgba.resize(static_cast<size_t>(s.w) * s.h * 4);
    for (int y = 0; y < s.h; ++y)
      memcpy(&s.rgba[static_cast<size_t>(y) * s.w * 4], static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch,
             static_cast<size_t>(s.w) * 4);
    SDL_FreeSurface(rgba);
    return s;
  }

 private:
  std::string display_;
  pid_t xvfb_ = -1;
};

}  // namespace orvane_test
