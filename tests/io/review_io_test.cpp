#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/logging.h"
#include "io_test_support.h"

using io_test::FolderFixture;
using io_test::put;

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

// A full disk often shows only when the target is closed and its buffer written out; the
// copy must not then be reported as done (the mover would delete the only good source).
TEST(ReviewPaths, CopyOntoAFullDiskFails) {
  std::string source = orvane_test::make_scratch_dir("copyfull") + "/small.bin";
  put(source, "a few bytes");
  EXPECT_NE(copy_file_bytes(source.c_str(), "/dev/full"), 0);
}
