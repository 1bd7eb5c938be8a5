// The main loop shares two flags with other threads: the network thread polls
// main_loop_done to know when to stop, and the fast timer reads polling_events on SDL's
// timer thread. A whole run of the loop in a child process shows, under ThreadSanitizer,
// any unsynchronised access to them as a race report and a failed exit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/main_loop.h"
#include "core/startup.h"
#include "core/timers.h"

namespace {

uint32_t push_quit(uint32_t, void*) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  return 0;
}

void run_loop_until_quit_event() {
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) exit(2);
  fast_timer_id = SDL_AddTimer(13, fast_timer_tick, nullptr);
  SDL_AddTimer(150, push_quit, nullptr);
  run_main_loop();
  exit(main_loop_done ? 0 : 3);
}

}  // namespace

TEST(MainLoopDeathTest, FlagsSharedWithTheNetworkAndTimerThreadsDoNotRace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_loop_until_quit_event(), testing::ExitedWithCode(0), "");
}
