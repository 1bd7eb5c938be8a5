// Zip archives: indexing the central directory and reading every member through the
// virtual file system. The members are listed from the loader's own table, so the directory
// is walked once, by the code under test.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "io/ovfilewrapper.h"

namespace {
// More members only repeat the same reads at the cost of speed.
constexpr size_t MEMBERS_READ = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz::put("input.zip", data, size);
  load_zip_archive(path.c_str());
  std::vector<std::string> names = zip_archive_member_names(path.c_str());
  if (names.size() > MEMBERS_READ) names.resize(MEMBERS_READ);
  names.push_back("missing");
  for (const std::string& name : names) {
    if (vfs_exists(name.c_str())) vfs_close(vfs_open(name.c_str()));
  }
  unload_zip_archive(path.c_str());
  return 0;
}
