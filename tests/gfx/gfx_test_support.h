// Shared by the gfx tests: a DDS file builder for hand-made blocks, the real image tools
// (ImageMagick's convert, nvcompress), and the view of the main thread's log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/logging.h"
#include "gfx/extensions.h"
#include "support/test_support.h"

namespace gfx_test {

using bytes = std::vector<uint8_t>;

// ImageMagick by its full path: another program named convert may come first on PATH.
constexpr const char* CONVERT = "/usr/bin/convert";

inline void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

inline bytes read_bytes(const std::string& path) {
  std::string text = orvane_test::read_file(path);
  return bytes(text.begin(), text.end());
}

inline void write_bytes(const std::string& path, const bytes& data) {
  orvane_test::write_file(path, std::string(data.begin(), data.end()));
}

using orvane_test::LogWatch;

// A hidden window with a GL context on the test X server, its extensions read, for a suite
// of drawing tests; context stays null without a display.
struct hidden_gl_window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // stencil_bits: a stencil buffer of that depth (the stencil shadows), 0 none.
  void open(const char* title, int width, int height, int stencil_bits = 0) {
    if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil_bits);
    window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window) context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    if (context) read_gl_extensions();
  }
  void close() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
  }
};

// A DDS file: FourCC layouts by name, otherwise an RGB (or the given flags) layout by masks.
struct dds_desc {
  uint32_t width = 4;
  uint32_t height = 4;
  uint32_t mipmaps = 1;          // above 1 sets the mipmap caps and flag
  const char* fourcc = "DXT1";   // null for a masked layout
  uint32_t pf_flags = 0;         // 0: DDPF_FOURCC or DDPF_RGB as fits
  uint32_t bits = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  uint32_t caps2 = 0;
  uint32_t header_size = 124;
};

inline void put_u32(bytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline bytes make_dds(const dds_desc& d, const bytes& pixels) {
  bytes out(128, 0);
  memcpy(out.data(), "DDS ", 4);
  put_u32(out, 4, d.header_size);
  put_u32(out, 8, 0x1007 | (d.mipmaps > 1 ? 0x20000 : 0));
  put_u32(out, 12, d.height);
  put_u32(out, 16, d.width);
  put_u32(out, 28, d.mipmaps);
  put_u32(out, 76, 32);
  put_u32(out, 80, d.pf_flags ? d.pf_flags : (d.fourcc ? 0x4 : 0x40));
  if (d.fourcc) memcpy(out.data() + 84, d.fourcc, 4);
  put_u32(out, 88, d.bits);
  for (int i = 0; i < 4; ++i) put_u32(out, 92 + 4 * i, d.masks[i]);
  put_u32(out, 108, 0x1000 | (d.mipmaps > 1 ? 0x400008 : 0) | (d.caps2 ? 0x8 : 0));
  put_u32(out, 112, d.caps2);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// n copies of one block.
inline bytes repeat_block(const bytes& block, size_t n) {
  bytes out;
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

}  // namespace gfx_test
