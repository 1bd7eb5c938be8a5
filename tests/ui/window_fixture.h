// A fresh window manager for each test: empty table and menus, an 800 x 600 screen, the
// pointer at the origin, no modifiers held and a clock the test moves.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/options.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

// Mouse buttons as the event pump delivers them: synthetic SDL events through
// dispatch_sdl_event.
namespace ui_events {
inline SDL_Event button(uint32_t type, int x, int y, uint8_t which = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline void press(int x, int y, uint8_t which = SDL_BUTTON_LEFT) {
  SDL_Event e = button(SDL_MOUSEBUTTONDOWN, x, y, which);
  EXPECT_EQ(dispatch_sdl_event(&e), 0);
}

inline void release(int x, int y, uint8_t which = SDL_BUTTON_LEFT) {
  SDL_Event e = button(SDL_MOUSEBUTTONUP, x, y, which);
  dispatch_sdl_event(&e);
}

inline void click(int x, int y, uint8_t which = SDL_BUTTON_LEFT) {
  press(x, y, which);
  release(x, y, which);
}
}  // namespace ui_events

class WindowTest : public ::testing::Test {
 protected:
  static inline uint32_t now = 100000;
  static uint32_t fake_clock() { return now; }

  void SetUp() override {
    // The built-in English texts: title menus are made from the localised menu text.
    static bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) {
      mwin_set_id(i, -1);
      managed_window_scale[i] = 1.0f;
    }
    window_width = 800;
    window_height = 600;
    mouse_x = mouse_y = 0;
    dispatch_state = event_dispatch_state{0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0};
    disable_window_scaling_controls = 0;
    opaque_window_backgrounds = 0;
    ui_scale = 1.0f;
    effective_ui_scale = 1.0f;  // whatever an earlier test left
    SDL_SetModState(KMOD_NONE);
    win_clock = fake_clock;
  }
  void TearDown() override {
    win_free_all();
    ctxmenu_free_all();
  }

  // A movable game window with title bar, close box and the usual frame.
  static int game_window_at(const char* name, int x, int y, int w, int h, uint32_t extra = 0) {
    return win_create(name, -1, 0, x, y, w, h, WF_GAME_WINDOW | extra);
  }
  static int order_of(int id) { return win_get(id)->order; }
};

// The real game window at 800 x 600 under Xvfb with an empty window manager and no menus,
// emptied again after the test.
class ShownGameWindowTest : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);  // 800 x 600
    win_free_all();
    ctxmenu_free_all();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      win_free_all();
      ctxmenu_free_all();
    }
    GameWindowTest::TearDown();
  }
};
