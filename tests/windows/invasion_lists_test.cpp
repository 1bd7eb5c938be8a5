// Invasion commands, their list files and the value lists: what a line or file gives, the
// console line every refusal writes, and what saving leaves in the file.
#include "windows/invasion_lists.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "gfx/text.h"
#include "support/test_support.h"

namespace iw = invasion_window;

namespace {

// The console lines added since a mark, without their colour byte, and whether each came in
// colour 0 on the server channel.
std::vector<std::string> lines_since(int mark) {
  // The mark is the index of the last line already in the ring, so reading starts one past it and
  // wraps at TEXT_BUFFER_LINES. A mark equal to last_text_line gives an empty result, which means
  // a full lap of new lines would look like none; tests therefore read the lines back soon after
  // marking.
  std::vector<std::string> out;
  for (int i = mark; i != last_text_line;) {
    i = (i + 1) % TEXT_BUFFER_LINES;
    const text_line& line = text_buffer[i];
    std::string text(line.text, line.length);
    // Plain char may be signed, so the byte is compared as unsigned; a code above 127 would
    // otherwise be negative and never match.
    const bool coloured = !text.empty() && static_cast<unsigned char>(text[0]) == TEXT_COLOUR_CODE_FIRST;
    if (coloured) text.erase(0, 1);
    // A line in another colour or channel gets a prefix instead of being dropped, so the exact and
    // beginning-of-line comparisons in the tests fail on it and show why.
    out.push_back((coloured && line.channel == 3 ? "" : "[not colour 0 on channel 3] ") + text);
  }
  return out;
}

// The two limits are globals that raise_limits changes and command validation reads. They go back
// to their initial values before and after each test, so a raised map limit cannot make another
// test accept map 166.
class InvasionLists : public ::testing::Test {
 protected:
  void SetUp() override {
    init_text_buffer();
    log_chat = 0;
    iw::largest_map_number = iw::INITIAL_LARGEST_MAP;
    iw::longest_name_length = iw::INITIAL_LONGEST_NAME;
    folder_ = orvane_test::make_scratch_dir("invasion_lists");
  }
  void TearDown() override {
    iw::largest_map_number = iw::INITIAL_LARGEST_MAP;
    iw::longest_name_length = iw::INITIAL_LONGEST_NAME;
    cleanup_text_buffers();
  }
  // Take the mark before the call under test and hand it to lines_since afterwards; what was
  // written in between is what gets compared.
  int mark() const { return last_text_line; }
  std::string folder_;
};

// The loop reads text for valid rows and console for refused ones, so the unused pointer may stay
// null.
struct LineCase {
  const char* line;
  bool valid;
  const char* text;     // the command text when valid
  const char* console;  // the console line's beginning when not
};

TEST_F(InvasionLists, CommandLinesAreParsedValidatedAndWrittenBack) {
  // Refusals come in three stages: the command word, then the tokens and numbers, then the ranges.
  // The rows sit on the edges: x and y run 0 to 767, map 1 to 165, count 1 to 50, cap 1 to 179,
  // and the 21-letter name is one over the initial limit. 4294967306 is 2^32 + 10, so a wrapping
  // parser would take it as the valid count 10.
  const LineCase cases[] = {
      {"#invasion 100 200 5 wolf 10", true, "#invasion 100 200 5 wolf 10", nullptr},
      {"#invasion   100\t200 5 wolf 10  ", true, "#invasion 100 200 5 wolf 10", nullptr},
      {"#invasion 0 767 165 wolf 1", true, "#invasion 0 767 165 wolf 1", nullptr},
      {"#invasion 768 200 5 wolf 10", false, nullptr, "Command validation failed: #invasion 768 200 5 wolf 10"},
      {"#invasion 100 768 5 wolf 10", false, nullptr, "Command validation failed: "},
      {"#invasion 100 200 0 wolf 10", false, nullptr, "Command validation failed: "},
      {"#invasion 100 200 166 wolf 10", false, nullptr, "Command validation failed: "},
      {"#invasion 100 200 5 wolf 0", false, nullptr, "Command validation failed: "},
      {"#invasion 100 200 5 wolf 51", false, nullptr, "Command validation failed: "},
      {"#invasion 100 200 5 abcdefghijklmnopqrstu 10", false, nullptr, "Command validation failed: "},
      {"#invasion 100 200 5 wolf", false, nullptr, "Parsing line failed: #invasion 100 200 5 wolf"},
      {"#invasion 100 two 5 wolf 10", false, nullptr, "Parsing line failed: "},
      // A sign never wraps round to a huge value, nor does a number past 32 bits.
      {"#invasion -1 200 5 wolf 10", false, nullptr, "Parsing line failed: "},
      {"#invasion 100 200 5 wolf 4294967306", false, nullptr, "Parsing line failed: "},
      {"#invasion_cap 100 200 5 wolf 50 179", true, "#invasion_cap 100 200 5 wolf 50 179", nullptr},
      {"#invasion_cap 100 200 5 wolf 50 180", false, nullptr, "Command validation failed: "},
      {"#invasion_cap 100 200 5 wolf 50 0", false, nullptr, "Command validation failed: "},
      {"#invasion_cap 100 200 5 wolf 50", false, nullptr, "Parsing line failed: "},
      // The plain form reads five values; the seventh token is left alone.
      {"#invasion 100 200 5 wolf 50 179", true, "#invasion 100 200 5 wolf 50", nullptr},
      {"#invasionX 100 200 5 wolf 10", false, nullptr, "Not an #invasion(_cap) command: #invasionX 100 200 5 wolf 10"},
      {"", false, nullptr, "Not an #invasion(_cap) command: "},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    const int before = mark();
    // A refused line still gives a command object, with valid false, so the result can be read
    // without a null check.
    const auto command = iw::parse_command_line(c.line);
    EXPECT_EQ(command->valid, c.valid);
    const std::vector<std::string> console = lines_since(before);
    if (c.valid) {
      EXPECT_EQ(command->command_text, c.text);
      EXPECT_TRUE(console.empty());
    } else {
      ASSERT_EQ(console.size(), 1u);
      // rfind with position 0 can match only at the very start, which makes this a test for the
      // beginning of the line.
      EXPECT_EQ(console[0].rfind(c.console, 0), 0u) << console[0];
    }
  }
}

TEST_F(InvasionLists, ValueConstructorsBuildBothFormsAndTheMapLimitGrowsWithMapsList) {
  const iw::Invasion_Command capped(1, 2, 3, "wolf", 4, 5);
  EXPECT_TRUE(capped.valid);
  EXPECT_EQ(capped.command_text, "#invasion_cap 1 2 3 wolf 4 5");
  // Map 166 is one past the initial limit of 165 here; the same number passes further down, once
  // the limits have been raised.
  EXPECT_FALSE(iw::Invasion_Command(1, 2, 166, "wolf", 4).valid);

  iw::Value_List maps(iw::MAX_MAP_VALUE_LENGTH, true), monsters;
  std::istringstream map_lines("Far isle||170\nDemo||1\nNo number||x\n");
  std::istringstream monster_lines("A long name||abcdefghijklmnopqrstuvwxyz\n");
  maps.read_value_list(map_lines, "maps.list");
  monsters.read_value_list(monster_lines, "monsters.list");
  // The value that is no number does not disturb the maximum of 170, and the 26-letter monster
  // name sets the name limit. Commands built after this call are checked against the new limits.
  iw::raise_limits(maps, monsters);
  EXPECT_EQ(iw::largest_map_number, 170u);
  EXPECT_EQ(iw::longest_name_length, 26u);
  EXPECT_TRUE(iw::Invasion_Command(1, 2, 166, "abcdefghijklmnopqrstuvwxyz", 4).valid);

  // The limits never shrink when the lists hold less later.
  iw::Value_List small_maps(iw::MAX_MAP_VALUE_LENGTH, true), no_monsters;
  std::istringstream one("Demo||1\n");
  small_maps.read_value_list(one, "maps.list");
  // These lists offer a largest map of 1 and no names at all, so both limits have to stay where
  // they were.
  iw::raise_limits(small_maps, no_monsters);
  EXPECT_EQ(iw::largest_map_number, 170u);
  EXPECT_EQ(iw::longest_name_length, 26u);
}

TEST_F(InvasionLists, ListFilesKeepTheirNameAndCommandsAndSaveOnlyThose) {
  const std::string path = folder_ + "pack.txt";
  orvane_test::write_file(path,
                          "Wolf pack\n"
                          "# a comment the next save drops\n"
                          "#invasion 10 20 1 wolf 5\n"
                          "\n"
                          "#invasionX 1 2 3 wolf 4\n"
                          "#invasion_cap 30 40 1 wolf 6 7\r\n"
                          "#invasion 999 20 1 wolf 5\n");
  // Of the seven lines, the first is the name, the comment and the blank line are skipped without
  // counting as invalid, two commands are kept and two are refused. The console therefore gets one
  // line per refusal and then the total of 2.
  iw::Command_List list;
  const int before = mark();
  ASSERT_TRUE(list.load_command_list(path));
  EXPECT_EQ(list.name, "Wolf pack");
  ASSERT_EQ(list.commands.size(), 2u);
  // The line ended in a carriage return, but the command text is written anew from the parsed
  // values and does not carry it.
  EXPECT_EQ(list.commands[1]->command_text, "#invasion_cap 30 40 1 wolf 6 7");
  const std::vector<std::string> console = lines_since(before);
  ASSERT_EQ(console.size(), 3u);
  EXPECT_EQ(console[0], "Not an #invasion(_cap) command: #invasionX 1 2 3 wolf 4");
  EXPECT_EQ(console[1], "Command validation failed: #invasion 999 20 1 wolf 5");
  EXPECT_EQ(console[2], "Invalid lines in [" + path + "]: 2");

  auto added = iw::parse_command_line("#invasion 50 60 1 wolf 9");
  // A successful append takes the command over, leaving the caller's pointer null, and saves the
  // file at once. The comment, the blank line and the refused lines are gone from it afterwards.
  ASSERT_TRUE(list.append_command(added));
  EXPECT_EQ(added, nullptr);
  EXPECT_EQ(orvane_test::read_file(path),
            "Wolf pack\n#invasion 10 20 1 wolf 5\n#invasion_cap 30 40 1 wolf 6 7\n#invasion 50 60 1 wolf 9\n");

  // An invalid command stays the caller's and changes nothing; so do indices past the end.
  auto invalid = iw::parse_command_line("#invasion 50 60 1 wolf 99");
  EXPECT_FALSE(list.append_command(invalid));
  EXPECT_NE(invalid, nullptr);
  auto replacement = iw::parse_command_line("#invasion 1 1 1 wolf 1");
  // The list holds three commands, so 3 is the first index past the end. The refused replacement
  // stays with the caller, which is why it can be used again for index 0.
  EXPECT_FALSE(list.replace_command(3, replacement));
  EXPECT_FALSE(list.delete_command(3));
  ASSERT_TRUE(list.replace_command(0, replacement));
  // Index 1 is the capped command; deleting it leaves the replaced first command and the appended
  // one, in that order.
  ASSERT_TRUE(list.delete_command(1));
  EXPECT_EQ(orvane_test::read_file(path), "Wolf pack\n#invasion 1 1 1 wolf 1\n#invasion 50 60 1 wolf 9\n");
}

TEST_F(InvasionLists, ListFilesThatCannotBeUsedAreNotLoaded) {
  struct Case {
    const char* content;  // null: no file
    const char* console;
  } cases[] = {
      {nullptr, "Failed to open file ["},
      {"#invasion 10 20 1 wolf 5\n", "Invalid list name: #invasion 10 20 1 wolf 5"},
      {"\n#invasion 10 20 1 wolf 5\n", "Invalid list name: "},
      {"", "Invalid list name: "},
  };
  for (const Case& c : cases) {
    const std::string path = folder_ + "list.txt";
    // All cases share one path, so the file of the previous round is removed first; a missing file
    // is fine here and the result is ignored.
    std::remove(path.c_str());
    if (c.content) orvane_test::write_file(path, c.content);
    iw::Command_List list;
    const int before = mark();
    // Only the first line can be the name: a command there or an empty line refuses the whole
    // file, and the later lines are not searched for one.
    EXPECT_FALSE(list.load_command_list(path));
    EXPECT_FALSE(list.loaded);
    const std::vector<std::string> console = lines_since(before);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].rfind(c.console, 0), 0u) << console[0];
  }
  // Saving where no file can be written says so.
  iw::Command_List list;
  list.name = "x";
  list.path = folder_ + "no_such_folder/list.txt";
  const int before = mark();
  // The folder in the path does not exist and saving does not create it, so the system's own error
  // text ends the console line.
  EXPECT_FALSE(list.save_command_list());
  const std::vector<std::string> console = lines_since(before);
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0], "Failed to save file [" + list.path + "]: No such file or directory");
}

TEST_F(InvasionLists, ValueListsReadTheirLinesCountErrorsAndFilterWithoutCase) {
  const std::string path = folder_ + "maps.list";
  orvane_test::write_file(path,
                          "# maps by number\n"
                          "\n"
                          "Isla Prima||12\n"
                          "Desert Pines||13\n"
                          "Ends at the bars||\n"
                          "||14\n"
                          "No bars here\n"
                          "Huge||99999999999\n"
                          "Twenty digits||12345678901234567890\n"
                          "Isla Prima harbour||12b\n");
  iw::Value_List maps(iw::MAX_MAP_VALUE_LENGTH, true);
  const int before = mark();
  // Errors do not stop the load. The five are the line with no value, the one with no description,
  // the one without bars and the two oversized numbers; comment and blank lines count as neither
  // good nor bad.
  ASSERT_TRUE(maps.load_value_list(path));
  ASSERT_EQ(maps.entries.size(), 3u);
  EXPECT_EQ(maps.entries[0], std::make_pair(std::string("Isla Prima"), std::string("12")));
  // "12b" is kept as an entry but does not raise the largest number, which comes from Desert
  // Pines.
  EXPECT_EQ(maps.largest_number(), 13u);
  EXPECT_EQ(lines_since(before),
            std::vector<std::string>{"File [" + path + "] has errors: 5 , good records: 3"});

  maps.filter_values("PRIMA");
  EXPECT_EQ(maps.matches, (std::vector<std::string>{"Isla Prima :: 12", "Isla Prima harbour :: 12b"}));
  // matches and match_values run in step, so the index of a shown line also finds its bare value.
  EXPECT_EQ(maps.match_values, (std::vector<std::string>{"12", "12b"}));
  // The filter finds text in the value as well as in the description, and an empty filter keeps
  // every entry.
  maps.filter_values("13");
  EXPECT_EQ(maps.matches, std::vector<std::string>{"Desert Pines :: 13"});
  maps.filter_values("");
  EXPECT_EQ(maps.matches.size(), 3u);
  EXPECT_EQ(maps.find_value("13").first, "Desert Pines");
  // Unlike the filter, find_value wants the whole value: "1" begins both 12 and 13 yet gives a
  // pair of empty strings.
  EXPECT_EQ(maps.find_value("1").first, "");
  EXPECT_EQ(maps.find_value("1").second, "");

  // A monster name longer than any field may hold is an error, not a larger field.
  std::istringstream monsters_text("Giant||" + std::string(iw::MAX_MONSTER_VALUE_LENGTH + 1, 'g') + "\nWolf||wolf\n");
  iw::Value_List monsters;
  monsters.read_value_list(monsters_text, "monsters.list");
  ASSERT_EQ(monsters.entries.size(), 1u);
  // The refused name does not count towards the longest value, so 4 is the length of "wolf".
  EXPECT_EQ(monsters.longest_value, 4u);

  iw::Value_List missing;
  const int before_missing = mark();
  // The monsters above came from a string stream, so this test has not written a file of that
  // name.
  EXPECT_FALSE(missing.load_value_list(folder_ + "monsters.list"));
  EXPECT_FALSE(missing.loaded);
  EXPECT_EQ(lines_since(before_missing),
            std::vector<std::string>{"Missing values filter [" + folder_ + "monsters.list]"});
}

TEST_F(InvasionLists, TheDemoDataSamplesReadWithoutAnError) {
  const std::string folder = orvane_test::bundle_data_dir() + "invasion_lists/";
  const int before = mark();
  iw::Value_List maps(iw::MAX_MAP_VALUE_LENGTH, true), monsters;
  ASSERT_TRUE(maps.load_value_list(folder + iw::MAPS_LIST_FILE));
  ASSERT_TRUE(monsters.load_value_list(folder + iw::MONSTERS_LIST_FILE));
  // The limits are raised before the pack is loaded because its commands are checked against them
  // while loading.
  iw::raise_limits(maps, monsters);
  iw::Command_List pack;
  ASSERT_TRUE(pack.load_command_list(folder + "wolf_pack.txt"));
  EXPECT_EQ(pack.commands.size(), 3u);
  EXPECT_GE(maps.entries.size(), 4u);
  EXPECT_EQ(monsters.find_value("wolf").first, "Grey wolf");
  // The mark was taken before the first load, so one refused line in any of the three files would
  // show up here.
  EXPECT_TRUE(lines_since(before).empty());
}

}  // namespace
