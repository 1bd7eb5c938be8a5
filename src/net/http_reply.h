// The reader of one HTTP/1.1 reply that the updater's download threads receive: it gathers
// the header across any number of reads, takes the status code, frames the body by
// Content-Length, by chunked transfer encoding or (with neither) by the end of the
// connection, and hands the body bytes of a 200 reply to a sink. A reply whose body ends
// short, whose chunks are malformed or whose header never ends is a failure, never a
// success with a cut file; so is a body larger than the reader's cap, refused before any of
// it past the cap reaches the sink. One reader a reply; used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/update_limits.h"

// Download status values; any other positive value is the HTTP status code received.
constexpr int DOWNLOAD_OK = 0;
constexpr int DOWNLOAD_NO_HOST = 1;          // the mirror's name did not resolve
constexpr int DOWNLOAD_NO_CONNECTION = 2;    // the TCP connection failed
constexpr int DOWNLOAD_SEND_FAILED = 3;      // the request was not sent whole
constexpr int DOWNLOAD_NO_STATUS = 5;        // no HTTP status line was seen
constexpr int DOWNLOAD_BAD_REPLY = 6;        // the header or body framing broke, or the body ended short
constexpr int DOWNLOAD_TIMED_OUT = 7;        // the mirror fell silent, or the program is ending
constexpr int DOWNLOAD_TOO_LARGE = 8;        // the body is larger than the download's cap
constexpr int DOWNLOAD_TOO_SLOW = 9;         // the mirror missed the deadline or the least rate
constexpr int DOWNLOAD_DIGEST_MISMATCH = 404;  // the file arrived but its MD5 differs

// The longest header taken, and the longest chunk-size or trailer line.
constexpr size_t HTTP_HEADER_MAX = 16384;
constexpr size_t HTTP_LINE_MAX = 1024;

class http_reply_reader {
 public:
  // Takes body bytes; false when they could not be stored, which fails the reply.
  using body_sink = bool (*)(void* context, const uint8_t* bytes, size_t length);

  // body_max: the most body bytes taken; a Content-Length above it fails at the header.
  http_reply_reader(body_sink sink, void* context, uint64_t body_max = UPDATE_ENTRY_MAX)
      : sink_(sink), context_(context), body_max_(body_max) {}

  // The next bytes received. False once the reply is complete or has failed: read no more.
  bool feed(const uint8_t* bytes, size_t length);
  // The connection ended (or reading stopped): the download status.
  int finish();
  // The status code of the status line, 0 before one was read.
  int http_status() const { return status_code_; }
  // The ETag field of the header as sent (quotes kept), "" without one; read with any status.
  const std::string& etag() const { return etag_; }
  uint64_t body_max() const { return body_max_; }

 private:
  enum class state { header, body_to_close, body_by_length, chunk_size, chunk_data, chunk_data_end, trailer, done, failed };

  size_t take_header(const uint8_t* bytes, size_t length);
  bool read_header();
  size_t take_body(const uint8_t* bytes, size_t length);
  size_t take_line(const uint8_t* bytes, size_t length, bool* complete);
  bool write(const uint8_t* bytes, size_t length);

  body_sink sink_;
  void* context_;
  uint64_t body_max_;
  uint64_t body_taken_ = 0;      // body bytes handed to the sink
  bool too_large_ = false;
  state state_ = state::header;
  std::string pending_;          // header bytes, or the chunk-size or trailer line, so far
  int status_code_ = 0;
  uint64_t body_left_ = 0;       // bytes of the body, or of the current chunk, still due
  std::string etag_;
};
