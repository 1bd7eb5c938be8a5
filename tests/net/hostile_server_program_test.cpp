// The real client in the game against a hostile server on loopback, on a private X server: a
// stream of chat as fast as the socket takes it leaves the picture moving (a drawn frame at
// least every second, seen through screenshots) and the client's memory bounded; after the
// server drops the connection a letter key connects again and logs in; a random run of
// well-framed frames of every kind leaves the stream in step, each probe echoed in order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/message_types.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

using clock_type = std::chrono::steady_clock;

// As long as the stream that froze the picture for minutes and grew the client by gigabytes
// when a pass dispatched until the queue was empty: a shorter one could end before the
// memory or the picture shows a slow leak or a backlog that only builds up.
constexpr int STREAM_MS = 15000;
// Long lines, so that the stream is many bytes as well as many messages.
constexpr size_t LINE_BYTES = 1500;
// The picture may stand still for less than this while the stream runs, counted in the time
// the client's main thread ran: on a test machine shared with other builds a frame of the
// software renderer can wait for a processor longer than that, but a pass that keeps taking
// messages runs the whole time it holds the picture back.
constexpr long LONGEST_STILL_MS = 1000;
// What the client may grow by during the stream: the network thread holds a megabyte of
// frames at most and the text buffer a bounded number of lines; the rest is the first frames
// of the game and the freed blocks AddressSanitizer keeps (QUARANTINE_MB here, rather than
// its default of 256, so that the figure follows the live heap).
constexpr long MOST_GROWTH_KIB = 256 * 1024;
constexpr const char* QUARANTINE_MB = "32";
// Under ThreadSanitizer the test runs for the races it may show: a frame takes too long there
// to be timed, and the shadow memory grows with every allocation.
#if defined(__SANITIZE_THREAD__)
constexpr bool TIMED = false;
#else
constexpr bool TIMED = true;
#endif

// The client's resident memory, KiB; 0 when it cannot be read.
long resident_kib(pid_t pid) {
  const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::stol(status.substr(at + 6));
}

// The time the client's main thread ran so far (user and system), ms; 0 when it cannot be read.
long main_thread_ms(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
  const size_t end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos) return 0;
  // After the name: the state (field 3), ... utime (field 14) and stime (field 15).
  std::istringstream fields(stat.substr(end_of_name + 1));
  std::string field;
  long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number)
    if (number >= 14) ticks += std::stol(field);
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

std::vector<uint8_t> text_bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The payload of the echo of a PROBE_ECHO frame: its length bytes and its payload.
std::vector<uint8_t> echo_of(const std::vector<uint8_t>& payload) {
  const size_t length = payload.size() + 1;
  std::vector<uint8_t> echo = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  echo.insert(echo.end(), payload.begin(), payload.end());
  return echo;
}

size_t count_of(const test_server::Server& server, uint8_t type) {
  size_t n = 0;
  for (const test_server::Frame& f : server.received()) n += f.type == type;
  return n;
}

class HostileServerProgram : public DemoClientProgram {
 protected:
  HostileServerProgram() : DemoClientProgram(700) {}

  // Sends a probe and waits until the client echoed it: everything sent before is handled.
  static bool caught_up(test_server::Server& server, const std::string& mark, int timeout_ms) {
    const std::vector<uint8_t> probe = text_bytes(mark);
    if (!server.send(PROBE_ECHO, probe)) return false;
    for (auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms); clock_type::now() < end;) {
      auto echo = server.wait_for(PROBE_ECHO, 1000);
      if (echo && echo->payload == echo_of(probe)) return true;
    }
    return false;
  }
};

}  // namespace

TEST_F(HostileServerProgram, FloodsDropsAndRandomFramesLeaveTheClientPlayable) {
  // A write of the stream waits as long as the client takes to make room: a write given up
  // halfway would leave the stream out of step.
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr, 120000});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  const char* asan_options = getenv("ASAN_OPTIONS");
  const std::string saved_asan_options = asan_options ? asan_options : "";
  setenv("ASAN_OPTIONS", (saved_asan_options + ":quarantine_size_mb=" + QUARANTINE_MB).c_str(), 1);
  start_client(server.port());
  setenv("ASAN_OPTIONS", saved_asan_options.c_str(), 1);
  ASSERT_TRUE(log_in(server, "Flooder")) << "no log-in";
  ASSERT_TRUE(server.wait_for(ASK_GAME_DATE, 20000)) << "the log-in was not accepted";
  ASSERT_TRUE(caught_up(server, "in the game", 20000));

  // Local chat in batches of frames, each write as large as the socket takes.
  const long memory_before = resident_kib(program);
  std::atomic<bool> streaming{true};
  std::atomic<int> lines_sent{0};
  std::thread streamer([&] {
    for (int n = 0; streaming;) {
      std::vector<uint8_t> batch;
      for (int i = 0; i < 40; ++i, ++n) {
        char head[64];
        const int length = snprintf(head, sizeof(head), "%c%cFlood line %d of the stream ", 0, 133, n);
        std::vector<uint8_t> line(head, head + length);
        // The line's number all along it: whichever of its wrapped rows the chat shows, a
        // newer line looks different, so each frame drawn after one arrived changes the screen.
        const std::string number = " " + std::to_string(n);
        while (line.size() < LINE_BYTES) line.insert(line.end(), number.begin(), number.end());
        line.resize(LINE_BYTES);
        const std::vector<uint8_t> frame = test_server::encode_frame(RAW_TEXT, line);
        batch.insert(batch.end(), frame.begin(), frame.end());
      }
      if (!server.send_bytes(batch)) return;
      lines_sent = n;
    }
  });
  // The screen while it runs, read from Xvfb's own framebuffer every 20 ms: it changes
  // whenever a frame with newer lines was drawn.
  std::string last = x.screen_bytes();
  ASSERT_FALSE(last.empty()) << "no shared framebuffer";
  auto last_change = clock_type::now();
  long ran_at_change = main_thread_ms(program);
  long longest_still = 0, longest_still_wall = 0, most_memory = memory_before;
  auto still = [&](clock_type::time_point now) {
    longest_still = std::max(longest_still, main_thread_ms(program) - ran_at_change);
    longest_still_wall = std::max<long>(
        longest_still_wall, std::chrono::duration_cast<std::chrono::milliseconds>(now - last_change).count());
  };
  for (auto end = clock_type::now() + std::chrono::milliseconds(STREAM_MS); clock_type::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string screen = x.screen_bytes();
    const auto now = clock_type::now();
    if (screen != last) {
      still(now);
      last_change = now;
      ran_at_change = main_thread_ms(program);
      last.swap(screen);
    }
    most_memory = std::max(most_memory, resident_kib(program));
  }
  still(clock_type::now());
  streaming = false;
  streamer.join();
  if (TIMED) {
    EXPECT_GT(lines_sent.load(), 2000) << "the stream was slow to begin with";
    EXPECT_LT(longest_still, LONGEST_STILL_MS)
        << "the picture stood still while the stream ran (" << longest_still_wall << " ms by the clock)";
    EXPECT_LT(most_memory - memory_before, MOST_GROWTH_KIB) << "the client grew with the stream";
  }
  ASSERT_TRUE(caught_up(server, "after the stream", 120000)) << "the client never caught up";

  // The server drops the client in the game: a letter key connects again, the log-in follows.
  server.close_client();
  for (int i = 0; i < 20 && server.connection_count() < 2; ++i) {
    key("a");
    server.wait_for_connections(2, 500);
  }
  ASSERT_EQ(server.connection_count(), 2) << "no key connected again";
  auto deadline = clock_type::now() + std::chrono::seconds(20);
  while (count_of(server, LOGIN_REQUEST) < 2 && clock_type::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(count_of(server, LOGIN_REQUEST), 2u) << "no log-in on the new connection";
  ASSERT_TRUE(caught_up(server, "in the game again", 20000));

  // Well-framed frames of random kinds and contents, a probe after every twentieth. Left out
  // are the kinds whose work is to leave: a map change and the new-character road.
  std::mt19937 random(49);
  std::vector<std::vector<uint8_t>> probes;
  std::vector<uint8_t> stream;
  for (int i = 1; i <= 2000; ++i) {
    uint8_t type;
    do type = static_cast<uint8_t>(random() & 0xFF);
    while (type == CHANGE_MAP || type == DISPLAY_CLIENT_WINDOW || type == PROBE_ECHO);
    std::vector<uint8_t> payload(random() % 48);
    for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> frame = test_server::encode_frame(type, payload);
    stream.insert(stream.end(), frame.begin(), frame.end());
    if (i % 20 == 0) {
      probes.push_back(text_bytes("probe " + std::to_string(i / 20)));
      frame = test_server::encode_frame(PROBE_ECHO, probes.back());
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
  }
  ASSERT_TRUE(server.send_bytes(stream));
  for (size_t i = 0; i < probes.size(); ++i) {
    auto echo = server.wait_for(PROBE_ECHO, 20000);
    if (!echo) {
      // What the client said last tells whether it stopped, hung or only fell behind.
      const std::string said = read_file(dir + "/err.txt");
      FAIL() << "no echo of probe " << i + 1 << "; the client's last words:\n"
             << said.substr(said.size() > 4000 ? said.size() - 4000 : 0);
    }
    ASSERT_EQ(echo->payload, echo_of(probes[i])) << "echo " << i + 1 << " out of step";
  }
  EXPECT_EQ(server.connection_count(), 2) << "the client connected again by itself";
  EXPECT_TRUE(server.connected());

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}
