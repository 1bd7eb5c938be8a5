// The shutdown sequence releases every GL object while the GL context still exists. Every
// texture delete of the program passes through the wrapper below, which notes whether a
// context was current: a delete without one is lost, and the driver keeps the texture.
#include <GL/gl.h>
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/startup.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"

namespace {
std::atomic<int> deletes_with_context{0};
std::atomic<int> deletes_without_context{0};
}  // namespace

extern "C" void glDeleteTextures(GLsizei n, const GLuint* textures) {
  using delete_fn = void (*)(GLsizei, const GLuint*);
  static const auto real = reinterpret_cast<delete_fn>(dlsym(RTLD_NEXT, "glDeleteTextures"));
  (SDL_GL_GetCurrentContext() ? deletes_with_context : deletes_without_context)++;
  if (real) real(n, textures);
}

namespace {

void shut_down_with_a_loaded_texture() {
  const std::string data = orvane_test::make_scratch_dir("shutdown") + "/";
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
  if (!picture || SDL_FillRect(picture, nullptr, 0xFF2080C0u) != 0 ||
      SDL_SaveBMP(picture, (data + "stone.bmp").c_str()) != 0)
    exit(2);
  SDL_FreeSurface(picture);
  strcpy_capped(data_dir, data.c_str(), sizeof(data_dir));
  init_localised_strings();
  video_mode = 4;
  open_game_window();
  init_zip_table();
  cache_setup_top(16);
  init_texture_system();
  const texture_handle stone = register_texture("stone", TEXTURE_UI);
  if (get_texture_id(stone) == 0) exit(3);
  run_shutdown_sequence();
  exit(deletes_with_context.load() >= 1 && deletes_without_context.load() == 0 ? 0 : 1);
}

}  // namespace

TEST(ShutdownDeathTest, GlObjectsAreReleasedWhileTheirContextExists) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(shut_down_with_a_loaded_texture(), testing::ExitedWithCode(0), "");
}
