// The URL list. Entries live in a node list, newest first, bounded at URL_LIST_MAX so that a
// chatty server cannot grow it without end. The finder runs on every incoming line, so it
// reads only inside the length it is given. The "URL list" tab draws the list from the
// newest entry down, and its hover, menu and underline state point into the list: every
// removal forgets the pointers to the entry it frees. Main thread only.
#include "chat/urls.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "chat/console.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/list.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "platform/open_url.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

// The player's chosen browser, or empty when none is named. open_with_browser_option hands it to
// the platform opener, and the failure message names it or suggests %browser accordingly.
char browser[120];

namespace {

constexpr const char* URL_PREFIXES[] = {"http://", "https://", "ftp://", "sftp://", "www."};
constexpr const char* WWW = "www.";
constexpr const char* WWW_SCHEME = "http://";
// The menu's "Find In Console" searches without the scheme ("http://" and the like).
constexpr int SCHEME_CHARS = 7;

constexpr int LIST_COLOUR = 10;
constexpr int ERROR_COLOUR = 7;
constexpr int OPEN_FAILED_COLOUR = 0;
constexpr int ROW_COLOURS[2] = {6, 13};

// Within this time of being opened, a further left click on the same entry is ignored, so a double
// click opens one browser page and not two.
constexpr uint32_t REOPEN_GUARD_MS = 1000;
constexpr uint32_t OPENED_FLASH_MS = 500;
constexpr float HELP_ZOOM = 0.75f;
constexpr float DETAIL_ZOOM = 0.785f;
constexpr float CLEAR_BUTTON_ZOOM = 0.75f;
constexpr const char* CLEAR_ALL = "Clear All";
constexpr uint32_t CLEAR_BUTTON_ID = 0;
constexpr uint32_t SCROLLBAR_ID = 1;
constexpr float CURRENT_COLOUR[3] = {0.0f, 1.0f, 0.0f};
constexpr float PLAIN_COLOUR[3] = {1.0f, 1.0f, 1.0f};
constexpr float OPENED_UNDERLINE[3] = {1.0f, 0.0f, 0.3f};
constexpr float VISITED_UNDERLINE[3] = {0.3f, 0.5f, 1.0f};
constexpr float UNVISITED_UNDERLINE[3] = {0.1f, 0.2f, 1.0f};

// What the help line above the list says. draw_url_tab shows the value left by the previous pass
// and then resets it, so a hover must set it again on each pass to keep its text up.
enum help_line_kind { HELP_NONE = 0, HELP_NO_URLS = 1, HELP_CLEAR = 2, HELP_OPEN = 3 };

enum menu_line {
  MENU_OPEN = 0,
  MENU_FIND = 1,
  MENU_VISITED = 2,
  MENU_UNVISITED = 3,
  MENU_DELETE = 5,
  MENU_DELETE_ALL = 7,
};

// Per run: the list and what points into it.
list_node* newest = nullptr;
// Kept equal to the number of nodes by add_address, delete_node and destroy_url_list. The size
// bound, the scrollbar and the number check in console_url rely on it instead of counting.
int length = 0;
// The entry found last, including a repeat of an older one. It is green in the tab, has the ">" in
// the console list, and is what open_newest_url opens. Null when the list is empty.
list_node* current = nullptr;
// Worked out afresh by draw_url_tab; click_url_tab acts on what the last drawing found and does no
// hit test of its own.
list_node* under_mouse = nullptr;
// The entry the context menu was opened on, kept apart from under_mouse because the mouse leaves
// the row to reach the menu.
list_node* menu_entry = nullptr;
list_node* last_opened = nullptr;
uint32_t last_opened_time = 0;  // url_clock ms
int length_at_afk = 0;

// Per tab window (made once, when the notepad and URL window is built).
int gap = 0, row_step = 0, list_top = 0, list_height = 0, text_width = 0, help_x = 0;
float zoom = 1.0f;
int help_line = HELP_NONE;
// Entries skipped from the newest before the first drawn row. It mirrors the scrollbar's position,
// which the click and drag handlers copy here.
int scroll_position = 0;
int64_t menu_id = -1;

uint32_t sdl_ticks() { return SDL_GetTicks(); }

int open_with_browser_option(const char* url) { return platform_open_url(url, browser); }

url_entry* entry_of(const list_node* node) { return static_cast<url_entry*>(node->data); }

// An address runs on over bytes 33 to 126 except the listed marks, and over bytes from 161 up.
// Blanks, line breaks and the colour bytes 127 to 154 end it, so a colour change right after an
// address does not become part of it. A full stop or comma does not end it.
bool ends_address(unsigned char c) {
  if (c < 33 || (c >= 127 && c <= 160)) return true;
  return strchr("<>\"{}|\\^[]`", c) != nullptr && c != '\0';
}

// The first place at or after `from` where the prefix stands, any case; -1 none. A lower-case
// "www." right after a letter is inside a word ("awww.") and is passed over.
int find_prefix(const char* text, int length_in, int from, const char* prefix) {
  const int n = static_cast<int>(strlen(prefix));
  // Every prefix starts with a letter: its two cases are the only bytes that equal it once
  // 0x20 is set, which passes over most places without the library's compare.
  const char first = static_cast<char>(prefix[0] | 0x20);
  // The bound keeps the whole prefix inside the given length: with 10 bytes and a 7-byte prefix
  // the last place tried is 3. The text therefore needs no terminating zero.
  for (int i = from; i + n <= length_in; ++i) {
    if ((text[i] | 0x20) != first || strncasecmp(text + i, prefix, static_cast<size_t>(n)) != 0) continue;
    const bool www_in_word = prefix == WWW && i > 0 && strncmp(text + i, WWW, 4) == 0 &&
                             isalpha(static_cast<unsigned char>(text[i - 1]));
    if (!www_in_word) return i;
  }
  return -1;
}

// Frees what add_address allocated for one entry, but not the list node that carries it. Also the
// callback with which destroy_url_list frees the whole list.
void free_entry(void* data) {
  auto* entry = static_cast<url_entry*>(data);
  free(entry->text);
  free(entry);
}

// The list keeps no pointer to its end, so this walks it from the newest entry. Following prev
// from the result leads towards newer entries.
list_node* oldest_node() {
  list_node* node = newest;
  while (node && node->next) node = node->next;
  return node;
}

// Unlinks and frees one entry, moving the current entry to a neighbour and forgetting every
// other pointer to it.
void delete_node(list_node* node) {
  if (!node) return;
  // Done before the unlinking, while the node's links still hold. The newer neighbour is
  // preferred: with C, B, A from newest to oldest, deleting a current B makes C current, and
  // deleting a current C makes B current. Deleting the sole entry leaves null.
  if (node == current) current = node->prev ? node->prev : node->next;
  if (node == under_mouse) under_mouse = nullptr;
  if (node == menu_entry) menu_entry = nullptr;
  if (node == last_opened) last_opened = nullptr;
  free_entry(node->data);
  node_list_unlink(&newest, node);
  --length;
}

void add_address(const std::string& address) {
  for (list_node* node = newest; node; node = node->next) {
    // The comparison is exact, so addresses that differ in case or by a closing slash are separate
    // entries. A repeat raises the count and becomes current but keeps its place, and so its
    // number in the console list.
    if (strcmp(entry_of(node)->text, address.c_str()) == 0) {
      current = node;
      ++entry_of(node)->seen_count;
      return;
    }
  }
  // Makes room before the new entry goes in, so the length stays within URL_LIST_MAX. Dropping the
  // oldest shifts the console numbers of the others down by one.
  if (length >= URL_LIST_MAX) delete_node(oldest_node());
  auto* entry = static_cast<url_entry*>(calloc(1, sizeof(url_entry)));
  char* text = strdup(address.c_str());
  // The entry and its text belong to the list only once a node holds them. If one of the three
  // allocations fails, node is null and both are freed below; freeing a null pointer does nothing.
  list_node* node = entry && text ? node_list_prepend(&newest, entry) : nullptr;
  if (!node) {
    LOG_ERROR("Out of memory for the URL list");
    free(text);
    free(entry);
    return;
  }
  entry->seen_count = 1;
  entry->text = text;
  current = node;
  ++length;
}

void say(int colour, const char* text) { add_coloured_text_line(colour, CHAT_SERVER, text, -1); }

std::string open_url_failed_text() {
  if (browser[0]) return std::string("Cannot open the address: the browser \"") + browser + "\" could not be started.";
  return "Cannot open the address: xdg-open, which starts your browser, could not be started. Name your browser "
         "with %browser <program>.";
}

// Opens an entry from the tab or its menu. The time is taken before the opener runs, so the
// reopening guard and the underline flash count from the click.
void open_entry(list_node* node) {
  if (!node) return;
  last_opened = node;
  last_opened_time = url_clock();
  open_url_in_browser(entry_of(node)->text);
  entry_of(node)->visited = 1;
}

// "%s (seen %d time%s) (%s)" for an entry, as the console list and the tab's detail line
// show it.
std::string describe(const url_entry* entry) {
  char line[64];
  // The buffer holds just the suffix, which is at most 37 characters with an 11-character number.
  // The address can be of any length and is joined on as a string.
  snprintf(line, sizeof(line), " (seen %d time%s) (%s)", entry->seen_count, entry->seen_count == 1 ? "" : "s",
           entry->visited ? "visited" : "unvisited");
  return std::string(entry->text) + line;
}

void print_list() {
  say(LIST_COLOUR, url_list_str);
  int number = 1;
  // Runs from oldest to newest, so number 1 is the oldest entry, the same counting console_url
  // uses to pick one. New addresses thus get the next number and leave the earlier ones as they
  // were until an entry is removed.
  for (list_node* node = oldest_node(); node; node = node->prev, ++number) {
    const url_entry* entry = entry_of(node);
    char head[32];
    snprintf(head, sizeof(head), "%c %d) ", node == current ? '>' : ' ', number);
    say(ROW_COLOURS[(number - 1) % 2], (head + describe(entry)).c_str());
  }
}

// ---- the "URL list" tab ----

void draw_text(int x, int y, const char* text, size_t n, float z, const float colour[3], int width_limit) {
  glColor3fv(colour);
  // The options are variable arguments: the zoom must be passed as a double and the list must
  // finish with TEXT_OPTION_LIST_END. A width_limit of 0 means no limit.
  if (width_limit > 0)
    render_text(x, y, text, n, FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(z), TEXT_OPTION_WIDTH_LIMIT,
                width_limit, TEXT_OPTION_LIST_END);
  else
    render_text(x, y, text, n, FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(z), TEXT_OPTION_LIST_END);
}

const char* help_text(int line) {
  switch (line) {
    case HELP_NO_URLS: return no_urls_str;
    case HELP_CLEAR: return clear_urlwin_str;
    case HELP_OPEN: return open_urlwin_str;
    default: return nullptr;
  }
}

void draw_detail(const ui_window* win, const url_entry* entry) {
  std::string detail = describe(entry);
  // Twice the text plus two bytes leaves room for a break after each byte and the closing zero: 10
  // bytes get 22. The zero filling ends the copied text, and strlen finds the new end after
  // wrapping.
  std::string wrapped(detail.size() * 2 + 2, '\0');
  memcpy(wrapped.data(), detail.data(), detail.size());
  const float z = DETAIL_ZOOM * win->scale;
  font_rewrap_buffer(reinterpret_cast<unsigned char*>(wrapped.data()), detail.size(), wrapped.size(),
                     FONT_CATEGORY_UI, win->width - 2 * gap, nullptr, z, nullptr);
  draw_text(gap, list_top + list_height + gap, wrapped.c_str(), strlen(wrapped.c_str()), z, PLAIN_COLOUR, 0);
}

// Draws the tab and does its hit testing. Without GL the drawing is skipped, but the entry under
// the mouse, the help line and the scrollbar range are still worked out, so clicks work the same.
int draw_url_tab(ui_window* win) {
  under_mouse = nullptr;
  if (!newest && help_line == HELP_NONE) help_line = HELP_NO_URLS;
  const bool gl = widget_gl_ready();
  if (help_line != HELP_NONE && gl) {
    const char* text = help_text(help_line);
    const int line_height = font_line_height(FONT_CATEGORY_UI, HELP_ZOOM * win->scale);
    draw_text(help_x, static_cast<int>((list_top - 0.75f * line_height) / 2), text, strlen(text),
              HELP_ZOOM * win->scale, PLAIN_COLOUR, 0);
  }
  // Reset after the old value has been drawn. The rows below and the Clear All button's hover
  // handler then set what the next pass shows.
  help_line = newest ? HELP_NONE : HELP_NO_URLS;

  int drawn = 0;
  if (newest && row_step > 0) {
    const int rows_fitting = list_height / row_step;
    // Goes back to the newest entry when the whole list fits, or when removals have left the
    // position beyond the end of the list.
    if (length <= rows_fitting || scroll_position > length) scroll_position = 0;
    list_node* node = newest;
    for (int skip = 0; node && skip < scroll_position; ++skip) node = node->next;
    const int mx = mouse_x - win->screen_x, my = mouse_y - win->screen_y;
    for (int row_top = list_top; node && row_top + row_step <= list_top + list_height;
         node = node->next, row_top += row_step, ++drawn) {
      const url_entry* entry = entry_of(node);
      const size_t n = strlen(entry->text);
      if (gl) draw_text(gap, row_top, entry->text, n, zoom, node == current ? CURRENT_COLOUR : PLAIN_COLOUR, text_width);
      // The top edge is left out and the bottom edge counted in, so a pixel between two rows
      // belongs to one of them: with a top of 40 and a step of 18, this row takes 41 to 58 and the
      // next begins at 59.
      const bool over = my > row_top && my <= row_top + row_step && mx > gap && mx <= gap + text_width + gap;
      // While the menu is open no row counts as under the mouse, and the menu's own entry keeps
      // its underline and detail text wherever the mouse goes.
      const bool menu_open = ctxmenu_open_id() == menu_id && menu_id >= 0;
      if (over && !menu_open) under_mouse = node;
      // Rows without highlight end here; continue still runs the loop's step, so they are counted
      // in drawn.
      if (!((over && !menu_open) || (menu_open && node == menu_entry))) continue;
      help_line = HELP_OPEN;
      if (!gl) continue;
      const int width = std::min(text_width, font_text_width(reinterpret_cast<const unsigned char*>(entry->text), n,
                                                             FONT_CATEGORY_UI, zoom));
      // The unsigned difference stays right when the millisecond counter wraps round to 0.
      const bool flashing = node == last_opened && url_clock() - last_opened_time < OPENED_FLASH_MS;
      // Lines are drawn untextured; texturing must be back on before the detail text and the next
      // row are drawn.
      glDisable(GL_TEXTURE_2D);
      glColor3fv(flashing ? OPENED_UNDERLINE : entry->visited ? VISITED_UNDERLINE : UNVISITED_UNDERLINE);
      glBegin(GL_LINES);
      glVertex2i(gap, row_top + row_step - 2);
      glVertex2i(gap + width, row_top + row_step - 2);
      glEnd();
      glEnable(GL_TEXTURE_2D);
      draw_detail(win, entry);
    }
  }
  // The furthest position is the one that brings the oldest entry to the last row: 20 entries with
  // 8 drawn give 12.
  wgt_scrollbar_set_max(win->id, SCROLLBAR_ID, std::max(0, length - drawn));
  if (gl) {
    glDisable(GL_TEXTURE_2D);
    glColor3f(win->line_colour[0], win->line_colour[1], win->line_colour[2]);
    glBegin(GL_LINES);
    glVertex2i(0, list_top + list_height);
    glVertex2i(win->width, list_top + list_height);
    glEnd();
    glEnable(GL_TEXTURE_2D);
  }
  return 1;
}

int click_url_tab(ui_window* win, int, int, int flags) {
  if (flags & CLICK_FLAG_WHEEL_UP)
    wgt_scrollbar_step_up(win->id, SCROLLBAR_ID);
  else if (flags & CLICK_FLAG_WHEEL_DOWN)
    wgt_scrollbar_step_down(win->id, SCROLLBAR_ID);
  else if (under_mouse) {
    list_node* node = under_mouse;
    // Tested before the right button, so a right click with Ctrl held deletes too. delete_node
    // clears under_mouse, so another click before the next drawing finds nothing to act on.
    if (flags & KMOD_CTRL) {
      delete_node(node);
      play_sound_object(find_sound_type_by_name("Window Close"), 0, 0, 1);
    } else if (flags & CLICK_FLAG_RIGHT) {
      menu_entry = node;
      ctxmenu_open(menu_id, win->id, -1);
    } else if (!(node == last_opened && url_clock() - last_opened_time < REOPEN_GUARD_MS)) {
      play_sound_object(find_sound_type_by_name("Button Click"), 0, 0, 1);
      open_entry(node);
    }
  }
  // Read back after the wheel steps above, so that the next drawing uses the position the
  // scrollbar really took.
  scroll_position = std::max(0, wgt_scrollbar_get_pos(win->id, SCROLLBAR_ID));
  return 1;
}

int resize_url_tab(ui_window* win, int width, int height) {
  const float s = win->scale;
  zoom = s;
  gap = static_cast<int>(5 * s + 0.5f);
  // The button is scaled first because its resulting width and height place the help text and the
  // list below it.
  wgt_button_resize(win->id, CLEAR_BUTTON_ID, 0, 0, CLEAR_BUTTON_ZOOM * s);
  wgt_move(win->id, CLEAR_BUTTON_ID, gap, gap);
  const int button_width = std::max(0, wgt_width(win->id, CLEAR_BUTTON_ID));
  const int button_height = std::max(0, wgt_height(win->id, CLEAR_BUTTON_ID));
  help_x = button_width + 2 * gap;
  text_width = width - 2 * gap - win->box_size;
  // The three extra pixels leave space under the text for the underline, which is drawn two pixels
  // above the row's end.
  row_step = font_line_height(FONT_CATEGORY_UI, s) + 3;
  list_top = 2 * gap + button_height;
  // Four small lines under the list are left for the detail text. Of the four gaps, two lie above
  // the list, around the button, and two below it.
  list_height = height - button_height - 4 * win->small_line_height - 4 * gap;
  // Cut down to whole rows so that no row is left half shown: 205 pixels with a step of 18 give 11
  // rows and a height of 198.
  list_height = row_step > 0 ? std::max(0, list_height / row_step * row_step) : 0;
  wgt_move(win->id, SCROLLBAR_ID, width - win->box_size, list_top);
  wgt_resize(win->id, SCROLLBAR_ID, win->box_size, list_height);
  return 1;
}

int clear_all_clicked(ui_widget*, int, int, int flags, void*) {
  // Wheel movement reaches the click handler too; without this test, scrolling over the button
  // would empty the list.
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) return 0;
  destroy_url_list();
  return 1;
}

int clear_all_hovered(ui_widget*, int, int, void*) {
  help_line = HELP_CLEAR;
  return 1;
}

int remember_scroll(ui_widget* w, int, int, int, void*) {
  scroll_position = std::max(0, wgt_scrollbar_get_pos(w->window_id, w->id));
  return 1;
}

int remember_scroll_drag(ui_widget* w, int x, int y, int flags, int, int, void* data) {
  return remember_scroll(w, x, y, flags, data);
}

int menu_chosen(ui_window*, int, int, int, int line) {
  list_node* node = menu_entry;
  // The entry can be gone by the time a line is chosen: a new address arriving at a full list
  // drops the oldest entry, and delete_node then clears menu_entry.
  if (node) {
    url_entry* entry = entry_of(node);
    switch (line) {
      case MENU_OPEN: open_entry(node); break;
      case MENU_FIND:
        if (strlen(entry->text) > SCHEME_CHARS) {
          // Searches a copy, so the entry's own text is not handed out for writing. The length
          // test above makes sure something is left to search for.
          std::string rest = entry->text + SCHEME_CHARS;
          find_in_console(rest.data(), static_cast<int>(rest.size()));
        }
        break;
      case MENU_VISITED: entry->visited = 1; break;
      case MENU_UNVISITED: entry->visited = 0; break;
      case MENU_DELETE: delete_node(node); break;
      case MENU_DELETE_ALL: destroy_url_list(); break;
      default: break;
    }
  }
  menu_entry = nullptr;
  // Restarts the reopening guard, so that a click right after the menu closes does not open the
  // last opened entry again.
  last_opened_time = url_clock();
  return 1;
}

// Runs before the menu is shown and gives it the same opaque setting as the window it belongs to
// at that moment.
void menu_shows(ui_window*, int, int, int, ui_window* menu_window) {
  const ui_window* info = win_get(mwin_get_id(MW_INFO));
  if (info && menu_window) menu_window->opaque = info->opaque;
}

}  // namespace

// The clock and the opener are called through pointers, so that another time source or opener can
// be put in without SDL or a real browser.
uint32_t (*url_clock)() = sdl_ticks;
int (*url_opener)(const char* url) = open_with_browser_option;

const list_node* url_list_newest() { return newest; }
int url_list_length() { return length; }
const url_entry* current_url() { return current ? entry_of(current) : nullptr; }

void find_urls_in_text(const char* text, int text_length) {
  if (!text || text_length <= 0) return;
  // Each prefix's next place is kept until the scan passes it, so a long line full of
  // addresses is read once per prefix, not once per address.
  constexpr int PREFIX_COUNT = sizeof(URL_PREFIXES) / sizeof(URL_PREFIXES[0]);
  int next_at[PREFIX_COUNT];
  for (int& at : next_at) at = -2;  // not searched yet
  int p = 0;
  while (p < text_length) {
    int start = -1;
    const char* prefix = nullptr;
    for (int i = 0; i < PREFIX_COUNT; ++i) {
      if (next_at[i] == -2 || (next_at[i] >= 0 && next_at[i] < p))
        next_at[i] = find_prefix(text, text_length, p, URL_PREFIXES[i]);
      if (next_at[i] >= 0 && (start < 0 || next_at[i] < start)) {
        start = next_at[i];
        prefix = URL_PREFIXES[i];
      }
    }
    if (start < 0) return;
    int end = start + static_cast<int>(strlen(prefix));
    while (end < text_length && !ends_address(static_cast<unsigned char>(text[end]))) ++end;
    std::string address(text + start, static_cast<size_t>(end - start));
    if (strncmp(address.c_str(), WWW, 4) == 0) address.insert(0, WWW_SCHEME);
    add_address(address);
    p = end;
  }
}

// The pointers into the list must be cleared together with it, since the tab's drawing and click
// code follow them without asking whether the list still exists.
void destroy_url_list() {
  node_list_free_each(newest, free_entry);
  newest = current = under_mouse = menu_entry = last_opened = nullptr;
  length = 0;
}

void open_url_in_browser(const char* url) {
  // A leading "-" is refused because a program given the address as an argument would take it for
  // an option. The loop below then lets through nothing but bytes 33 to 126, so no blank or
  // control byte reaches the opener.
  if (!url || !*url || url[0] == '-') {
    LOG_ERROR("Not an address to open: \"%s\"", url ? url : "");
    return;
  }
  for (const char* c = url; *c; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte <= ' ' || byte >= 127) {
      LOG_ERROR("Not an address to open: \"%s\"", url);
      return;
    }
  }
  // The opener has logged why; the player, who clicked and saw nothing, is told here.
  if (!url_opener(url)) say(OPEN_FAILED_COLOUR, open_url_failed_text().c_str());
}

// Opens the current entry, which is the one last found and not necessarily the head of the list.
// It leaves last_opened alone, so the tab shows no flash for it.
void open_newest_url() {
  if (!current) return;
  open_url_in_browser(entry_of(current)->text);
  entry_of(current)->visited = 1;
}

int console_url(char* text, int text_length) {
  // Comes before the argument is read, so with an empty list every form of the command gets this
  // answer.
  if (!newest) {
    say(ERROR_COLOUR, no_urls_str);
    return 1;
  }
  std::string argument(text ? text : "", text ? static_cast<size_t>(std::max(0, text_length)) : 0);
  // With nothing but blanks, the search finds no place and the erase takes the whole string. The
  // next line then erases from 0 of an empty string, which does nothing.
  argument.erase(0, argument.find_first_not_of(' '));
  argument.erase(argument.find_last_not_of(' ') + 1);
  if (argument.empty()) {
    print_list();
    return 1;
  }
  if (strcasecmp(argument.c_str(), clear_url_str) == 0) {
    destroy_url_list();
    return 1;
  }
  // Text that is not a number gives 0 and ends in the invalid message. Number 1 is the oldest
  // entry, as print_list counts; number 3 takes two steps through prev towards the newest.
  const long number = strtol(argument.c_str(), nullptr, 10);
  list_node* node = number > 0 && number <= length ? oldest_node() : nullptr;
  for (long i = 1; node && i < number; ++i) node = node->prev;
  if (!node || !entry_of(node)->text[0]) {
    say(ERROR_COLOUR, invalid_url_str);
    return 1;
  }
  open_url_in_browser(entry_of(node)->text);
  entry_of(node)->visited = 1;
  return 1;
}

void mark_urls_at_afk() { length_at_afk = length; }
// Compares list lengths, so a repeat of an address already listed is not counted as new.
int urls_seen_since_afk() { return length - length_at_afk; }

void fill_url_window(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return;
  help_line = HELP_NONE;
  scroll_position = 0;
  mwin_attach_scale(window_id, MW_INFO);
  win_set_handler(window_id, WHK_DRAW, draw_url_tab);
  win_set_handler(window_id, WHK_CLICK, click_url_tab);
  win_set_handler(window_id, WHK_RESIZE, resize_url_tab);
  // Position and size are provisional here and for the scrollbar; resize_url_tab at the end lays
  // both out and therefore has to run after they exist.
  wgt_add_button_full(window_id, CLEAR_BUTTON_ID, nullptr, 0, 0, 0, 0, CLEAR_BUTTON_ZOOM * win->scale, 0, CLEAR_ALL);
  wgt_set_click_handler(window_id, CLEAR_BUTTON_ID, clear_all_clicked);
  wgt_set_hover_handler(window_id, CLEAR_BUTTON_ID, clear_all_hovered);
  wgt_add_scrollbar_full(window_id, SCROLLBAR_ID, nullptr, 0, 0, win->box_size, 1, 1.0f, 0, 0, 1, length);
  wgt_set_click_handler(window_id, SCROLLBAR_ID, remember_scroll);
  wgt_set_drag_handler(window_id, SCROLLBAR_ID, remember_scroll_drag);
  // The menu outlives the tab window: it is made at the first filling and kept as long as its id
  // stays valid.
  if (!ctxmenu_is_valid(menu_id)) {
    menu_id = ctxmenu_create(cm_url_menu_str, menu_chosen);
    ctxmenu_set_pre_show(menu_id, menu_shows);
  }
  resize_url_tab(win, win->width, win->height);
}

uint32_t url_window_clear_button() { return CLEAR_BUTTON_ID; }
uint32_t url_window_scrollbar() { return SCROLLBAR_ID; }
int url_window_list_top() { return list_top; }
int url_window_row_step() { return row_step; }
int url_window_help_line() { return help_line; }
