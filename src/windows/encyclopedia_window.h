// The help window's page tabs: Help and Skills each show one encyclopedia page and follow its
// links in their own tab; the Encyclopedia tab adds the index, the title search, up to ten
// bookmarks and a right-click menu. The three share the page drawing, whose hover and click
// state is one set for the one mouse: a left click is only remembered, and the next drawing,
// which knows the link under the mouse, decides whether it followed a link. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ui_window;

// The help window hands its first three tab windows to these (Help, Skills, Encyclopedia).
void init_help_tab(int window_id);
void init_skills_tab(int window_id);
void init_encyclopedia_tab(int window_id);

// Draws the page in the window scrolled to the scrollbar's position; afterwards a remembered
// left click on a link is handed to the window's click handler again as (-1, -1, no buttons).
int draw_encyclopedia_page(ui_window* win, int page, int scrollbar_id);
// The wheel steps the scrollbar; a left click is remembered; a call without buttons while a
// link lies under the mouse follows it: a web address opens in the browser, a page name becomes
// *current_page with the scrollbar at 0 over that page's range.
int encyclopedia_page_click(ui_window* win, int x, int y, int flags, int* current_page, int scrollbar_id);
// The tabs' hover handler: the mouse position the next drawing highlights links at.
int remember_encyclopedia_mouse(ui_window* win, int x, int y);

// Shows the index entry's page in the Encyclopedia tab from the top; nothing for an entry
// past the index.
void open_page(size_t index_entry);
// Looks the text up in the index titles: one match opens, several open a menu of them at the
// mouse. The text is kept for "Repeat Last Search".
void search_encyclopedia(const char* text);

// The tabs' pages and the Encyclopedia tab's state, for the tests.
enum encyclopedia_tab_kind : int { ENC_TAB_HELP = 0, ENC_TAB_SKILLS = 1, ENC_TAB_ENCYCLOPEDIA = 2 };
constexpr int ENC_MAX_BOOKMARKS = 10;
constexpr uint32_t ENC_SCROLLBAR_ID = 1;
constexpr int ENC_SCROLL_STEP = 30;
int encyclopedia_tab_page(int tab);
int encyclopedia_tab_window(int tab);
// Index entries, in bookmark order.
const std::vector<size_t>& encyclopedia_bookmarks();
// The right-click menu (-1 without an index) and the menu of the last search's matches (-1
// none).
int64_t encyclopedia_menu();
int64_t encyclopedia_search_menu();
// The menu's lines: index, search, repeat, bookmark, unbookmark, clear, then after a separator
// the bookmarks.
enum encyclopedia_menu_line : int {
  ENC_MENU_INDEX = 0,
  ENC_MENU_SEARCH = 1,
  ENC_MENU_REPEAT = 2,
  ENC_MENU_BOOKMARK = 3,
  ENC_MENU_UNBOOKMARK = 4,
  ENC_MENU_CLEAR = 5,
  ENC_MENU_FIRST_BOOKMARK = 7,
};
int encyclopedia_menu_choice(ui_window* win, int widget_id, int mx, int my, int line);
// Greys the lines that do nothing now; the menu does it itself before it shows.
void grey_encyclopedia_menu();
// Forgets the tabs, bookmarks and search and frees the menus and the search prompt (shutdown
// and tests).
void reset_encyclopedia_tabs();
