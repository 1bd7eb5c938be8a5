// The SDL event dispatcher: window state, keys, text input, mouse and the program's own user
// events, turned into calls of the window manager. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int mouse_limit;
extern int emulate_3_button_mouse;

// Mouse flags passed to window click and drag handlers, besides the SDL modifier bits of
// shift, control and alt (the modifier state masked with 0x3C3).
constexpr int CLICK_FLAG_WHEEL_DOWN = 0x800000;
constexpr int CLICK_FLAG_WHEEL_UP = 0x1000000;
constexpr int CLICK_FLAG_LEFT = 0x4000000;
constexpr int CLICK_FLAG_MIDDLE = 0x8000000;
constexpr int CLICK_FLAG_RIGHT = 0x10000000;

// SDL user event codes.
enum user_event_code : int {
  USER_EVENT_WALK_STEP = 0,
  USER_EVENT_PARTICLES = 1,
  USER_EVENT_UPDATE_LIST = 2,
  USER_EVENT_FILE_DOWNLOADED = 3,
  USER_EVENT_UNLOAD_ACTOR_TEXTURES = 4,
  USER_EVENT_CONNECTION_NOTICE = 5,  // a thread other than the main one closed the connection
  USER_EVENT_CLIPBOARD_PASTE = 6,  // data1: window id, data2: widget id
};

// The pointer in drawable pixels, origin top left.
extern int mouse_x;
extern int mouse_y;

// Dispatcher state, per run.
struct event_dispatch_state {
  int left_count, middle_count, right_count;  // 0 up; 1 pressed in this event; n held
  int grab_mode;  // 1 while the mouse turns the camera (hud/game_window_keys.h switches it)
  uint32_t last_key_down_time;  // SDL event timestamp
  int last_key_result;          // window that took the last key down, or -1
  uint32_t focus_gain_time;     // ms, 0 = none
  uint32_t modifier_reset_time; // ms, 0 = none
  uint8_t mouse_left_window;
  int32_t last_key_code;   // SDL key code of the last key down
  uint16_t last_key_mods;  // its SDL modifiers
};
extern event_dispatch_state dispatch_state;

// Options of the dispatcher.
extern int clear_mod_keys_on_focus;
extern int osx_right_mouse_cam;

// 1 when the event asks the program to quit, else 0.
int dispatch_sdl_event(const SDL_Event* event);

// The ISO-8859-1 character a text-input event stands for, or -1 when it is dropped.
int fold_text_input(const char* utf8);

// The clock the dispatcher reads for "now"; tests replace it.
extern uint32_t (*dispatch_clock)();
