// User menus: menus of command lines that the player writes in ".menu" files, shown by name
// side by side in the "User Menus" window like a menu bar. A click on a name opens that menu;
// choosing a line queues its commands on the one queue all menus share, which asks for their
// prompts and runs them as typed lines.
//
// A ".menu" file: the first line is the menu's name; every further line is a command line
// "Menus Text || command || command", except empty lines and lines starting with "##".
// Files come from the updates folder and "./" (with "Standard Menus" on) and the per-server
// configuration folder, each folder's "*.menu" in byte order.
//
// Main thread only: get_instance reports a call from another thread on standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hud/command_queue.h"

namespace user_menus {

// One ".menu" file.
class Menu {
 public:
  // Reads a menu file; is_valid() is false (and the reason logged) when the file cannot be
  // opened or its first line is empty or missing.
  explicit Menu(const std::string& path);
  // The same from the file's bytes (the fuzz target and tests).
  Menu(const char* data, size_t length);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  bool is_valid() const { return !name.empty(); }
  const std::string& get_name() const { return name; }
  const std::vector<command_queue::Line>& get_lines() const { return lines; }
  // The context menu of the lines, -1 while there is none (a menu without lines has none).
  int64_t get_cm_id() const { return cm_id; }
  // Makes the context menu of the lines (none without lines); its activation queues the chosen
  // line and its pre-show places it under the name.
  void create_context_menu();
  int get_name_width() const { return name_width; }
  void set_name_width(int width) { name_width = width; }

 private:
  void parse(const char* data, size_t length);
  std::string name;
  std::vector<command_queue::Line> lines;
  int64_t cm_id = -1;
  int name_width = 0;  // of the name in the UI font at zoom 1
};

class Container {
 public:
  // The one container, made at the first call; the thread of that call is the only one
  // expected.
  static Container& get_instance();

  void open_window();
  void hide_window();
  void reload();
  void destroy();

  // Settings, saved with the client state.
  int pos_x = 100, pos_y = 100;
  int window_used = 0;
  int title_on = 1;
  int background_on = 1;
  int border_on = 1;
  int use_small_font = 0;
  int include_datadir = 1;
  int show_commands = 0;
  int standard_window_position = 0;  // 0 none, else 1-6
  // Per run: cleared for good once the player chooses "Standard Menus".
  bool fallback_allowed = true;

  int window_id = -1;
  int64_t options_menu = -1;
  int width = 0;        // pixels, as last computed
  size_t highlighted = 0;  // a menu index; menus.size() for none
  bool mouse_over = false;
  bool reload_pending = false;
  int gap = 10, left_margin = 8, top_margin = 2;
  std::vector<std::unique_ptr<Menu>> menus;
  command_queue::Queue queue;

  // What the window's handlers do, reachable by tests.
  // One frame's work before drawing: a pending reload, the queue's step, the window's size,
  // its standard place, and its title bar back when it was dragged off the screen.
  void frame();
  void load_menus();
  void recompute_width();
  float zoom() const;
  // The menu under a window x, menus.size() for none.
  size_t menu_at(int mx) const;
  // Places the window at its standard position, when it has one and no title bar.
  void apply_standard_position();
  int options_choice(int line);
  // Queues the chosen line of menu index.
  void choose_line(size_t menu, int line);

 private:
  Container() = default;
};

}  // namespace user_menus

// Opens the window when the in-game HUD windows exist (the HUD's set-up, with the option on).
void show_user_menus();
// Change handler of `enable_user_menus` (declared in hud.h too).
void toggle_user_menus(int* flag);
// Shutdown: frees the menus with their context menus, the options menu and the window.
void destroy_user_menus();

// Writes and reads "pos_x", "pos_y", "window_used", "title_on", "border_on",
// "use_small_font", "include_datadir", "background_off" and "standard_window_position" in the
// given client-state section. Reading takes nothing else when "window_used" is off.
void save_user_menus_options(const char* section);
void load_user_menus_options(const char* section);
// The binary client state's values: the position and one flags word, bit 0 window used,
// 1 title on, 2 border on, 3 small font, 4 include data folder, 5 background off, bits 6-8
// the standard window position (0 to 6).
void get_user_menus_packed_options(int* x, int* y, uint32_t* flags);
void set_user_menus_packed_options(int x, int y, uint32_t flags);

// How names are measured (the window's font at a zoom) and line height; tests put their own.
extern int (*user_menus_text_width)(const char* text, float zoom);
extern int (*user_menus_line_height)(float zoom);
// Where a load looks for ".menu" files besides the updates and data folders' defaults; tests
// point these at folders of their own.
extern std::string (*user_menus_updates_folder)();
extern std::string (*user_menus_data_folder)();
extern std::string (*user_menus_config_folder)();
