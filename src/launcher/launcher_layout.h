// The launcher window's fixed layout: its size, the places of its two check boxes and three
// buttons, and the line where the outcome of a start is shown. Pixels, origin top left.
#pragma once

struct launcher_rect {
  int x, y, w, h;
  constexpr bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The controls in keyboard order: Tab walks them in this order, and so does this enum.
enum launcher_control {
  control_keepopen,
  control_highresolution,
  control_mainserver,
  control_pkserver,
  control_testserver,
  launcher_control_count,
  control_none = -1,
};

constexpr int launcher_window_width = 396;
constexpr int launcher_window_height = 300;
constexpr int launcher_margin = 24;

constexpr const char* launcher_window_title = "Orvane Launcher";

constexpr launcher_rect launcher_heading_rect{launcher_margin, 16, launcher_window_width - 2 * launcher_margin, 30};
constexpr launcher_rect launcher_subtitle_rect{launcher_margin, 50, launcher_window_width - 2 * launcher_margin, 20};

// A check box reacts anywhere on its row, label included; the box itself is drawn at the
// row's left end.
constexpr int launcher_check_size = 18;
constexpr launcher_rect launcher_check_box(launcher_control c) {
  return {launcher_margin, c == control_keepopen ? 86 : 116, launcher_check_size, launcher_check_size};
}
constexpr int launcher_check_label_x = launcher_margin + launcher_check_size + 10;

constexpr int launcher_button_width = 108;
constexpr int launcher_button_gap = 12;
constexpr int launcher_button_y = 156;
constexpr int launcher_button_height = 34;

constexpr launcher_rect launcher_control_rect(launcher_control c) {
  if (c == control_keepopen || c == control_highresolution) {
    launcher_rect box = launcher_check_box(c);
    return {launcher_margin, box.y - 2, launcher_window_width - 2 * launcher_margin, launcher_check_size + 4};
  }
  int i = c - control_mainserver;
  return {launcher_margin + i * (launcher_button_width + launcher_button_gap), launcher_button_y, launcher_button_width,
          launcher_button_height};
}

// Where the outcome of the last start is written, wrapped to the rectangle's width.
constexpr launcher_rect launcher_status_rect{launcher_margin, 204, launcher_window_width - 2 * launcher_margin, 84};

constexpr launcher_control launcher_control_at(int x, int y) {
  for (int c = 0; c < launcher_control_count; ++c)
    if (launcher_control_rect(static_cast<launcher_control>(c)).contains(x, y)) return static_cast<launcher_control>(c);
  return control_none;
}
