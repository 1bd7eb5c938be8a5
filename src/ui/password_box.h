// The password box: a one-line field over a NUL-terminated buffer its owner keeps, shown as
// one "*" per character (hidden), in clear (shown) or as "N/A" (no input at all), with its
// own cursor, a view that scrolls sideways to keep the cursor in sight and, in the shown
// form, a selection. A hidden box never draws its characters and never puts them on the
// clipboard. Main thread only.
#pragma once

#include <cstdint>

#include "ui/widgets.h"

// Class flag bits; TEXT_FIELD_LOCKED (0x4) also refuses keys that reach the box.
constexpr uint32_t PASSWORD_NO_BORDER = 0x2000;    // no outline
constexpr uint32_t PASSWORD_SHOW_CURSOR = 0x4000;  // the cursor blinks even without the pointer over the box
constexpr uint32_t PASSWORD_NO_CURSOR = 0x8000;

// Status values.
constexpr int PASSWORD_HIDDEN = 0;    // one "*" per character
constexpr int PASSWORD_SHOWN = 1;     // in clear
constexpr int PASSWORD_NO_INPUT = 2;  // "N/A"; keys change nothing

extern const ui_widget_class password_box_wclass;

struct password_box_data {
  char* buffer;  // the owner's, NUL-terminated
  int status;
  int buffer_size;
  int cursor;
  int first_visible, last_visible;  // the characters drawn, the last exclusive
  int selection_start, selection_end;  // none when start < 0 or start >= end
  int anchor;   // where a selection drag or shift move began
  int hovered;  // set by the hover operation, cleared by each draw
  float shadow_colour[3];  // red -1: no drop shadow
};

// Adds a box over buffer (buffer_size bytes, kept terminated); a height of 0 fits one line.
// The widget id; 0 when the window is not in use.
uint32_t wgt_add_password_box_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                                   int width, int height, float text_scale, int status, char* buffer, int buffer_size);
// Next free id, scale 1.
uint32_t wgt_add_password_box(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height,
                              int status, char* buffer, int buffer_size);
// Empties the buffer and puts cursor, view and selection at the start. 1; 0 when not found.
int wgt_password_box_clear(int window_id, uint32_t widget_id);
// Copies at most length characters of text (within the buffer) and puts the cursor at the
// start. 1; 0 when not found.
int wgt_password_box_set_text(int window_id, uint32_t widget_id, const char* text, int length);
// The class data, or null when the widget is not a password box.
password_box_data* wgt_password_box_data(int window_id, uint32_t widget_id);
