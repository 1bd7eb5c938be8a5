// The input popup: its layout at two scales, typing that reaches the field wherever the
// pointer is over the popup, the accept rules (blanks, CR LF, characters the font cannot
// draw, keep open), Escape and the buttons, showing again, centring, a parent that goes and
// a window that cannot be made.
#include "chat/input_popup.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "ui/basic_widgets.h"
#include "ui/password_box.h"
#include "ui/text_box.h"

using namespace chat_test;

namespace {

// Drives one popup record through its whole life and checks what its owner would see. The fixture
// holds the record and a log of callback calls; open() sets the record up, points user_data at the
// log, shows the popup and centres it. Keys and clicks then go in through the window system at
// screen positions, so routing, widgets and accept rules run together. Tests read the results from
// the record, the widgets and the log. Teardown releases the record, so a test may end with the
// popup shown, hidden or gone.
struct calls {
  std::vector<std::string> inputs;
  int cancels = 0;
};

// The text is copied into a string of its own, because the popup empties its field after accepting
// and the pointer's contents would not last until the checks.
int record_input(const char* text, void* data) {
  static_cast<calls*>(data)->inputs.emplace_back(text);
  return 1;
}

void record_cancel(void* data) { ++static_cast<calls*>(data)->cancels; }

class InputPopupTest : public ChatTest {
 protected:
  // Release comes before the base teardown, and the scale goes back to 1 because the layout test
  // leaves it at 2.
  void TearDown() override {
    ipu_release(&popup);
    ui_scale = 1.0f;
    ChatTest::TearDown();
  }

  // user_data is set on each call since ipu_release clears it to null. A failed assertion here
  // ends only this helper, not the calling test.
  void open(int rows, int parent = -1, int max_length = 40) {
    ipu_setup(&popup, parent, max_length, rows, 20, record_cancel, record_input);
    popup.user_data = &seen;
    ASSERT_EQ(ipu_show(&popup, "Name of the note:"), 1);
    ipu_center(&popup);
  }
  // Looked up by id on each call, so the result is null once the window has been destroyed. The
  // helpers below use it unchecked and need a popup that has a window.
  ui_window* window() const { return win_get(popup.popup_window); }
  // Keys and characters as the event pump sends them, with the pointer over the popup's
  // label (not over the field).
  int key(uint32_t code, uint32_t character = 0) {
    ui_window* win = window();
    ui_widget* label = wgt_find(win->id, IPU_LABEL_ID);
    return win_key(win->id, win->screen_x + label->x + 2, win->screen_y + label->y + 2, code, character, 0);
  }
  // The unsigned char matters: a byte such as 0xE9 is passed as 233, where a signed char would
  // widen to a huge character code. Key code 0 marks each one as a plain character.
  void type(const std::string& text) {
    for (unsigned char c : text) key(0, c);
  }
  // Widget positions are relative to the window, so the window's screen position is added to hit
  // the widget's middle.
  void click(uint32_t button) {
    ui_window* win = window();
    ui_widget* w = wgt_find(win->id, button);
    win_click(win->id, win->screen_x + w->x + w->width / 2, win->screen_y + w->y + w->height / 2, CLICK_FLAG_LEFT);
  }
  // Puts a text into the multi-row field as an owner filling it in would.
  void fill_text_box(const char* text) {
    // Writing the line directly skips key handling, so CR and control characters get in exactly as
    // given.
    text_line_set(&popup.input_line, text);
    popup.input_line.wrap_width = 0;
  }

  text_input_popup popup{};
  calls seen;
};

}  // namespace

TEST_F(InputPopupTest, TheLayoutFitsLabelFieldAndButtonsAtTheScale) {
  // The popup is opened in the first pass only. The second pass rescales that same window, so it
  // checks that an existing popup is laid out again.
  for (float scale : {1.0f, 2.0f}) {
    ui_scale = scale;
    win_set_ui_scale_all(scale);
    if (scale == 1.0f) open(1);
    ui_window* win = window();
    ASSERT_NE(win, nullptr);
    EXPECT_STREQ(win->name, "Prompt");
    EXPECT_TRUE(win->flags & WF_TITLE);
    EXPECT_FALSE(win->flags & WF_CLOSE_BUTTON) << "no close box";
    EXPECT_FLOAT_EQ(win->scale, scale);
    // Adding 0.5 rounds to the nearest pixel: 10 at scale 1, 20 at scale 2.
    const int gap = static_cast<int>(scale * 10 + 0.5f);
    ui_widget* label = wgt_find(win->id, IPU_LABEL_ID);
    ui_widget* field = wgt_find(win->id, IPU_LINE_FIELD_ID);
    ui_widget* box = wgt_find(win->id, IPU_TEXT_BOX_ID);
    ui_widget* okay = wgt_find(win->id, IPU_OKAY_ID);
    ui_widget* cancel = wgt_find(win->id, IPU_CANCEL_ID);
    ASSERT_TRUE(label && field && box && okay && cancel);
    EXPECT_TRUE(box->flags & WIDGET_INVISIBLE) << "one row: the single-line field";
    EXPECT_FALSE(field->flags & WIDGET_INVISIBLE);
    EXPECT_EQ(label->width, font_text_width(reinterpret_cast<const unsigned char*>("Name of the note:"), 17,
                                            win->font_category, scale));
    // The 20 is the column count given by open(). The added 10, like the 11 in the height, stays
    // the same at both scales while the gaps double.
    EXPECT_EQ(field->width, 20 * font_mean_char_width(win->font_category, scale) + 2 * gap + 10) << scale;
    EXPECT_EQ(field->height, win->line_height + 11);
    EXPECT_EQ(okay->width, wgt_button_size_for_text("Okay", win->font_category, scale));
    // The widest of three rows decides: label, field, or the two buttons, which need a gap on each
    // side and one between them.
    const int width = std::max({label->width + 2 * gap, field->width + 2 * gap, okay->width + cancel->width + 3 * gap});
    EXPECT_EQ(win->width, width) << scale;
    EXPECT_EQ(label->x, (width - label->width) / 2);
    EXPECT_EQ(label->y, gap);
    EXPECT_EQ(field->y, label->height + 2 * gap);
    // What the buttons leave over is split into three equal spaces. With a width of 240 and two
    // buttons of 60, space is 40, which puts "Okay" at 40 and "Cancel" at 140.
    const int space = (width - okay->width - cancel->width) / 3;
    EXPECT_EQ(okay->x, space);
    EXPECT_EQ(cancel->x, okay->width + 2 * space);
    EXPECT_EQ(okay->y, field->y + field->height + gap);
    // Top to bottom the window stacks gap, label, gap, field, gap, buttons, gap.
    EXPECT_EQ(win->height, okay->y + okay->height + gap) << scale;
  }
}

TEST_F(InputPopupTest, TypingReachesTheFieldAndReturnAccepts) {
  open(1);
  type("  Shopping list");
  // Leading blanks stay in the field while typing; they are dropped only from the text handed to
  // the callback.
  EXPECT_STREQ(popup.text, "  Shopping list");
  ui_widget* field = wgt_find(popup.popup_window, IPU_LINE_FIELD_ID);
  EXPECT_TRUE(field->flags & 0x4) << "the field is locked again after each forwarded key";
  key(SDLK_BACKSPACE);
  key(SDLK_RETURN);
  ASSERT_EQ(seen.inputs.size(), 1u);
  EXPECT_EQ(seen.inputs[0], "Shopping lis") << "from the first non-blank character";
  EXPECT_FALSE(win_is_shown(popup.popup_window)) << "hidden after the input";
  EXPECT_STREQ(popup.text, "") << "and its field emptied";

  // Keypad Enter and "Okay" accept too.
  ipu_show(&popup, "Again:");
  type("two");
  key(SDLK_KP_ENTER);
  ipu_show(&popup, "Again:");
  type("three");
  click(IPU_OKAY_ID);
  EXPECT_EQ(seen.inputs, (std::vector<std::string>{"Shopping lis", "two", "three"}));
}

TEST_F(InputPopupTest, BlanksOnlyKeepThePopupOpen) {
  open(1);
  type("   ");
  click(IPU_OKAY_ID);
  key(SDLK_RETURN);
  EXPECT_TRUE(seen.inputs.empty());
  EXPECT_TRUE(win_is_shown(popup.popup_window));
  // A refused text stays in the field, so the user can go on editing it.
  EXPECT_STREQ(popup.text, "   ");
}

TEST_F(InputPopupTest, CrLfReachesTheCallbackAsLf) {
  struct Case {
    int accept_any;
    const char* typed;
    const char* given;  // null: nothing accepted
  };
  // With accept_any 0 the text ends at the first character the font cannot draw, so "ab", 0x01,
  // "cd" gives "ab"; with 1 it passes whole. A blank before 0x01 leaves nothing to accept, and
  // line breaks alone count as blank even with 1. The literals are split after \x01 because the
  // hex escape would otherwise take in "cd".
  const Case cases[] = {
      {0, "one\r\ntwo\r\n", "one\ntwo\n"},
      {1, "one\r\ntwo\r\n", "one\ntwo\n"},
      {0, "ab\x01" "cd", "ab"},
      {1, "ab\x01" "cd", "ab\x01" "cd"},
      {0, " \x01" "cd", nullptr},
      {1, "\r\n\r\n", nullptr},
  };
  open(3);
  // One bit, 0x10, sets this apart from the 0x207 that a released or single-row record has.
  ASSERT_EQ(popup.text_field_flags, 0x217u) << "several rows: a scrollbar too";
  ui_widget* box = wgt_find(popup.popup_window, IPU_TEXT_BOX_ID);
  EXPECT_FALSE(box->flags & WIDGET_INVISIBLE);
  EXPECT_TRUE(wgt_find(popup.popup_window, IPU_LINE_FIELD_ID)->flags & WIDGET_INVISIBLE);
  EXPECT_EQ(box->height, window()->line_height * 3 + 11);
  for (const Case& c : cases) {
    seen.inputs.clear();
    popup.accept_any = c.accept_any;
    // Showing must come before filling: it reopens a popup hidden by an accepted text, and it
    // empties the text box left over from a refused one.
    ipu_show(&popup, "Text:");
    fill_text_box(c.typed);
    key(SDLK_RETURN);
    if (!c.given) {
      EXPECT_TRUE(seen.inputs.empty()) << c.typed;
      continue;
    }
    ASSERT_EQ(seen.inputs.size(), 1u) << c.typed;
    EXPECT_EQ(seen.inputs[0], c.given) << c.accept_any;
  }
}

TEST_F(InputPopupTest, KeepOpenLeavesPopupAndTextAsTheyAre) {
  open(1);
  popup.keep_open = 1;
  type("stay");
  key(SDLK_RETURN);
  // The second Return finds the same text still in the field and delivers it again.
  key(SDLK_RETURN);
  EXPECT_EQ(seen.inputs, (std::vector<std::string>{"stay", "stay"}));
  EXPECT_TRUE(win_is_shown(popup.popup_window));
  EXPECT_STREQ(popup.text, "stay");
}

TEST_F(InputPopupTest, EscapeAndCancelCallTheCancelCallbackAndHide) {
  open(1);
  type("draft");
  key(SDLK_ESCAPE);
  EXPECT_EQ(seen.cancels, 1);
  EXPECT_FALSE(win_is_shown(popup.popup_window));
  EXPECT_STREQ(popup.text, "");
  ipu_show(&popup, "Again:");
  click(IPU_CANCEL_ID);
  EXPECT_EQ(seen.cancels, 2);
  EXPECT_FALSE(win_is_shown(popup.popup_window));
  EXPECT_TRUE(seen.inputs.empty());
  // Without a cancel callback Escape only hides.
  popup.cancel_callback = nullptr;
  // The counter cannot show this case, so only the hidden window is checked.
  ipu_show(&popup, "Again:");
  key(SDLK_ESCAPE);
  EXPECT_FALSE(win_is_shown(popup.popup_window));
}

TEST_F(InputPopupTest, ShowingAgainReplacesTheLabelAndEmptiesTheTextBox) {
  open(2);
  const int id = popup.popup_window;
  fill_text_box("old text");
  ipu_show(&popup, "A much longer label than before:");
  EXPECT_EQ(popup.popup_window, id) << "the window is reused";
  EXPECT_EQ(popup.input_line.length, 0) << "the text box is emptied";
  ui_widget* label = wgt_find(id, IPU_LABEL_ID);
  // 32 is the length of the new label, which shows that the widget was measured again and not just
  // given other text.
  EXPECT_EQ(label->width, font_text_width(reinterpret_cast<const unsigned char*>("A much longer label than before:"), 32,
                                          window()->font_category, 1.0f));

  // The single-line field keeps its text until the popup hides.
  ipu_release(&popup);
  // The row count is given at setup, so changing from two rows to one takes a release and a new
  // setup.
  open(1);
  type("kept");
  ipu_show(&popup, "Shown again:");
  EXPECT_STREQ(popup.text, "kept");
  ipu_hide(&popup);
  EXPECT_STREQ(popup.text, "");
}

TEST_F(InputPopupTest, CentringUsesTheParentOrTheScreen) {
  open(1);
  ui_window* win = window();
  EXPECT_EQ(win->screen_x, (800 - win->width) / 2);
  EXPECT_EQ(win->screen_y, (600 - win->height) / 2);
  ipu_release(&popup);

  const int parent = win_create("Notes", -1, 0, 100, 80, 500, 400, WF_OPEN_AT_CREATE);
  // user_data stays null after the release above. That is fine only because nothing is accepted in
  // this test; record_input would write through it.
  ipu_setup(&popup, parent, 26, 1, 27, nullptr, record_input);
  popup.x = 10;
  popup.y = 20;
  ASSERT_EQ(ipu_show(&popup, "Note name:"), 1);
  win = window();
  EXPECT_EQ(win->parent, parent);
  EXPECT_EQ(win->screen_x, 110) << "at x, y from the parent";
  EXPECT_EQ(win->screen_y, 100);
  ipu_center(&popup);
  // The x offset still counts when centring: a popup 200 wide would land at 110 + 150 = 260, not
  // at 250.
  EXPECT_EQ(win->screen_x, 110 + (500 - win->width) / 2);
  EXPECT_EQ(win->screen_y, 100 + (400 - win->height) / 2);
  // Shown again, it goes back to the parent's position plus x, y.
  ipu_hide(&popup);
  // The popup was last centred, so landing at 200 + 10 and 150 + 20 shows that the centred
  // position is not kept.
  win_move(parent, -1, 0, 200, 150);
  ipu_show(&popup, "Note name:");
  EXPECT_EQ(win->screen_x, 210);
  EXPECT_EQ(win->screen_y, 170);
}

TEST_F(InputPopupTest, APopupWhoseParentWentMakesANewWindow) {
  const int parent = win_create("Notes", -1, 0, 100, 80, 500, 400, WF_OPEN_AT_CREATE);
  ipu_setup(&popup, parent, 26, 1, 27, nullptr, record_input);
  popup.user_data = &seen;
  ASSERT_EQ(ipu_show(&popup, "Note name:"), 1);
  // Destroying the parent must also reset the ids in the record; a stale id would make the next
  // show reuse a window that no longer exists.
  win_destroy(parent);
  EXPECT_EQ(popup.popup_window, -1) << "the popup window went with its parent";
  EXPECT_EQ(popup.okay_button, -1);
  ASSERT_EQ(ipu_show(&popup, "Note name:"), 1) << "a top-level window now";
  EXPECT_EQ(window()->parent, -1);
  type("x");
  key(SDLK_RETURN);
  // Callbacks and user_data outlive the lost window, so no new setup is needed.
  EXPECT_EQ(seen.inputs, (std::vector<std::string>{"x"}));
}

TEST_F(InputPopupTest, AWindowThatCannotBeMadeShowsNothing) {
  // Takes every free window until creation fails, so the popup's own attempt must fail too.
  while (win_create("filler", -1, 0, 0, 0, 10, 10, 0) >= 0) {
  }
  ipu_setup(&popup, -1, 10, 1, 10, nullptr, nullptr);
  EXPECT_EQ(ipu_show(&popup, "Label"), -1);
  EXPECT_EQ(popup.popup_window, -1);
  // Centring and hiding must both cope with a record whose window id is -1.
  ipu_center(&popup);
  ipu_hide(&popup);
}

TEST_F(InputPopupTest, ReleaseResetsTheRecord) {
  open(2);
  // Kept aside because the release sets the record's own id to -1.
  const int id = popup.popup_window;
  ipu_release(&popup);
  EXPECT_EQ(win_get(id), nullptr);
  EXPECT_EQ(popup.popup_window, -1);
  EXPECT_EQ(popup.parent, -1);
  EXPECT_EQ(popup.text, nullptr);
  EXPECT_EQ(popup.input_line.text, nullptr);
  EXPECT_EQ(popup.input_callback, nullptr);
  EXPECT_EQ(popup.user_data, nullptr);
  EXPECT_EQ(popup.max_length, 0);
  EXPECT_EQ(popup.text_field_flags, 0x207u);
  // A record without a window releases too, and a zero length gets no buffer.
  ipu_setup(&popup, -1, 0, 1, 5, nullptr, nullptr);
  EXPECT_EQ(popup.text, nullptr);
  EXPECT_EQ(popup.text_field_flags, 0x207u);
  // Teardown releases the record once more, so releasing twice in a row has to work.
  ipu_release(&popup);
}
