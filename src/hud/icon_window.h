// The icon bar: the row of square icons at the bottom left of the game window. Each icon
// toggles a window, sets an action mode, presses a key binding, runs a command line, or shows
// one of several icons by a game flag. The set comes from "main_icon_window.xml" (in game) or
// "new_character_icon_window.xml" (the new-character screen), or a built-in set when the file
// gives no icon. The rest of the client uses the plain functions at the end.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/xml_types.h"

enum icon_window_mode : int { icon_mode_new_character = 1, icon_mode_main = 2 };

namespace IconWindow {

// One icon of the bar.
class Virtual_Icon {
 public:
  virtual const char* help_text() = 0;
  // Flashes count times (four steps of 250 ms each).
  virtual void start_flash(int count) = 0;
  virtual void set_highlight(bool flag) = 0;
  // Once per drawn frame.
  virtual void update_state() = 0;
  // The picture's top-left texture coordinates in "textures/gamebuttons.dds".
  virtual void image_uv(float* u, float* v) = 0;
  virtual void on_click() = 0;
  virtual void on_right_click() = 0;
  // A line of the icon's context menu was chosen; false when it has no such line.
  virtual bool menu_item_selected(int index) = 0;
  virtual ~Virtual_Icon() = default;
};

// The icons of the bar and their window's layout.
class Container {
 public:
  // Appends the icons of the mode's file. False (logged, except for a missing file) when the
  // file cannot be used.
  bool read_xml(icon_window_mode mode);
  // The same from a parsed document; who names the file in the messages.
  bool read_xml_document(xmlDoc* doc, const char* who);
  // Appends the built-in icons of the mode.
  void default_icons(icon_window_mode mode);
  // Deletes every icon, unless an icon action is running (then refused and logged).
  void free_icons();
  // Frees, then reads the mode's file, falling back to the built-in set.
  void reload(icon_window_mode mode);

  size_t icon_count() const { return icons.size(); }
  Virtual_Icon* icon(size_t i) const { return i < icons.size() ? icons[i].get() : nullptr; }
  const std::vector<std::string>& get_excluded() const { return excluded; }
  // Adds (remove 0) or removes (remove 1) an excluded help name; marks the icons for reload.
  void update_excluded(const char* name, int remove);
  bool is_excluded(const std::string& name) const;

  // Runs an icon's action with the "doing action" flag set (kept when already set).
  template <typename Action>
  void while_doing_action(Action action) {
    const bool was = doing_action;
    doing_action = true;
    action();
    doing_action = was;
  }

  // The icon under window x, -1 for the gap between icons or beyond the last.
  int index_at(int x) const;

  int hovered = -1;                   // icon under the mouse, reset after each draw
  int size = 32, spacing = 0;         // as drawn, pixels
  int unscaled_size = 32, unscaled_spacing = 0;
  bool reload_pending = false;        // rebuild at the next draw
  icon_window_mode mode = icon_mode_main;
  bool doing_action = false;

 private:
  std::vector<std::unique_ptr<Virtual_Icon>> icons;
  std::vector<std::string> excluded;
};

// Per run: the one container (icons freed by cleanup_hud).
Container& container();

}  // namespace IconWindow

// Called by set_hud_layout: a changed mode frees the icons; without icons the mode's set is
// read (or built in); the window is made on first use; the bar is laid out.
void set_icon_mode(icon_window_mode mode);
// The icon bar's window id, -1 before the first set_icon_mode.
int icon_window_id();
void free_icon_window_icons();
// Sizes the bar: icons shrink (not below 16 pixels) until the bar fits left of the right
// strip; the window sits at the bottom left.
void layout_icon_window();
// (size + spacing) x count - spacing, 0 without icons.
int get_icon_window_width();
int get_icon_size();
// The first icon whose help text is text flashes count times.
void flash_icon_by_name(const char* text, int count);
// remove 0: name joins the excluded help names; 1: it leaves them. Either way the icons are
// rebuilt at the next frame.
void update_icon_name_list(const char* name, int remove);
// Console "reload_icons": the icons are rebuilt at the next frame; returns 1.
int command_reload_icons(char* text, int length);

// The tick counter the icons' flashing reads (SDL's, ms); tests put their own clock here.
extern uint32_t (*icon_window_ticks)();

// The window's handlers (tests call them as the window manager does).
struct ui_window;
int icon_window_draw(ui_window* win);
int icon_window_click(ui_window* win, int mx, int my, int flags);
int icon_window_hover(ui_window* win, int mx, int my);
int icon_window_rescale(ui_window* win);
