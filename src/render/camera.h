// The camera of the 3D view: its angles, zoom and target, and the motions that the game
// window, the hot keys, the mouse and the follow logic start and that advance_camera_state
// plays once per frame; place_camera_on_your_actor aims it at your actor and loads the
// model-view matrix of the scene. Everything here lives for the whole run and belongs to the
// main thread; your actor is read under the actor registry's lock.
#pragma once

#include <cstdint>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern float far_plane;
extern float far_reflection_plane;
extern float max_zoom_level;
extern float perspective;
extern int isometric;
extern int extended_cam;
extern int ext_cam_auto_zoom;
extern float fine_camera_rotation_speed;
extern float min_tilt_angle;
extern float max_tilt_angle;
extern float follow_strength;
extern float const_speed;
extern float lin_speed;
extern float quad_speed;
extern float normal_camera_rotation_speed;  // the `normal_camera_rotation_speed` option
extern float normal_camera_deceleration;  // the `normal_camera_deceleration` option
extern int follow_cam;  // the `follow_cam` option
extern int fol_cam_behind;  // the `fol_cam_behind` option

// The camera's angles about the x, y and z axes, in degrees: x is the tilt (applied first,
// negative; more negative looks flatter), z the rotation about the vertical, kept in [0, 360].
// With camera_zoom_level the view that the client state keeps between runs.
struct camera_view_angles {
  float x, y, z;
};
extern camera_view_angles camera_view;  // -60, 0, 45 at start
extern float& camera_tilt;      // camera_view.x
extern float& camera_rotation;  // camera_view.z

// The applied zoom: the eye lies camera_zoom_level * camera_distance units from the target
// (the half height of the isometric view box); 3.0 at start.
extern float camera_zoom_level;
// The zoom worked out for this frame; the game window takes it over into camera_zoom_level
// when they differ.
extern float new_zoom_level;
extern float camera_distance;  // 2.5
// Tilt, rotation and zoom level as they were at the start of the current frame.
extern float previous_camera_tilt;
extern float previous_camera_rotation;
extern float previous_zoom_level;
// The negated point the camera looks at: the scene is translated by it, so the camera's
// ground point is (-camera_x, -camera_y).
extern float camera_x, camera_y, camera_z;

// Pending turns. advance_camera_state gives each a duration of one frame while its speed is
// not 0, so a turn lasts until its deceleration has brought the speed to 0.
struct camera_turn {
  float rotation_speed, tilt_speed;                // degrees per ms
  float rotation_deceleration, tilt_deceleration;  // degrees per ms per ms
  int rotation_duration, tilt_duration;            // ms
};
extern camera_turn camera_turn_state;
// A pending zoom: the new zoom changes by step_multiplier * 0.003 per ms, outward when the
// direction is 1, inward otherwise.
struct camera_zoom_motion {
  int duration;           // ms
  int direction;          // 1 out, -1 in
  float step_multiplier;  // back to 1 once no zoom is pending
};
extern camera_zoom_motion camera_zoom_state;
// Smooth moves of the target, camera x, y and z in that order.
struct camera_target_motion {
  int duration[3];   // ms
  double speed[3];   // units per ms
};
extern camera_target_motion camera_move_state;

// Non-zero when anything moved this frame; the culling tree is then culled again.
extern int camera_changed;
// camera_x, camera_y and camera_z when the culling tree was last marked for the camera.
extern float camera_recull_position[3];
// The next placement jumps to your actor instead of moving there; set at start and by the
// actor code when your actor changes.
extern int camera_reset_request;
// On while the camera is in first-person mode (the game window's key).
extern int first_person_view;
// The follow camera: your actor's heading (its negated z rotation, refreshed each frame), the
// heading the camera turns towards it, the user's own rotation without the follow offset, and
// whether the user is turning the camera himself.
extern float follow_cam_heading;
extern float follow_cam_last_heading;
extern float follow_cam_target;
extern int follow_cam_user_rotating;
// Main-loop time of the last advance_camera_state, ms.
extern uint32_t last_camera_time;
// The perspective projection with its far plane at 1000, column-major as GL returns it;
// the sky and the water reflection load it.
extern double far_projection_matrix[16];

// Plays every pending motion for the time since the last call, keeps the camera inside its
// limits and above the ground (extended camera), turns it after your actor (follow camera)
// and turns your actor after it (grab mode). Once per frame, before the camera is placed.
void advance_camera_state();
// Tilt, rotation and new zoom inside their limits; a clamped motion stops.
void clamp_camera();
// Aims the camera at your actor (a jump on request, else a smooth move) and multiplies the
// camera's transform onto the model-view matrix. Nothing without your actor.
void place_camera_on_your_actor();
// The mouse started a turn: with the follow camera on and not held behind you, the user's
// own rotation is the camera's rotation without the follow offset.
void carry_camera_angle_into_follow_offset();
