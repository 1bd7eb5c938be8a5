// The emotes window: which emotes it lists (none with a pose), its layout, selection and the
// description and trigger line, double clicks with the one-a-second limit, the wheel, and
// reopening.
#include "chat/emotes_window.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "actors/emotes.h"
#include "chat_fixture.h"
#include "ui/scrollbar.h"

using namespace chat_test;

namespace {

// Twelve emotes without a pose (ids 1-12; 1 to 11 with a word) and one of each pose.
std::string emotes_file() {
  // The window tests rely on these numbers: 12 + 4 = 16 entries in the table, of which the window
  // may list 12.
  std::string xml = "<?xml version=\"1.0\"?>\n<emotes>";
  for (int id = 1; id <= 12; ++id) {
    xml += "<emote id=\"" + std::to_string(id) + "\">";
    // Emote 12 goes without a command, to have one entry with an empty trigger line.
    if (id != 12) xml += "<command>word" + std::to_string(id) + "</command>";
    xml += "<name>Emote " + std::to_string(id) + "</name><desc>Does thing " + std::to_string(id) + "</desc></emote>";
  }
  const char* poses[] = {"sitting", "walking", "running", "standing"};
  for (int i = 0; i < 4; ++i)
    xml += "<emote id=\"" + std::to_string(20 + i) + "\" pose=\"" + poses[i] + "\"><command>pose" + std::to_string(i) +
           "</command><name>Posed " + std::to_string(i) + "</name><desc>A pose</desc></emote>";
  return xml + "</emotes>\n";
}

// Runs the window on an emote table of its own, read from a scratch folder, with a connection on
// which the sent emotes can be read back. Time stands still unless a test moves loop_time_ms, so
// the gaps between clicks are exact.
class EmotesWindowTest : public ConnectedChatTest {
 protected:
  void SetUp() override {
    ConnectedChatTest::SetUp();
    orvane_test::init_data_reading();
    // The copy must be taken before data_dir is overwritten, because TearDown restores the folder
    // from it.
    saved_data_dir_ = data_dir;
    const std::string folder = orvane_test::make_scratch_dir("emotes_window");
    orvane_test::write_file(folder + "/emotes.xml", emotes_file());
    strcpy_capped(data_dir, (folder + "/").c_str(), sizeof(data_dir));
    // Emotes left from an earlier read would change the counts and the scroll range.
    free_emotes();
    ASSERT_EQ(read_emotes_file("emotes.xml"), 1);
    reset_emotes_window();
    loop_time_ms = 200000;
  }
  void TearDown() override {
    // The window goes first: its rows and its selection are handed out as pointers to emote
    // entries, which free_emotes gives up.
    reset_emotes_window();
    free_emotes();
    strcpy_capped(data_dir, saved_data_dir_.c_str(), sizeof(data_dir));
    ConnectedChatTest::TearDown();
  }

  static ui_window* window() { return win_get(emotes_window_id()); }
  static void click(int x, int y, int flags = CLICK_FLAG_LEFT) {
    ui_window* win = window();
    // On failure this leaves only the helper; the calling test runs on.
    ASSERT_NE(win, nullptr);
    win_click(win->id, win->screen_x + x, win->screen_y + y, flags);
  }
  static void click_row(int row, int flags = CLICK_FLAG_LEFT) {
    // Aims at the middle of the row, so rounding at a row's edge can't pick its neighbour. With
    // rows 20 high, row 2 is hit 50 below the top of the box.
    click(emotes_margin() + 10, emotes_box_top() + row * emotes_row_height() + emotes_row_height() / 2, flags);
  }
  // The emote ids the client sent, passing over the clicks' activity reports; ends with a
  // marker line so that nothing is waited for in vain.
  std::vector<int> emotes_sent() {
    char marker[] = "marker";
    send_chat_line(marker, 6);
    std::vector<int> ids;
    // Reads up to the marker, the first RAW_TEXT frame, and takes the first payload byte as the
    // emote id. An emote frame without payload gives -1, so it shows up as a mismatch instead of
    // being lost.
    for (auto frame = sent(); frame && frame->type != RAW_TEXT; frame = sent())
      if (frame->type == PERFORM_EMOTE) ids.push_back(frame->payload.empty() ? -1 : frame->payload[0]);
    return ids;
  }

  std::string saved_data_dir_;
};

}  // namespace

TEST_F(EmotesWindowTest, ListsOnlyEmotesWithoutAPoseNineAtATime) {
  open_emotes_window();
  ui_window* win = window();
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, "Emotes");
  EXPECT_EQ(mwin_get_id(MW_EMOTEWIN), win->id);
  // A set, because the two scroll positions overlap and an emote seen twice must count once. It
  // also keeps the test free of the order in which the emotes are listed.
  std::set<int> listed;
  for (int row = 0; row < EMOTES_VISIBLE_ROWS; ++row) {
    ASSERT_NE(emotes_row(row), nullptr) << row;
    EXPECT_EQ(emotes_row(row)->pose, EMOTE_NO_POSE);
    listed.insert(emotes_row(row)->id);
  }
  EXPECT_EQ(listed.size(), 9u);
  // The scrollbar runs over the whole table (16 emotes), so the wheel shows the other three
  // and then empty rows: the posed emotes never show.
  EXPECT_EQ(wgt_find(win->id, EMOTES_SCROLLBAR_ID)->y, emotes_box_top());
  // 16 entries less 9 rows make 7 the last position.
  for (int step = 0; step < 7; ++step) click_row(4, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(wgt_scrollbar_get_pos(win->id, EMOTES_SCROLLBAR_ID), 7);
  for (int row = 0; row < EMOTES_VISIBLE_ROWS; ++row)
    if (const emote_def* e = emotes_row(row)) {
      EXPECT_EQ(e->pose, EMOTE_NO_POSE);
      listed.insert(e->id);
    }
  EXPECT_EQ(listed.size(), 12u) << "every emote without a pose, none with one";
  // From position 7 the 12 listed emotes fill rows 0 to 4 (12 - 7 = 5), so row 5 is the first
  // empty one.
  EXPECT_EQ(emotes_row(5), nullptr);

  // Scaled gaps are rounded to the nearest pixel: at scale 1.5, 2 units give 3 and 5 units give
  // 7.5, rounded to 8.
  const int r = win->small_line_height, d = static_cast<int>(2 * win->scale + 0.5f),
            e = static_cast<int>(5 * win->scale + 0.5f);
  EXPECT_EQ(win->height, 4 * d + 15 * r + 5 * e);
  EXPECT_EQ(emotes_box_top(), e + r + r + 2 * d + r + 2 * e);
}

TEST_F(EmotesWindowTest, ADoubleClickSendsOneEmoteAndTheNextWaitsASecond) {
  open_emotes_window();
  const int id = emotes_row(2)->id;
  click_row(2);
  EXPECT_EQ(selected_emote()->id, id);
  // The second click, 200 ms after the first and on the same row, makes the double click. The
  // emote sent here starts the one-second limit.
  loop_time_ms += 200;
  click_row(2);
  EXPECT_EQ(emotes_sent(), std::vector<int>{id});

  loop_time_ms += 100;
  click_row(2);
  loop_time_ms += 100;
  click_row(2);
  EXPECT_TRUE(emotes_sent().empty()) << "a second double click within 1000 ms";

  // A full second after the last click, this one starts a new pair. The limit has passed too (1200
  // ms since the emote was sent), so only the 350 ms gap can hold back the next click.
  loop_time_ms += 1000;
  click_row(2);
  loop_time_ms += 350;
  click_row(2);
  EXPECT_TRUE(emotes_sent().empty()) << "clicks 350 ms apart are no double click";
  // 100 ms after the click that came too late: that click counts as the first of a new pair.
  loop_time_ms += 100;
  click_row(2);
  EXPECT_EQ(emotes_sent(), std::vector<int>{id});
}

TEST_F(EmotesWindowTest, ClicksOnTwoRowsOnlySelectTheSecond) {
  open_emotes_window();
  click_row(0);
  loop_time_ms += 100;
  click_row(1);
  EXPECT_EQ(selected_emote(), emotes_row(1));
  EXPECT_TRUE(emotes_sent().empty());
  // A click on the category in between forgets the row.
  loop_time_ms += 100;
  click(emotes_margin() + 10, emote_categories_top() + emote_categories_height() / 2);
  loop_time_ms += 100;
  // Only 200 ms after the last click on this row, a gap that makes a double click when nothing
  // comes between.
  click_row(1);
  EXPECT_TRUE(emotes_sent().empty());
}

TEST_F(EmotesWindowTest, TheSelectionShowsItsDescriptionAndTriggerWord) {
  open_emotes_window();
  int with_word = -1, without_word = -1;
  for (int row = 0; row < EMOTES_VISIBLE_ROWS; ++row)
    (emotes_row(row)->id == 12 ? without_word : with_word) = row;
  if (without_word < 0) {  // emote 12 lies below the first nine
    // Three steps bring the last three of the 12 emotes into the nine rows.
    for (int step = 0; step < 3; ++step) click_row(0, CLICK_FLAG_WHEEL_DOWN);
    for (int row = 0; row < EMOTES_VISIBLE_ROWS; ++row)
      if (emotes_row(row) && emotes_row(row)->id == 12) without_word = row;
  }
  ASSERT_GE(without_word, 0);
  click_row(without_word);
  EXPECT_NE(std::string(emote_description_text()).find("Does thing 12"), std::string::npos);
  EXPECT_STREQ(emote_trigger_text(), "") << "no trigger word, no trigger line";

  // At most three steps went down, so seven up reach the top in either case. The row with a word
  // is then chosen afresh, as the rows have moved.
  for (int step = 0; step < 7; ++step) click_row(0, CLICK_FLAG_WHEEL_UP);
  with_word = emotes_row(0)->id == 12 ? 1 : 0;
  const int id = emotes_row(with_word)->id;
  // Keeps this click from pairing with the one before, which may have hit the same row.
  loop_time_ms += 1000;
  click_row(with_word);
  EXPECT_EQ(std::string(emote_trigger_text()),
            std::string("\x85Trigger: \x90word") + std::to_string(id));
  // The cast is needed where char is signed: the byte 135 would compare as -121.
  EXPECT_EQ(static_cast<unsigned char>(emote_description_text()[0]), 127 + 8);
}

TEST_F(EmotesWindowTest, OpeningAgainRaisesAndNeverHides) {
  open_emotes_window();
  const int id = emotes_window_id();
  open_emotes_window();
  EXPECT_EQ(emotes_window_id(), id);
  EXPECT_TRUE(win_is_shown(id));
  // Opening must also bring back a window that is hidden but still exists.
  win_hide(id);
  open_emotes_window();
  EXPECT_TRUE(win_is_shown(id));
}
