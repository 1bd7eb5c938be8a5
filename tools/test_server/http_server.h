// A loopback HTTP/1.1 server that stands in for the update mirrors in tests and in the
// update demo. It serves files from a folder and from memory, answers each connection once
// and closes it, and can be told to misbehave for one path or for every path: a 404, a
// wrong body, a body cut short, a header split across two writes, a chunked reply, no reply
// at all, or the hostile mirror's ways: a body without end (framed by the close or chunked),
// a Content-Length of 2^40, or a body dripped a byte at a time. It writes its own HTTP and
// never uses the client's code.
//
// Threads: one server thread accepts and answers; every other call may come from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_server {

class HttpServer {
 public:
  enum class Reply {
    normal,        // 200 with Content-Length and an ETag of the body, 304 when the request's
                   // If-None-Match names that ETag, or 404 for a file it does not have
    not_found,     // 404 whatever is asked
    wrong_body,    // 200 with the body's last byte changed
    truncated,     // 200 whose Content-Length promises twice the bytes sent before the close
    split_header,  // 200 whose header end arrives in two writes, a pause apart
    chunked,       // 200 in chunked transfer encoding, chunks of several sizes
    silent,        // reads the request and says nothing while the connection stays open
    endless_to_close,  // 200 with neither length nor chunks, then bytes until the client closes
    endless_chunked,   // 200 chunked, then chunks until the client closes
    huge_length,       // 200 with Content-Length 2^40, then bytes until the client closes
    drip,              // 200 with Content-Length, the body a byte at a time, a pause apart
  };
  // The endless replies give up after this many body bytes, as a mirror on a real line would.
  static constexpr uint64_t ENDLESS_LIMIT = 256ull * 1024 * 1024;
  struct Options {
    std::string address = "127.0.0.1";  // loopback only
    uint16_t port = 0;                  // 0: an ephemeral port, see port()
    std::string root;                   // files below this folder are served by their path; "" none
    FILE* log = stderr;                 // one line a request; null: nowhere
  };

  explicit HttpServer(Options options);
  HttpServer() : HttpServer(Options{}) {}
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool start(std::string* error = nullptr);
  void stop();
  uint16_t port() const { return port_; }

  // Serves body at path ("/updates197/files.lst"); before the root folder's files.
  void serve(const std::string& path, const std::string& body);
  // How to answer path; an empty path sets the way for every path without its own.
  void set_reply(const std::string& path, Reply reply);
  // The paths asked for so far, in order, and the whole request texts.
  std::vector<std::string> requests() const;
  std::vector<std::string> request_texts() const;
  size_t request_count(const std::string& path) const;
  // The bytes written for each request so far by the endless and dripped replies (the header
  // included; 0 for the others), in request order: what the client can have received, and so
  // at most what it can have stored.
  std::vector<uint64_t> sent_bytes() const;

 private:
  void run();
  void answer(int fd);
  // Writes bytes, counted for the request of this index; false once the client is gone or
  // the server stops.
  bool send_counted(int fd, size_t request, const std::string& bytes);
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  Options options_;
  uint16_t port_ = 0;
  int listen_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex lock_;  // guards everything below
  std::map<std::string, std::string> files_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
  std::vector<std::string> request_texts_;
  std::vector<uint64_t> sent_bytes_;
  std::vector<int> silent_fds_;  // kept open until stop
};

}  // namespace test_server
