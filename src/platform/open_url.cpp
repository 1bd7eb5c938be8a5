// The browser is a process of its own that we never wait for in the main thread: a detached
// thread collects it, so a browser that ends leaves no zombie behind.
#include "platform/open_url.h"

#include <SDL.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/logging.h"
#include "platform/open_application.h"

namespace {

constexpr const char* FALLBACK_OPENER = "xdg-open";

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
  if (browser_program && *browser_program) return spawn_with_address(browser_program, url);
  // SDL starts the desktop's opener itself (on X11 it is "xdg-open" with the address as its
  // one argument); a desktop without the service gets the opener from us.
  if (SDL_OpenURL(url) == 0) return 1;
  LOG_DEBUG("SDL cannot open the address (%s); starting %s", SDL_GetError(), FALLBACK_OPENER);
  return spawn_with_address(FALLBACK_OPENER, url);
}
