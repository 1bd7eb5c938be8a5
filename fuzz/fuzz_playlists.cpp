// Both music playlist readers from arbitrary bytes: the first byte picks the map's list (six
// fields a line, "--" comments) or the server's (one name a line); the rest is the file. Any
// size and any bytes must be read without a fault into at most 50 entries, each with a
// terminated name that the legality rule accepts, the list ending at its first empty entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_client_support.h"
#include "sound/sound_streams.h"

namespace {

// The legality rule's promise, checked from outside: relative, no ".." part, no backslash or
// control byte.
bool stays_inside(const char* name) {
  if (name[0] == '/') return false;
  for (const char* p = name; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F || *p == '\\') return false;
  for (const char* part = name; part;) {
    const char* slash = strchr(part, '/');
    const size_t n = slash ? static_cast<size_t>(slash - part) : strlen(part);
    if (n == 2 && part[0] == '.' && part[1] == '.') return false;
    part = slash ? slash + 1 : nullptr;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_client::setup();
  if (size == 0) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  playlist_entry entries[MAX_PLAYLIST_ENTRIES];
  const int count = data[0] & 1 ? parse_server_playlist(text, length, entries)
                                : parse_map_playlist(text, length, entries);
  if (count < 0 || count > MAX_PLAYLIST_ENTRIES) abort();
  for (int i = 0; i < MAX_PLAYLIST_ENTRIES; ++i) {
    const playlist_entry& e = entries[i];
    const size_t name_length = strnlen(e.file, sizeof(e.file));
    if (name_length == sizeof(e.file)) abort();
    if ((i < count) != (name_length > 0)) abort();
    if (i < count && !stays_inside(e.file)) abort();
  }
  return 0;
}
