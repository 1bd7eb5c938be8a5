// The scripted test server as later tests use it: its script words, the test_server program
// driven by a script against the client's connection, and the demo world's frames.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/main_loop.h"
#include "core/queue.h"
#include "net/connection.h"
#include "net_test_support.h"
#include "support/test_support.h"
#include "test_server/demo_commands.h"
#include "test_server/demo_archery.h"
#include "test_server/demo_arrows.h"
#include "test_server/demo_buddies.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_knowledge.h"
#include "test_server/demo_glows.h"
#include "test_server/demo_magic.h"
#include "test_server/demo_fight.h"
#include "test_server/demo_spells.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_particles.h"
#include "test_server/demo_popups.h"
#include "test_server/demo_sounds.h"
#include "test_server/demo_spell_rings.h"
#include "test_server/demo_stats.h"
#include "test_server/demo_time.h"
#include "test_server/demo_weather.h"
#include "test_server/demo_world.h"
#include "test_server/demo_bursts.h"
#include "test_server/demo_bags.h"
#include "test_server/demo_summons.h"
#include "test_server/demo_achievements.h"
#include "test_server/demo_counters.h"
#include "test_server/demo_invasion.h"
#include "test_server/demo_ground.h"
#include "test_server/demo_played_world.h"
#include "test_server/demo_world_protocol.h"
#include "test_server/script.h"
#include "test_server/test_server.h"
#include "test_server/demo_weapons.h"
#include "test_server/demo_world_protocol.h"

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
    std::string program = orvane_test::tools_dir() + "/test_server";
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
    free_queued_message(message);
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

namespace {

// A client connection to an in-process server that keeps what it receives until a test takes
// it, type by type.
struct demo_client {
  orvane::Connection connection;
  sync_queue* queue = nullptr;
  std::vector<std::vector<uint8_t>> inbox;  // whole frames, oldest first

  demo_client() { queue_setup(&queue); }
  ~demo_client() {
    connection.socket().close();
    take_queued(queue);
    queue_destroy(queue);
  }
  void send(uint8_t type, const uint8_t* payload, int length) {
    connection.send_message(type, payload, length);
    connection.flush();
  }
  // Connects to the server and logs in to its demo world with the "name password" text, as
  // a client on the main loop's clock does; true once the world has the log-in.
  bool log_in(test_server::Server& server, test_server::DemoWorld& world, const std::string& name_and_password) {
    connection.socket().connect("127.0.0.1", server.port());
    if (!server.wait_for_connections(1, 5000)) return false;
    loop_time_ms = 100000;
    send(140, reinterpret_cast<const uint8_t*>(name_and_password.c_str()), static_cast<int>(name_and_password.size() + 1));
    for (int i = 0; i < 100 && !world.logged_in(); ++i) take(1, 1, 1);
    return world.logged_in();
  }
  // A line of chat, as typed.
  void say(const std::string& line) {
    send(0, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()));
  }
  // The payloads of up to wanted frames of the type, waiting up to rounds x 50 ms for them.
  std::vector<std::vector<uint8_t>> take(uint8_t type, size_t wanted, int rounds = 100) {
    std::vector<std::vector<uint8_t>> payloads;
    for (int i = 0;; ++i) {
      for (auto it = inbox.begin(); it != inbox.end() && payloads.size() < wanted;) {
        if ((*it)[0] == type) {
          payloads.emplace_back(it->begin() + 3, it->end());
          it = inbox.erase(it);
        } else {
          ++it;
        }
      }
      if (payloads.size() >= wanted || i == rounds) return payloads;
      connection.receive_step(queue, 50);
      for (auto& f : take_queued(queue)) inbox.push_back(std::move(f));
    }
  }
};

}  // namespace

// The demo world's side of a walk: the people it adds, the guard's greeting over his head,
// one move command per cell towards the walk's goal, and chat whose speaker a client can tell.
TEST(DemoWorld, WalksYouWithMoveCommandsAndLetsTheGuardSpeak) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.step_ms = 10;
  options.mira_helmet_ms = 0;
  test_server::DemoWorld world(server, options);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;

  const uint8_t login[] = "Walker secret";
  client.send(140, login, sizeof(login));
  // The guard and the wolf as plain actors: id, ..., type (byte 10), ..., kind (byte 16),
  // name.
  const auto added = client.take(1, 2);
  ASSERT_EQ(added.size(), 2u);
  const struct {
    int id, type, kind;
    const char* name;
  } people[] = {{2, 70, 2, "Guard"}, {3, 60, 0, "Wolf"}};
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_GE(added[i].size(), 18u);
    EXPECT_EQ(added[i][0] | added[i][1] << 8, people[i].id);
    EXPECT_EQ(added[i][10], people[i].type);
    EXPECT_EQ(static_cast<int8_t>(added[i][16]), people[i].kind);
    EXPECT_STREQ(reinterpret_cast<const char*>(&added[i][17]), people[i].name);
  }
  // You and Mira as equipped players: id, ..., type (byte 10), shield (18), weapon (19), cape
  // (20), helmet (21), kind (27), the name with its guild tag behind a colour code (28), then
  // scale, mount, eyes and neck.
  const auto players = client.take(51, 2);
  ASSERT_EQ(players.size(), 2u);
  const struct {
    int id, type, shield, weapon, cape, helmet, neck;
    std::string name;
  } equipped[] = {{1, 1, 2, 15, 30, 20, 1, "Walker \x8fORV"}, {4, 0, 11, 0, 3, 1, 2, "Mira \x87MIST"}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& p = players[i];
    ASSERT_EQ(p.size(), 28u + equipped[i].name.size() + 1 + 5);
    EXPECT_EQ(p[0] | p[1] << 8, equipped[i].id);
    EXPECT_EQ(p[10], equipped[i].type);
    EXPECT_EQ(p[18], equipped[i].shield);
    EXPECT_EQ(p[19], equipped[i].weapon);
    EXPECT_EQ(p[20], equipped[i].cape);
    EXPECT_EQ(p[21], equipped[i].helmet);
    EXPECT_EQ(p[27], 1) << "a player";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[28])), equipped[i].name);
    EXPECT_EQ(p[p.size() - 5] | p[p.size() - 4] << 8, 16384) << "scale 1";
    EXPECT_EQ(p[p.size() - 3], 255) << "no mount";
    EXPECT_EQ(p.back(), equipped[i].neck);
  }
  const auto said = client.take(58, 1);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(std::string(said[0].begin(), said[0].end()), std::string("\x02\x00Welcome, traveller!", 21));

  // From (192, 192) to (195, 190): two steps in direction 3 (+x, -y), then one in 2 (+x).
  const uint8_t walk[] = {195, 0, 190, 0};
  client.send(1, walk, sizeof(walk));
  const auto moves = client.take(2, 3);
  EXPECT_EQ(moves, (std::vector<std::vector<uint8_t>>{{1, 0, 23}, {1, 0, 23}, {1, 0, 22}}));
  int x = 0, y = 0;
  world.your_cell(&x, &y);
  EXPECT_EQ(x, 195);
  EXPECT_EQ(y, 190);

  // Chat comes back with the speaker's name and the words each behind a colour code.
  client.take(0, 2);  // the greeting and the notice that this server answers "#help"
  const uint8_t chat[] = {'h', 'i'};
  client.send(0, chat, sizeof(chat));
  const auto lines = client.take(0, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::string(lines[0].begin(), lines[0].end()), std::string("\x00\x85Walker: \x85hi", 13));
  EXPECT_TRUE(client.take(2, 1, 6).empty()) << "no step past the goal";

  // A client that dropped its actors gets them again where they now stand: you at (195, 190)
  // facing east (+x, 90 degrees) after your last step.
  client.send(8, nullptr, 0);
  const auto again = client.take(1, 2);
  ASSERT_EQ(again, added);
  const auto players_again = client.take(51, 2);
  ASSERT_EQ(players_again.size(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(players_again[0].begin(), players_again[0].begin() + 10),
            (std::vector<uint8_t>{1, 0, 195, 0, 190, 0, 0, 0, 90, 0}));
  EXPECT_EQ(players_again[1], players[1]);
}

// Equipped players: Mira takes her helmet off and puts it on again on her own; "#demo wear"
// dresses you, and the actors sent again wear what was put on.
TEST(DemoWorld, MiraChangesHerHelmetAndTheWearWordDressesYou) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.mira_helmet_ms = 20;
  test_server::DemoWorld world(server, options);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  const uint8_t login[] = "Dresser secret";
  client.send(140, login, sizeof(login));
  ASSERT_EQ(client.take(51, 2).size(), 2u);
  ASSERT_EQ(client.take(0, 2).size(), 2u) << "the greeting and the help notice";

  // Off, on, off: part 3 (the helmet) of actor 4, put on as helmet 1 (bronze).
  const auto off = client.take(53, 2);
  const auto on = client.take(52, 1);
  ASSERT_EQ(off.size(), 2u);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(off[0], (std::vector<uint8_t>{4, 0, 3}));
  EXPECT_EQ(on[0], (std::vector<uint8_t>{4, 0, 3, 1}));

  struct wear_case {
    const char* line;
    int type;                       // the frame sent: 52, 53, or 0 for a notice
    std::vector<uint8_t> payload;   // 52 and 53: the payload; a notice: its text's start
  } cases[] = {
      {"#demo wear helmet 2", 52, {1, 0, 3, 2}},
      {"#demo wear SHIELD off", 53, {1, 0, 1}},
      {"#demo wear weapon 47 ", 52, {1, 0, 0, 47}},
      {"#demo wear legs off", 0, {}},
      {"#demo wear cape 300", 0, {}},
      {"#demo wear cape", 0, {}},
      {"#demo wear hat 1", 0, {}},
  };
  for (const wear_case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.line;
    client.send(0, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()));
    if (c.type) {
      // Mira's own changes come between: only the frames of your id count.
      std::vector<uint8_t> got;
      for (int i = 0; i < 20 && got.empty(); ++i)
        for (const auto& f : client.take(static_cast<uint8_t>(c.type), 1))
          if (f[0] == 1) got = f;
      EXPECT_EQ(got, c.payload);
    } else {
      const auto notice = client.take(0, 1);
      ASSERT_EQ(notice.size(), 1u);
      EXPECT_EQ(notice[0][0], 3) << "a server line";
    }
  }
  const test_server::PlayerLook you = world.your_look();
  EXPECT_EQ(you.helmet, 2);
  EXPECT_EQ(you.shield, test_server::demo_parts::SHIELD_NONE);
  EXPECT_EQ(you.weapon, test_server::demo_parts::WEAPON_GLOVE);
  EXPECT_EQ(you.legs, test_server::demo_parts::LEGS_BROWN);

  // Sent again, you wear what you put on.
  client.send(8, nullptr, 0);
  std::vector<uint8_t> yours;
  for (int i = 0; i < 20 && yours.empty(); ++i)
    for (const auto& f : client.take(51, 1))
      if (f[0] == 1) yours = f;
  ASSERT_GE(yours.size(), 28u);
  EXPECT_EQ(yours[21], 2) << "helmet";
  EXPECT_EQ(yours[18], 11) << "no shield";
  EXPECT_EQ(yours[19], 47) << "the glove";

  // Another player added by a feature arrives at once and with every resend.
  test_server::EquippedPlayer guest;
  guest.id = 9;
  guest.x = 180;
  guest.y = 185;
  guest.name = "Guest";
  world.add_player(guest);
  std::vector<uint8_t> added;
  for (int i = 0; i < 20 && added.empty(); ++i)
    for (const auto& f : client.take(51, 1))
      if (f[0] == 9) added = f;
  EXPECT_EQ(added, test_server::enhanced_actor_payload(guest));
}

// A client that sends without a pause must not starve the server's own sends: each read turn
// lets go of the connection after a bounded amount, and a waiting sender goes first.
TEST(TestServer, AClientThatFloodsLeavesRoomForTheServersSends) {
  // The first frame holds the server thread a while, so that megabytes wait when it reads on.
  // The flag outlives the server, whose thread may still read the flood's rest as it stops.
  std::atomic<bool> held{false};
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  server.on(100, [&](test_server::Server&, const test_server::Frame&) {
    if (!held.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  ASSERT_TRUE(server.start());
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(server.port());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_TRUE(server.wait_for_connections(1, 5000));

  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    std::vector<uint8_t> frames;
    for (int i = 0; i < 20000; ++i) {
      const std::vector<uint8_t> frame = test_server::encode_frame(100, {});
      frames.insert(frames.end(), frame.begin(), frame.end());
    }
    while (flooding && send(fd, frames.data(), frames.size(), MSG_NOSIGNAL) > 0) {
    }
  });
  while (!held) std::this_thread::yield();
  const bool answered = net_test::ends_within(
      5000,
      [&] {
        for (uint8_t i = 0; i < 20; ++i) server.send(5, {i});
      },
      [&] { flooding = false; });
  EXPECT_TRUE(answered) << "the server's sends waited for the flood to end";
  flooding = false;
  shutdown(fd, SHUT_WR);
  flood.join();

  std::vector<uint8_t> got;
  uint8_t buffer[256];
  pollfd p{fd, POLLIN, 0};
  while (got.size() < 80 && poll(&p, 1, 5000) > 0) {
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    got.insert(got.end(), buffer, buffer + n);
  }
  ASSERT_EQ(got.size(), 80u);
  EXPECT_EQ(std::vector<uint8_t>(got.end() - 4, got.end()), (std::vector<uint8_t>{5, 2, 0, 19}));
  close(fd);
}

namespace {

std::string text_of(const std::vector<uint8_t>& payload) { return std::string(payload.begin(), payload.end()); }

}  // namespace

// The calendar of the demo world: 360 minutes a day, 30 days a month, 12 months a year.
TEST(DemoWorld, TheCalendarTurnsMinutesDaysMonthsAndYears) {
  const test_server::GameCalendar start{120, 0, 12, 4, 19};
  struct calendar_case {
    int64_t seconds;
    test_server::GameCalendar expected;
  } cases[] = {
      {0, {120, 0, 12, 4, 19}},
      {65, {121, 5, 12, 4, 19}},
      {240 * 60, {0, 0, 13, 4, 19}},                        // midnight: the next day
      {(240 + 17 * 360) * 60 + 59, {0, 59, 30, 4, 19}},      // the month's last day
      {(240 + 18 * 360) * 60, {0, 0, 1, 5, 19}},             // the next month
      {(240 + (18 + 8 * 30) * 360) * 60, {0, 0, 1, 1, 20}},  // the next year
      {-5, {120, 0, 12, 4, 19}},                             // a clock that went back stands still
  };
  for (const calendar_case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const test_server::GameCalendar now = test_server::calendar_after(start, std::chrono::seconds(c.seconds));
    EXPECT_EQ(now.minute, c.expected.minute);
    EXPECT_EQ(now.second, c.expected.second);
    EXPECT_EQ(now.day, c.expected.day);
    EXPECT_EQ(now.month, c.expected.month);
    EXPECT_EQ(now.year, c.expected.year);
  }
  // The client reads the game second at byte 18 of the text, after the colour byte.
  const std::string time = text_of(test_server::game_time_line({125, 7, 1, 1, 3}));
  EXPECT_EQ(time, "\x03\x82Game Time: 02:05:07");
  EXPECT_EQ(time.substr(1 + 18, 2), "07");
  EXPECT_EQ(text_of(test_server::game_date_line({0, 0, 3, 11, 7})), "\x03\x82Game Date: 3-11-0007");
}

// Typed "#" lines: what the demo world answers, and what it runs or leaves alone.
TEST(DemoWorld, TypedCommandsGetTheirAnswers) {
  const std::vector<test_server::DemoWord> none;
  const std::vector<test_server::DemoWord> words = {{"wave", "the guard waves"}, {"Rain", "rain falls"}};
  struct command_case {
    const char* line;
    bool with_words;
    std::vector<std::string> lines;  // the answer's texts after channel and colour
    const char* word;                // the feature to run, "" none
    const char* argument;
  } cases[] = {
      {"#help", false,
       {"The demo world answers these commands:", "  #help - this list", "  #time - the game time",
        "  #date - the game date", "The demo world has no #demo words yet."},
       "", ""},
      {"#HELP me", true,
       {"The demo world answers these commands:", "  #help - this list", "  #time - the game time",
        "  #date - the game date", "#demo <word> shows a feature of the demo world:",
        "  #demo wave - the guard waves", "  #demo Rain - rain falls"},
       "", ""},
      {"#demo WAVE   at  you ", true, {}, "wave", "at  you "},
      {"#demo rain", true, {}, "Rain", ""},
      {"#demo   ", true, {"#demo <word> shows a feature of the demo world:", "  #demo wave - the guard waves",
                            "  #demo Rain - rain falls"}, "", ""},
      {"#demo snow", false, {"The demo world has no #demo word \"snow\".", "The demo world has no #demo words yet."},
       "", ""},
      {"#sit down", false, {"The demo world does not know the command #sit; #help lists what it knows."}, "", ""},
      {"#il", false, {}, "", ""},
      {"#glow", false, {}, "", ""},
      {"#save", false, {}, "", ""},
      {"#research", false, {}, "", ""},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(c.line);
    const test_server::CommandAnswer answer = test_server::answer_command(c.line, c.with_words ? words : none);
    std::vector<std::string> texts;
    for (const auto& line : answer.lines) {
      ASSERT_GE(line.size(), 2u);
      EXPECT_EQ(line[0], 3) << "a server line";
      texts.push_back(text_of(line).substr(2));
    }
    EXPECT_EQ(texts, c.lines);
    EXPECT_EQ(answer.demo_word, c.word);
    EXPECT_EQ(answer.demo_argument, c.argument);
  }
}

namespace {

// The demo world's clock in the tests: it stands at world_seconds, which the test moves.
std::atomic<int64_t> world_seconds{1000};
test_server::DemoWorld::Options on_test_clock() {
  world_seconds = 1000;
  test_server::DemoWorld::Options options;
  options.clock = [] { return std::chrono::steady_clock::time_point(std::chrono::seconds(world_seconds.load())); };
  return options;
}

}  // namespace

// Through the server: the time and date the client asks for, by the world's own clock from
// the log-in on; the notice that makes the client send "#help" on; a "#demo" word that runs.
TEST(DemoWorld, AnswersTheGameTimeAndDateAndRunsDemoWords) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  static std::atomic<int64_t> now_s{1000};
  now_s = 1000;
  test_server::DemoWorld::Options options;
  options.clock = [] { return std::chrono::steady_clock::time_point(std::chrono::seconds(now_s.load())); };
  test_server::DemoWorld world(server, options);
  std::mutex waved_lock;
  std::vector<std::string> waved_at;  // the arguments of each run
  world.add_demo_word("wave", "the guard waves", [&](test_server::Server& s, const std::string& argument) {
    {
      std::lock_guard<std::mutex> guard(waved_lock);
      waved_at.push_back(argument);
    }
    s.send(0, {0, 133, 'o'});
  });
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;

  now_s = 5000;  // the clock starts at the log-in
  const uint8_t login[] = "Timer secret";
  client.send(140, login, sizeof(login));
  const auto greeting = client.take(0, 2);
  ASSERT_EQ(greeting.size(), 2u);
  EXPECT_EQ(text_of(greeting[1]), "\x03\x82#help request: this server answers #help with its commands.");

  now_s = 5000 + 3 * 60 + 9;
  client.send(231, nullptr, 0);
  auto lines = client.take(0, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(text_of(lines[0]), "\x03\x82Game Time: 02:03:09");
  client.send(230, nullptr, 0);
  lines = client.take(0, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(text_of(lines[0]), "\x03\x82Game Date: 12-4-0019");

  const std::string wave = "#demo wave hello";
  client.send(0, reinterpret_cast<const uint8_t*>(wave.data()), static_cast<int>(wave.size()));
  lines = client.take(0, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(text_of(lines[0]), std::string("\x00\x85o", 3)) << "the feature's own answer";
  {
    std::lock_guard<std::mutex> guard(waved_lock);
    EXPECT_EQ(waved_at, std::vector<std::string>{"hello"});
  }

  const std::string help = "#help";
  client.send(0, reinterpret_cast<const uint8_t*>(help.data()), static_cast<int>(help.size()));
  // The world's own words come first, then the one added here.
  lines = client.take(0, 16);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(text_of(lines[5]).rfind("\x03\x83  #demo popup - ", 0), 0u) << text_of(lines[5]);
  EXPECT_EQ(text_of(lines[6]).rfind("\x03\x83  #demo survey - ", 0), 0u) << text_of(lines[6]);
  EXPECT_EQ(text_of(lines[7]).rfind("\x03\x83  #demo stats - ", 0), 0u) << text_of(lines[7]);
  EXPECT_EQ(text_of(lines[8]).rfind("\x03\x83  #demo train - ", 0), 0u) << text_of(lines[8]);
  EXPECT_EQ(text_of(lines[9]).rfind("\x03\x83  #demo drain - ", 0), 0u) << text_of(lines[9]);
  EXPECT_EQ(text_of(lines[10]).rfind("\x03\x83  #demo gift - ", 0), 0u) << text_of(lines[10]);
  EXPECT_EQ(text_of(lines[11]).rfind("\x03\x83  #demo satchel - ", 0), 0u) << text_of(lines[11]);
  EXPECT_EQ(text_of(lines[12]).rfind("\x03\x83  #demo quickbar - ", 0), 0u) << text_of(lines[12]);
  EXPECT_EQ(text_of(lines[13]).rfind("\x03\x83  #demo manufacture - ", 0), 0u) << text_of(lines[13]);
  EXPECT_EQ(text_of(lines[14]).rfind("\x03\x83  #demo wear - ", 0), 0u) << text_of(lines[14]);
  EXPECT_EQ(text_of(lines[15]), "\x03\x83  #demo wave - the guard waves");
  EXPECT_TRUE(client.take(0, 1, 4).empty()) << "no more lines";
}

// The demo world's popups: "#demo popup" and "#demo survey" send their DISPLAY_POPUP, each
// POPUP_ANSWER comes back as a local chat line saying what was answered, and the notice on
// the server-message channel follows a log-in after the delay.
TEST(DemoWorld, SendsPopupsEchoesTheirAnswersAndANoticeAfterLogIn) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.notice_delay_ms = 300;
  test_server::DemoWorld world(server, options);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  const uint8_t login[] = "Voter secret";
  client.send(140, login, sizeof(login));
  ASSERT_EQ(client.take(0, 2).size(), 2u);  // the greeting and the "#help" notice

  const auto notice = client.take(0, 1);
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice[0], test_server::server_notice_line());
  EXPECT_EQ(notice[0][0], 255) << "on the server-message channel";

  const std::string ferry = "#demo popup";
  client.send(0, reinterpret_cast<const uint8_t*>(ferry.data()), static_cast<int>(ferry.size()));
  auto popups = client.take(83, 1);
  ASSERT_EQ(popups.size(), 1u);
  // Id 1, no flags, "Ferry", the default width, the text, then two kind-8 choices of id 1.
  const std::string text = "The ferryman looks up from his rope. Where do you want to go?";
  std::vector<uint8_t> expected = {1, 0, 0, 5, 'F', 'e', 'r', 'r', 'y', 0, 0, static_cast<uint8_t>(text.size())};
  expected.insert(expected.end(), text.begin(), text.end());
  for (const auto& [words, value] : {std::pair<std::string, uint8_t>{"To the island", 1}, {"Back to town", 2}}) {
    expected.insert(expected.end(), {8, 1, static_cast<uint8_t>(words.size())});
    expected.insert(expected.end(), words.begin(), words.end());
    expected.push_back(value);
  }
  EXPECT_EQ(popups[0], expected);

  const std::string survey = "#demo survey";
  client.send(0, reinterpret_cast<const uint8_t*>(survey.data()), static_cast<int>(survey.size()));
  popups = client.take(83, 1);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0], test_server::display_popup_payload(test_server::survey_popup()));

  const struct {
    std::vector<uint8_t> answer;
    const char* said;
  } answers[] = {
      {{1, 0, 1, 2}, "Ferry: Back to town"},
      {{2, 0, 1, 0, 3, 'A', 'n', 'n', 3, 3}, "Survey: Your name: \"Ann\", Blue"},
      {{2, 0, 1, 0, 0}, "Survey: Your name: \"\""},
      {{0, 0, 1, 5}, "popup 0: 1 5"},
      {{1, 0, 1, 9}, "popup 1: 1 9"},
      {{2, 0, 1, 0, 9, 'x'}, "popup 2: 1 0 9 120"},
  };
  for (const auto& a : answers) {
    client.send(50, a.answer.data(), static_cast<int>(a.answer.size()));
    const auto lines = client.take(0, 1);
    ASSERT_EQ(lines.size(), 1u) << a.said;
    EXPECT_EQ(text_of(lines[0]), std::string("\x00\x85Your answer to ", 17) + a.said);
  }
}

// The demo world's time of day on a clock the test moves: a NEW_MINUTE at each new minute of
// it, nothing while nobody is logged in, and "#demo time" that sets the clock at once, after
// which the minutes go on from there and "#time" agrees.
TEST(DemoWorld, TellsEachNewMinuteAndSetsTheTimeOfDayOnRequest) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server, on_test_clock());
  test_server::DemoTime time(world, server, false);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  constexpr uint8_t NEW_MINUTE = 5;
  // The minutes of the NEW_MINUTE frames that came (waiting up to rounds x 50 ms for one).
  auto minutes_sent = [&client](int rounds = 100) {
    std::vector<int> minutes;
    for (const auto& payload : client.take(NEW_MINUTE, 2, rounds)) minutes.push_back(payload[0] | (payload[1] << 8));
    return minutes;
  };
  // The text of the next server line, "" when none came.
  auto next_line = [&client] {
    const auto lines = client.take(0, 1);
    return lines.empty() ? std::string() : text_of(lines[0]).substr(2);
  };
  auto say = [&](const std::string& line) {
    client.send(0, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()));
  };
  using minutes = std::vector<int>;

  world_seconds = 2000;
  time.tick();
  EXPECT_EQ(minutes_sent(4), minutes{}) << "nobody to tell";

  world_seconds = 5000;
  const uint8_t login[] = "Sky secret";
  client.send(140, login, sizeof(login));
  EXPECT_EQ(minutes_sent(20), minutes{120}) << "the log-in's own";
  client.take(0, 2);
  world_seconds = 5059;
  time.tick();
  EXPECT_EQ(minutes_sent(4), minutes{}) << "still minute 120";
  world_seconds = 5060;
  time.tick();
  time.tick();
  EXPECT_EQ(minutes_sent(10), minutes{121}) << "once a minute";

  say("#demo time 300");
  EXPECT_EQ(minutes_sent(20), minutes{300});
  EXPECT_EQ(next_line(), "The demo world's clock now stands at 05:00.");
  client.send(231, nullptr, 0);
  EXPECT_EQ(next_line(), "Game Time: 05:00:00");
  time.tick();
  EXPECT_EQ(minutes_sent(4), minutes{}) << "the set minute counts as told";
  world_seconds = 5060 + 60;
  time.tick();
  EXPECT_EQ(minutes_sent(20), minutes{301});

  for (const char* bad : {"#demo time 360", "#demo time", "#demo time -1", "#demo time 12a", "#demo time 0120"}) {
    SCOPED_TRACE(bad);
    say(bad);
    EXPECT_EQ(next_line(), "#demo time takes a minute of the day from 0 to 359, such as #demo time 300 for the night.");
    EXPECT_EQ(minutes_sent(2), minutes{});
  }
  say("#demo TIME 0");
  EXPECT_EQ(minutes_sent(20), minutes{0});
  next_line();
  say("#help");
  // The world's own words first (the popups', the statistics', the inventory's, its window's and
  // the quickbar's, the manufacture's, the wear word), then the time's.
  const auto help = client.take(0, 16);
  ASSERT_EQ(help.size(), 16u);
  EXPECT_EQ(text_of(help[15]), "\x03\x83  #demo time - <minute 0-359> sets the time of day: 120 is noon, 300 deep night");
}

// The game window's keys that reach the demo world: sitting and standing, turning left and
// right come back as your actor's commands once you are logged in; "#demo keys" lists them.
TEST(DemoWorld, AnswersTheSitAndTurnKeysWithYourCommands) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::add_key_answers(world, server);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  auto send = [&](uint8_t type, std::vector<uint8_t> payload) {
    client.send(type, payload.data(), static_cast<int>(payload.size()));
    loop_time_ms += 2000;  // past the client's send filters
  };

  send(7, {1});
  EXPECT_TRUE(client.take(2, 1, 6).empty()) << "nobody to seat before a log-in";
  const uint8_t login[] = "Sitter secret";
  client.send(140, login, sizeof(login));
  // Logged in once the guard and the wolf come as plain actors and you and Mira as equipped
  // players.
  ASSERT_EQ(client.take(1, 2).size(), 2u);
  ASSERT_EQ(client.take(51, 2).size(), 2u);

  struct key_case {
    uint8_t type;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> command;  // the ACTOR_COMMANDS payload, empty for none
  };
  const key_case cases[] = {
      {7, {1}, {1, 0, 13}}, {7, {0}, {1, 0, 14}}, {11, {}, {1, 0, 15}},
      {12, {}, {1, 0, 16}}, {7, {1, 1}, {}},      {11, {0}, {}},
  };
  for (const key_case& c : cases) {
    send(c.type, c.payload);
    const auto commands = client.take(2, 1, c.command.empty() ? 6 : 100);
    if (c.command.empty()) {
      EXPECT_TRUE(commands.empty()) << int(c.type) << " of " << c.payload.size() << " bytes is refused";
    } else {
      ASSERT_EQ(commands.size(), 1u) << int(c.type);
      EXPECT_EQ(commands[0], c.command) << int(c.type);
    }
  }

  const std::string keys = "#demo keys";
  client.take(0, 2);  // the greeting and the notice that this server answers "#help"
  client.send(0, reinterpret_cast<const uint8_t*>(keys.data()), static_cast<int>(keys.size()));
  const auto expected = test_server::key_list_lines();
  const auto lines = client.take(0, expected.size());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(text_of(lines.at(0)), "\x03\x82Keys to try in the game window:");
  EXPECT_EQ(text_of(lines.at(1)), "\x03\x83  Alt+S: sit down, and again to stand up");
}

// The demo world's statistics: the whole block at log-in, attack experience every 10 cells you
// walk with a new level on the second gain, the wolf's bites while you stand next to it, and
// the "#demo" words of the statistics.
TEST(DemoWorld, SendsYourStatisticsExperienceForWalkingAndTheWolfsBites) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.step_ms = 5;
  options.bite_interval_ms = 50;
  test_server::DemoWorld world(server, options);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  const uint8_t login[] = "Walker secret";
  client.send(140, login, sizeof(login));

  const test_server::DemoCharacter you = test_server::demo_character();
  const auto blocks = client.take(18, 1);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].size(), 230u) << "with the action points";
  EXPECT_EQ(blocks[0], test_server::full_stats_block(you));
  // A few fields at their offsets: health at 84, food at 92, research at 162, attack's pair at
  // 64 and its experience at 130, the action points at 226.
  const auto& b = blocks[0];
  auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  EXPECT_EQ(u16(84), 52);
  EXPECT_EQ(u16(86), 60);
  EXPECT_EQ(b[92], 36);
  EXPECT_EQ(u16(162), 12);
  EXPECT_EQ(u16(94), 45);
  EXPECT_EQ(u16(164), 90);
  EXPECT_EQ(u16(64), 7);
  EXPECT_EQ(u32(130), you.skills[test_server::DEMO_ATTACK].exp);
  EXPECT_EQ(u32(134), you.skills[test_server::DEMO_ATTACK].next);
  EXPECT_EQ(u16(226), 8);
  EXPECT_EQ(u16(228), 10);
  // Every skill at a level and experience of its own, its experience inside its level.
  for (int i = 0; i < 13; ++i) {
    EXPECT_LT(you.skills[i].exp, you.skills[i].next) << i;
    for (int j = 0; j < i; ++j) {
      EXPECT_NE(you.skills[i].exp, you.skills[j].exp) << i << " " << j;
      EXPECT_NE(you.skills[i].level.base, you.skills[j].level.base) << i << " " << j;
    }
  }

  // Ten cells east: 25 attack experience, with overall's.
  auto walk_to = [&](int x, int y) {
    const uint8_t walk[] = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
                            static_cast<uint8_t>(y >> 8)};
    client.send(1, walk, sizeof(walk));
  };
  auto records_of = [](const std::vector<uint8_t>& payload) {
    std::vector<std::pair<int, int32_t>> records;
    for (size_t at = 0; at + 5 <= payload.size(); at += 5)
      records.push_back({payload[at], static_cast<int32_t>(payload[at + 1] | payload[at + 2] << 8 |
                                                           payload[at + 3] << 16 | payload[at + 4] << 24)});
    return records;
  };
  const uint32_t exp = you.skills[test_server::DEMO_ATTACK].exp, next = you.skills[test_server::DEMO_ATTACK].next;
  const uint32_t overall = you.skills[3].exp, overall_next = you.skills[3].next;
  walk_to(202, 192);
  auto gains = client.take(49, 1);
  ASSERT_EQ(gains.size(), 1u);
  using records = std::vector<std::pair<int, int32_t>>;
  auto value = [](uint32_t v) { return static_cast<int32_t>(v); };
  EXPECT_EQ(records_of(gains[0]),
            (records{{59, value(exp + 25)}, {60, value(next)}, {55, value(overall + 25)}, {56, value(overall_next)}}));
  EXPECT_EQ(client.take(2, 10).size(), 10u) << "one step per cell";

  // Ten more: attack crosses its level; the new level comes, cur first, with the next one's
  // experience.
  walk_to(212, 192);
  gains = client.take(49, 1);
  ASSERT_EQ(gains.size(), 1u);
  EXPECT_EQ(records_of(gains[0]), (records{{59, value(exp + 50)},
                                           {34, 8},
                                           {35, 8},
                                           {60, value(test_server::demo_next_level_exp(8))},
                                           {55, value(overall + 50)},
                                           {56, value(overall_next)}}));

  // Next to the wolf (6 cells west, 10 north of the start): bites, each the damage to you and
  // then your health, until 3 or less are left.
  walk_to(192 + test_server::DemoWorld::WOLF_DX + 1, 192 + test_server::DemoWorld::WOLF_DY);
  const auto bites = client.take(47, 2);
  ASSERT_EQ(bites.size(), 2u);
  EXPECT_EQ(bites[0], (std::vector<uint8_t>{1, 0, 3, 0}));
  std::vector<int32_t> health;
  for (int i = 0; i < 60 && health.size() < 2; ++i)
    for (const auto& payload : client.take(49, 1, 2))
      for (const auto& record : records_of(payload))
        if (record.first == 42) health.push_back(record.second);
  ASSERT_GE(health.size(), 2u);
  EXPECT_EQ(health[0], 49);
  EXPECT_EQ(health[1], 46);

  // "#demo train": five skills and overall at once; "#demo drain": mana and action points.
  const std::string train = "#demo train";
  client.send(0, reinterpret_cast<const uint8_t*>(train.data()), static_cast<int>(train.size()));
  bool trained = false;
  for (int i = 0; i < 60 && !trained; ++i)
    for (const auto& payload : client.take(49, 1, 2)) {
      int skills = 0;
      for (const auto& record : records_of(payload))
        for (int id : {59, 57, 51, 53, 61}) skills += record.first == id;
      trained = trained || skills == 5;
    }
  EXPECT_TRUE(trained);
  const std::string drain = "#demo drain";
  client.send(0, reinterpret_cast<const uint8_t*>(drain.data()), static_cast<int>(drain.size()));
  bool drained = false;
  for (int i = 0; i < 60 && !drained; ++i)
    for (const auto& payload : client.take(49, 1, 2))
      drained = drained || records_of(payload) == records{{44, 26}, {87, 6}};
  EXPECT_TRUE(drained);
}

// The demo world's weather on a clock the test moves: nothing before a minute after log-in,
// then the shower's START_RAIN, THUNDER and STOP_RAIN once each, and the weather words, of
// which "#demo clear" names the kind that falls.
TEST(DemoWeather, AShowerAMinuteAfterLogInAndTheWeatherWords) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  test_server::DemoWeather weather(world, server, false, [&now] { return now; });
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;

  weather.tick();
  const uint8_t login[] = "Rainy secret";
  client.send(140, login, sizeof(login));
  for (int i = 0; i < 100 && !world.logged_in(); ++i) client.take(1, 1, 1);
  ASSERT_TRUE(world.logged_in());
  weather.tick();
  now += std::chrono::seconds(59);
  weather.tick();
  EXPECT_TRUE(client.take(15, 1, 4).empty()) << "not before a minute";
  now += std::chrono::seconds(1);
  weather.tick();
  EXPECT_EQ(client.take(15, 1), (std::vector<std::vector<uint8_t>>{{10, 200, 1}}));
  now += std::chrono::seconds(20);
  weather.tick();
  EXPECT_EQ(client.take(17, 1).size(), 1u) << "thunder in the shower";
  now += std::chrono::seconds(40);
  weather.tick();
  weather.tick();
  EXPECT_EQ(client.take(16, 2, 10), (std::vector<std::vector<uint8_t>>{{20, 1}}));

  const struct {
    const char* typed;
    uint8_t type;
    std::vector<uint8_t> payload;
  } words[] = {
      {"#demo snow", 15, {5, 255, 2}},
      {"#demo clear", 16, {2, 2}},  // the snow fades as snow
      {"#demo rain", 15, {5, 255, 1}},
      {"#demo thunder", 17, {0}},
      {"#demo clear", 16, {2, 1}},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.typed);
    client.send(0, reinterpret_cast<const uint8_t*>(w.typed), static_cast<int>(strlen(w.typed)));
    EXPECT_EQ(client.take(w.type, 1), (std::vector<std::vector<uint8_t>>{w.payload}));
  }
}


// "#demo night" and "#demo day" set the clock through the time feature; "#demo douse" sends
// REMOVE_FIRE_AT for the cell of the square's campfire.
TEST(DemoWorld, FiresWordsTurnTheClockAndDouseTheSquaresFire) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server, on_test_clock());
  test_server::DemoTime time(world, server, false);
  test_server::DemoFires fires(world, time);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  const uint8_t login[] = "Fire secret";
  client.send(140, login, sizeof(login));
  constexpr uint8_t NEW_MINUTE = 5;
  constexpr uint8_t REMOVE_FIRE_AT = 62;
  ASSERT_EQ(client.take(NEW_MINUTE, 1, 20).size(), 1u);
  client.take(0, 2);
  auto say = [&](const std::string& line) {
    client.send(0, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()));
  };
  struct minute_case {
    const char* line;
    int minute;
  };
  for (const minute_case& c : {minute_case{"#demo night", 300}, minute_case{"#demo day", 120}}) {
    SCOPED_TRACE(c.line);
    say(c.line);
    const auto minutes = client.take(NEW_MINUTE, 1, 20);
    ASSERT_EQ(minutes.size(), 1u);
    EXPECT_EQ(minutes[0][0] | (minutes[0][1] << 8), c.minute);
    client.take(0, 1);
  }
  say("#demo douse");
  const auto removals = client.take(REMOVE_FIRE_AT, 1, 20);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0], (std::vector<uint8_t>{194, 0, 186, 0}));
  const auto lines = client.take(0, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(text_of(lines[0]).substr(2), "The campfire on the square hisses and goes out.");
}

// The demo world's buddies on a clock the test moves: the two buddies at log-in, Elwen's
// request after five seconds, Tobin's log-on after a minute; the list's server commands with
// their BUDDY_EVENTs, the buddy words, and PERFORM_EMOTE played on your actor.
TEST(DemoBuddies, TheListAtLogInItsCommandsAndWords) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  test_server::DemoBuddies buddies(world, server, false, [&now] { return now; }, nullptr);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  using payloads = std::vector<std::vector<uint8_t>>;
  auto event = [](std::vector<uint8_t> head, const std::string& name) {
    head.insert(head.end(), name.begin(), name.end());
    return head;
  };
  auto say = [&](const std::string& line) {
    client.send(0, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()));
  };
  auto next_line = [&] {
    const auto lines = client.take(0, 1);
    return lines.empty() ? std::string() : text_of(lines[0]).substr(2);
  };

  buddies.tick();
  EXPECT_TRUE(client.take(59, 1, 2).empty()) << "nothing before a log-in";
  const uint8_t login[] = "Friendly secret";
  client.send(140, login, sizeof(login));
  for (int i = 0; i < 100 && !world.logged_in(); ++i) client.take(1, 1, 1);
  ASSERT_TRUE(world.logged_in());
  client.take(0, 10, 4);  // the log-in's own lines
  buddies.tick();
  EXPECT_EQ(client.take(59, 2), (payloads{event({1, 2}, "Mira"), event({1, 254}, "Tobin")}));
  now += std::chrono::seconds(5);
  buddies.tick();
  EXPECT_EQ(next_line(), "Elwen wants to add you on his/her buddy list");
  now += std::chrono::seconds(55);
  buddies.tick();
  EXPECT_EQ(client.take(59, 1), (payloads{event({1, 0}, "Tobin")})) << "Tobin logs on after a minute";

  const struct {
    const char* typed;
    payloads events;
    const char* line;
  } commands[] = {
      {"#accept_buddy elwen", {}, "You accepted elwen's buddy request."},
      {"#accept_buddy Elwen", {}, "Elwen has not asked to add you."},
      {"#add_buddy Elwen", {event({1, 0}, "Elwen")}, "Elwen was added to your buddy list."},
      {"#add_buddy Stranger", {event({1, 254}, "Stranger")}, "Stranger was added to your buddy list."},
      {"#ADD_BUDDY mira", {}, "mira is on your buddy list already."},
      {"#change_buddy mira 3", {event({1, 3}, "Mira")}, nullptr},
      {"#change_buddy Mira 9", {}, "#change_buddy <buddy> <colour 0-4>"},
      {"#del_buddy Stranger", {event({0}, "Stranger")}, "Stranger was removed from your buddy list."},
      {"#del_buddy Nobody", {}, "Nobody is not on your buddy list."},
      {"#demo buddy_off", {event({1, 254}, "Tobin")}, nullptr},
      {"#demo buddy_on", {event({1, 0}, "Tobin")}, nullptr},
      {"#demo buddy_request", {}, "Brannoc wants to add you on his/her buddy list"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.typed);
    say(c.typed);
    EXPECT_EQ(client.take(59, c.events.size()), c.events);
    if (c.line) EXPECT_EQ(next_line(), c.line);
  }
  EXPECT_EQ(client.take(59, 1, 2), payloads{}) << "nothing more";
  const std::map<std::string, uint8_t> held = {{"Elwen", 0}, {"Mira", 3}, {"Tobin", 0}};
  EXPECT_EQ(buddies.buddies(), held);

  const uint8_t emote = 100;
  client.send(70, &emote, 1);
  EXPECT_EQ(client.take(89, 1), (payloads{{1, 0, 100, 0}})) << "your actor performs the emote";
}

TEST(DemoBuddies, TheGpuReportIsDescribedForTheLog) {
  std::vector<uint8_t> report(32, 0);
  const uint8_t head[] = {1, 7, 13, 4, 0, 16, 232, 3, 0x05};
  std::copy(std::begin(head), std::end(head), report.begin());
  report[19] = 0x80;
  EXPECT_EQ(test_server::describe_gpu_report(report),
            "GPU_REPORT: vendor 1, GL version 7, textures up to 2^13, 4 texture units, 4096 vertex and 1000 fragment "
            "uniform components, extension bits {0,2,95}");
  report.pop_back();
  EXPECT_EQ(test_server::describe_gpu_report(report), "");
}

// The magic words on a clock the test moves: "#demo self" sends its eight codes on you one a
// second, "#demo teleport" a flash out to your right and in to your left, "#demo buffs" the
// guard's two buffs and, ten seconds later, none.
TEST(DemoMagic, SelfCodesOneASecondTeleportsBesideYouAndTheGuardsBuffs) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  // Seconds on the test's clock; the words read it on the server thread.
  std::atomic<int64_t> seconds{3600};
  test_server::DemoMagic magic(world, server, false,
                               [&seconds] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(seconds); });
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Mage secret"));
  auto say = [&](const std::string& line) { client.say(line); };
  using frames = std::vector<std::vector<uint8_t>>;

  say("#demo self");
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{3, 1, 0}}));
  magic.tick();
  EXPECT_TRUE(client.take(test_server::SEND_SPECIAL_EFFECT, 1, 4).empty()) << "one a second";
  const uint8_t rest[] = {4, 12, 20, 24, 72, 73, 74};
  for (uint8_t code : rest) {
    seconds += 1;
    magic.tick();
    EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{code, 1, 0}}));
  }
  seconds += 5;
  magic.tick();
  EXPECT_TRUE(client.take(test_server::SEND_SPECIAL_EFFECT, 1, 4).empty()) << "eight in all";

  int x = 0, y = 0;
  world.your_cell(&x, &y);
  say("#demo teleport");
  EXPECT_EQ(client.take(test_server::TELEPORT_OUT, 1), (frames{test_server::teleport_payload(x + 2, y)}));
  EXPECT_EQ(client.take(test_server::TELEPORT_IN, 1), (frames{test_server::teleport_payload(x - 2, y)}));

  say("#demo buffs");
  EXPECT_EQ(client.take(test_server::SEND_BUFFS, 1), (frames{{2, 0, 68, 0, 0, 0}}));
  seconds += 9;
  magic.tick();
  EXPECT_TRUE(client.take(test_server::SEND_BUFFS, 1, 4).empty()) << "kept ten seconds";
  seconds += 1;
  magic.tick();
  EXPECT_EQ(client.take(test_server::SEND_BUFFS, 1), (frames{{2, 0, 0, 0, 0, 0}}));
}

// "#demo levelup" and "#demo harvest" on a clock the test moves: the thirteen skills' levels
// (SEND_PARTIAL_STATS, stat id then level 12) one a second; the harvesting lines ten seconds
// apart.
TEST(DemoGlows, LevelsOneASecondAndTenSecondsOfHarvesting) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  std::atomic<int64_t> seconds{3600};
  test_server::DemoGlows glows(world, server, false,
                               [&seconds] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(seconds); });
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Climber secret"));
  using frames = std::vector<std::vector<uint8_t>>;
  constexpr uint8_t SEND_PARTIAL_STATS = 49;
  auto level = [](uint8_t stat) { return std::vector<uint8_t>{stat, 12, 0, 0, 0}; };

  client.say("#demo levelup");
  EXPECT_EQ(client.take(SEND_PARTIAL_STATS, 1), (frames{level(25)}));
  glows.tick();
  EXPECT_TRUE(client.take(SEND_PARTIAL_STATS, 1, 4).empty()) << "one a second";
  for (uint8_t stat : {27, 29, 31, 33, 35, 37, 39, 70, 74, 78, 82, 86}) {
    seconds += 1;
    glows.tick();
    EXPECT_EQ(client.take(SEND_PARTIAL_STATS, 1), (frames{level(stat)}));
  }
  seconds += 5;
  glows.tick();
  EXPECT_TRUE(client.take(SEND_PARTIAL_STATS, 1, 4).empty()) << "thirteen in all";

  auto said = [&](const std::string& text) {
    for (const auto& f : client.take(0, 20, 20))
      if (std::string(f.begin(), f.end()).find(text) != std::string::npos) return true;
    return false;
  };
  client.say("#demo harvest");
  EXPECT_TRUE(said("You started to harvest Chrysanthemum."));
  seconds += 9;
  glows.tick();
  EXPECT_FALSE(said("You stopped harvesting.")) << "ten seconds of harvesting";
  seconds += 1;
  glows.tick();
  EXPECT_TRUE(said("You stopped harvesting."));
}

// "#demo magic" on a clock the test moves: the guard (2) casts the six spells between two
// actors at the wolf (3), the first at once and the rest two seconds apart; a second word
// starts the row again, and nothing waits while nobody is logged in.
TEST(DemoSpells, GuardCastsSixSpellsAtTheWolfTwoSecondsApart) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  std::atomic<int64_t> seconds{3600};
  test_server::DemoSpells spells(world, server, false,
                                 [&seconds] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(seconds); });
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Mage secret"));
  auto say = [&](const std::string& line) { client.say(line); };
  using frames = std::vector<std::vector<uint8_t>>;

  say("#demo magic");
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{0, 2, 0, 3, 0}}));
  seconds += 1;
  spells.tick();
  EXPECT_TRUE(client.take(test_server::SEND_SPECIAL_EFFECT, 1, 4).empty()) << "two seconds apart";
  const uint8_t rest[] = {1, 2, 8, 10, 11};
  for (uint8_t code : rest) {
    seconds += 1;
    spells.tick();
    EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{code, 2, 0, 3, 0}}));
    seconds += 1;
  }
  seconds += 10;
  spells.tick();
  EXPECT_TRUE(client.take(test_server::SEND_SPECIAL_EFFECT, 1, 4).empty()) << "six in all";

  say("#demo magic");
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{0, 2, 0, 3, 0}})) << "the row again";
  seconds += 4;
  spells.tick();
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 2), (frames{{1, 2, 0, 3, 0}, {2, 2, 0, 3, 0}}))
      << "a late tick sends what fell due";
}

// As you arrive: the two teleporters in the list and the guard's big fire; "#demo fire" puts it
// out and lights it again.
TEST(DemoWorld, TheFireWordPutsOutAndLightsTheGuardsFire) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  const test_server::DemoWorld::Options places = on_test_clock();
  test_server::DemoWorld world(server, places);
  test_server::add_particle_demo(world, places.start_x, places.start_y);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  const uint8_t login[] = "Fire secret";
  client.send(140, login, sizeof(login));
  constexpr uint8_t GET_TELEPORTERS_LIST = 10;
  constexpr uint8_t FIRE_PARTICLES = 61, REMOVE_FIRE_AT = 62;
  auto u16 = [](int v) { return std::vector<uint8_t>{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)}; };
  auto cell = [&](int x, int y) {
    std::vector<uint8_t> b = u16(x);
    const std::vector<uint8_t> second = u16(y);
    b.insert(b.end(), second.begin(), second.end());
    return b;
  };
  const int fire_x = places.start_x + test_server::FIRE_DX, fire_y = places.start_y + test_server::FIRE_DY;
  std::vector<uint8_t> big_fire = cell(fire_x, fire_y);
  big_fire.insert(big_fire.end(), {2, 0});
  std::vector<uint8_t> teleporters = u16(2);
  for (const std::vector<uint8_t>& teleporter :
       {cell(places.start_x + test_server::TELEPORTER_DX, places.start_y + test_server::TELEPORTER_DY),
        cell(places.start_x + test_server::SECOND_TELEPORTER_DX, places.start_y + test_server::SECOND_TELEPORTER_DY)}) {
    teleporters.insert(teleporters.end(), teleporter.begin(), teleporter.end());
    teleporters.push_back(0);
  }
  EXPECT_EQ(client.take(GET_TELEPORTERS_LIST, 1, 20), (std::vector<std::vector<uint8_t>>{teleporters}));
  EXPECT_EQ(client.take(FIRE_PARTICLES, 1, 20), (std::vector<std::vector<uint8_t>>{big_fire}));
  client.take(0, 2);
  auto say = [&](const std::string& line) {
    client.send(0, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()));
  };
  say("#demo fire");
  EXPECT_EQ(client.take(REMOVE_FIRE_AT, 1, 20), (std::vector<std::vector<uint8_t>>{cell(fire_x, fire_y)}));
  auto line = client.take(0, 1);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(text_of(line[0]).substr(2), "The guard's fire goes out.");
  say("#demo fire");
  EXPECT_EQ(client.take(FIRE_PARTICLES, 1, 20), (std::vector<std::vector<uint8_t>>{big_fire}));
  line = client.take(0, 1);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(text_of(line[0]).substr(2), "The guard lights his fire again.");
}

// "#demo sound N" sends PLAY_SOUND N at the guard's cell (200, 194: start + (8, 2)); what is no number
// gets a refusal and no sound.
TEST(DemoWorld, SoundWordPlaysAServerSoundAtTheGuard) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server, on_test_clock());
  test_server::DemoSounds sounds(world);
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  const uint8_t login[] = "Bard secret";
  client.send(140, login, sizeof(login));
  client.take(0, 2);
  auto say = [&](const std::string& line) {
    client.send(0, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()));
  };
  constexpr uint8_t PLAY_SOUND = 14;
  const struct {
    const char* line;
    std::vector<uint8_t> payload;  // empty: refused
  } cases[] = {
      {"#demo sound 9", {9, 0, 200, 0, 194, 0}},
      {"#demo sound -1", {0xFF, 0xFF, 200, 0, 194, 0}},
      {"#demo sound", {}},
      {"#demo sound fire", {}},
      {"#demo sound 70000", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    say(c.line);
    if (c.payload.empty()) {
      const auto lines = client.take(0, 1, 20);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(text_of(lines[0]).find("Say which sound"), std::string::npos);
      continue;
    }
    const auto played = client.take(PLAY_SOUND, 1, 20);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], c.payload);
  }
}

// "#demo fight" on a clock the test moves: the guard turns to the wolf and enters combat at
// once; each second one strike (the attack, seven damage on the wolf, its pain and the wound
// closing); after the tenth the guard leaves combat and turns back, and nothing more comes.
TEST(DemoFight, TenStrikesOneASecondThenTheGuardStandsDown) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  std::atomic<int64_t> seconds{3600};
  const test_server::DemoWorld::Options places;
  test_server::DemoFight fight(world, server, places.start_x, places.start_y, false, [&seconds] {
    return std::chrono::steady_clock::time_point{} + std::chrono::seconds(seconds);
  });
  demo_client client;
  client.connection.socket().connect("127.0.0.1", server.port());
  ASSERT_TRUE(server.wait_for_connections(1, 5000));
  loop_time_ms = 100000;
  const uint8_t login[] = "Fighter secret";
  client.send(140, login, sizeof(login));
  for (int i = 0; i < 100 && !world.logged_in(); ++i) client.take(1, 1, 1);
  ASSERT_TRUE(world.logged_in());
  client.take(2, 100, 1);  // whatever walking came with the log-in
  using frames = std::vector<std::vector<uint8_t>>;
  constexpr uint8_t ACTOR_COMMANDS = 2, GET_ACTOR_DAMAGE = 47, GET_ACTOR_HEAL = 48;
  const std::string word = "#demo fight";
  client.send(0, reinterpret_cast<const uint8_t*>(word.data()), static_cast<int>(word.size()));
  // The guard's and the wolf's commands, leaving out your own steps to the watching spot.
  auto fight_commands = [&](size_t wanted) {
    frames out;
    for (int round = 0; round < 100 && out.size() < wanted; ++round)
      for (std::vector<uint8_t>& f : client.take(ACTOR_COMMANDS, 1, 1))
        if (f.size() >= 2 && !(f[0] == 1 && f[1] == 0)) out.push_back(std::move(f));
    return out;
  };
  EXPECT_EQ(fight_commands(1), (frames{{2, 0, 45, 2, 0, 18}})) << "turn to 315, enter combat";
  fight.tick();
  EXPECT_TRUE(client.take(GET_ACTOR_DAMAGE, 1, 4).empty()) << "the first strike after a second";
  for (int strike = 1; strike <= test_server::DemoFight::STRIKES; ++strike) {
    SCOPED_TRACE(strike);
    seconds += 1;
    fight.tick();
    frames commands = fight_commands(strike == test_server::DemoFight::STRIKES ? 3 : 2);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], (std::vector<uint8_t>{2, 0, 46})) << "the guard attacks";
    EXPECT_EQ(commands[1], (std::vector<uint8_t>{3, 0, 5})) << "the wolf's pain";
    if (strike == test_server::DemoFight::STRIKES)
      EXPECT_EQ(commands.at(2), (std::vector<uint8_t>{2, 0, 19, 2, 0, 44})) << "leave combat, turn back to 270";
    EXPECT_EQ(client.take(GET_ACTOR_DAMAGE, 1), (frames{{3, 0, 7, 0}}));
    EXPECT_EQ(client.take(GET_ACTOR_HEAL, 1), (frames{{3, 0, 7, 0}}));
  }
  seconds += 3;
  fight.tick();
  EXPECT_TRUE(client.take(GET_ACTOR_DAMAGE, 1, 4).empty()) << "ten strikes in all";
  // Meanwhile you walked to where you see the wolf.
  const int watch_x = places.start_x + test_server::DemoWorld::WOLF_DX + test_server::DemoFight::WATCH_DX;
  const int watch_y = places.start_y + test_server::DemoWorld::WOLF_DY + test_server::DemoFight::WATCH_DY;
  int x = 0, y = 0;
  for (int i = 0; i < 100 && !(x == watch_x && y == watch_y); ++i) {
    client.take(ACTOR_COMMANDS, 1, 1);
    world.your_cell(&x, &y);
  }
  EXPECT_EQ(x, watch_x);
  EXPECT_EQ(y, watch_y);
}

// "#demo gather" and "#demo mines" on a clock the test moves: the harvesting codes 13 to 21 on
// you (1) one a second, the mine codes 61 to 70 at the guard (2) every 1.5 s, both rows at
// once; a late tick sends what fell due, and a word again starts its row again.
TEST(DemoBursts, HarvestingOnYouAndMinesAtTheGuard) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  std::atomic<int64_t> ms{3600000};
  test_server::DemoBursts bursts(world, server, false, [&ms] {
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms.load());
  });
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Miner secret"));
  using frames = std::vector<std::vector<uint8_t>>;

  client.say("#demo gather");
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{13, 1, 0}}));
  client.say("#demo mines");
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{61, 2, 0}}));
  ms += 999;
  bursts.tick();
  EXPECT_TRUE(client.take(test_server::SEND_SPECIAL_EFFECT, 1, 4).empty()) << "a second apart";
  ms += 1;
  bursts.tick();
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{14, 1, 0}}));
  ms += 500;
  bursts.tick();
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{62, 2, 0}}));
  // Seven more seconds: the harvesting row's last seven codes, the mines' next four.
  ms += 7000;
  bursts.tick();
  const frames late = client.take(test_server::SEND_SPECIAL_EFFECT, 11);
  frames harvest, mines;
  for (const auto& f : late) (f[1] == 1 ? harvest : mines).push_back(f);
  EXPECT_EQ(harvest, (frames{{15, 1, 0}, {16, 1, 0}, {17, 1, 0}, {18, 1, 0}, {19, 1, 0}, {20, 1, 0}, {21, 1, 0}}));
  EXPECT_EQ(mines, (frames{{63, 2, 0}, {64, 2, 0}, {65, 2, 0}, {66, 2, 0}}));
  ms += 60000;
  bursts.tick();
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 4).size(), 4u) << "the mines' last four, 67 to 70";
  ms += 60000;
  bursts.tick();
  EXPECT_TRUE(client.take(test_server::SEND_SPECIAL_EFFECT, 1, 4).empty()) << "nine and ten in all";

  client.say("#demo mines");
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{{61, 2, 0}})) << "the row again";
}

// "#demo summon" on a clock the test moves: the summon codes 25 to 60 from you (1) at the
// ring's cells around where you stand, the first at once and the rest 1.5 s apart.
TEST(DemoSummons, TheSummonCodesGoRoundARingAroundYou) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  std::atomic<int64_t> ms{3600000};
  test_server::DemoSummons summons(world, server, false, [&ms] {
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms.load());
  });
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Caller secret"));
  int x = 0, y = 0;
  world.your_cell(&x, &y);
  const auto at = [&](uint8_t code, int dx, int dy) { return test_server::summon_payload(code, 1, x + dx, y + dy); };
  using frames = std::vector<std::vector<uint8_t>>;

  client.say("#demo summon");
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{at(25, 3, 0)}));
  EXPECT_EQ(at(25, 3, 0), (std::vector<uint8_t>{25, 1, 0, static_cast<uint8_t>(x + 3), static_cast<uint8_t>((x + 3) >> 8),
                                                static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8)}));
  ms += 1499;
  summons.tick();
  EXPECT_TRUE(client.take(test_server::SEND_SPECIAL_EFFECT, 1, 4).empty()) << "1.5 s apart";
  ms += 1;
  summons.tick();
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 1), (frames{at(26, 2, 2)}));
  ms += 60000;
  summons.tick();
  const frames rest = client.take(test_server::SEND_SPECIAL_EFFECT, 34);
  ASSERT_EQ(rest.size(), 34u);
  EXPECT_EQ(rest[6], at(33, 3, 0)) << "the ring's ninth cell is its first";
  EXPECT_EQ(rest.back(), at(60, -2, 2));
  ms += 60000;
  summons.tick();
  EXPECT_TRUE(client.take(test_server::SEND_SPECIAL_EFFECT, 1, 4).empty()) << "36 in all";
}

// "#demo dropbag" on a clock the test moves: a bag beside you, gone five seconds later.
TEST(DemoBags, ADroppedBagIsTakenAwayAfterFiveSeconds) {
  constexpr uint8_t GET_NEW_BAG = 27, DESTROY_BAG = 29;
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  std::atomic<int64_t> ms{3600000};
  test_server::DemoBags bags(world, server, false, [&ms] {
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms.load());
  });
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Dropper secret"));
  int x = 0, y = 0;
  world.your_cell(&x, &y);
  using frames = std::vector<std::vector<uint8_t>>;

  client.say("#demo dropbag");
  const frames laid = client.take(GET_NEW_BAG, 1);
  ASSERT_EQ(laid.size(), 1u);
  ASSERT_EQ(laid[0].size(), 5u);
  EXPECT_EQ(laid[0][0] | laid[0][1] << 8, x + 1);
  EXPECT_EQ(laid[0][2] | laid[0][3] << 8, y);
  const uint8_t id = laid[0][4];
  ms += 4999;
  bags.tick();
  EXPECT_TRUE(client.take(DESTROY_BAG, 1, 4).empty());
  ms += 1;
  bags.tick();
  EXPECT_EQ(client.take(DESTROY_BAG, 1), (frames{{id}}));
  EXPECT_EQ(bags.bag_ids().size(), 1u) << "the bag that lies at your start stays";
}

// "#demo archery" on a clock the test moves: the guard (2) aims at the wolf (3) and shoots
// ten times three seconds apart, every second shot critical, all but the last with a reload;
// the first, fourth, seventh and tenth bring a miss from beside the wolf. "#demo spell" sends
// the ring and the spiral on you.
TEST(DemoArchery, GuardShootsTenArrowsAndAnArcherBesideTheWolfMisses) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  std::atomic<int64_t> seconds{3600};
  constexpr int START_X = 100, START_Y = 60;
  test_server::DemoArchery archery(world, server, START_X, START_Y, false, [&seconds] {
    return std::chrono::steady_clock::time_point{} + std::chrono::seconds(seconds);
  });
  test_server::add_spell_rings(world);
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Archer secret"));
  using frames = std::vector<std::vector<uint8_t>>;
  const std::vector<uint8_t> guard_at_wolf = {2, 0, 3, 0};
  const std::vector<uint8_t> reload = {2, 0, 54}, critical = {2, 0, 59};
  const std::vector<uint8_t> miss = test_server::point_to_actor_payload(
      3, (START_X + test_server::DemoWorld::WOLF_DX) * 0.5f + 3.0f, (START_Y + test_server::DemoWorld::WOLF_DY) * 0.5f,
      1.0f);

  client.say("#demo archery");
  for (int shot = 0; shot < test_server::DemoArchery::SHOTS; ++shot) {
    if (shot > 0) {
      seconds += 2;
      archery.tick();
      EXPECT_TRUE(client.take(test_server::MISSILE_AIM_A_AT_B, 1, 4).empty()) << "three seconds apart";
      seconds += 1;
      archery.tick();
    }
    EXPECT_EQ(client.take(test_server::MISSILE_AIM_A_AT_B, 1), (frames{guard_at_wolf})) << shot;
    frames marks;
    if (shot + 1 < test_server::DemoArchery::SHOTS) marks.push_back(reload);
    if (shot % 2 == 1) marks.push_back(critical);
    if (!marks.empty()) EXPECT_EQ(client.take(2, marks.size()), marks) << shot;
    EXPECT_EQ(client.take(test_server::MISSILE_FIRE_A_TO_B, 1), (frames{guard_at_wolf})) << shot;
    if (shot % 3 == 0) EXPECT_EQ(client.take(test_server::MISSILE_FIRE_XYZ_TO_B, 1), (frames{miss})) << shot;
  }
  seconds += 10;
  archery.tick();
  EXPECT_TRUE(client.take(test_server::MISSILE_AIM_A_AT_B, 1, 4).empty()) << "ten in all";
  EXPECT_TRUE(client.take(test_server::MISSILE_FIRE_XYZ_TO_B, 1, 1).empty());

  client.say("#demo spell");
  EXPECT_EQ(client.take(test_server::SEND_SPECIAL_EFFECT, 2), (frames{{4, 1, 0}, {12, 1, 0}}));
}

// "#demo arrows" and "#demo shoot" on a clock the test moves: the guard (2), or you (1), shoot
// at the wolf (3) three times a second apart, a miss, a hit and a critical hit; your hits give
// ranging experience (stat 79, and overall). A word while the arrows fly is refused.
TEST(DemoArrows, TheGuardOrYouShootAMissAHitAndACriticalHit) {
  struct Volley {
    const char* word;
    uint8_t shooter;
    size_t gains;  // SEND_PARTIAL_STATS after the shots
  } volleys[] = {{"#demo arrows", 2, 0}, {"#demo shoot", 1, 2}};
  for (const Volley& v : volleys) {
    SCOPED_TRACE(v.word);
    test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
    ASSERT_TRUE(server.start());
    test_server::DemoWorld world(server);
    std::atomic<int64_t> ms{3600000};
    test_server::DemoArrows arrows(world, server, false, [&ms] {
      return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms);
    });
    demo_client client;
    ASSERT_TRUE(client.log_in(server, world, "Fletcher secret"));
    using frames = std::vector<std::vector<uint8_t>>;
    const uint8_t s = v.shooter;
    const std::vector<uint8_t> at_wolf = {s, 0, 3, 0};
    const frames marks[3] = {{{s, 0, 54}, {s, 0, 56}}, {{s, 0, 54}}, {{s, 0, 59}}};
    client.say(v.word);
    for (int shot = 0; shot < test_server::DemoArrows::SHOTS; ++shot) {
      if (shot > 0) {
        ms += 900;
        arrows.tick();
        EXPECT_TRUE(client.take(test_server::MISSILE_AIM_A_AT_B, 1, 4).empty()) << "a second apart";
        ms += 100;
        arrows.tick();
      }
      EXPECT_EQ(client.take(test_server::MISSILE_AIM_A_AT_B, 1), (frames{at_wolf})) << shot;
      EXPECT_EQ(client.take(2, marks[shot].size()), marks[shot]) << shot;
      EXPECT_EQ(client.take(test_server::MISSILE_FIRE_A_TO_B, 1), (frames{at_wolf})) << shot;
      if (shot == 0) {
        client.say(v.word);
        EXPECT_TRUE(client.take(test_server::MISSILE_AIM_A_AT_B, 1, 4).empty()) << "refused while they fly";
      }
    }
    ms += 5000;
    arrows.tick();
    EXPECT_TRUE(client.take(test_server::MISSILE_AIM_A_AT_B, 1, 4).empty()) << "three in all";
    const auto gains = client.take(49, 3, 4);
    ASSERT_EQ(gains.size(), v.gains);
    for (const auto& gain : gains) {
      ASSERT_GE(gain.size(), 5u);
      EXPECT_EQ(gain[0], 79) << "ranging experience";
    }
  }
}

// The guard has one bow: "#demo arrows" while his archery shoots is refused, and taken once
// its tenth arrow has flown; the archery is refused while the arrows fly.
TEST(DemoArrows, TheGuardShootsOneVolleyAtATime) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  std::atomic<int64_t> seconds{3600};
  auto clock = [&seconds] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(seconds); };
  test_server::DemoArchery archery(world, server, 100, 60, false, clock);
  test_server::DemoArrows arrows(world, server, false, clock);
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Archer secret"));
  auto aims = [&](size_t wanted) { return client.take(test_server::MISSILE_AIM_A_AT_B, wanted).size(); };
  // The red line of a refused word, once the world has handled it.
  auto refused = [&] {
    for (int i = 0; i < 10; ++i)
      for (const auto& line : client.take(0, 1))
        if (text_of(line).find("shooting at the wolf already") != std::string::npos) return true;
    return false;
  };

  client.say("#demo archery");
  EXPECT_EQ(aims(1), 1u);
  client.say("#demo arrows");
  EXPECT_TRUE(refused()) << "the arrows wait for the archery";
  for (int shot = 1; shot < test_server::DemoArchery::SHOTS; ++shot) {
    seconds += 3;
    archery.tick();
  }
  EXPECT_EQ(aims(9), 9u);
  client.say("#demo arrows");
  EXPECT_EQ(aims(1), 1u) << "the bow is free after the tenth";
  client.say("#demo archery");
  EXPECT_TRUE(refused()) << "the archery waits for the arrows";
  seconds += 2;
  arrows.tick();
  EXPECT_EQ(aims(2), 2u);
  client.say("#demo archery");
  EXPECT_EQ(aims(1), 1u);
  EXPECT_TRUE(client.take(test_server::MISSILE_AIM_A_AT_B, 1, 4).empty()) << "one volley at a time";
}

// "#demo weapons" on a clock the test moves: eleven knights (70-80) with the sparking weapon
// kinds, who swing every two seconds; "off" takes their weapons off, the word again hands
// them back.
TEST(DemoWeapons, KnightsSwingTheirWeaponsAndTakeThemOff) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.mira_helmet_ms = 0;  // her helmet would come off among the knights' weapons
  test_server::DemoWorld world(server, options);
  std::atomic<int64_t> ms{3600000};
  test_server::DemoWeapons weapons(world, server, false, [&ms] {
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms);
  });
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Squire secret"));
  using frames = std::vector<std::vector<uint8_t>>;
  constexpr int KNIGHTS = test_server::DemoWeapons::KNIGHTS;
  constexpr uint8_t ATTACK = 46;
  frames swings, off, on;
  for (int i = 0; i < KNIGHTS; ++i) {
    const auto id = static_cast<int16_t>(test_server::DemoWeapons::FIRST_KNIGHT_ID + i);
    swings.push_back({static_cast<uint8_t>(id), 0, ATTACK});
    off.push_back(test_server::unwear_item_payload(id, test_server::body_parts::WEAPON));
    on.push_back(test_server::wear_item_payload(id, test_server::body_parts::WEAPON,
                                                test_server::DemoWeapons::KNIGHT_WEAPONS[i]));
  }

  // What the log-in brought: the players in view and their commands.
  client.take(test_server::protocol::ADD_NEW_ENHANCED_ACTOR, 100, 4);
  client.take(2, 100, 1);
  client.say("#demo weapons off");
  EXPECT_TRUE(client.take(test_server::protocol::ACTOR_UNWEAR_ITEM, 1, 4).empty()) << "no knights yet";
  client.say("#demo weapons");
  const frames knights = client.take(test_server::protocol::ADD_NEW_ENHANCED_ACTOR, KNIGHTS);
  ASSERT_EQ(knights.size(), static_cast<size_t>(KNIGHTS));
  for (int i = 0; i < KNIGHTS; ++i) EXPECT_EQ(knights[i][0], test_server::DemoWeapons::FIRST_KNIGHT_ID + i);
  ms += 1900;
  weapons.tick();
  EXPECT_TRUE(client.take(2, 1, 4).empty()) << "every two seconds";
  ms += 100;
  weapons.tick();
  EXPECT_EQ(client.take(2, KNIGHTS), swings);
  client.say("#demo weapons off");
  EXPECT_EQ(client.take(test_server::protocol::ACTOR_UNWEAR_ITEM, KNIGHTS), off);
  ms += 2000;
  weapons.tick();
  EXPECT_EQ(client.take(2, KNIGHTS), swings) << "bare-handed now";
  client.say("#demo weapons");
  EXPECT_EQ(client.take(test_server::protocol::ACTOR_WEAR_ITEM, KNIGHTS), on);
  EXPECT_TRUE(client.take(test_server::protocol::ADD_NEW_ENHANCED_ACTOR, 1, 4).empty()) << "the same knights";
}

// A look at Mira (EXAMINE_ACTOR with her id) is answered with her achievements, three words
// with 0 to 64 set, and the server line that names her; a look at the guard gets nothing.
// "#demo achievements" walks you up to her with a notice that says what to do.
TEST(DemoAchievements, ALookAtMiraGetsHerBitmapAndName) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::add_achievements_demo(world, server, 192, 192);
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Looker secret"));
  using frames = std::vector<std::vector<uint8_t>>;
  auto has_line = [](const frames& lines, const std::string& text) {
    for (const auto& line : lines)
      if (line.size() > 2 && std::string(line.begin() + 2, line.end()).find(text) != std::string::npos) return true;
    return false;
  };

  const uint8_t guard[4] = {static_cast<uint8_t>(test_server::DemoWorld::GUARD_ID), 0, 0, 0};
  const uint8_t mira[4] = {static_cast<uint8_t>(test_server::DemoWorld::MIRA_ID), 0, 0, 0};
  client.send(5, guard, 4);
  client.send(5, mira, 4);
  EXPECT_EQ(client.take(95, 1), (frames{{255, 255, 255, 255, 255, 255, 255, 255, 1, 0, 0, 0}}));
  EXPECT_TRUE(client.take(95, 1, 4).empty()) << "one answer, for Mira only";
  EXPECT_TRUE(has_line(client.take(0, 30, 10), "You see: Mira the Brave"));

  client.say("#demo achievements");
  EXPECT_TRUE(has_line(client.take(0, 30, 10), "Look at Mira"));
}

// The countable events on a clock the test moves: "#demo flowers" starts a harvest that gives
// a flower every three seconds (a pear with the third, a bee sting with the sixth) until you
// step away; "#demo wolf" walks you south of the wolf, where you both enter combat and each
// second's blow takes 10 of its 40 health; the fourth kills it with "You killed Wolf", and ten
// seconds later it stands there again.
TEST(DemoCounters, FlowersEveryThreeSecondsAndTheWolfHuntToItsDeath) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.step_ms = 10;
  options.bite_interval_ms = 3600000;
  test_server::DemoWorld world(server, options);
  std::atomic<int64_t> ms{3600000};
  test_server::DemoCounters counters(world, server, world.inventory(), options.start_x, options.start_y, false,
                                     [&ms] { return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms); });
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Hunter secret"));
  client.take(2, 100, 1);
  using frames = std::vector<std::vector<uint8_t>>;
  constexpr uint8_t ACTOR_COMMANDS = 2, REMOVE_ACTOR = 6, GET_NEW_INVENTORY_ITEM = 21, GET_ACTOR_DAMAGE = 47;
  auto lines = [&](int rounds) {
    std::vector<std::string> out;
    for (const auto& f : client.take(0, 20, rounds)) out.emplace_back(f.begin() + 2, f.end());
    return out;
  };
  auto has = [](const std::vector<std::string>& said, const std::string& line) {
    return std::find(said.begin(), said.end(), line) != said.end();
  };

  client.say("#demo flowers");
  EXPECT_TRUE(has(lines(20), "You started to harvest Flowers."));
  client.take(GET_NEW_INVENTORY_ITEM, 10, 2);
  struct flower_case {
    int flower;
    const char* event;  // with it, "" none
  };
  for (const flower_case& c : {flower_case{1, ""}, flower_case{2, ""}, flower_case{3, "Hunter found 1 Pear."},
                               flower_case{4, ""}, flower_case{5, ""},
                               flower_case{6, "Hunter was stung by a bee, losing 3 health points."}}) {
    SCOPED_TRACE(c.flower);
    ms += 2999;
    counters.tick();
    EXPECT_TRUE(client.take(GET_NEW_INVENTORY_ITEM, 1, 2).empty()) << "three seconds a flower";
    ms += 1;
    counters.tick();
    const frames given = client.take(GET_NEW_INVENTORY_ITEM, 1);
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0][0] | given[0][1] << 8, 13) << "the flowers' picture";
    EXPECT_EQ(given[0][2], c.flower) << "they stack";
    if (*c.event) EXPECT_TRUE(has(lines(10), c.event));
  }

  client.say("#demo wolf");
  const int wolf_x = options.start_x + test_server::DemoWorld::WOLF_DX;
  const int wolf_y = options.start_y + test_server::DemoWorld::WOLF_DY;
  int x = 0, y = 0;
  for (int i = 0; i < 300 && !(x == wolf_x && y == wolf_y - 1); ++i) {
    client.take(ACTOR_COMMANDS, 1, 1);
    world.your_cell(&x, &y);
  }
  ASSERT_EQ(x, wolf_x);
  ASSERT_EQ(y, wolf_y - 1);
  counters.tick();
  EXPECT_TRUE(has(lines(20), "You stopped harvesting.")) << "the walk ended the harvest";
  // Your and the wolf's commands, leaving out your steps.
  auto fight_commands = [&](size_t wanted) {
    frames out;
    for (int round = 0; round < 50 && out.size() < wanted; ++round)
      for (std::vector<uint8_t>& f : client.take(ACTOR_COMMANDS, 1, 1))
        if (f.size() >= 3 && !(f[0] == 1 && f[1] == 0 && f[2] >= 20 && f[2] < 28)) out.push_back(std::move(f));
    return out;
  };
  EXPECT_EQ(fight_commands(1), (frames{{1, 0, 38, 1, 0, 18, 3, 0, 42, 3, 0, 18}}))
      << "you face north, the wolf south, both in combat";
  for (int blow = 1; blow <= 4; ++blow) {
    SCOPED_TRACE(blow);
    ms += 1000;
    counters.tick();
    EXPECT_EQ(client.take(GET_ACTOR_DAMAGE, 1), (frames{{3, 0, 10, 0}}));
    const frames commands = fight_commands(2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (std::vector<uint8_t>{1, 0, 46}));
    if (blow < 4) EXPECT_EQ(commands[1], (std::vector<uint8_t>{3, 0, 5})) << "the wolf's pain";
    if (blow == 4) EXPECT_EQ(commands[1], (std::vector<uint8_t>{3, 0, 3, 1, 0, 19})) << "it dies, you stand down";
  }
  EXPECT_TRUE(has(lines(20), "You killed Wolf"));
  client.say("#demo wolf");
  EXPECT_TRUE(has(lines(20), "The wolf is gone for now."));
  ms += 9999;
  counters.tick();
  EXPECT_TRUE(client.take(REMOVE_ACTOR, 1, 2).empty());
  ms += 1;
  counters.tick();
  EXPECT_EQ(client.take(REMOVE_ACTOR, 1), (frames{{3, 0}}));
  const frames added = client.take(1, 10, 10);  // the log-in's actors came first
  EXPECT_TRUE(std::any_of(added.begin(), added.end(), [](const auto& f) { return f[0] == 3 && f[1] == 0; }))
      << "the wolf stands there again";
}

// The knowledge feature through the server: the topics known at log-in, the "#research" the
// client sends and its reply line, a topic's description, the position line, and the research
// that a dozen cells of walking end.
TEST(DemoKnowledge, TellsTopicsAnswersResearchAndEndsItAfterAWalk) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server, on_test_clock());
  test_server::DemoKnowledge knowledge(world, server, false);
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Scholar secret"));
  using frames = std::vector<std::vector<uint8_t>>;
  // The next server line that starts so, past the log-in's greetings and notices.
  auto server_line_from = [&](const std::string& start) {
    for (int i = 0; i < 10; ++i) {
      const auto lines = client.take(0, 1);
      if (lines.empty()) break;
      const std::string text = text_of(lines[0]);
      if (lines[0][0] == 3 && text.compare(2, start.size(), start) == 0) return text.substr(2);
    }
    return std::string();
  };
  // Topics 0, 2, 5, 10, ... 35 of the 40: five bytes, least significant bit first.
  EXPECT_EQ(client.take(55, 1), (frames{{0x25, 0x84, 0x10, 0x42, 0x08}}));

  client.say("#research");
  EXPECT_EQ(server_line_from("You are researching"),
            "You are researching Advanced Alchemy. Research points left: 40/100.");

  const uint8_t topic[2] = {7, 0};
  client.send(41, topic, 2);
  const auto text = client.take(57, 1);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text_of(text[0]), "Animal Lore: notes gathered by the scholars of the valley. Read it to learn more.");

  client.send(15, nullptr, 0);
  int x = 0, y = 0;
  world.your_cell(&x, &y);
  EXPECT_EQ(server_line_from("You are in"), "You are in Demo Valley [" + std::to_string(x) + "," + std::to_string(y) + "]");

  // Each step the walker sends is a cell the feature sees; the twelfth ends the research.
  world.walk_to(x + 20, y);
  for (int step = 0; step < 11; ++step) {
    ASSERT_EQ(client.take(2, 1).size(), 1u) << "step " << step;
    knowledge.tick();
    EXPECT_TRUE(client.take(56, 1, 1).empty()) << "step " << step;
  }
  ASSERT_EQ(client.take(2, 1).size(), 1u);
  knowledge.tick();
  EXPECT_EQ(client.take(56, 1), (frames{{12, 0}}));
  // The tenth cell brought attack experience first.
  const auto stats = client.take(49, 2);
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats.back(), test_server::single_stats({{47, 1024}, {65, 0}, {66, 0}}));
  client.say("#research");
  EXPECT_EQ(server_line_from("You are not"), "You are not researching anything.");
}

// The invasion window's side of the demo world: a moderator-channel line at log-in, then
// "#invasion" and "#invasion_cap" on the demo map bring at most ten of the named creature
// around the cell, and a minute later they go; other maps and creatures are refused.
TEST(DemoInvasion, ModeratorsInvadeTheDemoMapForAMinute) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  std::atomic<int64_t> ms{3600000};
  test_server::DemoInvasion invasion(world, server, false, [&ms] {
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms.load());
  });
  demo_client client;
  ASSERT_TRUE(client.log_in(server, world, "Caller secret"));
  bool moderator_line = false;
  for (const auto& line : client.take(0, 40, 10))
    moderator_line |= line == test_server::moderator_line(test_server::DemoInvasion::GREETING);
  EXPECT_TRUE(moderator_line) << "the log-in brings a line on channel 4";
  client.take(test_server::protocol::ADD_NEW_ACTOR, 50, 4);

  client.say("#invasion 200 192 1 wolf 12");
  const auto wolves = client.take(test_server::protocol::ADD_NEW_ACTOR, 11, 20);
  ASSERT_EQ(wolves.size(), 10u) << "at most ten";
  EXPECT_EQ(wolves[0], test_server::add_actor_payload(300, 202, 192, 0, test_server::DemoWorld::WOLF_TYPE, 4, 40, 40,
                                                      0, "Wolf"));
  client.say("#invasion_cap 192 184 1 wolf_leader 1 20");
  EXPECT_EQ(client.take(test_server::protocol::ADD_NEW_ACTOR, 1).size(), 1u);
  client.say("#invasion 200 192 2 wolf 3");
  client.say("#invasion 200 192 1 dragon 3");
  EXPECT_TRUE(client.take(test_server::protocol::ADD_NEW_ACTOR, 1, 10).empty()) << "another map or creature brings nobody";

  ms += 59999;
  invasion.tick();
  EXPECT_TRUE(client.take(test_server::protocol::REMOVE_ACTOR, 1, 4).empty());
  ms += 1;
  invasion.tick();
  EXPECT_EQ(client.take(test_server::protocol::REMOVE_ACTOR, 12, 20).size(), 11u) << "all go after a minute";
}

namespace {

// The demo world as test_server --demo-world plays it, logged in through a connection.
struct PlayedDemo {
  explicit PlayedDemo(test_server::DemoWorld::Options options, FILE* log = nullptr)
      : played(server, options, log) {}
  test_server::Server server{[] {
    test_server::Server::Options o;
    o.log = nullptr;
    return o;
  }()};
  bool started = server.start();
  test_server::PlayedWorld played;
  demo_client client;
  test_server::DemoWorld& world() { return played.world(); }
  // The server lines that came since the last call, up to the client's own chat line `marker`
  // sent after them (the world answers in order), each without its channel and colour bytes.
  std::vector<std::string> lines_until_marker(const std::string& marker) {
    client.say(marker);
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      for (const auto& frame : client.take(0, 1)) {
        const std::string text = text_of(frame);
        if (text.find(marker) != std::string::npos) return lines;
        if (text.size() > 2) lines.push_back(text.substr(2));
      }
    }
    ADD_FAILURE() << "the marker did not come back";
    return lines;
  }
};

}  // namespace

// Every "#demo" word of the played world is one feature: listed once, and "#demo teleport" is
// the flash out to your right and in to your left. What the client asks of the world's other
// players goes into the world's log, not to standard error.
TEST(PlayedWorld, EachWordIsOneFeatureAndPrivateMessagesGoToTheLog) {
  const std::string log_path = orvane_test::make_scratch_dir("played") + "/world.log";
  FILE* log = fopen(log_path.c_str(), "w");
  ASSERT_TRUE(log);
  {
    PlayedDemo demo(test_server::DemoWorld::Options{}, log);
    ASSERT_TRUE(demo.started);
    ASSERT_TRUE(demo.client.log_in(demo.server, demo.world(), "Lister secret"));
    demo.lines_until_marker("before the list");
    demo.client.say("#demo");
    std::map<std::string, int> listed;
    for (const std::string& line : demo.lines_until_marker("after the list"))
      if (line.rfind("  #demo ", 0) == 0) ++listed[line.substr(8, line.find(' ', 8) - 8)];
    EXPECT_GT(listed.size(), 40u);
    for (const auto& [word, times] : listed) EXPECT_EQ(times, 1) << "#demo " << word;

    int x = 0, y = 0;
    demo.world().your_cell(&x, &y);
    demo.client.say("#demo teleport");
    using frames = std::vector<std::vector<uint8_t>>;
    EXPECT_EQ(demo.client.take(test_server::TELEPORT_OUT, 1), (frames{test_server::teleport_payload(x + 2, y)}));
    EXPECT_EQ(demo.client.take(test_server::TELEPORT_IN, 1), (frames{test_server::teleport_payload(x - 2, y)}));

    const std::string pm = "Sylva are you still by the fountain?";
    demo.client.send(2, reinterpret_cast<const uint8_t*>(pm.data()), static_cast<int>(pm.size()));
    bool read = false;
    for (const std::string& line : demo.lines_until_marker("after the message"))
      read = read || line == "Sylva read your message.";
    EXPECT_TRUE(read);
  }
  fclose(log);
  EXPECT_NE(orvane_test::read_file(log_path).find("private message to Sylva: are you still by the fountain?"),
            std::string::npos);
}

// A word that promises to take you somewhere gets you there from anywhere on the demo map: from
// the square and from near each corner, round houses, trees, fences and water.
TEST(PlayedWorld, EveryWordThatTakesYouSomewhereGetsYouThereFromAnywhere) {
  const std::string map = orvane_test::bundle_data_dir() + "maps/demo.ovm";
  test_server::DemoGround ground;
  std::string error;
  ASSERT_TRUE(ground.load(map, &error)) << error;
  test_server::DemoWorld::Options options;
  options.ground_map = map;
  options.step_ms = 0;
  PlayedDemo demo(options);
  ASSERT_TRUE(demo.started);
  ASSERT_TRUE(demo.client.log_in(demo.server, demo.world(), "Walker secret"));
  test_server::DemoWorld& world = demo.world();
  using cell = std::pair<int, int>;
  auto where = [&] {
    cell c;
    world.your_cell(&c.first, &c.second);
    return c;
  };
  auto goal = [&] {
    cell c;
    world.your_goal(&c.first, &c.second);
    return c;
  };
  // Waits until you stand still, reading what the world sent meanwhile.
  auto arrive = [&] {
    const bool standing = world.wait_until_standing(30000);
    demo.client.take(255, 1, 1);
    demo.client.inbox.clear();
    return standing;
  };
  // Says the word and waits until it set out for a new goal, then until you stand.
  auto walk_by_word = [&](const std::string& word) {
    const cell from = goal();
    demo.client.say("#demo " + word);
    for (int i = 0; i < 200 && goal() == from; ++i) demo.client.take(255, 1, 1);
    if (goal() == from) return false;
    return arrive();
  };
  // The starts: your start on the square and the walkable cells nearest to the map's corners.
  std::vector<cell> starts = {where()};
  for (const cell& corner : {cell{24, 24}, cell{360, 24}, cell{24, 360}, cell{360, 360}}) {
    cell found{-1, -1};
    for (int r = 0; r < 20 && found.first < 0; ++r)
      for (int dy = -r; dy <= r && found.first < 0; ++dy)
        for (int dx = -r; dx <= r && found.first < 0; ++dx)
          if (ground.walkable(corner.first + dx, corner.second + dy)) found = {corner.first + dx, corner.second + dy};
    ASSERT_GE(found.first, 0);
    starts.push_back(found);
  }
  const char* const words[] = {"lake",   "chimney", "looks", "teleporters", "shadows",
                               "codes",  "bank",    "trade", "achievements"};
  for (const cell& start : starts) {
    for (const char* word : words) {
      SCOPED_TRACE("#demo " + std::string(word) + " from " + std::to_string(start.first) + "," +
                   std::to_string(start.second));
      world.lead_to(start.first, start.second);
      ASSERT_TRUE(arrive());
      ASSERT_EQ(where(), start);
      ASSERT_TRUE(walk_by_word(word)) << "no walk";
      EXPECT_EQ(where(), goal()) << "stopped at " << where().first << "," << where().second;
    }
  }
  // The guard's fight and your hunt of the wolf, once each (they go on for a while after).
  for (const char* word : {"fight", "wolf"}) {
    SCOPED_TRACE(word);
    world.lead_to(starts.back().first, starts.back().second);
    ASSERT_TRUE(arrive());
    ASSERT_TRUE(walk_by_word(word)) << "no walk";
    EXPECT_EQ(where(), goal()) << "stopped at " << where().first << "," << where().second;
  }
}
