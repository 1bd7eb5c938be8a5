#include "render/camera.h"

camera_turn camera_turn_state = {};
float camera_zoom_level = 3.0f;
float camera_distance = 2.5f;
int first_person_view = 0;
double far_projection_matrix[16] = {};
float normal_camera_rotation_speed = 15;
float normal_camera_deceleration = 0.2f;
int follow_cam = 0;
int fol_cam_behind = 0;

void carry_camera_angle_into_follow_offset() { camera_turn_state.follow_offset = camera_turn_state.follow_angle; }
