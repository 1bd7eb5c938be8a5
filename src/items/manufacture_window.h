// The manufacture window ("Manufacture", managed window 5): the carried ingredients, the line
// of up to six of them being prepared, the buttons that make it once or as often as possible,
// and below it the stored recipes ("w_recipe", a child window shown and hidden by the arrow),
// searched by typing and loaded with a double click. Every item, recipe and file behind it is
// manufacture.cpp's; this file only turns clicks, wheel turns and keys into its operations.
//
// Main thread only.
#pragma once

#include <cstdint>

// Creates the window and its recipe list on first use, else shows and raises it (the list
// stays shown or hidden as it was).
void open_manufacture_window();
// Registers the opener with the managed windows (start-up).
void register_manufacture_window();
// The window's and its recipe list's ids, -1 before the first opening.
int manufacture_window_id();
int recipe_list_window_id();
// Destroys both windows and forgets every click, search and hover (tests).
void reset_manufacture_window();

// Where everything of the window stands, in window pixels at its scale.
struct manufacture_layout {
  int cell;                 // one ingredient or line cell
  int grid_width, grid_height;
  int line_left, line_top;  // the six line cells
  int box_left, box_width;  // right of the line: the plus above, the arrow below
  int gap;
  int clear_left, clear_width;
  int mix_left, mix_width;
  int mix_all_left, mix_all_width;
  int text_left, text_top, text_width, text_height;  // the inventory text
  int width, height;
  int list_width, list_min_height;  // the recipe list below the window
};
struct manufacture_layout_input {
  float scale;
  int box_size;
  int small_line_height;
  int char_width;  // at the window's scale
  // The widths the three buttons' texts ask for; the layout gives them at least its minimums.
  int clear_text_width, mix_text_width, mix_all_text_width;
};
manufacture_layout compute_manufacture_layout(const manufacture_layout_input& in);
const manufacture_layout& current_manufacture_layout();

// The recipe list's state as the player sees it (tests).
int recipe_list_shown();
int recipe_list_top_row();
int recipe_list_visible_rows();
// The search text typed into the list; empty when none (or when it vanished).
const char* recipe_search_text();
