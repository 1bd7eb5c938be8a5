// For the tests that copy and paste through the X server's CLIPBOARD selection with xclip as
// the other program: reading and setting the selection from outside, and a fixture wrapper
// that holds the shared selection for the test and gives it back afterwards.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "ui/clipboard.h"

namespace xclip_test {

// Runs a command to its end while this thread keeps SDL's events flowing, so that the
// selection the client owns is served to it. Its standard output.
inline std::string run_serving(const std::string& command) {
  std::atomic<bool> done{false};
  std::string output;
  std::thread reader([&] {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
      pclose(pipe);
    }
    done = true;
  });
  const uint32_t start = SDL_GetTicks();
  while (!done && SDL_GetTicks() - start < 10000) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::this_thread::yield();
  }
  reader.join();
  return output;
}

// The clipboard's text as another program reads it.
inline std::string xclip_output() { return run_serving("xclip -o -selection clipboard 2>/dev/null"); }

// Hands the bytes to xclip, which keeps the selection from then on, and waits until it
// serves them (its parent returns before the X server may have heard of the new owner).
inline bool xclip_holds(const std::string& utf8) {
  const std::string path = orvane_test::test_home() + "/clipboard_in.txt";
  orvane_test::write_file(path, utf8);
  if (std::system(("xclip -i -selection clipboard < '" + path + "' >/dev/null 2>&1").c_str()) != 0) return false;
  for (int attempt = 0; attempt < 50; ++attempt)
    if (xclip_output() == utf8) return true;
  return false;
}

// `Base` (a window fixture) for a clipboard test: skipped without xclip, holding the shared
// selection while it runs, and taking the selection back at the end so that a waiting xclip
// ends.
template <class Base>
class WithClipboard : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->IsSkipped()) return;
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xclip";
    lock = std::make_unique<orvane_test::ClipboardLock>();
  }
  void TearDown() override {
    if (lock) put_text_on_clipboard("");
    Base::TearDown();
  }

  std::unique_ptr<orvane_test::ClipboardLock> lock;
};

}  // namespace xclip_test
