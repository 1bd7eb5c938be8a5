#include "dds_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tools {

void write_dds_rgba(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  if (width == 0 || height == 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
    throw std::runtime_error("picture size does not match its pixels: " + path);
  uint32_t header[32] = {};
  std::memcpy(&header[0], "DDS ", 4);
  header[1] = 124;                             // header size
  header[2] = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000;  // caps, height, width, pitch, pixel format
  header[3] = height;
  header[4] = width;
  header[5] = width * 4;    // pitch
  header[19] = 32;          // pixel format size
  header[20] = 0x1 | 0x40;  // alpha pixels, RGB
  header[22] = 32;          // bits a pixel
  header[23] = 0x00ff0000;  // red mask
  header[24] = 0x0000ff00;  // green mask
  header[25] = 0x000000ff;  // blue mask
  header[26] = 0xff000000;  // alpha mask
  header[27] = 0x1000;      // texture
  std::vector<uint8_t> bgra(rgba.size());
  for (size_t i = 0; i < rgba.size(); i += 4) {
    bgra[i] = rgba[i + 2];
    bgra[i + 1] = rgba[i + 1];
    bgra[i + 2] = rgba[i];
    bgra[i + 3] = rgba[i + 3];
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header), sizeof(header));
  out.write(reinterpret_cast<const char*>(bgra.data()), static_cast<std::streamsize>(bgra.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tools
