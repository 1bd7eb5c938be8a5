// Managed windows: the 25 windows with fixed indices whose ids, default places and scale
// factors are kept together. Index arguments run from 0 to 24; any other index is refused
// (0, null, or -1 for ids). Main thread only.
#pragma once

#include "ui/windows.h"

// Indices the window manager itself needs.
constexpr int MW_TRADE = 0;
constexpr int MW_STORAGE = 4;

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
