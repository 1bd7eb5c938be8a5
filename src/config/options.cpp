// The options table and its setters. The table is a heap array of records that never move;
// an option's index is its registration order, and a long name registered twice is always
// found at its first entry. Every change of a value goes through the option's handler, so a
// refused value never reaches the variable. Main thread only.
#include "config/options.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/options_window.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "ui/windows.h"

// Keeps a run-time registry that ties option names to variables owned by other modules.
// register_option builds a record, writes the numeric default into the variable and keeps the
// handler. Setters then find the record by name, let the handler write the variable, clear `saved`
// so the option counts as due for saving, and ask the options window to show the result. Scale
// helpers and set_language_option write the variable directly instead. Registration must come
// before any lookup, and mark_options_loaded belongs after the configuration has been applied,
// because it settles the `saved` marks.
option_record** option_table = nullptr;
int option_count = 0;
float options_win_scale = 1.0f;
float effective_ui_scale = 1.0f;

// Per run: set once the server accepted the log-in, and once start-up applied every file.
static int logged_in = 0;
static int startup_finished = 0;

static const char ROTATE_CHAT_LOG_MARKER[] = "rotate_chat_log_enabled";

// Guards the casts made later: `var` is a bare pointer, and both the record's kind and the
// handler's shape decide what it is cast to. Multi kinds accept two shapes because their index may
// live in an int or a uint64_t. Kinds not listed here pass unchecked.
static bool handler_fits_kind(int kind, option_handler::shape_kind shape) {
  switch (kind) {
    case OPT_BOOL:
    case OPT_BOOL_HIDDEN:
      return shape == option_handler::FLAG;
    case OPT_STRING:
    case OPT_STRING_SECRET:
    case OPT_STRING_HIDDEN:
      return shape == option_handler::TEXT;
    case OPT_FLOAT:
    case OPT_FLOAT_RANGE_FN:
      return shape == option_handler::FLOAT;
    case OPT_INT:
    case OPT_INT_RANGE_FN:
    case OPT_INT_HIDDEN:
      return shape == option_handler::INT;
    case OPT_MULTI:
    case OPT_MULTI_ROW:
      return shape == option_handler::INT || shape == option_handler::WIDE_CHOICE;
    default:
      return true;
  }
}

// Grows the choice array by one entry; false when memory ran out.
static bool push_choice(option_record* option, const char* label, const char* value) {
  // Capacity can exceed the count after clear_option_choices: an array that once held five choices
  // takes five new ones before realloc is needed again.
  if (option->choice_count == option->choice_capacity) {
    uint64_t capacity = option->choice_capacity + 1;
    void* grown = realloc(option->choices, capacity * sizeof(option_choice));
    // A failed realloc leaves the old array valid, and the record still points to it with its old
    // count, so the choices already there survive.
    if (!grown) return false;
    option->choices = static_cast<option_choice*>(grown);
    option->choice_capacity = capacity;
  }
  // Only the two pointers are stored, so label and value must stay alive as long as the choice is
  // in use.
  option->choices[option->choice_count++] = {label, value};
  return true;
}

// Relies on `type`, `var` and the handler's shape being set already. Defaults travel as float, so
// whole numbers are exact only up to 16777216 and a fraction is cut off for the integer kinds.
static void store_default(option_record* option) {
  switch (option->type) {
    case OPT_BOOL:
    case OPT_BOOL_HIDDEN:
    case OPT_INT:
    case OPT_INT_HIDDEN:
    case OPT_INT_RANGE_FN:
      *static_cast<int*>(option->var) = static_cast<int>(option->default_value);
      break;
    case OPT_MULTI:
    case OPT_MULTI_ROW:
      // The shape tells the variable's width. Writing a uint64_t through an int pointer would set
      // only four of its eight bytes and leave the rest stale.
      if (option->change_handler.shape == option_handler::WIDE_CHOICE)
        *static_cast<uint64_t*>(option->var) = static_cast<uint64_t>(option->default_value);
      else
        *static_cast<int*>(option->var) = static_cast<int>(option->default_value);
      break;
    case OPT_FLOAT:
    case OPT_FLOAT_RANGE_FN:
      *static_cast<float*>(option->var) = option->default_value;
      break;
    default:
      break;  // text buffers keep their initial text; unknown kinds are left alone
  }
}

// The arguments after `tab` depend on `kind` and are read without any type check: two limits and a
// step for OPT_FLOAT, two limits for the plain int kinds, a null-terminated list of labels for the
// multi kinds, limit functions for the RANGE_FN kinds. The name pointers are kept, not copied, so
// they must outlive the table.
void register_option(unsigned kind, const char* name, const char* short_name, void* var, option_handler handler,
                     const char* label, float default_value, const char* description, int tab, ...) {
  ORVANE_ASSERT(var != nullptr);
  ORVANE_ASSERT(handler_fits_kind(static_cast<int>(kind), handler.shape));
  option_record** grown =
      static_cast<option_record**>(realloc(option_table, (option_count + 1) * sizeof(option_record*)));
  ORVANE_ASSERT(grown != nullptr);
  option_table = grown;
  // calloc matters here: the choice array starts as null with count and capacity 0, which
  // push_choice can grow from, and `saved` starts at 0.
  option_record* option = static_cast<option_record*>(calloc(1, sizeof(option_record)));
  ORVANE_ASSERT(option != nullptr);
  option_table[option_count++] = option;

  option->type = static_cast<int>(kind);
  option->var = var;
  option->change_handler = handler;
  option->default_value = default_value;
  // Until something else sets it, the initial value equals the default, so both forms of
  // reset_scale_option give the same result.
  option->initial_value = default_value;

  va_list extras;
  va_start(extras, tab);
  switch (kind) {
    case OPT_STRING:
    case OPT_STRING_SECRET:
    case OPT_STRING_HIDDEN:
      // For text kinds the default value carries the buffer's capacity, not a value; that is why
      // store_default leaves these variables alone.
      option->max_len = static_cast<int>(default_value);
      break;
    case OPT_FLOAT:
      // Floats are promoted to double when passed through an ellipsis, so they must be read as
      // double and then narrowed. A caller has to write 1.0 and not 1 for these arguments.
      option->min = static_cast<float>(va_arg(extras, double));
      option->max = static_cast<float>(va_arg(extras, double));
      option->step = static_cast<float>(va_arg(extras, double));
      break;
    case OPT_INT:
    case OPT_INT_HIDDEN:
      option->int_min = va_arg(extras, int);
      option->int_max = va_arg(extras, int);
      break;
    case OPT_MULTI:
    case OPT_MULTI_ROW:
      while (const char* choice = va_arg(extras, const char*)) ORVANE_ASSERT(push_choice(option, choice, nullptr));
      break;
    case OPT_FLOAT_RANGE_FN:
      option->float_min_fn = va_arg(extras, float_limit_fn);
      option->float_max_fn = va_arg(extras, float_limit_fn);
      option->step = static_cast<float>(va_arg(extras, double));
      break;
    case OPT_INT_RANGE_FN:
      option->int_min_fn = va_arg(extras, int_limit_fn);
      option->int_max_fn = va_arg(extras, int_limit_fn);
      break;
    default:
      break;
  }
  va_end(extras);
  store_default(option);

  option->name = name;
  option->name_len = static_cast<int>(strlen(name));
  option->short_name = short_name;
  option->short_name_len = static_cast<int>(strlen(short_name));
  add_option_strings(name, &option->strings, label, description);
  option->tab = tab;
}

int find_option_index(const char* text, int lookup_kind) {
  if (!text) return -1;
  // The text may run on after the name; only the part before the first character of
  // OPTION_NAME_ENDS is compared. Lengths must match as well, so "ui" (2) does not find "ui_scale"
  // (8). Every lookup kind other than SHORT_NAME_VAR searches the long names.
  size_t length = strcspn(text, OPTION_NAME_ENDS);
  for (int i = 0; i < option_count; ++i) {
    const option_record* option = option_table[i];
    const char* name = lookup_kind == SHORT_NAME_VAR ? option->short_name : option->name;
    int name_len = lookup_kind == SHORT_NAME_VAR ? option->short_name_len : option->name_len;
    if (static_cast<size_t>(name_len) == length && memcmp(name, text, length) == 0) return i;
  }
  return -1;
}

option_record* find_option(const char* name, int lookup_kind) {
  int index = find_option_index(name, lookup_kind);
  return index < 0 ? nullptr : option_table[index];
}

const char* option_description(const char* name, int lookup_kind) {
  option_record* option = find_option(name, lookup_kind);
  if (!option) {
    LOG_ERROR("Can't find var '%s', type %d", name, lookup_kind);
    return nullptr;
  }
  return option->strings.desc;
}

int mark_option_for_save(const char* name, int lookup_kind) {
  option_record* option = find_option(name, lookup_kind);
  if (!option) {
    LOG_ERROR("Can't find var '%s', type %d", name, lookup_kind);
    return 0;
  }
  option->saved = 0;
  return 1;
}

// Identifies an option by the address of its variable, for callers that hold only the pointer. If
// two records share a variable, the first one registered is found.
static option_record* find_option_by_var(const void* var) {
  if (!var) return nullptr;
  for (int i = 0; i < option_count; ++i)
    if (option_table[i]->var == var) return option_table[i];
  return nullptr;
}

void mark_option_for_save_by_var(const void* var) {
  if (option_record* option = find_option_by_var(var)) option->saved = 0;
}

// Frees the records and their choice arrays; the variables and the name strings are left
// untouched. Pointers from find_option are dangling afterwards. Null and zero at the end allow
// registration to start again, as realloc on null allocates afresh.
void free_vars() {
  for (int i = 0; i < option_count; ++i) {
    free(option_table[i]->choices);
    free(option_table[i]);
  }
  free(option_table);
  option_table = nullptr;
  option_count = 0;
}

void call_flag_handler(option_record* option) {
  if (option->change_handler.shape == option_handler::FLAG)
    option->change_handler.flag(static_cast<int*>(option->var));
}

void call_text_handler(option_record* option, const char* text) {
  if (option->change_handler.shape == option_handler::TEXT)
    option->change_handler.text(static_cast<char*>(option->var), text, option->max_len);
}

// The handler gets the address of this function's own copy, so a change it makes to the value does
// not reach the caller.
void call_float_handler(option_record* option, float value) {
  if (option->change_handler.shape == option_handler::FLOAT)
    option->change_handler.real(static_cast<float*>(option->var), &value);
}

// Covers int and multi options alike, so callers need not know how wide the variable is. Any other
// shape is ignored without a message.
void call_int_handler(option_record* option, int value) {
  if (option->change_handler.shape == option_handler::INT)
    option->change_handler.integer(static_cast<int*>(option->var), value);
  else if (option->change_handler.shape == option_handler::WIDE_CHOICE)
    option->change_handler.wide_choice(static_cast<uint64_t*>(option->var), value);
}

// Floats are cut towards zero, so 1.9 reads as 1, and text options read as 0.
int option_int_value(const option_record* option) {
  switch (option->change_handler.shape) {
    case option_handler::FLAG:
    case option_handler::INT:
      return *static_cast<const int*>(option->var);
    case option_handler::WIDE_CHOICE:
      return static_cast<int>(*static_cast<const uint64_t*>(option->var));
    case option_handler::FLOAT:
      return static_cast<int>(*static_cast<const float*>(option->var));
    default:
      return 0;
  }
}

float option_float_value(const option_record* option) {
  if (option->change_handler.shape == option_handler::FLOAT) return *static_cast<const float*>(option->var);
  return static_cast<float>(option_int_value(option));
}

// Choices given at registration have a null value and are skipped; only those appended with a
// value can be found.
int find_choice_by_value(const option_record* option, const char* value) {
  if (!value) return -1;
  for (uint64_t i = 0; i < option->choice_count; ++i)
    if (option->choices[i].value && strcmp(option->choices[i].value, value) == 0) return static_cast<int>(i);
  return -1;
}

static bool is_flag_kind(int kind) { return kind == OPT_BOOL || kind == OPT_BOOL_HIDDEN; }
static bool is_multi_kind(int kind) { return kind == OPT_MULTI || kind == OPT_MULTI_ROW; }

// Accepts only OPT_BOOL, not the hidden kind. The flip itself is the handler's work, so 1 means
// the option was found, not that its value changed.
int toggle_OPT_BOOL_by_name(const char* name) {
  option_record* option = find_option(name, INI_FILE_VAR);
  if (!option || option->type != OPT_BOOL) {
    fprintf(stderr, "%s(): Invalid OPT_BOOL '%s'\n", "toggle_OPT_BOOL_by_name", name);
    return 0;
  }
  call_flag_handler(option);
  option->saved = 0;
  options_window_show_value(option);
  return 1;
}

void set_bool_option_by_name(const char* name, int value) {
  option_record* option = find_option(name, INI_FILE_VAR);
  if (!option || !is_flag_kind(option->type)) {
    LOG_ERROR("Can't find var '%s', type 'OPT_BOOL'", name);
    return;
  }
  int* flag = static_cast<int*>(option->var);
  // An unchanged value ends here: no handler runs and the option is not marked for saving.
  if (*flag == value) return;
  // The handler flips, so it starts from the opposite of the wish; a refusing handler leaves
  // the opposite, which is the honest state of a setting the system cannot support.
  *flag = !value;
  call_flag_handler(option);
  option->saved = 0;
  options_window_show_value(option);
}

int set_int_option_by_name(const char* name, int value) {
  option_record* option = find_option(name, INI_FILE_VAR);
  if (!option || (option->type != OPT_INT && option->type != OPT_INT_RANGE_FN)) {
    LOG_ERROR("Can't find var '%s', type 'OPT_INT'", name);
    return 0;
  }
  // The registered limits are not checked here; whether to accept a number outside them is up to
  // the handler.
  call_int_handler(option, value);
  option->saved = 0;
  // The spin box shows the variable, which only the handler writes: a refused value never
  // appears in it.
  return options_window_show_value(option);
}

void set_float_option_by_name(const char* name, float value) {
  option_record* option = find_option(name, INI_FILE_VAR);
  if (!option || option->type != OPT_FLOAT) {
    LOG_ERROR("Can't find var '%s', type 'OPT_FLOAT'", name);
    return;
  }
  call_float_handler(option, value);
  option->saved = 0;
  options_window_show_value(option);
}

void set_multi_option_by_name(const char* name, uint64_t index) {
  option_record* option = find_option(name, INI_FILE_VAR);
  if (!option || !is_multi_kind(option->type)) {
    LOG_ERROR("Can't find var '%s', type 'OPT_MULTI'", name);
    return;
  }
  // Indexes count from zero: with three choices 2 passes and 3 is rejected, and an empty list
  // rejects everything.
  if (index >= option->choice_count) {
    LOG_ERROR("Invalid value '%zu' for var '%s', type 'OPT_MULTI*' max '%zu'", static_cast<size_t>(index), name,
              static_cast<size_t>(option->choice_count));
    return;
  }
  call_int_handler(option, static_cast<int>(index));
  option->saved = 0;
  options_window_show_value(option);
}

void select_option_choice(const char* name, int index, int update_window) {
  option_record* option = find_option(name, INI_FILE_VAR);
  if (!option) {
    LOG_ERROR("Can't find var '%s', type 'INI_FILE_VAR'", name);
    return;
  }
  // Unlike set_multi_option_by_name, an index out of range is dropped silently, and the kind is
  // not checked. An option without choices has count 0, so no index gets past this test.
  if (index < 0 || static_cast<uint64_t>(index) >= option->choice_count) return;
  call_int_handler(option, index);
  option->saved = 0;
  if (update_window) options_window_show_value(option);
}

void append_option_choice(const char* name, const char* label, const char* value, int update_window) {
  option_record* option = find_option(name, INI_FILE_VAR);
  if (!option) {
    LOG_ERROR("Can't find var '%s', type 'INI_FILE_VAR'", name);
    return;
  }
  if (!push_choice(option, label, value)) {
    LOG_ERROR("Failed to reallocate elements for variable '%s'", option->name);
    return;
  }
  // The count has already grown, so count - 1 is the index of the new entry.
  if (update_window) options_window_add_choice(option, option->choice_count - 1);
}

void clear_option_choices(const char* name) {
  option_record* option = find_option(name, INI_FILE_VAR);
  if (!option) {
    LOG_ERROR("Can't find var '%s', type 'INI_FILE_VAR'", name);
    return;
  }
  // The variable is not written here and keeps its old index, which may lie beyond the new list
  // until a choice is selected.
  option->choice_count = 0;  // the array stays for the next appends
  options_window_clear_choices(option);
}

void set_language_option(const char* code) {
  option_record* option = find_option("language", INI_FILE_VAR);
  if (!option) {
    LOG_ERROR("Can't find var '%s', type 'OPT_STRING'", "language");
    return;
  }
  char* variable = static_cast<char*>(option->var);
  if (current_log_level() > LOG_LEVEL_INFO) LOG_DEBUG("Language changed, was [%s] now [%s]\n", variable, code);
  // The comparison also keeps the buffer from being copied onto itself when `code` is the
  // variable's own text.
  if (strcmp(variable, code) != 0) strcpy_capped(variable, code, static_cast<size_t>(option->max_len));
  option->saved = 0;
}

// Runs the handler again with the value the option already has, so that its side effects are
// repeated. Float kinds fall to the default case and nothing happens; `saved` is not touched here.
void reapply_option(const char* name) {
  option_record* option = find_option(name, IN_GAME_VAR);
  if (!option) {
    LOG_ERROR("Can't find var '%s', type 'IN_GAME_VAR'", name);
    return;
  }
  switch (option->type) {
    case OPT_BOOL:
    case OPT_BOOL_HIDDEN: {
      int* flag = static_cast<int*>(option->var);
      *flag = !*flag;
      // The flag was inverted just before because the handler flips it: 1 becomes 0 and the
      // handler brings it back to 1.
      call_flag_handler(option);
      break;
    }
    case OPT_STRING:
    case OPT_STRING_SECRET:
    case OPT_STRING_HIDDEN: {
      // Handlers copy with the bounded copy, which must not see overlapping buffers.
      char current[1024];
      strcpy_capped(current, static_cast<const char*>(option->var), sizeof(current));
      call_text_handler(option, current);
      break;
    }
    case OPT_INT:
    case OPT_MULTI:
    case OPT_MULTI_ROW:
    case OPT_INT_RANGE_FN:
    case OPT_INT_HIDDEN:
      call_int_handler(option, option_int_value(option));
      break;
    default:
      break;
  }
}

void step_scale_option(int up, float* scale) {
  if (!scale) return;
  float value = *scale + (up ? 0.01f : -0.01f);
  // A step that would leave the range is dropped, not clamped: 2.995 plus 0.01 gives 3.005, so the
  // scale stays at 2.995. The option is marked for saving in either case.
  if (value >= 0.25f && value <= 3.0f) {
    *scale = value;
    win_scale_factor_changed(scale);
  }
  mark_option_for_save_by_var(scale);
}

// Only ever lowers the scale: with a default of 1.0, 1.4 becomes 1.0 while 0.8 stays. A null
// pointer or a variable without an option is left alone.
void limit_scale_to_option_default(float* scale) {
  option_record* option = find_option_by_var(scale);
  if (!option || *scale <= option->default_value) return;
  *scale = option->default_value;
  win_scale_factor_changed(scale);
  option->saved = 0;
}

void reset_scale_option(int to_default, float* scale) {
  if (!scale) return;
  option_record* option = find_option_by_var(scale);
  if (option) {
    *scale = to_default ? option->default_value : option->initial_value;
    option->saved = 0;
  } else {
    *scale = 1.0f;
  }
  win_scale_factor_changed(scale);
}

float get_ui_scale() { return effective_ui_scale; }

void options_mark_logged_in() { logged_in = 1; }
int options_logged_in() { return logged_in; }
int options_startup_finished() { return startup_finished; }

void mark_options_loaded() {
  for (int i = 0; i < option_count; ++i) {
    option_record* option = option_table[i];
    // Applying values through the setters clears `saved`, so this drops those marks and leaves
    // only later changes due for saving. The hidden flag and int kinds keep theirs. A second call
    // in the same run would also drop marks still waiting to be saved.
    if (!option->saved && option->type != OPT_BOOL_HIDDEN && option->type != OPT_INT_HIDDEN) option->saved = 1;
  }
  startup_finished = 1;

  char path[PATH_BUFFER_SIZE];
  struct stat st;
  int n = snprintf(path, sizeof(path), "%s%s", server_config_dir(), ROTATE_CHAT_LOG_MARKER);
  option_record* rotate = find_option("rotate_chat_log", INI_FILE_VAR);
  // snprintf returns the length it needed, so n at or above the buffer size means a truncated
  // path, which must not be tested. The marker's mere existence turns the option on; its contents
  // are not read.
  if (rotate && n > 0 && n < PATH_BUFFER_SIZE && stat(path, &st) == 0 && *static_cast<int*>(rotate->var) == 0) {
    *static_cast<int*>(rotate->var) = 1;
    // Has to come after the loop above, which would otherwise set the mark back to 1.
    rotate->saved = 0;
  }
}

int count_options_of_kind(int kind) {
  int count = 0;
  // The comparison yields 0 or 1, so adding it counts the matches.
  for (int i = 0; i < option_count; ++i) count += option_table[i]->type == kind;
  return count;
}

int count_options_on_tab(int tab) {
  int count = 0;
  for (int i = 0; i < option_count; ++i) count += option_table[i]->tab == tab;
  return count;
}

// Empties the table and clears both run flags, but the option variables and the two scale globals
// keep their values.
void reset_options_for_tests() {
  free_vars();
  logged_in = 0;
  startup_finished = 0;
}

