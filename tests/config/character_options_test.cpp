// The per-character options: the store's document (typed reads, writes in place, erasing,
// what it keeps of a hand-edited file, when it writes and when it refuses), and the options
// taken from it after log-in and put back at each save.
#include "config/character_options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "chat/text_buffer.h"
#include "config/options_fixture.h"
#include "gfx/gl_window.h"
#include "hud/hud.h"
#include "support/test_support.h"
#include "ui/map_window.h"

using orvane_test::LogWatch;
using orvane_test::read_file;
using orvane_test::write_file;

namespace {

// Text the store logs when a save writes or is refused. The tests search for it to tell such a
// save from one that had nothing to do.
const char SAVE_SIGNATURE[] = "int JSON_IO_Character_Options::Character_Options::save()";

class CharacterOptionsStore : public ::testing::Test {
 protected:
  std::string file;
  void SetUp() override {
    // The static's initialiser runs once per process, so logging starts with the first test and is
    // not restarted. The cast to void avoids a warning about an unused variable.
    static bool logging = (start_logging("log"), true);
    (void)logging;
    cleanup_text_buffers();  // lines other tests left
    init_text_buffer();
    // The store is global and loads once per run, so a reset stands for a restart. The path is set
    // again after each reset, before any load.
    character_options_store.reset();
    file = orvane_test::make_scratch_dir("character_options") + "/character_options_hero.json";
    char_options_set_path(file.c_str());
  }
  void TearDown() override {
    character_options_store.reset();
    cleanup_text_buffers();
  }
};

// The document mixes usable options with entries that are none: an object without a value, a bare
// 5, one without a name and one whose name is a number. They must be skipped when reading and
// still survive the save.
TEST_F(CharacterOptionsStore, ReadsTakeTheFirstOfANameAndConvertAsACastWould) {
  write_file(file, R"({"ini_options": [
      {"name": "a", "value": true}, {"name": "b", "value": 2}, {"name": "c", "value": 2.7},
      {"name": "a", "value": false}, {"name": "s", "value": "text"}, {"name": "h", "value": 1e300},
      {"name": "nv"}, 5, {"value": 1}, {"name": 3, "value": 3}],
    "other": {"k": 1}})");
  ASSERT_EQ(char_options_load(), 0);
  // The list holds "a" twice, true and then false; the first one decides.
  EXPECT_EQ(char_options_read_int("a", 9), 1);
  EXPECT_EQ(char_options_read_bool("b", 0), 1);
  // The fraction is cut, not rounded: 2.7 gives 2.
  EXPECT_EQ(char_options_read_int("c", 0), 2);
  EXPECT_FLOAT_EQ(char_options_read_float("b", 0.0f), 2.0f);
  EXPECT_EQ(char_options_read_int("h", 0), INT_MAX) << "a number beyond the range saturates";
  EXPECT_EQ(char_options_read_int("s", 4), 4) << "a text value gives the default";
  // The default passes through the same conversion, so 7 comes back as 1.
  EXPECT_EQ(char_options_read_bool("s", 7), 1);
  EXPECT_EQ(char_options_has("nv"), 0) << "an object without a value is no option";
  EXPECT_EQ(char_options_read_int("nv", 6), 6);
  EXPECT_EQ(char_options_has("A"), 0) << "names match byte for byte";
  EXPECT_EQ(char_options_has(""), 0);

  char_options_erase("a");
  EXPECT_EQ(char_options_has("a"), 0) << "both objects of the name are gone";
  // A write to an existing name changes the object where it stands, so "b" keeps its place in the
  // saved list.
  char_options_write_int("b", 2);  // the value it already had
  // A new name goes to the end. The float is saved as 0.1, not as the longer decimal its double
  // value would give.
  char_options_write_float("new", 0.1f);
  ASSERT_EQ(char_options_save(), 0);
  // The saved text is compact and ends with a newline. Entries the store does not understand, and
  // the "other" member, keep their place and content.
  EXPECT_EQ(read_file(file),
            "{\"ini_options\":[{\"name\":\"b\",\"value\":2},{\"name\":\"c\",\"value\":2.7},"
            "{\"name\":\"s\",\"value\":\"text\"},{\"name\":\"h\",\"value\":1e+300},{\"name\":\"nv\"},5,{\"value\":1},"
            "{\"name\":3,\"value\":3},{\"name\":\"new\",\"value\":0.1}],\"other\":{\"k\":1}}\n");
  // Unlike the client state store, this one reads back a written value in the same run.
  EXPECT_FLOAT_EQ(char_options_read_float("new", 0.0f), 0.1f);
}

TEST_F(CharacterOptionsStore, AFirstLogInMakesTheFileAndUnchangedDataIsNeverWritten) {
  LogWatch log;
  // A missing file gives -1 as a broken one does, but it does not block later saves: the write
  // below creates the file.
  EXPECT_EQ(char_options_load(), -1);
  EXPECT_TRUE(log.has("Failed to open [" + file + "]"));
  EXPECT_EQ(char_options_has("x"), 0);
  EXPECT_EQ(char_options_save(), 0);
  EXPECT_FALSE(log.has(SAVE_SIGNATURE)) << "nothing changed: no log line";
  EXPECT_FALSE(orvane_test::read_file(file).size());

  // Two writes to one name leave a single object with the last value. The test for one log line
  // further down shows that they also cost one save.
  char_options_write_bool("sit_lock", 5);
  char_options_write_bool("sit_lock", 0);
  ASSERT_EQ(char_options_save(), 0);
  EXPECT_EQ(read_file(file), "{\"ini_options\":[{\"name\":\"sit_lock\",\"value\":false}]}\n");
  EXPECT_EQ(log.count(SAVE_SIGNATURE), 1u);
  // With the file gone, a save that wrote again would be noticed.
  std::remove(file.c_str());
  EXPECT_EQ(char_options_save(), 0);
  EXPECT_EQ(log.count(SAVE_SIGNATURE), 1u) << "a save clears the changed flag";
  // The value is the one already stored, yet the write sets the changed flag, so the removed file
  // comes back.
  char_options_write_bool("sit_lock", 0);
  ASSERT_EQ(char_options_save(), 0);
  EXPECT_EQ(read_file(file), "{\"ini_options\":[{\"name\":\"sit_lock\",\"value\":false}]}\n")
      << "writing the same value still rewrites the file";
}

TEST_F(CharacterOptionsStore, AListOfAnotherKindGivesDefaultsUntilTheFirstWriteReplacesIt) {
  // The first document is an object whose "ini_options" has the wrong kind, so just that member is
  // replaced and "keep" stays. A number, an array and null cannot hold members and give way to a
  // new object.
  const char* const documents[] = {R"({"ini_options": {"a": 1}, "keep": true})", "5", "[1, 2]", "null"};
  const char* const expected[] = {
      "{\"ini_options\":[{\"name\":\"a\",\"value\":true}],\"keep\":true}\n",
      "{\"ini_options\":[{\"name\":\"a\",\"value\":true}]}\n",
      "{\"ini_options\":[{\"name\":\"a\",\"value\":true}]}\n",
      "{\"ini_options\":[{\"name\":\"a\",\"value\":true}]}\n",
  };
  for (size_t i = 0; i < sizeof(documents) / sizeof(documents[0]); ++i) {
    SCOPED_TRACE(documents[i]);
    character_options_store.reset();
    char_options_set_path(file.c_str());
    write_file(file, documents[i]);
    ASSERT_EQ(char_options_load(), 0);
    EXPECT_EQ(char_options_has("a"), 0);
    EXPECT_EQ(char_options_read_int("a", 8), 8);
    // Nothing matches, so the changed flag stays clear. The file must keep even its blanks, which
    // a rewrite would have removed.
    char_options_erase("a");
    EXPECT_EQ(char_options_save(), 0);
    EXPECT_EQ(read_file(file), documents[i]) << "an erase that removes nothing changes nothing";
    char_options_write_bool("a", 1);
    ASSERT_EQ(char_options_save(), 0);
    EXPECT_EQ(read_file(file), expected[i]);
  }
}

TEST_F(CharacterOptionsStore, EmptyAndBrokenFiles) {
  write_file(file, "");
  // An empty file is no error: the load gives 0 and does not block saving.
  EXPECT_EQ(char_options_load(), 0);
  // The store is not loaded yet, so a later load reads the file.
  write_file(file, R"({"ini_options": [{"name": "x", "value": 4}]})");
  ASSERT_EQ(char_options_load(), 0);
  EXPECT_EQ(char_options_read_int("x", 0), 4);
  // The load gives 0 again but does not look at the file, so the value stays 4 and edits made
  // during a run are not picked up.
  write_file(file, R"({"ini_options": [{"name": "x", "value": 5}]})");
  ASSERT_EQ(char_options_load(), 0);
  EXPECT_EQ(char_options_read_int("x", 0), 4) << "loaded once per run";

  character_options_store.reset();
  char_options_set_path(file.c_str());
  // The closing ']' and '}' are missing, so the text does not parse.
  const std::string broken = R"({"ini_options": [{"name": "x", "value": 4})";
  write_file(file, broken);
  LogWatch log;
  EXPECT_EQ(char_options_load(), -1);
  EXPECT_EQ(std::string(text_buffer[last_text_line].text + 1),
            "Problem with Character Options: File format error. Character Options will not be saved until this is "
            "corrected.");
  char_options_write_int("x", 9);
  EXPECT_EQ(char_options_read_int("x", 0), 9) << "writes still change the document in memory";
  // Saving is refused twice, which shows that a refusal does not clear the load error. The broken
  // file stays as it was, so the player can still repair it.
  EXPECT_EQ(char_options_save(), -1);
  EXPECT_EQ(char_options_save(), -1);
  EXPECT_EQ(read_file(file), broken);
  EXPECT_EQ(log.count("Not saving, because we had a load error.  Fix the problem first."), 2u);
  EXPECT_TRUE(log.has(std::string(SAVE_SIGNATURE) + ":"));
}

// --- Options taken from the store after log-in and put back at each save ---

class CharacterOptionsTest : public OptionsTest {
 protected:
  std::string file;
  void SetUp() override {
    // The base prepares the options first; the settings below would otherwise be overwritten or
    // come too early.
    OptionsTest::SetUp();
    static bool logging = (start_logging("log"), true);
    (void)logging;
    cleanup_text_buffers();  // lines other tests left
    init_text_buffer();
    // The name is given with a capital, while the files of this character use "hero" in lower
    // case.
    strcpy_capped(username, "Hero", sizeof(username));
    use_json_user_files_v1 = 1;
    // Character options are taken from the store only after log-in; without this mark the loads
    // below would change nothing.
    options_mark_logged_in();
    file = std::string(server_config_dir()) + "character_options_hero.json";
    std::remove(file.c_str());
  }
  void TearDown() override {
    // These globals outlive the test, and a name left here would make later tests look logged in
    // as this character.
    username[0] = '\0';
    use_json_user_files_v1 = 0;
    cleanup_text_buffers();
    OptionsTest::TearDown();
  }
};

TEST_F(CharacterOptionsTest, StoredValuesApplyAfterLogInAndGoBackAtEachSave) {
  write_file(file, R"({"ini_options": [
      {"name": "show_fps", "value": false}, {"name": "max_food_level", "value": 60.9},
      {"name": "minimap_scale", "value": 1.2}, {"name": "video_width", "value": 1000},
      {"name": "video_mode", "value": 0}, {"name": "no_such_option", "value": 3}]})");
  // Set by hand so that the checks after loading can tell whether applying a stored value clears
  // the flag.
  option("show_fps")->saved = 1;
  option("max_food_level")->saved = 1;
  load_character_options_json();
  EXPECT_EQ(show_fps, 0);
  // The stored 60.9 is cut to 60 for an integer option.
  EXPECT_EQ(max_food_level, 60);
  EXPECT_FLOAT_EQ(minimap_scale, 1.2f);
  EXPECT_EQ(video_width, 1000);
  EXPECT_EQ(video_mode, 0) << "the user-defined size is applied";
  EXPECT_EQ(option("show_fps")->per_character, 1);
  EXPECT_EQ(option("show_fps")->saved, 1) << "loading does not mark the options file for rewriting";
  EXPECT_EQ(option("max_food_level")->saved, 1);
  // An option the file does not name stays shared by all characters.
  EXPECT_EQ(option("sit_lock")->per_character, 0);

  set_int_option_by_name("max_food_level", 70);
  // The store follows this flag when saving: show_fps loses it and disappears from the file, while
  // sit_lock gains it and is added at the end. The unknown "no_such_option" belongs to no option
  // and is left alone.
  option("show_fps")->per_character = 0;
  option("sit_lock")->per_character = 1;
  store_character_options_json();
  EXPECT_EQ(read_file(file),
            "{\"ini_options\":[{\"name\":\"max_food_level\",\"value\":70},{\"name\":\"minimap_scale\",\"value\":1.2},"
            "{\"name\":\"video_width\",\"value\":1000},{\"name\":\"video_mode\",\"value\":0},"
            "{\"name\":\"no_such_option\",\"value\":3},{\"name\":\"sit_lock\",\"value\":false}]}\n");

  LogWatch log;
  store_character_options_json();
  EXPECT_FALSE(log.has(SAVE_SIGNATURE)) << "values the store holds already are not written again";

  // The second load neither reads the file nor creates it again.
  std::remove(file.c_str());
  load_character_options_json();
  EXPECT_EQ(read_file(file), "") << "loaded once per run";
}

TEST_F(CharacterOptionsTest, NothingIsKeptPerCharacterWithBinaryFilesOrBeforeLogIn) {
  write_file(file, R"({"ini_options": [{"name": "max_food_level", "value": 60}]})");
  // Binary counters and no JSON ones: this character stays on binary files.
  const std::string counters = std::string(server_config_dir()) + "counters_hero.dat";
  write_file(counters, "old");
  use_json_user_files_v1 = 0;
  load_character_options_json();
  store_character_options_json();
  std::remove(counters.c_str());
  // 45 is the value from before the load, so the 60 in the file was not applied.
  EXPECT_EQ(max_food_level, 45);

  // Calls the base version on purpose: this fixture's own SetUp would mark the player as logged
  // in.
  OptionsTest::SetUp();  // a new run, not logged in
  use_json_user_files_v1 = 1;
  load_character_options_json();
  EXPECT_EQ(max_food_level, 45);
  // Compared with its original blanks, so even a rewrite with the same values would show.
  EXPECT_EQ(read_file(file), R"({"ini_options": [{"name": "max_food_level", "value": 60}]})");
}

}  // namespace
