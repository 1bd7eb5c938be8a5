// Channel colours: the character's file in both forms, what a bad file does, the colour rule on
// buffered lines, and the picker window that sets and deletes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chat/channel_colours.h"
#include "chat/chat_channels.h"
#include "chat_fixture.h"
#include "config/ini_file.h"
#include "ui/basic_widgets.h"
#include "ui/widgets.h"

using namespace chat_test;

namespace {

// The colours live in a global table and in files under the server's configuration directory, so a
// test has to start with both empty.
class ChannelColoursTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    reset_joined_channels();
    clear_channel_colours();
    // The counters file goes too, because its presence decides which form the colours are saved
    // in.
    for (const char* name : {"channel_colors_tester.dat", "channel_colors_tester.json", "counters_tester.dat"})
      std::remove(path(name).c_str());
  }
  void TearDown() override {
    // The flag is global and the counters file stays on disk; either would carry this test's
    // choice of form into later tests.
    use_json_user_files_v1 = 0;
    std::remove(path("counters_tester.dat").c_str());
    ChatTest::TearDown();
  }
  static std::string path(const std::string& name) { return std::string(server_config_dir()) + name; }
  // Which form the user files take this run: an older binary file of another kind keeps a
  // user without JSON files on the binary forms.
  static void use_json(bool on) {
    use_json_user_files_v1 = on ? 1 : 0;
    if (!on) orvane_test::write_file(path("counters_tester.dat"), "old");
  }
  static void join(int active, std::vector<uint32_t> numbers) {
    receive_active_channels(active, numbers.data(), static_cast<int>(numbers.size()));
  }
  // A fresh run: nothing loaded yet, the table empty.
  static void new_run() { clear_channel_colours(); }
  // Builds one 8-byte entry as the file holds it: the number, then the colour, each with its low
  // byte first. Channel 3 starts 03 00 00 00, and colour -1 becomes four FF bytes.
  static std::string dat_entry(uint32_t number, int32_t colour) {
    std::string bytes;
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>(number >> (8 * k));
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>(static_cast<uint32_t>(colour) >> (8 * k));
    return bytes;
  }
  // 64 free entries of 8 bytes give the 512 bytes of a valid file.
  static std::string empty_dat() {
    std::string bytes;
    for (int i = 0; i < CHANNEL_COLOUR_COUNT; ++i) bytes += dat_entry(0, -1);
    return bytes;
  }
  ui_widget* picker_widget(uint32_t id) { return wgt_find(channel_colour_window(), id); }
  // The ASSERT returns from this helper only; after a missing widget the calling test still runs
  // on.
  void click(uint32_t id) {
    ui_widget* w = picker_widget(id);
    ASSERT_TRUE(w);
    wgt_send_click(w, 2, 2, CLICK_FLAG_LEFT);
  }
};

// The colour buttons use the colour number itself as widget id, so click(11) picks colour 11;
// these two ids lie outside the colours the tests pick.
constexpr uint32_t SET_BUTTON = 29;
constexpr uint32_t DELETE_BUTTON = 30;

}  // namespace

TEST_F(ChannelColoursTest, ColoursSurviveASaveAndALoadInBothForms) {
  struct Form {
    bool json;
    const char* file;
    const char* other;
  };
  // JSON has to come first: use_json(false) writes the counters file, and use_json(true) does not
  // remove it again.
  for (const Form& form : {Form{true, "channel_colors_tester.json", "channel_colors_tester.dat"},
                           Form{false, "channel_colors_tester.dat", "channel_colors_tester.json"}}) {
    SCOPED_TRACE(form.file);
    std::remove(path(form.file).c_str());
    std::remove(path(form.other).c_str());
    use_json(form.json);
    new_run();
    load_channel_colors();
    save_channel_colors();
    EXPECT_TRUE(orvane_test::read_file(path(form.file)).empty()) << "nothing read, nothing set: no file";

    ASSERT_EQ(set_channel_colour(3, 4), 1);
    // A guild channel's number needs all four bytes of the entry, so this also checks that nothing
    // is cut off on the way to disk.
    ASSERT_EQ(set_channel_colour(1000000005, 27), 1);
    ASSERT_EQ(set_channel_colour(8, 0), 1);
    ASSERT_EQ(set_channel_colour(8, -1), 1);  // deleted again
    save_channel_colors();
    EXPECT_TRUE(orvane_test::read_file(path(form.other)).empty()) << "only the form in use is written";

    new_run();
    load_channel_colors();
    EXPECT_EQ(channel_colour_of(3), 4);
    EXPECT_EQ(channel_colour_of(1000000005), 27);
    EXPECT_EQ(channel_colour_of(8), -1);
    // A second log-in of the run saves what the first one read.
    set_channel_colour(3, 9);
    load_channel_colors();
    // Clearing the table does not save it, so the 9 read back below can only come from the file
    // that the second load wrote.
    new_run();
    load_channel_colors();
    EXPECT_EQ(channel_colour_of(3), 9);
  }
  const std::string dat = orvane_test::read_file(path("channel_colors_tester.dat"));
  ASSERT_EQ(dat.size(), 512u);
  // The first 16 bytes are the two entries still set. Channel 8 was the third and was deleted, so
  // its place must look like one that was never used.
  EXPECT_EQ(dat.substr(0, 16), dat_entry(3, 9) + dat_entry(1000000005, 27)) << "the entries in table order";
  EXPECT_EQ(dat.substr(16), empty_dat().substr(16)) << "free entries are {0, -1}";
}

// Each case writes a file, loads it into an empty table and saves again. The sizes come from
// cutting 8 + 512 bytes down to 511, and from 8 + 504 + 1 = 513. The file with colour 99 has the
// right size, so there the value itself is what gets refused.
TEST_F(ChannelColoursTest, ABadBinaryFileIsRefusedAndLeavesTheTableEmpty) {
  use_json(false);
  struct Case {
    const char* why;
    std::string content;
    const char* logged;
    int colour_of_3;
  };
  const std::string entry = dat_entry(3, 4);
  const std::vector<Case> cases = {
      {"511 bytes", (entry + empty_dat()).substr(0, 511), "Error: Invalid format (size mismatch)", -1},
      {"513 bytes", entry + empty_dat().substr(8) + "x", "Error: Invalid format (size mismatch)", -1},
      {"a colour no line can take", dat_entry(3, 99) + empty_dat().substr(8), nullptr, -1},
      {"a good file", entry + empty_dat().substr(8), nullptr, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    orvane_test::write_file(path("channel_colors_tester.dat"), c.content);
    new_run();
    orvane_test::LogWatch log;
    LOG_WARNING("channel colours: %s", c.why);  // keeps the case before from folding this one's lines
    load_channel_colors();
    if (c.logged) {
      EXPECT_TRUE(log.has(c.logged)) << log.text();
    }
    EXPECT_EQ(channel_colour_of(3), c.colour_of_3);
    // Saving straight after a refused load must not replace the file with the empty table, or the
    // user's data would be lost.
    save_channel_colors();
    if (c.logged) {
      EXPECT_EQ(orvane_test::read_file(path("channel_colors_tester.dat")), c.content) << "left alone";
    }
  }
}

// A line's first byte is its colour code, 127 plus the colour. Colour 11 is therefore 138, and the
// greys 133 and 140 are what lines get when their channel has no colour of its own. Setting or
// deleting a colour changes only the table; the buffered lines wait for
// recolour_all_channel_lines().
TEST_F(ChannelColoursTest, ThePickerSetsAndDeletesAndTheLinesFollowAtTheNextRecolouring) {
  join(0, {3, 4});
  add_coloured_text_line(6, CHAT_CHANNEL1, "[Ann]: in three", -1);
  add_coloured_text_line(6, CHAT_CHANNEL2, "[Bo]: in four", -1);
  // Both lines were just added, so they are the last two of the buffer.
  const int three = last_text_line - 1, four = last_text_line;
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[three].text[0]), 133) << "the active channel: grey1";
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[four].text[0]), 140) << "another channel: grey2";

  open_channel_colour_window(0);
  EXPECT_EQ(channel_colour_window(), -1) << "no number, no window";
  open_channel_colour_window(4);
  ASSERT_GE(channel_colour_window(), 0);
  // The first pick is there to be replaced by the second, which shows that the old button loses
  // its mark.
  click(17);
  click(11);
  EXPECT_EQ(channel_colour_window_selection(), 11);
  EXPECT_FALSE(picker_widget(17)->flags & BUTTON_HIGHLIGHT) << "one colour is marked at a time";
  EXPECT_TRUE(picker_widget(11)->flags & BUTTON_HIGHLIGHT);
  click(SET_BUTTON);
  EXPECT_EQ(channel_colour_of(4), 11);
  EXPECT_FALSE(win_is_shown(channel_colour_window()));
  // The mark is cleared when the window closes, so the next opening starts from the channel's
  // stored colour.
  EXPECT_FALSE(picker_widget(11)->flags & BUTTON_HIGHLIGHT);
  recolour_all_channel_lines();
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[four].text[0]), 127 + 11);

  open_channel_colour_window(4);
  EXPECT_EQ(channel_colour_window_selection(), 11) << "the window opens on the channel's colour";
  click(DELETE_BUTTON);
  EXPECT_EQ(channel_colour_of(4), -1);
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[four].text[0]), 127 + 11) << "until the next recolouring";
  recolour_all_channel_lines();
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[four].text[0]), 140);
}

// Fills all 64 entries with channels 1 to 64, so channel 65 finds no free one. Channel 64 can
// still change, since that reuses its own entry.
TEST_F(ChannelColoursTest, ASixtyFifthChannelColourIsRefused) {
  for (uint32_t n = 1; n <= CHANNEL_COLOUR_COUNT; ++n) ASSERT_EQ(set_channel_colour(n, 2), 1);
  open_channel_colour_window(65);
  click(5);
  click(SET_BUTTON);
  EXPECT_EQ(channel_colour_of(65), -1);
  // The message starts with its colour byte, 0x8d; the escape ends at "Y", which is no hexadecimal
  // digit.
  EXPECT_EQ(newest_line(), "\x8dYou reached the maximum numbers of channel colors.");
  EXPECT_TRUE(win_is_shown(channel_colour_window())) << "the choice stays open";
  EXPECT_EQ(set_channel_colour(64, 3), 1) << "a number that has an entry still changes";
}
