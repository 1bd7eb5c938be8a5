// The basic widget classes: labels, images, check boxes, rounded and boxed buttons and
// progress bars, with the button outline and the double-click guard other windows use too.
// Each full add takes every value and a caller-chosen id; the short adds take the next free id
// and defaults. Every operation by (window id, widget id) answers 0 (or -1 where noted) when
// the widget is missing or of another class. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/textures.h"
#include "ui/widgets.h"

// Button flags (widget flag bits of the button classes).
constexpr uint32_t BUTTON_HIGHLIGHT = 0x400;  // the rounded button is filled inside its outline
constexpr uint32_t BUTTON_BOXED = 0x800;      // wgt_add_button_full makes a boxed button
constexpr uint32_t BUTTON_VCENTRE = 0x1000;   // the text is centred on its glyphs, not its line

// Texts of labels and buttons keep at most this many characters.
constexpr int WIDGET_TEXT_MAX = 255;

extern const ui_widget_class label_wclass;
extern const ui_widget_class image_wclass;
extern const ui_widget_class checkbox_wclass;
// The rounded button; its clicks sound "Button Click" (see wgt_send_click).
extern const ui_widget_class button_wclass;
extern const ui_widget_class boxed_button_wclass;
extern const ui_widget_class progress_bar_wclass;

// Labels: one line of text sized to it in the window's font at the text scale.
uint32_t wgt_add_label_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                            uint32_t flags, float text_scale, const char* text);
uint32_t wgt_add_label(int window_id, wgt_plain_handler on_init, const char* text, int x, int y);
// Replaces the text without measuring it again; wgt_resize(..., 0, 0) re-measures.
int wgt_label_set_text(int window_id, uint32_t widget_id, const char* text);

// Images: a texture quad of width x height times the text scale, texture rectangle as left s,
// top t, right s, bottom t. An alpha threshold above -1 draws only texels whose alpha is
// greater.
uint32_t wgt_add_image_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                            int height, float text_scale, float s1, float t1, float s2, float t2,
                            float alpha_threshold, uint32_t flags, texture_handle texture);
uint32_t wgt_add_image(int window_id, wgt_plain_handler on_init, texture_handle texture, int x, int y, int width,
                       int height, float s1, float t1, float s2, float t2);
int wgt_image_set_uv(int window_id, uint32_t widget_id, float s1, float t1, float s2, float t2);

// Check boxes: a square bound to an int of the caller's, filled while it is non-zero; a click
// of any mouse button (not the wheel) flips it between 1 and 0.
uint32_t wgt_add_checkbox_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                               int width, int height, float text_scale, uint32_t flags, int* value);
// With a null pointer the box keeps its own int, starting at 0, freed with it.
uint32_t wgt_add_checkbox(int window_id, wgt_plain_handler ignored, int x, int y, int width, int height, int* value);
// The bound int; -1 when not found.
int wgt_checkbox_get(int window_id, uint32_t widget_id);
int wgt_checkbox_set(int window_id, uint32_t widget_id, int value);

// Buttons: a width or height of 0 fits the text (and stays fitted across font changes).
uint32_t wgt_add_button_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                             int height, float text_scale, uint32_t flags, const char* text);
uint32_t wgt_add_button(int window_id, wgt_plain_handler ignored, const char* text, int x, int y);
// A non-zero width or height replaces the fixed one; the text scale becomes scale; then the
// button fits itself again. wgt_resize's result, 0 when not found.
int wgt_button_resize(int window_id, uint32_t widget_id, int width, int height, float scale);
// The width a fitted button of this text would get.
int wgt_button_size_for_text(const char* text, int font_category, float scale);

// Progress bars: a fill of progress percent inside a frame; colours are four RGB corners
// (left top, right top, right bottom, left bottom), or null for the current colour.
uint32_t wgt_add_progress_bar_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                                   int width, int height, float text_scale, float progress, uint32_t flags,
                                   const float* colours);
uint32_t wgt_add_progress_bar(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height);
int wgt_progress_bar_set(int window_id, uint32_t widget_id, float progress);

// The button outline shared by buttons, select lists and other windows: a rectangle (or, with
// "square_buttons" off, a capsule) inner + 2R wide and 2R tall, R = (int)(units x 15 x scale),
// filled inside when highlighted; an outline red below 0 keeps the current colour and a fill
// red below 0 the outline's. With text, the text is centred in it and the result is 0;
// without, the result is R.
int draw_button_frame(const char* text, int font_category, int x, int y, int inner_width, int size_units, float scale,
                      float r, float g, float b, float fill_r, float fill_g, float fill_b, float fill_a,
                      int highlighted);

// 1 when "disable_double_click" is on or the last click was less than 500 ms ago (win_clock);
// either way the click time becomes now. Buttons with lasting effects need two clicks.
int double_click_confirmed(uint32_t* last_click_time);
