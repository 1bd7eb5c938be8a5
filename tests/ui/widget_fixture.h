// A shown window "W" at (100, 100), 400 x 300, for the widget classes' tests, with the
// "Button Click" sound counted instead of played and input sent through the window manager's
// click path at screen positions.
#pragma once

#include "ui/widgets.h"
#include "window_fixture.h"

class WidgetClassTest : public WindowTest {
 protected:
  static inline int clicks = 0;
  void (*saved_sound)() = nullptr;
  int win = -1;

  void SetUp() override {
    WindowTest::SetUp();
    clicks = 0;
    saved_sound = wgt_button_click_sound;
    wgt_button_click_sound = [] { ++clicks; };
    win = game_window_at("W", 100, 100, 400, 300);
    win_draw_all(1);
  }
  void TearDown() override {
    wgt_button_click_sound = saved_sound;
    WindowTest::TearDown();
  }
  // A click at a point relative to the widget's top-left corner, as the player makes it.
  int click_widget(uint32_t id, int x, int y, int flags = CLICK_FLAG_LEFT) {
    ui_widget* w = wgt_find(win, id);
    EXPECT_NE(w, nullptr);
    if (!w) return -1;
    ui_window* window = win_get(win);
    mouse_x = window->screen_x + w->x + x;
    mouse_y = window->screen_y + w->y + y;
    return win_click_all(mouse_x, mouse_y, flags);
  }
  int key_widget(uint32_t id, uint32_t key, uint32_t character, uint32_t modifiers = 0) {
    ui_widget* w = wgt_find(win, id);
    EXPECT_NE(w, nullptr);
    if (!w) return -1;
    ui_window* window = win_get(win);
    return win_key_all(window->screen_x + w->x + 1, window->screen_y + w->y + 1, key, character, modifiers);
  }
};
