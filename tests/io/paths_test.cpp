/*
 * Exercises the path and file helpers against real folders: the home-based user folder, the
 * updates and custom folders below it, and a scratch data folder. Most tests plant files with put,
 * call one helper, then read the disk back to see what really changed. Process-wide state such as
 * the current folder, the file-size limit and the language is saved and put back by the test that
 * changes it. The fixture empties the updates and custom folders before each of its tests, but
 * files planted elsewhere need their own cleanup.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "config/translations.h"
#include "core/md5.h"
#include "io_test_support.h"

using io_test::FolderFixture;
using io_test::put;
using io_test::run;
using orvane_test::read_file;

namespace {

// False covers both a missing path and one that is not a folder. stat follows links, so a link to
// a folder counts as a folder.
bool is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes over the stream and closes it, so callers can pass an open call directly. A failed open
// comes back as "<null>" and shows up as a text mismatch instead of a crash.
std::string read_stream(FILE* f) {
  if (!f) return "<null>";
  std::string text;
  char block[256];
  size_t n;
  while ((n = fread(block, 1, sizeof(block), f)) > 0) text.append(block, n);
  fclose(f);
  return text;
}

void md5_of(const std::string& text, unsigned char digest[16]) {
  md5_state md5;
  md5_begin(&md5);
  md5_feed(&md5, text.data(), static_cast<uint32_t>(text.size()));
  md5_finish(&md5, digest);
}

}  // namespace

TEST(Folders, LiveUnderTheHomeFolderAndEndWithSlash) {
  std::string base = orvane_test::test_home() + "/.local/share/Orvane/";
  EXPECT_EQ(user_base_dir(), base);
  EXPECT_TRUE(is_dir(base));
  // No profile is selected in the tests: the profile's folder name is empty.
  EXPECT_EQ(server_config_dir(), base + "/");
  EXPECT_EQ(updates_dir(), base + "updates/1_9_7/");
  EXPECT_EQ(custom_dir(), base + "custom/");
}

// The expected text in out is compared only when result is nonzero.
struct NormalizeCase {
  const char* path;
  int relative_only;
  int result;
  const char* out;
};

TEST(Folders, NormalizeDirPath) {
  // In the first case the doubled slash and "." vanish and ".." removes "c", leaving "a/b/d". A
  // leading ".." is dropped for an absolute path or when relative_only is set, and kept otherwise.
  // A path that cancels out to nothing, such as "a/..", returns 0.
  const NormalizeCase cases[] = {
      {"a//b/./c/../d", 0, 1, "a/b/d"},
      {"/x/../../y/", 0, 1, "/y/"},
      {"../x", 1, 1, "x"},
      {"../x", 0, 1, "../x"},
      {"../../x", 0, 1, "../../x"},
      {"a\\b\\", 0, 1, "a/b/"},
      {"/lead", 1, 1, "lead"},
      {".", 0, 0, ""},
      {"a/..", 0, 0, ""},
  };
  for (const NormalizeCase& c : cases) {
    char out[64] = "";
    EXPECT_EQ(normalize_dir_path(c.path, out, sizeof(out), c.relative_only), c.result) << c.path;
    if (c.result) {
      EXPECT_STREQ(out, c.out) << c.path;
    }
  }
  // "abcd" needs five bytes with its terminator, one more than the buffer has, and the call must
  // fail rather than cut the path short.
  char small[4];
  EXPECT_EQ(normalize_dir_path("abcd", small, sizeof(small), 0), 0);
}

TEST(Folders, MakeDirChainCreatesFoldersButNotTheFileAndRefusesParentParts) {
  std::string root = orvane_test::make_scratch_dir("chain");
  // Whatever follows the last slash is taken as a file name and not created; the trailing slash in
  // the next call makes "d" a folder too.
  EXPECT_EQ(make_dir_chain((root + "/a/b/file.txt").c_str(), 0), 1);
  EXPECT_TRUE(is_dir(root + "/a/b"));
  EXPECT_FALSE(is_dir(root + "/a/b/file.txt"));
  EXPECT_EQ(make_dir_chain((root + "/c/d/").c_str(), 0), 1);
  EXPECT_TRUE(is_dir(root + "/c/d"));
  EXPECT_EQ(make_dir_chain("../escape/x/", 0), 0);
}

// The rule every outside name passes: it must stay inside the folder it is appended to.
TEST(Folders, FileNameLegality) {
  // Only a whole ".." part is refused, so "a..b" and "..hidden" pass. "a/.." is refused even
  // though it would not climb above its start.
  const struct {
    const char* name;
    int legal;
  } cases[] = {
      {"maps/start.ovm", 1}, {"./textures/x.dds", 1}, {"a..b/c", 1},   {"..hidden", 1},
      {"", 0},               {"/etc/passwd", 0},      {"../x", 0},     {"a/../../x", 0},
      {"a/..", 0},           {"a\\b", 0},             {"a\nb", 0},     {"tab\there", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_is_legal(c.name), c.legal) << c.name;
  EXPECT_EQ(file_name_is_legal(nullptr), 0);
}

TEST_F(FolderFixture, UpdatesAndCustomNamesCannotLeaveTheirFolder) {
  std::string base = user_base_dir();
  // The secret lies two levels above the updates folder, exactly where "../../secret.txt" would
  // lead, so a helper that let the name through would find a real file.
  put(base + "secret.txt", "secret");
  EXPECT_EQ(fopen_in_updates_dir("../../secret.txt", "rb", 0), nullptr);
  EXPECT_EQ(fopen_in_updates_dir("custom/../secret.txt", "rb", 1), nullptr);
  EXPECT_EQ(fopen_in_updates_dir((base + "secret.txt").c_str(), "rb", 0), nullptr);
  EXPECT_EQ(fopen_data_file("../../secret.txt", "rb"), nullptr);
  put(server_config_dir() + std::string("dl.tmp"), "new");
  EXPECT_EQ(move_config_file_to_updates("dl.tmp", "../../moved.txt", 0), -1);
  EXPECT_FALSE(is_dir(base + "moved.txt"));
  // The result is not looked at; the secret still being readable shows that nothing was removed.
  remove_from_updates_dir("../../secret.txt", 0);
  EXPECT_EQ(read_file(base + "secret.txt"), "secret");
  // The same names inside the folders work.
  EXPECT_EQ(move_config_file_to_updates("dl.tmp", "custom/sub/moved.txt", 1), 0);
  EXPECT_EQ(read_file(std::string(custom_dir()) + "sub/moved.txt"), "new");
}

// A downloaded file is put in place across file systems by a copy: a copy that fails half
// way (a full disk, here a file-size limit) must leave the old file whole and no partial
// copy behind, and a copy that succeeds replaces the old file at once.
TEST_F(FolderFixture, AMoveAcrossFileSystemsReplacesTheTargetOnlyOnceTheCopyIsWhole) {
  // A folder of the updates folder that lives on another file system.
  const std::string other = "/dev/shm/orvane_move_" + std::to_string(getpid());
  // updates ends with a slash, so the link sits inside it. The name "other/file.dat" is therefore
  // legal, yet its target is on the other file system.
  run("rm -rf '" + other + "' && mkdir -p '" + other + "' && ln -s '" + other + "' '" + updates + "other'");
  struct stat config_stat, other_stat;
  ASSERT_EQ(stat(server_config_dir(), &config_stat), 0);
  ASSERT_EQ(stat(other.c_str(), &other_stat), 0);
  // On a single file system a plain rename could do the move, and the copy under test would not be
  // needed.
  ASSERT_NE(config_stat.st_dev, other_stat.st_dev) << "/dev/shm is on the configuration folder's file system";
  const std::string old_file = "a good file of 35 bytes, as it was\n";
  put(other + "/file.dat", old_file);
  const std::string download(200005, 'd');
  put(server_config_dir() + std::string("dl.tmp"), download);

  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // The limit of 61440 bytes is below the download's 200005, so the copy breaks off part way. Only
  // the soft limit is lowered, which lets the process raise it again without privileges.
  small.rlim_cur = 61440;
  // By default SIGXFSZ kills the process; when it is ignored, the oversized write fails with an
  // error that the mover can report.
  void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int failed = move_config_file_to_updates("dl.tmp", "other/file.dat", 0);
  // Restored before any check runs, because the limit applies to every file this process writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, saved_handler);
  EXPECT_NE(failed, 0);
  const std::string kept = read_file(other + "/file.dat");
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole contents.
  EXPECT_TRUE(kept == old_file) << "the old file became " << kept.size() << " bytes";
  EXPECT_EQ(orvane_test::list_dir(other), std::vector<std::string>{"file.dat"});
  // The source must outlive the failed move; the second move below uses it again.
  EXPECT_TRUE(read_file(server_config_dir() + std::string("dl.tmp")) == download);

  EXPECT_EQ(move_config_file_to_updates("dl.tmp", "other/file.dat", 0), 0);
  EXPECT_TRUE(read_file(other + "/file.dat") == download);
  EXPECT_EQ(orvane_test::list_dir(other), std::vector<std::string>{"file.dat"});
  EXPECT_NE(access((server_config_dir() + std::string("dl.tmp")).c_str(), F_OK), 0);
  // This folder is outside the scratch folders, so the test removes it itself.
  run("rm -rf '" + other + "'");
}

TEST_F(FolderFixture, ConfigDirOpeningCreatesFoldersOnlyForWriting) {
  std::string cfg = server_config_dir();
  // A read of a missing path must fail without leaving an empty folder behind.
  EXPECT_EQ(fopen_config_dir_only("r_only/x.txt", "r"), nullptr);
  EXPECT_FALSE(is_dir(cfg + "r_only"));
  FILE* f = fopen_config_dir_only("w_dir/deeper/x.txt", "w");
  ASSERT_NE(f, nullptr);
  fputs("hello", f);
  fclose(f);
  EXPECT_EQ(read_file(cfg + "w_dir/deeper/x.txt"), "hello");
  EXPECT_EQ(file_size_in_config_dir("w_dir/deeper/x.txt"), 5);
  EXPECT_EQ(exists_in_config_dir("w_dir/deeper/x.txt"), 1);
  EXPECT_EQ(read_stream(fopen_config_subpath("w_dir/deeper/x.txt", "rb")), "hello");
  EXPECT_EQ(remove_in_config_dir("w_dir/deeper/x.txt"), 0);
  EXPECT_EQ(exists_in_config_dir("w_dir/deeper/x.txt"), 0);
  EXPECT_EQ(file_size_in_config_dir("w_dir/deeper/x.txt"), -1);
  // 1100 characters exceed the 255 bytes Linux file systems commonly allow for one name.
  std::string long_name(1100, 'n');
  EXPECT_EQ(fopen_config_dir_only(long_name.c_str(), "w"), nullptr);
  EXPECT_EQ(mkdir_in_config_dir(long_name.c_str()), -1);
  // errno comes from the mkdir call just above; a call placed between them could overwrite it.
  EXPECT_EQ(errno, ENAMETOOLONG);
}

// Names given to the configuration-folder operations pass the one legality rule: none can
// reach a file outside the folder, and a refused name is not tried in the data folder either.
TEST_F(FolderFixture, ConfigDirNamesCannotLeaveTheFolder) {
  // The configuration folder is the user base folder itself here, so "../victim.txt" given to a
  // helper would name exactly this file.
  const std::string outside = std::string(user_base_dir()) + "../victim.txt";
  put(outside, "victim");
  put(data + "victim.txt", "data copy");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(data.c_str()), 0);  // the default copies lie in the current folder
  unsigned char digest[16] = {};
  for (const char* name : {"../victim.txt", "a/../../victim.txt", "/etc/hostname", "back\\slash"}) {
    EXPECT_EQ(remove_in_config_dir(name), -1) << name;
    EXPECT_EQ(exists_in_config_dir(name), -1) << name;
    EXPECT_EQ(file_size_in_config_dir(name), -1) << name;
    EXPECT_EQ(mkdir_in_config_dir(name), -1) << name;
    // Kept directly after the mkdir check, whose errno it reads.
    EXPECT_EQ(errno, EINVAL) << name;
    EXPECT_EQ(fopen_config_subpath(name, "rb"), nullptr) << name;
    EXPECT_EQ(fopen_config_dir_only(name, "r"), nullptr) << name;
    EXPECT_EQ(fopen_config_dir_only(name, "w"), nullptr) << name;
    EXPECT_EQ(fopen_in_config_dir(name, "r"), nullptr) << name;
    EXPECT_EQ(compare_config_file_md5(name, digest), -1) << name;
  }
  EXPECT_EQ(read_file(outside), "victim");
  EXPECT_EQ(read_file(data + "victim.txt"), "data copy");
  // A plain name still falls back to the data folder's copy.
  EXPECT_EQ(read_stream(fopen_in_config_dir("victim.txt", "rb")), "data copy");
  // The planted file lies outside the folders the fixture empties.
  std::remove(outside.c_str());
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(FolderFixture, DataFilesPreferUpdatesForReadingAndLocalizedFallsBackToEnglish) {
  put(data + "list.txt", "data");
  EXPECT_EQ(read_stream(fopen_data_file("list.txt", "rb")), "data");
  put(updates + "list.txt", "updated");
  EXPECT_EQ(read_stream(fopen_data_file("list.txt", "rb")), "updated");

  // Reading prefers the updates folder, but writing goes to the data folder and creates the
  // missing subfolder there.
  FILE* w = fopen_data_file("new/written.txt", "w");
  ASSERT_NE(w, nullptr);
  fclose(w);
  EXPECT_TRUE(is_dir(data + "new"));

  put(data + "languages/en/strings.xml", "english");
  // language is a global that later tests share, so it is saved here and restored at the end.
  char saved[LANGUAGE_SIZE];
  strcpy_capped(saved, language, sizeof(saved));
  strcpy_capped(language, "de", sizeof(language));
  EXPECT_EQ(read_stream(fopen_localized("strings.xml", "rb")), "english");
  put(data + "languages/de/strings.xml", "deutsch");
  EXPECT_EQ(read_stream(fopen_localized("strings.xml", "rb")), "deutsch");
  strcpy_capped(language, saved, sizeof(language));
}

TEST_F(FolderFixture, CopyFileIfAbsentKeepsAnExistingTarget) {
  std::string dir = orvane_test::make_scratch_dir("copy");
  put(dir + "/src", "source");
  put(dir + "/dst", "kept");
  // The results differ by cause: -1 for a target that already exists, -2 for a source that cannot
  // be found, 0 for a finished copy.
  EXPECT_EQ(copy_file_if_absent((dir + "/src").c_str(), (dir + "/dst").c_str()), -1);
  EXPECT_EQ(read_file(dir + "/dst"), "kept");
  EXPECT_EQ(copy_file_if_absent((dir + "/missing").c_str(), (dir + "/new").c_str()), -2);
  EXPECT_EQ(copy_file_if_absent((dir + "/src").c_str(), (dir + "/new").c_str()), 0);
  EXPECT_EQ(read_file(dir + "/new"), "source");
  EXPECT_EQ(copy_file_bytes((dir + "/src").c_str(), (dir + "/bytes").c_str()), 0);
  EXPECT_EQ(read_file(dir + "/bytes"), "source");
  EXPECT_NE(copy_file_bytes((dir + "/missing").c_str(), (dir + "/bytes2").c_str()), 0);
}

// A result of 1 asks for a download; 0 means a copy with the right digest was found.
TEST_F(FolderFixture, CheckUpdateFileMd5) {
  unsigned char good[16];
  md5_of("good", good);
  // Nothing anywhere: download.
  EXPECT_EQ(check_update_file_md5("f.txt", good, 0), 1);
  // A stale updates copy is removed; the data folder's right copy means no download.
  put(updates + "f.txt", "stale");
  put(data + "f.txt", "good");
  EXPECT_EQ(check_update_file_md5("f.txt", good, 0), 0);
  EXPECT_FALSE(std::ifstream(updates + "f.txt").good());
  // The right updates copy is enough, whatever the data folder holds.
  put(data + "f.txt", "old");
  put(updates + "f.txt", "good");
  EXPECT_EQ(check_update_file_md5("f.txt", good, 0), 0);
  // Custom names drop their "custom/" for the custom folder.
  put(std::string(custom_dir()) + "c.txt", "good");
  EXPECT_EQ(check_update_file_md5("custom/c.txt", good, 1), 0);
  EXPECT_EQ(compare_file_md5(nullptr, good), -1);
}

namespace {
// The scan takes a plain function, which cannot capture a local list, so the paths are gathered
// here. A test must clear the list before scanning.
std::vector<std::string> scanned;
int remember(const char* path) {
  scanned.push_back(path);
  return 0;
}
}  // namespace

TEST(Folders, ScanDirWithPatternDescendsToTheGivenDepth) {
  std::string dir = orvane_test::make_scratch_dir("scan");
  put(dir + "/a.ttf", "");
  put(dir + "/b.txt", "");
  put(dir + "/sub/c.ttf", "");
  put(dir + "/sub/deeper/d.ttf", "");
  scanned.clear();
  // Depth 1 reaches "sub" but not "sub/deeper", giving two matches; depth 0 stays in the top
  // folder and gives one.
  EXPECT_EQ(scan_dir_with_pattern(dir.c_str(), "*.ttf", remember, 1), 2);
  // Folder entries arrive in no fixed order, so they are sorted before the comparison.
  std::sort(scanned.begin(), scanned.end());
  EXPECT_EQ(scanned, (std::vector<std::string>{dir + "/a.ttf", dir + "/sub/c.ttf"}));
  EXPECT_EQ(scan_dir_with_pattern(dir.c_str(), "*.ttf", remember, 0), 1);
  EXPECT_EQ(scan_dir_with_pattern((dir + "/none").c_str(), "*", remember, 3), 0);
}

// A full disk often shows only when the target is closed and its buffer written out; the
// copy must not then be reported as done (the mover would delete the only good source).
TEST(FileCopy, CopyOntoAFullDiskFails) {
  std::string source = orvane_test::make_scratch_dir("copyfull") + "/small.bin";
  put(source, "a few bytes");
  // /dev/full can be opened, but writes to it fail with ENOSPC. Eleven bytes fit in a usual stdio
  // buffer, so the error may first appear at the flush.
  EXPECT_NE(copy_file_bytes(source.c_str(), "/dev/full"), 0);
}
