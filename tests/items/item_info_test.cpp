// The item information files: the three readers (fields, numbers, versions, kinds and
// knowledge links), matching by (unique id, image id) with its one-entry caches, the reading
// tag of books, loading once from the updates folder before the data folder, the once-per-run
// notices and the storage filter's marks.
#include "items/item_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "support/test_support.h"
#include "windows/knowledge.h"
#include "windows/stats.h"

namespace {

using namespace std::string_literals;

// Item names as the data's writers put them: blanks around descriptions, lines the reader
// must skip (wrong field counts, numbers that are none, an empty description) between them.
const std::string ITEM_INFO =
    "100|17|1|Iron Sword\n"
    "101|17|1|Steel Sword\r\n"
    "102|20|3|   Red Potion  \n"
    "40000|31|0|Wide Id\n"
    "7|40|0|   \n"
    "x1|41|0|Bad unique id\n"
    "8|4x|0|Bad image id\n"
    "9|42|zz|Bad third number\n"
    "10|43|Three fields\n"
    "11|44|0|Five|fields\n"
    "70000|45|0|Unique id out of range\n"
    "13|47|0|\0Named after a NUL\n"
    "14|48|0|Cut\0 at a NUL\n"
    "\n"
    "12|46|0|Last line without a line end"s;

// Turns a null answer into "(null)", because building a std::string from a null pointer is
// undefined. A query that returns null then fails its comparison with readable output instead of
// crashing the test program.
std::string text_of(const char* s) { return s ? s : "(null)"; }

// Builds the string from the stored length, so the text need not end in a NUL. With no line yet,
// last_text_line is negative and the answer is empty, which keeps the index from going below the
// array.
std::string newest_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
}

// Item records, console lines, knowledge and the data folder are globals shared by the whole test
// program. This fixture empties them before each test and cleans the records, the console and the
// folder setting after it, so tests do not depend on their order.
class ItemInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_test::init_data_reading();
    init_text_buffer();
    log_chat = 0;
    cleanup_item_info();
    reset_inventory();
    // Books take their tag from this list and from the current research. With both cleared, a
    // linked book starts as "(unread)", which the loading test relies on.
    for (knowledge_entry& entry : knowledge_list) entry.present = 0;
    player_stats.researching = NO_RESEARCH;
    use_own_folders();
  }
  void TearDown() override {
    cleanup_item_info();
    cleanup_text_buffers();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }

  // The names must be read first: the other two texts add a kind or a knowledge link to records
  // that already exist. The file name passed along is what shows up in the version errors.
  void read_all(const std::string& info, const std::string& extra, const std::string& knowledge) {
    read_item_info_text(info.data(), info.size());
    read_item_extra_info_text(extra.data(), extra.size(), "item_extra_info.txt");
    read_item_knowledge_info_text(knowledge.data(), knowledge.size(), "item_knowledge_info.txt");
  }

  // A data folder and an empty updates folder of this test's own, so that no file another
  // test left is read.
  void use_own_folders() {
    // The slash at the end is needed because file names are appended directly, here in the tests
    // and in data_dir.
    data = orvane_test::make_scratch_dir("item_data") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    // Removing a folder that does not exist also gives status 0 with -f, so this passes on a first
    // run. A leftover updates folder would win over the data folder and hide the files a test
    // writes there.
    ASSERT_EQ(std::system(("rm -rf '" + std::string(updates_dir()) + "'").c_str()), 0);
  }

  std::string data;
};

}  // namespace

TEST_F(ItemInfo, QueriesMatchByUniqueIdOrImageIdAndTheFirstMatchAnswers) {
  // The size is passed because the text holds NUL characters. Measured as a C string it would end
  // at the line of unique id 13, and the last two records would be lost.
  read_item_info_text(ITEM_INFO.data(), ITEM_INFO.size());
  // An id of -1 leaves that half of the key open. Worked example: 40000 does not fit a signed
  // 16-bit number and becomes 40000 - 65536 = -25536, yet it must still find the record written as
  // 40000.
  struct Case {
    int unique_id, image_id;
    int count;
    const char* name;
  } cases[] = {
      {-1, 17, 2, "Iron Sword"},    // by image alone: two records, the first answers
      {100, -1, 1, "Iron Sword"},   // by unique id alone
      {101, 17, 1, "Steel Sword"},  // the line end's carriage return is trimmed
      {101, 20, 0, ""},             // both must agree
      {-1, 20, 1, "Red Potion"},    // blanks around the description go
      {static_cast<int16_t>(40000), 31, 1, "Wide Id"},  // the 16 bits the server sends
      {-1, 40, 0, ""},              // an empty description drops the line
      {-1, 41, 0, ""},              // and so does a field that is no number
      {-1, 4, 0, ""},
      {-1, 42, 0, ""},
      {-1, 43, 0, ""},              // three fields
      {-1, 44, 0, ""},              // five fields
      {-1, 45, 0, ""},              // a unique id no 16 bits can hold
      {13, 47, 0, ""},              // a NUL ends the line: the description is empty
      {14, 48, 1, "Cut"},
      {12, 46, 1, "Last line without a line end"},
      {-1, 17, 2, "Iron Sword"},    // again, after other queries filled the caches
  };
  // No knowledge links are read here, so no record is a book and the description must equal the
  // name. The first query comes back at the end, after others with different keys, to show that a
  // remembered answer is not given for the wrong key.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unique_id) + "/" + std::to_string(c.image_id));
    EXPECT_EQ(count_item_info_matches(c.unique_id, c.image_id), c.count);
    EXPECT_EQ(text_of(get_item_name(c.unique_id, c.image_id)), c.name);
    EXPECT_EQ(text_of(get_item_description(c.unique_id, c.image_id)), c.name);
  }
  EXPECT_EQ(item_info_available(), 1);
}

TEST_F(ItemInfo, ExtraInfoSetsEquipmentKindsByName) {
  orvane_test::LogWatch log;
  // Lines run in file order over the records of ITEM_INFO. " cloak " shows that blanks and case do
  // not matter. The line for image 46 names no unique id and still reaches record 12; the later
  // line for 12 has three fields, so HEAD does not replace BOTH_HANDS.
  read_all(ITEM_INFO,
           "1\n"
           "100|17|right_hand|Iron Sword\n"
           "102|20| cloak |Red Potion\n"
           "# 101|17|HEAD|a comment\n"
           "101|17|hat|an unknown kind leaves the kind\n"
           "-1|46|BOTH_HANDS|by image alone\n"
           "999|5|HEAD|Nothing\n"
           "zz|17|HEAD|no number\n"
           "12|46|HEAD\n",
           "");
  // The pair (-1, 17) fits records 100 and 101, and the kind of the first one answers. Record 101
  // stays without a kind: one of its lines is a comment, the other names a kind that does not
  // exist.
  struct Case {
    int unique_id, image_id, kind;
  } cases[] = {
      {100, 17, ITEM_KIND_RIGHT_HAND}, {-1, 17, ITEM_KIND_RIGHT_HAND}, {102, 20, ITEM_KIND_CLOAK},
      {101, 17, ITEM_KIND_NONE},       {12, 46, ITEM_KIND_BOTH_HANDS},  {999, 5, ITEM_KIND_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(get_item_equipment_kind(c.unique_id, c.image_id), c.kind) << c.unique_id << "/" << c.image_id;
  EXPECT_EQ(log.count("Unmatched item id=999 imageid=5 type=[HEAD] description=[Nothing]"), 1u) << log.text();
  // Counting the shorter text catches a message from any other line. The comment, the line with a
  // bad number and the line with three fields must be dropped before matching, or they would raise
  // this count.
  EXPECT_EQ(log.count("Unmatched item"), 1u) << "no other line reached the matching";
}

TEST_F(ItemInfo, CompletingFilesWithAnotherVersionAreIgnoredWithOneError) {
  struct Case {
    const char* name;
    std::string extra;
    const char* error;  // null: read
  } cases[] = {
      {"version 2", "2\n100|17|HEAD|Iron Sword\n", "invalid version number [2] for [item_extra_info.txt]"},
      {"no number", "one\n100|17|HEAD|Iron Sword\n", "invalid version number [0] for [item_extra_info.txt]"},
      {"empty file", "", "invalid version number [0] for [item_extra_info.txt]"},
      {"version 1 with blanks", " 1 \r\n100|17|HEAD|Iron Sword\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without records, so a kind set by one case cannot answer for the next.
    cleanup_item_info();
    // The watch is made anew for each case because "no number" and "empty file" expect the same
    // message. One watch over the whole loop would count it twice.
    orvane_test::LogWatch log;
    read_all(ITEM_INFO, c.extra, "");
    EXPECT_EQ(get_item_equipment_kind(100, 17), c.error ? ITEM_KIND_NONE : ITEM_KIND_HEAD);
    if (c.error)
      EXPECT_EQ(log.count(c.error), 1u) << log.text();
    else
      EXPECT_EQ(log.count("invalid version number"), 0u) << log.text();
  }
}

TEST_F(ItemInfo, BooksCarryTheReadingStateOfTheirKnowledge) {
  // Just the first line makes a usable link, from knowledge 311 to unique id 101. The next two
  // have no usable unique id. The last two name items that exist, 102 and 12, but their knowledge
  // ids lie outside the list, so those items must stay untagged.
  read_all(ITEM_INFO, "1\n", "1\n311|101|Book of Smithing\n312|-1|no unique id\n313|zz|bad\n2000|102|too far\n-4|12|negative\n");
  struct Case {
    const char* name;
    bool present;
    int researching;
    std::string description;
  } cases[] = {
      {"known", true, 1024, "Steel Sword (read)"},
      {"being researched", false, 311, "Steel Sword (reading)"},
      {"neither", false, 1024, "Steel Sword (unread)"},
  };
  // The records are read once, before the loop, and the globals change between queries. The tag
  // must therefore be worked out at each query; a description stored with its tag would still show
  // the state of the first case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    knowledge_list[311].present = c.present ? 1 : 0;
    player_stats.researching = static_cast<uint16_t>(c.researching);
    EXPECT_EQ(text_of(get_item_description(101, 17)), c.description);
    EXPECT_EQ(text_of(get_item_name(101, 17)), "Steel Sword") << "the name goes without the tag";
  }
  EXPECT_EQ(text_of(get_item_description(100, 17)), "Iron Sword") << "not a book";
  EXPECT_EQ(text_of(get_item_description(102, 20)), "Red Potion") << "a knowledge id past the list has no tag";
  EXPECT_EQ(text_of(get_item_description(12, 46)), "Last line without a line end") << "nor a negative one";
  // Asks directly with an id on either side of the list. The answer is an empty string, not null,
  // so a caller can append it without a check.
  EXPECT_STREQ(book_read_state(-4), "");
  EXPECT_STREQ(book_read_state(1024), "");
}

TEST_F(ItemInfo, FilesLoadOnceAtTheFirstQueryUpdatesFolderFirst) {
  orvane_test::write_file(data + "item_info.txt", "1|1|0|From the data folder\n2|2|0|Cap\n");
  orvane_test::write_file(data + "item_extra_info.txt", "1\n2|2|head|Cap\n");
  orvane_test::write_file(data + "item_knowledge_info.txt", "1\n9|1|x\n");
  const std::string updates = updates_dir();
  // The fixture removed the updates folder, so it has to be made again before a file can be
  // written into it.
  ASSERT_TRUE(make_dir_chain((updates + "x").c_str(), 0));
  orvane_test::write_file(updates + "item_info.txt", "1|1|0|From the updates folder\n2|2|0|Cap\n");

  // This first query triggers the loading. Item 1 is in both folders under different names, which
  // shows whose item_info.txt was read. The file in the updates folder replaces the other one; the
  // two are not merged.
  EXPECT_EQ(text_of(get_item_name(1, 1)), "From the updates folder");
  EXPECT_EQ(get_item_equipment_kind(2, 2), ITEM_KIND_HEAD) << "the completing files come from the data folder";
  // The tag comes from the line "9|1|x" in the data folder, so the knowledge file was loaded by
  // the same first query.
  EXPECT_EQ(text_of(get_item_description(1, 1)), "From the updates folder (unread)");

  // Record 3 exists just in the rewritten file, so finding it would mean that a later query had
  // read the folder again.
  orvane_test::write_file(updates + "item_info.txt", "3|3|0|Later\n");
  EXPECT_EQ(count_item_info_matches(3, 3), 0) << "the table is read once";
}

TEST_F(ItemInfo, CompletingFilesAreNotReadWithoutNames) {
  // Version 7 is bait: reading this file would log a version error, so a log without one shows
  // that the file was left alone.
  orvane_test::write_file(data + "item_extra_info.txt", "7\n");
  orvane_test::LogWatch log;
  EXPECT_EQ(item_info_available(), 0);
  EXPECT_EQ(count_item_info_matches(-1, 1), 0);
  EXPECT_EQ(text_of(get_item_description(-1, 1)), "");
  EXPECT_EQ(get_item_equipment_kind(-1, 1), ITEM_KIND_NONE);
  EXPECT_EQ(log.count("invalid version number"), 0u) << "the extra file was not read";
}

TEST_F(ItemInfo, MissingInformationIsToldOncePerRun) {
  item_uid_enabled = 0;
  make_item_info_available();
  const int first = last_text_line;
  // Two notices are expected and the older one is read at first - 1, so first must be at least 1
  // for that index to exist.
  ASSERT_GE(first, 1);
  // The colour byte 0x7f is a literal of its own because a hex escape takes in every hex digit
  // that follows. Joined to "Could", the C would become part of the number.
  EXPECT_EQ(std::string(text_buffer[first - 1].text, text_buffer[first - 1].length),
            "\x7f" "Could not load the item information file: item_info.txt");
  EXPECT_EQ(newest_line(), "\x7f" "Use #item_uid (set to 1) to enable unique item information.");
  make_item_info_available();
  EXPECT_EQ(last_text_line, first) << "once per run";

  // Dropping the records makes the next call load again, and this time it finds a file.
  cleanup_item_info();
  orvane_test::write_file(data + "item_info.txt", "1|1|0|Coin\n");
  item_uid_enabled = 1;
  make_item_info_available();
  EXPECT_EQ(last_text_line, first) << "names and unique ids: nothing to tell";
}

TEST_F(ItemInfo, StorageFilterMarksItemsWhoseDescriptionLacksTheText) {
  const item_id_pair items[] = {{100, 17}, {101, 17}, {102, 20}, {-1, 99}};
  struct Case {
    const char* search;
    std::vector<int> flags;
  } cases[] = {
      {"sword", {0, 0, 1, 1}},  // any case; the unknown item stays marked
      {"STEEL", {1, 0, 1, 1}},
      {"", {0, 0, 0, 0}},       // an empty text clears every mark
      {"potion", {1, 1, 0, 1}},
  };
  // The value 7 is neither of the marks the filter writes, so flags that were left alone can be
  // told from flags that were cleared or set.
  int flags[4] = {7, 7, 7, 7};
  mark_items_not_matching(flags, items, 4, "sword");
  EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{7, 7, 7, 7})) << "nothing marked without records";

  read_item_info_text(ITEM_INFO.data(), ITEM_INFO.size());
  // The flags carry over from case to case on purpose. The empty search follows "STEEL", which
  // left {1, 0, 1, 1}, so it has real marks to clear, even that of the unknown item.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    mark_items_not_matching(flags, items, 4, c.search);
    EXPECT_EQ(std::vector<int>(flags, flags + 4), c.flags);
  }
}
