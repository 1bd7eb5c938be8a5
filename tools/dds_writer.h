// A small DDS writer for the programs in tools/: uncompressed 32-bit pictures (stored B, G,
// R, A with their channel masks), one mip level, which the client's DDS reader loads as they
// are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// rgba: width x height pixels of red, green, blue, alpha bytes, rows top to bottom. Throws
// std::runtime_error when the sizes disagree or the file cannot be written.
void write_dds_rgba(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

}  // namespace tools
