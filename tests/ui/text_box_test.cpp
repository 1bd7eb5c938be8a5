// The text box: typing and editing by key events, the cursor's moves and selection by shift,
// words and lines, selection by the mouse across messages, the clipboard both ways, pastes
// that outlive their box, the text-edit menu, scrolling and what each frame draws.
#include "ui/text_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "chat/text_line.h"
#include "core/key_bindings.h"
#include "support/test_support.h"
#include "text_widget_fixture.h"
#include "ui/clipboard.h"
#include "ui/scrollbar.h"
#include "xclip_support.h"

using namespace text_widget_test;
using namespace xclip_test;

namespace {

std::string text_of(const text_line& line) { return line.text ? std::string(line.text, line.length) : std::string(); }
// The text without the soft breaks wrapping put in.
std::string plain(const text_line& line) {
  std::string out;
  for (char c : text_of(line))
    if (c != '\r') out += c;
  return out;
}

class TextBoxTest : public TextWidgetTest {
 protected:
  void SetUp() override {
    TextWidgetTest::SetUp();
    if (IsSkipped()) return;
    for (text_line& line : lines) line = text_line{};
    for (text_line& line : lines) line.r = line.g = line.b = -1.0f;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      win_free_all();
      for (text_line& line : lines) text_line_free(&line);
    }
    TextWidgetTest::TearDown();
  }
  // An editable box over lines[0] with the given capacity and text, the pointer over it.
  uint32_t editable(int capacity, const char* text, uint32_t flags = 0, int width = 300, int height = 40) {
    text_line_alloc(&lines[0], capacity);
    text_line_set(&lines[0], text);
    uint32_t id = wgt_add_textbox_full(win, 5, nullptr, 10, 10, width, height, 1.0f,
                                       TEXT_FIELD_EDITABLE | TEXT_FIELD_BORDER | flags, FONT_CATEGORY_UI, lines, 1,
                                       255, 2, 2);
    EXPECT_EQ(id, 5u);
    point_at(id, 4, 4);
    return id;
  }
  text_box_data* data(uint32_t id = 5) { return wgt_textbox_data(win, id); }
  // Opens the text-edit menu on the box with a right click and clicks one of its lines.
  void run_menu_line(uint32_t id, int line) {
    ctxmenu_after_click(1);
    click_at(id, 20, 5, CLICK_FLAG_RIGHT);
    ui_window* menu = win_get(ctxmenu_menu_window());
    ASSERT_NE(menu, nullptr);
    const float s = menu->scale * 0.8f;
    const int d = font_line_height(menu->font_category, s);
    const int b = static_cast<int>(std::lround(15 * menu->scale * 0.8f));
    const int L = (d > b ? d : b) + 3;
    const int separator = line > 3 ? font_line_height(FONT_CATEGORY_UI, s * 0.5f) - L : 0;
    mouse_x = menu->screen_x + menu->width / 2;
    mouse_y = menu->screen_y + 5 + line * L + separator + L / 2;
    draw_frame();
    win_click_all(mouse_x, mouse_y, CLICK_FLAG_LEFT);
    ctxmenu_after_click(1);
  }

  text_line lines[3];
};

}  // namespace

TEST_F(TextBoxTest, TypingAndEditingKeysChangeTheMessageAtTheCursor) {
  struct Step {
    const char* what;
    SDL_Keycode key;  // 0: type the text instead
    uint16_t modifiers;
    const char* typed;
    const char* text;  // the message after the step
    int cursor;
  } steps[] = {
      {"type", 0, 0, "hello", "hello", 5},
      {"left twice", SDLK_LEFT, 0, nullptr, "hello", 4},
      {"", SDLK_LEFT, 0, nullptr, "hello", 3},
      {"backspace", SDLK_BACKSPACE, 0, nullptr, "helo", 2},
      {"insert in the middle", 0, 0, "L", "heLlo", 3},
      {"delete", SDLK_DELETE, 0, nullptr, "heLo", 3},
      {"home", SDLK_HOME, 0, nullptr, "heLo", 0},
      {"backspace at the start", SDLK_BACKSPACE, 0, nullptr, "heLo", 0},
      {"end", SDLK_END, 0, nullptr, "heLo", 4},
      {"delete at the end", SDLK_DELETE, 0, nullptr, "heLo", 4},
      {"the grave accent is never typed", 0, 0, "`", "heLo", 4},
      {"accented letters are", 0, 0, "\xe9", "heLo\xe9", 5},
      {"shift selects two to the left", SDLK_LEFT, KMOD_LSHIFT, nullptr, "heLo\xe9", 4},
      {"", SDLK_LEFT, KMOD_LSHIFT, nullptr, "heLo\xe9", 3},
      {"typing replaces the selection", 0, 0, "!", "heL!", 4},
      {"shift+home then backspace deletes it", SDLK_HOME, KMOD_LSHIFT, nullptr, "heL!", 0},
      {"", SDLK_BACKSPACE, 0, nullptr, "", 0},
      {"return makes a line break", 0, 0, "ab", "ab", 2},
      {"", SDLK_RETURN, 0, nullptr, "ab\n", 3},
      {"", SDLK_KP_ENTER, 0, nullptr, "ab\n\n", 4},
  };
  const uint32_t id = editable(64, "");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.key)
      press(s.key, s.modifiers);
    else
      type(s.typed);
    EXPECT_EQ(plain(lines[0]), s.text);
    EXPECT_EQ(data(id)->cursor, s.cursor);
  }
  // Keys with control or alt that edit nothing are left to the window.
  EXPECT_EQ(wgt_textbox_on_key(wgt_find(win, id), 0, 0, SDLK_a, 'a', KMOD_LCTRL), 0);
  EXPECT_EQ(wgt_textbox_on_key(wgt_find(win, id), 0, 0, SDLK_F5, 0, 0), 0);
}

TEST_F(TextBoxTest, WordMovesAndShiftSelectionFollowTheSpacesBetweenWords) {
  const uint32_t id = editable(64, "one two  three");
  ui_widget* w = wgt_find(win, id);
  auto key = [&](SDL_Keycode k, uint16_t mods) { return wgt_textbox_on_key(w, 0, 0, k, 0, mods); };
  data(id)->cursor = 0;
  const int rights[] = {4, 9, 14, 14};
  for (int expected : rights) {
    EXPECT_EQ(key(SDLK_RIGHT, KMOD_LCTRL), 1);
    EXPECT_EQ(data(id)->cursor, expected);
  }
  const int lefts[] = {9, 4, 0, 0};
  for (int expected : lefts) {
    EXPECT_EQ(key(SDLK_LEFT, KMOD_LCTRL), 1);
    EXPECT_EQ(data(id)->cursor, expected);
  }
  // Control and shift: a word selected, and copied the way a copy would take it.
  key(SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT);
  char selected[32];
  EXPECT_EQ(wgt_textbox_selection_text(win, id, selected, sizeof(selected)), 4);
  EXPECT_STREQ(selected, "one ");
  // A plain move drops the selection.
  key(SDLK_RIGHT, 0);
  EXPECT_EQ(wgt_textbox_selection_text(win, id, selected, sizeof(selected)), 0);
}

TEST_F(TextBoxTest, UpAndDownKeepTheColumnOnWrappedLinesAndStepOverSoftBreaks) {
  // 55 pixels less the margins: five 11-pixel characters a line.
  const uint32_t id = editable(64, "", 0, 59, 80);
  type("abcd efgh ijkl");
  EXPECT_EQ(text_of(lines[0]), "abcd \refgh \rijkl");
  EXPECT_EQ(data(id)->line_count, 3);
  EXPECT_EQ(data(id)->cursor_line, 2);
  ui_widget* w = wgt_find(win, id);
  auto key = [&](SDL_Keycode k, uint16_t mods = 0) { return wgt_textbox_on_key(w, 0, 0, k, 0, mods); };
  key(SDLK_LEFT);
  key(SDLK_LEFT);  // "ij|kl": column 2 of line 2
  EXPECT_EQ(data(id)->cursor, 14);
  key(SDLK_UP);
  EXPECT_EQ(data(id)->cursor, 8);  // "ef|gh"
  EXPECT_EQ(data(id)->cursor_line, 1);
  key(SDLK_UP);
  key(SDLK_UP);  // the first line: nothing more
  EXPECT_EQ(data(id)->cursor, 2);
  EXPECT_EQ(key(SDLK_UP, KMOD_LCTRL), 0) << "control + up is not the box's";
  key(SDLK_END);
  EXPECT_EQ(data(id)->cursor, 5);
  key(SDLK_RIGHT);  // over the soft break: the start of the next line
  EXPECT_EQ(data(id)->cursor, 6);
  key(SDLK_LEFT);
  EXPECT_EQ(data(id)->cursor, 4);  // back over the break and the blank before it
  key(SDLK_DOWN);
  key(SDLK_DOWN);
  EXPECT_EQ(data(id)->cursor, 16);  // "ijkl" is only four long
  key(SDLK_HOME, KMOD_LCTRL);
  EXPECT_EQ(data(id)->cursor, 0);
  key(SDLK_PAGEDOWN);
  EXPECT_EQ(data(id)->cursor, lines[0].length) << "fewer lines below than fit: the end";
  key(SDLK_PAGEUP);
  EXPECT_EQ(data(id)->cursor, 0);

  // Backspace right after a soft break deletes the character before the break.
  data(id)->cursor = 6;
  key(SDLK_BACKSPACE);
  EXPECT_EQ(plain(lines[0]), "abcdefgh ijkl");
  EXPECT_EQ(data(id)->cursor, 4);
}

TEST_F(TextBoxTest, TheBufferGrowsOnlyInAGrowableBoxAndAFullOneRefusesMore) {
  const uint32_t fixed = editable(8, "");
  type("abcdefghij");
  EXPECT_EQ(plain(lines[0]), "abcdefg") << "capacity 8 keeps 7 and refuses the rest";
  EXPECT_EQ(lines[0].capacity, 8);
  EXPECT_EQ(data(fixed)->cursor, 7);
  press(SDLK_HOME);
  type("X");
  EXPECT_EQ(plain(lines[0]), "abcdefg") << "a full box loses nothing when typed into";
  wgt_destroy(win, fixed);

  text_line_free(&lines[0]);
  const uint32_t growing = editable(8, "", TEXT_FIELD_GROWABLE);
  type("abcdefghij");
  EXPECT_EQ(plain(lines[0]), "abcdefghij");
  EXPECT_EQ(lines[0].capacity, 16) << "doubled once the length reached capacity - 2";
  EXPECT_EQ(data(growing)->cursor, 10);
}

TEST_F(TextBoxTest, ReturnIsLeftToTheOwnerOfABoxWithoutNewlines) {
  static int owner_saw_return = 0;
  owner_saw_return = 0;
  const uint32_t id = editable(32, "x", TEXT_FIELD_NO_NEWLINE);
  wgt_set_key_handler(win, id, [](ui_widget*, int, int, uint32_t key, uint32_t, uint16_t, void*) {
    if (key == SDLK_RETURN) ++owner_saw_return;
    return key == SDLK_RETURN ? 1 : 0;
  });
  press(SDLK_RETURN);
  EXPECT_EQ(text_of(lines[0]), "x");
  EXPECT_EQ(owner_saw_return, 1);
}

TEST_F(TextBoxTest, AReadOnlyBoxTakesCopyKeysOnlyAndALockedOneCopiesButRefusesTyping) {
  text_line_alloc(&lines[0], 32);
  text_line_set(&lines[0], "read only");
  const uint32_t id = wgt_add_textbox_full(win, 6, nullptr, 10, 10, 300, 40, 1.0f, TEXT_FIELD_BORDER,
                                           FONT_CATEGORY_UI, lines, 1, 255, 0, 0);
  ui_widget* w = wgt_find(win, id);
  EXPECT_EQ(data(id)->cursor, -1);
  EXPECT_EQ(wgt_textbox_on_key(w, 0, 0, 0, 'a', 0), 0);
  EXPECT_EQ(wgt_textbox_on_key(w, 0, 0, SDLK_BACKSPACE, 0, 0), 0);
  EXPECT_EQ(wgt_textbox_on_key(w, 0, 0, SDLK_INSERT, 0, KMOD_LCTRL), 1) << "#K_COPY_ALT";
  EXPECT_EQ(wgt_textbox_on_key(w, 0, 0, SDLK_c, 0, KMOD_LGUI), 1) << "#K_COPY";
  EXPECT_EQ(text_of(lines[0]), "read only");

  w->flags |= TEXT_FIELD_EDITABLE | TEXT_FIELD_LOCKED;
  data(id)->cursor = 0;
  EXPECT_EQ(wgt_textbox_on_key(w, 0, 0, 0, 'a', 0), 0);
  EXPECT_EQ(wgt_textbox_on_key(w, 0, 0, SDLK_INSERT, 0, KMOD_LCTRL), 1);
  EXPECT_EQ(text_of(lines[0]), "read only");
}

TEST_F(TextBoxTest, TheMouseSelectsAcrossMessagesAndPlacesTheCursor) {
  for (int i = 0; i < 2; ++i) text_line_alloc(&lines[i], 32);
  text_line_set(&lines[0], "first line");
  text_line_set(&lines[1], "second");
  const uint32_t id = wgt_add_textbox_full(win, 7, nullptr, 10, 10, 300, 80, 1.0f, TEXT_FIELD_BORDER,
                                           FONT_CATEGORY_UI, lines, 2, 255, 0, 0);
  draw_frame();  // records where each line starts
  EXPECT_EQ(recorder.text(), "first linesecond");
  // From the middle of "l|ine" (pointer past the middle of "l") to "se|cond".
  EXPECT_EQ(click_at(id, 6 * 11 + 7, 5), win) << "a read-only box does not take a plain click";
  drag_to(id, 2 * 11 + 1, 18 + 5);
  char selected[64];
  wgt_textbox_selection_text(win, id, selected, sizeof(selected));
  EXPECT_STREQ(selected, "ine\nse") << "both parts joined by a line feed";

  // The selection is drawn highlighted: "ine" and "se".
  draw_frame();
  std::string highlighted;
  for (const DrawnGlyph& g : recorder.glyphs)
    if (g.rgb[0] == 1.0f && std::abs(g.rgb[1] - 0.635f) < 1e-4f && g.rgb[2] == 0.0f) highlighted += g.byte;
  EXPECT_EQ(highlighted, "inese");

  // A click while something is selected only clears it (and is taken).
  EXPECT_EQ(click_at(id, 3, 3), win);
  EXPECT_EQ(wgt_textbox_selection_text(win, id, selected, sizeof(selected)), 0);

  // In an editable box a click puts the cursor between the characters nearest the point.
  wgt_find(win, id)->flags |= TEXT_FIELD_EDITABLE;
  data(id)->cursor = 0;
  click_at(id, 3 * 11 + 2, 5);
  EXPECT_EQ(data(id)->cursor, 3);
  click_at(id, 3 * 11 + 9, 5);
  EXPECT_EQ(data(id)->cursor, 4);
  click_at(id, 250, 40);  // below the text of the current message: its end
  EXPECT_EQ(data(id)->cursor, 10);
}

TEST_F(TextBoxTest, TheCursorIsDrawnAtItsPlaceAndBlinksOnlyUnderThePointer) {
  const uint32_t id = editable(32, "");
  type("abc");
  press(SDLK_LEFT);
  mouse_x = mouse_y = 5;  // elsewhere: the cursor stays on
  for (int frame = 0; frame < 3; ++frame) {
    now += 400;
    draw_frame();
    ASSERT_EQ(recorder.text(), "ab_c") << "drawn where the walk meets it";
    EXPECT_EQ(recorder.glyphs[2].x0, 10 + 2 + 2 * 11) << "before the c, in window coordinates";
  }
  // Over the box it blinks: off for half a second after each blink, then on.
  point_at(id, 4, 4);
  const char* expected[] = {"ab_c", "abc", "ab_c", "ab_c", "abc"};
  const uint32_t steps[] = {2000, 300, 300, 400, 100};
  for (int i = 0; i < 5; ++i) {
    now += steps[i];
    draw_frame();
    EXPECT_EQ(recorder.text(), expected[i]) << i;
  }
  type("d");  // an edit shows it at once
  draw_frame();
  EXPECT_EQ(recorder.text(), "abd_c");
  EXPECT_EQ(pending_cursor, 12) << "the text pointer over an editable box";
}

TEST_F(TextBoxTest, AScrollbarFollowsTheCursorAndTheWheel) {
  // Three lines fit (19 + 2 x 18 = 55 pixels); five characters a line.
  text_line_alloc(&lines[0], 128);
  const uint32_t id =
      wgt_add_textbox_full(win, 8, nullptr, 10, 10, 55 + 20, 55, 1.0f, TEXT_FIELD_EDITABLE | TEXT_FIELD_SCROLLBAR,
                           FONT_CATEGORY_UI, lines, 1, 255, 0, 0);
  text_box_data* d = data(id);
  ASSERT_GE(d->scrollbar_id, 0);
  const auto bar = static_cast<uint32_t>(d->scrollbar_id);
  EXPECT_EQ(d->visible_lines, 3);
  ui_widget* scrollbar = wgt_find(win, bar);
  ASSERT_NE(scrollbar, nullptr);
  EXPECT_EQ(scrollbar->x, 10 + 55);
  EXPECT_EQ(scrollbar->width, 20);

  point_at(id, 4, 4);
  type("aaaa bbbb cccc dddd eeee");
  EXPECT_EQ(d->line_count, 5);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, bar), 2) << "the cursor's line is the last one shown";
  draw_frame();
  EXPECT_EQ(recorder.text(), "cccc dddd eeee_");

  // The wheel over the text moves the scrollbar, and the next frame shows from there.
  click_at(id, 4, 4, CLICK_FLAG_WHEEL_UP);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, bar), 1);
  draw_frame();
  EXPECT_EQ(recorder.text().substr(0, 9), "bbbb cccc");
  // Home with control goes to the start and scrolls there.
  press(SDLK_HOME, KMOD_LCTRL);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, bar), 0);

  // Cleared: empty, at the start, nothing to scroll.
  EXPECT_EQ(wgt_textbox_clear(win, id), 1);
  draw_frame();
  EXPECT_EQ(lines[0].length, 0);
  EXPECT_EQ(d->cursor, 0);
  EXPECT_EQ(wgt_scrollbar_get_pos(win, bar), 0);

  // The box's move and resize carry the scrollbar along; destroying the box takes it away.
  wgt_move(win, id, 30, 40);
  EXPECT_EQ(scrollbar->x, 30 + 55);
  EXPECT_EQ(scrollbar->y, 40);
  wgt_resize(win, id, 120, 91);
  EXPECT_EQ(scrollbar->x, 30 + 100);
  EXPECT_EQ(scrollbar->height, 91);
  EXPECT_EQ(d->visible_lines, 5);
  wgt_destroy(win, id);
  EXPECT_EQ(wgt_find(win, bar), nullptr);
}

TEST_F(TextBoxTest, ViewsStartAtAMessageOrALineCountedAcrossMessages) {
  for (int i = 0; i < 3; ++i) text_line_alloc(&lines[i], 32);
  text_line_set(&lines[0], "a\nb");
  text_line_set(&lines[1], "c");
  text_line_set(&lines[2], "d\ne");
  const uint32_t id = wgt_add_textbox(win, nullptr, 0, 0, 200, 100, lines, 3, 0, 0);
  text_box_data* d = wgt_textbox_data(win, id);
  struct Case {
    int line, message, offset;
  } cases[] = {{0, 0, 0}, {1, 0, 2}, {2, 1, 0}, {3, 2, 0}, {4, 2, 2}, {9, 2, 2}, {-3, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(wgt_textbox_scroll_to_line(win, id, c.line), 1);
    EXPECT_EQ(d->current_message, c.message) << c.line;
    EXPECT_EQ(d->first_shown_offset, c.offset) << c.line;
  }
  EXPECT_EQ(wgt_textbox_set_view(win, id, 7, 99), 1);
  EXPECT_EQ(d->current_message, 2);
  EXPECT_EQ(d->first_shown_offset, 3);
  EXPECT_EQ(wgt_textbox_set_view(win, id, -1, -5), 1);
  EXPECT_EQ(d->current_message, 0);
  EXPECT_EQ(d->first_shown_offset, 0);
  EXPECT_EQ(wgt_textbox_clear(win, id), 0) << "only an editable box is cleared";
  EXPECT_EQ(wgt_textbox_visible_lines(win, id), 5);
  EXPECT_EQ(wgt_textbox_visible_lines(win, 999), 0);
  EXPECT_EQ(wgt_textbox_set_view(win, 999, 0, 0), 0);
  EXPECT_EQ(wgt_add_textbox(999, nullptr, 0, 0, 10, 10, lines, 1, 0, 0), 0u);
}

namespace {

class TextBoxClipboardTest : public WithClipboard<TextBoxTest> {};

}  // namespace

TEST_F(TextBoxClipboardTest, APasteLongerThanTheBoxIsCutAndAPasteForAGoneBoxIsDropped) {
  const uint32_t id = editable(16, "<>");
  ASSERT_TRUE(xclip_holds(std::string(100, 'x')));
  data(id)->cursor = 1;
  press(SDLK_INSERT, KMOD_LSHIFT);  // #K_PASTE_ALT
  EXPECT_EQ(plain(lines[0]), "<>") << "the text arrives through the event loop";
  run_user_events();
  EXPECT_EQ(plain(lines[0]), "<" + std::string(13, 'x') + ">") << "15 characters fit a 16-byte buffer";
  EXPECT_EQ(data(id)->cursor, 14);
  EXPECT_EQ(lines[0].capacity, 16);

  // The box goes before the text arrives: nothing is pasted anywhere, nothing breaks.
  text_line_set(&lines[0], "");
  wgt_textbox_rewrap(wgt_find(win, id));
  press(SDLK_INSERT, KMOD_LSHIFT);
  wgt_destroy(win, id);
  run_user_events();
  EXPECT_EQ(lines[0].length, 0);

  // A growable box takes it all.
  const uint32_t growing = editable(8, "", TEXT_FIELD_GROWABLE);
  press(SDLK_v, KMOD_LGUI);  // #K_PASTE
  run_user_events();
  EXPECT_EQ(plain(lines[0]), std::string(100, 'x'));
  EXPECT_EQ(data(growing)->cursor, static_cast<int>(lines[0].length));
}

TEST_F(TextBoxClipboardTest, CopyAndCutPutTheSelectionOnTheClipboard) {
  const uint32_t id = editable(32, "copy this text");
  ui_widget* w = wgt_find(win, id);
  data(id)->cursor = 5;
  wgt_textbox_on_key(w, 0, 0, SDLK_RIGHT, 0, KMOD_LCTRL | KMOD_LSHIFT);
  wgt_textbox_on_key(w, 0, 0, SDLK_c, 0, KMOD_LGUI);
  EXPECT_EQ(xclip_output(), "this ");
  EXPECT_EQ(plain(lines[0]), "copy this text");

  wgt_textbox_on_key(w, 0, 0, SDLK_x, 0, KMOD_LGUI);  // #K_CUT
  EXPECT_EQ(plain(lines[0]), "copy text");
  EXPECT_EQ(data(id)->cursor, 5);
  EXPECT_EQ(wgt_textbox_on_key(w, 0, 0, SDLK_x, 0, KMOD_LGUI), 1) << "nothing selected: taken, nothing changes";
  EXPECT_EQ(plain(lines[0]), "copy text");
}

TEST_F(TextBoxTest, TheTextEditMenuGreysWhatTheBoxCannotDoAndPastesTimeCoordsAndDate) {
  static int date_callbacks_waiting = 0;
  static void (*waiting)(const char*) = nullptr;
  textedit_game.game_time_in_seconds = [] { return 65 * 60 + 9; };  // minute 65: 1:05
  textedit_game.your_tile_position = [](int* x, int* y) {
    *x = 12;
    *y = 345;
    return 1;
  };
  textedit_game.request_game_date = [](void (*callback)(const char*)) -> const char* {
    ++date_callbacks_waiting;
    waiting = callback;
    return nullptr;
  };

  text_line_alloc(&lines[1], 32);
  text_line_set(&lines[1], "read only");
  const uint32_t reader = wgt_add_textbox_full(win, 9, nullptr, 10, 60, 300, 40, 1.0f, 0, FONT_CATEGORY_UI, lines + 1,
                                               1, 255, 0, 0);
  const uint32_t id = editable(64, "x");
  const int64_t menu = textedit_menu_id();
  ASSERT_GE(menu, 0);
  EXPECT_EQ(ctxmenu_widget_menu(win, static_cast<int>(id)), menu) << "one menu for every box";
  EXPECT_EQ(ctxmenu_widget_menu(win, static_cast<int>(reader)), menu);
  EXPECT_EQ(ctxmenu_line_count(menu), 7);

  // A right click on the read-only box with a selection: only Copy.
  draw_frame();
  click_at(reader, 2, 5);
  drag_to(reader, 40, 5);
  ctxmenu_after_click(1);
  click_at(reader, 20, 5, CLICK_FLAG_RIGHT);
  ASSERT_EQ(ctxmenu_open_id(), menu);
  const int greyed_reader[] = {1, 0, 1, 0, 1, 1, 1};
  for (int line = 0; line < 7; ++line) EXPECT_EQ(ctxmenu_line_greyed(menu, line), greyed_reader[line]) << line;
  ctxmenu_after_click(1);

  // The editable box: Time and Coords paste at the cursor, Date once the server answers.
  click_at(id, 20, 5, CLICK_FLAG_RIGHT);
  ASSERT_EQ(ctxmenu_open_id(), menu);
  const int greyed_editable[] = {1, 1, 0, 0, 0, 0, 0};
  for (int line = 0; line < 7; ++line) EXPECT_EQ(ctxmenu_line_greyed(menu, line), greyed_editable[line]) << line;
  ctxmenu_after_click(1);

  wgt_find(win, id)->flags |= WIDGET_INVISIBLE | TEXT_FIELD_LOCKED | TEXT_FIELD_MENU_EDIT;
  data(id)->cursor = 1;
  run_menu_line(id, 5);
  EXPECT_EQ(plain(lines[0]), "x1:05:09");
  EXPECT_FALSE(wgt_find(win, id)->flags & WIDGET_INVISIBLE) << "the line shows the box";
  EXPECT_TRUE(wgt_find(win, id)->flags & TEXT_FIELD_LOCKED) << "the lock is back after the line";
  run_menu_line(id, 6);
  EXPECT_EQ(plain(lines[0]), "x1:05:0912,345");
  run_menu_line(id, 4);
  EXPECT_EQ(date_callbacks_waiting, 1);
  ASSERT_NE(waiting, nullptr);
  waiting("Day 3 of Seedar");
  EXPECT_EQ(plain(lines[0]), "x1:05:0912,345Day 3 of Seedar") << "pasted when the server answered";

  // A box that goes before the date arrives gets nothing, and nothing breaks.
  run_menu_line(id, 4);
  wgt_destroy(win, id);
  waiting("Day 4 of Seedar");
  EXPECT_EQ(plain(lines[0]), "x1:05:0912,345Day 3 of Seedar");
  textedit_game = {nullptr, nullptr, nullptr};
}
