#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "demo_data.h"

namespace demo {

void write_text(const std::string& data_dir, const std::string& name, const std::string& content) {
  std::filesystem::path path = std::filesystem::path(data_dir) / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace demo
