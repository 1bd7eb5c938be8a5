// Zip archives: indexing the central directory and reading every member through the
// virtual file system.
#include <minizip/unzip.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "io/ovfilewrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz::put("input.zip", data, size);
  load_zip_archive(path.c_str());
  // The member names, as minizip lists them, so every member gets read.
  std::vector<std::string> names;
  if (unzFile z = unzOpen64(path.c_str())) {
    for (int status = unzGoToFirstFile(z); status == UNZ_OK && names.size() < 64; status = unzGoToNextFile(z)) {
      char name[256] = {};
      if (unzGetCurrentFileInfo64(z, nullptr, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
      names.push_back(name);
    }
    unzClose(z);
  }
  names.push_back("missing");
  for (const std::string& name : names) {
    if (vfs_exists(name.c_str())) vfs_close(vfs_open(name.c_str()));
  }
  unload_zip_archive(path.c_str());
  return 0;
}
