#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "chat/save_local.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "gfx/fonts.h"
#include "hud/hud.h"
#include "items/trade_log.h"
#include "options_fixture.h"
#include "ui/map_window.h"

using orvane_test::LogWatch;
using orvane_test::read_file;
using orvane_test::write_file;

TEST_F(OptionsTest, OptionLinesOfEveryKindAndShape) {
  struct Case {
    const char* line;
    const char* option;
    int result;
    const char* value;  // as the options file shows it afterwards
  } cases[] = {
      {"show_fps 0", "show_fps", 1, "0"},
      {"show_fps=0", "show_fps", 1, "0"},
      {"show_fps  =  0", "show_fps", 1, "0"},
      {"show_fps= \"0\"", "show_fps", 1, "0"},
      {"show_fps= !", "show_fps", 1, "0"},
      {"show_fps= 7\r\n", "show_fps", 1, "1"},
      {"show_fps=", "show_fps", -1, "1"},
      {"show_fps\t0", "show_fps", 1, "0"},  // a tab ends the name as a blank does
      {"show_fps\r\n", "show_fps", -1, "1"},
      {"show_fps= yes", "show_fps", 1, "1"},  // refused, but taken
      {"no_such_option= 1", "show_fps", -1, "1"},
      {"max_food_level= 50\n", "max_food_level", 1, "50"},
      {"max_food_level= 201", "max_food_level", 1, "45"},
      {"max_food_level= 5", "max_food_level", 1, "45"},
      {"max_food_level= 50abc", "max_food_level", 1, "45"},
      {"max_food_level= 99999999999", "max_food_level", 1, "45"},
      {"minimap_scale= 1.2  ", "minimap_scale", 1, "1.2"},
      {"minimap_scale= 9", "minimap_scale", 1, "0.7"},
      {"minimap_scale= nan", "minimap_scale", 1, "0.7"},
      {"trade_log_mode= 2", "trade_log_mode", 1, "2"},
      {"trade_log_mode= -1", "trade_log_mode", -1, "0"},
      {"npc_mark_template= %s here   ", "npc_mark_template", 1, "\"%s here\""},
      {"npc_mark_template= \"  %s  \"", "npc_mark_template", 1, "\"  %s  \""},
      {"npc_mark_template= \"open\n", "npc_mark_template", 1, "\"open\""},
      {"npc_mark_template= 12345678901234567890123456", "npc_mark_template", 1, "\"%s (npc)\""},
      {"username= \"Hero\"", "username", 1, "\"Hero\""},
      {"water_shader_quality= 3", "water_shader_quality", 1, "3"},  // limits known only with GL
      {"max_zoom_level= 8", "max_zoom_level", 1, "8"},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(apply_option_line(c.line, INI_FILE_VAR), c.result) << c.line;
    EXPECT_EQ(value_text(c.option), c.value) << c.line;
  }
}

TEST_F(OptionsTest, LookupKindDecidesWhatIsSavedAndHiddenKindsStayToBeWritten) {
  ASSERT_EQ(apply_option_line("show_fps 0", INI_FILE_VAR), 1);
  EXPECT_EQ(option("show_fps")->saved, 1);
  EXPECT_EQ(option("show_fps")->initial_value, 0.0f);
  ASSERT_EQ(apply_typed_option_line("show_fps 1"), 1);
  EXPECT_EQ(option("show_fps")->saved, 0);
  ASSERT_EQ(apply_option_line("video_info_sent= 1", INI_FILE_VAR), 1);
  EXPECT_EQ(option("video_info_sent")->saved, 0);
  ASSERT_EQ(apply_option_line("def_ui_font= \"5(x.ttf)\"", INI_FILE_VAR), 1);
  EXPECT_EQ(option("def_ui_font")->saved, 0);
  // A line without a value changes nothing but still counts as set from text.
  EXPECT_EQ(apply_option_line("afk_message", COMMAND_LINE_VAR), -1);
  EXPECT_EQ(option("afk_message")->set_from_text, 1);
}

TEST_F(OptionsTest, CommandLineFormsOverrideTheFile) {
  write_file(ini_path(), "#max_food_level= 50\n#limit_fps= 10\n#show_fps= 1\n");
  ASSERT_EQ(load_ini_options(), 1);
  std::vector<std::string> args = {"orvane", "--max_food_level=60", "-numqbslots", "8",  "-lfps=25",
                                   "-fps",   "-numqsslots",          "--unknown=1", "main", "-fps"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  set_program_arguments(static_cast<int>(argv.size()), argv.data());
  apply_command_line_options();
  EXPECT_EQ(max_food_level, 60);
  EXPECT_EQ(num_quickbar_slots, 8);
  EXPECT_EQ(limit_fps, 25);
  EXPECT_EQ(current_frame_limit, 25);
  EXPECT_EQ(show_fps, 1);              // "-fps" before a dash and "-fps" last carry no value
  EXPECT_EQ(num_quickspell_slots, 6);  // its next argument begins with a dash
  EXPECT_EQ(option("max_food_level")->initial_value, 60.0f);
}

TEST_F(OptionsTest, FileIsReadSkippingCommentsForeignAndOverlongLines) {
  std::string overlong = "#npc_mark_template= \"" + std::string(300, 'x') + "\"\n";
  write_file(ini_path(),
             "# a comment\n"
             "\n"
             "plain foreign text\n"
             "#show_fps = 0\n"
             "#gone_option= 3\n" +
                 overlong +
                 "#max_food_level=\t77\n");
  ASSERT_EQ(load_ini_options(), 1);
  EXPECT_EQ(show_fps, 0);
  EXPECT_EQ(max_food_level, 77);
  EXPECT_STREQ(npc_mark_template, "%s (npc)");
  EXPECT_EQ(options_file_loaded(), 1);
  EXPECT_EQ(options_file_being_read(), 0);

  std::remove(ini_path().c_str());
  EXPECT_EQ(load_ini_options(), 0);  // neither in the configuration folder nor here
}

TEST_F(OptionsTest, RewriteKeepsForeignLinesAndOrderAndChangesOnlyWhatChanged) {
  write_file(ini_path(),
             "header text\n"
             "\n"
             "\n"
             "#show_fps = 1\n"
             "#gone_option= 3\n"
             "#show_fps= 0\n"
             "#password= \"clear-text\"\n"
             "#view_analog_clock =1\n"
             "trailer");
  ASSERT_EQ(load_ini_options(), 1);
  mark_options_loaded();
  ASSERT_EQ(apply_typed_option_line("show_fps 0"), 1);
  ASSERT_EQ(apply_typed_option_line("max_food_level 50"), 1);
  ASSERT_EQ(apply_typed_option_line("shadows_on 1"), 1);
  ASSERT_EQ(apply_typed_option_line("password secret"), 1);
  ASSERT_EQ(rewrite_ini_file(), 1);

  std::string expected =
      "header text\n"
      "\n"
      "#show_fps= 0\n"
      "#gone_option= 3\n"
      "#show_fps= 0\n"  // every line of an option carries its value
      "#password= \"\"\n"
      "#view_analog_clock =1\n"
      "trailer\n"
      "\n#max_food_level= 50\n"  // missing options follow in table order
      "\n#use_json_user_files_v1= 0\n"
      "\n#video_info_sent= 0\n"
      "\n#shadows_on= 1\n";  // registered twice, written once
  EXPECT_EQ(read_file(ini_path()), expected);
  struct stat st;
  ASSERT_EQ(stat(ini_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(stat((std::string(server_config_dir()) + "ov.ini.new").c_str(), &st), 0);

  // Nothing changed since: the hidden flags are written again, the rest stays as it is.
  ASSERT_EQ(rewrite_ini_file(), 1);
  EXPECT_EQ(read_file(ini_path()), expected);
}

TEST_F(OptionsTest, RewriteStartsFromTheShippedFileAndNeverWritesThePassword) {
  write_file("ov.ini", "#language= \"en\"\n#password= \"hunter2\"\n");  // the data folder's default
  ASSERT_EQ(load_ini_options(), 1);
  mark_options_loaded();
  EXPECT_STREQ(password, "hunter2");
  ASSERT_EQ(apply_typed_option_line("username Hero"), 1);
  ASSERT_EQ(rewrite_ini_file(), 1);
  std::string written = read_file(ini_path());
  EXPECT_EQ(written.find("hunter2"), std::string::npos);
  EXPECT_NE(written.find("#language= \"en\"\n#password= \"\"\n"), std::string::npos) << written;
  EXPECT_NE(written.find("#username= \"Hero\"\n"), std::string::npos) << written;
}

TEST_F(OptionsTest, RewriteKeepsAnUnreadableFileAndTheChangesForLater) {
  // A folder in the file's place opens but cannot be read, like a file the system refuses.
  ASSERT_EQ(mkdir(ini_path().c_str(), 0700), 0);
  mark_options_loaded();
  ASSERT_EQ(apply_typed_option_line("max_food_level 50"), 1);
  EXPECT_EQ(rewrite_ini_file(), 0);
  EXPECT_EQ(option("max_food_level")->saved, 0);
  struct stat st;
  ASSERT_EQ(stat(ini_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  rmdir(ini_path().c_str());

  // With the file gone the changes are written from scratch.
  EXPECT_EQ(rewrite_ini_file(), 1);
  EXPECT_NE(read_file(ini_path()).find("#max_food_level= 50\n"), std::string::npos);
  EXPECT_EQ(option("max_food_level")->saved, 1);
}

TEST_F(OptionsTest, SavingLocalDataLeavesTheFileAloneWithSaveIniOff) {
  write_file(ini_path(), "#write_ini_on_exit= 0\n");
  ASSERT_EQ(load_ini_options(), 1);
  mark_options_loaded();
  ASSERT_EQ(apply_typed_option_line("max_food_level 50"), 1);
  save_local_date();
  EXPECT_EQ(read_file(ini_path()), "#write_ini_on_exit= 0\n");
}

TEST_F(OptionsTest, MultiSelectValuesWaitForTheirChoicesAndValueBeatsIndex) {
  ASSERT_EQ(apply_option_line("ui_font= 1(Mono.ttf)", INI_FILE_VAR), 1);
  ASSERT_EQ(apply_option_line("chat_font= 0(Gone.ttf)", INI_FILE_VAR), 1);
  ASSERT_EQ(apply_option_line("trade_log_mode= 4", INI_FILE_VAR), 1);  // waits, though it never fits
  // The fonts are found in another order than when the file was written.
  for (const char* name : {"ui_font", "chat_font"}) {
    append_option_choice(name, "Mono", "Mono.ttf", 0);
    append_option_choice(name, "Sans", "Sans.ttf", 0);
  }
  resolve_pending_multi_selects();
  EXPECT_EQ(font_category_index[0], 0u);  // Mono.ttf is choice 0 now
  EXPECT_EQ(option("ui_font")->initial_value, 0.0f);
  EXPECT_EQ(font_category_index[1], 0u);
  EXPECT_EQ(trade_log_mode, 0);

  // After resolution a value that names no choice is refused at once.
  EXPECT_EQ(apply_option_line("ui_font= 1(Other.ttf)", INI_FILE_VAR), -1);
  EXPECT_EQ(apply_option_line("ui_font= 1 (Sans.ttf)", INI_FILE_VAR), 1);
  EXPECT_EQ(font_category_index[0], 1u);
  EXPECT_EQ(value_text("ui_font"), "1(Sans.ttf)");
}

TEST_F(OptionsTest, JsonSwitchFollowsTheFileOrTheCharactersCounters) {
  ASSERT_EQ(apply_option_line("use_json_user_files_v1= 0", INI_FILE_VAR), 1);
  EXPECT_EQ(json_user_files_in_use(), 0);

  SetUp();
  strcpy_capped(username, "Hero", sizeof(username));
  write_file(std::string(server_config_dir()) + "counters_hero.dat", "old");
  EXPECT_EQ(json_user_files_in_use(), 0);  // binary counters and no JSON ones: stay binary

  SetUp();
  EXPECT_EQ(json_user_files_in_use(), 1);  // no binary counters for this character
  EXPECT_EQ(option("use_json_user_files_v1")->saved, 0);
}

// A "%" line that names an option and carries a value is the player's setting, however
// mistyped: it is never sent to the server as chat, where a password would be public.
TEST_F(OptionsTest, TypedLinesNamingAnOptionAreTakenEvenWhenTheValueIsRefused) {
  LogWatch log;
  const std::string secret = "hunter" + std::string(300, '2');
  const struct {
    std::string line;
    int result;
  } cases[] = {
      {"password " + secret, 1},  // longer than any option line
      {"show_fps yes", 1},
      {"max_food_level 5", 1},
      {"npc_mark_template " + std::string(40, 'x'), 1},
      {"no_such_option 1", -1},
      {"show_fps", -1},
      {"show_fps  = ", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_typed_option_line(c.line.c_str()), c.result) << c.line;
  EXPECT_STREQ(password, "");
  EXPECT_EQ(value_text("show_fps"), "1");
  EXPECT_EQ(value_text("max_food_level"), "45");
  EXPECT_STREQ(npc_mark_template, "%s (npc)");
  EXPECT_FALSE(log.has("hunter")) << log.text();
}

TEST_F(OptionsTest, FileReadingTakesAByteOrderMarkTabsAndLinesOfFullLength) {
  auto padded = [](std::string line, size_t length, const char* end) {
    line.resize(length, ' ');
    return line + end;
  };
  write_file(ini_path(), "\xEF\xBB\xBF#minimap_scale= 1.2\n" + padded("#max_food_level= 77", 255, "\n") +
                             padded("#limit_fps= 25", 254, "\r\n") + padded("#trade_log_mode= 2", 255, "\r\n") +
                             padded("#limit_fps= 40", 256, "\n") + "#show_fps\t0\n");
  ASSERT_EQ(load_ini_options(), 1);
  EXPECT_EQ(value_text("minimap_scale"), "1.2");
  EXPECT_EQ(max_food_level, 77);
  EXPECT_EQ(limit_fps, 25);  // the line of 256 characters setting 40 is one too long
  EXPECT_EQ(trade_log_mode, 2);
  EXPECT_EQ(show_fps, 0);
}

TEST_F(OptionsTest, RewriteKeepsEveryByteOfForeignLinesAndTheByteOrderMark) {
  const std::string foreign("bin\0ary\ttext", 13);
  write_file(ini_path(), "\xEF\xBB\xBF#show_fps= 1\n" + foreign + "\n");
  ASSERT_EQ(load_ini_options(), 1);
  mark_options_loaded();
  ASSERT_EQ(apply_typed_option_line("max_food_level 50"), 1);
  ASSERT_EQ(rewrite_ini_file(), 1);
  const std::string written = read_file(ini_path());
  EXPECT_EQ(written.rfind("\xEF\xBB\xBF#show_fps= 1\n" + foreign + "\n\n#max_food_level= 50\n", 0), 0u) << written;
}

// Loading takes the last line of an option; a rewrite must not leave an earlier line with
// another value in charge at the next start.
TEST_F(OptionsTest, EveryLineOfADuplicatedOptionKeepsTheValueInEffect) {
  auto reload = [] {
    reset_options_for_tests();
    reset_ini_file_for_tests();
    register_all_options();
    ASSERT_EQ(load_ini_options(), 1);
    mark_options_loaded();
  };
  write_file(ini_path(), "#max_food_level= 50\n#show_fps= 0\n#max_food_level= 60\n");
  reload();
  ASSERT_EQ(max_food_level, 60);
  ASSERT_EQ(apply_typed_option_line("show_fps 1"), 1);
  ASSERT_EQ(rewrite_ini_file(), 1);
  reload();
  EXPECT_EQ(max_food_level, 60);

  ASSERT_EQ(apply_typed_option_line("max_food_level 70"), 1);
  ASSERT_EQ(rewrite_ini_file(), 1);
  EXPECT_EQ(read_file(ini_path()).rfind("#max_food_level= 70\n#show_fps= 1\n#max_food_level= 70\n", 0), 0u)
      << read_file(ini_path());
  reload();
  EXPECT_EQ(max_food_level, 70);
}

// The rewrite goes through the one atomic save: its temporary file has a name of its own
// (two clients on one profile, or a stray file from a crash, never share it), and a file
// kept as a symbolic link is replaced through the link.
TEST_F(OptionsTest, RewriteSavesBesideAStrayTemporaryFileAndThroughALink) {
  const std::string folder = server_config_dir();
  ASSERT_EQ(mkdir((folder + "ov.ini.new").c_str(), 0700), 0);
  mark_options_loaded();
  ASSERT_EQ(apply_typed_option_line("max_food_level 50"), 1);
  EXPECT_EQ(rewrite_ini_file(), 1);
  EXPECT_NE(read_file(ini_path()).find("#max_food_level= 50\n"), std::string::npos);
  rmdir((folder + "ov.ini.new").c_str());

  const std::string shared = orvane_test::make_scratch_dir("dotfiles") + "/ov.ini";
  write_file(shared, "#show_fps= 1\n");
  std::remove(ini_path().c_str());
  ASSERT_EQ(symlink(shared.c_str(), ini_path().c_str()), 0);
  ASSERT_EQ(load_ini_options(), 1);
  ASSERT_EQ(apply_typed_option_line("show_fps 0"), 1);
  ASSERT_EQ(rewrite_ini_file(), 1);
  struct stat link_info;
  ASSERT_EQ(lstat(ini_path().c_str(), &link_info), 0);
  EXPECT_TRUE(S_ISLNK(link_info.st_mode));
  EXPECT_EQ(read_file(shared).rfind("#show_fps= 0\n", 0), 0u) << read_file(shared);
  for (const std::string& name : orvane_test::list_dir(folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// A stray NUL byte makes a line look cut off to a reader that searches for its line end; the
// line after it must still be read, and a whole last line without its line end is not "too long".
TEST_F(OptionsTest, ALineWithANulByteDoesNotSwallowTheNextLine) {
  std::string text = "#max_food_level= 5";
  text += '\0';
  text += "junk\n#show_fps= 1\n";
  std::string last = "#max_food_level= 77";
  last += std::string(OPTION_LINE_SIZE - 1 - last.size(), ' ');  // 255 characters, no line end
  orvane_test::write_file(ini_path(), text + last);
  show_fps = 0;
  ASSERT_EQ(load_ini_options(), 1);
  EXPECT_EQ(show_fps, 1);
  EXPECT_EQ(max_food_level, 77);
}
