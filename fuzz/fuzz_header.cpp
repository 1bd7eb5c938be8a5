// The data-file header check over any file content.
#include "fuzz_support.h"
#include "io/ovc_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put("input.o3d", data, size);
  vfs_file* file = vfs_open("input.o3d");
  char version[4];
  if (file && verify_data_file_header(file, "o3dx", version, "input.o3d") == 0) {
    char byte;
    vfs_read(file, 1, &byte);
  }
  vfs_close(file);
  return 0;
}
