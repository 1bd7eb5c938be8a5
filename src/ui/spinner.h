// The spin box widget: a numeric field bound to the caller's int or float, edited by typing
// digits or by its up and down arrows, kept within a minimum and a maximum. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/widgets.h"

extern const ui_widget_class spinner_wclass;

// Kinds of spin box. Any other kind shows no text, refuses keys and its arrows change nothing.
constexpr uint8_t SPINNER_FLOAT = 0;  // value points to a float
constexpr uint8_t SPINNER_INT = 1;    // value points to an int

// Typed text kept (255 characters and the terminating zero).
constexpr int SPINNER_TEXT_SIZE = 256;

// The widget id. The value belongs to the caller and must outlive the widget; an int box's
// step is truncated to a whole number.
uint32_t wgt_add_spinner_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                              int height, float minimum, float maximum, uint8_t kind, float step, float text_scale,
                              void* value);
// Next free id.
uint32_t wgt_add_spinner(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height,
                         float minimum, float maximum, uint8_t kind, float step, float text_scale, void* value);
// The box shows its bound value again, dropping what was typed ("%i" or "%.2f"). 1; 0 when
// not found.
int wgt_spinner_show_value(int window_id, uint32_t widget_id);
// The text being typed or shown; null when not found.
const char* wgt_spinner_text(int window_id, uint32_t widget_id);
// What the box shows at its next draw, into out: 1 when it is drawn in red (the typed text,
// below the minimum), 0 otherwise; -1 when not found.
int wgt_spinner_shown_text(int window_id, uint32_t widget_id, char* out, size_t size);
