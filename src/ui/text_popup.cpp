// orvane::TextPopup. The text lives in one text_line that the popup's read-only text box
// shows; the layout wraps it in the chat font to the width the window may take and makes the
// window as small as its widest wrapped line and its button row allow. When the text does
// not fit the free screen height, the window takes a title bar, a resize corner and a
// scrollbar at its right edge. Main thread only.
#include "ui/text_popup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/hud.h"
#include "ui/basic_widgets.h"
#include "ui/cppwindows.h"
#include "ui/scrollbar.h"
#include "ui/text_box.h"
#include "ui/widgets.h"
#include "ui/windows.h"

namespace orvane {

namespace {

constexpr uint32_t POPUP_FLAGS =
    WF_OPEN_AT_CREATE | WF_MOVABLE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
// The text box is created with channel filter 255, which shows every message, so this channel
// number never hides the popup's text.
constexpr uint8_t POPUP_CHANNEL = 254;
constexpr int NARROW_BUTTON_ROW = 56;  // a row narrower than this counts as 55 pixels

std::basic_string<unsigned char> as_bytes(const std::string& text) {
  return std::basic_string<unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The text's wrapped line count at a width, wrapped afresh (an edit leaves the kept wrap stale).
int rewrap(text_line* text, int width) {
  text->wrap_width = 0;
  return text_line_rewrap(text, FONT_CATEGORY_CHAT, width, nullptr, 1.0f);
}

}  // namespace

TextPopup::TextPopup(const std::string& title, const std::basic_string<unsigned char>& text) : title_(title) {
  construct(text);
}

TextPopup::TextPopup(const std::string& title, const std::string& text) : title_(title) { construct(as_bytes(text)); }

// Shared by both constructors. The window is created first with zero size because its scale and
// box size feed the gap and the widgets; the real size comes from update_layout at the end. The
// text box keeps the address of text_, and the scrollbar action and window owner data keep the
// popup's own, so the popup has to stay at one address while its window lives.
void TextPopup::construct(const std::basic_string<unsigned char>& initial) {
  text_.channel = POPUP_CHANNEL;
  text_.channel_number = 0;
  text_.r = text_.g = text_.b = -1.0f;
  try {
    open_window(title_, 0, 0, 0, 0, POPUP_FLAGS);
    ui_window* win = win_get(window);
    gap_x = gap_y = static_cast<uint16_t>(std::lround(5 * win->scale));
    max_width = window_width;

    const std::string bytes(initial.begin(), initial.end());
    text_line_alloc(&text_, 3 * static_cast<int>(bytes.size()));
    text_line_set(&text_, bytes.c_str());

    // The box starts one gap inside the window and has margins of one gap itself, which is why the
    // layout subtracts four gaps from the window width to get the text width. The size given here
    // is temporary; on_resize sets the real one.
    text_widget = static_cast<int>(wgt_add_textbox_full(window, static_cast<uint32_t>(next_id()), nullptr, gap_x, gap_y,
                                                        window_width, window_height, 1.0f, TEXT_FIELD_LOCKED,
                                                        FONT_CATEGORY_CHAT, &text_, 1, 255, gap_x, gap_y));
    scrollbar_widget = static_cast<int>(wgt_add_scrollbar_full(window, static_cast<uint32_t>(next_id()), nullptr, 0,
                                                               0, win->box_size, 0, win->scale, 0, 0, 1, 0));
    const auto bar = static_cast<uint32_t>(scrollbar_widget);
    // Scrolling shows the text from the scrollbar's line on.
    wgt_set_user_data(window, bar, new widget_position_action([this](int line) {
                        wgt_textbox_scroll_to_line(window, static_cast<uint32_t>(text_widget), line);
                        return true;
                      }));
    wgt_set_click_handler(window, bar, wgt_bridge_click_pos);
    wgt_set_drag_handler(window, bar, wgt_bridge_drag_pos);
    wgt_set_destroy_handler(window, bar, wgt_bridge_destroy_pos);
    // Hidden until on_resize finds the text too tall. This flag is also the state that
    // update_layout and on_click read to tell whether the popup is scrolling.
    add_widget_flags(scrollbar_widget, WIDGET_INVISIBLE);
    update_layout();
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the window and text
    // are released here before rethrowing.
    close_window();
    text_line_free(&text_);
    throw;
  }
}

TextPopup::~TextPopup() {
  // The window goes before the text, because its text box points at text_.
  close_window();
  text_line_free(&text_);
}

void TextPopup::open_window(const std::string& title, int x, int y, int width, int height, uint32_t flags) {
  window = win_create(title.c_str(), -1, 0, x, y, width, height, flags);
  next_widget_id = 0;
  check_and_set_handlers(*this);
}

void TextPopup::close_window() {
  // A window of the same id that another owner made since is left alone.
  ui_window* win = win_get(window);
  if (win && win->owner_data == this) win_destroy(window);
  window = -1;
}

void TextPopup::add_widget_flags(int widget_id, uint32_t flags) {
  ui_widget* w = wgt_find(window, static_cast<uint32_t>(widget_id));
  if (w) wgt_set_flags(window, w->id, w->flags | flags);
}

// Only stores the limit; the window keeps its size until the next layout, for example from
// add_text or add_button.
TextPopup& TextPopup::set_max_width(int width) {
  max_width = width;
  return *this;
}

// Appends to the text with the separator in between, or without it when the popup was empty, then
// lays out again. The joined string is a separate copy, so text_line_set does not read from the
// buffer it is filling.
TextPopup& TextPopup::add_text(const std::basic_string<unsigned char>& more) {
  const int added = static_cast<int>(more.size());
  text_line_reserve(&text_, text_.length + 3 * added + static_cast<int>(separator.size()));
  if (text_.text) {
    std::string joined(text_.text, text_.length);
    if (text_.length > 0) joined += separator;
    joined.append(more.begin(), more.end());
    text_line_set(&text_, joined.c_str());
  }
  update_layout();
  return *this;
}

TextPopup& TextPopup::add_text(const std::string& more) { return add_text(as_bytes(more)); }

TextPopup& TextPopup::add_button(const std::string& label, std::function<bool()> action) {
  ui_window* win = win_get(window);
  if (!win) return *this;
  // An empty action would throw when clicked; a button without one only takes the click.
  if (!action) action = [] { return true; };
  const auto id = static_cast<uint32_t>(next_id());
  if (wgt_add_button_full(window, id, nullptr, 0, 0, 0, 0, win->scale, 0, label.c_str()) == 0) return *this;
  wgt_set_user_data(window, id, new widget_action(std::move(action)));
  wgt_set_click_handler(window, id, wgt_bridge_click_void);
  wgt_set_destroy_handler(window, id, wgt_bridge_destroy_void);
  // Reached only once the widget exists, so buttons and labels_ stay parallel and one index serves
  // both button_text and press_button.
  buttons.push_back(static_cast<int>(id));
  labels_.push_back(label);
  update_layout();
  return *this;
}

int TextPopup::text_height(int lines) const {
  if (lines <= 0) return 0;
  return font_height_of_lines(lines, FONT_CATEGORY_CHAT, 1.0f) + 2 * gap_y + 1;
}

// The first button's height stands for the whole row. The three gaps lie above the text box,
// between box and buttons, and below the buttons. With gap 5, button height 20 and window height
// 135 this gives 35, leaving a box 100 high from 5 to 105 and buttons from 110 to 130.
int TextPopup::buttons_height() const {
  if (buttons.empty()) return 0;
  return wgt_height(window, static_cast<uint32_t>(buttons.front())) + 3 * gap_y;
}

int TextPopup::buttons_width() const {
  if (buttons.empty()) return 0;
  int width = 0;
  // A negative width counts as zero. Two buttons of 60 and 80 with gap 5 make a row of 145.
  for (int id : buttons) width += std::max(0, wgt_width(window, static_cast<uint32_t>(id)));
  return width + static_cast<int>(buttons.size() - 1) * gap_x;
}

int TextPopup::needed_height(int lines) const { return text_height(lines) + buttons_height(); }

bool TextPopup::scrollbar_shown() const {
  ui_widget* bar = wgt_find(window, static_cast<uint32_t>(scrollbar_widget));
  return bar && !(bar->flags & WIDGET_INVISIBLE);
}

// Chooses the window's size and position; placing the widgets inside is left to on_resize, which
// win_resize triggers. Call it after any change to text, buttons, fonts or scale.
void TextPopup::update_layout() {
  ui_window* win = win_get(window);
  if (!win) return;
  const bool has_text = text_.length > 0;
  const int box = win->box_size;

  const int min_height = has_text ? needed_height(0) : needed_height(1);
  int row = buttons_width();
  if (row < NARROW_BUTTON_ROW) row = NARROW_BUTTON_ROW - 1;
  const int min_width = 2 * gap_x + box + row;
  if (min_width >= 0 && min_height >= 0) win_set_min_size(window, min_width, min_height);

  // The minimum overrides max_width, but the screen room overrides both. With a window 800 wide,
  // hud_x 64 and gap 5 the room is 726, so a max_width of 300 stays 300 and one of 800 becomes
  // 726.
  const int width = std::min(std::max(max_width, min_width), window_width - hud_x - 2 * gap_x);
  int lines = 0;
  int height = buttons_height();
  if (has_text) {
    lines = rewrap(&text_, width - 4 * gap_x);
    height += text_height(lines);
  }
  const int free_height = window_height - hud_y - 2 * gap_y;
  ui_widget* bar = wgt_find(window, static_cast<uint32_t>(scrollbar_widget));
  bool scrolling = !bar || !(bar->flags & WIDGET_INVISIBLE);
  // The title bar appears together with the scrollbar, so its height is taken off only while
  // scrolling.
  const int limit = scrolling ? free_height - win->title_height : free_height;
  if (height > limit) {
    height = limit;
    // With a limit of 500, a button row of 35 and text 600 high, 465 pixels remain for the text,
    // so it must scroll and the width below gains room for the bar.
    if (has_text) scrolling = height - buttons_height() < text_height(lines);
  }
  int content = 2 * gap_x;
  // Relies on widest_line from the rewrap above. A widest line of 200, an underscore of 8 and gap
  // 5 give 228, or 248 with a scrollbar of 20.
  if (has_text)
    content = font_char_width('_', win->font_category, win->scale) + 2 * gap_x + static_cast<int>(text_.widest_line) +
              2 * gap_x;
  if (scrolling) content += box;

  win_resize(window, std::min(width, content), height);
  // The resize ran on_resize, which may have enlarged the window again, so the window is looked up
  // afresh and centred by its actual size.
  win = win_get(window);
  if (!win) return;
  win_move(window, win->parent, 0, (window_width - hud_x - win->width) / 2, (window_height - hud_y - win->height) / 2);
}

// Places the widgets for a given size and decides whether the text scrolls. It wraps at full width
// first; only if that is too tall does it wrap again, narrower by the scrollbar. Without text it
// returns 0 and places nothing.
int TextPopup::on_resize(int width, int height) {
  ui_window* win = win_get(window);
  if (!win || text_.length == 0) return 0;
  const int box = win->box_size;
  const auto text_id = static_cast<uint32_t>(text_widget);
  const auto bar = static_cast<uint32_t>(scrollbar_widget);
  const int area = height - buttons_height();
  int lines = rewrap(&text_, width - 4 * gap_x);
  if (text_height(lines) > area) {
    lines = rewrap(&text_, width - 2 * gap_x - box - 2 * gap_x);
    wgt_resize(window, text_id, width - 2 * gap_x - box, area);
    // Leaves room for the buttons plus a scrollbar three box sizes high or one text line,
    // whichever is taller. With box 20, a line height of 26 and a row of 35 that is 95. The nested
    // run does the whole layout, hence the immediate return.
    const int smallest = buttons_height() + std::max(3 * box, text_height(1));
    if (height < smallest) {
      win_resize(window, width, smallest);  // runs this handler again
      return 1;
    }
    // Must follow the box's resize, since the visible line count depends on its height. With 40
    // lines and 30 visible the maximum is 10, which puts the last line at the bottom.
    wgt_scrollbar_set_max(window, bar, std::max(0, lines - wgt_textbox_visible_lines(window, text_id)));
    wgt_clear_flags(window, bar, WIDGET_INVISIBLE);
    wgt_move(window, bar, win->width - box, gap_y);
    wgt_resize(window, bar, box, area);
    win_add_flags(window, WF_TITLE | WF_RESIZABLE);
  } else {
    wgt_resize(window, text_id, width - 2 * gap_x, area);
    add_widget_flags(scrollbar_widget, WIDGET_INVISIBLE);
    // Everything fits now, so an earlier scroll position would only hide the first lines.
    wgt_textbox_scroll_to_line(window, text_id, 0);
    win->flags &= ~(WF_TITLE | WF_RESIZABLE);
  }
  // Centres the row; each button is then aligned by its bottom edge, one gap above the window's.
  int x = (win->width - buttons_width()) / 2;
  for (int id : buttons) {
    const auto button = static_cast<uint32_t>(id);
    wgt_move(window, button, x, win->height - wgt_height(window, button) - gap_y);
    x += wgt_width(window, button) + gap_x;
  }
  return 1;
}

int TextPopup::on_click(int flags) {
  if (scrollbar_shown() && (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN))) {
    const auto bar = static_cast<uint32_t>(scrollbar_widget);
    if (flags & CLICK_FLAG_WHEEL_UP)
      wgt_scrollbar_step_up(window, bar);
    else
      wgt_scrollbar_step_down(window, bar);
    // The view takes the bar's position after the step, so the two stay in agreement.
    wgt_textbox_scroll_to_line(window, static_cast<uint32_t>(text_widget), wgt_scrollbar_get_pos(window, bar));
  }
  return 1;
}

int TextPopup::on_ui_scale() {
  ui_window* win = win_get(window);
  if (!win) return 0;
  // Buttons are rescaled first because the layout measures them.
  for (int id : buttons) wgt_button_resize(window, static_cast<uint32_t>(id), 0, 0, win->scale);
  update_layout();
  return 1;
}

// The chat font sets the wrapping and text height, and the window's own font sets the underscore
// width in the layout; other categories are ignored.
int TextPopup::on_font_change(int category) {
  ui_window* win = win_get(window);
  if (!win || (category != FONT_CATEGORY_CHAT && category != win->font_category)) return 0;
  update_layout();
  return 1;
}

void TextPopup::show() {
  if (!win_get(window)) return;
  win_show(window);
  win_select(window);
}

void TextPopup::hide() {
  if (win_get(window)) win_hide(window);
}

bool TextPopup::shown() const { return win_is_shown(window) == 1; }

// Returns the text without carriage returns, so "a\rb" comes back as "ab"; empty when there is no
// buffer.
std::string TextPopup::text() const {
  std::string out;
  for (int i = 0; text_.text && i < text_.length; ++i)
    if (text_.text[i] != '\r') out += text_.text[i];
  return out;
}

const std::string& TextPopup::button_text(size_t index) const {
  // Static, so that an index out of range can still return a valid reference.
  static const std::string none;
  return index < labels_.size() ? labels_[index] : none;
}

// Runs a button's action directly and returns its result; false for a bad index or a vanished
// widget. The cast holds because add_button stores a widget_action for every id in buttons.
bool TextPopup::press_button(size_t index) {
  if (index >= buttons.size()) return false;
  ui_widget* w = wgt_find(window, static_cast<uint32_t>(buttons[index]));
  auto* action = w ? static_cast<widget_action*>(w->user_data) : nullptr;
  if (!action) return false;
  widget_action call = *action;  // the action may take the popup away
  return call();
}

}  // namespace orvane
