// The "Game" root window: the full-window 3D view.
#pragma once

extern int game_root_window_id;

void create_game_root_window(int width, int height);
