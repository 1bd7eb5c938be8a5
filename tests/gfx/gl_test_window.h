// Opens the real game window on the test's X display (Xvfb with Mesa's software GL) and
// closes it again, so that each test starts from no window.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>

#include "config/translations.h"
#include "gfx/gl_window.h"
#include "ui/windows.h"

namespace orvane_test {

// One frame of windows as the scene draws it: cleared, 2D projection with the origin top left,
// every window drawn.
inline void draw_windows_frame() {
  glViewport(0, 0, window_width, window_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, window_width, window_height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  win_draw_all(1);
  glFinish();
}

class GameWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    init_localised_strings();
  }
  void TearDown() override {
    // SDL stays up: quitting it unloads the GL driver, and the leak checker could then no
    // longer tell the driver's own leftovers from ours.
    gl_window_cleanup();
    full_screen = 0;
    video_mode = 4;
    video_width = 640;
    video_height = 480;
  }
  static void open_with_mode(int mode, int width = 640, int height = 480) {
    video_mode = mode;
    video_width = width;
    video_height = height;
    open_game_window();
  }
  // The size of the game window as the X server knows it, from xwininfo.
  static bool x_window_size(int* width, int* height, std::string* name) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(game_window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    std::string command = "xwininfo -id " + std::to_string(static_cast<unsigned long>(info.info.x11.window));
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char line[512];
    *width = *height = -1;
    while (fgets(line, sizeof(line), pipe)) {
      std::string text(line);
      sscanf(line, "  Width: %d", width);
      sscanf(line, "  Height: %d", height);
      size_t quote = text.find('"');
      if (name && quote != std::string::npos) *name = text.substr(quote + 1, text.rfind('"') - quote - 1);
    }
    return pclose(pipe) == 0 && *width > 0 && *height > 0;
  }
};

}  // namespace orvane_test
