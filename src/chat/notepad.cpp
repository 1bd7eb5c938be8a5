// The notepad. The notes live in one growable array in file order; each note's text is a
// text_line that its tab's text box edits in place. The file is read from the place it is
// saved to (the configuration folder first), so saved notes come back; a save that only the
// data folder took still counts as saved, since the next start reads it from there. Names and
// texts are ISO-8859-1 in memory and UTF-8 in the file. Main thread only.
#include "chat/notepad.h"

#include <GL/gl.h>
#include <SDL.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chat/input_popup.h"
#include "chat/text_line.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "login/login.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/tab_set.h"
#include "ui/text_box.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

// Builds the notepad as a tab set: a main tab with a two-column grid of note buttons, and one tab
// for each opened note. fill_notepad_window makes the widgets, loads the notes on the first build
// and lays out the grid; clicks then open, create, remove or save notes. The note_entry list links
// everything, holding for each note its button id, its tab window and the text being edited. The
// grid is placed from shared layout values that main_tab_resized works out, so these must be
// current before buttons are placed. Messages and tooltips go through two shared pointers that
// draw_notepad reads.
int notepad_notes_changed = 0;

namespace {

constexpr const char* SHARED_FILE = "notes.xml";
constexpr const char* CHARACTER_FILE = "notes_%s.xml";
constexpr const char* ROOT_NAME = "PAD";
constexpr const char* NOTE_NAME = "NOTE";
constexpr const char* NAME_ATTRIBUTE = "NAME";
constexpr const char* UNNAMED_NOTE = "Note %d";
constexpr int INITIAL_NOTES = 5;
constexpr int TEXT_MIN_CAPACITY = 128;
constexpr float NOTE_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr int INITIAL_ROWS = 10;
constexpr float NOTE_BUTTON_ZOOM = 0.8f;
constexpr float TABSET_ZOOM = 0.7065f;
constexpr uint32_t NOTICE_MS = 5000;
constexpr int NOTICE_GAP = 10;
constexpr int NOTICE_SIDE_MARGIN = 80;
constexpr uint32_t TEXT_BOX_FLAGS = 27;
constexpr int NAME_POPUP_COLUMNS = 27;
constexpr int NAME_POPUP_MAX = 26;
constexpr uint32_t TABSET_ID = 0;
// Widget ids are looked up together with a window id, so this 0, used inside a note's tab, does
// not clash with the tab set's 0 in the notepad window or with a note button 0 in the main tab.
constexpr uint32_t REMOVE_BUTTON_ID = 0;
constexpr uint32_t NOTE_TEXT_BOX_ID = 1;
constexpr int MIN_WIDTH_EXTRA = 20;

// Ties a note to its widgets. The text buffer is not released by destroying the entry, so
// text_line_free must run before an entry is dropped, as free_notes and remove_note do.
struct note_entry {
  char name[NOTE_NAME_MAX + 1];
  int tab_window;   // -1 while closed
  int button_id;    // in the main tab; -1 before it exists
  // Kept per note, so a first click on one note's remove button cannot count as the first half of
  // a double click on another's.
  uint32_t last_remove_click;
  text_line text;
};

// Per run: the notes and the file they belong to. Each note stays where it was made, since
// the text box of its open tab points at its text.
std::vector<std::unique_ptr<note_entry>> notes;
// The name alone, without a folder; loading and saving add the place. choose_file_name and
// save_menu_chosen size their own buffers from this one.
char file_name[128] = "notes.xml";
int per_character = 0;

// Per window (the notepad is built once, when the notepad and URL window is).
int notepad_win = -1;
int main_tab = -1;
uint32_t new_button = 0, save_button = 0, scrollbar = 0;
int64_t save_menu = -1;
text_input_popup name_popup{};
bool popup_ready = false;
// Layout of the main tab in pixels, shared by the placing and resizing code. rows is the number of
// grid rows visible at once, not the number of rows the notes need, and stays at least 1 because
// main_tab_resized divides by it.
int gap = 5, column_width = 0, grid_top = 0, row_height = 0, row_gap = 0, rows = INITIAL_ROWS;
// Not owned: it must point at text that outlives the notice. The callers of set_notice pass
// translation strings.
const char* notice = nullptr;
uint32_t notice_time = 0;  // SDL ticks of the notice
// Set by the hover handlers and cleared by the draw that shows it, so a tip lasts only while the
// pointer keeps setting it.
const char* hover_tip = nullptr;

// Falls back to 1.0 when the window is gone, so sizes computed from it stay usable.
float scale_of(int window_id) {
  const ui_window* win = win_get(window_id);
  return win ? win->scale : 1.0f;
}

// Doubles the capacity from 128 until it exceeds the length, leaving room for the terminator: 127
// characters fit in 128, while 128 characters need 256. The doubling stops once
// TEXT_LINE_MAX_CAPACITY is reached, even if the text is longer.
void set_note_text(note_entry& note, const char* text) {
  const int n = static_cast<int>(strlen(text));
  int capacity = TEXT_MIN_CAPACITY;
  while (capacity <= n && capacity < TEXT_LINE_MAX_CAPACITY) capacity *= 2;
  text_line_alloc(&note.text, capacity);
  note.text.channel = CHAT_NONE;
  note.text.wrap_zoom = 1.0f;
  note.text.r = NOTE_COLOUR[0];
  note.text.g = NOTE_COLOUR[1];
  note.text.b = NOTE_COLOUR[2];
  text_line_set(&note.text, text);
}

// Drops the note silently when NOTES_MAX are already held. It makes no button, since loading runs
// before the buttons are built; a caller adding a note later must call add_note_button itself.
void add_note(const char* name, const char* text) {
  if (static_cast<int>(notes.size()) >= NOTES_MAX) return;
  // Grows the array to 5 entries, then 10, 20 and so on. Only the pointers move, so a text box
  // keeps a valid pointer to its note's text.
  if (notes.size() == notes.capacity()) notes.reserve(std::max<size_t>(INITIAL_NOTES, notes.size() * 2));
  auto note = std::make_unique<note_entry>();
  strcpy_capped(note->name, name, sizeof(note->name));
  note->tab_window = -1;
  note->button_id = -1;
  set_note_text(*note, text);
  notes.push_back(std::move(note));
}

// The text buffers go first, because clearing the list destroys the entries that hold the only
// pointers to them.
void free_notes() {
  for (auto& n : notes) text_line_free(&n->text);
  notes.clear();
}

// Returns an empty string for null input or a failed conversion, so one bad text does not stop the
// loading of the others. The converter's buffer is copied and freed here.
std::string latin1_of(const char* utf8, int max_chars) {
  char* converted = nullptr;
  if (convert_utf8_to_latin1(&converted, utf8 ? utf8 : "", max_chars) < 0 || !converted) return "";
  std::string result(converted);
  free(converted);
  return result;
}

// Returns an empty string when the conversion gives nothing; free accepts the null pointer in that
// case.
std::string utf8_of(const char* latin1) {
  char* converted = latin1_to_utf8_copy(latin1, static_cast<int>(strlen(latin1)));
  std::string result = converted ? converted : "";
  free(converted);
  return result;
}

// An existing character file wins over the shared one. per_character is only ever raised here, so
// once the player has chosen character notes, a file that does not exist yet does not switch them
// back.
void choose_file_name() {
  char character_file[sizeof(file_name)];
  snprintf(character_file, sizeof(character_file), CHARACTER_FILE, get_login_name_lower());
  if (!per_character && vfs_exists_config_first(character_file)) per_character = 1;
  strcpy_capped(file_name, per_character ? character_file : SHARED_FILE, sizeof(file_name));
}

// The old notes go before the file is opened, so a missing file leaves an empty notepad rather
// than the previous notes.
void load_notes() {
  free_notes();
  vfs_file* file = vfs_open_config_first(file_name);
  if (!file) {
    LOG_ERROR("%s", parsenotes_str);
    return;
  }
  // The parser reads straight from the file's data, so the file may be closed only after this
  // returns.
  read_notes_document(static_cast<const char*>(vfs_data(file)), static_cast<size_t>(vfs_size(file)));
  vfs_close(file);
}

// ---- the main tab ----

void place_note_button(int index) {
  const note_entry& note = *notes[static_cast<size_t>(index)];
  if (note.button_id < 0) return;
  const auto id = static_cast<uint32_t>(note.button_id);
  const int row = index / 2 - std::max(0, wgt_scrollbar_get_pos(main_tab, scrollbar));
  if (row < 0 || row >= rows) {
    wgt_set_flags(main_tab, id, WIDGET_DISABLED);
    return;
  }
  wgt_clear_flags(main_tab, id, WIDGET_DISABLED);
  wgt_move(main_tab, id, gap + (index % 2) * (gap + column_width), grid_top + row * (row_gap + row_height));
}

void place_note_buttons() {
  for (int i = 0; i < static_cast<int>(notes.size()); ++i) place_note_button(i);
}

// Counts the rows that do not fit, with an odd last note taking a row of its own: 23 notes need 12
// rows, so with 10 visible the maximum is 2.
void update_scroll_range() {
  const int count = static_cast<int>(notes.size());
  wgt_scrollbar_set_max(main_tab, scrollbar, std::max(0, (count + 1) / 2 - rows));
}

// Scrolls only as far as needed. From position 0 with 10 rows, note 25 is in row 12, so the
// position becomes 12 - 10 + 1 = 3 and the note lands on the last visible row. The scroll range
// must already count the note.
void scroll_to_note(int index) {
  const int position = std::max(0, wgt_scrollbar_get_pos(main_tab, scrollbar));
  if (index / 2 < position)
    wgt_scrollbar_set_pos(main_tab, scrollbar, index / 2);
  else if (index / 2 >= position + rows)
    wgt_scrollbar_set_pos(main_tab, scrollbar, index / 2 - rows + 1);
  place_note_buttons();
}

// Lays out the tab in dependency order: column width, top buttons, grid top, note buttons, then
// row height, which is measured from a resized button. Buttons are placed last, from the finished
// values.
int main_tab_resized(ui_window* win, int width, int height) {
  const float s = win->scale;
  const ui_widget* bar = wgt_find(main_tab, scrollbar);
  // Four gaps: before each column, before the scrollbar and after it. At width 400 with a box size
  // of 20 and a gap of 5, each column gets 180.
  column_width = (width - win->box_size - 4 * gap) / 2;
  // Without a usable scrollbar, its width and one gap are shared between the columns: in the same
  // example each grows by 12 to 192.
  if (!bar || (bar->flags & WIDGET_DISABLED)) column_width += (win->box_size + gap) / 2;
  const int new_width = std::max(0, wgt_width(main_tab, new_button));
  const int save_width = std::max(0, wgt_width(main_tab, save_button));
  wgt_move(main_tab, new_button, gap + (column_width - new_width) / 2, 2 * gap);
  wgt_move(main_tab, save_button, column_width + 2 * gap + (column_width - save_width) / 2, 2 * gap);
  // The top buttons start at 2 * gap, so a third gap separates them from the grid.
  grid_top = std::max(0, wgt_height(main_tab, new_button)) + static_cast<int>(3 * gap + 0.5f);
  for (const auto& n : notes)
    if (n->button_id >= 0)
      wgt_button_resize(main_tab, static_cast<uint32_t>(n->button_id), column_width, 0, NOTE_BUTTON_ZOOM * s);
  // With no note button to measure, a nominal height of 22 scaled pixels stands in, so the row
  // count can still be worked out.
  row_height = !notes.empty() && notes[0]->button_id >= 0 ? wgt_height(main_tab, static_cast<uint32_t>(notes[0]->button_id))
                                                         : static_cast<int>(22 * s + 0.5f);
  const ui_window* notepad = win_get(notepad_win);
  const int tag_height = wgt_tabset_tag_height(notepad ? notepad->font_category : win->font_category,
                                               TABSET_ZOOM * s);
  const int usable = height - tag_height - grid_top;
  row_gap = usable / rows - row_height;
  if (row_gap < column_width) {
    // Fits as many rows as leave about 2 scaled pixels between them, then spreads the remainder:
    // 300 usable pixels with 22-pixel buttons at scale 1 give 300 / 24 = 12 rows and a gap of 25 -
    // 22 = 3. The lower bound of 1 keeps the next division valid in a very short window.
    rows = std::max(1, usable / (row_height + static_cast<int>(2 * s + 0.5f)));
    row_gap = usable / rows - row_height;
  }
  wgt_resize(main_tab, scrollbar, win->box_size, std::max(1, rows * (row_height + row_gap) - gap));
  wgt_move(main_tab, scrollbar, width - win->box_size - gap, grid_top);
  // The range depends on rows, which may just have changed.
  update_scroll_range();
  place_note_buttons();
  return 1;
}

// Serves both the notepad window and the main tab, so it works on main_tab whichever window got
// the click. Returning 0 for other clicks, or without a usable scrollbar, marks them as not
// handled here.
int wheel_scrolls(ui_window*, int, int, int flags) {
  const ui_widget* bar = wgt_find(main_tab, scrollbar);
  if (!bar || (bar->flags & WIDGET_DISABLED)) return 0;
  if (flags & CLICK_FLAG_WHEEL_UP)
    wgt_scrollbar_step_up(main_tab, scrollbar);
  else if (flags & CLICK_FLAG_WHEEL_DOWN)
    wgt_scrollbar_step_down(main_tab, scrollbar);
  else
    return 0;
  place_note_buttons();
  return 1;
}

// The buttons are placed from the scrollbar's current position, so a click or drag on it needs no
// more than placing them again.
int scrollbar_moved(ui_widget*, int, int, int, void*) {
  place_note_buttons();
  return 1;
}

int scrollbar_dragged(ui_widget*, int, int, int, int, int, void*) {
  place_note_buttons();
  return 1;
}

// ---- note tabs ----

int note_of_tab(int tab_window) {
  for (size_t i = 0; i < notes.size(); ++i)
    if (notes[i]->tab_window == tab_window) return static_cast<int>(i);
  return -1;
}

// Resets the note when its tab goes, so the next click on its button opens a new tab instead of
// selecting a destroyed window.
int tab_destroyed(ui_window* win) {
  const int index = note_of_tab(win->id);
  if (index >= 0) notes[static_cast<size_t>(index)]->tab_window = -1;
  return 1;
}

// The tab closes first, because its text box edits the text freed below. Later notes move down one
// index, which is why the remaining buttons are placed again; their ids stay the same.
void remove_note(int index) {
  note_entry& note = *notes[static_cast<size_t>(index)];
  if (note.tab_window >= 0) {
    const int tab = wgt_tabset_find_window(notepad_win, TABSET_ID, note.tab_window);
    if (tab >= 0) wgt_tabset_close_tab(notepad_win, TABSET_ID, tab);
  }
  if (note.button_id >= 0) wgt_destroy(main_tab, static_cast<uint32_t>(note.button_id));
  text_line_free(&note.text);
  notes.erase(notes.begin() + index);
  place_note_buttons();
  update_scroll_range();
}

int remove_clicked(ui_widget* w, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  const int index = note_of_tab(wgt_tabset_selected_window(notepad_win, TABSET_ID));
  // Acts only when the clicked button sits in the selected tab, so the note removed is the one the
  // player is looking at.
  if (index < 0 || note_of_tab(w->window_id) != index) return 0;
  // The first click returns 1 as handled and removes nothing; only the confirmed click goes on.
  if (!double_click_confirmed(&notes[static_cast<size_t>(index)]->last_remove_click)) return 1;
  remove_note(index);
  return 1;
}

int remove_hovered(ui_widget*, int, int, void*) {
  if (show_help_text && !disable_double_click) hover_tip = dc_note_rm_str;
  return 1;
}

// If no tab window can be made, it returns with tab_window still -1, so the button can be tried
// again.
void open_note_tab(int index) {
  note_entry& note = *notes[static_cast<size_t>(index)];
  const int tab = wgt_tabset_add_tab(notepad_win, TABSET_ID, note.name, 0, 1, WF_UI_SCALED);
  ui_window* win = win_get(tab);
  if (!win) return;
  note.tab_window = tab;
  mwin_attach_scale(tab, MW_INFO);
  win_set_colour(tab, 1, NOTE_COLOUR[0], NOTE_COLOUR[1], NOTE_COLOUR[2], 1.0f);
  win_set_handler(tab, WHK_DESTROY, tab_destroyed);
  wgt_add_button_full(tab, REMOVE_BUTTON_ID, nullptr, gap, gap, 0, 0, win->small_zoom, 0, b_rm_cat_str);
  wgt_set_click_handler(tab, REMOVE_BUTTON_ID, remove_clicked);
  wgt_set_hover_handler(tab, REMOVE_BUTTON_ID, remove_hovered);
  const int button_height = std::max(0, wgt_height(tab, REMOVE_BUTTON_ID));
  // The height leaves three gaps: above the button, between button and text box, and below the
  // box. The box receives the note's own text_line, so edits land in the note at once and
  // save_notes needs no copying back.
  wgt_add_textbox_full(tab, NOTE_TEXT_BOX_ID, nullptr, gap, button_height + 2 * gap, win->width - 2 * gap,
                       win->height - 3 * gap - button_height, 1.0f, TEXT_BOX_FLAGS, FONT_CATEGORY_NOTE, &note.text,
                       1, CHAT_ALL, gap, gap);
  // The tab set selects by tab index while the note stores a window id, hence the lookup.
  wgt_tabset_select(notepad_win, TABSET_ID, wgt_tabset_find_window(notepad_win, TABSET_ID, tab));
}

// Finds the note by button id, not by position, because removals shift the indexes but not the
// ids. A note that is already open has its tab selected, so it never gets a second one.
int note_button_clicked(ui_widget* w, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (notes[i]->button_id != static_cast<int>(w->id)) continue;
    if (notes[i]->tab_window < 0)
      open_note_tab(static_cast<int>(i));
    else
      wgt_tabset_select(notepad_win, TABSET_ID, wgt_tabset_find_window(notepad_win, TABSET_ID, notes[i]->tab_window));
    return 1;
  }
  return 0;
}

// Takes the lowest id no note uses: with buttons 0, 1 and 3 the new one gets 2. The note's own id
// must be -1 or free to be replaced when this is called.
void add_note_button(int index) {
  note_entry& note = *notes[static_cast<size_t>(index)];
  int id = 0;
  while (std::any_of(notes.begin(), notes.end(), [&](const std::unique_ptr<note_entry>& n) { return n->button_id == id; })) ++id;
  note.button_id = id;
  wgt_add_button_full(main_tab, static_cast<uint32_t>(id), nullptr, 0, 0, column_width, 0,
                      NOTE_BUTTON_ZOOM * scale_of(main_tab), 0, note.name);
  wgt_set_click_handler(main_tab, static_cast<uint32_t>(id), note_button_clicked);
  place_note_button(index);
}

// The order matters: the button must exist before it can be placed, and the range must include the
// new row before scrolling to it. With NOTES_MAX notes it stops before touching the list, since
// the last index would otherwise name an older note.
int create_note_from_popup(const char* text, void*) {
  if (static_cast<int>(notes.size()) >= NOTES_MAX) return 0;
  add_note(text, "");
  const int index = static_cast<int>(notes.size()) - 1;
  add_note_button(index);
  update_scroll_range();
  scroll_to_note(index);
  open_note_tab(index);
  return 1;
}

// Runs at every build and resize. popup_ready tells whether the record holds buffers to release; a
// name being typed during a resize is lost with the old popup.
void setup_name_popup() {
  if (popup_ready) ipu_release(&name_popup);
  ipu_setup(&name_popup, main_tab, NAME_POPUP_MAX, 1, NAME_POPUP_COLUMNS, nullptr, create_note_from_popup);
  popup_ready = true;
}

int new_clicked(ui_widget*, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  ipu_show(&name_popup, l_nname_str);
  ipu_center(&name_popup);
  return 1;
}

void set_notice(const char* text) {
  notice = text;
  notice_time = SDL_GetTicks();
}

int save_clicked(ui_widget*, int, int, int flags, void*) {
  // The right button is left out because the save button carries a context menu.
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE))) return 0;
  if (!save_notes())
    set_notice(note_save_failed_str);
  else
    set_notice(per_character ? character_notes_saved_str : note_saved_str);
  return 1;
}

int save_hovered(ui_widget*, int, int, void*) {
  hover_tip = notes_save_tooltip_str;
  return 1;
}

// Changes only where the next save goes: the notes in memory stay, nothing is written yet and the
// shared file is left alone. The line is greyed because the switch is not undone from this menu.
int save_menu_chosen(ui_window*, int, int, int, int line) {
  if (line != 0) return 0;
  ctxmenu_grey_line(save_menu, 0, 1);
  char character_file[sizeof(file_name)];
  snprintf(character_file, sizeof(character_file), CHARACTER_FILE, get_login_name_lower());
  strcpy_capped(file_name, character_file, sizeof(file_name));
  per_character = 1;
  set_notice(using_character_notes_str);
  return 1;
}

// ---- the notepad window ----

int draw_notepad(ui_window* win) {
  const char* text = nullptr;
  if (notice) {
    // The unsigned subtraction still gives the elapsed time when the tick counter wraps around.
    if (wgt_tabset_selected_window(notepad_win, TABSET_ID) == main_tab && SDL_GetTicks() - notice_time < NOTICE_MS)
      text = notice;
    else
      notice = nullptr;
  }
  if (!text) {
    text = hover_tip;
    hover_tip = nullptr;
  }
  if (!text || !widget_gl_ready()) return 1;
  const size_t n = strlen(text);
  // Twice the length plus 2 leaves room for the breaks that wrapping inserts, and the zero fill
  // ends the copied text. The string's size is that of the whole buffer, so the drawing below
  // measures the text with strlen.
  std::string wrapped(n * 2 + 2, '\0');
  memcpy(wrapped.data(), text, n);
  font_rewrap_buffer(reinterpret_cast<unsigned char*>(wrapped.data()), n, wrapped.size(), win->font_category,
                     window_width - NOTICE_SIDE_MARGIN, nullptr, win->small_zoom, nullptr);
  glColor3f(1.0f, 1.0f, 1.0f);
  render_text(0, win->height + NOTICE_GAP, wrapped.c_str(), strlen(wrapped.c_str()), win->font_category,
              TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_LIST_END);
  return 1;
}

int notepad_resized(ui_window* win, int width, int height) {
  const float s = win->scale;
  // Closes every note tab but keeps tab 0, the main one. Going from the last down keeps the
  // remaining indexes valid. The texts live in the notes, so no edits are lost.
  for (int i = wgt_tabset_count(notepad_win, TABSET_ID) - 1; i > 0; --i) wgt_tabset_close_tab(notepad_win, TABSET_ID, i);
  gap = static_cast<int>(5 * s + 0.5f);
  wgt_set_text_scale(notepad_win, TABSET_ID, TABSET_ZOOM * s);
  wgt_move(notepad_win, TABSET_ID, 0, gap);
  wgt_resize(notepad_win, TABSET_ID, width, height - gap);
  if (ui_widget* tabset = wgt_find(notepad_win, TABSET_ID)) {
    const int tag_height = wgt_tabset_tag_height(win->font_category, TABSET_ZOOM * s);
    wgt_tabset_resize_tabs(tabset, width, height - gap - tag_height);
    wgt_tabset_move_tabs(tabset, win->x, win->y + gap + tag_height);
  }
  setup_name_popup();
  update_scroll_range();
  return 1;
}

// Makes room for two columns as wide as the wider top button: with a widest button of 80 and a gap
// of 5 the minimum is 160 + 20 + 20 = 200. The minimum height is kept.
void set_minimum_width(ui_window* win) {
  const int widest = std::max(wgt_width(main_tab, new_button), wgt_width(main_tab, save_button));
  win_set_min_size(win->id, 2 * widest + 4 * gap + MIN_WIDTH_EXTRA, win->min_height);
}

int notepad_rescaled(ui_window* win) {
  set_minimum_width(win);
  return 1;
}

// Ignores changes to font categories this window does not use, since they cannot alter its button
// widths.
int notepad_font_changed(ui_window* win, int category) {
  if (category != win->font_category) return 0;
  set_minimum_width(win);
  return 1;
}

}  // namespace

// Replaces the notes in memory and returns how many were read; 0 covers an unreadable document, a
// wrong root and an empty one. The size is checked because the parser takes an int, and
// XML_PARSE_NONET keeps it from fetching anything over the network.
int read_notes_document(const char* bytes, size_t size) {
  free_notes();
  xmlDoc* doc = bytes && size > 0 && size < static_cast<size_t>(INT32_MAX)
                    ? xmlReadMemory(bytes, static_cast<int>(size), file_name, nullptr, XML_PARSE_NONET)
                    : nullptr;
  if (!doc) {
    LOG_ERROR("%s", parsenotes_str);
    return 0;
  }
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (root && strcasecmp(reinterpret_cast<const char*>(root->name), ROOT_NAME) != 0) {
    LOG_ERROR("%s", noteswrong_str);
    // Clearing root skips the loop but still reaches xmlFreeDoc, so the document is released on
    // this path too.
    root = nullptr;
  }
  for (const xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    // Element names match in any letter case, but the NAME attribute must be in capitals. An
    // unknown element is logged and skipped without giving up the rest.
    if (strcasecmp(reinterpret_cast<const char*>(child->name), NOTE_NAME) != 0) {
      LOG_ERROR("%s: [%s]", notenode_str, reinterpret_cast<const char*>(child->name));
      continue;
    }
    xmlChar* name = xmlGetProp(child, reinterpret_cast<const xmlChar*>(NAME_ATTRIBUTE));
    std::string latin1_name;
    if (name) {
      latin1_name = latin1_of(reinterpret_cast<const char*>(name), NOTE_NAME_MAX);
      // xmlGetProp returns a copy that the caller must free.
      xmlFree(name);
    } else {
      // A note without a name keeps its text under a made-up one rather than being lost.
      char made_up[NOTE_NAME_MAX + 1];
      // Numbered by position: after two notes, a nameless third becomes "Note 3".
      snprintf(made_up, sizeof(made_up), UNNAMED_NOTE, static_cast<int>(notes.size()) + 1);
      latin1_name = made_up;
    }
    // The text is in a child node, so an empty note has no child and gives null, which latin1_of
    // turns into an empty string.
    const xmlChar* content = child->children ? child->children->content : nullptr;
    add_note(latin1_name.c_str(), latin1_of(reinterpret_cast<const char*>(content), -1).c_str());
  }
  xmlFreeDoc(doc);
  return static_cast<int>(notes.size());
}

// Writes the notes as they are in memory, including edits in open tabs. Returns 1 when one of the
// two folders took the file, otherwise 0.
int save_notes() {
  xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>(ROOT_NAME));
  xmlDocSetRootElement(doc, root);
  for (const auto& entry : notes) {
    const note_entry& note = *entry;
    // The text child escapes "&" (and "<") itself, so the file holds "&amp;".
    const std::string text = utf8_of(note.text.text ? note.text.text : "");
    xmlNode* element = xmlNewTextChild(root, nullptr, reinterpret_cast<const xmlChar*>(NOTE_NAME),
                                       reinterpret_cast<const xmlChar*>(text.c_str()));
    // The temporary string lives until the end of this statement, long enough because xmlNewProp
    // copies the value.
    xmlNewProp(element, reinterpret_cast<const xmlChar*>(NAME_ATTRIBUTE),
               reinterpret_cast<const xmlChar*>(utf8_of(note.name).c_str()));
  }
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &bytes, &size, "UTF-8", 1);
  // The document owns the root and its elements, so this frees them all. The dumped bytes are a
  // separate buffer, freed after the last write attempt.
  xmlFreeDoc(doc);
  if (!bytes) return 0;

  int saved = 0;
  char path[PATH_BUFFER_SIZE];
  if (config_dir_save_path(file_name, path) && save_user_file(path, bytes, static_cast<size_t>(size)) == 0) saved = 1;
  if (!saved) {
    // Tried only when the configuration folder gave no path or the write there failed.
    snprintf(path, sizeof(path), "%s/%s", data_dir, file_name);
    if (save_user_file(path, bytes, static_cast<size_t>(size)) == 0)
      saved = 1;
    else
      LOG_ERROR(savenotes_str, path);
  }
  xmlFree(bytes);
  return saved;
}

const char* notepad_file_name() { return file_name; }
int notepad_per_character() { return per_character; }
int notepad_note_count() { return static_cast<int>(notes.size()); }
const char* notepad_note_name(int index) {
  return index >= 0 && index < static_cast<int>(notes.size()) ? notes[static_cast<size_t>(index)]->name : nullptr;
}
const char* notepad_note_text(int index) {
  if (index < 0 || index >= static_cast<int>(notes.size())) return nullptr;
  const text_line& t = notes[static_cast<size_t>(index)]->text;
  return t.text ? t.text : "";
}

// The main tab and its widgets must exist before the notes get buttons, and the layout runs last
// because it measures those buttons. Without a main tab it returns before loading, so a later
// build still reads the file.
void fill_notepad_window(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return;
  notepad_win = window_id;
  const float s = win->scale;
  gap = static_cast<int>(5 * s + 0.5f);
  mwin_attach_scale(window_id, MW_INFO);
  win_set_handler(window_id, WHK_DRAW, draw_notepad);
  win_set_handler(window_id, WHK_CLICK, wheel_scrolls);
  win_set_handler(window_id, WHK_RESIZE, notepad_resized);
  win_set_handler(window_id, WHK_RESCALE, notepad_rescaled);
  win_set_handler(window_id, WHK_NEW_FONT, notepad_font_changed);

  wgt_add_tabset_full(window_id, TABSET_ID, nullptr, 0, gap, win->width, win->height - gap, TABSET_ZOOM * s, 0, 0, 0);
  main_tab = wgt_tabset_add_tab(window_id, TABSET_ID, t_main_str, 0, 0, WF_UI_SCALED);
  if (!win_get(main_tab)) {
    LOG_ERROR("Notepad: no window for the main tab");
    return;
  }
  win_set_colour(main_tab, 1, NOTE_COLOUR[0], NOTE_COLOUR[1], NOTE_COLOUR[2], 1.0f);
  mwin_attach_scale(main_tab, MW_INFO);
  win_set_handler(main_tab, WHK_CLICK, wheel_scrolls);
  win_set_handler(main_tab, WHK_RESIZE, main_tab_resized);
  const ui_window* tab = win_get(main_tab);
  new_button = wgt_add_button(main_tab, nullptr, b_new_cat_str, 0, 0);
  wgt_set_text_scale(main_tab, new_button, tab->small_zoom);
  wgt_set_click_handler(main_tab, new_button, new_clicked);
  save_button = wgt_add_button(main_tab, nullptr, b_save_str, 0, 0);
  wgt_set_text_scale(main_tab, save_button, tab->small_zoom);
  wgt_set_click_handler(main_tab, save_button, save_clicked);
  wgt_set_hover_handler(main_tab, save_button, save_hovered);
  // The menu outlives the window, so a rebuilt notepad reuses it and only attaches it to the new
  // button.
  if (!ctxmenu_is_valid(save_menu)) save_menu = ctxmenu_create(cm_use_character_notepad_str, save_menu_chosen);
  ctxmenu_attach_widget(save_menu, main_tab, static_cast<int>(save_button));
  scrollbar = wgt_add_scrollbar_full(main_tab, wgt_next_free_id(), nullptr, 0, 0, tab->box_size, 1, 1.0f, 0, 0, 1, 0);
  wgt_set_click_handler(main_tab, scrollbar, scrollbar_moved);
  wgt_set_drag_handler(main_tab, scrollbar, scrollbar_dragged);

  // Notes already in memory (a notepad built again) may hold edits not saved yet: they stay,
  // and only their buttons and tabs are new.
  if (!notepad_notes_changed) {
    choose_file_name();
    load_notes();
    notepad_notes_changed = 1;
  }
  // Ids from an earlier window mean nothing in the new one. All are cleared before the first
  // add_note_button, whose search for a free id looks at every note.
  for (auto& n : notes) n->button_id = n->tab_window = -1;
  for (int i = 0; i < static_cast<int>(notes.size()); ++i) add_note_button(i);
  ctxmenu_grey_line(save_menu, 0, per_character);
  setup_name_popup();
  // The buttons were made with whatever column width was set before; this call gives them their
  // real size and position.
  main_tab_resized(win_get(main_tab), tab->width, tab->height);
  set_minimum_width(win);
}

int notepad_main_tab() { return win_get(main_tab) ? main_tab : -1; }
uint32_t notepad_tabset_id() { return TABSET_ID; }
uint32_t notepad_new_button() { return new_button; }
uint32_t notepad_save_button() { return save_button; }
uint32_t notepad_scrollbar() { return scrollbar; }
// Returns 0 for an index out of range or a note without a button.
uint32_t notepad_note_button(int index) {
  return index >= 0 && index < static_cast<int>(notes.size()) && notes[static_cast<size_t>(index)]->button_id >= 0
             ? static_cast<uint32_t>(notes[static_cast<size_t>(index)]->button_id)
             : 0;
}
int notepad_note_tab(int index) {
  return index >= 0 && index < static_cast<int>(notes.size()) ? notes[static_cast<size_t>(index)]->tab_window : -1;
}
int notepad_rows_shown() { return rows; }
text_input_popup* notepad_name_popup() { return &name_popup; }
const char* notepad_notice() { return notice ? notice : ""; }
int64_t notepad_save_menu() { return save_menu; }

// Returns the state to that before the first build. per_character has to be cleared here, since
// choose_file_name never lowers it, and clearing notepad_notes_changed makes the next build read
// the file again. The save menu is kept for reuse.
void reset_notepad() {
  free_notes();
  if (popup_ready) ipu_release(&name_popup);
  popup_ready = false;
  notepad_win = main_tab = -1;
  new_button = save_button = scrollbar = 0;
  rows = INITIAL_ROWS;
  notice = hover_tip = nullptr;
  per_character = 0;
  strcpy_capped(file_name, SHARED_FILE, sizeof(file_name));
  notepad_notes_changed = 0;
}
