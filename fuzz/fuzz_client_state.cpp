// The client state from arbitrary bytes. The first byte picks the form: even, the rest is an
// "ov.cfg" of any size, decoded and encoded again; odd, the rest is a "client_state.json",
// loaded, read under every kind of key and written back. Any size, any document (truncated,
// not an object, numbers beyond every range) must be read without a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/client_state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  size_t rest_size = size - 1;
  if ((data[0] & 1) == 0) {
    client_state_record record;
    client_state_record_extent extent = client_state_record_decode(rest, rest_size, &record);
    uint8_t again[CLIENT_STATE_RECORD_SIZE];
    client_state_record_encode(record, again);
    size_t used = rest_size < CLIENT_STATE_RECORD_SIZE ? rest_size : CLIENT_STATE_RECORD_SIZE;
    if (memcmp(again, rest, used) != 0) abort();  // decoding loses nothing
    if (extent != RECORD_UNUSABLE && static_cast<size_t>(extent) != rest_size) abort();
    return 0;
  }
  std::string path = fuzz::put("client_state.json", rest, rest_size);
  client_state_store.reset();
  client_state_load_file(path.c_str());
  static const char* const sections[] = {"camera", "invent_window", "quantities", "MW_windows_state", "x", ""};
  static const char* const names[] = {"zoom", "pos_x", "pos_ratio_x", "0", "selected", "last_width", ""};
  for (const char* s : sections)
    for (const char* n : names) {
      int i = client_state_read_int(s, n, -1);
      unsigned u = client_state_read_uint(s, n, 7);
      float f = client_state_read_float(s, n, 1.5f);
      int b = client_state_read_bool(s, n, 3);
      if (b != 0 && b != 1) abort();
      client_state_write_int(s, n, i);
      client_state_write_uint(s, n, u);
      client_state_write_float(s, n, f);
      client_state_erase(s, n);
    }
  client_state_save_file((fuzz::setup() + "client_state_out.json").c_str());
  return 0;
}
