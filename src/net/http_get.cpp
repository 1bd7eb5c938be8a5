// The updaters' one HTTP exchange. The socket is non-blocking and polled, the connect too,
// so a mirror that never answers, falls silent or drips, and the program's exit, each end a
// download within a poll step of being noticed.
#include "net/http_get.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/logging.h"
#include "net/http_reply.h"
#include "net/update_limits.h"
#include "net/update_lists.h"

namespace {

constexpr int RECEIVE_CHUNK_BYTES = 1024;
// A silent mirror is polled this often, so that the exit never waits long for a download.
constexpr int POLL_STEP_MS = 100;

int resolve_with_system(const char* host, uint16_t port, sockaddr_in* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 1;
  const bool usable = found->ai_addrlen >= sizeof(sockaddr_in);
  if (usable) memcpy(address, found->ai_addr, sizeof(sockaddr_in));
  freeaddrinfo(found);
  if (!usable) return 1;
  address->sin_port = htons(port);
  return 0;
}

int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits up to ms for the events: 1 ready, 0 not yet, -1 failed.
int wait_for(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  const int ready = poll(&p, 1, ms);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  return ready;
}

// The connect of the non-blocking socket: 0 connected, else the download status.
int connect_polled(int fd, const sockaddr_in& address, const std::atomic<bool>* stop, const char* mirror,
                   const char* what) {
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return 0;
  if (errno != EINPROGRESS) return DOWNLOAD_NO_CONNECTION;
  const int64_t started = steady_ms();
  for (;;) {
    if (stop_requested(stop)) return DOWNLOAD_TIMED_OUT;
    const int64_t waited = steady_ms() - started;
    if (waited >= update_connect_timeout_ms) {
      LOG_ERROR("%s: %s does not answer the connect within %d ms", what, mirror, update_connect_timeout_ms);
      return DOWNLOAD_NO_CONNECTION;
    }
    const int64_t left = update_connect_timeout_ms - waited;
    const int ready = wait_for(fd, POLLOUT, left < POLL_STEP_MS ? static_cast<int>(left) : POLL_STEP_MS);
    if (ready < 0) return DOWNLOAD_NO_CONNECTION;
    if (ready == 0) continue;
    int error = 0;
    socklen_t length = sizeof(error);
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : DOWNLOAD_NO_CONNECTION;
  }
}

// The request sent whole: 0, or the download status.
int send_polled(int fd, const char* request, size_t length, int timeout_ms, const std::atomic<bool>* stop) {
  size_t sent = 0;
  int silent_ms = 0;
  while (sent < length) {
    if (stop_requested(stop)) return DOWNLOAD_TIMED_OUT;
    const ssize_t n = send(fd, request + sent, length - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      silent_ms = 0;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return DOWNLOAD_SEND_FAILED;
    const int ready = wait_for(fd, POLLOUT, POLL_STEP_MS);
    if (ready < 0) return DOWNLOAD_SEND_FAILED;
    if (ready == 0 && (silent_ms += POLL_STEP_MS) >= timeout_ms) return DOWNLOAD_SEND_FAILED;
  }
  return 0;
}

}  // namespace

int (*update_resolve_host)(const char* host, uint16_t port, sockaddr_in* address) = resolve_with_system;
int64_t (*update_clock_ms)() = steady_ms;
int update_connect_timeout_ms = UPDATE_CONNECT_TIMEOUT_MS;

bool download_pace::keeps_up(int64_t now_ms, uint64_t bytes) {
  if (now_ms - start_ms_ >= deadline_ms_) {
    reason_ = "past the download's deadline";
    return false;
  }
  const int64_t window = now_ms - window_start_ms_;
  if (window < UPDATE_RATE_WINDOW_MS) return true;
  if (bytes - window_start_bytes_ < UPDATE_LEAST_RATE * static_cast<uint64_t>(window) / 1000) {
    reason_ = "under the least rate";
    return false;
  }
  window_start_ms_ = now_ms;
  window_start_bytes_ = bytes;
  return true;
}

int http_exchange(const char* mirror, const char* request, size_t request_length, http_reply_reader* reply,
                  int timeout_ms, int64_t deadline_ms, const std::atomic<bool>* stop, const char* what) {
  char host[MIRROR_NAME_SIZE];
  uint16_t port = MIRROR_DEFAULT_PORT;
  sockaddr_in address{};
  if (!split_mirror_address(mirror, host, sizeof(host), &port) || update_resolve_host(host, port, &address) != 0)
    return DOWNLOAD_NO_HOST;
  // The lookup may have taken long: an exit asked for meanwhile wants no connection.
  if (stop_requested(stop)) return DOWNLOAD_TIMED_OUT;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return DOWNLOAD_NO_CONNECTION;
  int status = connect_polled(fd, address, stop, mirror, what);
  // Timed from before the request leaves, so that a mirror that has the request has the clock
  // running too.
  download_pace pace(update_clock_ms(), deadline_ms);
  if (status == 0) status = send_polled(fd, request, request_length, timeout_ms, stop);
  if (status != 0) {
    close(fd);
    return status;
  }
  uint8_t chunk[RECEIVE_CHUNK_BYTES];
  uint64_t received = 0;
  int silent_ms = 0;
  for (;;) {
    if (stop_requested(stop)) {
      status = DOWNLOAD_TIMED_OUT;
      break;
    }
    if (!pace.keeps_up(update_clock_ms(), received)) {
      LOG_ERROR("%s: mirror %s is too slow, %s (%llu bytes so far)", what, mirror, pace.reason(),
                static_cast<unsigned long long>(received));
      status = DOWNLOAD_TOO_SLOW;
      break;
    }
    const int ready = wait_for(fd, POLLIN, POLL_STEP_MS);
    if (ready < 0) break;
    if (ready == 0) {
      silent_ms += POLL_STEP_MS;
      if (silent_ms >= timeout_ms) {
        LOG_ERROR("%s: no reply from %s for %d ms", what, mirror, silent_ms);
        status = DOWNLOAD_TIMED_OUT;
        break;
      }
      continue;
    }
    const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) break;
    silent_ms = 0;
    received += static_cast<uint64_t>(n);
    if (!reply->feed(chunk, static_cast<size_t>(n))) break;
  }
  close(fd);
  if (status != 0) return status;
  status = reply->finish();
  if (status == DOWNLOAD_TOO_LARGE && !stop_requested(stop))
    LOG_ERROR("%s: the body from %s is larger than %llu bytes and is refused", what, mirror,
              static_cast<unsigned long long>(reply->body_max()));
  return status;
}
