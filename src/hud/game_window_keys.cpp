// The game window's own keys. The camera keys only start motions (speeds, decelerations and
// times of the camera state); advance_camera_state plays them frame by frame. Switching to the
// map or console view lets go of the mouse and remembers that grab mode was on, so that the
// return to the game window grabs it again. Main thread only.
#include "hud/game_window_keys.h"

#include <SDL.h>

#include <cmath>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "config/options.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "gfx/gl_window.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "render/camera.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "world/map_marks.h"
#include "world/particles.h"
#include "world/tile_map.h"
#include "world/weather.h"

namespace {

// Camera turns by key: a normal turn plays 800 ms, a fine one 200 ms; a tilt or zoom key adds
// 100 ms to what is pending.
constexpr int NORMAL_TURN_MS = 800;
constexpr int FINE_TURN_MS = 200;
constexpr int KEY_STEP_MS = 100;
constexpr float FIRST_PERSON_TILT = -90.0f;  // degrees: level with the ground
// F8's snow: weather area 1 of the snow kind, a circle around the camera, at once.
constexpr int LOCAL_WEATHER_AREA = 1;
constexpr int SNOW_KIND = 2;
constexpr float LOCAL_WEATHER_RADIUS = 100.0f;  // world units
constexpr float WEATHER_PRESENT = 0.01f;         // precipitation strength
// F9's fire: the small kind.
constexpr int SMALL_FIRE = 1;
constexpr int GRAVE_ACCENT = 96;

// Per run: whether F8 last switched the snow on.
int local_weather_on = 0;

float deceleration() { return normal_camera_deceleration * 0.0005f; }

void start_camera_turn(float speed, int duration_ms) {
  camera_turn_state.rotation_speed = first_person_view ? -speed : speed;
  camera_turn_state.rotation_deceleration = deceleration();
  camera_turn_state.rotation_duration = duration_ms;
  if (follow_cam && !fol_cam_behind) carry_camera_angle_into_follow_offset();
}

void start_camera_tilt(float speed) {
  camera_turn_state.tilt_speed = speed;
  camera_turn_state.tilt_duration += KEY_STEP_MS;
  camera_turn_state.tilt_deceleration = deceleration();
}

// The map or console view takes the place of the game window.
void leave_game_window_for(int managed_index) {
  note_grab_mode_before_root_switch(dispatch_state.grab_mode);
  if (dispatch_state.grab_mode) set_grab_mode(0);
  switch_root_window(managed_index, managed_index == MW_MAP ? MW_CONSOLE : MW_MAP);
}

// Off, or back to the default widths however the strips were sized before.
void toggle_hud_strips() {
  if (hud_x > 0 || hud_y > 0) {
    hud_x = hud_y = 0;
  } else {
    hud_x = hud_strip_width;
    hud_y = hud_strip_height;
  }
  set_scene_projection();
  resize_root_windows(window_width, window_height);
}

void fire_under_you(bool remove) {
  int x, y;
  if (!read_your_tile_position(&x, &y)) return;
  if (remove)
    remove_fire_at_tile(x, y);
  else
    place_fire_particles_at_tile(SMALL_FIRE, x, y, terrain_height_at(static_cast<float>(x), static_cast<float>(y)));
}

void toggle_local_weather() {
  const bool stop = local_weather_on && precipitation_strength() > WEATHER_PRESENT;
  set_weather_area_target(LOCAL_WEATHER_AREA, SNOW_KIND, 0, -camera_x, -camera_y, LOCAL_WEATHER_RADIUS,
                          stop ? 0.0f : 1.0f);
  local_weather_on = stop ? 0 : 1;
}

}  // namespace

void start_camera_zoom(int direction) {
  if (camera_zoom_state.direction == direction) {
    camera_zoom_state.duration += KEY_STEP_MS;
  } else {
    camera_zoom_state.direction = direction;
    camera_zoom_state.duration = KEY_STEP_MS;
  }
}

int turn_your_actor_by_key(uint32_t key, uint32_t modifiers) {
  uint8_t type;
  if (key_binding_matches(K_TURNLEFT, key, modifiers))
    type = ROTATE_ACTOR_LEFT;
  else if (key_binding_matches(K_TURNRIGHT, key, modifiers))
    type = ROTATE_ACTOR_RIGHT;
  else
    return 0;
  send_message_buffer(&type, 1);
  return 1;
}

void move_by_game_window_key(uint32_t key, uint32_t modifiers) {
  if (turn_your_actor_by_key(key, modifiers)) return;
  const float normal = normal_camera_rotation_speed / 800.0f;
  const float fine = fine_camera_rotation_speed / 200.0f * 0.25f;
  const float tilt = normal_camera_rotation_speed * 0.0005f;
  if (key_binding_matches(K_ROTATELEFT, key, modifiers))
    start_camera_turn(normal, NORMAL_TURN_MS);
  else if (key_binding_matches(K_ROTATERIGHT, key, modifiers))
    start_camera_turn(-normal, NORMAL_TURN_MS);
  else if (key_binding_matches(K_FROTATELEFT, key, modifiers))
    start_camera_turn(fine, FINE_TURN_MS);
  else if (key_binding_matches(K_FROTATERIGHT, key, modifiers))
    start_camera_turn(-fine, FINE_TURN_MS);
  else if (key_binding_matches(K_CAMERAUP, key, modifiers))
    start_camera_tilt(-tilt);
  else if (key_binding_matches(K_CAMERADOWN, key, modifiers))
    start_camera_tilt(tilt);
  else if (key_binding_matches(K_ZOOMIN, key, modifiers))
    start_camera_zoom(-1);
}

int game_window_view_key(uint32_t key, uint32_t character, uint32_t modifiers) {
  if (key_binding_matches(K_ZOOMOUT, key, modifiers)) {
    start_camera_zoom(1);
    return 1;
  }
  const bool mark_filter = key_binding_matches(K_MARKFILTER, key, modifiers) != 0;
  if (mark_filter || key_binding_matches(K_MAP, key, modifiers)) {
    if (mark_filter) mark_filter_active = 1;
    if (open_current_map_view()) leave_game_window_for(MW_MAP);
    return 1;
  }
  if (key == SDLK_F6) {
    toggle_hud_strips();
    return 1;
  }
  if (key_binding_matches(K_FIRST_PERSON, key, modifiers)) {
    toggle_first_person();
    return 1;
  }
  if (key_binding_matches(K_GRAB_MOUSE, key, modifiers)) {
    toggle_grab_mode();
    return 1;
  }
  if (key_binding_matches(K_EXTEND_CAM, key, modifiers)) {
    toggle_OPT_BOOL_by_name("extended_cam");
    return 1;
  }
  if (key == SDLK_F9) {
    fire_under_you((modifiers & KMOD_SHIFT) != 0);
    return 1;
  }
  if (key == SDLK_F8) {
    toggle_local_weather();
    return 1;
  }
  if (key_unicode_low_byte(character) == GRAVE_ACCENT || key_binding_matches(K_CONSOLE, key, modifiers)) {
    leave_game_window_for(MW_CONSOLE);
    return 1;
  }
  return 0;
}

std::vector<const key_binding*> game_window_first_group_bindings() {
  return {&K_TURNLEFT,    &K_TURNRIGHT,    &K_ADVANCE,  &K_ROTATELEFT,   &K_ROTATERIGHT,
          &K_FROTATELEFT, &K_FROTATERIGHT, &K_CAMERAUP, &K_CAMERADOWN, &K_ZOOMIN};
}

std::vector<const key_binding*> game_window_second_group_bindings() {
  return {&K_ZOOMOUT, &K_MAP, &K_MARKFILTER, &K_FIRST_PERSON, &K_GRAB_MOUSE, &K_EXTEND_CAM, &K_CONSOLE};
}

void set_grab_mode(int on) {
  dispatch_state.grab_mode = on ? 1 : 0;
  if (game_window) SDL_SetWindowGrab(game_window, on ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  if (on) follow_cam = 0;
}

void toggle_grab_mode() {
  set_grab_mode(!dispatch_state.grab_mode);
  add_coloured_text_line(0, CHAT_SERVER,
                         dispatch_state.grab_mode ? "Grab mode: press alt+g again to enter Normal mode."
                                                  : "Normal mode: press alt+g again to enter Grab mode.",
                         -1);
}

void toggle_first_person() {
  if (first_person_view) {
    first_person_view = 0;
    if (camera_tilt < FIRST_PERSON_TILT) camera_tilt = FIRST_PERSON_TILT;
  } else {
    actor_record* you = nullptr;
    actor_registry_token token = acquire_registry_your_actor(&you);
    if (you) {
      const float heading = std::fmod(you->rot_z, 360.0f);
      camera_rotation = heading < 0.0f ? heading + 360.0f : heading;
    }
    release_actor_registry(token);
    camera_tilt = FIRST_PERSON_TILT;
    first_person_view = 1;
    follow_cam = 0;
  }
  ++camera_changed;
  set_scene_projection();
}

void toggle_target_close_clicked() {
  toggle_OPT_BOOL_by_name("target_close_clicked_creature");
  add_coloured_text_line(3, CHAT_SERVER,
                         target_close_clicked_creature ? "Close-click targetting on." : "Close-click targetting off.",
                         -1);
}

void reset_game_window_keys() { local_weather_on = 0; }
