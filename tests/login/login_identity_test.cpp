// The log-in identity: the lower-case copy of the name and the login window's error line.
#include <gtest/gtest.h>

#include <string>

#include "config/translations.h"
#include "login/login.h"

namespace {

// The localised strings are set up once for the suite, before the tests compare error texts.
class LoginIdentity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_localised_strings(); }
};

}  // namespace

TEST_F(LoginIdentity, TheLowerCaseCopyFollowsTheName) {
  set_login_name("MiXed_Name\xC4");
  EXPECT_STREQ(get_login_name(), "MiXed_Name\xC4");
  EXPECT_STREQ(get_login_name_lower(), "mixed_name\xC4") << "byte-wise, ASCII letters only";
  // The 27 characters are cut to the first 15, in the name and in its lower-case copy alike.
  set_login_name("a-name-that-is-far-too-long");
  EXPECT_STREQ(get_login_name(), "a-name-that-is-");
  EXPECT_STREQ(get_login_name_lower(), "a-name-that-is-");
  set_login_password("secret");
  EXPECT_STREQ(get_login_password(), "secret");
}

// The length decides how much of the text is used: 9 takes "Redefined" out of a longer string. A
// zero length or a null text gives the invalid-password message, with its prefix even when none
// was asked for. Text beyond the buffer is cut to LOGIN_ERROR_TEXT_SIZE - 1 characters.
TEST_F(LoginIdentity, TheErrorLine) {
  const std::string long_text(600, 'x');
  struct Case {
    const char* text;
    int length;
    int with_prefix;
    std::string shown;
  } cases[] = {
      {"You don't exist!", 16, 1, "Error: You don't exist!"},
      {"Redefined and more", 9, 0, "Redefined"},
      {"anything", 0, 0, "Error: Invalid password!"},
      {nullptr, 5, 1, "Error: Invalid password!"},
      {long_text.c_str(), 600, 0, std::string(LOGIN_ERROR_TEXT_SIZE - 1, 'x')},
  };
  for (const Case& c : cases) {
    set_login_error(c.text, c.length, c.with_prefix);
    EXPECT_EQ(get_login_error(), c.shown);
  }
  clear_login_error();
  EXPECT_STREQ(get_login_error(), "");
}

// The name's length is tested first, then the password's length, then its characters. Three
// characters are too few for a password and four are enough. Blank (32), tab (9) and tilde (126)
// fall outside the accepted 33 to 125, as do bytes above ASCII.
TEST_F(LoginIdentity, DetailsAreCheckedBeforeSending) {
  struct Case {
    const char* name;
    const char* password;
    int accepted;
    const char* error;
  } cases[] = {
      {"ab", "secret", 0, "Error: Username MUST be at least 3 characters long!"},
      {"", "", 0, "Error: Username MUST be at least 3 characters long!"},  // the first failure wins
      {"abc", "abc", 0, "Error: The password MUST be at least 4 characters long!"},
      {"abc", "with blank", 0, "Error: Bad password!"},
      {"abc", "tilde~", 0, "Error: Bad password!"},
      {"abc", "tab\there", 0, "Error: Bad password!"},
      {"abc", "\xe9t\xe9t\xe9", 0, "Error: Bad password!"},
      {"abc", "abcd", 1, ""},
      {"Mixed_Case1", "!}{|<>?@", 1, ""},  // 33 and 125 are the edges
      {"abc", "!!!!", 1, ""},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so an accepted one cannot show the error of the case before it.
    clear_login_error();
    set_login_name(c.name);
    set_login_password(c.password);
    EXPECT_EQ(check_login_details(), c.accepted) << c.name << " / " << c.password;
    EXPECT_STREQ(get_login_error(), c.error) << c.name << " / " << c.password;
  }
}
