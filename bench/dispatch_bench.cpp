// Server frames as the main loop meets them: queued by the network thread as heap records,
// popped, dispatched and freed, in a populated world: your own actor and 300 others in view
// (200 players, 50 non-player characters, 50 creatures), as a busy town shows them. Chat goes
// the whole way a player's client takes it: the server-text step (the ignore pre-check and the
// word filters), the 5000-line text buffer, which stays full, so every line also drops old
// ones, and the chat log, with `log_chat` at its default (2), in a private home folder.
//
// With the options of a new player (empty ignore and filter lists), each kind of frame on its
// own and a plain third of each: local chat, actor commands (one record) and position updates
// (move commands for four actors).
//
// The town: the same client with 50 ignored names (five of them players in view) and 30 word
// filters (a third of them with wildcards), read from the player's list files at start-up:
//   - the town mix: a tenth chat, a tenth actors entering and leaving view, the rest actor
//     commands and position updates; the goal is at least a million frames a second;
//   - chat lines alone; the goal is at least 500,000 lines a second.
// Each is printed beside its baseline, the same frames with the chat log off and both lists
// empty (the fast paths), timed in the same run; `goal` is the rate over the goal's rate, met
// from 1 on.
//
// The queue is filled outside the timed part, as the network thread would, and the actors'
// command queues are emptied there too, as their animation would between two passes. Each
// batch is one pass of the main loop: its clock moves as the wall clock does, and the pass's
// chat-log step runs after the frames.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "actors/actor_commands.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/filters.h"
#include "chat/ignores.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "io/ovpathwrapper.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"

namespace {

// Small enough that no actor's command queue fills within one batch.
constexpr int BATCH = 1000;
constexpr int PLAYERS = 200;
constexpr int NPCS = 50;
constexpr int CREATURES = 50;
constexpr int OTHERS = PLAYERS + NPCS + CREATURES;  // ids 0 to 299
constexpr int YOUR_ID = OTHERS;
constexpr int VISITOR_FIRST_ID = 1000;  // actors entering and leaving view
constexpr int IGNORED_NAMES = 50;
constexpr int IGNORED_PLAYERS_IN_VIEW = 5;  // Player0, Player40, ... among them
constexpr double TOWN_MIX_GOAL = 1e6;      // frames a second
constexpr double CHAT_LINES_GOAL = 5e5;    // lines a second

// A third of the filters have wildcards; several catch words of the chat below, with
// replacements longer and shorter than the words.
const char* const FILTER_LINES[] = {
    "darn",         "heck = h*ck", "noob = newcomer", "crap",   "dang",       "frak",       "gosh = goodness",
    "bloody",       "blast",       "drat",            "feck",   "smeg = ...", "git",        "twit = friend",
    "prat",         "berk",        "muppet",          "plonker", "numpty",    "wazzock",    "*ing = ~",
    "*noob = nub",  "sell* = offer", "iron* = metal", "nub*",   "*ass*",     "*arse*",     "*dork*",
    "spam* = ham",  "*tard*"};
constexpr int FILTERS = sizeof(FILTER_LINES) / sizeof(FILTER_LINES[0]);
static_assert(FILTERS == 30, "the town's filter list holds 30 lines");

const char* const CHAT_WORDS[] = {"hello",  "anyone", "selling", "iron",  "bars",   "at",    "the",  "market",
                                  "need",   "help",   "with",    "quest", "noob",   "darn",  "lol",  "ok",
                                  "thanks", "guild",  "meeting", "trade", "buying", "cheap", "ores", "potions"};

using frame_bytes = std::vector<uint8_t>;

frame_bytes frame_of(uint8_t type, const frame_bytes& payload) {
  frame_bytes frame(payload.size() + 3);
  frame[0] = type;
  frame[1] = static_cast<uint8_t>((payload.size() + 1) & 0xFF);
  frame[2] = static_cast<uint8_t>((payload.size() + 1) >> 8);
  std::copy(payload.begin(), payload.end(), frame.begin() + 3);
  return frame;
}

void put16(frame_bytes& payload, int v) {
  payload.push_back(static_cast<uint8_t>(v));
  payload.push_back(static_cast<uint8_t>(v >> 8));
}

// The server's ADD_NEW_ACTOR payload: standing, full health, no buffs, no definition needed.
frame_bytes add_actor_frame(int id, int kind, const std::string& name) {
  frame_bytes payload;
  put16(payload, id);
  put16(payload, 20 + id % 40);  // tile x
  put16(payload, 20 + id / 40 % 40);  // tile y
  put16(payload, 0);             // buffs
  put16(payload, id * 7 % 360);  // rotation
  payload.push_back(0);  // actor type
  payload.push_back(0);  // frame
  put16(payload, 100);
  put16(payload, 100);
  payload.push_back(static_cast<uint8_t>(kind));
  payload.insert(payload.end(), name.begin(), name.end());
  payload.push_back(0);
  return frame_of(ADD_NEW_ACTOR, payload);
}

frame_bytes remove_actor_frame(int id) {
  frame_bytes payload;
  put16(payload, id);
  return frame_of(REMOVE_ACTOR, payload);
}

std::string player_name(int id) { return "Player" + std::to_string(id); }

frame_bytes chat_frame(std::mt19937& random) {
  std::string text = "\x85";
  text += player_name(static_cast<int>(random() % PLAYERS));
  text += ": ";
  const int count = 2 + static_cast<int>(random() % 8);
  for (int w = 0; w < count; ++w)
    text += std::string(CHAT_WORDS[random() % (sizeof(CHAT_WORDS) / sizeof(CHAT_WORDS[0]))]) + " ";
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
    put16(payload, static_cast<int>(random() % OTHERS));
    payload.push_back(static_cast<uint8_t>(20 + random() % 8));  // a step in one of eight directions
  }
  return frame_of(ADD_ACTOR_COMMAND, payload);
}

enum frame_kind { CHAT, ACTOR_COMMANDS, POSITIONS, MIXED, TOWN };

// The town mix in blocks of 20 frames: two chat lines, a visitor who enters view and leaves
// it ten frames later, eight commands and eight position updates.
frame_bytes town_frame(int i, std::mt19937& random) {
  const int visitor = VISITOR_FIRST_ID + i / 20;
  switch (i % 20) {
    case 0:
    case 10:
      return chat_frame(random);
    case 1:
      return add_actor_frame(visitor, 1, "Visitor" + std::to_string(visitor));
    case 11:
      return remove_actor_frame(visitor);
    default:
      return i % 2 ? actor_command_frame(random) : position_frame(random);
  }
}

std::vector<frame_bytes> make_frames(frame_kind kind) {
  std::mt19937 random(7);
  std::vector<frame_bytes> frames;
  for (int i = 0; i < BATCH; ++i) {
    if (kind == TOWN) {
      frames.push_back(town_frame(i, random));
      continue;
    }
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

// What the actors' animation does between passes: every queued command is taken.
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

std::string config_path(const char* name) { return std::string(server_config_dir()) + name; }

// A private home folder for the per-server configuration folder and its chat logs, removed
// at exit; the world and the full text buffer.
void prepare_once() {
  static const bool ready = [] {
    char home[] = "/tmp/orvane_dispatch_bench_XXXXXX";
    if (!mkdtemp(home)) std::abort();
    static const std::string made = home;
    setenv("HOME", made.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    std::atexit([] { std::filesystem::remove_all(made); });
    make_dir_chain(server_config_dir(), 0);
    init_localised_strings();
    init_text_buffer();
    populate_world();
    // Fill the text buffer first, so chat is measured with old lines being dropped.
    for (int i = 0; i < TEXT_BUFFER_LINES; ++i) add_text_line(0, "\x85warm-up line", -1);
    return true;
  }();
  (void)ready;
}

enum list_settings { NEW_PLAYER, TOWN_LISTS };

// The options and the player's lists as start-up reads them: the chat log at `log_chat`,
// and either empty lists or the town's 50 names and 30 filters in the local list files.
void set_options(int chat_log, list_settings lists) {
  log_chat = chat_log;
  std::remove(config_path("local_ignores.txt").c_str());
  std::remove(config_path("local_filters.txt").c_str());
  if (lists == TOWN_LISTS) {
    std::ofstream ignores(config_path("local_ignores.txt"));
    for (int i = 0; i < IGNORED_NAMES; ++i)
      ignores << (i < IGNORED_PLAYERS_IN_VIEW ? player_name(i * PLAYERS / IGNORED_PLAYERS_IN_VIEW)
                                              : "Pest" + std::to_string(i) + "x")
              << "\n";
    std::ofstream filters(config_path("local_filters.txt"));
    for (const char* line : FILTER_LINES) filters << line << "\n";
  }
  read_ignore_files();
  read_filter_files();
}

uint32_t wall_clock_ms() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// This thread's processor time, as the benchmark's own rates count it.
double thread_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Dispatches the frames a batch at a time under the settings given; skips the benchmark when
// they did not take. `goal` (frames a second; 0 for none) gives the counter of the rate over
// it, 1 or more meeting it.
void run_batches(benchmark::State& state, frame_kind kind, int chat_log, list_settings lists, double goal = 0) {
  prepare_once();
  set_options(chat_log, lists);
  const int expected_ignores = lists == TOWN_LISTS ? IGNORED_NAMES : 0;
  const int expected_filters = lists == TOWN_LISTS ? FILTERS : 0;
  if (count_actors() != OTHERS + 1 || ignored_count != expected_ignores || used_filter_count() != expected_filters) {
    state.SkipWithError("the world or the player's lists were not set up");
    return;
  }
  const std::vector<frame_bytes> frames = make_frames(kind);
  sync_queue* queue = nullptr;
  queue_setup(&queue);
  const std::string chat_log_path = config_path("chat_log.txt");
  double seconds = 0;

  for (auto _ : state) {
    state.PauseTiming();
    for (const frame_bytes& frame : frames) queue_frame(queue, frame);
    empty_command_queues();
    // The log keeps its size down between passes; appending goes on at the new end.
    if (truncate(chat_log_path.c_str(), 0) != 0 && chat_log != 0) state.SkipWithError("no chat log was written");
    state.ResumeTiming();
    const double start = thread_seconds();
    loop_time_ms = wall_clock_ms();
    dispatch_queued_messages(queue);
    flush_chat_logs_when_due();
    seconds += thread_seconds() - start;
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
  if (goal > 0 && seconds > 0)
    state.counters["goal"] = static_cast<double>(state.iterations()) * BATCH / seconds / goal;
  queue_destroy(queue);
  if (count_actors() != OTHERS + 1) state.SkipWithError("visitors stayed in the world");
  set_options(2, NEW_PLAYER);
}

// A new player's client: the chat log on, no ignored names, no filters.
void BM_DispatchFromQueue(benchmark::State& state) {
  run_batches(state, static_cast<frame_kind>(state.range(0)), 2, NEW_PLAYER);
}
BENCHMARK(BM_DispatchFromQueue)
    ->Arg(CHAT)
    ->Arg(ACTOR_COMMANDS)
    ->Arg(POSITIONS)
    ->Arg(MIXED)
    ->ArgName("kind(0 chat,1 commands,2 positions,3 mixed)")
    ->Unit(benchmark::kMicrosecond);

// The town's client: the chat log at its default, 50 ignored names, 30 filters.
void BM_TownMix(benchmark::State& state) {
  run_batches(state, TOWN, 2, TOWN_LISTS, TOWN_MIX_GOAL);
}
BENCHMARK(BM_TownMix)->Unit(benchmark::kMicrosecond);

void BM_TownMixBaselineFastPaths(benchmark::State& state) {
  run_batches(state, TOWN, 0, NEW_PLAYER, TOWN_MIX_GOAL);
}
BENCHMARK(BM_TownMixBaselineFastPaths)->Unit(benchmark::kMicrosecond);

void BM_TownChatLines(benchmark::State& state) {
  run_batches(state, CHAT, 2, TOWN_LISTS, CHAT_LINES_GOAL);
}
BENCHMARK(BM_TownChatLines)->Unit(benchmark::kMicrosecond);

void BM_TownChatLinesBaselineFastPaths(benchmark::State& state) {
  run_batches(state, CHAT, 0, NEW_PLAYER, CHAT_LINES_GOAL);
}
BENCHMARK(BM_TownChatLinesBaselineFastPaths)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
