// The player's colours for numbered chat channels: a table of 64 {channel number, colour}
// entries applied to the colour byte of every buffered line of slots 5-7. Main thread only.
#pragma once

#include <cstdint>

#include "config/user_file_records.h"

struct text_line;

constexpr int CHANNEL_COLOUR_COUNT = 64;

// The colour rule for one line: lines of slots 5-7 with text get the colour byte of their
// channel's entry, else 133 for the active channel's number and 140 for the others.
void colour_channel_line(text_line* line);
// Applies the rule to every buffered line from the oldest up to the first without text.
void recolour_all_channel_lines();
// Sets (colour >= 0) or deletes (colour -1) the colour of a channel number; 0 when all 64
// entries are used by other numbers.
int set_channel_colour(uint32_t channel_number, int colour);
// Every entry back to {0, -1}.
void clear_channel_colours();

// After each log-in: reads the character's channel colours (saves them instead when they
// were loaded already in this run).
void load_channel_colors();
// Writes the table to the character's file, once it was loaded in this run.
void save_channel_colors();
// Console "channel_colors": every channel that has a colour, written in it; returns 1.
int list_channel_colours(char* text, int length);
