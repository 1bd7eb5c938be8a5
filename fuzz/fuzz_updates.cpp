// The main updater's readers of outside bytes: the first byte picks the reader and, for the
// HTTP reply, the size of the pieces it arrives in (the low six bits plus one, times 17).
// 0-63: an HTTP reply; 64-127: "mirrors.lst"; 128-255: "files.lst", a line at a time.
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "net/http_reply.h"
#include "net/update_lists.h"

namespace {

bool count_body(void* context, const uint8_t*, size_t length) {
  *static_cast<size_t*>(context) += length;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::setup();
  const uint8_t choice = data[0];
  ++data;
  --size;
  if (choice < 64) {
    size_t body = 0;
    http_reply_reader reply(count_body, &body);
    const size_t piece = (static_cast<size_t>(choice & 63) + 1) * 17;
    for (size_t at = 0; at < size; at += piece)
      if (!reply.feed(data + at, size - at < piece ? size - at : piece)) break;
    reply.finish();
  } else if (choice < 128) {
    const std::string path = fuzz::put("mirrors.lst", data, size);
    if (FILE* f = fopen(path.c_str(), "rb")) {
      const std::vector<std::string> mirrors = read_mirror_list(f);
      fclose(f);
      char host[MIRROR_NAME_SIZE];
      uint16_t port = 0;
      for (const std::string& m : mirrors) split_mirror_address(m.c_str(), host, sizeof(host), &port);
    }
  } else {
    const std::string path = fuzz::put("files.lst", data, size);
    if (FILE* f = fopen(path.c_str(), "rb")) {
      char line[UPDATE_LINE_SIZE];
      char name[UPDATE_NAME_MAX + 1];
      uint8_t digest[16];
      while (fgets(line, sizeof(line), f)) parse_update_list_line(line, name, digest);
      fclose(f);
    }
  }
  return 0;
}
