// The spin box. Its class data holds the caller's value pointer, the text being typed and
// the limits. Typing changes the text first and the value only when the text reads within
// the limits; a text below the minimum stays as typed and is drawn in red until corrected.
// Numbers are read as doubles and clamped before any conversion, so a long row of digits
// cannot overflow the int it ends in. Main thread only.
#include "ui/spinner.h"

#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

namespace {
struct spinner_data {
  void* value;  // the caller's int or float
  char text[SPINNER_TEXT_SIZE];
  float maximum, minimum;
  uint8_t kind;
  float step;  // whole for the int kind
};

// Room left for one more typed character: at most 254 characters are ever typed.
constexpr size_t TYPED_TEXT_LIMIT = 253;
constexpr uint32_t KEY_BACKSPACE = 8;

spinner_data* data_of(ui_widget* w) {
  return w && w->widget_class == &spinner_wclass ? static_cast<spinner_data*>(w->class_data) : nullptr;
}

int clamp_to_int(double v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// The typed text as a number: a whole number for the int kind, "," read as "." otherwise.
double read_text(const spinner_data* d) {
  if (d->kind == SPINNER_INT) return static_cast<double>(strtol(d->text, nullptr, 10));
  char copy[SPINNER_TEXT_SIZE];
  strcpy_capped(copy, d->text, sizeof(copy));
  for (char* c = copy; *c; ++c)
    if (*c == ',') *c = '.';
  return strtod(copy, nullptr);
}

void store(spinner_data* d, double v) {
  if (d->kind == SPINNER_INT)
    *static_cast<int*>(d->value) = clamp_to_int(v);
  else
    *static_cast<float*>(d->value) = static_cast<float>(v);
}

// The text becomes the current value, "%i" or "%.2f"; other kinds show nothing.
void show_value(spinner_data* d) {
  if (d->kind == SPINNER_INT)
    snprintf_capped(d->text, sizeof(d->text), "%i", *static_cast<int*>(d->value));
  else if (d->kind == SPINNER_FLOAT)
    snprintf_capped(d->text, sizeof(d->text), "%.2f", static_cast<double>(*static_cast<float*>(d->value)));
  else
    d->text[0] = '\0';
}

// What the draw shows: the typed text in red while it reads below the minimum; otherwise the
// value, which for the int kind is what was typed, and for a float as many decimals as typed.
bool shown_text(const spinner_data* d, char* out, size_t size) {
  out[0] = '\0';
  if (d->kind != SPINNER_INT && d->kind != SPINNER_FLOAT) return false;
  double typed = read_text(d);
  if (typed < d->minimum) {
    strcpy_capped(out, d->text, size);
    return true;
  }
  if (d->kind == SPINNER_INT) {
    snprintf_capped(out, size, "%i", clamp_to_int(typed));
    return false;
  }
  const char* separator = strpbrk(d->text, ".,");
  int decimals = separator ? static_cast<int>(strlen(separator + 1)) : 0;
  if (decimals > 3) decimals = 3;
  char format[8];
  snprintf_capped(format, sizeof(format), "%%.%if", decimals);
  snprintf_capped(out, size, format, static_cast<double>(*static_cast<float*>(d->value)));
  size_t len = strlen(d->text);
  if (len > 0 && (d->text[len - 1] == '.' || d->text[len - 1] == ',')) strcat_capped(out, ".", size);
  return false;
}

int arrow_unit(const ui_widget* w) { return static_cast<int>(w->text_scale * 5 + 0.5f); }

int draw_spinner(ui_widget* w) {
  spinner_data* d = data_of(w);
  if (!d) return 1;
  char shown[SPINNER_TEXT_SIZE];
  bool red = shown_text(d, shown, sizeof(shown));
  // An int box takes what was typed once it reads within the minimum.
  if (d->kind == SPINNER_INT && !red) store(d, read_text(d));
  if (!widget_gl_ready()) return 1;
  const int b = arrow_unit(w), pad = static_cast<int>(w->text_scale * 2 + 0.5f);
  const float x = w->x, y = w->y, width = w->width, height = w->height;
  if (red)
    glColor3f(1.0f, 0.0f, 0.0f);
  else
    apply_widget_colour(w);
  if (shown[0])
    render_text(w->x + pad, w->y + w->height / 2, shown, strlen(shown), w->font_category, TEXT_OPTION_SCALE,
                static_cast<double>(w->text_scale), TEXT_OPTION_VALIGN, 4, TEXT_OPTION_LIST_END);
  glDisable(GL_TEXTURE_2D);
  apply_widget_colour(w);
  gl_outline(x, y, x + width, y + height);
  const float split = x + width - 4 * b;
  glBegin(GL_LINES);
  glVertex2f(split, y);
  glVertex2f(split, y + height);
  glVertex2f(split, y + w->height / 2);
  glVertex2f(x + width, y + w->height / 2);
  glEnd();
  glBegin(GL_TRIANGLES);
  glVertex2f(x + width - 3 * b, y + w->height / 4 + 2);
  glVertex2f(x + width - 2 * b, y + 2);
  glVertex2f(x + width - b, y + w->height / 4 + 2);
  glVertex2f(x + width - 3 * b, y + height - w->height / 4 - 2);
  glVertex2f(x + width - 2 * b, y + height - 2);
  glVertex2f(x + width - b, y + height - w->height / 4 - 2);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  return 1;
}

int click_spinner(ui_widget* w, int x, int y, int flags) {
  spinner_data* d = data_of(w);
  if (!d) return 0;
  int direction;
  if (flags & CLICK_FLAG_WHEEL_UP) {
    direction = 1;
  } else if (flags & CLICK_FLAG_WHEEL_DOWN) {
    direction = -1;
  } else {
    if (x < w->width - 4 * arrow_unit(w)) return 0;
    wgt_button_click_sound();
    direction = y < w->height / 2 ? 1 : -1;
  }
  if (d->kind == SPINNER_INT) {
    double v = static_cast<double>(*static_cast<int*>(d->value)) + direction * static_cast<double>(d->step);
    if (v >= d->minimum && v <= d->maximum) store(d, v);
    show_value(d);
  } else if (d->kind == SPINNER_FLOAT) {
    double v = static_cast<double>(*static_cast<float*>(d->value)) + direction * static_cast<double>(d->step);
    if (v > d->maximum) v = d->maximum;
    if (v < d->minimum) v = d->minimum;
    store(d, v);
    show_value(d);
  }
  return 1;
}

int drag_spinner(ui_widget* w, int x, int y, int flags, int /*dx*/, int /*dy*/) { return click_spinner(w, x, y, flags); }

void append(spinner_data* d, char c) {
  size_t len = strlen(d->text);
  if (len > TYPED_TEXT_LIMIT) return;
  d->text[len] = c;
  d->text[len + 1] = '\0';
}

int key_spinner(ui_widget* w, int /*x*/, int /*y*/, uint32_t key, uint32_t character, uint16_t modifiers) {
  spinner_data* d = data_of(w);
  if (!d || (modifiers & (KMOD_CTRL | KMOD_ALT))) return 0;
  if (d->kind != SPINNER_INT && d->kind != SPINNER_FLOAT) return 0;
  // Key downs bring the key code, text input the character; printable key codes are the
  // characters themselves.
  uint32_t c = character ? character : (key < 128 ? key : 0);
  size_t len = strlen(d->text);
  if (key == KEY_BACKSPACE && character == 0) {
    if (len > 0) d->text[len - 1] = '\0';
  } else if (c >= '0' && c <= '9') {
    bool leading_zero = d->kind == SPINNER_FLOAT && d->text[0] == '0' && !strchr(d->text, '.');
    if (!leading_zero) append(d, static_cast<char>(c));
  } else if (d->kind == SPINNER_FLOAT && (c == '.' || c == ',')) {
    if (!strchr(d->text, '.')) append(d, '.');
  } else {
    return 0;
  }
  double typed = read_text(d);
  if (typed > d->maximum) {
    if (d->kind == SPINNER_INT)
      snprintf_capped(d->text, sizeof(d->text), "%d", clamp_to_int(d->maximum));
    else
      snprintf_capped(d->text, sizeof(d->text), "%.2f", static_cast<double>(d->maximum));
    store(d, d->maximum);
  } else if (typed >= d->minimum) {
    store(d, typed);
  }
  return 1;
}
}  // namespace

const ui_widget_class spinner_wclass = {nullptr, draw_spinner, click_spinner,    drag_spinner,
                                        nullptr, nullptr,      key_spinner,      wclass_free_data,
                                        nullptr, nullptr,      nullptr,          nullptr};

uint32_t wgt_add_spinner_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                              int height, float minimum, float maximum, uint8_t kind, float step, float text_scale,
                              void* value) {
  if (!win_get(window_id)) {
    LOG_ERROR("wgt_add_spinner: window %d is not in use", window_id);
    return 0;
  }
  if (!value && (kind == SPINNER_INT || kind == SPINNER_FLOAT)) {
    LOG_ERROR("wgt_add_spinner: no value to bind in window %d", window_id);
    return 0;
  }
  auto* d = static_cast<spinner_data*>(calloc(1, sizeof(spinner_data)));
  ORVANE_ASSERT(d != nullptr);
  d->value = value;
  d->maximum = maximum;
  d->minimum = minimum;
  d->kind = kind;
  d->step = kind == SPINNER_INT ? static_cast<float>(static_cast<int>(step)) : step;
  show_value(d);
  return wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, 0, &spinner_wclass, d, nullptr);
}

uint32_t wgt_add_spinner(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height,
                         float minimum, float maximum, uint8_t kind, float step, float text_scale, void* value) {
  return wgt_add_spinner_full(window_id, wgt_next_free_id(), on_init, x, y, width, height, minimum, maximum, kind,
                              step, text_scale, value);
}

int wgt_spinner_show_value(int window_id, uint32_t widget_id) {
  spinner_data* d = data_of(wgt_find(window_id, widget_id));
  if (!d) return 0;
  show_value(d);
  return 1;
}

const char* wgt_spinner_text(int window_id, uint32_t widget_id) {
  spinner_data* d = data_of(wgt_find(window_id, widget_id));
  return d ? d->text : nullptr;
}

int wgt_spinner_shown_text(int window_id, uint32_t widget_id, char* out, size_t size) {
  spinner_data* d = data_of(wgt_find(window_id, widget_id));
  if (!d || !out || size == 0) return -1;
  return shown_text(d, out, size) ? 1 : 0;
}
