// The Counters tab of the statistics window (init_counters_tab, counters.h, builds it): its
// layout, rows and menu worked out without GL. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "items/counters.h"

// The categories as the tab's list shows them, top first.
extern const int counters_display_order[NUM_COUNTERS];
// The category shown (1-15), the selected, hovered and menu rows (entry index, -1 none).
extern int counters_selected_category;
extern int counters_selected_row;
extern int counters_hovered_row;
extern int counters_menu_row;

// Where things go in a tab of that size; L = line_height, H = 1.5 L, E = 0.5 L.
struct counters_tab_layout {
  int line;        // L
  int header;      // H
  int margin;      // E
  int list_width;  // the category list and the window's margin
  int rows_top;    // E + H
  int visible_rows;
  int scrollbar_x;
  int name_x;
  int column_left[2], column_right[2];  // session, total
  int totals_line_y, totals_y;
};
counters_tab_layout make_counters_tab_layout(int width, int height, int line_height, int list_width,
                                             int scrollbar_width, int column_width);
// The header under a point: 1 name, 2 session, 3 total, 0 none.
int counters_header_at(const counters_tab_layout& layout, int x, int y);
// The entry index of the row under a point with `first` at the top, -1 none.
int counters_row_at(const counters_tab_layout& layout, int x, int y, int first, int count);
// A header click: the same header again reverses, another sorts ascending by it.
int counters_next_sort_key(int current, int header);

enum counter_row_colour : int {
  COUNTER_ROW_PLAIN,
  COUNTER_ROW_MENU,      // the row the context menu is open on
  COUNTER_ROW_EXTRA,     // a kill or death counted from the server's text
  COUNTER_ROW_SELECTED,
  COUNTER_ROW_HOVERED,
};
struct counter_row {
  int index;
  std::string name, session, total;
  int colour;  // counter_row_colour
};
// At most count rows of the category from entry `first` on.
std::vector<counter_row> counters_tab_rows(int category, int first, int count);
// The sums of both columns.
void counters_tab_totals(int category, uint64_t* session, uint64_t* total);
// A line of the rows' menu chosen with the row under the mouse (-1 none).
void counters_menu_action(int line, int row);
