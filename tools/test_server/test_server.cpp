/*
 * Runs a loopback TCP server for tests that holds one client at a time and talks to it in
 * length-prefixed frames, plain or over TLS. A background thread polls the listening socket and
 * the client, cuts incoming bytes into frames, stores them, wakes the waiting calls and runs the
 * handler for the frame's type. Sends, TLS upgrades and closes run on the calling thread and share
 * the connection with that loop through io_lock_. What the waits look at sits under state_lock_.
 * Where locks nest, the order is io_lock_, then state_lock_, then the log lock. start() must
 * succeed before a client can connect, and stop() ends the thread before it closes the sockets.
 */
#include "test_server/test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstring>

namespace test_server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int handshake_timeout_ms = 5000;  // longest wait for the TLS handshake
// Upper bound on one idle poll in run(), and so on how long an idle server thread takes to notice
// stopping_ or a changed client descriptor.
constexpr int poll_interval_ms = 20;
constexpr size_t logged_payload_bytes = 48;
// One read turn takes at most this much and lets go of the I/O lock: a client that sends
// without pause must not starve the senders that wait for the lock.
constexpr size_t read_turn_bytes = 64 * 1024;

// Rounds down to whole milliseconds and stops at 0, because a negative time-out would make poll()
// wait forever. With 0.4 ms left the result is 0, so poll() checks once and returns.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// 1 ready, 0 timed out, -1 failed.
int wait_fd(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int ready = ::poll(&p, 1, ms_left(deadline));
    // An error or hang-up on the descriptor also counts as ready; the read or write that follows
    // reports the actual failure.
    if (ready > 0) return 1;
    if (ready == 0) return 0;
    // A signal only interrupts the wait. The next round works out the time left from the same
    // deadline, so repeated signals do not extend it.
    if (errno != EINTR) return -1;
  }
}

// Takes the oldest entry of this thread's OpenSSL error queue and then empties the queue, so that
// a later failure is not reported with leftovers of this one.
std::string tls_error() {
  unsigned long code = ERR_get_error();
  if (!code) return "unknown TLS error";
  char text[256];
  ERR_error_string_n(code, text, sizeof(text));
  ERR_clear_error();
  return text;
}

bool is_loopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  }
  return false;
}

}  // namespace

std::vector<uint8_t> encode_frame(uint8_t type, const std::vector<uint8_t>& payload) {
  // The length field counts the payload plus one. A payload of 3 bytes gives length 4, so the
  // header is type, 04, 00 and the frame takes 6 bytes on the wire. Two bytes hold at most 65535,
  // which is why send() refuses payloads above 65534.
  size_t length = payload.size() + 1;
  std::vector<uint8_t> bytes = {type, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>((length >> 8) & 0xFF)};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

Server::Server(Options options) : options_(std::move(options)) {}

Server::~Server() { stop(); }

void Server::log(const char* format, ...) {
  if (!options_.log) return;
  // Both the server thread and calling threads log, so the lock keeps the pieces of one line
  // together. It is the innermost lock: log() is called with io_lock_ or state_lock_ held and
  // takes neither itself.
  std::lock_guard<std::mutex> guard(log_lock_);
  fputs("test_server: ", options_.log);
  va_list args;
  va_start(args, format);
  vfprintf(options_.log, format, args);
  va_end(args);
  fputc('\n', options_.log);
  fflush(options_.log);
}

bool Server::start(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    log("cannot start: %s", why.c_str());
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  };
  // A client that goes away while we write must give an error, not end the process.
  signal(SIGPIPE, SIG_IGN);

  sockaddr_storage address{};
  socklen_t address_length = 0;
  // Both pointers view the same zeroed storage; whichever parse succeeds decides the family and
  // the length given to bind(). Host names are not resolved.
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, options_.address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(options_.port);
    address_length = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, options_.address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(options_.port);
    address_length = sizeof(sockaddr_in6);
  } else {
    return fail("not a numeric address: " + options_.address);
  }
  if (!is_loopback(address)) return fail("only loopback addresses are served: " + options_.address);

  if (!options_.certificate_file.empty()) {
    tls_context_ = SSL_CTX_new(TLS_server_method());
    if (!tls_context_) return fail(tls_error());
    if (SSL_CTX_use_certificate_chain_file(tls_context_, options_.certificate_file.c_str()) != 1)
      return fail("certificate " + options_.certificate_file + ": " + tls_error());
    if (SSL_CTX_use_PrivateKey_file(tls_context_, options_.key_file.c_str(), SSL_FILETYPE_PEM) != 1)
      return fail("key " + options_.key_file + ": " + tls_error());
  }

  listen_fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return fail(strerror(errno));
  int on = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), address_length) != 0)
    return fail(std::string("bind: ") + strerror(errno));
  if (::listen(listen_fd_, 8) != 0) return fail(std::string("listen: ") + strerror(errno));
  // With port 0 the system picks the port during bind(), so the real one is read back from the
  // socket. port_ is set before the thread starts.
  sockaddr_storage bound{};
  socklen_t bound_length = sizeof(bound);
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &bound_length);
  port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);

  // Cleared before the thread exists, since run() would otherwise leave at once when the server is
  // started again after a stop().
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
  log("listening on %s port %u%s", options_.address.c_str(), port_, tls_context_ ? " (TLS ready)" : "");
  return true;
}

// The thread is joined first, because it polls listen_fd_ and uses the client without expecting
// either to go away for good. A handler must not call this: it would make the server thread join
// itself. A second call, as from the destructor after an explicit stop(), finds nothing left to
// release.
void Server::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> guard(io_lock_);
    if (client_fd_ >= 0) drop_client_locked("server stopped");
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
  SSL_CTX_free(tls_context_);
  tls_context_ = nullptr;
}

// A later call for the same type replaces the earlier handler, and an empty handler turns the type
// off, since read_client() tests it before the call.
void Server::on(uint8_t type, Handler handler) {
  std::lock_guard<std::mutex> guard(state_lock_);
  handlers_[type] = std::move(handler);
}

std::unique_lock<std::mutex> Server::sender_lock() {
  // The count is raised before blocking and lowered once the lock is held. Between those points
  // run() yields instead of taking io_lock_ for another turn. The returned guard keeps the lock
  // until the caller's scope ends.
  senders_waiting_++;
  std::unique_lock<std::mutex> guard(io_lock_);
  senders_waiting_--;
  return guard;
}

void Server::run() {
  while (!stopping_) {
    // A sender waiting for the connection goes first: the mutex alone would let this loop
    // take it back at once, turn after turn, under a client that never stops sending.
    while (senders_waiting_.load() > 0 && !stopping_) std::this_thread::yield();
    // poll() skips entries with a negative descriptor, so the second slot is harmless while there
    // is no client.
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {-1, POLLIN, 0}};
    bool tls_pending = false;
    {
      // Held just long enough to copy the client's state. Polling happens without the lock so that
      // senders can get in, which means the client may be gone afterwards; read_client() checks
      // again.
      std::lock_guard<std::mutex> guard(io_lock_);
      fds[1].fd = client_fd_;
      // Bytes that OpenSSL has already decrypted no longer show on the socket. Without this check
      // they would sit unread until the client sent something more.
      tls_pending = client_tls_ && SSL_pending(client_tls_) > 0;
    }
    int ready = tls_pending ? 1 : ::poll(fds, 2, poll_interval_ms);
    if (ready < 0 && errno != EINTR) {
      log("poll failed: %s", strerror(errno));
      break;
    }
    if (ready <= 0) continue;
    if (fds[0].revents & POLLIN) accept_client();
    // Tests for any event, not just POLLIN, so that a hang-up or error also reaches read_client(),
    // which turns it into a disconnect. If accept_client() has just replaced the client, the read
    // finds the new non-blocking socket and simply stops when it has no data.
    if (tls_pending || (fds[1].fd >= 0 && fds[1].revents)) read_client();
  }
}

void Server::accept_client() {
  sockaddr_storage peer{};
  socklen_t peer_length = sizeof(peer);
  int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  int on = 1;
  // Sends small writes at once, so that a frame split over several send_bytes() calls is not held
  // back to be merged.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));

  std::lock_guard<std::mutex> guard(io_lock_);
  // The old client must go before client_fd_ is overwritten, or its descriptor and TLS session
  // would be lost.
  if (client_fd_ >= 0) drop_client_locked("replaced by a new connection");
  client_fd_ = fd;
  unread_.clear();
  {
    std::lock_guard<std::mutex> state(state_lock_);
    connected_ = true;
    connection_count_++;
    log("client %d connected", connection_count_);
  }
  changed_.notify_all();
  // Runs under the same hold of io_lock_ as the accept, so no read can take the client's handshake
  // for frames. The waits have been signalled already: wait_for_connections() can return before
  // the handshake is over.
  if (options_.tls_at_accept && !handshake_locked()) drop_client_locked("TLS handshake failed");
}

// Works in two stages. Under io_lock_ it reads what is there, cuts whole frames and drops the
// client if it is lost; then, with that lock released, it stores the frames and calls the
// handlers, which can therefore send or close without a deadlock.
void Server::read_client() {
  std::vector<Frame> frames;
  {
    std::lock_guard<std::mutex> guard(io_lock_);
    if (client_fd_ < 0) return;
    std::string lost;  // why the client is gone, once it is
    uint8_t chunk[16384];
    for (size_t turn = 0; turn < read_turn_bytes;) {
      if (client_tls_) {
        size_t got = 0;
        if (SSL_read_ex(client_tls_, chunk, sizeof(chunk), &got) == 1) {
          unread_.insert(unread_.end(), chunk, chunk + got);
          turn += got;
          continue;
        }
        int code = SSL_get_error(client_tls_, 0);
        // Not an error: no complete TLS data is available now, so the turn ends and run() polls
        // again.
        if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) break;
        ERR_clear_error();
        lost = code == SSL_ERROR_ZERO_RETURN ? "client closed TLS" : "client connection lost";
        break;
      }
      ssize_t got = ::recv(client_fd_, chunk, sizeof(chunk), 0);
      if (got > 0) {
        unread_.insert(unread_.end(), chunk, chunk + got);
        turn += static_cast<size_t>(got);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      lost = got == 0 ? "client closed the connection" : strerror(errno);
      break;
    }
    // The protocol's framing, written here apart from the client's. Frames that arrived
    // before the client closed still count. The cut frames leave the buffer in one go.
    size_t at = 0;
    // The loop needs a full 3-byte header. The subtraction cannot wrap, because at moves by whole
    // frames already known to be in the buffer.
    while (unread_.size() - at >= 3) {
      size_t length = unread_[at + 1] | (static_cast<size_t>(unread_[at + 2]) << 8);
      // The smallest valid length is 1, an empty payload. A length of 0 would give a frame size of
      // 2, shorter than the header, and a payload range that ends before it starts. Frames cut
      // before this point are still delivered.
      if (length == 0) {
        log("client frame of type %u with a length of 0: dropping the client", unread_[at]);
        lost = "malformed frame";
        break;
      }
      // The length covers all but two of the frame's bytes: bytes 05 04 00 announce length 4, so 6
      // bytes in total, with the payload at offsets 3 to 5.
      size_t frame_size = length + 2;
      // An incomplete frame stays in unread_ and is tried again when more bytes have come.
      if (unread_.size() - at < frame_size) break;
      Frame frame;
      frame.type = unread_[at];
      frame.payload.assign(unread_.begin() + static_cast<std::ptrdiff_t>(at + 3),
                           unread_.begin() + static_cast<std::ptrdiff_t>(at + frame_size));
      at += frame_size;
      frames.push_back(std::move(frame));
    }
    unread_.erase(unread_.begin(), unread_.begin() + static_cast<std::ptrdiff_t>(at));
    if (!lost.empty()) drop_client_locked(lost.c_str());
  }

  for (const Frame& frame : frames) {
    std::string shown;
    char hex[4];
    for (size_t i = 0; i < frame.payload.size() && i < logged_payload_bytes; ++i) {
      snprintf(hex, sizeof(hex), " %02x", frame.payload[i]);
      shown += hex;
    }
    if (frame.payload.size() > logged_payload_bytes) shown += " ...";
    log("client frame: type %u, %zu payload bytes:%s", frame.type, frame.payload.size(), shown.c_str());
    // The handler is copied out so that it runs without state_lock_; it may then call on(), the
    // waits or send(). The frame is stored and signalled first, so a waiting thread may take it
    // from inbox_ before the handler has run.
    Handler handler;
    {
      std::lock_guard<std::mutex> state(state_lock_);
      received_.push_back(frame);
      inbox_.push_back(frame);
      auto found = handlers_.find(frame.type);
      if (found != handlers_.end()) handler = found->second;
    }
    changed_.notify_all();
    if (handler) handler(*this, frame);
  }
}

// The caller holds io_lock_. The descriptor, session and unread bytes are reset together, so
// nothing of this client carries over to the next one.
void Server::drop_client_locked(const char* why) {
  if (client_fd_ < 0) return;
  if (client_tls_) {
    // Tried once, before the socket closes, to tell the client that the TLS session is ending; the
    // client's reply is not awaited.
    SSL_shutdown(client_tls_);
    SSL_free(client_tls_);
    client_tls_ = nullptr;
  }
  ::close(client_fd_);
  client_fd_ = -1;
  unread_.clear();
  {
    std::lock_guard<std::mutex> state(state_lock_);
    connected_ = false;
    log("client disconnected: %s", why);
  }
  changed_.notify_all();
}

// The caller holds io_lock_. One deadline covers the whole buffer, however many partial writes it
// takes. On false, part of the bytes may already have gone out, and the client stays connected.
bool Server::write_locked(const uint8_t* bytes, size_t length) {
  if (client_fd_ < 0) return false;
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.write_timeout_ms);
  size_t done = 0;
  while (done < length) {
    short wanted = POLLOUT;
    if (client_tls_) {
      size_t written = 0;
      // After a "want" result OpenSSL expects the retry to pass the same data. That holds here
      // because done moves only on success.
      if (SSL_write_ex(client_tls_, bytes + done, length - done, &written) == 1) {
        done += written;
        continue;
      }
      int code = SSL_get_error(client_tls_, 0);
      if (code != SSL_ERROR_WANT_WRITE && code != SSL_ERROR_WANT_READ) {
        log("write failed: %s", tls_error().c_str());
        return false;
      }
      // TLS may need to read from the client before it can go on writing, so the wait must be for
      // input; waiting for POLLOUT would return at once and spin.
      if (code == SSL_ERROR_WANT_READ) wanted = POLLIN;
    } else {
      ssize_t written = ::send(client_fd_, bytes + done, length - done, MSG_NOSIGNAL);
      if (written >= 0) {
        done += static_cast<size_t>(written);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        log("write failed: %s", strerror(errno));
        return false;
      }
    }
    if (wait_fd(client_fd_, wanted, deadline) != 1) {
      log("write timed out");
      return false;
    }
  }
  return true;
}

// The caller holds io_lock_ and drops the client on false, which also frees a session left half
// set up in client_tls_.
bool Server::handshake_locked() {
  if (!tls_context_) {
    log("TLS asked for, but the server has no certificate");
    return false;
  }
  client_tls_ = SSL_new(tls_context_);
  if (!client_tls_ || SSL_set_fd(client_tls_, client_fd_) != 1) {
    log("TLS set-up failed: %s", tls_error().c_str());
    return false;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(handshake_timeout_ms);
  for (;;) {
    int result = SSL_accept(client_tls_);
    if (result == 1) break;
    int code = SSL_get_error(client_tls_, result);
    if ((code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) &&
        wait_fd(client_fd_, code == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline) == 1)
      continue;
    // Reached when the handshake broke or when the wait for the client gave up; the code tells the
    // two apart for the log.
    bool waiting = code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE;
    log("TLS handshake failed: %s", waiting ? "timed out" : tls_error().c_str());
    return false;
  }
  log("TLS handshake done: %s with %s", SSL_get_version(client_tls_), SSL_get_cipher_name(client_tls_));
  const char* name = SSL_get_servername(client_tls_, TLSEXT_NAMETYPE_host_name);
  std::lock_guard<std::mutex> state(state_lock_);
  tls_server_name_ = name ? name : "";
  return true;
}

bool Server::send(uint8_t type, const std::vector<uint8_t>& payload) {
  if (payload.size() > 65534) {
    log("payload of %zu bytes does not fit a frame", payload.size());
    return false;
  }
  return send_bytes(encode_frame(type, payload));
}

// Goes straight to the socket even when client_tls_ is set, so the TLS session does not know of
// these bytes and its record sequence is not advanced.
bool Server::send_below_tls(const std::vector<uint8_t>& bytes) {
  std::unique_lock<std::mutex> guard = sender_lock();
  if (client_fd_ < 0) return false;
  log("sending %zu bytes under the TLS layer", bytes.size());
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.write_timeout_ms);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t written = ::send(client_fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (written >= 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_fd(client_fd_, POLLOUT, deadline) == 1) continue;
    return false;
  }
  return true;
}

std::string Server::tls_server_name() const {
  std::lock_guard<std::mutex> state(state_lock_);
  return tls_server_name_;
}

bool Server::send_bytes(const std::vector<uint8_t>& bytes) {
  std::unique_lock<std::mutex> guard = sender_lock();
  if (client_fd_ < 0) {
    log("nothing sent: no client");
    return false;
  }
  log("sending %zu bytes", bytes.size());
  return write_locked(bytes.data(), bytes.size());
}

// The answer and the handshake share one hold of io_lock_, which keeps the server thread from
// reading between them. If the answer cannot be written the client stays connected, but a failed
// handshake drops it.
bool Server::start_tls(const std::optional<Frame>& answer) {
  std::unique_lock<std::mutex> guard = sender_lock();
  if (client_fd_ < 0) return false;
  if (answer) {
    std::vector<uint8_t> bytes = encode_frame(answer->type, answer->payload);
    if (!write_locked(bytes.data(), bytes.size())) return false;
  }
  if (handshake_locked()) return true;
  drop_client_locked("TLS handshake failed");
  return false;
}

void Server::close_client() {
  std::unique_lock<std::mutex> guard = sender_lock();
  drop_client_locked("closed by the server");
}

bool Server::wait_for_connections(int count, int timeout_ms) {
  std::unique_lock<std::mutex> state(state_lock_);
  // The count only rises, so connections made before the call are included, even those already
  // closed or replaced.
  return changed_.wait_for(state, std::chrono::milliseconds(timeout_ms), [&] { return connection_count_ >= count; });
}

bool Server::wait_for_disconnect(int timeout_ms) {
  std::unique_lock<std::mutex> state(state_lock_);
  // Returns true at once when no client has connected yet; wait for the connection first to
  // observe its end.
  return changed_.wait_for(state, std::chrono::milliseconds(timeout_ms), [&] { return !connected_; });
}

std::optional<Frame> Server::next_frame(int timeout_ms) {
  std::unique_lock<std::mutex> state(state_lock_);
  if (!changed_.wait_for(state, std::chrono::milliseconds(timeout_ms), [&] { return !inbox_.empty(); }))
    return std::nullopt;
  Frame frame = std::move(inbox_.front());
  inbox_.pop_front();
  return frame;
}

std::optional<Frame> Server::wait_for(uint8_t type, int timeout_ms) {
  std::unique_lock<std::mutex> state(state_lock_);
  // Set by has_type and used after the wait. It stays valid because state_lock_ is held from the
  // successful check until the erase, so no other thread can change inbox_ in between.
  std::deque<Frame>::iterator found;
  auto has_type = [&] {
    for (found = inbox_.begin(); found != inbox_.end(); ++found)
      if (found->type == type) return true;
    return false;
  };
  if (!changed_.wait_for(state, std::chrono::milliseconds(timeout_ms), has_type)) return std::nullopt;
  Frame frame = std::move(*found);
  inbox_.erase(found);
  return frame;
}

bool Server::connected() const {
  std::lock_guard<std::mutex> state(state_lock_);
  return connected_;
}

int Server::connection_count() const {
  std::lock_guard<std::mutex> state(state_lock_);
  return connection_count_;
}

// Returns a copy taken under the lock, so the caller can walk it while the server thread goes on
// adding frames.
std::vector<Frame> Server::received() const {
  std::lock_guard<std::mutex> state(state_lock_);
  return received_;
}

}  // namespace test_server
