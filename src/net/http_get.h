// One HTTP GET over a fresh TCP connection, shared by the updaters' download threads: the
// connect to a mirror ("host" or "host:port"), the request sent whole, and the reply fed to
// a reader until it is complete, the peer closes, the mirror stays silent too long, misses
// the download's deadline or least rate, or the caller asks to stop. Nothing here waits on
// the mirror for longer than a poll step without looking at the stop request, so an exit
// never waits for a mirror; only the name lookup, which the system does, can block. Any
// thread; no state of its own but the hooks below, which tests set before a download starts.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class http_reply_reader;

// The name lookup: host (a name or a dotted IPv4 address) and port into address; 0, or
// non-zero when the host does not resolve. The system's by default.
extern int (*update_resolve_host)(const char* host, uint16_t port, sockaddr_in* address);
// The clock that deadlines and rates are measured by, ms; a monotonic clock by default.
extern int64_t (*update_clock_ms)();
// The longest a connect waits for the mirror's answer, ms (UPDATE_CONNECT_TIMEOUT_MS).
extern int update_connect_timeout_ms;

inline bool stop_requested(const std::atomic<bool>* stop) { return stop && stop->load(); }

// The pace of one download, from the moment it is connected: it must end by its deadline,
// and every window of UPDATE_RATE_WINDOW_MS must bring UPDATE_LEAST_RATE bytes a second.
class download_pace {
 public:
  download_pace(int64_t start_ms, int64_t deadline_ms)
      : start_ms_(start_ms), deadline_ms_(deadline_ms), window_start_ms_(start_ms) {}
  // With the bytes received so far at now: false once the download missed its deadline or a
  // window brought too few bytes; reason() then says which.
  bool keeps_up(int64_t now_ms, uint64_t bytes);
  const char* reason() const { return reason_; }

 private:
  int64_t start_ms_;
  int64_t deadline_ms_;
  int64_t window_start_ms_;
  uint64_t window_start_bytes_ = 0;
  const char* reason_ = "";
};

// The download status (see http_reply.h): DOWNLOAD_NO_HOST for a name that does not resolve
// or is no valid mirror name, DOWNLOAD_NO_CONNECTION (also for a connect unanswered within
// update_connect_timeout_ms), DOWNLOAD_SEND_FAILED, DOWNLOAD_TIMED_OUT after timeout_ms of
// silence or once *stop is set (null: never), DOWNLOAD_TOO_SLOW past deadline_ms or under the
// least rate, else what the reply's finish gives (DOWNLOAD_TOO_LARGE past the reader's cap).
// what names the download in the log lines of these failures.
int http_exchange(const char* mirror, const char* request, size_t request_length, http_reply_reader* reply,
                  int timeout_ms, int64_t deadline_ms, const std::atomic<bool>* stop, const char* what);
