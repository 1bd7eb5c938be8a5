// The camera and its mouse turning.
#pragma once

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

struct camera_turn {
  float rotation_speed, tilt_speed;
  float rotation_deceleration, tilt_deceleration;
  float pending_rotation, pending_tilt;
  float follow_angle, follow_offset;
};

extern camera_turn camera_turn_state;
extern float camera_zoom_level;  // half height of the isometric view box; 3.0 at start
// The camera's angles about the x, y and z axes, in degrees; with camera_zoom_level the view
// that the client state keeps between runs.
struct camera_view_angles {
  float x, y, z;
};
extern camera_view_angles camera_view;  // -60, 0, 45 at start
// The negated point the camera looks at: the scene is translated by it, so the camera's
// ground point is (-camera_x, -camera_y).
extern float camera_x, camera_y, camera_z;
extern float camera_distance;    // distance factor of the perspective view; 2.5 at start
extern int first_person_view;    // on: the perspective view leaves out the camera translations
// The perspective projection with its far plane at 1000, column-major as GL returns it;
// the sky and the water reflection load it.
extern double far_projection_matrix[16];
extern float normal_camera_rotation_speed;  // the `normal_camera_rotation_speed` option
extern float normal_camera_deceleration;  // the `normal_camera_deceleration` option
extern int follow_cam;  // the `follow_cam` option
extern int fol_cam_behind;  // the `fol_cam_behind` option

void carry_camera_angle_into_follow_offset();

