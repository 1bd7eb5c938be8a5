// The sound thread with a world the test controls: when a stream pass runs and with what, the
// end of its loop, a thread too slow to stop, and the main thread switching and using the
// pool while the thread runs (these tests also run under ThreadSanitizer).
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "sound_test_support.h"

using namespace sound_test;

namespace {

// One call of the pass as the thread made it; the thread's id tells an old sound thread from its
// successor.
struct pass_record {
  int x, y, day;
  SDL_threadID thread;
};

// What the fake inputs answer and what the thread did with them; every field under lock.
struct fake_world {
  std::mutex lock;
  // Notified when a loop or a pass is counted, the exit is seen or the gate opens, so that waiting
  // tests look at the world again.
  std::condition_variable changed;
  int minute = 100;
  int map_loaded = 1;
  int x = 10;
  int y = 20;
  int exit = 0;
  int iterations = 0;         // game_minute calls: one per loop after the sleep
  // Stays -1 until the thread first reads a set exit flag, then keeps the loop count of that
  // moment.
  int iterations_at_exit = -1;
  std::vector<pass_record> passes;
  // With this set, the first pass announces itself through first_pass_blocked and then hangs until
  // gate_open, which plays a thread that is too slow to stop.
  bool block_first_pass = false;
  bool first_pass_blocked = false;
  bool gate_open = false;
  bool use_pool = false;      // each pass claims and releases a pool entry under the lock
};

// The inputs are plain function pointers and cannot carry the fixture along, so they reach its
// world through this pointer. It is set before a thread starts and cleared after the base TearDown
// has taken the engine down.
fake_world* world = nullptr;

int fake_exit() {
  std::lock_guard<std::mutex> hold(world->lock);
  if (world->exit && world->iterations_at_exit < 0) {
    world->iterations_at_exit = world->iterations;
    world->changed.notify_all();
  }
  return world->exit;
}

int fake_minute() {
  std::lock_guard<std::mutex> hold(world->lock);
  ++world->iterations;
  world->changed.notify_all();
  return world->minute;
}

int fake_map_loaded() {
  std::lock_guard<std::mutex> hold(world->lock);
  return world->map_loaded;
}

void fake_position(int* x, int* y) {
  std::lock_guard<std::mutex> hold(world->lock);
  *x = world->x;
  *y = world->y;
}

void fake_pass(int x, int y, int day, int* sleep_ms) {
  *sleep_ms = 1;
  bool use_pool = false;
  {
    std::unique_lock<std::mutex> hold(world->lock);
    world->passes.push_back({x, y, day, SDL_ThreadID()});
    world->changed.notify_all();
    // The size is 1 for the very first pass alone, so a second thread is not held up. The wait
    // gives the lock back while it lasts, which lets the test and the other thread go on.
    if (world->block_first_pass && world->passes.size() == 1) {
      world->first_pass_blocked = true;
      world->changed.notify_all();
      world->changed.wait(hold, [] { return world->gate_open; });
    }
    use_pool = world->use_pool;
  }
  // Done after the world's lock is released, so that the pass does not hold it while waiting for
  // the sound list.
  if (use_pool) {
    LOCK_SOUND_LIST();
    sound_source* entry = claim_sound_source(5);
    if (entry) {
      entry->object = 1;
      entry->stage = SOURCE_STAGE_MAIN;
      entry->cookie = take_sound_cookie();
      release_sound_source(entry, -1);
    }
    UNLOCK_SOUND_LIST();
  }
}

class SoundThread : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    world = &world_;
    // Comes after the base SetUp, which saves the real inputs, and before init_sound starts a
    // thread that calls these.
    sound_thread_world = {fake_exit, fake_minute, fake_map_loaded, fake_position, fake_pass};
  }
  void TearDown() override {
    SoundFixture::TearDown();
    world = nullptr;
  }
  // Waits (at most 10 s) until the condition holds over the world.
  template <typename Condition>
  bool wait_for(Condition condition) {
    // The condition runs with the lock held, so it must look at the world it is given and not call
    // pass_count() or last_pass(), which would lock the same mutex again.
    std::unique_lock<std::mutex> hold(world_.lock);
    return world_.changed.wait_for(hold, std::chrono::seconds(10), [&] { return condition(world_); });
  }
  // Changes the world and waits for two whole loops that saw the change.
  template <typename Change>
  void change(Change apply) {
    int seen;
    {
      std::lock_guard<std::mutex> hold(world_.lock);
      apply(world_);
      // Two loops are needed because a loop is counted before its pass. With 7 seen, loop 8 reads
      // the new values, and the count of 9 shows that the pass of loop 8 is over.
      seen = world_.iterations;
    }
    ASSERT_TRUE(wait_for([&](fake_world& w) { return w.iterations >= seen + 2; }));
  }
  size_t pass_count() {
    std::lock_guard<std::mutex> hold(world_.lock);
    return world_.passes.size();
  }
  pass_record last_pass() {
    std::lock_guard<std::mutex> hold(world_.lock);
    // Needs at least one recorded pass, so callers wait for that first.
    return world_.passes.back();
  }
  fake_world world_;
};

}  // namespace

TEST_F(SoundThread, PassRunsOnlyOnALoadedMapWithYourPositionAndKnowsDayFromNight) {
  enable_music = 1;
  init_sound();
  ASSERT_TRUE(sound_thread_exists());
  ASSERT_TRUE(wait_for([](fake_world& w) { return !w.passes.empty(); }));
  EXPECT_EQ(last_pass().x, 10);
  EXPECT_EQ(last_pass().y, 20);
  EXPECT_EQ(last_pass().day, 1);
  EXPECT_NE(last_pass().thread, SDL_ThreadID());

  // Day runs from minute 30 to 209, both included; the rows stand on either side of each edge.
  struct minute_row {
    int minute, day;
  } minutes[] = {{29, 0}, {30, 1}, {209, 1}, {210, 0}, {359, 0}, {0, 0}};
  for (const minute_row& r : minutes) {
    change([&](fake_world& w) { w.minute = r.minute; });
    EXPECT_EQ(last_pass().day, r.day) << r.minute;
  }

  // A position of 0,0 counts as none, but a single zero is valid: 0,5 and 5,0 both get their pass.
  struct gate_row {
    int map_loaded, x, y;
    bool pass;
  } gates[] = {{0, 10, 20, false}, {1, 0, 0, false}, {1, 0, 5, true}, {1, 5, 0, true}, {0, 0, 0, false}};
  for (const gate_row& r : gates) {
    change([&](fake_world& w) {
      w.map_loaded = r.map_loaded;
      w.x = r.x;
      w.y = r.y;
    });
    // Counted after the change has settled, so passes from the row before are not included; the
    // empty change then waits for two more loops.
    size_t before = pass_count();
    change([](fake_world&) {});
    EXPECT_EQ(pass_count() > before, r.pass) << r.map_loaded << " " << r.x << "," << r.y;
    if (r.pass) {
      EXPECT_EQ(last_pass().x, r.x);
      EXPECT_EQ(last_pass().y, r.y);
    }
  }
}

TEST_F(SoundThread, ExitRequestEndsTheLoop) {
  enable_sound = 1;
  init_sound();
  ASSERT_TRUE(wait_for([](fake_world& w) { return !w.passes.empty(); }));
  {
    std::lock_guard<std::mutex> hold(world_.lock);
    world_.exit = 1;
  }
  ASSERT_TRUE(wait_for([](fake_world& w) { return w.iterations_at_exit >= 0; }));
  destroy_sound();  // joins the thread
  std::lock_guard<std::mutex> hold(world_.lock);
  // The thread has ended, so the count is final: equal numbers mean that the loop left at once.
  EXPECT_EQ(world_.iterations, world_.iterations_at_exit) << "no loop after the exit request";
}

TEST_F(SoundThread, ThreadTooSlowToStopIsLeftBehindAndANewOneStarts) {
  enable_music = 1;
  // Far shorter than the hang of the first pass, so destroy_sound gives up waiting instead of
  // joining the thread.
  sound_thread_stop_timeout_ms = 50;
  world_.block_first_pass = true;
  init_sound();
  ASSERT_TRUE(wait_for([](fake_world& w) { return w.first_pass_blocked; }));
  SDL_threadID slow = last_pass().thread;

  destroy_sound();
  EXPECT_TRUE(log().has("The sound thread did not stop within 50 ms; it is left to end on its own"));
  EXPECT_FALSE(sound_thread_exists());
  // The device is closed even though the old thread still hangs in its pass.
  EXPECT_EQ(al_faults::devices_open, 0);

  init_sound();
  ASSERT_TRUE(sound_inited);
  EXPECT_TRUE(sound_thread_exists());
  ASSERT_TRUE(wait_for([&](fake_world& w) { return w.passes.back().thread != slow; }));

  {
    std::lock_guard<std::mutex> hold(world_.lock);
    // Opened only after the new thread has made a pass, which proves that it does not depend on
    // the old one ending first.
    world_.gate_open = true;
    world_.changed.notify_all();
  }
  destroy_sound();
  sound_thread_stop_timeout_ms = 5000;
  final_sound_exit();  // waits for the thread left behind
  EXPECT_FALSE(log().has("still running at exit"));
  std::lock_guard<std::mutex> hold(world_.lock);
  int slow_passes = 0;
  for (const pass_record& p : world_.passes) slow_passes += p.thread == slow;
  EXPECT_EQ(slow_passes, 1) << "the old thread ends after the pass it was in";
}

TEST_F(SoundThread, SwitchesAndThePoolWhileTheThreadRuns) {
  world_.use_pool = true;
  enable_sound = 1;
  enable_music = 1;
  turn_sound_on();
  ASSERT_TRUE(sound_thread_exists());
  for (int round = 0; round < 40; ++round) {
    LOCK_SOUND_LIST();
    sound_source* entry = claim_sound_source(round % 7);
    ASSERT_NE(entry, nullptr);
    entry->object = 2;
    entry->cookie = take_sound_cookie();
    release_sound_source(entry, -1);
    UNLOCK_SOUND_LIST();
    flip_enable_sound(&enable_sound);  // off: music keeps the thread
    flip_enable_sound(&enable_sound);  // on again
    // Sound is on at this point, so the engine stays up while music goes off and on; at no time in
    // the loop are both switches off.
    flip_enable_music(&enable_music);
    flip_enable_music(&enable_music);
  }
  // Twenty more passes after the last switch show that the thread still runs.
  size_t seen = pass_count();
  ASSERT_TRUE(wait_for([&](fake_world& w) { return w.passes.size() >= seen + 20; }));
  EXPECT_TRUE(sound_inited);
  LOCK_SOUND_LIST();
  EXPECT_EQ(used_sources, 0);
  UNLOCK_SOUND_LIST();
  destroy_sound();
  EXPECT_FALSE(sound_thread_exists());
}
