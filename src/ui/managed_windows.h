// Managed windows: the 25 windows with fixed indices whose ids, default places and scale
// factors are kept together. Index arguments run from 0 to 24; any other index is refused
// (0, null, or -1 for ids). Main thread only.
#pragma once

#include "ui/windows.h"

// Indices by short name.
constexpr int MW_TRADE = 0;
constexpr int MW_INVENT = 1;
constexpr int MW_BAGS = 2;
constexpr int MW_SPELL = 3;
constexpr int MW_STORAGE = 4;
constexpr int MW_MANU = 5;
constexpr int MW_EMOTEWIN = 6;
constexpr int MW_QUEST = 7;
constexpr int MW_INFO = 8;
constexpr int MW_BUDDY = 9;
constexpr int MW_STATS = 10;
constexpr int MW_HELP = 11;
constexpr int MW_RANGE = 12;
constexpr int MW_INVASION = 13;
constexpr int MW_ACHIEVEMENTS = 14;
constexpr int MW_DIALOGUE = 15;
constexpr int MW_QUICKBAR = 16;
constexpr int MW_QUICKSPELLS = 17;
constexpr int MW_OPTS = 18;
constexpr int MW_MINIMAP = 19;
constexpr int MW_ASTRO = 20;
constexpr int MW_MAP = 21;
constexpr int MW_CONSOLE = 22;
constexpr int MW_CHAT = 23;
constexpr int MW_CHANCOLS = 24;

// The live window id of an entry, -1 none.
int mwin_get_id(int index);
void mwin_set_id(int index, int window_id);
// The entry whose live window is this one, MANAGED_WINDOW_COUNT when none.
int mwin_find_by_window(int window_id);
// Whether the entry sits at its anchor place and is put back there on size and scale changes.
int mwin_uses_default_pos(int index);
void mwin_set_default_pos(int index, int on);
// Pointer to the entry's scale factor.
float* mwin_scale_ptr(int index);
// Binds the entry's scale factor to a window, re-scales it and calls its UI-scale handler.
void mwin_attach_scale(int window_id, int index);
// Moves the live window to its anchor place.
void mwin_place_default(int index);

// The remembered position, with which an opener creates the window.
int mwin_get_pos_x(int index);
int mwin_get_pos_y(int index);
// Sets the remembered position; coordinates are kept within +-32767 (the placing rules then
// bring an off-screen window back).
void mwin_set_pos(int index, int x, int y);
// The live window's screen position when it exists, else the remembered one.
void mwin_get_pos(int index, int* x, int* y);
// The index of a short name, MANAGED_WINDOW_COUNT when none matches or the name is null.
int mwin_find_by_name(const char* short_name);
// Writes the client-state section of an entry, "%s_window" with its short name
// ("unknown_window" for a bad index), and returns the buffer.
char* mwin_state_key(int index, char* buffer, int size);
// The screen size ratios not yet applied to a window that does not exist.
void mwin_get_ratios(int index, float* ratio_x, float* ratio_y);
// Every entry counts as placed by the player.
void mwin_clear_default_pos_all();
// Write or read the entry's position in the client state (see managed_windows.cpp).
void mwin_save_pos(int index);
void mwin_load_pos(int index);
// Write or read the screen size the positions were saved at ("MW_windows_state").
void mwin_save_state();
void mwin_load_state();

// Fits the shown managed windows that asked for it to the screen (the frame's periodic tasks).
void mwin_run_pending_autoscale();
