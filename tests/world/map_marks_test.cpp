// Map marks: the own marks' file written by the mark commands and read back after a restart,
// its lines old and new, good and damaged; the server marks merged into the current map's
// list and kept in their file; server marks that could not read back as themselves refused;
// marks removed by their text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chat/input_line.h"
// After the input line, whose sending it uses.
#include "chat/chat_fixture.h"
#include "chat/console_commands.h"
#include "ui/map_window.h"
#include "world/map_marks.h"
#include "world/tile_map.h"

using namespace chat_test;

namespace {

// A mark of the current list as the tests compare it; a server mark's colour is left out.
struct seen {
  int x, y;
  std::string text;
  int r, g, b;
  int server_id;
  bool operator==(const seen& o) const {
    return x == o.x && y == o.y && text == o.text && r == o.r && g == o.g && b == o.b && server_id == o.server_id;
  }
};

std::ostream& operator<<(std::ostream& out, const seen& m) {
  return out << "{" << m.x << "," << m.y << " '" << m.text << "' " << m.server_id << "}";
}

class MapMarks : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    register_console_commands("commands.lst");
    map_width = map_height = 64;
    strcpy_capped(current_map_file_name, "./maps/marks.ovm", sizeof(current_map_file_name));
    map_mark_count = 0;
    mark_colour = {0, 255, 0};
    mark_filter_active = 0;
    make_dir_chain(marks_path().c_str(), 0);
    remove(marks_path().c_str());
    remove(server_marks_path().c_str());
    reset_server_marks();
  }
  void TearDown() override {
    map_width = map_height = 0;
    current_map_file_name[0] = 0;
    map_mark_count = 0;
    destroy_hash_table(server_marks);
    server_marks = nullptr;
    ChatTest::TearDown();
  }

  static std::string marks_path() { return std::string(server_config_dir()) + "maps/marks.ovm.txt"; }
  static std::string server_marks_path() { return std::string(server_config_dir()) + "servermarks_tester.dat"; }
  static void type(const std::string& typed) {
    std::vector<char> text(typed.begin(), typed.end());
    text.push_back('\0');
    process_typed_line(text.data(), static_cast<int>(typed.size()));
  }
  static server_mark server_mark_of(int id, int x, int y, const char* map, const char* text) {
    server_mark m{};
    m.id = id;
    m.x = x;
    m.y = y;
    strcpy_capped(m.map_name, map, sizeof(m.map_name));
    strcpy_capped(m.text, text, sizeof(m.text));
    return m;
  }
  static std::vector<seen> current_marks() {
    std::vector<seen> out;
    for (int i = 0; i < map_mark_count; ++i) {
      const map_mark& m = map_marks[i];
      out.push_back({m.x, m.y, m.text, m.server_side ? -1 : m.r, m.server_side ? -1 : m.g, m.server_side ? -1 : m.b,
                     m.server_id});
    }
    return out;
  }
};

TEST_F(MapMarks, MarkCommandsWriteTheFileThatReadsBackAfterARestart) {
  type("#markpos 10,20 Home");
  type("#markpos 300,5   Far gate  ");
  type("#marker_color red");
  type("#markpos 12,30 Bank");
  type("#markpos 999,1 Off the map");
  EXPECT_EQ(newest_line().substr(1), "Invalid location 999,1");
  EXPECT_EQ(orvane_test::read_file(marks_path()),
            "10 20|0,255,0| Home\n300 5|0,255,0| Far gate\n12 30|255,0,0| Bank\n");

  const std::vector<seen> before = current_marks();
  ASSERT_EQ(before.size(), 3u);
  // A restart: nothing in memory, the map entered again.
  memset(map_marks, 0, sizeof(map_marks));
  map_mark_count = 0;
  reload_map_marks();
  EXPECT_EQ(current_marks(), before);

  // "#unmark" finds the mark in any case and saves the rest.
  type("#unmark BANK");
  EXPECT_EQ(newest_line().substr(1), "BANK unmarked");
  EXPECT_EQ(orvane_test::read_file(marks_path()), "10 20|0,255,0| Home\n300 5|0,255,0| Far gate\n");
  EXPECT_EQ(map_mark_count, 2);
}

TEST_F(MapMarks, FileLinesOldAndNewGoodAndDamaged) {
  const std::string long_text(700, 'L');
  orvane_test::write_file(marks_path(),
                          "12 30|255,0,0| Bank\n"
                          "12 30 Bank\n"
                          "5 6|1,2| Half a colour\n"
                          "\n"
                          "7 8\n"
                          "garbage line here\n"
                          "9 9|0,0,255|   spaced text   \n"
                          "1 1|0,0,0| " + long_text + "\n"
                          "2 2|3,4,5| Last");
  orvane_test::LogWatch log;
  map_mark list[MAP_MARK_SLOTS];
  int count = -1;
  ASSERT_EQ(read_map_marks("./maps/marks.ovm", list, &count), 1);
  struct expected {
    int x, y, r, g, b;
    std::string text;
  } want[] = {
      {12, 30, 255, 0, 0, "Bank"},
      {12, 30, 0, 255, 0, "Bank"},
      {5, 6, 0, 255, 0, "Half a colour"},
      {9, 9, 0, 0, 255, "  spaced text"},
      {1, 1, 0, 0, 0, std::string(MAP_MARK_TEXT_SIZE - 1, 'L')},
      {2, 2, 3, 4, 5, "Last"},
  };
  ASSERT_EQ(count, 6) << "the short line and the lines without a text or numbers are skipped";
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].x, want[i].x);
    EXPECT_EQ(list[i].y, want[i].y);
    EXPECT_EQ(list[i].r, want[i].r);
    EXPECT_EQ(list[i].g, want[i].g);
    EXPECT_EQ(list[i].b, want[i].b);
    EXPECT_EQ(list[i].text, want[i].text);
    EXPECT_EQ(list[i].server_side, 0);
    EXPECT_EQ(list[i].server_id, -1);
  }
  EXPECT_EQ(log.count("Bad map mark"), 2u) << log.text();

  // At most 250 own marks are read; a missing file is no error and reads none.
  std::string many;
  for (int i = 0; i < 260; ++i) many += std::to_string(i) + " 1|0,255,0| m" + std::to_string(i) + "\n";
  orvane_test::write_file(marks_path(), many);
  ASSERT_EQ(read_map_marks("./maps/marks.ovm", list, &count), 1);
  EXPECT_EQ(count, MAX_USER_MAP_MARKS);
  EXPECT_STREQ(list[249].text, "m249");
  EXPECT_EQ(read_map_marks("./maps/none.ovm", list, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(MapMarks, ServerMarksMergeAfterTheOwnMarksAndStayInTheirFile) {
  add_map_mark_at(1, 1, "own one");
  add_map_mark_at(2, 2, "own two");
  add_server_mark(server_mark_of(5, 10, 11, "./maps/marks.ovm", "Tower"));
  add_server_mark(server_mark_of(7, 3, 3, "./maps/other.ovm", "Elsewhere"));
  add_server_mark(server_mark_of(6, 12, 13, "./maps/marks.ovm", ""));
  EXPECT_EQ(current_marks(), (std::vector<seen>{{1, 1, "own one", 0, 255, 0, -1},
                                                {2, 2, "own two", 0, 255, 0, -1},
                                                {10, 11, "Tower", -1, -1, -1, 5},
                                                {12, 13, "", -1, -1, -1, 6}}));
  EXPECT_EQ(orvane_test::read_file(marks_path()), "1 1|0,255,0| own one\n2 2|0,255,0| own two\n")
      << "server marks stay out of the own marks' file";

  // The file keeps every map's marks, and an empty text reads back empty.
  save_server_marks_if_changed();
  hash_table_remove(server_marks, 5);
  load_server_marks();
  EXPECT_NE(hash_table_find(server_marks, 5), nullptr);
  EXPECT_NE(hash_table_find(server_marks, 7), nullptr) << "another map's mark stays";
  ASSERT_NE(hash_table_find(server_marks, 6), nullptr);
  EXPECT_STREQ(static_cast<server_mark*>(hash_table_find(server_marks, 6)->value)->text, "");

  // A mark the server removes leaves the list, the table and the file.
  remove_server_mark(5);
  EXPECT_EQ(current_marks().size(), 3u);
  EXPECT_EQ(map_marks[2].server_id, 6);
  save_server_marks_if_changed();
  EXPECT_EQ(orvane_test::read_file(server_marks_path()).find("Tower"), std::string::npos);

  // The list holds 300 slots: with 250 own marks, 50 of the server's are shown.
  std::string own;
  for (int i = 0; i < MAX_USER_MAP_MARKS; ++i) own += "4 4|0,255,0| filler\n";
  orvane_test::write_file(marks_path(), own);
  reload_map_marks();  // as entering the map reads them
  for (int id = 100; id < 160; ++id) add_server_mark(server_mark_of(id, 5, 5, "./maps/marks.ovm", "many"));
  EXPECT_EQ(map_mark_count, MAP_MARK_SLOTS);
  int shown = 0;
  for (int i = 0; i < map_mark_count; ++i) shown += map_marks[i].server_side;
  EXPECT_EQ(shown, MAP_MARK_SLOTS - MAX_USER_MAP_MARKS);
}

TEST_F(MapMarks, ServerMarksThatWouldNotReadBackAsThemselvesAreRefused) {
  add_server_mark(server_mark_of(1, 1, 1, "./maps/marks.ovm", "Kept"));
  save_server_marks_if_changed();
  const std::string file = orvane_test::read_file(server_marks_path());
  struct refused_case {
    const char* map;
    const char* text;
  } cases[] = {
      {"./maps/marks.ovm", "two\nlines"},
      {"./maps/marks.ovm", "carriage\rreturn"},
      {"./maps/marks.ovm", "ends in a break\n"},
      {"", "no map"},
      {"   ", "blank map"},
      {"./maps/with blank.ovm", "blank in the map name"},
      {"./maps/tab\there.ovm", "tab in the map name"},
  };
  int id = 2;  // a new id each time, so that no log line is folded into the one before
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.text);
    orvane_test::LogWatch log;
    add_server_mark(server_mark_of(++id, 5, 5, c.map, c.text));
    EXPECT_TRUE(log.has("Refused server map mark " + std::to_string(id))) << log.text();
    EXPECT_EQ(hash_table_find(server_marks, id), nullptr);
    save_server_marks_if_changed();
    EXPECT_EQ(orvane_test::read_file(server_marks_path()), file);
  }
  EXPECT_EQ(current_marks().size(), 1u);

  // Lines written by hand: a damaged or overlong line costs only itself.
  orvane_test::write_file(server_marks_path(), "1 1 1 ./maps/marks.ovm First\n"
                                               "not a mark\n"
                                               "2 2 2 ./maps/marks.ovm " + std::string(400, 'x') + "\n"
                                               "3 3 3\n"
                                               "4 4 4 ./maps/marks.ovm Fourth\n");
  load_server_marks();
  EXPECT_NE(hash_table_find(server_marks, 1), nullptr);
  EXPECT_NE(hash_table_find(server_marks, 4), nullptr);
  EXPECT_EQ(hash_table_find(server_marks, 3), nullptr);
  const hash_entry* long_one = hash_table_find(server_marks, 2);
  ASSERT_NE(long_one, nullptr);
  EXPECT_EQ(strlen(static_cast<server_mark*>(long_one->value)->text), 101u);
  EXPECT_EQ(server_marks->entry_count, 3);
}

// A server that sends marks without end: they are kept in memory up to the cap (the rest
// refused with one folded log line) and written once, later, not per message.
TEST_F(MapMarks, AFloodOfServerMarksIsCappedAndSavedOnceLater) {
  orvane_test::LogWatch log;
  for (int id = 1; id <= 2 * MAX_SERVER_MARKS; ++id)
    add_server_mark(server_mark_of(id, id % 60, 7, "./maps/marks.ovm", "flood"));
  EXPECT_EQ(server_marks->entry_count, MAX_SERVER_MARKS);
  EXPECT_EQ(log.count("Refused a server map mark: 1000 marks are kept at most"), 1u) << "one line, folded";
  EXPECT_EQ(map_mark_count, MAP_MARK_SLOTS) << "the current map's list is full of them";
  EXPECT_FALSE(std::filesystem::exists(server_marks_path())) << "nothing written per message";

  // Marks the table holds still change and go.
  add_server_mark(server_mark_of(1, 40, 41, "./maps/marks.ovm", "moved"));
  EXPECT_EQ(static_cast<server_mark*>(hash_table_find(server_marks, 1)->value)->x, 40);
  remove_server_mark(2);
  EXPECT_EQ(server_marks->entry_count, MAX_SERVER_MARKS - 1);

  save_server_marks_if_changed();
  const std::vector<std::string> lines = orvane_test::split_lines(orvane_test::read_file(server_marks_path()));
  EXPECT_EQ(lines.size(), size_t(MAX_SERVER_MARKS - 1));
  // Saved once: without a change since, nothing is written again.
  remove(server_marks_path().c_str());
  save_server_marks_if_changed();
  EXPECT_FALSE(std::filesystem::exists(server_marks_path()));
}

TEST_F(MapMarks, UnmarkRemovesAServerMarkFromItsFileToo) {
  add_server_mark(server_mark_of(9, 7, 7, "./maps/marks.ovm", "Portal"));
  add_map_mark_at(8, 8, "Mine");
  ASSERT_EQ(map_mark_count, 2);
  const int mark = last_text_line;
  remove_map_mark_by_text("portal", 6, 0);
  EXPECT_EQ(last_text_line, mark) << "told only when asked to";
  EXPECT_EQ(hash_table_find(server_marks, 9), nullptr);
  EXPECT_EQ(orvane_test::read_file(server_marks_path()), "");
  EXPECT_EQ(current_marks(), (std::vector<seen>{{8, 8, "Mine", 0, 255, 0, -1}}));
  remove_map_mark_by_text("Min", 3, 1);
  EXPECT_EQ(map_mark_count, 1) << "the whole text must match";
}

}  // namespace
