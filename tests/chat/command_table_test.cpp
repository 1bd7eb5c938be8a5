// The console command table, completion of the input line, the history of typed lines and
// the input field's keys, driven through the input field as the root windows drive it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/input_line.h"
#include "core/key_bindings.h"
#include "chat_fixture.h"
#include "ui/text_box.h"
#include "ui/widgets.h"
#include "windows/invasion.h"

using namespace chat_test;

namespace {

// Each test starts with one 800x600 root window registered as the console and the input field
// placed inside it. The field, the command table and the input line are state outside the fixture,
// so the tests set up whatever they depend on.
class CommandTableTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    // The field is created by window id, so the window has to exist first. The 700x20 asked for
    // below is not what the field ends up with: its size is worked out from the window.
    console = win_create("Console", -1, 0, 0, 0, 800, 600, WF_ROOT_WINDOW | WF_OPEN_AT_CREATE);
    mwin_set_id(MW_CONSOLE, console);
    create_input_field(console, 40, 0, 0, 700, 20, 7);
    // A fatal failure in SetUp keeps the test body from running, so no test types into a field
    // that is not there.
    ASSERT_TRUE(input_field_exists());
  }

  // Characters go in with key code 0, one call for each byte. The unsigned loop variable keeps
  // bytes from 128 up from turning negative.
  void type_keys(const std::string& text) {
    for (unsigned char c : text) input_field_keypress(0, c, 0);
  }
  void press(uint32_t key, uint32_t modifiers = 0) { input_field_keypress(key, 0, modifiers); }
  void set_input(const std::string& text, int cursor) {
    // Setting the text puts the cursor at its end, so the cursor has to be placed afterwards.
    set_input_line_text(text.c_str());
    set_input_cursor(cursor);
  }
  // Completion as the completion key runs it, and the input line it leaves.
  std::string complete() {
    // Calls in a row continue the same cycle of matches; end_completion makes the next call search
    // afresh.
    tab_complete();
    return input();
  }
  // The names are copied in table order, so the result shows the sorting and stays valid when the
  // table is registered again.
  std::vector<std::string> table_names() {
    std::vector<std::string> names;
    for (int i = 0; i < console_command_count(); ++i) names.emplace_back(console_command_at(i)->name);
    return names;
  }

  int console = -1;
};

}  // namespace

TEST_F(CommandTableTest, TheWordsFileAndTheBuiltInWordsMakeOneSortedTable) {
  // 300 bytes split into pieces of 254 and 46. The first is cut to a name of 63 characters, the
  // second is short enough to stay whole, so one line gives two names.
  const std::string long_word(300, 'w');
  orvane_test::write_file(data + "commands.lst", "# the server's words\ngm\nbc\r\n\n\r\n#only a comment\nZeta\nCache\n" +
                                                     long_word + "\nlast");
  register_console_commands("commands.lst");
  std::vector<std::string> names = table_names();
  // The comparison is exact, which lets the checks below tell "Cache" from "cache".
  auto has = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  EXPECT_TRUE(has("gm"));
  EXPECT_TRUE(has("bc")) << "a carriage return before the line feed goes";
  EXPECT_TRUE(has("Zeta"));
  EXPECT_TRUE(has("last")) << "the last line needs no line feed";
  EXPECT_TRUE(has(std::string(63, 'w'))) << "a long line is read in pieces of 254 bytes, names cut to 63";
  EXPECT_TRUE(has(std::string(46, 'w')));
  EXPECT_TRUE(has("calc"));
  EXPECT_TRUE(has("log conn data"));
  EXPECT_TRUE(has("quantity")) << "the localised word, lower-cased";
  EXPECT_TRUE(has("Cache")) << "the file's spelling stays";
  EXPECT_FALSE(has("cache")) << "names are unique in any case";
  EXPECT_FALSE(has("")) << "empty and comment lines add nothing";
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "byte order, capitals first";

  // A missing file is reported and the built-in words are there all the same.
  orvane_test::LogWatch log;
  // Registering again replaces the table instead of adding to it, so "gm" from the first file is
  // gone afterwards.
  register_console_commands("no_such_commands.lst");
  EXPECT_TRUE(log.has("Error: Can't open file \"no_such_commands.lst\": No such file or directory"));
  names = table_names();
  EXPECT_TRUE(has("calc"));
  EXPECT_FALSE(has("gm"));
}

TEST_F(CommandTableTest, CompletionCyclesThroughEveryMatchAndWrapsAround) {
  // The file does not exist, which leaves just the built-in words and makes the matches for "ca"
  // predictable: cache, calc, cast_spell.
  register_console_commands("no_commands_file.lst");
  // The completion key as the player presses it.
  const key_binding key = get_key_value("#K_TABCOMPLETE");
  // The key comes from the bindings instead of being fixed here. Without a key code the presses
  // below would prove nothing.
  ASSERT_NE(key.key_code, 0u);
  auto press_complete = [&] {
    // The result 1 tells that the field has used the key.
    EXPECT_EQ(input_field_keypress(key.key_code, 0, key.modifiers), 1);
    return input();
  };
  set_input("#ca", 3);
  EXPECT_EQ(press_complete(), "#cache");
  EXPECT_EQ(get_input_cursor(), 6);
  EXPECT_EQ(press_complete(), "#calc");
  EXPECT_EQ(press_complete(), "#cast_spell");
  EXPECT_EQ(press_complete(), "#cache") << "after the last match the first comes again";

  // Any other key starts afresh from what is typed then.
  press(SDLK_BACKSPACE);
  EXPECT_EQ(input(), "#cach");
  // The completed line takes the spelling of the table, so the typed capitals are replaced.
  set_input("#CA", 3);
  EXPECT_EQ(complete(), "#cache") << "prefixes compare in any case";

  // A prefix that matches nothing leaves the line alone.
  end_completion();
  set_input("#qqq", 4);
  EXPECT_EQ(complete(), "#qqq");

  // Invasion commands are offered only while enabled.
  invasion_commands_enabled = 0;
  end_completion();
  set_input("#iw", 3);
  EXPECT_EQ(complete(), "#iw");
  invasion_commands_enabled = 1;
  end_completion();
  // The line still reads "#iw", because the failed completion left it alone. Ending that
  // completion lets the new search see the changed switch.
  EXPECT_EQ(complete(), "#iwin");
  // The switch is global and would otherwise stay on for later tests.
  invasion_commands_enabled = 0;
}

TEST_F(CommandTableTest, NamesAndChannelsCompleteByWhereTheCursorStands) {
  add_completion_name("Bobby");
  add_completion_name("BOBBY");  // listed already in another case
  add_completion_name("Bodo");
  add_completion_name("a_name_much_longer_than_thirty_one_characters");

  // The slash is not part of the prefix: "bo" is looked up among the names and the slash stays in
  // front of the result.
  set_input("/bo", 3);
  EXPECT_EQ(complete(), "/Bobby");
  EXPECT_EQ(complete(), "/Bodo");
  EXPECT_EQ(complete(), "/Bobby") << "Bobby is listed once";

  end_completion();
  // The cursor stands at the end, so the word is "bo" after the blank at index 4, and "tell " is
  // kept.
  set_input("tell bo", 7);
  EXPECT_EQ(complete(), "tell Bobby") << "the word before the cursor";

  end_completion();
  set_input("a_name", 6);
  EXPECT_EQ(complete(), "a_name_much_longer_than_thirty_") << "names keep 31 characters";

  end_completion();
  set_input("@@ma", 4);
  EXPECT_EQ(complete(), "@@Market") << "channel names after the first two characters";

  end_completion();
  set_input("", 0);
  // The kind is reported through the pointer even when there is no completion to return.
  int kind = -1;
  EXPECT_EQ(find_completion("", 0, &kind), nullptr);
  EXPECT_EQ(kind, COMPLETE_NOTHING);
}

TEST_F(CommandTableTest, HistoryBrowsesUpAndDownAndGivesBackTheEditedLine) {
  type_keys("first line");
  press(SDLK_RETURN);
  EXPECT_EQ(input(), "") << "Enter empties the input";
  type_keys("second line");
  press(SDLK_RETURN);
  press(SDLK_RETURN);  // on an empty input: nothing is stored

  // Typing, deleting and typing again makes the draft differ from anything sent, so its return
  // below shows that browsing put the edited line aside.
  type_keys("draft");
  press(SDLK_BACKSPACE);
  type_keys("t!");
  ASSERT_EQ(input(), "draft!");

  // A null result leaves the input as it is, so at the oldest line it makes no difference whether
  // history_older gives null or the same line again.
  auto up = [&] {
    const char* line = history_older();
    if (line) set_input_line_text(line);
  };
  // Returns whether there was a newer line to show; null means that browsing has ended.
  auto down = [&] {
    const char* line = history_newer();
    if (line) set_input_line_text(line);
    return line != nullptr;
  };
  up();
  EXPECT_EQ(input(), "second line");
  EXPECT_EQ(get_input_cursor(), 11) << "the cursor stands at the end of the line";
  up();
  EXPECT_EQ(input(), "first line");
  up();
  EXPECT_EQ(input(), "first line") << "at the oldest it stays";
  EXPECT_TRUE(down());
  EXPECT_EQ(input(), "second line");
  EXPECT_TRUE(down());
  EXPECT_EQ(input(), "draft!") << "past the newest the line as it was comes back";
  EXPECT_FALSE(down()) << "no longer browsing";

  // A line taken from the history, edited and sent, is stored as sent; Escape throws a line
  // away without storing it.
  up();
  // The cursor stands at the end of the recalled line, so the typed text is appended to it.
  type_keys(" again");
  press(SDLK_RETURN);
  type_keys("thrown away");
  press(SDLK_ESCAPE);
  EXPECT_EQ(input(), "");
  up();
  EXPECT_EQ(input(), "second line again");
  // One step further back is the line that was recalled for editing: its own entry is unchanged,
  // and the line dropped with Escape does not appear.
  up();
  EXPECT_EQ(input(), "second line");
}

TEST_F(CommandTableTest, TheFieldEditsTheInputLineByKey) {
  type_keys("ab`c");
  EXPECT_EQ(input(), "abc") << "the backtick is never typed";
  // Two steps left take the cursor from 3 to 1, so X lands between a and b and the cursor moves on
  // to 2. Delete then removes the b after it.
  press(SDLK_LEFT);
  press(SDLK_LEFT);
  type_keys("X");
  EXPECT_EQ(input(), "aXbc");
  EXPECT_EQ(get_input_cursor(), 2);
  press(SDLK_DELETE);
  EXPECT_EQ(input(), "aXc");
  // Deleting at the start turns "aXc" into "Xc", and Backspace at the end leaves "X".
  press(SDLK_HOME);
  press(SDLK_DELETE);
  press(SDLK_END);
  press(SDLK_BACKSPACE);
  EXPECT_EQ(input(), "X");
  EXPECT_EQ(input_field_keypress(0, 'y', KMOD_LCTRL), 0) << "a character with control is not typed";
  press(SDLK_BACKSPACE);
  EXPECT_EQ(input(), "");

  // The line holds 160 bytes, the soft breaks of its wrapping included, and refuses more.
  type_keys(std::string(170, 'z'));
  std::string typed = input();
  EXPECT_EQ(typed.size(), 160u);
  // With the soft breaks taken out only the typed letters may remain. More than 150 of them means
  // that fewer than 10 of the 160 bytes went to breaks.
  typed.erase(std::remove(typed.begin(), typed.end(), '\r'), typed.end());
  EXPECT_EQ(typed, std::string(typed.size(), 'z'));
  EXPECT_GT(typed.size(), 150u);
  press(SDLK_ESCAPE);

  // Typing the private-message character twice fills in the last partner.
  strcpy_capped(last_pm_partner, "Alice", sizeof(last_pm_partner));
  // The second slash is replaced by the partner's name and a blank, so "hi" follows as the
  // message.
  type_keys("//hi");
  EXPECT_EQ(input(), "/Alice hi");
  press(SDLK_ESCAPE);
  last_pm_partner[0] = '\0';
  type_keys("//");
  EXPECT_EQ(input(), "//") << "without a partner the second slash is typed";
}

TEST_F(CommandTableTest, TheFieldTakesItsFlagsAndSizeFromItsWindow) {
  ui_widget* w = nullptr;
  // Looks through the console first and then the game window, and returns the first widget that
  // has text box data. It has to be asked again after a move, as the field then belongs to another
  // window.
  auto field_widget = [&]() -> ui_widget* {
    for (int id : {console, game_root_window_id})
      if (ui_window* win = win_get(id))
        for (ui_widget* x = win->widgets; x; x = x->next)
          if (wgt_textbox_data(id, x->id)) return x;
    return nullptr;
  };
  w = field_widget();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->flags, 7u) << "in the console";
  // The width follows the window, 800 less 1, and not the 700 given at creation.
  EXPECT_EQ(w->width, 800 - 1);
  const int one_line = w->height;
  EXPECT_EQ(one_line, font_height_of_lines(1, FONT_CATEGORY_CHAT, 1.0f) + 8);
  EXPECT_EQ(w->y, 600 - one_line) << "at the bottom of the window";

  game_root_window_id = win_create("Game", -1, 0, 0, 0, 800, 600, WF_ROOT_WINDOW | WF_OPEN_AT_CREATE);
  move_input_field_to_window(game_root_window_id);
  w = field_widget();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->window_id, game_root_window_id);
  // 390 is 256 + 128 + 4 + 2. Of the two bits in the mask 0xC0 used below, 128 is set here, and
  // typing clears it.
  EXPECT_EQ(w->flags, 390u) << "hidden in the game window while empty";
  type_keys("x");
  EXPECT_EQ(w->flags & 0xC0u, 0u) << "typing shows it";
  type_keys(std::string(120, 'y'));
  EXPECT_GT(w->height, one_line) << "a wrapped input makes the field taller";

  // 390 has bit 1 clear, so finding it set after the new layout shows that the flags are worked
  // out again along with the position.
  console_input_at_top = 1;
  relayout_input_field();
  EXPECT_EQ(w->flags & 1u, 1u);
  EXPECT_EQ(w->y, 1) << "below the (missing) tab bar";
  // The field takes up height at one edge only, so the other edge reports 0.
  EXPECT_EQ(input_height_at_top(), w->height);
  EXPECT_EQ(input_height_at_bottom(), 0);
  console_input_at_top = 0;
}

TEST(CommandHelpers, ArgumentsAndWordStarts) {
  // Leading blanks are skipped if there are any; otherwise the first word and the blanks after it
  // are. Blanks inside the argument stay, and a lone word gives the empty string.
  struct Case {
    const char* text;
    const char* argument;
  } cases[] = {{" 2+3", "2+3"}, {"  spaced  out", "spaced  out"}, {"", ""}, {"word", ""}, {"word  next", "next"}};
  for (const Case& c : cases) {
    // skip_to_argument takes a writable buffer, hence the copy. It must outlive the comparison,
    // since the result is compared in place.
    std::string text = c.text;
    EXPECT_STREQ(skip_to_argument(text.data()), c.argument) << c.text;
  }
  // The result is the index of the blank before the word, not of its first letter: "three" starts
  // at 8 and gives 7. A word at the start of the line gives -1.
  EXPECT_EQ(word_start_before("one two three", 13), 7);
  EXPECT_EQ(word_start_before("one two three", 7), 3);
  EXPECT_EQ(word_start_before("one", 3), -1);
}
