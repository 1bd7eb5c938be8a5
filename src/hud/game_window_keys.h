// The game window's own keys, after the shared hotkeys: the first group moves your actor and
// the camera (at most one of them acts), the second group switches views and modes (the first
// that matches takes the key); with them grab mode, the first-person view and the close-click
// targetting switch. game_window_key (game_window.h) runs them in that order and hands what
// is left to the input line. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct key_binding;

// "#K_TURNLEFT" or "#K_TURNRIGHT": sends the turn (the type byte alone); 1 when it was one.
int turn_your_actor_by_key(uint32_t key, uint32_t modifiers);
// The first group without "#K_ADVANCE", in its order: the turns, the camera turns (normal and
// fine; left positive, reversed in first-person view), the tilt and the zoom in.
void move_by_game_window_key(uint32_t key, uint32_t modifiers);
// The second group: zoom out, the map (with the mark filter), F6 for the HUD's strips, first
// person, grab mode, the extended camera, F9 fires, F8 local snow and the console. 1 when one
// of them took the key.
int game_window_view_key(uint32_t key, uint32_t character, uint32_t modifiers);
// 100 ms more of zooming in (-1) or out (1), starting again at 100 ms when the direction
// changes.
void start_camera_zoom(int direction);
// The bindings of the two groups in the order they are tested.
std::vector<const key_binding*> game_window_first_group_bindings();
std::vector<const key_binding*> game_window_second_group_bindings();

// Flips grab mode and says so on the server channel: on, the SDL window grabs the mouse, the
// system cursor hides (the drawn mark of the action modes replaces it) and the follow camera
// goes off; off, both come back.
void toggle_grab_mode();
// The same switch without a word, for leaving and returning to the game window.
void set_grab_mode(int on);
// Off: a tilt flatter than -90 degrees is raised to -90. On: the camera looks the way your
// actor faces, tilted to -90, and the follow camera goes off. Either way the camera counts as
// changed and the projection is set again.
void toggle_first_person();
// Flips the option `target_close_clicked_creature` and says so on the server channel.
void toggle_target_close_clicked();
// Back to the state at start (tests): the F8 snow switch off.
void reset_game_window_keys();
