// The connection's own framing: the bytes of a server stream arrive in reads of changing
// size, go into the connection's receive buffer and are cut into frames (type, uint16 length
// counting the type, payload). The first input byte picks the read sizes and whether the
// frames are copied to the connection log; the rest is the stream. Each frame cut must be
// exactly the next bytes of the stream with its own length; a length that no frame can carry
// must empty the buffer and close the connection; the buffer never fills without a frame to
// cut. The server-message dispatcher's target hands frames over directly and never gets here.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/queue.h"
#include "fuzz_client_support.h"
#include "net/connection.h"

namespace {

// Reads as the socket gives them: single bytes, a header split, a typical packet, and the
// whole buffer at once.
constexpr size_t READ_SIZES[] = {1, 2, 3, 5, 64, 1460, 4096, orvane::Connection::receive_buffer_size};
constexpr size_t READ_SIZE_COUNT = sizeof(READ_SIZES) / sizeof(READ_SIZES[0]);

uint16_t length_field(const std::string& bytes) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[1]) | (static_cast<uint8_t>(bytes[2]) << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sync_queue* queue = [] {
    fuzz_client::setup();
    sync_queue* q = nullptr;
    queue_setup(&q);
    return q;
  }();
  if (size == 0) return 0;
  uint32_t pick = data[0];
  log_connection_data = (data[0] & 0x80) ? 1 : 0;
  const uint8_t* stream = data + 1;
  const size_t stream_size = size - 1;

  auto owned = std::make_unique<orvane::Connection>();  // its buffers are large for a stack
  orvane::Connection& connection = *owned;
  std::string unframed;  // what was fed and not yet cut, as the buffer should hold it
  size_t offset = 0;
  while (offset < stream_size) {
    pick = pick * 1103515245u + 12345u;
    const size_t want = std::min(READ_SIZES[(pick >> 16) % READ_SIZE_COUNT], stream_size - offset);
    const size_t taken = connection.feed_received(stream + offset, want);
    if (taken == 0) abort();  // a full buffer that holds no whole frame
    unframed.append(reinterpret_cast<const char*>(stream + offset), taken);
    offset += taken;

    connection.cut_frames(queue);
    while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
      const std::string frame(reinterpret_cast<const char*>(message->frame), message->length);
      free_queued_message(message);  // keeps the count of queued bytes the reading holds back by
      if (frame.size() < 3 || unframed.compare(0, frame.size(), frame) != 0) abort();
      if (static_cast<size_t>(length_field(frame)) + 2 != frame.size()) abort();
      unframed.erase(0, frame.size());
    }
    if (connection.received_fill() != unframed.size()) {
      // Only a length no frame can have empties the buffer.
      const uint16_t length = unframed.size() >= 3 ? length_field(unframed) : 1;
      if (connection.received_fill() != 0 || (length != 0 && length <= orvane::Connection::largest_received_length))
        abort();
      unframed.clear();
    }
  }
  log_connection_data = 0;
  return 0;
}
