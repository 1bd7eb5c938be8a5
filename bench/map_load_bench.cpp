// Loading a 256 x 256-tile map with 5000 3D objects and 50 lights, against reading the same
// file's bytes through the virtual file system in the same run. Two files: one carrying its
// cluster map, one whose clusters the loader computes. They are written by the demo data's
// map writer into a private home folder that is removed at the end, beside small models for
// the four object files, which the O3d cache keeps from the first load on.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "../tools/make_demo_data/o3d_writer.h"
#include "../tools/make_demo_data/ovm_writer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/startup.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "render/bbox_tree.h"
#include "world/map.h"
#include "world/map_loader.h"
#include "world/o3d_models.h"

namespace {

constexpr int SIDE = 256;
constexpr int OBJECTS = 5000;
constexpr const char* WITH_CLUSTERS = "./maps/bench_clusters.ovm";
constexpr const char* WITHOUT_CLUSTERS = "./maps/bench.ovm";

struct bench_maps {
  std::string home;
};

// Meadows and roads with a few lakes and empty tiles, open ground at z 0, objects of four
// files scattered with their trunks blocked, one placeholder in fifty.
demo::map_desc bench_map() {
  demo::map_desc m(SIDE, SIDE, 1);
  std::mt19937 random(4242);
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x) {
      uint8_t& tile = m.tiles[static_cast<size_t>(y) * SIDE + x];
      tile = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 6);
      if ((x / 32 + y / 32) % 5 == 0 && (x % 32) > 8 && (y % 32) > 8 && (x % 32) < 24 && (y % 32) < 24) tile = 231;
      if (x % 64 == 63 && y % 64 == 63) tile = 255;
    }
  for (size_t i = 0; i < m.heights.size(); ++i) {
    const size_t tx = i % (SIDE * 6) / 6;
    const size_t ty = i / (SIDE * 6) / 6;
    if (m.tiles[ty * SIDE + tx] >= 231) m.heights[i] = 0;
  }
  const char* names[] = {"./3dobjects/tree1.o3d", "./3dobjects/tree2.o3d", "./3dobjects/house1.o3d",
                         "./3dobjects/rock1.o3d"};
  std::uniform_real_distribution<float> position(0.0f, SIDE * 3.0f);
  for (int i = 0; i < OBJECTS; ++i) {
    if (i % 50 == 49) {
      m.add_placeholder();
      continue;
    }
    m.add_object(names[i % 4], position(random), position(random), static_cast<float>(i % 360));
  }
  for (int i = 0; i < 50; ++i) m.lights.push_back({{position(random), position(random), 2.0f}, {1, 0.9f, 0.7f}});
  return m;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bench_maps& maps() {
  static bench_maps made = [] {
    bench_maps b;
    char templ[] = "/tmp/orvane_bench_XXXXXX";
    if (!mkdtemp(templ)) abort();
    b.home = templ;
    setenv("HOME", b.home.c_str(), 1);
    const std::string data = b.home + "/data/";
    demo::map_desc m = bench_map();
    write_file(data + "maps/bench.ovm", demo::encode(m));
    m.clusters.assign(m.heights.size(), 1);
    write_file(data + "maps/bench_clusters.ovm", demo::encode(m));
    for (const char* name : {"tree1", "tree2", "house1", "rock1"})
      write_file(data + "3dobjects/" + name + ".o3d", demo::encode_o3d(demo::make_cube(1.0f, "cube.dds")));
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    init_xz_tables();
    init_zip_table();
    init_localised_strings();
    main_bbox_tree = alloc_empty_bbox_tree();
    init_o3d_cache();
    return b;
  }();
  return made;
}

void BM_VfsReadMapBytes(benchmark::State& state, const char* name) {
  maps();
  int64_t bytes = 0;
  for (auto _ : state) {
    vfs_file* f = vfs_open(name);
    if (!f) {
      state.SkipWithError("map missing");
      break;
    }
    bytes = vfs_size(f);
    benchmark::DoNotOptimize(vfs_data(f));
    vfs_close(f);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_LoadMapFile(benchmark::State& state, const char* name) {
  maps();
  for (auto _ : state) {
    if (load_map_file(name, nullptr) != 1) {
      state.SkipWithError("load failed");
      break;
    }
    state.PauseTiming();
    destroy_map();
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(BM_VfsReadMapBytes, with_clusters, WITH_CLUSTERS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMapFile, with_clusters, WITH_CLUSTERS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VfsReadMapBytes, computed_clusters, WITHOUT_CLUSTERS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMapFile, computed_clusters, WITHOUT_CLUSTERS)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  maps();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  free_bbox_tree(main_bbox_tree);
  clear_zip_archives();
  std::filesystem::remove_all(maps().home);
  return 0;
}
