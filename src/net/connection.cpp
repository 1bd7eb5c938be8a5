#include "net/connection.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "actors/actors.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "engine/connection_log.h"
#include "engine/logging.h"
#include "world/map.h"
#include "world/pathfinder.h"

int log_connection_data = 0;

namespace {

// Message types the send path looks at.
constexpr uint8_t WALK_TO_TILE = 1;
constexpr uint8_t SET_SITTING = 7;
constexpr uint8_t ROTATE_ACTOR_LEFT = 11;
constexpr uint8_t ROTATE_ACTOR_RIGHT = 12;
constexpr uint8_t KEEP_ALIVE = 14;
constexpr uint8_t DROP_FROM_INVENTORY = 22;
constexpr uint8_t PROBE_ECHO = 60;

// The duplicate filter looks only at short messages of the low types.
constexpr size_t filter_longest_message = 255;  // type byte + payload
constexpr uint8_t filter_highest_type = 40;
constexpr uint32_t short_window_ms = 600;   // walking, turning and other actions
constexpr uint32_t long_window_ms = 1500;   // chat and sitting
// Before a frame would make the send buffer reach 8192 bytes, the buffer is written first.
constexpr size_t buffer_flush_mark = 8189;

const char* const lost_connection_reason = "Grue?";

uint32_t window_for_type(uint8_t type) {
  switch (type) {
    case 1: case 6: case 11: case 12: case 21: case 29: case 30: case 39: case 40:
      return short_window_ms;
    case 0: case 2: case 7:
      return long_window_ms;
    default:
      return 0;
  }
}

void put_frame_header(uint8_t* out, uint8_t type, size_t payload_length) {
  out[0] = type;
  out[1] = static_cast<uint8_t>((payload_length + 1) & 0xFF);
  out[2] = static_cast<uint8_t>(((payload_length + 1) >> 8) & 0xFF);
}

}  // namespace

namespace orvane {

Connection::Connection()
    : ticks_([] { return static_cast<uint32_t>(SDL_GetTicks()); }),
      wall_seconds_([] { return static_cast<int64_t>(time(nullptr)); }) {}

Connection::~Connection() = default;

void Connection::set_clocks(std::function<uint32_t()> ticks, std::function<int64_t()> wall_seconds) {
  std::lock_guard<std::mutex> guard(lock_);
  ticks_ = std::move(ticks);
  wall_seconds_ = std::move(wall_seconds);
}

bool Connection::is_usable() const {
  TCPSocket::State s = socket_.state();
  return s == TCPSocket::Handshaking || s == TCPSocket::Plain || s == TCPSocket::Encrypted;
}

size_t Connection::pending_bytes() {
  std::lock_guard<std::mutex> guard(lock_);
  return send_buffer_.size();
}

void Connection::set_server(const char* host, int port, bool encrypted) {
  host_ = host ? host : "";
  port_ = static_cast<uint16_t>(port);
  encryption_wanted_ = encrypted;
}

// ---- sending ----

bool Connection::passes_filters_locked(uint8_t type, const uint8_t* payload, size_t length) {
  if (length + 1 > filter_longest_message || type > filter_highest_type) return true;
  uint32_t window = window_for_type(type);
  if (window == 0) return true;
  uint32_t now = loop_time_ms;

  if (type == ROTATE_ACTOR_LEFT || type == ROTATE_ACTOR_RIGHT) {
    // A turn right behind a click-to-walk would cancel the walk.
    if (!last_message_.empty() && last_message_[0] == WALK_TO_TILE) return false;
    if (now - last_turn_time_ < short_window_ms) return false;
    last_turn_time_ = now;
  } else if (type == SET_SITTING) {
    if (now - last_sit_time_ < long_window_ms) return false;
    last_sit_time_ = now;
  }

  bool repeat = last_message_.size() == length + 1 && last_message_[0] == type &&
                (length == 0 || memcmp(last_message_.data() + 1, payload, length) == 0) &&
                now - last_message_time_ < window;
  if (repeat) return false;
  last_message_.assign(1, type);
  if (length) last_message_.insert(last_message_.end(), payload, payload + length);
  last_message_time_ = now;
  return true;
}

long Connection::send_message(uint8_t type, const uint8_t* payload, size_t length) {
  if (length > largest_payload) {
    LOG_ERROR("Message of type %d with %zu bytes of payload is too long to send", type, length);
    return 0;
  }
  if (type == ROTATE_ACTOR_LEFT || type == ROTATE_ACTOR_RIGHT || type == DROP_FROM_INVENTORY) {
    // The registry lock is let go before the connection lock is taken, so the send path
    // never holds both.
    actor_record* you = nullptr;
    actor_registry_token token = acquire_registry_your_actor(&you);
    bool walking = token && actor_walk_pending(you);
    release_actor_registry(token);
    if (walking) return 0;
  }

  std::lock_guard<std::mutex> guard(lock_);
  if (!is_usable()) return 0;
  if (!send_buffer_.empty() && send_buffer_.size() + length >= buffer_flush_mark) flush_locked();
  if (!passes_filters_locked(type, payload, length)) return 0;
  last_send_time_.store(wall_seconds_());

  if (length + 3 > largest_buffered_frame) {
    std::vector<uint8_t> frame(length + 3);
    put_frame_header(frame.data(), type, length);
    memcpy(frame.data() + 3, payload, length);
    return static_cast<long>(send_raw(frame.data(), frame.size()));
  }
  size_t at = send_buffer_.size();
  send_buffer_.resize(at + 3 + length);
  put_frame_header(send_buffer_.data() + at, type, length);
  if (length) memcpy(send_buffer_.data() + at + 3, payload, length);
  return static_cast<long>(length + 3);
}

size_t Connection::flush_locked() {
  if (!is_usable() || send_buffer_.empty()) return 0;
  size_t written = send_raw(send_buffer_.data(), send_buffer_.size());
  if (written >= send_buffer_.size())
    send_buffer_.clear();
  else if (written > 0)
    send_buffer_.erase(send_buffer_.begin(), send_buffer_.begin() + static_cast<std::ptrdiff_t>(written));
  // The duplicate filter compares only within one batch of queued messages.
  last_message_.clear();
  return written;
}

size_t Connection::flush() {
  std::lock_guard<std::mutex> guard(lock_);
  return flush_locked();
}

size_t Connection::send_raw(const uint8_t* bytes, size_t length) {
  if (awaiting_tls_answer_) {
    if (ticks_() - tls_request_time_ > tls_answer_timeout_ms) disconnect_locked(no_encryption_response_str);
    return 0;
  }
  try {
    return socket_.send(bytes, length);
  } catch (const InTlsHandshake&) {
    return 0;
  } catch (const NotConnected&) {
    return 0;
  } catch (const TCPSocketError& error) {
    LOG_ERROR("Send failure: %s", error.what());
    disconnect_locked(send_failed_str);
    return 0;
  }
}

void Connection::send_keep_alive() {
  last_send_time_.store(wall_seconds_());
  send_message(KEEP_ALIVE, nullptr, 0);
}

void Connection::send_echo() { send_message(PROBE_ECHO, nullptr, 0); }

void Connection::send_heart_beat_if_due() {
  if (!is_usable()) return;
  if (wall_seconds_() - last_send_time_.load() < heart_beat_seconds) return;
  send_keep_alive();
}

int Connection::walk_to(int* x, int* y, bool use_path_finder) {
  auto send_walk = [this](int to_x, int to_y) {
    uint8_t payload[4] = {static_cast<uint8_t>(to_x & 0xFF), static_cast<uint8_t>((to_x >> 8) & 0xFF),
                          static_cast<uint8_t>(to_y & 0xFF), static_cast<uint8_t>((to_y >> 8) & 0xFF)};
    send_message(WALK_TO_TILE, payload, sizeof(payload));
  };
  if (use_path_finder && always_pathfinding) {
    actor_record* you = nullptr;
    actor_registry_token token = acquire_registry_your_actor(&you);
    int your_x = 0, your_y = 0;
    if (token && read_your_tile_position(&your_x, &your_y) && abs(your_x - *x) + abs(your_y - *y) >= 3) {
      if (plan_walk_path_to_cell(you, *x, *y)) {
        walk_path_first_step(x, y);
        release_actor_registry(token);
        return 1;  // the path walker sends the steps
      }
      release_actor_registry(token);
      send_walk(*x, *y);
      return 0;
    }
    release_actor_registry(token);
  }
  send_walk(*x, *y);
  return cell_is_walkable(*x, *y) ? 1 : 0;
}

// ---- lifecycle entry points ----

void Connection::disconnect(const char* reason) {
  std::lock_guard<std::mutex> guard(lock_);
  disconnect_locked(reason);
}

void Connection::disconnect_locked(const char* reason) {
  if (!is_usable()) return;
  LOG_INFO("Disconnected from server: %s", reason ? reason : lost_connection_reason);
  socket_.close();
}

void Connection::set_awaiting_tls_answer_locked(bool awaiting) {
  awaiting_tls_answer_ = awaiting;
  tls_request_time_ = awaiting ? ticks_() : 0;
}

void Connection::reset_send_state_locked() {
  send_buffer_.clear();
  last_message_.clear();
}

// ---- receiving ----

void Connection::receive_loop(sync_queue* queue, const int* quit) {
  init_thread_log("server_message");
  while (!__atomic_load_n(quit, __ATOMIC_ACQUIRE)) {
    if (!is_usable()) {
      SDL_Delay(100);
      continue;
    }
    receive_step(queue, 100);
  }
}

void Connection::receive_step(sync_queue* queue, int poll_ms) {
  try {
    if (!socket_.poll(poll_ms)) return;
    receive_fill_ += socket_.receive(receive_buffer_ + receive_fill_, receive_buffer_size - receive_fill_);
    cut_frames(queue);
  } catch (const InTlsHandshake&) {
  } catch (const NotConnected&) {
  } catch (const LostConnection&) {
    receive_fill_ = 0;
    disconnect(lost_connection_reason);
  } catch (const TCPSocketError& error) {  // poll and receive errors
    receive_fill_ = 0;
    disconnect(error.what());
  }
}

size_t Connection::feed_received(const uint8_t* bytes, size_t length) {
  size_t taken = std::min(length, receive_buffer_size - receive_fill_);
  memcpy(receive_buffer_ + receive_fill_, bytes, taken);
  receive_fill_ += taken;
  return taken;
}

void Connection::cut_frames(sync_queue* queue) {
  size_t offset = 0;
  while (receive_fill_ - offset >= 3) {
    byte_reader header = make_byte_reader(receive_buffer_ + offset, receive_fill_ - offset);
    uint8_t type = reader_u8(header);
    uint16_t length = reader_u16_le(header);
    if (length > largest_received_length) {
      LOG_ERROR("Packet overrun, protocol = %d, size = %zu\n", type, static_cast<size_t>(length) + 2);
      receive_fill_ = 0;
      disconnect(packets_str);
      return;
    }
    if (length == 0) {
      // The length counts the type byte, so 0 cannot be: the stream is out of step.
      LOG_ERROR("Packet with a length of 0, protocol = %d\n", type);
      receive_fill_ = 0;
      disconnect(packets_str);
      return;
    }
    size_t frame_size = static_cast<size_t>(length) + 2;
    if (receive_fill_ - offset < frame_size) break;

    auto* message = static_cast<queued_message*>(malloc(sizeof(queued_message)));
    auto* frame = static_cast<uint8_t*>(malloc(frame_size));
    if (message && frame) {
      memcpy(frame, receive_buffer_ + offset, frame_size);
      message->length = static_cast<uint32_t>(frame_size);
      message->frame = frame;
      if (__atomic_load_n(&log_connection_data, __ATOMIC_RELAXED)) write_connection_log(frame, static_cast<int>(frame_size));
      if (queue_push(queue, message)) {
        message = nullptr;
        frame = nullptr;
      }
    } else {
      LOG_ERROR("Out of memory for a server message of %zu bytes", frame_size);
    }
    free(frame);
    free(message);
    offset += frame_size;
  }
  if (offset > 0) {
    memmove(receive_buffer_, receive_buffer_ + offset, receive_fill_ - offset);
    receive_fill_ -= offset;
  }
}

}  // namespace orvane

// ---- plain functions ----

orvane::Connection& get_connection() {
  static orvane::Connection connection;
  return connection;
}

long send_message_buffer(const uint8_t* bytes, int length) {
  if (length <= 0 || !bytes) return 0;
  return get_connection().send_message(bytes[0], bytes + 1, static_cast<size_t>(length - 1));
}

void flush_send_buffer() { get_connection().flush(); }

void send_heart_beat_if_due() { get_connection().send_heart_beat_if_due(); }

void send_probe_echo() { get_connection().send_echo(); }

int walk_to_tile(int* x, int* y, int use_path_finder) {
  return get_connection().walk_to(x, y, use_path_finder != 0);
}

int connection_is_down() { return get_connection().is_usable() ? 0 : 1; }

void cleanup_tcp() { get_connection().socket().close(); }

void set_connection_server(const char* host, unsigned int port, int encrypted) {
  get_connection().set_server(host, static_cast<int>(port), encrypted != 0);
}

int network_thread_entry(void* argument) {
  auto* args = static_cast<network_thread_args*>(argument);
  get_connection().receive_loop(args->queue, args->main_loop_done);
  return 1;
}

void open_server_connection() {
  orvane::Connection& c = get_connection();
  LOG_INFO("Server %s:%u%s", c.host().c_str(), c.port(), c.encryption_wanted() ? " (TLS)" : "");
}
