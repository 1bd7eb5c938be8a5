// The "Game" root window: the full-window 3D view.
#pragma once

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

extern int game_root_window_id;

void create_game_root_window(int width, int height);

// "You are too far away! Get closer!": walks towards the target of a pending attack or use
// and re-sends it; 1 when it did (the line is then not shown), else 0.
int walk_to_attacked_target();

#include "core/key_bindings.h"
// Runs the game window's key handler for that key and modifiers; nothing without a game
// window.
void press_game_window_key(key_binding key);
