// The buddy list: the server's add, update and remove events with their notices, names cut
// at a NUL and at 31 characters, prefix names, the scroll range, the request queue and its
// bound, and the windows' clicks (rows, Ctrl and right click, the change window, the
// "Requests" box and its accept dialogs, the add window) with what they send.
#include "chat/buddy.h"

#include <gtest/gtest.h>

#include <string>

#include "chat_fixture.h"
#include "ui/basic_widgets.h"
#include "ui/password_box.h"
#include "ui/scrollbar.h"
#include "ui/select_list.h"

using namespace chat_test;

namespace {

// The tests change the buddy list with the calls for added, updated and removed names, and the
// last one does so with whole server frames. They then look at the slots, the newest console line,
// the windows and the text that reaches the test server. The list, the request queue and the
// notice option are shared by the whole program, so the set-up resets them before each test.
// Window tests first open and draw the buddy window, since drawing sorts the slots, and then click
// points worked out from its layout.
class BuddyTest : public ConnectedChatTest {
 protected:
  // The connection comes first, then an empty queue and list. The notice option is set again
  // because a test may leave it at 0.
  void SetUp() override {
    ConnectedChatTest::SetUp();
    destroy_buddy_queue();
    setup_buddy_list();
    buddy_log_notice = 1;
  }
  void TearDown() override {
    destroy_buddy_queue();
    ConnectedChatTest::TearDown();
  }

  // The name goes in with its length, as from a server message, so a test can pass one that holds
  // a NUL or is too long.
  static void add(const std::string& name, int type) {
    buddy_add_or_update(name.data(), type, static_cast<int>(name.size()));
  }
  static void remove(const std::string& name) { buddy_remove(name.data(), static_cast<int>(name.size())); }
  // The slot holding the name, -1 none.
  static int slot_of(const std::string& name) {
    // This comparison is exact, unlike the list's own, which ignores case. Finding "Alice" after
    // an update for "ALICE" therefore also shows that the stored spelling stayed. Sorting moves
    // buddies, so a slot number is good only until the next sort.
    for (int i = 0; i < MAX_BUDDY; ++i)
      if (buddy_slot(i)->type != BUDDY_TYPE_FREE && name == buddy_slot(i)->name) return i;
    return -1;
  }
  static int type_of(const std::string& name) {
    const int i = slot_of(name);
    return i < 0 ? -1 : buddy_slot(i)->type;
  }
  static int used() {
    int n = 0;
    // Goes through the whole table instead of stopping at the first free slot, so a gap left by a
    // removal does not shorten the count.
    for (int i = 0; i < MAX_BUDDY; ++i)
      if (buddy_slot(i)->type != BUDDY_TYPE_FREE) ++n;
    return n;
  }

  // Opens the buddy window and sorts it as a frame would.
  static ui_window* open_window() {
    // `open_buddy_window` toggles, so a second call in the same test would hide the window again.
    // Without the drawing the rows would still be in the order of adding, and a row click could
    // hit another buddy.
    open_buddy_window();
    ui_window* win = win_get(buddy_window_id());
    if (win) win_draw(win);
    return win;
  }
  // Clicks a point of a window, in its own coordinates.
  static void click(int window_id, int x, int y, int flags) {
    ui_window* win = win_get(window_id);
    ASSERT_NE(win, nullptr);
    // `win_click` takes screen coordinates, so the window's position is added to the point.
    win_click(window_id, win->screen_x + x, win->screen_y + y, flags);
  }
  static void click_row(int row, int flags) {
    ui_window* win = win_get(buddy_window_id());
    ASSERT_NE(win, nullptr);
    // Row 0 begins one gap below the window's top, and the 2 puts the click just inside the row.
    // With a gap of 5 and lines of 15 pixels, row 2 would be clicked at y = 5 + 30 + 2 = 37.
    click(win->id, buddy_window_gap() + 2, buddy_window_gap() + row * win->small_line_height + 2, flags);
  }
  static void click_widget(int window_id, uint32_t widget_id) {
    ui_widget* w = wgt_find(window_id, widget_id);
    ASSERT_NE(w, nullptr) << widget_id;
    // Clicks the middle of the widget, whose position is relative to its window.
    click(window_id, w->x + w->width / 2, w->y + w->height / 2, CLICK_FLAG_LEFT);
  }
  // The next text the client sends; the activity reports of the clicks are passed over.
  std::string sent_text() {
    // Takes frames until one is not an activity report, so each call uses up one text. The
    // placeholder for no frame makes the caller's comparison fail with a readable message.
    auto frame = sent();
    while (frame && frame->type == PROBE_ECHO) frame = sent();
    if (!frame) return "(nothing)";
    EXPECT_EQ(frame->type, RAW_TEXT);
    return std::string(frame->payload.begin(), frame->payload.end());
  }
  // Sends a line of its own and expects it as the next text. Anything the client had sent before
  // would arrive first and be returned in its place, so the check needs no wait for silence. The
  // marker is used up too, and later checks start clean.
  void nothing_sent(const std::string& why) {
    char marker[] = "marker line";
    send_chat_line(marker, static_cast<int>(strlen(marker)));
    EXPECT_EQ(sent_text(), marker) << why;
  }
};

}  // namespace

TEST_F(BuddyTest, LogOnAndOffNoticesFollowTheOptionWhileTheTypeAlwaysChanges) {
  struct Case {
    int notice;
    std::string online, logoff, logon;
  } cases[] = {{1, "Ann is online.", "Ann has logged off.", "Ann has logged on."}, {0, "", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    // An empty list makes Ann a new buddy in both cases, and an empty console makes `newest_line`
    // return "" when no notice was printed.
    setup_buddy_list();
    cleanup_text_buffers();
    init_text_buffer();
    buddy_log_notice = c.notice;
    add("Ann", 2);
    // A notice begins with the byte 127 + 3 = 130, its colour, ahead of the words.
    EXPECT_EQ(newest_line(), c.online.empty() ? "" : std::string(1, char(127 + 3)) + c.online);
    add("Ann", BUDDY_TYPE_OFFLINE);
    EXPECT_EQ(type_of("Ann"), BUDDY_TYPE_OFFLINE);
    EXPECT_EQ(newest_line(), c.logoff.empty() ? "" : std::string(1, char(127 + 3)) + c.logoff);
    add("Ann", 4);
    EXPECT_EQ(type_of("Ann"), 4);
    EXPECT_EQ(newest_line(), c.logon.empty() ? "" : std::string(1, char(127 + 3)) + c.logon);
    // The log-on notice is still the newest line here, so only the line count can show that the
    // colour change printed nothing.
    const int lines_before = last_text_line;
    add("Ann", 1);
    EXPECT_EQ(type_of("Ann"), 1) << "a colour change";
    EXPECT_EQ(last_text_line, lines_before) << "a colour change has no notice";
  }
}

TEST_F(BuddyTest, ANewOfflineBuddyIsStoredGreyWithoutANotice) {
  add("Bob", BUDDY_TYPE_OFFLINE);
  EXPECT_EQ(type_of("Bob"), BUDDY_TYPE_OFFLINE);
  EXPECT_EQ(newest_line(), "");
}

TEST_F(BuddyTest, NamesThatShareAPrefixTouchOnlyTheExactSlot) {
  add("Al", 0);
  add("Alice", 1);
  add("Alfred", 2);
  // "Ali" begins both "Alice" and the test's other thinking, but is itself no buddy: a match by
  // prefix would remove Alice.
  remove("Ali");
  EXPECT_EQ(used(), 3) << "no buddy is called Ali";
  remove("Al");
  EXPECT_EQ(slot_of("Al"), -1);
  EXPECT_EQ(type_of("Alice"), 1);
  EXPECT_EQ(type_of("Alfred"), 2);
  add("ALICE", 3);
  EXPECT_EQ(type_of("Alice"), 3) << "the name matches in any case";
  // Al is gone, so two buddies are left, and Ali must take a slot of its own instead of updating
  // Alice: 2 + 1 = 3.
  add("Ali", 4);
  EXPECT_EQ(type_of("Ali"), 4);
  EXPECT_EQ(type_of("Alice"), 3);
  EXPECT_EQ(used(), 3);
}

TEST_F(BuddyTest, NamesEndAtANulAndAt31Characters) {
  // The explicit length keeps the NUL and what follows: 4 + 1 + 4 = 9 bytes. Without it the string
  // would end at "Cara".
  const std::string with_nul("Cara\0junk", 9);
  buddy_add_or_update(with_nul.data(), 0, static_cast<int>(with_nul.size()));
  EXPECT_EQ(type_of("Cara"), 0);
  const std::string long_name(40, 'x');
  add(long_name, 1);
  EXPECT_EQ(type_of(std::string(31, 'x')), 1) << "cut to 31 characters";
  // The name has to be cut before the search as well as before storing. Otherwise the 40
  // characters would not match the stored 31, and each update would take another slot.
  add(long_name, 2);
  EXPECT_EQ(used(), 2) << "the long name finds its cut slot again";
  // Only two of the three letters are within the length given, so the buddy is "Da".
  buddy_add_or_update("Dan", 0, 2);
  EXPECT_EQ(type_of("Da"), 0) << "the payload's end ends the name";
  buddy_add_or_update("", 0, 0);
  EXPECT_EQ(used(), 3) << "an empty name is no buddy";
}

TEST_F(BuddyTest, NameIsBuddySkipsColourCodesAndTakesTheFirstWord) {
  add("Mira", 0);
  // A name of the greatest length. The text of 32 letters below must not match it by its first 31.
  add(std::string(31, 'k'), 0);
  struct Case {
    std::string text;
    int expected;
  } cases[] = {
      {"Mira", 1},
      {"mira: hello", 0},  // the colon belongs to the word
      {"\x81\x85MIRA says hi", 1},
      {"Mir", 0},
      {"Miranda", 0},
      {std::string(31, 'k'), 1},
      {std::string(32, 'k'), 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(name_is_buddy(c.text.c_str()), c.expected) << c.text;
  EXPECT_EQ(name_is_buddy(nullptr), 0);
}

TEST_F(BuddyTest, FullTableStoresNoMore) {
  for (int i = 0; i < MAX_BUDDY; ++i) add("b" + std::to_string(i), BUDDY_TYPE_OFFLINE);
  // The watch starts after the table is full, so the message it finds comes from the one name too
  // many.
  orvane_test::LogWatch log;
  add("onemore", 0);
  EXPECT_EQ(slot_of("onemore"), -1);
  EXPECT_TRUE(log.has("all 100 buddy slots are used"));
}

TEST_F(BuddyTest, TheScrollRangeCountsBuddiesBeyondSixteen) {
  ui_window* win = open_window();
  ASSERT_NE(win, nullptr);
  // Sixteen buddies fill the rows, so there is nothing to scroll. With 18 the range is 18 - 16 =
  // 2, and after one removal 1. The window stays open throughout, so the range has to follow each
  // change.
  for (int i = 0; i < 16; ++i) add("p" + std::to_string(i), 0);
  EXPECT_EQ(buddy_scroll_max(), 0);
  add("p16", 0);
  add("p17", 0);
  EXPECT_EQ(buddy_scroll_max(), 2);
  remove("p16");
  EXPECT_EQ(buddy_scroll_max(), 1);
  empty_buddy_list();
  EXPECT_EQ(buddy_scroll_max(), 0);
  EXPECT_EQ(used(), 0);
}

TEST_F(BuddyTest, TheTableSortsByTypeThenNameInAnyCase) {
  add("zed", BUDDY_TYPE_OFFLINE);
  add("Yan", 1);
  add("bea", 0);
  add("Abe", 1);
  add("Carl", 0);
  sort_buddy_list();
  // Colour 0 comes before colour 1 and the offline buddy last. By plain byte values "Carl" would
  // come before "bea", so this order also shows that case is ignored. Free slots follow the used
  // ones.
  const char* expected[] = {"bea", "Carl", "Abe", "Yan", "zed"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(buddy_slot(i)->name, expected[i]) << i;
  EXPECT_EQ(buddy_slot(5)->type, BUDDY_TYPE_FREE);
}

TEST_F(BuddyTest, TheWindowIsLaidOutForSixteenRowsAndTheAddButton) {
  add("Ann", 0);
  ui_window* win = open_window();
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, w_buddy_str);
  EXPECT_EQ(mwin_get_id(MW_BUDDY), win->id);
  // The gap is rounded to the nearest pixel, while the button's height is cut to a whole number.
  // The expected values must do the same, or they would be a pixel off at some scales.
  const int g = static_cast<int>(5 * win->scale + 0.5f);
  const int button_height = static_cast<int>(4 * win->scale + win->line_height);
  EXPECT_EQ(buddy_window_gap(), g);
  EXPECT_EQ(win->height, 16 * win->small_line_height + button_height + 2 * g);
  ui_widget* button = wgt_find(win->id, BUDDY_ADD_BUTTON_ID);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->width, win->width);
  EXPECT_EQ(button->y, win->height - button_height);
  ui_widget* bar = wgt_find(win->id, BUDDY_SCROLLBAR_ID);
  ASSERT_NE(bar, nullptr);
  // The bar lies against the right edge and starts `box_size` below the top, which leaves the
  // corner free.
  EXPECT_EQ(bar->x, win->width - win->box_size);
  EXPECT_EQ(bar->y, win->box_size);

  // A wider new name widens the window; reopening toggles it.
  const int width = win->width;
  add(std::string(30, 'W'), 1);
  EXPECT_GT(win_get(buddy_window_id())->width, width);
  // The window is shown at this point, so the first call hides it and the second shows the same
  // window again.
  open_buddy_window();
  EXPECT_FALSE(win_is_shown(win->id));
  open_buddy_window();
  EXPECT_TRUE(win_is_shown(win->id));
}

TEST_F(BuddyTest, RowClicksWriteAPrivateMessageOrDeleteOrChange) {
  add("Ollie", BUDDY_TYPE_OFFLINE);
  add("Nina", 2);
  ASSERT_NE(open_window(), nullptr);  // sorted: Nina, then Ollie
  // Text already in the input line makes both outcomes visible: a click without effect leaves it,
  // and a click on an online buddy replaces it.
  set_input_line_text("half typed");

  click_row(1, CLICK_FLAG_LEFT);
  EXPECT_EQ(input(), "half typed") << "a left click on an offline buddy does nothing";
  click_row(0, CLICK_FLAG_LEFT);
  EXPECT_EQ(input(), "/Nina ");
  // Only rows 0 and 1 hold buddies, so this click lands inside the window but on no name.
  click_row(5, CLICK_FLAG_LEFT);
  EXPECT_EQ(buddy_change_window_id(), -1) << "an empty row does nothing";

  // The modifier keys travel in the same flags as the mouse button. With Ctrl the right click
  // sends the deletion at once and opens no change window.
  click_row(1, CLICK_FLAG_RIGHT | KMOD_LCTRL);
  EXPECT_EQ(sent_text(), "#del_buddy Ollie");
  EXPECT_EQ(buddy_change_window_id(), -1);
}

TEST_F(BuddyTest, TheChangeWindowOfAnOfflineBuddyHasNoColourList) {
  add("Ollie", BUDDY_TYPE_OFFLINE);
  ASSERT_NE(open_window(), nullptr);
  click_row(0, CLICK_FLAG_RIGHT);
  const int change = buddy_change_window_id();
  ASSERT_NE(change, -1);
  EXPECT_STREQ(win_get(change)->name, change_str);
  EXPECT_EQ(wgt_find(change, BUDDY_CHANGE_LIST_ID), nullptr);
  click_widget(change, BUDDY_CHANGE_OK_ID);
  EXPECT_EQ(buddy_change_window_id(), -1);
  nothing_sent("unticked, an offline buddy's button sends nothing");

  // The button closed the window, so it is opened again and its number is asked for anew instead
  // of using `change`.
  click_row(0, CLICK_FLAG_RIGHT);
  click_widget(buddy_change_window_id(), BUDDY_DELETE_LABEL_ID);  // the label ticks the box
  EXPECT_EQ(wgt_checkbox_get(buddy_change_window_id(), BUDDY_CHANGE_DELETE_ID), 1);
  click_widget(buddy_change_window_id(), BUDDY_CHANGE_OK_ID);
  EXPECT_EQ(sent_text(), "#del_buddy Ollie");
}

TEST_F(BuddyTest, TheChangeWindowOfAnOnlineBuddySendsTheChosenColour) {
  add("Nina", 3);
  ASSERT_NE(open_window(), nullptr);
  click_row(0, CLICK_FLAG_RIGHT);
  const int change = buddy_change_window_id();
  ASSERT_NE(change, -1);
  ASSERT_NE(wgt_find(change, BUDDY_CHANGE_LIST_ID), nullptr);
  EXPECT_EQ(wgt_select_list_get_selected(change, BUDDY_CHANGE_LIST_ID), 3) << "the buddy's colour is selected";
  // The list's rows are numbered like the colours, so row 1 is sent as colour 1.
  wgt_select_list_set_selected(change, BUDDY_CHANGE_LIST_ID, 1);
  click_widget(change, BUDDY_CHANGE_OK_ID);
  EXPECT_EQ(sent_text(), "#change_buddy Nina 1");
  EXPECT_EQ(buddy_change_window_id(), -1);
}

TEST_F(BuddyTest, TheRequestsBoxOpensADialogPerRequest) {
  add("Known", 0);
  ui_window* win = open_window();
  ASSERT_NE(win, nullptr);
  queue_buddy_request("Stranger");
  queue_buddy_request("Known");
  queue_buddy_request("Later");
  // Forgetting ignores case and returns 1 when a request was taken out, 0 when none matched. Of
  // the three requests two remain, Stranger and Known.
  EXPECT_EQ(buddy_request_forget("LATER"), 1);
  EXPECT_EQ(buddy_request_forget("Nobody"), 0);
  EXPECT_EQ(queued_buddy_requests(), 2);

  // One click on the box opens a dialog for each waiting request and empties the queue. The
  // dialogs are numbered in the order of the requests.
  click(win->id, buddy_requests_box_left() + 4, buddy_window_gap() + win->small_line_height / 2, CLICK_FLAG_LEFT);
  EXPECT_EQ(queued_buddy_requests(), 0);
  // The window numbers are kept because the slot of a closed dialog returns -1, and `stranger` is
  // still needed to check that its window is gone.
  const int stranger = buddy_request_window_id(0), known = buddy_request_window_id(1);
  ASSERT_NE(stranger, -1);
  ASSERT_NE(known, -1);
  EXPECT_EQ(buddy_request_window_id(2), -1);
  EXPECT_STREQ(win_get(stranger)->name, buddy_accept_str);
  EXPECT_FALSE(win_get(stranger)->flags & WF_CLOSE_BUTTON);
  EXPECT_NE(buddy_request_checkbox_id(0), -1);
  EXPECT_EQ(buddy_request_checkbox_id(1), -1) << "no checkbox for a player on the list";
  EXPECT_EQ(wgt_find(known, BUDDY_REQUEST_CHECKBOX_ID), nullptr);
  EXPECT_EQ(win_get(stranger)->width, static_cast<int>(400 * win_get(stranger)->scale + 0.5f));

  click_widget(stranger, BUDDY_REQUEST_LABEL_ID);  // ticks "Add to my buddy list"
  click_widget(stranger, BUDDY_REQUEST_YES_ID);
  // With the box ticked "Yes" sends two lines, the acceptance first and then the request to add
  // the player.
  EXPECT_EQ(sent_text(), "#accept_buddy Stranger");
  EXPECT_EQ(sent_text(), "#add_buddy Stranger");
  EXPECT_EQ(buddy_request_window_id(0), -1);
  EXPECT_EQ(win_get(stranger), nullptr);

  click_widget(known, BUDDY_REQUEST_NO_ID);
  EXPECT_EQ(buddy_request_window_id(1), -1);
  nothing_sent("No sends nothing");
}

TEST_F(BuddyTest, TheRequestQueueIsBounded) {
  orvane_test::LogWatch log;
  // Three names more than the queue holds: each of them is dropped with a message of its own, and
  // those already waiting stay.
  for (int i = 0; i < MAX_QUEUED_BUDDY_REQUESTS + 3; ++i) queue_buddy_request(("r" + std::to_string(i)).c_str());
  EXPECT_EQ(queued_buddy_requests(), MAX_QUEUED_BUDDY_REQUESTS);
  EXPECT_EQ(log.count("requests are waiting already"), 3u);
  // The number in this name depends on the bound: it must be among the last three queued above, so
  // a change of `MAX_QUEUED_BUDDY_REQUESTS` may need another name here.
  EXPECT_EQ(buddy_request_forget("r102"), 0) << "a dropped request is not queued";
}

TEST_F(BuddyTest, TheAddWindowSendsTheTypedName) {
  ui_window* win = open_window();
  ASSERT_NE(win, nullptr);
  click_widget(win->id, BUDDY_ADD_BUTTON_ID);
  const int add_win = buddy_add_window_id();
  ASSERT_NE(add_win, -1);
  EXPECT_STREQ(win_get(add_win)->name, buddy_add_str);
  ui_widget* field = wgt_find(add_win, BUDDY_ADD_FIELD_ID);
  ASSERT_NE(field, nullptr);
  // Each letter is sent both as the key and as its character. Return comes with no character and
  // sends the name, as the OK button would.
  for (char c : std::string("Friend"))
    wgt_send_key(field, 0, 0, static_cast<uint32_t>(c), static_cast<uint32_t>(c), 0);
  wgt_send_key(field, 0, 0, SDLK_RETURN, 0, 0);
  EXPECT_EQ(sent_text(), "#add_buddy Friend");
  // The window is hidden, not destroyed: the same number is shown again below. Its field is then
  // empty, so OK does not send "Friend" a second time.
  EXPECT_FALSE(win_is_shown(add_win));

  click_widget(win->id, BUDDY_ADD_BUTTON_ID);
  EXPECT_TRUE(win_is_shown(add_win));
  click_widget(add_win, BUDDY_ADD_OK_ID);
  nothing_sent("an empty name is not sent");
}

TEST_F(BuddyTest, BuddyEventsFromTheServerReachTheList) {
  // The length is two bytes, low byte first, and counts one more than the bytes after it: 1, 2 and
  // three letters make 5, so it is 6. Event 1 adds, and the colour stands before the name.
  const bytes add_frame = {BUDDY_EVENT, 6, 0, 1, 2, 'E', 'v', 'a'};
  dispatch_server_message(add_frame.data(), static_cast<uint32_t>(add_frame.size()));
  EXPECT_EQ(type_of("Eva"), 2);
  // The same bytes with event number 7, which the list does not know, must leave Eva as she is.
  const bytes unknown = {BUDDY_EVENT, 6, 0, 7, 2, 'E', 'v', 'a'};
  dispatch_server_message(unknown.data(), static_cast<uint32_t>(unknown.size()));
  EXPECT_EQ(type_of("Eva"), 2) << "other events are ignored";
  // Event 0 removes and has no colour byte, so the name follows directly and the length is one
  // less, 5.
  const bytes remove_frame = {BUDDY_EVENT, 5, 0, 0, 'E', 'v', 'a'};
  dispatch_server_message(remove_frame.data(), static_cast<uint32_t>(remove_frame.size()));
  EXPECT_EQ(type_of("Eva"), -1);
}
