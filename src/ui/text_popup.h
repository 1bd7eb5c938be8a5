// A self-sizing message window built in code: a text wrapped in the chat font inside a
// read-only text box (with a scrollbar when the text is taller than the free screen allows)
// and a centred row of buttons whose clicks call the owner's functions. It fits itself to its
// text and buttons, centres itself in the part of the screen the HUD leaves free, and lays
// itself out again when resized, when the UI scale changes and when the chat font changes.
// The popup owns its window and the button functions; destroying it destroys both.
// Main thread only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chat/text_line.h"

namespace orvane {

class TextPopup {
 public:
  // Creates the window, shown and centred, with the text and no buttons. Throws
  // orvane::ExtendedException when no window can be made.
  TextPopup(const std::string& title, const std::basic_string<unsigned char>& text);
  TextPopup(const std::string& title, const std::string& text);
  ~TextPopup();
  TextPopup(const TextPopup&) = delete;
  TextPopup& operator=(const TextPopup&) = delete;

  // The width limit of the next layout (pixels).
  TextPopup& set_max_width(int width);
  // Appends text, a blank line apart from the text already shown.
  TextPopup& add_text(const std::basic_string<unsigned char>& text);
  TextPopup& add_text(const std::string& text);
  // A button at the end of the row, fitted to its label; a click calls the action, whose
  // result is the click's.
  TextPopup& add_button(const std::string& label, std::function<bool()> action);
  // Sizes and centres the window.
  void update_layout();

  // The window's events (its handlers call them).
  int on_click(int flags);
  int on_resize(int width, int height);
  int on_ui_scale();
  int on_font_change(int category);

  // For owners and tests.
  int window_id() const { return window; }
  void show();
  void hide();
  bool shown() const;
  const std::string& title() const { return title_; }
  // The text as given (soft line breaks left out).
  std::string text() const;
  size_t button_count() const { return buttons.size(); }
  const std::string& button_text(size_t index) const;
  // What a click on the button does: its action's result; false for no such button.
  bool press_button(size_t index);
  int text_widget_id() const { return text_widget; }
  int scrollbar_widget_id() const { return scrollbar_widget; }
  int gap_width() const { return gap_x; }
  int gap_height() const { return gap_y; }
  // The measures the layout works with.
  int text_height(int lines) const;
  int buttons_width() const;
  int buttons_height() const;
  int needed_height(int lines) const;

 private:
  void open_window(const std::string& title, int x, int y, int width, int height, uint32_t flags);
  void close_window();
  void add_widget_flags(int widget_id, uint32_t flags);
  void construct(const std::basic_string<unsigned char>& text);
  int next_id() { return next_widget_id.fetch_add(1); }
  bool scrollbar_shown() const;

  int window = -1;
  std::atomic<int> next_widget_id{0};
  text_line text_{};
  int max_width = 0;
  int text_widget = -1;
  int scrollbar_widget = -1;
  std::vector<int> buttons;
  uint16_t gap_x = 5;
  uint16_t gap_y = 5;
  std::string separator = "\n\n";
  std::string title_;
  std::vector<std::string> labels_;
};

}  // namespace orvane
