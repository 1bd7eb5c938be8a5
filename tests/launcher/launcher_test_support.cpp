/*
 * Prepares an executable shell script that records its own start, reads those records back, and
 * waits on files and processes through descriptors handed to poll. A test writes the script, has
 * it started, waits for it to end and then reads the folder. The process id ties these steps
 * together: it names the record files and is what the waits take. A last helper sends a close
 * request to a window over a display connection of its own.
 */
#include "launcher/launcher_test_support.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "support/test_support.h"

// Last: Xlib's macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xlib.h>

namespace launcher_test {

void write_stand_in_client(const std::string& path, const std::string& record_folder) {
  // Inside $(...) the shell's $$ is still the script's own id, so the /proc lookups describe the
  // script and not a subshell. The session id is field 6 of stat only while the script's file name
  // holds no blank, because that name is field 2. record_folder stands between single quotes and
  // must contain none.
  std::string script =
      "#!/bin/sh\n"
      "rec='" + record_folder + "'\n"
      "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
      "stdin=$(readlink /proc/$$/fd/0)\n"
      "if [ -e /proc/$$/fd/42 ]; then fd42=open; else fd42=closed; fi\n"
      "printf 'session=%s\\nstdin=%s\\nfd42=%s\\n' \"$sid\" \"$stdin\" \"$fd42\" > \"$rec/$$.info\"\n"
      "printf '%s\\0' \"$@\" > \"$rec/.$$\"\n"
      "mv \"$rec/.$$\" \"$rec/$$.args\"\n";
  orvane_test::write_file(path, script);
  chmod(path.c_str(), 0755);
}

std::vector<client_record> read_client_records(const std::string& record_folder) {
  std::vector<client_record> records;
  for (const std::string& name : orvane_test::list_dir(record_folder)) {
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".args") != 0 || name[0] == '.') continue;
    client_record r;
    // atoi stops at the dot, so "4711.args" gives 4711.
    r.pid = static_cast<pid_t>(std::atoi(name.c_str()));
    std::string bytes = orvane_test::read_file(record_folder + "/" + name);
    size_t start = 0;
    // Every NUL closes one argument, so an empty one survives: the bytes "a", NUL, NUL give "a"
    // and "".
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
      r.arguments.push_back(bytes.substr(start, end - start));
    r.info = orvane_test::read_file(record_folder + "/" + std::to_string(r.pid) + ".info");
    records.push_back(r);
  }
  std::sort(records.begin(), records.end(), [](const client_record& a, const client_record& b) { return a.pid < b.pid; });
  return records;
}

bool wait_for_files(const std::string& folder, const std::function<bool()>& ready, int seconds) {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return ready();
  // The watch is set before ready() is first asked. A change between that check and the poll is
  // then queued and wakes the poll.
  inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool ok = false;
  for (;;) {
    if (ready()) {
      ok = true;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) > 0) {
      char buffer[4096];
      // Empties the queue until the non-blocking read fails; events left behind would make the
      // next poll return at once.
      while (read(fd, buffer, sizeof(buffer)) > 0) {
      }
    }
  }
  close(fd);
  return ok;
}

bool wait_for_end(pid_t pid, int seconds) {
  // Through syscall: glibc 2.36's <sys/pidfd.h> cannot be included from C++.
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  // A process descriptor turns readable when the process ends, and polling it does not collect the
  // child.
  pollfd p{fd, POLLIN, 0};
  int ready = poll(&p, 1, seconds * 1000);
  close(fd);
  return ready > 0;
}

int wait_for_exit(pid_t pid, int seconds) {
  if (!wait_for_end(pid, seconds)) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Exit statuses lie in 0 to 255, so the negative results cannot be mistaken for one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

bool ask_window_to_close(const std::string& display, unsigned long window) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  // Makes sure the server has handled the event before the connection closes. True means the
  // request was sent, not that the window has closed.
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

}  // namespace launcher_test
