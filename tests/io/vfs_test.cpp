#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "engine/logging.h"
#include "io_test_support.h"

using io_test::content_of;
using io_test::FolderFixture;
using io_test::open_text;
using io_test::put;
using io_test::run;
using orvane_test::read_file;
using orvane_test::write_file;

namespace {

class Vfs : public FolderFixture {
 protected:
  void SetUp() override {
    FolderFixture::SetUp();
    work = orvane_test::make_scratch_dir("zipwork");
    first = orvane_test::make_scratch_dir("first") + "/";
  }
  // A zip holding one member with the given content.
  std::string zip_with(const std::string& zip_name, const std::string& member, const std::string& content,
                       const std::string& flags = "-q") {
    std::string src = orvane_test::make_scratch_dir("src");
    put(src + "/" + member, content);
    std::string zip_path = work + "/" + zip_name;
    make_zip(src, zip_path, "'" + member + "'", flags);
    return zip_path;
  }
  std::string work;
  std::string first;
};

// Replaces the first occurrence of what in the file with with (same length).
void patch_file(const std::string& path, const std::string& what, const std::string& with) {
  std::string bytes = read_file(path);
  size_t at = bytes.find(what);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, with.size(), with);
  write_file(path, bytes);
}

}  // namespace

TEST_F(Vfs, SourcesAreSearchedInOrder) {
  put(data + "a.xml", "data");
  EXPECT_EQ(open_text("a.xml", first.c_str()), "data");
  load_zip_archive(zip_with("z.zip", "a.xml", "zip").c_str());
  EXPECT_EQ(open_text("a.xml", first.c_str()), "zip");
  put(updates + "a.xml", "updates");
  EXPECT_EQ(open_text("a.xml", first.c_str()), "updates");
  put(first + "a.xml", "first");
  EXPECT_EQ(open_text("a.xml", first.c_str()), "first");
  EXPECT_EQ(open_text("a.xml"), "updates");
  EXPECT_EQ(vfs_exists("a.xml"), 1);
  EXPECT_EQ(vfs_exists("missing.xml"), 0);
  EXPECT_EQ(open_text("missing.xml"), "<null>");
  EXPECT_EQ(vfs_exists(nullptr), 0);
  EXPECT_EQ(vfs_open(""), nullptr);
}

TEST_F(Vfs, PackedVariantsXzBeforeGzBeforePlain) {
  put(data + "v.txt", "plain");
  vfs_file* f = vfs_open("v.txt");
  EXPECT_STREQ(vfs_file_name(f), (data + "v.txt").c_str());
  vfs_close(f);
  put(work + "v.txt", "gzipped");
  run("gzip -c '" + work + "v.txt' > '" + data + "v.txt.gz'");
  EXPECT_EQ(open_text("v.txt"), "gzipped");
  put(work + "v.txt", "xz packed");
  run("xz -c '" + work + "v.txt' > '" + data + "v.txt.xz'");
  f = vfs_open("v.txt");
  EXPECT_EQ(content_of(f), "xz packed");
  EXPECT_STREQ(vfs_file_name(f), (data + "v.txt.xz").c_str());
  vfs_close(f);
}

TEST_F(Vfs, LargePackedFilesUnpackWhole) {
  // Larger than several unpack steps, so the buffer grows many times.
  std::string big;
  for (int i = 0; big.size() < 1500000; ++i) big += "line " + std::to_string(i * 7919 % 100003) + "\n";
  put(work + "/big.txt", big);
  run("xz -c '" + work + "/big.txt' > '" + data + "big.txt.xz'");
  run("gzip -c '" + work + "/big.txt' > '" + data + "big2.txt.gz'");
  EXPECT_TRUE(open_text("big.txt") == big);
  EXPECT_TRUE(open_text("big2.txt") == big);
}

// Damaged packed files end with an error, never with their packed bytes or an endless loop.
TEST_F(Vfs, TruncatedOrDamagedPackedFilesFail) {
  std::string text(300000, 'x');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 23);
  put(work + "/t.txt", text);
  run("xz -c '" + work + "/t.txt' > '" + work + "/t.xz' && head -c 200 '" + work + "/t.xz' > '" + data + "t1.txt.xz'");
  run("gzip -c '" + work + "/t.txt' > '" + work + "/t.gz' && head -c 200 '" + work + "/t.gz' > '" + data + "t2.txt.gz'");
  put(data + "t3.txt.xz", std::string("\xFD" "7zXZ", 6) + "garbage after the signature");
  for (const char* name : {"t1.txt", "t2.txt", "t3.txt"}) {
    EXPECT_EQ(vfs_open(name), nullptr) << name;
    EXPECT_EQ(vfs_exists(name), 1) << name;
  }
  // The same for the download helper.
  FILE* in = fopen((data + "t1.txt.xz").c_str(), "rb");
  char* out = nullptr;
  uint64_t length = 0;
  EXPECT_GE(load_file_maybe_xz(in, 200, &out, &length), 2);
  EXPECT_EQ(out, nullptr);
  fclose(in);
}

TEST_F(Vfs, DownloadHelperPassesPlainContentThrough) {
  put(work + "/plain", "not packed");
  FILE* in = fopen((work + "/plain").c_str(), "rb");
  char* out = nullptr;
  uint64_t length = 0;
  ASSERT_EQ(load_file_maybe_xz(in, 10, &out, &length), 0);
  EXPECT_EQ(std::string(out, length), "not packed");
  EXPECT_EQ(out[length], '\0');
  free(out);
  fclose(in);
  run("xz -c '" + work + "/plain' > '" + work + "/plain.xz'");
  in = fopen((work + "/plain.xz").c_str(), "rb");
  uint64_t packed = std::ifstream(work + "/plain.xz", std::ios::ate | std::ios::binary).tellg();
  ASSERT_EQ(load_file_maybe_xz(in, packed, &out, &length), 0);
  EXPECT_EQ(std::string(out, length), "not packed");
  free(out);
  fclose(in);
}

TEST_F(Vfs, EmptyFilesOpenWithNoContent) {
  put(data + "empty.txt", "");
  vfs_file* f = vfs_open("empty.txt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(vfs_size(f), 0);
  char buf[4];
  EXPECT_EQ(vfs_read(f, 4, buf), 0);
  vfs_close(f);
  load_zip_archive(zip_with("e.zip", "zero.bin", "").c_str());
  f = vfs_open("zero.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(vfs_size(f), 0);
  vfs_close(f);
}

TEST_F(Vfs, ZipMembersInNestedFoldersMatchExactly) {
  std::string src = orvane_test::make_scratch_dir("nested");
  put(src + "/textures/x.dds", "dds");
  put(src + "/maps/deep/er/m.ovm", "map");
  make_zip(src, work + "/n.zip", "-r textures maps");
  load_zip_archive((work + "/n.zip").c_str());
  EXPECT_EQ(open_text("./textures/x.dds"), "dds");
  EXPECT_EQ(open_text("maps/./deep/er/m.ovm"), "map");
  EXPECT_EQ(open_text("Textures/x.dds"), "<null>");
  EXPECT_EQ(vfs_exists("maps/deep/er/m.ovm"), 1);
  vfs_file* f = vfs_open("./textures/x.dds");
  EXPECT_STREQ(vfs_file_name(f), "textures/x.dds");
  EXPECT_EQ(vfs_crc(f), crc32(0, reinterpret_cast<const Bytef*>("dds"), 3));
  vfs_close(f);

  // The table lists the members as stored, folders included; another path lists nothing.
  std::vector<std::string> names = zip_archive_member_names((work + "/n.zip").c_str());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"maps/", "maps/deep/", "maps/deep/er/", "maps/deep/er/m.ovm",
                                              "textures/", "textures/x.dds"}));
  EXPECT_TRUE(zip_archive_member_names((work + "/other.zip").c_str()).empty());
  unload_zip_archive((work + "/n.zip").c_str());
  EXPECT_TRUE(zip_archive_member_names((work + "/n.zip").c_str()).empty());
}

// A member that cannot be read gives way: to the same name in a lower zip, then to the data
// folder; only when no place holds a good copy is the open a failure.
TEST_F(Vfs, UnreadableZipMemberGivesWayToTheNextPlace) {
  std::string lower = zip_with("lower.zip", "a.xml", "lower copy");
  std::string bad = zip_with("bad.zip", "a.xml", "the right content", "-q -0");
  patch_file(bad, "the right content", "the wrong content");
  put(data + "a.xml", "good copy");
  load_zip_archive(bad.c_str());
  EXPECT_EQ(open_text("a.xml"), "good copy");
  EXPECT_EQ(vfs_exists("a.xml"), 1);
  load_zip_archive(lower.c_str());  // takes a higher slot: searched first
  EXPECT_EQ(open_text("a.xml"), "lower copy");
  unload_zip_archive(lower.c_str());
  load_zip_archive(bad.c_str());
  std::remove((data + "a.xml").c_str());
  EXPECT_EQ(vfs_open("a.xml"), nullptr);
}

// Archives with zip64 sizes: "zip -fz" puts 0xFFFFFFFF in the directory and the true size in
// the zip64 extra field (as any archive over 4 GiB does); Python's zipfile writes them in
// the members' own headers.
TEST_F(Vfs, Zip64ArchivesAreRead) {
  const std::string text = "zip64 member " + std::string(5000, 'q') + " end";
  put(data + "m.txt", "data folder copy");
  for (const char* flags : {"-q -fz", "-q -fz -0"}) {
    std::string zip_path = zip_with("z64.zip", "m.txt", text, flags);
    load_zip_archive(zip_path.c_str());
    EXPECT_EQ(open_text("m.txt"), text) << flags;
    unload_zip_archive(zip_path.c_str());
  }
  const std::string py = work + "/py64.zip";
  put(work + "/member.txt", text);
  run("python3 -c \"import sys, zipfile\n"
      "for method, name in ((zipfile.ZIP_DEFLATED, 'd.txt'), (zipfile.ZIP_STORED, 's.txt')):\n"
      "  with zipfile.ZipFile(sys.argv[1], 'a', compression=method, allowZip64=True) as z:\n"
      "    with z.open(name, 'w', force_zip64=True) as f: f.write(open(sys.argv[2], 'rb').read())\" '" +
      py + "' '" + work + "/member.txt'");
  load_zip_archive(py.c_str());
  EXPECT_EQ(open_text("d.txt"), text);
  EXPECT_EQ(open_text("s.txt"), text);

  // A directory entry that points to a zip64 field the member does not have is refused, and
  // the search goes on.
  std::string broken = zip_with("nofield.zip", "m.txt", text, "-q -0");
  std::string bytes = read_file(broken);
  size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  bytes.replace(central + 24, 4, std::string("\xFF\xFF\xFF\xFF", 4));  // uncompressed size
  write_file(broken, bytes);
  load_zip_archive(broken.c_str());
  orvane_test::LogWatch log;
  EXPECT_EQ(open_text("m.txt"), "data folder copy");
  EXPECT_TRUE(log.has("lacks the 64-bit sizes")) << log.text();

  // An extra field that claims more bytes than the entry holds ends the walk over the fields.
  std::string long_field = zip_with("longfield.zip", "m.txt", text, "-q -0");
  bytes = read_file(long_field);
  central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  const size_t name_length = static_cast<uint8_t>(bytes[central + 28]) | static_cast<uint8_t>(bytes[central + 29]) << 8;
  ASSERT_GT(static_cast<uint8_t>(bytes[central + 30]) | static_cast<uint8_t>(bytes[central + 31]) << 8, 4);
  bytes.replace(central + 24, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  bytes.replace(central + 46 + name_length + 2, 2, std::string("\xFF\xFF", 2));
  write_file(long_field, bytes);
  load_zip_archive(long_field.c_str());
  orvane_test::LogWatch long_log;
  EXPECT_EQ(open_text("m.txt"), "data folder copy");
  EXPECT_TRUE(long_log.has("Zip member 'm.txt' in '" + long_field + "' lacks")) << long_log.text();
}

TEST_F(Vfs, HigherSlotWinsAndUnloadUncoversTheLowerOne) {
  std::string low = zip_with("low.zip", "same.txt", "low");
  std::string high = zip_with("high.zip", "same.txt", "high");
  load_zip_archive(low.c_str());
  load_zip_archive(high.c_str());
  EXPECT_EQ(open_text("same.txt"), "high");
  vfs_file* held = vfs_open("same.txt");
  unload_zip_archive(high.c_str());
  EXPECT_EQ(content_of(held), "high");  // open files are private copies
  vfs_close(held);
  EXPECT_EQ(open_text("same.txt"), "low");
  unload_zip_archive("no such zip");
  unload_zip_archive(nullptr);
  EXPECT_EQ(open_text("same.txt"), "low");
}

TEST_F(Vfs, BadZipsAreRefused) {
  std::string empty_src = orvane_test::make_scratch_dir("emptyzip");
  put(empty_src + "/x", "x");
  make_zip(empty_src, work + "/empty.zip", "x");
  run("cd '" + work + "' && zip -q -d empty.zip x");
  std::string good = zip_with("good.zip", "m.txt", "member");
  std::string bytes = read_file(good);
  write_file(work + "/cut.zip", bytes.substr(0, bytes.size() - 10));
  write_file(work + "/noise.zip", "PK\x05\x06 certainly not a zip");
  for (const std::string& path : {work + "/empty.zip", work + "/cut.zip", work + "/noise.zip", work + "/absent.zip"})
    load_zip_archive(path.c_str());
  load_zip_archive("");
  load_zip_archive(nullptr);
  EXPECT_EQ(vfs_exists("m.txt"), 0);
  EXPECT_EQ(vfs_exists("x"), 0);
}

TEST_F(Vfs, ForgedMemberSizeIsRefusedWithoutAllocating) {
  std::string zip_path = zip_with("huge.zip", "h.bin", "small", "-q -0");
  std::string bytes = read_file(zip_path);
  size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  bytes.replace(central + 24, 4, std::string("\xF0\xFF\xFF\x7F", 4));  // uncompressed size
  write_file(zip_path, bytes);
  load_zip_archive(zip_path.c_str());
  EXPECT_EQ(vfs_exists("h.bin"), 1);
  EXPECT_EQ(vfs_open("h.bin"), nullptr);
}

// A slot freed by an unload takes the next zip, so a long session keeps loading updates.
TEST_F(Vfs, FreedSlotsAreReused) {
  std::string zip_path = zip_with("one.zip", "one.txt", "1");
  std::vector<std::string> copies;
  for (int i = 0; i < MAX_ZIP_ARCHIVES + 1; ++i) {
    copies.push_back(work + "/copy" + std::to_string(i) + ".zip");
    run("cp '" + zip_path + "' '" + copies.back() + "'");
  }
  for (int i = 0; i < MAX_ZIP_ARCHIVES; ++i) load_zip_archive(copies[i].c_str());
  put(work + "/extra/extra.txt", "extra");
  make_zip(work + "/extra", copies[MAX_ZIP_ARCHIVES], "extra.txt");
  load_zip_archive(copies[MAX_ZIP_ARCHIVES].c_str());
  EXPECT_EQ(vfs_exists("extra.txt"), 0);  // table full
  unload_zip_archive(copies[5].c_str());
  load_zip_archive(copies[MAX_ZIP_ARCHIVES].c_str());
  EXPECT_EQ(open_text("extra.txt"), "extra");
}

TEST_F(Vfs, ReadingAndSeeking) {
  put(data + "r.bin", std::string("\x01\x00\x00\x00" "abcdefg", 11));
  vfs_file* f = vfs_open("r.bin");
  ASSERT_NE(f, nullptr);
  int32_t i = 0;
  EXPECT_EQ(vfs_read_i32(f, &i), 1);
  EXPECT_EQ(i, 1);
  char buf[16] = {};
  EXPECT_EQ(vfs_read(f, 0, buf), -1);
  EXPECT_EQ(vfs_read(f, 3, buf), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(vfs_tell(f), 7);
  // Four bytes left: one read fits, the next leaves everything in place.
  float fl;
  EXPECT_EQ(vfs_read_u32(f, &fl), 1);
  EXPECT_EQ(vfs_read_i32(f, &i), 0);
  EXPECT_EQ(vfs_tell(f), 11);
  EXPECT_EQ(vfs_read(f, 5, buf), 0);
  const struct {
    int64_t offset;
    int origin;
    int64_t result;
  } seeks[] = {{0, 0, 0}, {0, 2, 11}, {10, 2, 1}, {12, 2, -1}, {-1, 1, 0}, {-1, 1, -1},
               {11, 0, 11}, {12, 0, -1}, {INT64_MIN, 1, -1}, {INT64_MAX, 1, -1}, {0, 3, -1}};
  vfs_seek(f, 1, 0);
  for (const auto& s : seeks) EXPECT_EQ(vfs_seek(f, s.offset, s.origin), s.result) << s.offset << "," << s.origin;
  vfs_close(f);
  EXPECT_EQ(vfs_read(nullptr, 1, buf), -1);
  EXPECT_EQ(vfs_seek(nullptr, 0, 0), -1);
  EXPECT_EQ(vfs_size(nullptr), -1);
  EXPECT_EQ(vfs_tell(nullptr), -1);
  vfs_close(nullptr);
}

TEST_F(Vfs, GetsSplitsLinesKeepingTheirEnds) {
  put(data + "lines.txt", "a\r\nb\rc\nlonger line\n");
  vfs_file* f = vfs_open("lines.txt");
  ASSERT_NE(f, nullptr);
  char buf[8];
  EXPECT_STREQ(vfs_gets(buf, 1, f), "");
  EXPECT_EQ(vfs_tell(f), 0);
  std::vector<std::string> lines;
  while (vfs_gets(buf, sizeof(buf), f)) lines.push_back(buf);
  EXPECT_EQ(lines, (std::vector<std::string>{"a\r\n", "b\r", "c\n", "longer ", "line\n"}));
  EXPECT_EQ(vfs_gets(buf, sizeof(buf), f), nullptr);
  vfs_close(f);
}

TEST_F(Vfs, NamesThatLeaveTheirFolderAreRefused) {
  put(data + "inside.txt", "in");
  std::string outside = orvane_test::make_scratch_dir("outside");
  put(outside + "/secret.txt", "secret");
  std::string escaping = "../" + outside.substr(outside.rfind('/') + 1) + "/secret.txt";
  EXPECT_EQ(vfs_open(escaping.c_str()), nullptr);
  EXPECT_EQ(vfs_exists(escaping.c_str()), 0);
  EXPECT_EQ(vfs_open((outside + "/secret.txt").c_str()), nullptr);
  EXPECT_EQ(open_text("./inside.txt"), "in");
}

TEST_F(Vfs, ReadersAndALoaderCanRunTogether) {
  std::string a = zip_with("a.zip", "shared.txt", "a");
  std::string b = zip_with("b.zip", "shared.txt", "b");
  load_zip_archive(a.c_str());
  std::thread loader([&] {
    for (int i = 0; i < 20; ++i) {
      load_zip_archive(b.c_str());
      unload_zip_archive(b.c_str());
    }
  });
  for (int i = 0; i < 200; ++i) {
    std::string text = open_text("shared.txt");
    ASSERT_TRUE(text == "a" || text == "b") << text;
  }
  loader.join();
  EXPECT_EQ(open_text("shared.txt"), "a");
}

// Two updater threads load and unload their zips while a reader searches: a slot freed by one
// is chosen by the other, so every change of a slot's name must be ordered with that choice
// (ThreadSanitizer reports any access that is not).
TEST_F(Vfs, TwoLoadersAndAReaderShareTheTable) {
  const std::string zips[2] = {zip_with("one.zip", "one.txt", "1"), zip_with("two.zip", "two.txt", "2")};
  std::atomic<int> loaders_done{0};
  std::vector<std::thread> loaders;
  for (const std::string& zip : zips)
    loaders.emplace_back([&loaders_done, zip] {
      for (int i = 0; i < 30; ++i) {
        load_zip_archive(zip.c_str());
        unload_zip_archive(zip.c_str());
      }
      loaders_done++;
    });
  while (loaders_done.load() < 2) {
    vfs_exists("one.txt");
    vfs_exists("two.txt");
  }
  for (std::thread& t : loaders) t.join();
  EXPECT_EQ(vfs_exists("one.txt"), 0);
  load_zip_archive(zips[1].c_str());
  EXPECT_EQ(open_text("two.txt"), "2");
}

// Shutdown clears the zip table while threads that open files may still run: they go on
// finding the data folder's copy and never touch a destroyed lock.
TEST_F(Vfs, FilesStillOpenWhileAndAfterTheTableIsCleared) {
  const std::string zip = zip_with("z.zip", "shared.txt", "zip");
  put(data + "shared.txt", "data");
  load_zip_archive(zip.c_str());
  testing::internal::CaptureStderr();
  std::atomic<bool> cleared{false};
  std::thread reader([&cleared] {
    for (int after = 0; after < 50;) {
      const std::string text = open_text("shared.txt");
      EXPECT_TRUE(text == "zip" || text == "data") << text;
      if (cleared.load()) ++after;
    }
  });
  clear_zip_archives();
  cleared = true;
  reader.join();
  EXPECT_EQ(open_text("shared.txt"), "data");
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.find("Lock error"), std::string::npos) << errors;
}

namespace {

class ZipTableRaces : public FolderFixture {};

}  // namespace

// Updaters load zips from several threads at once: two loads must never pick the same slot,
// which would drop the first zip (and leak its index) while both loads report success.
TEST_F(ZipTableRaces, ConcurrentLoadsGetTheirOwnSlots) {
  constexpr int THREADS = 4;
  std::string work = orvane_test::make_scratch_dir("racezips");
  std::vector<std::string> zips;
  for (int i = 0; i < THREADS; ++i) {
    std::string folder = work + "/src" + std::to_string(i);
    put(folder + "/m" + std::to_string(i) + ".txt", std::to_string(i));
    zips.push_back(work + "/z" + std::to_string(i) + ".zip");
    make_zip(folder, zips.back(), "m" + std::to_string(i) + ".txt");
  }
  // Debug lines make the loaders linger where a slot is taken, as a busy log does.
  int level = current_log_level();
  change_log_level(LOG_LEVEL_DEBUG);
  int lost = 0;
  for (int round = 0; round < 40 && lost == 0; ++round) {
    clear_zip_archives();
    init_zip_table();
    std::atomic<int> ready{0};
    std::vector<std::thread> loaders;
    for (int i = 0; i < THREADS; ++i)
      loaders.emplace_back([&, i] {
        ready++;
        while (ready.load() < THREADS) std::this_thread::yield();
        load_zip_archive(zips[i].c_str());
      });
    for (std::thread& t : loaders) t.join();
    for (int i = 0; i < THREADS; ++i)
      if (!vfs_exists(("m" + std::to_string(i) + ".txt").c_str())) ++lost;
  }
  change_log_level(level);
  EXPECT_EQ(lost, 0);
}
