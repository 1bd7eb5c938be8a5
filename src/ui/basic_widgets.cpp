// The basic widget classes. Each class keeps one heap block of class data, made by its add
// operation and freed by the shared destroy operation; the setters check the widget's class
// before they touch that block. Drawing runs inside the window's translated matrix, so
// positions are window coordinates; untextured shapes switch texturing off and on again.
// Without a current GL context the draws do nothing, so layouts also run without a window.
// Main thread only.
#include "ui/basic_widgets.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "core/events.h"
#include "core/misc.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

namespace {
// The text sits inside the block, so one free releases the whole label. The extra byte is for the
// terminator; both writers of the text pass through strcpy_capped with the size of this array,
// which cuts longer text.
struct label_data {
  char text[WIDGET_TEXT_MAX + 1];
};

// Texture coordinates and the texture handle for image_draw. The setters negate t on the way in
// and image_draw negates it again on the way out, so code that touches t1 or t2 directly has to
// keep that sign.
struct image_data {
  float s1, t1, s2, t2;   // t kept negated
  float alpha_threshold;  // -1: no alpha test
  texture_handle texture;
};

// The value is reached through the pointer in both cases, so drawing, clicking, getting and
// setting need not know who owns the int. As the pointer may aim into this very block, the block
// must not be copied or moved.
struct checkbox_data {
  int* value;     // the caller's int, or own_value
  int own_value;  // used when the caller gave none
};

// Shared by the rounded and the boxed button class. A fixed side is in final pixels and is not
// multiplied by the scale; a side of 0 is measured again from the text or the scale at every
// refit.
struct button_data {
  char text[WIDGET_TEXT_MAX + 1];
  int16_t fixed_width;   // 0: fits the text
  int16_t fixed_height;  // 0: fits
  int text_offset;       // glyph-centring shift with BUTTON_VCENTRE, else 0
};

struct progress_data {
  float progress;      // percent
  float colours[12];   // left top, right top, right bottom, left bottom; colours[0] -1: none
};

// Frame colour of a progress bar whose widget colour is unset, that is, whose red component is -1.
constexpr float DEFAULT_FRAME[3] = {0.77f, 0.57f, 0.39f};
// The rounded button's fill, drawn only while highlighted.
constexpr float BUTTON_FILL[4] = {0.32f, 0.23f, 0.15f, 0.0f};
constexpr int CORNER_RADIUS = 15;   // a size unit's corner radius at scale 1
// Twice the corner radius, so a refitted button is as high as the rounded frame that
// draw_button_frame makes of one size unit: 30 pixels at scale 1.
constexpr int BUTTON_HEIGHT = 30;   // a refitted button's height at scale 1
constexpr int BUTTON_PADDING = 12;  // added to the line height of a new fitted button
constexpr uint32_t DOUBLE_CLICK_MS = 500;

const unsigned char* bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// Measures up to the terminator, so text must not be null; the callers pass either their class
// data or an empty string in place of null.
int text_width(const char* text, int category, float scale) {
  return font_text_width(bytes(text), strlen(text), category, scale);
}

// Both corners of a fitted button at this scale.
int button_margin(float scale) { return static_cast<int>(2 * scale * CORNER_RADIUS + 0.5f); }

void outline(int x0, int y0, int x1, int y1) {
  gl_outline(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
}

void filled(int x0, int y0, int x1, int y1) {
  gl_filled_rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
}

// Gives the class data of a widget, or null when the widget does not exist or belongs to another
// class. Comparing the descriptor's address is what makes the cast valid: the block is untyped,
// and a label's id given to a progress bar setter would otherwise be written through the wrong
// layout.
template <typename Data>
Data* data_of(int window_id, uint32_t widget_id, const ui_widget_class* widget_class) {
  ui_widget* w = wgt_find(window_id, widget_id);
  return w && w->widget_class == widget_class ? static_cast<Data*>(w->class_data) : nullptr;
}

// Adds a widget with freshly made class data. A window not in use is refused before anything
// is made; once wgt_add has the data it frees it itself should the window vanish meanwhile.
template <typename Data>
Data* new_data(int window_id, const char* operation) {
  if (!win_get(window_id)) {
    LOG_ERROR("%s: window %d is not in use", operation, window_id);
    return nullptr;
  }
  // Zeroed memory is part of the contract: a check box's own value starts unticked, and a button
  // without BUTTON_VCENTRE keeps a text_offset of 0 because nothing else sets it.
  auto* data = static_cast<Data*>(calloc(1, sizeof(Data)));
  ORVANE_ASSERT(data != nullptr);
  return data;
}

// --- Labels ---

int label_draw(ui_widget* w) {
  // The class data is left alone until a GL context is known to be there; 0 tells the caller that
  // nothing was drawn.
  if (!widget_gl_ready()) return 0;
  auto* data = static_cast<label_data*>(w->class_data);
  apply_widget_colour(w);
  render_text(w->x, w->y, data->text, strlen(data->text), w->font_category, TEXT_OPTION_WIDTH_LIMIT, window_width,
              TEXT_OPTION_LINE_LIMIT, 1, TEXT_OPTION_SCALE, static_cast<double>(w->text_scale), TEXT_OPTION_LIST_END);
  return 1;
}

// A positive side is taken as given, while 0 or less asks for the measured size of the current
// text, font and scale. Resizing with 0, 0 therefore fits a label to its text again.
int label_resize(ui_widget* w, int width, int height) {
  auto* data = static_cast<label_data*>(w->class_data);
  w->width = static_cast<uint16_t>(width > 0 ? width : text_width(data->text, w->font_category, w->text_scale));
  w->height = static_cast<uint16_t>(height > 0 ? height : font_line_height(w->font_category, w->text_scale));
  return 1;
}

// --- Images ---

int image_draw(ui_widget* w) {
  if (!widget_gl_ready()) return 0;
  auto* data = static_cast<image_data*>(w->class_data);
  bind_texture_handle(data->texture);
  glColor3fv(w->colour);
  // Thresholds above -1 switch the test on, so 0 is a real threshold that drops fully transparent
  // pixels, not a way to say "no test".
  bool alpha_test = data->alpha_threshold > -1.0f;
  if (alpha_test) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, data->alpha_threshold);
  }
  glBegin(GL_QUADS);
  // The scale applies to the drawn size and not to w->width or w->height: an image 64 wide at
  // scale 1.5 covers 96 pixels from w->x. Negating the stored t values restores those the caller
  // gave.
  emit_textured_quad(w->x, w->y, static_cast<int>(w->x + w->width * w->text_scale),
                     static_cast<int>(w->y + w->height * w->text_scale), data->s1, -data->t1, data->s2, -data->t2);
  glEnd();
  if (alpha_test) glDisable(GL_ALPHA_TEST);
  return 1;
}

// --- Check boxes ---

int checkbox_draw(ui_widget* w) {
  if (!widget_gl_ready()) return 0;
  auto* data = static_cast<checkbox_data*>(w->class_data);
  glDisable(GL_TEXTURE_2D);
  apply_widget_colour(w);
  // Read at every draw, so a change the caller makes to its own int shows at the next frame
  // without a call to wgt_checkbox_set.
  if (*data->value)
    filled(w->x, w->y, w->x + w->width, w->y + w->height);
  else
    outline(w->x, w->y, w->x + w->width, w->y + w->height);
  glEnable(GL_TEXTURE_2D);
  return 1;
}

// Flips the value between 0 and 1; any other value counts as ticked, so 5 becomes 0 and the next
// click gives 1. The write goes through the pointer, so a caller's int has changed by the time
// this returns.
int checkbox_click(ui_widget* w, int, int, int flags) {
  // A wheel turn over the box is no click on it.
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  auto* data = static_cast<checkbox_data*>(w->class_data);
  *data->value = *data->value == 0 ? 1 : 0;
  wgt_button_click_sound();
  return 1;
}

// --- Buttons ---

int centre_offset(const ui_widget* w, const button_data* data) {
  // Without the flag the shift has to be 0, since both draw operations subtract text_offset
  // unconditionally.
  if (!(w->flags & BUTTON_VCENTRE)) return 0;
  return font_text_centre_offset(bytes(data->text), strlen(data->text), w->font_category, w->text_scale);
}

// The font-change operation of both button classes: fitted sides follow the text.
int button_refit(ui_widget* w, int) {
  auto* data = static_cast<button_data*>(w->class_data);
  // At scale 1, text 80 pixels wide gives 80 + 30 = 110, which leaves room for a corner of 15 on
  // each side. A fixed width wins over the text, however long that is.
  int width = data->fixed_width != 0
                  ? data->fixed_width
                  : text_width(data->text, w->font_category, w->text_scale) + button_margin(w->text_scale);
  int height = data->fixed_height != 0 ? data->fixed_height
                                       : static_cast<int>(w->text_scale * BUTTON_HEIGHT + 0.5f);
  // The shift depends on font and scale, so it is measured anew here; keeping the old one would
  // leave the text off centre after a font change.
  data->text_offset = centre_offset(w, data);
  return wgt_resize(w->window_id, w->id, width, height);
}

int button_draw(ui_widget* w) {
  if (!widget_gl_ready()) return 0;
  auto* data = static_cast<button_data*>(w->class_data);
  // Takes both corners off again, the reverse of button_refit: a width of 110 at scale 1 leaves 80
  // for the text. The frame function adds the corners back, so it must get the inner width, not
  // the whole one.
  int inner = static_cast<int>(w->width - 2 * CORNER_RADIUS * w->text_scale);
  // The null text makes this draw the frame alone. The text follows separately, because it needs
  // the text_offset shift that draw_button_frame knows nothing about.
  draw_button_frame(nullptr, w->font_category, w->x, w->y, inner, 1, w->text_scale, w->colour[0], w->colour[1],
                    w->colour[2], BUTTON_FILL[0], BUTTON_FILL[1], BUTTON_FILL[2], BUTTON_FILL[3],
                    (w->flags & BUTTON_HIGHLIGHT) != 0);
  render_text(w->x + w->width / 2, w->y + w->height / 2 - data->text_offset, data->text, strlen(data->text),
              w->font_category, TEXT_OPTION_WIDTH_LIMIT, inner, TEXT_OPTION_HALIGN, 1, TEXT_OPTION_VALIGN, 3,
              TEXT_OPTION_SCALE, static_cast<double>(w->text_scale), TEXT_OPTION_FIT_WIDTH, 1, TEXT_OPTION_LIST_END);
  return 1;
}

int boxed_button_draw(ui_widget* w) {
  if (!widget_gl_ready()) return 0;
  auto* data = static_cast<button_data*>(w->class_data);
  apply_widget_colour(w);
  // An outline drawn with texturing on would be coloured by whatever texture is bound, and the
  // text after it needs texturing back on.
  glDisable(GL_TEXTURE_2D);
  outline(w->x, w->y, w->x + w->width, w->y + w->height);
  glEnable(GL_TEXTURE_2D);
  render_text(w->x + w->width / 2, w->y + w->height / 2 - data->text_offset, data->text, strlen(data->text),
              w->font_category, TEXT_OPTION_HALIGN, 1, TEXT_OPTION_VALIGN, 3, TEXT_OPTION_SCALE,
              static_cast<double>(w->text_scale), TEXT_OPTION_LIST_END);
  return 1;
}

// --- Progress bars ---

int progress_bar_draw(ui_widget* w) {
  if (!widget_gl_ready()) return 0;
  auto* data = static_cast<progress_data*>(w->class_data);
  // Beyond 0..100 % the fill would leave its frame; what is no number fills nothing.
  float f = data->progress / 100.0f;
  // Written as a negated comparison on purpose: every comparison with NaN is false, so this form
  // turns NaN into 0, whereas "f < 0" would let it through to the integer cast below.
  if (!(f > 0.0f)) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  // Rounds down, so a sliver under one pixel draws no fill: 0.4 % of a bar 200 wide is 0.8 and
  // becomes 0. At 25 % the fill is 50 pixels.
  int fill = static_cast<int>(w->width * f);
  glDisable(GL_TEXTURE_2D);
  if (fill > 0) {
    const float* c = data->colours;
    int x0 = w->x, y0 = w->y, x1 = w->x + fill, y1 = w->y + w->height;
    if (c[0] == -1.0f) {
      filled(x0, y0, x1, y1);
    } else {
      // The right edge shows the gradient only as far as the fill reaches.
      float right_top[3], right_bottom[3];
      // Blends each right corner with the left corner of the same edge by the filled share. With f
      // = 0.25, a left red of 1 and a right red of 0, the fill ends at 0 * 0.25 + 1 * 0.75 = 0.75,
      // the colour a full bar has at that spot.
      for (int i = 0; i < 3; ++i) {
        right_top[i] = c[3 + i] * f + c[i] * (1.0f - f);
        right_bottom[i] = c[6 + i] * f + c[9 + i] * (1.0f - f);
      }
      glBegin(GL_QUADS);
      glColor3fv(&c[0]);
      glVertex2i(x0, y0);
      glColor3fv(right_top);
      glVertex2i(x1, y0);
      glColor3fv(right_bottom);
      glVertex2i(x1, y1);
      glColor3fv(&c[9]);
      glVertex2i(x0, y1);
      glEnd();
    }
  }
  // Set after the fill, whose vertices leave their own colour behind as the current one. The
  // outline comes last so that it lies over the edge of the fill.
  glColor3fv(w->colour[0] != -1.0f ? w->colour : DEFAULT_FRAME);
  outline(w->x, w->y, w->x + w->width, w->y + w->height);
  glEnable(GL_TEXTURE_2D);
  return 1;
}
}  // namespace

// Operations in the descriptor's order: init, draw, click, drag, hover, resize, key, destroy,
// move, font change, paste, colour change.
const ui_widget_class label_wclass = {nullptr, label_draw, nullptr, nullptr, nullptr,
                                      label_resize, nullptr, wclass_free_data, nullptr, nullptr, nullptr, nullptr};
// There is no resize or font-change operation here: an image's size comes from the caller and does
// not depend on a font.
const ui_widget_class image_wclass = {nullptr, image_draw, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, wclass_free_data, nullptr, nullptr, nullptr, nullptr};
const ui_widget_class checkbox_wclass = {nullptr, checkbox_draw, checkbox_click, nullptr, nullptr,
                                         nullptr, nullptr, wclass_free_data, nullptr, nullptr, nullptr, nullptr};
// This class and the boxed one below differ in their draw operation alone. They share button_data
// and button_refit, so a change to either has to suit both.
const ui_widget_class button_wclass = {nullptr, button_draw, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, wclass_free_data, nullptr, button_refit, nullptr, nullptr};
const ui_widget_class boxed_button_wclass = {nullptr, boxed_button_draw, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, wclass_free_data, nullptr, button_refit, nullptr,
                                             nullptr};
const ui_widget_class progress_bar_wclass = {nullptr, progress_bar_draw, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, wclass_free_data, nullptr, nullptr, nullptr, nullptr};

// --- Labels ---

uint32_t wgt_add_label_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                            uint32_t flags, float text_scale, const char* text) {
  auto* data = new_data<label_data>(window_id, "wgt_add_label_full");
  if (!data) return 0;
  strcpy_capped(data->text, text ? text : "", sizeof(data->text));
  // The widget does not exist yet, so its size is measured with the window's font category.
  // new_data has already made sure that the window is there.
  int category = win_get(window_id)->font_category;
  return wgt_add(window_id, widget_id, on_init, x, y, text_width(data->text, category, text_scale),
                 font_line_height(category, text_scale), text_scale, flags, &label_wclass, data, nullptr);
}

uint32_t wgt_add_label(int window_id, wgt_plain_handler on_init, const char* text, int x, int y) {
  return wgt_add_label_full(window_id, wgt_next_free_id(), on_init, x, y, 0, 1.0f, text);
}

// Replaces the text but leaves the widget's width and height as they were; a caller that relies on
// the size has to resize the label afterwards. A null text empties it.
int wgt_label_set_text(int window_id, uint32_t widget_id, const char* text) {
  auto* data = data_of<label_data>(window_id, widget_id, &label_wclass);
  if (!data) return 0;
  strcpy_capped(data->text, text ? text : "", sizeof(data->text));
  return 1;
}

// --- Images ---

uint32_t wgt_add_image_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                            int height, float text_scale, float s1, float t1, float s2, float t2,
                            float alpha_threshold, uint32_t flags, texture_handle texture) {
  auto* data = new_data<image_data>(window_id, "wgt_add_image_full");
  if (!data) return 0;
  *data = {s1, -t1, s2, -t2, alpha_threshold, texture};
  return wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, flags, &image_wclass, data, nullptr);
}

uint32_t wgt_add_image(int window_id, wgt_plain_handler on_init, texture_handle texture, int x, int y, int width,
                       int height, float s1, float t1, float s2, float t2) {
  // An alpha threshold of -1 leaves the alpha test off.
  return wgt_add_image_full(window_id, wgt_next_free_id(), on_init, x, y, width, height, 1.0f, s1, t1, s2, t2, -1.0f,
                            0, texture);
}

int wgt_image_set_uv(int window_id, uint32_t widget_id, float s1, float t1, float s2, float t2) {
  auto* data = data_of<image_data>(window_id, widget_id, &image_wclass);
  if (!data) return 0;
  // Stores the coordinates in the same form as wgt_add_image_full, t negated, so that image_draw
  // can treat both alike.
  data->s1 = s1;
  data->t1 = -t1;
  data->s2 = s2;
  data->t2 = -t2;
  return 1;
}

// --- Check boxes ---

uint32_t wgt_add_checkbox_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                               int width, int height, float text_scale, uint32_t flags, int* value) {
  auto* data = new_data<checkbox_data>(window_id, "wgt_add_checkbox_full");
  if (!data) return 0;
  // A caller's int is referred to, not copied, so it has to outlive the widget. With null the box
  // uses the int in its own block, which is reached through wgt_checkbox_get and wgt_checkbox_set.
  data->value = value ? value : &data->own_value;
  return wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, flags, &checkbox_wclass, data,
                 nullptr);
}

uint32_t wgt_add_checkbox(int window_id, wgt_plain_handler, int x, int y, int width, int height, int* value) {
  return wgt_add_checkbox_full(window_id, wgt_next_free_id(), nullptr, x, y, width, height, 1.0f, 0, value);
}

int wgt_checkbox_get(int window_id, uint32_t widget_id) {
  auto* data = data_of<checkbox_data>(window_id, widget_id, &checkbox_wclass);
  // Returns -1 when there is no such check box, so a caller must not treat every non-zero result
  // as ticked.
  return data ? *data->value : -1;
}

int wgt_checkbox_set(int window_id, uint32_t widget_id, int value) {
  auto* data = data_of<checkbox_data>(window_id, widget_id, &checkbox_wclass);
  if (!data) return 0;
  *data->value = value;
  return 1;
}

// --- Buttons ---

uint32_t wgt_add_button_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                             int height, float text_scale, uint32_t flags, const char* text) {
  auto* data = new_data<button_data>(window_id, "wgt_add_button_full");
  if (!data) return 0;
  strcpy_capped(data->text, text ? text : "", sizeof(data->text));
  // The sizes are recorded as asked for, before the lines below replace a 0 by the measured size.
  // Done later, a fitted side would be stored as fixed and would no longer follow the font.
  data->fixed_width = static_cast<int16_t>(width);
  data->fixed_height = static_cast<int16_t>(height);
  int category = win_get(window_id)->font_category;
  if (flags & BUTTON_VCENTRE)
    data->text_offset = font_text_centre_offset(bytes(data->text), strlen(data->text), category, text_scale);
  if (width == 0) width = text_width(data->text, category, text_scale) + button_margin(text_scale);
  // A new fitted button takes its height from the font, while button_refit uses 30 times the
  // scale. With a line height of 18 both give 30 at scale 1; with another font the height can
  // change at the first refit.
  if (height == 0) height = font_line_height(category, text_scale) + static_cast<int>(BUTTON_PADDING * text_scale + 0.5f);
  // The class is chosen once, here; changing BUTTON_BOXED in the widget's flags later does not
  // change how it is drawn.
  const ui_widget_class* widget_class = (flags & BUTTON_BOXED) ? &boxed_button_wclass : &button_wclass;
  return wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, flags, widget_class, data, nullptr);
}

uint32_t wgt_add_button(int window_id, wgt_plain_handler, const char* text, int x, int y) {
  return wgt_add_button_full(window_id, wgt_next_free_id(), nullptr, x, y, 0, 0, 1.0f, 0, text);
}

int wgt_button_resize(int window_id, uint32_t widget_id, int width, int height, float scale) {
  ui_widget* w = wgt_find(window_id, widget_id);
  // Both button classes are accepted, which is why data_of, matching a single class, is not used
  // here.
  if (!w || (w->widget_class != &button_wclass && w->widget_class != &boxed_button_wclass)) return 0;
  auto* data = static_cast<button_data*>(w->class_data);
  // 0 means "keep", not "fit": a side fixed earlier stays fixed, and a fitted side goes on
  // following the text.
  if (width != 0) data->fixed_width = static_cast<int16_t>(width);
  if (height != 0) data->fixed_height = static_cast<int16_t>(height);
  // The new scale must be in place before the refit, which measures the text, the margin and the
  // centring shift with it.
  w->text_scale = scale;
  return button_refit(w, w->font_category);
}

// The width a fitted button takes for this text, by the same sum as in button_refit, so a layout
// can reserve the space before the button exists.
int wgt_button_size_for_text(const char* text, int font_category, float scale) {
  return text_width(text ? text : "", font_category, scale) + button_margin(scale);
}

// --- Progress bars ---

uint32_t wgt_add_progress_bar_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                                   int width, int height, float text_scale, float progress, uint32_t flags,
                                   const float* colours) {
  auto* data = new_data<progress_data>(window_id, "wgt_add_progress_bar_full");
  if (!data) return 0;
  data->progress = progress;
  // All twelve floats are copied, so the array must hold that many but need not outlive the call.
  // Without one, -1 in the first component marks the bar as having no gradient.
  if (colours)
    memcpy(data->colours, colours, sizeof(data->colours));
  else
    data->colours[0] = -1.0f;
  return wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, flags, &progress_bar_wclass, data,
                 nullptr);
}

uint32_t wgt_add_progress_bar(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height) {
  return wgt_add_progress_bar_full(window_id, wgt_next_free_id(), on_init, x, y, width, height, 1.0f, 0.0f, 0,
                                   nullptr);
}

int wgt_progress_bar_set(int window_id, uint32_t widget_id, float progress) {
  auto* data = data_of<progress_data>(window_id, widget_id, &progress_bar_wclass);
  if (!data) return 0;
  // Stored as given, even outside 0 to 100; progress_bar_draw limits the value each time it draws.
  data->progress = progress;
  return 1;
}

// --- Shared drawing and the double-click guard ---

int draw_button_frame(const char* text, int font_category, int x, int y, int inner_width, int size_units, float scale,
                      float r, float g, float b, float fill_r, float fill_g, float fill_b, float fill_a,
                      int highlighted) {
  glDisable(GL_TEXTURE_2D);
  // A negative red keeps the current GL colour for the frame; a negative fill_r does the same for
  // the fill.
  if (r >= 0.0f) glColor3f(r, g, b);
  const int radius = static_cast<int>(size_units * CORNER_RADIUS * scale);
  // With x = 10, an inner width of 80 and a radius of 15, the right side is at 10 + 80 + 30 = 120.
  // The height is always two radii and takes no account of any widget height.
  const int right = x + inner_width + 2 * radius, bottom = y + 2 * radius;
  if (square_buttons) {
    outline(x, y, right, bottom);
    if (highlighted) {
      if (fill_r >= 0.0f) glColor4f(fill_r, fill_g, fill_b, fill_a);
      glBegin(GL_POLYGON);
      // One pixel inside the outline on each side, so that the fill does not cover the frame.
      glVertex2i(x + 1, y + 1);
      glVertex2i(right - 1, y + 1);
      glVertex2i(right - 1, bottom - 1);
      glVertex2i(x + 1, bottom - 1);
      glEnd();
    }
  } else {
    // Two half circles joined into a capsule: the left one from the top round to the bottom,
    // the right one from the bottom round to the top.
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fr = static_cast<float>(radius);
    glBegin(GL_LINE_LOOP);
    emit_arc_vertices(fx, fy, fr, 10.0f, 90.0f, 270.0f);
    emit_arc_vertices(fx + inner_width, fy, fr, 10.0f, -90.0f, 90.0f);
    glEnd();
    if (highlighted) {
      if (fill_r >= 0.0f) glColor4f(fill_r, fill_g, fill_b, fill_a);
      glBegin(GL_POLYGON);
      emit_arc_vertices(fx + 1, fy + 1, fr - 1, 10.0f, 90.0f, 270.0f);
      emit_arc_vertices(fx + inner_width + 1, fy + 1, fr - 1, 10.0f, -90.0f, 90.0f);
      glEnd();
    }
  }
  glEnable(GL_TEXTURE_2D);
  // The fill may have changed the current colour; this puts the frame's colour back for the text
  // drawn here or by the caller.
  if (highlighted && r >= 0.0f) glColor3f(r, g, b);
  // The result depends on the text: without one it is the corner radius, from which a caller can
  // place its own; after drawing a text it is 0.
  if (!text) return radius;
  render_text(x + inner_width / 2 + radius, y + radius, text, strlen(text), font_category, TEXT_OPTION_WIDTH_LIMIT,
              inner_width, TEXT_OPTION_HALIGN, 1, TEXT_OPTION_VALIGN, 3, TEXT_OPTION_SCALE, static_cast<double>(scale),
              TEXT_OPTION_FIT_WIDTH, 1, TEXT_OPTION_LIST_END);
  return 0;
}

int double_click_confirmed(uint32_t* last_click_time) {
  uint32_t now = win_clock();
  // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to 0x64
  // gives 356, still under 500. The time is stored after every click, confirmed or not, so clicks
  // at 1000, 1400 and 1800 confirm the second and the third. With disable_double_click set, a
  // single click is enough.
  int confirmed = disable_double_click || now - *last_click_time < DOUBLE_CLICK_MS;
  *last_click_time = now;
  return confirmed;
}
