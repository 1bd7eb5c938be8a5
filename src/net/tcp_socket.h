// The one stream socket under the game server connection: name resolution and connecting
// over IPv4 or IPv6, plain or TLS reads and writes, and the switch of an open connection to
// TLS with a certificate check against our certificate folders and the server's host name.
// Every failure is thrown as one of the TCPSocketError classes below; the socket never
// prints to the console.
//
// Threads: the network thread calls poll and receive; the main and timer threads call send
// (under the connection lock); the main thread calls connect, start_tls and close. The TLS
// lock serialises every TLS call, every plain read and the close. The descriptor is
// non-blocking, so no call waits on the peer while it holds the lock (only the handshake
// waits, up to its time-out). The state and the descriptor are atomics, so a reader on
// another thread sees a whole value.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace orvane {

// A peer address, IPv4 or IPv6 with its port, kept as the system's socket address in a
// 28-byte area (the size of an IPv6 socket address).
class IPAddress {
 public:
  static constexpr size_t area_size = 28;

  IPAddress() { clear(); }
  void clear();
  // Copies a socket address (at most area_size bytes).
  void set(const sockaddr* address, size_t length);
  int family() const;  // AF_INET, AF_INET6, or 0 when cleared
  // The raw address: 4 bytes into the area for IPv4, 8 bytes for IPv6; null when cleared.
  const uint8_t* address_bytes() const;
  uint16_t port() const;  // host order
  // "a.b.c.d:port" or "[v6 address]:port"; "<unknown>" stands for an unprintable address.
  std::string to_string() const;
  const uint8_t* area() const { return area_; }

 private:
  alignas(8) uint8_t area_[area_size];
};

class TCPSocketError : public std::runtime_error {
 public:
  explicit TCPSocketError(const std::string& text) : std::runtime_error(text) {}
  ~TCPSocketError() override;
};

class ResolutionFailure : public TCPSocketError {
 public:
  explicit ResolutionFailure(const std::string& host) : TCPSocketError("Failed to resolve host " + host) {}
  ~ResolutionFailure() override;
};

class ConnectionFailure : public TCPSocketError {
 public:
  explicit ConnectionFailure(const std::string& host) : TCPSocketError("Failed to connect to " + host) {}
  ~ConnectionFailure() override;
};

class InTlsHandshake : public TCPSocketError {
 public:
  InTlsHandshake() : TCPSocketError("In TLS handshake process") {}
  ~InTlsHandshake() override;
};

class NotConnected : public TCPSocketError {
 public:
  NotConnected() : TCPSocketError("Not connected") {}
  ~NotConnected() override;
};

class SendError : public TCPSocketError {
 public:
  explicit SendError(const std::string& text) : TCPSocketError(text) {}
  ~SendError() override;
};

class PollError : public TCPSocketError {
 public:
  explicit PollError(const std::string& text) : TCPSocketError(text) {}
  ~PollError() override;
};

class ReceiveError : public TCPSocketError {
 public:
  explicit ReceiveError(const std::string& text) : TCPSocketError(text) {}
  ~ReceiveError() override;
};

class LostConnection : public TCPSocketError {
 public:
  LostConnection() : TCPSocketError("Connection lost") {}
  ~LostConnection() override;
};

class EncryptError : public TCPSocketError {
 public:
  explicit EncryptError(const std::string& text) : TCPSocketError(text) {}
  ~EncryptError() override;
};

class InvalidCertificate : public EncryptError {
 public:
  explicit InvalidCertificate(const std::string& text) : EncryptError(text) {}
  ~InvalidCertificate() override;
};

class HostnameMismatch : public InvalidCertificate {
 public:
  HostnameMismatch(const std::string& expected_host, const std::string& certificate_host)
      : InvalidCertificate("The host name of the game server does not match the certificate"),
        expected_host_(expected_host),
        certificate_host_(certificate_host) {}
  ~HostnameMismatch() override;
  // The host name we asked for, and the certificate's first common name ("<unknown>" when
  // it has none).
  const std::string& expected_host() const { return expected_host_; }
  const std::string& certificate_host() const { return certificate_host_; }

 private:
  std::string expected_host_;
  std::string certificate_host_;
};

class TCPSocket {
 public:
  enum State : int { Closed = 0, Handshaking = 1, Plain = 2, CertificateRejected = 3, Encrypted = 4 };

  // A peer that accepts nothing, or accepts and never answers the TLS handshake, must not
  // hold the main thread for ever.
  static constexpr int default_connect_timeout_ms = 10000;    // per address tried
  static constexpr int default_handshake_timeout_ms = 10000;  // the whole TLS handshake

  // Name resolution, replaceable so that tests can hand out address lists that loopback
  // alone cannot produce (an IPv6 address that refuses before an IPv4 one that accepts).
  struct Resolver {
    int (*resolve)(const char* host, const char* service, const addrinfo* hints, addrinfo** result);
    void (*release)(addrinfo* list);
  };
  static void set_resolver(const Resolver& resolver);
  static void reset_resolver();

  // The folders whose certificates are trusted, in the order they are searched: the data
  // folder's and the user's own "certificates".
  static std::vector<std::string> certificate_folders();

  TCPSocket();
  ~TCPSocket();
  TCPSocket(const TCPSocket&) = delete;
  TCPSocket& operator=(const TCPSocket&) = delete;

  // Resolves host and connects to the first address (IPv4 or IPv6) that accepts; the socket
  // is then Plain, non-blocking, with TCP_NODELAY. Closes an open connection first.
  // Throws ResolutionFailure or ConnectionFailure.
  void connect(const std::string& host, uint16_t port);
  // Ends the connection (with a TLS shutdown unless the TLS layer broke); always Closed after.
  // One closer at a time (the connection lock orders them).
  void close();
  // Shuts the reading side down without a lock, so that whatever waits to read gives up at
  // once; close does this first. Same rule as close.
  void shut_down_reading();
  // Writes what the connection takes now: the count written, which may be less than length
  // (0 when there is no room). A TLS write that took nothing must be offered again with the
  // same bytes first. Throws InTlsHandshake, NotConnected or SendError.
  size_t send(const void* bytes, size_t length);
  // Waits up to ms for something to read: true when there is. Decrypted bytes that TLS holds
  // back from an earlier read count as something to read. wake_poll ends the wait early
  // (false then), for a thread that is about to close the socket.
  // Throws NotConnected or PollError.
  bool poll(int ms);
  void wake_poll();
  // Reads what is there, at most size bytes, without waiting: 0 when nothing is there yet (an
  // encrypted read also when only part of a record or a record without application data,
  // such as a session ticket, arrived).
  // Throws InTlsHandshake, NotConnected, ReceiveError or LostConnection.
  size_t receive(void* buffer, size_t size, bool peek = false);
  // Switches the plain connection to TLS and judges the server's certificate. On a
  // certificate problem the state is CertificateRejected and the exception says which.
  // Throws EncryptError, InvalidCertificate or HostnameMismatch.
  void start_tls(const std::string& expected_host);

  State state() const { return static_cast<State>(state_.load()); }
  // The connection moves CertificateRejected on to Encrypted when the player accepts the risk.
  void set_state(State state) { state_.store(state); }
  // The connected peer; read it on the thread that connects.
  const IPAddress& peer_address() const { return peer_address_; }
  // A copy of the connected peer for any thread: a close on another thread may clear it.
  IPAddress peer_address_copy() const;
  int descriptor() const { return descriptor_.load(); }

  void set_timeouts(int connect_ms, int handshake_ms) {
    connect_timeout_ms_ = connect_ms;
    handshake_timeout_ms_ = handshake_ms;
  }

 private:
  void close_locked();
  void run_handshake();
  std::string tls_error_text(int result, int saved_errno);

  std::atomic<int> descriptor_{-1};
  int wake_fd_ = -1;  // an event counter that poll watches besides the connection
  IPAddress peer_address_;
  SSL_CTX* tls_context_ = nullptr;
  SSL* tls_session_ = nullptr;
  mutable std::mutex tls_lock_;  // around every TLS read and write, the whole of start_tls and close
  std::atomic<int> state_{Closed};
  bool tls_broken_ = false;  // a fatal TLS error: close skips the TLS shutdown
  int connect_timeout_ms_ = default_connect_timeout_ms;
  int handshake_timeout_ms_ = default_handshake_timeout_ms;
};

}  // namespace orvane
