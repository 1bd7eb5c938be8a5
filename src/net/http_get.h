// One HTTP GET over a fresh TCP connection, shared by the updaters' download threads: the
// connect to a mirror ("host" or "host:port"), the request sent whole, and the reply fed to
// a reader until it is complete, the peer closes, the mirror stays silent too long or the
// caller asks to stop. Any thread; no state of its own.
#pragma once

#include <atomic>
#include <cstddef>

class http_reply_reader;

// The download status (see http_reply.h): DOWNLOAD_NO_HOST for a name that does not resolve
// or is no valid mirror name, DOWNLOAD_NO_CONNECTION, DOWNLOAD_SEND_FAILED, DOWNLOAD_TIMED_OUT
// after timeout_ms of silence or once *stop is set (polled every 100 ms; null: never), else
// what the reply's finish gives. what names the download in the time-out's log line.
int http_exchange(const char* mirror, const char* request, size_t request_length, http_reply_reader* reply,
                  int timeout_ms, const std::atomic<bool>* stop, const char* what);
