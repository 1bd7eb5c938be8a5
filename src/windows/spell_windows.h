// The magic window (managed window 3, short name "spell") in its three variants: the sigil
// window (combine sigils by hand), the spell list window (spells by group with their
// requirements) and the mini window (a compact list); one of them is shown at a time and the
// switch boxes under the close box change between them.
//
// Main thread only.
#pragma once

constexpr int MAGIC_SIGIL_WINDOW = 0;
constexpr int MAGIC_SPELL_LIST_WINDOW = 1;
constexpr int MAGIC_MINI_WINDOW = 2;

// Start-up: makes managed window 3 open through open_magic_window.
void register_magic_window();
// Creates the three variants on first use, refreshes the cast flags and shows the recorded
// variant (the sigil window without spells.xml).
void open_magic_window();
// Hides the shown variant and shows `variant` in its place, recorded as managed window 3.
void switch_magic_window(int variant);
// The variant shown, -1 before the first opening; the window id of a variant (-1 none).
int shown_magic_variant();
int magic_window_id(int variant);
// Forgets the windows (tests; they were destroyed with the others).
void reset_magic_windows();

// Grid rows of a group of n spells, seven to a row: the one rule of layout, drawing and clicks.
int spell_group_rows(int count);
// The sigil window's grid rows: 3, more while owned sigils lie beyond the first 36.
int sigil_grid_rows();
// Hit tests in window coordinates of the variant's current layout: the sigil id under the
// point in the sigil grid (-1 none), the spell index under it in the spell list or mini window
// (-1 none).
int sigil_grid_sigil_at(int x, int y);
int spell_list_spell_at(int x, int y);
int mini_window_spell_at(int x, int y);
