#include "dds_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace tools {

namespace {

// Halves a picture of `channels` bytes a pixel by averaging each 2 x 2 block (edge pixels
// repeat where a side is odd or 1).
std::vector<uint8_t> halve(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, int channels) {
  const uint32_t w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * channels);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        unsigned sum = 0;
        for (uint32_t dy = 0; dy < 2; ++dy)
          for (uint32_t dx = 0; dx < 2; ++dx) {
            const uint32_t sx = std::min(2 * x + dx, width - 1), sy = std::min(2 * y + dy, height - 1);
            sum += pixels[(static_cast<size_t>(sy) * width + sx) * channels + c];
          }
        out[(static_cast<size_t>(y) * w + x) * channels + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
  return out;
}

}  // namespace

void write_dds_mipmapped(const std::string& path, uint32_t width, uint32_t height, uint32_t levels,
                         const std::vector<uint8_t>& pixels, bool alpha_only) {
  const int channels = alpha_only ? 1 : 4;
  if (width == 0 || height == 0 || levels == 0 || levels > 16 ||
      pixels.size() != static_cast<size_t>(width) * height * channels)
    throw std::runtime_error("picture size does not match its pixels: " + path);
  uint32_t header[32] = {};
  std::memcpy(&header[0], "DDS ", 4);
  header[1] = 124;                             // header size
  header[2] = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000;  // caps, height, width, pitch, pixel format
  if (levels > 1) header[2] |= 0x20000;        // mipmap count
  header[3] = height;
  header[4] = width;
  header[5] = width * channels;  // pitch
  header[7] = levels;
  header[19] = 32;  // pixel format size
  if (alpha_only) {
    header[20] = 0x2;  // alpha only
    header[22] = 8;
    header[26] = 0xff;
  } else {
    header[20] = 0x1 | 0x40;  // alpha pixels, RGB
    header[22] = 32;
    header[23] = 0x00ff0000;  // red mask
    header[24] = 0x0000ff00;  // green mask
    header[25] = 0x000000ff;  // blue mask
    header[26] = 0xff000000;  // alpha mask
  }
  header[27] = 0x1000;                       // texture
  if (levels > 1) header[27] |= 0x400008;    // mipmap, complex
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header), sizeof(header));
  std::vector<uint8_t> level = pixels;
  uint32_t w = width, h = height;
  for (uint32_t i = 0; i < levels; ++i) {
    if (i > 0) {
      level = halve(level, w, h, channels);
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
    std::vector<uint8_t> stored = level;
    if (!alpha_only)
      for (size_t p = 0; p < stored.size(); p += 4) std::swap(stored[p], stored[p + 2]);  // to B, G, R, A
    out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_dds_rgba(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  write_dds_mipmapped(path, width, height, 1, rgba);
}

}  // namespace tools
