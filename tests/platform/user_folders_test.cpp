// The user's data folder follows the XDG base-directory convention.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/user_folders.h"

namespace {

// Sets or (with null) unsets a variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

}  // namespace

TEST(UserFolders, DataHomeWhenAbsoluteElseTheHomeFoldersLocalShare) {
  const struct {
    const char* data_home;
    const char* home;
    const char* expected;  // null: no folder
  } cases[] = {
      {"/srv/data", "/home/p", "/srv/data/Orvane/"},
      {nullptr, "/home/p", "/home/p/.local/share/Orvane/"},
      {"", "/home/p", "/home/p/.local/share/Orvane/"},
      {"relative/data", "/home/p", "/home/p/.local/share/Orvane/"},  // ignored, as the convention says
      {"/srv/data", nullptr, "/srv/data/Orvane/"},
      {nullptr, nullptr, nullptr},
      {nullptr, "", nullptr},
  };
  for (const auto& c : cases) {
    ScopedEnv data_home("XDG_DATA_HOME", c.data_home);
    ScopedEnv home("HOME", c.home);
    char out[256] = "junk";
    const int found = platform_user_data_dir(out, sizeof(out));
    EXPECT_EQ(found, c.expected ? 1 : 0) << (c.data_home ? c.data_home : "-") << " " << (c.home ? c.home : "-");
    EXPECT_STREQ(out, c.expected ? c.expected : "");
  }
  // A path that does not fit is no folder at all, never a cut one.
  ScopedEnv data_home("XDG_DATA_HOME", "/srv/data");
  char small[12];
  EXPECT_EQ(platform_user_data_dir(small, sizeof(small)), 0);
  EXPECT_STREQ(small, "");
}
