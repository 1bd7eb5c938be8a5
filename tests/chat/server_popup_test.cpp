// Server popups: DISPLAY_POPUP read into a window (and refused, with the assertion named, when
// short), the layout's width at the UI scale, immediate choices, choices that wait for "Send",
// text entries, the POPUP_ANSWER bytes the server gets, the close box, repeated ids, discarding
// on scale and font changes, a popup without a window, and the answer's bound.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chat/server_popup.h"
#include "chat_fixture.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/gfx_test_support.h"
#include "gfx/gl_test_window.h"
#include "ui/drawing_support.h"
#include "ui/basic_widgets.h"
#include "ui/named_colours.h"
#include "ui/password_box.h"

using namespace chat_test;

namespace {

// Builds DISPLAY_POPUP messages byte by byte, sends them through the dispatcher and checks the
// popup that opens, the clicks it takes and the POPUP_ANSWER bytes that reach a test server. An
// option_spec list becomes the option part of a message; popup_message writes the payload and
// receive_popup frames it. The fixture then finds popups by id, turns option and button positions
// into clicks, and reads answers from the server's side. A popup is discarded once it is answered
// or closed, so pointers into it must not be used after such a click. The last test draws into a
// hidden GL window.
struct option_spec {
  uint8_t kind;
  uint8_t id;
  std::string text;
  uint8_t value = 0;  // kinds 8 and 9
};

// Low byte first, and only the low 16 bits are kept: 300 becomes 44, 1, the same pair the answer
// to popup 300 starts with.
void put16(bytes& b, int value) {
  b.push_back(static_cast<uint8_t>(value & 0xFF));
  b.push_back(static_cast<uint8_t>(value >> 8));
}

// The length is a single byte, so a text may have at most 255 characters; with more, the length
// would no longer match the bytes that follow.
void put_text(bytes& b, const std::string& text) {
  b.push_back(static_cast<uint8_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
}

// The order is fixed: id, flags, title, width, text, then the options up to the end of the
// message. There is no option count, so the reader knows from the message's size alone when to
// stop.
bytes popup_message(uint16_t id, const std::string& title, uint16_t width, const std::string& text,
                    const std::vector<option_spec>& options, uint8_t flags = 0) {
  bytes b;
  put16(b, id);
  b.push_back(flags);
  put_text(b, title);
  put16(b, width);
  put_text(b, text);
  for (const option_spec& o : options) {
    b.push_back(o.kind);
    b.push_back(o.id);
    put_text(b, o.text);
    // Only choices carry a value. Writing one for another kind would make the reader take it for
    // the kind of the next option.
    if (o.kind == 8 || o.kind == 9) b.push_back(o.value);
  }
  return b;
}

// Through the dispatcher, as the connection hands a frame over.
void receive_popup(const bytes& payload) {
  bytes frame = {DISPLAY_POPUP};
  // The length field counts the payload and one byte more, so a payload of 5 bytes is announced as
  // 6.
  put16(frame, static_cast<int>(payload.size()) + 1);
  frame.insert(frame.end(), payload.begin(), payload.end());
  dispatch_server_message(frame.data(), static_cast<uint32_t>(frame.size()));
}

// Both options have id 1, which puts them in one group, and kind 8, which answers at the first
// click. The values 11 and 12 tell in an answer which one was clicked.
const bytes TWO_CHOICES = popup_message(7, "Ferry", 0, "Where to?",
                                        {{8, 1, "To the island", 11}, {8, 1, "Back to town", 12}});

class ServerPopupTest : public ConnectedChatTest {
 protected:
  void SetUp() override {
    ConnectedChatTest::SetUp();
    init_popup_colours();
  }
  // Tests here change the global UI scale, so it goes back to 1 before the base tear-down.
  void TearDown() override {
    ui_scale = 1.0f;
    ConnectedChatTest::TearDown();
  }

  static ui_window* window_of(uint16_t id) {
    server_popup* p = popup_find(id);
    return p ? win_get(p->window_id) : nullptr;
  }
  // The popup must be open and both indices must exist, as nothing is checked here. Groups and
  // options count from 0 in the order of the message.
  static popup_option& option(uint16_t id, int group, int index) {
    return popup_find(id)->groups[static_cast<size_t>(group)].options[static_cast<size_t>(index)];
  }
  // A left click in the window at window coordinates.
  static int click_in(uint16_t id, int x, int y, int flags = CLICK_FLAG_LEFT) {
    // EXPECT is used since ASSERT cannot stand in a function that returns a value; the null check
    // after it keeps a missing window from being used.
    ui_window* win = window_of(id);
    EXPECT_NE(win, nullptr);
    return win ? win_click(win->id, win->screen_x + x, win->screen_y + y, flags) : 0;
  }
  static void click_option(uint16_t id, int group, int index) {
    const popup_option& o = option(id, group, index);
    // Two pixels into the words and halfway down them. The vertical place comes from the layout,
    // so it follows fonts and scales.
    click_in(id, popup_find(id)->metrics.option_left + 2, o.top + o.text.height / 2);
  }
  static void click_send(uint16_t id) {
    server_popup* p = popup_find(id);
    // The popup must be open. The button is found through the id the popup recorded, which is 0
    // when it has no Send button.
    ui_widget* send = wgt_find(p->window_id, p->send_button);
    ASSERT_NE(send, nullptr);
    click_in(id, send->x + send->width / 2, send->y + send->height / 2);
  }
  static void type_into(uint16_t id, uint8_t option_id, const std::string& text) {
    server_popup* p = popup_find(id);
    // The option id serves as the id of the entry's field, so no lookup in the groups is needed.
    ASSERT_EQ(wgt_password_box_set_text(p->window_id, option_id, text.c_str(), static_cast<int>(text.size())), 1);
  }

  // The next POPUP_ANSWER the server gets; clicks also send activity reports, which are
  // passed over.
  void expect_answer(const bytes& payload, const std::string& why) {
    // The answer may still sit in the send buffer; without the flush the wait could run out with
    // nothing sent.
    flush_send_buffer();
    auto frame = server.wait_for(POPUP_ANSWER, 5000);
    ASSERT_TRUE(frame) << why;
    // The payload is what follows the message type and length, so the expected bytes begin with
    // the popup id.
    EXPECT_EQ(frame->payload, payload) << why;
  }
  // No POPUP_ANSWER went out: a chat line sent now arrives with none before it.
  void expect_no_answer(const std::string& why) {
    // Proving that nothing was sent needs something to wait for. The chat line goes out after the
    // point where an answer would have, and one connection keeps the order, so once the line is
    // in, an earlier answer would have come too.
    char marker[] = "marker line";
    loop_time_ms += 2000;
    send_chat_line(marker, static_cast<int>(strlen(marker)));
    flush_send_buffer();
    ASSERT_TRUE(server.wait_for(RAW_TEXT, 5000)) << why;
    loop_time_ms += 2000;
    // No waiting is needed here, as the marker has already arrived.
    EXPECT_FALSE(server.wait_for(POPUP_ANSWER, 0)) << why;
  }
};

}  // namespace

TEST_F(ServerPopupTest, ImmediateChoicesAnswerOnTheFirstClickAndClose) {
  receive_popup(TWO_CHOICES);
  ASSERT_EQ(popup_open_count(), 1);
  server_popup* p = popup_find(7);
  ASSERT_NE(p, nullptr);
  ui_window* win = win_get(p->window_id);
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, "Ferry");
  EXPECT_TRUE(win_is_shown(p->window_id));
  // A width of 0 in the message stands for the default of 400 pixels at scale 1.
  EXPECT_EQ(win->width, 400);
  EXPECT_FALSE(p->has_send);
  EXPECT_EQ(p->send_button, 0u) << "only immediate choices: no Send button";
  EXPECT_EQ(p->text.str(), "Where to?");
  ASSERT_EQ(p->groups.size(), 1u) << "two options of one id form one group";
  EXPECT_EQ(p->groups[0].options.size(), 2u);
  // The layout: the text from the top margin, each option below the one before.
  const popup_option& first = option(7, 0, 0);
  const popup_option& second = option(7, 0, 1);
  EXPECT_EQ(first.top, 10 + p->text.height);
  EXPECT_EQ(second.top, first.top + first.text.height + 3);
  // Each option is followed by a gap of 3 pixels, the last one too, and then comes the bottom
  // margin of 10.
  EXPECT_EQ(win->height, second.top + second.text.height + 3 + 10);

  // A click beside the words takes nothing.
  click_in(7, 20 + second.text.width + 5, second.top + second.text.height / 2);
  EXPECT_EQ(popup_open_count(), 1);
  // Copied because the next click discards the popup, after which p must not be used.
  const int window_id = p->window_id;
  click_option(7, 0, 1);
  expect_answer({7, 0, 1, 12}, "the popup id, the option id and the value of the choice");
  EXPECT_EQ(popup_open_count(), 0) << "the popup is discarded";
  EXPECT_EQ(win_get(window_id), nullptr) << "and its window destroyed";
}

TEST_F(ServerPopupTest, AnEntryGivesChoicesCirclesAndASendButton) {
  // Kind 0 is an entry, kind 1 a plain text line and kind 8 a choice. The ids differ except for
  // Red and Blue, so there are three groups: 0 the entry, 1 the line, 2 the two choices.
  receive_popup(popup_message(300, "Survey", 0, "Tell us",
                              {{0, 4, "Your name"}, {1, 5, "Pick one:"}, {8, 6, "Red", 21}, {8, 6, "Blue", 22}}));
  server_popup* p = popup_find(300);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->has_send);
  ASSERT_NE(p->send_button, 0u);
  // The choices were sent as kind 8, which would answer at the first click and lose the name being
  // typed, so group and options are both turned into the waiting kind.
  EXPECT_EQ(p->groups[2].kind, POPUP_CHOICE_SEND) << "a Send button makes the choices wait for it";
  EXPECT_EQ(option(300, 2, 0).kind, POPUP_CHOICE_SEND);
  ui_window* win = win_get(p->window_id);
  ui_widget* send = wgt_find(p->window_id, p->send_button);
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send->width, 70);
  EXPECT_EQ(send->height, 30);
  EXPECT_EQ(send->x, (400 - 70) / 2);
  EXPECT_EQ(send->y, win->height - 10 - 30);
  // The entry's field sits under its label, with the option id as its widget id.
  const popup_option& entry = option(300, 0, 0);
  ui_widget* field = wgt_find(p->window_id, 4);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->y, entry.top + entry.text.height);
  EXPECT_EQ(field->x, 10);
  EXPECT_EQ(field->width, 400 - 25);
  // An entry takes its label, the gap of 3 and its field, so the next option starts lower by the
  // field's height than after a plain line.
  EXPECT_EQ(option(300, 1, 0).top, entry.top + entry.text.height + 3 + p->metrics.field_height);

  // A choice now only selects, and a second one in the group takes the selection over.
  click_option(300, 2, 0);
  EXPECT_EQ(popup_open_count(), 1);
  EXPECT_TRUE(option(300, 2, 0).flags & POPUP_OPTION_SELECTED);
  // Kind 9 takes clicks on its circle too, left of the words.
  click_in(300, 20 - 14, option(300, 2, 1).top + option(300, 2, 1).text.height / 2);
  EXPECT_FALSE(option(300, 2, 0).flags & POPUP_OPTION_SELECTED);
  EXPECT_TRUE(option(300, 2, 1).flags & POPUP_OPTION_SELECTED);
  type_into(300, 4, "Ann");
  // The wheel over "Send" is no press of it.
  click_in(300, send->x + 5, send->y + 5, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(popup_open_count(), 1);
  click_send(300);
  // 44, 1 is 300 with the low byte first. The entry gives 4, 0, 3 and the three letters, and the
  // group gives 6 with the value 22 of "Blue"; the text line with id 5 is absent.
  expect_answer({44, 1, 4, 0, 3, 'A', 'n', 'n', 6, 22},
                "the text entry's id, 0, its length and text, then the choice group's id and value; text lines "
                "add nothing");
  EXPECT_EQ(popup_open_count(), 0);
}

TEST_F(ServerPopupTest, SendWithAnUnchosenGroupDoesNothing) {
  // Kind 9 asks for a Send button by itself, without an entry. "No" has the value 0 on purpose:
  // being chosen must not be read off the value.
  receive_popup(popup_message(9, "Vote", 0, "", {{9, 1, "Yes", 1}, {9, 1, "No", 0}, {9, 2, "Now", 1}}));
  server_popup* p = popup_find(9);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(option(9, 0, 0).top, 10) << "without a text the options start at the top margin";
  // Group 1 is now answered, with 0, while group 2 is still open, so Send must hold the whole
  // answer back rather than send half of it.
  click_option(9, 0, 1);
  click_send(9);
  expect_no_answer("group 2 has no choice yet");
  ASSERT_EQ(popup_open_count(), 1);
  click_option(9, 1, 0);
  click_send(9);
  // After the popup id 9, 0 come the pairs 1, 0 for "No" and 2, 1 for "Now", in the order of the
  // groups.
  expect_answer({9, 0, 1, 0, 2, 1}, "both groups answered");
}

TEST_F(ServerPopupTest, AnEmptyEntryIsAnsweredWithItsIdAndLengthZero) {
  // Nothing is typed. An entry left empty does not hold Send back as an unchosen group does, and
  // an empty label still gets a field.
  receive_popup(popup_message(5, "Note", 0, "Anything to add?", {{0, 3, ""}}));
  click_send(5);
  expect_answer({5, 0, 3, 0, 0}, "{id, 0, 0}");
}

TEST_F(ServerPopupTest, TheCloseBoxSendsNothing) {
  receive_popup(TWO_CHOICES);
  ui_window* win = window_of(7);
  ASSERT_NE(win, nullptr);
  // The id is kept apart from the window, which is gone after the click.
  const int window_id = win->id;
  // The close box sits in the top right corner, so half a box in from the right and down from the
  // top is its middle.
  ASSERT_EQ(win_click(window_id, win->screen_x + win->width - win->box_size / 2, win->screen_y + win->box_size / 2,
                      CLICK_FLAG_LEFT),
            1);
  EXPECT_EQ(popup_open_count(), 0);
  EXPECT_EQ(win_get(window_id), nullptr);
  expect_no_answer("closing answers nothing");
}

TEST_F(ServerPopupTest, ARepeatedIdReplacesTheOpenPopupWithoutAnAnswer) {
  receive_popup(TWO_CHOICES);
  const int first_window = popup_find(7)->window_id;
  receive_popup(popup_message(7, "Other", 0, "Again", {{8, 1, "Yes", 1}}));
  ASSERT_EQ(popup_open_count(), 1);
  EXPECT_STREQ(window_of(7)->name, "Other");
  EXPECT_EQ(popup_find(7)->text.str(), "Again");
  // The new window may be given the id of the old one, so either the id is unused or it now names
  // the replacement.
  EXPECT_TRUE(win_get(first_window) == nullptr || win_get(first_window) == window_of(7)) << "the first window went";
  expect_no_answer("the replaced popup answers nothing");
  // A message cut short replaces nothing.
  bytes cut = popup_message(7, "Cut", 0, "Short", {{8, 1, "Yes", 1}});
  // This takes away the value of the choice, the very last byte. The message must be read to its
  // end before the open popup is touched, or "Other" would be lost to a broken message.
  cut.pop_back();
  receive_popup(cut);
  EXPECT_STREQ(window_of(7)->name, "Other");

  receive_popup(popup_message(8, "Other", 0, "Again", {{8, 1, "Yes", 1}}));
  EXPECT_EQ(popup_open_count(), 2) << "another id opens beside it";
  click_option(7, 0, 0);
  // The value 1 belongs to the replacement; the first popup would have given 11 or 12.
  expect_answer({7, 0, 1, 1}, "the replacement answers");
}

TEST_F(ServerPopupTest, EightPopupsStayOpenTheOldestClosedFirst) {
  orvane_test::LogWatch log;
  for (uint16_t id = 1; id <= 20; ++id) receive_popup(popup_message(id, "Notice", 0, "Read me", {{8, 1, "OK", 1}}));
  EXPECT_EQ(popup_open_count(), 8);
  // Of 20 popups the 8 newest stay, which are the ids 13 to 20; the first 12 were closed one by
  // one.
  for (uint16_t id = 1; id <= 20; ++id) EXPECT_EQ(popup_find(id) != nullptr, id > 12) << id;
  // Twelve popups are closed, yet the line is logged once.
  EXPECT_EQ(log.count("popups; the oldest are closed"), 1u);
  expect_no_answer("a popup closed for a newer one answers nothing");
  // The newest are whole: their choice answers.
  click_option(20, 0, 0);
  expect_answer({20, 0, 1, 1}, "the newest answers");
}

TEST_F(ServerPopupTest, TheWidthFollowsTheUiScale) {
  struct Case {
    float scale;
    uint16_t width;
    int pixels;
  };
  // The message's width is in unscaled pixels: 300 at 1.5 gives 450, and 0 takes the default of
  // 400, so 600 at 1.5 and 800 at 2.
  for (const Case& c : {Case{1.5f, 300, 450}, Case{1.5f, 0, 600}, Case{1.0f, 250, 250}, Case{2.0f, 0, 800}}) {
    ui_scale = c.scale;
    // The windows of the case before are cleared, so that each case lays its popup out afresh at
    // its own scale.
    win_free_all();
    // The option is of kind 9 so that the popup has a Send button to measure.
    receive_popup(popup_message(1, "Scaled", c.width, "Text", {{9, 1, "One", 1}}));
    server_popup* p = popup_find(1);
    ASSERT_NE(p, nullptr) << c.scale << " " << c.width;
    EXPECT_EQ(p->width, c.pixels) << c.scale << " " << c.width;
    EXPECT_EQ(win_get(p->window_id)->width, c.pixels);
    ui_widget* send = wgt_find(p->window_id, p->send_button);
    // Scaled sizes are rounded to the nearest pixel: 70 at 1.5 gives 105.
    EXPECT_EQ(send->width, static_cast<int>(70 * c.scale + 0.5f));
    EXPECT_EQ(p->metrics.option_left, static_cast<int>(20 * c.scale + 0.5f));
  }
}

TEST_F(ServerPopupTest, ScaleAndFontChangesDiscardThePopup) {
  receive_popup(TWO_CHOICES);
  ui_scale = 1.25f;
  win_set_ui_scale_all(ui_scale);
  EXPECT_EQ(popup_open_count(), 0) << "a scale change discards";

  // A second popup is needed, as the first went with the scale change; this one is laid out at
  // 1.25.
  receive_popup(TWO_CHOICES);
  ui_window* win = window_of(7);
  ASSERT_NE(win, nullptr);
  win_font_changed(win, FONT_CATEGORY_CHAT);
  EXPECT_EQ(popup_open_count(), 1) << "another category's font leaves it";
  // The window is used only to make the call; once the popup is discarded, win must not be
  // touched.
  win_font_changed(win, win->font_category);
  EXPECT_EQ(popup_open_count(), 0) << "its own font's change discards";
  expect_no_answer("discarding answers nothing");
}

TEST_F(ServerPopupTest, APopupGoesWithItsParentWindow) {
  // With a game window in place the popup becomes its child, and destroying the parent must take
  // the popup's record along with its window.
  game_root_window_id = win_create("Game", -1, -1, 0, 0, 800, 600, WF_BOTTOM_LAYER | WF_UI_SCALED);
  receive_popup(TWO_CHOICES);
  ui_window* win = window_of(7);
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->parent, game_root_window_id) << "a child of the game window";
  EXPECT_EQ(win->screen_x, 250);
  EXPECT_EQ(win->screen_y, 120);
  win_destroy(game_root_window_id);
  // The global must not go on naming a window that is destroyed.
  game_root_window_id = -1;
  EXPECT_EQ(popup_open_count(), 0) << "no record is left pointing at a window that went";
}

TEST_F(ServerPopupTest, APopupWithoutAWindowIsDiscardedWithALogLine) {
  // Fill the window table.
  while (win_create("filler", -1, 0, 0, 0, 10, 10, 0) >= 0) {
  }
  orvane_test::LogWatch log;
  receive_popup(TWO_CHOICES);
  EXPECT_EQ(popup_open_count(), 0);
  EXPECT_TRUE(log.has("no window could be made; the popup is discarded")) << log.text();
}

TEST_F(ServerPopupTest, ShortOrInconsistentMessagesShowNothing) {
  struct Case {
    const char* why;
    bytes payload;
    const char* logged;
  };
  // The payloads are cut a step later each time. Most share the start 1, 0 (id), 0 (flags), 1, 'T'
  // (title), 0, 0 (width), 0 (text length), after which the options begin; the text beside each is
  // the check that must stop it.
  const std::vector<Case> cases = {
      {"one byte", {1}, "assertion size >= 2 failed"},
      {"no title length", {1, 0, 0}, "assertion size >= 1 failed"},
      {"a short title", {1, 0, 0, 5, 'a', 'b'}, "assertion size >= stringsize failed"},
      {"no width", {1, 0, 0, 1, 'T', 0}, "assertion size >= 2 failed"},
      {"no text length", {1, 0, 0, 1, 'T', 0, 0}, "assertion size >= 1 failed"},
      {"a short text", {1, 0, 0, 1, 'T', 0, 0, 9, 'x'}, "assertion size >= stringsize failed"},
      {"a lone option byte", {1, 0, 0, 1, 'T', 0, 0, 0, 8}, "assertion size >= 1 failed"},
      {"kind 5", {1, 0, 0, 1, 'T', 0, 0, 0, 5, 1, 0}, "invalid popup option type received (5)"},
      {"kind 10", {1, 0, 0, 1, 'T', 0, 0, 0, 10, 1, 0}, "invalid popup option type received (10)"},
      {"no option text length", {1, 0, 0, 1, 'T', 0, 0, 0, 1, 1}, "assertion size >= 1 failed"},
      {"a short option text", {1, 0, 0, 1, 'T', 0, 0, 0, 1, 1, 4, 'a'}, "assertion size >= stringsize failed"},
      {"a choice without its value", {1, 0, 0, 1, 'T', 0, 0, 0, 8, 1, 1, 'a'}, "assertion size >= 1 failed"},
  };
  for (const Case& c : cases) {
    // A new watch for each case, since several expect the same line and one from an earlier case
    // must not count.
    orvane_test::LogWatch log;
    // Directly: frames shorter than 6 bytes of payload stop at the dispatcher.
    popup_create_from_network(c.payload.data(), static_cast<int>(c.payload.size()));
    EXPECT_EQ(popup_open_count(), 0) << c.why;
    EXPECT_TRUE(log.has(c.logged)) << c.why << ": " << log.text();
    // The reader alone refuses the message too, so the refusal comes before a window is involved.
    EXPECT_EQ(popup_read_message(c.payload.data(), static_cast<int>(c.payload.size())), nullptr) << c.why;
  }
  // The frame's own size is checked by the dispatcher first.
  orvane_test::LogWatch log;
  // Five bytes of payload are too few for the dispatcher, so its own message is logged instead of
  // one of the assertions above.
  receive_popup({1, 0, 0, 0, 0});
  EXPECT_TRUE(log.has("CAUTION: Possibly forged DISPLAY_POPUP packet received.")) << log.text();
}

TEST_F(ServerPopupTest, UnknownFlagsAreLoggedAndTextsEndAtANul) {
  orvane_test::LogWatch log;
  // The explicit length of 6 keeps the NUL inside the string. The reader must step over all 6
  // bytes even though it keeps only those before the NUL, or it would read the width from the
  // middle of the title.
  receive_popup(popup_message(2, std::string("Ti\0tle", 6), 0, std::string("Hel\0lo", 6), {{1, 1, "Line"}}, 4));
  EXPECT_TRUE(log.has("popup_create_from_network: flags=4 set but not yet supported")) << log.text();
  server_popup* p = popup_find(2);
  ASSERT_NE(p, nullptr) << "the popup still opens";
  EXPECT_EQ(p->title, "Ti");
  EXPECT_EQ(p->text.str(), "Hel");
}

TEST_F(ServerPopupTest, ALongTextIsWrappedWhole) {
  std::string words;
  // The words come to 200 characters, 10 of 6 and 20 of 7, which fits the one-byte length of a
  // text.
  for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
  // A width narrower than a glyph keeps the text unwrapped rather than losing it.
  for (uint16_t width : {200, 30}) {
    win_free_all();
    receive_popup(popup_message(3, "Long", width, words, {}));
    server_popup* p = popup_find(3);
    ASSERT_NE(p, nullptr);
    std::string shown = p->text.str();
    // Wrapping adds only '\r', so without it the text must equal what was sent, trailing space
    // included.
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    EXPECT_EQ(shown, words) << width;
    if (width == 200) EXPECT_GT(p->text.lines, 5);
  }
}

TEST_F(ServerPopupTest, TheAnswerStaysWithinItsBuffer) {
  // 40 entries of 255 typed characters need 10,320 bytes.
  std::vector<option_spec> entries;
  // Each entry has an id of its own and so forms its own group; the choice added after the 40
  // entries is group 40.
  for (uint8_t i = 0; i < 40; ++i) entries.push_back({0, i, "Line " + std::to_string(i)});
  entries.push_back({9, 200, "Last", 77});
  receive_popup(popup_message(11, "Many", 0, "", entries));
  server_popup* p = popup_find(11);
  ASSERT_NE(p, nullptr);
  const std::string typed(255, 'x');
  for (uint8_t i = 0; i < 40; ++i) type_into(11, i, typed);
  click_option(11, 40, 0);
  orvane_test::LogWatch log;
  std::vector<uint8_t> answer(POPUP_ANSWER_SIZE);
  const int length = popup_build_answer(*p, answer.data(), POPUP_ANSWER_SIZE);
  EXPECT_LE(length, POPUP_ANSWER_SIZE);
  // The type and the popup id take 3 bytes and each entry 258: id, 0, length and 255 characters.
  // 31 entries reach 8001; a 32nd would need 8259, over the 8192. The choice still fits with its 2
  // bytes, making 8003.
  EXPECT_EQ(length, 3 + 31 * 258 + 2) << "31 whole entries fit, and the small choice after them";
  EXPECT_EQ(answer[static_cast<size_t>(length - 2)], 200);
  EXPECT_EQ(answer[static_cast<size_t>(length - 1)], 77);
  // 40 entries less the 31 that fit. An entry is left out whole, not cut, and the build goes on to
  // later groups.
  EXPECT_EQ(log.count("does not fit into the 8192-byte answer; it is left out"), 9u) << log.text();

  click_send(11);
  flush_send_buffer();
  auto frame = server.wait_for(POPUP_ANSWER, 5000);
  ASSERT_TRUE(frame);
  // The payload does not include the message type, which is the first byte of the built answer.
  EXPECT_EQ(frame->payload.size(), static_cast<size_t>(length - 1));
}

TEST_F(ServerPopupTest, AnAnswerToPopupZeroSetsTheSummoningMode) {
  // The mode is global, so it is reset first; otherwise a mode left by an earlier test could pass
  // for the result of this click.
  reset_summon_attack_state();
  receive_popup(popup_message(0, "Summoning", 0, "Mode?", {{8, 1, "Attack at will", 5}, {8, 1, "No attack", 1}}));
  click_option(0, 0, 0);
  expect_answer({0, 0, 1, 5}, "popup 0, option 1, the mode's code");
  // The value 5 goes to the server like another popup's answer and also sets the mode on the
  // client's side.
  EXPECT_EQ(summon_attack_is_at_will(), 1);
}

namespace {

// The popup drawn into a hidden GL window of the test's display.
class ServerPopupDrawingTest : public ServerPopupTest {
 protected:
  // One GL window serves the whole suite instead of one for each test.
  static void SetUpTestSuite() { gl.open("popups", 800, 600); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    // The skip leaves SetUp at once and the test body does not run, so nothing is drawn without a
    // context.
    if (!gl.context) GTEST_SKIP() << "needs an X display";
    ServerPopupTest::SetUp();
    // The popup colours come from the named colours, as at start-up.
    load_named_colours();
    // A second call, because the one in the base set-up ran before the named colours were loaded.
    init_popup_colours();
  }

  static void draw() { orvane_test::draw_windows_frame(); }
  // The option colour (0.6, 0.3, 1.0) around a point.
  static bool option_coloured_around(int x, int y) { return near_somewhere_around(x, y, rgb{153, 77, 255}); }

  static inline gfx_test::hidden_gl_window gl;
};

}  // namespace

TEST_F(ServerPopupDrawingTest, ChoicesWaitingForSendHaveCirclesFilledWhenChosen) {
  receive_popup(popup_message(4, "Colours", 0, "", {{9, 1, "Red", 1}, {9, 1, "Blue", 2}}));
  ui_window* win = window_of(4);
  ASSERT_NE(win, nullptr);
  // Circles of radius 5 around (10, top + 6).
  auto centre_of = [&](int index) {
    return std::pair<int, int>{win->screen_x + 10, win->screen_y + option(4, 0, index).top + 6};
  };
  // The second option is chosen before drawing, so one frame shows a filled and an empty circle
  // side by side.
  click_option(4, 0, 1);
  draw();
  for (int index : {0, 1}) {
    const auto [cx, cy] = centre_of(index);
    // The rightmost and the topmost point of the circle are sampled, so a mark that has only one
    // of them right fails.
    EXPECT_TRUE(option_coloured_around(cx + 5, cy)) << "the outline of circle " << index;
    EXPECT_TRUE(option_coloured_around(cx, cy - 5)) << "the outline of circle " << index;
  }
  const auto [cx0, cy0] = centre_of(0);
  // This can hold only while the search around a point reaches less far than the radius of 5; a
  // wider one would find the outline from the centre.
  EXPECT_FALSE(option_coloured_around(cx0, cy0)) << "the unchosen circle is empty";
  const auto [cx1, cy1] = centre_of(1);
  EXPECT_TRUE(option_coloured_around(cx1, cy1)) << "the chosen one is filled";
}
