/*
 * Sets up what a test needs around the client's code: folders and files to work in, the main
 * thread's log, and frames from a test server. Scratch folders lie below the home folder read from
 * HOME, so that has to be set before the first of them is made. Log reading goes through the
 * global logger's path and write position, and a watch keeps only an offset into that text. The
 * connection helpers work on the one connection that get_connection gives, so a test attaches it
 * first, then collects frames in a queue, then destroys the queue.
 */
#include "support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/translations.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "net/connection.h"
#include "test_server/test_server.h"
#include "xml/xmlhelper.h"

namespace orvane_test {

namespace {
std::atomic<int> scratch_counter{0};
}

// HOME is read on the first call and kept, so a later change of the variable does not move the
// scratch folders.
const std::string& test_home() {
  static const std::string home = [] {
    const char* h = std::getenv("HOME");
    return std::string(h ? h : "/tmp");
  }();
  return home;
}

void init_data_reading() {
  static const bool once = [] {
    init_localised_strings();
    init_xz_tables();
    register_xml_input_callbacks();
    return true;
  }();
  (void)once;
  init_zip_table();
}

// The counter is shared by all names: "a" then "b" give scratch_a_0 and scratch_b_1, and a
// repeated name still gets a new folder. The path stands in single quotes in the shell command, so
// name must not contain one.
std::string make_scratch_dir(const std::string& name) {
  std::string dir = test_home() + "/scratch_" + name + "_" + std::to_string(scratch_counter++);
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot make " + dir);
  return dir;
}

bool copy_bundle(const std::string& to) {
  namespace fs = std::filesystem;
  // Each entry of Contents is copied by its own command, so that MacOS alone can be hard linked. A
  // linked program shares its data with the build's file: a test must not write into it in place.
  const fs::path contents = fs::path(bundle_dir()) / "Contents";
  std::error_code error;
  fs::create_directories(fs::path(to) / "Contents", error);
  if (error) {
    fprintf(stderr, "cannot make %s: %s\n", to.c_str(), error.message().c_str());
    return false;
  }
  // cp -a keeps the files' times and modes as the build left them.
  for (const auto& entry : fs::directory_iterator(contents, error)) {
    const std::string from = entry.path().string(), into = to + "/Contents/";
    const std::string copy = "cp -a '" + from + "' '" + into + "'";
    // Links left half made go before the plain copy.
    const std::string command = entry.path().filename() == "MacOS"
                                    ? "cp -a --link '" + from + "' '" + into + "' 2>/dev/null || { rm -rf '" + into +
                                          "MacOS' && " + copy + "; }"
                                    : copy;
    if (std::system(command.c_str()) != 0) {
      fprintf(stderr, "cannot copy %s to %s\n", from.c_str(), into.c_str());
      return false;
    }
  }
  // When Contents cannot be opened the loop has no entries to visit, and the error shows only
  // here.
  if (error) fprintf(stderr, "cannot read %s: %s\n", contents.c_str(), error.message().c_str());
  return !error;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// A final newline adds no empty line, but blank lines inside count: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  // readdir promises no order; sorting gives callers the same one on every run.
  std::sort(names.begin(), names.end());
  return names;
}

std::string main_log_text() {
  std::string folder = std::string(server_config_dir()) + "log";
  for (const auto& name : list_dir(folder))
    if (name.rfind("main_", 0) == 0) return read_file(folder + "/" + name);
  return "";
}

namespace {
// The main thread's log up to where its next line goes: bytes past that are left over from a
// discarded debug mark and will be written over.
std::string main_log_so_far() {
  orvane::logging::Logger& logger = orvane::logging::global_logger();
  const std::string path = logger.thread_log_path("main");
  const int64_t end = logger.write_position();
  if (path.empty() || end < 0) return std::string();
  std::string all = read_file(path);
  // With 500 bytes in the file and a write position of 420, the last 80 are dropped.
  if (all.size() > static_cast<size_t>(end)) all.resize(static_cast<size_t>(end));
  return all;
}
}  // namespace

LogWatch::LogWatch() {
  static const bool started = [] {
    start_logging("log");
    return true;
  }();
  (void)started;
  // Taken after logging has started, so the start-up's own lines are not counted as the test's.
  start_ = main_log_so_far().size();
}

std::string LogWatch::text() const {
  std::string all = main_log_so_far();
  return all.size() > start_ ? all.substr(start_) : std::string();
}

size_t LogWatch::count(const std::string& needle) const {
  std::string all = text();
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice
  // in "aaa".
  for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
  return n;
}

ClipboardLock::ClipboardLock() {
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "none";
  // A display of ":99" becomes "_99", which keeps slashes and other special characters out of the
  // file name.
  for (char& c : display)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  std::string path = "/tmp/orvane-clipboard-" + display + ".lock";
  // Close-on-exec matters here: a started program that inherited the descriptor would keep the
  // lock after this object closed its own.
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // Blocks until the holder lets go. The lock belongs to this opening of the file, so a second
  // ClipboardLock in the same thread would wait for the first forever.
  if (fd_ >= 0) flock(fd_, LOCK_EX);
}

ClipboardLock::~ClipboardLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

bool attach_connection_to(test_server::Server& server) {
  get_connection().socket().connect("127.0.0.1", server.port());
  if (!server.wait_for_connections(1, 5000)) return false;
  {
    // As a plain connect leaves it: an earlier case's encrypted connect may have left the
    // connection waiting for a TLS answer, which drops every plain frame.
    std::lock_guard<std::mutex> guard(get_connection().lock());
    get_connection().reset_send_state_locked();
    get_connection().set_awaiting_tls_answer_locked(false);
  }
  loop_time_ms += 10000;  // clear of the send filters' windows
  return true;
}

size_t receive_frames(sync_queue* queue, size_t count) {
  size_t waiting = 0;
  for (int tries = 0; tries < 50; ++tries) {
    waiting = 0;
    // Counts by walking the nodes without taking any out, so the frames stay queued for the
    // caller.
    for (queue_node* node = queue_peek_node(queue); node; node = node->next) ++waiting;
    if (waiting >= count) break;
    get_connection().receive_step(queue, 100);
  }
  return waiting;
}

void destroy_frame_queue(sync_queue* queue) {
  while (auto* message = static_cast<queued_message*>(queue_pop(queue))) free_queued_message(message);
  queue_destroy(queue);
}

}  // namespace orvane_test
