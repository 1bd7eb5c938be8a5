// The client state in both forms: the JSON store's two documents and conversions, a whole
// "client_state.json" and a whole "ov.cfg" read back into their owners and written again
// unchanged, the record sizes that restore part or nothing, and bad files.
#include "config/client_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/ini_file.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "hud/hud.h"
#include "hud/quickbar.h"
#include "hud/quickspells.h"
#include "hud/stats_bar.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "login/login.h"
#include "render/camera.h"
#include "support/test_support.h"
#include "ui/managed_windows.h"
#include "ui/tabbed_windows.h"
#include "world/bags.h"
#include "world/minimap.h"

using orvane_test::main_log_text;
using orvane_test::read_file;
using orvane_test::write_file;
using nlohmann::json;

namespace {

// The use-default-position flags the managed windows start with.
constexpr int initial_default_pos[MANAGED_WINDOW_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                           1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0};

// The name is joined on directly, so the folder's path has to end with its separator.
std::string config_path(const char* name) { return std::string(server_config_dir()) + name; }

// The restored state lives in globals of many modules, so SetUp gives the ones the tests look at
// their built-in values. Tests then write a file, restore it and check those owners, or store them
// and check the file.
class ClientStateTest : public ::testing::Test {
 protected:
  std::string data;
  void SetUp() override {
    init_localised_strings();
    static bool logging = (start_logging("log"), true);
    (void)logging;
    data = orvane_test::make_scratch_dir("client_state") + "/";
    // The data folder is where a first start looks for a state file, so it points to a scratch
    // folder the tests can fill.
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    // Both forms are removed, so a test begins as a first start unless it writes a file itself.
    std::remove(config_path("client_state.json").c_str());
    std::remove(config_path("ov.cfg").c_str());
    reset_ini_file_for_tests();
    use_json_user_files_v1 = 1;
    // While the quickbar is not relocatable its saved layout is ignored, so the whole-state tests
    // need this on.
    relocate_quickbar = 1;
    relocate_quickspells = 1;
    // The same size as "MW_windows_state" in full_state, so that section can come back unchanged.
    window_width = 800;
    window_height = 600;
    new_run();
    // Puts back the table of flags, because a restored position switches a window's flag off and
    // would carry over into the next test.
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) {
      mwin_set_id(i, -1);
      mwin_set_default_pos(i, initial_default_pos[i]);
    }
    // Missing and unusable values must leave these numbers in place; the tests below expect them
    // back.
    camera_zoom_level = 3.0f;
    camera_view = {-60.0f, 0.0f, 45.0f};
    ground_bag_grid = {10, 5};
    minimap_settings = {48.0f, 0};
    unpack_selected_tabs(0);
  }
  void TearDown() override {
    // Puts the default folder back, so later tests do not read from this scratch folder.
    strcpy_capped(data_dir, "./", sizeof(data_dir));
    relocate_quickbar = 0;
    relocate_quickspells = 0;
    use_json_user_files_v1 = 0;
    reset_ini_file_for_tests();
  }
  // What a restart does to the store.
  static void new_run() { client_state_store.reset(); }
  // Restores, then saves again as a new run would, and gives the file written.
  static std::string restore_then_store(const char* file) {
    // The first reset makes the restore read the file anew. The second drops what was read, so the
    // saved text has to come from the owners and a value lost on its way to them is missed in the
    // comparison.
    new_run();
    restore_client_state();
    new_run();
    store_client_state();
    return read_file(config_path(file));
  }
};

// Every key of the client state with a value that differs from its owner's built-in one.
const char* const full_state = R"({
  "MW_windows_state": {"last_height": 600, "last_width": 800},
  "achievements_window": {"pos_ratio_x": 1.0, "pos_ratio_y": 1.0, "pos_x": 15, "pos_y": 25},
  "astro_window": {"always_show_details": true},
  "bags_window": {"cols": 7, "rows": 3},
  "camera": {"x": -45.5, "y": 2.25, "z": 90.0, "zoom": 2.5},
  "chancols_window": {"pos_ratio_x": 1.0, "pos_ratio_y": 1.0, "pos_x": 310, "pos_y": 5},
  "chat_window": {"pos_ratio_x": 1.0, "pos_ratio_y": 1.0, "pos_x": 3, "pos_y": 4},
  "console_window": {"pos_ratio_x": 1.0, "pos_ratio_y": 1.0, "pos_x": 0, "pos_y": 0},
  "counters_window": {"floating_flags": 4294967295},
  "dialogue_window": {"copy_excludes_newlines": true, "copy_excludes_responses": true},
  "help_window": {"selected_tab": 3},
  "hud_indicators_window": {"background_on": true, "border_on": true, "disabled_flags": 5, "pos_x": 33,
                            "pos_y": 44, "relocated": true},
  "hud_timer": {"keep_state": true},
  "info_window": {"selected_tab": 1},
  "invasion_window": {"char_width": 120, "delay_seconds": 30, "map_confirmation": 0, "num_lines": 12.5,
                      "safe_mode": 0, "scale": 1.5},
  "invent_window": {"allow_equip_swap": true, "auto_get_all": true, "buttons_on_left": true,
                    "disable_text_block": true, "dropall_nofirstrow": true, "dropall_nolastrow": true,
                    "equip_grid_on_left": true, "manual_size": true, "mix_all": true,
                    "mod_click_any_cursor": false, "pos_ratio_x": 1.0, "pos_ratio_y": 1.0, "pos_x": 210,
                    "pos_y": 120, "small_size": true, "stoall_nofirstrow": true, "stoall_nolastrow": true},
  "item_lists_window": {"active_list": 3, "disable_find": true, "on_left": true},
  "login": {"have_language": true, "rules_accepted": true},
  "manu_window": {"disable_keypress": true},
  "map_window": {"pos_ratio_x": 1.0, "pos_ratio_y": 1.0, "pos_x": 0, "pos_y": 0},
  "minimap_window": {"open_on_start": true, "tiles_distance": 96},
  "overhead": {"view_ether": true, "view_ether_bar": true, "view_food": true, "view_food_bar": true,
               "view_health_bar": false, "view_hp": true, "view_names": false},
  "quantities": {"0": 2, "1": 3, "2": 7, "3": 11, "4": 13, "5": 999, "selected": 4},
  "quest_window": {"hide_completed": true, "list_left_of_entries": true, "no_auto_open": true,
                   "pos_ratio_x": 1.0, "pos_ratio_y": 1.0, "pos_x": -5, "pos_y": 70},
  "quickbar_window": {"draggable": false, "pos_ratio_x": 1.0, "pos_ratio_y": 1.0, "pos_x": 400, "pos_y": 8,
                      "vertical": true},
  "quickspells_window": {"movable": true, "pos_ratio_x": 1.0, "pos_ratio_y": 1.0, "pos_x": 12, "pos_y": 13,
                         "vertical": false},
  "spell_window": {"start_mini": true},
  "stats_window": {"selected_tab": 2},
  "storage_window": {"auto_select": true, "autoclose": true, "disable_filter": true, "sort_categories": true,
                     "sort_items": true},
  "user_menus_window": {"background_off": true, "border_on": false, "include_datadir": false, "pos_x": 55,
                        "pos_y": 66, "standard_window_position": 4, "title_on": false, "use_small_font": true,
                        "window_used": true},
  "watched_stats": {"0": 4, "1": 9, "2": 0, "3": 13, "4": 1, "lock_selection": true}
})";

}  // namespace

// The store keeps two documents: the loaded one, which readers use, and the one being built for
// the next save, which writers and erasers change.
TEST_F(ClientStateTest, ReadersSeeTheLoadedFileAndWritersOnlyTheNextOne) {
  write_file(config_path("client_state.json"), R"({"a": {"n": 5, "f": 2.75, "neg": -2.5, "t": true, "big": 1e30,
    "u": 4294967295, "s": "text", "o": {}}, "b": 7, "c": [1]})");
  ASSERT_EQ(client_state_load_file(config_path("client_state.json").c_str()), 0);
  // The last column is -1 where no boolean is stored; the default 7 then comes back as 1. Integers
  // out of range wrap, so 4294967295 reads as int -1, while a float such as 1e30 stops at the
  // type's limit. For "neg", -2.5 is cut to -2, which as unsigned is 4294967294.
  struct row {
    const char* name;
    int as_int;
    unsigned as_uint;
    float as_float;
    int as_bool;
  } rows[] = {
      {"n", 5, 5u, 5.0f, -1},
      {"f", 2, 2u, 2.75f, -1},
      {"neg", -2, 4294967294u, -2.5f, -1},  // cut toward zero, then as a cast
      {"t", 1, 1u, 1.0f, 1},
      {"big", 2147483647, 4294967295u, 1e30f, -1},
      {"u", -1, 4294967295u, 4294967295.0f, -1},
      {"s", -9, 9u, -9.0f, -1},  // a text is missing
      {"o", -9, 9u, -9.0f, -1},
      {"absent", -9, 9u, -9.0f, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(client_state_read_int("a", r.name, -9), r.as_int);
    EXPECT_EQ(client_state_read_uint("a", r.name, 9u), r.as_uint);
    EXPECT_FLOAT_EQ(client_state_read_float("a", r.name, -9.0f), r.as_float);
    EXPECT_EQ(client_state_read_bool("a", r.name, 7), r.as_bool < 0 ? 1 : r.as_bool) << "only booleans, else 7 as 1";
  }
  // "b" holds the number 7, so it has no members to look in and the default is given.
  EXPECT_EQ(client_state_read_int("b", "n", -3), -3) << "a section that is no object";
  EXPECT_EQ(client_state_read_int("A", "n", -3), -3) << "names are case-sensitive";

  client_state_write_int("a", "n", 99);
  client_state_write_bool("new", "flag", 5);
  EXPECT_EQ(client_state_read_int("a", "n", 0), 5) << "a written value is read back only after a restart";
  // The save document holds just what was written: "f", "t" and the other loaded keys are not
  // carried over. The flag written as 5 is stored as true.
  EXPECT_EQ(client_state_store.saved_document(), json::parse(R"({"a": {"n": 99}, "new": {"flag": true}})"));
  // Erasing the last key leaves an empty section behind. Erasing an absent key, or one in an
  // absent section, creates nothing.
  client_state_erase("a", "n");
  client_state_erase("a", "missing");
  client_state_erase("nowhere", "n");
  EXPECT_EQ(client_state_store.saved_document(), json::parse(R"({"a": {}, "new": {"flag": true}})"));

  // This explicit load replaces the earlier document even within a run, so "n" is no longer 5. An
  // array is valid JSON and counts as loaded.
  write_file(config_path("client_state.json"), "[1, 2, 3]");
  ASSERT_EQ(client_state_load_file(config_path("client_state.json").c_str()), 0);
  EXPECT_EQ(client_state_read_int("a", "n", -4), -4) << "a document that is no object holds nothing";
}

TEST_F(ClientStateTest, AWholeJsonStateReachesItsOwnersAndIsWrittenBackTheSame) {
  write_file(config_path("client_state.json"), full_state);
  std::string written = restore_then_store("client_state.json");

  // Compared as parsed documents, because the source text is spread over lines and the saved one
  // is not.
  EXPECT_EQ(json::parse(written), json::parse(full_state));
  ASSERT_FALSE(written.empty());
  // The first newline found is also the last character, so there is exactly one.
  EXPECT_EQ(written.find('\n'), written.size() - 1) << "one line and a final newline";
  EXPECT_EQ(written.find(' '), std::string::npos) << "compact";
  // In byte order capitals come before small letters, so 'M' stands ahead of 'a'.
  EXPECT_LT(written.find("\"MW_windows_state\""), written.find("\"astro_window\"")) << "keys in byte order";

  // Some owners seen directly.
  EXPECT_FLOAT_EQ(camera_zoom_level, 2.5f);
  EXPECT_FLOAT_EQ(camera_view.x, -45.5f);
  EXPECT_EQ(ground_bag_grid.rows, 3);
  EXPECT_FLOAT_EQ(minimap_settings.tiles_distance, 96.0f);
  // A preset keeps its number and its text side by side, and restoring has to set both.
  EXPECT_EQ(quantity_presets.presets[5].value, 999);
  EXPECT_STREQ(quantity_presets.presets[5].text, "999");
  EXPECT_EQ(quantity_presets.selected, 4);
  EXPECT_EQ(quickbar_layout.orientation, QUICKBAR_VERTICAL);
  EXPECT_EQ(mwin_get_pos_x(MW_INVENT), 210);
  // A restored position switches the default place off; MW_TRADE has no position in the file and
  // keeps it.
  EXPECT_EQ(mwin_uses_default_pos(MW_INVENT), 0);
  EXPECT_EQ(mwin_uses_default_pos(MW_TRADE), 1) << "no saved position: the anchor place";
  EXPECT_EQ(remembered_tab(MW_STATS), 2);
  EXPECT_EQ(rules_accepted, 1);
  EXPECT_FLOAT_EQ(*mwin_scale_ptr(MW_INVASION), 1.5f);
}

TEST_F(ClientStateTest, MissingKeysKeepTheBuiltInValues) {
  // Two sections with one key each: the neighbouring keys must keep their values one by one, not
  // section by section.
  write_file(config_path("client_state.json"), R"({"camera": {"x": 10.0}, "bags_window": {"rows": 4}})");
  restore_client_state();
  EXPECT_FLOAT_EQ(camera_view.x, 10.0f);
  EXPECT_FLOAT_EQ(camera_zoom_level, 3.0f) << "a zoom of 0 would leave the projection without a view box";
  EXPECT_FLOAT_EQ(camera_view.y, 0.0f);
  EXPECT_FLOAT_EQ(camera_view.z, 45.0f);
  EXPECT_EQ(ground_bag_grid.rows, 4);
  EXPECT_EQ(ground_bag_grid.cols, 5);
  EXPECT_FLOAT_EQ(minimap_settings.tiles_distance, 48.0f);

  // Zero, a negative number, a text and a number too large for a double: none may reach the
  // camera, so the zoom stays 3.
  for (const char* zoom : {"0", "-2.5", "\"far\"", "1e400"}) {
    SCOPED_TRACE(zoom);
    write_file(config_path("client_state.json"), std::string(R"({"camera": {"zoom": )") + zoom + "}}");
    // Without a reset the restore would not show what this value does, since the store would still
    // hold the document from the round before.
    new_run();
    restore_client_state();
    EXPECT_FLOAT_EQ(camera_zoom_level, 3.0f);
  }
}

TEST_F(ClientStateTest, AWindowAtItsDefaultPlaceSavesNoPosition) {
  // Three cases: both coordinates negative means no saved place; a lone "pos_x" counts as a place,
  // with -1 for the missing y; and values far out are limited, coordinates to 32767 either way and
  // both bad ratios to 1.
  write_file(config_path("client_state.json"),
             R"({"spell_window": {"pos_x": -1, "pos_y": -1}, "help_window": {"pos_x": 10},
                 "trade_window": {"pos_x": 100000, "pos_y": -100000, "pos_ratio_x": 1e30, "pos_ratio_y": -1}})");
  new_run();
  restore_client_state();
  EXPECT_EQ(mwin_uses_default_pos(MW_SPELL), 1) << "two negative values change nothing";
  EXPECT_EQ(mwin_uses_default_pos(MW_HELP), 0);
  EXPECT_EQ(mwin_get_pos_x(MW_HELP), 10);
  EXPECT_EQ(mwin_get_pos_y(MW_HELP), -1);
  EXPECT_EQ(mwin_get_pos_x(MW_TRADE), 32767) << "far beyond any screen is kept within reach of the placing rules";
  EXPECT_EQ(mwin_get_pos_y(MW_TRADE), -32767);
  // Start at 0, so the 1 checked below must have been filled in by the call.
  float rx = 0, ry = 0;
  mwin_get_ratios(MW_TRADE, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 1.0f);
  EXPECT_FLOAT_EQ(ry, 1.0f);

  new_run();
  store_client_state();
  json saved = json::parse(read_file(config_path("client_state.json")));
  // Still at its default place, so no position is written, and the next start places the window by
  // its anchor again.
  EXPECT_FALSE(saved["spell_window"].contains("pos_x"));
  // The -1 taken for the missing coordinate is saved like any other, so the window counts as
  // placed next time too.
  EXPECT_EQ(saved["help_window"]["pos_y"], -1);
  EXPECT_EQ(saved["help_window"]["selected_tab"], 0);
}

TEST_F(ClientStateTest, AFileThatDoesNotParseIsNeverOverwrittenAndTheBinaryRecordIsReadInstead) {
  // All fields are zero except those the test looks at, so the zoom and the columns can have come
  // only from this record.
  client_state_record r = {};
  r.version = CLIENT_STATE_RECORD_VERSION;
  r.camera_zoom = 1.75f;
  // The upper 16 bits hold the columns, here 9, and the lower 16 the x position.
  r.bags_x_and_cols = 0x0009'0000;
  uint8_t bytes[CLIENT_STATE_RECORD_SIZE];
  client_state_record_encode(r, bytes);
  // The string is built with its size because the record contains zero bytes, which would end a C
  // string early.
  write_file(config_path("ov.cfg"), std::string(reinterpret_cast<char*>(bytes), sizeof(bytes)));
  // Both closing braces are missing. The readable zoom of 2.0 must not be used: the check expects
  // 1.75 from the record.
  const std::string broken = R"({"camera": {"zoom": 2.0)";
  write_file(config_path("client_state.json"), broken);

  restore_client_state();
  EXPECT_FLOAT_EQ(camera_zoom_level, 1.75f) << "the binary record was the fallback";
  EXPECT_EQ(ground_bag_grid.cols, 9);
  // After the load error the save leaves the JSON file alone, although the state in memory is
  // usable.
  store_client_state();
  EXPECT_EQ(read_file(config_path("client_state.json")), broken);
  std::string log = main_log_text();
  EXPECT_NE(log.find("Not saving, because we had a load error.  Fix the problem first."), std::string::npos);
  EXPECT_NE(log.find("Error: Can't open file \"" + config_path("client_state.json") + "\""), std::string::npos);
}

TEST_F(ClientStateTest, AnEmptyFileCountsAsLoadedAndAFirstStartTakesTheDataFoldersState) {
  write_file(data + "client_state.json", R"({"bags_window": {"rows": 8}})");
  restore_client_state();
  EXPECT_EQ(ground_bag_grid.rows, 8) << "neither file in the profile's folder: the data folder's";

  // An empty file still exists, which is enough to keep the data folder's file out. The rows stay
  // at 8 from the step before instead of becoming 2.
  write_file(config_path("client_state.json"), "");
  write_file(data + "client_state.json", R"({"bags_window": {"rows": 2}})");
  new_run();
  ASSERT_EQ(client_state_load_file(config_path("client_state.json").c_str()), 0);
  restore_client_state();
  EXPECT_EQ(ground_bag_grid.rows, 8) << "the profile's empty file wins and holds nothing";

  std::remove(config_path("client_state.json").c_str());
  // One byte is no usable record, so nothing is restored from it; its mere presence decides that
  // this is no first start.
  write_file(config_path("ov.cfg"), "x");
  new_run();
  restore_client_state();
  EXPECT_EQ(ground_bag_grid.rows, 8) << "an ov.cfg in the profile's folder keeps the data folder's file out";
}

// --- Binary record ---

namespace {
// Gives the fields values that mostly differ from each other, so two fields swapped in reading or
// writing show up in the checks.
client_state_record full_record() {
  client_state_record r = {};
  r.version = 7;
  int n = 0;
  // Runs through the positions with n from 0: invent gets 10, 20, manu 17, 25, and chat, with n =
  // 17, gets 129, 105. The increment stands in the second assignment, so x and y of one window use
  // the same n.
  for (record_window_position* p : {&r.invent, &r.manu, &r.trade, &r.opts, &r.stats, &r.spell, &r.dialogue, &r.help,
                                    &r.quickbar, &r.storage, &r.buddy, &r.quest, &r.minimap, &r.astro, &r.info,
                                    &r.emotewin, &r.range, &r.chat}) {
    p->x = 10 + 7 * n;
    p->y = 20 + 5 * n++;
  }
  r.bags_x_and_cols = 0xFFFD'0123;  // columns -3, x 291
  // Rows in the upper half, 4, and the y position in the lower half, 0x45 or 69.
  r.bags_y_and_rows = 0x0004'0045;
  r.quickbar_flags = 0x0001;  // vertical, not draggable
  r.indicators_flags = 0x0500'00A5;
  r.rules_accepted = 1;
  // Gives 2, 5, 8, 11, 14 and 17. None is 0, since a stored 0 would leave the old preset in place.
  for (int i = 0; i < 6; ++i) r.quantities[i] = 3 * i + 2;
  r.selected_quantity = 5;
  r.overhead_flags = 0x1A;
  r.item_list = 6;
  r.indicators_position = 0x0030'0040;
  r.minimap_distance = 120;
  r.selected_tabs = 0x213;
  r.camera_x = -30.5f;
  r.camera_y = 1.25f;
  r.camera_z = 180.0f;
  r.camera_zoom = 2.0f;
  r.have_language = 1;
  // Sets the lowest 27 bits except bit 18. The round trip then finds mod_click_any_cursor off and
  // buttons_on_left on, so one misplaced bit would be noticed.
  r.switches = 0x07FF'FFFF & ~(1u << 18);
  // Three single flags and the number 3 in bits 6 and 7, together 0xE9.
  r.user_menus_flags = 0x1 | 0x8 | 0x20 | (3u << 6);
  r.user_menus = {77, 88};
  r.spell_start_mini = 1;
  const int32_t watched[5] = {5, 1, 13, 0, 2};
  for (int i = 0; i < 5; ++i) r.watched_stats[i] = watched[i];
  r.counters_floating = 0xF0F0;
  r.quest_log_bits = 5;
  r.quickspells_position = 0x0011'0022;
  r.quickspells_flags = 2;  // horizontal, movable
  return r;
}

// Encodes the whole record and returns its first size bytes, which gives the shorter files. The
// size must not be larger than the buffer.
std::string bytes_of(const client_state_record& r, size_t size = CLIENT_STATE_RECORD_SIZE) {
  uint8_t bytes[CLIENT_STATE_RECORD_SIZE];
  client_state_record_encode(r, bytes);
  return std::string(reinterpret_cast<char*>(bytes), size);
}
}  // namespace

TEST_F(ClientStateTest, AWholeRecordReachesItsOwnersAndIsWrittenBackTheSame) {
  // Selects the binary form: restoring and storing then use "ov.cfg" in place of the JSON file.
  use_json_user_files_v1 = 0;
  reset_ini_file_for_tests();
  std::string file = bytes_of(full_record());
  write_file(config_path("ov.cfg"), file);
  std::string written = restore_then_store("ov.cfg");
  EXPECT_EQ(written.size(), CLIENT_STATE_RECORD_SIZE);
  // Compared inside EXPECT_TRUE so that a failure prints the message and not hundreds of raw
  // bytes.
  EXPECT_TRUE(written == file) << "the record written back differs";
  // The upper half 0xFFFD is read as a signed 16-bit number, hence -3 and not 65533.
  EXPECT_EQ(ground_bag_grid.cols, -3);
  EXPECT_EQ(mwin_get_pos_x(MW_BAGS), 0x123);
  // The record has no mark for a default place, unlike the JSON form, where a window without a
  // position keeps it.
  EXPECT_EQ(mwin_uses_default_pos(MW_TRADE), 0) << "every window counts as placed";
  EXPECT_EQ(inventory_window_switches.mod_click_any_cursor, 0);
  EXPECT_EQ(inventory_window_switches.buttons_on_left, 1);
  EXPECT_FLOAT_EQ(camera_view.z, 180.0f);
  EXPECT_EQ(quickspells_movable(), 1);
  EXPECT_EQ(mwin_get_pos_x(MW_CHAT), full_record().chat.x);
}

TEST_F(ClientStateTest, ShortRecordsRestoreLessAndOtherSizesNothing) {
  use_json_user_files_v1 = 0;
  reset_ini_file_for_tests();
  // A baseline that differs from full_record in what is checked: 10 rows against 4, chat at 500
  // against 129, and quickspells fixed against movable.
  client_state_record before = {};
  before.version = 7;
  before.chat = {500, 400};
  before.quickspells_flags = 0;
  before.camera_zoom = 3.0f;
  before.bags_x_and_cols = 0x0005'0000;
  before.bags_y_and_rows = 0x000A'0000;
  before.quantities[0] = 1;
  write_file(config_path("ov.cfg"), bytes_of(before));
  restore_client_state();  // a known starting point: chat at 500, 400; the bar vertical, fixed
  client_state_record r = full_record();
  // 292 bytes is the whole record, 284 ends before the chat position and 276 also before the
  // quickspells fields. A size in between, such as 280, restores nothing although it is longer
  // than the accepted 276.
  struct row {
    size_t size;
    bool restores, chat, quickspells;
  } rows[] = {{292, true, true, true}, {284, true, false, true}, {276, true, false, false},
              {280, false, false, false}, {0, false, false, false}, {1, false, false, false}};
  for (const row& w : rows) {
    SCOPED_TRACE(w.size);
    // The baseline is restored in each round; otherwise values from a longer record would remain
    // and hide that a shorter one restored nothing.
    write_file(config_path("ov.cfg"), bytes_of(before));
    restore_client_state();
    write_file(config_path("ov.cfg"), bytes_of(r, w.size));
    restore_client_state();
    EXPECT_EQ(ground_bag_grid.rows, w.restores ? 4 : 10);
    EXPECT_EQ(mwin_get_pos_x(MW_CHAT), w.chat ? r.chat.x : 500);
    EXPECT_EQ(quickspells_movable(), w.quickspells ? 1 : 0);
  }
  EXPECT_NE(main_log_text().find("read_bin_cfg() failed to read ov.cfg"), std::string::npos);

  // The size is right and just the version differs. The last round left the baseline in place, so
  // 10 rows means the record was ignored.
  r.version = 6;
  write_file(config_path("ov.cfg"), bytes_of(r));
  restore_client_state();
  EXPECT_EQ(ground_bag_grid.rows, 10) << "another version restores nothing";
}

TEST_F(ClientStateTest, RecordValuesThatKeepOrRepairTheOwnersState) {
  use_json_user_files_v1 = 0;
  reset_ini_file_for_tests();
  // Gives the preset a value of its own, so keeping it can be told from resetting it.
  set_quantity_preset(2, 40);
  client_state_record r = full_record();
  r.quantities[2] = 0;
  // There are six presets, numbered 0 to 5, so 7 is out of range and the selection falls back to
  // 0.
  r.selected_quantity = 7;
  r.camera_zoom = 0.0f;
  // A first slot of 0 is replaced by 13, while in the second slot the out-of-range 20 becomes 0;
  // slots after the first may be empty.
  r.watched_stats[0] = 0;
  r.watched_stats[1] = 20;
  r.quickbar_flags = 0x0205;  // orientation 5 counts as vertical; draggable 2 as not
  // Position, orientation and the draggable flag must all stay as set here until relocation is
  // switched on.
  relocate_quickbar = 0;
  mwin_set_pos(MW_QUICKBAR, 1, 2);
  quickbar_layout = {QUICKBAR_HORIZONTAL, 1};
  write_file(config_path("ov.cfg"), bytes_of(r));
  restore_client_state();
  EXPECT_EQ(quantity_presets.presets[2].value, 40) << "0 keeps the preset";
  EXPECT_EQ(quantity_presets.selected, 0);
  EXPECT_FLOAT_EQ(camera_zoom_level, 3.0f);
  int watched[5];
  get_watched_stats(watched);
  EXPECT_EQ(watched[0], 13);
  EXPECT_EQ(watched[1], 0);
  EXPECT_EQ(quickbar_layout.orientation, QUICKBAR_HORIZONTAL) << "ignored while the quickbar is not relocatable";
  EXPECT_EQ(mwin_get_pos_x(MW_QUICKBAR), 1);

  // The same file is restored again with only this setting changed, so the new layout comes from
  // the record and the setting alone had held it back.
  relocate_quickbar = 1;
  restore_client_state();
  EXPECT_EQ(quickbar_layout.orientation, QUICKBAR_VERTICAL);
  EXPECT_EQ(quickbar_layout.draggable, 0);
  EXPECT_EQ(mwin_get_pos_x(MW_QUICKBAR), r.quickbar.x);
}

TEST(ClientStateRecord, DecodingTakesTheFieldsInFileOrderAndAnySizeSafely) {
  client_state_record r = full_record();
  std::string bytes = bytes_of(r);
  // Fixed offsets pin the layout, which a round trip cannot do: encoder and decoder could share
  // the same mistake and still agree.
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 7);
  EXPECT_EQ(static_cast<uint8_t>(bytes[136]), 5) << "the selected preset at 136";
  EXPECT_EQ(static_cast<uint8_t>(bytes[284]), static_cast<uint8_t>(r.chat.x));
  float zoom;
  // Copied byte by byte, because the position inside a string need not be aligned for a float.
  memcpy(&zoom, bytes.data() + 188, 4);
  EXPECT_FLOAT_EQ(zoom, 2.0f);
  client_state_record back;
  EXPECT_EQ(client_state_record_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &back),
            RECORD_WHOLE);
  // The decoded record is encoded again and compared as bytes, which covers all stored fields
  // without naming them.
  EXPECT_EQ(bytes_of(back), bytes);
  // The buffer is still the full one, but the decoder has to go by the size it is given and leave
  // the rest unread.
  EXPECT_EQ(client_state_record_decode(reinterpret_cast<const uint8_t*>(bytes.data()), 276, &back),
            RECORD_WITHOUT_QUICKSPELLS);
  // The decode before this one had put 2 here, so 0 shows that fields without bytes are cleared
  // and do not keep old values.
  EXPECT_EQ(back.quickspells_flags, 0u) << "beyond the bytes read";
  // A null pointer is answered with RECORD_UNUSABLE even though the size is a valid one, so the
  // size alone is not enough.
  EXPECT_EQ(client_state_record_decode(nullptr, 292, &back), RECORD_UNUSABLE);
}
