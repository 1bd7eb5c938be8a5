// Launching invasion commands without the window: safe mode, the "Add Map" confirmation and
// its reset, sequences on a clock the test moves, new list names and files, the fields read
// into commands and the console words before and after the moderator channel spoke.
#include "windows/invasion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "gfx/text.h"
#include "ui/text_popup.h"
#include "windows/window_fixture.h"

namespace iw = invasion_window;

namespace {

// SetUp points the module's clock, typed-line and sound hooks at the functions here, so time moves
// only when a test adds to now_ms, and commands and sounds pile up in the order they were made.
uint32_t now_ms = 0;
uint32_t test_clock() { return now_ms; }
std::vector<std::string> sent;
// The text is built from pointer and length, so the line needs no terminating zero.
void record_line(char* text, int length) { sent.emplace_back(text, static_cast<size_t>(length)); }
std::vector<std::string> sounds;
void record_sound(const char* name) { sounds.emplace_back(name); }

// The console lines added since a mark, without their colour byte.
std::vector<std::string> lines_since(int mark) {
  // The console is a ring: the walk starts one slot after the mark, wraps at TEXT_BUFFER_LINES and
  // ends with last_text_line included. A mark on the ring's last slot with last_text_line at 1
  // gives slots 0 and 1. An unchanged last_text_line gives an empty list, and so would exactly one
  // full turn.
  std::vector<std::string> out;
  for (int i = mark; i != last_text_line;) {
    i = (i + 1) % TEXT_BUFFER_LINES;
    std::string text(text_buffer[i].text, text_buffer[i].length);
    // The cast keeps a byte of 128 or more positive where char is signed; as a negative number it
    // would fall below the colour codes and stay in the text.
    if (!text.empty() && static_cast<unsigned char>(text[0]) >= TEXT_COLOUR_CODE_FIRST) text.erase(0, 1);
    out.push_back(text);
  }
  return out;
}

// With position 0, rfind can match only at the start, which makes this a prefix test.
bool has_line(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

class Invasion : public window_test::WindowFixture {
 protected:
  // The hooks, the flags and the emptied folder come before the reload, which then drops the lists
  // a previous test left loaded and makes the folder again for write_list. Safe mode and map
  // confirmation are off here; a test that needs either switches it on.
  void SetUp() override {
    WindowFixture::SetUp();
    now_ms = 100000;
    sent.clear();
    sounds.clear();
    iw::invasion_clock = test_clock;
    iw::invasion_typed_line = record_line;
    iw::invasion_sound = record_sound;
    std::filesystem::remove_all(iw::lists_folder());
    iw::session.safe_mode = 0;
    iw::session.map_confirmation = 0;
    iw::reload_command_lists();
  }
  // The session and invasion_commands_enabled are globals that outlive a test, so they are put
  // back here; otherwise a test that enabled the console words would leave them enabled for the
  // next.
  void TearDown() override {
    destroy_invasion_window();
    iw::session.safe_mode = 1;
    iw::session.map_confirmation = 1;
    invasion_commands_enabled = 0;
    WindowFixture::TearDown();
  }
  // With the defaults the command's text is "#invasion 100 200 5 wolf 10".
  static iw::Invasion_Command wolves(uint32_t map = 5, uint32_t count = 10) {
    return iw::Invasion_Command(100, 200, map, "wolf", count);
  }
  // A list file of commands in the lists folder, loaded by a reload.
  static void write_list(const std::string& name, const std::vector<std::string>& commands) {
    // The file's first line is the list's name and each further line a command. The folder must
    // exist already, since the stream doesn't create it; the stream closes on return, so a reload
    // right after reads the whole file.
    std::ofstream out(iw::lists_folder() + name + ".txt");
    out << name << '\n';
    for (const std::string& command : commands) out << command << '\n';
  }
  // The delay is in seconds; the repeats are the passes in total, so "1" runs the list once.
  static void set_fields(const char* delay, const char* repeats) {
    iw::window.fields.delay.set_field_text(delay);
    iw::window.fields.repeats.set_field_text(repeats);
  }
};

TEST_F(Invasion, SafeModeEchoesTheCommandAndStillCountsIt) {
  iw::session.safe_mode = 1;
  const int mark = last_text_line;
  EXPECT_TRUE(iw::run_invasion_command(wolves()));
  EXPECT_TRUE(iw::run_invasion_command(wolves(7, 3)));
  EXPECT_TRUE(sent.empty()) << "nothing reaches the server in safe mode";
  // The counts of both commands, 10 and 3.
  EXPECT_EQ(iw::session.session_total, 13);
  EXPECT_EQ(lines_since(mark), (std::vector<std::string>{"Invasion safe mode: #invasion 100 200 5 wolf 10",
                                                         "Invasion safe mode: #invasion 100 200 7 wolf 3"}));
  // A command made without values is invalid: it is refused even in safe mode and adds nothing to
  // the total.
  iw::Invasion_Command invalid;
  EXPECT_FALSE(iw::run_invasion_command(invalid));
  EXPECT_EQ(iw::session.session_total, 13);
}

TEST_F(Invasion, TheFirstCommandForAMapAsksAndIsSentOnlyAfterYes) {
  iw::session.map_confirmation = 1;
  EXPECT_FALSE(iw::run_invasion_command(wolves()));
  ASSERT_TRUE(iw::session.confirmation_prompt);
  // The prompt is read again after its button was pressed, so the session has to keep the closed
  // popup alive that long.
  orvane::TextPopup& prompt = *iw::session.confirmation_prompt;
  EXPECT_EQ(prompt.title(), "Add Map");
  EXPECT_EQ(prompt.text(), "Add map #5 to those enabled for invasions?");
  ASSERT_EQ(prompt.button_count(), 2u);
  EXPECT_EQ(prompt.button_text(0), "Yes");
  EXPECT_EQ(prompt.button_text(1), "No");
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(iw::session.session_total, 0);

  // "Yes" only confirms the map. The refused command isn't kept for later, so it has to be run
  // again before the line is sent and the total goes from 0 to 10.
  EXPECT_TRUE(prompt.press_button(0));
  EXPECT_FALSE(prompt.shown());
  EXPECT_TRUE(iw::run_invasion_command(wolves()));
  EXPECT_EQ(sent, std::vector<std::string>{"#invasion 100 200 5 wolf 10"});
  EXPECT_EQ(iw::session.session_total, 10);

  // Another map asks again; "No" leaves it unconfirmed.
  EXPECT_FALSE(iw::run_invasion_command(wolves(6)));
  ASSERT_TRUE(iw::session.confirmation_prompt);
  EXPECT_EQ(iw::session.confirmation_prompt->text(), "Add map #6 to those enabled for invasions?");
  EXPECT_TRUE(iw::session.confirmation_prompt->press_button(1));
  // Had "No" confirmed the map, this second try would be sent.
  EXPECT_FALSE(iw::run_invasion_command(wolves(6)));

  iw::session.reset();
  EXPECT_EQ(iw::session.session_total, 0);
  EXPECT_FALSE(iw::session.confirmation_prompt) << "the reset closes the prompt";
  EXPECT_FALSE(iw::run_invasion_command(wolves())) << "the reset forgets the confirmed map";
  // Still the one line for map 5 from before the reset.
  EXPECT_EQ(sent.size(), 1u);
}

struct SequenceCase {
  int start_row;
  const char* repeats;
  std::vector<std::string> runs;  // the commands' x values in the order they run
  // How often "Repeats remaining 1" is expected: once between the two passes of "2", not at all
  // for "1".
  int repeat_lines;
};

class InvasionSequence : public Invasion, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(InvasionSequence, RunsEachCommandADelayApartForTheRepeats) {
  const SequenceCase& c = GetParam();
  write_list("raid", {"#invasion 1 1 5 wolf 1", "#invasion 2 1 5 wolf 1", "#invasion 3 1 5 wolf 1"});
  iw::reload_command_lists();
  ASSERT_EQ(iw::window.command_lists.size(), 1u);
  set_fields("10", c.repeats);
  iw::window.select_command(static_cast<size_t>(c.start_row));
  // Marked after the reload, so that the first line since then is the sequence's own start line.
  const int mark = last_text_line;
  iw::start_invasion_sequence();
  ASSERT_EQ(sent.size(), 1u) << "the first command runs at the start";
  // Ticks every 500 ms: nothing more until the delay has passed.
  for (int tick = 0; tick < 20; ++tick) {
    // Twenty ticks of 500 ms bring the clock to exactly 10,000 ms after the start, and the second
    // command still waits: the delay must be exceeded, not just reached.
    now_ms += 500;
    tick_invasion_sequence();
  }
  EXPECT_EQ(sent.size(), 1u) << "10 s have not yet passed the step's start";
  // The bound of 200 ticks, 100 s on the test's clock, ends the loop if the sequence never stops;
  // six commands about 10 s apart, the longest case, fit well within it.
  for (int tick = 0; tick < 200 && iw::window.sequence_running; ++tick) {
    now_ms += 500;
    tick_invasion_sequence();
  }
  std::vector<std::string> runs;
  // "#invasion " is ten characters long, so the character at 10 is the one-digit x: "#invasion 2 1
  // 5 wolf 1" gives "2".
  for (const std::string& line : sent) runs.push_back(line.substr(10, 1));
  EXPECT_EQ(runs, c.runs);
  const std::vector<std::string> lines = lines_since(mark);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Started invasion sequence from raid");
  EXPECT_EQ(lines.back(), "Stopped invasion sequence");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Repeats remaining 1"), c.repeat_lines);
  EXPECT_FALSE(iw::window.sequence_running);
  // A single entry also shows that starting and repeating play nothing.
  EXPECT_EQ(sounds, std::vector<std::string>{"alert1"}) << "stopping plays the alert";
}

// The middle case starts at row 1: its first pass runs 2 and 3 only, and the repeat goes back to
// the top for 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(, InvasionSequence,
                         ::testing::Values(SequenceCase{0, "2", {"1", "2", "3", "1", "2", "3"}, 1},
                                           SequenceCase{1, "2", {"2", "3", "1", "2", "3"}, 1},
                                           SequenceCase{0, "1", {"1", "2", "3"}, 0}));

TEST_F(Invasion, AnUnconfirmedMapStopsTheSequenceAndStopWordsNeedEnabling) {
  iw::session.map_confirmation = 1;
  write_list("raid", {"#invasion 1 1 5 wolf 1", "#invasion 2 1 5 wolf 1"});
  iw::reload_command_lists();
  set_fields("1", "1");
  // The first command runs within the start call, so its refusal for the unconfirmed map 5 ends
  // the sequence before any tick.
  iw::start_invasion_sequence();
  EXPECT_FALSE(iw::window.sequence_running);
  EXPECT_TRUE(iw::session.confirmation_prompt);
  EXPECT_TRUE(sent.empty());

  iw::session.map_confirmation = 0;
  iw::start_invasion_sequence();
  ASSERT_TRUE(iw::window.sequence_running);
  char word[] = "";
  EXPECT_EQ(command_stop_invasion_sequence(word, 0), 0) << "disabled: the line goes on to the server";
  EXPECT_TRUE(iw::window.sequence_running);
  EXPECT_EQ(command_invasion_window(word, 0), 0);
  enable_invasion_commands();
  // A return of 1 means the client took the word itself, so the line doesn't go on to the server.
  EXPECT_EQ(command_stop_invasion_sequence(word, 0), 1);
  EXPECT_FALSE(iw::window.sequence_running);
  EXPECT_EQ(command_invasion_window(word, 0), 1);
}

TEST_F(Invasion, ReloadMakesTheFolderAndReadsTheListsSorted) {
  // SetUp's reload already made the folder; it is removed so that this reload has to make it again
  // and say so.
  std::filesystem::remove_all(iw::lists_folder());
  const int mark = last_text_line;
  iw::reload_command_lists();
  EXPECT_EQ(lines_since(mark).at(0), "Created: " + iw::lists_folder());
  // Made 0770; the umask may take more away, never add to it.
  const auto perms = std::filesystem::status(iw::lists_folder()).permissions();
  // The group's bits are left out of both checks because the umask may clear them: 022 turns 0770
  // into 0750.
  EXPECT_EQ(perms & std::filesystem::perms::owner_all, std::filesystem::perms::owner_all);
  EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
  // "b" is written before "a", so the order expected below can't come from the order of writing.
  // "notes.text" doesn't end in ".txt" and must not count as a list.
  write_list("b", {"#invasion 1 1 5 wolf 1"});
  write_list("a", {});
  { std::ofstream(iw::lists_folder() + "notes.text") << "x\n"; }
  iw::reload_command_lists();
  ASSERT_EQ(iw::window.command_lists.size(), 2u);
  EXPECT_EQ(iw::window.command_lists[0]->name, "a");
  EXPECT_EQ(iw::window.command_lists[1]->name, "b");
  EXPECT_EQ(iw::window.selected_list(), iw::window.command_lists[0].get());
  EXPECT_EQ(iw::window.selected_command(), nullptr) << "the first list is empty";
}

TEST_F(Invasion, NewListsAreCreatedSelectedAndNeverOverwritten) {
  const int mark = last_text_line;
  ASSERT_TRUE(iw::create_command_list("north"));
  const std::string path = iw::lists_folder() + "north.txt";
  EXPECT_EQ(iw::window.selected_list(), iw::window.command_lists.back().get());
  EXPECT_EQ(iw::window.selected_list()->name, "north");
  EXPECT_FALSE(iw::create_command_list("north"));
  // One line for both calls: creating a list prints nothing, and only the refused second call
  // reports.
  EXPECT_EQ(lines_since(mark), std::vector<std::string>{"Files exists [" + path + "]"});
  EXPECT_EQ(iw::window.command_lists.size(), 1u);
}

TEST_F(Invasion, ATypedListNameThatWouldLeaveTheFolderIsRefused) {
  // Both kinds of slash, a leading dot and a control character are among the refusals.
  const char* const refused[] = {"../x", "a/b", "a\\b", "..", ".hidden", "tab\there", ""};
  for (const char* name : refused) {
    // Marked anew for each name, so a message for an earlier name can't satisfy the check.
    const int mark = last_text_line;
    EXPECT_FALSE(iw::create_command_list(name)) << name;
    EXPECT_TRUE(has_line(lines_since(mark), "Invalid command list name [")) << name;
  }
  EXPECT_TRUE(iw::window.command_lists.empty());
  EXPECT_FALSE(std::filesystem::exists(iw::lists_folder() + "../x.txt"));
  EXPECT_TRUE(iw::create_command_list("a.b")) << "a dot inside a name is fine";
}

TEST_F(Invasion, TheFieldsBuildAppendReplaceAndLoadCommands) {
  iw::Invasion_Fields& f = iw::window.fields;
  // Appending goes to the selected list, and creating one selects it.
  ASSERT_TRUE(iw::create_command_list("raid"));
  f.x.set_field_text("100");
  f.y.set_field_text("200");
  f.map.set_field_text("5");
  f.name.set_field_text("wolf");
  f.count.set_field_text("10");
  ASSERT_TRUE(iw::append_from_fields());
  // An enabled cap turns the command into "#invasion_cap" with the cap as its last number.
  f.cap.set_enabled(true);
  f.cap.set_field_text("20");
  ASSERT_TRUE(iw::append_from_fields());
  const iw::Command_List& list = *iw::window.selected_list();
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_EQ(list.commands[0]->command_text, "#invasion 100 200 5 wolf 10");
  EXPECT_EQ(list.commands[1]->command_text, "#invasion_cap 100 200 5 wolf 10 20");
  EXPECT_EQ(iw::window.commands_panel.selected_row, 1) << "the appended command is selected";

  // The menu's "Edit" loads the selected command; the first one unticks the cap.
  iw::window.select_command(0);
  // If the cap stayed enabled after this, the replacement below would become an "#invasion_cap"
  // command.
  iw::command_menu_selected(2);
  EXPECT_FALSE(f.cap.enabled());
  f.count.set_field_text("7");
  ASSERT_TRUE(iw::replace_from_fields());
  EXPECT_EQ(list.commands[0]->command_text, "#invasion 100 200 5 wolf 7");
  iw::command_menu_selected(0);
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0]->command_text, "#invasion_cap 100 200 5 wolf 10 20");

  // A field that fails its rule builds nothing and marks the launch invalid.
  f.x.set_field_text("768");
  // Emptied so that the alert checked below can only come from the refused launch.
  sounds.clear();
  EXPECT_FALSE(iw::launch_from_fields());
  EXPECT_FALSE(iw::window.last_command_valid);
  EXPECT_EQ(sounds, std::vector<std::string>{"alert1"});
  EXPECT_TRUE(sent.empty());
}

}  // namespace
