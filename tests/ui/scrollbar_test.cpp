// The scrollbar's position under clicks, wheel turns and drags, and its limits.
#include <gtest/gtest.h>

#include "ui/scrollbar.h"
#include "widget_fixture.h"

using ScrollbarTest = WidgetClassTest;

// A bar 20 wide (c = 5: arrows 15 high at each end) and 200 high: the thumb's centre travels
// the 145 pixels from y = 25 to y = 170 over positions 0 to 10.
TEST_F(ScrollbarTest, ClicksStepOnTheArrowsAndJumpAlongTheTrack) {
  struct case_t {
    int y, flags, expected;
    const char* what;
  } cases[] = {
      {10, CLICK_FLAG_LEFT, 3, "top arrow: one step up"},
      {190, CLICK_FLAG_LEFT, 7, "bottom arrow: one step down"},
      {100, CLICK_FLAG_WHEEL_UP, 3, "wheel up anywhere"},
      {100, CLICK_FLAG_WHEEL_DOWN, 7, "wheel down anywhere"},
      {25, CLICK_FLAG_LEFT, 0, "at 5c the thumb's top rests at the top"},
      {97, CLICK_FLAG_LEFT, 4, "half way: (97 - 25) / 14.5"},
      {186, CLICK_FLAG_LEFT, 7, "just inside the bottom arrow"},
      {184, CLICK_FLAG_LEFT, 10, "just above it: the track's end"},
      {100, CLICK_FLAG_RIGHT, 5, "any button"},
  };
  for (const case_t& c : cases) {
    ASSERT_EQ(wgt_add_scrollbar_full(win, 5, nullptr, 50, 20, 20, 200, 1.0f, 0, 5, 2, 10), 5u);
    EXPECT_EQ(click_widget(5, 10, c.y, c.flags), win) << c.what;
    EXPECT_EQ(wgt_scrollbar_get_pos(win, 5), c.expected) << c.what;
    wgt_destroy(win, 5);
  }
  wgt_add_scrollbar_full(win, 5, nullptr, 50, 20, 20, 200, 1.0f, 0, 1, 3, 10);
  click_widget(5, 10, 5);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, 5), 0) << "no step goes below 0";
  click_widget(5, 10, 150);
  click_widget(5, 10, 195);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, 5), 10) << "nor above the maximum";
}

TEST_F(ScrollbarTest, NothingToScrollKeepsThePositionAtZero) {
  wgt_add_scrollbar_full(win, 5, nullptr, 50, 20, 20, 200, 1.0f, 0, 3, 1, 0);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, 5), 0) << "a start beyond the maximum is lowered";
  for (int y : {5, 100, 195}) {
    click_widget(5, 10, y);
    EXPECT_EQ(wgt_scrollbar_get_pos(win, 5), 0) << y;
  }
  click_widget(5, 10, 100, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, 5), 0);

  // A track shorter than the thumb cannot be clicked along; the arrows still work.
  wgt_add_scrollbar_full(win, 6, nullptr, 100, 20, 20, 40, 1.0f, 0, 2, 1, 5);
  click_widget(6, 10, 20);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, 6), 2);
  click_widget(6, 10, 3);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, 6), 1);
}

TEST_F(ScrollbarTest, SettersClampAndRefuseMissingScrollbars) {
  uint32_t id = wgt_add_scrollbar(win, nullptr, 10, 10, 20, 120);
  EXPECT_GE(id, FIRST_FREE_WIDGET_ID);
  EXPECT_EQ(wgt_scrollbar_set_pos(win, id, 1000), 1);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, id), 120) << "the maximum starts as the height";
  EXPECT_EQ(wgt_scrollbar_set_max(win, id, -5), 1);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, id), 1) << "a negative maximum becomes 1";
  EXPECT_EQ(wgt_scrollbar_set_pos(win, id, -3), 1);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, id), 0);
  EXPECT_EQ(wgt_scrollbar_set_max(win, id, 50), 1);
  EXPECT_EQ(wgt_scrollbar_set_step(win, id, 20), 1);
  EXPECT_EQ(wgt_scrollbar_step_down(win, id), 1);
  EXPECT_EQ(wgt_scrollbar_step_down(win, id), 1);
  EXPECT_EQ(wgt_scrollbar_step_down(win, id), 1);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, id), 50);
  EXPECT_EQ(wgt_scrollbar_step_up(win, id), 1);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, id), 30);

  EXPECT_EQ(wgt_scrollbar_get_pos(win, 999), -1);
  EXPECT_EQ(wgt_scrollbar_set_pos(win, 999, 1), 0);
  EXPECT_EQ(wgt_scrollbar_set_step(win, 999, 1), 0);
  EXPECT_EQ(wgt_scrollbar_set_max(win, 999, 1), 0);
  EXPECT_EQ(wgt_scrollbar_step_up(win, 999), 0);
  EXPECT_EQ(wgt_scrollbar_step_down(win, 999), 0);
  EXPECT_EQ(wgt_add_scrollbar(77, nullptr, 0, 0, 10, 10), 0u) << "no such window";
}

// The own scrollbar of a scrolled window rides with the content; after a drag it must be
// where the next frame draws it, or the next motion event of the same frame would land on
// another part of the bar and make the thumb jump.
TEST_F(ScrollbarTest, DraggingAWindowsOwnScrollbarKeepsItUnderThePointer) {
  int scrolled = game_window_at("S", 500, 100, 200, 300, WF_VSCROLL);
  win_set_scroll_max(scrolled, 100);
  win_draw_all(1);
  auto bar = static_cast<uint32_t>(win_get(scrolled)->scrollbar_id);
  ASSERT_EQ(wgt_find(scrolled, bar)->y, 20) << "below the close box";
  // Bar 20 wide (c = 5) and 280 high: 225 pixels of track for 100 positions.
  const int x = 500 + 190, y = 100 + 20 + 137;
  ASSERT_EQ(win_drag_all(x, y, CLICK_FLAG_LEFT, 0, 3), scrolled);
  EXPECT_EQ(win_get_scroll_pos(scrolled), 49);
  EXPECT_EQ(wgt_find(scrolled, bar)->x, 180);
  EXPECT_EQ(wgt_find(scrolled, bar)->y, 20 + 49);
  ASSERT_EQ(win_drag_all(x, y, CLICK_FLAG_LEFT, 0, 1), scrolled);
  EXPECT_EQ(win_get_scroll_pos(scrolled), 49) << "the same pointer place, the same position";
  win_end_drag_all();
}
