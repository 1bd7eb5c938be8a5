// The player's colours for numbered chat channels: a table of 64 {channel number, colour}
// entries, stored per character ("channel_colors_<name>.json", or the older 512-byte
// "channel_colors_<name>.dat"), applied to the colour byte of every buffered line of slots
// 5-7, and set or deleted in the "chancols" picker window (managed window 24) that a
// right-click on a channel tab opens. Main thread only.
#pragma once

#include <cstdint>

#include "config/user_file_records.h"

struct text_line;

constexpr int CHANNEL_COLOUR_COUNT = 64;
// The .dat file: the 64 entries, 8 bytes each, little-endian.
constexpr int CHANNEL_COLOUR_FILE_SIZE = CHANNEL_COLOUR_COUNT * 8;

// The colour rule for one line: lines of slots 5-7 with text get the colour byte of their
// channel's entry, else 133 for the active channel's number and 140 for the others.
void colour_channel_line(text_line* line);
// Applies the rule to every buffered line from the oldest up to the first without text.
void recolour_all_channel_lines();
// Sets (colour 0-27) or deletes (colour -1) the colour of a channel number and marks the
// table for saving; 0 when all 64 entries are used by other numbers (nothing changes).
int set_channel_colour(uint32_t channel_number, int colour);
// The colour of a channel number, -1 none.
int channel_colour_of(uint32_t channel_number);
// Every entry back to {0, -1}; the table counts as not loaded (a new run).
void clear_channel_colours();

// After each log-in: reads the character's channel colours (saves them instead when they
// were loaded already in this run).
void load_channel_colors();
// Writes the table to the character's file, once it was loaded or changed in this run.
void save_channel_colors();
// Console "channel_colors": every channel that has a colour, written in it; returns 1.
int list_channel_colours(char* text, int length);

// Opens the picker for a channel number (0 does nothing): made on first use, else toggled.
void open_channel_colour_window(uint32_t channel_number);
// The picker's window id, -1 before it exists; the number it edits (0 none) and the colour
// selected in it (-1 none).
int channel_colour_window();
uint32_t channel_colour_window_number();
int channel_colour_window_selection();
