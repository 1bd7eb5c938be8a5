// The "Statistics" tab, the first of the statistics window: the player's statistics from
// `player_stats` in two columns (basic and cross attributes and the points on the left; nexus
// and the skills with their experience on the right), the food level and the pick points at
// the bottom. A click on a skill row adds it to the stats bar or takes it away. The layout
// follows the window's small text and is made again on UI-scale and UI-font changes. Main
// thread only.
#pragma once

#include <string>
#include <vector>

// Builds the tab in the tab window the statistics window made for it.
void init_stats_tab(int window_id);

struct stats_tab_layout {
  int name_column;  // the widest name shown
  int gap;          // twice the widest digit
  int value_width;  // "8888 / 8888"
  int exp_width;    // "8888888888 / 8888888888"
  int line_height;
  int top;          // of the first row
  int left_x;       // where the columns' names start
  int right_x;
  int width, height;
};
// The layout in a font category at a zoom (the window's small zoom).
stats_tab_layout make_stats_tab_layout(int font_category, float zoom);

// One text of the tab: its position in the tab (y of its top), its alignment there (0 left,
// 1 centred), the text and its colour.
struct stats_tab_text {
  int x, y;
  int halign;
  std::string text;
  float colour[3];
};
// Everything the tab draws, from the record as it is now.
std::vector<stats_tab_text> stats_tab_texts(const stats_tab_layout& layout);
// The row of the skill display table whose line lies under a point of the tab, -1 none.
int stats_tab_skill_at(const stats_tab_layout& layout, int x, int y);
