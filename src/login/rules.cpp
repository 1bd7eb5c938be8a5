// The rules table, its display list and its two views. The table lives from start-up to
// exit; the display list is rebuilt for the width and zoom of the view that draws it, after a
// resize and after a server mark. Marks are kept in the table, so a rebuild keeps them.
#include "login/rules.h"

#include <GL/gl.h>
#include <SDL.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chat/console.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "login/login.h"
#include "login/newchar.h"
#include "login/opening.h"
#include "login/pregame.h"
#include "net/connection.h"
#include "render/scene.h"
#include "ui/basic_widgets.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "ui/scrollbar.h"
#include "ui/tabbed_windows.h"
#include "ui/windows.h"
#include "world/map_root_window.h"
#include "xml/xmlhelper.h"

// Parses rule texts from XML, wraps and stacks them for the view being drawn, and lets the player
// scroll, expand and accept them. Loading fills the table; after that, work is lazy: handlers only
// change flags, and the next draw rebuilds and lays out what is stale before painting. Painting
// stores each short text's rectangle, which the hover and click handlers test. Both views share
// one display list and one end-seen flag, while each has its own geometry and scrollbar.
// Acceptance needs the countdown at zero and the list's end drawn once, and it then moves on to
// the window remembered when the rules window was built.
std::atomic<int> rules_accept_countdown{0};
int rules_root_window_id = -1;

namespace {

// Widget ids are used together with a window id, so the two scrollbars can both be 0.
constexpr uint32_t RULES_SCROLLBAR_ID = 0;
constexpr uint32_t RULES_ACCEPT_ID = 1;
constexpr uint32_t TAB_SCROLLBAR_ID = 0;
constexpr int HELP_RULES_TAB = 3;
constexpr float TITLE_COLOUR[3] = {1.0f, 0.6f, 0.0f};
constexpr float MARKED_COLOUR[3] = {1.0f, 0.0f, 0.0f};
constexpr float HOVERED_RULE_COLOUR[3] = {0.0f, 0.7f, 1.0f};
constexpr float RULE_COLOUR[3] = {0.9f, 0.9f, 0.9f};
constexpr float HOVERED_INFO_COLOUR[3] = {0.6f, 1.0f, 1.2f};
constexpr float INFO_COLOUR[3] = {0.4f, 0.8f, 1.0f};
constexpr float MARKED_LONG_COLOUR[3] = {0.8f, 0.0f, 0.0f};
constexpr float LONG_COLOUR[3] = {1.0f, 1.0f, 1.0f};

// Per run: the table, filled by load_rules_xml.
struct rule_entry {
  std::string short_text, long_text;  // ISO-8859-1
  // These flags tell a missing element from an empty one: an empty "short" element still sets
  // has_short, with an empty text.
  bool has_short = false, has_long = false;
  int kind = RULE_RULE;
  bool marked = false;  // by the server
};
std::vector<rule_entry> rules_table;

// Per rebuild: one record per table entry.
struct display_record {
  int kind = RULE_RULE;
  bool expanded = false, hovered = false, marked = false, has_long = false;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the short text at the last draw, window coordinates
  std::string short_text;  // wrapped; numbered rules carry "N: "
  // prefix_width is the pixel width of "N: ", by which the second and later lines are indented
  // further; it stays 0 for titles and infos.
  int short_lines = 0, prefix_width = 0, short_width = 0;
  std::string long_text;  // wrapped
  int long_lines = 0;
  int y_offset = 0;  // top in the whole list, pixels
};
struct display_list_state {
  std::vector<display_record> records;
  // False after cleanup_rules, which makes the next draw rebuild even when needs_rebuild is 0.
  bool exists = false;
  int width = 0;  // built for this width and zoom
  float zoom = 0;
  int line_height = 0;
  int total_height = 0;
  bool layout_done = false;
  int scroll_to = -1;         // record to scroll to at the next layout, -1 none
  bool marks_pending = false;  // the server marked rules: scroll to the first at the next layout
} list;

// -1 until the rules window is first built in a run, 1 after a resize or a server mark, 0
// after a rebuild.
int needs_rebuild = -1;
// Stays true after accept_rules destroys the window, so it tells about the whole run and not about
// the present window.
bool window_built_once = false;
bool end_seen = false;  // set once the end of the list was drawn; never cleared
int next_window_id = -1;

// Per view: where the list is drawn and which scrollbar moves it.
struct rules_view {
  int window_id = -1;
  uint32_t scrollbar = 0;
  // Only the tab view leaves x at 0; the rules window centres its list and sets x in its layout.
  int x = 0, y = 0, w = 0, h = 0;  // the visible area, window coordinates
  int list_width = 0;              // the width the text is wrapped for
  float zoom = 1.0f;
};
rules_view window_view, tab_view;

// Wraps a text for a width; no text is lost (every break adds one byte at most).
std::string wrapped(const std::string& text, int width, float zoom, int* lines) {
  // Twice the size leaves room for a break after every byte, and the zeroed 64 spare bytes keep
  // the result terminated for the conversion below. A text of 100 bytes gets 264 and can grow to
  // 200 at most.
  std::vector<unsigned char> buffer(2 * text.size() + 64, 0);
  memcpy(buffer.data(), text.data(), text.size());
  *lines = font_rewrap_buffer(buffer.data(), text.size(), buffer.size(), FONT_CATEGORY_RULES, width, nullptr, zoom,
                              nullptr);
  return reinterpret_cast<const char*>(buffer.data());
}

int text_width(const std::string& text, float zoom) {
  // The widest line of a wrapped text.
  int widest = 0;
  size_t start = 0;
  // The test is <= so that an empty text, or the empty piece after a final break, still passes
  // once through the loop with length 0, which is harmless to the maximum.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    widest = std::max(widest, font_text_width(reinterpret_cast<const unsigned char*>(text.data() + start), end - start,
                                              FONT_CATEGORY_RULES, zoom));
    start = end + 1;
  }
  return widest;
}

// Splits at each break character, so the pieces carry none. "ab\n" gives "ab" and an empty piece,
// which is dropped at the end; an empty text keeps its single empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!out.empty() && out.back().empty() && out.size() > 1) out.pop_back();
  return out;
}

// Makes one record per table entry in table order, which show_rules_from_server relies on when it
// copies marks by index. marks_pending is left alone on purpose: a scroll to the first mark that
// was asked for before the rebuild must still happen at the next layout.
void rebuild_display_list(int width, float zoom) {
  list.records.clear();
  int number = 0;
  // The 20 zoomed pixels taken off here are the indent at which draw_display_list places short
  // texts; the 40 taken off for long texts below match their indent too. Change each pair
  // together.
  const int short_width = width - static_cast<int>(20 * zoom);
  for (const rule_entry& e : rules_table) {
    display_record r;
    r.kind = e.kind;
    // A marked rule starts out expanded; every other entry starts collapsed.
    r.marked = r.expanded = e.marked;
    r.has_long = e.has_long;
    if (e.has_short) {
      std::string prefix;
      if (e.kind == RULE_RULE) {
        char buffer[16];
        snprintf_capped(buffer, sizeof(buffer), "%d: ", ++number);
        prefix = buffer;
        r.prefix_width = font_text_width(reinterpret_cast<const unsigned char*>(prefix.data()), prefix.size(),
                                         FONT_CATEGORY_RULES, zoom);
      }
      r.short_text = wrapped(prefix + e.short_text, short_width, zoom, &r.short_lines);
      const size_t first_break = r.short_text.find_first_of("\r\n");
      // The first pass only decides where the first line ends. The rest is wrapped again in the
      // narrower space beside the number: with a short width of 300 and a prefix of 15 pixels,
      // later lines get 285. Without this second pass the hanging indent would push them past the
      // right edge.
      if (e.kind == RULE_RULE && r.short_lines > 1 && first_break != std::string::npos) {
        // Later lines hang under the text, right of the number.
        int rest_lines = 0;
        std::string rest = wrapped(r.short_text.substr(first_break + 1), short_width - r.prefix_width, zoom, &rest_lines);
        r.short_text = r.short_text.substr(0, first_break + 1) + rest;
        r.short_lines = 1 + rest_lines;
      }
      r.short_width = text_width(r.short_text, zoom);
    } else if (e.kind == RULE_RULE) {
      // A rule without short text shows no number but still uses one up, so the numbers on screen
      // agree with the count show_rules_from_server makes over the table.
      ++number;
    }
    if (e.has_long) r.long_text = wrapped(e.long_text, width - static_cast<int>(40 * zoom), zoom, &r.long_lines);
    list.records.push_back(std::move(r));
  }
  list.exists = true;
  list.width = width;
  list.zoom = zoom;
  list.line_height = font_line_height(FONT_CATEGORY_RULES, zoom);
  // Offsets depend on the line counts just computed, so the old layout cannot be kept.
  list.layout_done = false;
  list.scroll_to = -1;
  needs_rebuild = 0;
}

int first_marked_record() {
  for (size_t i = 0; i < list.records.size(); ++i)
    if (list.records[i].marked) return static_cast<int>(i);
  return -1;
}

// The vertical layout and the scrollbar of a view.
void layout_display_list(const rules_view& view) {
  const int L = list.line_height;
  int y = 0;
  // Heights are factors of the line height, rounded by adding 0.5. With L = 18 a rule's gap is 20,
  // a title's 30, and an info gets 10 extra pixels above it. A rule with two short lines takes 20
  // + 18 = 38; expanding three long lines adds 20 + 36, so the next entry starts 94 lower.
  for (display_record& r : list.records) {
    int gap = static_cast<int>(1.11f * L + 0.5f);
    if (r.kind == RULE_TITLE) gap = static_cast<int>(1.67f * L + 0.5f);
    if (r.kind == RULE_INFO) y += static_cast<int>(0.55f * L + 0.5f);
    r.y_offset = y;
    y += gap + L * std::max(0, r.short_lines - 1);
    if (r.expanded && r.has_long) y += gap + L * std::max(0, r.long_lines - 1);
  }
  list.total_height = y;
  // The scroll target is resolved only here because the offsets it needs were computed just above.
  // Without marked records the target is -1 and the position is not moved.
  if (list.marks_pending) {
    list.scroll_to = first_marked_record();
    list.marks_pending = false;
  }
  // Stopping at 0.9 of the view height leaves a blank tenth below the last entry: a list of 1000
  // pixels in a view of 400 scrolls to 640. A list shorter than that gives a negative maximum, and
  // the check below then puts the position at 0.
  const int maximum = static_cast<int>(static_cast<float>(list.total_height) - 0.9f * static_cast<float>(view.h));
  wgt_scrollbar_set_max(view.window_id, view.scrollbar, maximum);
  wgt_scrollbar_set_step(view.window_id, view.scrollbar, static_cast<int>(18 * list.zoom));
  if (list.scroll_to >= 0 && list.scroll_to < static_cast<int>(list.records.size()))
    wgt_scrollbar_set_pos(view.window_id, view.scrollbar, list.records[static_cast<size_t>(list.scroll_to)].y_offset);
  list.scroll_to = -1;
  // Collapsing an entry shortens the list and can leave the old position beyond the new maximum.
  if (wgt_scrollbar_get_pos(view.window_id, view.scrollbar) > maximum)
    wgt_scrollbar_set_pos(view.window_id, view.scrollbar, std::max(0, maximum - 1));
  list.layout_done = true;
}

// Brings the shared list up to date for one view, and must run before anything reads offsets or
// line heights. Since the views differ in width and zoom, drawing the other view triggers a
// rebuild. The zoom comparison can be exact because the list stores an unchanged copy of the
// view's value.
void make_ready(const rules_view& view) {
  if (needs_rebuild != 0 || !list.exists || list.width != view.list_width || list.zoom != view.zoom)
    rebuild_display_list(view.list_width, view.zoom);
  if (!list.layout_done) layout_display_list(view);
}

const float* short_colour(const display_record& r) {
  switch (r.kind) {
    case RULE_TITLE:
      return TITLE_COLOUR;
    case RULE_INFO:
      return r.hovered ? HOVERED_INFO_COLOUR : INFO_COLOUR;
    default:
      return r.marked ? MARKED_COLOUR : r.hovered ? HOVERED_RULE_COLOUR : RULE_COLOUR;
  }
}

// Draws the lines of a wrapped text that lie inside the view; the first line at first_x, the
// others at other_x (or centred on centre_x when it is above 0).
void draw_lines(const rules_view& view, const std::string& text, int top, int first_x, int other_x, int centre_x,
                const float* colour) {
  const int L = list.line_height;
  const std::vector<std::string> lines = lines_of(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    // A line is drawn only when it fits wholly between the top and bottom of the view, so no
    // clipping is needed. With L = 18 and a height of 100, a line at 82 is drawn and one at 83 is
    // skipped.
    const int ly = top + static_cast<int>(i) * L;
    if (ly < 0 || ly + L > view.h) continue;
    if (centre_x > 0)
      draw_pregame_text(view.x + centre_x, view.y + ly, lines[i].data(), lines[i].size(), FONT_CATEGORY_RULES,
                        list.zoom, 1, 1, colour);
    else
      draw_pregame_text(view.x + (i == 0 ? first_x : other_x), view.y + ly, lines[i].data(), lines[i].size(),
                        FONT_CATEGORY_RULES, list.zoom, 0, 1, colour);
  }
}

void draw_display_list(const rules_view& view) {
  make_ready(view);
  const int L = list.line_height;
  const float z = list.zoom;
  // The position is clamped at 0 so that a negative answer cannot shift the list down.
  const int scroll = std::max(0, wgt_scrollbar_get_pos(view.window_id, view.scrollbar));
  for (display_record& r : list.records) {
    const int top = r.y_offset - scroll;
    // Offsets never decrease along the list, so every later entry lies below the view as well.
    if (top > view.h) break;
    const int indent = static_cast<int>(20 * z);
    if (r.kind == RULE_TITLE) {
      const int centre = view.w / 2;
      draw_lines(view, r.short_text, top, 0, 0, centre, short_colour(r));
      r.x1 = view.x + centre - r.short_width / 2;
    } else {
      draw_lines(view, r.short_text, top, indent, indent + r.prefix_width, 0, short_colour(r));
      r.x1 = view.x + indent;
    }
    // The rectangle is kept in window coordinates, scroll included, because the hover and click
    // handlers compare it directly with the mouse position. It covers the short text only, so
    // clicks on an expanded long text do nothing.
    r.y1 = view.y + top;
    r.x2 = r.x1 + r.short_width;
    r.y2 = r.y1 + L * std::max(1, r.short_lines);
    if (r.expanded && r.has_long) {
      // Repeats the gap formula of layout_display_list; the two must stay equal or the long text
      // would overlap its neighbours.
      const int gap = static_cast<int>((r.kind == RULE_TITLE ? 1.67f : 1.11f) * L + 0.5f);
      const int long_x = static_cast<int>(40 * z);
      draw_lines(view, r.long_text, top + gap + L * std::max(0, r.short_lines - 1), long_x, long_x, 0,
                 r.marked ? MARKED_LONG_COLOUR : LONG_COLOUR);
    }
  }
  // Checked at each draw of either view, so reading to the end in the help tab counts too. A list
  // that fits the view sets it at once; one of 1000 pixels in a view of 400 sets it from scroll
  // position 600 on.
  if (list.total_height - scroll <= view.h) end_seen = true;
}

void hover_display_list(int x, int y) {
  // Only entries with a long text light up, which shows the player that there is something to
  // expand.
  for (display_record& r : list.records)
    r.hovered = r.has_long && x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

// 1 when a left click toggled an entry.
int click_display_list(int x, int y, int flags) {
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  for (display_record& r : list.records) {
    if (r.short_text.empty() || x < r.x1 || x > r.x2 || y < r.y1 || y > r.y2) continue;
    r.expanded = !r.expanded;
    // Toggling changes the offsets of all later entries but no wrapping, so a new layout is enough
    // and the rebuild is spared.
    list.layout_done = false;
    return 1;
  }
  return 0;
}

int wheel(const rules_view& view, int flags) {
  if (flags & CLICK_FLAG_WHEEL_UP) return wgt_scrollbar_step_up(view.window_id, view.scrollbar);
  if (flags & CLICK_FLAG_WHEEL_DOWN) return wgt_scrollbar_step_down(view.window_id, view.scrollbar);
  return 0;
}

// The countdown step: starts it (half seconds) and keeps the rules unaccepted while it runs.
void start_countdown(int half_seconds) {
  rules_accept_countdown = half_seconds;
  rules_accepted = 0;
}

// Tested again at the button and at the Enter key, not just when the button is revealed: the draw
// handler only clears the invisible flag, and a new countdown can start while the button is
// already visible.
bool accept_allowed() { return rules_accept_countdown.load() == 0 && end_seen; }

// --- the rules window ---

int layout_rules_window(ui_window* win, int width, int height) {
  const int box = win->box_size;
  const int lh = win->line_height;
  // At least 1, since the width below is divided by it.
  const int mean = std::max(1, font_mean_char_width(win->font_category, win->scale));
  int list_w = 72 * mean;
  if (list_w > width - 3 * box) list_w = (width - 3 * box) / mean * mean;
  const int button_h = std::max(0, wgt_height(win->id, RULES_ACCEPT_ID));
  const int button_w = std::max(0, wgt_width(win->id, RULES_ACCEPT_ID));
  window_view.window_id = win->id;
  window_view.scrollbar = RULES_SCROLLBAR_ID;
  window_view.x = (width - list_w - box) / 2;
  // Three quarters of the height left by button and status line go to the list, and a quarter of
  // the remainder becomes the top margin. With 750 left, the list is 562 high and starts at 47;
  // the button then goes to 562 + 94 = 656.
  window_view.h = static_cast<int>(0.75f * static_cast<float>(height - button_h - lh));
  window_view.y = (height - button_h - lh - window_view.h) / 4;
  window_view.w = list_w;
  window_view.list_width = list_w;
  window_view.zoom = win->scale;
  wgt_move(win->id, RULES_SCROLLBAR_ID, window_view.x + list_w, window_view.y);
  wgt_resize(win->id, RULES_SCROLLBAR_ID, box, window_view.h);
  wgt_move(win->id, RULES_ACCEPT_ID, (width - button_w) / 2, window_view.h + 2 * window_view.y);
  // Forced because make_ready compares width and zoom only; a new font or a new height alone would
  // slip past it, and the scroll range depends on the height.
  needs_rebuild = 1;
  // Passing the current value back keeps the remaining wait across a resize and only clears
  // rules_accepted.
  start_countdown(rules_accept_countdown.load());
  return 1;
}

int display_rules_window(ui_window* win) {
  draw_pregame_picture(console_texture, 0, 0, win->width, win->height, 0.0f, 0.0f, 1.0f, 1.0f);
  if (accept_allowed()) wgt_clear_flags(win->id, RULES_ACCEPT_ID, WIDGET_INVISIBLE);
  const rules_view& v = window_view;
  // The frame uses GL directly, so it needs a current context. The strip runs top, left and bottom
  // and stays open on the right, where the scrollbar stands.
  if (SDL_GL_GetCurrentContext()) {
    glDisable(GL_TEXTURE_2D);
    win_use_colour(win->id, 1);
    glBegin(GL_LINE_STRIP);
    glVertex2i(v.x + v.w, v.y);
    glVertex2i(v.x, v.y);
    glVertex2i(v.x, v.y + v.h);
    glVertex2i(v.x + v.w, v.y + v.h);
    glEnd();
    glEnable(GL_TEXTURE_2D);
  }
  char status[160];
  // Read once, since the timer thread may lower it between the test and the message. Half seconds
  // are halved and rounded down for display: 9 shows as 4, and 1 as 0.
  const int countdown = rules_accept_countdown.load();
  if (countdown > 0)
    snprintf_capped(status, sizeof(status), proceed_str, countdown / 2);
  else
    strcpy_capped(status, ready_str, sizeof(status));
  float zoom = win->scale;
  const int needed = font_text_width(reinterpret_cast<const unsigned char*>(status), strlen(status), win->font_category,
                                     zoom) + 2 * win->char_width;
  // Shrinks the status text to fit: a text needing 900 pixels in a window of 600 is drawn at two
  // thirds of the zoom.
  if (needed > win->width) zoom *= static_cast<float>(win->width) / static_cast<float>(needed);
  const float white[3] = {1.0f, 1.0f, 1.0f};
  draw_pregame_text(win->width / 2, win->height - v.y - win->line_height, status, strlen(status), win->font_category,
                    zoom, 1, 1, white);
  draw_display_list(window_view);
  request_frame_delay(20);
  return 1;
}

int hover_rules_window(ui_window*, int x, int y) {
  hover_display_list(x, y);
  return 0;
}

int click_rules_window(ui_window*, int x, int y, int flags) {
  if (wheel(window_view, flags)) return 1;
  return click_display_list(x, y, flags);
}

int key_rules_window(ui_window* win, int, int, uint32_t key, uint32_t, uint32_t modifiers) {
  if (handle_quit_and_fullscreen_keys(key, modifiers)) return 1;
  switch (key) {
    case SDLK_PAGEUP:
    case SDLK_UP:
      wgt_scrollbar_step_up(win->id, RULES_SCROLLBAR_ID);
      return 1;
    case SDLK_PAGEDOWN:
    case SDLK_DOWN:
      wgt_scrollbar_step_down(win->id, RULES_SCROLLBAR_ID);
      return 1;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // Enter is consumed even while acceptance is not yet allowed.
      if (accept_allowed()) accept_rules();
      return 1;
    default:
      return 0;
  }
}

int accept_clicked(ui_widget*, int, int, int, void*) {
  if (accept_allowed()) accept_rules();
  return 1;
}

// --- the help window's tab ---

int display_rules_tab(ui_window* win) {
  tab_view.window_id = win->id;
  tab_view.y = static_cast<int>(0.8f * static_cast<float>(win->small_line_height));
  tab_view.h = win->height - tab_view.y;
  tab_view.w = win->width - win->box_size;
  tab_view.zoom = 0.8f * win->scale;
  tab_view.list_width = win->width - static_cast<int>(70 * win->scale);
  draw_display_list(tab_view);
  return 1;
}

int hover_rules_tab(ui_window*, int x, int y) {
  hover_display_list(x, y);
  return 0;
}

int click_rules_tab(ui_window*, int x, int y, int flags) {
  if (wheel(tab_view, flags)) return 1;
  return click_display_list(x, y, flags);
}

int resize_rules_tab(ui_window* win, int width, int height) {
  wgt_move(win->id, TAB_SCROLLBAR_ID, width - win->box_size, 0);
  wgt_resize(win->id, TAB_SCROLLBAR_ID, win->box_size, height);
  tab_view.list_width = width - static_cast<int>(70 * win->scale);
  tab_view.zoom = 0.8f * win->scale;
  needs_rebuild = 1;
  return 1;
}

int font_change_rules_tab(ui_window* win, int category) {
  if (category != FONT_CATEGORY_RULES) return 0;
  resize_rules_tab(win, win->width, win->height);
  return 1;
}

int font_change_rules_window(ui_window* win, int category) {
  // Both categories matter: the window's own font sizes the status line and the layout, the rules
  // font the list.
  if (category != win->font_category && category != FONT_CATEGORY_RULES) return 0;
  win_resize(win->id, win->width, win->height);
  return 1;
}

int show_rules_window(ui_window*) {
  hide_windows_over_pregame();
  return 1;
}

// Returns the id of the window to show after acceptance, creating it first where it is missing.
// Codes 1 and 4 go through their build functions each time, and every code not listed leads to the
// game window.
int window_for_server_code(int code) {
  switch (code) {
    case 1:
      return build_login_window(window_width, window_height);
    case 2:
      if (!win_get(newchar_root_window_id)) enter_new_character_screen();
      return newchar_root_window_id;
    case 3:
      if (!win_get(mwin_get_id(MW_CONSOLE))) build_console_window(window_width, window_height);
      return mwin_get_id(MW_CONSOLE);
    case 4:
      return build_opening_window(window_width, window_height);
    case 5:
    case 6:
      if (!win_get(mwin_get_id(MW_MAP))) setup_map_window(window_width, window_height);
      return mwin_get_id(MW_MAP);
    default:
      if (!win_get(game_root_window_id)) create_game_root_window(window_width, window_height);
      return game_root_window_id;
  }
}

xmlDoc* read_rules_document(const char* lang) {
  char path[128];
  snprintf_capped(path, sizeof(path), "languages/%s/rules.xml", lang);
  // The parser is kept off the network and silent; a missing or broken file simply gives null,
  // which load_rules_xml answers by trying English.
  return xmlReadFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// Reads only the first child node. If that is a nested element, which has no content of its own,
// the result is empty, and text after a nested element is not picked up.
std::string latin1_text_of(const xmlNode* element) {
  if (!element || !element->children || !element->children->content) return "";
  std::string out;
  xml_utf8_to_latin1(reinterpret_cast<const char*>(element->children->content), -1, out);
  return out;
}

const xmlNode* first_child_named(const xmlNode* element, const char* name) {
  for (const xmlNode* c = element->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrcasecmp(c->name, BAD_CAST name) == 0) return c;
  return nullptr;
}

}  // namespace

int load_rules_xml() {
  // Clearing first makes a reload replace the table instead of appending to it; a failed load
  // therefore leaves it empty.
  cleanup_rules();
  xmlDoc* doc = read_rules_document(language);
  if (!doc) doc = read_rules_document("en");
  if (!doc) {
    LOG_ERROR("%s", rules_read_str);
    return 0;
  }
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) {
    LOG_ERROR("%s", rules_read_str);
  } else if (!root->children) {
    LOG_ERROR("%s", parse_str);
  } else {
    for (const xmlNode* node = root->children; node; node = node->next) {
      // Skips the white space between elements, and also elements without children, so an empty
      // "rule" element takes no number.
      if (node->type != XML_ELEMENT_NODE || !node->children) continue;
      rule_entry e;
      if (xmlStrcasecmp(node->name, BAD_CAST "title") == 0) {
        e.kind = RULE_TITLE;
        e.short_text = latin1_text_of(node);
        e.has_short = true;
      } else if (xmlStrcasecmp(node->name, BAD_CAST "rule") == 0 || xmlStrcasecmp(node->name, BAD_CAST "info") == 0) {
        e.kind = xmlStrcasecmp(node->name, BAD_CAST "rule") == 0 ? RULE_RULE : RULE_INFO;
        if (const xmlNode* s = first_child_named(node, "short")) {
          e.short_text = latin1_text_of(s);
          e.has_short = true;
        }
        if (const xmlNode* l = first_child_named(node, "long")) {
          e.long_text = latin1_text_of(l);
          e.has_long = true;
        }
      } else {
        continue;
      }
      // Tested after unknown elements were skipped, so only real entries count: with RULES_MAX at
      // 40, the 41st gives the warning and ends the loop.
      if (static_cast<int>(rules_table.size()) >= RULES_MAX) {
        LOG_WARNING("rules.xml: more than %d entries; the rest are left out", RULES_MAX);
        break;
      }
      rules_table.push_back(std::move(e));
    }
  }
  xmlFreeDoc(doc);
  return rules_table.empty() ? 0 : 1;
}

int build_rules_window(int width, int height, int next_window, int countdown) {
  if (!win_get(rules_root_window_id)) {
    rules_root_window_id = win_create(w_rules_str, -1, -1, 0, 0, width, height, WF_BOTTOM_LAYER | WF_UI_SCALED);
    const int id = rules_root_window_id;
    ui_window* win = win_get(id);
    if (!win) return -1;
    win_set_handler(id, WHK_DRAW, &display_rules_window);
    win_set_handler(id, WHK_HOVER, &hover_rules_window);
    win_set_handler(id, WHK_CLICK, &click_rules_window);
    win_set_handler(id, WHK_KEY, &key_rules_window);
    win_set_handler(id, WHK_SHOW, &show_rules_window);
    win_set_handler(id, WHK_NEW_FONT, &font_change_rules_window);
    wgt_add_scrollbar_full(id, RULES_SCROLLBAR_ID, nullptr, 0, 0, win->box_size, 1, win->scale, 0, 0, 1, 1);
    wgt_add_button_full(id, RULES_ACCEPT_ID, nullptr, 0, 0, 0, 0, win->scale, WIDGET_INVISIBLE, rules_accept_str);
    wgt_set_click_handler(id, RULES_ACCEPT_ID, &accept_clicked);
    // Set after both widgets exist, because the layout measures the button and moves both. The
    // resize that follows gives window_view its first width and zoom, which the rebuild below
    // needs.
    win_set_handler(id, WHK_RESIZE, &layout_rules_window);
    window_built_once = true;
    win_resize(id, width, height);
  }
  // The caller counts in seconds and the timer in half seconds, so 10 becomes 20. This also runs
  // when the window already exists, restarting the wait.
  start_countdown(2 * countdown);
  if (needs_rebuild != 0 || !list.exists) rebuild_display_list(window_view.list_width, window_view.zoom);
  next_window_id = next_window;
  return rules_root_window_id;
}

// The next window is shown before this one is destroyed, and only if its id still names a window.
// Both stored ids go back to -1 so that later calls see no rules window. A connection already up,
// as when the server asked for the rules, is left as it is.
void accept_rules() {
  rules_accepted = 1;
  if (win_get(next_window_id)) win_show(next_window_id);
  hud_windows_on();
  if (win_get(rules_root_window_id)) win_destroy(rules_root_window_id);
  rules_root_window_id = -1;
  window_view.window_id = -1;
  if (connection_is_down()) open_server_connection();
}

int rules_window_never_built() { return window_built_once ? 0 : 1; }

void attach_rules_to_tab(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return;
  mwin_attach_scale(window_id, MW_HELP);
  win_set_font(window_id, FONT_CATEGORY_RULES);
  wgt_add_scrollbar_full(window_id, TAB_SCROLLBAR_ID, nullptr, win->width - win->box_size, 0, win->box_size,
                         std::max(1, win->height), win->scale, 0, 0, 3, 1);
  tab_view.window_id = window_id;
  tab_view.scrollbar = TAB_SCROLLBAR_ID;
  win_set_handler(window_id, WHK_DRAW, &display_rules_tab);
  win_set_handler(window_id, WHK_HOVER, &hover_rules_tab);
  win_set_handler(window_id, WHK_CLICK, &click_rules_tab);
  win_set_handler(window_id, WHK_RESIZE, &resize_rules_tab);
  win_set_handler(window_id, WHK_NEW_FONT, &font_change_rules_tab);
  // Called directly to place the scrollbar and to set the view's width and zoom before the first
  // draw.
  resize_rules_tab(win, win->width, win->height);
}

void cleanup_rules() {
  rules_table.clear();
  // Also drops a pending scroll to the marks. end_seen is outside the list and survives.
  list = display_list_state{};
}

void show_rules_from_server(int kind, const uint8_t* data, int length) {
  // Null data counts as empty: kind 1 then clears all marks, and kind 2 is refused by its length
  // check.
  if (!data) length = 0;
  int first_number = 0;
  if (kind == 1) {
    // The call toggles, so it is made only when the tab is not showing; otherwise it would close
    // it.
    if (!window_shown_on_tab(MW_HELP, HELP_TABSET_ID, HELP_RULES_TAB))
      toggle_window_on_tab(MW_HELP, HELP_TABSET_ID, HELP_RULES_TAB);
    needs_rebuild = 1;
  } else if (kind == 2) {
    if (length < 3) {
      LOG_ERROR("CAUTION: Possibly forged DISPLAY_CLIENT_WINDOW packet received.");
      return;
    }
    // The countdown is little-endian seconds: the bytes 44 and 1 give 44 + 256 = 300.
    const int countdown = data[0] | (data[1] << 8);
    const int next = window_for_server_code(data[2]);
    const int id = build_rules_window(window_width, window_height, next, countdown);
    // Hiding comes after both windows are built and before the rules window is shown, so that it
    // alone remains visible.
    hide_every_root_window();
    hud_windows_off();
    win_show(id);
    first_number = 3;
  } else {
    return;
  }

  for (rule_entry& e : rules_table) e.marked = false;
  // Numbers count the rules from 1 and skip titles and infos. In a table of title, rule, info,
  // rule, number 2 marks the last entry. Zero or a number past the last rule marks nothing, and
  // duplicates have no further effect.
  for (int i = first_number; i < length; ++i) {
    int n = data[i], seen = 0;
    for (rule_entry& e : rules_table)
      if (e.kind == RULE_RULE && ++seen == n) {
        e.marked = true;
        break;
      }
  }
  if (list.exists) {
    // Updates existing records in place, so that marks show even without a rebuild. The emptied
    // rectangles are filled again when the entries are next drawn.
    for (size_t i = 0; i < list.records.size() && i < rules_table.size(); ++i) {
      display_record& r = list.records[i];
      r.marked = r.expanded = rules_table[i].marked;
      r.hovered = false;
      r.x1 = r.y1 = r.x2 = r.y2 = 0;
    }
    // Both views return to the top, which is where they stay when nothing is marked; otherwise the
    // next layout moves its view to the first mark.
    for (const rules_view* v : {&window_view, &tab_view})
      if (win_get(v->window_id)) wgt_scrollbar_set_pos(v->window_id, v->scrollbar, 0);
    list.layout_done = false;
  }
  // Set even when no list exists yet, so that the first one built scrolls to the marks as well.
  list.marks_pending = true;
}

int rules_entry_count() { return static_cast<int>(rules_table.size()); }

// Any output pointer may be null. The texts handed out belong to the table and last until it is
// cleared or reloaded.
int rules_entry(int i, int* kind, const char** short_text, const char** long_text) {
  if (i < 0 || i >= static_cast<int>(rules_table.size())) return 0;
  const rule_entry& e = rules_table[static_cast<size_t>(i)];
  if (kind) *kind = e.kind;
  if (short_text) *short_text = e.has_short ? e.short_text.c_str() : nullptr;
  if (long_text) *long_text = e.has_long ? e.long_text.c_str() : nullptr;
  return 1;
}

// An index out of range gives the total list height in y_offset. The text pointer belongs to the
// record and does not outlast the next rebuild.
rules_display_view rules_display_entry(int i) {
  if (i < 0 || i >= static_cast<int>(list.records.size())) return {-1, 0, 0, nullptr, list.total_height};
  const display_record& r = list.records[static_cast<size_t>(i)];
  return {r.kind, r.expanded ? 1 : 0, r.marked ? 1 : 0, r.short_text.c_str(), r.y_offset};
}

int rules_window_scroll() { return wgt_scrollbar_get_pos(rules_root_window_id, RULES_SCROLLBAR_ID); }
int rules_end_seen() { return end_seen ? 1 : 0; }
int rules_accept_enabled() {
  ui_widget* w = wgt_find(rules_root_window_id, RULES_ACCEPT_ID);
  // Enabled means not invisible; a missing button counts as disabled.
  return w && !(w->flags & WIDGET_INVISIBLE);
}
