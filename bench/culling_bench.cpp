// Culling one frame of a generated map: 256 x 256 tiles with lakes, 15,000 3D objects of four
// models (one to three materials each) and 100 lights, loaded through the map loader into the
// culling tree. The tree's cull of the main view is measured against a plain test of every
// item's box against the same six planes, in the same run, for the same 64 cameras spread
// over the map. A second pair does the same with the objects alone in the tree.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../tools/make_demo_data/ovm_writer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/startup.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "render/bbox_tree.h"
#include "render/frustum.h"
#include "world/clusters.h"
#include "world/map.h"
#include "world/map_loader.h"
#include "world/objects.h"

namespace {

constexpr int SIDE = 256;
constexpr int OBJECTS = 15000;
constexpr int CAMERAS = 64;
constexpr float FAR = 100.0f;  // the far plane's default

// A model of the given materials, each a box around the origin.
struct bench_model {
  std::vector<o3d_material> materials;
  o3d_model model{};
  bench_model(std::initializer_list<std::array<float, 7>> boxes) {  // options, min xyz, max xyz
    for (const auto& b : boxes) {
      o3d_material m{};
      m.options = static_cast<int>(b[0]);
      m.min_x = b[1], m.min_y = b[2], m.min_z = b[3], m.max_x = b[4], m.max_y = b[5], m.max_z = b[6];
      materials.push_back(m);
    }
    model.materials = materials.data();
    model.material_count = static_cast<int>(materials.size());
    model.vertex_layout = o3d_vertex_layout_for(1, 0);
  }
};

struct camera {
  frustum_plane planes[BBOX_PLANE_SLOTS];
  uint16_t cluster;
};

struct bench_world {
  std::string home;
  std::vector<bench_model*> models;
  std::vector<camera> cameras;
  bbox_tree* map_tree = nullptr;      // everything the loader made
  bbox_tree* objects_tree = nullptr;  // the objects' items alone
};

void multiply(float out[16], const float a[16], const float b[16]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
      out[4 * c + r] = sum;
    }
}

// A perspective camera (45 degrees, 4:3) 15 units up and 20 back from a target on the ground,
// turned about z, as the game's camera looks down on the player.
camera make_camera(float tx, float ty, float turn) {
  const float f = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f), n = 0.1f, aspect = 4.0f / 3.0f;
  const float projection[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (FAR + n) / (n - FAR), -1,
                                0, 0, 2 * FAR * n / (n - FAR), 0};
  const float eye[3] = {tx - 20 * std::sin(turn), ty - 20 * std::cos(turn), 15};
  float fw[3] = {tx - eye[0], ty - eye[1], -eye[2]};
  const float fl = std::sqrt(fw[0] * fw[0] + fw[1] * fw[1] + fw[2] * fw[2]);
  for (float& v : fw) v /= fl;
  float s[3] = {fw[1], -fw[0], 0};  // forward x up
  const float sl = std::sqrt(s[0] * s[0] + s[1] * s[1]);
  for (float& v : s) v /= sl;
  const float u[3] = {s[1] * fw[2] - s[2] * fw[1], s[2] * fw[0] - s[0] * fw[2], s[0] * fw[1] - s[1] * fw[0]};
  const float view[16] = {s[0], u[0], -fw[0], 0, s[1], u[1], -fw[1], 0, s[2], u[2], -fw[2], 0,
                          -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]),
                          -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]),
                          fw[0] * eye[0] + fw[1] * eye[1] + fw[2] * eye[2], 1};
  float clip[16];
  multiply(clip, projection, view);
  camera c{};
  extract_frustum_planes(c.planes, clip);
  c.cluster = static_cast<uint16_t>(cluster_at_cell(static_cast<int>(tx * 2), static_cast<int>(ty * 2)));
  return c;
}

demo::map_desc bench_map() {
  demo::map_desc m(SIDE, SIDE, 1);
  std::mt19937 random(3131);
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x) {
      uint8_t& tile = m.tile(x, y);
      tile = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 6);
      if ((x / 32 + y / 32) % 5 == 0 && (x % 32) > 8 && (y % 32) > 8 && (x % 32) < 24 && (y % 32) < 24)
        tile = (x + y) % 3 ? 231 : 240;  // lakes, most of them reflecting
    }
  const char* names[] = {"./3dobjects/tree1.o3d", "./3dobjects/house1.o3d", "./3dobjects/rock1.o3d",
                         "./3dobjects/bush1.o3d"};
  std::uniform_real_distribution<float> position(0.0f, SIDE * 3.0f), turn(0, 360);
  for (int i = 0; i < OBJECTS; ++i) m.add_object(names[i % 4], position(random), position(random), turn(random));
  for (int i = 0; i < 100; ++i) m.lights.push_back({{position(random), position(random), 2.0f}, {0.4f, 0.3f, 0.2f}});
  return m;
}

// Copies the objects' items out of the map's tree and builds a tree of them alone.
bbox_tree* objects_only(const bbox_tree* from) {
  bbox_build_list* list = new_bbox_build_list(1024);
  for (uint32_t i = 0; i < from->item_count; ++i) {
    const bbox_item& item = from->items[i];
    if (item.type < BBOX_3D_OBJECT_FIRST || item.type > BBOX_3D_OBJECT_LAST) continue;
    const int t = item.type - 2;
    current_cluster = item.cluster;
    add_3d_object_to_build_list(list, item.id, !(t & 8), !(t & 4), !(t & 2), !(t & 1), item.box, item.sort_key);
  }
  current_cluster = 0;
  bbox_tree* tree = alloc_empty_bbox_tree();
  build_bbox_tree(tree, list);
  free_bbox_build_list(list);
  return tree;
}

bench_world& world() {
  static bench_world made = [] {
    bench_world w;
    char templ[] = "/tmp/orvane_bench_XXXXXX";
    if (!mkdtemp(templ)) abort();
    w.home = templ;
    setenv("HOME", w.home.c_str(), 1);
    const std::string data = w.home + "/data/";
    std::filesystem::create_directories(data + "maps");
    const std::vector<uint8_t> bytes = demo::encode(bench_map());
    std::ofstream(data + "maps/cull.ovm", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    init_xz_tables();
    init_zip_table();
    init_localised_strings();
    // The four models, already in the O3d cache as the reader would leave them.
    o3d_cache = cache_new_named("O3d cache", 16, nullptr);
    w.models = {new bench_model({{0, -0.5f, -0.5f, 0, 0.5f, 0.5f, 3}, {1, -2, -2, 2, 2, 2, 6}}),
                new bench_model({{0, -2.5f, -2.5f, 0, 2.5f, 2.5f, 3}, {0, -2.7f, -2.7f, 3, 2.7f, 2.7f, 5},
                                 {1, -0.5f, 1, 3, 0.5f, 2, 4}}),
                new bench_model({{0, -1, -0.8f, 0, 1, 0.8f, 0.7f}}),
                new bench_model({{1, -0.8f, -0.8f, 0, 0.8f, 0.8f, 1.2f}})};
    const char* names[] = {"./3dobjects/tree1.o3d", "./3dobjects/house1.o3d", "./3dobjects/rock1.o3d",
                           "./3dobjects/bush1.o3d"};
    // The entry tells the map's teardown that the cache, not the object, owns the model.
    for (int i = 0; i < 4; ++i)
      w.models[i]->model.cache_entry = cache_insert_entry(o3d_cache, names[i], &w.models[i]->model, 1);
    main_bbox_tree = alloc_empty_bbox_tree();
    const int loaded = load_map_file("./maps/cull.ovm", nullptr);
    // The map file is needed for the load alone: nothing is left in /tmp whatever follows.
    std::filesystem::remove_all(w.home);
    if (loaded != 1) abort();
    w.map_tree = main_bbox_tree;
    w.objects_tree = objects_only(w.map_tree);
    std::mt19937 random(77);
    std::uniform_real_distribution<float> place(40, SIDE * 3.0f - 40), turn(0, 6.2831853f);
    for (int i = 0; i < CAMERAS; ++i) w.cameras.push_back(make_camera(place(random), place(random), turn(random)));
    return w;
  }();
  return made;
}

void BM_CullTree(benchmark::State& state, bool with_tiles) {
  bench_world& w = world();
  bbox_tree* tree = with_tiles ? w.map_tree : w.objects_tree;
  tree->current_view = BBOX_MAIN_VIEW;
  size_t frame = 0, listed = 0;
  for (auto _ : state) {
    const camera& c = w.cameras[frame++ % CAMERAS];
    current_cluster = c.cluster;
    set_view_frustum_planes(tree, c.planes, 63);
    mark_bbox_tree_dirty(tree);
    cull_bbox_tree_view(tree);
    listed += tree->views[BBOX_MAIN_VIEW].count;
  }
  state.counters["items"] = tree->item_count;
  state.counters["listed"] = static_cast<double>(listed) / static_cast<double>(state.iterations());
}

// Every item's farthest corner against the six planes, in the cluster, kept in a list.
void brute_force(const bbox_tree* tree, const camera& c, std::vector<bbox_item>& visible) {
  visible.clear();
  for (uint32_t i = 0; i < tree->item_count; ++i) {
    const bbox_item& item = tree->items[i];
    if (item.cluster != 0 && item.cluster != c.cluster) continue;
    bool inside = true;
    for (int p = 0; p < 6 && inside; ++p) {
      const frustum_plane& q = c.planes[p];
      inside = q.a * (q.a >= 0 ? item.box[3] : item.box[0]) + q.b * (q.b >= 0 ? item.box[4] : item.box[1]) +
                   q.c * (q.c >= 0 ? item.box[5] : item.box[2]) + q.d >= 0;
    }
    if (inside) visible.push_back(item);
  }
}

void BM_BruteForce(benchmark::State& state, bool with_tiles) {
  bench_world& w = world();
  const bbox_tree* tree = with_tiles ? w.map_tree : w.objects_tree;
  std::vector<bbox_item> visible;
  visible.reserve(tree->item_count);
  size_t frame = 0, listed = 0;
  for (auto _ : state) {
    brute_force(tree, w.cameras[frame++ % CAMERAS], visible);
    benchmark::DoNotOptimize(visible.data());
    listed += visible.size();
  }
  state.counters["items"] = tree->item_count;
  state.counters["listed"] = static_cast<double>(listed) / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(BM_CullTree, map, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BruteForce, map, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CullTree, objects_only, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BruteForce, objects_only, false)->Unit(benchmark::kMicrosecond);

}  // namespace

// Both ways must list the same items for every camera, or the figures compare different work.
bool same_lists(bench_world& w) {
  std::vector<bbox_item> visible;
  for (bbox_tree* tree : {w.map_tree, w.objects_tree})
    for (const camera& c : w.cameras) {
      current_cluster = c.cluster;
      tree->current_view = BBOX_MAIN_VIEW;
      set_view_frustum_planes(tree, c.planes, 63);
      mark_bbox_tree_dirty(tree);
      cull_bbox_tree_view(tree);
      brute_force(tree, c, visible);
      if (visible.size() != tree->views[BBOX_MAIN_VIEW].count) return false;
    }
  return true;
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_world& w = world();
  if (!same_lists(w)) {
    fprintf(stderr, "the tree and the plain test list different items\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  destroy_map();
  free_bbox_tree(w.objects_tree);
  free_bbox_tree(main_bbox_tree);
  cache_delete(o3d_cache);
  for (bench_model* m : w.models) delete m;
  clear_zip_archives();
  return 0;
}
