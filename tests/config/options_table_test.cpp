/*
 * Checks the options table as a whole: its counts and texts, lookup by name, and the ways a value
 * gets in, through option lines, typed setters, scale steps and choice lists. The fixture
 * registers a fresh table for each OptionsTest, and the tests then compare the plain variables
 * with the records that stand for them. Many also follow the saved flag, which mark_options_loaded
 * raises and a change lowers, so that call has to come before the change being watched. The last
 * test needs no table and calls one handler directly.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "chat/afk.h"
#include "config/option_handlers.h"
#include "config/translations.h"
#include "gfx/fonts.h"
#include "hud/hud.h"
#include "items/manufacture.h"
#include "options_fixture.h"
#include "platform/system_fonts.h"
#include "render/scene.h"
#include "sound/sound.h"
#include "ui/windows.h"

TEST_F(OptionsTest, TableHoldsEveryOptionByKindAndTab) {
  EXPECT_EQ(option_count, 246);
  struct {
    int kind, count;
  } kinds[] = {{OPT_BOOL, 136},         {OPT_FLOAT, 57},         {OPT_INT, 20},          {OPT_MULTI, 12},
               {OPT_STRING, 9},         {OPT_STRING_HIDDEN, 7},  {OPT_BOOL_HIDDEN, 2},   {OPT_MULTI_ROW, 1},
               {OPT_STRING_SECRET, 1},  {OPT_INT_RANGE_FN, 1},   {OPT_FLOAT_RANGE_FN, 0}, {OPT_INT_HIDDEN, 0}};
  // The kind counts add up to 246, and so do the tab counts below. A new option therefore changes
  // three numbers: the total, its kind and its tab.
  for (const auto& k : kinds) EXPECT_EQ(count_options_of_kind(k.kind), k.count) << "kind " << k.kind;
  const int tabs[OPTION_TAB_COUNT] = {21, 55, 24, 49, 16, 13, 15, 25, 18, 10};
  for (int tab = 0; tab < OPTION_TAB_COUNT; ++tab) EXPECT_EQ(count_options_on_tab(tab), tabs[tab]) << "tab " << tab;

  // Reading the options file registers the default server choice on the Server tab.
  orvane_test::write_file(ini_path(), "#show_fps= 1\n");
  // The one line in the file names show_fps, which is already registered, so the extra entry comes
  // from loading itself: tab 4 goes from 16 to 17.
  ASSERT_EQ(load_ini_options(), 1);
  EXPECT_EQ(option_count, 247);
  EXPECT_EQ(count_options_on_tab(4), 17);
}

TEST_F(OptionsTest, EveryOptionHasARealDescription) {
  // The options window shows the description as the tool-tip: a bare copy of the label tells
  // the player nothing.
  for (int i = 0; i < option_count; ++i) {
    const name_desc_string& s = option_table[i]->strings;
    // A label "Shadows" with the description "Shadows." counts as a placeholder.
    const std::string label_with_stop = std::string(s.name) + ".";
    EXPECT_GT(std::strlen(s.desc), 0u) << s.name;
    // Strictly less, because the end byte needs room in the array too.
    EXPECT_LT(std::strlen(s.desc), sizeof(s.desc)) << s.name;
    EXPECT_NE(label_with_stop, s.desc) << "placeholder description for " << s.name;
  }
}

TEST_F(OptionsTest, VariablesHoldDefaultsAndTextBuffersTheirInitialText) {
  EXPECT_EQ(show_fps, 1);
  EXPECT_EQ(wanted_num_recipe_entries, 10);
  EXPECT_FLOAT_EQ(font_category_scale[4], 0.8f);  // note_text_size
  EXPECT_STREQ(language, "en");
  EXPECT_STREQ(ttf_directory, platform_system_font_dir());  // this platform's TrueType folder
  EXPECT_EQ(option("username")->max_len, 16);
  EXPECT_STREQ(option("sit_lock")->strings.name, "Sit Lock");

  option_record* mode = option("video_mode");
  // An ASSERT, since the checks below index up to entry 34 and would read past a shorter list.
  ASSERT_EQ(mode->choice_count, 35u);
  EXPECT_STREQ(mode->choices[0].label, "Userdefined");
  EXPECT_STREQ(mode->choices[1].label, "640x480x16");
  EXPECT_STREQ(mode->choices[4].label, "800x600x32");
  EXPECT_STREQ(mode->choices[34].label, "3840x2160x32");
  // The value is a place in the list, so 4 stands for 800x600x32.
  EXPECT_EQ(option_int_value(mode), 4);
}

TEST_F(OptionsTest, LookupMatchesWholeNamesAndFindsTheFirstOfTwins) {
  int show_fps_index = find_option_index("show_fps", INI_FILE_VAR);
  ASSERT_GE(show_fps_index, 0);
  // The name ends at "=" or at a blank, so the rest of a line may follow it. A mere beginning such
  // as "show" does not match.
  EXPECT_EQ(find_option_index("fps=1", SHORT_NAME_VAR), show_fps_index);
  EXPECT_EQ(find_option_index("show_fps 0", COMMAND_LINE_VAR), show_fps_index);
  EXPECT_EQ(find_option_index("show", COMMAND_LINE_VAR), -1);
  EXPECT_EQ(find_option_index("fps", COMMAND_LINE_VAR), -1);  // short names only with the short lookup
  // Two options share this name; the lookup gives the first one registered, which is on tab 7.
  EXPECT_EQ(option("shadows_on")->tab, 7);
  EXPECT_STREQ(option("shadows_on")->strings.name, "Shadows");
  EXPECT_EQ(option_description("no_such_option", IN_GAME_VAR), nullptr);
  EXPECT_EQ(mark_option_for_save("no_such_option", INI_FILE_VAR), 0);
}

TEST_F(OptionsTest, RefusedValueNeverReachesTheVariable) {
  // The recipe count indexes the recipe table: its handler refuses 500 and the variable keeps
  // the old count, whichever path asks.
  set_int_option_by_name("wanted_num_recipe_entries", 500);
  EXPECT_EQ(wanted_num_recipe_entries, 10);
  EXPECT_EQ(option("wanted_num_recipe_entries")->saved, 0);
  // The 1 says that the line was recognised, not that its value was accepted: the count stays at
  // 10.
  EXPECT_EQ(apply_option_line("wanted_num_recipe_entries= 500", INI_FILE_VAR), 1);
  EXPECT_EQ(wanted_num_recipe_entries, 10);
  set_int_option_by_name("wanted_num_recipe_entries", 40);
  EXPECT_EQ(wanted_num_recipe_entries, 40);
}

TEST_F(OptionsTest, TypedSettersGoThroughHandlersAndMarkForSaving) {
  // Raises the saved flags, so that a later 0 shows that a setter really marked the option.
  mark_options_loaded();
  set_bool_option_by_name("show_fps", 1);  // already so: nothing happens
  EXPECT_EQ(option("show_fps")->saved, 1);
  set_bool_option_by_name("show_fps", 2);  // differs from 1 as a number: flipped twice
  EXPECT_EQ(show_fps, 1);
  EXPECT_EQ(option("show_fps")->saved, 0);
  EXPECT_EQ(toggle_OPT_BOOL_by_name("show_fps"), 1);
  EXPECT_EQ(show_fps, 0);
  // Not a boolean option, so the toggle leaves it alone and returns 0.
  EXPECT_EQ(toggle_OPT_BOOL_by_name("max_food_level"), 0);

  set_multi_option_by_name("trade_log_mode", 4);  // four choices: 4 is one past the end
  EXPECT_EQ(option_int_value(option("trade_log_mode")), 0);
  EXPECT_EQ(option("trade_log_mode")->saved, 1);
  set_multi_option_by_name("trade_log_mode", 3);
  EXPECT_EQ(option_int_value(option("trade_log_mode")), 3);

  set_float_option_by_name("sound_gain", 1.5f);  // out of the gain range: silence, not full
  EXPECT_EQ(sound_gain, 0.0f);
  set_float_option_by_name("min_ec_framerate", 45.0f);
  EXPECT_EQ(option_float_value(option("min_ec_framerate")), 44.0f);
  // Depends on the call before it: 10 is judged against the minimum of 44 just stored, so the
  // result is 44 + 1 = 45.
  set_float_option_by_name("max_ec_framerate", 10.0f);
  EXPECT_EQ(option_float_value(option("max_ec_framerate")), 45.0f);  // not above min (44): min + 1
}

TEST_F(OptionsTest, ScaleStepsStayWithinLimitsAndResetsFallBack) {
  // This is the variable behind trade_win_scale. The step and reset functions get only its address
  // and find the option by it.
  float* trade = &managed_window_scale[0];
  *trade = 2.995f;
  mark_options_loaded();
  // A step is 0.01. Going up would give 3.005, which is refused outright and not cut to the limit,
  // yet the option is still marked for saving. Going down gives 2.985.
  step_scale_option(1, trade);
  EXPECT_FLOAT_EQ(*trade, 2.995f);
  EXPECT_EQ(option("trade_win_scale")->saved, 0);
  step_scale_option(0, trade);
  EXPECT_FLOAT_EQ(*trade, 2.985f);

  reset_scale_option(1, trade);
  EXPECT_FLOAT_EQ(*trade, 1.0f);
  // A local variable belongs to no option, so there is no default to look up and the reset falls
  // back to 1.0.
  float loose = 2.0f;
  reset_scale_option(0, &loose);
  EXPECT_FLOAT_EQ(loose, 1.0f);
  *trade = 2.5f;
  // 2.5 lies above the option's default of 1.0 and is brought down to it.
  limit_scale_to_option_default(trade);
  EXPECT_FLOAT_EQ(*trade, 1.0f);
}

TEST_F(OptionsTest, ChoicesAppendWithoutAWindowAndClearForReuse) {
  append_option_choice("ui_font", "Ubuntu", "Ubuntu-R.ttf", 1);
  append_option_choice("ui_font", "Mono", "UbuntuMono-R.ttf", 1);
  EXPECT_EQ(option("ui_font")->choice_count, 2u);
  select_option_choice("ui_font", 1, 0);
  EXPECT_EQ(font_category_index[0], 1u);
  EXPECT_EQ(font_category_index[7], 1u);  // map marks follow the UI font
  clear_option_choices("ui_font");
  EXPECT_EQ(option("ui_font")->choice_count, 0u);
  // The index outlives the list: it still says 1 with no choices left, so refilling in the same
  // order selects the same font.
  EXPECT_EQ(font_category_index[0], 1u);
}

TEST_F(OptionsTest, DataFolderAlwaysEndsWithASlashWithinItsBuffer) {
  struct {
    std::string text, folder;
  } cases[] = {
      {"data", "data/"},
      {"data/", "data/"},
      {"", "./"},
      {std::string(95, 'd'), std::string(88, 'd') + "/"},  // cut so that "/" and the end fit 90 bytes
  };
  // Shared by all cases, so the empty text has to overwrite the "data/" left by the case before
  // it.
  char buffer[DATA_DIR_SIZE];
  for (const auto& c : cases) {
    change_data_dir(buffer, c.text.c_str(), sizeof(buffer));
    EXPECT_EQ(std::string(buffer), c.folder) << c.text;
  }
}

TEST_F(OptionsTest, StartupEndMarksAllButHiddenFlagsAndNumbersSaved) {
  mark_options_loaded();
  EXPECT_EQ(option("show_fps")->saved, 1);
  EXPECT_EQ(option("def_ui_font")->saved, 1);
  // A hidden flag, left out when the others are marked as saved.
  EXPECT_EQ(option("video_info_sent")->saved, 0);
  EXPECT_EQ(options_startup_finished(), 1);
  // The chat-log rotation marker switches its option on.
  reset_options_for_tests();
  register_all_options();
  const std::string marker = std::string(server_config_dir()) + "rotate_chat_log_enabled";
  // Must exist before mark_options_loaded looks for it. The file is empty, so its presence alone
  // counts.
  orvane_test::write_file(marker, "");
  mark_options_loaded();
  std::remove(marker.c_str());  // the folder is shared by every test of the program
  EXPECT_EQ(option_int_value(option("rotate_chat_log")), 1);
  // Unlike the options above it stays unsaved, as the marker has just changed its value.
  EXPECT_EQ(option("rotate_chat_log")->saved, 0);
}

// Minutes become milliseconds without wrapping.
TEST(OptionHandlers, AHugeAfkTimeNeverWrapsToAShortDelayOrOff) {
  // The border is where minutes * 60000 passes UINT32_MAX, 4294967295. 71582 minutes make
  // 4294920000 and fit, while one minute more does not and is held at the maximum. Zero and
  // negative minutes give 0, which means off.
  struct {
    int minutes;
    uint32_t expected_ms;
  } cases[] = {
      {5, 300000u},
      {71582, 71582u * 60000u},
      {71583, UINT32_MAX},       // 4294980000 ms would wrap to 12704 ms
      {134217728, UINT32_MAX},   // 2^27 minutes: would wrap to exactly 0, which means off
      {INT32_MAX, UINT32_MAX},
      {0, 0u},
      {-3, 0u},
  };
  for (const auto& c : cases) {
    int var = 1;
    // The delay is read from the global auto_away_time, not from var.
    change_auto_afk_time(&var, c.minutes);
    EXPECT_EQ(auto_away_time, c.expected_ms) << c.minutes << " minutes";
  }
  // The global outlives this test, so it is switched off for those that follow.
  auto_away_time = 0;
}
