// Server frames of any content and length through the dispatcher: the input is cut into
// frames by their own length fields (the last one cut short at the input's end), each handed
// over in a heap block of exactly its size, so that a handler reading past its frame trips
// the address sanitizer. The whole input also goes in once as one frame, whatever its length
// field says. Handlers run against a client that has not connected: what they send is dropped.
#include <cstdint>
#include <cstring>
#include <memory>

#include "actors/actors.h"
#include "chat/text_buffer.h"
#include "fuzz_client_support.h"
#include "net/dispatcher.h"
#include "ui/windows.h"
#include "world/map_marks.h"

namespace {

void dispatch_copy(const uint8_t* bytes, size_t size) {
  std::unique_ptr<uint8_t[]> frame(new uint8_t[size ? size : 1]);
  if (size) memcpy(frame.get(), bytes, size);
  dispatch_server_message(frame.get(), static_cast<uint32_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    // A private home, so that the files handlers write (server marks) stay in the scratch area.
    fuzz_client::setup();
    init_text_buffer();
    log_chat = 0;  // the chat log would only slow every text frame down
    return true;
  }();
  (void)ready;

  size_t offset = 0;
  while (offset < size) {
    size_t frame_size = 1;
    if (size - offset >= 3) frame_size = static_cast<size_t>(data[offset + 1] | (data[offset + 2] << 8)) + 2;
    if (frame_size > size - offset) frame_size = size - offset;
    dispatch_copy(data + offset, frame_size);
    offset += frame_size;
  }
  dispatch_copy(data, size);

  // Back to an empty text buffer, no actors, no server marks and no windows: what a run
  // allocates it also frees, so libFuzzer's leak check stays quiet unless something is really
  // lost.
  cleanup_text_buffers();
  destroy_all_actors();
  init_text_buffer();
  destroy_hash_table(server_marks);
  server_marks = nullptr;
  // The windows that server popups and server messages opened go, and their records with them.
  win_free_all();
  return 0;
}
