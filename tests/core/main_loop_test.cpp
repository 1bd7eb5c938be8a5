#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "core/events.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "core/startup.h"
#include "core/timers.h"
#include "net/connection.h"
#include "render/water.h"
#include "support/test_support.h"
#include "world/map.h"

TEST(FrameLimiter, DrawsByElapsedTimeAndLimit) {
  struct Case {
    uint32_t now, last;
    int limit;
    bool draws;
  } cases[] = {
      {1000, 1000, 0, true},    // no limit: every pass draws
      {1010, 1000, 60, false},  // 1000 / 10 = 100 > 60
      {1020, 1000, 60, true},   // 1000 / 20 = 50 <= 60
      {1000, 1000, 60, false},  // same millisecond never draws
      {1017, 1000, 60, true},   // 1000 / 17 = 58
      {1016, 1000, 60, false},  // 1000 / 16 = 62
      {5, 0xFFFFFFF0u, 60, true},  // tick counter wrapped: 21 ms later
      {1333, 1000, 3, true},
      {1200, 1000, 3, false},  // 1000 / 200 = 5 > 3
  };
  for (const auto& c : cases)
    EXPECT_EQ(frame_limit_allows(c.now, c.last, c.limit), c.draws) << c.now << " " << c.last << " " << c.limit;
}

TEST(GameClock, CatchesUpWholeSecondsButStopsAt59) {
  game_second = 10;
  next_second_tick = 5000;
  advance_game_clock(5000);  // not later than the tick
  EXPECT_EQ(game_second, 10);
  advance_game_clock(7500);  // 2500 ms after the tick: three seconds
  EXPECT_EQ(game_second, 13);
  EXPECT_EQ(next_second_tick, 8000u);

  game_second = 58;
  next_second_tick = 1000;
  advance_game_clock(100000);
  EXPECT_EQ(game_second, 59);
}

TEST(FastTimer, KeepsA20MsGridCorrectedForLateness) {
  fast_timer_pacing pacing;
  bool push = false;
  EXPECT_EQ(fast_timer_step(pacing, 1000, false, false, push), 20u);  // first call sets the grid
  EXPECT_EQ(fast_timer_step(pacing, 1023, false, false, push), 17u);  // 3 ms late
  EXPECT_EQ(fast_timer_step(pacing, 1047, false, false, push), 13u);
  EXPECT_EQ(fast_timer_step(pacing, 1075, false, false, push), 10u);  // more than 10 ms late: 10
  EXPECT_EQ(pacing.expected_tick, 1060u);
}

TEST(FastTimer, ParticleStepBacksOffWhileTheLoopPollsEvents) {
  fast_timer_pacing pacing;
  bool push = false;
  uint32_t now = 100;
  int pushes = 0;
  // No map loaded: never pushes.
  for (int i = 0; i < 10; ++i, now += 20) {
    fast_timer_step(pacing, now, false, false, push);
    EXPECT_FALSE(push);
  }
  // A map loaded and an idle main loop: one push every 4 ticks (counter must exceed 2).
  pacing = fast_timer_pacing{};
  for (int i = 0; i < 12; ++i, now += 20) {
    fast_timer_step(pacing, now, true, false, push);
    pushes += push;
  }
  EXPECT_EQ(pushes, 3);
  EXPECT_EQ(pacing.particle_interval, 2);
  // A busy event poll grows the interval each tick; idle ticks shrink it back to 2.
  for (int i = 0; i < 5; ++i, now += 20) fast_timer_step(pacing, now, true, true, push);
  EXPECT_EQ(pacing.particle_interval, 7);
  for (int i = 0; i < 20; ++i, now += 20) fast_timer_step(pacing, now, true, false, push);
  EXPECT_EQ(pacing.particle_interval, 2);
}

namespace {

// SDL's timer thread decides on a call, then the main thread removes the timer before the
// call has counted itself as running: the callback must still never run after the removal.
SDL_sem* call_decided = nullptr;
SDL_sem* call_released = nullptr;
std::atomic<int> callback_runs{0};

void hold_the_first_call() {
  static std::atomic<bool> held{false};
  if (held.exchange(true)) return;
  SDL_SemPost(call_decided);
  SDL_SemWait(call_released);
}

uint32_t count_run(uint32_t, void*) {
  callback_runs++;
  return 1000;
}

void remove_while_a_call_is_on_its_way() {
  if (SDL_Init(SDL_INIT_TIMER) != 0) exit(2);
  call_decided = SDL_CreateSemaphore(0);
  call_released = SDL_CreateSemaphore(0);
  timer_call_entering_hook = hold_the_first_call;
  const SDL_TimerID id = start_timer(1, count_run);
  if (id == 0) exit(3);
  SDL_SemWait(call_decided);
  remove_timer_and_wait(id);
  SDL_SemPost(call_released);
  SDL_Quit();  // joins the timer thread, so the held call has ended
  exit(callback_runs.load() == 0 ? 0 : 1);
}

}  // namespace

TEST(TimersDeathTest, NoCallbackRunsOnceTheTimerIsRemoved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(remove_while_a_call_is_on_its_way(), testing::ExitedWithCode(0), "");
}

// The main loop shares two flags with other threads: the network thread polls
// main_loop_done to know when to stop, and the fast timer reads polling_events on SDL's
// timer thread. A whole run of the loop in a child process shows, under ThreadSanitizer,
// any unsynchronised access to them as a race report and a failed exit.
namespace {

uint32_t push_quit(uint32_t, void*) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  return 0;
}

void run_loop_until_quit_event() {
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) exit(2);
  fast_timer_id = start_timer(13, fast_timer_tick);
  SDL_AddTimer(150, push_quit, nullptr);
  run_main_loop();
  // As at shutdown: no tick may still be running when the exit handlers free what it uses.
  remove_timer_and_wait(fast_timer_id);
  exit(main_loop_done ? 0 : 3);
}

}  // namespace

TEST(MainLoopDeathTest, FlagsSharedWithTheNetworkAndTimerThreadsDoNotRace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_loop_until_quit_event(), testing::ExitedWithCode(0), "");
}

// A pass dispatches the queued frames in order for its time budget at most (at least one) and
// leaves the rest for the next pass, so that a flood of server messages cannot hold the frame,
// the events or a quit; frames of a connection that has ended since are let go.
TEST(MainLoop, APassDispatchesWithinItsBudgetAndDropsFramesOfEndedConnections) {
  sync_queue* queue = nullptr;
  ASSERT_TRUE(queue_setup(&queue));
  static uint64_t now_us = 0;
  uint64_t (*saved_clock)() = dispatch_clock_us;
  dispatch_clock_us = [] { return now_us += 1000; };  // every reading a millisecond later
  const uint32_t current = get_connection().generation();
  auto push = [&](int index, uint32_t generation) {
    const uint8_t frame[] = {150, 2, 0, static_cast<uint8_t>(index)};  // a type without a handler
    queue_push(queue, new_queued_message(frame, sizeof(frame), generation));
  };
  auto first_left = [&] {
    queue_node* node = queue_peek_node(queue);
    return node ? static_cast<queued_message*>(node->data)->frame[3] : -1;
  };
  for (int i = 0; i < 10; ++i) push(i, current);

  dispatch_queued_messages(queue, 4000);
  EXPECT_EQ(first_left(), 4) << "four frames fill the 4 ms";
  dispatch_queued_messages(queue, 1);
  EXPECT_EQ(first_left(), 5) << "at least one frame a pass";
  dispatch_queued_messages(queue, 0);
  EXPECT_TRUE(queue_isempty(queue)) << "no budget: every frame";

  orvane_test::LogWatch log;
  push(1, current - 1);
  push(2, current);
  dispatch_queued_messages(queue, 0);
  EXPECT_EQ(log.count("Dropped a server message of type 150 from a connection that has ended"), 1u) << log.text();
  EXPECT_EQ(queued_message_bytes(), 0);
  dispatch_clock_us = saved_clock;
  queue_destroy(queue);

  // The budget follows the time the last frame took, within its bounds.
  EXPECT_EQ(dispatch_budget_after_frame(500), DISPATCH_BUDGET_MIN_US);
  EXPECT_EQ(dispatch_budget_after_frame(17000), 17000u);
  EXPECT_EQ(dispatch_budget_after_frame(900000), DISPATCH_BUDGET_MAX_US);
}

// The map change writes map_loaded on the main thread while the fast timer reads it on SDL's
// timer thread, and the drawing reads the water's drift that the particle step advances. A
// run of both in a child process shows, under ThreadSanitizer, any unsynchronised access as
// a race report and a failed exit.
namespace {

void change_maps_under_the_fast_timer() {
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) exit(2);
  fast_timer_id = start_timer(1, fast_timer_tick);
  float drawn = 0.0f;
  for (int pass = 0; pass < 300; ++pass) {
    map_loaded = pass % 50 < 40;  // entered, and now and then left for another map
    SDL_Event event;
    while (SDL_PollEvent(&event)) dispatch_sdl_event(&event);
    drawn += water_texture_offsets[0];  // as the water drawing reads it
    SDL_Delay(1);
  }
  remove_timer_and_wait(fast_timer_id);
  map_loaded = 0;
  exit(drawn > 0.0f ? 0 : 3);  // the drift moved on, on this thread
}

}  // namespace

TEST(MainLoopDeathTest, MapChangesAndTheWatersDriftDoNotRaceWithTheFastTimer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(change_maps_under_the_fast_timer(), testing::ExitedWithCode(0), "");
}
