#include "net/tcp_socket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "engine/logging.h"
#include "io/ovpathwrapper.h"

namespace orvane {

TCPSocketError::~TCPSocketError() = default;
ResolutionFailure::~ResolutionFailure() = default;
ConnectionFailure::~ConnectionFailure() = default;
InTlsHandshake::~InTlsHandshake() = default;
NotConnected::~NotConnected() = default;
SendError::~SendError() = default;
PollError::~PollError() = default;
ReceiveError::~ReceiveError() = default;
LostConnection::~LostConnection() = default;
EncryptError::~EncryptError() = default;
InvalidCertificate::~InvalidCertificate() = default;
HostnameMismatch::~HostnameMismatch() = default;

// ---- IPAddress ----

void IPAddress::clear() { memset(area_, 0, sizeof(area_)); }

void IPAddress::set(const sockaddr* address, size_t length) {
  clear();
  if (address) memcpy(area_, address, length < sizeof(area_) ? length : sizeof(area_));
}

int IPAddress::family() const { return reinterpret_cast<const sockaddr*>(area_)->sa_family; }

const uint8_t* IPAddress::address_bytes() const {
  switch (family()) {
    case AF_INET:
      return area_ + offsetof(sockaddr_in, sin_addr);
    case AF_INET6:
      return area_ + offsetof(sockaddr_in6, sin6_addr);
    default:
      return nullptr;
  }
}

uint16_t IPAddress::port() const {
  // The port sits at the same place in both families' socket addresses.
  uint16_t network_order;
  memcpy(&network_order, area_ + offsetof(sockaddr_in, sin_port), sizeof(network_order));
  return ntohs(network_order);
}

std::string IPAddress::to_string() const {
  char text[INET6_ADDRSTRLEN] = "";
  int f = family();
  const char* shown = address_bytes() ? inet_ntop(f, address_bytes(), text, sizeof(text)) : nullptr;
  std::string address = shown ? text : "<unknown>";
  std::string port_text = std::to_string(port());
  if (f == AF_INET6) return "[" + address + "]:" + port_text;
  return address + ":" + port_text;
}

// ---- name resolution ----

static void release_with_freeaddrinfo(addrinfo* list) { freeaddrinfo(list); }

static const TCPSocket::Resolver system_resolver = {getaddrinfo, release_with_freeaddrinfo};
static TCPSocket::Resolver current_resolver = system_resolver;

void TCPSocket::set_resolver(const Resolver& resolver) { current_resolver = resolver; }
void TCPSocket::reset_resolver() { current_resolver = system_resolver; }

// ---- helpers ----

// The reason text of the oldest queued TLS library error, or "Unknown error".
static std::string tls_reason_text() {
  unsigned long code = ERR_peek_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  return reason ? reason : "Unknown error";
}

static bool set_blocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(fd, F_SETFL, flags) == 0;
}

static bool is_numeric_address(const std::string& host) {
  in6_addr address;
  return inet_pton(AF_INET, host.c_str(), &address) == 1 || inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

static int milliseconds_left(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the events on fd until the deadline: 1 ready, 0 timed out, -1 poll failed.
static int wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int left = milliseconds_left(deadline);
    pollfd p{fd, events, 0};
    int ready = ::poll(&p, 1, left);
    if (ready > 0) return 1;
    if (ready == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// A non-blocking connect that gives up after timeout_ms, so an address that drops our
// packets cannot hold the caller for the system's minutes-long retry.
static bool connect_within(int fd, const sockaddr* address, socklen_t length, int timeout_ms) {
  if (!set_blocking(fd, false)) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  if (::connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) return false;
  if (wait_for(fd, POLLOUT, deadline) != 1) return false;
  int error = 0;
  socklen_t size = sizeof(error);
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// ---- TCPSocket ----

TCPSocket::TCPSocket() {
  // A write to a connection the peer has closed must come back as an error, not end the
  // client: the TLS library writes with plain write(), which raises SIGPIPE.
  static const bool ignoring_sigpipe = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)ignoring_sigpipe;
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) LOG_ERROR("Failed to make the socket's wake-up counter: %s", strerror(errno));
}

TCPSocket::~TCPSocket() {
  close();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void TCPSocket::wake_poll() {
  uint64_t one = 1;
  if (wake_fd_ >= 0 && ::write(wake_fd_, &one, sizeof(one)) < 0 && errno != EAGAIN)
    LOG_ERROR("Failed to wake the socket's reader: %s", strerror(errno));
}

std::vector<std::string> TCPSocket::certificate_folders() {
  // The updates folder is filled over plain HTTP, so a certificate planted there by a mirror
  // would become a trusted authority: only the installed data and the user's own folder count.
  std::string data_folder = data_dir;
  if (data_folder.empty()) data_folder = "./";
  if (data_folder.back() != '/') data_folder += '/';
  return {data_folder + "certificates", std::string(user_base_dir()) + "certificates"};
}

void TCPSocket::connect(const std::string& host, uint16_t port) {
  if (descriptor_.load() >= 0) close();

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  std::string service = std::to_string(port);
  Resolver resolver = current_resolver;
  addrinfo* list = nullptr;
  if (resolver.resolve(host.c_str(), service.c_str(), &hints, &list) != 0) throw ResolutionFailure(host);

  int fd = -1;
  for (addrinfo* entry = list; entry; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
    if (fd < 0) continue;
    if (connect_within(fd, entry->ai_addr, entry->ai_addrlen, connect_timeout_ms_)) {
      peer_address_.set(entry->ai_addr, entry->ai_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
      break;
    }
    ::close(fd);
    fd = -1;
  }
  if (list) resolver.release(list);
  if (fd < 0) throw ConnectionFailure(host);

  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  // The descriptor stays non-blocking for good: a server that stops reading, or sends half a
  // TLS record and stalls, must never hold a thread that others wait for.
  descriptor_.store(fd);
  state_.store(Plain);
}

IPAddress TCPSocket::peer_address_copy() const {
  std::lock_guard<std::mutex> guard(tls_lock_);
  return peer_address_;
}

void TCPSocket::shut_down_reading() {
  const int fd = descriptor_.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RD);
}

void TCPSocket::close() {
  // Whatever waits on the descriptor under the TLS lock (the handshake's waits) ends now
  // rather than at its time-out; writing stays open for the TLS goodbye.
  shut_down_reading();
  std::lock_guard<std::mutex> guard(tls_lock_);
  close_locked();
}

void TCPSocket::close_locked() {
  int fd = descriptor_.load();
  if (fd >= 0) {
    if (tls_session_ && !tls_broken_) SSL_shutdown(tls_session_);
    tls_broken_ = false;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    descriptor_.store(-1);
    peer_address_.clear();
  }
  // Freed even without a descriptor, so a handshake that failed before the close leaks nothing.
  SSL_free(tls_session_);
  tls_session_ = nullptr;
  SSL_CTX_free(tls_context_);
  tls_context_ = nullptr;
  state_.store(Closed);
}

size_t TCPSocket::send(const void* bytes, size_t length) {
  switch (state()) {
    case Handshaking:
      throw InTlsHandshake();
    case Plain: {
      const auto* p = static_cast<const uint8_t*>(bytes);
      size_t total = 0;
      while (total < length) {
        ssize_t written = ::send(descriptor_.load(), p + total, length - total, MSG_NOSIGNAL);
        if (written < 0) {
          if (errno == EINTR) continue;
          if (errno == EAGAIN || errno == EWOULDBLOCK) break;  // the rest waits for room
          throw SendError(strerror(errno));
        }
        total += static_cast<size_t>(written);
      }
      return total;
    }
    case Encrypted: {
      if (length == 0) return 0;
      std::lock_guard<std::mutex> guard(tls_lock_);
      if (!tls_session_) throw NotConnected();
      ERR_clear_error();
      errno = 0;
      size_t written = 0;
      int result = SSL_write_ex(tls_session_, bytes, length, &written);
      if (result > 0) return written;
      int code = SSL_get_error(tls_session_, result);
      // No room now: the caller keeps the bytes and offers them again, from the same start.
      if (code == SSL_ERROR_WANT_WRITE || code == SSL_ERROR_WANT_READ) return 0;
      throw SendError(tls_error_text(result, errno));
    }
    default:
      throw NotConnected();
  }
}

bool TCPSocket::poll(int ms) {
  State s = state();
  if (s != Handshaking && s != Plain && s != Encrypted) throw NotConnected();
  if (s == Encrypted) {
    // Bytes the TLS layer already decrypted never show on the descriptor again.
    std::lock_guard<std::mutex> guard(tls_lock_);
    if (tls_session_ && SSL_pending(tls_session_) > 0) return true;
  }
  for (;;) {
    pollfd p[2] = {{descriptor_.load(), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int ready = ::poll(p, wake_fd_ >= 0 ? 2 : 1, ms);
    if (ready >= 0) {
      if (wake_fd_ >= 0 && (p[1].revents & POLLIN)) {
        uint64_t count;
        if (::read(wake_fd_, &count, sizeof(count)) < 0 && errno != EAGAIN)
          LOG_ERROR("Failed to read the socket's wake-up counter: %s", strerror(errno));
      }
      return p[0].revents != 0;
    }
    if (errno != EINTR) throw PollError(strerror(errno));
  }
}

size_t TCPSocket::receive(void* buffer, size_t size, bool peek) {
  switch (state()) {
    case Plain: {
      // Under the TLS lock, so that a plain read never takes bytes of a handshake that the
      // main thread starts meanwhile.
      std::lock_guard<std::mutex> guard(tls_lock_);
      const State now = state();
      if (now == Handshaking) throw InTlsHandshake();
      if (now == Encrypted) return 0;  // switched meanwhile: the next read decrypts
      if (now != Plain) throw NotConnected();
      for (;;) {
        ssize_t got = ::recv(descriptor_.load(), buffer, size, peek ? MSG_PEEK : 0);
        if (got > 0) return static_cast<size_t>(got);
        if (got == 0) throw LostConnection();
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        if (errno != EINTR) throw ReceiveError(strerror(errno));
      }
    }
    case Encrypted: {
      std::lock_guard<std::mutex> guard(tls_lock_);
      if (!tls_session_) throw NotConnected();
      ERR_clear_error();
      errno = 0;
      size_t got = 0;
      int result = peek ? SSL_peek_ex(tls_session_, buffer, size, &got) : SSL_read_ex(tls_session_, buffer, size, &got);
      if (result > 0) return got;
      int code = SSL_get_error(tls_session_, result);
      // Session tickets and other records without data for us: nothing to hand on yet.
      if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) return 0;
      throw ReceiveError(tls_error_text(result, errno));
    }
    case Handshaking:
      throw InTlsHandshake();
    default:
      throw NotConnected();
  }
}

std::string TCPSocket::tls_error_text(int result, int saved_errno) {
  int code = SSL_get_error(tls_session_, result);
  if (code == SSL_ERROR_NONE) return "Success";
  if (code == SSL_ERROR_ZERO_RETURN) return "SSL connection closed by peer";
  if (code == SSL_ERROR_SSL || code == SSL_ERROR_SYSCALL) tls_broken_ = true;
  if (ERR_peek_error() != 0) return tls_reason_text();
  if (code == SSL_ERROR_SYSCALL && saved_errno != 0) return strerror(saved_errno);
  return "Unknown error";
}

// The hashed look-up finds only files named by their subject's hash ("1a2b3c4d.0"); a player
// who drops "myserver.pem" into the folder expects it to count. Every other file is loaded
// at once, and one that holds no certificate is named in the log.
static bool is_hashed_name(const char* name) {
  size_t i = 0;
  for (; i < 8; ++i)
    if (!isxdigit(static_cast<unsigned char>(name[i]))) return false;
  if (name[i++] != '.') return false;
  if (name[i] == 'r') ++i;
  if (!isdigit(static_cast<unsigned char>(name[i]))) return false;
  while (isdigit(static_cast<unsigned char>(name[i]))) ++i;
  return name[i] == 0;
}

static void load_unhashed_certificates(X509_STORE* store, const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.' || is_hashed_name(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    ERR_clear_error();
    if (X509_STORE_load_file(store, path.c_str()) == 1)
      LOG_DEBUG("Loaded certificates from \"%s\"", path.c_str());
    else
      LOG_WARNING("Certificate file \"%s\" was not loaded: %s", path.c_str(), tls_reason_text().c_str());
  }
  closedir(dir);
}

static std::string certificate_common_name(X509* certificate) {
  X509_NAME* subject = X509_get_subject_name(certificate);
  int index = subject ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
  if (index < 0) return "<unknown>";
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
  unsigned char* text = nullptr;
  int length = data ? ASN1_STRING_to_UTF8(&text, data) : -1;
  if (length < 0 || !text) return "<unknown>";
  std::string name(reinterpret_cast<char*>(text), static_cast<size_t>(length));
  OPENSSL_free(text);
  return name;
}

void TCPSocket::start_tls(const std::string& expected_host) {
  if (state() == Encrypted) return;
  std::lock_guard<std::mutex> guard(tls_lock_);
  int fd = descriptor_.load();
  if (fd < 0) throw EncryptError("Not connected");

  if (!tls_context_) {
    tls_context_ = SSL_CTX_new(TLS_client_method());
    if (!tls_context_) throw EncryptError(tls_reason_text());
    X509_STORE* store = SSL_CTX_get_cert_store(tls_context_);
    X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
    if (!lookup) {
      LOG_ERROR("Failed to add lookup to store: %s", tls_reason_text().c_str());
    } else {
      for (const std::string& folder : certificate_folders()) {
        // The TLS library takes a missing folder without complaint; say so in the log.
        struct stat info;
        if (stat(folder.c_str(), &info) != 0) {
          LOG_WARNING("Failed to load certificates from directory \"%s\": %s", folder.c_str(), strerror(errno));
          continue;
        }
        if (!X509_LOOKUP_add_dir(lookup, folder.c_str(), X509_FILETYPE_PEM))
          LOG_WARNING("Failed to load certificates from directory \"%s\": %s", folder.c_str(),
                      tls_reason_text().c_str());
        load_unhashed_certificates(store, folder);
      }
    }
  }

  if (!tls_session_) {
    tls_session_ = SSL_new(tls_context_);
    if (!tls_session_) throw EncryptError(tls_reason_text());
    SSL_set_hostflags(tls_session_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Without this a blocking read that meets only a session ticket waits for the next data
    // record while it holds the TLS lock, and every send waits with it.
    SSL_clear_mode(tls_session_, SSL_MODE_AUTO_RETRY);
    // Writes on the non-blocking descriptor: what fits goes out, and the rest is offered
    // again later from a send buffer that may have moved meanwhile.
    SSL_set_mode(tls_session_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  }

  // An empty name would switch the host check off altogether.
  if (expected_host.empty()) throw EncryptError("Failed to set host name for verification: no host name given");
  if (SSL_set1_host(tls_session_, expected_host.c_str()) != 1)
    throw EncryptError("Failed to set host name for verification: " + tls_reason_text());
  // A server that serves several names picks its certificate by the name we ask for; an
  // address is never sent as a name.
  if (!is_numeric_address(expected_host) && SSL_set_tlsext_host_name(tls_session_, expected_host.c_str()) != 1)
    throw EncryptError("Failed to set host name for verification: " + tls_reason_text());

  state_.store(Handshaking);
  if (SSL_set_fd(tls_session_, fd) != 1) throw EncryptError(tls_reason_text());
  run_handshake();

  // The handshake finishes whatever the certificate is; it is judged here.
  X509* certificate = SSL_get1_peer_certificate(tls_session_);
  if (!certificate) {
    LOG_ERROR("The server did not present an encryption certificate");
    state_.store(CertificateRejected);
    throw InvalidCertificate("No certificate sent by server");
  }
  long verified = SSL_get_verify_result(tls_session_);
  if (verified != X509_V_OK) {
    state_.store(CertificateRejected);
    std::string name = verified == X509_V_ERR_HOSTNAME_MISMATCH ? certificate_common_name(certificate) : "";
    X509_free(certificate);
    if (verified == X509_V_ERR_HOSTNAME_MISMATCH) throw HostnameMismatch(expected_host, name);
    throw InvalidCertificate("The server certificate could not be verified");
  }
  X509_free(certificate);
  LOG_INFO("Set up an encrypted connection to server %s using %s with %s cipher\n", expected_host.c_str(),
           SSL_get_version(tls_session_), SSL_get_cipher_name(tls_session_));
  state_.store(Encrypted);
}

// SSL_connect on the non-blocking descriptor, waiting for the peer between steps until the
// handshake time-out.
void TCPSocket::run_handshake() {
  int fd = descriptor_.load();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(handshake_timeout_ms_);
  for (;;) {
    ERR_clear_error();
    errno = 0;
    int result = SSL_connect(tls_session_);
    if (result == 1) return;
    int saved_errno = errno;
    int code = SSL_get_error(tls_session_, result);
    if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) {
      int ready = wait_for(fd, code == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
      if (ready == 1) continue;
      if (ready == 0) throw EncryptError("The server did not complete the encryption handshake in time");
      throw EncryptError(strerror(errno));
    }
    throw EncryptError(tls_error_text(result, saved_errno));
  }
}

}  // namespace orvane
