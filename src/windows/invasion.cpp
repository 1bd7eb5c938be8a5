/*
 * Turns field texts and saved lists into invasion commands and hands them to the console's
 * typed-line handler. A command from the fields or from the selected row passes through
 * run_invasion_command, which asks for map confirmation, adds to the session total and either
 * sends the line or, in safe mode, only prints it. A sequence walks the selected list by moving
 * the panel's selection, one step per delay, driven by tick_invasion_sequence. The globals window
 * and session hold the shared state; reload_command_lists has to run before lists can be created,
 * since it sets the folder.
 */
#include "windows/invasion.h"

#include <glob.h>
#include <sys/stat.h>

#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "config/client_state.h"
#include "gfx/gl_window.h"
#include "io/ovpathwrapper.h"
#include "ui/extended_exception.h"
#include "ui/managed_windows.h"
#include "ui/text_popup.h"
#include "ui/windows.h"
#include "windows/invasion_window.h"
#include "sound/sound_objects.h"
#include "windows/questlog_window.h"

namespace invasion_window {

namespace {
constexpr const char* SECTION = "invasion_window";
// These bounds are applied when options are loaded; the delay's bounds also apply when it is
// saved.
constexpr int MIN_CHAR_WIDTH = 60, MAX_CHAR_WIDTH = 180;
constexpr float MIN_NUM_LINES = 5.0f, MAX_NUM_LINES = 40.0f;
constexpr int MIN_DELAY = 1, MAX_DELAY = 999;
constexpr uint32_t MS_PER_SECOND = 1000;
// The confirmation prompt keeps this far from the invasion window and the screen's bottom.
constexpr int PROMPT_GAP = 10;
// Full access for owner and group, none for others, less whatever the process umask removes.
constexpr mode_t LISTS_FOLDER_MODE = 0770;

int clamped(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }
// NaN compares false with both bounds and would come back unchanged, so non-finite values take
// otherwise instead.
float clamped(float v, float low, float high, float otherwise) {
  if (!std::isfinite(v)) return otherwise;
  return v < low ? low : (v > high ? high : v);
}

uint32_t default_clock() { return SDL_GetTicks(); }

// A field's text as a number; fallback when it holds none.
uint32_t field_number(const Input_Field& field, uint32_t fallback) {
  uint32_t number = 0;
  return decimal_value(field.text(), &number) ? number : fallback;
}

// True for a file or a folder alike; false whenever stat fails, so also for a path that may not be
// searched.
bool path_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Centred under the invasion window, or above its title bar when that would come near the
// screen's bottom.
void place_prompt(orvane::TextPopup& prompt) {
  const ui_window* invasion_win = win_get(window.window_id);
  const ui_window* prompt_win = win_get(prompt.window_id());
  if (!invasion_win || !prompt_win) return;
  const int x = invasion_win->screen_x + (invasion_win->width - prompt_win->width) / 2;
  int y = invasion_win->screen_y + invasion_win->height + PROMPT_GAP;
  // Example: window at y 200, 300 high, prompt 100 high, screen 600. Below gives y 510, whose end
  // at 610 passes 590, so with a 20 pixel title bar the prompt moves to 200 - 20 - 10 - 100 = 70.
  if (y + prompt_win->height > window_height - PROMPT_GAP)
    y = invasion_win->screen_y - invasion_win->title_height - PROMPT_GAP - prompt_win->height;
  win_move(prompt.window_id(), prompt_win->parent, prompt_win->position_kind, x, y);
}
}  // namespace

// The clock, the sounds and the sending of lines go through these pointers, so they can be
// replaced without touching the logic below. The clock has to count milliseconds.
uint32_t (*invasion_clock)() = default_clock;
void (*invasion_sound)(const char* name) = play_named_sound;
void (*invasion_typed_line)(char* text, int length) = process_typed_line;

void console_info(const std::string& text) {
  add_coloured_text_line(INFO_COLOUR, 3, text.c_str(), static_cast<int>(text.size()));
}

// ---- session ----

Session_State session;

Session_State::Session_State() = default;
// Defined here, where ui/text_popup.h has made the popup a complete type, which its owning pointer
// needs in order to destroy it.
Session_State::~Session_State() = default;

// Destroys the popup, whereas its own buttons only hide it.
void Session_State::close_prompt() { confirmation_prompt.reset(); }

// Leaves safe_mode and map_confirmation alone: they are options, loaded and saved further down.
void Session_State::reset() {
  session_total = 0;
  confirmed_maps.clear();
  close_prompt();
}

// Does not wait for the answer: an unconfirmed map gives false at once and the command is not run.
// "Yes" only records the map, so the user has to launch again, and a sequence that meets such a
// map stops. There is one pending map and one prompt; asking about another map replaces both.
bool map_confirmed(int map) {
  if (!session.map_confirmation) return true;
  for (int confirmed : session.confirmed_maps)
    if (confirmed == map) return true;
  session.pending_map = map;
  session.close_prompt();
  try {
    session.confirmation_prompt = std::make_unique<orvane::TextPopup>(
        "Add Map", "Add map #" + std::to_string(map) + " to those enabled for invasions?");
  } catch (const orvane::ExtendedException& e) {
    console_error(std::string("Failed to ask for map confirmation: ") + e.what());
    return false;
  }
  orvane::TextPopup& prompt = *session.confirmation_prompt;
  // The handlers capture nothing and read the session when clicked. They hide the popup because
  // resetting it here would destroy the handler while it is still running.
  prompt.add_button("Yes", [] {
    session.confirmed_maps.push_back(session.pending_map);
    session.confirmation_prompt->hide();
    return true;
  });
  prompt.add_button("No", [] {
    session.confirmation_prompt->hide();
    return true;
  });
  // Comes before place_prompt, which centres the popup by its width and height.
  prompt.update_layout();
  place_prompt(prompt);
  return false;
}

// True means the command was printed or handed on, not that it had any effect. The session total
// grows in safe mode too.
bool run_invasion_command(const Invasion_Command& command) {
  if (!command.valid || !map_confirmed(static_cast<int>(command.map))) return false;
  session.session_total += static_cast<int>(command.count);
  if (session.safe_mode) {
    console_info("Invasion safe mode: " + command.command_text);
  } else {
    // The handler takes a writable char*, so it gets a terminated copy and the stored command
    // stays as it is. The length passed leaves out the terminator.
    std::vector<char> line(command.command_text.begin(), command.command_text.end());
    line.push_back('\0');
    invasion_typed_line(line.data(), static_cast<int>(command.command_text.size()));
  }
  return true;
}

// ---- the window's data ----

Invasion_Window window;

Invasion_Window::Invasion_Window() = default;
Invasion_Window::~Invasion_Window() = default;

Command_List* Invasion_Window::selected_list() {
  // The row can point at nothing: reload_command_lists selects row 0 even when no list was loaded.
  // Callers therefore have to expect nullptr.
  const int64_t row = lists_panel.selected_row;
  if (row < 0 || row >= static_cast<int64_t>(command_lists.size())) return nullptr;
  return command_lists[static_cast<size_t>(row)].get();
}

// The pointer belongs to the selected list and must not be kept across a deletion or a reload.
const Invasion_Command* Invasion_Window::selected_command() {
  Command_List* list = selected_list();
  const int64_t row = commands_panel.selected_row;
  if (!list || row < 0 || row >= static_cast<int64_t>(list->commands.size())) return nullptr;
  return list->commands[static_cast<size_t>(row)].get();
}

// Stays null until other code sets it, so each call tests it first; selecting works without any
// scrolling.
void (*scroll_panel_to_row)(List_Panel& panel, int64_t row) = nullptr;

// Also goes back to the first command, as a row from the previous list would mean nothing in this
// one.
void Invasion_Window::select_list(size_t index) {
  lists_panel.selected_row = static_cast<int64_t>(index);
  if (scroll_panel_to_row) scroll_panel_to_row(lists_panel, lists_panel.selected_row);
  select_command(0);
}

void Invasion_Window::select_command(size_t index) {
  commands_panel.selected_row = static_cast<int64_t>(index);
  if (scroll_panel_to_row) scroll_panel_to_row(commands_panel, commands_panel.selected_row);
}

void (*layout_window)() = nullptr;

// ---- lists ----

bool command_list_name_is_legal(const std::string& name) {
  // One file inside the lists folder: no sub-folder, no hidden file, nothing the shared rule
  // refuses (parent folders, backslashes, control bytes).
  const bool legal = !name.empty() && name.find('/') == std::string::npos && name[0] != '.' &&
                     name.find('\0') == std::string::npos && file_name_is_legal(name.c_str());
  // Control bytes are printed as '?', so a name with a line break between a and b shows as [a?b]
  // on one line.
  if (!legal) {
    std::string shown;
    for (char c : name) shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    console_error("Invalid command list name [" + shown + "]");
  }
  return legal;
}

// An existing file is refused, not overwritten. The new list goes to the end and is selected;
// after a reload it may stand elsewhere, because glob sorts by name.
bool create_command_list(const std::string& name) {
  if (!command_list_name_is_legal(name)) return false;
  const std::string path = window.lists_folder + name + ".txt";
  if (path_exists(path)) {
    console_error("Files exists [" + path + "]");
    return false;
  }
  {
    // The block ends the stream's life, so the file is closed before load_command_list reads it.
    // The explicit flush brings a failed write to light here, while it can still be reported.
    std::ofstream out(path, std::ios::binary);
    if (out) out << name << '\n';
    if (!out || !out.flush()) {
      console_error("Write failed [" + path + "]: " + strerror(errno));
      return false;
    }
  }
  auto list = std::make_unique<Command_List>();
  if (!list->load_command_list(path)) {
    console_error("Create list failed [" + path + "]");
    // Without this the leftover file would make the next try with the same name fail as already
    // existing.
    std::remove(path.c_str());
    return false;
  }
  window.command_lists.push_back(std::move(list));
  window.select_list(window.command_lists.size() - 1);
  return true;
}

void reload_command_lists() {
  // Must come first: a running sequence takes its commands from the lists that are freed below.
  stop_invasion_sequence();
  window.lists_folder = lists_folder();
  const std::string& folder = window.lists_folder;
  if (!path_exists(folder)) {
    // mkdir makes only the last folder of the path. A failure is reported and the reload goes on,
    // ending with no lists.
    if (mkdir(folder.c_str(), LISTS_FOLDER_MODE) == 0)
      console_info("Created: " + folder);
    else
      console_error("Failed to create directory [" + folder + "]: " + strerror(errno));
  }
  window.fields.reload_value_lists(folder);
  window.command_lists.clear();
  glob_t found{};
  // No match is a non-zero result and simply leaves the lists empty. The pattern skips names with
  // a leading dot, which command_list_name_is_legal refuses as well. Files that fail to load are
  // left out.
  if (glob((folder + "*.txt").c_str(), 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      auto list = std::make_unique<Command_List>();
      if (list->load_command_list(found.gl_pathv[i])) window.command_lists.push_back(std::move(list));
    }
  }
  globfree(&found);
  if (layout_window && win_get(window.window_id)) layout_window();
  window.select_list(0);
}

// ---- commands from the fields ----

std::unique_ptr<Invasion_Command> command_from_fields() {
  // Stops at the first enabled field that is not valid, with a sound and nullptr; disabled fields
  // are not checked.
  Invasion_Fields& f = window.fields;
  for (Input_Field* field : f.command) {
    if (!field->enabled()) continue;
    field->revalidate_field();
    if (field->state() != FIELD_VALID) {
      invasion_sound("alert1");
      window.last_command_valid = false;
      return nullptr;
    }
  }
  const uint32_t x = field_number(f.x, 0), y = field_number(f.y, 0), map = field_number(f.map, 0),
                 count = field_number(f.count, 0);
  // A disabled cap field selects the constructor without a cap, which is not the same as passing a
  // cap of 0.
  std::unique_ptr<Invasion_Command> command =
      f.cap.enabled() ? std::make_unique<Invasion_Command>(x, y, map, f.name.text(), count, field_number(f.cap, 0))
                      : std::make_unique<Invasion_Command>(x, y, map, f.name.text(), count);
  // Fields that are valid one by one are not enough; the finished command has its own verdict.
  window.last_command_valid = command->valid;
  if (!command->valid) {
    invasion_sound("alert1");
    return nullptr;
  }
  return command;
}

bool launch_from_fields() {
  // Stops the sequence even if the fields then turn out to be invalid.
  stop_invasion_sequence();
  std::unique_ptr<Invasion_Command> command = command_from_fields();
  return command && run_invasion_command(*command);
}

bool append_from_fields() {
  Command_List* list = window.selected_list();
  // Without a selected list nothing happens at all: a running sequence goes on and the fields are
  // not checked.
  if (!list) return false;
  stop_invasion_sequence();
  std::unique_ptr<Invasion_Command> command = command_from_fields();
  if (!command || !list->append_command(command)) return false;
  window.select_command(list->commands.size() - 1);
  return true;
}

bool replace_from_fields() {
  Command_List* list = window.selected_list();
  if (!list) return false;
  stop_invasion_sequence();
  std::unique_ptr<Invasion_Command> command = command_from_fields();
  return command && list->replace_command(static_cast<size_t>(window.commands_panel.selected_row), command);
}

void command_menu_selected(int line) {
  stop_invasion_sequence();
  Command_List* list = window.selected_list();
  const Invasion_Command* command = window.selected_command();
  if (!list || !command) return;
  if (line == 0) {
    list->delete_command(static_cast<size_t>(window.commands_panel.selected_row));
  } else if (line == 2) {
    Invasion_Fields& f = window.fields;
    f.x.set_field_text(std::to_string(command->x));
    f.y.set_field_text(std::to_string(command->y));
    f.map.set_field_text(std::to_string(command->map));
    f.name.set_field_text(command->monster_name);
    f.count.set_field_text(std::to_string(command->count));
    // Restored along with the numbers because command_from_fields decides by this state whether to
    // build a capped command.
    f.cap.set_enabled(command->capped);
    if (command->capped) f.cap.set_field_text(std::to_string(command->cap));
    else f.cap.revalidate_field();
  }
}

// ---- sequences ----

void start_invasion_sequence() {
  Command_List* list = window.selected_list();
  // Starts at the selected command, not at the top, and a shortened first pass counts as a whole
  // one.
  if (window.sequence_running || !list) return;
  console_info("Started invasion sequence from " + list->name);
  // Set before the first step, which runs at once without a delay: if that step fails,
  // stop_invasion_sequence would ignore a sequence not marked as running.
  window.sequence_running = true;
  window.passes_done = 0;
  step_invasion_sequence();
}

// Runs the selected command, then selects the next, so the selection is the sequence's only
// position and selecting another row moves it. Example: three commands, two repeats, started at
// row 1: rows 1 and 2 run, one repeat remains, rows 0, 1 and 2 run, then it stops.
void step_invasion_sequence() {
  Command_List* list = window.selected_list();
  const Invasion_Command* command = window.selected_command();
  if (!list || !command || !run_invasion_command(*command)) {
    stop_invasion_sequence();
    return;
  }
  size_t next = static_cast<size_t>(window.commands_panel.selected_row) + 1;
  if (next >= list->commands.size()) {
    ++window.passes_done;
    // Read anew at the end of each pass, so an edit during the run counts; text that is no number
    // means one pass.
    const int repeats = static_cast<int>(field_number(window.fields.repeats, 1));
    if (window.passes_done < repeats) {
      console_info("Repeats remaining " + std::to_string(repeats - window.passes_done));
      next = 0;
    }
  }
  // After the last pass next still equals the list's size, which leads to the stop.
  if (next < list->commands.size()) {
    window.select_command(next);
    window.step_start = invasion_clock();
  } else {
    stop_invasion_sequence();
  }
}

void stop_invasion_sequence() {
  // Makes the call silent when nothing runs, so other actions can call it first without checking.
  // The selection stays where it is: after a finished run that is the last command, and a restart
  // begins there.
  if (!window.sequence_running) return;
  invasion_sound("alert1");
  window.sequence_running = false;
  window.step_start = 0;
  console_info("Stopped invasion sequence");
}

}  // namespace invasion_window

namespace iw = invasion_window;

void tick_invasion_sequence() {
  if (!iw::window.sequence_running) return;
  const uint32_t delay = iw::field_number(iw::window.fields.delay, static_cast<uint32_t>(iw::window.delay_seconds));
  // The comparison is strict: a step at 1000 ms with a delay of 5 seconds is followed by the first
  // tick later than 6000 ms. The delay field is read on each tick, so an edit affects the wait
  // already under way.
  if (iw::window.step_start + delay * iw::MS_PER_SECOND < iw::invasion_clock()) iw::step_invasion_sequence();
}

// ---- options ----

void save_invasion_window_options() {
  client_state_write_float(iw::SECTION, "scale", *mwin_scale_ptr(MW_INVASION));
  client_state_write_int(iw::SECTION, "char_width", iw::window.char_width);
  client_state_write_float(iw::SECTION, "num_lines", iw::window.num_lines);
  // While the window exists its field holds the newer value, which is limited before saving: 5000
  // is stored as 999. An unreadable field falls back to the loaded delay.
  int delay = iw::window.delay_seconds;
  if (iw::window.window_created)
    delay = iw::clamped(static_cast<int>(iw::field_number(iw::window.fields.delay, static_cast<uint32_t>(delay))),
                        iw::MIN_DELAY, iw::MAX_DELAY);
  client_state_write_int(iw::SECTION, "delay_seconds", delay);
  client_state_write_int(iw::SECTION, "safe_mode", iw::session.safe_mode);
  client_state_write_int(iw::SECTION, "map_confirmation", iw::session.map_confirmation);
}

// Each current value serves as the default for its own read, so a missing entry changes nothing.
// Stored numbers outside the bounds are pulled in: a char_width of 500 becomes 180.
void load_invasion_window_options() {
  float* scale = mwin_scale_ptr(MW_INVASION);
  *scale = iw::clamped(client_state_read_float(iw::SECTION, "scale", *scale), 0.25f, 3.0f, *scale);
  iw::Invasion_Window& w = iw::window;
  w.char_width = iw::clamped(client_state_read_int(iw::SECTION, "char_width", w.char_width), iw::MIN_CHAR_WIDTH,
                             iw::MAX_CHAR_WIDTH);
  w.num_lines = iw::clamped(client_state_read_float(iw::SECTION, "num_lines", w.num_lines), iw::MIN_NUM_LINES,
                            iw::MAX_NUM_LINES, w.num_lines);
  w.delay_seconds =
      iw::clamped(client_state_read_int(iw::SECTION, "delay_seconds", w.delay_seconds), iw::MIN_DELAY, iw::MAX_DELAY);
  iw::session.safe_mode = client_state_read_int(iw::SECTION, "safe_mode", iw::session.safe_mode);
  iw::session.map_confirmation = client_state_read_int(iw::SECTION, "map_confirmation", iw::session.map_confirmation);
}

// ---- enabling and the console words ----

int invasion_commands_enabled = 0;

void enable_invasion_commands() { invasion_commands_enabled = 1; }

void open_invasion_window_if_enabled() {
  if (invasion_commands_enabled) iw::open_invasion_window();
}

// Returns 0 and does nothing until enable_invasion_commands has been called.
int command_invasion_window(char*, int) {
  if (!invasion_commands_enabled) return 0;
  iw::open_invasion_window();
  return 1;
}

// Once enabled, returns 1 even when no sequence was running.
int command_stop_invasion_sequence(char*, int) {
  if (!invasion_commands_enabled) return 0;
  iw::stop_invasion_sequence();
  return 1;
}

void destroy_invasion_window() {
  // Cleared directly, not through stop_invasion_sequence, so that closing down plays no sound and
  // prints no line.
  iw::window.sequence_running = false;
  if (win_get(iw::window.window_id)) win_destroy(iw::window.window_id);
  // A negative id means no window was registered, so there is no entry to clear.
  if (iw::window.window_id >= 0) mwin_set_id(MW_INVASION, -1);
  iw::window.window_id = -1;
  iw::release_invasion_window();
  iw::window.command_lists.clear();
  iw::session.reset();
}
