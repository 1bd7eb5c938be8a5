// The main updater: its two list readers, the mirror draw and the HTTP reply reader as
// tables of cases, then the whole road against the loopback mirror stand-in: the list from a
// drawn mirror, the check against the local copies, the downloads in every reply framing,
// the MD5 checks, the moves into the updates folder and the restart offer, and every way a
// download fails without a restart being offered.
#include <SDL.h>
#include <SDL_net.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "config/translations.h"
#include "core/startup.h"
#include "io/ovpathwrapper.h"
#include "net/http_get.h"
#include "net/http_reply.h"
#include "net/update_limits.h"
#include "net/update_lists.h"
#include "net/updater.h"
#include "net_test_support.h"
#include "support/test_support.h"
#include "test_server/http_server.h"

using namespace orvane_test;
using Reply = test_server::HttpServer::Reply;

namespace {

using net_test::md5_hex;

// A body whose MD5 begins with a zero byte: such a digest must be checked like any other.
std::string body_with_zero_first_digest_byte() {
  for (int i = 0;; ++i) {
    std::string body = "zero-led digest " + std::to_string(i) + "\n";
    if (md5_hex(body).compare(0, 2, "00") == 0) return body;
  }
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// --- "mirrors.lst" ---

struct mirror_list_case {
  const char* what;
  const char* text;
  std::vector<std::string> mirrors;
};

const mirror_list_case mirror_list_cases[] = {
    {"empty", "", {}},
    {"comments only", "# mirrors\n#another.example.org\n", {}},
    {"lines under 7 characters after the cut", "a.b.c\nab.cd \t \n", {}},
    {"a blank first character", " mirror.example.org\n", {}},
    {"trailing blanks cut", "mirror.example.org  \r\n", {"mirror.example.org"}},
    {"a port", "127.0.0.1:8080\n", {"127.0.0.1:8080"}},
    {"several, comments between", "one.example.org\n#x.example.org\ntwo.example.org\n",
     {"one.example.org", "two.example.org"}},
    {"a request in a host name", "evil.org/x HTTP/1.0\nevil.org\rX: y\n", {}},
    {"a port out of range or empty", "example.org:0\nexample.org:65536\nexample.org:\n", {}},
};

TEST(UpdateLists, MirrorListKeepsOnlyHostLines) {
  for (const mirror_list_case& c : mirror_list_cases) {
    FILE* f = fmemopen(const_cast<char*>(c.text), strlen(c.text), "r");
    if (!f) f = tmpfile();  // fmemopen refuses an empty buffer on some systems
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_mirror_list(f), c.mirrors) << c.what;
    fclose(f);
  }
}

TEST(UpdateLists, MirrorListStopsAt256) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "mirror" + std::to_string(i) + ".example.org\n";
  FILE* f = fmemopen(text.data(), text.size(), "r");
  ASSERT_NE(f, nullptr);
  const std::vector<std::string> mirrors = read_mirror_list(f);
  fclose(f);
  ASSERT_EQ(mirrors.size(), 256u);
  EXPECT_EQ(mirrors.back(), "mirror255.example.org");
}

TEST(UpdateLists, MirrorAddressSplitsThePort) {
  char host[MIRROR_NAME_SIZE];
  uint16_t port = 0;
  ASSERT_EQ(split_mirror_address("updates.example.org", host, sizeof(host), &port), 1);
  EXPECT_STREQ(host, "updates.example.org");
  EXPECT_EQ(port, 80);
  ASSERT_EQ(split_mirror_address("127.0.0.1:2080", host, sizeof(host), &port), 1);
  EXPECT_STREQ(host, "127.0.0.1");
  EXPECT_EQ(port, 2080);
  EXPECT_EQ(split_mirror_address("a b", host, sizeof(host), &port), 0);
}

// --- the mirror draw ---

struct mirror_draw_case {
  const char* what;
  int count;
  int current;
  std::vector<int> draws;  // what the generator gives, in turn
  int chosen;
  int draws_used;
};

const mirror_draw_case mirror_draw_cases[] = {
    {"one mirror is always taken, nothing drawn", 1, 0, {}, 0, 0},
    {"a different mirror at once", 3, 1, {2}, 2, 1},
    {"the failed one redrawn once", 3, 1, {1, 0}, 0, 2},
    {"the failed one drawn four times stands", 2, 0, {0, 0, 0, 0, 1}, 0, 4},
    {"no current mirror yet", 2, -1, {1}, 1, 1},
};

TEST(UpdateLists, MirrorDrawAvoidsTheFailedMirrorAtMostFourTimes) {
  for (const mirror_draw_case& c : mirror_draw_cases) {
    size_t used = 0;
    const int chosen = draw_mirror_index(c.count, c.current, [&](int count) {
      EXPECT_EQ(count, c.count) << c.what;
      return used < c.draws.size() ? c.draws[used++] : 0;
    });
    EXPECT_EQ(chosen, c.chosen) << c.what;
    EXPECT_EQ(static_cast<int>(used), c.draws_used) << c.what;
  }
}

// --- "files.lst" lines ---

struct list_line_case {
  const char* line;
  int kind;
  const char* name;
};

const char* const A_DIGEST = "0123456789abcdefFEDCBA9876543210";

const list_line_case list_line_cases[] = {
    {"./(maps/new.elm) 0123456789abcdefFEDCBA9876543210\n", UPDATE_LINE_FETCH, "maps/new.elm"},
    {"x (textures/a.dds)  0123456789abcdefFEDCBA9876543210", UPDATE_LINE_FETCH, "textures/a.dds"},
    {"x (old.txt) none\n", UPDATE_LINE_REMOVE, "old.txt"},
    {"x (old.txt) NONE\n", UPDATE_LINE_REMOVE, "old.txt"},
    {"x (old.txt) NoNe\n", UPDATE_LINE_REMOVE, "old.txt"},
    {"x (/etc/passwd) 0123456789abcdefFEDCBA9876543210", UPDATE_LINE_SKIP, ""},
    {"x (\\windows\\a) 0123456789abcdefFEDCBA9876543210", UPDATE_LINE_SKIP, ""},
    {"x (c:/a.txt) 0123456789abcdefFEDCBA9876543210", UPDATE_LINE_SKIP, ""},
    {"x (maps/../../a.txt) 0123456789abcdefFEDCBA9876543210", UPDATE_LINE_SKIP, ""},
    {"x (a..b) none", UPDATE_LINE_SKIP, ""},
    {"x (certificates/x.pem) 0123456789abcdefFEDCBA9876543210", UPDATE_LINE_SKIP, ""},
    {"x (./Certificates/x.pem) none", UPDATE_LINE_SKIP, ""},
    {"x (certificates.txt) 0123456789abcdefFEDCBA9876543210", UPDATE_LINE_FETCH, "certificates.txt"},
    {"x (a\tb.txt) 0123456789abcdefFEDCBA9876543210", UPDATE_LINE_SKIP, ""},
    {"x (a.txt) 0123456789abcdef", UPDATE_LINE_SKIP, ""},
    {"x (a.txt) 0123456789abcdefFEDCBA987654321g", UPDATE_LINE_SKIP, ""},
    {"x (a.txt)", UPDATE_LINE_SKIP, ""},
    {"x () 0123456789abcdefFEDCBA9876543210", UPDATE_LINE_SKIP, ""},
    {"# a comment", UPDATE_LINE_SKIP, ""},
    {"", UPDATE_LINE_SKIP, ""},
};

TEST(UpdateLists, ListLinesGiveNameAndDigestAndRefuseUnsafeNames) {
  for (const list_line_case& c : list_line_cases) {
    char name[UPDATE_NAME_MAX + 1];
    uint8_t digest[16] = {};
    const int kind = parse_update_list_line(c.line, name, digest);
    EXPECT_EQ(kind, c.kind) << c.line;
    if (kind != UPDATE_LINE_SKIP) EXPECT_STREQ(name, c.name) << c.line;
    if (kind == UPDATE_LINE_FETCH) {
      const uint8_t expected[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                    0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
      EXPECT_EQ(memcmp(digest, expected, 16), 0) << c.line;
    }
  }
}

TEST(UpdateLists, ListNamesAreCutAt250Characters) {
  const std::string line = "x (" + std::string(260, 'a') + ") " + A_DIGEST;
  char name[UPDATE_NAME_MAX + 1];
  uint8_t digest[16];
  // The scan stops inside the name, so the rest of the line is no digest.
  EXPECT_EQ(parse_update_list_line(line.c_str(), name, digest), UPDATE_LINE_SKIP);
}

// --- the HTTP reply ---

struct reply_case {
  const char* what;
  std::string reply;
  int status;
  std::string body;  // what reaches the file
};

const std::string HEAD = "HTTP/1.1 200 OK\r\n";

const reply_case reply_cases[] = {
    {"Content-Length", HEAD + "Content-Length: 5\r\n\r\nhello", DOWNLOAD_OK, "hello"},
    {"bytes past Content-Length are not written", HEAD + "Content-Length: 2\r\n\r\nhello", DOWNLOAD_OK, "he"},
    {"short body", HEAD + "Content-Length: 10\r\n\r\nhello", DOWNLOAD_BAD_REPLY, "hello"},
    {"empty body by length", HEAD + "Content-length: 0\r\n\r\n", DOWNLOAD_OK, ""},
    {"to the close", HEAD + "Connection: close\r\n\r\nall of it", DOWNLOAD_OK, "all of it"},
    {"chunked", HEAD + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1;x=y\r\n!\r\n0\r\nTrailer: 1\r\n\r\n",
     DOWNLOAD_OK, "hello!"},
    {"chunked without its last chunk", HEAD + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", DOWNLOAD_BAD_REPLY,
     "hello"},
    {"chunk data longer than its size", HEAD + "Transfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n0\r\n\r\n",
     DOWNLOAD_BAD_REPLY, "he"},
    {"a bad chunk size", HEAD + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", DOWNLOAD_BAD_REPLY, ""},
    {"an unknown encoding", HEAD + "Transfer-Encoding: gzip\r\n\r\nhello", DOWNLOAD_BAD_REPLY, ""},
    {"a bad length", HEAD + "Content-Length: -5\r\n\r\nhello", DOWNLOAD_BAD_REPLY, ""},
    {"404 writes no body", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", 404, ""},
    {"no status line", "hello there\r\n\r\nbody", DOWNLOAD_NO_STATUS, ""},
    {"nothing at all", "", DOWNLOAD_NO_STATUS, ""},
    {"a header that never ends", HEAD + "Content-Length: 5\r\n", DOWNLOAD_NO_STATUS, ""},
    {"a header too long", HEAD + "X: " + std::string(HTTP_HEADER_MAX, 'x') + "\r\n\r\nhello", DOWNLOAD_NO_STATUS, ""},
};

bool append_to(void* context, const uint8_t* bytes, size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), length);
  return true;
}

// Feeds the reply in pieces of the given size (0: whole) to a reader with the cap.
int read_reply(const std::string& reply, size_t piece, std::string* body, uint64_t cap = UPDATE_ENTRY_MAX) {
  http_reply_reader reader(append_to, body, cap);
  for (size_t at = 0; at < reply.size();) {
    const size_t n = piece ? std::min(piece, reply.size() - at) : reply.size();
    if (!reader.feed(reinterpret_cast<const uint8_t*>(reply.data()) + at, n)) break;
    at += n;
  }
  return reader.finish();
}

TEST(HttpReply, FramesTheBodyHoweverTheBytesArrive) {
  for (const reply_case& c : reply_cases) {
    for (size_t piece : {size_t{0}, size_t{1}, size_t{3}, size_t{1024}}) {
      std::string body;
      EXPECT_EQ(read_reply(c.reply, piece, &body), c.status) << c.what << ", pieces of " << piece;
      EXPECT_EQ(body, c.body) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(HttpReply, HeaderEndStraddlingTwoReadsAtEveryPoint) {
  const std::string reply = HEAD + "Content-Length: 4\r\n\r\nbody";
  for (size_t cut = 1; cut < reply.size(); ++cut) {
    std::string body;
    http_reply_reader reader(append_to, &body);
    reader.feed(reinterpret_cast<const uint8_t*>(reply.data()), cut);
    reader.feed(reinterpret_cast<const uint8_t*>(reply.data()) + cut, reply.size() - cut);
    EXPECT_EQ(reader.finish(), DOWNLOAD_OK) << "cut at " << cut;
    EXPECT_EQ(body, "body") << "cut at " << cut;
  }
}

TEST(HttpReply, AFailingSinkFailsTheReply) {
  const std::string reply = HEAD + "Content-Length: 5\r\n\r\nhello";
  http_reply_reader reader([](void*, const uint8_t*, size_t) { return false; }, nullptr);
  EXPECT_FALSE(reader.feed(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()));
  EXPECT_EQ(reader.finish(), DOWNLOAD_BAD_REPLY);
}

// A body past the reader's cap fails before the bytes past the cap reach the sink, however it
// is framed; a Content-Length past the cap fails before any of the body does.
TEST(HttpReply, ABodyPastTheCapFailsWithoutReachingTheSink) {
  constexpr uint64_t CAP = 8;
  const reply_case cases[] = {
      {"a length at the cap", HEAD + "Content-Length: 8\r\n\r\n12345678", DOWNLOAD_OK, "12345678"},
      {"a length past the cap", HEAD + "Content-Length: 9\r\n\r\n123456789", DOWNLOAD_TOO_LARGE, ""},
      {"a length of 2^40", HEAD + "Content-Length: 1099511627776\r\n\r\n1234", DOWNLOAD_TOO_LARGE, ""},
      {"to the close, at the cap", HEAD + "\r\n12345678", DOWNLOAD_OK, "12345678"},
      {"to the close, past the cap", HEAD + "\r\n123456789", DOWNLOAD_TOO_LARGE, ""},
      {"chunks past the cap", HEAD + "Transfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n5\r\n67890\r\n0\r\n\r\n",
       DOWNLOAD_TOO_LARGE, "12345"},
  };
  for (const reply_case& c : cases) {
    for (size_t piece : {size_t{0}, size_t{1}}) {
      std::string body;
      EXPECT_EQ(read_reply(c.reply, piece, &body, CAP), c.status) << c.what << ", pieces of " << piece;
      EXPECT_LE(body.size(), CAP) << c.what;
      if (piece == 0) EXPECT_EQ(body, c.body) << c.what;
    }
  }
}

// --- the pace of a download ---

TEST(DownloadPace, FailsPastTheDeadlineOrAWindowUnderTheLeastRate) {
  const uint64_t WINDOW_BYTES = UPDATE_LEAST_RATE * UPDATE_RATE_WINDOW_MS / 1000;
  struct step {
    int64_t at_ms;
    uint64_t bytes;
  };
  struct pace_case {
    const char* what;
    int64_t deadline_ms;
    std::vector<step> steps;
    size_t failing_step;  // steps.size(): none fails
  };
  const pace_case cases[] = {
      {"quick and small", 60000, {{10, 5}, {900, 2000}}, 2},
      {"a drip of a byte a second", UPDATE_FILE_DEADLINE_MS, {{1000, 1}, {29000, 29}, {30000, 30}}, 2},
      {"silence until a window ends", 60000, {{UPDATE_RATE_WINDOW_MS, 0}}, 0},
      {"each window just at the rate", UPDATE_FILE_DEADLINE_MS,
       {{UPDATE_RATE_WINDOW_MS, WINDOW_BYTES}, {2 * UPDATE_RATE_WINDOW_MS, 2 * WINDOW_BYTES}},
       2},
      {"a fast start does not pay for a slow window", UPDATE_FILE_DEADLINE_MS,
       {{1000, 100 * WINDOW_BYTES}, {UPDATE_RATE_WINDOW_MS, 100 * WINDOW_BYTES},
        {2 * UPDATE_RATE_WINDOW_MS, 100 * WINDOW_BYTES + 10}},
       2},
      {"fast but past the list's deadline", UPDATE_LIST_DEADLINE_MS,
       {{UPDATE_RATE_WINDOW_MS, 10 * WINDOW_BYTES}, {UPDATE_LIST_DEADLINE_MS - 1, 20 * WINDOW_BYTES},
        {UPDATE_LIST_DEADLINE_MS, 21 * WINDOW_BYTES}},
       2},
  };
  for (const pace_case& c : cases) {
    download_pace pace(1000000, c.deadline_ms);
    size_t failed = c.steps.size();
    for (size_t i = 0; i < c.steps.size() && failed == c.steps.size(); ++i)
      if (!pace.keeps_up(1000000 + c.steps[i].at_ms, c.steps[i].bytes)) failed = i;
    EXPECT_EQ(failed, c.failing_step) << c.what;
  }
  // The deadlines themselves: a minute for the list, the largest file at the least rate (at
  // least five minutes) for a file.
  EXPECT_EQ(UPDATE_LIST_DEADLINE_MS, 60000);
  EXPECT_GE(UPDATE_FILE_DEADLINE_MS, 300000);
  EXPECT_GE(UPDATE_FILE_DEADLINE_MS * UPDATE_LEAST_RATE / 1000, UPDATE_ENTRY_MAX);
}

// --- the restart window's countdown ---

TEST(RestartCountdown, CountsDownFromTenSecondsToRestarting) {
  init_localised_strings();  // the English texts
  update_restart_countdown = 20;
  std::vector<std::string> lines;
  int ending = 0;
  for (int tick = 0; tick <= 21 && !ending; ++tick) {
    char line[160];
    ending = restart_countdown_text(update_restart_countdown.load(), line, sizeof(line));
    if (lines.empty() || lines.back() != line) lines.push_back(line);
    // What the half-second timer does to it (the timer itself also beats the connection's heart).
    if (update_restart_countdown > 0) update_restart_countdown--;
  }
  // Whole seconds are the half-seconds halved: the last half second shows 0.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines.front(), "Client will restart in 10 seconds");
  EXPECT_EQ(lines[10], "Client will restart in 0 seconds");
  EXPECT_EQ(lines.back(), "Restarting...");
  EXPECT_EQ(ending, 1);
  EXPECT_EQ(update_restart_countdown.load(), 0);
}

// --- the whole road against the loopback mirror ---

struct offered_restart {
  int calls = 0;
  int countdown = 0;
};
offered_restart offered;

int record_restart_offer(int, int, int countdown) {
  ++offered.calls;
  offered.countdown = countdown;
  return -1;
}

// The clock that the tests move by hand.
std::atomic<int64_t> fake_now{0};
int64_t fake_clock() { return fake_now; }

class UpdaterRoad : public ::testing::Test {
 protected:
  static constexpr int ROAD_TIMEOUT_MS = 30000;

  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(SDLNet_Init(), 0) << SDLNet_GetError();
    data = make_scratch_dir("update_data") + "/";
    ASSERT_LT(data.size(), sizeof(data_dir));
    strcpy(saved_data_dir, data_dir);
    strcpy(data_dir, data.c_str());
    updates = updates_dir();
    ASSERT_EQ(std::system(("rm -rf '" + updates + "' && mkdir -p '" + updates + "'").c_str()), 0);
    test_server::HttpServer::Options options;
    options.log = nullptr;
    mirror = std::make_unique<test_server::HttpServer>(options);
    ASSERT_TRUE(mirror->start());
    offered = {};
    update_restart_opener = record_restart_offer;
    update_mirror_seed = 7;
    saved_timeout = update_receive_timeout_ms;
    saved_connect_timeout = update_connect_timeout_ms;
    saved_resolve = update_resolve_host;
    saved_clock = update_clock_ms;
  }

  void TearDown() override {
    clean_update();
    // A download the exit left to end on its own must have ended before the next test.
    net_test::HeldLookup::instance().release();
    EXPECT_TRUE(net_test::wait_for([] { return update_threads_alive() == 0; }, ROAD_TIMEOUT_MS));
    update_restart_opener = open_restart_window;
    update_mirror_seed = 0;
    update_receive_timeout_ms = saved_timeout;
    update_connect_timeout_ms = saved_connect_timeout;
    update_resolve_host = saved_resolve;
    update_clock_ms = saved_clock;
    if (mirror) mirror->stop();
    strcpy(data_dir, saved_data_dir);
    SDLNet_Quit();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  std::string live_mirror() const { return "127.0.0.1:" + std::to_string(mirror->port()); }

  void write_mirrors(const std::string& text) { write_file(data + "mirrors.lst", text); }

  // Serves the list and the files (name, body), the list naming each with its digest.
  void serve_update(const std::vector<std::pair<std::string, std::string>>& files, const std::string& more_lines = "") {
    std::string list;
    for (const auto& f : files) {
      list += "./(" + f.first + ") " + md5_hex(f.second) + "\n";
      mirror->serve("/updates197/" + f.first, f.second);
    }
    mirror->serve("/updates197/files.lst", list + more_lines);
  }

  // Runs the updater as the main loop would, handing it its user events, until the list
  // check has ended and no download is left; false on the time-out.
  bool run_road() {
    start_mirror_update();
    return pump_road();
  }

  bool pump_road() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ROAD_TIMEOUT_MS);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!main_update_running()) return true;
      SDL_Event event;
      if (!SDL_WaitEventTimeout(&event, 100) || event.type != SDL_USEREVENT) continue;
      if (event.user.code == 2) do_handle_update_download(event.user.data1);
      if (event.user.code == 3) handle_file_download(event.user.data1);
    }
    return false;
  }

  // The download folder of the updater's temporary files.
  static std::vector<std::string> temporary_files() { return list_dir(std::string(server_config_dir()) + "tmp"); }

  std::string data, updates;
  char saved_data_dir[sizeof(data_dir)] = "";
  int saved_timeout = 0, saved_connect_timeout = 0;
  int (*saved_resolve)(const char*, uint16_t, sockaddr_in*) = nullptr;
  int64_t (*saved_clock)() = nullptr;
  std::unique_ptr<test_server::HttpServer> mirror;
};

TEST_F(UpdaterRoad, FetchesWhatDiffersMovesItIntoPlaceAndOffersTheRestart) {
  // A dead mirror beside the live one: the list attempts move on to the live one.
  write_mirrors("# the demo mirrors\n127.0.0.1:1\n" + live_mirror() + "\n");
  const std::string current = "already current\n";
  write_file(data + "current.txt", current);
  ASSERT_EQ(std::system(("mkdir -p '" + updates + "maps' && echo stale > '" + updates + "gone.txt'").c_str()), 0);
  const std::string zero_led = body_with_zero_first_digest_byte();
  serve_update({{"new.txt", "new file\n"}, {"maps/deep.elm", std::string(5000, 'm')}, {"zero.txt", zero_led}},
               "./(current.txt) " + md5_hex(current) + "\n./(gone.txt) none\n./(certificates/x.pem) " +
                   md5_hex("x") + "\n./(../outside.txt) " + md5_hex("x") + "\n");
  mirror->serve("/updates197/current.txt", current);
  mirror->set_reply("/updates197/maps/deep.elm", Reply::chunked);
  mirror->set_reply("/updates197/zero.txt", Reply::split_header);

  ASSERT_TRUE(run_road());
  EXPECT_EQ(read_file(updates + "new.txt"), "new file\n");
  EXPECT_EQ(read_file(updates + "maps/deep.elm"), std::string(5000, 'm'));
  EXPECT_EQ(read_file(updates + "zero.txt"), zero_led);
  EXPECT_FALSE(exists(updates + "gone.txt"));
  EXPECT_FALSE(exists(updates + "current.txt"));
  EXPECT_EQ(mirror->request_count("/updates197/current.txt"), 0u);
  EXPECT_EQ(mirror->request_count("/updates197/certificates/x.pem"), 0u);
  EXPECT_EQ(mirror->request_count("/updates197/files.lst"), 1u);
  EXPECT_EQ(updated_file_count(), 3);
  EXPECT_EQ(offered.calls, 1);
  EXPECT_EQ(offered.countdown, 10);
  // The request names the mirror as given, port and all, and the version's folder.
  const std::vector<std::string> texts = mirror->request_texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front().rfind("GET http://" + live_mirror() + "/updates197/files.lst HTTP/1.1\r\nHost: " +
                                    live_mirror() + "\r\n", 0),
            0u)
      << texts.front();

  // A second run finds every file current and fetches nothing.
  clean_update();
  offered = {};
  ASSERT_TRUE(run_road());
  EXPECT_EQ(mirror->requests().back(), "/updates197/files.lst");
  EXPECT_EQ(mirror->request_count("/updates197/new.txt"), 1u);
  EXPECT_EQ(updated_file_count(), 0);
  EXPECT_EQ(offered.calls, 0);
}

TEST_F(UpdaterRoad, AGzipCompressedListIsRead) {
  write_mirrors(live_mirror() + "\n");
  const std::string list = "./(packed.txt) " + md5_hex("packed\n") + "\n";
  std::string packed(list.size() + 64, '\0');
  uLongf packed_size = packed.size();
  // A gzip stream: deflate with the gzip wrapper (window bits 15 + 16).
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(list.data()));
  z.avail_in = static_cast<uInt>(list.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  packed_size = z.total_out;
  deflateEnd(&z);
  packed.resize(packed_size);
  mirror->serve("/updates197/files.lst", packed);
  mirror->serve("/updates197/packed.txt", "packed\n");
  ASSERT_TRUE(run_road());
  EXPECT_EQ(read_file(updates + "packed.txt"), "packed\n");
  EXPECT_EQ(offered.calls, 1);
}

struct failing_file_case {
  const char* what;
  Reply reply;
};

const failing_file_case failing_file_cases[] = {
    {"404", Reply::not_found},
    {"a body whose MD5 differs, its digest led by a zero byte", Reply::wrong_body},
    {"a body cut short", Reply::truncated},
    {"a silent mirror", Reply::silent},
};

TEST_F(UpdaterRoad, AFailedFileStopsTheRestartButTheOthersArrive) {
  update_receive_timeout_ms = 500;
  write_mirrors(live_mirror() + "\n");
  for (const failing_file_case& c : failing_file_cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system(("rm -rf '" + updates + "' && mkdir -p '" + updates + "'").c_str()), 0);
    const std::string bad = body_with_zero_first_digest_byte();
    serve_update({{"good1.txt", "one\n"}, {"bad.txt", bad}, {"good2.txt", "two\n"}});
    mirror->set_reply("/updates197/bad.txt", c.reply);
    offered = {};
    ASSERT_TRUE(run_road());
    EXPECT_FALSE(exists(updates + "bad.txt"));
    EXPECT_EQ(read_file(updates + "good1.txt"), "one\n");
    EXPECT_EQ(read_file(updates + "good2.txt"), "two\n");
    EXPECT_EQ(updated_file_count(), 0);
    EXPECT_EQ(offered.calls, 0);
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
    clean_update();
  }
}

TEST_F(UpdaterRoad, ThreeFailedListAttemptsGiveUp) {
  write_mirrors(live_mirror() + "\n");
  mirror->set_reply("", Reply::not_found);
  ASSERT_TRUE(run_road());
  EXPECT_EQ(mirror->request_count("/updates197/files.lst"), 3u);
  EXPECT_EQ(mirror->requests().size(), 3u);
  EXPECT_EQ(offered.calls, 0);
}

TEST_F(UpdaterRoad, NoMirrorStartsNoDownload) {
  for (const char* text : {"", "# nothing\n", "a.b\nshort\n"}) {
    write_mirrors(text);
    ASSERT_TRUE(run_road());
    clean_update();
  }
  EXPECT_TRUE(mirror->requests().empty());
}

// A hostile mirror's bodies: without end, framed by the close or chunked, or announced as
// 2^40 bytes. Each fails its download once past the cap, so the disk holds at most the cap
// (the mirror cannot have sent the client more than it counts, buffers aside), and nothing
// of it stays: no list, no file, no temporary file.
struct hostile_body_case {
  const char* what;
  const char* name;  // below /updates197/
  Reply reply;
  uint64_t cap;
  size_t requests;
};

const hostile_body_case hostile_body_cases[] = {
    {"a list framed by the close, without end", "files.lst", Reply::endless_to_close, UPDATE_LIST_MAX, 3},
    {"a list in chunks without end", "files.lst", Reply::endless_chunked, UPDATE_LIST_MAX, 3},
    {"a file framed by the close, without end", "big.dat", Reply::endless_to_close, UPDATE_ENTRY_MAX, 1},
    {"a file of 2^40 bytes", "big.dat", Reply::huge_length, UPDATE_ENTRY_MAX, 1},
};

TEST_F(UpdaterRoad, ABodyPastTheCapFailsItsDownloadAndLeavesNothing) {
  // What the loopback connection can hold in its buffers beyond what the client read.
  constexpr uint64_t BUFFERED = 16ull * 1024 * 1024;
  static_assert(UPDATE_ENTRY_MAX + BUFFERED < test_server::HttpServer::ENDLESS_LIMIT);
  for (const hostile_body_case& c : hostile_body_cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system(("rm -rf '" + updates + "' && mkdir -p '" + updates + "'").c_str()), 0);
    mirror = std::make_unique<test_server::HttpServer>(test_server::HttpServer::Options{"127.0.0.1", 0, "", nullptr});
    ASSERT_TRUE(mirror->start());
    write_mirrors(live_mirror() + "\n");
    serve_update({{"small.txt", "small\n"}, {"big.dat", "big\n"}});
    const std::string path = std::string("/updates197/") + c.name;
    mirror->set_reply(path, c.reply);
    offered = {};
    ASSERT_TRUE(run_road());
    EXPECT_EQ(mirror->request_count(path), c.requests);
    const std::vector<std::string> requests = mirror->requests();
    const std::vector<uint64_t> sent = mirror->sent_bytes();
    for (size_t i = 0; i < requests.size(); ++i)
      if (requests[i] == path) EXPECT_LE(sent[i], c.cap + BUFFERED) << "request " << i;
    EXPECT_FALSE(exists(updates + c.name));
    EXPECT_EQ(exists(updates + "small.txt"), c.requests == 1);
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
    EXPECT_EQ(offered.calls, 0);
    clean_update();
    mirror->stop();
  }
}

// A list naming a file twice, "none" and a digest, acts on the later line only: acting on
// both removed and fetched the file again on every start, and restarted for it every time.
TEST_F(UpdaterRoad, AFileNamedTwiceCountsOnceByItsLaterLine) {
  write_mirrors(live_mirror() + "\n");
  const std::string x = "x file\n", y = "y file\n";
  mirror->serve("/updates197/x.txt", x);
  mirror->serve("/updates197/y.txt", y);
  write_file(updates + "y.txt", y);
  mirror->serve("/updates197/files.lst", "./(x.txt) none\n./(x.txt) " + md5_hex(x) + "\n./(y.txt) " + md5_hex(y) +
                                             "\nx (./y.txt) none\n");
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    offered = {};
    ASSERT_TRUE(run_road());
    EXPECT_EQ(read_file(updates + "x.txt"), x);
    EXPECT_FALSE(exists(updates + "y.txt"));
    EXPECT_EQ(mirror->request_count("/updates197/x.txt"), 1u);
    EXPECT_EQ(mirror->request_count("/updates197/y.txt"), 0u);
    EXPECT_EQ(offered.calls, start == 0 ? 1 : 0);
    clean_update();
  }
}

// Files that arrive again under the list the last restart was for (something removed them
// meanwhile) are put in place, but the client does not restart for that list a second time;
// a new list restarts it again.
TEST_F(UpdaterRoad, TheClientRestartsOnceForAList) {
  write_mirrors(live_mirror() + "\n");
  serve_update({{"a.txt", "a\n"}});
  ASSERT_TRUE(run_road());
  EXPECT_EQ(offered.calls, 1);
  EXPECT_EQ(updated_file_count(), 1);
  clean_update();

  ASSERT_EQ(remove((updates + "a.txt").c_str()), 0);
  offered = {};
  ASSERT_TRUE(run_road());
  EXPECT_EQ(mirror->request_count("/updates197/a.txt"), 2u);
  EXPECT_EQ(read_file(updates + "a.txt"), "a\n");
  EXPECT_EQ(offered.calls, 0);
  EXPECT_EQ(updated_file_count(), 0) << "the exit would restart the client";
  clean_update();

  serve_update({{"a.txt", "a\n"}, {"b.txt", "b\n"}});
  offered = {};
  ASSERT_TRUE(run_road());
  EXPECT_EQ(offered.calls, 1);
  EXPECT_EQ(updated_file_count(), 1);
}

// A mirror that drips its list a byte at a time never falls silent; once a window of the
// clock brought less than the least rate, the list is given up as too slow and the next
// attempt fetches it.
TEST_F(UpdaterRoad, ADrippingMirrorIsGivenUpAsTooSlowAndTheNextAttemptIsMade) {
  fake_now = 0;
  update_clock_ms = fake_clock;
  write_mirrors(live_mirror() + "\n");
  serve_update({{"a.txt", "a\n"}});
  mirror->set_reply("/updates197/files.lst", Reply::drip);
  start_mirror_update();
  ASSERT_TRUE(net_test::wait_for([&] { return mirror->request_count("/updates197/files.lst") == 1; }, ROAD_TIMEOUT_MS));
  mirror->set_reply("/updates197/files.lst", Reply::normal);
  fake_now += UPDATE_RATE_WINDOW_MS + 1000;
  ASSERT_TRUE(pump_road());
  EXPECT_EQ(mirror->request_count("/updates197/files.lst"), 2u);
  EXPECT_EQ(read_file(updates + "a.txt"), "a\n");
  EXPECT_EQ(offered.calls, 1);
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
}

// A mirror whose connect is never answered (its listen queue is full) is given up after the
// connect's time-out, like one that refuses.
TEST_F(UpdaterRoad, AMirrorThatNeverAnswersTheConnectIsGivenUp) {
  net_test::SilentListener unanswering(true);
  update_connect_timeout_ms = 300;
  write_mirrors("127.0.0.1:" + std::to_string(unanswering.port()) + "\n");
  ASSERT_TRUE(run_road());
  EXPECT_EQ(offered.calls, 0);
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
}

// The exit during a download from a mirror whose connect is never answered, or whose name
// the system cannot look up, takes at most the exit's wait: a download that is still held
// then (by the lookup) is left to end on its own, and ends once the lookup lets go.
TEST_F(UpdaterRoad, TheExitWaitsForAHeldDownloadAtMostASecond) {
  net_test::SilentListener unanswering(true);
  write_mirrors("127.0.0.1:" + std::to_string(unanswering.port()) + "\n");
  update_resolve_host = net_test::HeldLookup::resolve;
  for (bool lookup_held : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(net_test::exit_during_a_held_download(unanswering.port(), lookup_held, start_mirror_update,
                                                                  clean_update, update_threads_alive));
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  }
}

}  // namespace
