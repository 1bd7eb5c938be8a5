// User menus with the real fonts and a recording text target, without GL: the ".menu" reader
// (names, comments, separators, carriage returns), the folders and their byte order, the
// data-folder fallback, the bar's names, clicks and menu-bar switching, the deferred reload,
// the standard places and the title bar's return, and the shared queue under "Show Commands",
// the option switched off and a hidden window.
#include "hud/user_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/chat_fixture.h"
#include "chat/input_popup.h"
#include "hud/icon_window.h"
#include "ui/window_text.h"

using namespace chat_test;

namespace {

// Collects the text of each command the queue runs. SetUp puts record_line where
// process_typed_line normally stands, so an empty vector means that no command was run since the
// last SetUp.
std::vector<std::string> routed;
// The text comes with its length, and the copy is made from that length rather than from a
// terminating zero.
void record_line(char* text, int length) { routed.emplace_back(text, static_cast<size_t>(length)); }
// The clock the command queue reads through command_queue_ticks. It moves only when a test adds to
// it, so the pause between two commands needs no real waiting.
uint32_t ticks = 100000;
uint32_t test_ticks() { return ticks; }

// The three folder functions below return whatever these strings hold when they are called, so
// SetUp can move the container to new folders by assigning the strings.
std::string updates_folder, data_folder, config_folder;
std::string updates_here() { return updates_folder; }
std::string data_here() { return data_folder; }
std::string config_here() { return config_folder; }

// Gives the menus' names in the container's own order, so a comparison checks the load order as
// well as the set of menus.
std::vector<std::string> names_of(const user_menus::Container& c) {
  std::vector<std::string> out;
  for (const auto& m : c.menus) out.push_back(m->get_name());
  return out;
}

// The container is a single instance shared by all the tests, so the fixture has to bring it back
// to a known state before and after each one. SetUp also gives every test its own empty folders, a
// recorder for the commands and a clock that stands still.
class UserMenusTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    // The number makes a new folder name for each test in this run, so menu files written by an
    // earlier test are not loaded by a later one.
    static int run_number = 0;
    const std::string root = orvane_test::make_scratch_dir("user_menus_" + std::to_string(++run_number));
    updates_folder = root + "/updates/";
    data_folder = root + "/data/";
    config_folder = root + "/config/";
    for (const std::string& f : {updates_folder, data_folder, config_folder}) make_dir_chain(f.c_str(), 0);
    user_menus_updates_folder = updates_here;
    user_menus_data_folder = data_here;
    user_menus_config_folder = config_here;
    command_queue_ticks = test_ticks;
    command_queue_run_line = record_line;
    // The one queue lives on from test to test: its last command ran before this test's time.
    ticks += 100000;
    routed.clear();
    reset_container();
    enable_user_menus = 0;
  }
  void TearDown() override {
    reset_container();
    // The queue gets its real clock and line handler back, so code that runs after this fixture
    // does not reach the recorder.
    command_queue_ticks = SDL_GetTicks;
    command_queue_run_line = process_typed_line;
    enable_user_menus = 0;
    ChatTest::TearDown();
  }
  // Destroys the window and menus, then sets the settings by hand, because they live in the single
  // instance and would otherwise carry over. The fallback has to be allowed again here: a test in
  // which the player chooses "Standard Menus" uses it up.
  static void reset_container() {
    user_menus::Container& c = user_menus::Container::get_instance();
    destroy_user_menus();
    c.pos_x = c.pos_y = 100;
    c.window_used = 0;
    c.title_on = c.background_on = c.border_on = c.include_datadir = 1;
    c.use_small_font = c.show_commands = c.standard_window_position = 0;
    c.fallback_allowed = true;
    c.reload_pending = false;
  }
  static user_menus::Container& c() { return user_menus::Container::get_instance(); }
  static ui_window* window() { return win_get(c().window_id); }
  // Fetches the handler the window registered for this kind and casts it to the type the caller
  // names. Nothing checks that the two match, so WHK_CLICK must go with win_click_handler and so
  // on, and the window must already be open.
  template <typename Handler>
  static Handler handler(int kind) {
    return reinterpret_cast<Handler>(win_get_handler(window(), kind));
  }
  // The x in the window of the middle of menu i's name.
  static int name_x(size_t i) {
    // Walks the bar as it is laid out: for i = 1 the result is the left margin, plus the first
    // name's width and one gap, plus half of the second name's width.
    int x = c().left_margin;
    for (size_t k = 0; k < i; ++k) x += c().gap + c().menus[k]->get_name_width();
    return x + c().menus[i]->get_name_width() / 2;
  }
  // Chooses an options-menu line as a click on it does: a check line flips first.
  static void choose_option(int line) {
    // options_choice reads the setting after the flip, so the flag has to change before the call.
    // A line for which ctxmenu_line_bool gives null skips the flip and goes straight to
    // options_choice.
    if (int* flag = ctxmenu_line_bool(c().options_menu, line)) *flag = !*flag;
    EXPECT_EQ(c().options_choice(line), 1);
  }
  static const char* const CHANNELS;
};

// The comment and the empty line give no menu line, but the bare bars do. The indexes passed to
// choose_line are therefore 0 for the separator, 1 for Hello, 2 for Join and 3 for Twice, which
// holds two commands.
const char* const UserMenusTest::CHANNELS =
    "channels\n## the channels I use\n\n||\nHello||hello everyone\nJoin||#jc <Channel number>\nTwice||one||two\n";

TEST_F(UserMenusTest, MenuFilesGiveANameAndTheirCommandLines) {
  struct Case {
    const char* what;
    std::string file;
    std::string name;  // "" when the file gives no menu
    std::vector<std::string> line_names;
    // One count for each entry of line_names: a separator and an invalid line have 0, and
    // "Twice||one||two" has 2.
    std::vector<size_t> commands;
  } cases[] = {
      {"comments, empty lines and a separator", CHANNELS, "channels",
       {"--", "Hello", "Join", "Twice"}, {0, 1, 1, 2}},
      {"a name alone", "Lonely", "Lonely", {}, {}},
      {"a name and its line end", "Lonely\n", "Lonely", {}, {}},
      {"an empty first line", "\nHello||hi\n", "", {}, {}},
      {"an empty file", "", "", {}, {}},
      {"CR LF line ends are dropped", "Greetings\r\n##\r\n\r\nHello||hello everyone\r\n", "Greetings",
       {"Hello"}, {1}},
      {"a line without bars", "m\nJust text\n", "m", {"<Error: invalid line>"}, {0}},
      {"the last line needs no line end", "m\nA||a", "m", {"A"}, {1}},
      {"every carriage return before the line end goes", "m\r\r\nA||a\r\r\n\r\r\n", "m", {"A"}, {1}},
      {"a carriage return inside a line stays", "m\nA\r||a\n", "m", {"A\r"}, {1}},
  };
  for (const Case& t : cases) {
    const user_menus::Menu menu(t.file.data(), t.file.size());
    // A file whose first line is empty gives no valid menu, even when good command lines follow
    // it.
    EXPECT_EQ(menu.is_valid(), !t.name.empty()) << t.what;
    EXPECT_EQ(menu.get_name(), t.name) << t.what;
    std::vector<std::string> names;
    std::vector<size_t> commands;
    for (const command_queue::Line& line : menu.get_lines()) {
      names.push_back(line.get_name());
      commands.push_back(line.get_commands().size());
    }
    EXPECT_EQ(names, t.line_names) << t.what;
    EXPECT_EQ(commands, t.commands) << t.what;
  }
  // The table compares only names and command counts, which would not show a carriage return left
  // at the end of a command. This checks the command's text itself.
  const std::string crlf = "G\r\nHello||hello everyone\r\n";
  const user_menus::Menu menu(crlf.data(), crlf.size());
  ASSERT_EQ(menu.get_lines().size(), 1u);
  EXPECT_EQ(menu.get_lines()[0].get_commands()[0].shown_text(), "hello everyone") << "no carriage return is sent";
}

// The folders are read in the order updates, data, configuration, and the sorting happens inside
// each one: "z.menu" comes first because of its folder. In the data folder "Greetings.menu"
// precedes "channels.menu" because a capital G is a smaller byte than a small c. The two files
// named channels.menu are both loaded, since a file in one folder does not replace its namesake in
// another.
TEST_F(UserMenusTest, FilesLoadFromEachFolderInByteOrderAndBadOnesAreSkipped) {
  orvane_test::write_file(updates_folder + "z.menu", "Updated\nA||a\n");
  orvane_test::write_file(data_folder + "channels.menu", CHANNELS);
  orvane_test::write_file(data_folder + "Greetings.menu", "Greetings\nHi||hi\n");
  orvane_test::write_file(data_folder + "empty.menu", "");
  orvane_test::write_file(data_folder + "notes.txt", "Not a menu\n");
  orvane_test::write_file(config_folder + "channels.menu", "Mine\n");
  // The watch must exist before the window opens, because opening it reads the files and logs the
  // failure.
  orvane_test::LogWatch log;
  c().open_window();
  EXPECT_EQ(names_of(c()), (std::vector<std::string>{"Updated", "Greetings", "channels", "Mine"}));
  EXPECT_TRUE(log.has("Failed while reading [" + data_folder + "empty.menu]"));
  EXPECT_LT(c().menus[3]->get_cm_id(), 0) << "a menu without lines has no context menu";
  EXPECT_GE(c().menus[2]->get_cm_id(), 0);
  EXPECT_EQ(c().window_used, 1);

  // Width: margins, gaps and the names at the window's zoom 1.
  int width = 2 * c().left_margin + 3 * c().gap;
  for (const auto& m : c().menus) width += m->get_name_width();
  EXPECT_EQ(c().width, width);

  // Without "Standard Menus" only the configuration folder counts.
  choose_option(13);
  EXPECT_EQ(c().include_datadir, 0);
  EXPECT_EQ(names_of(c()), std::vector<std::string>{"Mine"});
}

TEST_F(UserMenusTest, TheDataFoldersAreTakenOnceWhenNothingElseIsFound) {
  orvane_test::write_file(data_folder + "Greetings.menu", "Greetings\nHi||hi\n");
  // The setting starts off and the configuration folder is empty, so the first load finds nothing
  // and falls back to the data folders.
  c().include_datadir = 0;
  c().open_window();
  EXPECT_EQ(c().include_datadir, 1) << "switched on by itself";
  EXPECT_EQ(names_of(c()), std::vector<std::string>{"Greetings"});
  choose_option(13);  // the player turns "Standard Menus" off
  EXPECT_EQ(c().include_datadir, 0);
  EXPECT_TRUE(c().menus.empty()) << "no fallback once the player has chosen";
  // A reload asked for by hand does not bring the fallback back either: the player's choice
  // stands, and the bar stays empty.
  choose_option(17);  // Reload Menus
  EXPECT_EQ(c().include_datadir, 0);
  EXPECT_TRUE(c().menus.empty());
}

TEST_F(UserMenusTest, NoMenusShowTheNoMenusText) {
  c().open_window();
  EXPECT_TRUE(c().menus.empty());
  // Clears what was drawn before, so that the quads counted below come from this one draw.
  target.events.clear();
  handler<win_plain_handler>(WHK_DRAW)(window());
  EXPECT_FALSE(target.quads().empty());
  // The text takes the place of the names in the width: its 13 characters plus a margin on each
  // side, with no gap.
  EXPECT_EQ(c().width, 2 * c().left_margin + win_font_text_width("No User Menus", 13, window()->font_category, 1.0f));
}

TEST_F(UserMenusTest, ClicksOpenMenusWithLinesAndTheirLinesQueueCommands) {
  orvane_test::write_file(config_folder + "a.menu", "Lonely\n");
  orvane_test::write_file(config_folder + "b.menu", CHANNELS);
  c().open_window();
  ASSERT_EQ(c().menus.size(), 2u);
  ui_window* win = window();
  const auto click = handler<win_click_handler>(WHK_CLICK);
  EXPECT_EQ(click(win, name_x(0), 5, CLICK_FLAG_LEFT), 0) << "a name-only menu opens nothing";
  EXPECT_LT(ctxmenu_open_id(), 0);
  EXPECT_EQ(click(win, name_x(1), 5, CLICK_FLAG_RIGHT), 0);
  EXPECT_EQ(click(win, name_x(1), 5, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(ctxmenu_open_id(), c().menus[1]->get_cm_id());
  // The menu opens under its name.
  const ui_window* menu_window = win_get(ctxmenu_menu_window());
  // The expected x is where the second name begins, not where the click fell: the left margin, the
  // first name's width and one gap.
  EXPECT_EQ(menu_window->screen_x, win->screen_x + c().left_margin + c().gap + c().menus[0]->get_name_width());
  EXPECT_EQ(menu_window->screen_y, win->screen_y + win->height);

  // Lines: 0 separator, 1 Hello, 2 Join, 3 Twice.
  c().choose_line(1, 0);
  EXPECT_EQ(c().queue.pending_count(), 0u) << "a separator adds nothing";
  // Twice is chosen before Hello, so the queue holds "one", "two" and "hello everyone" in that
  // order, which makes three commands from two lines.
  c().choose_line(1, 3);
  c().choose_line(1, 1);
  EXPECT_EQ(c().queue.pending_count(), 3u) << "every menu feeds the one queue";
  // Ends the click as the main loop would, which closes the open context menu.
  ctxmenu_after_click(1);
  c().frame();
  EXPECT_EQ(routed, std::vector<std::string>{"one"});
  // The first command ran at once. Each further step of 500 ms lets one more go, so a single
  // frame() does not send the whole queue.
  ticks += 500;
  c().frame();
  ticks += 500;
  c().frame();
  EXPECT_EQ(routed, (std::vector<std::string>{"one", "two", "hello everyone"}));
}

TEST_F(UserMenusTest, MovingOntoAnotherNameWhileAMenuIsOpenOpensThatOne) {
  orvane_test::write_file(config_folder + "a.menu", "Greetings\nHi||hi\n");
  orvane_test::write_file(config_folder + "b.menu", CHANNELS);
  c().open_window();
  ASSERT_EQ(c().menus.size(), 2u);
  const auto hover = handler<win_hover_handler>(WHK_HOVER);
  hover(window(), name_x(1), 5);
  EXPECT_EQ(c().highlighted, 1u) << "with no menu open the name under the mouse lights";
  ASSERT_EQ(handler<win_click_handler>(WHK_CLICK)(window(), name_x(0), 5, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(ctxmenu_open_id(), c().menus[0]->get_cm_id());
  // An index equal to the number of menus means that no name is highlighted. Setting it here shows
  // that the hover below leaves it alone.
  c().highlighted = c().menus.size();
  hover(window(), name_x(1), 5);
  EXPECT_EQ(ctxmenu_open_id(), c().menus[1]->get_cm_id());
  EXPECT_EQ(c().highlighted, c().menus.size()) << "no highlight while a menu is open";
  hover(window(), name_x(1), 5);
  EXPECT_EQ(ctxmenu_open_id(), c().menus[1]->get_cm_id()) << "the same name keeps its menu open";
}

// With a context menu open, the reload choice only sets reload_pending. Every frame() looks again,
// and the first one after the menu has closed loads the files and clears the flag.
TEST_F(UserMenusTest, AReloadWaitsUntilNoContextMenuIsOpen) {
  orvane_test::write_file(config_folder + "b.menu", CHANNELS);
  c().open_window();
  ASSERT_EQ(c().menus.size(), 1u);
  ASSERT_EQ(handler<win_click_handler>(WHK_CLICK)(window(), name_x(0), 5, CLICK_FLAG_LEFT), 1);
  // This file is written while the menu is open, so its name can appear in the bar only once the
  // delayed reload has really read the folder.
  orvane_test::write_file(config_folder + "c.menu", "Later\n");
  choose_option(17);
  EXPECT_TRUE(c().reload_pending);
  EXPECT_EQ(c().menus.size(), 1u);
  c().frame();
  EXPECT_EQ(c().menus.size(), 1u) << "still open";
  ctxmenu_after_click(1);
  c().frame();
  EXPECT_FALSE(c().reload_pending);
  EXPECT_EQ(names_of(c()), (std::vector<std::string>{"channels", "Later"}));
}

TEST_F(UserMenusTest, StandardPositionsCycleAndPlaceTheWindowWithoutTitleBar) {
  orvane_test::write_file(config_folder + "b.menu", CHANNELS);
  c().open_window();
  ui_window* win = window();
  c().frame();
  const int W = win->width, H = win->height;
  // The bottom places keep clear of the icon window, so they share the 800 - B pixels to its
  // right. The middle one is therefore centred in that part and not on the whole screen.
  const int B = get_icon_window_width();
  struct Place {
    int x, y;
  };
  const Place places[] = {{c().left_margin, 0},
                          {(800 - W) / 2, 0},
                          {800 - W - c().left_margin, 0},
                          {B + c().left_margin, 600 - H},
                          {B + (800 - B - W) / 2, 600 - H},
                          {800 - W - c().left_margin, 600 - H}};
  // The second round shows the wrap: after 6 comes 1 again and not 0, the value for no standard
  // place.
  for (int round = 0; round < 2; ++round) {
    for (int p = 1; p <= 6; ++p) {
      choose_option(9);  // Change Standard Position
      EXPECT_EQ(c().standard_window_position, p);
      EXPECT_EQ(c().title_on, 0);
      EXPECT_FALSE(win->flags & WF_TITLE);
      // The choice sets the number and removes the title bar. The window's place is checked after
      // the next frame().
      c().frame();
      EXPECT_EQ(win->screen_x, places[p - 1].x) << "position " << p;
      EXPECT_EQ(win->screen_y, places[p - 1].y) << "position " << p;
    }
  }
  // A title bar (Movable Window) ends the standard place.
  choose_option(7);
  EXPECT_TRUE(win->flags & WF_TITLE);
  c().frame();
  EXPECT_EQ(c().standard_window_position, 0);
}

TEST_F(UserMenusTest, AWindowLeftOffTheScreenGetsItsTitleBarBack) {
  c().open_window();
  ui_window* win = window();
  choose_option(7);  // Movable Window off
  EXPECT_FALSE(win->flags & WF_TITLE);
  // Moves keep 20 pixels on the screen; a smaller screen leaves fewer.
  win_move(win->id, -1, 0, 780, 100);
  c().frame();
  EXPECT_EQ(c().title_on, 0) << "20 pixels are still on the screen";
  window_width = 790;
  c().frame();
  EXPECT_EQ(c().title_on, 1);
  EXPECT_TRUE(win->flags & WF_TITLE);
}

TEST_F(UserMenusTest, ShowCommandsPrintsThemAndRunsNone) {
  orvane_test::write_file(config_folder + "b.menu", CHANNELS);
  c().open_window();
  choose_option(15);
  EXPECT_EQ(c().show_commands, 1);
  c().choose_line(0, 2);
  c().choose_line(0, 3);
  // Remembers the newest line of the text buffer, so that only lines added by frame() are
  // collected.
  const int mark = last_text_line;
  c().frame();
  EXPECT_TRUE(routed.empty());
  std::vector<std::string> shown;
  // The buffer is a ring, so the index wraps at TEXT_BUFFER_LINES. The walk starts one past the
  // mark and ends with the newest line. The first character of each line is cut off because it is
  // not part of the command.
  for (int i = mark; i != last_text_line;) {
    i = (i + 1) % TEXT_BUFFER_LINES;
    std::string text(text_buffer[i].text, text_buffer[i].length);
    shown.push_back(text.substr(1));
  }
  // All three appear after one frame() with the clock standing still, and Join keeps its
  // placeholder: showing commands neither waits between them nor opens the prompt.
  EXPECT_EQ(shown, (std::vector<std::string>{"#jc <Channel number>", "one", "two"}));
  EXPECT_EQ(c().queue.pending_count(), 0u);
}

TEST_F(UserMenusTest, SwitchingOffDropsTheQueueAndThePrompt) {
  orvane_test::write_file(config_folder + "b.menu", CHANNELS);
  // toggle_user_menus flips this value, so it must be 1 here for the call below to switch the
  // menus off.
  enable_user_menus = 1;
  c().open_window();
  c().choose_line(0, 2);  // Join: asks for the channel number
  // Twice waits behind Join, whose prompt is still unanswered, so the switch has both an open
  // prompt and waiting commands to drop.
  c().choose_line(0, 3);
  c().frame();
  ASSERT_TRUE(win_is_shown(c().queue.prompt_window()));
  toggle_user_menus(&enable_user_menus);
  EXPECT_EQ(enable_user_menus, 0);
  EXPECT_EQ(c().queue.pending_count(), 0u);
  EXPECT_FALSE(win_is_shown(c().queue.prompt_window()));
  EXPECT_FALSE(win_is_shown(c().window_id));
  EXPECT_TRUE(routed.empty());
}

TEST_F(UserMenusTest, AHiddenWindowsQueueWaitsUntilItShowsAgain) {
  orvane_test::write_file(config_folder + "b.menu", CHANNELS);
  c().open_window();
  c().choose_line(0, 3);
  win_hide(c().window_id);
  // The test calls the window's drawing instead of frame(), since the drawing is what drives the
  // queue here. Hidden, it runs nothing and both commands stay; shown again, one draw sends the
  // first.
  win_draw(window());
  EXPECT_TRUE(routed.empty());
  EXPECT_EQ(c().queue.pending_count(), 2u);
  win_show(c().window_id);
  win_draw(window());
  EXPECT_EQ(routed, std::vector<std::string>{"one"});
}

TEST_F(UserMenusTest, SavedStateKeepsTheSettingsOnlyOnceTheWindowWasUsed) {
  // Bit 0x1 says that the window was used. These flags lack it, so the position stays at 100 and
  // the other settings keep their values.
  set_user_menus_packed_options(5, 6, 0x2 | 0x10);  // not used: nothing taken
  EXPECT_EQ(c().pos_x, 100);
  EXPECT_EQ(c().include_datadir, 1);
  // The standard place is stored from bit 6 upwards, so 3u << 6 comes back as position 3. No
  // window is open in this test: the values go into the container and are read back from it
  // unchanged.
  set_user_menus_packed_options(5, 6, 0x1 | 0x8 | 0x20 | (3u << 6));
  int x = 0, y = 0;
  uint32_t flags = 0;
  get_user_menus_packed_options(&x, &y, &flags);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(flags, 0x1u | 0x8 | 0x20 | (3u << 6));
  EXPECT_EQ(c().title_on, 0);
  EXPECT_EQ(c().include_datadir, 0);
  EXPECT_EQ(c().background_on, 0);
  EXPECT_EQ(c().standard_window_position, 3);
}

}  // namespace
