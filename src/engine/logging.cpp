// One log file per thread. Each message is one write() of its line (with a pending repeat
// notice in front), so lines never tear even when a thread is killed mid-way. Debug marks
// remember the file offset at which they were entered; leaving a mark in which nothing of
// level 0-2 was written moves the write position back there, and exit_logging() cuts each
// file at its final write position.
#include "engine/logging.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "io/ovpathwrapper.h"

namespace orvane::logging {

namespace {

const char* const level_words[] = {"Error", "Warning", "Info", "Debug", "Debug"};

const char* level_word(int level) {
  if (level < 0) level = 0;
  if (level > LOG_LEVEL_DEBUG_VERBOSE) level = LOG_LEVEL_DEBUG_VERBOSE;
  return level_words[level];
}

timespec realtime_now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

unsigned long sdl_thread_id() { return static_cast<unsigned long>(SDL_ThreadID()); }

// Removes every entry of the folder except files that another live logger holds locked.
void empty_log_folder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    std::string path = folder + entry->d_name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      bool in_use = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      if (!in_use) unlink(path.c_str());
      close(fd);
    } else {
      unlink(path.c_str());
    }
  }
  closedir(dir);
}

}  // namespace

Logger::Logger() : Logger(realtime_now, sdl_thread_id) {}

Logger::Logger(Clock clock, ThreadId thread_id) : clock_(std::move(clock)), thread_id_(std::move(thread_id)) {}

Logger::~Logger() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [id, log] : threads_)
    if (log.fd >= 0) close(log.fd);
}

void Logger::start(const std::string& folder_path) {
  folder_ = folder_path + "/";
  empty_log_folder(folder_);
  struct stat st;
  if (stat(folder_path.c_str(), &st) != 0) make_dir_0770(folder_path.c_str());
  start_thread_log("main");
}

std::string Logger::thread_log_path(const char* thread_name) const {
  char id[32];
  snprintf(id, sizeof(id), "%lx", thread_id_());
  return folder_ + thread_name + "_" + id + ".log";
}

int64_t Logger::write_position() {
  std::lock_guard<std::mutex> guard(lock_);
  thread_log* log = find_locked();
  return log && log->fd >= 0 ? static_cast<int64_t>(lseek(log->fd, 0, SEEK_CUR)) : -1;
}

void Logger::start_thread_log(const char* thread_name) {
  std::lock_guard<std::mutex> guard(lock_);
  // Before start there is no log folder: a thread started that early (as in tests that run
  // one subsystem alone) logs nowhere rather than into the working directory.
  if (folder_.empty()) return;
  unsigned long id = thread_id_();
  if (threads_.count(id)) return;
  thread_log& log = threads_[id];
  std::string path = thread_log_path(thread_name);
  log.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (log.fd >= 0) {
    // The lock tells a client starting later that this file is still being written.
    if (flock(log.fd, LOCK_EX | LOCK_NB) != 0) {
      fprintf(stderr, "Log file %s is in use by another client\n", path.c_str());
      close(log.fd);
      log.fd = -1;
      return;
    }
    if (ftruncate(log.fd, 0) != 0) {
      close(log.fd);
      log.fd = -1;
      return;
    }
  }
  timespec now = clock_();
  tm local;
  localtime_r(&now.tv_sec, &local);
  char started[128];
  strftime(started, sizeof(started), "%c %Z", &local);
  // Both opening lines are written whole, never folded into a repeat.
  std::string stamp = time_stamp(now);
  write_raw(log, "[" + stamp + ", " + __FILE__ + ":" + std::to_string(__LINE__) + "] Log started at: " + started + "\n");
  write_raw(log, "[" + stamp + ", " + __FILE__ + ":" + std::to_string(__LINE__) + "] version: " + ORVANE_VERSION + "\n");
}

// Cuts the file at its write position (a discarded debug mark may have left older bytes past
// it) and closes it; under lock_.
static void close_thread_log_file(int* fd) {
  if (*fd < 0) return;
  off_t end = lseek(*fd, 0, SEEK_CUR);
  if (end >= 0 && ftruncate(*fd, end) != 0) fprintf(stderr, "Failed to truncate log file: %s\n", strerror(errno));
  close(*fd);
  *fd = -1;
}

void Logger::exit() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [id, log] : threads_) close_thread_log_file(&log.fd);
}

void Logger::end_thread_log() {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = threads_.find(thread_id_());
  if (it == threads_.end()) return;
  close_thread_log_file(&it->second.fd);
  threads_.erase(it);
}

std::string Logger::time_stamp(const timespec& now) const {
  tm local;
  localtime_r(&now.tv_sec, &local);
  char text[64];
  size_t n = strftime(text, sizeof(text), "%Y-%m-%d %X", &local);
  if (level_ > LOG_LEVEL_DEBUG)
    snprintf(text + n, sizeof(text) - n, ".%03d", static_cast<int>(now.tv_nsec / 1000000));
  return text;
}

Logger::thread_log* Logger::find_locked() {
  auto it = threads_.find(thread_id_());
  return it == threads_.end() ? nullptr : &it->second;
}

void Logger::write_raw(thread_log& log, const std::string& text) {
  if (log.fd < 0) return;
  ssize_t written = ::write(log.fd, text.data(), text.size());
  if (written < 0 || static_cast<size_t>(written) < text.size())
    fprintf(stderr, "Failed to write the log file: %s", text.c_str());
}

void Logger::write_locked(thread_log& log, int level, const char* file, int line, const std::string& message) {
  std::string key = std::string(file) + ":" + std::to_string(line) + "] " + level_word(level) + ": " + message;
  if (!message.empty() && message.back() != '\n') key += '\n';
  if (key == log.last_key) {
    log.repeat_count++;
  } else {
    std::string stamp = time_stamp(clock_());
    std::string text;
    if (log.repeat_count != 0) {
      text = "[" + stamp;
      if (level_ > LOG_LEVEL_DEBUG) text += std::string(", ") + __FILE__ + ":" + std::to_string(__LINE__);
      text += "] Last message repeated " + std::to_string(log.repeat_count) + " time" +
              (log.repeat_count >= 2 ? "s" : "") + "\n";
    }
    text += "[" + stamp + ", " + key;
    write_raw(log, text);
    log.last_key = std::move(key);
    log.repeat_count = 0;
  }
  if (level <= LOG_LEVEL_INFO) {
    uint32_t depth = static_cast<uint32_t>(log.marks.size());
    if (depth > log.notable_depth) log.notable_depth = depth;
  }
}

void Logger::write(int level, const char* file, int line, const char* message) {
  std::lock_guard<std::mutex> guard(lock_);
  if (thread_log* log = find_locked()) write_locked(*log, level, file, line, message);
}

int Logger::enter_mark(const char* file, int line, const char* name) {
  if (level_ < LOG_LEVEL_DEBUG) return level_;
  std::lock_guard<std::mutex> guard(lock_);
  if (thread_log* log = find_locked()) {
    int64_t offset = log->fd >= 0 ? lseek(log->fd, 0, SEEK_CUR) : 0;
    log->marks.push_back({name, offset});
    write_locked(*log, LOG_LEVEL_DEBUG, file, line, std::string("Enter debug mark '") + name + "'");
  }
  return level_;
}

int Logger::leave_mark(const char* file, int line, const char* name) {
  if (level_ < LOG_LEVEL_DEBUG) return level_;
  std::lock_guard<std::mutex> guard(lock_);
  thread_log* log = find_locked();
  if (!log) return level_;
  if (log->marks.empty()) {
    write_locked(*log, LOG_LEVEL_ERROR, file, line,
                 std::string("Can't leave debug mark '") + name + "', because no debug mark entered.");
    return level_;
  }
  if (log->marks.back().name != name) {
    write_locked(*log, LOG_LEVEL_ERROR, file, line,
                 std::string("Can't leave debug mark '") + name + "', because current debug mark is '" +
                     log->marks.back().name + "'.");
    log->marks.pop_back();
    return level_;
  }
  uint32_t depth = static_cast<uint32_t>(log->marks.size());
  if (level_ > LOG_LEVEL_DEBUG) {
    write_locked(*log, LOG_LEVEL_DEBUG_VERBOSE, file, line, std::string("Leave debug mark '") + name + "'");
  } else if (log->notable_depth < depth) {
    if (log->fd >= 0) lseek(log->fd, log->marks.back().offset, SEEK_SET);
    // The discarded lines may include the last one: forget it, or the next identical line
    // would be folded into a line that no longer exists.
    log->last_key.clear();
    log->repeat_count = 0;
  }
  log->marks.pop_back();
  uint32_t new_depth = static_cast<uint32_t>(log->marks.size());
  if (new_depth < log->notable_depth) log->notable_depth = new_depth;
  return level_;
}

Logger& global_logger() {
  static Logger logger;
  return logger;
}

}  // namespace orvane::logging

using orvane::logging::global_logger;

void assertion_failed(const char* function, const char* file, int line, const char* expression) {
  fprintf(stderr, "Assertion failed in %s (%s:%d): %s\n", function, file, line, expression);
  abort();
}

void start_logging(const char* folder_name) {
  char folder[PATH_BUFFER_SIZE];
  snprintf(folder, sizeof(folder), "%s%s", server_config_dir(), folder_name);
  global_logger().start(folder);
  // A failed start ends the process with exit() wherever the fault was found; the files
  // must still be cut at their write positions, or the lines of discarded debug marks
  // would show behind the last real line.
  static const bool cut_at_exit = atexit(exit_logging) == 0;
  (void)cut_at_exit;
}

void exit_logging() { global_logger().exit(); }

int current_log_level() { return global_logger().level(); }

void change_log_level(int level) { global_logger().set_level(level); }

static void log_at(int level, const char* file, int line, const char* format, va_list ap) {
  const char* message = format;
  ORVANE_ASSERT(message != 0);
  ORVANE_ASSERT(strlen(message) > 0);
  if (global_logger().level() < level) return;
  char formatted[LOG_MESSAGE_MAX + 1];
  vsnprintf(formatted, sizeof(formatted), format, ap);
  global_logger().write(level, file, line, formatted);
}

#define DEFINE_LOG_FUNCTION(function, level)                          \
  void function(const char* file, int line, const char* format, ...) { \
    va_list ap;                                                        \
    va_start(ap, format);                                              \
    log_at(level, file, line, format, ap);                             \
    va_end(ap);                                                        \
  }

DEFINE_LOG_FUNCTION(log_error, LOG_LEVEL_ERROR)
DEFINE_LOG_FUNCTION(log_warning, LOG_LEVEL_WARNING)
DEFINE_LOG_FUNCTION(log_info, LOG_LEVEL_INFO)
DEFINE_LOG_FUNCTION(log_debug, LOG_LEVEL_DEBUG)
DEFINE_LOG_FUNCTION(log_debug_verbose, LOG_LEVEL_DEBUG_VERBOSE)

void fatal_error_window(const char* file, int line, const char* format, ...) {
  const char* message = format;
  ORVANE_ASSERT(message != 0);
  ORVANE_ASSERT(strlen(message) > 0);
  char formatted[LOG_MESSAGE_MAX + 1];
  va_list ap;
  va_start(ap, format);
  vsnprintf(formatted, sizeof(formatted), format, ap);
  va_end(ap);
  std::string text = std::string("[") + file + ":" + std::to_string(line) + "] " + formatted;
  const char* headless = getenv("ORVANE_HEADLESS");
  if (headless && strcmp(headless, "1") == 0) {
    fprintf(stderr, "Orvane - Fatal Error: %s\n", text.c_str());
    return;
  }
  // The message is client text (ISO-8859-1); the box shows UTF-8.
  char* shown = latin1_to_utf8_copy(text.c_str(), static_cast<int>(text.size()));
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Orvane - Fatal Error", shown ? shown : text.c_str(),
                               nullptr) != 0)
    fprintf(stderr, "Orvane - Fatal Error: %s\n", text.c_str());
  free(shown);
}

int enter_debug_mark(const char* file, int line, const char* name) {
  ORVANE_ASSERT(name != 0);
  ORVANE_ASSERT(strlen(name) > 0);
  return global_logger().enter_mark(file, line, name);
}

int leave_debug_mark(const char* file, int line, const char* name) {
  ORVANE_ASSERT(name != 0);
  ORVANE_ASSERT(strlen(name) > 0);
  return global_logger().leave_mark(file, line, name);
}

void init_thread_log(const char* name) {
  ORVANE_ASSERT(name != 0);
  ORVANE_ASSERT(strlen(name) > 0);
  global_logger().start_thread_log(name);
}

void end_thread_log() { global_logger().end_thread_log(); }
