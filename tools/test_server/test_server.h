// The scripted game server for loopback tests: it listens on a loopback address (a chosen or
// an ephemeral port), takes one client at a time (a new connection replaces the old one),
// speaks the game's message frames plain or over TLS, logs every frame the client sends and
// answers from a script (script.h) or from C++: per-type handlers, frames and raw bytes sent
// on request, waits for a frame with a time-out.
//
// It frames messages on its own, from the protocol (type byte, uint16 little-endian length
// counting the payload plus one, payload) and never uses the client's network code, so a
// framing fault on either side shows up in the tests. It accepts any 16-bit length from the
// client, since the client sends large frames directly.
//
// Threads: one server thread accepts, reads, cuts frames, logs them and calls the handlers;
// every other call may come from any thread. Handlers run on the server thread and may call
// anything here except stop().
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace test_server {

struct Frame {
  uint8_t type = 0;
  std::vector<uint8_t> payload;
};

// The wire bytes of one frame.
std::vector<uint8_t> encode_frame(uint8_t type, const std::vector<uint8_t>& payload);

class Server {
 public:
  struct Options {
    std::string address = "127.0.0.1";  // a loopback address: 127.0.0.1 or ::1
    uint16_t port = 0;                  // 0: an ephemeral port, see port()
    // PEM files of the server's certificate and key; needed for TLS.
    std::string certificate_file;
    std::string key_file;
    bool tls_at_accept = false;  // run the TLS handshake as soon as a client connects
    FILE* log = stderr;          // where frames and events are logged; null: nowhere
    int write_timeout_ms = 5000;  // longest wait for a client to take one write
  };
  using Handler = std::function<void(Server&, const Frame&)>;

  explicit Server(Options options);
  Server() : Server(Options{}) {}
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens and starts the server thread; false (with the reason) on failure.
  bool start(std::string* error = nullptr);
  // Closes the client and the listening socket and joins the thread.
  void stop();
  uint16_t port() const { return port_; }

  // Calls the handler for every frame of that type (after it is logged and kept).
  void on(uint8_t type, Handler handler);

  // Sends one frame, or bytes exactly as given (for split and malformed frames). False when
  // no client is connected or the write fails.
  bool send(uint8_t type, const std::vector<uint8_t>& payload = {});
  bool send_bytes(const std::vector<uint8_t>& bytes);
  // Writes bytes on the connection itself, under a TLS session if there is one: a part of a
  // TLS record, or plain text where TLS is due.
  bool send_below_tls(const std::vector<uint8_t>& bytes);
  // Sends the frame (when given) and switches the connection to TLS as the server side,
  // with nothing read in between, so the client's handshake is never taken for frames.
  bool start_tls(const std::optional<Frame>& answer = std::nullopt);
  void close_client();

  // Waits until at least count clients have connected since start.
  bool wait_for_connections(int count, int timeout_ms);
  // Waits until no client is connected.
  bool wait_for_disconnect(int timeout_ms);
  // The oldest frame not taken yet.
  std::optional<Frame> next_frame(int timeout_ms);
  // The oldest frame of that type not taken yet; frames of other types stay.
  std::optional<Frame> wait_for(uint8_t type, int timeout_ms);

  bool connected() const;
  // The host name the client asked for in its last TLS handshake; empty when it named none.
  std::string tls_server_name() const;
  int connection_count() const;
  // Every frame received since start, in order (taken or not).
  std::vector<Frame> received() const;

 private:
  void run();
  void accept_client();
  void read_client();
  void cut_frames();
  void drop_client_locked(const char* why);
  bool write_locked(const uint8_t* bytes, size_t length);
  // io_lock_ for a sender, ahead of the server thread's next read turn.
  std::unique_lock<std::mutex> sender_lock();
  bool handshake_locked();
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  Options options_;
  uint16_t port_ = 0;
  int listen_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  SSL_CTX* tls_context_ = nullptr;

  // The client: its descriptor, TLS session and unread bytes. Guarded by io_lock_, which
  // every read, write and handshake holds.
  std::mutex io_lock_;
  std::atomic<int> senders_waiting_{0};  // threads about to take io_lock_ to send
  int client_fd_ = -1;
  SSL* client_tls_ = nullptr;
  std::vector<uint8_t> unread_;

  // What the waits look at; guarded by state_lock_ and signalled through changed_.
  mutable std::mutex state_lock_;
  std::condition_variable changed_;
  bool connected_ = false;
  int connection_count_ = 0;
  std::deque<Frame> inbox_;
  std::string tls_server_name_;
  std::vector<Frame> received_;
  std::map<uint8_t, Handler> handlers_;

  std::mutex log_lock_;
};

}  // namespace test_server
