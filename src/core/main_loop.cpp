#include "core/main_loop.h"

#include <chrono>
#include <cstdlib>

#include "actors/actor_commands.h"
#include "actors/actors.h"
#include "chat/text_buffer.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/queue.h"
#include "core/startup.h"
#include "engine/logging.h"
#include "login/newchar.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "render/lights.h"
#include "render/scene.h"
#include "ui/windows.h"
#include "windows/session.h"
#include "windows/spells.h"
#include "world/map.h"
#include "world/weather.h"
#include "gfx/gl_window.h"

uint32_t loop_time_ms = 0;
uint32_t previous_loop_time_ms = 0;
int current_frame_limit = 0;
int limit_fps = 0;
uint16_t game_second = 0;
uint32_t next_second_tick = 0;
std::atomic<int> polling_events{0};

// Per run: the hand-over from the network thread and the thread itself.
static sync_queue* message_queue = nullptr;
static SDL_Thread* network_thread = nullptr;
static network_thread_args network_args;
static uint32_t last_actor_step = 0;  // SDL ticks, ms
static uint32_t last_frame_time = 0;  // SDL ticks, ms
static uint32_t dispatch_budget_us = DISPATCH_BUDGET_MIN_US;  // for the next pass

bool frame_limit_allows(uint32_t now, uint32_t last_frame, int limit) {
  if (limit == 0) return true;
  uint32_t elapsed = now - last_frame;
  return elapsed != 0 && 1000 / elapsed <= static_cast<uint32_t>(limit);
}

void advance_game_clock(uint32_t now) {
  while (static_cast<int32_t>(now - next_second_tick) > 0 && game_second < 59) {
    ++game_second;
    interpolate_light_for_game_second();
    next_second_tick += 1000;
  }
}

void restore_frame_limit() {
  current_frame_limit = limit_fps;
  if (!win_is_shown(newchar_root_window_id)) request_actor_resync(0);
}

void sync_frame_limit_with_window() {
  if (!game_window) return;
  uint32_t flags = SDL_GetWindowFlags(game_window);
  if (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))
    current_frame_limit = 3;
  else if ((flags & (SDL_WINDOW_SHOWN | SDL_WINDOW_MAXIMIZED)) && current_frame_limit != limit_fps)
    restore_frame_limit();
}

static uint64_t steady_microseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
uint64_t (*dispatch_clock_us)() = steady_microseconds;

uint32_t dispatch_budget_after_frame(uint64_t frame_us) {
  if (frame_us < DISPATCH_BUDGET_MIN_US) return DISPATCH_BUDGET_MIN_US;
  if (frame_us > DISPATCH_BUDGET_MAX_US) return DISPATCH_BUDGET_MAX_US;
  return static_cast<uint32_t>(frame_us);
}

void dispatch_queued_messages(sync_queue* queue, uint32_t budget_us) {
  if (queue_isempty(queue)) return;
  const uint64_t start = budget_us ? dispatch_clock_us() : 0;
  while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
    if (queued_message_is_current(message)) {
      dispatch_server_message(message->frame, message->length);
    } else {
      LOG_INFO("Dropped a server message of type %d from a connection that has ended", message->frame[0]);
    }
    free_queued_message(message);
    // At least one message a pass, so the queue always moves on.
    if (budget_us && dispatch_clock_us() - start >= budget_us) break;
  }
}

// The network thread polls main_loop_done with an atomic load; it is stored the same way.
static void end_main_loop(int done) { __atomic_store_n(&main_loop_done, done, __ATOMIC_RELEASE); }

void run_main_loop_pass() {
  polling_events = 1;
  SDL_Event event;
  while (!main_loop_done && SDL_PollEvent(&event)) end_main_loop(dispatch_sdl_event(&event));
  polling_events = 0;

  previous_loop_time_ms = loop_time_ms;
  loop_time_ms = SDL_GetTicks();
  count_tile_moves();
  dispatch_queued_messages(message_queue, dispatch_budget_us);
  flush_chat_logs_when_due();
  // An overflowing command queue asked for every actor again while its records were in use.
  run_deferred_actor_resync();
  flush_send_buffer();

  if (map_loaded && loop_time_ms - last_actor_step > 60) {
    actor_registry_token token = acquire_actor_registry();
    step_all_actor_commands(token);
    release_actor_registry(token);
    update_actors_after_commands();
    last_actor_step = loop_time_ms;
  }

  advance_game_clock(loop_time_ms);
  update_weather_sounds();
  // The fast timer's sound update asks for this; starting sounds belongs to this thread.
  if (take_spell_sound_restart()) restart_active_spell_sounds();
  // The sound thread's console lines are shown by this thread, which owns the console.
  show_sound_thread_lines();

  if (frame_limit_allows(loop_time_ms, last_frame_time, current_frame_limit)) {
    const uint64_t frame_start = dispatch_clock_us();
    update_weather();
    advance_all_actor_animations();
    render_one_frame();
    dispatch_budget_us = dispatch_budget_after_frame(dispatch_clock_us() - frame_start);
    last_frame_time = loop_time_ms;
  } else {
    SDL_Delay(1);
  }

  if (cache_system) cache_sweep_all();
}

void start_main_loop() {
  queue_setup(&message_queue);
  network_args = {message_queue, &main_loop_done};
  network_thread = SDL_CreateThread(network_thread_entry, "NetworkThread", &network_args);
}

void request_main_loop_end() { end_main_loop(1); }

int run_main_loop() {
  start_main_loop();
  while (!main_loop_done) {
    run_main_loop_pass();
    if (quit_requested) end_main_loop(1);
  }
  run_shutdown_sequence();
  return 0;
}

void wait_for_network_thread() {
  if (network_thread) SDL_WaitThread(network_thread, nullptr);
  network_thread = nullptr;
}

void destroy_message_queue() {
  // Each element is a record holding the frame copy: free both, then the queue.
  while (auto* message = static_cast<queued_message*>(queue_pop(message_queue))) free_queued_message(message);
  queue_destroy(message_queue);
  message_queue = nullptr;
}
