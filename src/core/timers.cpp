#include "core/timers.h"

#include <SDL.h>

#include <atomic>

#include "core/events.h"
#include "core/main_loop.h"
#include "items/inventory.h"
#include "login/rules.h"
#include "net/connection.h"
#include "net/updater.h"
#include "render/water.h"
#include "sound/sound.h"
#include "world/map.h"

// Timer thread only.
static fast_timer_pacing pacing;
// Callbacks running right now, on the timer thread; SDL_RemoveTimer does not wait for one
// that has already started.
static std::atomic<int> callbacks_running{0};

namespace {
struct callback_scope {
  callback_scope() { callbacks_running.fetch_add(1); }
  ~callback_scope() { callbacks_running.fetch_sub(1); }
};
}  // namespace

void remove_timer_and_wait(SDL_TimerID id) {
  SDL_RemoveTimer(id);
  while (callbacks_running.load() > 0) SDL_Delay(1);
}

uint32_t fast_timer_step(fast_timer_pacing& p, uint32_t now, bool map_is_loaded, bool main_loop_polling,
                         bool& push_particles) {
  p.expected_tick = p.started ? p.expected_tick + 20 : now;
  p.started = true;
  push_particles = false;
  if (p.tick_counter > p.particle_interval && map_is_loaded) {
    p.tick_counter = 0;
    push_particles = true;
  }
  p.tick_counter++;
  // Back off the particle update while the main loop is busy with events.
  if (main_loop_polling)
    p.particle_interval++;
  else if (p.particle_interval >= 3)
    p.particle_interval--;
  int32_t next = static_cast<int32_t>(p.expected_tick + 20 - now);
  return next < 10 ? 10 : static_cast<uint32_t>(next);
}

uint32_t fast_timer_tick(uint32_t interval, void*) {
  callback_scope running;
  update_sound(static_cast<int>(interval));
  age_inventory_action_markers(static_cast<int>(interval));
  bool push_particles = false;
  uint32_t next = fast_timer_step(pacing, SDL_GetTicks(), map_loaded != 0, polling_events != 0, push_particles);
  if (push_particles) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = USER_EVENT_PARTICLES;
    SDL_PushEvent(&event);
    water_texture_offsets[0] += 0.0004f;
    water_texture_offsets[1] += 0.0002f;
  }
  return next;
}

uint32_t half_second_timer_tick(uint32_t, void*) {
  callback_scope running;
  send_heart_beat_if_due();
  if (rules_accept_countdown > 0) rules_accept_countdown--;
  if (update_restart_countdown > 0) update_restart_countdown--;
  return 500;
}
