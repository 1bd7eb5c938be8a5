// A popup window that shows a title, a wrapped text (colour bytes allowed) and a row of
// buttons under it whose clicks call the owner's functions. The popup owns its window and
// the button functions; destroying the popup destroys both. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ui_window;
struct ui_widget;

namespace orvane {

class TextPopup {
 public:
  // Creates and shows the window, centred on the screen, with no buttons yet.
  TextPopup(const std::string& title, const std::string& text);
  ~TextPopup();
  TextPopup(const TextPopup&) = delete;
  TextPopup& operator=(const TextPopup&) = delete;

  // The widest the text may run before it wraps (pixels; 0 or less: the screen's width).
  TextPopup& set_max_width(int pixels);
  // Adds a button at the next widget id (0, 1, ...), fitted to its text; a click on it calls
  // the function. The popup is laid out again.
  TextPopup& add_button(const std::string& text, std::function<bool()> on_click);

  int window_id() const { return window_id_; }
  void show();
  void hide();
  bool shown() const;

  const std::string& title() const { return title_; }
  const std::string& text() const { return text_; }
  // The text as drawn, with a soft break (byte 13) wherever it wraps.
  const std::string& wrapped_text() const { return wrapped_; }
  size_t button_count() const { return buttons_.size(); }
  const std::string& button_text(size_t index) const;
  // What a click on the button does: its function's result; false for no such button.
  bool press_button(size_t index);

 private:
  struct Button {
    TextPopup* popup;
    size_t index;
    std::string text;
    std::function<bool()> on_click;
  };

  void layout();
  static int draw_window(ui_window* win);
  static int draw_button(ui_widget* widget, void* user_data);
  static int click_button(ui_widget* widget, int x, int y, int flags, void* user_data);

  std::string title_;
  std::string text_;
  std::string wrapped_;
  int max_width_ = 0;
  int window_id_ = -1;
  std::vector<std::unique_ptr<Button>> buttons_;
};

}  // namespace orvane
