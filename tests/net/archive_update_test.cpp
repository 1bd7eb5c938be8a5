// The archive updater against the loopback mirror stand-in: the list's change checks (".md5",
// ETag and 304), the list readings (plain, xz, magic line, short digests, names), the reuse
// of valid entries from the archive and its backups without recompressing them, the checks
// of what is downloaded, the lock, the cancel, and the zip and MD5 helpers it is built on.
#include <SDL.h>
#include <SDL_net.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/ovfilewrapper.h"
#include "net/archive_update.h"
#include "net/update_zip.h"
#include "net/updater.h"
#include "net_test_support.h"
#include "support/test_support.h"
#include "test_server/http_server.h"

using namespace orvane_test;
using net_test::md5_hex;
using Reply = test_server::HttpServer::Reply;

namespace {

// The null pointer ends the list, as no count is passed with it. List entries outside these
// folders are expected to be skipped.
const char* const CUSTOM_FOLDERS[] = {"custom/player/", "custom/guild/", nullptr};

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Packs through the xz command, which must be on the PATH. The -k option keeps the plain file next
// to the packed one. A failed command is only recorded as a test failure, because a function that
// returns a value can't use ASSERT.
std::string xz_packed(const std::string& bytes) {
  const std::string folder = make_scratch_dir("xz");
  write_file(folder + "/plain", bytes);
  EXPECT_EQ(std::system(("xz -z -k '" + folder + "/plain'").c_str()), 0);
  return read_file(folder + "/plain.xz");
}

struct zip_member {
  std::string data;
  std::string comment;
  // Compared before and after an update to tell a raw copy from an entry that was unpacked and
  // compressed again.
  std::string packed;  // the stored bytes
  int method = -1;
};

// Every member of a zip by name, and its global comment; empty without a readable zip.
std::map<std::string, zip_member> zip_members(const std::string& path, std::string* global_comment = nullptr) {
  std::map<std::string, zip_member> members;
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return members;
  if (global_comment) {
    // The buffer starts zeroed and the call is told one byte less than its size, so the text stays
    // terminated even when the comment is cut.
    char text[1024] = "";
    unzGetGlobalComment(zip, text, sizeof(text) - 1);
    *global_comment = text;
  }
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    char name[256] = "", comment[256] = "";
    unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, comment, sizeof(comment));
    zip_member m;
    m.comment = comment;
    m.method = static_cast<int>(info.compression_method);
    // One buffer serves both the unpacked and the raw read, so it has room for either size. The
    // extra byte keeps it non-empty for a member without data.
    std::vector<char> buffer(info.uncompressed_size + info.compressed_size + 1);
    unzOpenCurrentFile(zip);
    const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    unzCloseCurrentFile(zip);
    // A negative count is a read error, for example from damaged deflate data, and is kept as
    // empty data.
    m.data.assign(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
    int method = 0, level = 0;
    // The last argument, 1, opens the entry raw, so the read returns the stored bytes without
    // inflating them. The earlier open had to be closed first, as a zip handle reads one entry at
    // a time.
    unzOpenCurrentFile2(zip, &method, &level, 1);
    const int p = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    unzCloseCurrentFile(zip);
    m.packed.assign(buffer.data(), p > 0 ? static_cast<size_t>(p) : 0);
    members[name] = m;
  }
  unzClose(zip);
  return members;
}

// A zip with the members (name, data), each with the MD5 comment of its data unless a
// comment is given, stored (method 0) or deflated at level 1 so a copy shows it kept the bytes.
void write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members,
               int method, const std::string& global_comment = "", const std::string& comment = "") {
  // Creating replaces an archive already at this path instead of adding to it.
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_TRUE(zip);
  for (const auto& m : members) {
    zip_fileinfo info{};
    // A given comment goes on every member alike, which lets a test build entries that carry no
    // digest at all.
    const std::string text = comment.empty() ? "MD5: " + md5_hex(m.second) : comment;
    ASSERT_EQ(zipOpenNewFileInZip64(zip, m.first.c_str(), &info, nullptr, 0, nullptr, 0, text.c_str(), method,
                                    method ? 1 : 0, 1),
              ZIP_OK);
    zipWriteInFileInZip(zip, m.second.data(), static_cast<unsigned>(m.second.size()));
    zipCloseFileInZip(zip);
  }
  // Closing writes the central directory, so the file can't be opened as a zip before this call.
  zipClose(zip, global_comment.empty() ? nullptr : global_comment.c_str());
}

// Reports come from the caller's thread and the worker, as the custom updater's do.
struct progress_log {
  std::mutex lock;  // guards everything below
  std::vector<std::string> texts;
  // Calls are counted from 0, so -1 matches no report and the run is never cancelled.
  int cancel_at = -1;  // the report that answers 0
  int calls = 0;
};

// The updater's progress callback: 1 lets the run go on and 0 asks it to stop. A report with a
// total is stored with its counts, so done 1 of total 2 adds " 1/2" to the text, while a total of
// 0 stores the text alone.
int record_progress(const char* text, int total, int done, void* data) {
  progress_log* log = static_cast<progress_log*>(data);
  std::lock_guard<std::mutex> guard(log->lock);
  log->texts.push_back(total ? std::string(text) + " " + std::to_string(done) + "/" + std::to_string(total) : text);
  // The count is compared before it is raised: with cancel_at 2, the third report gets the 0 and
  // later ones get 1 again.
  return log->calls++ == log->cancel_at ? 0 : 1;
}

// Gives each test its own folder, archive path and loopback server. Tests put files on the mirror,
// call run() and then look at the archive, the backups, the reports and the mirror's request
// counts.
class ArchiveUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDLNet_Init(), 0) << SDLNet_GetError();
    // Only the archive table: the XML readers stay as the other tests of this program expect.
    init_zip_table();
    // The trailing slash lets file names be appended directly.
    folder = make_scratch_dir("archive_update") + "/";
    archive = folder + "custom_clothes.zip";
    test_server::HttpServer::Options options;
    options.log = nullptr;
    mirror = std::make_unique<test_server::HttpServer>(options);
    ASSERT_TRUE(mirror->start());
    // The time-out is a global of the updater that tests may shorten, so its value is kept for
    // TearDown to put back.
    saved_timeout = update_receive_timeout_ms;
  }

  // Runs even when SetUp stopped at a failed ASSERT, hence the check for a mirror. The archives
  // are cleared because a successful run leaves its archive mounted, and the next test must not
  // find those members. SDL_net is shut down last, after the mirror has stopped.
  void TearDown() override {
    update_receive_timeout_ms = saved_timeout;
    if (mirror) mirror->stop();
    clear_zip_archives();
    SDLNet_Quit();
  }

  std::string server() const { return "127.0.0.1:" + std::to_string(mirror->port()); }

  // Serves each (name, body) below "/updates/" and a list naming them with "./", the list's
  // ".md5" too unless told not to.
  std::string serve_list(const std::vector<std::pair<std::string, std::string>>& files, const std::string& extra = "",
                         bool with_md5 = true) {
    // The magic line comes first, then one line per file such as "x (./custom/player/anna/hat.dds)
    // <32 hex digits>". The digest is that of the body as served.
    std::string list = "CCCF\n";
    for (const auto& f : files) {
      list += "x (./" + f.first + ") " + md5_hex(f.second) + "\n";
      mirror->serve("/updates/" + f.first, f.second);
    }
    // Added before the list is served and digested, so the ".md5" covers these lines too.
    list += extra;
    mirror->serve("/updates/custom_files.lst", list);
    if (with_md5) mirror->serve("/updates/custom_files.lst.md5", md5_hex(list) + "  custom_files.lst\n");
    return list;
  }

  // Runs one update against the mirror. The tests see 0 for success or nothing to do, 2 for a
  // cancelled run and 3 for a failed one. Without a log from the caller, the reports go to a local
  // one and are dropped.
  int run(progress_log* log = nullptr) {
    progress_log own;
    return update_archive_from_server(server().c_str(), "custom_files.lst", "updates", archive.c_str(),
                                      record_progress, log ? log : &own, CUSTOM_FOLDERS);
  }

  // Looks for the five backup names ".t0" to ".t4" and returns the suffixes found, in rising
  // order.
  std::vector<std::string> backups() const {
    std::vector<std::string> found;
    for (int i = 0; i < 5; ++i)
      if (exists(archive + ".t" + std::to_string(i))) found.push_back(".t" + std::to_string(i));
    return found;
  }

  std::string folder, archive;
  std::unique_ptr<test_server::HttpServer> mirror;
  int saved_timeout = 0;
};

const std::string HAT = "custom/player/anna/hat.dds";
const std::string CAPE = "custom/guild/7/cape.dds";

TEST_F(ArchiveUpdate, BuildsTheArchiveMountsItAndRecordsTheList) {
  const std::string hat(3000, 'h'), cape = "a guild cape\n";
  // The cape is listed and served packed, and stored under its name without ".xz".
  mirror->serve("/updates/" + CAPE + ".xz", xz_packed(cape));
  // The cape's digest is taken from its unpacked bytes although the listed name ends in ".xz": the
  // check applies to what is stored, not to what is sent.
  const std::string list = serve_list({{HAT, hat}}, "x (" + CAPE + ".xz) " + md5_hex(cape) + "\n\n");
  progress_log log;
  ASSERT_EQ(run(&log), 0);
  std::string comment;
  const auto members = zip_members(archive, &comment);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members.at(HAT).data, hat);
  EXPECT_EQ(members.at(HAT).comment, "MD5: " + md5_hex(hat));
  // Method 8 is deflate in the zip format, so a downloaded file is compressed when it is added.
  EXPECT_EQ(members.at(HAT).method, 8);
  EXPECT_EQ(members.at(CAPE).data, cape);
  EXPECT_EQ(comment.substr(0, 6), "ETag: ");
  // The last 37 characters are "MD5: " (5) and the digest (32). This record of the list is what a
  // later run can compare with the server's ".md5".
  EXPECT_EQ(comment.substr(comment.size() - 37), "MD5: " + md5_hex(list));
  EXPECT_TRUE(backups().empty());
  EXPECT_EQ(log.texts.front(), "Downloading from server http://" + server() + "/updates/");
  EXPECT_EQ(log.texts.back(), "Update complete");
  // Mounted: the virtual file system finds the member.
  vfs_file* file = vfs_open(HAT.c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(vfs_size(file), 3000);
  vfs_close(file);
}

// An unchanged list is found by its ".md5" (the list itself is never asked for) or by the
// ETag's 304; either way the archive and the backups stay as they are.
struct unchanged_case {
  const char* what;
  bool with_md5;
  // Requests for the list during the second run alone. The ETag way needs one, because the 304 is
  // the answer to a request for the list itself.
  size_t list_requests;
};

class UnchangedList : public ArchiveUpdate, public testing::WithParamInterface<unchanged_case> {};

TEST_P(UnchangedList, NeedsNoUpdateAndTouchesNothing) {
  serve_list({{HAT, "hat"}}, "", GetParam().with_md5);
  ASSERT_EQ(run(), 0);
  // A completed update removes the backups, so this file surviving shows that the run ended before
  // any rebuilding.
  write_file(archive + ".t3", "an older backup");
  const std::string before = read_file(archive);
  // The mirror counts over its whole life, so the first run's requests are subtracted below.
  const size_t before_requests = mirror->request_count("/updates/custom_files.lst");
  progress_log log;
  ASSERT_EQ(run(&log), 0);
  EXPECT_EQ(log.texts.back(), "No update needed");
  EXPECT_EQ(read_file(archive), before);
  EXPECT_EQ(backups(), std::vector<std::string>{".t3"});
  EXPECT_EQ(mirror->request_count("/updates/custom_files.lst") - before_requests, GetParam().list_requests);
  // The single request belongs to the first run; the second must not fetch the file again.
  EXPECT_EQ(mirror->request_count("/updates/" + HAT), 1u);
}

const unchanged_case unchanged_cases[] = {{"by_md5", true, 0}, {"by_etag", false, 1}};
INSTANTIATE_TEST_SUITE_P(ArchiveUpdate, UnchangedList, testing::ValuesIn(unchanged_cases),
                         [](const testing::TestParamInfo<unchanged_case>& info) { return info.param.what; });

// Lists that are read differently: what the new archive holds after each.
struct list_case {
  const char* what;
  std::string list;            // served as "custom_files.lst" unless xz_only
  // Serves the list under the ".xz" name alone, so the updater has to fall back to it when the
  // plain name is not found.
  bool xz_only;
  int result;
  std::vector<std::string> members;  // of the archive afterwards; the old one holds "old.dds"
  // "SERVER" stands for the address, which is unknown until the mirror has its port. with_server()
  // fills it in.
  std::string last_report;
};

// The two lines cover both spellings of a name, with and without "./". They must stay below HAT
// and CAPE and above list_cases, because these strings are built at start-up in the order they are
// written.
const std::string HAT_LINE = "x (./" + HAT + ") " + md5_hex("hat") + "\n";
const std::string CAPE_LINE = "x (" + CAPE + ") " + md5_hex("cape") + "\n";

// A bad first line fails the run and keeps the old archive, whereas a list of the magic line alone
// is valid and empties it. A digest that is too short ends the reading, so the correct cape line
// after "abc123" is not used. A refused name is merely skipped. The refused ones are absolute,
// carry a drive or a backslash, climb with "..", lie outside the custom folders, contain a blank
// or are empty.
const list_case list_cases[] = {
    {"xz_only", "CCCF\n" + HAT_LINE, true, 0, {HAT}, "Update complete"},
    {"magic_only", "CCCF\n", false, 0, {}, "Update complete"},
    {"crlf_and_blank_lines", "CCCF\r\n" + HAT_LINE + "\r\n" + CAPE_LINE, false, 0, {HAT, CAPE}, "Update complete"},
    {"wrong_magic", "CCCX\n" + HAT_LINE, false, 3, {"custom/player/old.dds"},
     "Update list file 'custom_files.lst' from server 'SERVER' using path 'http://SERVER/updates/' has wrong magic "
     "number in first line."},
    {"empty_list", "", false, 3, {"custom/player/old.dds"},
     "Update list file 'custom_files.lst' from server 'SERVER' using path 'http://SERVER/updates/' has wrong magic "
     "number in first line."},
    {"short_digest_ends_the_list", "CCCF\n" + HAT_LINE + "x (" + CAPE + ") abc123\n" + CAPE_LINE, false, 0, {HAT},
     "Update complete"},
    {"refused_names",
     "CCCF\n" + HAT_LINE + "x (/etc/x) " + md5_hex("x") + "\nx (c:/x) " + md5_hex("x") + "\nx (\\x) " + md5_hex("x") +
         "\nx (custom/player/../../ov.ini) " + md5_hex("x") + "\nx (textures/console.dds) " + md5_hex("x") +
         "\nx (custom/player/a b.dds) " + md5_hex("x") + "\nx () " + md5_hex("x") + "\nx (" + CAPE + ")\n",
     false, 0, {HAT}, "Update complete"},
};

class ListReading : public ArchiveUpdate, public testing::WithParamInterface<list_case> {};

// Replaces each "SERVER" in its own copy of the text. The loop ends because an address of digits,
// dots and a colon never brings the word back.
std::string with_server(std::string text, const std::string& server) {
  for (size_t at; (at = text.find("SERVER")) != std::string::npos;) text.replace(at, 6, server);
  return text;
}

TEST_P(ListReading, GivesItsArchive) {
  const list_case& c = GetParam();
  write_zip(archive, {{"custom/player/old.dds", "old"}}, 0, "ETag: none MD5: " + std::string(32, '0'));
  // The mirror really offers files under several of the refused names, so their absence from the
  // archive comes from the name check and not from a 404.
  for (const char* name : {"x", "ov.ini", "textures/console.dds", "custom/player/a b.dds"}) mirror->serve(std::string("/updates/") + name, "x");
  mirror->serve("/updates/" + HAT, "hat");
  mirror->serve("/updates/" + CAPE, "cape");
  mirror->serve(c.xz_only ? "/updates/custom_files.lst.xz" : "/updates/custom_files.lst",
                c.xz_only ? xz_packed(c.list) : c.list);
  progress_log log;
  EXPECT_EQ(run(&log), c.result);
  // The map yields names in sorted order, so the expected names are sorted as well before
  // comparing.
  std::vector<std::string> names;
  for (const auto& m : zip_members(archive)) names.push_back(m.first);
  std::vector<std::string> expected = c.members;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(log.texts.back(), with_server(c.last_report, server()));
  // A list that can't be used is refused before any archive is moved aside or built.
  if (c.result != 0) EXPECT_TRUE(backups().empty());
  // Only the named files in the custom folders were asked for.
  for (const std::string& path : mirror->requests())
    EXPECT_TRUE(path.rfind("/updates/custom_files.lst", 0) == 0 || path == "/updates/" + HAT ||
                path == "/updates/" + CAPE)
        << path;
}

INSTANTIATE_TEST_SUITE_P(ArchiveUpdate, ListReading, testing::ValuesIn(list_cases),
                         [](const testing::TestParamInfo<list_case>& info) { return info.param.what; });

TEST_F(ArchiveUpdate, ReusesValidEntriesOfOlderBackupsWithTheirPackedBytes) {
  const std::string kept(4000, 'k'), stale = "stale", fresh = "fresh";
  // Older failed runs left backups: the kept entry deflated at level 1, and the cape as the
  // list had it before. The current archive holds an entry the list changed since.
  write_zip(archive + ".t0", {{HAT, kept}}, 8);
  write_zip(archive + ".t1", {{CAPE, stale}}, 8);
  write_zip(archive, {{"custom/player/bob/boots.dds", "old boots"}}, 0);
  // Read before the run, since a successful update deletes the backup.
  const auto before = zip_members(archive + ".t0");
  mirror->serve("/updates/custom_files.lst",
                "CCCF\nx (" + HAT + ") " + md5_hex(kept) + "\nx (" + CAPE + ") " + md5_hex(fresh) +
                    "\nx (custom/player/bob/boots.dds) " + md5_hex("new boots") + "\n");
  mirror->serve("/updates/" + CAPE, fresh);
  mirror->serve("/updates/custom/player/bob/boots.dds", "new boots");
  ASSERT_EQ(run(), 0);
  const auto after = zip_members(archive);
  ASSERT_EQ(after.size(), 3u);
  // Equal packed bytes show that the entry was copied as stored; equal data alone would also hold
  // after recompressing.
  EXPECT_EQ(after.at(HAT).packed, before.at(HAT).packed);
  EXPECT_EQ(after.at(HAT).data, kept);
  EXPECT_EQ(after.at(CAPE).data, fresh);
  EXPECT_EQ(after.at("custom/player/bob/boots.dds").data, "new boots");
  // The hat isn't on the mirror at all, so an attempt to download it would also have failed the
  // run. The stale cape in backup 1 has the wrong digest and costs one download.
  EXPECT_EQ(mirror->request_count("/updates/" + HAT), 0u);
  EXPECT_EQ(mirror->request_count("/updates/" + CAPE), 1u);
  EXPECT_TRUE(backups().empty());
}

TEST_F(ArchiveUpdate, AFileWhoseDigestNeverMatchesFailsAfterFiveTriesAndKeepsTheArchive) {
  write_zip(archive, {{"custom/player/old.dds", "old"}}, 0);
  const std::string before = read_file(archive);
  serve_list({{HAT, "hat"}, {CAPE, "cape"}});
  // The list keeps the digest of "cape" while the mirror now sends something else, so each try
  // arrives but fails the check.
  mirror->set_reply("/updates/" + CAPE, Reply::wrong_body);
  EXPECT_EQ(run(), 3);
  EXPECT_EQ(mirror->request_count("/updates/" + CAPE), 5u);
  EXPECT_EQ(read_file(archive), before);
  // What arrived waits in backup 0 for the next run, which takes it from there.
  EXPECT_EQ(zip_members(archive + ".t0").count(HAT), 1u);
  mirror->set_reply("/updates/" + CAPE, Reply::normal);
  EXPECT_EQ(run(), 0);
  // Still 1 after two runs: the second took the hat from backup 0 and fetched only the cape.
  EXPECT_EQ(mirror->request_count("/updates/" + HAT), 1u);
  EXPECT_EQ(zip_members(archive).size(), 2u);
}

// Nothing is served, so the mirror answers each request with 404, and that status must reach the
// final report.
TEST_F(ArchiveUpdate, AnUnreachableListFailsWithItsStatus) {
  progress_log log;
  EXPECT_EQ(run(&log), 3);
  EXPECT_EQ(log.texts.back(), "Can't get update list file 'custom_files.lst' from server '" + server() +
                                  "' using path 'http://" + server() + "/updates/', error 404.");
  EXPECT_FALSE(exists(archive));
  EXPECT_TRUE(backups().empty());
}

TEST_F(ArchiveUpdate, AnotherHolderOfTheLockMakesTheRunASilentSuccess) {
  serve_list({{HAT, "hat"}});
  // A flock belongs to the open file, not to the process, so this separate open blocks the updater
  // although both run in the same program.
  const int held = open((archive + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  progress_log log;
  EXPECT_EQ(run(&log), 0);
  EXPECT_TRUE(log.texts.empty());
  EXPECT_TRUE(mirror->requests().empty());
  int fd = -1;
  // The lock call gives 2 while another holder has the lock. It gives 0 once it gets the lock, and
  // then hands over the descriptor that keeps it.
  EXPECT_EQ(lock_update_archive((archive + ".lock").c_str(), &fd), 2);
  close(held);
  ASSERT_EQ(lock_update_archive((archive + ".lock").c_str(), &fd), 0);
  // Closing the descriptor releases the lock; without this the run below would again do nothing
  // and return 0.
  close(fd);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(zip_members(archive).size(), 1u);
}

TEST_F(ArchiveUpdate, ACancelledRunSaysSoAndKeepsTheArchive) {
  serve_list({{HAT, "hat"}, {CAPE, "cape"}});
  struct cancel_case {
    int at;  // the report answered with 0
    int result;
  };
  // 0-1: plain reports; 2: before the ".md5"; 4: before the list; 6: the first entry.
  for (const cancel_case& c : {cancel_case{2, 2}, cancel_case{4, 2}, cancel_case{6, 2}, cancel_case{0, 0}}) {
    SCOPED_TRACE(c.at);
    progress_log log;
    log.cancel_at = c.at;
    EXPECT_EQ(run(&log), c.result);
    if (c.result == 2) {
      EXPECT_EQ(log.texts.back(), "Canceled updating");
      EXPECT_FALSE(exists(archive));
    }
  }
}

// The list is 5 bytes over the bound once unpacked, but one repeated character packs very small.
// The limit therefore has to hold for the unpacked size, not just for what is received.
TEST_F(ArchiveUpdate, ABodyLargerThanTheBoundIsRefused) {
  // A small xz list that unpacks beyond the list bound.
  mirror->serve("/updates/custom_files.lst", xz_packed("CCCF\n" + std::string(UPDATE_LIST_MAX, '#')));
  EXPECT_EQ(run(), 3);
  EXPECT_TRUE(backups().empty());
}

TEST_F(ArchiveUpdate, ASilentServerEndsTheRunAfterTheTimeOut) {
  // Short enough to keep the test quick; the mirror takes the request and never answers.
  update_receive_timeout_ms = 300;
  serve_list({{HAT, "hat"}});
  mirror->set_reply("", Reply::silent);
  EXPECT_EQ(run(), 3);
  // The stop flag ends a download without waiting for the time-out.
  update_receive_timeout_ms = 60000;
  // Set before the run begins, so the outcome doesn't depend on timing between threads. A stop
  // gives 3, unlike a cancel through a report, which gives 2.
  std::atomic<bool> stop{true};
  progress_log log;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(update_archive_from_server(server().c_str(), "custom_files.lst", "updates", archive.c_str(),
                                       record_progress, &log, CUSTOM_FOLDERS, &stop),
            3);
  // Ten seconds is generous for a slow machine yet far below the 60-second time-out, so passing
  // means the flag ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// --- the list lines and the helpers ---

TEST(UpdateListLines, BreaksCountOnceAPair) {
  struct line_case {
    const char* text;
    std::vector<std::string> lines;
  };
  const line_case cases[] = {
      {"CCCF\na\nb", {"CCCF", "a", "b"}},
      {"CCCF\r\na\r\n", {"CCCF", "a"}},
      {"a\n\nb\n\n\nc", {"a", "b", "", "c"}},
      {"a\r\rb\n\rc\r", {"a", "b", "c"}},
      {"", {}},
      {"\n", {""}},
  };
  for (const line_case& c : cases) {
    std::vector<std::string> got;
    const char* cursor = c.text;
    // The cursor, the remaining size and the consumed count carry the position from one call to
    // the next, so the loop passes them back unchanged.
    size_t remaining = strlen(c.text), consumed = 0;
    for (;;) {
      const size_t length = next_update_list_line(&cursor, &remaining, &consumed);
      // The end is told by consumed and not by length, because an empty line also has length 0 but
      // still consumes its break.
      if (consumed == 0) break;
      got.emplace_back(cursor, length);
    }
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

TEST(UpdateZipHelpers, DigestTextAndComment) {
  uint8_t digest[16];
  // The results differ by cause: 1 for a null text, 2 for fewer than 32 characters (here 31), 3
  // for a character that isn't hex. Text after the 32nd digit is ignored.
  EXPECT_EQ(md5_text_to_digest(nullptr, digest), 1);
  EXPECT_EQ(md5_text_to_digest("0123456789abcdef0123456789abcde", digest), 2);
  EXPECT_EQ(md5_text_to_digest("0123456789abcdef0123456789abcdeg", digest), 3);
  ASSERT_EQ(md5_text_to_digest("00FF0123456789abcdef0123456789ab trailing", digest), 0);
  EXPECT_EQ(digest[0], 0x00);
  EXPECT_EQ(digest[1], 0xFF);
  EXPECT_EQ(digest[15], 0xAB);
  char comment[64];
  // The text takes 5 + 32 = 37 characters and a terminator, so a buffer of 37 is one byte too
  // small and is refused.
  EXPECT_EQ(md5_comment_text(digest, 37, comment), 1);
  ASSERT_EQ(md5_comment_text(digest, sizeof(comment), comment), 0);
  EXPECT_STREQ(comment, "MD5: 00ff0123456789abcdef0123456789ab");
}

TEST_F(ArchiveUpdate, AnEntryMatchesOnlyWithItsDigestAndIntactData) {
  write_zip(folder + "a.zip", {{"Custom/Player/A.dds", "data"}, {"short.dds", "x"}}, 0);
  // The comment is 39 characters, longer than the 37 of a digest comment, so the entry is rejected
  // for what the comment says and not for its length.
  write_zip(folder + "b.zip", {{"plain.dds", "data"}}, 8, "", "no digest here, but long enough for one");
  uint8_t right[16], wrong[16];
  md5_text_to_digest(md5_hex("data").c_str(), right);
  md5_text_to_digest(md5_hex("other").c_str(), wrong);
  unzFile a = unzOpen64((folder + "a.zip").c_str());
  unzFile b = unzOpen64((folder + "b.zip").c_str());
  // Here 0 means a match and 1 covers every kind of mismatch. The lookup ignores case, as the
  // entry is stored as "Custom/Player/A.dds".
  EXPECT_EQ(zip_entry_matches(a, "custom/player/a.dds", right), 0);
  EXPECT_EQ(zip_entry_matches(a, "custom/player/a.dds", wrong), 1);
  EXPECT_EQ(zip_entry_matches(a, "missing.dds", right), 1);
  EXPECT_EQ(zip_entry_matches(b, "plain.dds", right), 1);
  // A flipped byte in the stored data: the comment still matches, the CRC does not.
  ASSERT_EQ(unzLocateFile(a, "Custom/Player/A.dds", 1), UNZ_OK);
  ASSERT_EQ(unzOpenCurrentFile2(a, nullptr, nullptr, 1), UNZ_OK);
  // Taken after the raw open and before any read, so it is the offset of the entry's first data
  // byte within the zip file.
  const size_t at = static_cast<size_t>(unzGetCurrentFileZStreamPos64(a));
  unzCloseCurrentFile(a);
  unzClose(a);
  unzClose(b);
  std::string bytes = read_file(folder + "a.zip");
  // Turns 'd' (0x64) into 'e' (0x65), so "data" becomes "eata". The member is stored uncompressed,
  // so the change hits the data itself and leaves the zip structure readable.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  write_file(folder + "c.zip", bytes);
  unzFile c = unzOpen64((folder + "c.zip").c_str());
  ASSERT_TRUE(c);
  EXPECT_EQ(zip_entry_matches(c, "custom/player/a.dds", right), 1);
  unzClose(c);
}

}  // namespace
