/*
 * Turns queued direction codes into motion between cells. Starting a walk picks its animation and
 * computes speeds and a time left; the per-frame advance functions then spend scaled milliseconds
 * against these until the step or turn is over. The fields of the actor record are the only link
 * between start and advance, so a start must come first. When a walk ends with another walk at the
 * head of the queue, the command step runs straight away, under the caller's registry token.
 */
#include "actors/actor_movement.h"

#include <cmath>

#include "actors/actor_animation.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "net/connection.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"

namespace {

// The index is the heading divided by 45, so odd entries are the diagonals; direction_of relies on
// this order.
constexpr cell_direction directions[8] = {
    {0, 1, 0}, {1, 1, 45}, {1, 0, 90}, {1, -1, 135}, {0, -1, 180}, {-1, -1, 225}, {-1, 0, 270}, {-1, 1, 315},
};

// A diagonal step is this much longer than a straight one, and its animation plays this
// much faster; the pair keeps the legs in step with the ground over the longer way.
constexpr double DIAGONAL_TIME_FACTOR = 1.2;
constexpr float DIAGONAL_PLAYBACK_FACTOR = 1.4142315f;
// The frame that ends a step may carry the actor this far past the step's end, ms: walking
// on at once then starts from where the frame left it.
constexpr int STEP_OVERRUN_MS = 40;
// animation_scale moves by elapsed / this per frame: 0.5 per second of real time.
constexpr float SCALE_RATE_MS = 2000.0f;
constexpr int MOUNT_TURN_DEGREES = 60;
constexpr int MOUNT_TURN_MS = 180;

bool is_diagonal(int code) {
  const cell_direction& d = direction_of(code - 20);
  return d.dx != 0 && d.dy != 0;
}

double ground_height(int cell_x, int cell_y) {
  return terrain_height_at(static_cast<float>(cell_x), static_cast<float>(cell_y));
}

// The size the walk animation's playback is matched to: the definition's actor_scale, or
// its cal3d scale when actor_scale is left at 1. Never 0, which would stop the animation.
float walk_scale_divisor(const actor_definition* definition) {
  if (!definition) return 1.0f;
  const float s = definition->actor_scale == 1.0f ? definition->scale : definition->actor_scale;
  return s > 0.0f ? s : 1.0f;
}

// Walk and move codes have different bases: 23 and 33 both give direction 3, one cell along +x and
// -y. The tile changes first, because a following walk takes its start cell from it.
void end_step_on_cell(actor_record* actor, actor_registry_token token) {
  const cell_direction& d = direction_of(actor->last_command - (is_walk_code(actor->last_command) ? 20 : 30));
  actor->tile_x += d.dx;
  actor->tile_y += d.dy;
  actor->command_busy = 0;
  if (is_walk_code(actor->queued_commands[0])) {
    step_all_actor_commands(token);
    return;
  }
  // Reached only when no walk follows. A chained walk skips the snap, since its speed is computed
  // from the place the actor has really reached.
  actor->x = actor->tile_x * CELL_SIZE;
  actor->y = actor->tile_y * CELL_SIZE;
  actor->z = ground_height(actor->tile_x, actor->tile_y);
}

}  // namespace

// The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
// again: -1 becomes 7.
const cell_direction& direction_of(int d) { return directions[((d % 8) + 8) % 8]; }

float normalize_angle(float a) {
  float rest = std::fmod(a, 360.0f);
  if (rest < 0.0f) rest += 360.0f;
  return rest;
}

// Compares the turn both ways round: from 350 to 10 gives 20 against 340, so +20; from 10 to 350
// gives -20.
float shortest_rotation(float from, float to) {
  const float a = normalize_angle(to - from);
  const float b = normalize_angle(from - to);
  return a < b ? a : -b;
}

int direction_for_heading(float rot_z) {
  int d = static_cast<int>(std::nearbyint(rot_z / 45.0f));
  if (d < 0) d += 8;
  return ((d % 8) + 8) % 8;
}

int actor_step_ms(const actor_record* actor) {
  return actor && actor->step_ms > 0 ? actor->step_ms : DEFAULT_STEP_MS;
}

// Entry 0 is the step being started, so the look-ahead begins at entry 1. With a 250 ms step and
// no walk behind it, a straight step takes 300 ms and a diagonal one 360. The minimum of 1
// protects the divisions by this time in start_actor_walk.
int walk_step_duration(const actor_record* actor, int code) {
  double factor = 0.9;
  if (!is_walk_code(actor->queued_commands[1]))
    factor = 1.2;
  else if (!is_walk_code(actor->queued_commands[2]))
    factor = 1.1;
  else if (!is_walk_code(actor->queued_commands[3]))
    factor = 1.0;
  int t = static_cast<int>(actor_step_ms(actor) * factor);
  if (is_diagonal(code)) t = static_cast<int>(t * DIAGONAL_TIME_FACTOR + 0.5);
  return t > 0 ? t : 1;
}

// Codes 0 and 256 do not count as waiting. Three waiting commands still give 1; five give 3.
float target_animation_scale(const actor_record* actor) {
  int waiting = 0;
  for (int code : actor->queued_commands)
    if (code != 0 && code != 256) ++waiting;
  return waiting >= 3 ? static_cast<float>(waiting - 2) : 1.0f;
}

int advance_animation_scale(actor_record* actor, int elapsed_ms) {
  const float target = target_animation_scale(actor);
  const float change = static_cast<float>(elapsed_ms) / SCALE_RATE_MS;
  if (actor->animation_scale < target)
    actor->animation_scale = std::fmin(actor->animation_scale + change, target);
  else if (actor->animation_scale > target)
    actor->animation_scale = std::fmax(actor->animation_scale - change, target);
  return static_cast<int>(static_cast<float>(elapsed_ms) * actor->animation_scale);
}

// Replaces any turn in progress, starting from the present rot_z. ms is a divisor and must not be
// 0.
void start_actor_rotation(actor_record* actor, float degrees, int ms) {
  actor->rotate_speed[0] = actor->rotate_speed[1] = 0.0f;
  actor->rotate_speed[2] = degrees / static_cast<float>(ms);
  actor->rotate_time_left = ms;
  actor->rotating = 1;
}

void start_actor_walk(actor_record* actor, actor_record* attached, int code) {
  const int pose = (actor->buffs & BUFF_DOUBLE_SPEED) ? POSE_RUNNING : POSE_WALKING;
  const int held = carrier_entry(actor, attached) ? 1 : 0;
  const anim_slot frame = frame_for_pose(actor->actor_type, actor, attached, pose, held);
  actor->moving = 1;
  actor->fighting = 0;
  // A pose without an animation keeps what runs; the actor still walks.
  if (!is_walk_code(actor->last_command) && frame.anim_index >= 0) {
    // Set only when the previous command was no walk; otherwise the cycle would be set anew at
    // each cell.
    cal_actor_set_anim(actor, attached, frame);
    actor->busy = 0;
  }

  const cell_direction& d = direction_of(code - 20);
  if (code != actor->last_command)
    start_actor_rotation(actor, shortest_rotation(actor->rot_z, static_cast<float>(d.heading)), TURN_TO_HEADING_MS);

  const int t = walk_step_duration(actor, code);
  const int target_x = actor->tile_x + d.dx;
  const int target_y = actor->tile_y + d.dy;
  // Measured from the actual position, so an overrun is absorbed: at 5.04 with the target at 5.5,
  // the actor covers 0.46 in the step time, not 0.5.
  actor->move_speed[0] = (target_x * CELL_SIZE - actor->x) / t;
  actor->move_speed[1] = (target_y * CELL_SIZE - actor->y) / t;
  actor->move_speed[2] = (ground_height(target_x, target_y) - actor->z) / t;
  actor->move_time_left = t;

  if (frame.anim_index >= 0) {
    const float scale = actor->scale > 0.0f ? actor->scale : 1.0f;
    float playback = 250.0f / (static_cast<float>(t) * scale) * frame.duration_scale /
                     walk_scale_divisor(definition_of_actor(actor));
    if (is_diagonal(code)) playback *= DIAGONAL_PLAYBACK_FACTOR;
    // Written again for each step, because the step time varies with the queue: 250 ms gives 1
    // with all scales at 1, 300 ms about 0.83.
    actor->cur_anim.duration_scale = playback;
  }
}

void start_actor_turn_to_heading(actor_record* actor, actor_record* attached, int code) {
  int offset = 0;
  const bool with_mount = partner_is_mount(attached);
  const bool is_mount = actor->actor_id >= MOUNT_ID_OFFSET && attached;
  if ((with_mount || is_mount) && actor->fighting) {
    // Rider and mount both judge by the rider's weapon, so the pair gets the same offset.
    const actor_record* rider = with_mount ? actor : attached;
    if (weapon_turns_horse(rider)) offset = MOUNT_TURN_DEGREES;
  }
  if (actor->ranged_stance || (attached && attached->ranged_stance)) {
    offset = 45;
    actor->idle_started = 1;
  }
  // Code 40 faces 90, or 30 with the mount offset. A negative result is fine, as shortest_rotation
  // normalizes the difference.
  const float heading = static_cast<float>((code - 38) * 45 - offset);
  start_actor_rotation(actor, shortest_rotation(actor->rot_z, heading), TURN_TO_HEADING_MS);
  actor->busy = 1;
  if (actor->fighting && offset != 0) actor->mount_turned = 1;
}

void turn_rider_and_mount(actor_record* rider, actor_record* mount, int sign) {
  if (!rider || !mount || rider->rotating) return;
  for (actor_record* a : {rider, mount}) {
    start_actor_rotation(a, static_cast<float>(sign * MOUNT_TURN_DEGREES), MOUNT_TURN_MS);
    a->busy = 1;
  }
  rider->mount_turned = sign < 0 ? 1 : 0;
}

void advance_actor_movement(actor_record* actor, int t, actor_registry_token token) {
  if (!actor->moving) return;
  // With 10 ms left and a frame of 100, the actor moves for 50 ms.
  const int d = actor->move_time_left + STEP_OVERRUN_MS < t ? actor->move_time_left + STEP_OVERRUN_MS : t;
  actor->x += d * actor->move_speed[0];
  actor->y += d * actor->move_speed[1];
  actor->z += d * actor->move_speed[2];
  actor->move_time_left -= t;
  if (actor->move_time_left > 0) return;
  // Cleared before the step ends, because a walk started from there sets it again.
  actor->moving = 0;
  if (is_move_code(actor->last_command))
    end_step_on_cell(actor, token);
  else
    actor->command_busy = 0;
}

void advance_actor_rotation(actor_record* actor, int t) {
  if (!actor->rotating) return;
  // Unlike a step, a turn gets no overrun, so it stops at its angle.
  const int d = actor->rotate_time_left < t ? actor->rotate_time_left : t;
  actor->rot_x += d * actor->rotate_speed[0];
  actor->rot_y += d * actor->rotate_speed[1];
  actor->rot_z += d * actor->rotate_speed[2];
  actor->rotate_time_left -= t;
  if (actor->rotate_time_left <= 0) actor->rotating = 0;
  // Wraps once at most, and 0 becomes 360; direction_for_heading maps both to direction 0.
  if (actor->rot_z >= 360.0f)
    actor->rot_z -= 360.0f;
  else if (actor->rot_z <= 0.0f)
    actor->rot_z += 360.0f;
}

void step_your_actor_forward() {
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!token) return;
  const cell_direction& d = direction_of(direction_for_heading(you->rot_z));
  int x = you->tile_x + d.dx;
  int y = you->tile_y + d.dy;
  // The target is already copied into x and y; the actor pointer is not used once the lock is
  // released.
  release_actor_registry(token);
  if (x < 0 || y < 0 || x >= 6 * map_width || y >= 6 * map_height) return;
  if (walk_path_followed()) cancel_walk_path();
  walk_to_tile(&x, &y, 0);
}
