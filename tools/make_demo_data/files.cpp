/*
 * Puts text below a data directory and hands pictures to the DDS writer under a complete path.
 */
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "demo_data.h"
#include "dds_writer.h"

namespace demo {

void write_text(const std::string& data_dir, const std::string& name, const std::string& content) {
  std::filesystem::path path = std::filesystem::path(data_dir) / name;
  // The stream creates no directories, so a name with subfolders needs them made first.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_dds(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  // Must precede the casts: a width of -1 would become 4294967295.
  if (width <= 0 || height <= 0) throw std::runtime_error("no picture size for " + path);
  tools::write_dds_rgba(path, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rgba);
}

}  // namespace demo
