// The select list: growing with its items, the scrollbar that comes below a maximum height,
// selection by click and by id, and clearing.
#include <gtest/gtest.h>

#include "ui/scrollbar.h"
#include "ui/select_list.h"
#include "widget_fixture.h"

namespace {
constexpr uint32_t LIST = 4;
}

// Builds the list under test from the y positions of its items, so that each test can choose
// whether a scrollbar appears.
class SelectListTest : public WidgetClassTest {
 protected:
  // A list at (20, 20), 200 wide, at most 100 high; items 24 high (scale 0.8) at the ys.
  void make(std::initializer_list<int> ys) {
    ASSERT_EQ(wgt_add_select_list_full(win, LIST, nullptr, 20, 20, 200, 1.0f, -1, -1, -1, 100, 0), LIST);
    // The height starts at 0 and comes from the items added, not from the maximum of 100.
    EXPECT_EQ(wgt_select_list_height(win, LIST), 0);
    int i = 0;
    // Adding returns the new item's index, counted from 0.
    for (int y : ys) EXPECT_EQ(wgt_select_list_add_item_full(win, LIST, 0, y, 0, "item", 0.8f, 0), i++);
  }
};

TEST_F(SelectListTest, AScrollbarComesOnlyForAnItemPlacedBelowTheMaximumHeight) {
  make({0, 24, 48, 72, 96, 100});
  EXPECT_EQ(wgt_select_list_scrollbar(win, LIST), -1) << "an item at y = 100 is not below it";
  // The lowest item starts at 100 and is 24 high, so the list reaches 124, past its maximum, as
  // long as no scrollbar exists.
  EXPECT_EQ(wgt_select_list_height(win, LIST), 124) << "the list grew with its items";
  EXPECT_EQ(wgt_select_list_get_scroll(win, LIST), -1);

  // 124 is greater than the maximum of 100, so this item brings the scrollbar.
  EXPECT_EQ(wgt_select_list_add_item_full(win, LIST, 0, 124, 0, "last", 0.8f, 0), 6);
  int bar = wgt_select_list_scrollbar(win, LIST);
  ASSERT_GE(bar, 0);
  ui_widget* b = wgt_find(win, static_cast<uint32_t>(bar));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->x, 20 + 200 - 20);
  EXPECT_EQ(b->y, 20);
  EXPECT_EQ(b->width, 20);
  EXPECT_EQ(b->height, 100);
  // The bar takes 20 pixels and 2 more are left beside it: 200 becomes 178.
  EXPECT_EQ(wgt_width(win, LIST), 200 - 22) << "the scrollbar's room comes from the list";
  EXPECT_EQ(wgt_select_list_height(win, LIST), 100);
  EXPECT_EQ(wgt_select_list_set_scroll(win, LIST, 50), 1);
  // Seven items give positions 0 to 6, so the request for 50 is lowered to 6.
  EXPECT_EQ(wgt_select_list_get_scroll(win, LIST), 6) << "one position per item after the first";
  EXPECT_EQ(wgt_select_list_set_scroll_max(win, LIST, -3), 1);
  // The maximum of -3 is raised to 1, and the position of 6 comes down with it.
  EXPECT_EQ(wgt_select_list_get_scroll(win, LIST), 1);

  wgt_set_colour(win, LIST, 0.1f, 0.2f, 0.3f);
  EXPECT_FLOAT_EQ(b->colour[2], 0.3f) << "the scrollbar takes the list's colour";
}

TEST_F(SelectListTest, ClicksSelectOnlyItemsShownAndTheWheelScrolls) {
  make({0, 24, 48, 72, 96, 100, 124});
  // Unscrolled, the items from y = 0 down to the last that fits in 100 pixels are shown:
  // the item at 96 does not fit.
  click_widget(LIST, 50, 98);
  // The first item counts as selected before any click. The item at 96 would end at 120, beyond
  // the 100 pixels shown, so the click at 98 finds nothing.
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), 0) << "nothing shown there";
  EXPECT_EQ(clicks, 0);
  click_widget(LIST, 50, 30);
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), 1);
  EXPECT_EQ(clicks, 1);
  // y = 24 is where item 0 ends and item 1 begins.
  click_widget(LIST, 50, 24);
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), 1) << "an item's edge is not inside it";

  for (int i = 0; i < 3; ++i) click_widget(LIST, 50, 50, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(wgt_select_list_get_scroll(win, LIST), 3);
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), 1) << "a wheel turn selects nothing";
  // Position 3 puts item 3, placed at y = 72, at the top; it now covers 0 to 24, which takes in
  // the click at 10.
  click_widget(LIST, 50, 10);
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), 3) << "the first shown item is at the top";
  // Item 6 is placed at 124 and drawn at 124 - 72 = 52, so it covers 52 to 76. Item 5 ends at 52,
  // which leaves item 6 alone under y = 60.
  click_widget(LIST, 50, 60, CLICK_FLAG_RIGHT);
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), 6) << "drawn 52 below the top";
  click_widget(LIST, 50, 50, CLICK_FLAG_WHEEL_UP);
  EXPECT_EQ(wgt_select_list_get_scroll(win, LIST), 2);
}

TEST_F(SelectListTest, SelectingByIdScrollsTheItemIntoViewAndEmptyTextsLeaveGapsInTheIds) {
  make({0, 24, 48, 72, 96, 100, 124});
  // A refused text still uses up an id: the empty one takes 7 and the null one 8, while the next
  // free index stays 7. The third item therefore gets index 7 and id 9, and its last argument
  // selects it.
  EXPECT_EQ(wgt_select_list_add_item(win, LIST, 0, 148, "", 0), 7) << "an empty text adds nothing";
  EXPECT_EQ(wgt_select_list_add_item(win, LIST, 0, 148, nullptr, 0), 7);
  EXPECT_EQ(wgt_select_list_add_item(win, LIST, 0, 148, "after the gap", 1), 7);
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), 9) << "item 7 has id 9";

  EXPECT_EQ(wgt_select_list_set_selected(win, LIST, 6), 6);
  EXPECT_EQ(wgt_select_list_get_scroll(win, LIST), 6) << "it did not fit below the first shown item";
  EXPECT_EQ(wgt_select_list_set_selected(win, LIST, 1), 1);
  EXPECT_EQ(wgt_select_list_get_scroll(win, LIST), 1) << "it lay above the first shown item";
  // With item 1 at the top, item 2 is drawn from 24 to 48, inside the 100 pixels, so the position
  // is left alone.
  EXPECT_EQ(wgt_select_list_set_selected(win, LIST, 2), 2);
  EXPECT_EQ(wgt_select_list_get_scroll(win, LIST), 1) << "already in view";
  EXPECT_EQ(wgt_select_list_set_selected(win, LIST, 7), -1) << "no item has id 7";
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), 2);
}

TEST_F(SelectListTest, ClearingRemovesItemsAndScrollbarButNotTheSelectedIndex) {
  make({0, 24, 48, 72, 96, 100, 124});
  wgt_select_list_set_selected(win, LIST, 3);
  // The id must be read before clearing, which destroys the scrollbar and makes this call return
  // -1.
  int bar = wgt_select_list_scrollbar(win, LIST);
  EXPECT_EQ(wgt_select_list_clear(win, LIST), 1);
  EXPECT_EQ(wgt_find(win, static_cast<uint32_t>(bar)), nullptr);
  EXPECT_EQ(wgt_select_list_scrollbar(win, LIST), -1);
  EXPECT_EQ(wgt_width(win, LIST), 200);
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), -1) << "index 3 names no item now";
  // Index 3 names an item again once the fourth is added. The last one starts at 72, so no
  // scrollbar returns.
  for (int i = 0; i < 4; ++i) wgt_select_list_add_item(win, LIST, 0, 24 * i, "again", 0);
  EXPECT_EQ(wgt_select_list_get_selected(win, LIST), 3) << "ids start at 0 again; index 3 stayed selected";
}

// Calls that give an index, id, position or height answer -1, since 0 is a valid value there;
// calls that report success answer 0.
TEST_F(SelectListTest, AMissingListIsRefused) {
  EXPECT_EQ(wgt_select_list_add_item(win, 99, 0, 0, "x", 0), -1);
  EXPECT_EQ(wgt_select_list_get_selected(win, 99), -1);
  EXPECT_EQ(wgt_select_list_set_selected(win, 99, 0), -1);
  EXPECT_EQ(wgt_select_list_get_scroll(win, 99), -1);
  EXPECT_EQ(wgt_select_list_set_scroll(win, 99, 0), 0);
  EXPECT_EQ(wgt_select_list_set_scroll_max(win, 99, 0), 0);
  EXPECT_EQ(wgt_select_list_height(win, 99), -1);
  EXPECT_EQ(wgt_select_list_clear(win, 99), 0);
  uint32_t plain = wgt_add_select_list(win, nullptr, 0, 0, 100);
  EXPECT_GE(plain, FIRST_FREE_WIDGET_ID);
  EXPECT_EQ(wgt_select_list_set_scroll(win, plain, 0), 0) << "no scrollbar";
  EXPECT_EQ(wgt_select_list_get_selected(win, plain), -1) << "no items";
}
