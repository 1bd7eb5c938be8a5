// Books: one registry of every book the client holds, keyed by book id (the six race books
// and the knowledge books read at start-up, local books the server names by file, books the
// server sends in parts), the book files with their language fallback, the server's book
// messages, and the two book windows (two pages on a book texture, or one sheet of paper)
// with their row of page labels. Book records and their layout are book_layout.h's.
// Books stay until exit; the windows are made on first use. No exception leaves these entry
// points: each catches and logs. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Book;

// Start-up: reads the race books and the knowledge books ("knowledge.xml").
void initialize_books_registry();
// OPEN_BOOK, the knowledge window and the new-character screen: opens the book's window;
// a book the registry lacks is asked for (REQUEST_BOOK_PAGES with 0 parts) and nothing opens.
void show_book_by_id(int book_id);
// READ_BOOK: a source byte (0 a local book file, 1 a part of a server book), then the book.
// A server book takes the parts its messages announce and no more (a part past them, or one
// for a book that was not sent in parts, is logged and ignored), and at most BOOK_TEXT_MAX
// bytes of items.
void handle_read_book(const uint8_t* data, int length);
// CLOSE_BOOK: hides both windows when that book is the one shown.
void close_book_if_shown(int book_id);
// Hides both book windows (the console, login, map and opening screens show without them).
void hide_book_windows();
// 1 while that book is the shown one and a book window is shown.
int book_is_shown(int book_id);
// True while one of the two book windows is shown.
bool book_window_is_shown();
// Raises the shown window (the two-page one when both are); nothing when none is shown.
void raise_book_window();

// Knowledge books have this id plus their knowledge number; the race books fixed ids.
constexpr int KNOWLEDGE_BOOK_ID_BASE = 10000;
constexpr int RACE_BOOK_ID_FIRST = 200000;

// The registry's book of that id, or null.
Book* find_book(int book_id);
// The window both book windows share the shown book id through; -1 before the first open.
int shown_book_id();
int book_window_id(bool two_page);

// One label of the row under the pages.
struct PageLabel {
  int target;  // page index; -1 closes the window
  std::string text;
  int x_start, x_end, y, y_end;  // window coordinates
  float zoom;
  bool mouse_over;
};
// The label row for a book showing page `shown` of `pages`: "<-", "[X]", "->" and up to
// eight page numbers around the centre, for a window W x H at scale s whose row lies at
// H - border - line height. text_width measures in the UI font at the label zoom.
std::vector<PageLabel> book_page_labels(int shown, int pages, bool two_page, int width, int height, float scale,
                                        int border, int line_height, int (*text_width)(const char* text, float zoom));
// The labels of the shown window, as last built.
const std::vector<PageLabel>& book_window_labels();

// Tests: empties the registry and forgets the windows (the window table is emptied apart).
void reset_books_registry();
// The book file's path in the `language` folder; the registry reads it there, else in "en".
Book read_book(const std::string& file_name, int kind, int id);
