// Mines: the mine types of "mines.xml" as the reader takes them (limits, unknown elements,
// roots, includes, a missing file), and the placed mines of the server's messages with the
// demo data's mine object on a map of 64 x 64 tiles.
#include "world/mines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "world/objects.h"
#include "world/world_test_support.h"

namespace {

using bytes = std::vector<uint8_t>;

// The map's side in tiles. A tile is 6 cells wide, and mines are placed by cell, so valid
// coordinates run from 0 to 64 * 6 - 1 = 383.
constexpr int MAP_TILES = 64;

// Numbers the types from 1 and puts `extra` after them, still inside the root, so a case can add
// one odd element behind a known count of good ones.
std::string mines_xml(int types, const std::string& extra = "") {
  std::string xml = "<?xml version=\"1.0\"?>\n<mines>\n";
  for (int i = 0; i < types; ++i)
    xml += "  <mine id=\"" + std::to_string(i + 1) + "\">./3dobjects/mine" + std::to_string(i + 1) + ".o3d</mine>\n";
  return xml + extra + "</mines>\n";
}

struct Entry {
  int x, y, id, type;
};
// Packs a count byte, then six bytes for each mine: x and y with the low byte first, then id and
// type. {20, 20, 0, 1} becomes 20 0 20 0 0 1.
bytes mines_list(const std::vector<Entry>& mines) {
  bytes b = {static_cast<uint8_t>(mines.size())};
  for (const Entry& m : mines) {
    b.push_back(static_cast<uint8_t>(m.x));
    b.push_back(static_cast<uint8_t>(m.x >> 8));
    b.push_back(static_cast<uint8_t>(m.y));
    b.push_back(static_cast<uint8_t>(m.y >> 8));
    b.push_back(static_cast<uint8_t>(m.id));
    b.push_back(static_cast<uint8_t>(m.type));
  }
  return b;
}

// Each test starts with an empty mine table and one loaded type, id 1. A test that writes its own
// "mines.xml" has to load it again before the new types count.
class Mines : public world_test::MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    orvane_test::init_data_reading();
    init_text_buffer();
    map_width = map_height = MAP_TILES;
    reset_ground_mines();
    write("<?xml version=\"1.0\"?>\n<mines><mine id=\"1\">./3dobjects/mine1.o3d</mine></mines>\n");
    load_mine_types_xml();
  }
  // The mines, objects, types and map size are globals, so they are cleared here to keep one
  // test's state out of the next.
  void TearDown() override {
    reset_ground_mines();
    destroy_all_3d_objects();
    mine_type_count = 0;
    map_width = map_height = 0;
    cleanup_text_buffers();
    MapFixture::TearDown();
  }
  void write(const std::string& text, const std::string& name = "mines.xml") { orvane_test::write_file(data + name, text); }
  // A slot is free when its object_id is -1. The ids come out ascending whatever the order of
  // placing, so expected lists must be sorted.
  static std::vector<int> placed() {
    std::vector<int> ids;
    for (int i = 0; i < MAX_GROUND_MINES; ++i)
      if (ground_mines[i].object_id != -1) ids.push_back(i);
    return ids;
  }
};

struct FileCase {
  const char* name;
  std::string xml;
  int types;            // loaded
  // An empty text skips the log check; the case then rests on the type count alone.
  const char* logged;   // "" none
};

class MineFiles : public Mines, public testing::WithParamInterface<FileCase> {};

TEST_P(MineFiles, TheReaderKeepsWhatTheFileMayHave) {
  const FileCase& c = GetParam();
  write(c.xml);
  orvane_test::LogWatch log;
  // SetUp has already loaded one type, so the cases expecting 0 also show that a load drops the
  // earlier types.
  load_mine_types_xml();
  EXPECT_EQ(mine_type_count, c.types);
  if (c.logged[0]) EXPECT_TRUE(log.has(c.logged)) << log.text();
}

const std::string LONG_NAME(80, 'a');

// The limit is tried at 30 and just past it. An element's name matches in any case, the root's
// does not, and an unknown element or a refused include costs only itself. The case names become
// test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, MineFiles,
    testing::Values(
        FileCase{"thirty", mines_xml(30), 30, ""},
        FileCase{"thirtyOne", mines_xml(31), 30, "Error loading mines configuration: Maximum mine types reached: 30"},
        FileCase{"unknownElement", mines_xml(2, "<trap id=\"3\">x.o3d</trap>"), 2,
                 "Error loading mines configuration: Unknown element found: trap"},
        FileCase{"mineInAnyCase", mines_xml(1, "<MINE id=\"9\">./3dobjects/mine1.o3d</MINE>"), 2, ""},
        FileCase{"rootInAnotherCase", "<?xml version=\"1.0\"?><Mines><mine id=\"1\">a.o3d</mine></Mines>", 0,
                 "Error loading mines configuration: Invalid root element 'Mines' in 'mines.xml'"},
        FileCase{"notXml", "no mines here", 0, "Error opening mines configuration file: mines.xml"},
        FileCase{"refusedInclude",
                 "<?xml version=\"1.0\"?><!DOCTYPE mines [<!ENTITY more SYSTEM \"/etc/passwd\">]>"
                 "<mines><mine id=\"1\">a.o3d</mine>&more;</mines>",
                 1, "Refused include '/etc/passwd'"}),
    [](const testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

TEST_F(Mines, IncludedFilesAddTheirTypes) {
  // The included file is a bare fragment without a root, because the entity's text is inserted
  // inside the including file's <mines>.
  write("<mine id=\"4\">./3dobjects/mine1.o3d</mine>\n", "more_mines.xml");
  write("<?xml version=\"1.0\"?><!DOCTYPE mines [<!ENTITY more SYSTEM \"more_mines.xml\">]>"
        "<mines><mine id=\"1\">a.o3d</mine>&more;</mines>");
  load_mine_types_xml();
  ASSERT_EQ(mine_type_count, 2);
  // The table is in reading order, not by id: type 4 is the second one read, so it has index 1,
  // while mine_object_file() is asked by id.
  EXPECT_EQ(mine_types[1].id, 4);
  EXPECT_STREQ(mine_object_file(4), "./3dobjects/mine1.o3d");
}

TEST_F(Mines, ALongFileNameIsCutTo49Characters) {
  write("<?xml version=\"1.0\"?><mines><mine id=\"2\">" + LONG_NAME + "</mine></mines>");
  load_mine_types_xml();
  ASSERT_EQ(mine_type_count, 1);
  EXPECT_EQ(std::string(mine_types[0].file), LONG_NAME.substr(0, 49));
}

TEST_F(Mines, AMissingFileIsLoggedAndShownInTheConsole) {
  std::remove((data + "mines.xml").c_str());
  orvane_test::LogWatch log;
  load_mine_types_xml();
  EXPECT_EQ(mine_type_count, 0);
  const std::string line = "Error opening mines configuration file: mines.xml: No such file or directory";
  EXPECT_TRUE(log.has(line));
  // Stops the test before a negative index could reach text_buffer.
  ASSERT_GE(last_text_line, 0);
  EXPECT_EQ(std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length).find(line) !=
                std::string::npos,
            true);
}

TEST_F(Mines, AListWithATakenIdStillAddsTheRest) {
  add_ground_mine(10, 10, 1, 1);
  orvane_test::LogWatch log;
  const bytes list = mines_list({{20, 20, 0, 1}, {21, 20, 1, 1}, {22, 20, 2, 1}});
  add_ground_mines_from_list(list.data(), list.size());
  EXPECT_TRUE(log.has("Oops, trying to add an existing mine! id=1"));
  EXPECT_EQ(placed(), (std::vector<int>{0, 1, 2}));
  // Still the first mine's x, not the list's 21: a taken id leaves the placed mine as it was.
  EXPECT_EQ(ground_mines[1].x, 10);
  const object3d_instance* o = object3d_table[ground_mines[2].object_id];
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->file_name, "./3dobjects/mine1.o3d");
  // The middle of cell 22, with cells half a unit wide: 22 * 0.5 + 0.25 = 11.25.
  EXPECT_FLOAT_EQ(o->x, 11.25f);
  EXPECT_FLOAT_EQ(o->rot_z, 0.0f);
}

struct MessageCase {
  const char* name;
  std::vector<Entry> entries;
  const char* logged;
  std::vector<int> placed;
};

class MineMessages : public Mines, public testing::WithParamInterface<MessageCase> {};

TEST_P(MineMessages, OnlyGoodMinesArePlaced) {
  const MessageCase& c = GetParam();
  orvane_test::LogWatch log;
  // Entries go in one by one and in order, so a later entry can meet a slot taken by an earlier
  // one.
  for (const Entry& e : c.entries) add_ground_mine(e.x, e.y, e.id, e.type);
  if (c.logged[0]) EXPECT_TRUE(log.has(c.logged));
  EXPECT_EQ(placed(), c.placed);
}

// Both limits are tried at their first bad value: y 64 * 6 = 384 and id 200. In "taken" the first
// mine stays, hence {3}.
INSTANTIATE_TEST_SUITE_P(
    Cases, MineMessages,
    testing::Values(MessageCase{"unknownType", {{5, 5, 3, 9}}, "Invalid mine type was requested!", {}},
                    MessageCase{"outsideTheMap", {{5, MAP_TILES * 6, 3, 1}}, "A mine was placed OUTSIDE the map!", {}},
                    MessageCase{"idPast199", {{5, 5, 200, 1}}, "", {}},
                    MessageCase{"taken", {{5, 5, 3, 1}, {6, 6, 3, 1}}, "Oops, trying to add an existing mine! id=3",
                                {3}}),
    [](const testing::TestParamInfo<MessageCase>& i) { return std::string(i.param.name); });

TEST_F(Mines, RemovalsEmptyTheSlotOnce) {
  add_ground_mine(5, 5, 3, 1);
  // The object's number is read before the removal, since the emptied slot no longer holds it.
  const int object = ground_mines[3].object_id;
  remove_ground_mine(3);
  EXPECT_EQ(object3d_table[object], nullptr);
  orvane_test::LogWatch log;
  remove_ground_mine(3);
  // Id 200 lies past the last slot; the count of one below shows that it adds no double-removal
  // line.
  remove_ground_mine(200);
  EXPECT_TRUE(log.has("Oops, double-removal of mine!"));
  EXPECT_EQ(log.count("Oops, double-removal of mine!"), 1u);
}

TEST_F(Mines, AListReadsOnlyTheBytesItIsGiven) {
  bytes list = mines_list({{20, 20, 0, 1}, {21, 20, 1, 1}});
  // The count byte now claims 200 mines, but the 1 + 2 * 6 = 13 bytes hold two, so the length ends
  // the reading.
  list[0] = 200;
  add_ground_mines_from_list(list.data(), list.size());
  EXPECT_EQ(placed(), (std::vector<int>{0, 1}));
  list[0] = 0;
  // Clears the two mines placed above, so that the empty result can only come from the list whose
  // count is 0, though mine bytes still follow it.
  reset_ground_mines();
  add_ground_mines_from_list(list.data(), list.size());
  EXPECT_TRUE(placed().empty());
}

}  // namespace
