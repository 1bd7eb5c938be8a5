/*
 * Sends a timed volley of arrow messages. start() fires the first shot at once and sets the time
 * of the next, and tick() fires the others as they fall due, both through shoot() with the lock
 * held. A shot count equal to SHOTS means that nothing is flying. The guard's bow, kept by the
 * world, is claimed at the start and given back by tick().
 */
#include "test_server/demo_archery.h"

#include <cstring>

#include "test_server/demo_commands.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {

using protocol::put16;

constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t ACTOR_COMMANDS = 2;
// A cell is half a world unit.
constexpr float CELL_SIZE = 0.5f;

void put_float(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  // Copies the bits, since reading a float through an integer pointer is undefined. 1.0f is
  // 0x3F800000 and goes out as 00 00 80 3F.
  memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> actor_at_actor_payload(int16_t actor_id, int16_t target_id) {
  std::vector<uint8_t> out;
  put16(out, actor_id);
  put16(out, target_id);
  return out;
}

std::vector<uint8_t> point_to_actor_payload(int16_t target_id, float x, float y, float z) {
  std::vector<uint8_t> out;
  put16(out, target_id);
  put_float(out, x);
  put_float(out, y);
  put_float(out, z);
  return out;
}

DemoArchery::DemoArchery(DemoWorld& world, Server& server, int start_x, int start_y, bool own_thread, Clock clock)
    : world_(world),
      server_(server),
      clock_(std::move(clock)),
      wolf_x_(static_cast<float>(start_x + DemoWorld::WOLF_DX) * CELL_SIZE),
      wolf_y_(static_cast<float>(start_y + DemoWorld::WOLF_DY) * CELL_SIZE) {
  world_.add_demo_word("archery", "the guard shoots ten arrows at the wolf, one every three seconds",
                       [this](Server& s, const std::string&) { start(s); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoArchery::start(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  // Claimed before any field changes, so a refused word leaves the running volley as it was.
  if (!world_.take_guard_bow(this)) {
    server.send(RAW_TEXT, refusal_line("The guard is shooting at the wolf already."));
    return;
  }
  server.send(RAW_TEXT, notice_line("The guard draws his bow at the wolf."));
  shots_done_ = 0;
  next_shot_ = clock_();
  shoot(shots_done_++);
  next_shot_ += SHOT_INTERVAL;
}

void DemoArchery::shoot(int shot) {
  server_.send(MISSILE_AIM_A_AT_B, actor_at_actor_payload(DemoWorld::GUARD_ID, DemoWorld::WOLF_ID));
  // The marks apply to the newest aim, so they must stand between the aim and the fire message.
  // Shots count from 0: 0 to 8 reload, and 1, 3, 5, 7 and 9 are critical.
  if (shot + 1 < SHOTS)
    server_.send(ACTOR_COMMANDS, actor_command_payload(DemoWorld::GUARD_ID, COMMAND_AIM_RELOAD));
  if (shot % CRITICAL_EVERY == 1)
    server_.send(ACTOR_COMMANDS, actor_command_payload(DemoWorld::GUARD_ID, COMMAND_CRITICAL_SHOT));
  server_.send(MISSILE_FIRE_A_TO_B, actor_at_actor_payload(DemoWorld::GUARD_ID, DemoWorld::WOLF_ID));
  if (shot % MISS_FROM_POINT_EVERY == 0)
    server_.send(MISSILE_FIRE_XYZ_TO_B,
                 point_to_actor_payload(DemoWorld::WOLF_ID, wolf_x_ + MISS_FROM_DX, wolf_y_, MISS_FROM_Z));
}

void DemoArchery::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    // Drops the shots still to come, so none fire after the next log-in.
    shots_done_ = SHOTS;
    world_.lay_down_guard_bow(this);
    return;
  }
  const auto now = clock_();
  // The due time moves by whole intervals, not from now, so a late tick catches up: 6.5 seconds
  // after the start, with only shot 0 sent, it fires shots 1 and 2.
  while (shots_done_ < SHOTS && now >= next_shot_) {
    shoot(shots_done_++);
    next_shot_ += SHOT_INTERVAL;
  }
  if (shots_done_ == SHOTS) world_.lay_down_guard_bow(this);
}

}  // namespace test_server
