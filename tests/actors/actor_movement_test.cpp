// Walking between cells with an injected clock: the heading arithmetic, the duration of a
// step with its speed ramp, the frame that ends a step, walk series that snap only at their
// last cell, the speed-up of a long queue, turns, and the Home key's step forward. Actors
// here have no model, so only the movement shows.
#include "actors/actor_movement.h"

#include <gtest/gtest.h>
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "actors/actor_animation.h"
#include "actors/actor_command_step.h"
#include "actors/actors.h"
#include "core/main_loop.h"
#include "hud/game_window.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "world/tile_map.h"

namespace {

constexpr int TYPE = 9;

// The main loop's cadence: frames every 20 ms, the command step when more than 60 ms have
// passed since its last run (so every 80 ms), before the frame of its pass.
constexpr uint32_t FRAME_MS = 20;
constexpr uint32_t FIRST_STEP_MS = 80;

class ActorMovement : public ::testing::Test {
 protected:
  void SetUp() override {
    destroy_all_actors();
    your_actor_id = -1;
    actors_defs[TYPE] = actor_definition{};
    actors_defs[TYPE].actor_type = TYPE;
    actors_defs[TYPE].step_duration = 250;
    actors_defs[TYPE].actor_scale = actors_defs[TYPE].scale = 1.0f;
    // A 4 x 4 tile map whose cells rise by 0.2 per cell in x, so that every step changes z.
    map_width = map_height = 4;
    height_map = static_cast<uint8_t*>(calloc(24 * 24, 1));
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) height_map[y * 24 + x] = static_cast<uint8_t>(20 + x);
    loop_time_ms = 100000;
    advance_all_actor_animations();  // the clock of the frame step starts here
    last_step_ms = loop_time_ms;
  }
  void TearDown() override {
    destroy_all_actors();
    your_actor_id = -1;
    actors_defs[TYPE] = actor_definition{};
    free_tile_map();
  }

  // A registered actor of the test type standing on a cell, facing +y.
  static actor_record* add_actor(int id, int cell_x, int cell_y) {
    actor_record* a = create_actor_record(id, TYPE, cell_x * 0.5, cell_y * 0.5,
                                          terrain_height_at(static_cast<float>(cell_x), static_cast<float>(cell_y)),
                                          0.0f, 1.0f);
    a->tile_x = a->server_tile_x = cell_x;
    a->tile_y = a->server_tile_y = cell_y;
    a->step_ms = 250;
    add_actor_to_registry(a, nullptr);
    return a;
  }
  static void queue(actor_record* a, std::initializer_list<int> codes) {
    int i = 0;
    while (a->queued_commands[i]) ++i;
    for (int code : codes) a->queued_commands[i++] = code;
  }

  // Runs the main loop's actor work for ms of the injected clock.
  void run_for(uint32_t ms) {
    for (uint32_t end = loop_time_ms + ms; loop_time_ms < end;) {
      loop_time_ms += FRAME_MS;
      if (loop_time_ms - last_step_ms > 60) {
        actor_registry_token token = acquire_actor_registry();
        step_all_actor_commands(token);
        release_actor_registry(token);
        update_actors_after_commands();
        last_step_ms = loop_time_ms;
      }
      advance_all_actor_animations();
    }
  }

  uint32_t last_step_ms = 0;
};

TEST(HeadingArithmetic, AnglesTurnsAndDirections) {
  struct angle_case {
    float a;
    float normalized;
  } normalized[] = {{0, 0}, {360, 0}, {725, 5}, {-10, 350}, {-370, 350}, {359.5f, 359.5f}};
  for (const auto& c : normalized) EXPECT_FLOAT_EQ(normalize_angle(c.a), c.normalized) << c.a;

  struct turn_case {
    float from, to, turn;
  } turns[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, -180}, {180, 0, -180}, {90, 0, -90},
               {0, 90, 90},    {45, 45, 0},   {-90, 90, -180}, {720, 45, 45}};
  for (const auto& c : turns) EXPECT_FLOAT_EQ(shortest_rotation(c.from, c.to), c.turn) << c.from << " -> " << c.to;

  // Halves go to the even neighbour; 8 is 0 again.
  struct heading_case {
    float rot_z;
    int direction;
  } headings[] = {{0, 0},    {330, 7},  {350, 0}, {22.5f, 0}, {67.5f, 2}, {112.5f, 2},
                  {180, 4},  {-10, 0},  {-30, 7}, {-90, 6},   {270, 6},   {359, 0}};
  for (const auto& c : headings) EXPECT_EQ(direction_for_heading(c.rot_z), c.direction) << c.rot_z;

  const cell_direction& north_west = direction_of(7);
  EXPECT_EQ(north_west.dx, -1);
  EXPECT_EQ(north_west.dy, 1);
  EXPECT_EQ(north_west.heading, 315);
}

TEST(WalkStepDuration, FollowingWalksShortenTheStepAndDiagonalsLengthenIt) {
  struct step_case {
    int step_ms;
    int code;
    std::initializer_list<int> after;  // queued behind the walk
    int duration;
  } cases[] = {
      {250, 20, {}, 300},                // nothing follows: x 1.2
      {250, 20, {19}, 300},              // a non-walk follows
      {250, 20, {20}, 275},              // one walk more: x 1.1
      {250, 20, {20, 22}, 250},          // two more: x 1.0
      {250, 20, {20, 22, 24}, 225},      // three more: x 0.9
      {250, 21, {20, 22, 24}, 270},      // diagonal: (225 x 1.2 + 0.5) truncated
      {250, 23, {}, 360},                // diagonal alone: 300 x 1.2
      {125, 20, {30, 20}, 150},          // a move code is no walk
      {0, 20, {}, 300},                  // no step time (a type without definition): the default
      {-5, 27, {20, 20, 20}, 270},
      {1, 20, {20, 20, 20}, 1},          // never below 1 ms
  };
  for (const auto& c : cases) {
    actor_record a{};
    a.step_ms = c.step_ms;
    a.queued_commands[0] = c.code;
    int i = 1;
    for (int code : c.after) a.queued_commands[i++] = code;
    EXPECT_EQ(walk_step_duration(&a, c.code), c.duration) << "step " << c.step_ms << ", code " << c.code;
  }
}

TEST_F(ActorMovement, AFrameEndsAStepAtMost40MsPastItsEnd) {
  actor_record* a = add_actor(1, 10, 10);
  // 20 ms of a step towards +x remain, and the next walk waits: the frame of 100 ms carries
  // the actor 60 ms further (the time left + 40), then the next step starts from there.
  a->x = 5.4;
  a->moving = 1;
  a->move_speed[0] = 0.001;
  a->move_time_left = 20;
  a->last_command = 22;
  a->command_busy = 1;
  queue(a, {22});
  actor_registry_token token = acquire_actor_registry();
  advance_actor_movement(a, 100, token);
  EXPECT_NEAR(a->x, 5.46, 1e-9);
  EXPECT_EQ(a->tile_x, 11) << "the step ended on its cell";
  EXPECT_EQ(a->moving, 1) << "the next walk started at once";
  EXPECT_EQ(a->queued_commands[0], 0);
  EXPECT_EQ(a->move_time_left, 300);
  EXPECT_NEAR(a->move_speed[0], (6.0 - 5.46) / 300, 1e-12) << "from where the frame left it to the next cell";

  // A short frame moves by its own time only.
  advance_actor_movement(a, 10, token);
  EXPECT_NEAR(a->x, 5.46 + 10 * (6.0 - 5.46) / 300, 1e-9);
  EXPECT_EQ(a->move_time_left, 290);
  release_actor_registry(token);
}

TEST_F(ActorMovement, AWalkSeriesGoesOnWithoutStopAndSnapsOntoItsLastCell) {
  actor_record* a = add_actor(1, 10, 10);
  queue(a, {22, 21});  // +x, then diagonal +x +y

  run_for(FIRST_STEP_MS);
  ASSERT_EQ(a->moving, 1);
  EXPECT_EQ(a->last_command, 22);
  EXPECT_EQ(a->move_time_left, 275 - 20) << "one walk behind it; the pass's frame moved it already";
  EXPECT_FLOAT_EQ(a->rotate_speed[2], 90.0f / 360) << "turns to 90 in 360 ms";

  // The first step ends without a stop: the diagonal starts in the same frame and the actor
  // is not put onto the cell.
  bool saw_first_end = false;
  for (int frame = 0; frame < 40 && !saw_first_end; ++frame) {
    run_for(FRAME_MS);
    if (a->tile_x == 11) {
      saw_first_end = true;
      EXPECT_EQ(a->last_command, 21);
      EXPECT_EQ(a->moving, 1);
      EXPECT_EQ(a->move_time_left, 360) << "the last diagonal: 300 x 1.2";
      EXPECT_NE(a->x, 5.5) << "not snapped between walks";
    }
  }
  ASSERT_TRUE(saw_first_end);

  run_for(400);
  EXPECT_EQ(a->moving, 0);
  EXPECT_EQ(a->tile_x, 12);
  EXPECT_EQ(a->tile_y, 11);
  EXPECT_EQ(a->x, 6.0) << "exactly on the cell";
  EXPECT_EQ(a->y, 5.5);
  EXPECT_EQ(a->z, terrain_height_at(12, 11));
  EXPECT_NEAR(a->rot_z, 45.0f, 1e-3f);
  EXPECT_EQ(a->command_busy, 0);
  EXPECT_EQ(a->queued_commands[0], 0);
}

TEST_F(ActorMovement, AStepTakesItsDurationOnTheClock) {
  // One straight step alone lasts 300 ms; frames carry the actor there evenly. The pass that
  // starts the step also runs its first frame.
  actor_record* a = add_actor(1, 10, 10);
  queue(a, {20});
  run_for(FIRST_STEP_MS);
  ASSERT_EQ(a->moving, 1);
  const uint32_t started = loop_time_ms - FRAME_MS;
  while (a->moving && loop_time_ms - started < 1000) {
    EXPECT_NEAR(a->y, 5.0 + 0.5 * (loop_time_ms - started) / 300.0, 1e-9) << "at " << loop_time_ms - started << " ms";
    EXPECT_NEAR(a->z, terrain_height_at(10, 10), 1e-6) << "no climb along y on this map";
    run_for(FRAME_MS);
  }
  EXPECT_EQ(loop_time_ms - started, 300u);
  EXPECT_EQ(a->y, 5.5);
}

TEST_F(ActorMovement, ALongQueueSpeedsAnimationsUpGraduallyAndAnEmptyOneSlowsThemDown) {
  actor_record* a = add_actor(1, 10, 10);
  a->command_busy = 1;  // the queue waits
  queue(a, {20, 20, 20, 20, 20});
  EXPECT_FLOAT_EQ(target_animation_scale(a), 3.0f);

  // 0.0005 per ms towards 3.0; the frame's time is scaled and truncated.
  EXPECT_EQ(advance_animation_scale(a, 200), 220);
  EXPECT_FLOAT_EQ(a->animation_scale, 1.1f);
  EXPECT_EQ(advance_animation_scale(a, 1800), 3600);
  EXPECT_FLOAT_EQ(a->animation_scale, 2.0f);
  advance_animation_scale(a, 5000);
  EXPECT_FLOAT_EQ(a->animation_scale, 3.0f) << "never past the target";

  // Placeholders and empty slots do not count; fewer than three waiting aim at 1.0.
  for (int& code : a->queued_commands) code = 0;
  queue(a, {256, 20, 256, 20});
  EXPECT_FLOAT_EQ(target_animation_scale(a), 1.0f);
  advance_animation_scale(a, 1000);
  EXPECT_FLOAT_EQ(a->animation_scale, 2.5f);
  advance_animation_scale(a, 10000);
  EXPECT_FLOAT_EQ(a->animation_scale, 1.0f);

  // Twelve waiting commands ask for ten times the speed.
  queue(a, {20, 20, 20, 20, 20, 20, 20, 20, 20, 20});
  EXPECT_FLOAT_EQ(target_animation_scale(a), 10.0f);
}

TEST_F(ActorMovement, TurnsFaceTheirHeadingTheShortWay) {
  struct turn_case {
    float from;
    int code;
    int ranged_stance;
    float turn;
    float heading;
  } cases[] = {
      {10, 45, 0, -55, 315},   // 315 the short way round
      {0, 42, 0, -180, 180},   // half a turn goes left
      {300, 38, 0, 60, 0},
      {0, 40, 1, 45, 45},      // aiming faces 45 degrees left of the heading
  };
  for (const auto& c : cases) {
    destroy_all_actors();
    actor_record* a = add_actor(1, 10, 10);
    a->rot_z = c.from;
    a->ranged_stance = static_cast<uint8_t>(c.ranged_stance);
    queue(a, {c.code});
    run_for(FIRST_STEP_MS);
    EXPECT_EQ(a->rotating, 1);
    // An aiming actor's turn counts as its idle, which the after-step keeps going instead.
    if (!c.ranged_stance) {
      EXPECT_EQ(a->busy, 1);
    }
    EXPECT_FLOAT_EQ(a->rotate_speed[2] * TURN_TO_HEADING_MS, c.turn) << "code " << c.code << " from " << c.from;
    run_for(400);
    EXPECT_EQ(a->rotating, 0);
    EXPECT_NEAR(normalize_angle(a->rot_z), c.heading, 1e-3f) << "code " << c.code;
    EXPECT_EQ(a->tile_x, 10) << "a turn does not move";
  }
}

TEST_F(ActorMovement, ARiderAndItsMountTurnTogether) {
  actor_record rider{}, mount{};
  mount.actor_id = 65537;
  rider.rot_z = mount.rot_z = 90;
  turn_rider_and_mount(&rider, &mount, -1);
  for (actor_record* a : {&rider, &mount}) {
    EXPECT_EQ(a->rotating, 1);
    EXPECT_EQ(a->busy, 1);
    EXPECT_EQ(a->rotate_time_left, 180);
    EXPECT_FLOAT_EQ(a->rotate_speed[2] * 180, -60.0f);
  }
  EXPECT_EQ(rider.mount_turned, 1);

  // While the rider turns, a second turn is refused.
  turn_rider_and_mount(&rider, &mount, 1);
  EXPECT_EQ(rider.mount_turned, 1);
  EXPECT_FLOAT_EQ(mount.rotate_speed[2] * 180, -60.0f);
  for (actor_record* a : {&rider, &mount}) advance_actor_rotation(a, 200);
  EXPECT_NEAR(rider.rot_z, 30.0f, 1e-3f);
  EXPECT_NEAR(mount.rot_z, 30.0f, 1e-3f);
  turn_rider_and_mount(&rider, &mount, 1);
  EXPECT_EQ(rider.mount_turned, 0);
}

// The Home key: a walk one cell ahead goes to the server, unchecked by the path finder.
class StepForward : public ActorMovement {
 protected:
  void SetUp() override {
    ActorMovement::SetUp();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
  }
  void TearDown() override {
    cleanup_tcp();
    ActorMovement::TearDown();
  }
  std::optional<std::pair<int, int>> sent_walk() {
    flush_send_buffer();
    auto frame = server.next_frame(300);
    if (!frame) return std::nullopt;
    EXPECT_EQ(frame->type, WALK_TO_TILE);
    if (frame->payload.size() != 4) return std::nullopt;
    return std::make_pair(frame->payload[0] | frame->payload[1] << 8, frame->payload[2] | frame->payload[3] << 8);
  }
  test_server::Server server;
};

TEST_F(StepForward, WalksOneCellTheWayYouFaceAndNeverOffTheMap) {
  struct forward_case {
    int cell_x, cell_y;
    float rot_z;
    std::optional<std::pair<int, int>> walk;
  } cases[] = {
      {10, 10, 0, std::make_pair(10, 11)},
      {10, 10, 330, std::make_pair(9, 11)},   // direction 7
      {10, 10, 350, std::make_pair(10, 11)},  // 8 counts as 0
      {10, 10, 135, std::make_pair(11, 9)},
      {10, 10, -90, std::make_pair(9, 10)},
      {0, 5, 270, std::nullopt},              // x would be -1
      {23, 5, 90, std::nullopt},              // x would be 24, six cells a tile
      {5, 23, 0, std::nullopt},
  };
  your_actor_id = 1;
  for (const auto& c : cases) {
    destroy_all_actors();
    actor_record* you = add_actor(1, c.cell_x, c.cell_y);
    you->rot_z = c.rot_z;
    refresh_your_actor();
    step_your_actor_forward();
    EXPECT_EQ(sent_walk(), c.walk) << "from (" << c.cell_x << ", " << c.cell_y << ") facing " << c.rot_z;
  }

  // The game window's Home key does the same; without an actor nothing goes out. The key
  // goes on to the input line as every key of its group does, which has no use for it.
  destroy_all_actors();
  actor_record* you = add_actor(1, 10, 10);
  you->rot_z = 90;
  refresh_your_actor();
  EXPECT_EQ(game_window_key(nullptr, 0, 0, SDLK_HOME, 0, 0), 0);
  EXPECT_EQ(sent_walk(), std::make_pair(11, 10));
  destroy_all_actors();
  step_your_actor_forward();
  EXPECT_EQ(sent_walk(), std::nullopt);
}

}  // namespace
