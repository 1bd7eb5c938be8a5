// The options table: every user-settable option with its kind, long and short names,
// variable, change handler, label, description, tab and limits. Built in code at start-up,
// before any file is read; "ov.ini" and the command line then override the defaults.
// Every option's value lives in a plain global of the module it configures and changes only
// through the option's change handler: the handler decides, the variable follows it.
// Main thread only; nothing is locked.
#pragma once

#include "config/translations.h"

#include <cstdint>

// Option kinds; the numbers are stored and compared.
enum option_kind : unsigned {
  OPT_BOOL = 1,
  OPT_STRING = 2,
  OPT_FLOAT = 3,
  OPT_INT = 4,
  OPT_MULTI = 5,
  OPT_MULTI_ROW = 6,
  OPT_STRING_SECRET = 7,
  OPT_FLOAT_RANGE_FN = 8,
  OPT_INT_RANGE_FN = 9,
  OPT_BOOL_HIDDEN = 10,
  OPT_STRING_HIDDEN = 11,
  OPT_INT_HIDDEN = 12,
};

// Lookup kinds of find_option_index and apply_option_line.
enum option_lookup_kind : int {
  SHORT_NAME_VAR = 0,
  COMMAND_LINE_VAR = 1,
  INI_FILE_VAR = 2,
  IN_GAME_VAR = 3,
};

constexpr int OPTION_TAB_COUNT = 10;

// Change handlers, by kind. Flag handlers flip the flag (or refuse, or force it); text
// handlers copy at most max_len - 1 characters; number and choice handlers store the new
// value or refuse it. Choice options bound to a font index keep it in 64 bits.
using flag_option_handler = void (*)(int* flag);
using text_option_handler = void (*)(char* buffer, const char* text, int max_len);
using float_option_handler = void (*)(float* var, float* value);
using int_option_handler = void (*)(int* var, int value);
using wide_choice_option_handler = void (*)(uint64_t* var, int index);

// One change handler of any of the shapes above; registration checks that the shape fits
// the option's kind, so a caller can never hand a handler the wrong variable.
struct option_handler {
  enum shape_kind : int { NONE, FLAG, TEXT, FLOAT, INT, WIDE_CHOICE } shape = NONE;
  union {
    flag_option_handler flag;
    text_option_handler text;
    float_option_handler real;
    int_option_handler integer;
    wide_choice_option_handler wide_choice;
  };
  option_handler() : flag(nullptr) {}
  option_handler(flag_option_handler f) : shape(FLAG), flag(f) {}
  option_handler(text_option_handler f) : shape(TEXT), text(f) {}
  option_handler(float_option_handler f) : shape(FLOAT), real(f) {}
  option_handler(int_option_handler f) : shape(INT), integer(f) {}
  option_handler(wide_choice_option_handler f) : shape(WIDE_CHOICE), wide_choice(f) {}
};

using float_limit_fn = float (*)();
using int_limit_fn = int (*)();

// A choice of a multi-select option. `value` names the choice in "ov.ini" (font files);
// null for choices known only by index. The table does not own the texts.
struct option_choice {
  const char* label;
  const char* value;
};

struct option_record {
  int type;
  const char* name;  // not copied
  int name_len;
  const char* short_name;  // not copied
  int short_name_len;
  option_handler change_handler;
  void (*on_window_show)();  // null, or colours the option's field when the window shows
  void* var;
  float default_value;  // for text kinds: the buffer size
  float initial_value;  // the value last read from text; starts as the default
  int max_len;          // buffer size of the text kinds
  int set_from_text;
  int per_character;
  int saved;  // 1: "ov.ini" already holds the current value
  name_desc_string strings;  // the label and description, translatable under the long name
  int tab;
  int label_widget;
  int value_widget;
  // Per-kind data.
  float min, max, step;            // OPT_FLOAT, and step of OPT_FLOAT_RANGE_FN
  int int_min, int_max;            // OPT_INT, OPT_INT_HIDDEN
  option_choice* choices;          // OPT_MULTI, OPT_MULTI_ROW
  uint64_t choice_count;
  uint64_t choice_capacity;
  float_limit_fn float_min_fn, float_max_fn;  // OPT_FLOAT_RANGE_FN
  int_limit_fn int_min_fn, int_max_fn;        // OPT_INT_RANGE_FN
};

// The table: records in registration order; they never move once allocated.
extern option_record** option_table;
extern int option_count;

// The options window's own scale; the window itself reads it.
extern float options_win_scale;

// Appends one option. The extras by kind: OPT_FLOAT three doubles (min, max, step);
// OPT_INT and OPT_INT_HIDDEN two ints (min, max); OPT_MULTI and OPT_MULTI_ROW choice labels
// ended by a null pointer; OPT_FLOAT_RANGE_FN two float_limit_fn and a double step;
// OPT_INT_RANGE_FN two int_limit_fn. The default is written into the variable except for the
// text kinds, whose buffers keep their initial text (the default is then the buffer size).
void register_option(unsigned kind, const char* name, const char* short_name, void* var, option_handler handler,
                     const char* label, float default_value, const char* description, int tab, ...);

// The characters that end an option's name in a line: a blank (space or tab), "=" or a line end.
#define OPTION_NAME_ENDS " \t=\r\n"
// The first option whose short name (SHORT_NAME_VAR) or long name (other kinds) equals the
// text up to the first of OPTION_NAME_ENDS; -1 when none.
int find_option_index(const char* text, int lookup_kind);
option_record* find_option(const char* name, int lookup_kind);
const char* option_description(const char* name, int lookup_kind);
int mark_option_for_save(const char* name, int lookup_kind);
void mark_option_for_save_by_var(const void* var);
void free_vars();

// Typed setters by long name; each value goes through the option's change handler.
int toggle_OPT_BOOL_by_name(const char* name);
void set_bool_option_by_name(const char* name, int value);
int set_int_option_by_name(const char* name, int value);
void set_float_option_by_name(const char* name, float value);
void set_multi_option_by_name(const char* name, uint64_t index);
void select_option_choice(const char* name, int index, int update_window);
void append_option_choice(const char* name, const char* label, const char* value, int update_window);
void clear_option_choices(const char* name);
void set_language_option(const char* code);

// Calls the handler with the option's current value (flags: negated first, so the handler
// flips them back and performs its side effects for the current state).
void reapply_option(const char* name);
// Calls an option's handler with a new value of its kind; the only way the table itself
// changes a variable.
void call_flag_handler(option_record* option);
void call_text_handler(option_record* option, const char* text);
void call_float_handler(option_record* option, float value);
void call_int_handler(option_record* option, int value);
// The index of the choice whose value equals the text, or -1.
int find_choice_by_value(const option_record* option, const char* value);
// The option's current value as an int (flags, numbers, choices) or float.
int option_int_value(const option_record* option);
float option_float_value(const option_record* option);

void step_scale_option(int up, float* scale);
void limit_scale_to_option_default(float* scale);
void reset_scale_option(int to_default, float* scale);
float get_ui_scale();
// Kept by the ui_scale handler: the ui_scale option times the display's pixel scale.
extern float effective_ui_scale;

void options_mark_logged_in();
int options_logged_in();
// Marks every option read so far as saved (the hidden flag and number kinds stay to be
// written), ends start-up for the handlers and honours the chat-log rotation marker.
void mark_options_loaded();
int options_startup_finished();

// Builds the whole table (see options_registry.cpp) and fills the video mode choices.
void register_all_options();

// Counts for diagnostics and tests.
int count_options_of_kind(int kind);
int count_options_on_tab(int tab);

// Test support: frees the table and resets the module's flags to their start-up state.
void reset_options_for_tests();

