// Managed windows: the 25 windows with fixed indices whose ids, remembered positions, default
// places, scale factors, hide-all marks, toggle keys and openers are kept together, whatever
// module owns the window. Index arguments run from 0 to 24; any other index is refused (0,
// null, or -1 for ids). Main thread only.
//
// The opener protocol: an opener creates its window at (mwin_get_pos_x, mwin_get_pos_y) with
// the game root window as parent when mwin_parent_is_game says so (else -1), records the id
// with mwin_set_id, binds the scale with mwin_attach_scale and ends with
// mwin_place_after_create; when the window exists it shows and raises it instead.
#pragma once

#include <cstdint>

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

// Autoscale states of an entry.
constexpr int MW_AUTOSCALE_NEVER = 0;
constexpr int MW_AUTOSCALE_DONE = 1;
constexpr int MW_AUTOSCALE_PENDING = 2;

// Openers, own toggles and own is-open tests take the entry's index.
using mwin_index_action = void (*)(int index);
using mwin_index_test = int (*)(int index);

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
// Moves the live window to its anchor place, keeping the HUD's strips free while a full-window
// view (game, new character, console or map) is shown. Nothing without a window or an anchor.
void mwin_place_default(int index);
// Run by openers once the window exists: the title menu's "Default Window Position" line
// becomes a check line on the default-place flag; then the window goes to its anchor place,
// or, placed by the player, takes the screen-size ratios it missed while it did not exist.
void mwin_place_after_create(int index);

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
// mwin_rescale_positions(ratio x, ratio y), declared with the window manager, follows a screen
// size change.

// With "windows_on_top" off such a window is a child of the game root window.
int mwin_on_top_capable(int index);
// 1 when the window is to be created as a child of the game root window.
int mwin_parent_is_game(int index);

// The hide-all set and the marks of the windows the last hide-all hid.
int mwin_in_hide_all(int index);
void mwin_include_in_hide_all(int index);
void mwin_exclude_from_hide_all(int index);
int mwin_was_hidden_by_all(int index);
void mwin_mark_hidden_by_all(int index);
void mwin_clear_hidden_by_all(int index);

// Owners register their openers (and the chat window its own toggle and test) at start-up;
// null removes them.
void mwin_set_opener(int index, mwin_index_action opener);
void mwin_set_own_toggle(int index, mwin_index_action toggle, mwin_index_test is_open);
// Calls the opener when there is one.
void mwin_open(int index);
// The own toggle when there is one; else win_toggle of the live window, or the opener while
// the window does not exist yet.
void mwin_toggle(int index);
// The own is-open test when there is one, else win_is_open of the window.
int mwin_is_open(int index);
// 1 when the entry has a toggle key binding and the key press matches it.
int mwin_key_matches(int index, uint32_t key, uint32_t modifiers);
// The name of the entry's toggle key binding ("#K_..."), null when it has none.
const char* mwin_toggle_key_name(int index);

// Every autoscaled entry becomes pending.
void mwin_request_autoscale_all();
// Twice a second (the frame's periodic tasks), while "enable_windows_autoscale" is on: fits each
// pending window that exists and is shown to the screen; a hidden one stays pending until it is shown.
void mwin_run_pending_autoscale();
// The options window fits itself its own way; it fills this in. While null it is fitted like
// every other window.
extern void (*mwin_fit_options_window)(ui_window* win);
int mwin_autoscale_state(int index);

// The variable of the option "disable_window_scaling_controls".
int* win_scaling_disabled_flag();

// Puts every entry back to its built-in values and forgets openers (tests).
void mwin_reset_table();
