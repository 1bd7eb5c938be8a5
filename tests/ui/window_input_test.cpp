// Input reaches the windows the way the event pump delivers it: synthetic SDL events through
// dispatch_sdl_event. Handlers may destroy widgets or windows while a draw or input pass walks
// them.
#include <gtest/gtest.h>

#include "ui/scrollbar.h"
#include "ui/widgets.h"
#include "window_fixture.h"

using namespace ui_events;

namespace {
// The event carries position and movement separately and nothing here derives one from the other,
// so a caller has to pass matching values. The left button counts as held by default, which suits
// drags; pass 0 for a plain move.
void motion(int x, int y, int dx, int dy, uint32_t held = SDL_BUTTON_LMASK) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  e.motion.state = held;
  dispatch_sdl_event(&e);
}

// The caller chooses the timestamp because the time between a key down and the text after it can
// decide whether that text counts as typing.
void key_down(SDL_Keycode code, uint32_t timestamp, uint16_t mods = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.timestamp = timestamp;
  e.key.keysym.sym = code;
  e.key.keysym.mod = mods;
  dispatch_sdl_event(&e);
}

// The event holds its text in a fixed array, so snprintf cuts longer input and keeps the
// terminator. The bytes are UTF-8.
void text_input(const char* text, uint32_t timestamp) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.timestamp = timestamp;
  snprintf(e.text.text, sizeof(e.text.text), "%s", text);
  dispatch_sdl_event(&e);
}

// One record per handler call. The handlers here store the coordinates they were given, which the
// tests compare with window or widget positions; a text event has key 0.
struct received {
  std::string window;
  int x, y;
  uint32_t key, character;
};
// Global because the handlers are plain function pointers and cannot capture a test's locals.
// WindowInputTest empties it before each test.
std::vector<received> got;

int take_key(ui_window* win, int x, int y, uint32_t key, uint32_t character, uint32_t) {
  got.push_back({win->name, x, y, key, character});
  return 1;
}
// As the input line does: key downs that no window takes, each followed by the text the
// keyboard typed for it.
int take_only_characters(ui_window* win, int x, int y, uint32_t key, uint32_t character, uint32_t) {
  // Declining the key down leaves only the text event to record, so the test sees exactly what was
  // typed.
  if (key != 0) return 0;
  got.push_back({win->name, x, y, key, character});
  return 1;
}
int take_click(ui_window* win, int x, int y, int) {
  got.push_back({win->name, x, y, 0, 0});
  return 1;
}
// The prefix tells a close call from a click or key record of the same window.
int count_close(ui_window* win) {
  got.push_back({std::string("close ") + win->name, 0, 0, 0, 0});
  return 0;
}
}  // namespace

// A covers 100..300 by 100..250 and B 200..400 by 150..300, so they share 200..300 by 150..250. B
// is created last and starts on top.
class WindowInputTest : public WindowTest {
 protected:
  int a = -1, b = -1;
  void SetUp() override {
    WindowTest::SetUp();
    got.clear();
    // B overlaps the lower right of A and is on top.
    a = game_window_at("A", 100, 100, 200, 150);
    b = game_window_at("B", 200, 150, 200, 150);
    // Ordinary windows take input only once a frame has been drawn; before that it goes to the
    // bottom layer alone.
    win_draw_all(1);
  }
};

TEST_F(WindowInputTest, AClickRaisesTheWindowUnderIt) {
  ASSERT_GT(order_of(b), order_of(a));
  click(120, 200);  // A alone
  EXPECT_GT(order_of(a), order_of(b));
  click(250, 200);  // where both lie: B is topmost there only when raised again
  EXPECT_GT(order_of(a), order_of(b)) << "A is on top there now and takes the click";
  click(350, 280);  // B alone
  EXPECT_GT(order_of(b), order_of(a));
}

TEST_F(WindowInputTest, DraggingTheTitleBarMovesTheWindowAndKeepsItsMarginOnScreen) {
  int title_y = 100 - win_get(a)->title_height / 2;
  press(150, title_y);
  EXPECT_TRUE(win_get(a)->moving);
  // The window follows the movement: 100 + 30 gives 130 and 100 + 20 gives 120.
  motion(180, title_y + 20, 30, 20);
  EXPECT_EQ(win_get(a)->screen_x, 130);
  EXPECT_EQ(win_get(a)->screen_y, 120);
  motion(2000, title_y + 20, 2000, 0);
  EXPECT_EQ(win_get(a)->screen_x, 800 - 50) << "50 pixels stay on screen";
  // Moving up by 900 stops where y equals the title height, which puts the top of the title bar at
  // the screen's upper edge.
  motion(2000, -500, 0, -900);
  EXPECT_EQ(win_get(a)->screen_y, win_get(a)->title_height);
  release(400, 300);
  EXPECT_FALSE(win_get(a)->moving);
  motion(100, 100, -50, -50, 0);
  EXPECT_EQ(win_get(a)->screen_x, 750) << "no drag without the button";
}

TEST_F(WindowInputTest, DraggingTheResizeCornerResizes) {
  int r = win_create("R", -1, 0, 500, 300, 100, 100, WF_GAME_WINDOW | WF_RESIZABLE);
  // R ends at (600, 400), so this press is 2 pixels inside its lower right corner. The size then
  // grows by the pointer's movement.
  press(598, 398);
  EXPECT_TRUE(win_get(r)->resizing);
  motion(618, 408, 20, 10);
  EXPECT_EQ(win_get(r)->width, 120);
  EXPECT_EQ(win_get(r)->height, 110);
  release(618, 408);
}

TEST_F(WindowInputTest, TheCloseBoxHidesTheWindowExceptStorageDuringATrade) {
  win_set_handler(b, WHK_CLOSE, count_close);
  // B's content has its top right corner at (400, 150), so (395, 155) falls in the close box.
  click(200 + 200 - 5, 150 + 5);
  EXPECT_FALSE(win_is_shown(b));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, "close B");

  win_show(b);
  // The exception depends on the roles: B becomes the storage window and A, which is shown, the
  // trade window. SetUp clears all roles for the next test.
  mwin_set_id(MW_STORAGE, b);
  mwin_set_id(MW_TRADE, a);
  click(200 + 200 - 5, 150 + 5);
  EXPECT_TRUE(win_is_shown(b)) << "storage stays open while the trade window is shown";
  EXPECT_EQ(got.size(), 2u) << "the close handler still runs";
}

TEST_F(WindowInputTest, KeysGoToTheWindowUnderThePointerOrElseTheBottomLayer) {
  int root = win_create("root", -1, 0, 0, 0, 800, 600, WF_ROOT_WINDOW | WF_OPEN_AT_CREATE);
  for (int id : {a, b, root}) win_set_handler(id, WHK_KEY, take_key);

  // Sent with no button held, so it moves the pointer without dragging anything. The keys that
  // follow go by this position.
  motion(120, 110, 0, 0, 0);  // pointer over A only
  key_down(SDLK_q, 1000);
  text_input("\xc3\xa9", 1500);
  motion(600, 500, 0, 0, 0);  // over no ordinary window
  key_down(SDLK_w, 2000);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].window, "A");
  EXPECT_EQ(got[0].key, static_cast<uint32_t>(SDLK_q));
  // Handlers get coordinates relative to their window: 120 - 100 is 20 and 110 - 100 is 10.
  EXPECT_EQ(got[0].x, 20);
  EXPECT_EQ(got[0].y, 10);
  EXPECT_EQ(got[1].window, "A");
  // The bytes C3 A9 decode to one character: 3 * 64 + 0x29 is 0xE9.
  EXPECT_EQ(got[1].character, 0xE9u);
  EXPECT_EQ(got[2].window, "root");
  EXPECT_EQ(dispatch_state.last_key_result, root);

  win_reset_dispatch();  // before the first frame only the bottom layer takes input
  // The pointer is over A just as before, so only the reset can send this key to the root window.
  motion(120, 110, 0, 0, 0);
  key_down(SDLK_e, 3000);
  EXPECT_EQ(got.back().window, "root");
}

TEST_F(WindowInputTest, KeysHeldWithCtrlOrAltTypeNothingButAltGrTypesItsCharacter) {
  int root = win_create("root", -1, 0, 0, 0, 800, 600, WF_ROOT_WINDOW | WF_OPEN_AT_CREATE);
  win_set_handler(root, WHK_KEY, take_only_characters);
  motion(600, 500, 0, 0, 0);  // over no ordinary window
  // Each case is a key down followed by the text the keyboard made for it. In the two rows with
  // right Alt alone, M gives its own letter and types nothing, while Q gives another character and
  // types it.
  struct typed_key {
    SDL_Keycode key;
    uint16_t mods;
    const char* text;
    uint32_t typed;  // the character the window gets, 0 none
  } cases[] = {
      {SDLK_m, KMOD_NONE, "m", 'm'},
      {SDLK_m, KMOD_LSHIFT, "M", 'M'},
      {SDLK_m, KMOD_LALT, "m", 0},
      {SDLK_n, KMOD_LALT | KMOD_LSHIFT, "N", 0},
      {SDLK_h, KMOD_LCTRL, "h", 0},
      {SDLK_d, KMOD_RCTRL, "d", 0},
      {SDLK_m, KMOD_RALT, "m", 0},                 // a right Alt that is a plain Alt
      {SDLK_q, KMOD_RALT, "@", '@'},               // AltGr+Q on a German layout
      {SDLK_2, KMOD_LCTRL | KMOD_RALT, "\xc2\xb2", 0xB2},  // AltGr as Ctrl+Right Alt types
      {SDLK_o, KMOD_MODE, "\xc3\xb8", 0xF8},
  };
  uint32_t t = 5000;
  for (const typed_key& c : cases) {
    SCOPED_TRACE(c.text);
    got.clear();
    key_down(c.key, t, c.mods);
    // One millisecond after the key down, so the text counts as belonging to that key and its
    // modifiers.
    text_input(c.text, t + 1);
    t += 100;
    if (c.typed == 0) {
      EXPECT_TRUE(got.empty());
    } else {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].character, c.typed);
    }
  }
  // Text that comes long after the last key down (an input method) is typing.
  got.clear();
  key_down(SDLK_m, t, KMOD_LALT);
  // The same Alt+M as in the table, but the text comes 500 ms later instead of 1 ms and is no
  // longer tied to the key.
  text_input("x", t + 500);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].character, static_cast<uint32_t>('x'));
}

TEST_F(WindowInputTest, AClickThroughWindowPassesContentClicksButNotTitleClicks) {
  win_set_handler(a, WHK_CLICK, take_click);
  // Covers A's content exactly, so a click that passes through reaches A. Row 95 is above the
  // content, in the title bar, and the glass window keeps it.
  int glass = win_create("glass", -1, 0, 100, 100, 200, 150, WF_TITLE | WF_CLICK_THROUGH | WF_OPEN_AT_CREATE);
  EXPECT_EQ(win_click_all(150, 95, CLICK_FLAG_LEFT), glass);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(win_click_all(150, 150, CLICK_FLAG_LEFT), a);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].x, 50);
}

TEST_F(WindowInputTest, APlainRightClickOnATitleBarOpensItsMenuAndGoesNoFurther) {
  win_set_handler(b, WHK_CLICK, take_click);
  // The menu opens at the global pointer position, which win_click_all does not set from its
  // arguments here, so both are given the same point.
  mouse_x = 300;
  mouse_y = 145;
  // Row 145 is in B's title bar, just above its content at 150. The 0 says that no window took the
  // click.
  EXPECT_EQ(win_click_all(300, 145, CLICK_FLAG_RIGHT), 0);
  EXPECT_EQ(ctxmenu_open_id(), win_get(b)->title_menu);
  EXPECT_EQ(win_click_all(250, 200, CLICK_FLAG_LEFT), b) << "beside the menu, which opened at the pointer";
  EXPECT_EQ(ctxmenu_open_id(), -1) << "the next click closes the menu";
  // Button and modifier bits share one integer, so an added Shift turns this into an ordinary
  // click for B.
  EXPECT_EQ(win_click_all(300, 145, CLICK_FLAG_RIGHT | KMOD_LSHIFT), b) << "not a plain right click";
  EXPECT_EQ(ctxmenu_open_id(), -1);
}

TEST_F(WindowInputTest, CtrlWheelAndScalingKeysStepTheScaleFactorUnlessDisabled) {
  mwin_set_id(16, b);  // the quickbar: no default place to jump back to
  mwin_attach_scale(b, 16);
  int ctrl_up = CLICK_FLAG_WHEEL_UP | KMOD_LCTRL;
  EXPECT_EQ(win_click_all(300, 200, ctrl_up), b);
  EXPECT_EQ(win_click_all(300, 200, ctrl_up), b);
  // Two wheel steps of 0.01 from 1.0. The window's own scale has to follow the managed value.
  EXPECT_FLOAT_EQ(managed_window_scale[16], 1.02f);
  EXPECT_FLOAT_EQ(win_get(b)->scale, 1.02f);
  EXPECT_EQ(win_key_all(300, 200, SDLK_DOWN, 0, KMOD_LCTRL | KMOD_NUM), b) << "Num Lock is ignored";
  EXPECT_FLOAT_EQ(managed_window_scale[16], 1.01f);
  // Another step would give 3.005. It is refused as a whole, so the value stays at 2.995 and is
  // not set to 3.
  managed_window_scale[16] = 2.995f;
  win_click_all(300, 200, ctrl_up);
  EXPECT_FLOAT_EQ(managed_window_scale[16], 2.995f) << "kept within 0.25..3";

  disable_window_scaling_controls = 1;
  int scroller = win_create("S", -1, 0, 500, 300, 100, 100, WF_GAME_WINDOW | WF_VSCROLL);
  win_set_scroll_max(scroller, 100);
  win_set_scroll_step(scroller, 10);
  // Given a scale slot of its own so that unwanted scaling would show there. With the controls
  // disabled, Ctrl and wheel scroll by one step of 10 instead.
  win_get(scroller)->scale_factor = &managed_window_scale[17];
  EXPECT_EQ(win_click_all(550, 350, CLICK_FLAG_WHEEL_DOWN | KMOD_LCTRL), scroller);
  EXPECT_EQ(win_get_scroll_pos(scroller), 10);
  EXPECT_FLOAT_EQ(managed_window_scale[17], 1.0f);
}

namespace {
int drag_steps = 0;
int widget_drag(ui_widget*, int x, int y, int, int, int, void*) {
  got.push_back({"widget", x, y, 0, 0});
  // Gives 1 for the first two calls and 0 for the third. The record is made before declining, so
  // the third call is still counted.
  return ++drag_steps < 3;
}
}  // namespace

TEST_F(WindowInputTest, AWidgetDragFollowsThePointerOutOfItsWindowUntilTheWidgetDeclines) {
  drag_steps = 0;
  wgt_add(a, 1, nullptr, 10, 10, 40, 40, 1.0f, 0, nullptr, nullptr, nullptr);
  wgt_set_drag_handler(a, 1, widget_drag);
  press(130, 130);
  motion(135, 135, 5, 5);
  motion(700, 500, 565, 365);  // far outside A
  ASSERT_EQ(got.size(), 2u);
  // The widget starts at (110, 110) on screen, so 135 becomes 25, and 700 later becomes 590 even
  // though that lies outside A.
  EXPECT_EQ(got[0].x, 25);
  EXPECT_EQ(got[1].x, 590) << "still the widget, in its own coordinates";
  motion(710, 510, 10, 10);  // the widget declines: the drag is over
  // No fourth record appears: once declined, the drag does not resume while the button is still
  // held.
  motion(720, 520, 10, 10);
  EXPECT_EQ(got.size(), 3u);
  release(720, 520);
}

TEST_F(WindowInputTest, WidgetsUnderThePointerTakeClicksBeforeTheWindow) {
  win_set_handler(a, WHK_CLICK, take_click);
  wgt_add(a, 1, nullptr, 10, 10, 40, 40, 1.0f, 0, nullptr, nullptr, nullptr);
  wgt_set_click_handler(a, 1, [](ui_widget*, int x, int y, int, void*) {
    got.push_back({"widget", x, y, 0, 0});
    return 1;
  });
  click(120, 120);
  // The click handler stays in place, but the widget is now passed over and the window gets the
  // second click.
  wgt_set_flags(a, 1, WIDGET_CLICK_TRANSPARENT);
  click(120, 120);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].window, "widget");
  // The same screen point, 120, is 10 within the widget and 20 within the window.
  EXPECT_EQ(got[0].x, 10);
  EXPECT_EQ(got[1].window, "A");
  EXPECT_EQ(got[1].x, 20);
}

// Widget handlers that destroy widgets or their own window while a draw or input pass walks
// the window's widget list.
namespace {
// The destroying handlers read the window's id from here, so it has to be set again whenever a
// test makes a new window.
int doomed_window = -1;
int calls = 0;

// Destroying the window takes its widgets along, so the handler does not touch the widget it was
// called for afterwards.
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
int destroy_sibling_on_click(ui_widget* w, int, int, int, void*) {
  ++calls;
  wgt_destroy(w->window_id, 2);
  // Returning 0 does not take the click, so the pass goes on looking for another widget. That
  // makes it matter that widget 2 has just gone.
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

class DestroyDuringDispatchTest : public WindowTest {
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
    // The widgets both cover 110..190 on each axis, so this point hovers over both.
    mouse_x = mouse_y = 150;
  }
};

TEST_F(DestroyDuringDispatchTest, AWidgetThatDestroysItsWindowEndsTheDrawPassOfThatWindow) {
  // Both widgets get the same handler, so whichever runs first destroys the window. A count of 2
  // would mean the pass had gone on to the other one.
  wgt_set_hover_handler(win, 1, destroy_window);
  wgt_set_hover_handler(win, 2, destroy_window);
  win_draw_all(1);
  EXPECT_EQ(win_get(win), nullptr);
  EXPECT_EQ(calls, 1);

  calls = 0;
  // The first half destroyed the window, so the draw handlers need a new one, and both ids have to
  // name it.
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

TEST_F(DestroyDuringDispatchTest, AWidgetThatDestroysTheNextWidgetDuringAClickOrKeyIsSafe) {
  win_draw_all(1);
  wgt_set_click_handler(win, 1, destroy_sibling_on_click);
  wgt_set_click_handler(win, 2, count_click);
  win_click(win, 150, 150, 0);
  // Widget 2 would have raised the count to 2 if the pass had still reached it.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(wgt_find(win, 2), nullptr);

  calls = 0;
  // The click destroyed widget 2, so it is added again for the key pass. Widget 1 is still there.
  wgt_add(win, 2, nullptr, 10, 10, 80, 80, 1.0f, 0, nullptr, nullptr, nullptr);
  wgt_set_key_handler(win, 1, destroy_sibling_on_key);
  win_key(win, 150, 150, 'a', 'a', 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(wgt_find(win, 2), nullptr);
}

TEST_F(DestroyDuringDispatchTest, AWindowDestroyedByItsPreDrawHandlerIsNotDrawnFurther) {
  // The plus sign turns the lambda into a plain function pointer.
  win_set_handler(win, WHK_PRE_DRAW, +[](ui_window*) {
    win_destroy(doomed_window);
    return 0;
  });
  // Shares one counter with the widget's draw handler, so a final 0 rules out the draw, post-draw
  // and widget calls together.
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
