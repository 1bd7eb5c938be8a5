// Knowledge and research: owns `knowledge_list`, the research rate and its estimate, the
// awaited "#research" reply, and the Knowledge tab of the statistics window with its
// description, highlight text, selection and book button.
//
// Invariants: at most KNOWLEDGE_LIST_SIZE entries are read; a reply to "#research" is hidden
// only while one is awaited, and one full stats block awaits at most one.
//
// Main thread only.
#include "windows/knowledge.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/input_line.h"
#include "chat/input_popup.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "hud/action_modes.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "gfx/fonts.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "sound/sound_objects.h"
#include "ui/clipboard.h"
#include "ui/context_menus.h"
#include "ui/named_colours.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/books.h"
#include "windows/stats.h"

// The index is the knowledge id: it is the line's place in the list file, the number query_entry
// sends and the value player_stats.researching is compared with. Entries from knowledge_count on
// have blank names, yet their present flag can still be set.
knowledge_entry knowledge_list[KNOWLEDGE_LIST_SIZE];
int knowledge_count = 0;

// query_entry and after_full_stats call through these two pointers without a null test, so both
// must point at a function at all times.
long (*knowledge_send)(const uint8_t* bytes, int length) = send_message_buffer;
void (*knowledge_chat)(char* text, int length) = send_chat_line;

namespace {

constexpr const char* KNOWLEDGE_FILE = "knowledge.lst";
constexpr int NAME_CHARS = 39;
constexpr int KNOWLEDGE_BITS_MAX = 128;  // bytes of GET_KNOWLEDGE_LIST
constexpr int DESCRIPTION_SIZE = 400;
constexpr int HIGHLIGHT_SIZE = 40;
// Rows per page. With two columns a page holds 32 entries. The layout, hit test, drawing and
// scroll maximum all use this value, so they stay in step when it changes.
constexpr int VISIBLE_ROWS = 16;
constexpr const char* PROMPT_RESEARCH = "Research points left:";
constexpr float LABEL_ZOOM = 0.8f;
constexpr float BAR_LEFT = 140.0f;
constexpr float BAR_RIGHT = 15.0f;
constexpr float BOOK_SIDE = 50.0f;
constexpr float DIM = 0.6f;
constexpr int HIGHLIGHT_POPUP_CHARS = 21;
constexpr int HIGHLIGHT_POPUP_COLUMNS = 22;
constexpr const char* NOT_KNOWN_TO_CLIENT = "(Not yet known to client)";
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};

// Per log-in: the research points last seen (<= 0 none), the rate in minutes per point (< 0:
// no estimate), the awaited reply, and the research last announced.
int last_completed = 0;
float research_rate = -1.0f;
bool reply_awaited = false;
int last_researching = -1;

// Per run: the tab's state, kept while the statistics window is made again.
char description[DESCRIPTION_SIZE + 1] = "";
// Set by whatever changes the text or the layout; draw_description does the wrap and clears it.
bool description_rewrap = false;
char highlight[HIGHLIGHT_SIZE] = "";
// book_shown is set true only together with a valid selected, and click_tab relies on that when it
// forms the book id.
int selected = -1;
bool book_shown = false;         // the book button and label of the selected entry
text_input_popup highlight_popup{};
bool highlight_popup_ready = false;

// Per tab window: its id, layout, scrollbar, menu and the mouse over it (cleared per draw).
int tab_window = -1;
// Window-relative pixels, written only by lay_out; the hit tests and the drawing both read it, so
// they agree on every position.
knowledge_tab_layout layout{};
uint32_t scrollbar_id = 0;
int64_t tab_menu = -1;
int hovered = -1;
bool mouse_over_tab = false;
bool mouse_over_bar = false;

// Halves round up, below zero too: 2.5 gives 3 and -2.5 gives -2.
int nearest(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// Finds the text anywhere in the name, ignoring case. An empty highlight matches no name.
bool name_highlighted(const char* name) {
  const size_t n = strlen(highlight);
  return n > 0 && find_substring_nocase(name, strlen(name), highlight, n) != nullptr;
}

void query_entry(int id) {
  // The id goes low byte first: 300 (0x012c) is sent as 0x2c, 0x01.
  const uint8_t message[3] = {QUERY_KNOWLEDGE_ENTRY, static_cast<uint8_t>(id & 0xff),
                              static_cast<uint8_t>((id >> 8) & 0xff)};
  knowledge_send(message, sizeof(message));
}

// Reads "left/total." after the prompt; false when the numbers are missing, too large or left
// exceeds total.
bool read_points(const char* text, long* left, long* total) {
  const char* at = strstr(text, PROMPT_RESEARCH);
  if (!at) return false;
  const char* p = at + strlen(PROMPT_RESEARCH);
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject good numbers.
  errno = 0;
  const unsigned long l = strtoul(p, &end, 10);
  if (end == p || *end != '/' || errno != 0) return false;
  p = end + 1;
  const unsigned long t = strtoul(p, &end, 10);
  if (end == p || *end != '.' || errno != 0) return false;
  // Bounding the total by INT_MAX and left by the total lets the caller cast both to int and
  // subtract without going negative. A minus sign, which strtoul wraps to a huge value, normally
  // fails here too. The outputs are written only after this last test.
  if (t > static_cast<unsigned long>(INT_MAX) || l > t) return false;
  *left = static_cast<long>(l);
  *total = static_cast<long>(t);
  return true;
}

// ---- the tab ----

int list_x(int index) {
  const ui_window* win = win_get(tab_window);
  const int close_box = win ? win->box_size : 0;
  // Even entries start at the left margin; odd ones start half of the usable width further on,
  // with both margins and the scrollbar's width taken off. With e 5, width 410 and a box of 20 the
  // right column begins at 5 + 380 / 2 = 195.
  return (index % 2 == 0) ? layout.e : layout.e + (layout.width - 2 * layout.e - close_box) / 2;
}

// The scrollbar counts rows of two entries, so position 3 starts at entry 6. The result is always
// even, which keeps even ids in the left column, and never negative.
int first_index() { return 2 * std::max(0, wgt_scrollbar_get_pos(tab_window, scrollbar_id)); }

// The entry under a point of the list, -1 none.
int entry_at(int x, int y) {
  // The row test also prevents a division by zero while no layout has been computed.
  if (y < layout.e || y >= layout.list_bottom || layout.row <= 0) return -1;
  const int row = (y - layout.e) / layout.row;
  // list_bottom includes a margin below the last row, and a point there can work out as row 16 or
  // more.
  if (row >= VISIBLE_ROWS) return -1;
  // Scrolled to position 3, a point in row 2 of the right column is entry 6 + 4 + 1 = 11.
  const int index = first_index() + 2 * row + (x >= list_x(1) ? 1 : 0);
  // Only the array size is checked here, so the result may lie past the entries read; callers must
  // compare it with knowledge_count before using the name.
  return index < KNOWLEDGE_LIST_SIZE ? index : -1;
}

bool over_book(int x, int y) {
  return book_shown && x >= layout.book_x && x < layout.book_x + layout.book_side && y >= layout.book_y &&
         y < layout.book_y + layout.book_side;
}

// Measures the names and the book label in the current font, then sizes the window and scrollbar
// from them. It has to run again after a change of scale, font or list, since all of these feed
// the layout.
void lay_out(ui_window* win) {
  int widest = 0;
  for (int i = 0; i < knowledge_count; ++i)
    widest = std::max(widest, win_font_text_width(knowledge_list[i].name, static_cast<int>(strlen(knowledge_list[i].name)),
                                                  win->font_category, win->small_zoom));
  const int label_width =
      win_font_text_width(read_book_str, static_cast<int>(strlen(read_book_str)), win->font_category, LABEL_ZOOM * win->scale);
  layout = compute_knowledge_tab_layout(win_font_widest_char(win->font_category, win->small_zoom),
                                        win_font_line_height(win->font_category, win->small_zoom), widest, win->scale,
                                        label_width, win_font_line_height(win->font_category, LABEL_ZOOM * win->scale));
  win_set_min_size(win->id, layout.width, layout.height);
  win_resize(win->id, layout.width, layout.height);
  const int bar_width = win->box_size;
  // scrollbar_id outlives the tab window, so the window itself is asked whether it has the widget;
  // a window made again gets a new one.
  if (!wgt_find(win->id, scrollbar_id)) {
    scrollbar_id = wgt_add_scrollbar(win->id, nullptr, layout.width - bar_width, 0, bar_width, layout.list_bottom);
  } else {
    wgt_move(win->id, scrollbar_id, layout.width - bar_width, 0);
    wgt_resize(win->id, scrollbar_id, bar_width, layout.list_bottom);
  }
  wgt_scrollbar_set_max(win->id, scrollbar_id, knowledge_scroll_maximum(knowledge_count));
  // The wrap width comes from the layout and the font, so the old line breaks no longer fit.
  description_rewrap = true;
}

void draw_line_across(int width, int y) {
  glBegin(GL_LINES);
  glVertex2i(0, y);
  glVertex2i(width, y);
  glEnd();
}

void draw_bar(const ui_window* win) {
  const player_stats_record& s = player_stats;
  // The bar and frame are plain colours; texturing must be on again before the text is rendered.
  glDisable(GL_TEXTURE_2D);
  if (is_researching()) {
    // The fraction is capped at 1, so the fill never passes the frame. With bar_x0 100, bar_x1 225
    // and a fraction of 0.4 it ends at 150.
    const float right = static_cast<float>(layout.bar_x0) +
                        research_fraction() * static_cast<float>(layout.bar_x1 - layout.bar_x0);
    glBegin(GL_QUADS);
    glColor3f(0.4f, 0.4f, 1.0f);
    glVertex2i(layout.bar_x0, layout.bar_y0);
    glVertex2f(right, static_cast<float>(layout.bar_y0));
    glColor3f(0.1f, 0.1f, 0.8f);
    glVertex2f(right, static_cast<float>(layout.bar_y1));
    glVertex2i(layout.bar_x0, layout.bar_y1);
    glEnd();
  }
  glColor3f(0.77f, 0.57f, 0.39f);
  glBegin(GL_LINE_LOOP);
  glVertex2i(layout.bar_x0, layout.bar_y0);
  glVertex2i(layout.bar_x1, layout.bar_y0);
  glVertex2i(layout.bar_x1, layout.bar_y1);
  glVertex2i(layout.bar_x0, layout.bar_y1);
  glEnd();
  glEnable(GL_TEXTURE_2D);

  char text[128];
  // The order matters: the name is looked up only once the id is known to be below both
  // NO_RESEARCH and knowledge_count.
  if (s.researching >= NO_RESEARCH)
    strcpy_capped(text, nothing_str, sizeof(text));
  else if (s.researching >= knowledge_count)
    strcpy_capped(text, NOT_KNOWN_TO_CLIENT, sizeof(text));
  else
    snprintf_capped(text, sizeof(text), "%s %s", research_str, knowledge_list[s.researching].name);
  const int text_y = (layout.bar_y0 + layout.bar_y1 - layout.h) / 2;
  render_text(layout.bar_x0 - layout.e, text_y, text, strlen(text), win->font_category, TEXT_OPTION_SCALE,
              static_cast<double>(win->small_zoom), TEXT_OPTION_HALIGN, 2, TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0,
              TEXT_OPTION_LIST_END);
  if (!is_researching()) return;
  // Without the zero test, 0 of 0 points, as before any numbers are known, would read as
  // completed.
  if (s.research_total != 0 && s.research_completed == s.research_total)
    strcpy_capped(text, completed_str, sizeof(text));
  else
    snprintf_capped(text, sizeof(text), "%u/%u", static_cast<unsigned>(s.research_completed),
                    static_cast<unsigned>(s.research_total));
  const int middle = (layout.bar_x0 + layout.bar_x1) / 2;
  render_text(middle, text_y, text, strlen(text), win->font_category, TEXT_OPTION_SCALE,
              static_cast<double>(win->small_zoom), TEXT_OPTION_HALIGN, 1, TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0,
              TEXT_OPTION_LIST_END);
  if (mouse_over_bar) {
    format_research_eta(text, sizeof(text));
    render_text(middle, layout.bar_y0 - layout.h, text, strlen(text), win->font_category, TEXT_OPTION_SCALE,
                static_cast<double>(win->small_zoom), TEXT_OPTION_HALIGN, 1, TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0,
                TEXT_OPTION_LIST_END);
  }
}

void draw_description(const ui_window* win) {
  int right = layout.width - layout.e;
  // With the book button shown the text must end left of both the picture and its label, whichever
  // reaches further left.
  if (book_shown) right = std::min(layout.book_x, layout.label_x) - layout.e;
  // The text can be set while no tab window exists, so wrapping waits for a draw, when the font
  // and width are known. The line breaks are put into description itself.
  if (description_rewrap) {
    description_rewrap = false;
    font_rewrap_buffer(reinterpret_cast<unsigned char*>(description), strlen(description), sizeof(description),
                       win->font_category, right - layout.e, nullptr, win->small_zoom, nullptr);
  }
  render_text(layout.e, layout.list_bottom + layout.e, description, strlen(description), win->font_category,
              TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0,
              TEXT_OPTION_LIST_END);
}

void draw_book_button(const ui_window* win) {
  if (!book_shown) return;
  render_text(layout.label_x, layout.label_y, read_book_str, strlen(read_book_str), win->font_category,
              TEXT_OPTION_SCALE, static_cast<double>(LABEL_ZOOM * win->scale), TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0,
              1.0, TEXT_OPTION_LIST_END);
  glColor3f(1.0f, 1.0f, 1.0f);
  bind_texture_handle(item_image_textures[0]);
  const int x0 = layout.book_x, y0 = layout.book_y, side = layout.book_side;
  // The texture's rows run from the bottom: the v of the picture's top is the larger.
  glBegin(GL_QUADS);
  glTexCoord2f(0.19921875f, -0.796875f);
  glVertex2i(x0, y0);
  glTexCoord2f(0.19921875f, -0.99609375f);
  glVertex2i(x0, y0 + side);
  glTexCoord2f(0.3984375f, -0.99609375f);
  glVertex2i(x0 + side, y0 + side);
  glTexCoord2f(0.3984375f, -0.796875f);
  glVertex2i(x0 + side, y0);
  glEnd();
}

void draw_entries(const ui_window* win) {
  float mouse_selected[3], mouse_highlight[3];
  named_colour_rgb("global.mouseselected", mouse_selected);
  named_colour_rgb("global.mousehighlight", mouse_highlight);
  const int first = first_index();
  // Stops at the last entry read or after 32 entries, whichever comes first.
  for (int i = first; i < std::min(knowledge_count, first + 2 * VISIBLE_ROWS); ++i) {
    const knowledge_entry& k = knowledge_list[i];
    const float b = k.present ? 1.0f : DIM;
    const bool lit = name_highlighted(k.name);
    float c[3] = {b, b, b};
    // Selection wins over hover, and hover over the search highlight, except that a selected entry
    // matching the search drops to the later cases so that the match stays visible. A match is (1,
    // 0.6, 0) when the entry is present and (0.6, 0.36, 0) when not; the hover colour is not
    // dimmed.
    if (i == selected && !lit) {
      for (int j = 0; j < 3; ++j) c[j] = mouse_selected[j] * b;
    } else if (i == hovered) {
      std::copy(mouse_highlight, mouse_highlight + 3, c);
    } else if (lit) {
      c[0] = b;
      c[1] = DIM * b;
      c[2] = 0.0f;
    }
    // first is even, so each pair shares a row: entries first + 4 and first + 5 are both in row 2.
    const int y = layout.e + ((i - first) / 2) * layout.row;
    // The distance between the two column starts, so a long left name is limited before it runs
    // into the right column.
    const int column_width = list_x(1) - layout.e;
    render_text(list_x(i), y, k.name, strlen(k.name), win->font_category, TEXT_OPTION_SCALE,
                static_cast<double>(win->small_zoom), TEXT_OPTION_WIDTH_LIMIT, column_width, TEXT_OPTION_TEXT_COLOUR,
                static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2]),
                TEXT_OPTION_LIST_END);
    if (i == hovered &&
        win_font_text_width(k.name, static_cast<int>(strlen(k.name)), win->font_category, win->small_zoom) > column_width) {
      win_font_draw(0, win->height + layout.e, k.name, static_cast<int>(strlen(k.name)), win->font_category,
                    win->small_zoom, WHITE, 0, 1);
      mouse_over_tab = false;  // the tooltip takes the help line's place
    }
  }
}

int draw_tab(ui_window* win) {
  // The hover state is dropped even when nothing can be drawn, so it does not linger until a later
  // frame.
  if (!widget_gl_ready()) {
    hovered = -1;
    mouse_over_tab = mouse_over_bar = false;
    return 1;
  }
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.77f, 0.57f, 0.39f);
  draw_line_across(win->width, layout.list_bottom);
  draw_line_across(win->width, layout.description_bottom);
  glEnable(GL_TEXTURE_2D);
  draw_bar(win);
  draw_description(win);
  draw_book_button(win);
  // Must come before the help line's test, because a tooltip drawn here clears mouse_over_tab.
  draw_entries(win);
  if (mouse_over_tab)
    win_font_draw(0, win->height + layout.e, cm_help_options_str, static_cast<int>(strlen(cm_help_options_str)),
                  win->font_category, win->small_zoom, WHITE, 0, 1);
  // Hover lasts for one draw: hover_tab has to set it again, otherwise an entry would stay lit
  // after the mouse has left.
  hovered = -1;
  mouse_over_tab = mouse_over_bar = false;
  glColor3f(1.0f, 1.0f, 1.0f);
  return 1;
}

int hover_tab(ui_window*, int x, int y) {
  mouse_over_tab = true;
  hovered = entry_at(x, y);
  // entry_at may return a slot past the entries read.
  if (hovered >= knowledge_count) hovered = -1;
  mouse_over_bar = x >= layout.bar_x0 && x <= layout.bar_x1 && y >= layout.bar_y0 && y <= layout.bar_y1;
  if (over_book(x, y)) pending_cursor = CURSOR_USE;
  return 0;
}

int click_tab(ui_window* win, int x, int y, int flags) {
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    if (flags & CLICK_FLAG_WHEEL_UP)
      wgt_scrollbar_step_up(win->id, scrollbar_id);
    else
      wgt_scrollbar_step_down(win->id, scrollbar_id);
    return 1;
  }
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  // The button lies below the list, so it is tested before clicks outside the list are turned
  // away.
  if (over_book(x, y)) {
    show_book_by_id(KNOWLEDGE_BOOK_ID_BASE + selected);
    return 1;
  }
  // A click outside the list keeps the selection; one inside it on an empty place clears the
  // selection below.
  if (y < layout.e || y >= layout.list_bottom) return 0;
  play_named_sound("Button Click");
  selected = -1;
  book_shown = false;
  const int index = entry_at(x, y);
  if (index < 0 || index >= knowledge_count) return 1;
  query_entry(index);
  // The old description goes at once, so the new selection is not shown with another entry's text
  // until set_knowledge_text delivers its own.
  description[0] = '\0';
  selected = index;
  // The button needs both: the knowledge is present and the entry has a book.
  book_shown = knowledge_list[index].present && knowledge_list[index].has_book;
  description_rewrap = true;
  return 1;
}

int highlight_typed(const char* text, void*) {
  strcpy_capped(highlight, text, sizeof(highlight));
  return 1;
}

int menu_chosen(ui_window* win, int, int, int, int line) {
  switch (line) {
    case 0:
      // The prompt is set up once per tab window, on first use, and destroy_tab releases it and
      // clears the flag.
      if (!highlight_popup_ready) {
        ipu_setup(&highlight_popup, win ? win->id : -1, HIGHLIGHT_POPUP_CHARS, 1, HIGHLIGHT_POPUP_COLUMNS, nullptr,
                  highlight_typed);
        highlight_popup_ready = true;
      }
      if (win) {
        // The popup's position is relative to the window: with the mouse at 500 and the window at
        // 300 it opens at 200.
        highlight_popup.x = mouse_x - win->screen_x;
        highlight_popup.y = mouse_y - win->screen_y;
      }
      ipu_show(&highlight_popup, know_highlight_prompt_str);
      return 1;
    case 1: highlight[0] = '\0'; return 1;
    case 2:
      if (hovered >= 0 && hovered < knowledge_count) put_text_on_clipboard(knowledge_list[hovered].name);
      return 1;
    default: return 0;
  }
}

// The right-click menu is built before the hover of the click clears: remember the entry.
void menu_pre_show(ui_window*, int, int mx, int my, ui_window*) { hovered = entry_at(mx, my); }

int rescale_tab(ui_window* win) {
  lay_out(win);
  return 1;
}

int tab_font_changed(ui_window* win, int category) {
  // The tab's text uses the UI font, so a change of another category needs no new layout.
  if (category != FONT_CATEGORY_UI) return 0;
  lay_out(win);
  return 1;
}

int destroy_tab(ui_window* win) {
  // A window that is no longer the current tab must not release the menu and prompt of the one
  // that is. Description, highlight and selection are kept for the next tab window.
  if (win->id != tab_window) return 1;
  tab_window = -1;
  if (highlight_popup_ready) ipu_release(&highlight_popup);
  highlight_popup_ready = false;
  if (ctxmenu_is_valid(tab_menu)) ctxmenu_destroy(tab_menu);
  tab_menu = -1;
  return 1;
}

}  // namespace

// ---- the list ----

void load_knowledge_list() {
  // This clears the present flags as well as the names, so set_knowledge_bits or add_knowledge has
  // to supply them again after a reload.
  for (knowledge_entry& k : knowledge_list) k = knowledge_entry{};
  knowledge_count = 0;
  FILE* f = fopen_localized(KNOWLEDGE_FILE, "rb");
  if (!f) {
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, KNOWLEDGE_FILE, strerror(errno));
    return;
  }
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  int dropped = 0;
  // getline allocates and enlarges one buffer for all lines, so a single free after the loop is
  // enough.
  while ((length = getline(&line, &capacity, f)) >= 0) {
    // Surplus lines are still read, but only to be counted for the one log message.
    if (knowledge_count >= KNOWLEDGE_LIST_SIZE) {
      ++dropped;
      continue;
    }
    // The line end is no part of the name (it would show in the copied name and the search).
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    char* name = knowledge_list[knowledge_count].name;
    // An unconvertible line, like an empty one, still takes its slot under a blank name. Skipping
    // it would shift the id of each entry after it.
    if (convert_utf8_to_latin1(&name, line, NAME_CHARS) < 0) name[0] = '\0';
    ++knowledge_count;
  }
  free(line);
  fclose(f);
  if (dropped > 0)
    LOG_ERROR("\"%s\" holds %d lines more than the %d knowledge entries; they are left out", KNOWLEDGE_FILE, dropped,
              KNOWLEDGE_LIST_SIZE);
  // The widest name and the scroll maximum may have changed. Without an open tab nothing is done,
  // as init_knowledge_tab lays the window out itself.
  ui_window* win = win_get(tab_window);
  if (win) lay_out(win);
}

// Replaces the whole set: entries the bits do not cover become not present, and null bits clear
// them all.
void set_knowledge_bits(int length, const uint8_t* bits) {
  for (knowledge_entry& k : knowledge_list) k.present = 0;
  if (!bits) return;
  const int n = std::clamp(length, 0, KNOWLEDGE_BITS_MAX);
  // Lowest bit first: byte 2, bit 3 is entry 19. The full 128 bytes reach entry 1023, so
  // knowledge_list must have at least 1024 entries.
  for (int i = 0; i < n; ++i)
    for (int bit = 0; bit < 8; ++bit) knowledge_list[8 * i + bit].present = (bits[i] >> bit) & 1;
}

void add_knowledge(int id) {
  if (id >= 0 && id < KNOWLEDGE_LIST_SIZE) knowledge_list[id].present = 1;
}

void set_knowledge_text(const char* text, int length) {
  // At most 400 bytes are taken, which leaves room for the terminator in the 401-byte buffer. The
  // input needs no terminator; null text gives an empty description whatever the length.
  const int n = std::clamp(length, 0, DESCRIPTION_SIZE);
  if (text) memcpy(description, text, static_cast<size_t>(n));
  description[text ? n : 0] = '\0';
  // A zero byte inside the text ends it; the wrap works on the bytes before it.
  description_rewrap = true;
}

const char* book_read_state(int id) {
  // Ids come from data files, so a negative one must not index the list either.
  if (id < 0 || id >= KNOWLEDGE_LIST_SIZE) return "";
  // Present is tested first, so knowledge already held reads as read even while it is the current
  // research.
  if (knowledge_list[id].present) return read_book_tag_str;
  if (id == player_stats.researching) return reading_book_tag_str;
  return unread_book_tag_str;
}

// ---- research ----

void reset_research_state() {
  // Zero makes the next update_research_rate start from a fresh estimate rather than a difference
  // with the previous log-in. The highlight text and the list itself are kept.
  last_completed = 0;
  research_rate = -1.0f;
  reply_awaited = false;
  last_researching = -1;
  selected = -1;
  book_shown = false;
  description[0] = '\0';
}

int is_researching() { return player_stats.researching < NO_RESEARCH; }

float research_fraction(float* uncapped) {
  const int total = player_stats.research_total;
  const float f = total == 0 ? 0.0f : static_cast<float>(player_stats.research_completed) / static_cast<float>(total);
  if (uncapped) *uncapped = f;
  return std::min(f, 1.0f);
}

void update_research_rate() {
  const int a = player_stats.research_completed;
  // On the first reading, or when the points fell because other research began, there is no usable
  // difference, so the rate is estimated: Will 20 and Reasoning 20 give 2 / 40 = 0.05 minutes per
  // point.
  if (a < last_completed || last_completed <= 0) {
    last_completed = a;
    const int mind = player_stats.wil.cur + player_stats.rea.cur;
    // Without Will and Reasoning there is nothing to estimate from.
    research_rate = mind > 0 ? 2.0f / static_cast<float>(mind) : -1.0f;
  } else if (a != last_completed) {
    // Counts the time between two differing readings as one minute: going from 50 to 60 points
    // gives 0.1 minutes per point. An unchanged reading keeps the earlier rate.
    research_rate = 1.0f / static_cast<float>(a - last_completed);
    last_completed = a;
  }
}

void format_research_eta(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  const int total = player_stats.research_total;
  const int a = player_stats.research_completed;
  // Tested before the rate, so finished research says so even when there is no estimate.
  if (total != 0 && a == total) {
    strcpy_capped(buffer, completed_str, size);
    return;
  }
  if (research_rate < 0.0f) {
    buffer[0] = '\0';
    return;
  }
  // At 0.1 minutes per point with 60 of 200 points done, 140 remain and the text says 14 minutes.
  const float minutes = research_rate * static_cast<float>(total - a);
  if (minutes >= 1.0f) {
    // The singular is chosen after rounding, so 1.4 minutes uses the word for one minute.
    const int m = static_cast<int>(std::lround(minutes));
    snprintf_capped(buffer, size, "ETA: %i %s", m, m == 1 ? minute_str : minutes_str);
  } else {
    strcpy_capped(buffer, lessthanaminute_str, size);
  }
}

void refresh_research_display() {
  const int researching = player_stats.researching;
  // Called again with the same research it does nothing, so the unknown-book message appears once
  // per change.
  if (researching == last_researching) return;
  last_researching = researching;
  // Only ids that fit the list but have no name read for them are announced.
  if (researching >= knowledge_count && researching < KNOWLEDGE_LIST_SIZE)
    add_coloured_text_line(7, CHAT_SERVER, unknown_book_l_str, -1);
}

// While researching, the rate is not updated here but in parse_research_reply, once the reply has
// brought the current points; updating in both places would measure one interval twice.
void after_full_stats() {
  if (is_researching()) {
    // A local array, because knowledge_chat takes a modifiable char pointer.
    char line[] = "#research";
    knowledge_chat(line, static_cast<int>(strlen(line)));
    reply_awaited = true;
  } else {
    update_research_rate();
  }
}

// While a reply is awaited, whatever text is passed counts as that reply and 1 is returned, so
// callers must pass only lines that can be it.
int parse_research_reply(const char* text) {
  if (!reply_awaited || !text) return 0;
  // Cleared before parsing, so an unreadable reply also ends the wait and later lines are not
  // hidden.
  reply_awaited = false;
  long left = 0, total = 0;
  if (read_points(text, &left, &total)) {
    // The reply gives the points left, the stats hold those completed: "30/100." stores a total of
    // 100 and 70 completed.
    player_stats.research_total = static_cast<int>(total);
    player_stats.research_completed = static_cast<int>(total - left);
  } else {
    LOG_ERROR("Unreadable research points in \"%s\"", text);
  }
  update_research_rate();
  return 1;
}

// ---- the tab ----

int knowledge_scroll_maximum(int count) { return std::max(0, (count + 1) / 2 - VISIBLE_ROWS); }

// Works from its arguments alone and touches no window or shared state; lay_out supplies the
// measurements and stores the result.
knowledge_tab_layout compute_knowledge_tab_layout(int widest_char, int line_height, int widest_name, float scale,
                                                  int label_width, int label_height) {
  knowledge_tab_layout l{};
  l.e = widest_char / 2;
  l.h = line_height;
  l.row = line_height - 2;
  // Sixteen rows with a margin above and below; entry_at and draw_entries count rows from the
  // upper margin, e.
  l.list_bottom = 2 * l.e + VISIBLE_ROWS * l.row;
  // Leaves five text lines and two margins between the list and the lower rule.
  l.description_bottom = VISIBLE_ROWS * l.row + 5 * l.h + 4 * l.e;
  l.width = 2 * (widest_char + widest_name + l.e);
  l.height = 2 * l.e + l.h + l.description_bottom;
  // This comes to e - 2, which makes the bar four pixels taller than a text line and centres it
  // below the rule. With e 6 and h 16 the margin is 4 and the bar 20 high.
  const int m = (l.height - (l.h + l.description_bottom) - 4) / 2;
  l.bar_y0 = l.description_bottom + m;
  l.bar_y1 = l.height - m;
  l.bar_x0 = l.width - nearest(BAR_LEFT * scale);
  l.bar_x1 = l.width - nearest(BAR_RIGHT * scale);
  l.book_side = nearest(BOOK_SIDE * scale);
  // The wider of picture and label ends at the bar's right edge and the narrower is centred on it.
  // With bar_x1 485, a picture of 50 and a label of 80 the centre is 445, the label starts at 405
  // and the picture at 420.
  const int centre = l.bar_x1 - std::max(l.book_side, label_width) / 2;
  const int pair = label_height + l.book_side;
  // Label and picture are centred as one block in the height of the description area, label on
  // top.
  l.label_y = l.list_bottom + (l.description_bottom - l.list_bottom - pair) / 2;
  l.label_x = centre - label_width / 2;
  l.book_y = l.label_y + label_height;
  l.book_x = centre - l.book_side / 2;
  return l;
}

void init_knowledge_tab(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return;
  tab_window = window_id;
  win_set_handler(window_id, WHK_DRAW, draw_tab);
  win_set_handler(window_id, WHK_CLICK, click_tab);
  win_set_handler(window_id, WHK_HOVER, hover_tab);
  win_set_handler(window_id, WHK_RESCALE, rescale_tab);
  win_set_handler(window_id, WHK_NEW_FONT, tab_font_changed);
  win_set_handler(window_id, WHK_DESTROY, destroy_tab);
  lay_out(win);
  // A menu that is still valid is reused, so only the attachment is made for each window.
  if (!ctxmenu_is_valid(tab_menu)) {
    tab_menu = ctxmenu_create(know_highlight_cm_str, menu_chosen);
    ctxmenu_set_pre_show(tab_menu, menu_pre_show);
  }
  ctxmenu_attach_window(tab_menu, window_id);
}
