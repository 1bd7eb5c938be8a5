/*
 * Checks that user files are saved through a temporary file that replaces the target only once its
 * content is complete. The tests look at the result, the stored content and the folder listing,
 * since a leftover temporary would show as an extra entry. They cover permissions, failed writes,
 * appending, symbolic links and overlapping saves.
 */
#include "io/user_file_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Joins the entry names, each followed by a space. The order is unspecified, so the result is
// compared only where a single entry is expected.
std::string only_entries(const std::string& folder) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) names += entry.path().filename().string() + " ";
  return names;
}

TEST(UserFileSave, ReplacesTheFileAndLeavesNoTemporaryBehind) {
  std::string folder = orvane_test::make_scratch_dir("save");
  std::string path = folder + "/state.json";
  orvane_test::write_file(path, "old content that is longer");
  // 0640 differs from the 0600 a new file gets, so the later check can tell a kept mode from a
  // default one.
  chmod(path.c_str(), 0640);
  ASSERT_EQ(save_user_file(path.c_str(), "new", 3), 0);
  EXPECT_EQ(orvane_test::read_file(path), "new");
  EXPECT_EQ(only_entries(folder), "state.json ");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "an existing file keeps its permissions";

  std::string fresh = folder + "/fresh.txt";
  ASSERT_EQ(save_user_file(fresh.c_str(), "", 0), 0);
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "a new user file is private";
  EXPECT_EQ(info.st_size, 0);
}

TEST(UserFileSave, AFailedWriteKeepsTheOldFileWhole) {
  std::string folder = orvane_test::make_scratch_dir("save_fail");
  std::string path = folder + "/ov.ini";
  orvane_test::write_file(path, "#a = 1\n");
  // The callback writes new text and then returns false, as on a full disk. Those bytes went to
  // the temporary file, so the old content must survive.
  EXPECT_EQ(save_user_file_with(path.c_str(), [](FILE* out) {
              fputs("#a = 2\n", out);
              errno = ENOSPC;
              return false;
            }),
            -1);
  EXPECT_EQ(orvane_test::read_file(path), "#a = 1\n");
  EXPECT_EQ(only_entries(folder), "ov.ini ");

  // A folder that cannot take the temporary file (read-only, or gone) fails the same way.
  std::string missing = folder + "/no/such/folder/file";
  EXPECT_EQ(save_user_file(missing.c_str(), "x", 1), -1);
  // Root bypasses permission bits, so the read-only folder would not stop the save.
  if (geteuid() != 0) {
    // Without write permission on the folder no temporary can be created, even though the file
    // itself is writable.
    chmod(folder.c_str(), 0500);
    EXPECT_EQ(save_user_file(path.c_str(), "x", 1), -1);
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(orvane_test::read_file(path), "#a = 1\n");
  }
}

TEST(UserFileSave, AppendingKeepsWhatWasThere) {
  std::string folder = orvane_test::make_scratch_dir("append");
  std::string path = folder + "/local_ignores.txt";
  ASSERT_EQ(append_user_file(path.c_str(), "Bob\n", 4), 0);
  ASSERT_EQ(append_user_file(path.c_str(), "Alice\n", 6), 0);
  EXPECT_EQ(orvane_test::read_file(path), "Bob\nAlice\n");
  EXPECT_EQ(only_entries(folder), "local_ignores.txt ");

  // A file that cannot be read is not replaced by the new line alone.
  if (geteuid() != 0) {
    // Write-only: appending has to read the old lines first, so it must fail instead of saving
    // "Eve" alone.
    chmod(path.c_str(), 0200);
    EXPECT_EQ(append_user_file(path.c_str(), "Eve\n", 4), -1);
    chmod(path.c_str(), 0600);
    EXPECT_EQ(orvane_test::read_file(path), "Bob\nAlice\n");
  }
}

TEST(UserFileSave, ALinkedFileIsReplacedThroughItsLink) {
  std::string folder = orvane_test::make_scratch_dir("save_link");
  fs::create_directories(folder + "/dotfiles");
  orvane_test::write_file(folder + "/dotfiles/ov.ini", "old");
  // The relative target is resolved from the link's own folder, not from the current one.
  ASSERT_EQ(symlink("dotfiles/ov.ini", (folder + "/ov.ini").c_str()), 0);
  ASSERT_EQ(save_user_file((folder + "/ov.ini").c_str(), "shared", 6), 0);
  EXPECT_TRUE(fs::is_symlink(folder + "/ov.ini"));
  EXPECT_EQ(orvane_test::read_file(folder + "/dotfiles/ov.ini"), "shared");
  EXPECT_EQ(only_entries(folder + "/dotfiles"), "ov.ini ");
}

TEST(UserFileSave, TwoWritersNeverMixTheirContent) {
  std::string folder = orvane_test::make_scratch_dir("save_race");
  std::string path = folder + "/client_state.json";
  std::string a(64 * 1024, 'a'), b(64 * 1024, 'b');
  // The first writer is still writing when the second one saves: each has its own temporary
  // file, so the result is one writer's content whole.
  ASSERT_EQ(save_user_file_with(path.c_str(), [&](FILE* out) {
              fwrite(a.data(), 1, a.size() / 2, out);
              // This inner save completes while the outer one is half written. The outer save then
              // replaces the file last, so the final content is all "a".
              EXPECT_EQ(save_user_file(path.c_str(), b.data(), b.size()), 0);
              fwrite(a.data(), 1, a.size() / 2, out);
              return true;
            }),
            0);
  EXPECT_EQ(orvane_test::read_file(path), a);
  EXPECT_EQ(only_entries(folder), "client_state.json ");
}

}  // namespace
