// The tab set widget: a row of tags, each owning a child window of the tab set's window, of
// which the selected one is shown below the row. Tags that do not fit scroll sideways behind
// two arrows; closable tags carry a close box. Main thread only.
#pragma once

#include <cstdint>

#include "ui/widgets.h"

extern const ui_widget_class tabset_wclass;

// Label bytes kept per tab (63 characters and the terminating zero).
constexpr int TAB_LABEL_SIZE = 64;

// The widget id. A capacity of 0 or less means 2; the right margin is kept free at the end
// of the row in unscaled pixels (multiplied by the window's scale).
uint32_t wgt_add_tabset_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                             int height, float text_scale, uint32_t flags, int initial_capacity, int right_margin);
// Next free id; scale 1, flags 0, capacity 2, margin 0.
uint32_t wgt_add_tabset(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height);

// Adds a tab whose window is created below the row with the given window flags (hidden unless
// they say otherwise); a tag width of 0 fits the label. The tab's window id; 0 when the tab set
// was not found, -1 when no window could be created for it.
int wgt_tabset_add_tab(int window_id, uint32_t tabset_id, const char* label, int tag_width, int closable,
                       uint32_t window_flags);
// The selected index; -1 not found.
int wgt_tabset_get_selected(int window_id, uint32_t tabset_id);
// The selected tab's window id; -1 when not found or no tab is selected.
int wgt_tabset_selected_window(int window_id, uint32_t tabset_id);
// The index of the tab owning that window; -1 when none.
int wgt_tabset_find_window(int window_id, uint32_t tabset_id, int tab_window_id);
// Selects a tab and hides the window of the one selected before; the tab set's next draw
// shows the new one. The index; -1 when not found or outside 0..count - 1.
int wgt_tabset_select(int window_id, uint32_t tabset_id, int index);
// Destroys the tab's window and removes the tab. The new selected index; -1 when not found.
int wgt_tabset_close_tab(int window_id, uint32_t tabset_id, int index);
// Colours the label of the tab owning the window (-1 red: the widget colour). The tab window
// id; -1 when none.
int wgt_tabset_set_tab_colour(int window_id, uint32_t tabset_id, int tab_window_id, float r, float g, float b);
// 2 x the line height of the font category at the scale.
int wgt_tabset_tag_height(int font_category, float scale);
// Re-measures the tags and resizes every tab window to (width, height). 1; 0 for a widget
// that is not a tab set. Also the class's resize operation.
int wgt_tabset_resize_tabs(ui_widget* tabset, int width, int height);
// Moves every tab window to the screen position (x, y) under the tab set's window. 1; 0 for
// a widget that is not a tab set.
int wgt_tabset_move_tabs(ui_widget* tabset, int x, int y);

// The number of tabs; -1 not found.
int wgt_tabset_count(int window_id, uint32_t tabset_id);
// The first tag drawn and the last tag drawn in the last frame. 1; 0 not found.
int wgt_tabset_visible_range(int window_id, uint32_t tabset_id, int* first, int* last);
// The width of a tab's tag; -1 when not found.
int wgt_tabset_tag_width(int window_id, uint32_t tabset_id, int index);
