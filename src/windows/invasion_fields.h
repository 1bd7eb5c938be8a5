// The invasion window's labelled input fields: each checks its text while the player types,
// shows its state in the text colour, explains itself for the window's help line and, for the
// map and name fields, offers matching values of "maps.list" and "monsters.list" in a menu.
// Enter in a valid command field moves the pointer (and with it the keys) to the next one.
// The window places the fields and reads their texts. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "windows/invasion_lists.h"

struct ui_window;

namespace invasion_window {

// Field states and the text colours that show them.
enum Field_State : int { FIELD_UNCHECKED = 0, FIELD_VALID = 1, FIELD_INVALID = 2, FIELD_WAITING_FOR_ENTER = 3 };

// An integer rule: from low to high, or to *dynamic_high when that is set.
struct Integer_Validator {
  uint32_t low;
  uint32_t high;
  const uint32_t* dynamic_high;
  bool accepts(const std::string& text) const;
};
using Text_Validator = bool (*)(const std::string& text);

class Input_Field {
 public:
  Input_Field();
  ~Input_Field();
  Input_Field(const Input_Field&) = delete;
  Input_Field& operator=(const Input_Field&) = delete;

  // (Re)defines the field; exactly one validator is given. The text stays, cut to the new
  // buffer; a text box made earlier follows the new buffer.
  void setup_input_field(const char* label, const char* help_text, Text_Validator text_validator,
                         const Integer_Validator* integer_validator, int buffer_length, int box_width,
                         bool has_check_box);
  // Removes the field's old widgets and makes its label, text box and check box in the window,
  // taking widget ids from next_widget_id; gap is the space between label and box.
  void create_field_widgets(int window_id, uint32_t* next_widget_id, int gap);
  // Moves the widgets so the field starts at x, y in its window.
  void place_field(int x, int y);
  // Replaces the text, sets state 0 and checks it again.
  void set_field_text(const std::string& text);
  // An unticked field is unchecked; an invalid or waiting one keeps its state; any other
  // becomes valid or invalid by its rule.
  void revalidate_field();
  // The text box's key handling after the box took the key: true for a valid Enter.
  bool field_keypress(uint32_t key);
  std::string field_help_text() const;
  void show_values_menu();
  void warp_mouse_to_field() const;

  std::string text() const { return text_buffer_.get(); }
  bool text_is_valid() const;
  int state() const { return state_; }
  bool enabled() const { return !has_check_box_ || enabled_ != 0; }
  void set_enabled(bool on) { enabled_ = on ? 1 : 0; }
  float width() const { return width_; }
  int window_id() const { return window_id_; }
  int text_box_id() const { return text_box_id_; }
  int label_id() const { return label_id_; }
  int check_box_id() const { return check_box_id_; }
  int buffer_length() const { return buffer_length_; }
  int64_t values_menu_id() const { return values_menu_id_; }
  const std::string& label() const { return label_; }

  // The map and name fields' suggestions; unloaded for the others.
  Value_List value_list;
  // Set for a field checked only when Enter is pressed.
  bool validate_on_enter = false;
  // The six command fields in their order, the field's own set; Enter moves along them.
  const std::vector<Input_Field*>* command_fields = nullptr;

 private:
  void colour_box() const;
  Input_Field* next_command_field() const;
  void remove_widgets();

  std::string label_, help_text_;
  Text_Validator text_validator_ = nullptr;
  Integer_Validator integer_validator_{0, 0, nullptr};
  bool has_integer_validator_ = false;
  int64_t values_menu_id_ = -1;
  int label_id_ = -1, text_box_id_ = -1, check_box_id_ = -1, window_id_ = -1;
  bool has_check_box_ = false;
  int enabled_ = 1;
  int buffer_length_ = 1;
  int box_width_ = 1;
  std::unique_ptr<char[]> text_buffer_;
  float width_ = 0.0f;
  int state_ = FIELD_UNCHECKED;
};

// The invasion window's eight fields by the table of their labels, helps, buffers, widths and
// rules, with both value lists read from the user's "invasion_lists/".
struct Invasion_Fields {
  Invasion_Fields();
  // Reads "maps.list" and "monsters.list" again, raises the shared limits and sets the name
  // field up for the longest name.
  void reload_value_lists(const std::string& folder);
  void setup_name_field();

  Input_Field delay, repeats, x, y, map, name, count, cap;
  std::vector<Input_Field*> all;      // the eight, in table order
  std::vector<Input_Field*> command;  // x, y, map, name, count, cap
};

// The field whose label or box the pointer was over last, for the window's help line; the
// window clears it when it has drawn the line. Null when none.
extern const Input_Field* hovered_field;

// The values menu's line handler: the field of the menu's text box takes the value of the
// chosen match, or an empty text for a line past them.
int values_menu_line_handler(ui_window* win, int widget_id, int mx, int my, int line);

// What the fields call out of the window system; tests replace them.
extern void (*warp_mouse)(int x, int y);
extern void (*alert_sound)();

// The state colours: 0 and 1 tan, 2 red, 3 yellow.
void field_state_colour(int state, float colour[3]);

}  // namespace invasion_window
