// Server frames as the main loop meets them: queued by the network thread as heap records,
// popped, dispatched and freed, in a populated world: your own actor and 300 others in view
// (200 players, 50 non-player characters, 50 creatures), as a busy town shows them. Three
// kinds of small frames and their mix: local chat text from the players around (through the
// server-text step into the 5000-line text buffer, which stays full, so every line also drops
// old ones), actor commands (one record) and position updates (move commands for four
// actors). The queue is filled outside the timed part, as the network thread would, and the
// actors' command queues are emptied there too, as their animation would between two frames.
// The goal is at least a million frames a second on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actor_commands.h"
#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"

namespace {

// Small enough that no actor's command queue fills within one batch.
constexpr int BATCH = 1024;
constexpr int PLAYERS = 200;
constexpr int NPCS = 50;
constexpr int CREATURES = 50;
constexpr int OTHERS = PLAYERS + NPCS + CREATURES;  // ids 0 to 299
constexpr int YOUR_ID = OTHERS;

using frame_bytes = std::vector<uint8_t>;

frame_bytes frame_of(uint8_t type, const frame_bytes& payload) {
  frame_bytes frame(payload.size() + 3);
  frame[0] = type;
  frame[1] = static_cast<uint8_t>((payload.size() + 1) & 0xFF);
  frame[2] = static_cast<uint8_t>((payload.size() + 1) >> 8);
  std::copy(payload.begin(), payload.end(), frame.begin() + 3);
  return frame;
}

// The server's ADD_NEW_ACTOR payload: standing, full health, no buffs, no definition needed.
frame_bytes add_actor_frame(int id, int kind, const std::string& name) {
  frame_bytes payload;
  auto put16 = [&payload](int v) {
    payload.push_back(static_cast<uint8_t>(v));
    payload.push_back(static_cast<uint8_t>(v >> 8));
  };
  put16(id);
  put16(20 + id % 40);  // tile x
  put16(20 + id / 40);  // tile y
  put16(0);             // buffs
  put16(id * 7 % 360);  // rotation
  payload.push_back(0);  // actor type
  payload.push_back(0);  // frame
  put16(100);
  put16(100);
  payload.push_back(static_cast<uint8_t>(kind));
  payload.insert(payload.end(), name.begin(), name.end());
  payload.push_back(0);
  return frame_of(ADD_NEW_ACTOR, payload);
}

std::string player_name(int id) { return "Player" + std::to_string(id); }

frame_bytes chat_frame(std::mt19937& random) {
  static const char* words[] = {"hello", "anyone", "selling", "iron", "bars", "at", "the", "market", "need", "help"};
  std::string text = "\x85";
  text += player_name(static_cast<int>(random() % PLAYERS));
  text += ": ";
  const int count = 2 + static_cast<int>(random() % 6);
  for (int w = 0; w < count; ++w) text += std::string(words[random() % 10]) + " ";
  frame_bytes payload = {0};  // local chat
  payload.insert(payload.end(), text.begin(), text.end());
  return frame_of(RAW_TEXT, payload);
}

frame_bytes actor_command_frame(std::mt19937& random) {
  const uint16_t actor = static_cast<uint16_t>(random() % OTHERS);
  return frame_of(ADD_ACTOR_COMMAND, {static_cast<uint8_t>(actor), static_cast<uint8_t>(actor >> 8),
                                      static_cast<uint8_t>(random() % 20)});
}

frame_bytes position_frame(std::mt19937& random) {
  frame_bytes payload;
  for (int i = 0; i < 4; ++i) {
    const uint16_t actor = static_cast<uint16_t>(random() % OTHERS);
    payload.push_back(static_cast<uint8_t>(actor));
    payload.push_back(static_cast<uint8_t>(actor >> 8));
    payload.push_back(static_cast<uint8_t>(20 + random() % 8));  // a step in one of eight directions
  }
  return frame_of(ADD_ACTOR_COMMAND, payload);
}

enum frame_kind { CHAT, ACTOR_COMMANDS, POSITIONS, MIXED };

std::vector<frame_bytes> make_frames(frame_kind kind) {
  std::mt19937 random(7);
  std::vector<frame_bytes> frames;
  for (int i = 0; i < BATCH; ++i) {
    const int pick = kind == MIXED ? i % 3 : kind;
    frames.push_back(pick == CHAT ? chat_frame(random) : pick == ACTOR_COMMANDS ? actor_command_frame(random)
                                                                                 : position_frame(random));
  }
  return frames;
}

// As the network thread queues a frame.
void queue_frame(sync_queue* queue, const frame_bytes& frame) {
  queue_push(queue, new_queued_message(frame.data(), static_cast<uint32_t>(frame.size()),
                                       get_connection().generation()));
}

void dispatch_now(const frame_bytes& frame) { dispatch_server_message(frame.data(), static_cast<uint32_t>(frame.size())); }

// Your actor and the others, added as the server adds them on entering a map.
void populate_world() {
  for (int id = 0; id < OTHERS; ++id) {
    if (id < PLAYERS)
      dispatch_now(add_actor_frame(id, 1, player_name(id)));
    else if (id < PLAYERS + NPCS)
      dispatch_now(add_actor_frame(id, 2, "Trader " + std::to_string(id)));
    else
      dispatch_now(add_actor_frame(id, 0, "Rabbit"));
  }
  dispatch_now(add_actor_frame(YOUR_ID, 1, "Orvane"));
  dispatch_now(frame_of(YOU_ARE, {static_cast<uint8_t>(YOUR_ID), static_cast<uint8_t>(YOUR_ID >> 8)}));
}

// What the actors' animation does between frames: every queued command is taken.
void empty_command_queues() {
  actor_registry_token token = acquire_actor_registry();
  registry_for_each_actor(
      token,
      [](actor_record* actor, void*, actor_registry_token) {
        for (int32_t& command : actor->queued_commands) command = CMD_NOTHING;
      },
      nullptr);
  release_actor_registry(token);
}

int count_actors() {
  int count = 0;
  actor_registry_token token = acquire_actor_registry();
  registry_for_each_actor(token, [](actor_record*, void* data, actor_registry_token) { ++*static_cast<int*>(data); },
                          &count);
  release_actor_registry(token);
  return count;
}

void BM_DispatchFromQueue(benchmark::State& state) {
  static const bool ready = [] {
    init_localised_strings();
    init_text_buffer();
    log_chat = 0;
    populate_world();
    return true;
  }();
  (void)ready;
  if (count_actors() != OTHERS + 1) state.SkipWithError("the world was not populated");
  const std::vector<frame_bytes> frames = make_frames(static_cast<frame_kind>(state.range(0)));
  sync_queue* queue = nullptr;
  queue_setup(&queue);
  // Fill the text buffer first, so chat is measured with old lines being dropped.
  for (int i = 0; i < TEXT_BUFFER_LINES; ++i) add_text_line(0, "\x85warm-up line", -1);

  for (auto _ : state) {
    state.PauseTiming();
    for (const frame_bytes& frame : frames) queue_frame(queue, frame);
    empty_command_queues();
    state.ResumeTiming();
    dispatch_queued_messages(queue);
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
  queue_destroy(queue);
}

BENCHMARK(BM_DispatchFromQueue)
    ->Arg(CHAT)
    ->Arg(ACTOR_COMMANDS)
    ->Arg(POSITIONS)
    ->Arg(MIXED)
    ->ArgName("kind(0 chat,1 commands,2 positions,3 mixed)")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
