// Shared by the world tests: a scratch data folder for map files written by the demo data's
// own map writer (its "3dobjects" and "2dobjects" folders are the bundle's), the culling
// tree, the O3d cache and logging the loader needs, and a clean map state (particle systems
// and definitions too) after every test.
#pragma once

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../tools/make_demo_data/ovm_writer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/misc.h"
#include "core/startup.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/gfx_test_support.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "render/bbox_tree.h"
#include "support/test_support.h"
#include "world/map.h"
#include "world/objects.h"
#include "world/particles.h"

namespace world_test {

using bytes = std::vector<uint8_t>;

// The data folder of the built bundle, which holds the generated demo data.
inline std::string bundle_data_dir() { return orvane_test::bundle_data_dir(); }

class MapFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    data = orvane_test::make_scratch_dir("maps") + "/";
    use_data_dir(data);
    init_zip_table();
    gfx_test::run("ln -s '" + bundle_data_dir() + "3dobjects' '" + data + "3dobjects'");
    gfx_test::run("ln -s '" + bundle_data_dir() + "2dobjects' '" + data + "2dobjects'");
    main_bbox_tree = alloc_empty_bbox_tree();
    init_o3d_cache();
    quit_requested = 0;
  }
  void TearDown() override {
    destroy_map();
    // A map's particle entries leave systems and loaded definitions behind, which the next
    // test's data folder does not hold.
    destroy_all_particles();
    // With eye candy on, its teleporters, fires and lamps are the effect engine's.
    ec_destroy_all_effects();
    free_particle_defs();
    destroy_all_2d_object_defs();
    delete_o3d_cache();
    free_bbox_tree(main_bbox_tree);
    main_bbox_tree = nullptr;
    clear_zip_archives();
    use_data_dir("./");
    quit_requested = 0;
  }
  static void use_data_dir(const std::string& dir) { strcpy_capped(data_dir, dir.c_str(), sizeof(data_dir)); }
  // Writes "maps/<name>" into the scratch data folder and returns the name the loader takes.
  std::string put_bytes(const std::string& name, const bytes& content) {
    gfx_test::run("mkdir -p '" + data + "maps'");
    gfx_test::write_bytes(data + "maps/" + name, content);
    return "./maps/" + name;
  }
  std::string put_map(const std::string& name, const demo::map_desc& map) { return put_bytes(name, demo::encode(map)); }

  std::string data;
};

// The square view's pixels as GL reads them, bottom row first, RGB.
inline bytes read_square_view(int size) {
  bytes pixels(static_cast<size_t>(size) * size * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// The screenshot, for a look at what a test saw (kept with ORVANE_KEEP_TEST_HOME).
inline void save_square_view(const bytes& pixels, int size, const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < size; ++y)
    memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &pixels[static_cast<size_t>(size - 1 - y) * size * 3],
           static_cast<size_t>(size) * 3);
  SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
  EXPECT_NE(out, nullptr);
  if (out) {
    EXPECT_EQ(write_png_rw(s, out), 0);
    SDL_RWclose(out);
  }
  SDL_FreeSurface(s);
}

inline void put_i32(bytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

inline int32_t get_i32(const bytes& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

}  // namespace world_test
