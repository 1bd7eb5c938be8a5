// Ranging statistics: counted as your missiles leave, shown by the Ranging window. The rates
// read 0 until there is something to divide by.
#include "windows/range_stats.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"
#include "windows/session.h"

// Keeps a few running counters and derives text rows from them on demand, so the window and the
// console summary show the same figures. count_ranging_shot feeds the counters; the misses and
// rates are worked out whenever ranging_row_value is called, and nothing formatted is cached.
// Opening the window hooks up its handlers and has lay_out fix the size and the value column that
// draw_window relies on. The menu line only sets a flag, and the next draw does the printing.
ranging_statistics ranging_stats = {};

namespace {

constexpr int COLOUR_TITLE = 10;
constexpr int COLOUR_ROW = 3;
constexpr int TITLE_MENU_OWN_LINES = 6;
// The rows' places in line heights below the top margin.
constexpr int ROW_LINES[RANGING_ROWS] = {0, 1, 2, 4, 5, 7};
constexpr int WINDOW_LINES = 8;
// Sample that reserves the value column. A longer value does not widen the window, since lay_out
// never measures the real values.
constexpr const char* WIDEST_VALUE = "100.00 exp";

// Per window: made on first use, kept until shutdown.
int range_win = -1;
// Left edge of the value column: written by lay_out, read by draw_window, so a layout must come
// before the first draw.
int value_x = 0;
bool print_pending = false;

// A percentage, 3 of 8 giving 37.5. The test of whole keeps the division away from zero.
double rate(uint32_t part, uint32_t whole, bool has) {
  return has && whole > 0 ? static_cast<double>(part) / whole * 100.0 : 0.0;
}

int text_width(const ui_window* win, const char* text) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), win->font_category,
                         win->small_zoom);
}

// The label column is as wide as the longest label, then comes a gap of two "M" widths. With a
// margin of 5, an "M" of 8 and a longest label of 120, values start at 5 + 16 + 120 = 141. A row
// height of 15 gives a window height of 10 + 8 * 15 = 130.
int lay_out(ui_window* win) {
  const int m = static_cast<int>(win->scale * 5.0f);
  const int e = text_width(win, "M");
  const int r = win->small_line_height;
  int n = 0;
  for (int i = 0; i < RANGING_ROWS; ++i) n = std::max(n, text_width(win, ranging_row_label(i)));
  value_x = m + 2 * e + n;
  win_resize(win->id, text_width(win, WIDEST_VALUE) + 2 * e + 2 * m + n + win->box_size, 2 * m + WINDOW_LINES * r);
  return 1;
}

int font_changed(ui_window* win, int category) {
  if (category != FONT_CATEGORY_UI) return 0;
  return lay_out(win);
}

// The summary on the console: the title, then each row with its label padded to the longest.
void print_summary() {
  add_coloured_text_line(COLOUR_TITLE, CHAT_SERVER, ranging_win_title_str, -1);
  int longest = 0;
  for (int i = 0; i < RANGING_ROWS; ++i) longest = std::max(longest, static_cast<int>(strlen(ranging_row_label(i))));
  for (int i = 0; i < RANGING_ROWS; ++i) {
    char line[160];
    snprintf_capped(line, sizeof(line), "%-*s %s", longest, ranging_row_label(i), ranging_row_value(i).c_str());
    add_coloured_text_line(COLOUR_ROW, CHAT_SERVER, line, -1);
  }
}

int draw_window(ui_window* win) {
  // Handled ahead of the GL test, so a requested summary is printed even when nothing can be
  // drawn. Clearing the flag first gives one printout per request.
  if (print_pending) {
    print_pending = false;
    print_summary();
  }
  if (!widget_gl_ready()) return 1;
  const int m = static_cast<int>(win->scale * 5.0f);
  glColor3f(1.0f, 1.0f, 1.0f);
  for (int i = 0; i < RANGING_ROWS; ++i) {
    const int y = m + ROW_LINES[i] * win->small_line_height;
    const char* label = ranging_row_label(i);
    const std::string value = ranging_row_value(i);
    render_text(m, y, label, strlen(label), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom),
                TEXT_OPTION_LIST_END);
    render_text(value_x, y, value.c_str(), value.size(), win->font_category, TEXT_OPTION_SCALE,
                static_cast<double>(win->small_zoom), TEXT_OPTION_LIST_END);
  }
  return 1;
}

int title_menu_chosen(ui_window* win, int widget_id, int mx, int my, int line) {
  if (line < TITLE_MENU_OWN_LINES) return win_title_menu_handler(win, widget_id, mx, my, line);
  if (line == RANGING_MENU_PRINT_LINE) print_pending = true;
  return 1;
}

void open_by_index(int) { open_ranging_window(); }

}  // namespace

void count_ranging_shot(int shot_kind) {
  ++ranging_stats.shots;
  // A critical raises both counters, so kinds 0, 1 and 2 in turn leave 3 shots, 2 hits and 1
  // critical. Hits therefore never outrun shots here, which the unsigned subtraction for the
  // misses needs.
  if (shot_kind == 1 || shot_kind == 2) ++ranging_stats.hits;
  if (shot_kind == 2) ++ranging_stats.critical_hits;
  ranging_stats.exp_at_last_shot = ranging_session_exp();
}

const char* ranging_row_label(int row) {
  switch (row) {
    case 0: return ranging_total_shots_str;
    case 1: return ranging_sucessful_shots_str;
    case 2: return ranging_missed_shots_str;
    case 3: return ranging_success_rate_str;
    case 4: return ranging_critical_rate_str;
    case 5: return ranging_exp_per_arrow_str;
    default: return "";
  }
}

std::string ranging_row_value(int row) {
  const ranging_statistics& s = ranging_stats;
  char text[48] = "";
  switch (row) {
    case 0: snprintf_capped(text, sizeof(text), "%d", static_cast<int>(s.shots)); break;
    case 1: snprintf_capped(text, sizeof(text), "%d", static_cast<int>(s.hits)); break;
    case 2: snprintf_capped(text, sizeof(text), "%d", static_cast<int>(s.shots - s.hits)); break;
    case 3: snprintf_capped(text, sizeof(text), "%.2f %%", rate(s.hits, s.shots, s.hits >= 1)); break;
    // The critical rate is a share of the hits, not of the shots: 10 shots with 4 hits and 1
    // critical read 40.00 % success and 25.00 % critical.
    case 4: snprintf_capped(text, sizeof(text), "%.2f %%", rate(s.critical_hits, s.hits, s.critical_hits >= 1)); break;
    case 5:
      // Uses the experience sampled at the last shot, so gains that arrive later show only after
      // the next one. 500 experience over 20 shots reads 25.00 exp.
      snprintf_capped(text, sizeof(text), "%.2f exp",
                      s.shots >= 1 ? static_cast<double>(s.exp_at_last_shot) / s.shots : 0.0);
      break;
    default: break;
  }
  return text;
}

void open_ranging_window() {
  if (win_get(range_win)) {
    win_show(range_win);
    win_raise(range_win, 0, 0);
    return;
  }
  const int parent = mwin_parent_is_game(MW_RANGE) ? game_root_window_id : -1;
  constexpr uint32_t FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                             WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
  // Created with no size; lay_out below gives it one.
  range_win = win_create(ranging_win_title_str, parent, 0, mwin_get_pos_x(MW_RANGE), mwin_get_pos_y(MW_RANGE), 0, 0,
                         FLAGS);
  ui_window* win = win_get(range_win);
  if (!win) {
    range_win = -1;
    return;
  }
  mwin_set_id(MW_RANGE, range_win);
  win_set_handler(range_win, WHK_DRAW, draw_window);
  win_set_handler(range_win, WHK_RESCALE, lay_out);
  win_set_handler(range_win, WHK_NEW_FONT, font_changed);
  if (ctxmenu_is_valid(win->title_menu)) ctxmenu_add_text(win->title_menu, cm_ranging_menu_str, title_menu_chosen);
  mwin_attach_scale(range_win, MW_RANGE);
  // Runs after the scale is attached because it reads win->scale, and before the placing so that
  // the window has its size by then.
  lay_out(win);
  mwin_place_after_create(MW_RANGE);
}

void register_ranging_window() { mwin_set_opener(MW_RANGE, open_by_index); }

// Asks the window system again, so the id of a window that has since gone reads as -1.
int ranging_window_id() { return win_get(range_win) ? range_win : -1; }
