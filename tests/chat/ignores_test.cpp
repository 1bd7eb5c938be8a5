// Ignore lists: which incoming lines the pre-check drops on each channel, the table and its
// files, and the ignore commands as typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/input_line.h"
#include "chat_fixture.h"

using namespace chat_test;

namespace {

// Checks the ignore table from three sides: direct calls that add, remove and look up names, raw
// server lines put through the pre-check, and commands typed as a player would. All three work on
// the same table, which is read from a local and a global file in the server's config folder and
// written back to the local one. A test that writes these files must call read_ignore_files before
// the table shows the change.
std::string config_path(const char* name) { return std::string(server_config_dir()) + name; }

// The text is copied into a writable buffer with a terminator, which the length passed on does not
// count.
void type(const std::string& line) {
  std::vector<char> text(line.begin(), line.end());
  text.push_back('\0');
  process_typed_line(text.data(), static_cast<int>(line.size()));
}

// Returns 1 when the line is to be dropped and 0 when it may be shown. The channel decides where
// in the line the sender's name is looked for.
int screen(const std::string& text, int channel) {
  return ignore_screen_line(text.data(), static_cast<int>(text.size()), channel);
}

// The commands are registered for each test, so that typed lines such as "#ignore" find their
// handlers.
class IgnoresTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    register_console_commands("commands.lst");
  }
};

}  // namespace

TEST_F(IgnoresTest, EachChannelFindsItsSender) {
  // The 0 keeps the name out of the local file; it is listed in memory only.
  ASSERT_EQ(ignore_add_name("Troll", 0), 1);
  struct Case {
    int channel;
    std::string text;
    int dropped;
  } cases[] = {
      {0, "\x85Troll: hi", 1},
      {0, "\x85TROLL hi", 1},
      {0, "\x85Trollish: hi", 0},
      {0, "\x85Troll\x86 [guild]: hi", 1},                // a colour byte ends the name
      {0, "\x85(*) Troll summoned a rat", 1},             // an action of the player after the marker
      {0, "\x85(*)   Troll\tsummoned", 1},
      {0, "\x85(*) Troll: summoned a rat", 0},            // "Troll:" is no name: the marker is taken
      {0, "\x86(*) Troll summoned a rat", 0},             // only in colour 6
      {1, "\x87[PM from Troll: hi", 1},
      {1, "\x87[pm from troll: hi", 1},
      {2, "\x87#GM from Troll: for the guild", 1},
      {2, "\x87#Ig [Troll-Guild]: hello", 1},
      {2, "\x87Troll: no prefix", 1},                     // the generic rule
      {2, "\x87#GM from Friend: Troll", 0},
      {3, "\x82Troll wants to trade with you", 1},
      {4, "\x87#Mod Chat from Troll: x", 1},
      {4, "\x87" "Friend: #Mod Chat from Troll", 0},
      {5, "\x87[Troll]: channel", 1},
      {6, "\x87[Troll @ 3]: channel", 1},
      {7, "\x87Troll: channel", 1},
      {7, "\x87[Friend]: Troll", 0},
      {8, "\x87Troll: moderator message", 0},            // never dropped
      {9, "\x87Troll: unknown channel", 1},
      {0, "\x85Tro", 0},                                  // the given length ends the name
  };
  // One listed name serves all cases, so the result depends on the channel and the form of the
  // line alone. "Trollish" stays because the whole name must match, and "Friend: Troll" because
  // the name stands in the message and not in the sender's place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(screen(c.text, c.channel), c.dropped);
  }
  // The length given ends the name, not the terminator.
  EXPECT_EQ(ignore_screen_line("\x85TrollX: hi", 6, 0), 1);
}

TEST_F(IgnoresTest, PrivateMessagesSetThePartnerAndSendersAreOfferedForCompletion) {
  ASSERT_EQ(ignore_add_name("Troll", 0), 1);
  EXPECT_EQ(screen("\x87[PM from Friend: hello", 1), 0);
  EXPECT_STREQ(last_pm_partner, "Friend");
  // The line is dropped before its sender can replace the partner kept from the message above.
  EXPECT_EQ(screen("\x87[PM from Troll: hello", 1), 1);
  EXPECT_STREQ(last_pm_partner, "Friend") << "a listed sender is not remembered";

  // A line that passes the check also leaves its sender's name for completion, which the four
  // typed letters then find.
  EXPECT_EQ(screen("\x85Newcomer: hi", 0), 0);
  int kind = 0;
  const char* found = find_completion("Newc", 4, &kind);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "Newcomer");
}

TEST_F(IgnoresTest, TheTableAndItsFiles) {
  EXPECT_EQ(ignore_add_name("Troll", 1), 1);
  EXPECT_EQ(ignore_add_name("tROLL", 1), -1) << "any case is the same name";
  EXPECT_EQ(ignore_add_name("orvane", 1), -1) << "the game's own account is never ignored";
  EXPECT_EQ(ignore_add_name("AVeryLongNameIsHere", 1), 1);
  // The table cuts the 19 letters to "AVeryLongNameIsH", and the lookup matches that in any case.
  EXPECT_EQ(ignore_is_listed("averylongnameish"), 1) << "16 characters are kept";
  // Adding writes the name as it was given, so the file still has all 19 letters here. The cut
  // form gets there only when a removal rewrites the file from the table.
  EXPECT_EQ(orvane_test::read_file(config_path("local_ignores.txt")), "Troll\nAVeryLongNameIsHere\n");

  // The global list: CR LF and empty lines; a last name without its line end is lost.
  orvane_test::write_file(config_path("global_ignores.txt"), "Global1\r\n\r\nGlobal2\nLost");
  read_ignore_files();
  // Two local names and two global ones; the empty line adds no entry.
  EXPECT_EQ(ignored_count, 4);
  EXPECT_EQ(ignore_is_listed("Global2"), 1);
  EXPECT_EQ(ignore_is_listed("Lost"), 0);
  use_global_ignores = 0;
  // The table is built anew from the files, so the switch shows its effect after this read: only
  // the two local names remain.
  read_ignore_files();
  EXPECT_EQ(ignored_count, 2);
  use_global_ignores = 1;
  read_ignore_files();

  // Removing a name rewrites the local list with every name still listed, global ones too.
  EXPECT_EQ(ignore_remove_name("GLOBAL1"), 1);
  // Global2 is now in the local file as well and stays listed after the global file is gone.
  EXPECT_EQ(orvane_test::read_file(config_path("local_ignores.txt")), "Troll\nAVeryLongNameIsH\nGlobal2\n");
  EXPECT_EQ(ignore_remove_name("Global1"), -1);
  EXPECT_EQ(ignored_count, 3);
  EXPECT_EQ(ignore_add_name("Again", 0), 1) << "a freed slot is used again";
  // Without the global file, the next read takes its names from the local list alone, and "Again",
  // which was never saved, is gone.
  EXPECT_EQ(std::remove(config_path("global_ignores.txt").c_str()), 0);

  // A full table refuses the 1001st name and writes nothing.
  read_ignore_files();
  const std::string before = orvane_test::read_file(config_path("local_ignores.txt"));
  // Starts at the current count and adds just enough different names to fill the table, none of
  // them saved.
  for (int i = ignored_count; i < MAX_IGNORES; ++i) ASSERT_EQ(ignore_add_name(("n" + std::to_string(i)).c_str(), 0), 1);
  // Asks for saving, so an unchanged file shows that the refusal comes before the write.
  EXPECT_EQ(ignore_add_name("OneMore", 1), -2);
  EXPECT_EQ(orvane_test::read_file(config_path("local_ignores.txt")), before);
}

TEST_F(IgnoresTest, NamesAreFoundInEverySlotAfterOthersWent) {
  // The names take slots 0 to 4 in this order, which the removals below and the final listing
  // depend on.
  for (const char* name : {"Alpha", "Bobby", "Carla", "Troll", "Zed"}) ASSERT_EQ(ignore_add_name(name, 0), 1);
  ASSERT_EQ(ignore_remove_name("zed"), 1);    // the highest slot
  ASSERT_EQ(ignore_remove_name("BOBBY"), 1);  // one between others
  ASSERT_EQ(ignore_add_name("Dave", 0), 1);   // takes the lowest free slot, Bobby's
  // Besides the names themselves, it tries near misses: one letter short, one too many, another
  // first letter, and the empty name, which must not match a freed slot.
  struct Case {
    const char* name;
    int listed;
  } cases[] = {
      {"Alpha", 1}, {"aLPHA", 1}, {"CARLA", 1}, {"troll", 1}, {"Dave", 1},
      {"Bobby", 0}, {"Zed", 0},   {"Alph", 0},  {"Alphas", 0}, {"Xroll", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ignore_is_listed(c.name), c.listed) << c.name;
  EXPECT_EQ(ignore_add_name("Zed", 0), 1) << "a name removed can be listed again";
  EXPECT_EQ(ignore_is_listed("zED"), 1);
  EXPECT_EQ(screen("\x85Zed: back again", 0), 1);
  // The listing follows the slots, not the order of adding: Dave stands second, in Bobby's old
  // place, and Zed is last again.
  console_list_ignores(nullptr, 0);
  EXPECT_EQ(newest_line(), "\x85You are currently ignoring:\nAlpha, Dave, Carla, Troll, Zed");
}

TEST_F(IgnoresTest, TheIgnoreCommandsAsTyped) {
  // The commands run in order on one table, so a case may depend on those before it. The replies
  // repeat the name in the case it was typed, even where it matched an entry written differently.
  struct Case {
    std::string typed, shown;
  } cases[] = {
      {"#ignore ab", "\x7fName too short, only names>=3 characters can be used! Name not added to the ignore list!"},
      {"#ignore abcdefghijklmnop", "\x7fName too long, the max limit is 15 characters. Name not added to the ignore list!"},
      {"#ignore abcdefghijklmno more", "\x7fName too long, the max limit is 15 characters. Name not added to the ignore list!"},
      {"#ignore Troll", "\x82Troll was added to your ignore list!"},
      {"#ignore troll", "\x7fYou are already ignoring troll!"},
      {"#ignore  Other  ", "\x82Other was added to your ignore list!"},
      {"#ignores", "\x85You are currently ignoring:\nTroll, Other"},
      {"#unignore xy", "\x7fName too short, only names>=3 characters can be used! Name not removed from the ignore list!"},
      {"#unignore TROLL", "\x82OK, TROLL was removed from your ignore list!"},
      {"#unignore Troll", "\x7fYou are NOT ignoring Troll in the first place!"},
      {"#unignore Other", "\x82OK, Other was removed from your ignore list!"},
      {"#ignores", "\x85You are ignoring no one!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    type(c.typed);
    EXPECT_EQ(newest_line(), c.shown);
  }
  // Removing Other has just rewritten the file with no names, so it stays empty unless the next
  // command saves. The name must still work for this run.
  save_ignores = 0;
  type("#ignore Unsaved");
  EXPECT_EQ(ignore_is_listed("Unsaved"), 1);
  EXPECT_EQ(orvane_test::read_file(config_path("local_ignores.txt")), "");
}
