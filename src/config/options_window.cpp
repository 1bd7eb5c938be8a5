// The options window. It is built in one pass over the options table: each option whose tab
// has a window gets a row, and the window is as wide as its widest row. Row widgets take their
// ids from one counter that is never reset, so an id names one row for the whole run and a
// handler finds its option by scanning the table for the id. Every control edits a copy of its
// option's value: the control's own operation changes the copy, the row's handler hands the
// copy to the option's change handler, and the copy is then set back to what the variable
// holds, so a value the handler refused never stays on screen or in the variable. At the start
// of every drawn frame the copies follow variables that changed elsewhere (typed "%" lines,
// keys, other windows). A change of scale or font rebuilds the window the next time it is
// hidden. Main thread only.
#include "config/options_window.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/ini_file.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/root_window_keys.h"
#include "login/newchar.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/password_box.h"
#include "ui/select_list.h"
#include "ui/spinner.h"
#include "ui/tab_set.h"
#include "ui/widgets.h"
#include "ui/windows.h"

int options_opened_from_screen = 0;

namespace {

constexpr uint32_t OPTIONS_WINDOW_FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE |
                                          WF_MOVABLE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED |
                                          WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
// Each tab gets a scroll bar from the start; build_window hides it again on tabs whose rows fit.
constexpr uint32_t TAB_WINDOW_FLAGS = WF_VSCROLL | WF_UI_SCALED;
constexpr int HELP_TEXT_SIZE = 400;
constexpr int SEARCH_TEXT_SIZE = 32;
constexpr int HELP_LINES = 3;
// Factor on the window scale for help text, hint lines, list items and tab tags. Row labels, spin
// boxes and text fields use the full scale.
constexpr float SMALL_ZOOM = 0.785f;
constexpr float GUI_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr float LIST_FILL[3] = {0.32f, 0.23f, 0.15f};
constexpr float GREYED_MENU_TEXT[3] = {0.78515625f, 0.9921875f, 0.79296875f};

// The order must match the tab numbers stored in the options: build_window uses the same index for
// the label here and for the slot in tabs.
const char* const* tab_labels() {
  static const char* const labels[OPTION_TAB_COUNT] = {
      tab_control_str, tab_hud_str, tab_chat_str,  tab_font_str, tab_server_str,
      tab_audio_str,   tab_video_str, tab_gfx_str, tab_camera_str, tab_troubleshoot_str};
  return labels;
}

// Per window: the ten tabs with the place of their next row.
struct tab_slot {
  int window_id;  // -1 none
  // Where add_row puts the next row, in the tab's content. It moves y down after each row, while x
  // stays at 5.
  uint16_t x, y;
};
tab_slot tabs[OPTION_TAB_COUNT] = {{-1, 5, 5}, {-1, 5, 5}, {-1, 5, 5}, {-1, 5, 5}, {-1, 5, 5},
                                   {-1, 5, 5}, {-1, 5, 5}, {-1, 5, 5}, {-1, 5, 5}, {-1, 5, 5}};

// Per run: widget ids never repeat, so a rebuilt window continues the numbering.
uint32_t tabset_widget_id = 1;
// Starts at 2 because the tab set takes 1. A row takes two ids, the label's first, so the first
// row built has 2 and 3.
uint32_t next_widget_id = 2;
// Set when sizes on screen no longer match the scale or font. It stays set until
// rebuild_options_window_if_pending finds the window hidden.
uint8_t rebuild_pending = 0;
// Set by fit_options_window_to_screen, which hides the window itself and so owes the player its
// return once it is rebuilt.
uint8_t reopen_after_rebuild = 0;

// The description under the mouse, wrapped for the help area, and whose it is.
char help_text[HELP_TEXT_SIZE];
// The zoom help_text was wrapped at. Drawing has to use the same one, or the line breaks no longer
// fit the width.
float help_zoom = 1.0f;
// Index of the option described, so that hovering on one row does not wrap the same text every
// frame. A rebuild sets it to -1 because the width and zoom may have changed.
int help_option = -1;

// Set by hover handlers for the next frame's hint lines below the window.
uint8_t label_hovered = 0;
uint8_t search_help_wanted = 0;

// Type-to-search in long lists.
struct search_state {
  char text[SEARCH_TEXT_SIZE];
  int length;
  int case_sensitive;
  int failed;   // the last search found nothing
  // Compared with the id of the list that gets a key. A different list keeps the typed text but
  // starts again from its first choice.
  int list_widget;  // the list searched so far, -1 none
  // Index of the choice found last. Typing searches from it, Enter from the one after it.
  int last_match;
  uint8_t label_hovered;  // this frame's hover came over a label
};
search_state search = {{0}, 0, 0, 0, -1, 0, 0};

// One menu serves all options: it is created at the first right click, then gets new text and data
// each time it opens.
int64_t options_menu = -1;

// Computed at every build from the scale.
struct layout_values {
  float s;
  int check_size, margin, help_height, help_area, line_height, spin_width, item_height;
  int width, height;
};
// Filled by compute_layout, then read by add_row and set_help_for, so it has to be computed before
// either runs.
layout_values layout = {};

// The copies the controls edit, by option index; they live as long as the window.
struct row_copy {
  int integer;  // flags, ints, choices
  float real;
  // Null when the option's max_len is not positive.
  char* text;  // a buffer of the option's max_len, text kinds only
};
// The controls hold addresses inside this array, so it must not be moved or resized while the
// window exists.
row_copy* copies = nullptr;
int copy_count = 0;

// The spin box the player is typing into: it keeps what was typed while the pointer is over it.
uint32_t typed_spinner = 0;

// Adds a half and cuts towards zero, which rounds properly for values from zero up: 35.325 gives
// 35 and 22.5 gives 23, but -1.2 gives 0.
int rounded(float v) { return static_cast<int>(v + 0.5f); }

// Asked for anew each time instead of being kept, because a rebuild gives the window another id.
int window_id() { return mwin_get_id(MW_OPTS); }

bool is_spin_kind(int kind) {
  return kind == OPT_FLOAT || kind == OPT_INT || kind == OPT_FLOAT_RANGE_FN || kind == OPT_INT_RANGE_FN;
}
bool is_float_kind(int kind) { return kind == OPT_FLOAT || kind == OPT_FLOAT_RANGE_FN; }
bool is_list_kind(int kind) { return kind == OPT_MULTI || kind == OPT_MULTI_ROW; }

// The text option "username" is left out by name. compute_layout makes the same exception, so its
// label cannot widen the window; keep the two in step.
bool has_row(const option_record* o) {
  if (o->type == OPT_STRING) return strcmp(o->name, "username") != 0;
  return o->type == OPT_BOOL || is_spin_kind(o->type) || is_list_kind(o->type);
}

int option_index_of(const option_record* option) {
  for (int i = 0; i < option_count; ++i)
    if (option_table[i] == option) return i;
  return -1;
}

// Null before the window is built, after it is destroyed, and for an option added to the table
// after the build, whose index lies beyond copy_count.
row_copy* copy_of(int index) { return copies && index >= 0 && index < copy_count ? &copies[index] : nullptr; }

// An option with a tab number outside the range gives -1, which the callers pass to win_get or
// wgt_find and so treat as having no row.
int tab_window_of(const option_record* o) {
  return o->tab >= 0 && o->tab < OPTION_TAB_COUNT ? tabs[o->tab].window_id : -1;
}

// The option whose row holds the widget, as a label or as a value control; -1 none.
int option_by_widget(const ui_widget* w, bool labels, bool values) {
  if (!w) return -1;
  // The id alone decides and the window is not compared. That works because two rows never share
  // an id, even across rebuilds.
  const int id = static_cast<int>(w->id);
  for (int i = 0; i < option_count; ++i) {
    const option_record* o = option_table[i];
    if ((labels && o->label_widget == id) || (values && o->value_widget == id)) return i;
  }
  return -1;
}

const char* choice_label(const option_record* o, uint64_t k) {
  const char* label = k < o->choice_count ? o->choices[k].label : nullptr;
  return label && label[0] ? label : "??";
}

int text_width_at(const char* text, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), FONT_CATEGORY_OPTIONS, zoom);
}

// --- Copies and controls ---

// The copy takes the variable's value.
void load_copy(int index) {
  row_copy* c = copy_of(index);
  if (!c) return;
  const option_record* o = option_table[index];
  if (o->type == OPT_STRING) {
    // The limit is max_len because build_window allocated the buffer with exactly that many bytes.
    if (c->text) strcpy_capped(c->text, static_cast<const char*>(o->var), static_cast<size_t>(o->max_len));
  } else if (is_float_kind(o->type)) {
    c->real = option_float_value(o);
  } else {
    c->integer = option_int_value(o);
  }
}

bool copy_differs(int index) {
  const row_copy* c = copy_of(index);
  const option_record* o = option_table[index];
  if (!c) return false;
  // An exact comparison is right here: load_copy stored the result of the same function, so an
  // unchanged variable gives an equal value.
  if (is_float_kind(o->type)) return c->real != option_float_value(o);
  if (o->type == OPT_STRING) return false;
  return c->integer != option_int_value(o);
}

// The row's control shows the variable: the copy follows it, a spin box drops what was typed
// and a list selects the chosen item.
void show_variable(int index) {
  const option_record* o = option_table[index];
  const int tab = tab_window_of(o);
  // Without a tab window or a widget id there is nothing to update. This also covers calls made
  // before the first build.
  if (!win_get(tab) || o->value_widget <= 0) return;
  load_copy(index);
  const auto widget = static_cast<uint32_t>(o->value_widget);
  if (is_spin_kind(o->type)) {
    wgt_spinner_show_value(tab, widget);
    // The typed text has just been replaced, so follow_variables no longer needs to hold back for
    // this box.
    if (typed_spinner == widget) typed_spinner = 0;
  } else if (is_list_kind(o->type)) {
    wgt_select_list_set_selected(tab, widget, option_int_value(o));
  } else if (o->type == OPT_STRING) {
    // load_copy wrote straight into the field's buffer, so the cursor, scroll offset and selection
    // still describe the old text. A cursor at 12 would lie outside a new text of 5 characters;
    // all of them are therefore reset.
    if (password_box_data* d = wgt_password_box_data(tab, widget)) {
      const int length = static_cast<int>(strlen(copies[index].text));
      d->cursor = length;
      d->first_visible = 0;
      d->selection_start = d->selection_end = -1;
    }
  }
}

// Whether the pointer is over a widget of a tab window, in its scrolled content.
bool pointer_over(int tab, const ui_widget* w) {
  ui_window* win = win_get(tab);
  if (!win || !w) return false;
  const int scroll = (win->flags & WF_VSCROLL) ? win_get_scroll_pos(tab) : 0;
  // The mouse is in screen coordinates and the widget in content coordinates. With the mouse at y
  // 300, the window's top at 100 and a scroll of 50, the point tested is 250.
  return wgt_contains(w, mouse_x - win->screen_x, mouse_y - win->screen_y + scroll) != 0;
}

// Once a frame: controls follow variables that changed elsewhere. A spin box keeps its typed
// text while the pointer is still over it, so a number can be typed digit by digit.
void follow_variables() {
  // Both limits are needed: copies has the size the table had at build time, and the table may
  // have changed since.
  for (int i = 0; i < copy_count && i < option_count; ++i) {
    const option_record* o = option_table[i];
    // Text fields are left alone here, or a reload would move the cursor while the player types.
    // show_options reloads them instead.
    if (o->value_widget <= 0 || !has_row(o) || o->type == OPT_STRING) continue;
    const int tab = tab_window_of(o);
    if (is_list_kind(o->type)) {
      // Lists are compared by their selected item and not by the copy, because click_list hands
      // the selection itself to the change handler.
      if (wgt_select_list_get_selected(tab, static_cast<uint32_t>(o->value_widget)) != option_int_value(o))
        show_variable(i);
      continue;
    }
    // key_spinner has already set the copy to the variable, so getting past this line means that
    // the variable changed in some other way since the copy was loaded.
    if (!copy_differs(i)) continue;
    const auto widget = static_cast<uint32_t>(o->value_widget);
    if (typed_spinner == widget && pointer_over(tab, wgt_find(tab, widget))) continue;
    show_variable(i);
  }
}

// Hands the copy to the option's change handler; the variable follows what it decides.
void apply_copy(int index) {
  option_record* o = option_table[index];
  const row_copy* c = copy_of(index);
  if (!c) return;
  if (o->type == OPT_STRING) {
    // The handler gets a buffer of its own, so nothing it writes there reaches the text being
    // edited. Text too long for this buffer is cut.
    char text[1024];
    strcpy_capped(text, c->text, sizeof(text));
    call_text_handler(o, text);
  } else if (is_float_kind(o->type)) {
    call_float_handler(o, c->real);
  } else {
    call_int_handler(o, c->integer);
  }
  // Cleared whether or not the handler accepted the value.
  o->saved = 0;
}

// --- Help text and hints ---

void set_help_for(int index) {
  const option_record* o = option_table[index];
  const float z = SMALL_ZOOM * layout.s;
  // Leaves 5 pixels on both sides, matching the x of 5 at which draw_options draws the text.
  const int width = layout.width - 10;
  strcpy_capped(help_text, o->strings.desc, sizeof(help_text));
  auto* text = reinterpret_cast<unsigned char*>(help_text);
  help_zoom = z;
  int lines = font_rewrap_buffer(text, strlen(help_text), sizeof(help_text), FONT_CATEGORY_OPTIONS, width, nullptr,
                                 z, nullptr);
  if (lines > HELP_LINES) {
    // Too long for three lines: the largest zoom down to three quarters at which it fits.
    float lo = 0.75f * z, hi = z;
    for (int step = 0; step < 3; ++step) {
      const float mid = (lo + hi) / 2.0f;
      lines = font_rewrap_buffer(text, strlen(help_text), sizeof(help_text), FONT_CATEGORY_OPTIONS, width, nullptr,
                                 mid, nullptr);
      if (font_height_of_lines(lines, FONT_CATEGORY_OPTIONS, mid) > layout.help_height)
        hi = mid;
      else
        lo = mid;
    }
    help_zoom = lo;
    // The last trial may have used a zoom that was rejected, so the buffer is wrapped once more
    // for the zoom that was kept.
    font_rewrap_buffer(text, strlen(help_text), sizeof(help_text), FONT_CATEGORY_OPTIONS, width, nullptr, lo,
                       nullptr);
  }
  help_option = index;
}

int hover_value(ui_widget* w, int, int, void*) {
  const int index = option_by_widget(w, true, true);
  if (index < 0) return 0;
  const option_record* o = option_table[index];
  // The search hint appears for the list itself, not for its label, and only if the list has a
  // scroll bar. Rows of kind OPT_MULTI_ROW are excluded because they have no key handler to search
  // with.
  if (!search.label_hovered && o->type == OPT_MULTI &&
      wgt_select_list_scrollbar(w->window_id, static_cast<uint32_t>(o->value_widget)) >= 0)
    search_help_wanted = 1;
  if (index != help_option) set_help_for(index);
  return 1;
}

int hover_label(ui_widget* w, int x, int y, void* data) {
  label_hovered = 1;
  // Must be set before hover_value is called, which reads it to leave out the search hint.
  search.label_hovered = 1;
  return hover_value(w, x, y, data);
}

void draw_hint_line(int y, const char* text, const float colour[3], float zoom) {
  // The options are pairs of a tag and its values, ended by TEXT_OPTION_LIST_END. Colours and
  // scale go in as doubles, as in draw_options; keep to that when adding a call.
  render_text(0, y, text, strlen(text), FONT_CATEGORY_UI, TEXT_OPTION_WIDTH_LIMIT, window_width - 80,
              TEXT_OPTION_DARK_BOX, 1, TEXT_OPTION_TEXT_COLOUR, static_cast<double>(colour[0]),
              static_cast<double>(colour[1]), static_cast<double>(colour[2]), TEXT_OPTION_SCALE,
              static_cast<double>(zoom), TEXT_OPTION_LIST_END);
}

// --- Window handlers ---

int draw_options(ui_window* win) {
  follow_variables();
  if (help_text[0]) {
    // This is the strip that build_window leaves free below the tab set: the tab set's height is
    // reduced by help_area.
    render_text(5, win->height - layout.help_area, help_text, strlen(help_text), win->font_category,
                TEXT_OPTION_WIDTH_LIMIT, window_width, TEXT_OPTION_LINE_LIMIT, HELP_LINES, TEXT_OPTION_SCALE,
                static_cast<double>(help_zoom), TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0, TEXT_OPTION_LIST_END);
  }
  const float zoom = SMALL_ZOOM * win->scale;
  const float white[3] = {1.0f, 1.0f, 1.0f};
  // The hints go just outside the bottom edge. When both are wanted, the label hint comes first
  // and pushes the search line down by one line height.
  int y = win->height + 10;
  if (label_hovered) {
    draw_hint_line(y, cm_help_options_str, white, zoom);
    y += font_line_height(FONT_CATEGORY_UI, zoom);
    // Cleared once drawn, so the hint goes away in the next frame unless a hover handler asks for
    // it again.
    label_hovered = 0;
  }
  if (search_help_wanted) {
    // With text typed, the line shows the search itself, in red after a miss and with "[Aa]" while
    // case counts. Without text it explains how to search.
    if (search.text[0]) {
      char prompt[128];
      snprintf_capped(prompt, sizeof(prompt), "%s%s: %s\n", multiselect_find_prompt_str,
                      search.case_sensitive ? "[Aa]" : "", search.text);
      const float red[3] = {1.0f, 0.0f, 0.0f};
      draw_hint_line(y, prompt, search.failed ? red : white, zoom);
    } else {
      draw_hint_line(y, multiselect_find_help_str, white, zoom);
    }
    search_help_wanted = 0;
  }
  search.label_hovered = 0;
  return 1;
}

int rescale_options(ui_window* win) {
  // The same product as in compute_layout. The rows still have their old sizes after this, which
  // is why a rebuild is requested as well.
  win_apply_ui_scale(win, get_ui_scale() * options_win_scale);
  rebuild_pending = 1;
  return 1;
}

int new_font_options(ui_window*, int category) {
  // The options font is derived from the UI font in build_window, so a change of the UI category
  // is the one that matters here.
  if (category != FONT_CATEGORY_UI) return 0;
  rebuild_pending = 1;
  return 1;
}

int show_options(ui_window* win) {
  // The new-character window comes first if it is shown, then the game window unless
  // options_opened_from_screen is set. Otherwise the window stands alone with parent -1.
  int parent = -1;
  if (win_is_shown(newchar_root_window_id))
    parent = newchar_root_window_id;
  else if (mwin_parent_is_game(MW_OPTS) && !options_opened_from_screen)
    parent = game_root_window_id;
  // The window keeps its place on the screen under its new parent.
  ui_window* parent_win = win_get(parent);
  // An id whose window no longer exists must not be used as a parent.
  if (!parent_win) parent = -1;
  const int x = win->screen_x - (parent_win ? parent_win->screen_x : 0);
  const int y = win->screen_y - (parent_win ? parent_win->screen_y : 0);
  // Positions are relative to the parent: a window at 300 on the screen under a parent at 100 gets
  // x 200.
  win_init(win->id, parent, win->position_kind, x, y, win->width, win->height);
  for (int i = 0; i < option_count; ++i) {
    // Called for every option, with or without a row, and before its text field is reloaded, so
    // that a change made by the hook is what the field shows.
    if (option_table[i]->on_window_show) option_table[i]->on_window_show();
    // Text fields start from the variable again, with the cursor at the end.
    if (option_table[i]->type == OPT_STRING) show_variable(i);
  }
  // Comes after all the hooks, so values they changed are right before the first frame.
  follow_variables();
  return 1;
}

int destroy_options(ui_window*) {
  // The controls point into this memory, so they must not be used after this handler. Rows without
  // text have a null pointer here, which free accepts.
  for (int i = 0; i < copy_count; ++i) free(copies[i].text);
  free(copies);
  copies = nullptr;
  copy_count = 0;
  typed_spinner = 0;
  // The options keep their old widget ids. With no tab windows left, lookups through tab_window_of
  // find nothing until add_row stores new ids.
  for (tab_slot& t : tabs) t = {-1, 5, 5};
  return 1;
}

// --- Row handlers ---

int click_checkbox(ui_widget* w, int, int, int, void*) {
  const int index = option_by_widget(w, false, true);
  if (index < 0) return 0;
  option_record* o = option_table[index];
  if (o->type == OPT_BOOL) {
    // The box flipped its copy; the option's handler makes the flip with its own checks.
    call_flag_handler(o);
    o->saved = 0;
    // The box draws from the copy. If the variable was 0, the click made the copy 1; should the
    // handler refuse, this puts 0 back.
    load_copy(index);
  }
  return 1;
}

int click_spinner(ui_widget* w, int, int, int, void*) {
  const int index = option_by_widget(w, false, true);
  if (index < 0) return 0;
  apply_copy(index);
  // A click on the box ends typing, so the shown number is replaced as well, not just the copy as
  // in key_spinner.
  show_variable(index);
  return 0;
}

int key_spinner(ui_widget* w, int, int, uint32_t, uint32_t, uint16_t modifiers, void*) {
  // Combinations with Shift, Ctrl, Alt or the system key are not number input and must not apply a
  // value. Caps Lock and Num Lock are not in the mask, so they do not block typing.
  if (modifiers & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return 0;
  const int index = option_by_widget(w, false, true);
  if (index < 0) return 0;
  apply_copy(index);
  // Only the copy is set back. show_variable would overwrite the digits on screen, and a number
  // whose first digit alone is refused could not be typed.
  load_copy(index);
  typed_spinner = w->id;
  return 0;
}

int key_text_field(ui_widget* w, int, int, uint32_t, uint32_t, uint16_t, void*) {
  const int index = option_by_widget(w, false, true);
  if (index < 0) return 0;
  // The text is applied after every key. The copy is not loaded back, so the field keeps what was
  // typed until the window is shown again.
  apply_copy(index);
  if (option_table[index]->on_window_show) option_table[index]->on_window_show();
  return 0;
}

int click_list(ui_widget* w, int, int, int flags, void*) {
  // Clicks without the left or right flag do not change the option.
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT))) return 0;
  const int index = option_by_widget(w, false, true);
  if (index < 0) return 0;
  option_record* o = option_table[index];
  const int selected = wgt_select_list_get_selected(w->window_id, w->id);
  // A negative result means that no item is selected, and it must not reach the handler as a
  // choice index.
  if (selected >= 0) call_int_handler(o, selected);
  o->saved = 0;
  // Moves the highlight back to the old item if the handler did not take the new one.
  show_variable(index);
  return 1;
}

// Type-to-search: tries the choices in circular order from start.
void search_choices(const option_record* o, ui_widget* list, int start) {
  if (search.length == 0) {
    // With the search text gone, the next letter typed starts from the first choice again.
    search.last_match = 0;
    return;
  }
  const int count = static_cast<int>(o->choice_count);
  if (count == 0) return;
  // Enter after a match on the last item asks for the index past the end: with 10 choices, 10
  // becomes 0 and the search wraps round.
  if (start < 0 || start >= count) start = 0;
  search.failed = 1;
  for (int n = 0; n < count; ++n) {
    // With 5 choices and start 3 the order is 3, 4, 0, 1, 2. The starting choice is tried first,
    // so typing another letter stays on the present match while it still fits. After Enter that
    // match is tried last, so a lone match is found again.
    const int k = (start + n) % count;
    const char* label = o->choices[k].label ? o->choices[k].label : "";
    const bool hit = search.case_sensitive
                         ? strstr(label, search.text) != nullptr
                         : find_substring_nocase(label, strlen(label), search.text,
                                                 static_cast<size_t>(search.length)) != nullptr;
    if (!hit) continue;
    search.failed = 0;
    // The list is scrolled to the match without selecting it. The option keeps its value until the
    // player clicks an item.
    wgt_select_list_set_scroll(list->window_id, list->id, k);
    search.last_match = k;
    return;
  }
}

int key_list(ui_widget* w, int, int, uint32_t key, uint32_t character, uint16_t, void*) {
  if (wgt_select_list_get_scroll(w->window_id, w->id) == -1) return 0;
  // Escape drops the text and the match but leaves the case setting as it is.
  if (key == SDLK_ESCAPE) {
    search.failed = 0;
    search.text[0] = '\0';
    search.length = 0;
    search.list_widget = -1;
    search.last_match = 0;
    return 1;
  }
  if (search.list_widget != static_cast<int>(w->id)) {
    search.list_widget = static_cast<int>(w->id);
    search.last_match = 0;
  }
  const int index = option_by_widget(w, false, true);
  if (index < 0 || option_table[index]->type != OPT_MULTI) return 0;
  const option_record* o = option_table[index];
  int start = search.last_match;
  // Tab switches case sensitivity and searches again from the present match. With no text typed it
  // changes nothing, but the key still counts as used.
  if (key == SDLK_TAB) {
    if (search.length > 0) search.case_sensitive = !search.case_sensitive;
  } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    start = search.last_match + 1;
  } else {
    // A key that does not edit the text is passed on, and no search is run for it.
    if (!edit_text_line_by_key(search.text, static_cast<int>(sizeof(search.text)), key, character)) return 0;
    // search_choices and the Tab branch test the length, so it has to follow each edit.
    search.length = static_cast<int>(strlen(search.text));
  }
  search_choices(o, w, start);
  return 1;
}

// --- The context menu of an option ---

int activate_option_menu(ui_window*, int, int, int, int line) {
  auto* o = static_cast<option_record*>(ctxmenu_get_data(options_menu));
  if (!o || (line != 1 && line != 2)) return 0;
  const float value = line == 1 ? o->default_value : o->initial_value;
  switch (o->type) {
    case OPT_BOOL: set_bool_option_by_name(o->name, static_cast<int>(value)); break;
    case OPT_FLOAT: set_float_option_by_name(o->name, value); break;
    case OPT_INT:
    case OPT_INT_RANGE_FN: set_int_option_by_name(o->name, static_cast<int>(value)); break;
    case OPT_MULTI:
    case OPT_MULTI_ROW: set_multi_option_by_name(o->name, static_cast<uint64_t>(value)); break;
    // open_option_menu adds no value lines for these kinds, so there is nothing to set.
    default: return 0;
  }
  // Updates the row at once and also replaces text typed into a spin box, which follow_variables
  // would leave while the pointer is over it.
  options_window_show_value(o);
  return 1;
}

void open_option_menu(option_record* o) {
  if (options_menu < 0) {
    options_menu = ctxmenu_create(nullptr, nullptr);
    ctxmenu_set_colour(options_menu, 3, GREYED_MENU_TEXT[0], GREYED_MENU_TEXT[1], GREYED_MENU_TEXT[2]);
  }
  ctxmenu_set_text(options_menu, o->name, activate_option_menu);
  ctxmenu_grey_line(options_menu, 0, 1);
  // Cleared first and set again only if value lines were added. Otherwise the menu would still act
  // on the option it was last opened for.
  ctxmenu_set_data(options_menu, nullptr);
  char line[256];
  const char* formats[2] = {cm_options_default_str, cm_options_initial_str};
  const float values[2] = {o->default_value, o->initial_value};
  bool added = false;
  for (int k = 0; k < 2; ++k) {
    switch (o->type) {
      case OPT_BOOL:
        snprintf_capped(line, sizeof(line), "\n%s: %s\n", formats[k], values[k] != 0.0f ? "true" : "false");
        break;
      case OPT_FLOAT:
        snprintf_capped(line, sizeof(line), "\n%s: %g\n", formats[k], static_cast<double>(values[k]));
        break;
      case OPT_INT:
      case OPT_MULTI:
      case OPT_MULTI_ROW:
      case OPT_INT_RANGE_FN:
        snprintf_capped(line, sizeof(line), "\n%s: %d\n", formats[k], static_cast<int>(values[k]));
        break;
      default:
        line[0] = '\0';
    }
    // A kind without stored values leaves at the first pass, so the menu has just the name and
    // added stays false.
    if (!line[0]) break;
    ctxmenu_add_text(options_menu, line, nullptr);
    added = true;
  }
  if (added) {
    if (json_user_files_in_use() && options_logged_in()) {
      snprintf_capped(line, sizeof(line), "\n%s\n", cm_options_per_character_str);
      ctxmenu_add_text(options_menu, line, nullptr);
      // The number 3 holds because the name and two value lines come before it. A line added above
      // must change this number and the line checks in activate_option_menu.
      ctxmenu_bind_bool(options_menu, 3, &o->per_character, nullptr);
    }
    ctxmenu_set_data(options_menu, o);
  }
  ctxmenu_open(options_menu, -1, -1);
}

int click_label(ui_widget* w, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT))) return 0;
  const int index = option_by_widget(w, true, false);
  if (index < 0) return 0;
  option_record* o = option_table[index];
  if (flags & CLICK_FLAG_RIGHT) {
    open_option_menu(o);
  } else if (o->type == OPT_BOOL) {
    // No checkbox has flipped the copy here. The handler changes the variable and load_copy
    // carries the result to the box.
    call_flag_handler(o);
    o->saved = 0;
    load_copy(index);
    wgt_button_click_sound();
  }
  return 1;
}

// --- Building ---

void compute_layout() {
  const float s = get_ui_scale() * options_win_scale;
  layout.s = s;
  layout.check_size = rounded(15.0f * s);
  layout.margin = rounded(5.0f * s);
  layout.help_height = HELP_LINES * font_line_height(FONT_CATEGORY_OPTIONS, SMALL_ZOOM * s);
  layout.help_area = layout.margin + layout.help_height;
  layout.line_height = font_line_height(FONT_CATEGORY_OPTIONS, s);
  // Room for four cells, each the widest digit plus scaled padding, but at least 100 scaled
  // pixels. At scale 1 a digit 12 wide gives 68, so 100 is used; one 22 wide gives 108.
  const int digits = 4 * (rounded(5.0f * s) + font_widest_digit_width(FONT_CATEGORY_OPTIONS, s));
  layout.spin_width = digits > rounded(100.0f * s) ? digits : rounded(100.0f * s);
  layout.item_height = rounded(23.55f * s);
  int widest = 0;
  // The tabs do not exist yet, so options are measured without regard to whether their tab will
  // have a window.
  for (int i = 0; i < option_count; ++i) {
    const option_record* o = option_table[i];
    const int label = text_width_at(o->strings.name, s);
    int row = 0;
    switch (o->type) {
      case OPT_BOOL: row = layout.margin + layout.check_size + label; break;
      case OPT_STRING: row = strcmp(o->name, "username") == 0 ? 0 : label + layout.margin + rounded(332.0f * s); break;
      case OPT_FLOAT:
      case OPT_INT:
      case OPT_FLOAT_RANGE_FN:
      case OPT_INT_RANGE_FN: row = label + layout.spin_width + layout.margin; break;
      case OPT_MULTI: row = label + layout.margin + rounded(250.0f * s); break;
      case OPT_MULTI_ROW:
        // The item width must use the same expression as add_row, including its truncation: at
        // scale 1.25 the padding is 18 on each side, not 19. A difference would add up over the
        // items and the row would no longer fit.
        row = label;
        for (uint64_t k = 0; k < o->choice_count; ++k)
          row += text_width_at(choice_label(o, k), s) + 2 * static_cast<int>(15.0f * s) + layout.margin;
        break;
      default: break;
    }
    if (row > widest) widest = row;
  }
  layout.width = widest + 20 + rounded(20.0f * s);
  // The height does not depend on the number of rows. Tabs with more rows than fit scroll instead.
  layout.height = rounded(440.0f * s);
}

uint32_t take_widget_id() { return next_widget_id++; }

void install_handlers(int tab, const option_record* o) {
  // Both ids are read from the option, so add_row must store them before it calls this.
  const auto label = static_cast<uint32_t>(o->label_widget);
  const auto value = static_cast<uint32_t>(o->value_widget);
  wgt_set_hover_handler(tab, label, hover_label);
  wgt_set_click_handler(tab, label, click_label);
  wgt_set_hover_handler(tab, value, hover_value);
  switch (o->type) {
    case OPT_BOOL: wgt_set_click_handler(tab, value, click_checkbox); break;
    case OPT_STRING: wgt_set_key_handler(tab, value, key_text_field); break;
    case OPT_MULTI:
      wgt_set_click_handler(tab, value, click_list);
      wgt_set_key_handler(tab, value, key_list);
      break;
    case OPT_MULTI_ROW: wgt_set_click_handler(tab, value, click_list); break;
    // The four spin box kinds end up here. A kind with a different control needs a case of its
    // own.
    default:
      wgt_set_key_handler(tab, value, key_spinner);
      wgt_set_click_handler(tab, value, click_spinner);
      break;
  }
}

void add_list_item(int tab, const option_record* o, uint32_t list, uint64_t k, bool selected) {
  const float s = layout.s;
  if (o->type == OPT_MULTI) {
    // Items are stacked one item height plus a margin apart. At scale 1 that is 24 + 5 = 29, so
    // item 2 sits at 58. Using k for the place lets options_window_add_choice append later items
    // in line with the ones built here.
    const int y = static_cast<int>(k) * (layout.item_height + layout.margin);
    wgt_select_list_add_item_full(tab, list, 0, y, 0, choice_label(o, k), SMALL_ZOOM * s, selected);
  }
}

// One row; false when the option has none.
bool add_row(int index) {
  option_record* o = option_table[index];
  const int tab_index = o->tab;
  if (tab_index < 0 || tab_index >= OPTION_TAB_COUNT || !has_row(o)) return false;
  tab_slot& tab = tabs[tab_index];
  // Without its tab window the option is skipped, and no widget ids are used up.
  if (!win_get(tab.window_id)) return false;
  const int win = tab.window_id;
  const float s = layout.s;
  const int x = tab.x, y = tab.y, m = layout.margin, h = layout.line_height;
  const int content = win_content_width(win);
  row_copy& copy = copies[index];
  // Done before the control is added, since the control is bound to the copy and has to start with
  // the present value.
  load_copy(index);
  const uint32_t label = take_widget_id();
  const uint32_t value = take_widget_id();
  switch (o->type) {
    case OPT_BOOL: {
      // Half the difference in height, used to centre the smaller of the two. A line of 19 and a
      // box of 15 give 2 and the box moves down; a line of 11 gives -2 and the label moves down by
      // 2.
      const int f = (h - layout.check_size) / 2;
      wgt_add_checkbox_full(win, value, nullptr, x, f > 0 ? y + f : y, layout.check_size, layout.check_size, s, 0,
                            &copy.integer);
      wgt_add_label_full(win, label, nullptr, x + layout.check_size + m, f < 0 ? y - f : y, 0, s, o->strings.name);
      break;
    }
    case OPT_STRING: {
      const int width = rounded(332.0f * s);
      wgt_add_password_box_full(win, value, nullptr, content - width - 5, y, width, 0, s, PASSWORD_SHOWN, copy.text,
                                o->max_len);
      // The field was added with height 0 and works out its own, so the height is read back to
      // centre the label on it.
      const int field_height = wgt_height(win, value);
      wgt_add_label_full(win, label, nullptr, x, y + (field_height - h) / 2, 0, s, o->strings.name);
      break;
    }
    case OPT_FLOAT:
    case OPT_FLOAT_RANGE_FN:
    case OPT_INT:
    case OPT_INT_RANGE_FN: {
      wgt_add_label_full(win, label, nullptr, x, y, 0, s, o->strings.name);
      float low, high, step = 1.0f;
      // kind tells the spin box how to read the address in bound, so the two must change together:
      // integer for SPINNER_INT, real for SPINNER_FLOAT.
      uint8_t kind = SPINNER_INT;
      void* bound = &copy.integer;
      if (o->type == OPT_FLOAT) {
        low = o->min, high = o->max, step = o->step, kind = SPINNER_FLOAT, bound = &copy.real;
      } else if (o->type == OPT_FLOAT_RANGE_FN) {
        // The limit functions are asked once per build. Limits that change later reach the box at
        // the next rebuild.
        low = o->float_min_fn(), high = o->float_max_fn(), step = o->step, kind = SPINNER_FLOAT, bound = &copy.real;
      } else if (o->type == OPT_INT) {
        low = static_cast<float>(o->int_min), high = static_cast<float>(o->int_max);
      } else {
        low = static_cast<float>(o->int_min_fn()), high = static_cast<float>(o->int_max_fn());
      }
      wgt_add_spinner_full(win, value, nullptr, content - layout.spin_width - 5, y, layout.spin_width, h, low, high,
                           kind, step, s, bound);
      break;
    }
    case OPT_MULTI: {
      wgt_add_label_full(win, label, nullptr, x, y, 0, s, o->strings.name);
      const int width = rounded(250.0f * s);
      // Room for three items without the gap after the last one, plus 2 pixels. At scale 1 that is
      // 3 * 29 - 5 + 2 = 84.
      const int max_height = 3 * (layout.item_height + m) - m + 2;
      wgt_add_select_list_full(win, value, nullptr, content - width - 5, y, width, s, LIST_FILL[0], LIST_FILL[1],
                               LIST_FILL[2], max_height, static_cast<int>(o->choice_count) + 1);
      wgt_set_colour(win, value, GUI_COLOUR[0], GUI_COLOUR[1], GUI_COLOUR[2]);
      const int chosen = option_int_value(o);
      for (uint64_t k = 0; k < o->choice_count; ++k)
        add_list_item(win, o, value, k, static_cast<int>(k) == chosen);
      // The scroll position counts items and three are visible, so 10 choices can scroll to
      // position 7 at most.
      wgt_select_list_set_scroll_max(win, value, static_cast<int>(o->choice_count) - 3);
      wgt_select_list_set_selected(win, value, chosen);
      break;
    }
    case OPT_MULTI_ROW: {
      wgt_add_label_full(win, label, nullptr, x, y, 0, s, o->strings.name);
      const int label_width = wgt_width(win, label);
      // The width given here is provisional, as the items are measured while they are added; the
      // list is resized and moved afterwards.
      wgt_add_select_list_full(win, value, nullptr, x + label_width + m, y, rounded(350.0f * s), s, LIST_FILL[0],
                               LIST_FILL[1], LIST_FILL[2], 3 * (layout.item_height + m), 3);
      wgt_set_colour(win, value, GUI_COLOUR[0], GUI_COLOUR[1], GUI_COLOUR[2]);
      int p = 0;
      for (uint64_t k = 0; k < o->choice_count; ++k) {
        const char* text = choice_label(o, k);
        const int width = text_width_at(text, s) + 2 * static_cast<int>(15.0f * s);
        wgt_select_list_add_item_full(win, value, p, 0, width, text, SMALL_ZOOM * s, 0);
        p += width + m;
      }
      // The list is as wide as its row of items and sits at the right edge like the others.
      const int q = p - m;
      const int list_height = wgt_height(win, value);
      // q leaves out the gap after the last item: items of 60 and 70 with margin 5 give p = 140
      // and q = 135. With no choices q is negative, so the width is held at 0.
      wgt_resize(win, value, q > 0 ? q : 0, list_height);
      // Whichever of label and list is lower is centred on the other, and the taller one keeps the
      // row's y.
      if (list_height > h) {
        wgt_move(win, label, x, y + (list_height - h) / 2);
        wgt_move(win, value, content - q - 5, y);
      } else {
        wgt_move(win, value, content - q - 5, y + (h - list_height) / 2);
      }
      wgt_select_list_set_selected(win, value, option_int_value(o));
      break;
    }
    default: return false;
  }
  const int label_height = wgt_height(win, label);
  const int value_height = wgt_height(win, value);
  // Uses the real heights read back from the widgets, so the next row clears the taller of the
  // two.
  tab.y = static_cast<uint16_t>(y + (label_height > value_height ? label_height : value_height) + m);
  o->label_widget = static_cast<int>(label);
  o->value_widget = static_cast<int>(value);
  install_handlers(win, o);
  return true;
}

void build_window() {
  // Must come before compute_layout, which measures text in the options font.
  font_options_category_from_ui();
  compute_layout();
  const float s = layout.s;
  const int parent = mwin_parent_is_game(MW_OPTS) ? game_root_window_id : -1;
  const int id = win_create(w_config_str, parent, 0, mwin_get_pos_x(MW_OPTS), mwin_get_pos_y(MW_OPTS), layout.width,
                            layout.height, OPTIONS_WINDOW_FLAGS);
  mwin_set_id(MW_OPTS, id);
  ui_window* win = win_get(id);
  if (!win) return;
  win_apply_ui_scale(win, s);
  mwin_place_after_create(MW_OPTS);
  win_set_colour(id, 1, GUI_COLOUR[0], GUI_COLOUR[1], GUI_COLOUR[2], 0.0f);
  win_set_font(id, FONT_CATEGORY_OPTIONS);
  win_set_handler(id, WHK_DRAW, draw_options);
  win_set_handler(id, WHK_RESCALE, rescale_options);
  win_set_handler(id, WHK_NEW_FONT, new_font_options);
  win_set_handler(id, WHK_SHOW, show_options);
  win_set_handler(id, WHK_DESTROY, destroy_options);

  copy_count = option_count;
  // At least one element is allocated, since calloc of zero may return null and copy_of takes a
  // null array to mean that there is no window. The array must exist before add_row binds controls
  // to it.
  copies = static_cast<row_copy*>(calloc(static_cast<size_t>(copy_count > 0 ? copy_count : 1), sizeof(row_copy)));
  for (int i = 0; i < copy_count; ++i)
    if (option_table[i]->type == OPT_STRING && option_table[i]->max_len > 0)
      copies[i].text = static_cast<char*>(calloc(static_cast<size_t>(option_table[i]->max_len), 1));

  const uint32_t tabset =
      wgt_add_tabset_full(id, tabset_widget_id, nullptr, 5, 5, layout.width - 10,
                          layout.height - layout.help_area - 10, SMALL_ZOOM * s, 0, OPTION_TAB_COUNT, 20);
  // The id returned is kept for later calls on the tab set. On 0 the old id stays.
  if (tabset != 0) tabset_widget_id = tabset;
  for (int t = 0; t < OPTION_TAB_COUNT; ++t) {
    const int tab = wgt_tabset_add_tab(id, tabset_widget_id, tab_labels()[t], 0, 0, TAB_WINDOW_FLAGS);
    // A tab that could not be created is stored as -1, and add_row then skips its options.
    tabs[t] = {tab > 0 ? tab : -1, 5, 5};
  }
  for (int i = 0; i < option_count && i < copy_count; ++i) add_row(i);

  for (const tab_slot& t : tabs) {
    ui_window* tab = win_get(t.window_id);
    if (!tab) continue;
    // The tab window is the tab set's height less its tag row.
    const int visible = tab->height;
    // y now stands below the last row. If it is 600 and 380 are visible, the content can scroll by
    // 220.
    if (t.y > visible) {
      win_set_scroll_max(t.window_id, t.y - visible);
      win_set_scroll_step(t.window_id, wgt_tabset_tag_height(FONT_CATEGORY_OPTIONS, s));
    } else {
      win_set_scroll_step(t.window_id, 0);
      // Everything fits, so the bar is hidden, keeping its other flags, and the step of 0 stops
      // scrolling.
      if (tab->scrollbar_id >= 0) {
        ui_widget* bar = wgt_find(t.window_id, static_cast<uint32_t>(tab->scrollbar_id));
        if (bar) wgt_set_flags(t.window_id, bar->id, bar->flags | WIDGET_INVISIBLE);
      }
    }
  }
}

}  // namespace

int create_options_window() {
  // An existing window is shown again as it is. Choosing the parent and refreshing the values
  // happen in show_options.
  if (!win_get(window_id())) build_window();
  const int id = window_id();
  if (!win_get(id)) return -1;
  win_show(id);
  return win_select(id);
}

void fit_options_window_to_screen(ui_window* win) {
  if (!win || win->id != window_id()) return;
  if (!win_autoscale_to_screen(win, &options_win_scale)) return;
  // Both flags are set before hiding. The rebuild is left to rebuild_options_window_if_pending,
  // because the caller still holds win and it must not be destroyed here.
  rebuild_pending = 1;
  reopen_after_rebuild = 1;
  win_hide(win->id);
}

void rebuild_options_window_if_pending() {
  if (!rebuild_pending) return;
  const int id = window_id();
  ui_window* win = win_get(id);
  // A visible window is left alone and the flag stays set, so the rebuild happens at a later call
  // once it is hidden.
  if (!win || win->shown) return;
  // Saved before the window goes, because build_window takes its position from there.
  mwin_set_pos(MW_OPTS, win->screen_x, win->screen_y);
  // Closed from the last to the first so that the indexes of the remaining tabs do not shift. The
  // controls in the tabs go before win_destroy, whose handler frees the copies they point to.
  for (int t = OPTION_TAB_COUNT - 1; t >= 0; --t) wgt_tabset_close_tab(id, tabset_widget_id, t);
  win_destroy(id);
  mwin_set_id(MW_OPTS, -1);
  rebuild_pending = 0;
  // The text was wrapped for the old width and zoom. Dropping it makes the next hover wrap it
  // anew.
  help_text[0] = '\0';
  help_option = -1;
  if (reopen_after_rebuild) {
    reopen_after_rebuild = 0;
    create_options_window();
  }
}

void options_window_request_rebuild() {
  // Without a window there is nothing to redo, as the next build reads the current scale and font
  // anyway.
  if (win_get(window_id())) rebuild_pending = 1;
}

static void open_options_opener(int) { create_options_window(); }

// Lets the managed window code open the window and fit it to the screen through these two hooks.
void register_options_window() {
  mwin_set_opener(MW_OPTS, open_options_opener);
  mwin_fit_options_window = fit_options_window_to_screen;
}

int options_window_show_value(option_record* option) {
  const int index = option ? option_index_of(option) : -1;
  if (index < 0 || !copy_of(index) || option->value_widget <= 0) return 0;
  // An option keeps its widget id after the window is gone, so a positive id does not prove that
  // the row exists. The widget itself is looked up.
  if (!wgt_find(tab_window_of(option), static_cast<uint32_t>(option->value_widget))) return 0;
  show_variable(index);
  return 1;
}

void options_window_add_choice(option_record* option, uint64_t index) {
  const int tab = option ? tab_window_of(option) : -1;
  if (!win_get(tab) || option->value_widget <= 0 || option->type != OPT_MULTI) return;
  const auto list = static_cast<uint32_t>(option->value_widget);
  if (!wgt_find(tab, list)) return;
  add_list_item(tab, option, list, index, false);
  wgt_select_list_set_scroll_max(tab, list, static_cast<int>(option->choice_count) - 3);
}

void options_window_clear_choices(option_record* option) {
  const int tab = option ? tab_window_of(option) : -1;
  if (!win_get(tab) || option->value_widget <= 0) return;
  // Removes the items on screen; the option's own choices are not touched.
  wgt_select_list_clear(tab, static_cast<uint32_t>(option->value_widget));
}

// Does nothing when the option has no row. The colour lasts until a rebuild, which creates the
// control again.
void options_window_colour_value_widget(const char* name, float r, float g, float b) {
  option_record* o = find_option(name, INI_FILE_VAR);
  if (!o || o->value_widget <= 0) return;
  const int tab = tab_window_of(o);
  if (wgt_find(tab, static_cast<uint32_t>(o->value_widget)))
    wgt_set_colour(tab, static_cast<uint32_t>(o->value_widget), r, g, b);
}

int options_window_id() { return win_get(window_id()) ? window_id() : -1; }

int options_tab_window(int tab) {
  return tab >= 0 && tab < OPTION_TAB_COUNT && win_get(window_id()) ? tabs[tab].window_id : -1;
}

// Gives the id even while no window exists, so check options_window_id first.
uint32_t options_tabset_widget() { return tabset_widget_id; }

const char* options_window_help_text() { return help_text; }

int64_t options_context_menu() { return options_menu; }

void reset_options_window_for_tests() {
  // Frees the copies without destroying a window, so any window must be gone before this is
  // called. The widget id counter is left alone and goes on from where it was.
  destroy_options(nullptr);
  rebuild_pending = reopen_after_rebuild = 0;
  help_text[0] = '\0';
  help_option = -1;
  label_hovered = search_help_wanted = 0;
  search = {{0}, 0, 0, 0, -1, 0, 0};
  options_menu = -1;
  options_opened_from_screen = 0;
}
