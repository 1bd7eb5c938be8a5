#include "core/timers.h"

#include <SDL.h>

#include <atomic>

#include "core/events.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "items/inventory.h"
#include "login/rules.h"
#include "net/connection.h"
#include "net/updater.h"
#include "sound/sound.h"
#include "world/map.h"

// Timer thread only.
static fast_timer_pacing pacing;

std::atomic<void (*)()> timer_call_entering_hook{nullptr};

namespace {

// One timer of start_timer. SDL_RemoveTimer does not wait for a call that is running, nor
// stop one its thread has already decided on, so every call counts itself as running and
// then checks the stop flag: either remove_timer_and_wait sees the call running and waits for
// it, or the call sees the stop and returns at once. Slots are never reused, so a late call
// can never find another timer's callback in its slot.
struct timer_slot {
  // Set before SDL_AddTimer. SDL hands the timer to its thread through a spin lock of its
  // own that ThreadSanitizer cannot see, so the slot publishes the callback itself.
  std::atomic<SDL_TimerCallback> callback{nullptr};
  std::atomic<SDL_TimerID> id{0};
  std::atomic<bool> stopping{false};
  std::atomic<int> running{0};  // calls between their count and their end
};

// Main thread claims them; the timer thread reads its own slot.
timer_slot timer_slots[TIMER_SLOTS];
int timer_slots_used = 0;

uint32_t guarded_timer_call(uint32_t interval, void* param) {
  auto* slot = static_cast<timer_slot*>(param);
  if (auto hook = timer_call_entering_hook.load()) hook();
  slot->running.fetch_add(1);
  const uint32_t next = slot->stopping.load() ? 0 : slot->callback.load()(interval, nullptr);
  slot->running.fetch_sub(1);
  return next;
}

}  // namespace

SDL_TimerID start_timer(uint32_t first_interval, SDL_TimerCallback callback) {
  if (timer_slots_used >= TIMER_SLOTS) {
    LOG_ERROR("No room for another timer (%d were started)", TIMER_SLOTS);
    return 0;
  }
  timer_slot& slot = timer_slots[timer_slots_used];
  slot.callback.store(callback);
  const SDL_TimerID id = SDL_AddTimer(first_interval, guarded_timer_call, &slot);
  if (id == 0) return 0;
  ++timer_slots_used;
  slot.id.store(id);
  return id;
}

void remove_timer_and_wait(SDL_TimerID id) {
  if (id == 0) return;
  timer_slot* slot = nullptr;
  for (int i = 0; i < timer_slots_used && !slot; ++i)
    if (timer_slots[i].id.load() == id) slot = &timer_slots[i];
  if (slot) slot->stopping.store(true);
  SDL_RemoveTimer(id);
  if (!slot) return;
  while (slot->running.load() > 0) SDL_Delay(1);
  slot->id.store(0);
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
  update_sound(static_cast<int>(interval));
  age_inventory_action_markers(static_cast<int>(interval));
  bool push_particles = false;
  uint32_t next = fast_timer_step(pacing, SDL_GetTicks(), map_loaded != 0, polling_events != 0, push_particles);
  if (push_particles) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = USER_EVENT_PARTICLES;
    SDL_PushEvent(&event);  // the water's drift steps with it, on the main thread
  }
  return next;
}

uint32_t half_second_timer_tick(uint32_t, void*) {
  send_heart_beat_if_due();
  if (rules_accept_countdown > 0) rules_accept_countdown--;
  if (update_restart_countdown > 0) update_restart_countdown--;
  return 500;
}
