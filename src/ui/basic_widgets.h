// The basic widget classes: labels, images, buttons, check boxes and progress bars.
// Main thread only.
#pragma once

#include "ui/widgets.h"

// The rounded button. Its clicks sound "Button Click" (see wgt_send_click); its data is one
// heap block freed by the shared destroy operation.
extern const ui_widget_class button_wclass;

// The button outline shared by buttons, select lists and other windows: a rectangle (or, with
// "square_buttons" off, a capsule) inner + 2R wide and 2R tall, R = (int)(units x 15 x scale),
// filled inside when highlighted; an outline red below 0 keeps the current colour and a fill
// red below 0 the outline's. With text, the text is centred in it and the result is 0;
// without, the result is R.
int draw_button_frame(const char* text, int font_category, int x, int y, int inner, int units, float scale, float r,
                      float g, float b, float fill_r, float fill_g, float fill_b, float fill_a, int highlighted);
