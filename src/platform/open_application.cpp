#include "platform/open_application.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string parent_folder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string last_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ends_with(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

}  // namespace

std::string platform_bundle_folder() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return "";
  self[n] = '\0';
  std::string folder = parent_folder(self);
  // ".../Name.app/Contents/MacOS/program": the bundle's own folder is three levels up.
  std::string contents = parent_folder(folder);
  std::string bundle = parent_folder(contents);
  if (last_name(folder) == "MacOS" && last_name(contents) == "Contents" && ends_with(bundle, ".app"))
    return parent_folder(bundle);
  return folder;
}

std::string platform_application_path(const char* bundle_name, const char* executable_name) {
  std::string path = platform_bundle_folder();
  if (path.empty()) path.push_back('.');
  if (path.back() != '/') path.push_back('/');
  return path + bundle_name + "/Contents/MacOS/" + executable_name;
}

pid_t platform_open_application(const std::string& executable, const std::vector<std::string>& arguments,
                                std::string* error) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The application outlives us and must not share our terminal's signals, our blocked or
  // ignored signals, our window-system connection or whatever else we hold open.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  // glibc's posix_spawn reports a failed exec (missing, not executable, not a program) as
  // its result, so a client that cannot run is known here and not lost in the child. A name
  // without a slash is looked up in PATH (a browser named by its program name).
  int result = posix_spawnp(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    if (error) *error = "\"" + executable + "\" cannot be run: " + strerror(result) + ".";
    return -1;
  }
  if (error) error->clear();
  return pid;
}

int platform_application_ended(pid_t pid) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0 || (r < 0 && errno == EINTR)) return 0;
  return 1;
}
