// The two SDL timers. fast_timer_tick keeps a 20 ms grid for sound and paces the particle
// update; half_second_timer_tick drives the heart-beat and two countdowns. Both run on SDL's
// timer thread and hand work to the main thread only through SDL user events.
#pragma once

#include <SDL.h>

#include <cstdint>

uint32_t fast_timer_tick(uint32_t interval, void* param);
uint32_t half_second_timer_tick(uint32_t interval, void* param);
// Removes the timer and returns once no timer callback is running any more.
void remove_timer_and_wait(SDL_TimerID id);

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
