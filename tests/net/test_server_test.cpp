// The scripted test server as later tests use it: its script words and the test_server
// program driven by a script against the client's connection.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "core/queue.h"
#include "net/connection.h"
#include "support/test_support.h"
#include "test_server/script.h"

extern char** environ;

namespace {

// The test_server program running one script; its port comes from its first output line.
class ScriptedServer {
 public:
  explicit ScriptedServer(const std::string& script_text) {
    std::string folder = orvane_test::make_scratch_dir("script");
    std::string script = folder + "/script.txt";
    errors_ = folder + "/errors.txt";
    orvane_test::write_file(script, script_text);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = std::string(ORVANE_TEST_TOOLS) + "/test_server";
    char* argv[] = {program.data(), script.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* output = fdopen(out[0], "r");
    unsigned port = 0;
    if (output && fscanf(output, "listening on %u", &port) == 1) port_ = static_cast<uint16_t>(port);
    if (output) fclose(output);
  }
  ~ScriptedServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  uint16_t port() const { return port_; }
  // The program's exit code, once it ends by itself.
  int wait_exit() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string errors() const { return orvane_test::read_file(errors_); }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string errors_;
};

std::vector<std::vector<uint8_t>> take_queued(sync_queue* queue) {
  std::vector<std::vector<uint8_t>> frames;
  while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
    frames.emplace_back(message->frame, message->frame + message->length);
    free(message->frame);
    free(message);
  }
  return frames;
}

}  // namespace

TEST(TestServerScript, WordsGiveTheirBytesOrANamedError) {
  struct Case {
    const char* line;
    std::vector<uint8_t> bytes;
    const char* error;  // null when the line is good
  } cases[] = {
      {"0a ff 00", {0x0A, 0xFF, 0x00}, nullptr},
      {"\"a b\\n\\x41\\0\\\"\"  # a comment", {'a', ' ', 'b', '\n', 'A', 0, '"'}, nullptr},
      {"u8:7 u16:2000 u32:0x01020304", {7, 0xD0, 0x07, 4, 3, 2, 1}, nullptr},
      {"fill:3:aa", {0xAA, 0xAA, 0xAA}, nullptr},
      {"u8:256", {}, "not a payload word: u8:256"},
      {"zz", {}, "not a payload word: zz"},
      {"fill:3", {}, "fill needs a count and a hex byte: fill:N:HH, not fill:3"},
      {"\"\\q\"", {}, "unknown escape \\q in \"\\q\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> words;
    ASSERT_TRUE(test_server::split_script_line(c.line, &words));
    std::vector<uint8_t> bytes;
    std::string error;
    bool ok = test_server::parse_payload(words, 0, &bytes, &error);
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error)
      EXPECT_EQ(error, c.error);
    else
      EXPECT_EQ(bytes, c.bytes);
  }
  std::vector<std::string> words;
  EXPECT_FALSE(test_server::split_script_line("send 0 \"open", &words));
}

TEST(TestServerScript, ProgramServesAScriptToTheClientConnection) {
  ScriptedServer server(
      "accept\n"
      "expect 10 0a 00 1f 00   # the version first\n"
      "send 0 u8:3 \"hello\"\n"
      "raw 05 04 00 01\n"
      "wait 20\n"
      "raw 02 03\n"
      "expect 60\n"
      "disconnected\n");
  ASSERT_NE(server.port(), 0);
  orvane::Connection connection;
  connection.socket().connect("127.0.0.1", server.port());
  loop_time_ms = 100000;
  const uint8_t version[] = {0x0A, 0x00, 0x1F, 0x00};
  connection.send_message(10, version, sizeof(version));
  connection.flush();

  sync_queue* queue = nullptr;
  ASSERT_TRUE(queue_setup(&queue));
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < 20 && frames.size() < 2; ++i) {
    connection.receive_step(queue, 5000);
    for (auto& f : take_queued(queue)) frames.push_back(f);
  }
  queue_destroy(queue);
  EXPECT_EQ(frames, (std::vector<std::vector<uint8_t>>{{0, 7, 0, 3, 'h', 'e', 'l', 'l', 'o'}, {5, 4, 0, 1, 2, 3}}));

  connection.send_echo();
  connection.flush();
  connection.socket().close();
  EXPECT_EQ(server.wait_exit(), 0) << server.errors();
}

TEST(TestServerScript, AFailedStepEndsTheProgramWithItsLine) {
  ScriptedServer server(
      "timeout 3000\n"
      "accept\n"
      "expect 10 01\n");
  ASSERT_NE(server.port(), 0);
  orvane::Connection connection;
  connection.socket().connect("127.0.0.1", server.port());
  const uint8_t payload[] = {0x02};
  connection.send_message(10, payload, sizeof(payload));
  connection.flush();
  EXPECT_EQ(server.wait_exit(), 1);
  std::string errors = server.errors();
  EXPECT_NE(errors.find("test_server: client frame: type 10, 1 payload bytes: 02"), std::string::npos) << errors;
  EXPECT_NE(errors.find("script failed: line 3: frame of type 10 carries 02, expected 01"), std::string::npos)
      << errors;
}
