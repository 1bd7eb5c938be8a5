// The emotes window. The list follows the emote table in its own order, so a row is only
// known after filling: every scroll, selection or category click fills the nine rows again
// and the description and trigger line with them. Double clicks are told apart by row and
// by the main loop's clock; send_emote keeps the server's one-a-second limit for every caller
// (the chat's emote words too). Main thread only.
#include "chat/emotes_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "actors/emotes.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

namespace {

constexpr uint32_t WINDOW_FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                                  WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
constexpr const char* WINDOW_NAME = "Emotes";
constexpr const char* CATEGORIES_TITLE = "Categories";
constexpr const char* EMOTES_TITLE = "Emotes";
constexpr const char* ACTIONS_CATEGORY = "Actions";
constexpr const char* TRIGGER_LABEL = "Trigger: ";
constexpr int DESCRIPTION_SIZE = 112;
constexpr int TRIGGER_SIZE = 100;
constexpr int DESCRIPTION_COLOUR = 8;
constexpr int TRIGGER_LABEL_COLOUR = 6;
constexpr int TRIGGER_WORD_COLOUR = 17;
// A colour travels inside the text as one byte, this base plus the colour's number: the trigger
// label's 6 becomes 133 and the trigger word's 17 becomes 144.
constexpr int COLOUR_CODE_FIRST = 127;
constexpr float TITLE_ZOOM = 0.785f;
// Only this share of a description's one-line width counts towards the window's width, because the
// description is wrapped and has two rows of space above the trigger line. One that is 300 pixels
// long asks for 180.
constexpr float DESCRIPTION_WIDTH_SHARE = 0.6f;
// Rows of text the window is high: the two titles, the category, nine emotes and three lines
// of description and trigger.
constexpr int WINDOW_ROWS = 15;
constexpr float SELECTED_BLUE[3] = {0.4627f, 0.5922f, 0.9725f};
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};

// Per run: the last emote sent, for the server's limit.
bool emote_sent = false;
uint32_t last_emote_time = 0;  // loop_time_ms of the last emote sent

// Per window (it lives from its first opening to the end of the run).
int emotes_win = -1;
int category = 0;  // the selected category; -1 none
// Borrowed pointers to the emote table's values, never freed here. Rows past the end of the list
// are null, so readers must check each one.
const emote_def* rows[EMOTES_VISIBLE_ROWS];
// Compared by address with the rows when drawing. It stays set when its emote scrolls out of view,
// so the description and trigger remain. Null when an empty row was clicked.
const emote_def* selected = nullptr;
char description[DESCRIPTION_SIZE];
char trigger[TRIGGER_SIZE];
// The list row of the previous click, or -1 when the next click cannot complete a double click.
int last_row = -1;
uint32_t last_click_time = 0;  // loop_time_ms
int shown_position = 0;        // the scrollbar position the rows were filled at
// Measured by lay_out over the emote commands. It sets both the width of the boxes and the width
// at which the description wraps, so it must be known before fill_list runs with a selection.
int widest_text = 0;           // pixels

// Layout at the window's scale.
struct layout {
  int d, e, r, c, h, w, categories_height, emotes_height, emotes_top;
};

// Works out all positions from the window's scale and line height, so that drawing, hit tests and
// the position getters agree. At scale 1 with 15-pixel lines, d is 2, e is 5 and c is 20; the
// category box is 19 high, the gap h is 25, so the emote box starts at 64 and is 139 high.
layout layout_of(const ui_window* win) {
  layout l{};
  const float s = win->scale;
  // Adding 0.5 before the cast rounds to the nearest pixel: at scale 1.5 this gives 3, and the
  // margin below gives 8.
  l.d = static_cast<int>(2 * s + 0.5f);
  l.e = static_cast<int>(5 * s + 0.5f);
  l.r = win->small_line_height;
  l.c = l.e + l.r;
  l.h = l.r + 2 * l.e;
  l.w = 2 * l.d + widest_text;
  l.categories_height = l.r + 2 * l.d;
  l.emotes_height = 2 * l.d + EMOTES_VISIBLE_ROWS * l.r;
  l.emotes_top = l.c + l.categories_height + l.h;
  return l;
}

int width_of(const char* text, const ui_window* win) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), win->font_category,
                         win->small_zoom);
}

// Walks the command table backwards from emote to word. If several words lead to the same emote,
// the first in the table's order wins; with none, the result is null and the trigger line stays
// empty.
const char* trigger_word_of(const emote_def* emote) {
  if (!emote_commands || !emote) return nullptr;
  hash_table_iter_begin(emote_commands);
  while (hash_entry* entry = hash_table_iter_next(emote_commands)) {
    const auto* command = static_cast<const emote_command*>(entry->value);
    if (command && command->emote == emote) return command->command;
  }
  return nullptr;
}

// Rebuilds the rows, description and trigger from the category, scrollbar position and selection.
// Everything is cleared first, so an early exit leaves empty rows and texts, not stale ones.
void fill_list() {
  std::fill(std::begin(rows), std::end(rows), nullptr);
  description[0] = trigger[0] = '\0';
  const int position = std::max(0, wgt_scrollbar_get_pos(emotes_win, EMOTES_SCROLLBAR_ID));
  shown_position = position;
  if (category == 0 && emote_table) {
    int skipped = 0, kept = 0;
    hash_table_iter_begin(emote_table);
    while (hash_entry* entry = hash_table_iter_next(emote_table)) {
      const auto* emote = static_cast<const emote_def*>(entry->value);
      // Emotes tied to a pose are left out before any skipping, so the scroll position counts
      // listed emotes only. At position 3 the first row shows the fourth emote without a pose.
      if (!emote || emote->pose != EMOTE_NO_POSE) continue;
      if (skipped < position) {
        ++skipped;
        continue;
      }
      if (kept < EMOTES_VISIBLE_ROWS) rows[kept++] = emote;
    }
  }
  if (!selected) return;
  // The field may be filled to its last byte without a terminator, so the length is bounded by the
  // array's size.
  const size_t n = strnlen(selected->desc, sizeof(selected->desc));
  font_wrap_coloured_text(DESCRIPTION_COLOUR, reinterpret_cast<const unsigned char*>(selected->desc), n, widest_text,
                          reinterpret_cast<unsigned char*>(description), sizeof(description), 1.0f);
  if (const char* word = trigger_word_of(selected))
    snprintf(trigger, sizeof(trigger), "%cTrigger: %c%s", COLOUR_CODE_FIRST + TRIGGER_LABEL_COLOUR,
             COLOUR_CODE_FIRST + TRIGGER_WORD_COLOUR, word);
}

// Measures the widest text, then sizes the window and places the scrollbar to the right of the
// boxes. Every command is measured, not just the visible rows, so scrolling never changes the
// width.
void lay_out(ui_window* win) {
  widest_text = 0;
  if (emote_commands) {
    const int label = width_of(TRIGGER_LABEL, win);
    hash_table_iter_begin(emote_commands);
    while (hash_entry* entry = hash_table_iter_next(emote_commands)) {
      const auto* command = static_cast<const emote_command*>(entry->value);
      if (!command || !command->emote) continue;
      // One spare zero byte ends the copy even when the name fills its whole field; width_of needs
      // a terminated string.
      char name[sizeof(command->emote->name) + 1] = {};
      char desc[sizeof(command->emote->desc) + 1] = {};
      memcpy(name, command->emote->name, sizeof(command->emote->name));
      memcpy(desc, command->emote->desc, sizeof(command->emote->desc));
      widest_text = std::max({widest_text, width_of(name, win),
                              static_cast<int>(DESCRIPTION_WIDTH_SHARE * static_cast<float>(width_of(desc, win))),
                              label + width_of(command->command, win)});
    }
  }
  // Must follow the measuring loop, because layout_of takes the box width from widest_text.
  const layout l = layout_of(win);
  // With 15-pixel lines at scale 1 the height is 8 + 225 + 25 = 258. The emote box ends at 203,
  // the description starts at 208 and the trigger at 238, which leaves one margin below it.
  win_resize(emotes_win, 2 * l.e + l.w + win->box_size, 4 * l.d + WINDOW_ROWS * l.r + 5 * l.e);
  wgt_move(emotes_win, EMOTES_SCROLLBAR_ID, l.e + l.w, l.emotes_top);
  wgt_resize(emotes_win, EMOTES_SCROLLBAR_ID, win->box_size, l.emotes_height);
}

void draw_at(int x, int y, const char* text, float zoom) {
  render_text(x, y, text, strlen(text), FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_LIST_END);
}

int draw_window(ui_window* win) {
  // Catches scrollbar moves that did not come through click_window. It runs before the GL check,
  // so the rows follow the scrollbar even when nothing can be drawn.
  if (wgt_scrollbar_get_pos(emotes_win, EMOTES_SCROLLBAR_ID) != shown_position) fill_list();
  if (!widget_gl_ready()) return 1;
  const layout l = layout_of(win);
  const float zoom = TITLE_ZOOM * win->scale;
  glColor3f(win->border_colour[0], win->border_colour[1], win->border_colour[2]);
  draw_at(l.e, l.c - l.r, CATEGORIES_TITLE, zoom);
  draw_at(l.e, l.emotes_top - l.r, EMOTES_TITLE, zoom);
  glColor3fv(category == 0 ? SELECTED_BLUE : WHITE);
  draw_at(l.d + l.e, l.d + l.c, ACTIONS_CATEGORY, win->small_zoom);
  for (int i = 0; i < EMOTES_VISIBLE_ROWS; ++i) {
    if (!rows[i]) continue;
    char name[sizeof(rows[i]->name) + 1] = {};
    memcpy(name, rows[i]->name, sizeof(rows[i]->name));
    glColor3fv(rows[i] == selected ? SELECTED_BLUE : WHITE);
    draw_at(l.d + l.e, l.d + l.emotes_top + i * l.r, name, win->small_zoom);
  }
  // The outlines are plain coloured lines, so texturing is off while they are drawn and must be on
  // again for the text that follows.
  glDisable(GL_TEXTURE_2D);
  glColor3f(win->line_colour[0], win->line_colour[1], win->line_colour[2]);
  gl_outline(static_cast<float>(l.e), static_cast<float>(l.c), static_cast<float>(l.e + l.w),
             static_cast<float>(l.c + l.categories_height));
  gl_outline(static_cast<float>(l.e), static_cast<float>(l.emotes_top), static_cast<float>(l.e + l.w),
             static_cast<float>(l.emotes_top + l.emotes_height));
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
  if (selected) {
    draw_at(l.e, win->height - l.e - 3 * l.r, description, zoom);
    draw_at(l.e, win->height - l.e - l.r, trigger, zoom);
  }
  return 1;
}

// Returns 1 for input it used and 0 otherwise. Any click or wheel step outside the emote box
// clears last_row, so the two halves of a double click cannot have such input between them.
int click_window(ui_window* win, int x, int y, int flags) {
  const layout l = layout_of(win);
  const bool in_emotes = y > l.emotes_top && y < l.emotes_top + l.emotes_height;
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    if (!in_emotes) {
      last_row = -1;
      return 0;
    }
    if (flags & CLICK_FLAG_WHEEL_UP)
      wgt_scrollbar_step_up(emotes_win, EMOTES_SCROLLBAR_ID);
    else
      wgt_scrollbar_step_down(emotes_win, EMOTES_SCROLLBAR_ID);
    fill_list();
    return 1;
  }
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT)) || x <= l.e) {
    last_row = -1;
    return 0;
  }
  int handled = 0;
  if (y > l.c && y < l.c + l.categories_height) {
    category = 0;
    fill_list();
    last_row = -1;
    handled = 1;
  } else if (in_emotes && l.r > 0) {
    // The box is higher than its rows by two paddings, so the quotient can reach one past the last
    // row. With 15-pixel rows, a click 137 pixels down gives 9 and is held to row 8. The line
    // height test above prevents a division by zero.
    const int row = std::min((y - l.emotes_top) / l.r, EMOTES_VISIBLE_ROWS - 1);
    // A click on an empty row clears the selection, and the refill then empties the description
    // and trigger.
    selected = rows[row];
    fill_list();
    // The time is compared before it is updated below. last_row stays set after a double click, so
    // a quick third click tries to send again and send_emote's limit decides.
    if (last_row == row && selected && loop_time_ms - last_click_time < EMOTE_DOUBLE_CLICK_MS)
      send_emote(selected->id);
    last_row = row;
    handled = 1;
  } else {
    last_row = -1;
  }
  last_click_time = loop_time_ms;
  return handled;
}

int rescale_window(ui_window* win) {
  lay_out(win);
  return 1;
}

int font_changed(ui_window* win, int changed) {
  if (changed != FONT_CATEGORY_UI) return 0;
  lay_out(win);
  return 1;
}

void open_by_index(int) { open_emotes_window(); }

}  // namespace

// Drops an emote that comes too soon instead of queuing it. Refused calls leave the time alone, so
// repeated tries do not lengthen the wait. The id is cut to one byte for the message.
void send_emote(int emote_id) {
  // emote_sent lets the first emote through even when the clock is still near zero. The unsigned
  // difference stays right when the clock wraps: from 4294967200 to 100 it is 196.
  if (emote_sent && loop_time_ms - last_emote_time <= EMOTE_SEND_INTERVAL_MS) return;
  const uint8_t message[2] = {PERFORM_EMOTE, static_cast<uint8_t>(emote_id)};
  send_message_buffer(message, sizeof(message));
  emote_sent = true;
  last_emote_time = loop_time_ms;
}

// An existing window is only shown and raised, keeping its selection and scroll position.
// Otherwise it is created, given its handlers and scrollbar, and then filled.
void open_emotes_window() {
  if (win_get(emotes_win)) {
    win_show(emotes_win);
    win_raise(emotes_win, 0, 0);
    return;
  }
  const int parent = mwin_parent_is_game(MW_EMOTEWIN) ? game_root_window_id : -1;
  emotes_win = win_create(WINDOW_NAME, parent, 0, mwin_get_pos_x(MW_EMOTEWIN), mwin_get_pos_y(MW_EMOTEWIN), 0, 0,
                          WINDOW_FLAGS);
  ui_window* win = win_get(emotes_win);
  if (!win) return;
  mwin_set_id(MW_EMOTEWIN, emotes_win);
  win_set_handler(emotes_win, WHK_DRAW, draw_window);
  win_set_handler(emotes_win, WHK_CLICK, click_window);
  win_set_handler(emotes_win, WHK_RESCALE, rescale_window);
  win_set_handler(emotes_win, WHK_NEW_FONT, font_changed);
  const int entries = emote_table ? emote_table->entry_count : 0;
  wgt_add_scrollbar_full(emotes_win, EMOTES_SCROLLBAR_ID, nullptr, 0, 0, 1, 1, win->scale, 0, 0, 1,
                         std::max(0, entries - EMOTES_VISIBLE_ROWS));
  mwin_attach_scale(emotes_win, MW_EMOTEWIN);
  // The window was created 0 by 0, so its real size is set here before it is placed. fill_list
  // comes last because it wraps to the width measured here.
  lay_out(win);
  mwin_place_after_create(MW_EMOTEWIN);
  fill_list();
}

void register_emotes_window() { mwin_set_opener(MW_EMOTEWIN, open_by_index); }

// Asks the window system again instead of trusting the stored number, so an id whose window is
// gone is reported as -1.
int emotes_window_id() { return win_get(emotes_win) ? emotes_win : -1; }
const emote_def* emotes_row(int row) { return row >= 0 && row < EMOTES_VISIBLE_ROWS ? rows[row] : nullptr; }
const emote_def* selected_emote() { return selected; }
const char* emote_description_text() { return description; }
const char* emote_trigger_text() { return trigger; }

// This and the getters below compute the layout afresh in pixels, so they follow the current
// scale; without a window they return 0.
int emotes_box_top() {
  const ui_window* win = win_get(emotes_win);
  return win ? layout_of(win).emotes_top : 0;
}
int emotes_row_height() {
  const ui_window* win = win_get(emotes_win);
  return win ? win->small_line_height : 0;
}
int emote_categories_top() {
  const ui_window* win = win_get(emotes_win);
  return win ? layout_of(win).c : 0;
}
int emote_categories_height() {
  const ui_window* win = win_get(emotes_win);
  return win ? layout_of(win).categories_height : 0;
}
int emotes_margin() {
  const ui_window* win = win_get(emotes_win);
  return win ? layout_of(win).e : 0;
}

// Destroys the window while its id is still known, then restores the starting values. The send
// limit is cleared too, so the next emote goes out at once.
void reset_emotes_window() {
  if (win_get(emotes_win)) win_destroy(emotes_win);
  emotes_win = -1;
  category = 0;
  selected = nullptr;
  std::fill(std::begin(rows), std::end(rows), nullptr);
  description[0] = trigger[0] = '\0';
  last_row = -1;
  last_click_time = 0;
  shown_position = 0;
  widest_text = 0;
  emote_sent = false;
  last_emote_time = 0;
}
