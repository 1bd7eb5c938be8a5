#include "ui/text_popup.h"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "ui/widgets.h"
#include "ui/windows.h"

namespace orvane {

namespace {

constexpr uint32_t popup_flags = WF_TITLE | WF_TITLE_TEXT | WF_MOVABLE | WF_BACKGROUND | WF_BORDER |
                                 WF_OPEN_AT_CREATE | WF_UI_SCALED;
constexpr int margin = 10;           // unscaled pixels around the text and the buttons
constexpr int button_padding = 30;   // unscaled pixels a button is wider than its text
constexpr int button_gap = 20;       // unscaled pixels between two buttons

int scaled(int pixels, float scale) { return static_cast<int>(pixels * scale + 0.5f); }

const unsigned char* bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

TextPopup::TextPopup(const std::string& title, const std::string& text) : title_(title), text_(text) {
  window_id_ = win_create(title_.c_str(), -1, 0, 0, 0, 0, 0, popup_flags);
  if (window_id_ < 0) return;
  ui_window* win = win_get(window_id_);
  win->owner_data = this;
  win_set_handler(window_id_, WHK_DRAW, &TextPopup::draw_window);
  layout();
  win_select(window_id_);
}

TextPopup::~TextPopup() {
  if (window_id_ >= 0) {
    ui_window* win = win_get(window_id_);
    if (win && win->owner_data == this) win_destroy(window_id_);
  }
}

TextPopup& TextPopup::set_max_width(int pixels) {
  max_width_ = pixels;
  layout();
  return *this;
}

TextPopup& TextPopup::add_button(const std::string& text, std::function<bool()> on_click) {
  auto button = std::make_unique<Button>(Button{this, buttons_.size(), text, std::move(on_click)});
  if (window_id_ >= 0) {
    ui_window* win = win_get(window_id_);
    int line = font_line_height(win->font_category, win->scale);
    int width = font_text_width(bytes(text), text.size(), win->font_category, win->scale) +
                scaled(button_padding, win->scale);
    auto id = static_cast<uint32_t>(buttons_.size());
    wgt_add(window_id_, id, nullptr, 0, 0, width, line + scaled(margin, win->scale), win->scale, 0, nullptr, nullptr,
            button.get());
    wgt_set_draw_handler(window_id_, id, &TextPopup::draw_button);
    wgt_set_click_handler(window_id_, id, &TextPopup::click_button);
  }
  buttons_.push_back(std::move(button));
  layout();
  return *this;
}

void TextPopup::show() {
  if (window_id_ < 0) return;
  win_show(window_id_);
  win_select(window_id_);
}

void TextPopup::hide() {
  if (window_id_ >= 0) win_hide(window_id_);
}

bool TextPopup::shown() const { return window_id_ >= 0 && win_is_shown(window_id_); }

const std::string& TextPopup::button_text(size_t index) const {
  static const std::string none;
  return index < buttons_.size() ? buttons_[index]->text : none;
}

bool TextPopup::press_button(size_t index) {
  if (index >= buttons_.size() || !buttons_[index]->on_click) return false;
  // The function may replace this popup; keep it alive for the call.
  std::function<bool()> on_click = buttons_[index]->on_click;
  return on_click();
}

// Wraps the text to the width limit, then sizes the window around the text and the row of
// buttons and centres it on the screen.
void TextPopup::layout() {
  ui_window* win = win_get(window_id_);
  if (!win) return;
  const float zoom = win->scale;
  const int category = win->font_category;
  const int pad = scaled(margin, zoom), gap = scaled(button_gap, zoom);
  int limit = max_width_ > 0 ? max_width_ : window_width - 4 * pad;
  if (limit < 1) limit = 1;

  // Wrapping inserts breaks in place; twice the text and a terminator always hold them.
  std::vector<unsigned char> buffer(text_.size() * 2 + 2, 0);
  memcpy(buffer.data(), text_.data(), text_.size());
  int widest = 0;
  font_rewrap_buffer(buffer.data(), text_.size(), buffer.size(), category, limit, nullptr, zoom, &widest);
  wrapped_.assign(reinterpret_cast<const char*>(buffer.data()));
  int lines = 1 + static_cast<int>(std::count_if(wrapped_.begin(), wrapped_.end(),
                                                 [](char c) { return c == '\n' || c == '\r'; }));
  int text_height = font_height_of_lines(lines, category, zoom);

  int row_width = 0, row_height = 0;
  for (const auto& button : buttons_) {
    ui_widget* w = wgt_find(window_id_, static_cast<uint32_t>(button->index));
    if (!w) continue;
    row_width += w->width + (row_width ? gap : 0);
    row_height = std::max(row_height, static_cast<int>(w->height));
  }
  int width = std::max(widest, row_width) + 2 * pad;
  int height = pad + text_height + pad + (row_height ? row_height + pad : 0);
  win_resize(window_id_, width, height);

  int x = (width - row_width) / 2;
  for (const auto& button : buttons_) {
    ui_widget* w = wgt_find(window_id_, static_cast<uint32_t>(button->index));
    if (!w) continue;
    wgt_move(window_id_, w->id, x, pad + text_height + pad);
    x += w->width + gap;
  }
  win_move(window_id_, -1, 0, std::max(0, (window_width - width) / 2), std::max(win->title_height, (window_height - height) / 2));
}

int TextPopup::draw_window(ui_window* win) {
  auto* popup = static_cast<TextPopup*>(win->owner_data);
  if (!popup) return 1;
  const int pad = scaled(margin, win->scale);
  render_text(pad, pad, bytes(popup->wrapped_), popup->wrapped_.size(), win->font_category, TEXT_OPTION_SCALE,
              static_cast<double>(win->scale), TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0, TEXT_OPTION_LIST_END);
  return 1;
}

int TextPopup::draw_button(ui_widget* widget, void* user_data) {
  auto* button = static_cast<Button*>(user_data);
  ui_window* win = win_get(widget->window_id);
  if (!button || !win || !SDL_GL_GetCurrentContext()) return 1;
  const float x0 = widget->x, y0 = widget->y, x1 = widget->x + widget->width, y1 = widget->y + widget->height;
  glDisable(GL_TEXTURE_2D);
  glColor3fv(widget->colour);
  glBegin(GL_LINE_LOOP);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  int line = font_line_height(win->font_category, win->scale);
  render_text(widget->x + widget->width / 2, widget->y + (widget->height - line) / 2, bytes(button->text),
              button->text.size(), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(win->scale),
              TEXT_OPTION_HALIGN, 1, TEXT_OPTION_TEXT_COLOUR, static_cast<double>(widget->colour[0]),
              static_cast<double>(widget->colour[1]), static_cast<double>(widget->colour[2]), TEXT_OPTION_LIST_END);
  return 1;
}

int TextPopup::click_button(ui_widget* widget, int x, int y, int flags, void* user_data) {
  (void)widget;
  (void)x;
  (void)y;
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  auto* button = static_cast<Button*>(user_data);
  if (!button) return 0;
  button->popup->press_button(button->index);
  return 1;
}

}  // namespace orvane
