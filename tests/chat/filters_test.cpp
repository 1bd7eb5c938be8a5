// Word filters, the capitals filter and the storage listing: the wildcard rules over received
// text, the filter files, the filter commands as typed, and "sto" answered from the kept
// listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chat/input_line.h"
#include "chat_fixture.h"
#include "config/option_handlers.h"

using namespace chat_test;

namespace {

std::string config_path(const char* name) { return std::string(server_config_dir()) + name; }

// Runs the filters over the text in a buffer of size bytes.
std::string filtered(const std::string& text, int size = 8192) {
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size()));
  const int n = apply_word_filters(buffer.data(), static_cast<int>(text.size()), size);
  return std::string(buffer.data(), static_cast<size_t>(n));
}

void type(const std::string& line) {
  std::vector<char> text(line.begin(), line.end());
  text.push_back('\0');
  process_typed_line(text.data(), static_cast<int>(line.size()));
}

const std::string STORAGE_HEAD = "\x82Items you have in your storage:";

class FiltersTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    caps_filter = 0;
    register_console_commands("commands.lst");
  }
};

}  // namespace

TEST_F(FiltersTest, WildcardsDecideWhichWordsAreReplaced) {
  struct Case {
    const char* filter_line;
    const char* text;
    const char* expected;
  } cases[] = {
      {"darn", "darn it", "smeg it"},
      {"darn", "DaRn it", "smeg it"},                // any case
      {"darn", "darned it", "darned it"},            // a whole word needs its end
      {"darn", "darn2 darn, xdarn", "smeg2 smeg, xdarn"},  // digits and punctuation end a word
      {"darn*", "darned it", "smeg it"},             // the whole word goes
      {"darn*", "darn", "smeg"},
      {"*ing = x", "singing loudly", "x loudly"},
      {"*ing = x", "ing ng", "x ng"},                // the rest alone is a word that ends with it
      {"*arn* = Y", "yarns barn arm", "Y Y arm"},
      {"*ar* = Y", "rat art", "rat Y"},              // its letters apart are no match
      {"*ARN* = Y", "bArNs", "Y"},
      {"*InG = x", "SINGING sing sin", "x x sin"},
      {"darn = heck", "oh darn darn", "oh heck heck"},  // same length: copied over
      {"darn   =   gosh golly", "darn!", "gosh golly!"},  // blanks around '=' go
      {"darn =", "a darn b", "a  b"},                // an empty replacement removes the word
      {"*", "anything", "anything"},                 // a lone star matches nothing
      {"**", "anything", "anything"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter_line) + " / " + c.text);
    read_filter_files();
    ASSERT_EQ(add_filter(c.filter_line, 1, 0), 1);
    EXPECT_EQ(filtered(c.text), c.expected);
  }
}

TEST_F(FiltersTest, TableOrderDecidesAndAReplacementIsNeverFilteredAgain) {
  ASSERT_EQ(add_filter("cat = dog", 1, 0), 1);
  ASSERT_EQ(add_filter("dog = cat", 1, 0), 1);
  EXPECT_EQ(filtered("cat dog"), "dog cat");
  ASSERT_EQ(add_filter("c* = first", 1, 0), 1);
  EXPECT_EQ(filtered("cats"), "first");
}

TEST_F(FiltersTest, TheFirstEntryInTableOrderWinsHoweverLongTheList) {
  // Words that several entries match, behind lists of other words of every length the
  // players keep, and after some of those have gone and their places were taken again.
  const char* const candidates[] = {"ca* = first", "*at = second", "*a* = third", "cat = fourth"};
  for (int others : {0, 3, 60, 62, 64, 200, MAX_FILTERS - 4}) {
    SCOPED_TRACE(others);
    std::remove(config_path("local_filters.txt").c_str());  // removals rewrite it
    read_filter_files();
    for (int i = 0; i < others; ++i) ASSERT_EQ(add_filter(("zq" + std::to_string(i) + "x").c_str(), 1, 0), 1);
    for (const char* line : candidates) ASSERT_EQ(add_filter(line, 1, 0), 1);
    EXPECT_EQ(filtered("cat hat bar zq1x car ok"), others > 1 ? "first second third smeg first ok"
                                                               : "first second third zq1x first ok");
    // The third entry goes; its place is taken by a word that catches what came later.
    if (others > 2) {
      ASSERT_EQ(remove_filter("zq2x"), 1);
      ASSERT_EQ(add_filter("*r = early", 1, 0), 1);
      EXPECT_EQ(filtered("bar car cat"), "early early first");
    }
    // The last entries go: the words they caught stay.
    for (const char* word : {"cat", "*a*", "*at", "ca*"}) ASSERT_EQ(remove_filter(word), 1);
    EXPECT_EQ(filtered("cat hat"), "cat hat");
  }
}

TEST_F(FiltersTest, AReplacementThatWouldNotFitEndsTheFiltering) {
  ASSERT_EQ(add_filter("ab = abcdefgh", 1, 0), 1);
  // 13 bytes of room: the first word grows to 8 (11 in all), the second would need 17.
  EXPECT_EQ(filtered("ab ab", 13), "abcdefgh ab");
  EXPECT_EQ(filtered("ab ab", 12), "ab ab");  // 11 would reach size - 1
  ASSERT_EQ(add_filter("longer = s", 1, 0), 1);
  EXPECT_EQ(filtered("longer longer", 14), "s s");  // shrinking always fits
}

TEST_F(FiltersTest, CapitalsAreLoweredAfterTheSpeaker) {
  caps_filter = 1;
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"\x85[Bob]: HELLO THERE", "\x85[Bob]: hello there"},
      {"\x85" "BOB: HELLO THERE", "\x85" "BOB: hello there"},
      {"\x85 [BOB] SAYS: SHOUTING", "\x85 [BOB] SAYS: shouting"},  // '[' at the next byte too
      {"\x85" "Bob: HEY!", "\x85" "Bob: HEY!"},  // fewer than 5 characters stay
      {"\x85" "Bob: Hello THERE", "\x85" "Bob: Hello THERE"},
      {"\x85" "Bob: 12345 67 AB", "\x85" "Bob: 12345 67 AB"},  // mostly digits is no shouting
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(filtered(c.text), c.expected);
  }
  caps_filter = 0;
  EXPECT_EQ(filtered("\x85" "Bob: HELLO THERE"), "\x85" "Bob: HELLO THERE");
}

TEST_F(FiltersTest, ListsAddRemoveAndTheirFiles) {
  EXPECT_EQ(add_filter("Darn", 1, 1), 1);
  EXPECT_EQ(add_filter("DARN = heck", 1, 1), -1) << "any case is the same word";
  EXPECT_EQ(add_filter("  = heck", 1, 1), 0) << "no word";
  EXPECT_EQ(add_filter("*ing = x", 1, 1), 1);
  EXPECT_EQ(orvane_test::read_file(config_path("local_filters.txt")), "Darn = smeg\n*ing = x\n");

  // A global list, as it comes with the data: CR LF, empty lines, an over-long line, no last
  // line end.
  orvane_test::write_file(config_path("global_filters.txt"),
                          "heck=h\r\n\r\n" + std::string(200, 'a') + "\nrats = mice");
  read_filter_files();
  EXPECT_EQ(used_filter_count(), 5);
  EXPECT_EQ(filter_at(2)->word, std::string("heck"));
  EXPECT_EQ(filter_at(3)->word_length, 63) << "127 bytes of a line count; the word keeps 63";
  EXPECT_EQ(filter_at(4)->local, 0);
  EXPECT_EQ(filtered("darn rats heck"), "smeg mice h");

  // Switching the global list off hides it; on again it is back, nothing twice.
  use_global_filters = 0;
  EXPECT_EQ(filtered("darn rats"), "smeg rats");
  change_use_global_filters(&use_global_filters);
  EXPECT_EQ(used_filter_count(), 5);
  EXPECT_EQ(filtered("darn rats"), "smeg mice");

  // Removing a global word turns it off for this run only; the local file is not touched.
  EXPECT_EQ(remove_filter("RATS"), -1);
  EXPECT_EQ(filtered("rats"), "rats");
  EXPECT_EQ(remove_filter("darn"), 1);
  EXPECT_EQ(orvane_test::read_file(config_path("local_filters.txt")), "*ing = x\n");
  EXPECT_EQ(remove_filter("darn"), -1);
  EXPECT_TRUE(std::remove(config_path("global_filters.txt").c_str()) == 0);

  // A full table refuses the next word.
  read_filter_files();
  for (int i = 0; i < MAX_FILTERS - 1; ++i) ASSERT_EQ(add_filter(("w" + std::to_string(i)).c_str(), 1, 0), 1);
  EXPECT_EQ(add_filter("onemore", 1, 1), -2);
  EXPECT_EQ(orvane_test::read_file(config_path("local_filters.txt")), "*ing = x\n");
}

TEST_F(FiltersTest, TheFilterCommandsAsTyped) {
  type("#filter darn");
  EXPECT_EQ(newest_line(), "\x82OK, darn was added to your filter list!");
  std::vector<char> line(8192, '\0');
  const std::string chat = "\x85" "Bob: darn it";
  memcpy(line.data(), chat.data(), chat.size());
  const int n = process_server_text(line.data(), static_cast<int>(chat.size()), 8192, CHAT_GUILD);
  EXPECT_EQ(std::string(line.data(), static_cast<size_t>(n)), "\x85" "Bob: smeg it");

  type("#filter DARN = x");
  EXPECT_EQ(newest_line(), "\x7fYou are already filtering DARN = x");
  type("#filter ab");
  EXPECT_EQ(newest_line(), "\x7fWord too short, only words>=3 characters can be used! Word not added to the filter list!");
  type("#filter heck = gosh");
  type("#filters");
  EXPECT_EQ(newest_line(), "\x85You are currently filtering:\ndarn = smeg, heck = gosh");
  type("#unfilter xy");
  EXPECT_EQ(newest_line(), "\x7fWord too short, only words>=3 characters can be used! Word not removed from the filter list!");
  type("#unfilter " + std::string(63, 'a'));
  EXPECT_EQ(newest_line(), "\x7fWord too long, the max limit is 15 characters. Word not removed from the filter list!");
  type("#unfilter darn ");
  EXPECT_EQ(newest_line(), "\x82OK, darn was removed from your filter list!");
  type("#unfilter darn");
  EXPECT_EQ(newest_line(), "\x7fYou are NOT filtering darn in the first place!");
  EXPECT_EQ(orvane_test::read_file(config_path("local_filters.txt")), "heck = gosh\n");
  type("#unfilter heck");
  type("#filters");
  EXPECT_EQ(newest_line(), "\x85You are filtering nothing!");

  // With save_ignores off a filter lives for this run only.
  save_ignores = 0;
  type("#filter blah");
  EXPECT_EQ(orvane_test::read_file(config_path("local_filters.txt")), "");
}

TEST_F(FiltersTest, StorageListingIsKeptAndSearched) {
  const std::string listing = STORAGE_HEAD + "\nIron Sword: 2\nBread: 5\nfire SWORD: 1";
  set_storage_filter("sword");
  EXPECT_EQ(filtered(listing), STORAGE_HEAD + "\nIron Sword: 2\nfire SWORD: 1");
  // The filter is used once.
  EXPECT_EQ(filtered(listing), listing);
  set_storage_filter("axe");
  EXPECT_EQ(filtered(listing), STORAGE_HEAD + "\n<none>");
  set_storage_filter("a filter longer than the items");
  EXPECT_EQ(filtered(STORAGE_HEAD + "\nAxe: 1"), STORAGE_HEAD + "\n<none>");

  // A listing with no item lines has nothing to filter, whatever its length.
  for (const std::string& bare : {STORAGE_HEAD, STORAGE_HEAD + "\n"}) {
    set_storage_filter("sword");
    EXPECT_EQ(filtered(bare), bare);
    EXPECT_EQ(filtered(listing), listing) << "the filter was used up";
  }
  // A listing that ends in a line feed keeps its matching lines.
  set_storage_filter("bread");
  EXPECT_EQ(filtered(STORAGE_HEAD + "\nBread: 5\nFish: 1\n"), STORAGE_HEAD + "\nBread: 5");
}

class StorageCommandTest : public ConnectedChatTest {
 protected:
  void SetUp() override {
    ConnectedChatTest::SetUp();
    register_console_commands("commands.lst");
  }
};

TEST_F(StorageCommandTest, StoAsksTheServerUntilAListingIsKept) {
  type("#sto bread");
  auto frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload, text_bytes("#sto bread"));

  // The listing the server answers with is filtered by the waiting filter and kept whole.
  const std::string listing = STORAGE_HEAD + "\nIron Sword: 2\nBread: 5";
  std::vector<char> line(8192, '\0');
  memcpy(line.data(), listing.data(), listing.size());
  const int n = process_server_text(line.data(), static_cast<int>(listing.size()), 8192, CHAT_SERVER);
  EXPECT_EQ(std::string(line.data(), static_cast<size_t>(n)), STORAGE_HEAD + "\nBread: 5");

  loop_time_ms += 2000;
  type("#storage sword");
  EXPECT_EQ(newest_line(), STORAGE_HEAD + "\nIron Sword: 2");
  type("#sto");
  EXPECT_EQ(newest_line(), listing);
  expect_nothing_sent("a kept listing is shown in the client");

  forget_storage_listing();
  type("#sto");
  frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload, text_bytes("#sto"));
}
