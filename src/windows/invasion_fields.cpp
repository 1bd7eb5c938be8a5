/*
 * Text entry fields for building commands: a labelled box, an optional check box, a validity
 * colour and, for fields with a value list, a menu of matches. A key press reaches the field
 * through its widget's user data, filters the list, rechecks the text, recolours the box and opens
 * the menu; Enter also moves the mouse to the next enabled field. The box edits the field's own
 * buffer in place, so buffer and widgets must be kept in step. Set a field up first, then create
 * its widgets, then place them, since placing relies on the width worked out at creation.
 */
#include "windows/invasion_fields.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/password_box.h"
#include "ui/widgets.h"
#include "ui/windows.h"

namespace invasion_window {

const Input_Field* hovered_field = nullptr;

namespace {

// Indexed by field state; the first two states share a colour.
constexpr float STATE_COLOURS[4][3] = {
    {0.77f, 0.57f, 0.39f}, {0.77f, 0.57f, 0.39f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
// The menu shows this many matches; more are hinted at by a greyed line.
constexpr size_t MENU_MATCHES = 9;
constexpr const char* MORE_MATCHES_LINE = "  -v- -v- -v-  ";
// Menu placement: beside the window, else below it, else above its title bar.
constexpr int MENU_GAP_RIGHT = 5;
constexpr int MENU_GAP_BELOW = 10;
constexpr int MENU_GAP_ABOVE = 5;
// The box height is this many window line heights, cut to whole pixels.
constexpr float BOX_HEIGHT_LINES = 1.5f;
// Gaps between check box and label. With the single gap between label and box that makes the 5
// that place_field divides by.
constexpr int CHECK_BOX_GAPS = 4;
constexpr uint32_t KEY_ENTER = 13;

// Every field alive, so that the values menu's line handler finds the field of its box.
std::vector<Input_Field*>& live_fields() {
  // A function-local static is built on first use, so fields that are globals can register during
  // start-up. It is complete before the first field's constructor ends, and therefore outlives
  // such fields when the program exits.
  static std::vector<Input_Field*> fields;
  return fields;
}

bool enter_key(uint32_t key) { return key == KEY_ENTER || key == SDLK_KP_ENTER; }

void default_warp(int x, int y) {
  if (game_window) SDL_WarpMouseInWindow(game_window, x, y);
}

void default_alert() { play_sound_object(find_sound_type_by_name("alert1"), 0, 0, 1); }

// Returns 1 for either Enter key even when the text was refused, and 0 for other keys; the result
// of field_keypress is not used.
int on_box_key(ui_widget*, int, int, uint32_t key, uint32_t, uint16_t, void* user_data) {
  auto* field = static_cast<Input_Field*>(user_data);
  if (!field) return 0;
  field->field_keypress(key);
  return enter_key(key) ? 1 : 0;
}

int on_hover(ui_widget*, int, int, void* user_data) {
  hovered_field = static_cast<const Input_Field*>(user_data);
  return 1;
}

// Edges count as inside: a 200 wide menu at x 600 still fits a window 800 wide.
bool fits_screen(int x, int y, int width, int height) {
  return x >= 0 && y >= 0 && x + width <= window_width && y + height <= window_height;
}

}  // namespace

// The menu reports a window and widget rather than a field, so the owner is looked up among the
// live fields. The line number indexes match_values, which is why show_values_menu must list the
// matches from the first one on, without gaps. A line with no value behind it empties the field.
int values_menu_line_handler(ui_window* win, int widget_id, int, int, int line) {
  if (!win) return 0;
  for (Input_Field* field : live_fields()) {
    if (field->window_id() != win->id || field->text_box_id() != widget_id) continue;
    const std::vector<std::string>& values = field->value_list.match_values;
    field->set_field_text(line >= 0 && static_cast<size_t>(line) < values.size() ? values[line] : std::string());
    return 1;
  }
  return 0;
}

void (*warp_mouse)(int x, int y) = default_warp;
void (*alert_sound)() = default_alert;

// The state is clamped to 0..3, so an out-of-range value still yields a colour.
void field_state_colour(int state, float colour[3]) {
  const float* c = STATE_COLOURS[std::clamp(state, 0, 3)];
  std::copy(c, c + 3, colour);
}

// Takes "0" if the range allows it, but refuses "07". When dynamic_high is set it replaces high
// and is read at each call, so a limit that changes later applies without setting the field up
// again.
bool Integer_Validator::accepts(const std::string& text) const {
  // Only the exact decimal form: no sign, blank or leading zero.
  uint32_t value = 0;
  if (!decimal_value(text, &value) || (text.size() > 1 && text[0] == '0')) return false;
  return value >= low && value <= (dynamic_high ? *dynamic_high : high);
}

// ---- Input_Field ----

Input_Field::Input_Field() : text_buffer_(new char[1]()) { live_fields().push_back(this); }

// The widgets hold this object as user data and point at its buffer and enabled flag, so they must
// go before those members are freed. Leaving the live list keeps the menu handler from finding a
// dead field.
Input_Field::~Input_Field() {
  auto& fields = live_fields();
  fields.erase(std::remove(fields.begin(), fields.end(), this), fields.end());
  if (hovered_field == this) hovered_field = nullptr;
  remove_widgets();
  if (values_menu_id_ >= 0) ctxmenu_destroy(values_menu_id_);
}

// May be called again on a field in use: the current text is kept, cut to the new length.
// buffer_length counts the terminating zero, so 4 leaves room for three characters. An integer
// validator takes precedence over a text validator. A changed box_width shows up when the widgets
// are next created.
void Input_Field::setup_input_field(const char* label, const char* help_text, Text_Validator text_validator,
                                    const Integer_Validator* integer_validator, int buffer_length, int box_width,
                                    bool has_check_box) {
  label_ = label ? label : "";
  help_text_ = help_text ? help_text : "";
  text_validator_ = integer_validator ? nullptr : text_validator;
  has_integer_validator_ = integer_validator != nullptr;
  if (integer_validator) integer_validator_ = *integer_validator;
  box_width_ = std::max(1, box_width);
  has_check_box_ = has_check_box;

  const int length = std::max(1, buffer_length);
  auto buffer = std::make_unique<char[]>(static_cast<size_t>(length));
  strncpy(buffer.get(), text_buffer_.get(), static_cast<size_t>(length - 1));
  buffer[length - 1] = '\0';
  text_buffer_ = std::move(buffer);
  buffer_length_ = length;
  // A box made earlier must not keep pointing at the buffer just freed.
  if (password_box_data* d = wgt_password_box_data(window_id_, static_cast<uint32_t>(text_box_id_))) {
    d->buffer = text_buffer_.get();
    d->buffer_size = buffer_length_;
    // Set again because the text may just have been cut to the new size.
    wgt_password_box_set_text(window_id_, static_cast<uint32_t>(text_box_id_), text().c_str(),
                              static_cast<int>(text().size()));
  }
}

// Ids return to -1, the mark for "no widget", so a second call does nothing.
void Input_Field::remove_widgets() {
  for (int* id : {&label_id_, &text_box_id_, &check_box_id_}) {
    if (*id >= 0) wgt_destroy(window_id_, static_cast<uint32_t>(*id));
    *id = -1;
  }
}

void Input_Field::create_field_widgets(int window_id, uint32_t* next_widget_id, int gap) {
  // Must run before window_id_ changes, because the old widgets are destroyed through the old
  // window id.
  remove_widgets();
  ui_window* win = win_get(window_id);
  if (!win || !next_widget_id) return;
  window_id_ = window_id;

  label_id_ = static_cast<int>(
      wgt_add_label_full(window_id, (*next_widget_id)++, nullptr, 0, 0, 0, win->scale, label_.c_str()));
  const int box_width = box_width_ * font_widest_digit_width(FONT_CATEGORY_UI, win->scale);
  const int box_height = static_cast<int>(BOX_HEIGHT_LINES * static_cast<float>(win->line_height));
  // All widgets start at 0, 0 and stay there until place_field moves them. The box is given the
  // field's own buffer, so typing changes what text() reads.
  text_box_id_ = static_cast<int>(wgt_add_password_box_full(window_id, (*next_widget_id)++, nullptr, 0, 0, box_width,
                                                            box_height, win->scale, PASSWORD_SHOWN,
                                                            text_buffer_.get(), buffer_length_));
  for (int id : {label_id_, text_box_id_}) {
    wgt_set_user_data(window_id, static_cast<uint32_t>(id), this);
    wgt_set_hover_handler(window_id, static_cast<uint32_t>(id), on_hover);
  }
  wgt_set_key_handler(window_id, static_cast<uint32_t>(text_box_id_), on_box_key);

  // Total width, for example label 30, gap 4 and box 50 give 84. A 16 pixel check box adds 4 * 4 +
  // 16, making 116.
  width_ = static_cast<float>(wgt_width(window_id, static_cast<uint32_t>(label_id_)) + gap + box_width);
  if (has_check_box_) {
    // The check box is handed the address of enabled_, which ties its state to the field's.
    check_box_id_ = static_cast<int>(wgt_add_checkbox_full(window_id, (*next_widget_id)++, nullptr, 0, 0,
                                                           win->box_size, win->box_size, win->scale, 0, &enabled_));
    width_ += static_cast<float>(CHECK_BOX_GAPS * gap + win->box_size);
  }
  colour_box();
}

void Input_Field::place_field(int x, int y) {
  const auto id = [](int widget) { return static_cast<uint32_t>(widget); };
  const int label_width = wgt_width(window_id_, id(label_id_));
  const int label_height = wgt_height(window_id_, id(label_id_));
  const int box_width = wgt_width(window_id_, id(text_box_id_));
  const int box_height = wgt_height(window_id_, id(text_box_id_));
  if (label_width < 0 || box_width < 0) return;
  const int label_y = y + (box_height - label_height) / 2;
  // Without a check box the label sits at the left edge and the box is aligned to the right end of
  // the width.
  if (!has_check_box_) {
    wgt_move(window_id_, id(label_id_), x, label_y);
    wgt_move(window_id_, id(text_box_id_), x + static_cast<int>(width_) - box_width, y);
    return;
  }
  const int check_width = std::max(0, wgt_width(window_id_, id(check_box_id_)));
  // Recovers the gap used at creation. With width 116, box 50, label 30 and check box 16 it is 20
  // / 5 = 4, so the label starts at x + 32 and the box at x + 66, ending at x + 116.
  const int o = (static_cast<int>(width_) - box_width - label_width - check_width) / 5;
  const int label_x = x + check_width + CHECK_BOX_GAPS * o;
  wgt_move(window_id_, id(check_box_id_), x, y + (box_height - check_width) / 2);
  wgt_move(window_id_, id(label_id_), label_x, label_y);
  wgt_move(window_id_, id(text_box_id_), label_x + label_width + o, y);
}

void Input_Field::colour_box() const {
  float colour[3];
  field_state_colour(state_, colour);
  wgt_set_colour(window_id_, static_cast<uint32_t>(text_box_id_), colour[0], colour[1], colour[2]);
}

// A field with neither kind of validator is never valid.
bool Input_Field::text_is_valid() const {
  const std::string current = text();
  if (has_integer_validator_) return integer_validator_.accepts(current);
  return text_validator_ && text_validator_(current);
}

void Input_Field::set_field_text(const std::string& new_text) {
  const std::string cut = new_text.substr(0, static_cast<size_t>(buffer_length_ - 1));
  // When no box takes the text it goes straight into the buffer, so a value can be set before the
  // widgets exist. The cut above leaves room for the terminating zero.
  if (!wgt_password_box_set_text(window_id_, static_cast<uint32_t>(text_box_id_), cut.c_str(),
                                 static_cast<int>(cut.size()))) {
    memcpy(text_buffer_.get(), cut.c_str(), cut.size() + 1);
  }
  // Clears an invalid or waiting state first, as revalidate_field would otherwise leave it alone.
  state_ = FIELD_UNCHECKED;
  revalidate_field();
}

// Invalid and waiting states are kept: they end through a key press, new text from set_field_text
// or disabling the field.
void Input_Field::revalidate_field() {
  if (!enabled())
    state_ = FIELD_UNCHECKED;
  else if (state_ != FIELD_INVALID && state_ != FIELD_WAITING_FOR_ENTER)
    state_ = text_is_valid() ? FIELD_VALID : FIELD_INVALID;
  colour_box();
}

// Searches in a ring from the field after this one. With six fields, index 4 tries 5, then 0; if 5
// is disabled the answer is 0. The last step comes back to this field, so it can be its own
// successor. Fields outside the command list get null.
Input_Field* Input_Field::next_command_field() const {
  if (!command_fields) return nullptr;
  const std::vector<Input_Field*>& fields = *command_fields;
  const auto at = std::find(fields.begin(), fields.end(), this);
  if (at == fields.end()) return nullptr;
  const size_t start = static_cast<size_t>(at - fields.begin());
  for (size_t step = 1; step <= fields.size(); ++step) {
    Input_Field* candidate = fields[(start + step) % fields.size()];
    if (candidate->enabled()) return candidate;
  }
  return nullptr;
}

bool Input_Field::field_keypress(uint32_t key) {
  const bool enter = enter_key(key);
  // Such a field is not judged while being typed into; a half-entered number just shows as waiting
  // until Enter.
  if (validate_on_enter && !enter) {
    state_ = FIELD_WAITING_FOR_ENTER;
    colour_box();
    return false;
  }
  if (value_list.loaded) {
    // Filtered on Enter too, so that the single-match test below uses the present text and not the
    // matches of an earlier key.
    value_list.filter_values(text());
    // A partial entry that leaves one candidate is completed to that value before it is validated.
    if (enter && value_list.match_values.size() == 1) {
      const std::string only = value_list.match_values.front();
      set_field_text(only);
    }
  }
  const bool valid = text_is_valid();
  state_ = valid ? FIELD_VALID : FIELD_INVALID;
  colour_box();
  if (enter) {
    if (!valid) {
      if (alert_sound) alert_sound();
      return false;
    }
    if (Input_Field* next = next_command_field()) next->warp_mouse_to_field();
    return true;
  }
  if (value_list.loaded && !value_list.matches.empty()) show_values_menu();
  return false;
}

// An unchecked field also reads "invalid value". For a valid one with a value list, the entry
// found for the text is put in front of it, as "entry - text".
std::string Input_Field::field_help_text() const {
  std::string help = help_text_ + ": ";
  if (state_ == FIELD_WAITING_FOR_ENTER) return help + "press Enter/Return to validate";
  if (state_ != FIELD_VALID) return help + "invalid value";
  const std::string current = text();
  if (value_list.loaded) help += value_list.find_value(current).first + " - ";
  return help + current;
}

// The menu is created once and refilled afterwards. If it is already open, the new lines are
// enough and it keeps its position.
void Input_Field::show_values_menu() {
  std::string lines;
  const size_t shown = std::min(value_list.matches.size(), MENU_MATCHES);
  for (size_t i = 0; i < shown; ++i) lines += value_list.matches[i] + "\n";
  const bool more = value_list.matches.size() > MENU_MATCHES;
  if (more) lines += MORE_MATCHES_LINE;
  if (values_menu_id_ < 0 || !ctxmenu_is_valid(values_menu_id_))
    values_menu_id_ = ctxmenu_create(lines.c_str(), values_menu_line_handler);
  else
    ctxmenu_set_text(values_menu_id_, lines.c_str(), values_menu_line_handler);
  if (more) ctxmenu_grey_line(values_menu_id_, static_cast<int>(MENU_MATCHES), 1);
  if (ctxmenu_open_id() == values_menu_id_) return;
  if (!ctxmenu_open(values_menu_id_, window_id_, text_box_id_)) return;

  const ui_window* win = win_get(window_id_);
  const ui_widget* box = wgt_find(window_id_, static_cast<uint32_t>(text_box_id_));
  int menu_width = 0, menu_height = 0;
  // The size is asked for after opening, since it is that of the open menu; placement needs it.
  if (!win || !box || !ctxmenu_open_size(&menu_width, &menu_height)) return;
  int x = win->screen_x + win->width + MENU_GAP_RIGHT;
  int y = win->screen_y + box->y + box->height / 2 - menu_height / 2;
  if (!fits_screen(x, y, menu_width, menu_height)) {
    x = win->screen_x + (win->width - menu_width) / 2;
    y = win->screen_y + win->height + MENU_GAP_BELOW;
    // The last choice is not tested against the screen.
    if (!fits_screen(x, y, menu_width, menu_height)) y = win->screen_y - win->title_height - MENU_GAP_ABOVE - menu_height;
  }
  ctxmenu_move_open(x, y);
}

// Aims just inside the lower right corner of the box. Box positions are relative to the window, so
// its screen position is added.
void Input_Field::warp_mouse_to_field() const {
  const ui_window* win = win_get(window_id_);
  const ui_widget* box = wgt_find(window_id_, static_cast<uint32_t>(text_box_id_));
  if (!win || !box || !warp_mouse) return;
  warp_mouse(win->screen_x + box->x + box->width - win->char_width / 4 - 1,
             win->screen_y + box->y + box->height - win->line_height / 4 - 1);
}

// ---- Invasion_Fields ----

namespace {
const Integer_Validator DELAY_RULE{1, 999, nullptr};
const Integer_Validator REPEATS_RULE{1, 99, nullptr};
const Integer_Validator COORDINATE_RULE{0, MAX_COORDINATE, nullptr};
// The 0 is unused, because the upper limit is read from largest_map_number.
const Integer_Validator MAP_RULE{1, 0, &largest_map_number};
const Integer_Validator COUNT_RULE{1, MAX_COUNT, nullptr};
const Integer_Validator CAP_RULE{1, MAX_CAP, nullptr};
}  // namespace

// Delay and repeats are left out of the command list, so Enter in them validates without moving
// the mouse. The lists and command_fields point into this object, so it must stay at one address.
Invasion_Fields::Invasion_Fields() {
  delay.setup_input_field("D:", "Enter delay in seconds", nullptr, &DELAY_RULE, 4, 5, false);
  delay.validate_on_enter = true;
  repeats.setup_input_field("R:", "Enter number of times to repeat list", nullptr, &REPEATS_RULE, 3, 4, false);
  repeats.validate_on_enter = true;
  x.setup_input_field("X:", "Enter X coord", nullptr, &COORDINATE_RULE, 4, 5, false);
  y.setup_input_field("Y:", "Enter Y coord", nullptr, &COORDINATE_RULE, 4, 5, false);
  map.setup_input_field("Map:", "Enter map id", nullptr, &MAP_RULE, 20, 5, false);
  setup_name_field();
  count.setup_input_field("Count:", "Enter number of monsters", nullptr, &COUNT_RULE, 4, 5, false);
  cap.setup_input_field("Cap:", "Enter player cap", nullptr, &CAP_RULE, 4, 5, true);
  // Off at the start, so next_command_field passes over it until it is enabled.
  cap.set_enabled(false);
  map.value_list = Value_List(MAX_MAP_VALUE_LENGTH, true);
  all = {&delay, &repeats, &x, &y, &map, &name, &count, &cap};
  command = {&x, &y, &map, &name, &count, &cap};
  for (Input_Field* field : all) field->command_fields = &command;
}

void Invasion_Fields::setup_name_field() {
  name.setup_input_field("Name:", "Enter monsters name", valid_monster_name, nullptr,
                         static_cast<int>(longest_name_length) + 1, 10, false);
}

// The folder and file names are joined as they are, with no separator added. The name field is set
// up last because its buffer length comes from longest_name_length, which has to be read after
// raise_limits has seen both lists.
void Invasion_Fields::reload_value_lists(const std::string& folder) {
  map.value_list.load_value_list(folder + MAPS_LIST_FILE);
  name.value_list.load_value_list(folder + MONSTERS_LIST_FILE);
  raise_limits(map.value_list, name.value_list);
  setup_name_field();
}

}  // namespace invasion_window
