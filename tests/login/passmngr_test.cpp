// The password manager's store: the logins file read and written, one entry per name
// whatever its case, the sort, the key faults that move the old files aside, the pending
// password of "change_pass" and the plain functions the screens call. The files' modes and
// the log are read back: no password, key or cipher text may reach the log.
#include "login/passmngr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/translations.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "support/test_support.h"

using namespace orvane_test;
using Password_Manaager::Logins;
using XOR_Cipher::Cipher;

namespace {

// The 16 bytes counting_source gives, A0 to AF, as 32 hex digits. A store that makes its own key
// from that source therefore ends up with this key, and stored_line() can foretell its file.
const std::string KEY_HEX = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";

// Gives the same bytes at each call, so a newly made key can be compared with KEY_HEX.
bool counting_source(unsigned char* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(0xA0 + i);
  return true;
}
// Reports failure and writes nothing. Tests with a good key file pass it too, which shows that
// reading a key asks for no random bytes.
bool failing_source(unsigned char*, size_t) { return false; }

// Only the permission bits are kept. A missing file gives 0, so a check for 0600 fails on it as
// well.
unsigned mode_of(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The line the store writes for a pair under KEY_HEX.
std::string stored_line(const std::string& name, const std::string& password) {
  // Name, one blank, the cipher text in hex and a line feed. For "Zed" the hex begins at position
  // 4, which the log check below uses.
  return name + " " + Cipher::cipher_to_hex(Cipher(KEY_HEX).encrypt(password)) + "\n";
}

// Keeps the store's own order, so a comparison checks the sort along with the names.
std::vector<std::string> names_of(const Logins& logins) {
  std::vector<std::string> names;
  for (const auto& e : logins.entries()) names.push_back(e.user_name);
  return names;
}

// The first byte is the line's colour; callers drop it with substr(1).
std::string last_console_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
}

class PasswordStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_localised_strings(); }
  void SetUp() override {
    // The slash at the end matters: file names are simply appended to the folder.
    dir = make_scratch_dir("passmngr") + "/";
    logins_path = dir + "passmngr_logins";
    key_path = dir + "passmngr_key";
  }
  // Puts a good key in place first, so that the store reads it instead of making one.
  void write_key() { write_file(key_path, KEY_HEX + "\n"); }

  std::string dir, logins_path, key_path;
};

}  // namespace

TEST_F(PasswordStore, APairIsStoredOwnerOnlyAndTheLogStaysFreeOfSecrets) {
  // Started before the store is built, so that what the store logs while it makes its key and
  // writes its files is searched too.
  LogWatch log;
  {
    // The block ends this store before the files are read back and opened by a second one, so the
    // checks see only what reached the disk.
    Logins logins(dir, counting_source);
    ASSERT_TRUE(logins.usable());
    logins.add("Zed", "hunter22");
    logins.add("amy", "pass!word");
  }
  EXPECT_EQ(read_file(key_path), KEY_HEX + "\n");
  // "amy" comes first though it was added last: the sort ignores case, while by plain byte values
  // "Z" would come before "a".
  EXPECT_EQ(read_file(logins_path), stored_line("amy", "pass!word") + stored_line("Zed", "hunter22"));
  EXPECT_EQ(mode_of(key_path), 0600u);
  EXPECT_EQ(mode_of(logins_path), 0600u);

  const Logins again(dir, failing_source);  // the key is read, no random needed
  ASSERT_TRUE(again.usable());
  ASSERT_EQ(again.entries().size(), 2u);
  EXPECT_EQ(again.entries()[1].user_name, "Zed");
  EXPECT_EQ(again.entries()[1].password, "hunter22");

  const std::string text = log.text();
  // Besides the passwords, it looks for the first 8 digits of the key and of one cipher text, so
  // that a partly printed secret is found too.
  for (const std::string& secret : {std::string("hunter22"), std::string("pass!word"), KEY_HEX.substr(0, 8),
                                    stored_line("Zed", "hunter22").substr(4, 8)})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " reached the log";
}

TEST_F(PasswordStore, OneEntryPerNameWhateverItsCase) {
  write_key();
  Logins logins(dir, failing_source);
  logins.add("Player", "first1");
  logins.add("PLAYER", "first1");  // the name as typed last is kept
  ASSERT_EQ(logins.entries().size(), 1u);
  EXPECT_EQ(logins.entries()[0].user_name, "PLAYER");
  // The password did not change here, but the new spelling of the name alone is reason enough to
  // write the file again.
  EXPECT_EQ(read_file(logins_path), stored_line("PLAYER", "first1"));
  logins.add("player", "second2");
  ASSERT_EQ(logins.entries().size(), 1u);
  EXPECT_EQ(logins.entries()[0].password, "second2");

  // An unchanged pair writes nothing.
  ASSERT_EQ(unlink(logins_path.c_str()), 0);
  EXPECT_FALSE(logins.common_add("player", "second2"));
  logins.add("player", "second2");
  EXPECT_FALSE(exists(logins_path));
}

TEST_F(PasswordStore, NamesSortByTheirLowerCaseForm) {
  write_key();
  Logins logins(dir, failing_source);
  for (const char* name : {"Bob", "alice", "al", "Carl", "ALBERT"}) logins.add(name, "secret");
  // In lower case "al" is the start of "albert" and so comes first, and "albert" comes before
  // "alice" because "b" is less than "i".
  EXPECT_EQ(names_of(logins), (std::vector<std::string>{"al", "ALBERT", "alice", "Bob", "Carl"}));
}

TEST_F(PasswordStore, BadLinesAreReportedAndSkipped) {
  write_key();
  const std::string long_name(16, 'n');
  // The order of the lines matters, since the log names them by number from 1. The name of 16
  // characters is over the limit, and 34 hex digits stand for 17 bytes, more than a password may
  // have. The last line is cut after 7 of its 8 hex digits and has no line feed.
  write_file(logins_path, stored_line("good", "secret") + "three words here\n" + "lonely\n" + "\n" +
                              stored_line(long_name, "secret") + "badhex zz12\n" +
                              "toolong " + std::string(34, 'a') + "\n" + stored_line("Good", "secret") +
                              stored_line("crlf", "secret").substr(0, stored_line("crlf", "secret").size() - 1) +
                              "\r\n" + stored_line("last", "nonl").substr(0, 12));
  LogWatch log;
  const Logins logins(dir, failing_source);
  // "Good" on a later line replaces "good", since names differing only in case are one entry.
  // "crlf" shows that a carriage return before the line feed does no harm.
  EXPECT_EQ(names_of(logins), (std::vector<std::string>{"crlf", "Good"}));
  // The log lines start with the full signature of the function, so renaming it or changing its
  // parameters breaks these checks.
  const std::string load = "void Password_Manaager::Logins::load(): ";
  EXPECT_TRUE(log.has(load + "Invalid line [line 2]")) << "three words";
  EXPECT_TRUE(log.has(load + "Invalid line [line 3]")) << "one word";
  EXPECT_TRUE(log.has(load + "Invalid line [line 4]")) << "empty";
  EXPECT_TRUE(log.has("bool Password_Manaager::Logins::common_add(const std::string &, const std::string &): "
                      "Error adding username [" + long_name + "]"));
  EXPECT_TRUE(log.has(load + "Not loading username [" + long_name + "]"));
  EXPECT_TRUE(log.has(load + "Not loading username [badhex]"));
  EXPECT_TRUE(log.has(load + "Not loading username [toolong]"));
  EXPECT_TRUE(log.has(load + "Not loading username [last]")) << "a cut cipher text";
  // A malformed line may hold a password, so the log gives its number and never its text.
  EXPECT_FALSE(log.has("three words here")) << "a line's text reached the log";
  EXPECT_FALSE(log.has("lonely"));
}

TEST_F(PasswordStore, AMissingFileGivesAnEmptyList) {
  write_key();
  LogWatch log;
  const Logins logins(dir, failing_source);
  // A missing logins file is the normal state before the first save: it is logged, but the list is
  // just empty.
  EXPECT_TRUE(logins.entries().empty());
  EXPECT_TRUE(log.has("void Password_Manaager::Logins::load(): Failed to open [" + logins_path + "]"));
}

TEST_F(PasswordStore, LoginsTheKeyCannotReadAreMovedAside) {
  // The keys are 15 bytes, 17 bytes, no hex at all, and missing. In the last row there is no key
  // file to move, so only the logins go aside.
  struct Case {
    const char* name;
    const char* key_file;  // null: no key file
    bool key_kept_aside;
  } cases[] = {
      {"short key", "a0a1a2a3a4a5a6a7a8a9aaabacadae\n", true},
      {"long key", "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0\n", true},
      {"not hex", "not-a-key\n", true},
      {"no key", nullptr, false},
  };
  for (const Case& c : cases) {
    // Called by hand to give each case a new folder; the "no key" case would otherwise find the
    // key_path.bak.2 of the case before.
    SetUp();
    const std::string old_logins = stored_line("saved", "secret");
    write_file(logins_path, old_logins);
    // With ".bak" taken, the move must go on to ".bak.2" and leave the earlier copy alone.
    write_file(logins_path + ".bak", "an earlier one\n");
    if (c.key_file) write_file(key_path, c.key_file);
    {
      Logins logins(dir, counting_source);
      ASSERT_TRUE(logins.usable()) << c.name;
      // The saved line was made with KEY_HEX, and the new key from counting_source is KEY_HEX as
      // well. Had the old file been loaded after the key was made, "saved" would show up here, so
      // the empty list proves that it was moved away first.
      EXPECT_TRUE(logins.entries().empty()) << c.name << ": passwords read under the wrong key";
      logins.add("fresh", "newpass");
    }
    EXPECT_EQ(read_file(logins_path + ".bak"), "an earlier one\n") << c.name;
    EXPECT_EQ(read_file(logins_path + ".bak.2"), old_logins) << c.name;
    // The key's own ".bak" is free, yet it goes to ".bak.2": both files take the same number, so a
    // set-aside key stays matched with its logins.
    EXPECT_EQ(exists(key_path + ".bak.2"), c.key_kept_aside) << c.name;
    if (c.key_kept_aside) EXPECT_EQ(read_file(key_path + ".bak.2"), c.key_file) << c.name;
    EXPECT_EQ(read_file(key_path), KEY_HEX + "\n") << c.name;
    EXPECT_EQ(mode_of(key_path), 0600u) << c.name;
    EXPECT_EQ(read_file(logins_path), stored_line("fresh", "newpass")) << c.name;
  }
}

// Without a key file a new key is needed, and none can be made. The old logins must then stay
// where they are: they are moved only once a new key can be had.
TEST_F(PasswordStore, NoRandomSourceNoStore) {
  write_file(logins_path, "kept as it is\n");
  Logins logins(dir, failing_source);
  EXPECT_FALSE(logins.usable());
  EXPECT_EQ(read_file(logins_path), "kept as it is\n");
  EXPECT_FALSE(exists(key_path));
  EXPECT_FALSE(exists(logins_path + ".bak"));
}

TEST(PasswordChange, TheArgumentsOfChangePass) {
  // Exactly two words are wanted, with any blanks around and between them. The rules apply to the
  // second word: 15 characters pass and 16 do not, while the old password "old" is not held to a
  // length.
  struct Case {
    const char* text;
    bool accepted;
    const char* new_password;
  } cases[] = {
      {"oldpass newpass", true, "newpass"},
      {"  old   new!pass  ", true, "new!pass"},
      {"old abc", false, ""},                     // too short
      {"old 0123456789abcdef", false, ""},        // 16 characters
      {"old 0123456789abcde", true, "0123456789abcde"},
      {"old with~tilde", false, ""},              // 126 is out
      {"old", false, ""},
      {"old new pass", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Password_Manaager::parse_change_pass_args(c.text, &out), c.accepted) << c.text;
    // The output is compared only on success; after a refusal callers should not rely on it.
    if (c.accepted) EXPECT_EQ(out, c.new_password) << c.text;
  }
}

namespace {

// The plain functions work on the current server profile's folder with the option.
class PasswordManager : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_localised_strings(); }
  void SetUp() override {
    LogWatch start_logging_once;  // the configuration folder exists once logging started
    folder = server_config_dir();
    remove_files();
    // The store is not opened yet at this point: tests still write their files or change the
    // source after SetUp, and the first passmngr_ call that needs the store finds them.
    passmngr_use_random_source(counting_source);
    passmngr_enabled = 1;
  }
  void TearDown() override {
    // The store outlives a test unless it is destroyed, and the next test would then see these
    // entries instead of its own files. It goes before the files do.
    passmngr_destroy();
    passmngr_use_random_source(nullptr);
    passmngr_enabled = 0;
    remove_files();
  }
  void remove_files() {
    for (const char* name : {"passmngr_logins", "passmngr_key", "passmngr_logins.bak", "passmngr_key.bak"})
      unlink((folder + name).c_str());
  }
  std::string folder;
};

}  // namespace

TEST_F(PasswordManager, TheStartUpFillIsCaseSensitive) {
  write_file(folder + "passmngr_key", KEY_HEX + "\n");
  write_file(folder + "passmngr_logins", stored_line("Hero", "heroic1"));
  struct Case {
    const char* name;
    const char* filled;
  } cases[] = {{"Hero", "heroic1"}, {"hero", "typed"}, {"HERO", "typed"}, {"Heroine", "typed"}};
  for (const Case& c : cases) {
    set_login_name(c.name);
    // Set anew for each name, because the "Hero" case has overwritten it with the stored password.
    set_login_password("typed");
    passmngr_fill_password();
    // Stricter than the store, which treats "Hero" and "HERO" as one entry: here only the exact
    // spelling brings the password.
    EXPECT_STREQ(get_login_password(), c.filled) << c.name;
  }
}

TEST_F(PasswordManager, ALoginIsStoredOnlyWithTheOptionOn) {
  set_login_name("Walker");
  set_login_password("walk1ng");
  // With the option off neither the save nor the fill may open the store, since opening it would
  // already make a key file.
  passmngr_enabled = 0;
  passmngr_save_current_login();
  passmngr_fill_password();
  EXPECT_FALSE(exists(folder + "passmngr_key")) << "the option off reads and writes nothing";
  passmngr_enabled = 1;
  passmngr_save_current_login();
  EXPECT_EQ(read_file(folder + "passmngr_logins"), stored_line("Walker", "walk1ng"));
  EXPECT_EQ(mode_of(folder + "passmngr_logins"), 0600u);
}

TEST_F(PasswordManager, APendingChangeIsStoredOnTheServersConfirmation) {
  set_login_name("Walker");
  set_login_password("oldpass");
  passmngr_save_current_login();

  // Accepts the arguments and only holds the new password in memory; the server may still refuse
  // the change.
  EXPECT_EQ(passmngr_check_change_pass("oldpass newpass"), 1);
  EXPECT_EQ(read_file(folder + "passmngr_logins"), stored_line("Walker", "oldpass")) << "stored before the server";
  // The confirmation writes the held password and also makes it the current login password, so the
  // next log-in uses it.
  EXPECT_EQ(passmngr_confirm_change_pass(), 1);
  EXPECT_EQ(read_file(folder + "passmngr_logins"), stored_line("Walker", "newpass"));
  EXPECT_STREQ(get_login_password(), "newpass");

  // A confirmation without a pending password stores nothing and asks for "passmngr_error".
  EXPECT_EQ(passmngr_confirm_change_pass(), 0);
  // The new password "bad" is too short, so nothing is held and the confirmation after it has
  // nothing to store.
  EXPECT_EQ(passmngr_check_change_pass("oldpass bad"), 0);
  EXPECT_EQ(passmngr_confirm_change_pass(), 0);
  EXPECT_EQ(read_file(folder + "passmngr_logins"), stored_line("Walker", "newpass"));

  passmngr_enabled = 0;
  // With the option off both calls report success, so no error is shown to a player who does not
  // use the store.
  EXPECT_EQ(passmngr_check_change_pass("oldpass other12"), 1);
  EXPECT_EQ(passmngr_confirm_change_pass(), 1) << "with the option off there is nothing to warn of";
}

TEST_F(PasswordManager, WithoutARandomSourceTheStoreStaysOffAndSaysSo) {
  // Replaces the source from SetUp before the first call that opens the store; no key file exists,
  // so the key cannot be made.
  passmngr_use_random_source(failing_source);
  cleanup_text_buffers();  // what earlier tests left, freed before the buffer starts empty
  init_text_buffer();
  set_login_name("Walker");
  set_login_password("walk1ng");
  passmngr_save_current_login();
  EXPECT_EQ(last_console_line().substr(1), passmngr_no_key_str);
  // An unchanged index of the last line shows that the second try wrote nothing to the console.
  const int lines = last_text_line;
  passmngr_save_current_login();
  EXPECT_EQ(last_text_line, lines) << "said once";
  EXPECT_FALSE(exists(folder + "passmngr_key"));
  EXPECT_FALSE(exists(folder + "passmngr_logins"));
  // The option is on but there is no store, so the confirmation reports failure.
  EXPECT_EQ(passmngr_confirm_change_pass(), 0);
  cleanup_text_buffers();
}
