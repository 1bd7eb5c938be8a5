// Folder files through the gzip reader (gzip data, or anything else passed through).
#include "fuzz_support.h"
#include "io/ovfilewrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put("input.txt.gz", data, size);
  vfs_file* file = vfs_open("input.txt");
  if (file) {
    char line[64];
    while (vfs_gets(line, sizeof(line), file)) {
    }
  }
  vfs_close(file);
  return 0;
}
