// The texture cache on a real GL context under the test X server: registration by stem, the
// full table, failed loads logged once, expiry and reload, dropping every texture, and
// textures drawn and read back (a PNG with its "_alpha" map, a compressed DXT1 file).
#include "gfx/textures.h"

#include <GL/gl.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "gfx/extensions.h"
#include "gfx_test_support.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

using namespace gfx_test;

namespace {

constexpr int VIEW = 64;

class Textures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl.open("textures", VIEW, VIEW); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    data = orvane_test::make_scratch_dir("textures") + "/";
    strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
    init_zip_table();
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
  }
  void TearDown() override {
    if (!gl.context) return;
    free_texture_cache();
    cache_delete(cache_system);
    clear_zip_archives();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }
  void make(const std::string& name, const std::string& args) {
    run(std::string(CONVERT) + " " + args + " '" + data + name + "'");
  }
  static GLint bound() {
    GLint id = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
    return id;
  }
  // Draws the texture over the whole view on a grey background, blended by its alpha, and
  // returns the RGBA of the view pixel at (x, y) counted from the top.
  static void draw(texture_handle handle) {
    glViewport(0, 0, VIEW, VIEW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);  // y down, as 2D mode
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    bind_texture_handle(handle);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glFinish();
  }
  static std::array<int, 3> pixel_at(int x, int y_from_top) {
    uint8_t p[4];
    glReadPixels(x, VIEW - 1 - y_from_top, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }

  static hidden_gl_window gl;
  std::string data;
};
hidden_gl_window Textures::gl;

TEST_F(Textures, RegistrationByStem) {
  const texture_handle wall = register_texture("textures/wall.dds", TEXTURE_WORLD);
  EXPECT_EQ(register_texture("textures/wall.png", TEXTURE_UI), wall);
  EXPECT_EQ(register_texture("textures/wall", TEXTURE_UI), wall);
  EXPECT_EQ(texture_handles[wall].type, uint32_t(TEXTURE_WORLD));
  const texture_handle dotted = register_texture("maps.v2/world", TEXTURE_PICTURE);
  EXPECT_NE(dotted, wall);
  EXPECT_STREQ(texture_handles[dotted].name, "maps.v2/world");
  EXPECT_EQ(texture_count, 2u);
  EXPECT_EQ(texture_handles[wall].id, 0u);  // nothing read yet
  EXPECT_EQ(texture_handles[wall].cache_ptr->data, &texture_handles[wall]);
}

TEST_F(Textures, FullTableAndBadHandles) {
  char name[32];
  for (uint32_t i = 0; i < TEXTURE_TABLE_SIZE; ++i) {
    snprintf_capped(name, sizeof(name), "t/%u", i);
    ASSERT_EQ(register_texture(name, TEXTURE_UI), i);
  }
  // Every name is still found after all the insertions into the sorted index.
  for (uint32_t i = 0; i < TEXTURE_TABLE_SIZE; i += 97) {
    snprintf_capped(name, sizeof(name), "t/%u", i);
    EXPECT_EQ(register_texture(name, TEXTURE_UI), i);
  }
  LogWatch log;
  EXPECT_EQ(register_texture("one/more", TEXTURE_UI), TEXTURE_NONE);
  EXPECT_TRUE(log.has("Error: out of texture space"));
  glBindTexture(GL_TEXTURE_2D, 0);
  bind_texture_handle(TEXTURE_NONE);
  EXPECT_TRUE(log.has("handle: -1, max_handle: 8192")) << log.text();
  EXPECT_EQ(bound(), 0);
  EXPECT_EQ(get_texture_id(TEXTURE_NONE), 0u);
  EXPECT_EQ(texture_has_alpha(TEXTURE_NONE), 0);
}

TEST_F(Textures, MissingFileFailsOnceThenBindsNothing) {
  const texture_handle missing = register_texture("nowhere/lost", TEXTURE_UI);
  LogWatch log;
  bind_texture_handle(missing);
  bind_texture_handle(missing);
  EXPECT_EQ(get_texture_id(missing), 0u);
  EXPECT_EQ(log.count("Error loading image 'nowhere/lost'"), 1u) << log.text();
  EXPECT_EQ(log.count("not found"), 1u);
  EXPECT_EQ(texture_handles[missing].load_failed, 1);
  EXPECT_EQ(bound(), 0);

  // A corrupt file is refused the same way, never a crash.
  orvane_test::write_file(data + "broken.png", "\x89PNG\r\n\x1a\nnot really");
  const texture_handle broken = register_texture("broken", TEXTURE_UI);
  EXPECT_EQ(load_texture(broken), 0);
  EXPECT_EQ(load_texture(broken), 0);
  EXPECT_EQ(log.count("Error loading image 'broken'"), 1u);
}

TEST_F(Textures, ExpiresAfterDisuseAndReloadsOnTheNextBind) {
  make("stone.png", "-size 8x4 xc:'rgb(10,200,30)'");
  const texture_handle stone = register_texture("stone", TEXTURE_UI);
  loop_time_ms = 5000;
  const uint32_t first = get_texture_id(stone);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(texture_handles[stone].size, 8u * 4 * 4);
  named_cache_entry* item = texture_handles[stone].cache_ptr;
  EXPECT_EQ(item->size, 128);
  EXPECT_EQ(item->last_used, 5000u);
  EXPECT_EQ(texture_cache->expiry, TEXTURE_EXPIRY_MS);

  // A sweep within the expiry only clears the hit count.
  loop_time_ms = 100000;
  cache_sweep_all();
  EXPECT_EQ(texture_handles[stone].id, first);
  EXPECT_EQ(item->hits, 0);
  // Unused for longer than the expiry: the sweep gives the GL texture back and takes its
  // size out of the cache; the entry stays.
  loop_time_ms = 5000 + TEXTURE_EXPIRY_MS + 1000;
  cache_sweep_all();
  EXPECT_EQ(texture_handles[stone].id, 0u);
  EXPECT_EQ(item->size, 0);
  EXPECT_FALSE(glIsTexture(first));

  // Same handle, rebuilt at the next bind, and drawn.
  draw(stone);
  EXPECT_NE(texture_handles[stone].id, 0u);
  EXPECT_EQ(bound(), GLint(texture_handles[stone].id));
  EXPECT_EQ(texture_handles[stone].cache_ptr->last_used, loop_time_ms);
  EXPECT_EQ(pixel_at(32, 32), (std::array<int, 3>{10, 200, 30}));
}

TEST_F(Textures, BindShortcutAndDropAll) {
  make("a.png", "-size 4x4 xc:red");
  make("b.png", "-size 4x4 xc:blue");
  const texture_handle a = register_texture("a", TEXTURE_FONT);
  const texture_handle b = register_texture("b", TEXTURE_FONT);
  bind_texture_handle(a);
  EXPECT_EQ(bound(), GLint(texture_handles[a].id));
  // Behind the shortcut's back: a bind of the recorded texture is skipped.
  glBindTexture(GL_TEXTURE_2D, 0);
  bind_texture_handle(a);
  EXPECT_EQ(bound(), 0);
  bind_texture_handle_always(a);
  EXPECT_EQ(bound(), GLint(texture_handles[a].id));
  bind_texture_handle(b);
  EXPECT_EQ(bound(), GLint(texture_handles[b].id));

  drop_all_gl_textures();
  EXPECT_EQ(texture_handles[a].id, 0u);
  EXPECT_EQ(texture_handles[b].id, 0u);
  EXPECT_EQ(texture_handles[a].cache_ptr->size, 0);
  draw(b);
  EXPECT_EQ(pixel_at(10, 10), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(Textures, AlphaMapDrawsWithItsAlpha) {
  // An opaque white picture and a map whose top half is black (transparent) and bottom half
  // white. The map is applied upside down, so the picture shows in its top half only.
  make("leaf.png", "-size 16x16 xc:white");
  make("leaf_alpha.png", "-size 16x8 xc:black -size 16x8 xc:white -append -type Grayscale");
  const texture_handle leaf = register_texture("leaf", TEXTURE_UI);
  draw(leaf);
  EXPECT_EQ(texture_has_alpha(leaf), 1);
  EXPECT_EQ(pixel_at(32, 8), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(pixel_at(32, 56), (std::array<int, 3>{128, 128, 128}));
}

TEST_F(Textures, CompressedDdsDrawn) {
  make("crate.dds", "-size 16x16 xc:'rgb(255,0,0)' -define dds:compression=dxt1 -define dds:mipmaps=0");
  const texture_handle crate = register_texture("crate", TEXTURE_WORLD);
  draw(crate);
  ASSERT_NE(texture_handles[crate].id, 0u);
  // Kept compressed when the driver takes S3TC: 16 blocks of 8 bytes; else 16 x 16 x 4.
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const bool s3tc = strstr(extensions, "GL_EXT_texture_compression_s3tc") != nullptr;
  EXPECT_EQ(texture_handles[crate].size, s3tc ? 128u : 1024u);
  EXPECT_EQ(pixel_at(32, 32), (std::array<int, 3>{255, 0, 0}));
}

}  // namespace
