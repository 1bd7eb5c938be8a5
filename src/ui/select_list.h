// The select list widget: items drawn as button outlines, one of them highlighted as the
// selection, growing with its items up to a maximum height and then scrolling with a
// scrollbar of its own beside it. Main thread only.
#pragma once

#include <cstdint>

#include "ui/widgets.h"

extern const ui_widget_class select_list_wclass;

// Item text bytes kept (255 characters and the terminating zero).
constexpr int SELECT_ITEM_TEXT_SIZE = 256;

// The widget id; the list is 0 high until items are added. A fill component of -1 takes the
// default highlight (0.32, 0.23, 0.15); a maximum height of 0 lets the list grow freely; a
// capacity of 0 or less means 2.
uint32_t wgt_add_select_list_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                                  int width, float text_scale, float fill_r, float fill_g, float fill_b,
                                  int max_height, int initial_capacity);
// Next free id; scale 1, default fill, no maximum height, capacity 2.
uint32_t wgt_add_select_list(int window_id, wgt_plain_handler on_init, int x, int y, int width);

// Adds an item at (x, y) from the list's top-left corner, width 0 meaning the list's width.
// The new item's index; an empty text adds nothing but uses up an item id (the count is
// returned); -1 when there is no such list.
int wgt_select_list_add_item_full(int window_id, uint32_t list_id, int x, int y, int width, const char* text,
                                  float scale, int selected);
// As the full form with width 0 and scale 0.785.
int wgt_select_list_add_item(int window_id, uint32_t list_id, int x, int y, const char* text, int selected);
// The id of the selected item; -1 when the list is not found or nothing valid is selected.
int wgt_select_list_get_selected(int window_id, uint32_t list_id);
// Selects the first item with that id and scrolls it into view; the id, or -1 when no item
// has it (the selection stays).
int wgt_select_list_set_selected(int window_id, uint32_t list_id, int item_id);
// The scrollbar position; -1 without list or scrollbar.
int wgt_select_list_get_scroll(int window_id, uint32_t list_id);
// 1; 0 without list or scrollbar.
int wgt_select_list_set_scroll(int window_id, uint32_t list_id, int position);
int wgt_select_list_set_scroll_max(int window_id, uint32_t list_id, int maximum);
// The list widget's height; -1 not found.
int wgt_select_list_height(int window_id, uint32_t list_id);
// Removes every item and the scrollbar (the list gets its width back); the selected index
// stays. 1; 0 not found.
int wgt_select_list_clear(int window_id, uint32_t list_id);
// The list's scrollbar widget id, -1 for none or no list.
int wgt_select_list_scrollbar(int window_id, uint32_t list_id);
