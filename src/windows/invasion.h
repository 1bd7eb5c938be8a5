// The invasion commands: the session state with its safe mode and map confirmation, the command
// lists of "invasion_lists/" the window shows, the eight input fields, launching one command and
// running a list as a timed sequence on the frame's 500 ms tick, the window's options and its
// console words. The window itself (layout, drawing, clicks) is invasion_window.cpp; this file
// holds what works without it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "windows/invasion_fields.h"
#include "windows/invasion_lists.h"

namespace orvane {
class TextPopup;
}

void destroy_invasion_window();

// The invasion window's options under "invasion_window" of the client state: "scale" (the
// managed window's scale, 0.25 to 3.0), "char_width" (60 to 180), "num_lines" (5 to 40),
// "delay_seconds" (1 to 999), "safe_mode" and "map_confirmation" (non-zero is on). Values read
// are clamped into their ranges; a missing key keeps the current value. "delay_seconds" is
// saved from the delay field once the window was created.
void save_invasion_window_options();
void load_invasion_window_options();

// Any text on the moderator channel enables the invasion window and its console commands; it
// is never cleared.
void enable_invasion_commands();
extern int invasion_commands_enabled;

// The next step of a running invasion command sequence (the frame's 500 ms tasks).
void tick_invasion_sequence();

// Console "invasion_win"/"iwin" and "stop_invasion_seq"/"istop": open the invasion window
// or stop its sequence, 1; 0 while invasion commands are disabled, so that the line goes to
// the server.
int command_invasion_window(char* text, int length);
int command_stop_invasion_sequence(char* text, int length);

// The open function of the managed invasion window: opens it once invasion commands are
// enabled.
void open_invasion_window_if_enabled();

namespace invasion_window {

// Console line colours of the window (channel 3): failures and information.
constexpr int INFO_COLOUR = 3;
void console_info(const std::string& text);

// What the player launched since start-up or the last "Reset Session", and the two safety
// nets: safe mode only echoes commands; map confirmation asks before the first command for a
// map is sent.
struct Session_State {
  Session_State();
  ~Session_State();
  int session_total = 0;
  int pending_map = 0;  // the map the open prompt asks about
  int safe_mode = 1;
  int map_confirmation = 1;
  std::vector<int> confirmed_maps;  // in the order confirmed; not saved
  std::unique_ptr<orvane::TextPopup> confirmation_prompt;

  // Forgets the total, the confirmed maps and the open prompt.
  void reset();
  void close_prompt();
};
extern Session_State session;

// True when map confirmation is off or the map was confirmed; otherwise opens the "Add Map"
// prompt for it (replacing an open one) and is false: the command that asked is not sent.
bool map_confirmed(int map);
// Runs a valid command of a confirmed map: adds its count to the session total and echoes it
// in safe mode, else hands its text to the typed-line router. False when nothing ran.
bool run_invasion_command(const Invasion_Command& command);

// A row list of the window: the command lists or the commands of the selected list.
struct List_Panel {
  int64_t selected_row = 0;
  int64_t hovered_row = -1;
  int x = 0, y = 0, width = 0, height = 0;
  int row_height = 1;
  int scrollbar_gap = 0;
  int scrollbar_id = -1;
  int64_t menu_id = -1;  // the commands panel's only
};

struct Invasion_Window {
  Invasion_Window();
  ~Invasion_Window();

  std::vector<std::unique_ptr<Command_List>> command_lists;
  List_Panel lists_panel, commands_panel;
  Invasion_Fields fields;

  bool sequence_running = false;
  int passes_done = 0;
  uint32_t step_start = 0;  // clock ms of the last step

  int char_width = 60;     // 60 .. 180
  float num_lines = 10.0f;  // 5 .. 40
  int delay_seconds = 10;  // 1 .. 999
  int window_id = -1;
  bool window_created = false;
  bool last_command_valid = true;
  std::string help_line;  // set by the hover handlers, cleared after each draw
  std::string lists_folder;
  float total_x = 0.0f, total_width = 0.0f;

  // The selected list, or null when none is selected.
  Command_List* selected_list();
  // The selected command of the selected list, or null.
  const Invasion_Command* selected_command();
  // Selects a list (scrolled into view) and its first command.
  void select_list(size_t index);
  void select_command(size_t index);
};
extern Invasion_Window window;

// The list name typed for a new list becomes a file name: one name without "/", "\\", "..",
// a leading "." or control bytes. A refused name gets a console line.
bool command_list_name_is_legal(const std::string& name);
// Creates folder + name + ".txt" holding the name, loads it as a list, appends and selects it.
bool create_command_list(const std::string& name);
// Stops the sequence, makes the folder when missing, reads the value lists and every "*.txt"
// list in sorted order, sets the fields up again and selects list 0 and command 0.
void reload_command_lists();

// Builds a command from the enabled command fields; null (with "alert1") when a field or the
// command is invalid. Sets last_command_valid.
std::unique_ptr<Invasion_Command> command_from_fields();
// The lower buttons: launch, append to and replace in the selected list. Each stops the
// sequence first.
bool launch_from_fields();
bool append_from_fields();
bool replace_from_fields();
// The commands panel's menu: 0 deletes the selected command, 2 loads it into the fields.
void command_menu_selected(int line);

void start_invasion_sequence();
void step_invasion_sequence();
void stop_invasion_sequence();

// What the window calls out of the rest of the client; tests replace them.
extern uint32_t (*invasion_clock)();                   // SDL ticks, ms
extern void (*invasion_sound)(const char* name);       // "Button Click", "alert1"
extern void (*invasion_typed_line)(char* text, int length);  // the typed-line router

// Filled by the window's code once it exists: scrolling a panel so a row shows, and laying
// the window out again.
extern void (*scroll_panel_to_row)(List_Panel& panel, int64_t row);
extern void (*layout_window)();

}  // namespace invasion_window
