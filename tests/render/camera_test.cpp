// The camera: its limits, the motions advance_camera_state plays frame by frame on a clock the
// test moves, the ground guard of the extended camera, the follow camera, and on a real GL
// context the placement on your actor with the matrix it loads.
#include "render/camera.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actors/actors.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/gfx_test_support.h"
#include "render/bbox_tree.h"
#include "world/tile_map.h"

namespace {

constexpr int FRAME_MS = 20;

// An ADD_NEW_ACTOR payload: id, cell, heading, type 0, standing, kind 1, a name.
std::vector<uint8_t> actor_payload(int id, int cell_x, int cell_y, int heading) {
  std::vector<uint8_t> p(17, 0);
  auto put16 = [&](size_t at, int v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(0, id);
  put16(2, cell_x);
  put16(4, cell_y);
  put16(8, heading);
  p[11] = 18;  // a plain standing pose
  p[16] = 1;
  for (char c : std::string("Tester")) p.push_back(static_cast<uint8_t>(c));
  p.push_back(0);
  return p;
}

class Camera : public ::testing::Test {
 protected:
  void SetUp() override {
    main_bbox_tree = alloc_empty_bbox_tree();
    reset_camera_globals();
    loop_time_ms = last_camera_time = 1000;
  }
  void TearDown() override {
    destroy_all_actors();
    your_actor_id = -1;
    free_tile_map();
    free_bbox_tree(main_bbox_tree);
    main_bbox_tree = nullptr;
    // The cases leave first-person, extended and follow modes and odd tilt limits behind;
    // later frame tests of the program expect the plain camera.
    reset_camera_globals();
  }
  static void reset_camera_globals() {
    camera_view = {-60.0f, 0.0f, 45.0f};
    camera_zoom_level = new_zoom_level = 3.0f;
    camera_x = camera_y = camera_z = 0.0f;
    camera_turn_state = {};
    camera_zoom_state = {0, 1, 1.0f};
    camera_move_state = {};
    camera_reset_request = 1;
    first_person_view = 0;
    extended_cam = 0;
    ext_cam_auto_zoom = 0;
    follow_cam = 0;
    fol_cam_behind = 0;
    follow_cam_heading = follow_cam_last_heading = follow_cam_target = 0.0f;
    follow_cam_user_rotating = 0;
    min_tilt_angle = 30.0f;
    max_tilt_angle = 90.0f;
    max_zoom_level = 4.0f;
    dispatch_state = {};
  }
  static void frame_after(int ms) {
    loop_time_ms += static_cast<uint32_t>(ms);
    advance_camera_state();
  }
  static void add_you(int cell_x, int cell_y, int heading) {
    your_actor_id = 7;
    const std::vector<uint8_t> p = actor_payload(7, cell_x, cell_y, heading);
    add_actor_from_server(p.data(), static_cast<int>(p.size()));
    refresh_your_actor();
  }
  // A map of side x side tiles, flat at height 0 (byte 11), every cell walkable.
  static void flat_map(int side) {
    map_width = map_height = side;
    const size_t cells = static_cast<size_t>(6 * side) * (6 * side);
    height_map = static_cast<uint8_t*>(malloc(cells));
    memset(height_map, 11, cells);
  }
  static void set_rows_below(int cell_y, uint8_t value) {
    const int row = 6 * map_width;
    for (int y = 0; y < cell_y; ++y) memset(height_map + static_cast<size_t>(y) * row, value, row);
  }
};

struct tilt_case {
  const char* what;
  int extended, first_person;
  float min_tilt, max_tilt;
  float tilt, expected;
};

const tilt_case TILTS[] = {
    {"plain, too flat", 0, 0, 30, 90, -70, -60},
    {"plain, too steep", 0, 0, 30, 90, -40, -45},
    {"plain, inside", 0, 0, 30, 90, -50, -50},
    {"plain, on the edge", 0, 0, 30, 90, -60, -60},
    {"extended, too flat", 1, 0, 30, 90, -95, -90},
    {"extended, too steep", 1, 0, 30, 90, -20, -30},
    {"extended, inside", 1, 0, 30, 90, -75, -75},
    {"extended, other limits", 1, 0, 20, 150, -160, -150},
    {"extended, other limits, steep", 1, 0, 20, 150, -10, -20},
    {"first person, too flat", 0, 1, 30, 90, -175, -170},
    {"first person, too steep", 0, 1, 30, 90, -10, -30},
    {"first person over extended", 1, 1, 30, 90, -120, -120},
};

TEST_F(Camera, TiltStaysInsideItsLimits) {
  for (const tilt_case& c : TILTS) {
    extended_cam = c.extended;
    first_person_view = c.first_person;
    min_tilt_angle = c.min_tilt;
    max_tilt_angle = c.max_tilt;
    camera_tilt = c.tilt;
    camera_turn_state.tilt_speed = 0.01f;
    camera_turn_state.tilt_duration = 5;
    clamp_camera();
    EXPECT_FLOAT_EQ(camera_tilt, c.expected) << c.what;
    const bool clamped = c.tilt != c.expected;
    EXPECT_EQ(camera_turn_state.tilt_speed == 0.0f, clamped) << c.what << ": a clamped tilt stops its motion";
    EXPECT_EQ(camera_turn_state.tilt_duration == 0, clamped) << c.what;
  }
}

TEST_F(Camera, ATiltMotionStopsAtTheLimit) {
  camera_turn_state.tilt_speed = -0.1f;  // flatter by 2 degrees a frame
  for (int i = 0; i < 4; ++i) frame_after(FRAME_MS);
  EXPECT_FLOAT_EQ(camera_tilt, -60.0f);
  EXPECT_EQ(camera_turn_state.tilt_speed, 0.0f);
  frame_after(FRAME_MS);
  EXPECT_FLOAT_EQ(camera_tilt, -60.0f);
}

TEST_F(Camera, ZoomStaysInsideItsLimits) {
  struct zoom_case {
    float zoom, expected;
  };
  for (const zoom_case& c : {zoom_case{0.2f, 0.3f}, {0.3f, 0.3f}, {2.0f, 2.0f}, {4.0f, 4.0f}, {4.5f, 4.0f}}) {
    new_zoom_level = c.zoom;
    camera_zoom_state.duration = 100;
    clamp_camera();
    EXPECT_FLOAT_EQ(new_zoom_level, c.expected) << c.zoom;
    EXPECT_EQ(camera_zoom_state.duration == 0, c.zoom != c.expected) << c.zoom;
  }

  // A zoom motion inward: 0.003 a ms; ten times that with the step multiplier.
  camera_zoom_level = 3.0f;
  camera_zoom_state = {100, -1, 1.0f};
  frame_after(FRAME_MS);
  EXPECT_NEAR(new_zoom_level, 3.0f - 0.06f, 1e-6);
  EXPECT_EQ(camera_zoom_state.duration, 80);
  camera_zoom_level = 1.0f;
  camera_zoom_state = {100, -1, 10.0f};
  frame_after(30);
  EXPECT_FLOAT_EQ(new_zoom_level, 0.3f) << "1.0 - 0.9 is below the least zoom";
  EXPECT_EQ(camera_zoom_state.duration, 0);
  frame_after(FRAME_MS);
  EXPECT_EQ(camera_zoom_state.step_multiplier, 1.0f) << "with no zoom pending the multiplier returns to 1";
  EXPECT_FLOAT_EQ(new_zoom_level, camera_zoom_level);

  // Outward, past the largest zoom.
  camera_zoom_level = 3.9f;
  camera_zoom_state = {100, 1, 1.0f};
  frame_after(50);
  EXPECT_FLOAT_EQ(new_zoom_level, 4.0f);
}

TEST_F(Camera, ADeceleratingRotationStopsAfterItsTime) {
  camera_turn_state.rotation_speed = 0.05f;
  camera_turn_state.rotation_deceleration = 0.0001f;
  float expected = 45.0f;
  float speed = 0.05f;
  for (int t = FRAME_MS; t <= 500; t += FRAME_MS) {
    frame_after(FRAME_MS);
    expected += speed * FRAME_MS;
    speed -= 0.0001f * FRAME_MS;
    EXPECT_NEAR(camera_rotation, expected, 1e-3) << t;
    if (t < 500) {
      EXPECT_GT(camera_turn_state.rotation_speed, 0.0f) << t;
    }
  }
  EXPECT_EQ(camera_turn_state.rotation_speed, 0.0f) << "stopped after 500 ms";
  EXPECT_NEAR(camera_rotation, 45.0f + 13.0f, 1e-3);
  frame_after(FRAME_MS);
  EXPECT_NEAR(camera_rotation, 58.0f, 1e-3);

  // Turning the other way decelerates too, and the rotation stays in [0, 360].
  camera_rotation = 1.0f;
  camera_turn_state.rotation_speed = -0.1f;
  frame_after(FRAME_MS);
  EXPECT_NEAR(camera_rotation, 359.0f, 1e-3);
  EXPECT_NEAR(camera_turn_state.rotation_speed, -0.098f, 1e-6);
}

TEST_F(Camera, GrabModeHoldsTheTurns) {
  dispatch_state.grab_mode = 1;
  camera_turn_state.rotation_speed = 0.05f;
  camera_turn_state.tilt_speed = 0.05f;
  frame_after(FRAME_MS);
  EXPECT_EQ(camera_turn_state.rotation_speed, 0.0f);
  EXPECT_EQ(camera_turn_state.tilt_speed, 0.0f);
}

TEST_F(Camera, TheExtendedCameraKeepsTheEyeAboveTheGround) {
  // Four tiles a side; you stand at cell (12, 20), the camera looks from the south (rotation
  // 0) at 80 degrees from the vertical, so the eye lies over the rows below 12.
  flat_map(4);
  extended_cam = 1;
  add_you(12, 20, 0);
  camera_rotation = 0.0f;
  camera_tilt = -80.0f;
  camera_z = -1.5f;  // the target: standing eye level over height 0
  camera_x = -6.25f;
  camera_y = -10.25f;
  frame_after(FRAME_MS);
  EXPECT_FLOAT_EQ(camera_tilt, -80.0f) << "flat ground is no obstacle";

  // A ridge of height 5.8 south of you: the tilt rises until the eye clears it by 0.2.
  set_rows_below(12, 40);
  camera_turn_state.tilt_speed = -0.001f;
  frame_after(FRAME_MS);
  const float needed = 5.8f + 0.2f - 1.5f;
  EXPECT_NEAR(camera_tilt, std::asin(needed / 7.5f) * 180.0f / M_PI - 90.0f, 1e-3);
  EXPECT_FLOAT_EQ(new_zoom_level, 3.0f) << "the zoom stays where it was";
  EXPECT_EQ(camera_turn_state.tilt_speed, 0.0f);
  // The eye now lies just over the ridge.
  const float a = -camera_tilt * static_cast<float>(M_PI) / 180.0f;
  EXPECT_NEAR(1.5f + 7.5f * std::cos(a), 6.0f, 1e-3);
}

TEST_F(Camera, AutoZoomStopsAZoomInBeforeTheGround) {
  flat_map(4);
  extended_cam = 1;
  ext_cam_auto_zoom = 1;
  add_you(12, 20, 0);
  camera_rotation = 0.0f;
  camera_tilt = -80.0f;
  camera_x = -6.25f, camera_y = -10.25f, camera_z = -1.5f;
  set_rows_below(12, 23);  // height 2.4
  // Zooming in from 3 to 2.25 in one frame would put the eye at 1.5 + 5.625 cos 80 = 2.48.
  camera_zoom_state = {500, -1, 1.0f};
  frame_after(250);
  const double eye_height = 5.625 * std::cos(80.0 * M_PI / 180.0);
  EXPECT_NEAR(new_zoom_level, 2.25 * (2.6 - 1.5) / eye_height, 1e-3);
  EXPECT_FLOAT_EQ(camera_tilt, -80.0f) << "the zoom alone clears the ground";
  EXPECT_EQ(camera_zoom_state.duration, 250) << "and the zoom goes on";

  // Where even the last zoom would not clear it, the zoom stays and the zoom motion stops.
  set_rows_below(12, 40);
  camera_zoom_state = {500, -1, 1.0f};
  frame_after(250);
  EXPECT_FLOAT_EQ(new_zoom_level, 3.0f);
  EXPECT_EQ(camera_zoom_state.duration, 0);
}

TEST_F(Camera, TheFollowCameraTurnsAfterYourHeading) {
  add_you(10, 10, -90);  // heading 90 from the camera's side
  follow_cam = 1;
  follow_cam_target = 45.0f;
  frame_after(FRAME_MS);
  EXPECT_FLOAT_EQ(follow_cam_heading, 90.0f);
  const float first_step = 0.1f * ((1.0f * 0.1f + 1.0f) * 90.0f + 7.0f) / (9.0f + 0.000001f);
  EXPECT_NEAR(follow_cam_last_heading, first_step, 1e-4);
  EXPECT_NEAR(camera_rotation, 45.0f - first_step, 1e-4) << "the user's rotation less the follow heading";
  EXPECT_NEAR(follow_cam_target, 45.0f, 1e-4);
  for (int i = 0; i < 2000 && follow_cam_last_heading != follow_cam_heading; ++i) frame_after(FRAME_MS);
  EXPECT_FLOAT_EQ(follow_cam_last_heading, 90.0f) << "the heading is reached and held";

  // While the middle button is held the user turns the camera; the follow heading waits.
  follow_cam_heading = 0;
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  ASSERT_NE(you, nullptr);
  you->rot_z = 0;
  release_actor_registry(token);
  dispatch_state.middle_count = 2;
  frame_after(FRAME_MS);
  EXPECT_EQ(follow_cam_user_rotating, 1);
  EXPECT_FLOAT_EQ(follow_cam_last_heading, 90.0f);
  dispatch_state.middle_count = 0;
  frame_after(FRAME_MS);
  EXPECT_FLOAT_EQ(follow_cam_last_heading, 90.0f) << "until your actor walks";
}

// Placement loads matrices, so it runs on a real context.
class CameraPlacement : public Camera {
 protected:
  static void SetUpTestSuite() { gl.open("camera", 32, 32); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    Camera::SetUp();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // The point of the world that the loaded model-view matrix takes to eye coordinates.
  static void to_eye(const float p[3], float out[3]) {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
  }
  static gfx_test::hidden_gl_window gl;
};

gfx_test::hidden_gl_window CameraPlacement::gl;

TEST_F(CameraPlacement, NothingHappensWithoutYourActor) {
  place_camera_on_your_actor();
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[14], 0.0f);
  EXPECT_EQ(camera_reset_request, 1);
}

TEST_F(CameraPlacement, TheFirstPlacementJumpsAndLaterOnesMoveSmoothly) {
  add_you(10, 20, 0);
  place_camera_on_your_actor();
  EXPECT_FLOAT_EQ(camera_x, -5.25f);
  EXPECT_FLOAT_EQ(camera_y, -10.25f);
  EXPECT_FLOAT_EQ(camera_z, -1.0f) << "the plain camera aims one unit over the ground";
  EXPECT_EQ(camera_reset_request, 0);
  // The target lies straight ahead of the eye, zoom level x 2.5 units away.
  const float target[3] = {5.25f, 10.25f, 1.0f};
  float eye[3];
  to_eye(target, eye);
  EXPECT_NEAR(eye[0], 0.0f, 1e-4);
  EXPECT_NEAR(eye[1], 0.0f, 1e-4);
  EXPECT_NEAR(eye[2], -7.5f, 1e-4);
  // The ground below the target appears below the middle of the view.
  const float below[3] = {5.25f, 10.25f, 0.0f};
  to_eye(below, eye);
  EXPECT_LT(eye[1], 0.0f);

  // You step 5 units east: the camera follows over 300 ms.
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  you->x += 5.0;
  release_actor_registry(token);
  glLoadIdentity();
  place_camera_on_your_actor();
  EXPECT_EQ(camera_move_state.duration[0], 300);
  EXPECT_NEAR(camera_move_state.speed[0], 5.0 / 300, 1e-9);
  EXPECT_EQ(camera_move_state.speed[1], 0.0);
  frame_after(150);
  EXPECT_NEAR(camera_x, -7.75f, 1e-4);
  frame_after(150);
  EXPECT_NEAR(camera_x, -10.25f, 1e-4);
  frame_after(150);
  EXPECT_NEAR(camera_x, -10.25f, 1e-4) << "the move has ended";
}

TEST_F(CameraPlacement, TheExtendedCameraAimsAtEyeLevel) {
  flat_map(4);
  extended_cam = 1;
  add_you(12, 12, 0);
  place_camera_on_your_actor();
  EXPECT_FLOAT_EQ(camera_z, -1.5f);
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  you->sitting = 1;
  release_actor_registry(token);
  place_camera_on_your_actor();
  EXPECT_EQ(camera_move_state.duration[2], 150);
  EXPECT_NEAR(camera_move_state.speed[2], (0.7 - 1.5) / 150, 1e-7);
}

}  // namespace
