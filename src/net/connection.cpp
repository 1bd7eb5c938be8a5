#include "net/connection.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "actors/actors.h"
#include "chat/buddy.h"
#include "chat/filters.h"
#include "chat/save_local.h"
#include "chat/server_text.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "engine/connection_log.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "items/counters.h"
#include "items/trade.h"
#include "login/login.h"
#include "net/dispatcher.h"
#include "render/scene.h"
#include "sound/sound.h"
#include "ui/text_popup.h"
#include "windows/questlog.h"
#include "windows/session.h"
#include "world/map.h"
#include "world/map_marks.h"
#include "world/pathfinder.h"

int log_connection_data = 0;

namespace {

// Message types the send path looks at or sends itself.
constexpr uint8_t WALK_TO_TILE = 1;
constexpr uint8_t SET_SITTING = 7;
constexpr uint8_t SESSION_START = 9;
constexpr uint8_t CLIENT_VERSION = 10;
constexpr uint8_t ROTATE_ACTOR_LEFT = 11;
constexpr uint8_t ROTATE_ACTOR_RIGHT = 12;
constexpr uint8_t LATENCY_PROBE = 13;
constexpr uint8_t KEEP_ALIVE = 14;
constexpr uint8_t DROP_FROM_INVENTORY = 22;
constexpr uint8_t PROBE_ECHO = 60;
constexpr uint8_t LOGIN_REQUEST = 140;
constexpr uint8_t CREATE_CHARACTER_REQUEST = 141;
constexpr uint8_t LETS_ENCRYPT = 234;

// The duplicate filter looks only at short messages of the low types.
constexpr size_t filter_longest_message = 255;  // type byte + payload
constexpr uint8_t filter_highest_type = 40;
constexpr uint32_t short_window_ms = 600;   // walking, turning and other actions
constexpr uint32_t long_window_ms = 1500;   // chat and sitting
// Before a frame would make the send buffer reach 8192 bytes, the buffer is written first.
constexpr size_t buffer_flush_mark = 8189;

const char* const lost_connection_reason = "Grue?";

// Console lines of the connection go to the server channel.
constexpr int server_channel = 3;
constexpr uint32_t connection_test_limit_ms = 10000;
// The certificate prompt's text is formatted into at most this many bytes.
constexpr size_t prompt_text_size = 1024;
// The certificate prompt's text runs at most this many mean characters of the chat font.
constexpr int prompt_width_chars = 80;

void console_line(int colour, const char* text) { add_coloured_text_line(colour, server_channel, text, -1); }

// "Connected" and "Disconnected" play at your position, not in the world.
void play_local_sound(const char* name) {
  int sound = find_sound_type_by_name(name);
  if (sound < 0) return;
  int x = 0, y = 0;
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (token) read_your_tile_position(&x, &y);
  release_actor_registry(token);
  play_sound_object(sound, x, y, 1);
}

// Wakes the main thread for a notice that another thread left; SDL_PushEvent is safe from
// any thread and does nothing before the event system starts.
void post_connection_notice() {
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  event.user.code = USER_EVENT_CONNECTION_NOTICE;
  SDL_PushEvent(&event);
}

// name, one blank, password, NUL: the start of the log-in and new-character requests.
std::vector<uint8_t> identity_payload(const char* name, const char* password) {
  std::vector<uint8_t> payload(name, name + strlen(name));
  payload.push_back(' ');
  payload.insert(payload.end(), password, password + strlen(password));
  payload.push_back(0);
  return payload;
}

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
  if (!is_usable() || !passes_filters_locked(type, payload, length)) return 0;
  last_send_time_.store(wall_seconds_());

  uint8_t header[3];
  put_frame_header(header, type, length);
  if (length + 3 > largest_buffered_frame) {
    std::vector<uint8_t> large(length + 3);
    memcpy(large.data(), header, 3);
    memcpy(large.data() + 3, payload, length);
    // Straight out only when nothing waits before it, so frames keep their order.
    size_t written = send_buffer_.empty() ? send_raw(large.data(), large.size()) : 0;
    if (!is_usable()) return static_cast<long>(written);
    if (written < large.size() && !append_unsent_locked(large.data() + written, large.size() - written)) return 0;
    return static_cast<long>(large.size());
  }
  if (!append_unsent_locked(header, 3)) return 0;
  if (length && !append_unsent_locked(payload, length)) return 0;
  return static_cast<long>(length + 3);
}

bool Connection::append_unsent_locked(const uint8_t* bytes, size_t length) {
  if (send_buffer_.size() + length > unsent_limit_) {
    LOG_ERROR("Send failure: %zu bytes wait for a server that does not take them", send_buffer_.size() + length);
    disconnect_locked(send_failed_str);
    return false;
  }
  if (send_buffer_.empty()) last_write_progress_ = ticks_();
  send_buffer_.insert(send_buffer_.end(), bytes, bytes + length);
  return true;
}

size_t Connection::flush_locked() {
  if (!is_usable() || send_buffer_.empty()) return 0;
  size_t written = send_raw(send_buffer_.data(), send_buffer_.size());
  if (written >= send_buffer_.size())
    send_buffer_.clear();
  else if (written > 0)
    send_buffer_.erase(send_buffer_.begin(), send_buffer_.begin() + static_cast<std::ptrdiff_t>(written));
  const uint32_t now = ticks_();
  if (written > 0) {
    last_write_progress_ = now;
  } else if (!send_buffer_.empty() && is_usable() && !awaiting_tls_answer_ &&
             now - last_write_progress_ > stall_limit_ms_) {
    LOG_ERROR("Send failure: the server took nothing of %zu waiting bytes for %u ms", send_buffer_.size(),
              now - last_write_progress_);
    disconnect_locked(send_failed_str);
  }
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
  return write_locked(bytes, length);
}

size_t Connection::write_locked(const uint8_t* bytes, size_t length) {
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

void Connection::set_send_limits(size_t unsent_bytes, uint32_t stall_ms) {
  std::lock_guard<std::mutex> guard(lock_);
  unsent_limit_ = unsent_bytes;
  stall_limit_ms_ = stall_ms;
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

// ---- the lifecycle ----

void Connection::connect() {
  empty_buddy_list();
  console_line(0, help_misc_connect_str);
  render_one_frame();  // the line shows while the connect blocks
  {
    std::lock_guard<std::mutex> guard(lock_);
    close_socket_locked();
    reset_send_state_locked();
    // With encryption wanted the answer is awaited from the start: nothing the server says
    // in plain text before it counts.
    set_awaiting_tls_answer_locked(encryption_wanted_);
    begin_generation_locked();
    // The timer's heart-beat must not slip in ahead of what connecting sends first.
    last_send_time_.store(wall_seconds_());
  }
  // The automatic save counts from the log-in on this connection, not from an earlier one.
  last_local_save_time = 0;
  auto failed = [this](const TCPSocketError& error, int colour, const char* text) {
    LOG_ERROR("%s", error.what());
    {
      std::lock_guard<std::mutex> guard(lock_);
      set_awaiting_tls_answer_locked(false);
    }
    login_after_connect_ = false;
    console_line(colour, text);
    show_connection_hints(colour, 1, 1, 1);
    play_local_sound("Disconnected");
  };
  try {
    socket_.connect(host_, port_);
  } catch (const ResolutionFailure& error) {
    failed(error, 7, resolve_str);
    return;
  } catch (const ConnectionFailure& error) {
    failed(error, 0, errors_misc_connect_str);
    return;
  }
  LOG_INFO("Connected to %s", socket_.peer_address_copy().to_string().c_str());
  if (encryption_wanted_) {
    // The request is the one write the wait lets through; nothing more goes out until the
    // server answers (or the wait gives up, timed from now).
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t request[3];
    put_frame_header(request, LETS_ENCRYPT, 0);
    const size_t written = write_locked(request, sizeof(request));
    if (written < sizeof(request) && is_usable()) append_unsent_locked(request + written, sizeof(request) - written);
    set_awaiting_tls_answer_locked(true);
    return;
  }
  finish_connect();
}

void Connection::finish_connect() {
  forget_storage_listing();
  send_version();
  bool logged_in = false;
  if (relogin_on_connect_) {
    your_actor_id = -1;
    you_sit = 0;
    destroy_all_actors();
    if (check_login_details()) send_login_request_now();
    logged_in = true;
  } else {
    send_message(SESSION_START, nullptr, 0);
  }
  clear_waiting_for_questlog_entry();
  clear_special_day();
  clear_harvesting_flag();
  send_keep_alive();
  end_trade();
  play_local_sound("Connected");
  flush();
  // A log-in asked for while the connection was down follows the version and session start,
  // and on an encrypted connection waits for the encryption.
  if (login_after_connect_) {
    login_after_connect_ = false;
    if (!logged_in && check_login_details()) send_login_request_now();
  }
}

void Connection::send_version() {
  IPAddress peer = socket_.peer_address_copy();
  const uint8_t* address = peer.address_bytes();
  uint16_t port = peer.port();
  uint8_t payload[14] = {10, 0, 31, 0, 1, 9, 7, 0, 0, 0, 0, 0,
                         static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF)};
  if (address) memcpy(payload + 8, address, 4);
  send_message(CLIENT_VERSION, payload, sizeof(payload));
}

void Connection::send_login() {
  if (!check_login_details()) return;
  if (!is_usable()) {
    login_after_connect_ = true;
    connect();
    return;
  }
  send_login_request_now();
}

void Connection::send_login_request_now() {
  if (caps_filter && looks_all_caps(get_login_name(), -1)) {
    std::string lower = get_login_name_lower();
    set_login_name(lower.c_str());
  }
  std::vector<uint8_t> payload = identity_payload(get_login_name(), get_login_password());
  send_message(LOGIN_REQUEST, payload.data(), payload.size());
  flush();
}

void Connection::send_create_character(const char* name, const char* password, uint8_t skin, uint8_t hair,
                                       uint8_t eyes, uint8_t shirt, uint8_t pants, uint8_t boots, uint8_t head,
                                       uint8_t actor_type) {
  std::vector<uint8_t> payload = identity_payload(name ? name : "", password ? password : "");
  const uint8_t looks[] = {skin, hair, shirt, pants, boots, actor_type, head, eyes};
  payload.insert(payload.end(), looks, looks + sizeof(looks));
  send_message(CREATE_CHARACTER_REQUEST, payload.data(), payload.size());
  flush();
}

void Connection::start_tls_handshake(bool accepted) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!awaiting_tls_answer_) return;
  }
  if (!accepted) {
    login_after_connect_ = false;
    disconnect(no_encryption_support_str);
    std::lock_guard<std::mutex> guard(lock_);
    set_awaiting_tls_answer_locked(false);
    return;
  }
  // Whatever the switch comes to, the plain text is over: what the network thread held
  // back is dropped, and it reads again only for the new generation.
  auto answer_handled = [this] {
    std::lock_guard<std::mutex> guard(lock_);
    set_awaiting_tls_answer_locked(false);
    begin_generation_locked();
  };
  try {
    socket_.start_tls(host_);
  } catch (const HostnameMismatch& error) {
    answer_handled();
    const char* args[] = {host_.c_str(), error.certificate_host().c_str(), close_connection_str, continue_str};
    char text[prompt_text_size];
    format_localised(text, sizeof(text), hostname_mismatch_str, args, 4);
    show_certificate_prompt("Hostname mismatch", text);
    return;
  } catch (const InvalidCertificate&) {
    answer_handled();
    const char* args[] = {close_connection_str, continue_str};
    char text[prompt_text_size];
    format_localised(text, sizeof(text), unverified_certificate_str, args, 2);
    show_certificate_prompt("Invalid certificate", text);
    return;
  } catch (const EncryptError& error) {
    answer_handled();
    LOG_ERROR("%s: %s", encryption_failed_str, error.what());
    login_after_connect_ = false;
    console_line(0, encryption_failed_str);
    close_socket();
    play_local_sound("Disconnected");
    return;
  }
  answer_handled();
  console_line(3, now_encrypted_str);
  finish_connect();
}

void Connection::show_certificate_prompt(const char* title, const std::string& text) {
  std::string shown = "\x7f";
  shown += warning_str;
  shown += "\n\n\x85";
  shown += text;
  prompt_.reset();
  prompt_ = std::make_unique<TextPopup>(title, shown);
  prompt_->set_max_width(prompt_width_chars * font_mean_char_width(FONT_CATEGORY_CHAT, 1.0f));
  prompt_->add_button(close_connection_str, [this] { return close_after_certificate_error(); });
  prompt_->add_button(continue_str, [this] { return finish_encryption(); });
}

void Connection::destroy_prompt() { prompt_.reset(); }

// A prompt left up from a connection that has since been closed or replaced decides
// nothing: its buttons only hide it.
bool Connection::finish_encryption() {
  if (prompt_) prompt_->hide();
  if (socket_.state() != TCPSocket::CertificateRejected) return true;
  socket_.set_state(TCPSocket::Encrypted);
  console_line(3, now_encrypted_str);
  finish_connect();
  return true;
}

bool Connection::close_after_certificate_error() {
  if (prompt_) prompt_->hide();
  if (socket_.state() != TCPSocket::CertificateRejected) return true;
  login_after_connect_ = false;
  console_line(0, cert_verification_err_str);
  show_connection_hints(0, 1, 1, 1);
  close_socket();
  play_local_sound("Disconnected");
  return true;
}

void Connection::begin_test() {
  console_line(3, test_server_connect_str);
  test_start_ = ticks_();
  test_running_ = true;
  uint8_t payload[4] = {static_cast<uint8_t>(test_start_ & 0xFF), static_cast<uint8_t>((test_start_ >> 8) & 0xFF),
                        static_cast<uint8_t>((test_start_ >> 16) & 0xFF), static_cast<uint8_t>(test_start_ >> 24)};
  send_message(LATENCY_PROBE, payload, sizeof(payload));
}

void Connection::check_test() {
  if (!test_running_ || ticks_() - test_start_ <= connection_test_limit_ms) return;
  test_running_ = false;
  disconnect(server_connect_test_failed_str);
}

void Connection::disconnect(const char* reason) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    disconnect_locked(reason);
  }
  show_disconnect_notices();
}

void Connection::disconnect_locked(const char* reason) {
  if (!is_usable()) return;
  const char* why = reason ? reason : lost_connection_reason;
  LOG_INFO("Disconnected from server: %s", why);
  notices_.push_back({why, ticks_()});
  close_socket_locked();
  post_connection_notice();
}

void Connection::close_socket_locked() {
  // Before taking the locks a reader holds: whatever it waits on ends at once.
  socket_.shut_down_reading();
  socket_.wake_poll();
  std::lock_guard<std::mutex> reading(receive_lock_);
  socket_.close();
}

void Connection::close_socket() {
  std::lock_guard<std::mutex> guard(lock_);
  close_socket_locked();
}

void Connection::disconnect_from_network(uint32_t generation, const char* reason) {
  std::lock_guard<std::mutex> guard(lock_);
  if (generation_.load() == generation) disconnect_locked(reason);
}

void Connection::show_disconnect_notices() {
  std::vector<DisconnectNotice> notices;
  {
    std::lock_guard<std::mutex> guard(lock_);
    notices.swap(notices_);
  }
  for (const DisconnectNotice& notice : notices) {
    char line[256];
    snprintf_capped(line, sizeof(line), "<%1d:%02d>: %s [%s]", game_minute / 60, game_minute % 60,
                    errors_misc_disconnect_str, notice.reason.c_str());
    console_line(7, line);
    show_connection_hints(7, 0, 1, 1);
    stop_all_sounds();
    play_local_sound("Disconnected");
    last_disconnect_time = notice.ticks;
    clear_harvesting_flag();
    // The end of a log-in: the server's marks are saved now rather than with each message.
    save_server_marks_if_changed();
    if (login_root_window_id >= 0)
      set_login_error(errors_misc_disconnect_str, static_cast<int>(strlen(errors_misc_disconnect_str)), 1);
  }
}

void Connection::set_awaiting_tls_answer_locked(bool awaiting) {
  awaiting_tls_answer_ = awaiting;
  tls_request_time_ = awaiting ? ticks_() : 0;
  // Frames held back for the answer start their stall time now.
  if (!awaiting) last_write_progress_ = ticks_();
}

void Connection::begin_generation_locked() { generation_.fetch_add(1); }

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
    // Nothing to read now: the main thread owns the socket while it runs the TLS handshake
    // (whose bytes wake the poll), or reading is held back for the switch or the main loop.
    if (!receive_step(queue, 100)) SDL_Delay(10);
  }
}

bool Connection::receive_step(sync_queue* queue, int poll_ms) {
  uint32_t generation = generation_.load();
  if (generation != receive_generation_) {
    receive_fill_ = 0;  // the rest of a frame of the connection before
    receive_generation_ = generation;
    tls_answer_taken_ = false;
  }
  // Back-pressure: the bytes stay with the kernel, whose window then slows the server.
  if (tls_answer_taken_ || queued_message_bytes() >= queued_bytes_limit) return false;
  try {
    size_t got = 0;
    {
      std::lock_guard<std::mutex> reading(receive_lock_);
      if (!socket_.poll(poll_ms)) return true;
      got = socket_.receive(receive_buffer_ + receive_fill_, receive_buffer_size - receive_fill_);
    }
    // Read from a connection that was replaced meanwhile: the next step starts afresh.
    if (generation_.load() != generation) return true;
    receive_fill_ += got;
    cut_frames(queue);
  } catch (const InTlsHandshake&) {
    return false;
  } catch (const NotConnected&) {
  } catch (const LostConnection&) {
    receive_fill_ = 0;
    disconnect_from_network(generation, lost_connection_reason);
  } catch (const TCPSocketError& error) {  // poll and receive errors
    receive_fill_ = 0;
    disconnect_from_network(generation, error.what());
  }
  return true;
}

size_t Connection::feed_received(const uint8_t* bytes, size_t length) {
  size_t taken = std::min(length, receive_buffer_size - receive_fill_);
  memcpy(receive_buffer_ + receive_fill_, bytes, taken);
  receive_fill_ += taken;
  return taken;
}

void Connection::cut_frames(sync_queue* queue) {
  // Read once: the main thread clears it only after the switch, which reading waits for.
  const bool awaiting_answer = awaiting_tls_answer_.load();
  size_t offset = 0;
  while (receive_fill_ - offset >= 3) {
    byte_reader header = make_byte_reader(receive_buffer_ + offset, receive_fill_ - offset);
    uint8_t type = reader_u8(header);
    uint16_t length = reader_u16_le(header);
    if (length > largest_received_length) {
      LOG_ERROR("Packet overrun, protocol = %d, size = %zu\n", type, static_cast<size_t>(length) + 2);
      receive_fill_ = 0;
      disconnect_from_network(receive_generation_, packets_str);
      return;
    }
    if (length == 0) {
      // The length counts the type byte, so 0 cannot be: the stream is out of step.
      LOG_ERROR("Packet with a length of 0, protocol = %d\n", type);
      receive_fill_ = 0;
      disconnect_from_network(receive_generation_, packets_str);
      return;
    }
    size_t frame_size = static_cast<size_t>(length) + 2;
    if (receive_fill_ - offset < frame_size) break;

    // While the TLS answer is awaited the server's plain text is not trusted: only the
    // answer counts, and whatever came with it is no part of the encrypted stream to come.
    const bool is_answer = type == LETS_ENCRYPT && length >= 2;
    if (awaiting_answer && !is_answer) {
      LOG_WARNING("Dropped a server message of type %d sent in plain text before the encryption answer", type);
      offset += frame_size;
      continue;
    }
    if (queued_message* message = new_queued_message(receive_buffer_ + offset, static_cast<uint32_t>(frame_size),
                                                     receive_generation_)) {
      if (__atomic_load_n(&log_connection_data, __ATOMIC_RELAXED))
        write_connection_log(message->frame, static_cast<int>(frame_size));
      if (!queue_push(queue, message)) free_queued_message(message);
    }
    offset += frame_size;
    if (awaiting_answer) {
      if (receive_fill_ > offset)
        LOG_WARNING("Dropped %zu bytes sent in plain text with the encryption answer", receive_fill_ - offset);
      receive_fill_ = 0;
      tls_answer_taken_ = true;
      return;
    }
  }
  if (offset > 0) {
    memmove(receive_buffer_, receive_buffer_ + offset, receive_fill_ - offset);
    receive_fill_ -= offset;
  }
}

}  // namespace orvane

// ---- queued messages ----

namespace {
// Bytes of the queued messages not freed yet: the network thread's measure of back-pressure.
std::atomic<int64_t> queued_bytes{0};
}  // namespace

queued_message* new_queued_message(const uint8_t* frame, uint32_t length, uint32_t generation) {
  auto* message = static_cast<queued_message*>(malloc(sizeof(queued_message)));
  auto* copy = static_cast<uint8_t*>(malloc(length ? length : 1));
  if (!message || !copy) {
    LOG_ERROR("Out of memory for a server message of %u bytes", length);
    free(message);
    free(copy);
    return nullptr;
  }
  if (length) memcpy(copy, frame, length);
  message->length = length;
  message->frame = copy;
  message->generation = generation;
  queued_bytes.fetch_add(length);
  return message;
}

void free_queued_message(queued_message* message) {
  if (!message) return;
  queued_bytes.fetch_sub(message->length);
  free(message->frame);
  free(message);
}

int64_t queued_message_bytes() { return queued_bytes.load(); }

bool queued_message_is_current(const queued_message* message) {
  return message && message->generation == get_connection().generation();
}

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

void cleanup_tcp() {
  get_connection().destroy_prompt();
  get_connection().close_socket();
}

void set_connection_server(const char* host, unsigned int port, int encrypted) {
  get_connection().set_server(host, static_cast<int>(port), encrypted != 0);
}

int network_thread_entry(void* argument) {
  auto* args = static_cast<network_thread_args*>(argument);
  get_connection().receive_loop(args->queue, args->main_loop_done);
  return 1;
}

void open_server_connection() { get_connection().connect(); }

void close_server_connection(const char* reason) { get_connection().disconnect(reason); }

void send_login_request() { get_connection().send_login(); }

void send_create_character(const char* name, const char* password, uint8_t skin, uint8_t hair, uint8_t eyes,
                           uint8_t shirt, uint8_t pants, uint8_t boots, uint8_t head, uint8_t actor_type) {
  get_connection().send_create_character(name, password, skin, hair, eyes, shirt, pants, boots, head, actor_type);
}

void set_relogin_on_connect(int relogin) { get_connection().set_relogin_on_connect(relogin != 0); }

void handle_lets_encrypt_reply(int accepted) { get_connection().start_tls_handshake(accepted != 0); }

void begin_connection_test() { get_connection().begin_test(); }

void poll_connection_test() { get_connection().check_test(); }

void end_connection_test() { get_connection().end_test(); }

void show_connection_notices() { get_connection().show_disconnect_notices(); }

void show_connection_hints(int colour, int options_hint, int quit_hint, int retry_hint) {
  if (options_hint) console_line(colour, o_options_str);
  if (quit_hint) console_line(colour, x_quit_str);
  if (retry_hint) console_line(colour, reconnect_str);
}
