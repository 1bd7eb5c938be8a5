// The one connection to the game server, orvane::Connection, and the plain functions through
// which every other module sends. A message is one type byte and its payload; on the wire it
// is framed as type, a little-endian uint16 length that counts the payload plus one, and the
// payload. Sends are appended, framed, to a send buffer that the main loop flushes once per
// pass; frames too large for the buffer go to the socket at once. A duplicate filter and rate
// limits drop repeated chat, walking, turning and sitting within short windows, and a
// heart-beat keeps an idle connection open.
//
// The lifecycle: connecting to the profile's host, the messages sent right after connecting
// (version, session start or a log-in again, keep-alive), the switch to TLS when the profile
// asks for it, with a prompt for the player when the server's certificate does not pass, the
// connection test, and every disconnect with its reason in the console.
//
// Threads: the main thread connects, sends and flushes, the SDL timer thread sends the
// heart-beat; the connection lock serialises them around the send buffer, the last-message
// record and every socket write. The network thread owns the receive buffer and its fill; it
// takes the lock only to close the connection. Whichever thread closes the connection, the
// notice (console lines, sounds, the login window's error line) is shown by the main thread:
// at once when it closed the connection itself, otherwise when the user event
// USER_EVENT_CONNECTION_NOTICE reaches it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/tcp_socket.h"

struct sync_queue;

namespace orvane {
class TextPopup;
}

// The network thread's argument: where to queue frames and when to stop.
struct network_thread_args {
  sync_queue* queue;
  int* main_loop_done;
};

// One queued server message: the complete frame (type, length, payload) and the connection
// attempt it came from. Made by new_queued_message and freed by free_queued_message, which
// keep the count of queued bytes that the network thread holds its reading back by.
struct queued_message {
  uint32_t length;
  uint8_t* frame;
  uint32_t generation;  // of the connection that read it; see Connection::generation
};

// A queued message holding a copy of the frame; null (logged) without memory.
queued_message* new_queued_message(const uint8_t* frame, uint32_t length, uint32_t generation);
void free_queued_message(queued_message* message);
// Bytes of every queued message not freed yet, across the process. Any thread.
int64_t queued_message_bytes();
// True when the message came from the connection that is open now (or was last opened):
// frames of a connection since replaced, or of the plain text before the switch to TLS, are
// let go unread.
bool queued_message_is_current(const queued_message* message);

// While set, the network thread copies every received frame to the connection log.
extern int log_connection_data;

namespace orvane {

class Connection {
 public:
  static constexpr uint32_t tls_answer_timeout_ms = 5000;  // SDL ticks
  static constexpr size_t receive_buffer_size = 8192;
  // The largest length field a received frame may carry: the frame then fills the receive
  // buffer exactly.
  static constexpr uint16_t largest_received_length = 8190;
  // A frame of more bytes than this bypasses the send buffer.
  static constexpr size_t largest_buffered_frame = 8191;
  // The length field counts payload + 1 in 16 bits.
  static constexpr size_t largest_payload = 65534;
  static constexpr int64_t heart_beat_seconds = 25;  // wall-clock seconds without a send
  // The network thread reads no more while the frames it queued and the main loop has not
  // dispatched yet hold this many bytes: the server then waits for TCP's window, and a flood
  // costs the client neither memory nor the main loop's time.
  static constexpr int64_t queued_bytes_limit = 1 << 20;
  // Bytes waiting for a server that does not take them: past the cap, or after the stall
  // time without a byte taken, the connection is closed.
  static constexpr size_t default_unsent_limit = 1 << 20;
  static constexpr uint32_t default_stall_limit_ms = 30000;  // SDL ticks

  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // ---- sending ----

  // Frames and queues one message (or writes a large one at once, when nothing waits before
  // it; what the socket does not take then waits in the send buffer). Returns the frame size
  // when queued or sent, 0 when dropped (filters, a walk in progress for turns and drops, an
  // unusable socket, a payload over largest_payload).
  long send_message(uint8_t type, const uint8_t* payload, size_t length);
  // Writes what the socket takes of the send buffer, never waiting for the server; the
  // caller holds lock(). Returns the bytes written; the rest waits in order for the next
  // flush. Bytes that waited the stall time without one taken close the connection.
  size_t flush_locked();
  size_t flush();
  // Writes to the socket; the caller holds lock(). Nothing is written while a TLS answer is
  // awaited; a send failure closes the connection. Returns what the socket took.
  size_t send_raw(const uint8_t* bytes, size_t length);
  // KEEP_ALIVE now, restarting the heart-beat period.
  void send_keep_alive();
  // An empty PROBE_ECHO.
  void send_echo();
  // Sends KEEP_ALIVE when heart_beat_seconds have passed since the last send; for the
  // half-second timer.
  void send_heart_beat_if_due();
  // WALK_TO_TILE to cell (*x, *y), or, with the path finder asked for and `always_pathfinding`
  // on, a planned walk when the target is 3 or more cells away (x and y then get the path's
  // first step and nothing is sent). Returns 1 when a walk was planned or the target cell is
  // walkable, else 0.
  int walk_to(int* x, int* y, bool use_path_finder);

  // ---- the lifecycle, main thread ----

  void set_server(const char* host, int port, bool encrypted);
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }
  bool encryption_wanted() const { return encryption_wanted_; }

  // Connects to the profile's host (blocking, with the socket's time-outs), then asks for
  // TLS when the profile wants it or runs finish_connect. Failures go to the console.
  void connect();
  // Right after connecting (or after the switch to TLS): the version, the session start or
  // the log-in again, the keep-alive, and a log-in the player asked for while disconnected.
  void finish_connect();
  void send_version();
  // Logs in with the login window's name and password once they pass their check, connecting
  // first when the connection is down (the log-in then follows the version and session start).
  void send_login();
  void send_create_character(const char* name, const char* password, uint8_t skin, uint8_t hair, uint8_t eyes,
                             uint8_t shirt, uint8_t pants, uint8_t boots, uint8_t head, uint8_t actor_type);
  // The server's answer to our TLS request; nothing unless one is awaited.
  void start_tls_handshake(bool accepted);
  // The certificate prompt's two buttons: go on encrypted in spite of the certificate, or
  // close the connection. Both hide the prompt and return true.
  bool finish_encryption();
  bool close_after_certificate_error();
  // The prompt shown while a certificate waits for the player's decision; null when none.
  TextPopup* prompt() { return prompt_.get(); }
  void destroy_prompt();

  void set_relogin_on_connect(bool relogin) { relogin_on_connect_ = relogin; }
  bool relogin_on_connect() const { return relogin_on_connect_; }

  // The connection test: a latency probe that must be answered within 10 s.
  void begin_test();
  void check_test();
  void end_test() { test_running_ = false; }
  bool test_running() const { return test_running_; }

  // Closes the connection for a reason (null: "Grue?") and shows the notice; nothing when it
  // is not usable. Main thread.
  void disconnect(const char* reason);
  void on_connection_lost() { disconnect(nullptr); }
  // The same with the lock held, from any thread: closes and leaves the notice for the main
  // thread (a user event tells it).
  void disconnect_locked(const char* reason);
  // Main thread: shows the notices of every disconnect since the last call.
  void show_disconnect_notices();
  // Closes the socket without a notice. The socket is only ever closed this way: never under
  // a read of the network thread, nor under a write.
  void close_socket();
  void close_socket_locked();
  // Holds every write back from now on until a TLS answer comes (false clears it); the
  // caller holds lock(). A send tried tls_answer_timeout_ms after the request closes the
  // connection. While the answer is awaited the network thread queues only the answer.
  void set_awaiting_tls_answer_locked(bool awaiting);
  // Empties the send buffer and the last-message record (a new connection attempt).
  void reset_send_state_locked();

  // ---- receiving, on the network thread ----

  // Until *quit is set: waits up to 100 ms for data and runs receive_step; sleeps while the
  // socket is not usable, busy with the TLS handshake, or reading is held back.
  void receive_loop(sync_queue* queue, const int* quit);
  // Waits up to poll_ms for data, reads what fits behind the bytes already buffered and cuts
  // frames. A poll or receive error closes the connection with its text, a closed peer with
  // "Grue?". Bytes left from an earlier connection are dropped first; an error or bytes of a
  // connection that was replaced meanwhile are let go. False, reading nothing, while the TLS
  // handshake runs, after the TLS answer until the switch, and while the queued frames hold
  // queued_bytes_limit bytes.
  bool receive_step(sync_queue* queue, int poll_ms);
  // Queues every complete frame of the receive buffer as a queued_message and keeps the
  // incomplete rest. A length field over largest_received_length (or of 0, which no frame
  // can have) empties the buffer and closes the connection. While a TLS answer is awaited
  // only the answer is queued: the plain text before it is dropped, and with the answer the
  // rest of the buffer, and reading waits for the switch (logged).
  void cut_frames(sync_queue* queue);
  // Appends bytes to the receive buffer as a read would (what does not fit is refused and
  // the count taken is returned).
  size_t feed_received(const uint8_t* bytes, size_t length);
  size_t received_fill() const { return receive_fill_; }

  // ---- state ----

  // Handshaking, Plain and Encrypted count as usable; Closed and CertificateRejected do not.
  bool is_usable() const;
  TCPSocket& socket() { return socket_; }
  std::mutex& lock() { return lock_; }
  size_t pending_bytes();  // bytes waiting in the send buffer
  int64_t last_send_time() const { return last_send_time_.load(); }
  // Counts connection attempts and switches to TLS: frames read before the count moved on
  // belong to a connection (or a plain text) that is gone.
  uint32_t generation() const { return generation_.load(); }
  // The cap of unsent bytes and the stall time (tests make them small).
  void set_send_limits(size_t unsent_bytes, uint32_t stall_ms);

  // The clocks: SDL ticks for the TLS answer and wall-clock seconds for the heart-beat.
  // Tests replace them; sends within one main-loop pass read `loop_time_ms`.
  void set_clocks(std::function<uint32_t()> ticks, std::function<int64_t()> wall_seconds);

 private:
  struct DisconnectNotice {
    std::string reason;
    uint32_t ticks;  // SDL ticks when the connection closed
  };

  bool passes_filters_locked(uint8_t type, const uint8_t* payload, size_t length);
  // Writes to the socket, also while a TLS answer is awaited; lock_ held.
  size_t write_locked(const uint8_t* bytes, size_t length);
  // Appends bytes to the send buffer; past the cap of unsent bytes it closes instead (false).
  bool append_unsent_locked(const uint8_t* bytes, size_t length);
  // Leaves the plain text and the connection attempt behind: a new generation.
  void begin_generation_locked();
  void send_login_request_now();
  void show_certificate_prompt(const char* title, const std::string& text);
  // Closes for the network thread: only while the connection it read from is still the one.
  void disconnect_from_network(uint32_t generation, const char* reason);

  // Per process: where to connect.
  std::string host_;
  uint16_t port_ = 2000;
  bool encryption_wanted_ = false;

  TCPSocket socket_;
  std::function<uint32_t()> ticks_;
  std::function<int64_t()> wall_seconds_;

  // Guards the send buffer, the last-message record, the filter times, the TLS answer wait
  // and the socket's use for sending and closing. Not recursive.
  std::mutex lock_;
  // Held by the network thread around one poll and read, and by a close (inside lock_), so
  // that a socket is never closed, and its descriptor never reused, under a read.
  std::mutex receive_lock_;
  std::vector<uint8_t> send_buffer_;   // complete frames waiting to be written
  std::vector<uint8_t> last_message_;  // type and payload of the last filtered message
  size_t unsent_limit_ = default_unsent_limit;
  uint32_t stall_limit_ms_ = default_stall_limit_ms;
  uint32_t last_write_progress_ = 0;  // SDL ticks: bytes began to wait, or some were taken
  // Written under lock_; the network thread reads it to queue only the answer meanwhile.
  std::atomic<bool> awaiting_tls_answer_{false};
  uint32_t tls_request_time_ = 0;  // SDL ticks
  uint32_t last_sit_time_ = 0;      // loop_time_ms of the last accepted SET_SITTING
  uint32_t last_turn_time_ = 0;     // loop_time_ms of the last accepted turn
  uint32_t last_message_time_ = 0;  // loop_time_ms when last_message_ was recorded

  std::vector<DisconnectNotice> notices_;  // disconnects the main thread has not shown yet

  // Read by the timer thread's heart-beat without the lock.
  std::atomic<int64_t> last_send_time_{0};  // wall-clock seconds
  // Counts connection attempts; the network thread compares it to tell a new connection
  // from the one it was reading.
  std::atomic<uint32_t> generation_{0};

  // Main thread only. Per run: whether reconnecting logs in again by itself.
  bool relogin_on_connect_ = false;
  // Per connection attempt: a log-in asked for while the connection was down.
  bool login_after_connect_ = false;
  bool test_running_ = false;
  uint32_t test_start_ = 0;  // SDL ticks
  std::unique_ptr<TextPopup> prompt_;

  // Network thread only.
  uint8_t receive_buffer_[receive_buffer_size];
  size_t receive_fill_ = 0;
  uint32_t receive_generation_ = 0;  // the connection whose bytes the buffer holds
  bool tls_answer_taken_ = false;    // reading waits for the switch (the next generation)
};

}  // namespace orvane

// ---- the plain functions over the one connection ----

// The connection, built on first use.
orvane::Connection& get_connection();
// Sends one message whose first byte is the type and the other length - 1 bytes the
// payload. Returns what send_message returns; 0 for a length of 0 or less.
long send_message_buffer(const uint8_t* bytes, int length);
void flush_send_buffer();
void send_heart_beat_if_due();
void send_probe_echo();
int walk_to_tile(int* x, int* y, int use_path_finder);
// 1 when the socket is Closed or CertificateRejected, 0 when it can carry messages.
int connection_is_down();
// Shutdown: closes the socket.
void cleanup_tcp();

// The lifecycle over the one connection, main thread (see the class for each).
void set_connection_server(const char* host, unsigned int port, int encrypted);
void open_server_connection();
// Closes with that reason; null reads "Grue?".
void close_server_connection(const char* reason);
void send_login_request();
void send_create_character(const char* name, const char* password, uint8_t skin, uint8_t hair, uint8_t eyes,
                           uint8_t shirt, uint8_t pants, uint8_t boots, uint8_t head, uint8_t actor_type);
void set_relogin_on_connect(int relogin);
// The server's LETS_ENCRYPT answer: non-zero when it agreed.
void handle_lets_encrypt_reply(int accepted);
void begin_connection_test();
// Every 500 ms: closes the connection when the test went unanswered for 10 s.
void poll_connection_test();
// A PONG came.
void end_connection_test();
// The handler of USER_EVENT_CONNECTION_NOTICE.
void show_connection_notices();
// Console lines, server channel, in that colour: the options hint, the quit hint and the
// retry hint, each when its flag is set.
void show_connection_hints(int colour, int options_hint, int quit_hint, int retry_hint);
// Body of "NetworkThread": runs the connection's receive loop; returns 1.
int network_thread_entry(void* args);
