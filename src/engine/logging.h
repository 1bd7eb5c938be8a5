// Logging: every thread that starts a log writes its own file in the "log" folder of the
// configuration folder; lines carry a time stamp, the caller's source position and the level.
// Identical consecutive lines are folded into a repeat notice, and debug marks let a
// debug-level log discard the trace of an operation in which nothing notable happened.
// Any thread may log; the thread table and every write are guarded by one logger lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#define ORVANE_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

enum log_level : int {
  LOG_LEVEL_ERROR = 0,
  LOG_LEVEL_WARNING = 1,
  LOG_LEVEL_INFO = 2,
  LOG_LEVEL_DEBUG = 3,
  LOG_LEVEL_DEBUG_VERBOSE = 4,
};

// Longest formatted message; longer output is cut.
constexpr size_t LOG_MESSAGE_MAX = 511;

// Starts logging: empties and creates the folder server_config_dir() + folder_name and opens
// the main thread's log "main_<id>.log" in it. Called once by main before any log call.
void start_logging(const char* folder_name);
// Cuts every thread's log file at its write position and closes it.
void exit_logging();

int current_log_level();
void change_log_level(int level);

void log_error(const char* file, int line, const char* format, ...) ORVANE_PRINTF(3, 4);
void log_warning(const char* file, int line, const char* format, ...) ORVANE_PRINTF(3, 4);
void log_info(const char* file, int line, const char* format, ...) ORVANE_PRINTF(3, 4);
void log_debug(const char* file, int line, const char* format, ...) ORVANE_PRINTF(3, 4);
void log_debug_verbose(const char* file, int line, const char* format, ...) ORVANE_PRINTF(3, 4);

// Shows the modal "Orvane - Fatal Error" box with "[file:line] message" and returns when it
// is closed. Writes nothing to the logs. With ORVANE_HEADLESS=1 in the environment the text
// goes to standard error instead, so unattended runs never block.
void fatal_error_window(const char* file, int line, const char* format, ...) ORVANE_PRINTF(3, 4);

// Open and close a named debug mark on the calling thread; both return the current level.
int enter_debug_mark(const char* file, int line, const char* name);
int leave_debug_mark(const char* file, int line, const char* name);

// Starts the calling thread's log file under the given thread name ("server_message",
// "update_streams", ...). A second call from the same thread keeps the first file; a call
// before start_logging opens nothing and the thread's lines are dropped.
void init_thread_log(const char* name);
// Closes the calling thread's log, cut at its write position, as the thread ends: the system
// gives a later thread the same id, and that thread's log must be a file of its own name.
void end_thread_log();

#define LOG_ERROR(...) log_error(__FILE__, __LINE__, __VA_ARGS__)
#define LOG_WARNING(...) log_warning(__FILE__, __LINE__, __VA_ARGS__)
#define LOG_INFO(...) log_info(__FILE__, __LINE__, __VA_ARGS__)
#define LOG_DEBUG(...) log_debug(__FILE__, __LINE__, __VA_ARGS__)
#define LOG_DEBUG_VERBOSE(...) log_debug_verbose(__FILE__, __LINE__, __VA_ARGS__)
#define FATAL_ERROR_WINDOW(...) fatal_error_window(__FILE__, __LINE__, __VA_ARGS__)
#define ENTER_DEBUG_MARK(name) enter_debug_mark(__FILE__, __LINE__, name)
#define LEAVE_DEBUG_MARK(name) leave_debug_mark(__FILE__, __LINE__, name)

// Assertions stay in the shipped program; a failed one reports function, file and expression.
[[noreturn]] void assertion_failed(const char* function, const char* file, int line, const char* expression);
#define ORVANE_ASSERT(expr) ((expr) ? (void)0 : assertion_failed(__func__, __FILE__, __LINE__, #expr))

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::logging {

// The logger behind the functions above. One global instance serves the program; tests make
// their own with a clock they control and a thread id of their choosing.
class Logger {
 public:
  using Clock = std::function<timespec()>;
  using ThreadId = std::function<unsigned long()>;

  Logger();
  Logger(Clock clock, ThreadId thread_id);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Empties the folder (skipping files that another running client holds), creates it and
  // opens the calling thread's log as "main".
  void start(const std::string& folder_path);
  void start_thread_log(const char* thread_name);
  void end_thread_log();
  void exit();

  int level() const { return level_; }
  void set_level(int level) { level_ = level; }
  const std::string& folder() const { return folder_; }

  // Writes an already formatted message at a level on the calling thread's log.
  void write(int level, const char* file, int line, const char* message);
  int enter_mark(const char* file, int line, const char* name);
  int leave_mark(const char* file, int line, const char* name);

  // The file name of the calling thread's log, or "" when it has none.
  std::string thread_log_path(const char* thread_name) const;
  // Where the calling thread's next line goes in its file (bytes), -1 without a log. After a
  // discarded debug mark the file may hold older bytes past it until the log is closed.
  int64_t write_position();

 private:
  struct debug_mark {
    std::string name;
    int64_t offset;  // write position when the mark was entered
  };
  struct thread_log {
    std::vector<debug_mark> marks;
    std::string last_key;     // the last written line after its time stamp
    uint32_t repeat_count = 0;
    uint32_t notable_depth = 0;  // deepest mark depth holding a line of level 0-2
    int fd = -1;
  };

  std::string time_stamp(const timespec& now) const;
  void write_locked(thread_log& log, int level, const char* file, int line, const std::string& message);
  void write_raw(thread_log& log, const std::string& text);
  thread_log* find_locked();

  Clock clock_;
  ThreadId thread_id_;
  std::atomic<int> level_{LOG_LEVEL_INFO};  // read without the lock, as the level test is
  std::string folder_;                   // with a final "/"
  mutable std::mutex lock_;              // guards the table and every write
  std::map<unsigned long, thread_log> threads_;
};

Logger& global_logger();

}  // namespace orvane::logging
