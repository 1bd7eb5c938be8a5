// The quest log window. Invariants: the window's top is an index into the filter's shown list,
// kept inside it (0 when it is empty) by set_top, which every refilter ends with; the entry
// under the menu is named by its shown index and its log index together, so a shown list
// rebuilt while the menu is open (a refilter, a new NPC line) makes it "none" rather than
// another entry. The input popup serves the find prompt and both steps of adding an entry,
// one at a time (prompt state). Main thread only.
#include "windows/questlog_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/clipboard.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/quest_filter_windows.h"
#include "windows/questlog.h"

// The default behind questlog_sound: the type is looked up by name on every call, so callers pass
// plain names such as "alert1".
void play_named_sound(const char* name) { play_sound_object(find_sound_type_by_name(name), 0, 0, 1); }

namespace {

constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr float MENU_ENTRY_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr float SELECTED_LINE_COLOUR[3] = {0.7f, 0.7f, 1.0f};
// The help line keeps this far from the client window's right edge.
constexpr int HELP_RIGHT_MARGIN = 80;

// Each row is a top colour and a bottom colour, and the row number is the scheme. The bounds test
// in gradient_scheme has to follow the number of rows.
constexpr quest_log::Gradient GRADIENTS[] = {
    {{0.32f, 0.23f, 0.15f}, {0.77f, 0.57f, 0.39f}},
    {{0.11f, 0.11f, 0.11f}, {0.33f, 0.42f, 0.7f}},
    {{0.05f, 0.1f, 0.07f}, {0.4f, 0.7f, 0.5f}},
};

}  // namespace

void (*questlog_sound)(const char* name) = play_named_sound;

using namespace quest_log;

// Row 0 serves every number outside 1 to 2, so -1 and 3 both give the first gradient and the table
// is never read out of range.
quest_log::Gradient quest_log::gradient_scheme(int scheme) {
  return GRADIENTS[scheme >= 1 && scheme <= 2 ? scheme : 0];
}

// The first two corners take the top colour and the last two the bottom one; OpenGL blends between
// them down the box. The bottom colour stays current afterwards, so what is drawn next sets its
// own.
void draw_gradient_box(int x, int y, int width, int height, int scheme) {
  if (!widget_gl_ready()) return;
  const Gradient g = gradient_scheme(scheme);
  const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
  const float x1 = static_cast<float>(x + width), y1 = static_cast<float>(y + height);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glColor3fv(g.top);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glColor3fv(g.bottom);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
  // Text drawn next is textured.
  glEnable(GL_TEXTURE_2D);
}

namespace {

// A length in pixels at the scale, halves rounded up.
int scaled(float s, int pixels) { return static_cast<int>(std::floor(pixels * s + 0.5f)); }

// Measures with the same font category and zoom that draw_line uses, so a width found here fits
// the text drawn there.
int text_width(const ui_window* win, const std::string& text) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text.data()), text.size(), FONT_CATEGORY_UI,
                         win->small_zoom);
}

// Draws nothing while GL is not ready; the caller's layout still runs, so the hit areas are
// recorded either way.
void draw_line(const ui_window* win, int x, int y, const std::string& text, const float colour[3]) {
  if (widget_gl_ready())
    win_font_draw(x, y, text.c_str(), static_cast<int>(text.size()), FONT_CATEGORY_UI, win->small_zoom, colour, 0, 0);
}

const std::vector<size_t>& shown() { return filter().shown; }

// Null unless the shown index still leads to the log index noted when the menu opened. With shown
// index 2 and log index 7 noted, a refilter that puts entry 9 at place 2 gives null. The pointer
// goes into the entries vector, so an insertion there ends its use.
Quest_Entry* entry_under_menu() {
  const Log_Window& w = log_window();
  if (w.menu_entry >= shown().size() || shown()[w.menu_entry] != w.menu_entry_log_index) return nullptr;
  if (w.menu_entry_log_index >= entries().entries.size()) return nullptr;
  return &entries().entries[w.menu_entry_log_index];
}

// One past the last shown index stands for "none": it fails the range test in entry_under_menu and
// equals no index the draw loop reaches.
void forget_menu_entry() { log_window().menu_entry = shown().size(); }

// Guards the one popup record the prompts share: the find and add actions both refuse while this
// is true.
bool prompt_open() {
  const Log_Window& w = log_window();
  if (w.prompt_state == NO_PROMPT) return false;
  // A popup closed by its own close box says nothing: only a shown popup (or the second step
  // due) counts as open.
  return w.open_text_prompt || (w.popup_ready && win_is_shown(w.popup.popup_window));
}

void prompt_cancelled(void*) { log_window().prompt_state = NO_PROMPT; }

// The prompt state is not cleared, as this prompt is shown with keep_open set. Entering the same
// text again moves on to the next match, since find_text starts below the top it set last.
int find_entered(const char* text, void*) {
  find_text(text);
  return 1;
}

// Only notes the name. The second step is opened by the next draw, because show_prompt releases
// the popup record, and here that popup is still running its callback.
int npc_name_typed(const char* text, void*) {
  npc_name_entered(text);
  return 1;
}

int entry_text_typed(const char* text, void*) {
  entry_text_entered(text);
  return 1;
}

// Sets the popup up for one prompt over the window and shows it centred.
void show_prompt(int max_length, int rows, int columns, ipu_input_callback input, const char* label, bool keep_open,
                 bool accept_any) {
  Log_Window& w = log_window();
  // The record is reused for every prompt, so an earlier setup is released before the next one
  // overwrites it. popup_ready is false only when there is nothing to release.
  if (w.popup_ready) ipu_release(&w.popup);
  ipu_setup(&w.popup, w.window_id, max_length, rows, columns, prompt_cancelled, input);
  w.popup_ready = true;
  w.popup.keep_open = keep_open;
  w.popup.accept_any = accept_any;
  ipu_show(&w.popup, label);
  ipu_center(&w.popup);
}

// The flag is cleared first, or each following draw would set the popup up again and lose what was
// typed. The prompt state stays ADD_ENTRY_PROMPT until the text is entered or the prompt
// cancelled.
void open_entry_text_prompt() {
  log_window().open_text_prompt = false;
  show_prompt(ENTRY_TEXT_MAX_CHARS, ENTRY_TEXT_ROWS, ENTRY_TEXT_COLUMNS, entry_text_typed, questlog_add_text_prompt_str,
              false, true);
}

// The new entry goes before the one under the menu, or at the end when there is none: in a log of
// 10 entries, 4 or 10. The place is a log index, not a shown one, so a refilter during typing does
// not change its meaning.
void start_adding_entry(const Quest_Entry* under_menu) {
  Log_Window& w = log_window();
  w.insert_index = under_menu ? w.menu_entry_log_index : entries().entries.size();
  w.prompt_state = ADD_ENTRY_PROMPT;
  show_prompt(NPC_NAME_MAX_CHARS, 1, NPC_NAME_COLUMNS, npc_name_typed, questlog_add_npc_prompt_str, false, false);
}

// Rewrites the mark of every known name: all off for null, otherwise only the equal one on. The
// marks are set before the refilter that reads them, and the list window opens last, so it comes
// up with the new marks.
void show_only_npcs(const std::string* only) {
  Filter& f = filter();
  f.mode = Filter::SELECTED_NPCS;
  f.selected_quest = ALL_QUESTS;
  for (auto& [name, selected] : f.npcs) selected = only && name == *only;
  f.refilter(top_log_index());
  open_npc_list_window();
}

// The click position is not needed: pick_menu_entry fixed the entry before the menu was shown.
int menu_chosen(ui_window*, int, int, int, int line) { return log_menu_action(line) ? 1 : 0; }

void menu_about_to_show(ui_window*, int, int, int my, ui_window*) { pick_menu_entry(my); }

// The widget has already moved; its position is taken over as the top, and set_top writes the
// clamped value back.
int scrollbar_moved(ui_widget*, int, int, int, void*) {
  set_top(wgt_scrollbar_get_pos(log_window().window_id, LOG_SCROLLBAR_ID));
  return 1;
}

int scrollbar_dragged(ui_widget* w, int x, int y, int flags, int, int, void* data) {
  return scrollbar_moved(w, x, y, flags, data);
}

// Sets a mark that the draw handler uses and clears, so the help line lasts only while hover calls
// keep coming between draws. Returning 0 leaves the event unclaimed.
int hovered(ui_window*, int, int) {
  log_window().mouse_over = true;
  return 0;
}

int shown_again(ui_window*) {
  if (!options().no_auto_open && !quest_list_window_shown()) open_quest_list_window();
  return 1;
}

int rescaled(ui_window*) {
  resize_log_window();
  return 1;
}

// The window's text is all in the UI font, so a change to another category alters neither its line
// height nor its wrapping.
int font_changed(ui_window*, int category) {
  if (category != FONT_CATEGORY_UI) return 0;
  resize_log_window();
  return 1;
}

int destroyed(ui_window*) {
  Log_Window& w = log_window();
  // The popup window went with its parent; the record stays set up for the next one.
  w.window_id = -1;
  // The hit areas describe the last draw of a window that is gone.
  w.hits.clear();
  return 1;
}

void open_by_index(int) { display_questlog(); }

}  // namespace

namespace quest_log {

Log_Window& log_window() {
  static Log_Window w;
  return w;
}

// Turns the top into a log index, which still names the same entry after the shown list is
// rebuilt. With shown entries 2, 5, 9 and top 1 this is 5; an empty list gives 0.
size_t top_log_index() {
  const int top = log_window().top;
  return top >= 0 && static_cast<size_t>(top) < shown().size() ? shown()[static_cast<size_t>(top)] : 0;
}

// With 5 entries shown, position 9 becomes 4 and -1 becomes 0.
void set_top(int position) {
  const int count = static_cast<int>(filter().shown.size());
  // An empty list has no last entry: its top stays 0 rather than -1.
  const int top = count == 0 ? 0 : std::clamp(position, 0, count - 1);
  // Stored before the window is looked up, so a refilter while the window is closed still moves
  // the top.
  log_window().top = top;
  const int window = log_window().window_id;
  if (!win_get(window)) return;
  // The range goes first, so that a top beyond the old range is already valid when the position is
  // set.
  wgt_scrollbar_set_max(window, LOG_SCROLLBAR_ID, std::max(count - 1, 0));
  wgt_scrollbar_set_pos(window, LOG_SCROLLBAR_ID, top);
}

// Works on the areas recorded by the last draw. Both bounds are exclusive, so a click in the gap
// between two entries picks none. The shown index is tested as well, because the list may have
// shrunk since that draw. The menu lines are greyed last, as they depend on the entry picked.
void pick_menu_entry(int y) {
  Log_Window& w = log_window();
  forget_menu_entry();
  for (const Hit& hit : w.hits)
    if (hit.top < y && y < hit.bottom && hit.shown < shown().size()) {
      w.menu_entry = hit.shown;
      w.menu_entry_log_index = shown()[hit.shown];
      break;
    }
  grey_log_menu();
}

// Greys the lines log_menu_action would refuse, and also the two list window lines while their
// window is already open. The action tests its own conditions again, since things may change while
// the menu is up.
void grey_log_menu() {
  const Log_Window& w = log_window();
  const Entries& log = entries();
  const Filter& f = filter();
  const Quest_Entry* e = entry_under_menu();
  const bool none = log.entries.empty();
  const bool nothing_shown = f.shown.empty();
  const bool selected = e && f.selected_entries.count(w.menu_entry_log_index);
  const bool no_selection = f.selected_entries.empty();
  const std::pair<int, bool> greyed[] = {
      {SHOW_ALL, none},
      {OPEN_QUEST_LIST, none || quest_list_window_shown()},
      {OPEN_NPC_LIST, none || npc_list_window_shown()},
      {SELECT_NO_NPCS, none},
      {SHOW_JUST_NPC, !e},
      {SHOW_JUST_QUEST, !e || e->quest_id == ALL_QUESTS},
      {COPY_ENTRY, !e || e->deleted},
      {COPY_ALL, nothing_shown},
      {FIND_TEXT, nothing_shown || prompt_open()},
      {ADD_ENTRY, prompt_open()},
      {SELECT_ENTRY, !e || e->deleted || selected},
      {UNSELECT_ENTRY, !e || !selected},
      {SELECT_ALL, none},
      {UNSELECT_ALL, no_selection},
      {SHOW_SELECTED, no_selection},
      {DELETE_ENTRY, !e || e->deleted},
      {UNDELETE_ENTRY, !e || !e->deleted},
      {DELETE_DUPLICATES, none},
      {SAVE_CHANGES, !log.modified},
  };
  // Each line is set either way, so one greyed at the last opening becomes usable again.
  for (const auto& [line, grey] : greyed) ctxmenu_grey_line(w.menu_id, line, grey);
}

// Returns whether the action was carried out; a line whose condition does not hold changes nothing
// and gives false.
bool log_menu_action(int line) {
  Log_Window& w = log_window();
  Entries& log = entries();
  Filter& f = filter();
  // The entry is looked up again: the shown list may have changed since the menu opened.
  Quest_Entry* e = entry_under_menu();
  const bool none = log.entries.empty();
  switch (line) {
    case SHOW_ALL:
      if (none) return false;
      f.show_all(top_log_index());
      return true;
    case OPEN_QUEST_LIST:
      if (none) return false;
      open_quest_list_window();
      return true;
    case OPEN_NPC_LIST:
      if (none) return false;
      open_npc_list_window();
      return true;
    case SELECT_NO_NPCS:
      if (none) return false;
      show_only_npcs(nullptr);
      return true;
    case SHOW_JUST_NPC: {
      if (!e) return false;
      // A copy, so the name does not depend on the entry while the filter is rebuilt and the list
      // window opens.
      const std::string npc = e->npc;
      show_only_npcs(&npc);
      return true;
    }
    case SHOW_JUST_QUEST: {
      if (!e || e->quest_id == ALL_QUESTS) return false;
      const uint16_t quest = e->quest_id;
      f.mode = Filter::ONE_QUEST;
      f.selected_quest = quest;
      // Keeping the last log entry brings the view to the newest line of the quest. The
      // subtraction cannot wrap below zero: an entry was found, so the log is not empty.
      f.refilter(log.entries.size() - 1);
      scroll_to_quest(quest);
      return true;
    }
    case COPY_ENTRY:
      if (!e || e->deleted) return false;
      put_text_on_clipboard(Entries::plain_text(*e).c_str());
      return true;
    case COPY_ALL: {
      if (f.shown.empty()) return false;
      std::string text;
      for (size_t index : f.shown) text += Entries::plain_text(log.entries[index]);
      put_text_on_clipboard(text.c_str());
      return true;
    }
    case FIND_TEXT:
      return !f.shown.empty() && open_find_prompt();
    case ADD_ENTRY:
      if (prompt_open()) return false;
      start_adding_entry(e);
      return true;
    case SELECT_ENTRY:
      if (!e || e->deleted) return false;
      // The set's insert reports false for an entry already selected, which makes the action count
      // as not done.
      return f.selected_entries.insert(w.menu_entry_log_index).second;
    case UNSELECT_ENTRY:
      return e && f.selected_entries.erase(w.menu_entry_log_index) > 0;
    case SELECT_ALL:
      if (none) return false;
      // Adds only what the filter shows; entries selected earlier and now hidden stay selected.
      f.selected_entries.insert(f.shown.begin(), f.shown.end());
      return true;
    case UNSELECT_ALL:
      if (f.selected_entries.empty()) return false;
      // Showing only the selection, an emptied selection would show nothing at all.
      if (f.mode == Filter::SELECTED_ENTRIES) f.show_all(top_log_index());
      f.selected_entries.clear();
      return true;
    case SHOW_SELECTED:
      if (f.selected_entries.empty()) return false;
      f.mode = Filter::SELECTED_ENTRIES;
      f.refilter(top_log_index());
      return true;
    case DELETE_ENTRY:
    case UNDELETE_ENTRY:
      // Refuses when the entry is already in the state asked for: deleting a deleted entry
      // compares true with true.
      if (!e || e->deleted == (line == DELETE_ENTRY)) return false;
      e->deleted = line == DELETE_ENTRY;
      // The prefix is built from the deleted mark, so it has to be remade after each change. The
      // entry itself stays in the vector, which keeps every index held elsewhere valid; it leaves
      // the file only when the log is written.
      Entries::set_prefix(*e);
      log.modified = true;
      return true;
    case DELETE_DUPLICATES:
      if (none) return false;
      log.delete_duplicates();
      return true;
    case SAVE_CHANGES:
      // False as well when the file could not be written.
      return log.modified && log.write();
    default:
      return false;
  }
}

// The popup is made a child of the log window, so without that window there is no prompt.
bool open_find_prompt() {
  Log_Window& w = log_window();
  if (!win_get(w.window_id) || prompt_open()) return false;
  w.prompt_state = FIND_PROMPT;
  show_prompt(FIND_MAX_CHARS, 1, FIND_COLUMNS, find_entered, questlog_find_prompt_str, true, false);
  return true;
}

// Searches from the entry below the top, wraps round, and tries the top itself last: with 5 shown
// and top 3 the order is 4, 0, 1, 2, 3. Returns the shown index found, or the number shown when
// nothing matches. An empty list skips the loop, so the remainder is never taken by zero.
size_t find_text(const std::string& text) {
  const std::vector<size_t>& list = shown();
  const size_t count = list.size();
  const size_t top = static_cast<size_t>(std::max(log_window().top, 0));
  for (size_t step = 1; step <= count; ++step) {
    const size_t i = (top + step) % count;
    if (Entries::matches(entries().entries[list[i]], text)) {
      set_top(static_cast<int>(i));
      return i;
    }
  }
  questlog_sound("alert1");
  return count;
}

void npc_name_entered(const std::string& name) {
  Log_Window& w = log_window();
  w.npc_name = name;
  // Keeps prompt_open true between the first popup closing and the draw that opens the second.
  w.open_text_prompt = true;
}

void entry_text_entered(const std::string& text) {
  Log_Window& w = log_window();
  Entries& log = entries();
  Filter& f = filter();
  w.prompt_state = NO_PROMPT;
  // The place was noted when the menu line was chosen; the log may be shorter by now, so it is
  // limited to the end.
  const size_t at = std::min(w.insert_index, log.entries.size());
  // The leading colour byte is part of the entry's text and sets the player's own lines apart from
  // NPC lines.
  Quest_Entry entry = log.make_entry(w.npc_name, std::string(1, static_cast<char>(USER_TEXT_COLOUR)) + text);
  log.entries.insert(log.entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  // The selection names entries by index: those after the new one moved down by one.
  std::set<size_t> moved;
  // With 2 and 5 selected and the new entry at 5, the selection becomes 2 and 6; the new entry is
  // not selected.
  for (size_t index : f.selected_entries) moved.insert(index >= at ? index + 1 : index);
  f.selected_entries = std::move(moved);
  // An entry put in the middle cannot be appended to the file, so it is saved by the rewrite that
  // this mark allows.
  log.modified = true;
  f.selected_quest = ALL_QUESTS;
  // Runs after the insertion and the index shift, which the filter reads. Keeping the new index
  // puts the new entry at the top if the filter shows it.
  f.refilter(at);
}

// Derives every size from the window's scale and font, so it must run again when either changes.
// At scale 1.5 the margins of 5, 3 and 10 become 8, 5 and 15. The scrollbar has to exist already,
// as it is resized and moved here.
void resize_log_window() {
  Log_Window& w = log_window();
  ui_window* win = win_get(w.window_id);
  if (!win) return;
  const float s = win->scale;
  w.m5 = scaled(s, 5);
  w.m3 = scaled(s, 3);
  w.m10 = scaled(s, 10);
  w.row_height = 2 * w.m3 + win->small_line_height;
  const int b = win->box_size;
  const int text = static_cast<int>(TEXT_WIDTH * s);
  w.width = text + 2 * w.m5 + b;
  w.height = WINDOW_ROWS * w.row_height;
  // One box shorter than the window, because the bar starts one box below its top edge.
  wgt_resize(w.window_id, LOG_SCROLLBAR_ID, b, w.height - b);
  wgt_move(w.window_id, LOG_SCROLLBAR_ID, w.width - b, b);
  win_resize(w.window_id, w.width, w.height);
  place_filter_windows();
  Entries& log = entries();
  // The wrap width is the text part of the window, without margins and scrollbar. Entries store
  // their wrapped lines, so each is wrapped again; entries made later take the same width and
  // zoom.
  log.wrap_width = text;
  log.wrap_zoom = win->small_zoom;
  for (Quest_Entry& e : log.entries) log.wrap(e);
}

// Besides drawing, this drives the work that waits for a draw: opening the second add prompt and
// sending or dropping title requests. It also records the hit areas the menu uses.
int draw_log_window(ui_window* win) {
  Log_Window& w = log_window();
  if (w.open_text_prompt) open_entry_text_prompt();
  quest_list().service_title_requests();
  const int lh = win->small_line_height;
  // While a menu is open the entry is kept, so it stays highlighted and the chosen line acts on
  // it.
  if (ctxmenu_open_id() < 0) {
    forget_menu_entry();
    if (show_help_text && w.mouse_over && !prompt_open() && widget_gl_ready())
      win_font_draw(0, win->height + w.m10, questlog_cm_help_str, static_cast<int>(strlen(questlog_cm_help_str)),
                    FONT_CATEGORY_UI, win->small_zoom, WHITE, window_width - HELP_RIGHT_MARGIN, 1);
    w.mouse_over = false;
  }
  // Rebuilt on every draw, so the areas match what is on screen.
  w.hits.clear();
  const std::vector<Quest_Entry>& all = entries().entries;
  const std::string deleted_line = std::string(1, static_cast<char>(DELETED_COLOUR)) + questlog_deleted_str;
  int y = w.m5;
  for (size_t i = static_cast<size_t>(std::max(log_window().top, 0)); i < shown().size(); ++i) {
    const Quest_Entry& e = all[shown()[i]];
    const int top = y;
    for (const std::string& line : e.deleted ? std::vector<std::string>{deleted_line} : e.lines) {
      // Only whole lines are drawn; an entry too long for the space left is cut at the bottom
      // margin.
      if (y + lh > win->height - w.m5) break;
      draw_line(win, w.m5, y, line, WHITE);
      y += lh;
    }
    const bool under_menu = i == w.menu_entry;
    // Drawn over the start of the entry's first line, at the same place, so only the colour of the
    // prefix changes.
    if (under_menu) draw_line(win, w.m5, top, e.prefix, MENU_ENTRY_COLOUR);
    if (filter().selected_entries.count(shown()[i]) && widget_gl_ready()) {
      glDisable(GL_TEXTURE_2D);
      glColor3fv(under_menu ? MENU_ENTRY_COLOUR : SELECTED_LINE_COLOUR);
      glBegin(GL_LINES);
      glVertex2i(w.m5, top + lh);
      glVertex2i(w.m5 + text_width(win, e.prefix), top + lh);
      glEnd();
      glEnable(GL_TEXTURE_2D);
    }
    w.hits.push_back(Hit{i, top, y});
    // Stops when the next entry could not show even one line between its gap and the bottom
    // margin. With height 200, line height 15 and margin 5, an entry ending at 175 lets another
    // start at 180 and end at 195; one ending at 176 is the last.
    if (win->height - lh < y + 2 * w.m5) break;
    y += w.m5;
  }
  return 1;
}

// The key counts as handled even when open_find_prompt refuses because a prompt is already open.
int log_window_key(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (character != '/' && !key_binding_matches(K_MARKFILTER, key, modifiers)) return 0;
  open_find_prompt();
  return 1;
}

int log_window_click(ui_window* win, int, int, int flags) {
  if (!(flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN))) return 0;
  if (flags & CLICK_FLAG_WHEEL_UP)
    wgt_scrollbar_step_up(win->id, LOG_SCROLLBAR_ID);
  else
    wgt_scrollbar_step_down(win->id, LOG_SCROLLBAR_ID);
  // The steps move only the widget; drawing starts from the stored top, so the new position is
  // read back.
  set_top(wgt_scrollbar_get_pos(win->id, LOG_SCROLLBAR_ID));
  return 1;
}

}  // namespace quest_log

// An existing window is shown and raised with its place in the log kept; a new one opens at the
// last shown entry.
void display_questlog() {
  Log_Window& w = log_window();
  if (win_get(w.window_id)) {
    win_show(w.window_id);
    win_raise(w.window_id, 0, 0);
  } else {
    const int parent = mwin_parent_is_game(MW_QUEST) ? game_root_window_id : -1;
    constexpr uint32_t FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                               WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
    // Created with no size; resize_log_window gives it one once the handlers and the scrollbar are
    // in place.
    w.window_id = win_create(t_qlog_str, parent, 0, mwin_get_pos_x(MW_QUEST), mwin_get_pos_y(MW_QUEST), 0, 0, FLAGS);
    if (!win_get(w.window_id)) {
      w.window_id = -1;
      return;
    }
    mwin_set_id(MW_QUEST, w.window_id);
    mwin_attach_scale(w.window_id, MW_QUEST);
    win_set_handler(w.window_id, WHK_DRAW, draw_log_window);
    win_set_handler(w.window_id, WHK_CLICK, log_window_click);
    win_set_handler(w.window_id, WHK_HOVER, hovered);
    win_set_handler(w.window_id, WHK_KEY, log_window_key);
    win_set_handler(w.window_id, WHK_SHOW, shown_again);
    win_set_handler(w.window_id, WHK_RESCALE, rescaled);
    win_set_handler(w.window_id, WHK_NEW_FONT, font_changed);
    win_set_handler(w.window_id, WHK_DESTROY, destroyed);
    const ui_window* win = win_get(w.window_id);
    const int b = win->box_size;
    const int last = std::max(static_cast<int>(shown().size()) - 1, 0);
    wgt_add_scrollbar_full(w.window_id, LOG_SCROLLBAR_ID, nullptr, 0, b, b, b, 1.0f, 0, last, 1, last);
    wgt_set_click_handler(w.window_id, LOG_SCROLLBAR_ID, scrollbar_moved);
    wgt_set_drag_handler(w.window_id, LOG_SCROLLBAR_ID, scrollbar_dragged);
    resize_log_window();
    mwin_place_after_create(MW_QUEST);
    set_top(last);
    // The menu outlives the window: it is created once and attached to each new window.
    if (w.menu_id < 0) {
      w.menu_id = ctxmenu_create(cm_questlog_menu_str, menu_chosen);
      ctxmenu_set_pre_show(w.menu_id, menu_about_to_show);
    }
    ctxmenu_attach_window(w.menu_id, w.window_id);
    forget_menu_entry();
  }
  if (!options().no_auto_open && !quest_list_window_shown()) open_quest_list_window();
}

void register_questlog_window() { mwin_set_opener(MW_QUEST, open_by_index); }

// The record is set back to its defaults last, since the window, popup and menu are released
// through the ids and flags it holds.
void reset_questlog_windows() {
  reset_quest_filter_windows();
  Log_Window& w = log_window();
  if (win_get(w.window_id)) win_destroy(w.window_id);
  if (w.popup_ready) ipu_release(&w.popup);
  if (w.menu_id >= 0) ctxmenu_destroy(w.menu_id);
  w = Log_Window();
}
