// Widget records, their class operations before their own handlers, and the operations that
// address a widget by window and id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/widgets.h"
#include "window_fixture.h"

namespace {
// The callbacks below are plain function pointers and can hold no state of their own, so they
// report into this list and take their results from the variables beside it. SetUp resets them
// before each test.
std::vector<std::string> trail;
int class_click_result = 0;
int handler_click_result = 0;
int button_clicks = 0;

int class_init(ui_widget*) {
  trail.push_back("class init");
  return 0;
}
// Notes the font category to show that the widget already has it when the handler runs. The data
// must be null or a C string.
int init_handler(ui_widget* w, void* data) {
  trail.push_back(std::string("init handler ") + (data ? static_cast<const char*>(data) : "null") + " " +
                  std::to_string(w->font_category));
  return 0;
}
int class_click(ui_widget*, int, int, int) {
  trail.push_back("class click");
  return class_click_result;
}
int handler_click(ui_widget*, int x, int y, int, void*) {
  trail.push_back("handler click " + std::to_string(x) + "," + std::to_string(y));
  return handler_click_result;
}
// The id is noted first, then the widget goes to wclass_free_data, since its data came from calloc
// in add().
int class_destroy(ui_widget* w) {
  trail.push_back("class destroy " + std::to_string(w->id));
  return wclass_free_data(w);
}
int destroy_handler(ui_widget* w, void*) {
  trail.push_back("destroy handler " + std::to_string(w->id));
  return 0;
}
// The -1 is deliberate: from a click operation it would stop the widget's own handler, and the
// font test shows that here it does not.
int class_font(ui_widget*, int category) {
  trail.push_back("class font " + std::to_string(category));
  return -1;
}
int handler_font(ui_widget*, int, void*) {
  trail.push_back("handler font");
  return 2;
}
int class_paste(ui_widget*, const char* text) {
  trail.push_back(std::string("paste ") + text);
  return 5;
}
// The 1000 makes the class's result recognisable when wgt_move passes it on.
int class_move(ui_widget*, int x, int y) { return 1000 + x + y; }
int window_click(ui_window*, int, int, int) {
  trail.push_back("window click");
  return 1;
}

// The operations are filled in by position, so one inserted into ui_widget_class would shift those
// after it. The null ones show that a class may leave operations out.
const ui_widget_class test_class = {class_init, nullptr, class_click, nullptr,     nullptr,     nullptr,
                                    nullptr,    class_destroy, class_move, class_font, class_paste, nullptr};
}  // namespace

class WidgetTest : public WindowTest {
 protected:
  int win = -1;
  void SetUp() override {
    WindowTest::SetUp();
    trail.clear();
    class_click_result = handler_click_result = 0;
    button_clicks = 0;
    wgt_button_click_sound = [] { ++button_clicks; };
    win = game_window_at("W", 100, 100, 300, 200);
  }
  // Data is allocated only along with a class, because it is the class's destroy operation that
  // lets go of it.
  uint32_t add(uint32_t id, const ui_widget_class* cls = &test_class, int x = 10, int y = 10) {
    return wgt_add(win, id, nullptr, x, y, 50, 20, 1.0f, 0, cls, cls ? calloc(1, 8) : nullptr, nullptr);
  }
};

TEST_F(WidgetTest, AddRunsClassInitThenInitHandlerAndKeepsCreationOrder) {
  // Set before the widget is added: a new widget takes its window's font category, which the init
  // handler then reports as 3.
  win_set_font(win, 3);
  char name[] = "data";
  EXPECT_EQ(wgt_add(win, 7, init_handler, 4, 5, 60, 30, 1.5f, 0x200, &test_class, nullptr, name), 7u);
  add(2);
  ui_widget* w = wgt_find(win, 7);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(trail, (std::vector<std::string>{"class init", "init handler data 3", "class init"}));
  EXPECT_FLOAT_EQ(w->colour[0], 0.77f);
  EXPECT_FLOAT_EQ(w->colour[1], 0.57f);
  EXPECT_FLOAT_EQ(w->colour[2], 0.39f);
  EXPECT_EQ(w->window_id, win);
  EXPECT_EQ(w->flags, 0x200u);
  EXPECT_EQ(win_get(win)->widgets, w);
  EXPECT_EQ(w->next, wgt_find(win, 2));
}

TEST_F(WidgetTest, TheFirstOfTwoEqualIdsIsFoundAndDestroyed) {
  add(4);
  ui_widget* first = wgt_find(win, 4);
  add(4);
  ui_widget* second = first->next;
  // Reaches the first of the two widgets only, so a trail with one handler entry also shows that
  // the second was left alone.
  wgt_set_destroy_handler(win, 4, destroy_handler);
  trail.clear();
  EXPECT_EQ(wgt_destroy(win, 4), 1);
  EXPECT_EQ(trail, (std::vector<std::string>{"destroy handler 4", "class destroy 4"}));
  EXPECT_EQ(wgt_find(win, 4), second);
}

TEST_F(WidgetTest, SendStepsCombineClassAndHandlerResults) {
  // Only a class result of exactly -1 keeps the handler from running. Otherwise the two results
  // are joined bit by bit and a negative outcome is reported as 0: 2 | 1 is 3, while -3 | 4 is
  // still -3 and gives 0, where a sum would give 1.
  struct row {
    int class_result, handler_result;
    bool handler_runs;
    int reported;
  } rows[] = {
      {0, 0, true, 0}, {2, 1, true, 3}, {-1, 1, false, 0}, {0, -2, true, 0}, {-3, 4, true, 0},
  };
  add(1);
  wgt_set_click_handler(win, 1, handler_click);
  ui_widget* w = wgt_find(win, 1);
  for (const row& r : rows) {
    SCOPED_TRACE(r.class_result);
    trail.clear();
    class_click_result = r.class_result;
    handler_click_result = r.handler_result;
    EXPECT_EQ(wgt_send_click(w, 3, 4, 0), r.reported);
    EXPECT_EQ(trail.size(), r.handler_runs ? 2u : 1u);
  }
}

TEST_F(WidgetTest, AWidgetIsOfferedTheClickBeforeItsWindowAndMinusOnePassesItOn) {
  add(1, &test_class, 10, 10);
  wgt_set_click_handler(win, 1, handler_click);
  win_set_handler(win, WHK_CLICK, window_click);
  win_draw_all();
  trail.clear();
  class_click_result = 1;
  // The window is at 100, 100 and the widget at 10, 10 in it, so the handler sees the click at 10,
  // 5. Both clicks in this test return the window's id; the trail is what tells who took them.
  EXPECT_EQ(win_click_all(100 + 20, 100 + 15, CLICK_FLAG_LEFT), win);
  EXPECT_EQ(trail, (std::vector<std::string>{"class click", "handler click 10,5"}));

  trail.clear();
  class_click_result = -1;
  EXPECT_EQ(win_click_all(100 + 20, 100 + 15, CLICK_FLAG_LEFT), win);
  EXPECT_EQ(trail, (std::vector<std::string>{"class click", "window click"}));
}

TEST_F(WidgetTest, ARoundedButtonSoundsUnlessItsHandlerRefuses) {
  wgt_add(win, 1, nullptr, 0, 0, 40, 20, 1.0f, 0, &button_wclass, calloc(1, 8), nullptr);
  wgt_set_click_handler(win, 1, handler_click);
  ui_widget* w = wgt_find(win, 1);
  handler_click_result = 0;
  EXPECT_EQ(wgt_send_click(w, 1, 1, 0), 0);
  EXPECT_EQ(button_clicks, 1);
  // Both calls report 0, so the refusal shows in the sound alone: the count stays at 1.
  handler_click_result = -2;
  EXPECT_EQ(wgt_send_click(w, 1, 1, 0), 0);
  EXPECT_EQ(button_clicks, 1);
  add(2);  // another class never sounds
  wgt_send_click(wgt_find(win, 2), 1, 1, 0);
  EXPECT_EQ(button_clicks, 1);
}

TEST_F(WidgetTest, MovingToAnotherWindowRenumbersByItsLargestId) {
  // The moved widget gets the largest id there plus one, so 7 gives 8 and an empty window gives 1.
  // 65535 is the last that is counted on from; above it the widget keeps its own 42.
  struct row {
    uint32_t largest_there;  // 0: the other window has no widget
    uint32_t expected;
  } rows[] = {{0, 1}, {7, 8}, {65535, 65536}, {65536, 42}, {70000, 42}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.largest_there);
    int other = game_window_at("Other", 400, 100, 100, 100);
    if (r.largest_there) wgt_add(other, r.largest_there, nullptr, 0, 0, 5, 5, 1.0f, 0, nullptr, nullptr, nullptr);
    // Three widgets, so that the moved one comes from the middle of the list and its neighbours
    // have to be joined.
    add(41);
    add(42);
    add(43);
    int64_t menu = ctxmenu_create("Cut\nCopy", nullptr);
    ctxmenu_attach_widget(menu, win, 42);
    ui_widget* moved = wgt_find(win, 42);
    EXPECT_EQ(wgt_move_to_window(win, 42, other), r.expected);
    EXPECT_EQ(moved->window_id, other);
    EXPECT_EQ(wgt_find(other, r.expected), moved);
    EXPECT_EQ(moved->next, nullptr);
    EXPECT_EQ(wgt_find(win, 41)->next, wgt_find(win, 43));
    EXPECT_EQ(ctxmenu_widget_menu(win, 42), -1);
    EXPECT_EQ(ctxmenu_widget_menu(other, static_cast<int>(r.expected)), menu);
    // Takes the moved widget along. With 41 and 43 destroyed too, the next row starts from an
    // empty window again.
    win_destroy(other);
    wgt_destroy(win, 41);
    wgt_destroy(win, 43);
  }
  // 0 stands for a failed move: a widget that is not there, the window it is already in, a window
  // that does not exist.
  EXPECT_EQ(wgt_move_to_window(win, 99, win), 0u);
  add(5);
  EXPECT_EQ(wgt_move_to_window(win, 5, win), 0u);
  EXPECT_EQ(wgt_move_to_window(win, 5, 77), 0u);
  EXPECT_EQ(wgt_move_to_window(win, 6, game_window_at("X", 0, 30, 10, 10)), 0u);
}

TEST_F(WidgetTest, DestroyingTheWindowDestroysEveryWidgetWithItsHandlersAndMenus) {
  add(1);
  add(2);
  ctxmenu_attach_widget(ctxmenu_create("Cut", nullptr), win, 2);
  wgt_set_destroy_handler(win, 1, destroy_handler);
  wgt_set_destroy_handler(win, 2, destroy_handler);
  trail.clear();
  win_destroy(win);
  // The widgets go in creation order, and for each the handler runs before the class frees the
  // data, so it can still use it.
  EXPECT_EQ(trail, (std::vector<std::string>{"destroy handler 1", "class destroy 1", "destroy handler 2",
                                             "class destroy 2"}));
  EXPECT_EQ(ctxmenu_widget_menu(win, 2), -1);
}

TEST_F(WidgetTest, OperationsOnAMissingWidgetOrWindowGiveTheirNotFoundValue) {
  add(1);
  // In the existing window the id 9 is missing; for the other numbers the id 1 is used, which does
  // exist in "W", so the failure comes from the window.
  for (int window : {win, -1, 500, 127}) {
    uint32_t id = window == win ? 9 : 1;
    SCOPED_TRACE(window);
    EXPECT_EQ(wgt_find(window, id), nullptr);
    EXPECT_EQ(wgt_destroy(window, id), 0);
    EXPECT_EQ(wgt_move(window, id, 1, 1), 0);
    EXPECT_EQ(wgt_move_by(window, id, 1, 1), 0);
    EXPECT_EQ(wgt_resize(window, id, 1, 1), 0);
    EXPECT_EQ(wgt_set_flags(window, id, 1), 0);
    EXPECT_EQ(wgt_clear_flags(window, id, 1), 0);
    EXPECT_EQ(wgt_set_text_scale(window, id, 2.0f), 0);
    EXPECT_EQ(wgt_set_colour(window, id, 1, 1, 1), 0);
    EXPECT_EQ(wgt_set_font(window, id, 1), 0);
    EXPECT_EQ(wgt_set_user_data(window, id, nullptr), 0);
    EXPECT_EQ(wgt_set_click_handler(window, id, nullptr), 0);
    EXPECT_EQ(wgt_width(window, id), -1);
    EXPECT_EQ(wgt_height(window, id), -1);
  }
  EXPECT_EQ(wgt_add(-1, 3, nullptr, 0, 0, 1, 1, 1.0f, 0, nullptr, nullptr, nullptr), 0u);
}

TEST_F(WidgetTest, PlacementFlagsFontsAndPaste) {
  add(1, &test_class, 10, 20);
  ui_widget* w = wgt_find(win, 1);
  EXPECT_EQ(wgt_move(win, 1, 3, 4), 1007);  // the class move result
  EXPECT_EQ(wgt_move_by(win, 1, -5, 10), 1);
  // 3 - 5 is -2, which an unsigned 16-bit field holds as 65536 - 2.
  EXPECT_EQ(w->x, 65534);  // 16-bit arithmetic
  EXPECT_EQ(w->y, 14);
  wgt_set_flags(win, 1, WIDGET_DISABLED | WIDGET_INVISIBLE | 0x3);
  wgt_clear_flags(win, 1, WIDGET_INVISIBLE | 0x1);
  EXPECT_EQ(w->flags, WIDGET_DISABLED | 0x2);
  // Here 0 does not mean that the widget was missing: the new size is stored, as the next two
  // checks show.
  EXPECT_EQ(wgt_resize(win, 1, 70, 80), 0);
  EXPECT_EQ(wgt_width(win, 1), 70);
  EXPECT_EQ(wgt_height(win, 1), 80);

  w->on_font_change = handler_font;
  trail.clear();
  // A change of some category other than the widget's own runs neither the class operation nor the
  // handler.
  EXPECT_EQ(wgt_font_changed(w, w->font_category + 1), 0);
  EXPECT_TRUE(trail.empty());
  EXPECT_EQ(wgt_set_font(win, 1, 6), 1);
  EXPECT_EQ(w->font_category, 6);
  // The class's -1 does not keep the font-change handler from running.
  EXPECT_EQ(trail, (std::vector<std::string>{"class font 6", "handler font"}));
  // Unlike a click's, this result is passed on as it is: -1 has every bit set, so joining it with
  // 2 leaves -1.
  EXPECT_EQ(wgt_font_changed(w, 6), -1 | 2);

  EXPECT_EQ(wgt_send_paste(w, "abc"), 5);
  add(2, nullptr);
  EXPECT_EQ(wgt_send_paste(wgt_find(win, 2), "abc"), 0);
}

TEST_F(WidgetTest, NextFreeIdsCountUpFromTheTopOfTheOwnersRange) {
  uint32_t a = wgt_next_free_id();
  uint32_t b = wgt_next_free_id();
  // A lower bound is enough, as earlier calls in the same run may have moved the counter on.
  EXPECT_GE(a, FIRST_FREE_WIDGET_ID);
  EXPECT_EQ(b, a + 1);
}
