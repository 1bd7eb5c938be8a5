// Helpers shared by the test programs: a scratch folder per test, file reading and writing,
// running the real client program, and a view of the main thread's log.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/logging.h"

namespace test_server {
class Server;
}
struct sync_queue;

namespace orvane_test {

// The bounds of the tests' waits for a program (the real client, a test server) are written
// for the address sanitizer's build; ThreadSanitizer's runs the client three or four times
// slower again. A bound scaled by this fails only what never comes, not what comes late in the
// slower build: no test may pass because of it, as a bound is only ever reached by a failure.
constexpr int time_scale() {
#if defined(__SANITIZE_THREAD__)
  return 3;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  return 3;
#else
  return 1;
#endif
#else
  return 1;
#endif
}
// A wait's bound (in any unit) for this build.
constexpr int scaled(int bound) { return bound * time_scale(); }

// The build's application bundle ("Orvane.app"), its data folder (with a trailing slash), the
// build's tools folder (test_server, make_demo_data), the built launcher program and the
// source tree's scripts folder.
const std::string& bundle_dir();
std::string bundle_data_dir();
const std::string& tools_dir();
const std::string& launcher_program();
const std::string& scripts_dir();

// The home folder that test_main made for this test program (HOME points at it).
const std::string& test_home();

// A new empty folder under the test program's scratch area.
std::string make_scratch_dir(const std::string& name);

// Copies the build's bundle to `to` (a path ending in "Orvane.app") for a test that starts
// the client from it and may write into its data folder. The programs are hard links to the
// build's (copies where the two folders lie on different file systems): a client test then
// costs the disk its data folder only. False, with the reason on stderr, when it failed.
bool copy_bundle(const std::string& to);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
std::vector<std::string> split_lines(const std::string& text);
std::vector<std::string> list_dir(const std::string& path);

// Readies the data readers as the client's start-up does: the English texts, the xz check
// and libxml2's input callbacks once per program, and an empty zip table on every call. Call
// it from a fixture's SetUp and clear_zip_archives from its TearDown.
void init_data_reading();

// The main thread's log file of the current server profile, after start_logging("log").
std::string main_log_text();

// The main thread's log, started once per test program. Mark the position before an
// action, then read what the action logged.
class LogWatch {
 public:
  LogWatch();
  std::string text() const;
  bool has(const std::string& needle) const { return text().find(needle) != std::string::npos; }
  size_t count(const std::string& needle) const;

 private:
  size_t start_;
};

// Holds the X display's CLIPBOARD selection for as long as it lives: the test programs run
// side by side on one display and share that selection, so every test that copies or pastes
// takes this lock first (a file lock per display, released with the object or the process).
class ClipboardLock {
 public:
  ClipboardLock();
  ~ClipboardLock();
  ClipboardLock(const ClipboardLock&) = delete;
  ClipboardLock& operator=(const ClipboardLock&) = delete;

 private:
  int fd_ = -1;
};

// Attaches the client's one connection to a started test server, with an empty send state,
// and moves the main-loop clock past the send filters' windows. False when the server saw no
// connection within 5 s.
bool attach_connection_to(test_server::Server& server);
// Lets the client's connection read into queue until count frames wait there (at most about
// 5 s); the number that wait.
size_t receive_frames(sync_queue* queue, size_t count);
// Frees every frame left in the queue, then the queue.
void destroy_frame_queue(sync_queue* queue);

}  // namespace orvane_test
