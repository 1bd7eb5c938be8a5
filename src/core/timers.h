// The two SDL timers. fast_timer_tick keeps a 20 ms grid for sound and paces the particle
// update; half_second_timer_tick drives the heart-beat and two countdowns. Both run on SDL's
// timer thread and hand work to the main thread only through SDL user events.
#pragma once

#include <atomic>

#include <SDL.h>

#include <cstdint>

uint32_t fast_timer_tick(uint32_t interval, void* param);
uint32_t half_second_timer_tick(uint32_t interval, void* param);

// Starts an SDL timer (first call after first_interval ms; the callback's result is the next
// interval, 0 ends it) whose stop remove_timer_and_wait makes certain. The callback gets a
// null param. 0 when SDL refuses or all TIMER_SLOTS were used. Main thread.
constexpr int TIMER_SLOTS = 16;
SDL_TimerID start_timer(uint32_t first_interval, SDL_TimerCallback callback);
// Removes a timer of start_timer and returns once its callback is not running and never will
// again: a call that SDL's timer thread had already decided on returns without running it.
// Then everything the callback touches may be taken down. Main thread.
void remove_timer_and_wait(SDL_TimerID id);
// Test support: when set, runs on SDL's timer thread as a call of a started timer begins,
// before it counts as running (the moment a stop can race with it). Atomic: the test sets it
// while SDL's timer thread already runs, and SDL's own hand-over is not seen by the race
// checker.
extern std::atomic<void (*)()> timer_call_entering_hook;

// The pacing of fast_timer_tick, apart from SDL so that tests can drive it with their own clock.
struct fast_timer_pacing {
  bool started = false;
  uint32_t expected_tick = 0;  // SDL ticks, ms
  int particle_interval = 2;   // ticks between particle updates
  int tick_counter = 0;
};

// One tick at `now`: returns the next interval (at least 10 ms) and sets push_particles when
// the particle update is due (only while a map is loaded).
uint32_t fast_timer_step(fast_timer_pacing& pacing, uint32_t now, bool map_is_loaded, bool main_loop_polling,
                         bool& push_particles);
