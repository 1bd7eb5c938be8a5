// The "Game" root window: the full-window 3D view while the player is in the world. Its draw
// handler renders the scene in a fixed order, the overlays over it and the HUD frame; its click
// handler turns a click on the 3D view into a message to the server by the pointer the action
// mode chose; it samples the frame rate and switches shadows and eye candy off while frames
// are slow. The console and map root windows, which replace it for a while, keep the scene's
// upkeep through tick_scene_under_root_window. Main thread only.
#pragma once

#include <cstdint>

#include "core/key_bindings.h"

struct ui_window;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int sit_lock;
extern int target_close_clicked_creature;
extern int move_to_attacked;
extern int open_close_clicked_bag;
extern int use_floating_messages;
extern int use_cursor_on_animal;
extern int disable_double_click;
extern int auto_disable_ranging_lock;
extern int independant_quickbar_action_modes;

// The window id of "Game", -1 until created.
extern int game_root_window_id;
// 1 while walking is refused because your actor holds a ranged weapon (the ranging-lock key).
extern int ranging_lock;

// Creates the window once (a second call does nothing), with the input line in it.
void create_game_root_window(int width, int height);

// The 3D scene of the game window, from leaving 2D mode to the effects: the caller is left in
// 3D with one matrix pushed, to pop after its own overlays. The new-character screen draws its
// map the same way.
void draw_game_scene();

// The handlers installed on "Game".
int game_window_draw(ui_window* win);
int game_window_click(ui_window* win, int x, int y, int flags);
int game_window_key(ui_window* win, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);
int game_window_on_show(ui_window* win);
int game_window_on_resize(ui_window* win, int width, int height);
int game_window_on_rescale(ui_window* win);
int game_window_on_new_font(ui_window* win, int category);

// The cached width of the FPS text, 0 while it is not shown; the indicators keep clear of it.
int fps_text_width();
// "You are too far away! Get closer!": walks towards the target of a pending attack; 1 when it
// did (the line is then not shown), else 0.
int walk_to_attacked_target();
// Frame upkeep of the console and map root windows: effects, missiles and camera go on, the
// frame-rate sample starts again, and the frame asks for a 20 ms pause.
void tick_scene_under_root_window(ui_window* win);
// Leaves the console or map root window for the game window.
void return_to_game_root_window();
// Remembers, before a switch to the console or map root window, whether grab mode was on, so
// the return switches it on again.
void note_grab_mode_before_root_switch(int on);
// Flips the ranging lock and says so on the server channel.
void toggle_ranging_lock();
// Your actor was attacked: the ranging lock lets go when `auto_disable_ranging_lock` is set.
void auto_release_ranging_lock();

// ---- the frame rate ----

// The one-second sample: frames per second, and the average of the five newest samples.
int current_fps();
float average_fps();
// Counts a drawn frame (as the draw handler does) and takes the sample when the clock (ms) has
// passed its time: fps = frames x 1000 / (now - due + 1000).
void count_frame_for_sample(uint32_t now);
// Frames between two reads of the pixel under the mouse at that frame rate: 1 below 5 fps up
// to 20 from 40 fps, never above `mouse_limit` unless that is below 6 (then 5).
int picking_interval(int fps);
// Switches shadows and eye candy off after ten low frames in a row (average below 5 fps), or
// at once while the frame limit is reduced, and on again once frames are fast; nothing with
// `no_adjust_shadows`. Once per drawn frame after the sample.
void adapt_to_frame_rate();
// Back to the state at start (tests): no samples, no low frames, the attack target cleared.
void reset_game_window_state();
// The tile of the creature last attacked by a click, -1, -1 when none.
void attack_target_tile(int* x, int* y);

// Runs the game window's key handler for that key and modifiers; nothing without a game
// window.
void press_game_window_key(key_binding key);
