// The whole game frame as the player gets it in the demo world: the client started as a
// player starts it (its start-up, the bundle's demo data, a home folder of its own), logged
// in to the demo world of the test server on loopback by keys pushed through SDL, standing on
// the square with the guard and the wolf near, names and health bars over their heads, the
// greeting and a few typed lines of chat over the view, the HUD's strips and the options
// window open. Each frame is one pass of the main loop (events, server messages, the actor
// step, animation, the frame with its swap), ended with glFinish, at 800 x 600 and at
// 1024 x 768 (switched as the "video_mode" option does).
//
// The baselines, each drawn once after every game frame of the same benchmark: the scene
// alone as the scene benchmark draws it (ground and map objects; no actors, HUD, text or
// windows) and a frame that only clears and swaps. Counters: frames_per_second and ms_per_frame (wall),
// main_thread_cpu_ms (the drawing thread; llvmpipe does its vertex work there and rasterises
// on threads of its own), process_cpu_ms (every thread), scene_only_ms and clear_only_ms
// (wall), x_scene_only and x_clear_only (the frame against each baseline).
//
// It needs an X display with GL (Xvfb and LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software
// renderer); without DISPLAY it says so and exits 0. To see what is measured, take a picture
// of the X display while it runs (for example ImageMagick's "import -window root").
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "../tests/render/scene_draw_support.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "config/options.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "gfx/two_d.h"
#include "hud/hud.h"
#include "login/login.h"
#include "net/connection.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "world/map.h"

namespace {

// The video modes of the two sizes (32 bits a pixel).
constexpr int MODE_800_600 = 4;
constexpr int MODE_1024_768 = 6;
// Passes allowed for the log-in, a window size change and the server's echo of a chat line.
constexpr int PASSES_TO_WAIT = 3000;
// Frames drawn before measuring, for a while of wall time: textures, fonts and actor models
// load in the first frames, and the frame-rate average of the game window (five one-second
// samples) settles, which switches eye candy back on after the slow frames of the log-in.
constexpr uint32_t WARM_UP_MS = 6000;
// ORVANE_BENCH_SMOKE (set by the test script, which only checks that every benchmark still
// runs) cuts the warm-up and the measuring time to a moment.
bool smoke_run() { return std::getenv("ORVANE_BENCH_SMOKE") != nullptr; }
double min_seconds() { return smoke_run() ? 0.01 : 3.0; }
// What the player says once in the world: chat lines over the view.
const char* const CHAT_LINES[] = {"hello there", "anyone selling iron bars at the market?",
                                  "meet me by the well after the guard's round"};

double cpu_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void write_text_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Passes for a while of wall time, so that the events pushed before are taken as a player's
// (SDL stamps them when pushed; a text input within 10 ms of a key that a window took is
// dropped as the key's own character).
void passes_for(uint32_t ms) {
  const uint32_t start = SDL_GetTicks();
  while (SDL_GetTicks() - start < ms) {
    run_main_loop_pass();
    SDL_Delay(1);
  }
}

constexpr uint32_t KEY_GAP_MS = 20;

void press_key(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  SDL_PushEvent(&event);
  passes_for(KEY_GAP_MS);
}

// Each character as its own text event, as typing gives them.
void type_text(const char* text) {
  for (const char* c = text; *c; ++c) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.text[0] = *c;
    SDL_PushEvent(&event);
  }
  passes_for(KEY_GAP_MS);
}

// Runs passes until done() holds; false when it never did.
template <typename Test>
bool passes_until(Test done) {
  for (int i = 0; i < PASSES_TO_WAIT; ++i) {
    if (done()) return true;
    run_main_loop_pass();
    SDL_Delay(1);
  }
  return done();
}

int actors_in_registry() {
  int count = 0;
  actor_registry_token token = acquire_actor_registry();
  registry_for_each_actor(token, [](actor_record*, void* n, actor_registry_token) { ++*static_cast<int*>(n); },
                          &count);
  release_actor_registry(token);
  return count;
}

// The client in the demo world, set up once for every benchmark of the run and taken down at
// exit: the test server, the scratch home folder, the client's start-up and log-in.
class game_session {
 public:
  static game_session& get() {
    static game_session session;
    return session;
  }
  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }

  ~game_session() {
    if (started_) {
      request_main_loop_end();
      run_shutdown_sequence();
    }
    world_.reset();
    server_.stop();
    // A failed set-up keeps the client's home folder with its logs, named in the error.
    if (ready_ && !scratch_.empty()) std::system(("rm -rf '" + scratch_ + "'").c_str());
  }

 private:
  game_session() : server_(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr}) {
    if (!std::getenv("DISPLAY")) {
      error_ = "needs an X display with GL";
      return;
    }
    char folder[] = "/tmp/orvane_game_frame_bench_XXXXXX";
    if (!mkdtemp(folder)) {
      error_ = "no scratch folder";
      return;
    }
    scratch_ = folder;
    std::string why;
    if (!server_.start(&why)) {
      fail(("the test server did not start: " + why).c_str());
      return;
    }
    world_ = std::make_unique<test_server::DemoWorld>(server_);

    // A home of its own: the server list naming this run's port, a user who chose the
    // language and accepted the rules before, and the bundle's default options.
    const std::string base = scratch_ + "/home/.local/share/Orvane";
    const std::string profile = base + "/demo";
    if (std::system(("mkdir -p '" + profile + "'").c_str()) != 0) {
      error_ = "cannot make the home folder";
      return;
    }
    write_text_file(base + "/servers.lst", "demo demo 127.0.0.1 " + std::to_string(server_.port()) +
                                               " plain The demo world\n");
    write_text_file(profile + "/client_state.json", "{\"login\":{\"have_language\":true,\"rules_accepted\":true}}\n");
    std::system(("cp '" ORVANE_BENCH_DATA "/ov.ini' '" + profile + "/'").c_str());
    setenv("HOME", (scratch_ + "/home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    setenv("ORVANE_HEADLESS", "1", 1);
    if (chdir(ORVANE_BENCH_DATA) != 0) {
      error_ = "no demo data";
      return;
    }

    // As the program's main does it; every frame is drawn (no frame limit).
    static char* argv[] = {const_cast<char*>("orvane"), const_cast<char*>("--video_mode=4"),
                           const_cast<char*>("--limit_fps=0"), const_cast<char*>("demo"), nullptr};
    set_program_arguments(4, argv);
    read_log_level_arguments();
    start_logging("log");
    init_localised_strings();
    register_all_options();
    init_stuff();
    start_main_loop();
    started_ = true;

    // The opening window goes on to the login window with a key; name, Tab, password, Return.
    if (!passes_until([] { return !connection_is_down(); })) {
      fail("the client did not connect to the demo world");
      return;
    }
    press_key(SDLK_SPACE);
    passes_until([] { return win_is_shown(login_root_window_id); });
    type_text("Bencher");
    press_key(SDLK_TAB);
    type_text("secret");
    press_key(SDLK_RETURN);
    if (!passes_until([] { return map_loaded && your_actor_exists() && actors_in_registry() >= 3; })) {
      fail("the log-in did not reach the demo map with its actors");
      return;
    }
    for (const char* line : CHAT_LINES) {
      // The server's echo adds a line to the text buffer.
      const int newest = last_text_line;
      type_text(line);
      press_key(SDLK_RETURN);
      passes_until([&] { return last_text_line != newest; });
    }
    toggle_window_by_index(MW_OPTS);
    ready_ = win_is_shown(mwin_get_id(MW_OPTS)) != 0;
    if (!ready_) fail("the options window did not open");
  }

  // The set-up's error, with the folder its logs stay in.
  void fail(const char* what) { error_ = std::string(what) + " (logs: " + scratch_ + "/home)"; }

  test_server::Server server_;
  std::unique_ptr<test_server::DemoWorld> world_;
  std::string scratch_;
  std::string error_;
  bool started_ = false;
  bool ready_ = false;
};

// Switches the window to the video mode as the option does and waits for the resize.
bool set_window_mode(int mode) {
  int width = 0, height = 0;
  video_mode_size(mode, &width, &height);
  apply_video_mode(mode, 0);
  return passes_until([&] { return window_width == width && window_height == height; });
}

// Wall seconds of one frame of draw(), swapped and finished like the game's.
template <typename Draw>
double timed_frame(Draw draw) {
  const auto t0 = std::chrono::steady_clock::now();
  draw();
  SDL_GL_SwapWindow(game_window);
  glFinish();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void clear_frame() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void scene_only_frame() {
  clear_frame();
  glLoadIdentity();
  push_2d_mode();
  scene_test::draw_scene_as_game_window();
  pop_2d_mode();
}

void run_game_frames(benchmark::State& state, int mode) {
  game_session& session = game_session::get();
  if (!session.ready()) {
    state.SkipWithError(session.error().c_str());
    return;
  }
  if (!set_window_mode(mode)) {
    state.SkipWithError("the window did not take the size");
    return;
  }
  passes_for(smoke_run() ? 100 : WARM_UP_MS);
  glFinish();
  // Each game frame is followed by one frame of each baseline, outside the timing, so that
  // all three see the same load of the machine.
  double wall = 0, thread_cpu = 0, process_cpu = 0, scene_only = 0, clear_only = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const double p0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    run_main_loop_pass();
    glFinish();
    thread_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
    process_cpu += cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    scene_only += timed_frame(scene_only_frame);
    clear_only += timed_frame(clear_frame);
    state.ResumeTiming();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["frames_per_second"] = frames / wall;
  state.counters["ms_per_frame"] = wall * 1000.0 / frames;
  state.counters["main_thread_cpu_ms"] = thread_cpu * 1000.0 / frames;
  state.counters["process_cpu_ms"] = process_cpu * 1000.0 / frames;
  state.counters["scene_only_ms"] = scene_only * 1000.0 / frames;
  state.counters["clear_only_ms"] = clear_only * 1000.0 / frames;
  state.counters["x_scene_only"] = wall / scene_only;
  state.counters["x_clear_only"] = wall / clear_only;
}

void BM_GameFrame800x600(benchmark::State& state) { run_game_frames(state, MODE_800_600); }
BENCHMARK(BM_GameFrame800x600)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(min_seconds());

void BM_GameFrame1024x768(benchmark::State& state) { run_game_frames(state, MODE_1024_768); }
BENCHMARK(BM_GameFrame1024x768)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(min_seconds());

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::printf("bench_game_frame: skipped, no DISPLAY (it draws real frames through GL)\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
