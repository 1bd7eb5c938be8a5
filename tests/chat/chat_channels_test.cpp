// The channel names from the language's "channels.xml", joining and leaving by name, and how
// the tab bar follows the server's list of joined channels.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "chat/channel_colours.h"
#include "chat/chat_channels.h"
#include "chat/input_line.h"
#include "chat_fixture.h"
#include "config/string_utils.h"
#include "test_server/test_server.h"
#include "xml/xmlhelper.h"

using namespace chat_test;

namespace {

// Channel names, joined slots and the language are globals, so they are reset around each test.
// Joining goes straight to receive_active_channels(), except in the tests that are about typed
// lines or frames.
class ChannelsTest : public ConnectedChatTest {
 protected:
  void SetUp() override {
    ConnectedChatTest::SetUp();
    // The static makes the callbacks register once for the whole program.
    static const bool xml_bound = (register_xml_input_callbacks(), true);
    (void)xml_bound;
    reset_joined_channels();
    clear_channel_colours();
    // The base SetUp empties the command table, so "#jc" and "#lc" have to be registered again for
    // each test.
    register_console_commands("commands.lst");
  }
  void TearDown() override {
    // Later tests of this program expect the built-in names.
    cleanup_chan_names();
    // The file cases switch the language to "de"; tests that run later count on English.
    strcpy_capped(language, "en", sizeof(language));
    ConnectedChatTest::TearDown();
  }

  // The walk keeps its position inside the client, as next_channel_name() takes no argument, so
  // nothing else may walk the names before this loop is done.
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const chat_channel_name* c = first_channel_name(); c; c = next_channel_name())
      out.push_back(std::to_string(c->number) + " " + c->name);
    return out;
  }
  // The tabs of the tab bar after "Options" and "History": channel and title.
  static std::vector<std::string> tabs() {
    std::vector<std::string> out;
    for (int i = 2; i < tab_bar_tab_count(); ++i) {
      const int channel = tab_bar_tab_channel(i);
      out.push_back(std::to_string(channel) + " " + chat_tab_title(channel));
    }
    return out;
  }
  // Hands the list over as the message handler would; an entry's place in the vector is its slot,
  // and 0 means an empty slot.
  static void join(int active, std::vector<uint32_t> numbers) {
    receive_active_channels(active, numbers.data(), static_cast<int>(numbers.size()));
  }
  // A data file, its folders made.
  void put(const std::string& path, const std::string& content) {
    const std::string full = data + path;
    font_test::run("mkdir -p '" + full.substr(0, full.rfind('/')) + "'");
    orvane_test::write_file(full, content);
  }
};

const char* const EN_FILE = "languages/en/strings/channels.xml";

}  // namespace

// Names come from the language's own file, then from the English one, then from the built-in set,
// and a file that gives no channel counts as no list. Each fallback logs its own message, and
// labels are replaced one by one, so LABEL_ALL stays "All" throughout.
TEST_F(ChannelsTest, ChannelFilesGiveNamesOrTheBuiltInSet) {
  const std::vector<std::string> builtin = {"1 Newbie", "3 Market", "4 OV Gen Chat", "5 Roleplay", "6 Contests"};
  const std::string bad_root = "The root node in languages/en/strings/channels.xml was incorrect.";
  const std::string fallback = "Could not load a channel list from file. Using a limited built-in set instead.";
  const std::string english = "Could not load a channel list for language code de. Using the english set instead.";
  const std::string bad_node = "There is something wrong with one of a node's fields.";
  struct Case {
    const char* why;
    std::map<std::string, std::string> files;
    std::vector<std::string> names;
    std::vector<std::string> logged;
    const char* local_label;
  };
  // An element name this long is not printed in the log; the case that uses it expects "(not a
  // string)." in its place.
  const std::string long_element(120, 'x');
  const std::vector<Case> cases = {
      {"no file at all", {}, builtin, {fallback}, "Local"},
      {"the language's own file",
       {{"languages/de/strings/channels.xml",
         "<Channels><label index=\"6\" name=\"Lokal\">Hier</label>"
         "<channel number=\"7\" name=\"H\xC3\xA4ndler\">Kaufen</channel></Channels>"},
        {EN_FILE, "<CHANNELS><channel number=\"2\" name=\"English\">not read</channel></CHANNELS>"}},
       {"7 H\xE4ndler"},
       {},
       "Lokal"},
      {"the English file when the language has none",
       {{EN_FILE, "<CHANNELS><channel number=\"2\" name=\"English\">read</channel></CHANNELS>"}},
       {"2 English"},
       {english},
       "Local"},
      {"a wrong root element", {{EN_FILE, "<chans><channel number=\"2\" name=\"X\">x</channel></chans>"}}, builtin,
       {bad_root, fallback}, "Local"},
      {"labels but no channel", {{EN_FILE, "<CHANNELS><label index=\"6\" name=\"Near\">n</label></CHANNELS>"}},
       builtin, {fallback}, "Local"},
      {"broken nodes are skipped",
       {{EN_FILE,
         "<CHANNELS><channel number=\"2\">no name</channel><channel number=\"3\" name=\"Empty\"></channel>"
         "<label index=\"12\" name=\"Past\">the table</label><label index=\"x\" name=\"NaN\">index</label>"
         "<channel number=\"-4\" name=\"Negative\">n</channel><colour/><" +
             long_element + "/><channel number=\"9\" name=\"Kept\">k</channel></CHANNELS>"}},
       {"9 Kept"},
       {bad_node, "Found an unexpected node type while parsing languages/en/strings/channels.xml (colour).",
        "(not a string)."},
       "Local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Files of the case before would otherwise still be found, and "no file at all" would not
    // hold.
    font_test::run("rm -rf '" + data + "languages'");
    for (const auto& [path, content] : c.files) put(path, content);
    // The language is "de" in every case, which makes the English file a fallback and not the
    // first choice.
    strcpy_capped(language, "de", sizeof(language));
    orvane_test::LogWatch log;
    // A line of its own, so that a message the case before ended with is not folded away.
    LOG_WARNING("channel files: %s", c.why);
    read_chan_names();
    EXPECT_EQ(names(), c.names);
    for (const std::string& line : c.logged) EXPECT_TRUE(log.has(line)) << line << "\n" << log.text();
    // A case without expected messages must load without any complaint about the channel list.
    if (c.logged.empty()) {
      EXPECT_FALSE(log.has("channel list")) << log.text();
    }
    ASSERT_TRUE(channel_label(LABEL_LOCAL));
    EXPECT_STREQ(channel_label(LABEL_LOCAL)->name, c.local_label);
    EXPECT_STREQ(channel_label(LABEL_ALL)->name, "All") << "labels the file does not name stay built in";
  }
}

// The label's text comes from a file, so it must not act as a printf format. The channel number
// replaces "%d" and "%s" is replaced by nothing, while "%n" and "%x" stay as plain text: "Room %d
// %s%n%x" becomes "Room 42 %n%x".
TEST_F(ChannelsTest, AChannelWithoutANameIsTitledFromLabelZeroWithoutPrintf) {
  put(EN_FILE,
                          "<CHANNELS><label index=\"0\" name=\"Room %d %s%n%x\">About room %d</label>"
                          "<channel number=\"3\" name=\"Market\">m</channel></CHANNELS>");
  read_chan_names();
  const chat_channel_name* made = channel_name_or_generic(42);
  ASSERT_TRUE(made);
  EXPECT_STREQ(made->name, "Room 42 %n%x");
  EXPECT_STREQ(made->description, "About room 42");
  // The same pointer comes back, so asking again for a nameless channel adds no second entry.
  EXPECT_EQ(channel_name_or_generic(42), made) << "made once";
}

// A name is matched without regard to case, after skipped blanks, and may contain blanks itself.
// It is replaced by its number, and what follows it is dropped; an argument that matches no name
// goes out as typed.
TEST_F(ChannelsTest, JoinAndLeaveNameAChannelByItsNumber) {
  struct Case {
    std::string typed, sent;
  };
  const std::vector<Case> cases = {
      {"#jc Market", "#jc 3"},
      {"#jc   market", "#jc 3"},
      {"#lc OV Gen Chat", "#lc 4"},
      {"#jc Market please", "#jc 3"},
      {"#jc Mark", "#jc Mark"},  // the whole name must begin the argument
      {"#jc 3", "#jc 3"},
      {"#jc Nowhere", "#jc Nowhere"},
      {"#lc", "#lc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Moves the client's clock on by two seconds, so that the lines do not count as typed in quick
    // succession.
    loop_time_ms += 2000;
    // process_typed_line() takes a writable buffer, so the text is copied with its terminator; the
    // length passed leaves the terminator out.
    std::vector<char> line(c.typed.begin(), c.typed.end());
    line.push_back('\0');
    process_typed_line(line.data(), static_cast<int>(c.typed.size()));
    auto frame = sent();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, RAW_TEXT);
    EXPECT_EQ(frame->payload, text_bytes(c.sent));
  }
}

// The tabs are numbered by slot: 5, 6 and 7 are the three channel slots, and 255 is "All". Each
// step starts from the tabs the one before left, so the order of the steps matters. When 3 and 4
// swap slots, "Market" keeps its place in the bar and only its number changes from 5 to 6.
TEST_F(ChannelsTest, TheTabBarFollowsTheJoinedChannels) {
  windowed_chat = 1;
  show_tab_bar();
  ASSERT_GE(tab_bar_window(), 0);
  EXPECT_EQ(tabs(), (std::vector<std::string>{"255 All"}));

  struct Step {
    const char* why;
    int active;
    std::vector<uint32_t> numbers;
    std::vector<std::string> tabs;
    int active_after;
  };
  const std::vector<Step> steps = {
      {"a joined channel gets a tab titled with its name", 0, {3}, {"255 All", "5 Market"}, 0},
      {"a second channel", 1, {3, 4}, {"255 All", "5 Market", "6 OV Gen Chat"}, 1},
      // The tabs keep their order: they moved with their numbers, none was closed and opened.
      {"the same numbers swapped", 0, {4, 3}, {"255 All", "6 Market", "5 OV Gen Chat"}, 0},
      {"an unknown number and a guild channel", 2, {4, 77, 1000000005},
       {"255 All", "5 OV Gen Chat", "6 Channel 77", "7 Guild"}, 2},
      {"an active slot out of range keeps the last one", 9, {4, 77, 1000000005},
       {"255 All", "5 OV Gen Chat", "6 Channel 77", "7 Guild"}, 2},
      {"a channel that was left loses its tab", 0, {0, 77}, {"255 All", "6 Channel 77"}, 0},
      {"the same number in every slot", 0, {5, 5, 5}, {"255 All", "5 Roleplay", "6 Roleplay", "7 Roleplay"}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    join(s.active, s.numbers);
    EXPECT_EQ(tabs(), s.tabs);
    EXPECT_EQ(active_channel_slot(), s.active_after);
  }
  // The count of 6 is "Options", "History", "All" and one tab for each of the three slots.
  for (int i = 0; i < 20; ++i) join(0, {5, 5, 5});
  EXPECT_EQ(tab_bar_tab_count(), 6) << "a repeated list adds no tabs";
}

// The payload is the active slot in one byte, then the numbers in four bytes each, low byte first;
// here they are 100, 200 and so on up to 1100.
TEST_F(ChannelsTest, TheServersListArrivesAsAFrame) {
  // Eleven numbers: the ten first count, the eleventh is dropped.
  std::vector<uint8_t> payload = {1};
  for (uint32_t n = 1; n <= 11; ++n)
    for (int k = 0; k < 4; ++k) payload.push_back(static_cast<uint8_t>((n * 100) >> (8 * k)));
  payload.push_back(0xAA);  // a stray byte that makes no number
  const std::vector<uint8_t> frame = test_server::encode_frame(GET_ACTIVE_CHANNELS, payload);
  // The frame goes directly to the dispatcher, so the test does not wait for the network.
  dispatch_server_message(frame.data(), static_cast<uint32_t>(frame.size()));
  EXPECT_EQ(active_channel_slot(), 1);
  EXPECT_EQ(joined_channel_number(CHAT_CHANNEL1), 100u);
  EXPECT_EQ(joined_channel_number(CHAT_CHANNEL3), 300u);
  EXPECT_EQ(joined_channel_number(CHAT_CHANNEL3 + 1), 0u) << "only three slots carry lines";
}
