// The shared text buffer: how lines are stored, how the buffer makes room, the chat and
// server logs, and how views find where they start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "chat/channel_colours.h"
#include "chat/chat_channels.h"
#include "chat/chat_window.h"
#include "chat/text_buffer.h"
#include "core/main_loop.h"
#include "gfx/font_fixture.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"

using namespace orvane_test;

namespace {

// 2024-03-05 12:00:01 local time.
time_t fixed_clock() {
  struct tm t = {};
  // struct tm counts years from 1900 and months from 0, so 124 is 2024 and 2 is March.
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 12;
  t.tm_min = 0;
  t.tm_sec = 1;
  // Leaves it to mktime whether daylight saving applies; a fixed value could move the hour in some
  // time zones.
  t.tm_isdst = -1;
  return mktime(&t);
}

std::string local_time_at(time_t when, const char* format) {
  struct tm local;
  localtime_r(&when, &local);
  // The expanded text and its null must fit in 128 bytes: strftime returns 0 otherwise and leaves
  // the contents unspecified.
  char out[128];
  strftime(out, sizeof(out), format, &local);
  return out;
}

std::string local_time(const char* format) { return local_time_at(fixed_clock(), format); }

// A wall clock the test moves.
time_t moving_now = 0;
time_t moving_clock() { return moving_now; }

// Joins the two parts without a separator, so the folder name has to end in one.
std::string config_path(const std::string& name) { return std::string(server_config_dir()) + name; }

// Takes the text by its stored length, colour byte included, so a length that disagrees with the
// text shows up in the comparison. Use it on filled slots only; an empty one has a null text.
std::string stored(int slot) { return std::string(text_buffer[slot].text, text_buffer[slot].length); }

// The numbers fill the channel slots in order, the first one going to CHAT_CHANNEL1, and active is
// an index into them, not a channel number: with (0, {7, 9}) channel 7 is the active one.
void join_channels(int active, std::vector<uint32_t> numbers) {
  receive_active_channels(active, numbers.data(), static_cast<int>(numbers.size()));
}

class TextBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_dir_chain(server_config_dir(), 0);
    // The logs are opened for appending, so files left by an earlier test would shift the line
    // counts and positions checked below. A leftover rotation marker would send the lines to other
    // files.
    for (const char* name : {"chat_log.txt", "srv_log.txt", "rotate_chat_log_enabled", "chat_log_202403.txt",
                             "srv_log_202403.txt"})
      std::remove(config_path(name).c_str());
    text_buffer_clock = fixed_clock;
    // Off by default, so that only tests about the logs write any; they set the mode before adding
    // their first line.
    log_chat = 0;
    show_timestamp = 0;
    dark_channeltext = 0;
    windowed_chat = 1;
    reset_joined_channels();
    clear_channel_colours();
    init_text_buffer();
  }
  void TearDown() override {
    // Done first, while the test's clock and log mode still hold, because lines collected for the
    // log are written out here.
    cleanup_text_buffers();
    // These settings are globals shared with the other tests of the program, so the real clock and
    // the usual modes are put back.
    text_buffer_clock = [] { return time(nullptr); };
    log_chat = 2;
    show_timestamp = 0;
    dark_channeltext = 0;
    reset_joined_channels();
  }
};

}  // namespace

TEST_F(TextBufferTest, StartsWithEmptySlotsAndTheInputLine) {
  // -1 stands for an empty buffer, so that the first line added lands in slot 0.
  EXPECT_EQ(last_text_line, -1);
  // The first and the last of the 5000 slots stand for the rest.
  for (int i : {0, 4999}) {
    EXPECT_EQ(text_buffer[i].channel, CHAT_NONE);
    EXPECT_EQ(text_buffer[i].text, nullptr);
    EXPECT_FLOAT_EQ(text_buffer[i].wrap_zoom, 1.0f);
    EXPECT_FLOAT_EQ(text_buffer[i].r, -1.0f);
  }
  EXPECT_EQ(input_text_line.channel, CHAT_ALL);
  EXPECT_EQ(input_text_line.capacity, INPUT_LINE_CAPACITY);
  EXPECT_EQ(input_text_line.length, 0);
  EXPECT_FLOAT_EQ(input_text_line.g, 1.0f);
}

TEST_F(TextBufferTest, The5001stLineDropsTheOldestHundred) {
  char text[32];
  for (int i = 0; i < 5000; ++i) {
    // The same array is overwritten for each line, so the checks on slots 0 and 4999 also show
    // that the buffer keeps copies and not the caller's pointer. A length of -1 means up to the
    // closing null.
    snprintf(text, sizeof(text), "line %d", i);
    add_coloured_text_line(7, CHAT_LOCAL, text, -1);
  }
  EXPECT_EQ(last_text_line, 4999);
  EXPECT_EQ(stored(0), "\x86line 0");
  EXPECT_EQ(stored(4999), "\x86line 4999");

  loop_time_ms = 1234;
  add_coloured_text_line(7, CHAT_LOCAL, "newest", -1);
  EXPECT_EQ(last_text_line, 4900);
  EXPECT_EQ(last_text_line_time, 1234u);
  EXPECT_EQ(stored(0), "\x86line 100");
  EXPECT_EQ(stored(4899), "\x86line 4999");
  EXPECT_EQ(stored(4900), "\x86newest");
  // The slots behind the newest line must be empty again. If they kept the pointers of lines that
  // moved down, two slots would refer to one allocation.
  for (int i : {4901, 4999}) {
    EXPECT_EQ(text_buffer[i].channel, CHAT_NONE);
    EXPECT_EQ(text_buffer[i].text, nullptr);
  }
  // The next line goes to the next slot; the buffer keeps between 4900 and 5000 lines.
  add_text_line(CHAT_LOCAL, "after", -1);
  EXPECT_EQ(last_text_line, 4901);
  // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
  // of "after" is one.
  EXPECT_EQ(stored(4901), "\x85" "after");
  loop_time_ms = 0;
}

TEST_F(TextBufferTest, LinesAreStoredBehindTheirColourWithChannelLabels) {
  struct Case {
    const char* what;
    // With dark at 1 the words take byte 0x8c, with 2 they take 0x9a. In a channel line the
    // speaker part keeps its own colour and only the words change; in a local line the leading
    // byte is replaced and the one before the words is dropped.
    int colour, channel, dark;
    std::vector<uint32_t> joined;  // empty: none
    std::string text, expected;
    int expected_channel;
  } cases[] = {
      {"plain", 7, CHAT_LOCAL, 0, {}, "abc", "\x86" "abc", CHAT_LOCAL},
      {"own colour kept", 7, CHAT_SERVER, 0, {}, "\x82" "hi", "\x82" "hi", CHAT_SERVER},
      {"channel label", 6, CHAT_CHANNEL1, 0, {7}, "[Name]: hello", "\x85[Name @ 7]: hello", CHAT_CHANNEL1},
      {"guild channel", 6, CHAT_CHANNEL2, 0, {3, 1000000005}, "[Bob]: hi", "\x8c[Bob @ guild]: hi", CHAT_CHANNEL2},
      {"no bracket, no label", 6, CHAT_CHANNEL1, 0, {7}, "Name: hi", "\x85Name: hi", CHAT_CHANNEL1},
      {"medium channel text", 6, CHAT_CHANNEL1, 1, {7}, "\x85[Al]: \x85yo", "\x85[Al @ 7]: \x8cyo", CHAT_CHANNEL1},
      {"dark channel text", 6, CHAT_CHANNEL1, 2, {7}, "[Al]: yo", "\x85[Al @ 7]: \x9ayo", CHAT_CHANNEL1},
      {"dark local chat", 6, CHAT_LOCAL, 2, {}, "\x85" "Bob: \x85hi there", "\x9a" "Bob: hi there", CHAT_LOCAL},
      {"medium local, no words", 6, CHAT_LOCAL, 1, {}, "\x85" "Bob: \x85", "\x85" "Bob: \x85", CHAT_LOCAL},
      {"unknown channel is local", 6, 42, 0, {}, "odd", "\x85odd", CHAT_LOCAL},
      {"empty-slot channel is local", 6, CHAT_NONE, 0, {}, "odd", "\x85odd", CHAT_LOCAL},
  };
  for (const Case& c : cases) {
    // Without this, channels joined for one row would still label the lines of the next.
    reset_joined_channels();
    if (!c.joined.empty()) join_channels(0, c.joined);
    dark_channeltext = c.dark;
    add_coloured_text_line(c.colour, c.channel, c.text.data(), static_cast<int>(c.text.size()));
    EXPECT_EQ(stored(last_text_line), c.expected) << c.what;
    EXPECT_EQ(text_buffer[last_text_line].channel, c.expected_channel) << c.what;
    EXPECT_EQ(text_buffer[last_text_line].deleted, 0) << c.what;
  }
  // The buffer is not cleared between rows, so slot n holds the line of row n, counted from 0:
  // slot 2 is the "channel label" row with channel 7 joined, slot 0 a local line, which has no
  // channel number.
  EXPECT_EQ(text_buffer[2].channel_number, 7u);
  EXPECT_EQ(text_buffer[0].channel_number, 0u);
}

TEST_F(TextBufferTest, OddServerTextsStayInsideTheirLine) {
  // Under the address sanitizer: every stored line ends inside its allocation.
  join_channels(0, {1000000001});
  std::string brackets(8192, ']');
  // More characters than a line's 16-bit capacity can count, so this text has to be cut.
  std::string huge(70000, 'x');
  struct Case {
    int channel, dark;
    std::string text;
  } cases[] = {
      {CHAT_CHANNEL1, 2, brackets},
      {CHAT_CHANNEL1, 1, "]"},
      {CHAT_CHANNEL1, 1, "\x85]: \x85"},
      {CHAT_CHANNEL1, 0, ""},
      {CHAT_LOCAL, 2, "\x85: \x85"},
      {CHAT_LOCAL, 2, "\x85"},
      {CHAT_LOCAL, 0, huge},
  };
  for (const Case& c : cases) {
    dark_channeltext = c.dark;
    add_text_line(c.channel, c.text.data(), static_cast<int>(c.text.size()));
    const text_line& line = text_buffer[last_text_line];
    ASSERT_NE(line.text, nullptr);
    // Strictly less, because the closing null checked next needs a byte of its own inside the
    // allocation.
    EXPECT_LT(line.length, line.capacity);
    EXPECT_EQ(line.text[line.length], '\0');
    // Holds for the empty text as well: it is stored as a line with nothing but its colour byte.
    EXPECT_TRUE(is_text_colour_code(static_cast<unsigned char>(line.text[0])));
  }
  // Row 1 is a lone "]": it gets the colour byte in front, the guild label before the bracket and,
  // with dark at 1, the byte 0x8c at the end, though no words follow.
  EXPECT_EQ(stored(1), "\x85 @ guild]\x8c");  // the dark byte follows even a cut speaker part
  EXPECT_EQ(text_buffer[6].capacity, TEXT_LINE_MAX_CAPACITY);
}

TEST_F(TextBufferTest, ChannelLinesTakeThePlayersColourOrGrey) {
  // Channel 7 is active and channel 9 only joined, which decides the default colours below: 133 is
  // colour 6 for the active one, 140 is colour 13, the grey, for the other.
  join_channels(0, {7, 9});
  add_text_line(CHAT_CHANNEL1, "[A]: active", -1);
  add_text_line(CHAT_CHANNEL2, "[B]: other", -1);
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[0].text[0]), 133);
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[1].text[0]), 140);
  // A colour the player has set wins over the grey: 127 + 2 = 129.
  ASSERT_EQ(set_channel_colour(9, 2), 1);
  add_text_line(CHAT_CHANNEL2, "[B]: coloured", -1);
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[2].text[0]), 129);
  // Channel 7 leaves its slot: the lines are coloured again by the new slots.
  join_channels(1, {9});
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[0].text[0]), 140);
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[1].text[0]), 129);
}

TEST_F(TextBufferTest, ChatAndServerLogsGetTimeStampedLines) {
  // With 3, chat and server lines go to separate files.
  log_chat = 3;
  add_coloured_text_line(6, CHAT_LOCAL, "\x85" "Bob: \x85hi\rthere", -1);
  add_coloured_text_line(3, CHAT_SERVER, "Server going down", -1);
  write_hourly_log_stamp();
  // The log files are complete only after this; reading them earlier could miss lines still held
  // in memory.
  cleanup_text_buffers();

  const std::string stamp = local_time("[%Y-%m-%d %H:%M:%S] ");
  auto chat = split_lines(read_file(config_path("chat_log.txt")));
  // Four header lines, the chat line and the hourly stamp. Colour bytes and the carriage return
  // are left out of the log, so "hi\rthere" becomes "hithere".
  ASSERT_EQ(chat.size(), 6u) << read_file(config_path("chat_log.txt"));
  EXPECT_EQ(chat[2], local_time("Log started at %Y-%m-%d %H:%M:%S localtime (%Z)"));
  EXPECT_EQ(chat[4], stamp + "Bob: hithere");
  EXPECT_EQ(chat[5], local_time("Hourly time-stamp: log continued at %Y-%m-%d %H:%M:%S localtime (%Z)"));
  auto server = read_file(config_path("srv_log.txt"));
  // Comparing the whole file shows that the server log has no header and gets no hourly stamp
  // here.
  EXPECT_EQ(server, stamp + "Server going down\n");
  init_text_buffer();

  // Log 1: server lines stay out; the hourly stamp goes to the open chat log.
  log_chat = 1;
  add_text_line(CHAT_SERVER, "not logged", -1);
  add_text_line(CHAT_GUILD, "guild line", -1);
  write_hourly_log_stamp();
  cleanup_text_buffers();
  chat = split_lines(read_file(config_path("chat_log.txt")));
  // The reopened file is continued: 6 lines from before, 4 of a new header, the guild line and the
  // hourly stamp make 12. The server line is in neither file.
  ASSERT_EQ(chat.size(), 12u);
  EXPECT_EQ(chat[10], stamp + "guild line");
  EXPECT_EQ(chat[11], local_time("Hourly time-stamp: log continued at %Y-%m-%d %H:%M:%S localtime (%Z)"));
  EXPECT_EQ(read_file(config_path("srv_log.txt")), stamp + "Server going down\n");
}

TEST_F(TextBufferTest, OwnTimeStampsGetTheDateInTheLog) {
  log_chat = 2;
  // The console line now carries its own time without a date. The log puts the date inside those
  // brackets instead of adding a second stamp in front.
  show_timestamp = 1;
  add_text_line(CHAT_SERVER, "hi", -1);
  EXPECT_EQ(stored(0), "\x85[12:00:01] hi");
  // A line without a stamp of its own is logged as it is.
  chat_log_write(CHAT_LOCAL, "\x85no stamp", -1);
  cleanup_text_buffers();
  auto chat = split_lines(read_file(config_path("chat_log.txt")));
  // Four header lines and the two messages. With 2 the server's line goes into the chat log.
  ASSERT_EQ(chat.size(), 6u);
  EXPECT_EQ(chat[4], local_time("[%Y-%m-%d 12:00:01] hi"));
  EXPECT_EQ(chat[5], "no stamp");
}

TEST_F(TextBufferTest, TheChatLogKeepsEveryLineInOrderWithItsTime) {
  log_chat = 2;
  moving_now = fixed_clock();
  text_buffer_clock = moving_clock;
  // More than the log collects before it writes, over seconds, minutes and an hour; the
  // second half with the lines' own stamps, which the log completes with the date.
  std::vector<std::string> expected;
  char text[64];
  for (int i = 0; i < 4000; ++i) {
    if (i % 500 == 499) moving_now += i == 1999 ? 3600 : 1 + i % 70;
    show_timestamp = i >= 2000;
    snprintf(text, sizeof(text), "\x85Speaker: line %d of the busy market", i);
    add_text_line(CHAT_LOCAL, text, -1);
    // text + 1 skips the colour byte, since the stamp goes between that byte and the words.
    if (show_timestamp) EXPECT_EQ(stored(last_text_line), "\x85" + local_time_at(moving_now, "[%H:%M:%S] ") + (text + 1));
    expected.push_back(local_time_at(moving_now, "[%Y-%m-%d %H:%M:%S] ") + (text + 1));
  }
  cleanup_text_buffers();

  auto chat = split_lines(read_file(config_path("chat_log.txt")));
  ASSERT_EQ(chat.size(), expected.size() + 4) << "the header, then every line";
  EXPECT_EQ(chat[2], local_time("Log started at %Y-%m-%d %H:%M:%S localtime (%Z)"));
  // ASSERT stops at the first difference; one lost line would otherwise report every line after it
  // as well.
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(chat[i + 4], expected[i]) << "line " << i;
}

TEST_F(TextBufferTest, ALoggedLineIsOnDiskWithinASecond) {
  log_chat = 2;
  const std::string path = config_path("chat_log.txt");
  // Reads the file afresh while the log is still open, so text the client holds in memory does not
  // count.
  auto on_disk = [&](const std::string& text) { return read_file(path).find(text) != std::string::npos; };
  // Main-loop passes every 100 ms, the tick count also across its wrap: each line is in the
  // file by the pass a second after it was written, while the client runs on.
  int written = 0;
  // The second start is 512 ms before the 32-bit tick count wraps. A line written at its beginning
  // waits across the wrap, and start + 1400 comes out as 888. A due time compared as plain
  // numbers, not as an unsigned difference, would fail here.
  for (uint32_t start : {5000u, 0xFFFFFE00u}) {
    for (uint32_t after : {0u, 300u, 1400u}) {
      const std::string line = "line " + std::to_string(++written);
      loop_time_ms = start + after;
      add_text_line(CHAT_LOCAL, line.c_str(), -1);
      // Ends as soon as the line is found, and after ten passes at the latest, 1000 ms after the
      // line was added.
      for (uint32_t pass = 100; pass <= 1000 && !on_disk(line); pass += 100) {
        loop_time_ms = start + after + pass;
        flush_chat_logs_when_due();
      }
      EXPECT_TRUE(on_disk(line)) << line << " not on disk a second after it was written";
    }
  }
  // The tick count is a global, so it is put back for the tests that follow.
  loop_time_ms = 0;
}

TEST_F(TextBufferTest, LoggedLinesAreOnDiskOnceTheProgramExits) {
  // A fork of this process: a fresh one would get a home folder of its own.
  GTEST_FLAG_SET(death_test_style, "fast");
  // Set before the fork, so the child inherits it along with the fixed clock and the emptied log
  // folder.
  log_chat = 2;
  // No shutdown sequence, no main-loop pass: the lines are written as the program ends.
  EXPECT_EXIT(
      {
        add_text_line(CHAT_LOCAL, "said just before the end", -1);
        add_text_line(CHAT_SERVER, "the server goes down", -1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Read in the parent, after the child has ended. std::exit in the child skips the fixture's
  // TearDown, so the six lines, four of header and two of text, can only have been written by what
  // runs at exit.
  auto chat = split_lines(read_file(config_path("chat_log.txt")));
  ASSERT_EQ(chat.size(), 6u) << read_file(config_path("chat_log.txt"));
  EXPECT_EQ(chat[4], local_time("[%Y-%m-%d %H:%M:%S] ") + "said just before the end");
  EXPECT_EQ(chat[5], local_time("[%Y-%m-%d %H:%M:%S] ") + "the server goes down");
}

TEST_F(TextBufferTest, RotationMarkerGivesMonthlyLogs) {
  log_chat = 3;
  // The marker counts by being there; it is empty. It has to exist before the first logged line,
  // since that line opens the log and so settles its name. The 202403 in the names comes from the
  // fixed clock.
  write_file(config_path("rotate_chat_log_enabled"), "");
  add_text_line(CHAT_LOCAL, "monthly", -1);
  add_text_line(CHAT_SERVER, "server", -1);
  cleanup_text_buffers();
  EXPECT_NE(read_file(config_path("chat_log_202403.txt")).find("monthly\n"), std::string::npos);
  EXPECT_NE(read_file(config_path("srv_log_202403.txt")).find("server\n"), std::string::npos);
  EXPECT_EQ(read_file(config_path("chat_log.txt")), "");
}

TEST_F(TextBufferTest, LogsThatCannotBeOpenedAreReportedInTheConsole) {
  // A folder where the file should be cannot be opened for appending, even by root; the
  // same name in the working folder blocks the fallback there too.
  std::string cwd = make_scratch_dir("logs_cwd");
  // Comes before the mkdir with the bare name, which is meant to block the fallback in this
  // scratch folder.
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  ASSERT_EQ(mkdir(config_path("srv_log.txt").c_str(), 0700), 0);
  ASSERT_EQ(mkdir("srv_log.txt", 0700), 0);
  log_chat = 3;
  add_text_line(CHAT_SERVER, "first", -1);
  // The failed server log turns mode 3 into 2, so everything goes to the chat log from here on.
  EXPECT_EQ(log_chat, 2);
  // The console has the two in one order and the log in the other: "first" is already in slot 0
  // when opening fails, so the notice gets slot 1, but it is logged before "first" is. Position 1
  // is the place right after the colour byte.
  EXPECT_EQ(stored(1).find("Unable to open server log file to write. We will fall back"), 1u);
  EXPECT_EQ(text_buffer[1].channel, CHAT_SERVER);
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[1].text[0]), 141);
  cleanup_text_buffers();
  auto chat = split_lines(read_file(config_path("chat_log.txt")));
  ASSERT_EQ(chat.size(), 2u);  // no header after the fallback; the notice, then the line
  EXPECT_NE(chat[0].find("Unable to open server log file"), std::string::npos);
  EXPECT_NE(chat[1].find("] first"), std::string::npos);
  rmdir(config_path("srv_log.txt").c_str());
  // The chat log written above has to go, or the mkdir with its name further down would fail.
  std::remove(config_path("chat_log.txt").c_str());

  init_text_buffer();
  ASSERT_EQ(mkdir(config_path("chat_log.txt").c_str(), 0700), 0);
  ASSERT_EQ(mkdir("chat_log.txt", 0700), 0);
  log_chat = 2;
  add_text_line(CHAT_LOCAL, "lost", -1);
  // The chat log has no other file to fall back to, so logging goes off altogether.
  EXPECT_EQ(log_chat, 0);
  EXPECT_EQ(stored(1).substr(1), "Unable to open log file to write. We will NOT be recording anything.");
  add_text_line(CHAT_LOCAL, "not recorded", -1);
  rmdir(config_path("chat_log.txt").c_str());
}

TEST_F(TextBufferTest, ClearingEmptiesTheBufferAndKeepsEmptyAllocations) {
  add_text_line(CHAT_LOCAL, "one", -1);
  add_text_line(CHAT_LOCAL, "two", -1);
  text_buffer[1].text[0] = '\0';  // an emptied line keeps its allocation
  // Kept only to compare addresses: clearing frees the text of a line that has some, but leaves
  // the allocation of an emptied line in its slot.
  char* kept = text_buffer[1].text;
  loop_time_ms = 777;
  clear_text_buffer();
  EXPECT_EQ(last_text_line, -1);
  EXPECT_EQ(last_text_line_time, 777u);
  EXPECT_EQ(text_buffer[0].text, nullptr);
  EXPECT_EQ(text_buffer[1].text, kept);
  EXPECT_EQ(text_buffer[0].deleted, 1);
  // The whole array is marked, including slots that held no line.
  EXPECT_EQ(text_buffer[4999].deleted, 1);
  add_text_line(CHAT_LOCAL, "again", -1);
  EXPECT_EQ(last_text_line, 0);
  EXPECT_EQ(stored(0), "\x85" "again");
  // Filling a slot again has to take back the mark that clearing set, or the new line would count
  // as deleted.
  EXPECT_EQ(text_buffer[0].deleted, 0);
  loop_time_ms = 0;
}

TEST(SpeechBubble, SpeakerNamesOfLocalChatLines) {
  struct Case {
    std::string text;
    // The expected result is the index of the second colour byte, or -1 if no speaker is found. In
    // the first row the colour byte is at 0, "Bob" at 1 to 3, the colon at 4, the blank at 5 and
    // the second colour byte at 6. In the last two rows that byte is found at index 128 but no
    // longer at 129.
    int offset;
    const char* name;
  } cases[] = {
      {"\x85" "Bob: \x85hello", 6, "Bob"},
      {"\x85[Bob_2]: \x85hi", 10, "Bob_2"},
      {"\x85" "Bob: no colour after the name", -1, ""},
      {"\x85" + std::string(128, 'a') + "\x85x", -1, ""},
      {"\x85" + std::string(127, 'a') + "\x85x", 128, nullptr},
  };
  for (const Case& c : cases) {
    char name[128] = "";
    EXPECT_EQ(find_speech_bubble_speaker(c.text.data(), static_cast<int>(c.text.size()), name, sizeof(name)), c.offset)
        << c.text;
    // The name is compared only if a speaker was found and the row gives one; the 127-letter row
    // checks just the offset.
    if (c.offset > 0 && c.name) {
      EXPECT_STREQ(name, c.name);
    }
  }
}

TEST(ChatViews, LinesHiddenByAViewsFilter) {
  reset_joined_channels();
  uint32_t joined[] = {7};
  receive_active_channels(0, joined, 1);
  text_line local{}, guild{}, personal{}, modpm{}, channel{}, stale{};
  local.channel = CHAT_LOCAL;
  guild.channel = CHAT_GUILD;
  personal.channel = CHAT_PERSONAL;
  modpm.channel = CHAT_MODPM;
  channel.channel = CHAT_CHANNEL1;
  channel.channel_number = 7;
  stale.channel = CHAT_CHANNEL1;
  stale.channel_number = 3;  // joined in that slot before
  local_chat_separate = 0;
  guild_chat_separate = 1;
  // The view of all chat also shows a line from a channel that has since been left.
  EXPECT_EQ(line_hidden_by_filter(&stale, CHAT_ALL), 0);
  EXPECT_EQ(line_hidden_by_filter(&local, CHAT_GUILD), 0);  // not separated: in every view
  EXPECT_EQ(line_hidden_by_filter(&guild, CHAT_LOCAL), 1);  // separated: only its own
  EXPECT_EQ(line_hidden_by_filter(&guild, CHAT_GUILD), 0);
  EXPECT_EQ(line_hidden_by_filter(&personal, CHAT_CHANNEL1), 0);
  EXPECT_EQ(line_hidden_by_filter(&modpm, CHAT_GUILD), 0);
  EXPECT_EQ(line_hidden_by_filter(&channel, CHAT_CHANNEL1), 0);
  // The slot matches but the number does not: the slot now belongs to channel 7 and the line came
  // from 3. Comparing slots alone would mix the old channel's lines into the new one's view.
  EXPECT_EQ(line_hidden_by_filter(&stale, CHAT_CHANNEL1), 1);
  EXPECT_EQ(line_hidden_by_filter(&channel, CHAT_LOCAL), 1);
  reset_joined_channels();
}

// Locating where a view starts wraps the lines it passes: font 0 advances 11 pixels a glyph.
class DisplayStartTest : public font_test::FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_TRUE(font_load_all());
    // Points every category to font 0, so the 11 pixels hold whichever category the wrapping asks
    // for.
    for (uint64_t& index : font_category_index) index = 0;
    log_chat = 0;
    server_chat_separate = 0;
    init_text_buffer();
  }
  void TearDown() override {
    // The buffer is cleaned up before the base fixture takes its own things down, the reverse of
    // SetUp.
    cleanup_text_buffers();
    log_chat = 2;
    server_chat_separate = 0;
    FontFixture::TearDown();
  }
  static std::pair<int, int> start(int wanted, int filter = CHAT_ALL) {
    // Starting at -1 makes a call that leaves its results unset visible in the comparison.
    int line = -1, offset = -1;
    // The position is given from the top of 100 rows, so 100 - wanted asks for the view that
    // begins wanted rows before the end: start(1) passes 99.
    locate_display_start(100, 100 - wanted, filter, &line, &offset, FONT_CATEGORY_UI, 1.0f, 500);
    return {line, offset};
  }
};

TEST_F(DisplayStartTest, CountsWrappedLinesBackFromTheNewest) {
  EXPECT_EQ(start(1), std::make_pair(0, 0));  // empty buffer
  add_text_line(CHAT_LOCAL, "first", -1);
  add_text_line(CHAT_SERVER, "server", -1);
  add_text_line(CHAT_LOCAL, "two\nrows", -1);
  // The three lines make four rows, the last having two. Behind the colour byte at 0, "two" is at
  // 1 to 3 and the line feed at 4, so "rows" starts at 5.
  EXPECT_EQ(start(1), std::make_pair(2, 5));  // just after the line feed
  EXPECT_EQ(start(2), std::make_pair(2, 0));
  EXPECT_EQ(start(3), std::make_pair(1, 0));
  EXPECT_EQ(start(4), std::make_pair(0, 0));
  EXPECT_EQ(start(50), std::make_pair(0, 0));  // more than there is
  // The search wrapped this line for the width of the view, 500, and the line remembers it.
  EXPECT_EQ(text_buffer[2].wrap_width, 500);

  // Server lines kept apart are left out of the local view.
  server_chat_separate = 1;
  EXPECT_EQ(start(3, CHAT_LOCAL), std::make_pair(0, 0));
  EXPECT_EQ(start(3, CHAT_SERVER), std::make_pair(1, 0));
}
