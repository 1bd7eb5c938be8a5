// Reading every member of a 50 MB zip of mixed files through the virtual file system,
// against minizip reading the same members directly: by name in the order they were written,
// and in the archive's own order (where a caller may choose it). The archive is made with the zip tool
// when the program starts, in a private home folder that is removed at the end.
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config/string_utils.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

namespace {

constexpr size_t TOTAL_BYTES = 50u * 1024 * 1024;

struct bench_archive {
  std::string home;
  std::string zip_path;
  std::vector<std::string> members;            // in the order they were written
  std::vector<std::string> directory_members;  // in the archive's own order
  uint64_t bytes = 0;
};

// Text-like, random and repetitive files of 2 KiB to 600 KiB in nested folders, like the
// game's data: XML and string files, packed textures and sounds, maps.
bench_archive& archive() {
  static bench_archive a = [] {
    bench_archive made;
    char templ[] = "/tmp/orvane_bench_XXXXXX";
    if (!mkdtemp(templ)) abort();
    made.home = templ;
    setenv("HOME", made.home.c_str(), 1);
    std::string tree = made.home + "/tree";
    std::mt19937 random(1234);
    const char* folders[] = {"textures", "maps", "3dobjects/trees", "languages/en/strings", "sound"};
    const char* words[] = {"<item ", "name=\"", "sword", "shield", "\"/>\n", "orvane ", "value=", "12 ", "tile "};
    for (int i = 0; made.bytes < TOTAL_BYTES; ++i) {
      size_t size = 2048 + random() % (600 * 1024);
      std::string content;
      content.reserve(size);
      switch (i % 3) {
        case 0:
          while (content.size() < size) content += words[random() % 9];
          break;
        case 1:
          while (content.size() < size) content += static_cast<char>(random());
          break;
        default:
          while (content.size() < size) content.append(64, static_cast<char>('a' + random() % 26));
          break;
      }
      std::string name = std::string(folders[i % 5]) + "/file" + std::to_string(i) + (i % 3 == 1 ? ".dds" : ".xml");
      std::filesystem::create_directories(std::filesystem::path(tree + "/" + name).parent_path());
      std::ofstream(tree + "/" + name, std::ios::binary) << content;
      made.members.push_back(name);
      made.bytes += content.size();
    }
    made.zip_path = made.home + "/bench.zip";
    std::string command = "cd '" + tree + "' && zip -q -r '" + made.zip_path + "' .";
    if (std::system(command.c_str()) != 0) abort();
    std::string data = made.home + "/data/";
    std::filesystem::create_directories(data);
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    init_xz_tables();
    init_zip_table();
    load_zip_archive(made.zip_path.c_str());
    unzFile zip = unzOpen64(made.zip_path.c_str());
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
      char name[512];
      unz_file_info64 info;
      if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) abort();
      if (info.uncompressed_size > 0 || name[strlen(name) - 1] != '/') made.directory_members.push_back(name);
    }
    unzClose(zip);
    return made;
  }();
  return a;
}

void BM_VfsReadAllMembers(benchmark::State& state, bool directory_order) {
  bench_archive& a = archive();
  const std::vector<std::string>& names = directory_order ? a.directory_members : a.members;
  for (auto _ : state) {
    for (const std::string& name : names) {
      vfs_file* f = vfs_open(name.c_str());
      if (!f) state.SkipWithError("member missing");
      benchmark::DoNotOptimize(vfs_data(f));
      vfs_close(f);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}

// Reads the member minizip is positioned at into a fresh buffer; false on any failure.
bool read_current_member(unzFile zip) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzOpenCurrentFile(zip) != UNZ_OK)
    return false;
  char* data = static_cast<char*>(malloc(info.uncompressed_size + 1));
  int n = unzReadCurrentFile(zip, data, static_cast<unsigned>(info.uncompressed_size));
  bool ok = unzCloseCurrentFile(zip) == UNZ_OK && n == static_cast<int>(info.uncompressed_size);
  benchmark::DoNotOptimize(data);
  free(data);
  return ok;
}

// minizip's own way to open a member by name (unzLocateFile), the same names in the same order.
void BM_MinizipReadAllMembers(benchmark::State& state) {
  bench_archive& a = archive();
  unzFile zip = unzOpen64(a.zip_path.c_str());
  for (auto _ : state) {
    for (const std::string& name : a.members) {
      if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK || !read_current_member(zip)) {
        state.SkipWithError("read failed");
        break;
      }
    }
  }
  unzClose(zip);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}

// The cheapest direct read: every member in directory order, no name search at all.
void BM_MinizipReadInDirectoryOrder(benchmark::State& state) {
  bench_archive& a = archive();
  unzFile zip = unzOpen64(a.zip_path.c_str());
  for (auto _ : state) {
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
      if (!read_current_member(zip)) {
        state.SkipWithError("read failed");
        break;
      }
    }
  }
  unzClose(zip);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}

BENCHMARK_CAPTURE(BM_VfsReadAllMembers, written_order, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VfsReadAllMembers, directory_order, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinizipReadAllMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinizipReadInDirectoryOrder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  archive();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  clear_zip_archives();
  std::filesystem::remove_all(archive().home);
  return 0;
}
