// The URL list: web addresses seen in incoming text, newest first, with how often each was
// seen and whether the player opened it; the "url" console word, the browser key and the
// "URL list" tab of the notepad and URL window. Main thread only.
#pragma once

#include <cstdint>

struct list_node;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char browser[120];

// The list never holds more entries than this; the oldest goes for a new one.
constexpr int URL_LIST_MAX = 100;

struct url_entry {
  int seen_count;  // 1 when added
  int visited;     // 1 once opened (or marked)
  char* text;      // owned
};

// The newest node (its data a url_entry), null while the list is empty; the list's length;
// the current entry (added or seen last), null none.
const list_node* url_list_newest();
int url_list_length();
const url_entry* current_url();

// Adds every web address found in the line to the URL list.
void find_urls_in_text(const char* text, int length);
// Frees every entry: the list is empty and has no current entry.
void destroy_url_list();

// What opens an address: 1 when a browser was started. Starts the `browser` option's program,
// or the desktop's opener; tests put a recorder here so that no real browser starts.
extern int (*url_opener)(const char* url);
// Opens the address in the browser. An address no browser could take as one (empty, with a
// blank, control or non-ASCII byte, or one that a browser would read as an option) opens
// nothing and is logged.
void open_url_in_browser(const char* url);
// The browser key: opens the current entry and marks it visited; nothing while the list is
// empty.
void open_newest_url();
// Console "url" with its argument: the URL list in the console, clears it or opens one of it.
int console_url(char* text, int length);

// The away log's count: the length when going away, and how many entries came since.
void mark_urls_at_afk();
int urls_seen_since_afk();

// The notepad and URL window hands its "URL list" tab window to this.
void fill_url_window(int window_id);
// The tab's widgets and state, for the window's tests: the "Clear All" button and the
// scrollbar ids, the top of the list, the step between rows and the help line shown (0 none,
// 1 no address seen, 2 clear, 3 open).
uint32_t url_window_clear_button();
uint32_t url_window_scrollbar();
int url_window_list_top();
int url_window_row_step();
int url_window_help_line();
// The clock of the double-open guard and the underline flash, ms; tests replace it.
extern uint32_t (*url_clock)();
