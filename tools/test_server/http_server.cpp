// The update mirrors' stand-in: see http_server.h.
#include "test_server/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <sstream>
#include <algorithm>

namespace test_server {

namespace {

// Checked before each read of up to 1024 bytes, so a request can end up somewhat longer than this.
constexpr size_t REQUEST_MAX = 8192;
// The time allowed for the whole request, not for each read.
constexpr int REQUEST_WAIT_MS = 5000;
// The longest a poll waits before stopping_ is looked at again, in the accept loop, while a
// request is read and in send_counted.
constexpr int ACCEPT_POLL_MS = 50;
// The pause between the two halves of a split header: long enough that they arrive apart.
constexpr int SPLIT_PAUSE_MS = 150;
// Chunk sizes of a chunked reply, used in turn.
constexpr size_t CHUNK_SIZES[] = {1, 700, 4096, 13, 1500};
// The pieces of an endless body, and the pause between two bytes of a dripped one.
constexpr size_t ENDLESS_PIECE = 64 * 1024;
constexpr int DRIP_PAUSE_MS = 50;

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection
// into an error return instead of a signal. Nothing is counted here: replies sent this way leave
// their sent_bytes_ entry at 0.
bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Each field in fields must bring its own "\r\n"; an empty string is fine. The blank line is added
// here, so a body can be appended directly.
std::string status_header(int code, const char* reason, const std::string& fields) {
  return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n" + fields + "Connection: close\r\n\r\n";
}

// The path of a request target, absolute ("http://host/path") or not.
std::string target_path(const std::string& target) {
  if (target.compare(0, 7, "http://") != 0) return target;
  const size_t slash = target.find('/', 7);
  return slash == std::string::npos ? "/" : target.substr(slash);
}

// A strong validator of the body: its 64-bit FNV-1a hash in hexadecimal, quoted.
std::string body_etag(const std::string& body) {
  uint64_t hash = 14695981039346656037ull;
  // The multiplication wraps modulo 2^64, as the hash requires. Equal bodies always give equal
  // tags, so no tag has to be stored.
  for (unsigned char c : body) hash = (hash ^ c) * 1099511628211ull;
  char text[24];
  snprintf(text, sizeof(text), "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

// The value of a request header field (name matched without case), "" without one.
std::string request_field(const std::string& request, const std::string& name) {
  // Starts at the end of the request line, which is therefore never taken for a field.
  size_t line = request.find("\r\n");
  while (line != std::string::npos) {
    line += 2;
    const size_t end = request.find("\r\n", line);
    // An empty line ends the header, and a line without its "\r\n" was cut off; the search gives
    // up at either.
    if (end == std::string::npos || end == line) break;
    const std::string text = request.substr(line, end - line);
    // The colon must come right after the name, so looking for "If-None" does not find
    // "If-None-Match".
    if (text.size() > name.size() && text[name.size()] == ':' && strncasecmp(text.c_str(), name.c_str(), name.size()) == 0) {
      size_t from = name.size() + 1;
      while (from < text.size() && text[from] == ' ') ++from;
      return text.substr(from);
    }
    line = end;
  }
  return "";
}

}  // namespace

HttpServer::HttpServer(Options options) : options_(std::move(options)) {}

// The thread has to be joined before its std::thread member goes, or the program would be
// terminated.
HttpServer::~HttpServer() { stop(); }

// Takes a printf format without the newline, which is added here. Does nothing without a log file,
// and flushes each line so that it can be read while the server runs.
void HttpServer::log(const char* format, ...) {
  if (!options_.log) return;
  va_list args;
  va_start(args, format);
  fprintf(options_.log, "http: ");
  vfprintf(options_.log, format, args);
  fprintf(options_.log, "\n");
  fflush(options_.log);
  va_end(args);
}

// The thread starts last, once the socket listens and port_ is known, so a caller that gets true
// can connect at once. On failure no thread runs and listen_fd_ is -1 or unchanged.
bool HttpServer::start(std::string* error) {
  // This holds for the whole process, not just for this server's sockets.
  signal(SIGPIPE, SIG_IGN);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.port);
  if (inet_pton(AF_INET, options_.address.c_str(), &address.sin_addr) != 1 ||
      (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
    if (error) *error = "only IPv4 loopback addresses are served: " + options_.address;
    return false;
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  // Lets a new server take the same port while connections of an earlier one still linger in
  // TIME_WAIT.
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    // The message is made before the close below, which could change errno.
    if (error) *error = std::string("cannot listen: ") + strerror(errno);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof(bound);
  // Asks for the port really bound: with port 0 in the options the system picks a free one.
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.sin_port);
  // Has to come before the thread starts; after an earlier stop the flag is still true and run
  // would return at once.
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

// The order matters: the flag ends the loop, the join waits until the thread no longer uses
// listen_fd_, and only then are the sockets closed. After the join no silent connection can be
// added either. A second call finds nothing left to do.
void HttpServer::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
  std::lock_guard<std::mutex> guard(lock_);
  for (int fd : silent_fds_) ::close(fd);
  silent_fds_.clear();
}

// A body given here wins over a file of the same path under the root, and replaces an earlier one.
void HttpServer::serve(const std::string& path, const std::string& body) {
  std::lock_guard<std::mutex> guard(lock_);
  files_[path] = body;
}

// The empty path sets the reply for every path that has none of its own.
void HttpServer::set_reply(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> guard(lock_);
  replies_[path] = reply;
}

std::vector<std::string> HttpServer::requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

// Entry i belongs to entry i of requests(). It stays 0 unless the reply goes through send_counted:
// the endless, huge and dripped ones.
std::vector<uint64_t> HttpServer::sent_bytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return sent_bytes_;
}

// For replies that may last long. It waits for room in short polls and sends without blocking, so
// a client that stops reading cannot keep stop() from joining the thread. False means the
// connection is gone or the server is stopping.
bool HttpServer::send_counted(int fd, size_t request, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (stopping_) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, ACCEPT_POLL_MS) <= 0) continue;
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
    std::lock_guard<std::mutex> guard(lock_);
    // Counts what the system accepted for sending, header included, which can be more than the
    // client has read.
    sent_bytes_[request] += static_cast<uint64_t>(n);
  }
  return true;
}

std::vector<std::string> HttpServer::request_texts() const {
  std::lock_guard<std::mutex> guard(lock_);
  return request_texts_;
}

// Compares the whole path, so a request for "/a?x" does not count for "/a".
size_t HttpServer::request_count(const std::string& path) const {
  std::lock_guard<std::mutex> guard(lock_);
  size_t n = 0;
  for (const std::string& p : requests_) n += p == path;
  return n;
}

// Connections are answered one at a time on this thread, so a slow reply holds up the next client,
// which waits in the listen queue.
void HttpServer::run() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, ACCEPT_POLL_MS) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) answer(fd);
  }
}

// Owns fd from here on: it is closed at the end, except for a silent reply, which hands it to
// silent_fds_.
void HttpServer::answer(int fd) {
  std::string request;
  char buffer[1024];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(REQUEST_WAIT_MS);
  // Reading ends at the blank line, at the size limit, at a stop or at the deadline. Whatever has
  // arrived by then is handled as the request, even if it is incomplete or empty.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < REQUEST_MAX && !stopping_ &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ACCEPT_POLL_MS) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  std::istringstream first_line(request.substr(0, request.find("\r\n")));
  std::string method, target, version;
  first_line >> method >> target >> version;
  const std::string path = target_path(target);

  std::string body;
  bool found = false;
  Reply reply = Reply::normal;
  size_t index = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The three lists grow together under one lock, so this index fits all of them; send_counted
    // uses it later to find its counter.
    index = requests_.size();
    requests_.push_back(path);
    request_texts_.push_back(request);
    sent_bytes_.push_back(0);
    auto own = replies_.find(path);
    auto every = replies_.find("");
    // The path's own reply comes first, then the one set for the empty path, then normal.
    reply = own != replies_.end() ? own->second : every != replies_.end() ? every->second : Reply::normal;
    auto file = files_.find(path);
    if (file != files_.end()) {
      body = file->second;
      found = true;
    }
  }
  // The disk is tried only when no body was registered and a root is set. A path with ".."
  // anywhere in it, even inside a file name, is not looked up.
  if (!found && !options_.root.empty() && path.find("..") == std::string::npos && !path.empty() && path[0] == '/') {
    std::ifstream in(options_.root + path, std::ios::binary);
    if (in) {
      std::ostringstream all;
      all << in.rdbuf();
      body = all.str();
      found = true;
    }
  }
  log("%s %s -> %s", method.c_str(), target.c_str(), found ? "found" : "not found");
  // A method other than GET or a missing body turns the chosen reply into a 404, except silent,
  // which stays silent for any request.
  if (method != "GET" || !found) reply = reply == Reply::silent ? reply : Reply::not_found;

  const std::string length_field = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  switch (reply) {
    case Reply::normal: {
      const std::string etag = body_etag(body);
      // The field has to equal the tag exactly; a list of tags or a weak one gets the full body.
      // The 304 carries no body.
      if (request_field(request, "If-None-Match") == etag)
        write_all(fd, status_header(304, "Not Modified", "ETag: " + etag + "\r\n"));
      else
        write_all(fd, status_header(200, "OK", "ETag: " + etag + "\r\n" + length_field) + body);
      break;
    }
    case Reply::not_found: {
      const std::string page = "<html><body>404 Not Found</body></html>";
      write_all(fd, status_header(404, "Not Found", "Content-Length: " + std::to_string(page.size()) + "\r\n") + page);
      break;
    }
    case Reply::wrong_body: {
      std::string changed = body.empty() ? std::string("x") : body;
      // XOR with a nonzero value always changes the last byte while the length stays right, so
      // only a check of the content can notice. An empty body becomes "x" first, to have a byte to
      // change.
      changed.back() = static_cast<char>(changed.back() ^ 0x5A);
      write_all(fd, status_header(200, "OK", "Content-Length: " + std::to_string(changed.size()) + "\r\n") + changed);
      break;
    }
    case Reply::truncated:
      // Promises more than it sends: 10 bytes are announced as 21. The added 1 makes even an empty
      // body fall short.
      write_all(fd, status_header(200, "OK", "Content-Length: " + std::to_string(2 * body.size() + 1) + "\r\n") + body);
      break;
    case Reply::split_header: {
      const std::string whole = status_header(200, "OK", length_field) + body;
      // Cuts between the last field's "\r\n" and the blank line, so the first half holds complete
      // lines but no end of the header.
      const size_t cut = whole.find("\r\n\r\n") + 2;
      write_all(fd, whole.substr(0, cut));
      std::this_thread::sleep_for(std::chrono::milliseconds(SPLIT_PAUSE_MS));
      write_all(fd, whole.substr(cut));
      break;
    }
    case Reply::chunked: {
      std::string out = status_header(200, "OK", "Transfer-Encoding: chunked\r\n");
      size_t at = 0, turn = 0;
      while (at < body.size()) {
        // A body of 5000 bytes goes out in chunks of 1, 700, 4096, 13 and 190, the last one cut to
        // what remains. The size lines are hexadecimal, so 700 is written as 2bc.
        const size_t n = std::min(CHUNK_SIZES[turn++ % (sizeof(CHUNK_SIZES) / sizeof(CHUNK_SIZES[0]))], body.size() - at);
        char size_line[32];
        snprintf(size_line, sizeof(size_line), "%zx\r\n", n);
        out += size_line + body.substr(at, n) + "\r\n";
        at += n;
      }
      // The chunk of size zero ends the body; an empty body consists of this alone.
      out += "0\r\n\r\n";
      write_all(fd, out);
      break;
    }
    case Reply::silent: {
      std::lock_guard<std::mutex> guard(lock_);
      // Returns without closing, so the client sees an open connection and no answer until stop()
      // closes it.
      silent_fds_.push_back(fd);
      return;
    }
    case Reply::endless_to_close:
    case Reply::endless_chunked:
    case Reply::huge_length: {
      const bool chunked = reply == Reply::endless_chunked;
      std::string piece(ENDLESS_PIECE, 'x');
      if (chunked) {
        char size_line[32];
        snprintf(size_line, sizeof(size_line), "%zx\r\n", piece.size());
        // The piece is framed once and sent again and again: 65536 bytes under the size line
        // "10000". No chunk of size zero ever follows, so the body never ends properly.
        piece = size_line + piece + "\r\n";
      }
      // The huge length is 2^40 bytes. With no field at all, only the closing of the connection
      // marks the end.
      const std::string fields = chunked                            ? "Transfer-Encoding: chunked\r\n"
                                 : reply == Reply::huge_length ? "Content-Length: 1099511627776\r\n"
                                                               : "";
      bool open = send_counted(fd, index, status_header(200, "OK", fields));
      // Ends when the client closes, the server stops or ENDLESS_LIMIT is reached. The limit
      // counts the x bytes only, not the chunk framing.
      for (uint64_t body = 0; open && body < ENDLESS_LIMIT; body += ENDLESS_PIECE) open = send_counted(fd, index, piece);
      break;
    }
    case Reply::drip: {
      // The true length is announced at once and the bytes then trickle: 100 bytes take about 5
      // seconds. A stop is noticed at the next byte.
      bool open = send_counted(fd, index, status_header(200, "OK", length_field));
      for (size_t at = 0; open && at < body.size(); ++at) {
        std::this_thread::sleep_for(std::chrono::milliseconds(DRIP_PAUSE_MS));
        open = send_counted(fd, index, body.substr(at, 1));
      }
      break;
    }
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace test_server
