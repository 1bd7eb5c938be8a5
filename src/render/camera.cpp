#include "render/camera.h"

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

camera_turn camera_turn_state = {};
float camera_zoom_level = 3.0f;
camera_view_angles camera_view = {-60.0f, 0.0f, 45.0f};
float camera_distance = 2.5f;
int first_person_view = 0;
double far_projection_matrix[16] = {};
float normal_camera_rotation_speed = 15;
float normal_camera_deceleration = 0.2f;
int follow_cam = 0;
int fol_cam_behind = 0;

void carry_camera_angle_into_follow_offset() { camera_turn_state.follow_offset = camera_turn_state.follow_angle; }

float camera_x = 0.0f, camera_y = 0.0f, camera_z = 0.0f;
