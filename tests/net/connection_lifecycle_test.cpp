// The connection's lifecycle against the scripted test server: what goes out right after
// connecting, the failures of connecting, disconnects with their reasons shown by the main
// thread, logging in again on a reconnect, the switch to TLS with its certificate prompt, and
// the connection test. The network thread runs for real where a test says so; the test plays
// the main loop (popping queued frames, showing the notices the user event would show).
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actors/actors.h"
#include "chat/filters.h"
#include "chat/save_local.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "login/login.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net_test_support.h"
#include "test_server/test_server.h"
#include "ui/text_popup.h"
#include "ui/windows.h"
#include "windows/session.h"

using orvane::Connection;
using orvane::TCPSocket;
using test_server::Frame;

namespace {

// The first byte of a frame is its type. The next two are a length, low byte first, which counts
// the type but not itself: type 100 with the payload 19, 1, 2 arrives as 100, 4, 0, 19, 1, 2.
// LETS_ENCRYPT goes both ways, as the client's request and as the server's answer.
constexpr uint8_t SESSION_START = 9;
constexpr uint8_t CLIENT_VERSION = 10;
constexpr uint8_t LATENCY_PROBE = 13;
constexpr uint8_t KEEP_ALIVE = 14;
constexpr uint8_t LOGIN_REQUEST = 140;
constexpr uint8_t CREATE_CHARACTER_REQUEST = 141;
constexpr uint8_t LETS_ENCRYPT = 234;

// One console line split into its colour and its words, so that an expectation can compare both at
// once.
struct Line {
  int colour;  // colour index of the line's first byte
  std::string text;
  bool operator==(const Line& other) const { return colour == other.colour && text == other.text; }
};

// Found by GoogleTest through the argument's namespace; a failed comparison then prints the colour
// and text of each line rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const Line& line) { return out << line.colour << ": " << line.text; }

// Console lines added since the mark (an index of the text buffer).
std::vector<Line> lines_since(int mark) {
  std::vector<Line> lines;
  // The mark is the index of the last line that already existed, so reading begins one past it.
  // With no new lines the loop does not run and the result is empty.
  for (int i = mark + 1; i <= last_text_line; ++i) {
    std::string text(text_buffer[i].text, text_buffer[i].length);
    // A colour byte is 127 plus the colour index: 0x7f gives 0 and 0x86 gives 7. The cast matters
    // because these bytes are above 127 and would be negative in a signed char. An empty line has
    // no colour byte and gets -1, which matches no expected colour.
    int colour = text.empty() ? -1 : static_cast<unsigned char>(text[0]) - 127;
    lines.push_back({colour, text.empty() ? text : text.substr(1)});
  }
  return lines;
}

std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> version_payload(uint16_t port) {
  return {10, 0, 31, 0, 1, 9, 7, 0, 127, 0, 0, 1, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF)};
}

test_server::Server::Options server_options(const std::string& certificate = "", const std::string& key = "") {
  test_server::Server::Options options;
  options.log = nullptr;
  options.certificate_file = certificate;
  options.key_file = key;
  return options;
}

// Gives each test a fresh Connection and queue, with clocks the test moves by hand. The test's own
// thread stands in for the main thread. Some tests also run receive_loop on a second thread, which
// shares the connection, the queue and the quit flag with it.
class LifecycleTest : public ::testing::Test {
 protected:
  // The text buffer is set up once per suite and keeps its lines from test to test, which is why
  // the tests compare only what was added after a mark.
  static void SetUpTestSuite() {
    start_logging("log");
    init_localised_strings();
    init_text_buffer();
  }
  static void TearDownTestSuite() { cleanup_text_buffers(); }

  void SetUp() override {
    connection = std::make_unique<Connection>();
    // With both clocks read from the fixture, limits of several seconds can be tested by assigning
    // to ticks instead of sleeping.
    connection->set_clocks([this] { return ticks.load(); }, [this] { return wall.load(); });
    ASSERT_TRUE(queue_setup(&queue));
    // The stored name and password are globals. A reconnect that logs in by itself sends them as
    // "abc pass".
    strcpy(username, "abc");
    strcpy(password, "pass");
    // Disconnect lines start with the game time, so zero here makes them begin with <0:00> in
    // tests that do not change it.
    game_minute = 0;
    mark = last_text_line;
    // The program's one connection outlives each case: a log-in accepted in an earlier case
    // (the dispatcher's tests) would make it log in again at the next connect.
    set_relogin_on_connect(0);
  }
  // The order matters: the network thread uses both the connection and the queue, so it is joined
  // before either goes. Frames still queued are freed before the queue itself is destroyed.
  void TearDown() override {
    stop_network_thread();
    connection.reset();
    drain_queue();
    queue_destroy(queue);
    win_free_all();
  }

  // The port is read after the server has started. A failed assertion in here returns from this
  // helper alone; the calling test goes on.
  void start(test_server::Server& server, bool encrypted = false, const char* host = "127.0.0.1") {
    ASSERT_TRUE(server.start());
    connection->set_server(host, server.port(), encrypted);
  }

  // The network thread, as the main loop starts it.
  void start_network_thread() {
    network = std::thread([this] { connection->receive_loop(queue, &quit); });
  }
  void stop_network_thread() {
    if (!network.joinable()) return;
    // The network thread reads this plain int while it runs, hence the atomic store. The flag
    // stays 1 after the join, so a test that starts the thread a second time has to set it back to
    // 0 first, or the new loop is told to quit at once.
    __atomic_store_n(&quit, 1, __ATOMIC_RELEASE);
    network.join();
  }

  // Each popped message belongs to the caller, which must release it with free_queued_message.
  void drain_queue() {
    while (auto* message = static_cast<queued_message*>(queue_pop(queue))) free_queued_message(message);
  }

  // One pass of the main loop's part in this: the notices another thread left, then every
  // queued frame of the connection as it is now (as the main loop lets the others go); the
  // server's TLS answer goes where the dispatcher sends it.
  void pump() {
    connection->show_disconnect_notices();
    while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
      // The bytes are copied out because the message is freed before the frame is looked at. For
      // the same reason the generation is compared before the free.
      std::vector<uint8_t> frame(message->frame, message->frame + message->length);
      const bool current = message->generation == connection->generation();
      free_queued_message(message);
      // A frame taken in on an earlier connection carries that connection's generation and is
      // discarded, so it cannot be counted as coming from the new one.
      if (!current) continue;
      // Index 3 is the first payload byte after the three header bytes, and the size check guards
      // that read. An answer of 234, 2, 0, 1 starts the handshake with true; one without a payload
      // ends up in received like any other frame.
      if (frame[0] == LETS_ENCRYPT && frame.size() >= 4)
        connection->start_tls_handshake(frame[3] != 0);
      else
        received.push_back(frame);
    }
  }

  // Pumps before it tests the condition, so the condition sees the effect of the latest frames and
  // notices. The deadline runs on the real clock, not on ticks, and a timeout returns false for
  // the caller to assert on.
  bool pump_until(const std::function<bool()>& done, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      pump();
      if (done()) return true;
      std::this_thread::yield();
    }
    return false;
  }

  static std::vector<Frame> frames_on_wire(test_server::Server& server, size_t count) {
    return net_test::frames_on_wire(server, count);
  }
  static std::vector<uint8_t> types(const std::vector<Frame>& frames) {
    std::vector<uint8_t> t;
    for (const Frame& f : frames) t.push_back(f.type);
    return t;
  }

  std::unique_ptr<Connection> connection;
  // Milliseconds, as the 5 s and 10 s limits in the tests show. Atomic because the network thread
  // reads the clock while the test changes it.
  std::atomic<uint32_t> ticks{50000};
  // Kept far from the starting value of ticks, so a test can tell which of the two clocks a stamp
  // came from.
  std::atomic<int64_t> wall{1000000};
  sync_queue* queue = nullptr;
  int quit = 0;
  std::thread network;
  std::vector<std::vector<uint8_t>> received;  // frames the test's main loop took
  // Index of the last console line before the part under test; tests move it forward to leave out
  // lines already checked.
  int mark = -1;
};

}  // namespace

TEST_F(LifecycleTest, ConnectingSendsTheVersionTheSessionStartAndTheHeartBeat) {
  test_server::Server server(server_options());
  start(server);
  // Any value other than 0 will do here; it shows that connecting resets the time rather than
  // finding it at zero already.
  last_local_save_time = 1000;  // a log-in on an earlier connection
  connection->connect();
  ASSERT_TRUE(connection->is_usable());
  EXPECT_EQ(last_local_save_time, 0) << "the automatic save counts from the next log-in";

  std::vector<Frame> frames = frames_on_wire(server, 3);
  // The order is part of the check: the version goes first, then the session start, then the
  // heartbeat.
  ASSERT_EQ(types(frames), (std::vector<uint8_t>{CLIENT_VERSION, SESSION_START, KEEP_ALIVE}));
  EXPECT_EQ(frames[0].payload, version_payload(server.port()));
  EXPECT_TRUE(frames[1].payload.empty());
  EXPECT_TRUE(frames[2].payload.empty());
  EXPECT_FALSE(server.next_frame(50)) << "nothing else";
  // The send time comes from the wall clock (1000000), not from the tick count (50000).
  EXPECT_EQ(connection->last_send_time(), wall.load());
  EXPECT_EQ(lines_since(mark), (std::vector<Line>{{0, "Connecting to Server..."}}));
}

// Both failures must leave the connection unusable and print the same three hints. The hints take
// the colour of the message above them, 7 for a failed lookup and 0 for a refused connection.
TEST_F(LifecycleTest, FailedConnectsSayWhyAndHowToGoOn) {
  struct Case {
    const char* name;
    bool unresolvable;
    int colour;
    const char* message;
  } cases[] = {
      {"no address for the host", true, 7,
       "Can't resolve server address.\nPerhaps you are not connected to the Internet or your DNS server is down!"},
      {"nobody listens", false, 0, "Can't connect to server :("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Moved for each case, so the lines of the first failure are not counted again in the second.
    mark = last_text_line;
    uint16_t port = 0;
    {
      // Started just to be given a port number, and destroyed at the end of the block so that
      // nobody listens on that port.
      test_server::Server closed(server_options());
      ASSERT_TRUE(closed.start());
      port = closed.port();
    }  // the port is free again: connecting is refused
    // The numeric address would resolve without trouble, so the lookup itself is replaced by one
    // that fails. The matching free function does nothing, as this lookup allocates nothing.
    if (c.unresolvable)
      TCPSocket::set_resolver({[](const char*, const char*, const addrinfo*, addrinfo**) { return EAI_NONAME; },
                               [](addrinfo*) {}});
    connection->set_server("127.0.0.1", port, false);
    connection->connect();
    // The resolver is set on the class, not on one socket, so it is put back before the checks and
    // before the next case, which needs a real lookup.
    TCPSocket::reset_resolver();
    EXPECT_FALSE(connection->is_usable());
    EXPECT_EQ(lines_since(mark), (std::vector<Line>{{0, "Connecting to Server..."},
                                                     {c.colour, c.message},
                                                     {c.colour, "Press Ctrl-o for options window"},
                                                     {c.colour, "Press Alt-x to close the game"},
                                                     {c.colour, "Press any key to try again."}}));
  }
}

TEST_F(LifecycleTest, ALostConnectionIsReportedByTheMainThreadAndReconnectingLogsInAgain) {
  test_server::Server server(server_options());
  start(server);
  // Off for the first connect, so that it sends a session start. It is turned on further down and
  // the second connect sends a log-in in that place.
  connection->set_relogin_on_connect(false);
  connection->connect();
  // Takes the three opening frames off the server's list, so later checks see just what was sent
  // afterwards.
  ASSERT_EQ(frames_on_wire(server, 3).size(), 3u);
  start_network_thread();

  // Traffic both ways while the thread runs.
  for (uint8_t i = 0; i < 20; ++i) ASSERT_TRUE(server.send(100, {i, 1, 2}));
  ASSERT_TRUE(pump_until([&] { return received.size() == 20; }));
  // The last frame sent had i = 19. Its length of 4 is the type byte plus three payload bytes.
  EXPECT_EQ(received.back(), (std::vector<uint8_t>{100, 4, 0, 19, 1, 2}));
  connection->set_relogin_on_connect(true);  // as a log-in accepted does
  // Values left from the old session, to prove below that connecting again resets them to -1 and
  // 0.
  your_actor_id = 7;
  you_sit = 1;

  mark = last_text_line;
  server.close_client();
  // This wait deliberately does not pump. The notice stays pending, so any console line at this
  // point could have come only from the network thread.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (connection->is_usable() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_FALSE(connection->is_usable());
  EXPECT_EQ(lines_since(mark).size(), 0u) << "the network thread writes no console line";
  // Set after the connection was lost, yet the notice reads 1:15 (75 = 60 + 15): the game time is
  // taken when the line is shown. The disconnect time, in contrast, stays at the 50000 stamped
  // when the loss was noticed.
  game_minute = 75;
  ticks = 60000;  // the disconnect was stamped earlier, by the network thread
  ASSERT_TRUE(pump_until([&] { return last_text_line > mark; }));
  EXPECT_EQ(lines_since(mark), (std::vector<Line>{{7, "<1:15>: Disconnected from server! [Grue?]"},
                                                   {7, "Press Alt-x to close the game"},
                                                   {7, "Press any key to try again."}}));
  EXPECT_EQ(last_disconnect_time, 50000u);
  pump();
  EXPECT_EQ(lines_since(mark).size(), 3u) << "shown once";

  // A key on the game window while disconnected connects again; the log-in follows the
  // version by itself.
  connection->connect();
  // The count includes the first connection, so 2 means that the reconnect has arrived.
  ASSERT_TRUE(server.wait_for_connections(2, 5000));
  std::vector<Frame> frames = frames_on_wire(server, 3);
  // The log-in request takes the place of the session start, between the version and the
  // heartbeat.
  ASSERT_EQ(types(frames), (std::vector<uint8_t>{CLIENT_VERSION, LOGIN_REQUEST, KEEP_ALIVE}));
  // Name and password are joined by a blank and end in a zero byte, which is part of the payload.
  EXPECT_EQ(frames[1].payload, bytes(std::string("abc pass") + '\0'));
  EXPECT_EQ(your_actor_id, -1);
  EXPECT_EQ(you_sit, 0);

  ASSERT_TRUE(server.send(101, {}));
  // The 20 frames of the first connection are still in the list, so the new one is the 21st.
  ASSERT_TRUE(pump_until([&] { return received.size() == 21; }));
  // With an empty payload the length is 1, for the type byte alone.
  EXPECT_EQ(received.back(), (std::vector<uint8_t>{101, 1, 0}));
}

TEST_F(LifecycleTest, DisconnectReasonsAndTheConnectionTest) {
  test_server::Server server(server_options());
  start(server);

  connection->connect();
  frames_on_wire(server, 3);
  mark = last_text_line;
  // A null reason is shown as the default text in brackets. The second call finds the connection
  // closed, so its own reason must not appear.
  connection->disconnect(nullptr);
  connection->disconnect("again");
  EXPECT_EQ(lines_since(mark), (std::vector<Line>{{7, "<0:00>: Disconnected from server! [Grue?]"},
                                                   {7, "Press Alt-x to close the game"},
                                                   {7, "Press any key to try again."}}))
      << "disconnecting while closed shows nothing";
  ASSERT_TRUE(server.wait_for_disconnect(5000));

  // The test's probe carries the tick count; an answer in time ends the test.
  connection->connect();
  ASSERT_TRUE(server.wait_for_connections(2, 5000));
  ASSERT_EQ(frames_on_wire(server, 3).size(), 3u);
  mark = last_text_line;
  // Four different bytes make the byte order visible: the probe carries 4, 3, 2, 1, the low byte
  // first.
  ticks = 0x01020304;
  connection->begin_test();
  // The probe waits in the send buffer until it is flushed.
  connection->flush();
  std::vector<Frame> probe = frames_on_wire(server, 1);
  ASSERT_EQ(probe.size(), 1u);
  EXPECT_EQ(probe[0].type, LATENCY_PROBE);
  EXPECT_EQ(probe[0].payload, (std::vector<uint8_t>{4, 3, 2, 1}));
  // Exactly 10000 ms after the probe. The limit is exclusive, so this must still pass.
  ticks = 0x01020304 + 10000;
  connection->check_test();
  EXPECT_TRUE(connection->is_usable()) << "10 s are allowed";
  connection->end_test();
  // Another 10 s later, but the test has ended, so the check has nothing to time and leaves the
  // connection open.
  ticks = 0x01020304 + 20000;
  connection->check_test();
  EXPECT_TRUE(connection->is_usable());

  // Unanswered for more than 10 s, it closes the connection.
  connection->begin_test();
  // The second test began at an offset of 20000, so 30001 is 10001 ms later, one past the limit.
  ticks = 0x01020304 + 30001;
  connection->check_test();
  EXPECT_FALSE(connection->is_usable());
  EXPECT_FALSE(connection->test_running());
  std::vector<Line> lines = lines_since(mark);
  // One line for each of the two tests begun, then the disconnect line and its two hints.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], (Line{3, "Testing server connection..."}));
  EXPECT_EQ(lines[1], (Line{3, "Testing server connection..."}));
  EXPECT_EQ(lines[2], (Line{7, "<0:00>: Disconnected from server! [server connection test failed]"}));
}

// Runs the checks on the name and password through a table on one open connection. A request that
// fails them sets the error line and sends nothing; one that passes clears the way for a single
// log-in frame.
TEST_F(LifecycleTest, LogInAndNewCharacterRequests) {
  test_server::Server server(server_options());
  start(server);
  connection->connect();
  frames_on_wire(server, 3);

  struct Case {
    const char* name;
    const char* user;
    const char* pass;
    // With the filter on, a name in capitals is put into lower case both in the request and in the
    // stored name, so ABCD becomes abcd. With it off, the name goes out as typed.
    int caps_filter;
    std::string payload;     // empty: nothing is sent
    const char* user_after;  // the stored user name afterwards
    const char* error;       // the login window's error line afterwards
  } cases[] = {
      {"plain", "abc", "four", 1, std::string("abc four") + '\0', "abc", ""},
      {"shouted name, caps filter on", "ABCD", "four", 1, std::string("abcd four") + '\0', "abcd", ""},
      {"shouted name, caps filter off", "ABCD", "four", 0, std::string("ABCD four") + '\0', "ABCD", ""},
      {"name too short", "ab", "four", 1, "", "ab", "Error: Username MUST be at least 3 characters long!"},
      {"password too short", "abc", "fou", 1, "", "abc", "Error: The password MUST be at least 4 characters long!"},
      {"blank in the password", "abc", "fo ur", 1, "", "abc", "Error: Bad password!"},
      {"tilde in the password", "abc", "four~", 1, "", "abc", "Error: Bad password!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, because the expected error of an accepted log-in is an empty line.
    clear_login_error();
    set_login_name(c.user);
    set_login_password(c.pass);
    caps_filter = c.caps_filter;
    connection->send_login();
    EXPECT_STREQ(get_login_name(), c.user_after);
    EXPECT_STREQ(get_login_error(), c.error);
    // The refused cases come last in the table, so a frame sent by one of them by mistake is still
    // waiting for the check after the loop.
    if (c.payload.empty()) continue;
    std::vector<Frame> frames = frames_on_wire(server, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, LOGIN_REQUEST);
    EXPECT_EQ(frames[0].payload, bytes(c.payload));
  }
  // A global setting, put back to 1 for the tests that follow.
  caps_filter = 1;
  EXPECT_FALSE(server.next_frame(50));

  // Eight different numbers show that the payload order is not the argument order. The third
  // argument (3) is sent last, and the last two arguments go out as 8 then 7.
  connection->send_create_character("Neo", "four", 1, 2, 3, 4, 5, 6, 7, 8);
  std::vector<Frame> frames = frames_on_wire(server, 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, CREATE_CHARACTER_REQUEST);
  // skin, hair, shirt, pants, boots, actor type, head, eyes
  EXPECT_EQ(frames[0].payload, bytes(std::string("Neo four") + '\0' + "\x01\x02\x04\x05\x06\x08\x07\x03"));
}

TEST_F(LifecycleTest, ALogInWhileDisconnectedConnectsFirstAndFollowsTheSessionStart) {
  test_server::Server server(server_options());
  start(server);
  set_login_name("abc");
  set_login_password("four");
  // The connection has not been opened yet, so send_login has to open it and still send the
  // request once the opening frames are out.
  connection->send_login();
  std::vector<Frame> frames = frames_on_wire(server, 4);
  ASSERT_EQ(types(frames), (std::vector<uint8_t>{CLIENT_VERSION, SESSION_START, KEEP_ALIVE, LOGIN_REQUEST}));
  EXPECT_EQ(frames[3].payload, bytes(std::string("abc four") + '\0'));
  EXPECT_FALSE(server.next_frame(50)) << "logged in once";
}

// Runs without the network thread: the test calls receive_step itself, so it knows exactly how
// many bytes are buffered when the connection is replaced.
TEST_F(LifecycleTest, BytesOfAnEarlierConnectionNeverPrefixTheNext) {
  test_server::Server server(server_options());
  start(server);
  connection->connect();
  frames_on_wire(server, 3);
  // The length of 10 announces a frame of 12 bytes in all, of which 4 are sent. If they stayed in
  // the buffer, the next connection's first bytes would be taken for the remaining 8.
  ASSERT_TRUE(server.send_bytes({5, 10, 0, 'a'}));  // the start of a frame, and then the end
  connection->receive_step(queue, 5000);
  ASSERT_EQ(connection->received_fill(), 4u);

  connection->connect();
  ASSERT_TRUE(server.wait_for_connections(2, 5000));
  ASSERT_TRUE(server.send(6, {'b'}));
  // One step need not deliver the whole frame, so the steps are repeated, up to ten times.
  for (int i = 0; i < 10 && received.empty(); ++i) {
    connection->receive_step(queue, 5000);
    pump();
  }
  EXPECT_EQ(received, (std::vector<std::vector<uint8_t>>{{6, 2, 0, 'b'}}));
}

// These functions work on the connection that get_connection() returns, not on the fixture's own,
// so the fixture's clocks do not apply. That connection outlives the test, so whatever is changed
// on it here must be undone at the end.
TEST_F(LifecycleTest, ThePlainFunctionsDriveTheOneConnection) {
  test_server::Server server(server_options());
  ASSERT_TRUE(server.start());
  set_connection_server("127.0.0.1", server.port(), 0);
  open_server_connection();
  EXPECT_EQ(types(frames_on_wire(server, 3)), (std::vector<uint8_t>{CLIENT_VERSION, SESSION_START, KEEP_ALIVE}));
  begin_connection_test();
  flush_send_buffer();
  EXPECT_EQ(types(frames_on_wire(server, 1)), std::vector<uint8_t>{LATENCY_PROBE});
  EXPECT_TRUE(get_connection().test_running());
  end_connection_test();
  EXPECT_FALSE(get_connection().test_running());
  // The test was ended just before, so polling must not close the connection.
  poll_connection_test();
  // An answer that no request is waiting for must neither start a handshake nor bring the
  // connection down.
  handle_lets_encrypt_reply(1);  // none asked for
  EXPECT_EQ(connection_is_down(), 0);

  set_relogin_on_connect(1);
  mark = last_text_line;
  close_server_connection(nullptr);
  show_connection_notices();
  EXPECT_EQ(lines_since(mark), (std::vector<Line>{{7, "<0:00>: Disconnected from server! [Grue?]"},
                                                   {7, "Press Alt-x to close the game"},
                                                   {7, "Press any key to try again."}}));
  open_server_connection();
  ASSERT_TRUE(server.wait_for_connections(2, 5000));
  EXPECT_EQ(types(frames_on_wire(server, 3)), (std::vector<uint8_t>{CLIENT_VERSION, LOGIN_REQUEST, KEEP_ALIVE}));
  send_create_character("Neo", "four", 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(types(frames_on_wire(server, 1)), std::vector<uint8_t>{CREATE_CHARACTER_REQUEST});
  // Undone before closing, or a later test that opens this connection would see a log-in where it
  // expects a session start.
  set_relogin_on_connect(0);
  cleanup_tcp();
  EXPECT_EQ(connection_is_down(), 1);
}

namespace {

// An encrypted profile against a TLS-capable test server that answers LETS_ENCRYPT with
// `accept` and then, when it accepted, runs the server side of the handshake.
class TlsLifecycleTest : public LifecycleTest {
 protected:
  // The base set-up creates the connection and the queue; the test authority is added so that the
  // certificates it signed are accepted.
  void SetUp() override {
    LifecycleTest::SetUp();
    net_test::trust_test_authority();
  }

  void start_tls_server(const std::string& certificate, const std::string& key, bool accept = true,
                        const char* host = "localhost") {
    // Assigning here destroys the server of an earlier call, so a test that loops over
    // certificates must first close the connection to the old one.
    server = std::make_unique<test_server::Server>(server_options(certificate, key));
    // Registered before the server starts, so the first request already finds its handler. When
    // accepting, start_tls sends the answer frame itself before it begins the handshake.
    server->on(LETS_ENCRYPT, [accept](test_server::Server& s, const Frame&) {
      if (accept)
        s.start_tls(Frame{LETS_ENCRYPT, {1}});
      else
        s.send(LETS_ENCRYPT, {0});
    });
    start(*server, true, host);
  }

  // Held by the fixture rather than the test, so it is still there while TearDown stops the
  // network thread and closes the connection.
  std::unique_ptr<test_server::Server> server;
};

}  // namespace

TEST_F(TlsLifecycleTest, TheSwitchToTlsComesBeforeTheVersionSessionAndLogIn) {
  const auto& certificates = net_test::certificates();
  start_tls_server(certificates.localhost, certificates.localhost_key);
  start_network_thread();
  set_login_name("abc");
  set_login_password("four");
  connection->send_login();  // asked while disconnected: connects first

  // The pumping does the work here: the answer reaches start_tls_handshake through pump(), so a
  // plain wait would not get past the plain-text state.
  ASSERT_TRUE(pump_until([&] { return connection->socket().state() == TCPSocket::Encrypted; }));
  std::vector<Frame> frames = frames_on_wire(*server, 5);
  // The request for TLS goes out alone. The other four frames, the log-in among them, are held
  // until the handshake is done.
  ASSERT_EQ(types(frames),
            (std::vector<uint8_t>{LETS_ENCRYPT, CLIENT_VERSION, SESSION_START, KEEP_ALIVE, LOGIN_REQUEST}));
  EXPECT_TRUE(frames[0].payload.empty());
  EXPECT_EQ(frames[1].payload, version_payload(server->port()));
  std::vector<Line> lines = lines_since(mark);
  // The first line is the usual one about connecting, so the one about encryption is at index 1.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], (Line{3, "The connection is now encrypted."}));
  EXPECT_EQ(server->tls_server_name(), "localhost") << "the host name goes out for the server to pick its certificate";

  // Frames flow over TLS to the main thread.
  ASSERT_TRUE(server->send(100, {1, 2, 3}));
  ASSERT_TRUE(pump_until([&] { return !received.empty(); }));
  EXPECT_EQ(received[0], (std::vector<uint8_t>{100, 4, 0, 1, 2, 3}));

  // A second answer, with none awaited, changes nothing.
  connection->start_tls_handshake(true);
  connection->start_tls_handshake(false);
  EXPECT_EQ(connection->socket().state(), TCPSocket::Encrypted);
  EXPECT_EQ(lines_since(mark).size(), 2u);
}

// While the answer to the TLS request is awaited only the answer counts: plain text before it
// and with it is dropped (logged), not dispatched before or after the switch, and half a
// header sent in plain text cannot swallow the first encrypted frame.
TEST_F(TlsLifecycleTest, PlainTextAroundTheAnswerIsDropped) {
  const auto& certificates = net_test::certificates();
  server = std::make_unique<test_server::Server>(server_options(certificates.localhost, certificates.localhost_key));
  // Replaces the usual handler to put plain text on both sides of the answer: a whole frame before
  // it, then another frame and two bytes of a header directly behind it.
  server->on(LETS_ENCRYPT, [](test_server::Server& s, const Frame&) {
    s.send(0, {0, 'b', 'e', 'f', 'o', 'r', 'e'});
    std::vector<uint8_t> answer = test_server::encode_frame(LETS_ENCRYPT, {1});
    std::vector<uint8_t> after = test_server::encode_frame(0, {0, 'a', 'f', 't', 'e', 'r'});
    answer.insert(answer.end(), after.begin(), after.end());
    answer.insert(answer.end(), {100, 9});  // the start of a header
    // Sent in a single call, so the extra bytes travel together with the answer and lie behind it
    // when the client reads it.
    s.send_bytes(answer);
    // Called without a frame, as the answer has already been sent by hand.
    s.start_tls();
  });
  start(*server, true, "localhost");
  start_network_thread();
  connection->connect();
  ASSERT_TRUE(pump_until([&] { return connection->socket().state() == TCPSocket::Encrypted; }));
  ASSERT_TRUE(server->send(100, {1, 2, 3}));
  ASSERT_TRUE(server->send(101, {}));
  ASSERT_TRUE(pump_until([&] { return received.size() >= 2; }));
  // The whole list is compared, so a type 0 frame let through from before or after the answer
  // would show up here.
  EXPECT_EQ(received, (std::vector<std::vector<uint8_t>>{{100, 4, 0, 1, 2, 3}, {101, 1, 0}}));
  const std::string log = net_test::network_logs_text();
  EXPECT_NE(log.find("Dropped a server message of type 0 sent in plain text before the encryption answer"),
            std::string::npos)
      << log;
  // The 11 bytes are the frame after the answer (3 of header and 6 of payload) plus the 2 bytes of
  // the unfinished header.
  EXPECT_NE(log.find("Dropped 11 bytes sent in plain text with the encryption answer"), std::string::npos) << log;
}

// A send or a disconnect on the main thread never waits for the rest of a TLS record that
// the server began and then held back.
TEST_F(TlsLifecycleTest, HalfARecordHoldsNoSendNorTheClose) {
  const auto& certificates = net_test::certificates();
  start_tls_server(certificates.localhost, certificates.localhost_key);
  start_network_thread();
  connection->connect();
  ASSERT_TRUE(pump_until([&] { return connection->socket().state() == TCPSocket::Encrypted; }));
  // Takes the TLS request and the three opening frames away, so the message sent below is the next
  // one the server reports.
  ASSERT_EQ(frames_on_wire(*server, 4).size(), 4u);

  // The first 10 bytes of a record of 64, then nothing: the network thread takes them.
  ASSERT_TRUE(server->send_below_tls({0x17, 0x03, 0x03, 0x00, 0x40, 1, 2, 3, 4, 5}));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int unread = 1;
  // FIONREAD tells how many bytes the kernel still holds for the socket. Once it reports 0, the
  // network thread has taken the partial record. Starting unread at 1 makes the loop ask at least
  // once.
  while (unread > 0 && std::chrono::steady_clock::now() < deadline)
    if (ioctl(connection->socket().descriptor(), FIONREAD, &unread) != 0) break;
  ASSERT_EQ(unread, 0) << "the network thread did not read";

  // Closing the server's side ends the wait for the rest of the record, so a call that does hang
  // can still return and the test fails instead of blocking.
  auto release = [&] { server->close_client(); };
  EXPECT_TRUE(net_test::ends_within(
      2000,
      [&] {
        connection->send_message(100, nullptr, 0);
        connection->flush();
      },
      release))
      << "a send waited for the rest of the record";
  EXPECT_EQ(types(frames_on_wire(*server, 1)), std::vector<uint8_t>{100});
  EXPECT_TRUE(net_test::ends_within(2000, [&] { connection->disconnect("done"); }, release))
      << "the close waited for the rest of the record";
  EXPECT_FALSE(connection->is_usable());
}

TEST_F(TlsLifecycleTest, AServerThatRefusesOrNeverAnswersIsLeft) {
  const auto& certificates = net_test::certificates();
  start_tls_server(certificates.localhost, certificates.localhost_key, false);
  start_network_thread();
  connection->connect();
  ASSERT_TRUE(pump_until([&] { return !connection->is_usable(); }));
  std::vector<Line> lines = lines_since(mark);
  // Checked before indexing, since the hints that follow the disconnect line are of no interest
  // here.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            (Line{7, "<0:00>: Disconnected from server! [The server does not support encrypting the connection.]"}));
  // The version, the session start and the heartbeat must not go out in plain text after a
  // refusal.
  EXPECT_EQ(types(frames_on_wire(*server, 1)), std::vector<uint8_t>{LETS_ENCRYPT});
  EXPECT_FALSE(server->next_frame(50));

  // No answer at all: the first write after 5 s gives up.
  stop_network_thread();
  // From here on the server takes the request and stays silent. The network thread has been
  // stopped, so what notices the delay is the flush on this thread.
  server->on(LETS_ENCRYPT, [](test_server::Server&, const Frame&) {});
  mark = last_text_line;
  ticks = 100000;
  connection->connect();
  ASSERT_TRUE(connection->is_usable());
  // Asks for something to be sent while the answer is still awaited, so that the flush below is a
  // write.
  connection->send_keep_alive();
  // 5001 ms after the connect at 100000, just past the limit.
  ticks = 105001;
  connection->flush();
  // Called directly, as this part of the test does not pump.
  connection->show_disconnect_notices();
  lines = lines_since(mark);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], (Line{7, "<0:00>: Disconnected from server! [The server did not respond to a request to "
                               "encrypt the connection.]"}));
}

// Goes through both kinds of certificate failure and both answers of the player. In the texts,
// 0x7f and 0x85 are colour bytes, for the colours 0 and 6.
TEST_F(TlsLifecycleTest, ACertificateThatFailsAsksThePlayer) {
  const auto& certificates = net_test::certificates();
  struct Case {
    const char* name;
    std::string certificate, key;
    const char* title;
    std::string text;
    bool go_on;  // the player's choice
  } cases[] = {
      {"self-signed, continue", certificates.self_signed, certificates.self_signed_key, "Invalid certificate",
       "\x7fWarning!\n\n\x85The encryption certificate sent by the server could not be verified. This could mean "
       "that someone is intercepting your connection with the game server (for example, to steal your "
       "password).\n\nClick \"Close connection\" to break the connection and restart the game with a different "
       "server, or \"Continue\" if you understand and accept the risks and wish to continue anyway.",
       true},
      {"other host, close", certificates.other_host, certificates.other_host_key, "Hostname mismatch",
       "\x7fWarning!\n\n\x85The host name of the selected game server (localhost) does not match that of the "
       "security certificate sent by the server you connected to (other.example). This could be a configuration "
       "error in the server, or an attacker may be redirecting you to a fake game server (for example, to steal "
       "your password).\n\nClick \"Close connection\" to break the connection and restart the game with a "
       "different server, or \"Continue\" if you understand and accept the risks and wish to continue anyway.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stop_network_thread();
    // stop_network_thread left the flag at 1, and the thread started below would end straight
    // away.
    quit = 0;
    connection->close_socket();  // the last case's connection ends quietly
    // The wait below looks for a prompt that is not null, so the one from the previous case has to
    // be gone or it would be taken for the new one.
    connection->destroy_prompt();
    start_tls_server(c.certificate, c.key);
    start_network_thread();
    mark = last_text_line;
    connection->connect();
    ASSERT_TRUE(pump_until([&] { return connection->prompt() != nullptr; }));
    EXPECT_EQ(connection->socket().state(), TCPSocket::CertificateRejected);
    orvane::TextPopup* prompt = connection->prompt();
    EXPECT_EQ(prompt->title(), c.title);
    EXPECT_EQ(prompt->text(), c.text);
    // Asserted before the button texts are read by index.
    ASSERT_EQ(prompt->button_count(), 2u);
    EXPECT_EQ(prompt->button_text(0), "Close connection");
    EXPECT_EQ(prompt->button_text(1), "Continue");
    EXPECT_TRUE(prompt->shown());
    EXPECT_EQ(types(frames_on_wire(*server, 1)), std::vector<uint8_t>{LETS_ENCRYPT});
    EXPECT_FALSE(server->next_frame(50)) << "nothing goes out while the player decides";

    if (c.go_on) {
      EXPECT_TRUE(prompt->press_button(1));
      // The press is still accepted, but the opening frames must not be sent again; the check for
      // a further frame below would catch that.
      EXPECT_TRUE(prompt->press_button(1)) << "a second press decides nothing more";
      EXPECT_EQ(connection->socket().state(), TCPSocket::Encrypted);
      std::vector<Frame> frames = frames_on_wire(*server, 3);
      EXPECT_EQ(types(frames), (std::vector<uint8_t>{CLIENT_VERSION, SESSION_START, KEEP_ALIVE}));
      EXPECT_FALSE(server->next_frame(100)) << "sent exactly once";
      EXPECT_EQ(lines_since(mark).back(), (Line{3, "The connection is now encrypted."}));
    } else {
      EXPECT_TRUE(prompt->press_button(0));
      EXPECT_EQ(connection->socket().state(), TCPSocket::Closed);
      EXPECT_TRUE(server->wait_for_disconnect(5000));
      std::vector<Line> lines = lines_since(mark);
      // The connecting line, the one about the certificate, and three hints that end with the key
      // to press.
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_EQ(lines[1], (Line{0, "The server certificate could not be verified."}));
      EXPECT_EQ(lines[4], (Line{0, "Press any key to try again."}));
    }
    // Answering the prompt hides it but does not destroy it, so the pointer may still be used
    // here.
    EXPECT_FALSE(prompt->shown());
  }
}

// The answer to a TLS request of a connection that was replaced before the main loop took it
// belongs to that connection: it starts no handshake on the new one, whose server never
// agreed to one.
TEST_F(LifecycleTest, AnAnswerOfAReplacedConnectionStartsNothing) {
  test_server::Server server(server_options());
  std::atomic<int> asked{0};
  // Agrees to the first request only. The second connection's request stays unanswered, so its
  // socket has to remain in the plain state.
  server.on(LETS_ENCRYPT, [&](test_server::Server& s, const Frame&) {
    if (++asked == 1) s.send(LETS_ENCRYPT, {1});
  });
  ASSERT_TRUE(server.start());
  set_connection_server("127.0.0.1", server.port(), 1);
  // Short limits, so a handshake started by mistake would fail soon instead of holding up the
  // test.
  get_connection().socket().set_timeouts(2000, 500);
  open_server_connection();
  // Moves the first connection's answer into the queue without dispatching it, which leaves it
  // there while the connection is replaced.
  ASSERT_EQ(orvane_test::receive_frames(queue, 1), 1u) << "the answer waits in the queue";
  open_server_connection();  // a key on the game window, say, before the main loop took it
  ASSERT_TRUE(server.wait_for_connections(2, 5000));
  // Goes through the program's real dispatcher rather than pump(), so it is the dispatcher's
  // handling of old frames that is tested.
  dispatch_queued_messages(queue);
  EXPECT_EQ(get_connection().socket().state(), TCPSocket::Plain) << "a handshake the server never asked for";
  ASSERT_TRUE(server.wait_for(LETS_ENCRYPT, 5000));
  ASSERT_TRUE(server.wait_for(LETS_ENCRYPT, 5000)) << "each connection asked once";
  // The second connection still awaits its answer, so its version and session start must be held
  // back.
  EXPECT_FALSE(server.next_frame(100)) << "and nothing else went out";
  cleanup_tcp();
  // This connection is shared with other tests, so the timeouts and the unencrypted profile are
  // restored.
  get_connection().socket().set_timeouts(TCPSocket::default_connect_timeout_ms,
                                         TCPSocket::default_handshake_timeout_ms);
  set_connection_server("127.0.0.1", server.port(), 0);
}

TEST_F(LifecycleTest, TheNetworkThreadsNoticeReachesTheMainThreadAsAnEvent) {
  // The notice arrives through SDL's event queue, which needs the event subsystem but no window.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  test_server::Server server(server_options());
  ASSERT_TRUE(server.start());
  set_connection_server("127.0.0.1", server.port(), 0);
  open_server_connection();
  frames_on_wire(server, 3);
  // The thread gets a pointer to this local, so it has to stay alive until the thread is joined.
  network_thread_args args{queue, &quit};
  network = std::thread([&] { network_thread_entry(&args); });

  mark = last_text_line;
  server.close_client();
  SDL_Event event{};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool noticed = false;
  while (!noticed && std::chrono::steady_clock::now() < deadline) {
    // Other events may come first. They are dispatched as well, and the loop goes on until the
    // notice has been seen.
    if (!SDL_PollEvent(&event)) {
      std::this_thread::yield();
      continue;
    }
    noticed = event.type == SDL_USEREVENT && event.user.code == USER_EVENT_CONNECTION_NOTICE;
    // Checked before the dispatch, because it is the dispatch of the notice that writes the lines.
    EXPECT_EQ(lines_since(mark).size(), 0u) << "nothing shown before the main thread takes the event";
    dispatch_sdl_event(&event);
  }
  ASSERT_TRUE(noticed);
  EXPECT_EQ(lines_since(mark), (std::vector<Line>{{7, "<0:00>: Disconnected from server! [Grue?]"},
                                                   {7, "Press Alt-x to close the game"},
                                                   {7, "Press any key to try again."}}));
  // Joined before the event subsystem is shut down, as this thread posts its notices there.
  stop_network_thread();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
