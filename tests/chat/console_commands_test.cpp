// The built-in console commands as the player types them: what each prints in the console and
// whether (and what) it sends, the automatic save on its clock, and the command help file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chat/calculator.h"
#include "chat/channel_colours.h"
#include "chat/input_line.h"
#include "chat/save_local.h"
#include "chat_fixture.h"
#include "core/startup.h"
#include "hud/command_queue.h"
#include "items/inventory.h"
#include "net/updater.h"
#include "windows/invasion.h"
#include "windows/knowledge.h"
#include "windows/stats.h"
#include "world/map_marks.h"
#include "world/tile_map.h"

using namespace chat_test;

namespace {

// A console line: its colour index and text.
struct line {
  // The colour index itself, without the 127 that is added to it in the first byte of a stored
  // line.
  int colour;
  std::string text;
  // Lets the tests compare whole vectors of lines, so a missing, extra or reordered line fails as
  // well as a wrong one.
  bool operator==(const line& other) const { return colour == other.colour && text == other.text; }
};
// With this the test library prints a mismatch as colour and text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const line& l) { return out << "{" << l.colour << ", \"" << l.text << "\"}"; }

// What a typed command must do: the lines it adds, and the frame it sends (none when
// sent_type is -1).
struct command_case {
  std::string typed;
  std::vector<line> lines;
  int sent_type;
  // Looked at only when a frame is expected; an empty payload then means that the frame must carry
  // no data.
  std::vector<uint8_t> sent_payload;
};

constexpr int NOT_SENT = -1;

// Runs typed lines through process_typed_line on a connected session and compares the console
// lines and the frame that come out. The commands read and change global state, so SetUp puts the
// parts used here into a known condition before each test.
class ConsoleCommandsTest : public ConnectedChatTest {
 protected:
  void SetUp() override {
    ConnectedChatTest::SetUp();
    // The built-in words are in the table whether or not this file exists.
    register_console_commands("commands.lst");
    fill_experience_table();
    calc_reset_last_result();
    reset_summon_attack_state();
    // With no map file named, "#ckdata" without an argument has nothing to digest and reports an
    // invalid map.
    current_map_file_name[0] = '\0';
    invasion_commands_enabled = 0;
    // Custom updates start switched on; the test that switches them off relies on this to bring
    // them back for the next one.
    customupdate = 1;
    // With every skill at zero, "#exp" prints predictable lines for the skills that a test does
    // not set.
    for (int i = 0; i < SKILL_COUNT; ++i) {
      *skill_display_table[i].exp = *skill_display_table[i].next_exp = 0;
      skill_display_table[i].level->base = 0;
    }
  }
  // These switches outlive the test. A quit request or connection logging left on would carry over
  // into the next one.
  void TearDown() override {
    quit_requested = 0;
    invasion_commands_enabled = 0;
    log_connection_data = 0;
    ConnectedChatTest::TearDown();
  }

  void type(const std::string& typed) {
    // process_typed_line gets a writable, terminated copy, while the length passed to it leaves
    // out the terminator.
    std::vector<char> text(typed.begin(), typed.end());
    text.push_back('\0');
    process_typed_line(text.data(), static_cast<int>(typed.size()));
  }

  // Every line added since the index of the newest line was `mark`.
  static std::vector<line> lines_since(int mark) {
    std::vector<line> lines;
    // The mark is the value of last_text_line before the command. If the buffer has been emptied
    // since, last_text_line is -1 and the result is empty.
    for (int i = mark + 1; i <= last_text_line; ++i) {
      const text_line& l = text_buffer[i];
      // An entry without text has no colour byte to read, so it is skipped.
      if (!l.text || l.length == 0) continue;
      // The first byte is the colour plus 127: a byte of 130 means colour 3. Without the unsigned
      // cast such a byte could read as negative. The text is the rest, hence the length less 1.
      lines.push_back(line{static_cast<unsigned char>(l.text[0]) - 127, std::string(l.text + 1, l.length - 1)});
    }
    return lines;
  }

  // The cases run in order within one session, so a case may rely on what the ones before it left
  // behind, such as a marker colour or a switch.
  void expect_commands(const std::vector<command_case>& cases) {
    for (const command_case& c : cases) {
      // Names the typed command in a failure message, which would otherwise show just this
      // helper's line.
      SCOPED_TRACE(c.typed);
      // Two seconds pass on the loop clock before each command, so neighbouring cases do not run
      // at the same moment.
      loop_time_ms += 2000;
      const int mark = last_text_line;
      type(c.typed);
      // The lines must match exactly, so a command expected to be silent fails when it prints
      // anything.
      EXPECT_EQ(lines_since(mark), c.lines);
      if (c.sent_type == NOT_SENT) {
        expect_nothing_sent(c.typed);
      } else {
        auto frame = sent();
        // A missing frame ends the helper here and the remaining cases are not run; the calling
        // test itself carries on.
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->type, c.sent_type);
        EXPECT_EQ(frame->payload, c.sent_payload);
      }
    }
  }
};

}  // namespace

TEST_F(ConsoleCommandsTest, CalcPrintsItsLineAndSendsNothing) {
  // The text after the command word is echoed with its leading blank, which is why the results
  // start with a space. Whole results have no decimals, others have two: 14 but 2.50. Errors take
  // the place of the result. The command word matches in any case but must be complete, so "#calcx
  // 1" is no calculation and goes to the server as typed. The last long line is 6 + 160 = 166
  // characters.
  expect_commands({
      {"#calc 2+3*4", {{1, " 2+3*4 = 14"}}, NOT_SENT, {}},
      {"#CALC (2+3)*4", {{1, " (2+3)*4 = 20"}}, NOT_SENT, {}},
      {"#calc 10/4", {{1, " 10/4 = 2.50"}}, NOT_SENT, {}},
      {"#calc 1/0", {{1, " 1/0 = Divide by zero"}}, NOT_SENT, {}},
      {"#calc -2", {{1, " -2 = Syntax error"}}, NOT_SENT, {}},
      {"#calc 2^3", {{1, " 2^3 = Syntax error"}}, NOT_SENT, {}},
      {"#calc Eatx", {{1, " Eatx = Bad argument for E"}}, NOT_SENT, {}},
      {"#calc L180", {{1, " L180 = Bad argument for L"}}, NOT_SENT, {}},
      {"#calc", {{1, " = Syntax error"}}, NOT_SENT, {}},
      // A line over 160 characters never reaches the calculator.
      {"#calc " + std::string(160, '('), {{7, "Command string too long"}}, NOT_SENT, {}},
      {"#calcx 1", {}, RAW_TEXT, text_bytes("#calcx 1")},
  });
}

TEST_F(ConsoleCommandsTest, EachCommandPrintsOrSendsItsOwn) {
  // The expected version text comes from format_client_version, so the test does not have to
  // change with the version.
  char version[256];
  format_client_version(version, sizeof(version));
  const key_binding none{};
  (void)none;
  // Experience of 100 towards 150 leaves the "50 to go" that "#exp" prints for the first skill.
  skill_display_table[0].level->base = 5;
  *skill_display_table[0].exp = 100;
  *skill_display_table[0].next_exp = 150;
  clear_channel_colours();  // colours another test set stay in the table otherwise
  // Channel 7 with colour 4 is the one entry "#channel_colors" then lists, printed in its own
  // colour.
  set_channel_colour(7, 4);
  // While this is on, "#help" is handled locally without a line or a frame. The second table below
  // checks that it goes to the server when off.
  help_command_enabled = 1;

  // The order matters in places. "#marker_color 1 2 300" is refused and reports the 1 2 3 set just
  // before, and the second "#log conn data" silently undoes the first. The password "abc" fails
  // with 3 characters where at least 4 are needed.
  expect_commands({
      {"#stats", {}, QUERY_SERVER_STATUS, {}},
      {"#time", {}, ASK_GAME_TIME, {}},
      {"#date", {}, ASK_GAME_DATE, {}},
      {"#ver", {{3, version}}, NOT_SENT, {}},
      {"#vers", {{3, version}}, NOT_SENT, {}},
      {"#marker_color red", {{1, "Current marker color is (RGB): 255 0 0"}}, NOT_SENT, {}},
      {"#marker_color 1 2 3", {{1, "Current marker color is (RGB): 1 2 3"}}, NOT_SENT, {}},
      {"#marker_color 1 2 300", {{1, "Current marker color is (RGB): 1 2 3"}}, NOT_SENT, {}},
      {"#marker_color MAGENTA", {{1, "Current marker color is (RGB): 255 0 255"}}, NOT_SENT, {}},
      {"#markpos 10", {{7, "Usage: #markpos <x-coord>,<y-coord> <name>"}}, NOT_SENT, {}},
      {"#markpos 10,20", {{7, "Usage: #markpos <x-coord>,<y-coord> <name>"}}, NOT_SENT, {}},
      // Without a map no cell takes a mark.
      {"#markpos 10,20   Home", {{7, "Invalid location 10,20"}}, NOT_SENT, {}},
      {"#save", {{3, "Local files saved, asking server to save too..."}}, RAW_TEXT, text_bytes("#save")},
      {"#accept_buddy Bob", {}, RAW_TEXT, text_bytes("#accept_buddy Bob")},
      {"#help", {}, NOT_SENT, {}},
      {"#change_pass oldpass newpass", {}, RAW_TEXT, text_bytes("#change_pass oldpass newpass")},
      {"#change_pass oldpass abc",
       {{0, "Invalid password!"},
        {0, "Passwords must be 4-15 characters and can include alpha, numeric or others characters but not space "
            "or ~."}},
       NOT_SENT,
       {}},
      {"#change_pass onlyone", {{0, "Invalid password!"}, {0, password_format_str}}, NOT_SENT, {}},
      {"#exp",
       {{3, "Attack: level 5, 100/150 exp (50 to go)"},
        {3, "Defense: level 0, 0/0 exp (0 to go)"},
        {3, "Harvest: level 0, 0/0 exp (0 to go)"},
        {3, "Alchemy: level 0, 0/0 exp (0 to go)"},
        {3, "Magic: level 0, 0/0 exp (0 to go)"},
        {3, "Potion: level 0, 0/0 exp (0 to go)"},
        {3, "Summoning: level 0, 0/0 exp (0 to go)"},
        {3, "Manufacturing: level 0, 0/0 exp (0 to go)"},
        {3, "Crafting: level 0, 0/0 exp (0 to go)"},
        {3, "Engineering: level 0, 0/0 exp (0 to go)"},
        {3, "Tailoring: level 0, 0/0 exp (0 to go)"},
        {3, "Ranging: level 0, 0/0 exp (0 to go)"},
        {3, "Overall: level 0, 0/0 exp (0 to go)"}},
       NOT_SENT,
       {}},
      {"#channel_colors", {{6, "Your currently set channel colors:"}, {4, "Channel 7"}}, NOT_SENT, {}},
      {"#show_res", {{2, "Current window size 800x600"}}, NOT_SENT, {}},
      {"#set_res 0 600", {{0, "Invalid command text"}}, NOT_SENT, {}},
      {"#set_res 640", {{0, "Invalid command text"}}, NOT_SENT, {}},
      {"#update_status", {{3, "OV custom updates: waiting"}, {3, "Unofficial custom updates: waiting"}}, NOT_SENT, {}},
      {"#update", {{3, "Custom updates started. Use #update_status to check progress"}}, NOT_SENT, {}},
      {"#current_song", {{6, "No song is currently playing"}}, NOT_SENT, {}},
      {"#log conn data", {{6, "Logging raw connection data"}}, NOT_SENT, {}},
      {"#log conn data", {}, NOT_SENT, {}},
      {"#emotes", {{1, "EMOTES"}, {1, "--------------------"}}, NOT_SENT, {}},
      {"#ckdata", {{0, "Invalid current map"}}, NOT_SENT, {}},
      // The invasion commands go to the server while they are disabled.
      {"#iwin", {}, RAW_TEXT, text_bytes("#iwin")},
      {"#istop", {}, RAW_TEXT, text_bytes("#istop")},
  });
  EXPECT_EQ(log_connection_data, 0) << "the second switch turned the logging off";

  // The second table runs with custom updates and local help off and the invasion commands on, so
  // the same words must now take their other path.
  customupdate = 0;
  help_command_enabled = 0;
  invasion_commands_enabled = 1;
  // The invasion window reads its folder when it opens: an empty one gives no line.
  std::filesystem::create_directories(invasion_window::lists_folder());
  for (const char* name : {invasion_window::MAPS_LIST_FILE, invasion_window::MONSTERS_LIST_FILE})
    std::ofstream(invasion_window::lists_folder() + name) << "";
  expect_commands({
      {"#update", {{0, "Custom updates disabled"}}, NOT_SENT, {}},
      {"#update_status", {{0, "Custom updates disabled"}}, NOT_SENT, {}},
      {"#help", {}, RAW_TEXT, text_bytes("#help")},
      {"#iwin", {}, NOT_SENT, {}},
      {"#stop_invasion_seq", {}, NOT_SENT, {}},
  });
  // "#iwin" opened the window, so it is taken down before the next test.
  destroy_invasion_window();
}

TEST_F(ConsoleCommandsTest, PingCarriesTheTicks) {
  // The ticks keep running, so the value sent can only be checked to lie between a reading before
  // and one after the command.
  const uint32_t before = SDL_GetTicks();
  type("#ping");
  auto frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->type, LATENCY_PROBE);
  ASSERT_EQ(frame->payload.size(), 4u);
  // The four bytes come lowest first. The top byte is made unsigned before the shift, because a
  // value from 128 up shifted by 24 does not fit in a signed int.
  const uint32_t ticks = frame->payload[0] | frame->payload[1] << 8 | frame->payload[2] << 16 |
                         static_cast<uint32_t>(frame->payload[3]) << 24;
  EXPECT_GE(ticks, before);
  EXPECT_LE(ticks, SDL_GetTicks());
}

TEST_F(ConsoleCommandsTest, LocalStateCommands) {
  // quit and exit end the main loop.
  for (const char* word : {"#quit", "#exit"}) {
    // Cleared in each round, so "#exit" cannot pass on the request left by "#quit".
    quit_requested = 0;
    type(word);
    EXPECT_EQ(quit_requested, 1) << word;
  }
  quit_requested = 0;

  // afk with a message goes away, and comes back without one.
  afk_message[0] = '\0';
  away_state = 0;
  // The blanks around the message are trimmed, as the check of afk_message shows.
  type("#afk  gone fishing  ");
  EXPECT_EQ(away_state, 1);
  auto sat = sent();
  ASSERT_TRUE(sat);
  EXPECT_EQ(sat->type, SET_SITTING) << "going away sits down";
  EXPECT_STREQ(afk_message, "gone fishing");
  // Without a message the command switches back from away, and the text of the last message is
  // kept.
  type("#afk");
  EXPECT_EQ(away_state, 0);
  EXPECT_STREQ(afk_message, "gone fishing");

  type("#user_menu_wait_time_ms 1200");
  EXPECT_EQ(command_wait_ms, 1200u);
  // Leaving out the number gives 500 again, not the 1200 set just before.
  type("#user_menu_wait_time_ms");
  EXPECT_EQ(command_wait_ms, 500u);
  type("#user_menu_wait_time_ms -5");
  EXPECT_EQ(command_wait_ms, 500u) << "a negative wait is the least one";

  // cls empties the buffer.
  add_text_line(3, "something", -1);
  type("#cls");
  // -1 is the index of the newest line in an empty buffer.
  EXPECT_EQ(last_text_line, -1);
  expect_nothing_sent("cls");
}

TEST_F(ConsoleCommandsTest, QuantityTakesTheCalculatorsValue) {
  // The value is cut to a whole number, not rounded: 7/2 = 3.50 becomes 3. The arrow appears only
  // when something was cut off.
  expect_commands({
      {"#q 2+3", {{3, "Quantity: 2+3 = 5"}}, NOT_SENT, {}},
      {"#quantity 7/2", {{3, "Quantity: 7/2 = 3.50 -> 3"}}, NOT_SENT, {}},
  });
  // One command sets three things together: the quantity in use, the stored custom quantity and
  // the selected slot.
  EXPECT_EQ(current_quantity, 3);
  EXPECT_EQ(custom_quantity, 3);
  EXPECT_EQ(quantity_presets.selected, CUSTOM_QUANTITY_SLOT);
  // The quantity must be at least 1 after cutting, so 0.5 is refused like 0. The largest accepted
  // value is 2147483647, the limit of a signed 32-bit integer, and 3000000000 lies above it.
  expect_commands({
      {"#q 0", {{0, "Invalid command text"}}, NOT_SENT, {}},
      {"#q 0.5", {{0, "Invalid command text"}}, NOT_SENT, {}},
      {"#q 3000000000", {{0, "Invalid command text"}}, NOT_SENT, {}},
      {"#q 2147483647", {{3, "Quantity: 2147483647 = 2147483647"}}, NOT_SENT, {}},
      {"#q x", {{0, "Invalid command text"}}, NOT_SENT, {}},
  });
  // The refused "#q x" came last and left the quantity alone.
  EXPECT_EQ(current_quantity, 2147483647);
}

TEST_F(ConsoleCommandsTest, SpellsAreCastFromHexadecimalAndShown) {
  // A spell string needs a "27" followed by complete pairs of hexadecimal digits. "27 0" ends in
  // half a pair, "0g" is no pair, and 27 with 60 more digits makes 31 bytes, which is too many. In
  // the accepted string 27 becomes the frame type and 0a ff 03 the payload. "#show_spell" then
  // prints the bytes in lower case without the blanks.
  expect_commands({
      {"#show_spell", {{10, "No spell to show"}}, NOT_SENT, {}},
      {"#cast_spell 2", {{7, "Invalid spell string"}}, NOT_SENT, {}},
      {"#cast_spell hello", {{7, "Invalid spell string"}}, NOT_SENT, {}},
      {"#cast_spell 27 0", {{7, "Invalid spell string"}}, NOT_SENT, {}},
      {"#cast_spell 27 0g", {{7, "Invalid spell string"}}, NOT_SENT, {}},
      {"#cast_spell 27" + std::string(60, '1'), {{7, "Invalid spell string"}}, NOT_SENT, {}},
      // From the first "27"; blanks between pairs; either case.
      {"#cast_spell xx 27 0aFF 03", {}, 0x27, {0x0a, 0xff, 0x03}},
      {"#show_spell", {{10, " 270aff03"}}, NOT_SENT, {}},
  });
}

TEST_F(ConsoleCommandsTest, SummoningAttackModeTogglesAndListsItsRows) {
  // SetUp has reset the mode, so the first "#sa" starts from no mode at all.
  EXPECT_EQ(summon_attack_not_set(), 1);
  // Without an option "#sa" switches between attacking at will and no attack. The last payload
  // byte is the mode's number, which does not follow the letters: a sends 1, b sends 0 and f sends
  // 5. An unknown option prints the choices and sends nothing.
  expect_commands({
      {"#sa", {{3, "Setting summoning attack mode to: Attack at will"}}, POPUP_ANSWER, {0, 0, 1, 5}},
      {"#sa", {{3, "Setting summoning attack mode to: No Attack"}}, POPUP_ANSWER, {0, 0, 1, 1}},
      {"#summon_attack B", {{3, "Setting summoning attack mode to: Attack my opponent"}}, POPUP_ANSWER, {0, 0, 1, 0}},
      {"#sa zz",
       {{3, "Specify summoning attack mode option:"},
        {3, "  a - No Attack"},
        {3, "  b - Attack my opponent"},
        {3, "  c - Do not attack my opponent"},
        {3, "  d - Attack only summoned"},
        {3, "  e - Do not attack summoned"},
        {3, "  f - Attack at will"}},
       NOT_SENT,
       {}},
  });
  EXPECT_EQ(summon_attack_not_set(), 0);
  // The last mode chosen was b, so the indicator is off before the replies below are tried.
  EXPECT_EQ(summon_attack_is_at_will(), 0);
  // The server-popup answer of mode f sets the indicator too; other messages do not.
  const uint8_t at_will[5] = {POPUP_ANSWER, 0, 0, 1, 5};
  // Differs from the reply above in its third byte, 7 instead of 0. Its last byte is 1, the number
  // of "No Attack", so the indicator would go off if this message were taken for a summoning
  // reply.
  const uint8_t other_popup[5] = {POPUP_ANSWER, 0, 7, 1, 1};
  note_summon_attack_reply(at_will, 5);
  EXPECT_EQ(summon_attack_is_at_will(), 1);
  note_summon_attack_reply(other_popup, 5);
  EXPECT_EQ(summon_attack_is_at_will(), 1);
  note_summon_attack_reply(at_will, 4);
  EXPECT_EQ(summon_attack_is_at_will(), 1);
}

TEST_F(ConsoleCommandsTest, KnowledgeSearchSelectsReadUnreadOrTheCount) {
  // The list is shared between tests, so entries left over would change the counts.
  for (knowledge_entry& e : knowledge_list) e = knowledge_entry{};
  // The command takes a nonzero present field to mean that the book has been read.
  auto set = [](int id, const char* name, int read) {
    strcpy_capped(knowledge_list[id].name, name, sizeof(knowledge_list[id].name));
    knowledge_list[id].present = static_cast<uint8_t>(read);
  };
  set(0, "Potion Making", 1);
  set(3, "Magic Basics", 0);
  set(7, "Advanced POTIONS", 0);
  // Entry 7 is the book being researched, so it is marked "(reading)" and gets its own colour.
  player_stats.researching = 7;
  const line header{10, "List of matching knowledge:"};
  // Read books print in colour 6, unread in 13 and the one being read in 3. The search ignores
  // case, so "potion" finds two books of three. The options change which books are listed but not
  // the count: "-r" lists one and still says 1 of 3. "-total" leaves out the header and the names.
  // The hint about the options comes only when nothing was typed after the command.
  expect_commands({
      {"#knowledge potion",
       {header, {6, "Potion Making"}, {3, "Advanced POTIONS (reading)"}, {6, "You have read 1 of 2 matching books"}},
       NOT_SENT,
       {}},
      {"#know",
       {header,
        {6, "Potion Making"},
        {13, "Magic Basics"},
        {3, "Advanced POTIONS (reading)"},
        {6, "You have read 1 of 3 matching books"},
        {6, "Use -(t)otal -(r)ead or -(u)nread to select output"}},
       NOT_SENT,
       {}},
      {"#know -r", {header, {6, "Potion Making"}, {6, "You have read 1 of 3 matching books"}}, NOT_SENT, {}},
      {"#know -unread  pot", {header, {3, "Advanced POTIONS (reading)"}, {6, "You have read 1 of 2 matching books"}},
       NOT_SENT, {}},
      {"#know -total", {{6, "You have read 1 of 3 matching books"}}, NOT_SENT, {}},
      {"#know nothing like it", {header, {6, "You have read 0 of 0 matching books"}}, NOT_SENT, {}},
  });
  // Research and list are put back, so that other tests see no known books.
  player_stats.researching = NO_RESEARCH;
  for (knowledge_entry& e : knowledge_list) e = knowledge_entry{};
}

TEST_F(ConsoleCommandsTest, CkdataDigestsAndComparesADataFile) {
  orvane_test::write_file(data + "ck.txt", "hello");
  // Makes the file the current map, so that "#ckdata" without an argument and with the file's name
  // must give the same line.
  strcpy_capped(current_map_file_name, "ck.txt", sizeof(current_map_file_name));
  // The MD5 digest of the five bytes of "hello", in lower case.
  const std::string digest = "5d41402abc4b2a76b9719d911017c592";
  const std::vector<line> invalid = {{7, "ckdata: invalid file or command syntax."},
                                     {0, "Show current map (ovm): #ckdata"},
                                     {0, "Show specified file:    #ckdata file_name"},
                                     {0, "Check specified file:   #ckdata expected_checksum file_name"}};
  // A first word of 32 characters is taken as the expected checksum, compared in any case, and the
  // rest is the file name. 32 zeros are well formed and so give a mismatch, not a syntax error. A
  // digest on its own has no file name after it and gets the usage lines, as does a file that does
  // not exist.
  expect_commands({
      {"#ckdata", {{6, "#ckdata " + digest + " ck.txt"}}, NOT_SENT, {}},
      {"#ckdata ck.txt", {{6, "#ckdata " + digest + " ck.txt"}}, NOT_SENT, {}},
      {"#ckdata 5D41402ABC4B2A76B9719D911017C592  ck.txt", {{10, "ckdata: File matches expected checksum"}}, NOT_SENT,
       {}},
      {"#ckdata " + std::string(32, '0') + " ck.txt", {{7, "ckdata: File does not match expected checksum"}},
       NOT_SENT, {}},
      // A first word of 31 characters is no checksum: the whole argument names the file.
      {"#ckdata " + digest.substr(1) + " ck.txt", invalid, NOT_SENT, {}},
      {"#ckdata " + digest, invalid, NOT_SENT, {}},
      {"#ckdata missing.txt", invalid, NOT_SENT, {}},
  });
  current_map_file_name[0] = '\0';
}

TEST_F(ConsoleCommandsTest, CommandHelpComesFromTheHelpFile) {
  std::filesystem::create_directories(data + "languages/en");
  // The fields are separated by " ## ", blanks included. In the "cls" line the two marks share one
  // blank, so the second is no separator and the line is refused. The "ping" line has two blanks
  // between the marks, which gives an empty argument field.
  orvane_test::write_file(data + "languages/en/commands_help.txt",
                          "calc ## <expression> ## Calculates the expression\n"
                          "nonsense\n"
                          "cls ## ## no separator\n"
                          "ping ##  ## Measures the time to the server and back\n");
  // The watch must be open before the first help command, because the file is read on demand and
  // the bad lines are logged then.
  orvane_test::LogWatch log;
  // "##" needs the exact spelling, so CALC is unknown, while "#?" ignores case and also searches
  // the arguments: EXPRESS finds "<expression>". A search without text prints nothing.
  expect_commands({
      {"## calc", {{3, "Command: #calc <expression>"}, {6, "Calculates the expression"}}, NOT_SENT, {}},
      {"## CALC", {{0, "Unrecognised command [CALC]"}}, NOT_SENT, {}},
      {"## ping", {{3, "Command: #ping "}, {6, "Measures the time to the server and back"}}, NOT_SENT, {}},
      {"#? EXPRESS",
       {{3, "Commands matching <EXPRESS> :-"}, {6, "calc <expression> - Calculates the expression"}},
       NOT_SENT,
       {}},
      {"#?", {}, NOT_SENT, {}},
  });
  EXPECT_TRUE(log.has("Invalid command help line [nonsense]"));
  EXPECT_TRUE(log.has("Invalid command help line [cls ## ## no separator]"));

  // Without an argument: how to ask, and every command of the table.
  loop_time_ms += 2000;
  const int mark = last_text_line;
  type("##");
  const std::vector<line> lines = lines_since(mark);
  // The names of the whole table share one line, after the two lines of instructions.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (line{3, "For help on a particular command, use ## <command>."}));
  EXPECT_EQ(lines[1], (line{3, "To search command name and description, use #? <search text>."}));
  EXPECT_EQ(lines[2].colour, 6);
  EXPECT_NE(lines[2].text.find("cache  .  calc  .  cast_spell"), std::string::npos);
  EXPECT_EQ(lines[2].text.find("iwin"), std::string::npos) << "hidden while invasion commands are disabled";

  // A missing file leaves the help empty.
  free_command_help();
  // The loaded help has been freed just before. Otherwise it would still answer from memory and
  // the missing file would go unnoticed.
  remove((data + "languages/en/commands_help.txt").c_str());
  expect_commands({{"## calc", {{0, "Commands help file not loaded"}}, NOT_SENT, {}}});
}

TEST_F(ConsoleCommandsTest, TheAutomaticSaveWaitsItsIntervalOnItsClock) {
  // Static, so that the clock below can read it without capturing anything.
  static time_t fake_now = 1000000;
  local_save_clock = [] { return fake_now; };

  // Connected but not logged in yet: the count has not begun, and no "#save" goes to the
  // server however late the clock.
  last_local_save_time = 0;
  // A last save time of 0 stands for "not logged in", so the check does nothing although the clock
  // reads a million seconds.
  check_auto_save();
  expect_nothing_sent("before the log-in");

  last_local_save_time = fake_now;  // logged in

  // One second short of the interval: the latest moment at which nothing may happen yet.
  fake_now += AUTO_SAVE_INTERVAL_S - 1;
  int mark = last_text_line;
  check_auto_save();
  EXPECT_TRUE(lines_since(mark).empty());
  expect_nothing_sent("before the interval");

  // Now exactly the interval has passed, and that is enough to save.
  fake_now += 1;
  mark = last_text_line;
  check_auto_save();
  EXPECT_EQ(lines_since(mark), (std::vector<line>{{3, "Local files saved, asking server to save too..."}}));
  auto frame = sent();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->type, RAW_TEXT);
  EXPECT_EQ(frame->payload, text_bytes("#save"));
  EXPECT_EQ(last_local_save_time, fake_now);

  // The next save counts from this one.
  fake_now += AUTO_SAVE_INTERVAL_S - 1;
  // Again one second short, this time measured from the save above and not from the log-in.
  check_auto_save();
  expect_nothing_sent("counted from the last save");

  // While disconnected it waits for the connection.
  fake_now += 10;
  // The save is 9 seconds overdue by now, so the lost connection is the only thing that holds it
  // back.
  cleanup_tcp();
  mark = last_text_line;
  check_auto_save();
  EXPECT_TRUE(lines_since(mark).empty());
  // Waiting does not restart the count, so the save stays due.
  EXPECT_NE(last_local_save_time, fake_now);
  // The clock is global, so real time is put back for the tests that follow.
  local_save_clock = [] { return time(nullptr); };
}

TEST_F(ConsoleCommandsTest, GlinfoDescribesTheContextOrSaysItCannot) {
  const int mark = last_text_line;
  type("#glinfo");
  const std::vector<line> lines = lines_since(mark);
  ASSERT_FALSE(lines.empty());
  // Whether there is an OpenGL context depends on where the tests run, so both outcomes are
  // accepted. Without one the command must print exactly one error line.
  if (!SDL_GL_GetCurrentContext()) {
    EXPECT_EQ(lines, (std::vector<line>{{7, "Error getting glinfo"}}));
    return;
  }
  // Checked before the lines are indexed below, since a shorter list would be read past its end.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].colour, 7);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the line begins with this label. What follows it depends on the driver and is not compared.
  EXPECT_EQ(lines[0].text.rfind("Video card: ", 0), 0u);
  EXPECT_EQ(lines[1].text.rfind("Vendor ID: ", 0), 0u);
  EXPECT_EQ(lines[2].text.rfind("OpenGL Version: ", 0), 0u);
  EXPECT_EQ(lines[3].text.rfind("OpenGL Context version: ", 0), 0u);
  EXPECT_EQ(lines[4].colour, 6);
  // The last line lists extensions; a single one with this prefix is enough.
  EXPECT_NE(lines[4].text.find("GL_ARB_"), std::string::npos);
}
