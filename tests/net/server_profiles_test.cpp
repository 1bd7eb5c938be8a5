#include <gtest/gtest.h>

#include <string>

#include "core/startup.h"
#include "io/ovpathwrapper.h"
#include "net/server_profiles.h"
#include "support/test_support.h"

using namespace orvane_test;

namespace {

// Writes "servers.lst" into the user's base folder, where it is looked for first.
void load_list(const std::string& content) {
  write_file(std::string(user_base_dir()) + "servers.lst", content);
  load_server_profiles("servers.lst");
}

void select_with_argument(const char* argument) {
  static char program[] = "orvane";
  static std::string arg;
  arg = argument ? argument : "";
  static char* argv[2];
  argv[0] = program;
  argv[1] = arg.data();
  set_program_arguments(argument ? 2 : 1, argv);
  select_server_profile();
}

}  // namespace

TEST(ServerProfiles, LinesAreParsedWithTheirEncryptionWordsAndDescriptions) {
  load_list(
      "# comment line\r\n"
      "main main_dir game.example 2000 crypt The main server\r\n"
      "pk pk 10.0.0.2 2001 Clear PK server\n"
      "test test_dir test.example 2002 Welcome to testing\n"
      "bare bare host 2003\n"
      "three words only\n"
      "\n"
      "tail tail host 2004 encrypted # trailing comment\n");
  ASSERT_EQ(server_profile_count(), 5);
  struct Case {
    const char* id;
    const char* dir;
    unsigned port;
    int encrypted;
    const char* description;
  } cases[] = {
      {"main", "main_dir", 2000, 1, " The main server"},
      {"pk", "pk", 2001, 0, " PK server"},
      {"test", "test_dir", 2002, 0, " Welcome to testing"},
      {"bare", "bare", 2003, 0, ""},
      {"tail", "tail", 2004, 1, " "},
  };
  for (int i = 0; i < 5; ++i) {
    const server_profile* p = server_profile_at(i);
    EXPECT_STREQ(p->id, cases[i].id);
    EXPECT_STREQ(p->dir, cases[i].dir);
    EXPECT_EQ(p->port, cases[i].port);
    EXPECT_EQ(p->encrypted, cases[i].encrypted) << p->id;
    EXPECT_STREQ(p->description, cases[i].description) << p->id;
  }
  EXPECT_EQ(find_server_profile("MAIN"), 0);
  EXPECT_EQ(find_server_profile("none"), -1);
  EXPECT_EQ(find_server_profile(""), -1);
  EXPECT_EQ(get_default_server_index(), 0);
}

TEST(ServerProfiles, SelectionPrefersCommandLineThenSavedDefaultThenMain) {
  // Each start chooses once, before any profile folder is in use.
  auto start = [](const char* argument) {
    free_server_profiles();
    load_list("other o h 1\nmain m h 2\npk p h 3\n");
    select_with_argument(argument);
    return std::string(get_server_profile_id());
  };
  EXPECT_EQ(start(nullptr), "main");
  EXPECT_STREQ(get_server_profile_dir(), "m");
  EXPECT_EQ(server_config_dir_exists(), 1);
  EXPECT_EQ(start("PK"), "pk");

  save_default_server_id(0);
  EXPECT_EQ(read_file(std::string(user_base_dir()) + "default_server_id.txt"), "other");
  EXPECT_EQ(start("unknown"), "other");
  EXPECT_EQ(get_default_server_index(), 0);
  save_default_server_id(7);  // out of range: nothing happens
  EXPECT_EQ(read_file(std::string(user_base_dir()) + "default_server_id.txt"), "other");
  std::remove((std::string(user_base_dir()) + "default_server_id.txt").c_str());
  free_server_profiles();
  EXPECT_STREQ(get_server_profile_id(), "<unset>");
  EXPECT_STREQ(get_server_profile_dir(), "");
}

// The saved default is replaced whole, never emptied and refilled in place: a reader that
// holds the old file (or a crash half-way through the save) still finds a whole id.
TEST(ServerProfiles, SavedDefaultReplacesTheOldFileWhole) {
  free_server_profiles();
  // The first profile is saved, as in the selection test: the saved index outlives the list.
  load_list("other o h 1\nmain m h 2\n");
  const std::string path = std::string(user_base_dir()) + "default_server_id.txt";
  write_file(path, "main");
  FILE* held = fopen(path.c_str(), "r");
  ASSERT_NE(held, nullptr);
  save_default_server_id(0);
  char old_text[16] = "";
  EXPECT_NE(fgets(old_text, sizeof(old_text), held), nullptr);
  fclose(held);
  EXPECT_STREQ(old_text, "main");
  EXPECT_EQ(read_file(path), "other");
  std::remove(path.c_str());
  free_server_profiles();
}

TEST(ServerProfiles, NewProfileFolderGetsTheOptionsFileOfMain) {
  free_server_profiles();
  load_list("main main h 1\nfresh fresh_dir h 2\n");
  make_dir_chain((std::string(user_base_dir()) + "main/").c_str(), 0);
  write_file(std::string(user_base_dir()) + "main/ov.ini", "#language = de\n");
  select_with_argument("fresh");
  EXPECT_EQ(read_file(std::string(user_base_dir()) + "fresh_dir/ov.ini"), "#language = de\n");
  free_server_profiles();
}

TEST(ServerProfilesDeathTest, BadListsAndMissingMainEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(load_list(""), testing::ExitedWithCode(1), "Fatal error: servers.lst is empty!");
  EXPECT_EXIT(load_server_profiles("no_such_servers.lst"), testing::ExitedWithCode(1),
              "Fatal error: no_such_servers.lst file missing!");
  // An unknown id on the command line falls back to the saved default, then to "main".
  EXPECT_EXIT(
      {
        load_list("pk p h 1\n");
        select_with_argument("nosuch");
      },
      testing::ExitedWithCode(1), "Fatal error: Fallback server profile ID \\[main\\] not found in servers.lst.");
}

// The folder name of a profile becomes part of every per-server path, so a "servers.lst"
// line (a data file that updates can replace) must not be able to point it outside the
// user's base folder.
TEST(ServerProfiles, FolderNamesThatLeaveTheBaseFolderAreRefused) {
  write_file(std::string(user_base_dir()) + "servers.lst",
             "up ../../escape host 2000\n"
             "parent .. host 2001\n"
             "abs /etc host 2002\n"
             "nested main/sub host 2003\n"
             "back a\\..\\b host 2004\n"
             "main main host 2005 A good one\n");
  load_server_profiles("servers.lst");
  ASSERT_EQ(server_profile_count(), 1);
  EXPECT_STREQ(server_profile_at(0)->id, "main");
  EXPECT_STREQ(server_profile_at(0)->dir, "main");
}

// The connection keeps a 16-bit port: a larger number would quietly become another port.
TEST(ServerProfiles, PortsBeyondSixteenBitsAreRefused) {
  LogWatch log;
  load_list("far far host 70000\n"
            "negative negative host -1\n"
            "top top host 65535\n");
  ASSERT_EQ(server_profile_count(), 1);
  EXPECT_STREQ(server_profile_at(0)->id, "top");
  EXPECT_EQ(server_profile_at(0)->port, 65535u);
  EXPECT_TRUE(log.has("Server profile [far] in servers.lst ignored: its port 70000 is not a TCP port")) << log.text();
  EXPECT_TRUE(log.has("Server profile [negative] in servers.lst ignored")) << log.text();
}
