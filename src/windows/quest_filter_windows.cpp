// The quest list and NPC list windows. Invariants: both exist only as children of the quest
// log window and take managed window 7's scale; the quest list acts on a click only at its
// next draw, where the rows are laid out, so the row under the pointer is the one drawn; the
// NPC grid is recomputed whenever its window is resized or the number of NPCs changed since
// the last draw. The NPCs and quests are the model's (windows/questlog.h). Main thread only.
#include "windows/quest_filter_windows.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "config/translations.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/hud.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/questlog.h"
#include "windows/questlog_window.h"

using namespace quest_log;

namespace {

constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr float MENU_ROW_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr float COMPLETED_GREY[3] = {0.6f, 0.6f, 0.6f};
constexpr float INACTIVE_BOX_GREY = 0.7f;
// Stands in for a quest whose title is still empty, as it is between add_quest and the server's
// answer.
constexpr const char* NO_TITLE = "???";
// Shared by both windows. The NPC list adds WF_VSCROLL and scrolls in pixels, while the quest list
// has a scrollbar widget of its own that counts rows.
constexpr uint32_t CHILD_FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                                 WF_RESIZABLE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER |
                                 WF_OPAQUE_TOGGLE;

// Measured at the window's small zoom, the one the rows are drawn with. The category is passed in
// because quest titles use the UI font and NPC names the window's own.
int width_of(const ui_window* win, int category, const std::string& text) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text.data()), text.size(), category, win->small_zoom);
}

// Measuring and drawing both go through here, so the column is wide enough for the placeholder
// too. The static string keeps the returned reference valid.
const std::string& title_of(const Quest& q) {
  static const std::string none = NO_TITLE;
  return q.title.empty() ? none : q.title;
}

ui_window* log_win() { return win_get(log_window().window_id); }

// ---- the quest list window ----

int widest_title(const ui_window* win) {
  int widest = 0;
  // Completed quests are measured even while they are hidden, so switching "hide_completed" does
  // not change the width the window asks for.
  for (const auto& [id, quest] : quest_list().quests) widest = std::max(widest, width_of(win, FONT_CATEGORY_UI, title_of(quest)));
  return widest;
}

void size_quest_list_window() {
  List_Window& l = list_window();
  ui_window* win = win_get(l.window_id);
  const ui_window* log = log_win();
  // Either window may be gone: place_filter_windows calls this without checking that the list was
  // ever opened.
  if (!win || !log) return;
  l.m3 = scaled(win->scale, 3);
  l.row_height = 2 * l.m3 + win->small_line_height;
  const int b = win->box_size;
  // Must match draw_quest_list, which starts the text at 2 m3 and limits it to the window width
  // less b + 4 m3. With a widest title of 120, b = 20 and m3 = 3 the width is 152.
  const int width = widest_title(win) + b + 4 * l.m3;
  win_set_min_size(l.window_id, LIST_MIN_WIDEST_CHARS * font_widest_char_width(FONT_CATEGORY_UI, win->small_zoom) + 4 * l.m3,
                   LIST_MIN_ROWS * l.row_height);
  const int m10 = log_window().m10;
  if (options().list_left_of_entries) {
    win_move(l.window_id, log->id, 0, log->screen_x - m10 - width, log->screen_y);
    // Integer division first, to cut the log's height down to whole rows: a height of 205 with
    // rows of 20 gives 200.
    win_resize(l.window_id, width, log->height / l.row_height * l.row_height);
  } else {
    // Below the log, clear of its help line and of this window's own title bar.
    win_move(l.window_id, log->id, 0, log->screen_x + (log->width - width) / 2,
             log->screen_y + log->height + win->title_height + m10 + log->small_line_height);
    win_resize(l.window_id, width, LIST_MIN_ROWS * l.row_height);
  }
}

int quest_list_resized(ui_window* win, int width, int height) {
  const int b = win->box_size;
  wgt_move(win->id, LIST_SCROLLBAR_ID, width - b, b);
  // One box size stays free above and below the bar, so a height of 100 with boxes of 20 leaves
  // 60. The floor of 0 covers a window shorter than two boxes.
  wgt_resize(win->id, LIST_SCROLLBAR_ID, b, std::max(height - 2 * b, 0));
  return 1;
}

int quest_list_destroyed(ui_window*) {
  // Only the window's id is forgotten. The menu's id stays, so the next open_quest_list_window
  // reuses the menu.
  list_window().window_id = -1;
  return 1;
}

int quest_list_menu_chosen(ui_window*, int, int, int, int line) { return quest_list_menu_action(line) ? 1 : 0; }

void quest_list_menu_about_to_show(ui_window*, int, int, int, ui_window*) { quest_list_menu_opens(); }

// The row's click: the quest's entries, or all of them for "Show all quests".
void quest_row_clicked(uint16_t id) {
  Filter& f = filter();
  if (id == ALL_QUESTS) {
    f.show_all(top_log_index());
    // show_all has set the mode to ALL. ONE_QUEST with ALL_QUESTS selected takes the same entries,
    // so no second refilter is needed, but it lets the list mark this row and greys the NPC boxes.
    f.mode = Filter::ONE_QUEST;
  } else {
    f.mode = Filter::ONE_QUEST;
    f.selected_quest = id;
    // Keeping the last index puts the top at the quest's newest entries. The test for an empty log
    // stops size() - 1 from wrapping round.
    f.refilter(entries().entries.empty() ? 0 : entries().entries.size() - 1);
  }
  questlog_sound("Button Click");
}

// ---- the NPC list window ----

void measure_npc_window(ui_window* win) {
  Npc_Window& n = npc_window();
  n.m3 = scaled(win->scale, 3);
  n.m5 = scaled(win->scale, 5);
  n.box = scaled(win->scale, 12);
  int widest = 0;
  for (const auto& [name, selected] : filter().npcs) widest = std::max(widest, width_of(win, win->font_category, name));
  // Holds a margin, the box, a margin, the name and a margin. The value is a whole number kept as
  // a float, so a window snapped to k columns divides back to exactly k.
  n.column_width = static_cast<float>(n.box + widest + 3 * n.m3);
  n.row_height = static_cast<float>(std::max(win->small_line_height, n.box) + 2 * n.m3);
}

// The grid's width: the window less its scrollbar and margins, so that a window snapped to
// some columns computes that many again.
int grid_width(const ui_window* win) { return win->width - win->box_size - 2 * npc_window().m5; }

void lay_out_npc_grid(ui_window* win) {
  Npc_Window& n = npc_window();
  // Both are 0 until measure_npc_window has run; a resize that comes earlier leaves the default
  // grid alone.
  if (n.column_width <= 0.0f || n.row_height <= 0.0f) return;
  const Grid g = npc_grid(filter().npcs.size(), grid_width(win), n.column_width);
  n.columns = g.columns;
  n.rows = g.rows;
  // Records the count this grid was made for; draw_npc_list compares it with the model to notice
  // new NPCs.
  n.npc_count = filter().npcs.size();
  win_set_scroll_step(win->id, static_cast<int>(n.row_height));
  // The part of the grid that does not fit in the window, or 0 when all rows fit.
  win_set_scroll_max(win->id, std::max(static_cast<int>(n.rows * n.row_height) - win->height, 0));
}

void size_npc_window() {
  Npc_Window& n = npc_window();
  ui_window* win = win_get(n.window_id);
  const ui_window* log = log_win();
  if (!win || !log) return;
  // Has to come first: the width, the minimum size and the row rounding below all use the measures
  // it sets.
  measure_npc_window(win);
  const int rh = static_cast<int>(n.row_height);
  const int width = win->box_size + static_cast<int>(n.column_width) + 2 * n.m5;
  win_set_min_size(n.window_id, width, NPC_MIN_ROWS * rh);
  win_move(n.window_id, log->id, 0, log->screen_x + log->width + log_window().m10, log->screen_y);
  win_resize(n.window_id, width, log->height / rh * rh);
  n.npc_count = filter().npcs.size();
  lay_out_npc_grid(win);
}

int npc_list_resized(ui_window* win, int, int) {
  lay_out_npc_grid(win);
  return 1;
}

int npc_list_font_changed(ui_window* win, int category) {
  // The names are drawn in the window's own font category, so a change of another category leaves
  // the measures valid.
  if (category != win->font_category) return 0;
  size_npc_window();
  return 1;
}

int npc_list_destroyed(ui_window*) {
  npc_window().window_id = -1;
  return 1;
}

// The cell at a point of the grid (content coordinates), -1 outside the columns.
int cell_at(int x, int y) {
  const Npc_Window& n = npc_window();
  // The right edge is exclusive, which keeps the column below n.columns. The number of NPCs is not
  // checked here, so a caller must reject cells past the last name.
  if (y < 0 || x < n.m5 || x >= n.m5 + static_cast<int>(n.columns * n.column_width)) return -1;
  // Cells count across, then down. With 2 columns of 100, rows of 20 and m5 = 5, the point (130,
  // 45) is row 2, column 1, so cell 5.
  return n.columns * static_cast<int>(y / n.row_height) + static_cast<int>((x - n.m5) / n.column_width);
}

// A child of the quest log window with managed window 7's scale and its handlers by kind; -1
// when the log is gone or no window can be made.
struct Child_Handler {
  int kind;
  win_handler handler;
};
template <typename Fn>
Child_Handler on(int kind, Fn* handler) {
  // Handlers of different kinds have different signatures, and the cast gives them one type for
  // the list. The compiler no longer checks the match, so the kind must be the one the function
  // was written for.
  return {kind, reinterpret_cast<win_handler>(handler)};
}

int create_child_window(const char* title, uint32_t flags, std::initializer_list<Child_Handler> handlers) {
  const ui_window* log = log_win();
  if (!log) return -1;
  // Made with no size or place of its own; the sizing functions supply both from the log window
  // once the caller has stored the id.
  const int id = win_create(title, log->id, 0, 0, 0, 0, 0, flags);
  if (!win_get(id)) return -1;
  mwin_attach_scale(id, MW_QUEST);
  for (const Child_Handler& h : handlers) win_set_handler(id, h.kind, h.handler);
  return id;
}

}  // namespace

namespace quest_log {

List_Window& list_window() {
  static List_Window l;
  return l;
}

Npc_Window& npc_window() {
  static Npc_Window n;
  return n;
}

Grid npc_grid(size_t npc_count, int width, float column_width) {
  const int count = static_cast<int>(npc_count);
  Grid g{std::max(1, column_width > 0.0f ? static_cast<int>(width / column_width) : 1), NPC_MIN_ROWS};
  // Rounds up, so a part-filled last row counts.
  g.rows = (count + g.columns - 1) / g.columns;
  if (g.rows <= NPC_MIN_ROWS) {
    g.rows = NPC_MIN_ROWS;
    // A grid that would be shorter than ten rows is filled to ten with fewer columns. For 12 NPCs,
    // width 400 and columns of 100, 4 columns would need 3 rows, so the result is 2 columns of 10.
    // With 35 NPCs and room for one column it stays 1 by 35.
    g.columns = std::max(NPC_MIN_COLUMNS, (count + NPC_MIN_ROWS - 1) / NPC_MIN_ROWS);
  }
  return g;
}

std::vector<const Quest*> visible_quests() {
  // The pointers lead into the quest list's own map, so use them before that list changes;
  // draw_quest_list and scroll_to_quest build a new vector on each call.
  std::vector<const Quest*> list;
  for (const auto& [id, quest] : quest_list().quests)
    if (!(options().hide_completed && quest.completed)) list.push_back(&quest);
  return list;
}

bool quest_list_window_shown() { return win_is_shown(list_window().window_id) != 0; }
bool npc_list_window_shown() { return win_is_shown(npc_window().window_id) != 0; }

void open_quest_list_window() {
  List_Window& l = list_window();
  if (win_get(l.window_id)) {
    win_show(l.window_id);
    return;
  }
  l.window_id = create_child_window(
      questlist_filter_title_str, CHILD_FLAGS,
      {on(WHK_DRAW, draw_quest_list), on(WHK_CLICK, quest_list_click), on(WHK_HOVER, quest_list_hover),
       on(WHK_RESIZE, quest_list_resized), on(WHK_RESCALE, lay_out_on_rescale<size_quest_list_window>),
       on(WHK_NEW_FONT, lay_out_on_ui_font<size_quest_list_window>), on(WHK_DESTROY, quest_list_destroyed)});
  if (l.window_id < 0) return;
  const ui_window* win = win_get(l.window_id);
  const int b = win->box_size;
  // The geometry here is provisional. The bar has to exist before size_quest_list_window runs,
  // because the resize handler then gives it its real place and length.
  wgt_add_scrollbar_full(l.window_id, LIST_SCROLLBAR_ID, nullptr, 0, b, b, b, 1.0f, 0, 0, 1,
                         std::max(quest_list().shown_count - 1, 0));
  size_quest_list_window();
  // Made once and kept across windows. The bound ints live in static objects that are reset by
  // assignment, so their addresses stay good for the menu.
  if (l.menu_id < 0) {
    l.menu_id = ctxmenu_create(cm_questlist_menu_str, quest_list_menu_chosen);
    ctxmenu_set_pre_show(l.menu_id, quest_list_menu_about_to_show);
    ctxmenu_bind_bool(l.menu_id, QUEST_COMPLETED, &l.completed_mark, nullptr);
    ctxmenu_bind_bool(l.menu_id, HIDE_COMPLETED, &options().hide_completed, nullptr);
    ctxmenu_bind_bool(l.menu_id, NO_AUTO_OPEN, &options().no_auto_open, nullptr);
    ctxmenu_bind_bool(l.menu_id, LIST_LEFT_OF_ENTRIES, &options().list_left_of_entries, nullptr);
  }
  ctxmenu_attach_window(l.menu_id, l.window_id);
}

void open_npc_list_window() {
  Npc_Window& n = npc_window();
  if (win_get(n.window_id)) {
    win_show(n.window_id);
  } else {
    n.window_id = create_child_window(
        questlog_npc_filter_title_str, CHILD_FLAGS | WF_VSCROLL,
        {on(WHK_DRAW, draw_npc_list), on(WHK_CLICK, npc_list_click), on(WHK_KEY, npc_list_key),
         on(WHK_HOVER, npc_list_hover), on(WHK_RESIZE, npc_list_resized), on(WHK_RESCALE, lay_out_on_rescale<size_npc_window>),
         on(WHK_NEW_FONT, npc_list_font_changed), on(WHK_DESTROY, npc_list_destroyed)});
    if (n.window_id < 0) return;
    size_npc_window();
  }
  // Outside the branch, so a window that was only hidden also comes back at its top.
  win_set_scroll_pos(n.window_id, 0);
}

void scroll_to_quest(uint16_t id) {
  const List_Window& l = list_window();
  if (id == ALL_QUESTS || !win_get(l.window_id)) return;
  const std::vector<const Quest*> list = visible_quests();
  // The scrollbar's position is a row index in the visible list, not a quest id. A quest hidden as
  // completed is not found and leaves the position as it was.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->id == id) wgt_scrollbar_set_pos(l.window_id, LIST_SCROLLBAR_ID, static_cast<int>(i));
}

void place_filter_windows() {
  size_quest_list_window();
  size_npc_window();
}

int draw_quest_list(ui_window* win) {
  List_Window& l = list_window();
  const int b = win->box_size;
  const int rh = l.row_height;
  // No row height yet means the window has not been sized, and the divisions below need one.
  if (rh <= 0) return 1;
  const std::vector<const Quest*> list = visible_quests();
  const int shown_count = quest_list().shown_count;
  if (win->resizing) {
    // Snapping waits for the first draw after the drag, so the window does not fight the user's
    // pointer. A height of 130 with rows of 20 and ten quests shown then asks for 6 rows, 120; the
    // width can only shrink, to the widest title.
    l.was_resizing = true;
  } else if (l.was_resizing) {
    l.was_resizing = false;
    const int rows = std::min(shown_count, win->height / rh);
    win_resize(win->id, std::min(win->width, widest_title(win) + b + 4 * l.m3), rows * rh);
  }
  const int64_t open_menu = ctxmenu_open_id();
  // While a context menu is open the remembered quest is left alone, so the menu's action hits the
  // row it was opened on. Otherwise it falls back to ALL_QUESTS until a row below claims the
  // pointer.
  if (open_menu < 0) {
    l.quest_under_mouse = ALL_QUESTS;
    if (show_help_text && l.mouse_y >= 0) draw_menu_help(win, win->height + log_window().m10);
  }
  const int fitting = win->height / rh;
  wgt_scrollbar_set_max(win->id, LIST_SCROLLBAR_ID, std::max(shown_count - fitting, 0));
  const int first = std::max(wgt_scrollbar_get_pos(win->id, LIST_SCROLLBAR_ID), 0);
  // A reference, so a click handled inside the loop already shows in the selected-row test of the
  // same draw.
  const Filter& f = filter();
  int y = l.m3;
  // Only rows that fit whole are laid out: y less m3 is the row's top, and its bottom may not pass
  // the window's height.
  for (size_t i = static_cast<size_t>(first); i < list.size() && y + rh - l.m3 <= win->height; ++i, y += rh) {
    const Quest& q = *list[i];
    const int box_top = y - l.m3;
    const int box_width = win->width - 2 * l.m3 - b;
    // There is no lower bound because rows are tested from the top down and the first match clears
    // mouse_y; without that clearing each later row would match as well.
    if (l.mouse_y >= 0 && l.mouse_y < box_top + rh && open_menu < 0) {
      l.quest_under_mouse = q.id;
      draw_gradient_box(l.m3, box_top, box_width, rh, 0);
      if (l.click_pending) quest_row_clicked(q.id);
      l.mouse_y = -1;
    }
    if (f.mode == Filter::ONE_QUEST && q.id == f.selected_quest) draw_gradient_box(l.m3, box_top, box_width, rh, 1);
    // The menu_id test matters when no menu exists: both ids could then be negative and equal with
    // nothing open.
    const float* colour = open_menu == l.menu_id && l.menu_id >= 0 && q.id == l.quest_under_mouse ? MENU_ROW_COLOUR
                          : q.completed                                                     ? COMPLETED_GREY
                                                                                            : WHITE;
    if (widget_gl_ready())
      win_font_draw(2 * l.m3, y, title_of(q).c_str(), static_cast<int>(title_of(q).size()), FONT_CATEGORY_UI,
                    win->small_zoom, colour, win->width - (b + 4 * l.m3), 0);
  }
  // A pointer or click below the last row matched nothing and is dropped here, so it cannot hit a
  // row that appears there later.
  l.mouse_y = -1;
  l.click_pending = false;
  return 1;
}

int quest_list_click(ui_window* win, int, int y, int flags) {
  // Wheel turns move the scrollbar at once and must be sorted out before the click is recorded, or
  // they could choose a quest.
  if (flags & CLICK_FLAG_WHEEL_UP) return wgt_scrollbar_step_up(win->id, LIST_SCROLLBAR_ID);
  if (flags & CLICK_FLAG_WHEEL_DOWN) return wgt_scrollbar_step_down(win->id, LIST_SCROLLBAR_ID);
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  List_Window& l = list_window();
  l.click_pending = true;
  l.mouse_y = y;
  return 1;
}

int quest_list_hover(ui_window* win, int x, int y) {
  // Over the scrollbar's strip the position is not recorded, so no row lights up there.
  if (x < win->width - win->box_size) list_window().mouse_y = y;
  return 0;
}

void quest_list_menu_opens() {
  List_Window& l = list_window();
  const auto quest = quest_list().quests.find(l.quest_under_mouse);
  // The menu shows this int as its check mark, so it is refreshed from the quest each time; it may
  // still hold the state of another row.
  l.completed_mark = quest != quest_list().quests.end() && quest->second.completed;
  ctxmenu_grey_line(l.menu_id, QUEST_COMPLETED, l.quest_under_mouse == ALL_QUESTS);
  ctxmenu_grey_line(l.menu_id, ADD_SELECTED_TO_QUEST, filter().selected_entries.empty());
}

bool quest_list_menu_action(int line) {
  const List_Window& l = list_window();
  Quest_List& quests = quest_list();
  switch (line) {
    case QUEST_COMPLETED: {
      const auto quest = quests.quests.find(l.quest_under_mouse);
      if (l.quest_under_mouse == ALL_QUESTS || quest == quests.quests.end()) return false;
      // Flips the quest's own flag. The menu's completed_mark is display only and is not read
      // here.
      quests.set_completed(l.quest_under_mouse, !quest->second.completed);
      return true;
    }
    case ADD_SELECTED_TO_QUEST: {
      Filter& f = filter();
      if (f.selected_entries.empty()) return false;
      // On "Show all quests" the entries belong to no quest afterwards.
      for (size_t index : f.selected_entries)
        if (index < entries().entries.size()) entries().entries[index].quest_id = l.quest_under_mouse;
      // The file still holds these entries with their former ids, and only a modified log is
      // rewritten whole by the next save.
      entries().modified = true;
      // With one quest shown, entries that have just moved to another quest must leave the list.
      f.refilter(top_log_index());
      return true;
    }
    case HIDE_COMPLETED:
      // The menu has already switched the option; the stored count has to follow because the
      // scrollbar's range and the snapped height are taken from it.
      quests.recompute_shown_count();
      return true;
    case NO_AUTO_OPEN:
    case LIST_LEFT_OF_ENTRIES:
      return true;
    default:
      return false;
  }
}

int draw_npc_list(ui_window* win) {
  Npc_Window& n = npc_window();
  const Filter& f = filter();
  // An NPC added since the last sizing may have a wider name, so everything is measured again and
  // the window goes back to one column's width.
  if (f.npcs.size() != n.npc_count) size_npc_window();
  if (n.row_height <= 0.0f || n.column_width <= 0.0f) return 1;
  const int count = static_cast<int>(f.npcs.size());
  if (win->resizing) {
    n.was_resizing = true;
  } else if (n.was_resizing) {
    n.was_resizing = false;
    // Rounds to the nearest row, unlike the quest list, but not past the rows in use. A height of
    // 190 with rows of 25 is 7.6, so 8; 25 NPCs in 3 columns need 9, so 8 stands and the height
    // becomes 200.
    const int rows = std::min(static_cast<int>(std::lround(win->height / n.row_height)),
                              (count + n.columns - 1) / n.columns);
    win_resize(win->id, win->box_size + static_cast<int>(n.columns * n.column_width) + 2 * n.m5,
               static_cast<int>(rows * n.row_height));
  }
  // The ticks decide what the log shows only in SELECTED_NPCS, and agree with it in ALL. In the
  // other modes the boxes are dimmed.
  const bool active = f.mode == Filter::ALL || f.mode == Filter::SELECTED_NPCS;
  const float grey = active ? 1.0f : INACTIVE_BOX_GREY;
  const int lh = win->small_line_height;
  int i = 0;
  for (const auto& [name, selected] : f.npcs) {
    // The inverse of cell_at; a change to the cell order or margins has to be made in both, or
    // clicks will toggle a different name.
    const int x = static_cast<int>((i % n.columns) * n.column_width) + n.m5;
    const int y = static_cast<int>((i / n.columns) * n.row_height);
    if (i == n.hover_cell)
      draw_gradient_box(x, y, static_cast<int>(n.column_width), static_cast<int>(n.row_height), 0);
    if (widget_gl_ready()) {
      const float bx = static_cast<float>(x + n.m3);
      const float by = static_cast<float>(y + std::lround((n.row_height - n.box) / 2.0f));
      // The boxes are plain colour, so texturing is off for them and back on before the name is
      // drawn.
      glDisable(GL_TEXTURE_2D);
      glColor3f(grey, grey, grey);
      if (selected)
        gl_filled_rect(bx, by, bx + n.box, by + n.box);
      else
        gl_outline(bx, by, bx + n.box, by + n.box);
      glEnable(GL_TEXTURE_2D);
      win_font_draw(x + 2 * n.m3 + n.box, y + static_cast<int>((n.row_height - lh) / 2.0f), name.c_str(),
                    static_cast<int>(name.size()), win->font_category, win->small_zoom, WHITE, 0, 0);
    }
    ++i;
  }
  // Used up by each draw, so the highlight goes out once hover calls stop setting it.
  n.hover_cell = -1;
  return 1;
}

int npc_list_hover(ui_window*, int x, int y) {
  npc_window().hover_cell = cell_at(x, y);
  return 0;
}

int npc_list_click(ui_window*, int x, int y, int flags) {
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) return 0;
  Filter& f = filter();
  const int cell = cell_at(x, y);
  // Catches the blank cells after the last name as well as points outside the columns.
  if (cell < 0 || cell >= static_cast<int>(f.npcs.size())) return 0;
  auto npc = std::next(f.npcs.begin(), cell);
  questlog_sound("Button Click");
  // Names start ticked, by select_npc or show_all, so the first click on one takes its entries out
  // of the log. Setting the mode afterwards makes the ticks count again if a single quest was
  // shown.
  npc->second = !npc->second;
  f.mode = Filter::SELECTED_NPCS;
  f.selected_quest = ALL_QUESTS;
  f.refilter(top_log_index());
  return 1;
}

int npc_list_key(ui_window* win, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (modifiers & (KMOD_CTRL | KMOD_ALT)) return 0;
  const uint32_t c = character ? character : key;
  // The range test comes first because isalpha is defined only for unsigned char values and EOF.
  if (c > 0x7F || !std::isalpha(static_cast<int>(c))) return 0;
  const int letter = std::tolower(static_cast<int>(c));
  const Npc_Window& n = npc_window();
  int i = 0;
  for (const auto& [name, selected] : filter().npcs) {
    if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == letter) {
      // Goes to the row of the first name with that letter: index 7 in 3 columns is row 2, so with
      // rows of 20 the position is 40.
      win_set_scroll_pos(win->id, static_cast<int>((i / n.columns) * n.row_height));
      break;
    }
    ++i;
  }
  // A letter counts as handled even when no name starts with it.
  return 1;
}

}  // namespace quest_log

void reset_quest_filter_windows() {
  List_Window& l = list_window();
  Npc_Window& n = npc_window();
  // Windows and menu are destroyed while their ids are still known; the assignments below
  // overwrite those ids. The menu needs its own call because destroying the window does not clear
  // menu_id.
  if (win_get(n.window_id)) win_destroy(n.window_id);
  if (win_get(l.window_id)) win_destroy(l.window_id);
  if (l.menu_id >= 0) ctxmenu_destroy(l.menu_id);
  l = List_Window();
  n = Npc_Window();
}
