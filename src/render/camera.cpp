/*
 * Runs the scene camera in two steps: motion is integrated and constrained first, then the result
 * is placed around your actor and multiplied onto the current GL matrix. Input code leaves speeds
 * and durations in shared globals; advance_camera_state consumes them, clamps the result, then
 * applies the ground check and follow logic while it holds the actor registry.
 * place_camera_on_your_actor plans the target move that the next advance plays, so the target
 * trails the actor by design. Changes that affect visibility mark the culling tree dirty.
 */
#include "render/camera.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "render/bbox_tree.h"
#include "world/tile_map.h"

float far_plane = 100.0f;
float far_reflection_plane = 100.0f;
float max_zoom_level = 4.0f;
float perspective = 0.15f;
int isometric = 1;
int extended_cam = 0;
int ext_cam_auto_zoom = 0;
float fine_camera_rotation_speed = 1.0f;
float min_tilt_angle = 30.0f;
float max_tilt_angle = 90.0f;
float follow_strength = 0.1f;
float const_speed = 7.0f;
float lin_speed = 1.0f;
float quad_speed = 1.0f;
float normal_camera_rotation_speed = 15;
float normal_camera_deceleration = 0.2f;
int follow_cam = 0;
int fol_cam_behind = 0;

camera_view_angles camera_view = {-60.0f, 0.0f, 45.0f};
// References into camera_view, not copies, so a write through either name changes the same angle.
float& camera_tilt = camera_view.x;
float& camera_rotation = camera_view.z;
float camera_zoom_level = 3.0f;
float new_zoom_level = 3.0f;
float camera_distance = 2.5f;
float previous_camera_tilt = -60.0f;
float previous_camera_rotation = 45.0f;
float previous_zoom_level = 3.0f;
float camera_x = 0.0f, camera_y = 0.0f, camera_z = 0.0f;

camera_turn camera_turn_state = {};
camera_zoom_motion camera_zoom_state = {0, 1, 1.0f};
camera_target_motion camera_move_state = {};
int camera_changed = 0;
float camera_recull_position[3] = {};
int camera_reset_request = 1;
int first_person_view = 0;
float follow_cam_heading = 0.0f;
float follow_cam_last_heading = 0.0f;
float follow_cam_target = 0.0f;
int follow_cam_user_rotating = 0;
uint32_t last_camera_time = 0;
double far_projection_matrix[16] = {};

namespace {

constexpr double DEGREES = 180.0 / M_PI;
// The eye keeps this far above the ground under it (extended camera).
constexpr float GROUND_CLEARANCE = 0.2f;
// Your actor is turned after the camera once they differ by more than this, in degrees.
constexpr float GRAB_TURN_LIMIT = 35.0f;

// Into (-180, 180].
float normalised_angle(float a) {
  // fmod keeps the sign of its input, so both ends need a correction: 270 becomes -90, -270
  // becomes 90, and -180 becomes 180.
  a = std::fmod(a, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}

// A speed brought towards 0 by deceleration * dt, never past it.
float decelerated(float speed, float deceleration, int dt) {
  // With speed 0.05, deceleration 0.001 and dt 20 the result is 0.03; at dt 100 the change exceeds
  // the speed and the result is exactly 0, which ends the turn.
  const float change = static_cast<float>(dt) * deceleration;
  if (speed > 0.0f) return std::max(speed - change, 0.0f);
  if (speed < 0.0f) return std::min(speed + change, 0.0f);
  return speed;
}

void stop_tilt() {
  camera_turn_state.tilt_duration = 0;
  camera_turn_state.tilt_speed = 0.0f;
}

void stop_zoom_and_tilt() {
  camera_zoom_state.duration = 0;
  stop_tilt();
}

// Maps the index used by the per-axis arrays to the matching global; these hold the negated
// target, so callers must mind the sign.
float* camera_axis(int i) { return i == 0 ? &camera_x : i == 1 ? &camera_y : &camera_z; }

// The extended camera never looks from below the ground: the eye at the new zoom is found
// from the target, and when the ground under it (or under you, where the eye's cell is not
// walkable) rises above it, the zoom shrinks or the tilt rises until the eye clears it.
void keep_eye_above_ground(const actor_record& you) {
  if (!extended_cam || first_person_view) return;
  // A tilt outside the limits is left alone, so clamp_camera has to run before this.
  if (camera_tilt < -max_tilt_angle || camera_tilt > -min_tilt_angle) return;
  const float d = new_zoom_level * camera_distance;
  const float a = static_cast<float>(-camera_tilt / DEGREES);
  const float b = static_cast<float>(-camera_rotation / DEGREES);
  const float target_z = -camera_z;
  const float eye_x = -camera_x + d * std::sin(a) * std::sin(b);
  const float eye_y = -camera_y - d * std::sin(a) * std::cos(b);
  const float eye_z = target_z + d * std::cos(a);
  // Truncated like every world-to-cell conversion; NaN or huge values give a cell outside.
  const float fx = eye_x * 2.0f, fy = eye_y * 2.0f;
  int cell_x = fx > -1e9f && fx < 1e9f ? static_cast<int>(fx) : -1;
  int cell_y = fy > -1e9f && fy < 1e9f ? static_cast<int>(fy) : -1;
  if (!cell_is_walkable(cell_x, cell_y)) {
    cell_x = you.tile_x;
    cell_y = you.tile_y;
  }
  const float ground = terrain_height_at(static_cast<float>(cell_x), static_cast<float>(cell_y));
  // Written as a negated test so that a NaN height also returns without touching the zoom or tilt.
  if (!(ground + GROUND_CLEARANCE > eye_z)) return;
  // The height above the target that the eye must reach; it is negative when the ground lies well
  // below the target.
  const float needed = ground + GROUND_CLEARANCE - target_z;
  bool raise_tilt = true;
  if (ext_cam_auto_zoom) {
    const float eye_height = d * std::cos(a);
    // Eye height over the target grows in proportion to zoom, so needed / eye_height is the
    // correcting factor. At zoom 3, with the eye 2 below the target and needed at -1, the factor
    // 0.5 gives zoom 1.5. An almost level eye would divide by nearly 0, and a zoom under 1 is
    // refused; both cases take zoom 1 and try the tilt as well.
    if (std::fabs(eye_height) > 0.0001f && new_zoom_level * (needed / eye_height) >= 1.0f) {
      new_zoom_level *= needed / eye_height;
      raise_tilt = false;
      // The factor exceeds 1 when the ground is higher than an eye that is already above the
      // target. The correction may then not zoom out past the level the frame started with.
      if (new_zoom_level > previous_zoom_level) {
        new_zoom_level = previous_zoom_level;
        stop_zoom_and_tilt();
      }
    } else {
      new_zoom_level = 1.0f;
      stop_zoom_and_tilt();
    }
  } else {
    new_zoom_level = previous_zoom_level;
    stop_zoom_and_tilt();
  }
  // At distance d the eye stands d * cos(-tilt) above the target, so asin(needed / d) - 90 is the
  // tilt that reaches needed: 3.75 over 7.5 gives 30 - 90 = -60. The test keeps the asin argument
  // inside its domain; if needed is too large for d, the tilt stays.
  if (raise_tilt && std::fabs(needed) < std::fabs(d) - 0.01f)
    camera_tilt = static_cast<float>(std::asin(needed / d) * DEGREES - 90.0);
}

// The follow camera turns itself after your heading unless the user turns it.
void follow_your_heading(const actor_record* you) {
  if (!follow_cam) return;
  if (dispatch_state.middle_count > 0 || camera_turn_state.rotation_speed != 0.0f) {
    follow_cam_user_rotating = 1;
  } else {
    // After the user has turned the camera, following resumes only once your actor moves.
    if (you && you->moving) follow_cam_user_rotating = 0;
    if (follow_cam_last_heading != follow_cam_heading && !follow_cam_user_rotating) {
      // This runs after advance_camera_state has tested camera_changed, so the turn has to mark
      // the tree itself.
      mark_bbox_tree_dirty(main_bbox_tree);
      const float delta = normalised_angle(follow_cam_heading - follow_cam_last_heading);
      if (std::fabs(delta) < follow_strength) {
        follow_cam_last_heading = follow_cam_heading;
      } else {
        // The constant term keeps the turn from fading out as delta shrinks. With the default
        // options and delta 10, push is 1.1 * 10 + 7 = 18 and the heading moves 0.1 * 18 / 9 = 0.2
        // degrees. The step is per call and does not depend on elapsed time; the small addend
        // prevents division by 0 when all three speeds are 0.
        const float push = (quad_speed * follow_strength + lin_speed) * delta + (delta > 0 ? const_speed : -const_speed);
        follow_cam_last_heading += follow_strength * push / (quad_speed + lin_speed + const_speed + 0.000001f);
      }
    }
  }
  // Held behind you, rotation and followed heading are one angle with opposite signs, and
  // whichever side is turning overwrites the other. Otherwise the heading is an offset on top of
  // the user's own rotation.
  if (fol_cam_behind) {
    if (follow_cam_user_rotating)
      follow_cam_last_heading = -camera_rotation;
    else
      camera_rotation = -follow_cam_last_heading;
  } else {
    camera_rotation = camera_rotation - follow_cam_last_heading;
  }
}

// In grab mode the mouse turns the camera and your actor turns after it, one step per frame.
void turn_you_after_camera(const actor_record* you) {
  if (!dispatch_state.grab_mode || !you || actor_walk_pending(you)) return;
  // The heading is the negated actor rotation, so the sum is the camera's lead over the actor.
  // Rotation 50 with heading -10 gives 40, past the limit, and sends a left turn; 350 with heading
  // 20 gives 10 and sends nothing.
  const float off = normalised_angle(normalised_angle(camera_rotation) + follow_cam_heading);
  uint8_t turn = 0;
  if (off > GRAB_TURN_LIMIT) turn = ROTATE_ACTOR_LEFT;
  if (off < -GRAB_TURN_LIMIT) turn = ROTATE_ACTOR_RIGHT;
  if (turn) send_message_buffer(&turn, 1);
}

}  // namespace

void carry_camera_angle_into_follow_offset() { follow_cam_target = camera_rotation + follow_cam_last_heading; }

void clamp_camera() {
  float low = -60.0f, high = -45.0f;
  if (first_person_view) {
    low = -170.0f;
    high = -30.0f;
  } else if (extended_cam) {
    low = -max_tilt_angle;
    high = -min_tilt_angle;
  }
  if (camera_tilt < low || camera_tilt > high) {
    camera_tilt = camera_tilt < low ? low : high;
    // Without this the leftover speed would push against the limit and force a re-cull every frame
    // until it decayed.
    stop_tilt();
  }
  if (dispatch_state.grab_mode) {
    camera_turn_state.rotation_duration = 0;
    camera_turn_state.rotation_speed = 0.0f;
    stop_tilt();
  }
  // One correction covers ordinary turns, such as 365 to 5; exactly 360 is kept. After a stall,
  // 1000 becomes 640 here and 280 by the fmod below.
  if (camera_rotation > 360.0f) camera_rotation -= 360.0f;
  if (camera_rotation < 0.0f) camera_rotation += 360.0f;
  // A turn of more than a whole circle in one frame (a long stall) still ends inside.
  if (camera_rotation > 360.0f || camera_rotation < 0.0f) {
    camera_rotation = std::fmod(camera_rotation, 360.0f);
    if (camera_rotation < 0.0f) camera_rotation += 360.0f;
  }
  if (new_zoom_level > max_zoom_level || new_zoom_level < 0.3f) {
    new_zoom_level = new_zoom_level > max_zoom_level ? max_zoom_level : 0.3f;
    camera_zoom_state.duration = 0;
  }
}

void advance_camera_state() {
  const uint32_t now = loop_time_ms;
  // The clock never runs back; should it, nothing moves this frame.
  const int dt = std::max(static_cast<int>(now - last_camera_time), 0);

  previous_camera_tilt = camera_tilt;
  previous_camera_rotation = camera_rotation;
  previous_zoom_level = camera_zoom_level;
  new_zoom_level = camera_zoom_level;
  // Takes off the heading offset that follow_your_heading subtracted last frame; otherwise it
  // would accumulate frame after frame.
  if (follow_cam && !fol_cam_behind) camera_rotation = follow_cam_target;

  camera_turn& turn = camera_turn_state;
  // The duration is set afresh from the speed, so any earlier value is ignored and the speed alone
  // decides whether the turn goes on.
  turn.rotation_duration = turn.rotation_speed != 0.0f ? dt : 0;
  if (turn.rotation_duration > 0) {
    camera_rotation += static_cast<float>(std::min(dt, turn.rotation_duration)) * turn.rotation_speed;
    turn.rotation_duration -= dt;
    ++camera_changed;
  }
  turn.tilt_duration = turn.tilt_speed != 0.0f ? dt : 0;
  if (turn.tilt_duration > 0) {
    camera_tilt += static_cast<float>(std::min(dt, turn.tilt_duration)) * turn.tilt_speed;
    turn.tilt_duration -= dt;
    ++camera_changed;
  }

  for (int i = 0; i < 3; ++i) {
    int& duration = camera_move_state.duration[i];
    if (duration <= 0) continue;
    const double speed = camera_move_state.speed[i];
    // Over a 300 ms plan this leaves gaps up to about 0.03 units unchased, so the camera does not
    // creep for ever; the duration still runs down.
    if (std::fabs(speed) > 0.0001) {
      float& value = *camera_axis(i);
      value = static_cast<float>(value - speed * std::min(dt, duration));
      // Measured from the last marked position rather than the last frame, so slow drift adds up
      // and still triggers a re-cull after 0.1 units.
      if (std::fabs(value - camera_recull_position[i]) >= 0.1f) ++camera_changed;
    }
    duration -= dt;
  }

  if (camera_zoom_state.duration > 0) {
    const float step = camera_zoom_state.direction == 1 ? 0.003f : -0.003f;
    // A 20 ms frame at multiplier 1 changes the zoom by 0.06. Only new_zoom_level is written;
    // placement keeps using camera_zoom_level until that is updated.
    new_zoom_level = camera_zoom_level + static_cast<float>(std::min(dt, camera_zoom_state.duration)) *
                                             camera_zoom_state.step_multiplier * step;
    camera_zoom_state.duration -= dt;
    ++camera_changed;
  } else {
    camera_zoom_state.step_multiplier = 1.0f;
  }

  // Speeds drop after they were applied, so this frame's turn used the speed it started with.
  turn.rotation_speed = decelerated(turn.rotation_speed, turn.rotation_deceleration, dt);
  turn.tilt_speed = decelerated(turn.tilt_speed, turn.tilt_deceleration, dt);

  clamp_camera();

  actor_record* you = nullptr;
  // The token is held until the last use of the actor pointer, through the ground check, following
  // and grab turning.
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (you) {
    follow_cam_heading = -you->rot_z;
    keep_eye_above_ground(*you);
  }

  if (camera_changed) {
    mark_bbox_tree_dirty(main_bbox_tree);
    camera_recull_position[0] = camera_x;
    camera_recull_position[1] = camera_y;
    camera_recull_position[2] = camera_z;
  }
  // Saved before the follow offset goes on, which makes it the clean starting angle for the next
  // frame.
  follow_cam_target = camera_rotation;
  follow_your_heading(you);
  turn_you_after_camera(you);

  release_actor_registry(token);
  camera_changed = 0;
  last_camera_time = now;
}

void place_camera_on_your_actor() {
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!token) return;
  // World-to-cell conversion doubles coordinates, so a cell is 0.5 units wide and 0.25 is half a
  // cell.
  const float target[3] = {static_cast<float>(you->x) + 0.25f, static_cast<float>(you->y) + 0.25f, 0.0f};
  float height = terrain_height_at(static_cast<float>(you->tile_x), static_cast<float>(you->tile_y));
  if (first_person_view || extended_cam) {
    const float eye = actor_type_camera_height(you->actor_type);
    if (you->attached_actor_id >= 0)
      height += static_cast<float>(you->z) + you->attachment_offset[2] + 2.0f * you->scale * eye;
    else
      height += you->scale * eye * (you->sitting ? 0.7f : 1.5f);
  } else {
    height += 1.0f;
  }
  release_actor_registry(token);

  const float goal[3] = {target[0], target[1], height};
  // Reached only with an actor present, so a request made without one stays pending. Pending moves
  // are cleared so they cannot carry the camera off the goal, and the tree is marked because a
  // jump does not raise camera_changed.
  if (camera_reset_request) {
    for (int i = 0; i < 3; ++i) {
      *camera_axis(i) = -goal[i];
      camera_move_state.duration[i] = 0;
      camera_move_state.speed[i] = 0.0;
    }
    camera_reset_request = 0;
    mark_bbox_tree_dirty(main_bbox_tree);
  } else {
    const int time = first_person_view || extended_cam ? 150 : 300;
    for (int i = 0; i < 3; ++i) {
      camera_move_state.duration[i] = time;
      // The axes hold negated positions, so goal plus axis is the remaining distance. With
      // camera_x -10 and goal 13 over 300 ms, the speed is 0.01 and a 20 ms frame moves it to
      // -10.2. Each call plans the full time again from the current gap, so the approach slows as
      // it closes.
      camera_move_state.speed[i] = (static_cast<double>(goal[i]) + *camera_axis(i)) / time;
    }
  }

  // GL applies these to vertices in reverse order: the target moves to the origin, the scene is
  // rotated, then tilted, and last pushed back by the eye distance, 3.0 * 2.5 = 7.5 at start. In
  // first person there is no push, so the eye sits at the target itself.
  if (!first_person_view) glTranslatef(0.0f, 0.0f, -camera_zoom_level * camera_distance);
  glRotatef(camera_tilt, 1.0f, 0.0f, 0.0f);
  glRotatef(camera_rotation, 0.0f, 0.0f, 1.0f);
  glTranslatef(camera_x, camera_y, camera_z);
}
