// The "Quest log" window (managed window 7): the entries of the quest log that pass the filter,
// newest at the bottom, with its command menu, the find and add-entry prompts, and the quest
// list and NPC list windows as its children. Also the gradient box other lists fill their rows
// with. The window only calls the model's operations (windows/questlog.h). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chat/input_popup.h"
#include "gfx/fonts.h"

struct ui_window;

// The managed window's opener: creates the window on first use, else shows it; then opens
// the quest list window unless "no_auto_open" is on or it is shown already.
void display_questlog();
// Registers the opener with the managed windows (start-up).
void register_questlog_window();

// A box of the vertical two-colour gradient of the scheme (0, and 3 up: tan; 1: blue; 2:
// green), top colour at y, bottom colour at y + height; drawn untextured, texturing on after.
void draw_gradient_box(int x, int y, int width, int height, int scheme);

// Plays a sound type by its name at the listener.
void play_named_sound(const char* name);
// The sounds of the quest windows ("Button Click", "alert1"); a recorder in tests.
extern void (*questlog_sound)(const char* name);

namespace quest_log {

struct Gradient {
  float top[3];
  float bottom[3];
};
Gradient gradient_scheme(int scheme);

constexpr uint32_t LOG_SCROLLBAR_ID = 14;
constexpr int NO_PROMPT = -1;
constexpr int FIND_PROMPT = 9;
constexpr int ADD_ENTRY_PROMPT = 10;
// The entry texts wrap at this many unscaled pixels.
constexpr int TEXT_WIDTH = 560;
constexpr int WINDOW_ROWS = 16;
constexpr int FIND_MAX_CHARS = 21;
constexpr int FIND_COLUMNS = 22;
constexpr int NPC_NAME_MAX_CHARS = 16;
constexpr int NPC_NAME_COLUMNS = 17;
constexpr int ENTRY_TEXT_MAX_CHARS = 1024;
constexpr int ENTRY_TEXT_ROWS = 5;
constexpr int ENTRY_TEXT_COLUMNS = 40;

// The command menu's lines by index.
enum Log_Menu_Line : int {
  SHOW_ALL = 0,
  OPEN_QUEST_LIST = 1,
  OPEN_NPC_LIST = 2,
  SELECT_NO_NPCS = 3,
  SHOW_JUST_NPC = 4,
  SHOW_JUST_QUEST = 5,
  COPY_ENTRY = 7,
  COPY_ALL = 8,
  FIND_TEXT = 9,
  ADD_ENTRY = 10,
  SELECT_ENTRY = 12,
  UNSELECT_ENTRY = 13,
  SELECT_ALL = 14,
  UNSELECT_ALL = 15,
  SHOW_SELECTED = 16,
  DELETE_ENTRY = 18,
  UNDELETE_ENTRY = 19,
  DELETE_DUPLICATES = 21,
  SAVE_CHANGES = 23,
  LOG_MENU_LINES = 24
};

// One entry as last drawn: its index in the shown list and its top and bottom y.
struct Hit {
  size_t shown;
  int top;
  int bottom;
};

struct Log_Window {
  int window_id = -1;
  // Geometry, recomputed on every resize (s = the window scale).
  int width = 0, height = 0;
  int m5 = 5, m3 = 3, m10 = 10;  // round(5 s), round(3 s), round(10 s)
  int row_height = 0;            // 2 m3 + the small-text line height
  bool mouse_over = false;       // set by the hover handler, cleared after the help text
  int prompt_state = NO_PROMPT;
  bool open_text_prompt = false;  // the second step of adding an entry is due
  size_t insert_index = 0;        // where a hand-made entry goes
  std::string npc_name;           // typed in the first step of adding an entry
  text_input_popup popup{};
  bool popup_ready = false;
  int64_t menu_id = -1;
  // The shown index of the entry the menu was opened on (the shown count when none), and that
  // entry's log index, which tells whether the shown list changed under the open menu.
  size_t menu_entry = 0;
  size_t menu_entry_log_index = 0;
  int top = 0;             // index into the shown list of the first entry drawn
  std::vector<Hit> hits;  // rebuilt on every draw
};

Log_Window& log_window();

// Window handlers that lay a quest window out again on a new scale or a new UI font.
template <void (*Lay_Out)()>
int lay_out_on_rescale(ui_window*) {
  Lay_Out();
  return 1;
}
template <void (*Lay_Out)()>
int lay_out_on_ui_font(ui_window*, int category) {
  if (category != FONT_CATEGORY_UI) return 0;
  Lay_Out();
  return 1;
}

// A length of pixels at the scale s, halves rounded up.
int scaled(float s, int pixels);
// The help line "Right-click for command menu" at (0, y) of the window, over a dark box.
void draw_menu_help(const ui_window* win, int y);

// The log index of the window's top entry (0 when nothing is shown), which refilters keep.
size_t top_log_index();

// top = position clamped to the shown entries (0 when none), and the scrollbar follows.
void set_top(int position);
// The entry under the menu at y (window coordinates), from the last draw's hit list; the
// shown count when none. Then greys the menu's lines.
void pick_menu_entry(int y);
// Greys each menu line whose action has nothing to act on.
void grey_log_menu();
// The menu line's action; false when it did nothing.
bool log_menu_action(int line);
// Opens the find prompt unless a prompt is open; false when not opened.
bool open_find_prompt();
// Searches the shown entries from top + 1 on, wrapping round to the top itself; a match
// becomes the top, none plays "alert1". The shown index found, or the shown count.
size_t find_text(const std::string& text);
// The prompts' accepted texts.
void npc_name_entered(const std::string& name);
void entry_text_entered(const std::string& text);
// Resizes the window and its children and rewraps every entry (scale or UI font changed).
void resize_log_window();
// The window's draw handler without the GL parts when no context is current.
int draw_log_window(ui_window* win);
int log_window_key(ui_window* win, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);
int log_window_click(ui_window* win, int x, int y, int flags);

}  // namespace quest_log

// Test support: destroys the quest windows and forgets their state.
void reset_questlog_windows();
