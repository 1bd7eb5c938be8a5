// The session's start values live in memory only. The connection notes when it was lost; the
// next full block after a reconnection moves the session's start on by the time offline, and
// a session that starts afresh drops any older note, so an offline time from before it is
// never taken off later.
#include "windows/session.h"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "items/counters.h"
#include "net/connection.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/basic_widgets.h"
#include "ui/named_colours.h"
#include "ui/relayout_handlers.h"
#include "ui/widget_gl.h"
#include "ui/widgets.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/range_stats.h"

// Measures a play session by storing each skill's experience at the start and subtracting it from
// the current value whenever a figure is needed. begin_or_continue_session decides whether a
// session starts, resumes or is replaced, while record_exp_gain and count_tile_moves add the gains
// and steps. The tab keeps no copy of these figures: session_tab_texts rebuilds its strings from
// the shared state on every draw. Drawing and mouse handling share one layout, so it must be
// recomputed whenever the scale or UI font changes.
uint32_t last_disconnect_time = 0;
// Milliseconds in 32 bits, held in a pointer so that another clock can be put in. The count wraps
// after about 49.7 days; unsigned differences stay right across one wrap.
uint32_t (*session_clock)() = [] { return static_cast<uint32_t>(SDL_GetTicks()); };

// Per session: cleared when it starts (first block, server change, Reset).
int last_exp_gain[SKILL_COUNT];
int max_exp_gain[SKILL_COUNT];
int session_selected_row = -1;
int session_hovered_row = -1;

namespace {

constexpr int COLOUR_GREY = 7;
constexpr int COLOUR_GAIN = 10;
constexpr size_t SERVER_HOST_SIZE = 60;
// The tab's rows in row steps below its top: the header, the skills, the summary lines.
constexpr int FIRST_SKILL_STEP = 2;
// One blank step separates skills and summary. With 13 skills, for example, they take steps 2 to
// 14 and the summary 16 to 18, which 19 tab steps just hold. TAB_STEPS and RESET_STEP are fixed
// numbers and do not follow SKILL_COUNT.
constexpr int SUMMARY_STEP = FIRST_SKILL_STEP + SKILL_COUNT + 1;
constexpr int TAB_STEPS = 19;
constexpr int RESET_STEP = 16;
constexpr const char* HEADINGS[4] = {"Skill", "Total Exp", "Max Exp", "Last Exp"};
constexpr const char* SUMMARY_NAMES[3] = {"Session Time", "Exp/Min", "Distance"};
constexpr const char* WIDEST_VALUE = "88888888";
constexpr uint32_t MS_PER_MINUTE = 60000;
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};

// Per session.
uint32_t start_exp[SKILL_COUNT];
uint32_t start_time = 0;  // session_clock ms
bool started = false;
int distance = 0;
// Per run: the server of the session and your last cell.
int server_port = 0;  // 0 until the first block
char server_host[SERVER_HOST_SIZE] = "";
// The -1 pair means no cell seen yet, so the first position read counts as a step.
int last_tile_x = -1, last_tile_y = -1;
// Per tab window.
int tab_window = -1;
uint32_t reset_button = 0;
uint32_t last_reset_click = 0;  // win_clock ms
bool over_reset = false;
// Written by lay_out and read by the draw, click and hover handlers. While still zeroed its
// row_step is 0, which session_row_at answers with no row.
session_tab_layout layout{};

uint32_t current_exp(int row) { return *skill_display_table[row].exp; }

// Makes the present experience the new zero point. Distance and the ranging counters are left
// alone; reset_session clears those itself.
void start_values() {
  for (int i = 0; i < SKILL_COUNT; ++i) {
    max_exp_gain[i] = last_exp_gain[i] = 0;
    start_exp[i] = current_exp(i);
  }
  start_time = session_clock();
}

// Leaves out the overall row, which would count the same experience twice, and adds in 64 bits so
// the sum cannot wrap at the 32-bit limit.
uint64_t twelve_skill_total() {
  uint64_t sum = 0;
  for (int i = 0; i < SKILL_COUNT; ++i)
    if (i != SKILL_OVERALL) sum += current_exp(i) - start_exp[i];
  return sum;
}

int text_width(const char* text, int category, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), category, zoom);
}

// ---- the tab ----

void lay_out(ui_window* win) {
  layout = make_session_tab_layout(win->font_category, win->small_zoom, win->scale, win->line_height);
  win_resize(win->id, layout.width, layout.height);
  // An id of 0 means the button does not exist yet. Otherwise its right edge is lined up with the
  // last column: an edge at 400 and a width of 60 put it at x 340.
  if (reset_button) {
    const int width = wgt_width(win->id, reset_button);
    wgt_move(win->id, reset_button, layout.right[3] - width, layout.reset_top);
  }
}

int draw_tab(ui_window* win) {
  if (widget_gl_ready()) {
    for (const session_tab_text& t : session_tab_texts(layout)) {
      if (t.colour == SESSION_SELECTED)
        gl_colour_by_name("global.mouseselected");
      else if (t.colour == SESSION_HOVERED)
        gl_colour_by_name("global.mousehighlight");
      else
        glColor3f(1.0f, 1.0f, 1.0f);
      render_text(t.x, t.y, t.text.c_str(), t.text.size(), win->font_category, TEXT_OPTION_SCALE,
                  static_cast<double>(win->small_zoom), TEXT_OPTION_HALIGN, t.halign, TEXT_OPTION_LIST_END);
    }
    // The line carries no texture coordinates, so texturing is off for it and back on for the text
    // drawn afterwards.
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    // Middle of the empty step between headings and skills: a top of 21 and a step of 16 give 21 +
    // 16 + 8 = 45.
    const float line_y = static_cast<float>(layout.top + layout.row_step + layout.row_step / 2);
    glBegin(GL_LINES);
    glVertex2f(0.0f, line_y);
    glVertex2f(static_cast<float>(win->width), line_y);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    if (over_reset && show_help_text && !disable_double_click)
      win_font_draw(0, win->height + 10, session_reset_help_str, static_cast<int>(strlen(session_reset_help_str)),
                    win->font_category, win->small_zoom, WHITE, window_width - 80, 1);
  }
  // Hover marks last for one draw. The hover handlers set them again while the pointer stays;
  // without this clearing the highlight would remain after it has left.
  over_reset = false;
  session_hovered_row = -1;
  return 1;
}

int click_tab(ui_window*, int x, int y, int flags) {
  // Wheel events are passed on unhandled, so scrolling over the tab selects nothing.
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) return 0;
  const int row = session_row_at(layout, x, y);
  if (row < 0) return 0;
  session_selected_row = row;
  play_named_sound("Button Click");
  return 1;
}

int hover_tab(ui_window*, int x, int y) {
  session_hovered_row = session_row_at(layout, x, y);
  return session_hovered_row >= 0;
}

int reset_clicked(ui_widget*, int, int, int, void*) {
  // An unconfirmed click is still reported as handled, but leaves the session as it is.
  if (!double_click_confirmed(&last_reset_click)) return 1;
  reset_session();
  return 1;
}

int reset_hovered(ui_widget*, int, int, void*) {
  over_reset = true;
  return 1;
}

int destroy_tab(ui_window* win) {
  // Only the current tab's window clears these ids, so destroying an older one does not detach a
  // newer tab. The button id goes too, as lay_out would otherwise move a widget that no longer
  // exists.
  if (win->id == tab_window) {
    tab_window = -1;
    reset_button = 0;
  }
  return 1;
}

std::string format(const char* fmt, auto... values) {
  char text[64];
  snprintf_capped(text, sizeof(text), fmt, values...);
  return text;
}

}  // namespace

void begin_or_continue_session() {
  const std::string& host = get_connection().host();
  const int port = get_connection().port();
  if (server_port <= 0) {
    server_port = port;
    // Only the first 59 characters fit beside the terminator, and the comparison below stops at
    // the same length. Otherwise a longer host name would look like a new server each time.
    strcpy_capped(server_host, host.c_str(), sizeof(server_host));
  } else if (port != server_port || strncmp(host.c_str(), server_host, sizeof(server_host) - 1) != 0) {
    add_coloured_text_line(COLOUR_GREY, CHAT_SERVER, "Server changed so resetting session stats", -1);
    started = false;
    server_port = port;
    strcpy_capped(server_host, host.c_str(), sizeof(server_host));
  }
  if (started) {
    if (last_disconnect_time != 0) {
      // Shifting the start forward hides the time offline. A start of 1000, a loss at 61000 and a
      // return at 91000 move the start to 31000, so 60000 ms have elapsed, as at the loss. The
      // note is then zeroed so that the next block does not shift it again.
      start_time += session_clock() - last_disconnect_time;
      last_disconnect_time = 0;
    }
    return;
  }
  start_values();
  last_disconnect_time = 0;
  started = true;
}

void record_exp_gain(int skill, int gain) {
  if (skill < 0 || skill >= SKILL_COUNT) return;
  // Recorded before the threshold test, so the tab shows gains too small to be announced.
  last_exp_gain[skill] = gain;
  max_exp_gain[skill] = std::max(max_exp_gain[skill], gain);
  // A threshold of 0 or less turns the console lines off. The limit itself counts: at 100, a gain
  // of 99 is silent and 100 is printed. Overall gains are never announced.
  if (skill == SKILL_OVERALL || exp_log_threshold <= 0 || gain < exp_log_threshold) return;
  char line[128];
  snprintf_capped(line, sizeof(line), "You gained %d exp for %s.", gain, skill_display_table[skill].name->name);
  add_coloured_text_line(COLOUR_GAIN, CHAT_SERVER, line, -1);
}

// Counts changes of cell, not their length: a jump across many cells adds one, and standing still
// adds nothing.
void count_tile_moves() {
  int x = 0, y = 0;
  if (!read_your_tile_position(&x, &y)) return;
  if (x == last_tile_x && y == last_tile_y) return;
  last_tile_x = x;
  last_tile_y = y;
  ++distance;
}

uint32_t ranging_session_exp() { return player_stats.ranging_exp - start_exp[SKILL_RANGING]; }

void reset_session() {
  // Comes first so that a pending disconnection note is used up; left in place, it would push the
  // fresh start time forward at the next block. It also marks the session as started, without
  // which the elapsed time would read 0.
  begin_or_continue_session();
  start_values();
  reset_session_counters();
  // exp_at_last_shot keeps its old value, which does not show because the experience per arrow
  // reads 0 while shots is 0.
  ranging_stats.shots = ranging_stats.hits = ranging_stats.critical_hits = 0;
  distance = 0;
}

int session_distance() { return distance; }

// Goes further than a reset: the server and last cell are forgotten too, so the next
// begin_or_continue_session adopts whichever server it finds without announcing a change.
void clear_session() {
  for (int i = 0; i < SKILL_COUNT; ++i) start_exp[i] = 0, max_exp_gain[i] = last_exp_gain[i] = 0;
  start_time = 0;
  started = false;
  distance = 0;
  server_port = 0;
  server_host[0] = '\0';
  last_tile_x = last_tile_y = -1;
  session_selected_row = session_hovered_row = -1;
  last_disconnect_time = 0;
}

session_tab_layout make_session_tab_layout(int category, float small_zoom, float scale, int line_height) {
  session_tab_layout l{};
  l.margin = static_cast<int>(scale * 10.0f);
  // Sizes are stated for a line height of 18 and scaled with rounding: 18 gives a top of 21 and a
  // step of 16, while 27 gives 32 and 24.
  l.top = static_cast<int>(21.0f * static_cast<float>(line_height) / 18.0f + 0.5f);
  l.row_step = static_cast<int>(16.0f * static_cast<float>(line_height) / 18.0f + 0.5f);
  l.name_width = text_width(HEADINGS[0], category, small_zoom);
  for (const skill_display_row& row : skill_display_table)
    l.name_width = std::max(l.name_width, text_width(row.name->name, category, small_zoom));
  for (const char* name : SUMMARY_NAMES) l.name_width = std::max(l.name_width, text_width(name, category, small_zoom));
  l.gap = 2 * font_widest_char_width(category, small_zoom);
  const int digits = text_width(WIDEST_VALUE, category, small_zoom);
  l.right[0] = l.margin + l.name_width;
  for (int c = 0; c < 3; ++c) {
    l.value_width[c] = std::max(text_width(HEADINGS[c + 1], category, small_zoom), digits);
    // Each entry is a column's right edge, built from the one before. A margin of 10, names 100
    // wide, gaps of 20 and values 80 wide give 110, 210, 310 and 410.
    l.right[c + 1] = l.right[c] + l.gap + l.value_width[c];
  }
  l.width = l.right[3] + l.margin;
  l.height = l.top + TAB_STEPS * l.row_step;
  l.reset_top = l.top + RESET_STEP * l.row_step;
  return l;
}

std::vector<session_tab_text> session_tab_texts(const session_tab_layout& l) {
  std::vector<session_tab_text> out;
  auto row_y = [&](int step) { return l.top + step * l.row_step; };
  // Adds a name at the left margin and its values at the right edges of their columns. A summary
  // line passes one value, which lands in the first value column.
  auto row = [&](int step, const std::string& name, const std::string* values, int count, int colour) {
    out.push_back({l.margin, row_y(step), 0, name, colour});
    for (int c = 0; c < count; ++c) out.push_back({l.right[c + 1], row_y(step), 2, values[c], colour});
  };
  {
    const std::string values[3] = {HEADINGS[1], HEADINGS[2], HEADINGS[3]};
    row(0, HEADINGS[0], values, 3, SESSION_WHITE);
  }
  const uint64_t twelve = twelve_skill_total();
  for (int i = 0; i < SKILL_COUNT; ++i) {
    // Selection wins over hovering when both fall on the same row.
    const int colour = i == session_selected_row  ? SESSION_SELECTED
                       : i == session_hovered_row ? SESSION_HOVERED
                                                  : SESSION_WHITE;
    const uint32_t total = current_exp(i) - start_exp[i];
    // When the skills' sum is ahead of the overall figure, the sum is shown instead: 1000 against
    // 900 reads 1000. The other two columns get dashes.
    if (i == SKILL_OVERALL && twelve > total) {
      const std::string values[3] = {format("%llu", static_cast<unsigned long long>(twelve)), "-", "-"};
      row(FIRST_SKILL_STEP + i, totalxp_str, values, 3, colour);
      continue;
    }
    const std::string values[3] = {format("%u", total), format("%u", static_cast<uint32_t>(max_exp_gain[i])),
                                   format("%u", static_cast<uint32_t>(last_exp_gain[i]))};
    row(FIRST_SKILL_STEP + i, skill_display_table[i].name->name, values, 3, colour);
  }
  const uint32_t elapsed = started ? session_clock() - start_time : 0;
  const uint32_t seconds = elapsed / 1000;
  // 3725000 ms are 3725 seconds and read 01:02:05. Hours are not wrapped at 24.
  std::string value = format("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                             static_cast<int>(seconds % 60));
  row(SUMMARY_STEP, SUMMARY_NAMES[0], &value, 1, SESSION_WHITE);
  // At least 1 ms is assumed, so a session that has just begun does not divide by zero. 3000
  // experience in 90000 ms is 1.5 minutes' worth and reads 2000.00.
  const double minutes = static_cast<double>(elapsed ? elapsed : 1) / MS_PER_MINUTE;
  value = format("%2.2f", static_cast<double>(twelve) / minutes);
  row(SUMMARY_STEP + 1, SUMMARY_NAMES[1], &value, 1, SESSION_WHITE);
  value = format("%d", std::max(distance, 0));
  row(SUMMARY_STEP + 2, SUMMARY_NAMES[2], &value, 1, SESSION_WHITE);
  return out;
}

int session_row_at(const session_tab_layout& l, int x, int y) {
  if (l.row_step <= 0 || x < 0 || x >= l.width) return -1;
  const int first = l.top + FIRST_SKILL_STEP * l.row_step;
  // Needed before the division, which rounds towards zero and would put a point just above the
  // first skill in row 0. With a top of 21 and a step of 16 the skills begin at 53, so y 85 is row
  // 2.
  if (y < first) return -1;
  const int row = (y - first) / l.row_step;
  return row < SKILL_COUNT ? row : -1;
}

void init_session_tab(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return;
  tab_window = window_id;
  win_set_handler(window_id, WHK_DRAW, draw_tab);
  win_set_handler(window_id, WHK_CLICK, click_tab);
  win_set_handler(window_id, WHK_HOVER, hover_tab);
  win_set_handler(window_id, WHK_RESCALE, relayout_on_rescale<lay_out>);
  win_set_handler(window_id, WHK_NEW_FONT, relayout_on_ui_font<lay_out>);
  win_set_handler(window_id, WHK_DESTROY, destroy_tab);
  // Made at 0, 0 and positioned by the lay_out call at the end, which needs the button's id and
  // its scaled width.
  reset_button = wgt_add_button(window_id, nullptr, reset_str, 0, 0);
  wgt_set_text_scale(window_id, reset_button, win->small_zoom);
  wgt_set_click_handler(window_id, reset_button, reset_clicked);
  wgt_set_hover_handler(window_id, reset_button, reset_hovered);
  lay_out(win);
}
