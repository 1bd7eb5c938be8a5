// xz content: the unpacker directly, and as a folder file.
#include <cstdlib>

#include "fuzz_support.h"
#include "io/ovfilewrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setup();
  char* out = nullptr;
  uint64_t length = 0;
  if (unpack_xz_buffer(reinterpret_cast<const char*>(data), size, &out, &length) == 0) free(out);
  fuzz::put("input.bin.xz", data, size);
  vfs_close(vfs_open("input.bin"));
  return 0;
}
