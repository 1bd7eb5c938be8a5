// The Counters tab of the statistics window: the categories in a select list on the left, the
// entries of the chosen one on the right under sorting headers, with a scrollbar, a totals line
// and a context menu on the rows. The layout and the rows' texts and colours are worked out
// without GL (counters_tab.h), so they can be checked without a window. Main thread only.
#include "items/counters_tab.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/hud.h"
#include "items/counters.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/named_colours.h"
#include "ui/relayout_handlers.h"
#include "ui/scrollbar.h"
#include "ui/select_list.h"
#include "ui/widget_gl.h"
#include "ui/widgets.h"
#include "ui/window_text.h"
#include "ui/windows.h"

// A position in the select list is an index into this array, not a category number: position 2 is
// BREAKAGES_COUNTER, whose number is 11. init_counters_tab fills the list in this order and
// draw_tab translates the picked position back through it, so each category must stand here
// exactly once.
const int counters_display_order[NUM_COUNTERS] = {
    KILLS_COUNTER,   DEATHS_COUNTER,   BREAKAGES_COUNTER, CRIT_FAILS_COUNTER,    USED_ITEMS_COUNTER,
    EVENTS_COUNTER,  HARVESTS_COUNTER, ALCHEMY_COUNTER,   CRAFTING_COUNTER,      MANUFACTURING_COUNTER,
    POTIONS_COUNTER, SPELLS_COUNTER,   SUMMONS_COUNTER,   ENGINEERING_COUNTER,   TAILORING_COUNTER};

// Per run: what the player picked and points at; kept while the tab window is rebuilt.
int counters_selected_category = KILLS_COUNTER;
// An index into the category's entries, not a line on the screen, so scrolling leaves the mark on
// the same entry. Deleting or inserting an entry shifts the indices, which is why the selection is
// dropped then.
int counters_selected_row = -1;
int counters_hovered_row = -1;
// Fixed when the menu opens, because the mouse then leaves the row to reach a menu line.
int counters_menu_row = -1;

namespace {

constexpr float ROW_ZOOM = 0.785f;
constexpr float GUI_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr float EXTRA_COLOUR[3] = {0.8f, 0.2f, 0.2f};
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr float HEADER_HOVER_GREY = 0.6f;
constexpr const char* HEADERS[3] = {"Name", "This Session", "Total"};
// The largest 32-bit count; lay_out measures it so that a count of ten digits fits its column.
constexpr const char* WIDEST_COUNT = "4294967295";
// The lines of the rows' menu ("--" lines count).
enum menu_line : int {
  MENU_DELETE = 0,
  MENU_RESET_SESSION = 1,
  // The jumps from 1 to 3 and from 3 to 5 leave room for the "--" lines. The values must agree
  // with the lines of cm_counters_menu_str, since menu_chosen passes the chosen line number on
  // unchanged.
  MENU_FLOATING = 3,
  MENU_PRINT_CATEGORY = 5,
  MENU_PRINT_ALL = 6,
  MENU_PRINT_SESSION = 7,
};

// Per tab window: made by init_counters_tab, gone with the window.
int tab_window = -1;
// 0 stands for no widget; the helpers below test for it, so they can run before the widgets exist
// and after destroy_tab.
uint32_t category_list = 0;
uint32_t scrollbar = 0;
int64_t rows_menu = -1;
// Written by lay_out only. Drawing, clicks, hovering and the menu all read this one copy, so what
// is hit is what was drawn.
counters_tab_layout layout{};
int hovered_header = 0;  // 1-3, 0 none
std::string hovered_full_name;
bool over_rows = false;

int width_of(const char* text, size_t length, int category, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), length, category, zoom);
}

int window_margin(const ui_window* win) { return static_cast<int>(5.0f * win->scale); }

// The entry index shown in the top row; 0 without a scrollbar, and a negative position counts as
// 0.
int scroll_position() {
  const int position = scrollbar ? wgt_scrollbar_get_pos(tab_window, scrollbar) : 0;
  return std::max(position, 0);
}

// Fits the scroll range to the current number of entries. With 25 entries and 18 visible rows the
// maximum is 7, and a position of 10 left from a longer list is pulled back to 7. Without the pull
// the rows would start too far down.
void update_scrollbar() {
  if (!scrollbar) return;
  const int rows = counter_entry_count(counters_selected_category);
  const int maximum = std::max(rows - layout.visible_rows, 0);
  wgt_scrollbar_set_max(tab_window, scrollbar, maximum);
  if (scroll_position() > maximum) wgt_scrollbar_set_pos(tab_window, scrollbar, maximum);
}

// The category list's width: the widest name on its button, and the window's margin.
int category_list_width(const ui_window* win) {
  int widest = 0;
  for (const char* name : counter_category_names)
    widest = std::max(widest, width_of(name, strlen(name), win->font_category, win->small_zoom));
  // The select list draws each name on a button: its border and padding on both sides.
  return widest + 4 * window_margin(win) + window_margin(win);
}

// Recomputes every position after a change of size, scale or font, then moves the widgets and the
// menu's region to match. The layout has to be made before the scrollbar and region steps, which
// read it.
void lay_out(ui_window* win) {
  int columns = width_of(WIDEST_COUNT, strlen(WIDEST_COUNT), win->font_category, ROW_ZOOM * win->scale);
  // Starts at 1 because only the two count columns share this width; the name column gets whatever
  // room is left.
  for (int i = 1; i < 3; ++i)
    columns = std::max(columns, width_of(HEADERS[i], strlen(HEADERS[i]), win->font_category, win->small_zoom));
  const int margin = window_margin(win);
  const int list_width = category_list_width(win);
  layout = make_counters_tab_layout(win->width, win->height, win->line_height, list_width, win->box_size, columns);
  // list_width includes the window's margin, so the widget itself is narrower by that much.
  if (category_list) wgt_resize(win->id, category_list, list_width - margin, win->height);
  if (scrollbar) {
    wgt_move(win->id, scrollbar, layout.scrollbar_x, layout.header);
    wgt_resize(win->id, scrollbar, win->box_size, std::max(win->height - 2 * layout.header, 1));
  }
  // The region attached by the previous layout goes first, or the menu would still answer at the
  // old place after a resize.
  ctxmenu_detach_regions(win->id);
  if (rows_menu >= 0)
    ctxmenu_attach_region(rows_menu, win->id, layout.list_width, layout.rows_top,
                          layout.scrollbar_x - layout.list_width, layout.visible_rows * layout.line);
  update_scrollbar();
}

void draw_line(float x1, float y1, float x2, float y2) {
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
}

void draw_text(int x, int y, const std::string& text, int halign, float zoom, int font) {
  render_text(x, y, text.c_str(), text.size(), font, TEXT_OPTION_SCALE, static_cast<double>(zoom), TEXT_OPTION_HALIGN,
              halign, TEXT_OPTION_LIST_END);
}

void set_row_colour(int colour) {
  switch (colour) {
    case COUNTER_ROW_MENU: glColor3fv(GUI_COLOUR); break;
    case COUNTER_ROW_EXTRA: glColor3fv(EXTRA_COLOUR); break;
    case COUNTER_ROW_SELECTED: gl_colour_by_name("global.mouseselected"); break;
    case COUNTER_ROW_HOVERED: gl_colour_by_name("global.mousehighlight"); break;
    default: glColor3fv(WHITE); break;
  }
}

// The longest start of the name that fits the width.
size_t fitting_length(const std::string& name, int width, int font, float zoom) {
  // Drops one byte at a time from the end until the text fits, so a name that fits costs a single
  // measurement. The result is 0 when not even the first byte fits.
  size_t n = name.size();
  while (n > 0 && width_of(name.c_str(), n, font, zoom) > width) --n;
  return n;
}

// Takes over a newly picked category, corrects the scrollbar, draws, and finally clears the hover
// state. The first and last of these happen even when GL is not ready.
int draw_tab(ui_window* win) {
  // A menu closed without a choice never reaches menu_chosen, so its row is released here and
  // loses the menu colour.
  if (ctxmenu_open_id() != rows_menu) counters_menu_row = -1;
  // A category picked in the list since the last frame: its rows from the top.
  const int picked = wgt_select_list_get_selected(win->id, category_list);
  // The list is polled each frame; acting only on a change keeps the selection and scroll position
  // from being reset every time.
  if (picked >= 0 && picked < NUM_COUNTERS && counters_display_order[picked] != counters_selected_category) {
    counters_selected_category = counters_display_order[picked];
    counters_selected_row = -1;
    if (scrollbar) wgt_scrollbar_set_pos(win->id, scrollbar, 0);
  }
  // Must come before the rows are fetched: entries may have been added or removed since the last
  // frame, or the category may be a shorter one.
  update_scrollbar();
  if (widget_gl_ready()) {
    const float row_zoom = ROW_ZOOM * win->scale;
    const int font = win->font_category;
    for (int i = 0; i < 3; ++i) {
      if (hovered_header == i + 1)
        glColor3f(HEADER_HOVER_GREY, HEADER_HOVER_GREY, HEADER_HOVER_GREY);
      else
        glColor3fv(WHITE);
      // The name header starts at its x, while the two count headers end at theirs, lined up with
      // the right edges of the numbers below.
      const int x = i == 0 ? layout.name_x : layout.column_right[i - 1];
      draw_text(x, layout.margin, HEADERS[i], i == 0 ? 0 : 2, win->small_zoom, font);
    }
    hovered_full_name.clear();
    const std::vector<counter_row> rows =
        counters_tab_rows(counters_selected_category, scroll_position(), layout.visible_rows);
    for (size_t r = 0; r < rows.size(); ++r) {
      const counter_row& row = rows[r];
      const int y = layout.rows_top + static_cast<int>(r) * layout.line;
      set_row_colour(row.colour);
      draw_text(layout.column_right[0], y, row.session, 2, row_zoom, font);
      draw_text(layout.column_right[1], y, row.total, 2, row_zoom, font);
      // The name may run up to the left edge of the session column, and is cut there so that it
      // cannot run into the counts.
      const int room = layout.column_left[0] - layout.name_x;
      const size_t fits = fitting_length(row.name, room, font, row_zoom);
      draw_text(layout.name_x, y, row.name.substr(0, fits), 0, row_zoom, font);
      // Only a name that was cut is kept for display in full below the window, and only while the
      // mouse is on its row.
      if (fits < row.name.size() && row.index == counters_hovered_row) hovered_full_name = row.name;
    }
    uint64_t session = 0, total = 0;
    counters_tab_totals(counters_selected_category, &session, &total);
    glColor3fv(WHITE);
    draw_text(layout.name_x, layout.totals_y, "Totals:", 0, row_zoom, font);
    draw_text(layout.column_right[0], layout.totals_y, std::to_string(session), 2, row_zoom, font);
    draw_text(layout.column_right[1], layout.totals_y, std::to_string(total), 2, row_zoom, font);

    // Plain coloured lines need texturing off; it is turned on again before the texts that follow.
    glDisable(GL_TEXTURE_2D);
    glColor3fv(GUI_COLOUR);
    glBegin(GL_LINES);
    const float edge = static_cast<float>(layout.list_width);
    const float right = static_cast<float>(win->width);
    draw_line(edge, 0.0f, edge, static_cast<float>(win->height));
    draw_line(edge, static_cast<float>(layout.rows_top - 1), right, static_cast<float>(layout.rows_top - 1));
    draw_line(edge, static_cast<float>(layout.totals_line_y), right, static_cast<float>(layout.totals_line_y));
    glEnd();
    glEnable(GL_TEXTURE_2D);
    if (over_rows && show_help_text)
      win_font_draw(0, win->height + 10, cm_help_options_str, static_cast<int>(strlen(cm_help_options_str)), font,
                    win->small_zoom, WHITE, window_width - 80, 1);
    if (!hovered_full_name.empty())
      win_font_draw(0, win->height + 10 + win->small_line_height, hovered_full_name.c_str(),
                    static_cast<int>(hovered_full_name.size()), font, win->small_zoom, WHITE, window_width - 80, 1);
  }
  // Hover state lasts one frame: hover_tab has to set it again before the next draw, so nothing
  // stays lit once the mouse has left.
  hovered_header = 0;
  over_rows = false;
  counters_hovered_row = -1;
  return 1;
}

int click_tab(ui_window* win, int x, int y, int flags) {
  // The wheel is handled before the left button and wherever the pointer is in the tab, so it
  // scrolls over the category list too.
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    if (!scrollbar) return 0;
    if (flags & CLICK_FLAG_WHEEL_UP)
      wgt_scrollbar_step_up(win->id, scrollbar);
    else
      wgt_scrollbar_step_down(win->id, scrollbar);
    return 1;
  }
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  const int header = counters_header_at(layout, x, y);
  if (header) {
    sort_counter_category(counters_selected_category, counters_next_sort_key(counter_sort_key(counters_selected_category), header));
    return 1;
  }
  // Header and row areas cannot overlap: headers end above rows_top and rows begin at it.
  const int row = counters_row_at(layout, x, y, scroll_position(), counter_entry_count(counters_selected_category));
  if (row < 0) return 0;
  counters_selected_row = row;
  play_named_sound("Button Click");
  return 1;
}

int hover_tab(ui_window*, int x, int y) {
  hovered_header = counters_header_at(layout, x, y);
  counters_hovered_row = counters_row_at(layout, x, y, scroll_position(), counter_entry_count(counters_selected_category));
  // Covers the whole row area, including empty lines below the last entry, so the menu hint shows
  // there although counters_hovered_row is -1.
  over_rows = x >= layout.list_width && x < layout.scrollbar_x && y >= layout.rows_top &&
              y < layout.rows_top + layout.visible_rows * layout.line;
  return hovered_header || over_rows;
}

void menu_pre_show(ui_window*, int, int mx, int my, ui_window*) {
  // The row is looked up at the point where the menu opens. Over an empty line it is -1, and the
  // two lines that need a row are greyed; the others work on the category or on all of them.
  counters_menu_row = counters_row_at(layout, mx, my, scroll_position(), counter_entry_count(counters_selected_category));
  ctxmenu_grey_line(rows_menu, MENU_DELETE, counters_menu_row < 0);
  ctxmenu_grey_line(rows_menu, MENU_RESET_SESSION, counters_menu_row < 0);
}

int menu_chosen(ui_window*, int, int, int, int line) {
  counters_menu_action(line, counters_menu_row);
  counters_menu_row = -1;
  return 1;
}

int resize_tab(ui_window* win, int, int) {
  lay_out(win);
  return 1;
}

int destroy_tab(ui_window* win) {
  // The statics belong to the current tab window only; the end of any other window must not
  // destroy its menu or forget its widgets.
  if (win->id != tab_window) return 1;
  if (rows_menu >= 0) ctxmenu_destroy(rows_menu);
  rows_menu = -1;
  tab_window = -1;
  category_list = scrollbar = 0;
  return 1;
}

}  // namespace

// Works from both ends: rows downward from the top, columns leftward from the scrollbar. With a
// line height of 18 and a height of 400, header is 27, margin 9 and rows_top 36; (400 - 18 - 54) /
// 18 gives 18 visible rows, ending at 360. The totals line is then at 368 and its text at 372.
counters_tab_layout make_counters_tab_layout(int width, int height, int line_height, int list_width,
                                             int scrollbar_width, int column_width) {
  counters_tab_layout l{};
  // At least 1, because the line height divides here and in counters_row_at.
  l.line = std::max(line_height, 1);
  l.header = static_cast<int>(1.5 * line_height);
  l.margin = static_cast<int>(0.5 * line_height);
  l.list_width = list_width;
  l.rows_top = l.margin + l.header;
  l.visible_rows = std::max((height - 2 * l.margin - 2 * l.header) / l.line, 0);
  l.scrollbar_x = width - scrollbar_width;
  l.name_x = list_width + l.margin;
  l.column_right[1] = l.scrollbar_x - l.margin;
  l.column_left[1] = l.column_right[1] - column_width;
  l.column_right[0] = l.column_left[1] - l.margin;
  l.column_left[0] = l.column_right[0] - column_width;
  l.totals_line_y = height - l.margin - l.header + l.margin / 2;
  l.totals_y = l.totals_line_y + l.margin / 2;
  return l;
}

int counters_header_at(const counters_tab_layout& l, int x, int y) {
  // The header band reaches from the margin down to the first row; the category list and the
  // scrollbar lie outside it.
  if (y < l.margin || y >= l.rows_top || x < l.list_width || x >= l.scrollbar_x) return 0;
  if (x < l.column_left[0]) return 1;
  return x < l.column_left[1] ? 2 : 3;
}

int counters_row_at(const counters_tab_layout& l, int x, int y, int first, int count) {
  // A point above the rows must be refused before the division, which rounds toward zero and would
  // turn a small negative offset into row 0. The test of line covers a layout that was never
  // filled in.
  if (x < l.list_width || x >= l.scrollbar_x || y < l.rows_top || l.line <= 0) return -1;
  const int row = (y - l.rows_top) / l.line;
  if (row >= l.visible_rows) return -1;
  const int index = first + row;
  return index < count ? index : -1;
}

// With key 2, a click on header 2 gives -2 and a second click gives 2 again; header 3 gives 3 from
// either.
int counters_next_sort_key(int current, int header) { return current == header ? -header : header; }

std::vector<counter_row> counters_tab_rows(int category, int first, int count) {
  std::vector<counter_row> rows;
  const Counter* entries = counter_entries(category);
  const int n = counter_entry_count(category);
  const bool fights = category == KILLS_COUNTER || category == DEATHS_COUNTER;
  // A category number out of range has null entries and yields no rows.
  for (int i = std::max(first, 0); entries && i < n && i < first + count; ++i) {
    const Counter& e = entries[i];
    int colour = COUNTER_ROW_PLAIN;
    // The first match wins, so a kill or death with an extra key keeps its own colour even when
    // selected or hovered; only the open menu overrides it.
    if (i == counters_menu_row)
      colour = COUNTER_ROW_MENU;
    else if (fights && e.extra)
      colour = COUNTER_ROW_EXTRA;
    else if (i == counters_selected_row)
      colour = COUNTER_ROW_SELECTED;
    else if (i == counters_hovered_row)
      colour = COUNTER_ROW_HOVERED;
    rows.push_back({i, e.name, std::to_string(e.n_session), std::to_string(e.n_total), colour});
  }
  return rows;
}

// Sums in 64 bits, since two totals near 4294967295 would already overflow 32. An unknown category
// gives 0 and 0.
void counters_tab_totals(int category, uint64_t* session, uint64_t* total) {
  *session = *total = 0;
  const Counter* entries = counter_entries(category);
  for (int i = 0; entries && i < counter_entry_count(category); ++i) {
    *session += entries[i].n_session;
    *total += entries[i].n_total;
  }
}

void counters_menu_action(int line, int row) {
  const int category = counters_selected_category;
  switch (line) {
    case MENU_DELETE:
      // Checked here as well as by greying the line, since this can be called with a row of -1.
      if (row < 0) return;
      delete_counter(category, row);
      // The entries after the deleted one move up by one, so the old index would mark a different
      // entry.
      counters_selected_row = -1;
      break;
    case MENU_RESET_SESSION:
      if (row >= 0) reset_counter_session(category, row);
      break;
    case MENU_FLOATING:
      // Flips the category's own bit: category 3 toggles 1 << 2, which is 4.
      counters_floating_flags ^= 1u << (category - 1);
      if ((counters_floating_flags & (1u << (category - 1))) && !floating_session_counters)
        floating_session_counters = 1;
      break;
    case MENU_PRINT_CATEGORY: print_counter_category(category, 0); break;
    case MENU_PRINT_ALL:
      for (int c = 1; c <= NUM_COUNTERS; ++c) print_counter_category(c, 0);
      break;
    case MENU_PRINT_SESSION:
      for (int c = 1; c <= NUM_COUNTERS; ++c) print_counter_category(c, 1);
      break;
    default: break;
  }
}

void counters_tab_clear_selection() { counters_selected_row = -1; }

void init_counters_tab(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return;
  // Set before anything is laid out, because the scrollbar helpers use this id rather than a
  // parameter.
  tab_window = window_id;
  win_set_handler(window_id, WHK_DRAW, draw_tab);
  win_set_handler(window_id, WHK_CLICK, click_tab);
  win_set_handler(window_id, WHK_HOVER, hover_tab);
  win_set_handler(window_id, WHK_RESIZE, resize_tab);
  win_set_handler(window_id, WHK_RESCALE, relayout_on_rescale<lay_out>);
  win_set_handler(window_id, WHK_NEW_FONT, relayout_on_ui_font<lay_out>);
  win_set_handler(window_id, WHK_DESTROY, destroy_tab);
  const int margin = window_margin(win);
  category_list = wgt_add_select_list_full(window_id, wgt_next_free_id(), nullptr, 0, 0,
                                           category_list_width(win) - margin, win->small_zoom, -1.0f, -1.0f, -1.0f, 0,
                                           NUM_COUNTERS);
  int y = 0;
  for (int i = 0; i < NUM_COUNTERS; ++i) {
    const int category = counters_display_order[i];
    // The category kept from an earlier tab window is marked as selected, so a rebuilt tab opens
    // on it.
    wgt_select_list_add_item(window_id, category_list, 0, y, counter_category_names[category - 1],
                             category == counters_selected_category);
    y += win->line_height + margin;
  }
  // Position and range are placeholders; lay_out sets both.
  scrollbar = wgt_add_scrollbar(window_id, nullptr, 0, 0, win->box_size, 1);
  rows_menu = ctxmenu_create(cm_counters_menu_str, menu_chosen);
  ctxmenu_set_pre_show(rows_menu, menu_pre_show);
  // Comes last because it skips a list, scrollbar or menu that does not exist yet; run earlier, it
  // would leave them unplaced until the next resize.
  lay_out(win);
}
