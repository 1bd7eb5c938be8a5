// Widget handlers that destroy widgets or their own window while a draw or input pass walks
// the window's widget list.
#include <gtest/gtest.h>

#include "ui/widgets.h"
#include "window_fixture.h"

namespace {
// The handlers are plain functions without captures, so they find the window to destroy and count
// their runs through these two variables; SetUp sets both again for each test.
int doomed_window = -1;
int calls = 0;

int destroy_window(ui_widget*, int, int, void*) {
  ++calls;
  win_destroy(doomed_window);
  return 0;
}
int destroy_window_on_draw(ui_widget*, void*) {
  ++calls;
  win_destroy(doomed_window);
  return 0;
}
// Runs on widget 1 and removes widget 2, the next one the pass would come to. Returning 0 leaves
// the click unclaimed, so the pass has a reason to go on looking.
int destroy_sibling_on_click(ui_widget* w, int, int, int, void*) {
  ++calls;
  wgt_destroy(w->window_id, 2);
  return 0;
}
int count_click(ui_widget*, int, int, int, void*) {
  ++calls;
  return 0;
}
int destroy_sibling_on_key(ui_widget* w, int, int, uint32_t, uint32_t, uint16_t, void*) {
  ++calls;
  wgt_destroy(w->window_id, 2);
  return 0;
}
}  // namespace

class ReviewDispatchTest : public WindowTest {
 protected:
  int win = -1;
  void SetUp() override {
    WindowTest::SetUp();
    calls = 0;
    win = game_window_at("W", 100, 100, 200, 150);
    doomed_window = win;
    // Two overlapping widgets under the pointer at (150, 150).
    wgt_add(win, 1, nullptr, 10, 10, 80, 80, 1.0f, 0, nullptr, nullptr, nullptr);
    wgt_add(win, 2, nullptr, 10, 10, 80, 80, 1.0f, 0, nullptr, nullptr, nullptr);
    // Screen position (150, 150) is (50, 50) inside the window, within both widgets' 10 to 90
    // span.
    mouse_x = mouse_y = 150;
  }
};

TEST_F(ReviewDispatchTest, AWidgetThatDestroysItsWindowEndsTheDrawPassOfThatWindow) {
  wgt_set_hover_handler(win, 1, destroy_window);
  wgt_set_hover_handler(win, 2, destroy_window);
  win_draw_all(1);
  EXPECT_EQ(win_get(win), nullptr);
  // Both widgets carry the handler, so a count of 1 means the second was not called once the
  // window had gone.
  EXPECT_EQ(calls, 1);

  calls = 0;
  // The first half destroyed the fixture's window, so the draw handlers need a new one, and
  // doomed_window must follow it.
  win = doomed_window = game_window_at("W", 100, 100, 200, 150);
  wgt_add(win, 1, nullptr, 10, 10, 80, 80, 1.0f, 0, nullptr, nullptr, nullptr);
  wgt_add(win, 2, nullptr, 10, 10, 80, 80, 1.0f, 0, nullptr, nullptr, nullptr);
  wgt_set_draw_handler(win, 1, destroy_window_on_draw);
  wgt_set_draw_handler(win, 2, destroy_window_on_draw);
  mouse_x = mouse_y = 0;
  win_draw_all(1);
  EXPECT_EQ(win_get(win), nullptr);
  EXPECT_EQ(calls, 1);
}

TEST_F(ReviewDispatchTest, AWidgetThatDestroysTheNextWidgetDuringAClickOrKeyIsSafe) {
  win_draw_all(1);
  wgt_set_click_handler(win, 1, destroy_sibling_on_click);
  wgt_set_click_handler(win, 2, count_click);
  win_click(win, 150, 150, 0);
  // A second call could only come from count_click on widget 2, which had been destroyed by then.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(wgt_find(win, 2), nullptr);

  calls = 0;
  // Puts widget 2 back so that the key pass again has a following widget to lose.
  wgt_add(win, 2, nullptr, 10, 10, 80, 80, 1.0f, 0, nullptr, nullptr, nullptr);
  wgt_set_key_handler(win, 1, destroy_sibling_on_key);
  win_key(win, 150, 150, 'a', 'a', 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(wgt_find(win, 2), nullptr);
}

TEST_F(ReviewDispatchTest, AWindowDestroyedByItsPreDrawHandlerIsNotDrawnFurther) {
  win_set_handler(win, WHK_PRE_DRAW, +[](ui_window*) {
    win_destroy(doomed_window);
    return 0;
  });
  // One counter serves the window's draw and post-draw handlers, and the widget's draw handler
  // adds to it too. The pre-draw handler does not count itself, so 0 at the end means that none of
  // the three ran.
  auto count = +[](ui_window*) {
    ++calls;
    return 1;
  };
  win_set_handler(win, WHK_DRAW, count);
  win_set_handler(win, WHK_POST_DRAW, count);
  wgt_set_draw_handler(win, 1, [](ui_widget*, void*) {
    ++calls;
    return 0;
  });
  mouse_x = mouse_y = 0;
  win_draw_all(1);
  EXPECT_EQ(win_get(win), nullptr);
  EXPECT_EQ(calls, 0);
}
