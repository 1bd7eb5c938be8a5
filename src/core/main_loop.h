// The main loop: SDL events, queued server messages, the actor command step, the game clock,
// weather sounds and, within the frame limit, one frame per pass. Main thread only.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

struct sync_queue;

// SDL ticks taken once per pass, right after the events are polled.
extern uint32_t loop_time_ms;
// loop_time_ms of the pass before, for what counts down by the time between passes.
extern uint32_t previous_loop_time_ms;
// Frames per second the limiter allows now (0 = no limit), and the `limit_fps` option.
extern int current_frame_limit;
extern int limit_fps;
// The game clock's second (0-59) and the tick at which the next one falls due.
extern uint16_t game_second;
extern uint32_t next_second_tick;  // SDL ticks, ms
// 1 while the loop is inside its event poll; read by fast_timer_tick on the timer thread.
extern std::atomic<int> polling_events;

// Creates the message queue, starts the network thread, runs passes until done, then runs
// the shutdown sequence.
int run_main_loop();
// The loop in its parts, for a program that drives the passes itself (the frame benchmark):
// the queue and the network thread, one pass, and the end that the network thread sees.
void start_main_loop();
void run_main_loop_pass();
void request_main_loop_end();
void wait_for_network_thread();
// Pops the frames the network thread queued, in order, dispatches each and frees it; a frame
// of a connection that has ended since is dropped (logged). With a budget (microseconds) it
// stops once that much time has gone, after at least one frame, and leaves the rest for the
// next pass; 0 takes every frame.
void dispatch_queued_messages(sync_queue* queue, uint32_t budget_us = 0);
// How long a pass may dispatch: as long as the last frame took to draw, within these bounds.
// A flood of server messages then takes at most about half of the loop's time, and the
// frame, the events and a quit request keep their turn; a slow frame does not starve the
// messages either. (The network thread stops reading while the queue is full, so the flood
// waits at the server.)
constexpr uint32_t DISPATCH_BUDGET_MIN_US = 4000;
constexpr uint32_t DISPATCH_BUDGET_MAX_US = 50000;
uint32_t dispatch_budget_after_frame(uint64_t frame_us);
// The clock of that budget, microseconds; tests put their own in.
extern uint64_t (*dispatch_clock_us)();
void destroy_message_queue();

void sync_frame_limit_with_window();
void restore_frame_limit();

// The frame limiter: whether a pass at `now` may draw, given the last frame time and limit.
bool frame_limit_allows(uint32_t now, uint32_t last_frame, int limit);
// Advances the game second while `now` is later than the next-second tick (never past 59).
void advance_game_clock(uint32_t now);
