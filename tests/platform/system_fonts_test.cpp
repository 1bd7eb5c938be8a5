// The system font folder stand-in: it names a folder this platform has, and the font scan's
// one level of subfolders reaches the TrueType files Debian installs there.
#include <gtest/gtest.h>

#include <string>

#include "io/ovpathwrapper.h"
#include "platform/system_fonts.h"

namespace {
std::string found_dejavu;
int remember_dejavu(const char* path) {
  if (std::string(path).find("DejaVuSans.ttf") != std::string::npos) found_dejavu = path;
  return 0;
}
}  // namespace

TEST(SystemFonts, FolderHoldsTheInstalledTrueTypeFontsOneLevelDown) {
  ASSERT_STREQ(platform_system_font_dir(), PLATFORM_SYSTEM_FONT_DIR);
  ASSERT_EQ(platform_system_font_dir_exists(), 1);
  EXPECT_EQ(scan_dir_with_pattern(platform_system_font_dir(), "*.ttf", remember_dejavu, 0), 0);
  EXPECT_GT(scan_dir_with_pattern(platform_system_font_dir(), "*.ttf", remember_dejavu, 1), 0);
  EXPECT_EQ(found_dejavu, std::string(PLATFORM_SYSTEM_FONT_DIR) + "/dejavu/DejaVuSans.ttf");
}
