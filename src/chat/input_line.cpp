#include "chat/input_line.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "chat/chat_window.h"
#include "chat/command_table.h"
#include "chat/console.h"
#include "chat/filters.h"
#include "chat/ignores.h"
#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/key_bindings.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "ui/managed_windows.h"
#include "ui/text_box.h"
#include "ui/widgets.h"
#include "ui/windows.h"

namespace {

// The widget flag sets of the field by the window that holds it. Every set is locked, so
// keys that reach the field under the pointer do not edit it; the root windows feed it their
// keys through input_field_keypress instead.
constexpr uint32_t FIELD_FLAGS_CHAT_OR_CONSOLE = 7;  // border, editable, locked
constexpr uint32_t FIELD_FLAGS_MAP = 326;            // editable, locked, disabled, click-through
constexpr uint32_t FIELD_FLAGS_GAME_EMPTY = 390;     // editable, locked, invisible, click-through
constexpr uint32_t FIELD_FLAGS_OTHER = 262;          // editable, locked, click-through
constexpr uint32_t FIELD_FLAG_AT_TOP = 1;            // outlined while the input is at the top
constexpr uint32_t FIELD_HIDDEN_FLAGS = WIDGET_INVISIBLE | WIDGET_DISABLED;
// Control and alt: editing keys are only the plain ones.
constexpr uint32_t EDIT_MODIFIER_MASK = 0x3C0;
constexpr uint32_t CURSOR_SOLID_MS = 500;

// Per run: the one field, created by the first window that needs it.
int field_window = -1;
uint32_t field_widget = 0;

enum field_place { IN_CHAT_WINDOW, IN_CONSOLE, IN_MAP, IN_GAME, IN_OTHER };

field_place place_of(int window_id) {
  if (window_id == mwin_get_id(MW_CHAT)) return IN_CHAT_WINDOW;
  if (window_id == mwin_get_id(MW_CONSOLE)) return IN_CONSOLE;
  if (window_id == mwin_get_id(MW_MAP)) return IN_MAP;
  if (window_id == game_root_window_id) return IN_GAME;
  return IN_OTHER;
}

// The field goes with its window (at exit); nothing may reach it afterwards.
int forget_field(ui_widget*, void*) {
  field_window = -1;
  field_widget = 0;
  return 0;
}

ui_widget* field() { return field_window >= 0 ? wgt_find(field_window, field_widget) : nullptr; }
text_box_data* field_data() { return field_window >= 0 ? wgt_textbox_data(field_window, field_widget) : nullptr; }

int field_border() { return static_cast<int>(4 * ui_scale); }

bool is_slash_char(char c) { return c == '/' || (char_slash_str[0] && c == char_slash_str[0]); }

// The field's width and the height of its wrapped lines, outside the chat window.
void size_field() {
  ui_widget* w = field();
  ui_window* win = win_get(field_window);
  if (!w || !win || place_of(field_window) == IN_CHAT_WINDOW) return;
  const int border = field_border();
  text_box_data* d = field_data();
  if (d) d->margin_x = d->margin_y = static_cast<uint16_t>(border);
  const int width = std::max(1, win->width - hud_x - 1);
  wgt_resize(field_window, field_widget, width, w->height);  // wraps the input at the new width
  const int lines = std::max<int>(1, input_text_line.wrapped_lines);
  wgt_resize(field_window, field_widget, width, font_height_of_lines(lines, FONT_CATEGORY_CHAT, 1.0f) + 2 * border);
}

// Wraps the input for the field after an edit made from outside the text box.
void rewrap_field() {
  if (ui_widget* w = field()) wgt_textbox_rewrap(w);
}

// Lets the text box edit the input although the field is locked against keys that reach it
// by the pointer.
int edit_by_key(ui_widget* w, uint32_t key, uint32_t character, uint32_t modifiers) {
  const uint32_t flags = w->flags;
  w->flags &= ~TEXT_FIELD_LOCKED;
  const int taken = wgt_textbox_on_key(w, 0, 0, key, character, static_cast<uint16_t>(modifiers));
  w->flags = flags;
  return taken;
}

void skip_soft_breaks_at_cursor() {
  text_box_data* d = field_data();
  if (!d || !input_text_line.text) return;
  while (d->cursor < input_text_line.length && input_text_line.text[d->cursor] == '\r') ++d->cursor;
}

// "/name    text" -> "/name text": only the blanks between the name and the text collapse.
void send_private_message(char* text, int length) {
  const char* blank = static_cast<const char*>(memchr(text, ' ', static_cast<size_t>(length)));
  if (!blank) {
    send_chat_line(text, length);
    return;
  }
  const int name_length = static_cast<int>(blank - text);
  int rest = name_length;
  while (rest < length && text[rest] == ' ') ++rest;
  if (rest >= length) {
    send_chat_line(text, length);
    return;
  }
  char message[TYPED_LINE_MAX + 2];
  memcpy(message, text, static_cast<size_t>(name_length));
  message[name_length] = ' ';
  memcpy(message + name_length + 1, text + rest, static_cast<size_t>(length - rest));
  const int message_length = name_length + 1 + (length - rest);
  message[message_length] = '\0';
  send_chat_line(message, message_length);
}

}  // namespace

// ---- routing and sending ----

void process_typed_line(char* text, int length) {
  if (!text || length <= 0) return;
  if (length > TYPED_LINE_MAX) {
    add_coloured_text_line(7, CHAT_SERVER, command_string_too_long_str, -1);
    return;
  }
  if (length >= 2 && text[0] == '%') {
    char option_line[TYPED_LINE_MAX + 1];
    memcpy(option_line, text + 1, static_cast<size_t>(length - 1));
    option_line[length - 1] = '\0';
    // An option that exists takes the line whatever its value; only an unknown name or a
    // missing value sends it to the server as chat.
    if (apply_option_line(option_line, IN_GAME_VAR) == -1) send_chat_line(text, length);
    return;
  }
  if (text[0] == '#' || (char_cmd_str[0] && text[0] == char_cmd_str[0])) {
    run_console_command(text, length);
    return;
  }
  if (length >= 2 && text[0] == '/') {
    send_private_message(text, length);
    return;
  }
  if (char_at_str[0] && char_at_str[0] != '@' && text[0] == char_at_str[0]) text[0] = '@';
  send_chat_line(text, length);
}

void send_chat_line(char* text, int length) {
  if (!text || length <= 0) return;
  select_tab_for_typed_line(text);
  if (length > 4 && caps_filter && looks_all_caps(text, length)) {
    for (int i = 0; i < length && text[i]; ++i) text[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
  }
  uint8_t message[1 + CHAT_PAYLOAD_MAX];
  int start = 0;
  if (is_slash_char(text[0])) {
    message[0] = PRIVATE_TEXT;
    start = 1;
  } else {
    message[0] = RAW_TEXT;
  }
  int n = 1;
  for (int i = start; i < length && text[i] != '\0' && n < 1 + CHAT_PAYLOAD_MAX; ++i) {
    if (text[i] == '\n' || text[i] == '\r') continue;
    message[n++] = static_cast<uint8_t>(text[i]);
  }
  send_message_buffer(message, n);
}

// ---- the input field ----

void create_input_field(int window_id, uint32_t widget_id, int x, int y, int width, int height, uint32_t flags) {
  if (field()) return;
  if (console_input_at_top) {
    y = get_tab_bar_bottom();
    flags |= FIELD_FLAG_AT_TOP;
  }
  const int border = field_border();
  uint32_t id = wgt_add_textbox_full(window_id, widget_id, nullptr, x, y, width, height, 1.0f, flags,
                                     FONT_CATEGORY_CHAT, &input_text_line, 1, CHAT_ALL, border, border);
  if (id == 0) return;
  field_window = window_id;
  field_widget = id;
  wgt_set_key_handler(field_window, field_widget, input_field_cursor_keys);
  wgt_set_destroy_handler(field_window, field_widget, forget_field);
  place_input_field(window_id);
}

void set_input_field_colour(float r, float g, float b) {
  if (field()) wgt_set_colour(field_window, field_widget, r, g, b);
}

void place_input_field(int window_id) {
  if (!field()) return;
  if (window_id < 0) window_id = field_window;
  if (window_id != field_window) {
    uint32_t id = wgt_move_to_window(field_window, field_widget, window_id);
    if (id == 0) return;
    field_window = window_id;
    field_widget = id;
  }
  const field_place place = place_of(field_window);
  uint32_t flags = FIELD_FLAGS_OTHER;
  switch (place) {
    case IN_CHAT_WINDOW:
    case IN_CONSOLE: flags = FIELD_FLAGS_CHAT_OR_CONSOLE; break;
    case IN_MAP: flags = FIELD_FLAGS_MAP; break;
    case IN_GAME: flags = input_text_line.length == 0 ? FIELD_FLAGS_GAME_EMPTY : FIELD_FLAGS_OTHER; break;
    case IN_OTHER: break;
  }
  if (console_input_at_top) flags |= FIELD_FLAG_AT_TOP;
  wgt_set_flags(field_window, field_widget, flags);
  ui_widget* w = field();
  if (place == IN_CHAT_WINDOW) {
    // The chat window lays itself out around the field.
    w->on_resize = nullptr;
    return;
  }
  w->on_resize = console_input_resized;
  size_field();
}

void relayout_input_field() { place_input_field(-1); }

void move_input_field_to_window(int window_id) {
  if (field() && window_id != field_window) place_input_field(window_id);
}

void resize_input_field() {
  if (windowed_chat != 2) size_field();
}

void reset_input_line() {
  if (input_text_line.text && input_text_line.capacity > 0) input_text_line.text[0] = '\0';
  input_text_line.length = 0;
  input_text_line.wrapped_lines = 1;
  if (text_box_data* d = field_data()) {
    d->cursor = 0;
    d->cursor_line = 0;
  }
  place_input_field(-1);
  end_history_browsing();
}

void insert_into_input_line(const char* text) {
  if (!text || !*text) return;
  text_box_data* d = field_data();
  if (!d) {
    text_line_insert_text(&input_text_line, text, input_text_line.length);
    return;
  }
  if (place_of(field_window) == IN_GAME) wgt_clear_flags(field_window, field_widget, WIDGET_INVISIBLE);
  d->cursor = std::clamp(d->cursor, 0, static_cast<int>(input_text_line.length));
  d->cursor += text_line_insert_text(&input_text_line, text, d->cursor);
  rewrap_field();
  if (windowed_chat != 2) size_field();
}

void set_input_line_text(const char* text) {
  text_line_set(&input_text_line, text ? text : "");
  text_box_data* d = field_data();
  if (!d) return;
  d->cursor = input_text_line.length;
  rewrap_field();
  d->cursor = input_text_line.length;  // the wrap's soft breaks lie before the end
  if (windowed_chat != 2) size_field();
}

void input_cursor_to_end(int window_id) {
  text_box_data* d = field_data();
  if (!d) return;
  d->cursor = input_text_line.length;
  if (window_id == field_window) wgt_clear_flags(field_window, field_widget, WIDGET_INVISIBLE);
}

int get_input_field_height() { return font_line_height(FONT_CATEGORY_CHAT, 1.0f) + 8; }

int input_height_at_top() {
  ui_widget* w = field();
  return w && console_input_at_top ? w->height : 0;
}

int input_height_at_bottom() {
  ui_widget* w = field();
  return w && !console_input_at_top ? w->height : 0;
}

int input_field_exists() { return field() != nullptr; }

ui_widget* input_field_widget() { return field(); }

int input_line_shown_at_top() {
  return windowed_chat != 2 && field() && console_input_at_top && input_text_line.length > 0;
}

void restore_input_field_keys() {
  if (!field()) return;
  wgt_set_key_handler(field_window, field_widget, input_field_cursor_keys);
  if (input_text_line.length > 0) wgt_clear_flags(field_window, field_widget, WIDGET_INVISIBLE);
}

int get_input_cursor() {
  text_box_data* d = field_data();
  return d ? std::clamp(d->cursor, 0, static_cast<int>(input_text_line.length)) : input_text_line.length;
}

void set_input_cursor(int position) {
  if (text_box_data* d = field_data()) d->cursor = std::clamp(position, 0, static_cast<int>(input_text_line.length));
}

void clear_input_field_flag_64() {
  if (field()) wgt_clear_flags(field_window, field_widget, WIDGET_DISABLED);
}

void place_input_field_vertically() {
  ui_widget* w = field();
  ui_window* win = win_get(field_window);
  if (!w || !win) return;
  const int y = console_input_at_top ? get_tab_bar_bottom() : win->height - w->height - hud_y;
  wgt_move(field_window, field_widget, 1, std::max(0, y));
}

// ---- keys ----

void submit_input_line() {
  if (input_text_line.length == 0) return;
  // The history keeps the line as typed: routing may change it in place (the capitals
  // filter, the localised prefixes).
  char typed[INPUT_LINE_CAPACITY];
  const int length = std::min<int>(input_text_line.length, INPUT_LINE_CAPACITY - 1);
  memcpy(typed, input_text_line.text, static_cast<size_t>(length));
  typed[length] = '\0';
  process_typed_line(input_text_line.text, input_text_line.length);
  history_push(typed, length);
  reset_input_line();
  end_completion();
}

int input_field_keypress(uint32_t key, uint32_t character, uint32_t modifiers) {
  ui_widget* w = field();
  text_box_data* d = field_data();
  if (!w || !d) return 0;
  const unsigned char ch = static_cast<unsigned char>(character);
  const int lines_before = input_text_line.wrapped_lines;
  const key_binding complete_key = get_key_value("#K_TABCOMPLETE");
  const bool is_complete_key = key_binding_matches(complete_key, key, modifiers) != 0;
  int taken = 0;

  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && input_text_line.length > 0) {
    submit_input_line();
    return 1;
  }
  if (key == SDLK_ESCAPE) {
    reset_input_line();
    end_completion();
    return 1;
  }
  if (get_input_cursor() == 1 && is_slash_char(static_cast<char>(ch)) && input_text_line.length > 0 &&
      is_slash_char(input_text_line.text[0]) && last_pm_partner[0]) {
    // Typing the private-message character twice fills in the last partner.
    d->cursor = 1;
    char name[LAST_PM_PARTNER_SIZE + 1];
    snprintf_capped(name, sizeof(name), "%s ", last_pm_partner);
    d->cursor += text_line_insert_text(&input_text_line, name, 1);
    rewrap_field();
    taken = 1;
  } else if ((ch == 127 || key == 8 || key == 127 || (ch != 0 && ch != 96 && font_char_printable(ch))) &&
             !(modifiers & EDIT_MODIFIER_MASK)) {
    if (ch != 0 && ch != 127 && font_char_printable(ch) && !win_is_shown(mwin_get_id(MW_MAP)))
      wgt_clear_flags(field_window, field_widget, FIELD_HIDDEN_FLAGS);
    edit_by_key(w, key, character, modifiers);
    if (input_text_line.length == 0) reset_input_line();
    taken = 1;
  } else if (is_complete_key && input_text_line.length > 0) {
    tab_complete();
    taken = 1;
  } else if (win_is_shown(mwin_get_id(MW_CONSOLE))) {
    taken = input_field_cursor_keys(w, 0, 0, key, character, static_cast<uint16_t>(modifiers), nullptr);
  }
  if (!taken) return 0;

  if (!is_complete_key) end_completion();
  d->blink_time = win_clock() + CURSOR_SOLID_MS;
  if (place_of(field_window) != IN_CHAT_WINDOW && input_text_line.wrapped_lines != lines_before) size_field();
  skip_soft_breaks_at_cursor();
  return 1;
}

int input_field_cursor_keys(ui_widget* widget, int, int, uint32_t key, uint32_t character, uint16_t modifiers, void*) {
  if (!widget) return 0;
  text_box_data* d = wgt_textbox_data(widget->window_id, widget->id);
  if (!d) return 0;
  const bool control = (modifiers & KMOD_CTRL) != 0;
  switch (key) {
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_HOME:
    case SDLK_END: return edit_by_key(widget, key, character, modifiers);
    case SDLK_UP:
    case SDLK_DOWN: return control ? 0 : edit_by_key(widget, key, character, modifiers);
    case SDLK_DELETE: return d->cursor < input_text_line.length ? edit_by_key(widget, key, 0, modifiers) : 0;
    default: return 0;
  }
}
