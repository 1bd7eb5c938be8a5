// The browser is a process of its own that we never wait for in the main thread: a detached
// thread collects it, so a browser that ends leaves no zombie behind.
#include "platform/open_url.h"

#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/logging.h"
#include "platform/open_application.h"

namespace {

constexpr const char* DESKTOP_OPENER = "xdg-open";

int spawn_with_address(const char* program, const char* url) {
  std::string error;
  const pid_t pid = platform_open_application(program, std::vector<std::string>{url}, &error);
  if (pid < 0) {
    LOG_ERROR("Cannot open the address with %s: %s", program, error.c_str());
    return 0;
  }
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return 1;
}

}  // namespace

int platform_open_url(const char* url, const char* browser_program) {
  if (!url || !*url) return 0;
  // The opener is started here rather than by SDL's URL service, which runs the same
  // "xdg-open" from a grandchild it never hears from again: a desktop without the opener was
  // then told it had opened the address.
  return spawn_with_address(browser_program && *browser_program ? browser_program : DESKTOP_OPENER, url);
}
