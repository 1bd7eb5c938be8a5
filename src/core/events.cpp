/*
 * Turns SDL events into calls on the windows, the camera and the program's own handlers.
 * dispatch_sdl_event picks a handler by event type, and the handlers work together through
 * dispatch_state and the pointer position. Mouse events leave the position that key events are
 * sent to, and a key down leaves its result, code and modifiers for the text input that follows,
 * so that one press does not act twice. Events therefore have to be passed in the order SDL
 * delivered them. The button counts grow from event to event and tell a new press from a drag.
 */
#include "core/events.h"

#include <cctype>

#include "chat/afk.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "gfx/actor_textures.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "gfx/two_d.h"
#include "gfx/textures.h"
#include "net/connection.h"
#include "net/updater.h"
#include "render/camera.h"
#include "render/reflection.h"
#include "render/water.h"
#include "ui/clipboard.h"
#include "ui/context_menus.h"
#include "ui/windows.h"
#include "world/particles.h"
#include "world/pathfinder.h"

int mouse_limit = 15;
int emulate_3_button_mouse = 0;

int mouse_x = 0;
int mouse_y = 0;
// The values are positional: the -1 falls on last_key_result and means that no window has taken a
// key, so a change in the field order must be repeated here.
event_dispatch_state dispatch_state = {0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0};
int clear_mod_keys_on_focus = 0;
int osx_right_mouse_cam = 0;

static uint32_t sdl_ticks() { return SDL_GetTicks(); }
uint32_t (*dispatch_clock)() = sdl_ticks;

int fold_text_input(const char* utf8) {
  auto b0 = static_cast<unsigned char>(utf8[0]);
  // Only a single printable character passes; "ab" falls through to -1.
  if (b0 >= 0x20 && b0 <= 0x7E && utf8[1] == '\0') return b0;
  // An empty string has no second byte to read, so it is replaced by 0 and ends as -1.
  auto b1 = static_cast<unsigned char>(b0 ? utf8[1] : 0);
  if (b0 == 0xC2 && b1 >= 0xA0 && b1 <= 0xBF) return b1;
  // In UTF-8 the lead byte C3 stands for 0xC0 plus the low six bits of the next byte, which equals
  // that byte plus 0x40: C3 A9 becomes E9, an e with an acute accent. After C2 the second byte is
  // already the character.
  if (b0 == 0xC3 && b1 >= 0x80 && b1 <= 0xBF) return b1 + 0x40;
  return -1;
}

static void check_modifier_reset(uint32_t now) {
  // Leaving at 1000 and returning at 1250 keeps the modifiers; returning at 1251 clears them. The
  // unsigned difference stays right when the tick counter wraps, and zeroing the time makes the
  // reset happen once per departure.
  if (dispatch_state.modifier_reset_time && now - dispatch_state.modifier_reset_time > 250) {
    dispatch_state.modifier_reset_time = 0;
    SDL_SetModState(KMOD_NONE);
  }
}

// Reached from non-modifier keys, text and accepted button presses. Pointer motion, the wheel and
// releases do not refresh the activity time.
static void mark_activity() {
  if (auto_away_time != 0) last_activity_time = loop_time_ms;
}

static void handle_window_event(const SDL_WindowEvent& window) {
  uint32_t now = dispatch_clock();
  switch (window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      check_modifier_reset(now);
      dispatch_state.focus_gain_time = now;
      if (current_frame_limit != limit_fps) restore_frame_limit();
      break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
      if (clear_mod_keys_on_focus) dispatch_state.modifier_reset_time = now;
      // The limit now normally differs from limit_fps, which is what the shown and restored cases
      // test before restoring it.
      current_frame_limit = 3;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The old size has to be taken before the refresh, since the rescale needs the sizes from
      // both sides of the change.
      int old_width = window_width, old_height = window_height;
      refresh_window_pixel_scale();
      rescale_root_windows(old_width, window_width, old_height, window_height);
      // The water's reflection is drawn at the window's size.
      if (gl_extensions_ready && use_frame_buffer && show_reflection && water_shader_quality > 0)
        rebuild_reflection_target(window_width, window_height);
      break;
    }
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      check_modifier_reset(now);
      dispatch_state.focus_gain_time = now;
      dispatch_state.mouse_left_window = 0;
      break;
    case SDL_WINDOWEVENT_LEAVE:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (clear_mod_keys_on_focus) dispatch_state.modifier_reset_time = now;
      dispatch_state.mouse_left_window = 1;
      break;
    default:
      break;
  }
}

static void handle_key_down(const SDL_KeyboardEvent& key) {
  SDL_Keycode code = key.keysym.sym;
  // SDL numbers the left and right Ctrl, Shift, Alt and GUI keys consecutively, so one range
  // covers all eight.
  bool modifier_key = code >= SDLK_LCTRL && code <= SDLK_RGUI;
  if (!modifier_key) {
    mark_activity();
    ctxmenu_after_click(1);
  }
  uint32_t now = dispatch_clock();
  // Switching back with Alt+Tab can deliver its Tab to this window. With focus gained at 2000, a
  // Tab at 2049 is dropped and one at 2050 goes through; the first key that gets past this line
  // ends the check.
  if (dispatch_state.focus_gain_time && code == SDLK_TAB && now - dispatch_state.focus_gain_time < 50) return;
  dispatch_state.focus_gain_time = 0;
  // Takes the event's own timestamp instead of now, because handle_text_input subtracts it from
  // another event's timestamp.
  dispatch_state.last_key_down_time = key.timestamp;
  dispatch_state.last_key_code = code;
  dispatch_state.last_key_mods = key.keysym.mod;
  dispatch_state.last_key_result = win_key_all(mouse_x, mouse_y, static_cast<uint32_t>(code), 0, key.keysym.mod);
}

// A key held with Ctrl or Alt is a command, not typing, even when no window took it: Alt+M
// must not leave an "m" in the input line. AltGr (the right Alt, or the Mode key) types on the
// layouts that use it, but only where it changed the character: where the right Alt is a plain
// Alt, Right Alt+M still gives the key's own "m".
static bool typed_by_command_combination(int character) {
  const uint16_t mods = dispatch_state.last_key_mods;
  if (!(mods & (KMOD_CTRL | KMOD_ALT))) return false;
  if (!(mods & (KMOD_RALT | KMOD_MODE))) return true;
  // Right Alt+M yielding "m" (109) equals the key code and is a command, while AltGr+Q yielding
  // "@" (64) differs from 113 and is typed. Characters from 128 up count as typed and never reach
  // tolower.
  return character < 128 && tolower(character) == dispatch_state.last_key_code;
}

static void handle_text_input(const SDL_TextInputEvent& text) {
  mark_activity();
  ctxmenu_after_click(1);
  int ch = fold_text_input(text.text);
  if (ch < 0) return;
  // Text arriving more than 10 ms after the last key down is treated as unrelated to it and goes
  // straight to the windows.
  if (text.timestamp - dispatch_state.last_key_down_time <= 10) {
    // The key down that a window took already produced this character.
    if (dispatch_state.last_key_result != -1) return;
    if (typed_by_command_combination(ch)) return;
  }
  win_key_all(mouse_x, mouse_y, 0, static_cast<uint32_t>(ch), 0);
}

// Only a left count above zero means a drag is open. Motion passes false because it sets grab_mode
// itself from the right button's state.
static void end_drag_and_release(bool clear_grab) {
  if (dispatch_state.left_count != 0) win_end_drag_all();
  dispatch_state.left_count = 0;
  if (clear_grab && osx_right_mouse_cam) dispatch_state.grab_mode = 0;
}

static void turn_camera(int rel_x, int rel_y) {
  double speed = normal_camera_rotation_speed * 0.00025;
  // Half of the old speed is kept, which smooths the turn: with speed 0.005, a steady movement of
  // 10 adds 0.05 per event and settles at 0.1. Rotation is limited to the range -1 to 1.
  double rotation = camera_turn_state.rotation_speed / 2.0 + rel_x * speed;
  if (rotation > 1.0) rotation = 1.0;
  if (rotation < -1.0) rotation = -1.0;
  camera_turn_state.rotation_speed = static_cast<float>(rotation);
  camera_turn_state.tilt_speed = static_cast<float>(camera_turn_state.tilt_speed / 2.0 + rel_y * speed);
  float deceleration = static_cast<float>(normal_camera_deceleration * 0.001);
  camera_turn_state.rotation_deceleration = deceleration;
  camera_turn_state.tilt_deceleration = deceleration;
  camera_turn_state.rotation_duration = 0;
  camera_turn_state.tilt_duration = 0;
  if (follow_cam && !fol_cam_behind) carry_camera_angle_into_follow_offset();
}

static void handle_mouse(const SDL_Event& event) {
  int x = 0, y = 0, rel_x = 0, rel_y = 0;
  // While the mouse turns the camera the pointer is reported at the window's centre, and only the
  // relative movement matters.
  if (dispatch_state.grab_mode) {
    x = window_width / 2;
    y = window_height / 2;
    if (event.type == SDL_MOUSEMOTION) {
      rel_x = event.motion.xrel;
      rel_y = event.motion.yrel;
    }
  } else if (event.type == SDL_MOUSEMOTION) {
    x = event.motion.x;
    y = event.motion.y;
    rel_x = event.motion.xrel;
    rel_y = event.motion.yrel;
  } else if (event.type == SDL_MOUSEWHEEL) {
    // A wheel event's own x and y are scroll amounts, so the position has to be asked for.
    SDL_GetMouseState(&x, &y);
  } else {
    x = event.button.x;
    y = event.button.y;
  }
  // Position and movement are both converted before use, since the windows and mouse_x, mouse_y
  // work in drawable pixels.
  scale_window_to_drawable(&x, &y);
  scale_window_to_drawable(&rel_x, &rel_y);
  mouse_x = x;
  mouse_y = y;

  SDL_Keymod mods = SDL_GetModState();
  bool gui_down = (mods & KMOD_GUI) != 0;
  if (event.type == SDL_MOUSEMOTION) {
    // The held buttons are taken from the event, so a release that was never handled, such as one
    // outside the window, still ends the drag at the next motion.
    uint32_t held = event.motion.state;
    if (held & SDL_BUTTON_LMASK)
      dispatch_state.left_count++;
    else
      end_drag_and_release(false);
    if (held & SDL_BUTTON_RMASK) {
      dispatch_state.right_count++;
      if (osx_right_mouse_cam) dispatch_state.grab_mode = 1;
    } else {
      dispatch_state.right_count = 0;
      if (osx_right_mouse_cam) dispatch_state.grab_mode = 0;
    }
    if ((held & SDL_BUTTON_MMASK) || gui_down)
      dispatch_state.middle_count++;
    else
      dispatch_state.middle_count = 0;
  } else if (event.type == SDL_MOUSEBUTTONDOWN) {
    if (event.button.button == SDL_BUTTON_LEFT) dispatch_state.left_count++;
    if (event.button.button == SDL_BUTTON_MIDDLE) dispatch_state.middle_count++;
    if (event.button.button == SDL_BUTTON_RIGHT) dispatch_state.right_count++;
  } else {
    // Both button releases and wheel events arrive here.
    end_drag_and_release(true);
    dispatch_state.middle_count = 0;
    dispatch_state.right_count = 0;
  }

  // Asks for the real button instead of middle_count, so the GUI key, which stands in for a middle
  // click, does not turn the camera.
  if ((SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_MMASK) || dispatch_state.grab_mode) turn_camera(rel_x, rel_y);

  // The mask keeps Shift, Ctrl and Alt of both sides and leaves out GUI and the lock keys.
  int flags = mods & 0x3C3;
  if (dispatch_state.left_count) flags |= CLICK_FLAG_LEFT;
  if (gui_down || dispatch_state.middle_count) flags |= CLICK_FLAG_MIDDLE;
  if (dispatch_state.right_count) flags |= CLICK_FLAG_RIGHT;
  if (event.type == SDL_MOUSEWHEEL) {
    // Purely horizontal scrolling has y 0 and sets neither flag.
    if (event.wheel.y > 0) flags |= CLICK_FLAG_WHEEL_UP;
    if (event.wheel.y < 0) flags |= CLICK_FLAG_WHEEL_DOWN;
  }

  // A left press makes its count 1 and sends the click; the next motion with the button held makes
  // it 2, so from then on it only feeds the drag below.
  if (dispatch_state.left_count == 1 || dispatch_state.middle_count == 1 || dispatch_state.right_count == 1 ||
      (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)))
    win_click_all(x, y, flags);
  if (dispatch_state.left_count > 0) {
    // win_drag_frames gets the drag first; win_drag_all sees it only after a negative result.
    if (win_drag_frames(x, y, rel_x, rel_y) >= 0)
      ctxmenu_after_click(1);
    else
      win_drag_all(x, y, flags, rel_x, rel_y);
  }
}

static void handle_user_event(const SDL_UserEvent& user) {
  switch (user.code) {
    case USER_EVENT_WALK_STEP: step_along_walk_path(); break;
    case USER_EVENT_PARTICLES:
      update_particles();
      advance_water_texture_offsets();
      break;
    case USER_EVENT_UPDATE_LIST: do_handle_update_download(user.data1); break;
    case USER_EVENT_FILE_DOWNLOADED: handle_file_download(user.data1); break;
    case USER_EVENT_UNLOAD_ACTOR_TEXTURES: unload_actor_texture_cache(); break;
    case USER_EVENT_CONNECTION_NOTICE: show_connection_notices(); break;
    case USER_EVENT_CLIPBOARD_PASTE:
      // The two ids travel as integers inside the pointer fields and are never dereferenced.
      deliver_clipboard_paste(static_cast<int>(reinterpret_cast<intptr_t>(user.data1)),
                              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user.data2)));
      break;
    default: break;
  }
}

int dispatch_sdl_event(const SDL_Event* event) {
  switch (event->type) {
    case 0: return 0;
    case SDL_QUIT: return 1;
    case SDL_WINDOWEVENT: handle_window_event(event->window); break;
    case SDL_KEYDOWN: handle_key_down(event->key); break;
    case SDL_TEXTINPUT: handle_text_input(event->text); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool outside = event->button.x >= window_width || event->button.y >= window_height;
      // Both signs are required before a click is ignored: SDL reports no mouse focus and a leave
      // or focus-lost event was seen. This comes before mark_activity, so ignored clicks do not
      // count as activity.
      bool unfocused = game_window && !(SDL_GetWindowFlags(game_window) & SDL_WINDOW_MOUSE_FOCUS) &&
                       dispatch_state.mouse_left_window;
      if (outside || unfocused) break;
      if (event->type == SDL_MOUSEBUTTONDOWN) mark_activity();
      handle_mouse(*event);
      break;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL: handle_mouse(*event); break;
    case SDL_USEREVENT: handle_user_event(event->user); break;
    default: break;
  }
  return 0;
}
