// A small DDS writer for the programs in tools/: uncompressed 32-bit pictures (stored B, G,
// R, A with their channel masks) and 8-bit alpha pictures, with one mip level or a whole
// chain, which the client's DDS reader loads as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// rgba: width x height pixels of red, green, blue, alpha bytes, rows top to bottom. Throws
// std::runtime_error when the sizes disagree or the file cannot be written.
void write_dds_rgba(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

// The picture and its mip levels, each level half the size of the one before (at least 1
// pixel a side), made by averaging 2 x 2 pixels. levels counts the picture itself. With
// alpha_only each pixel is one alpha byte (pixels holds width x height bytes) and the file
// is an alpha-only layout; otherwise pixels is RGBA as above.
void write_dds_mipmapped(const std::string& path, uint32_t width, uint32_t height, uint32_t levels,
                         const std::vector<uint8_t>& pixels, bool alpha_only = false);

}  // namespace tools
