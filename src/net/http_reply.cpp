// HTTP/1.1 reply framing for the updater's downloads. Works on the bytes as they arrive, so
// a header end or a chunk boundary may fall anywhere between two reads.
#include "net/http_reply.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// Turns the raw bytes of one reply into body bytes for a sink and a download status. feed loops
// over the input: the header goes to take_header, whose read_header picks the body framing, and
// the rest goes to take_body, which moves through the states until done or failed. Body bytes
// reach the sink through write, which keeps the size cap. The pending_ buffer first holds the
// header and then partial chunk lines, so each step must empty it before the next one uses it.
// finish comes last and judges the state in which reading stopped.
constexpr char HEADER_END[] = "\r\n\r\n";
constexpr size_t HEADER_END_LENGTH = 4;
// Lengths are read up to this, far from overflow; the reader's cap then judges them.
constexpr uint64_t BODY_MAX = uint64_t{1} << 40;
constexpr int HTTP_OK = 200;

// The value of a header field in the header block, or "" without one; case is ignored in
// the field name, and the first line (the status line) is never a field.
std::string header_field(const std::string& header, const char* name) {
  const size_t name_length = strlen(name);
  size_t line = header.find("\r\n");
  // The header kept by take_header ends in one CR LF, so the loop stops at that last pair instead
  // of reading an empty field.
  while (line != std::string::npos && line + 2 < header.size()) {
    line += 2;
    const size_t end = header.find("\r\n", line);
    const size_t line_end = end == std::string::npos ? header.size() : end;
    // The length test keeps the index inside this line, and the colon must follow the name
    // directly, so a longer field name with the same beginning does not match. The first matching
    // field wins.
    if (line_end - line > name_length && header[line + name_length] == ':' &&
        strncasecmp(header.c_str() + line, name, name_length) == 0) {
      size_t from = line + name_length + 1;
      while (from < line_end && (header[from] == ' ' || header[from] == '\t')) ++from;
      size_t to = line_end;
      while (to > from && (header[to - 1] == ' ' || header[to - 1] == '\t')) --to;
      return header.substr(from, to - from);
    }
    line = end;
  }
  return "";
}

// Digits only, below BODY_MAX; false otherwise.
bool parse_decimal(const std::string& text, uint64_t* value) {
  // Thirteen digits are enough for BODY_MAX (1099511627776) and cannot overflow 64 bits. Leading
  // zeros count towards the thirteen.
  if (text.empty() || text.size() > 13) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > BODY_MAX) return false;
  *value = v;
  return true;
}

// A chunk-size line: hexadecimal digits, optionally followed by ";extension".
bool parse_chunk_size(const std::string& line, uint64_t* value) {
  size_t i = 0;
  uint64_t v = 0;
  for (; i < line.size() && isxdigit(static_cast<unsigned char>(line[i])); ++i) {
    // Ten hexadecimal digits reach at most 2^40 - 1, so an eleventh is refused before v can grow
    // further. For example, "1a;x" gives 1 * 16 + 10 = 26.
    if (i >= 10) return false;
    const char c = static_cast<char>(tolower(static_cast<unsigned char>(line[i])));
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  if (i == 0 || v > BODY_MAX) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] != ';') return false;
  *value = v;
  return true;
}

}  // namespace

bool http_reply_reader::write(const uint8_t* bytes, size_t length) {
  if (length == 0) return true;
  // body_taken_ never exceeds body_max_, so the subtraction cannot wrap, while adding length to
  // the count could. A block that would cross the cap is refused whole.
  if (length > body_max_ - body_taken_) {
    too_large_ = true;
    state_ = state::failed;
    return false;
  }
  body_taken_ += length;
  if (sink_(context_, bytes, length)) return true;
  state_ = state::failed;
  return false;
}

size_t http_reply_reader::take_header(const uint8_t* bytes, size_t length) {
  // The end marker may straddle two reads: search from a little before the new bytes.
  const size_t search_from = pending_.size() >= HEADER_END_LENGTH - 1 ? pending_.size() - (HEADER_END_LENGTH - 1) : 0;
  // At least 1 here, because a header that fills the limit without its end marker has already
  // failed.
  const size_t room = HTTP_HEADER_MAX - pending_.size();
  const size_t taken = length < room ? length : room;
  pending_.append(reinterpret_cast<const char*>(bytes), taken);
  const size_t end = pending_.find(HEADER_END, search_from);
  if (end == std::string::npos) {
    if (pending_.size() >= HTTP_HEADER_MAX) state_ = state::failed;
    return taken;
  }
  // The bytes after the header's end belong to the body.
  const size_t body_bytes_in_pending = pending_.size() - (end + HEADER_END_LENGTH);
  pending_.resize(end + 2);  // keep the last line's CR LF, so every line ends alike
  if (!read_header()) return taken;
  // Only the bytes up to the header's end count as used, so feed passes the rest to take_body.
  // With 100 bytes pending, 50 new and the marker at 118, 150 - 122 = 28 belong to the body and 22
  // are returned.
  return taken - body_bytes_in_pending;
}

bool http_reply_reader::read_header() {
  // "HTTP/<version> <three digits>"
  const std::string& h = pending_;
  size_t at = 0;
  if (h.compare(0, 5, "HTTP/") == 0) {
    at = 5;
    while (at < h.size() && h[at] != ' ' && h[at] != '\r') ++at;
    while (at < h.size() && h[at] == ' ') ++at;
    if (at + 3 <= h.size() && isdigit(static_cast<unsigned char>(h[at])) &&
        isdigit(static_cast<unsigned char>(h[at + 1])) && isdigit(static_cast<unsigned char>(h[at + 2])) &&
        (at + 3 == h.size() || h[at + 3] == ' ' || h[at + 3] == '\r'))
      status_code_ = (h[at] - '0') * 100 + (h[at + 1] - '0') * 10 + (h[at + 2] - '0');
  }
  // Must come before pending_ is cleared, since h is only a reference to it.
  etag_ = header_field(h, "ETag");
  if (status_code_ == 0 || status_code_ != HTTP_OK) {
    // No body of a failed request is stored; the status says all.
    state_ = status_code_ == 0 ? state::failed : state::done;
    return false;
  }
  const std::string encoding = header_field(h, "Transfer-Encoding");
  const std::string length = header_field(h, "Content-Length");
  pending_.clear();
  // Transfer-Encoding takes precedence, and a Content-Length beside it is ignored. The whole value
  // must be "chunked", so a list of codings fails.
  if (!encoding.empty()) {
    if (strcasecmp(encoding.c_str(), "chunked") != 0) {
      state_ = state::failed;
      return false;
    }
    state_ = state::chunk_size;
  } else if (!length.empty()) {
    if (!parse_decimal(length, &body_left_)) {
      state_ = state::failed;
      return false;
    }
    if (body_left_ > body_max_) {
      too_large_ = true;
      state_ = state::failed;
      return false;
    }
    // An empty body is done at once: no further byte may come to move the state on, and finish
    // would report a bad reply.
    state_ = body_left_ == 0 ? state::done : state::body_by_length;
  } else {
    state_ = state::body_to_close;
  }
  return true;
}

size_t http_reply_reader::take_line(const uint8_t* bytes, size_t length, bool* complete) {
  const uint8_t* newline = static_cast<const uint8_t*>(memchr(bytes, '\n', length));
  const size_t taken = newline ? static_cast<size_t>(newline - bytes) + 1 : length;
  // The limit counts the pieces from earlier reads and the line end too.
  if (pending_.size() + taken > HTTP_LINE_MAX) {
    state_ = state::failed;
    *complete = false;
    return taken;
  }
  pending_.append(reinterpret_cast<const char*>(bytes), taken);
  *complete = newline != nullptr;
  // An unfinished line stays in pending_ for the next read: "1" and then "a\r\n" give "1a". A bare
  // LF also ends a line.
  if (*complete) {
    pending_.pop_back();
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
  }
  return taken;
}

size_t http_reply_reader::take_body(const uint8_t* bytes, size_t length) {
  switch (state_) {
    case state::body_to_close:
      write(bytes, length);
      return length;
    case state::body_by_length:
    case state::chunk_data: {
      const size_t n = body_left_ < length ? static_cast<size_t>(body_left_) : length;
      // Returns before the state change below, which could otherwise overwrite the failure set by
      // write.
      if (!write(bytes, n)) return n;
      body_left_ -= n;
      if (body_left_ == 0) state_ = state_ == state::body_by_length ? state::done : state::chunk_data_end;
      return n;
    }
    case state::chunk_size: {
      bool complete = false;
      const size_t n = take_line(bytes, length, &complete);
      if (!complete) return n;
      uint64_t size = 0;
      if (!parse_chunk_size(pending_, &size)) {
        state_ = state::failed;
        return n;
      }
      pending_.clear();
      body_left_ = size;
      // The chunk of size 0 ends the data, so chunk_data is entered only with bytes due.
      state_ = size == 0 ? state::trailer : state::chunk_data;
      return n;
    }
    case state::chunk_data_end: {
      bool complete = false;
      const size_t n = take_line(bytes, length, &complete);
      if (!complete) return n;
      // Only a line end may follow a chunk's data; anything else means the stated size was wrong.
      state_ = pending_.empty() ? state::chunk_size : state::failed;
      pending_.clear();
      return n;
    }
    case state::trailer: {
      bool complete = false;
      const size_t n = take_line(bytes, length, &complete);
      if (complete) {
        // Trailer fields are read and dropped; the empty line completes the reply.
        if (pending_.empty()) state_ = state::done;
        pending_.clear();
      }
      return n;
    }
    default:
      return length;
  }
}

bool http_reply_reader::feed(const uint8_t* bytes, size_t length) {
  // Each pass uses at least one byte, so the loop ends. Bytes after a complete reply are left
  // unread.
  while (length > 0 && state_ != state::done && state_ != state::failed) {
    const size_t used = state_ == state::header ? take_header(bytes, length) : take_body(bytes, length);
    bytes += used;
    length -= used;
  }
  return state_ != state::done && state_ != state::failed;
}

int http_reply_reader::finish() {
  // Checked first, because the status code is already 200 when the cap is exceeded.
  if (too_large_) return DOWNLOAD_TOO_LARGE;
  if (status_code_ == 0) return DOWNLOAD_NO_STATUS;
  if (status_code_ != HTTP_OK) return status_code_;
  switch (state_) {
    case state::done:
    case state::body_to_close:
      return DOWNLOAD_OK;
    default:
      return DOWNLOAD_BAD_REPLY;
  }
}
