// Books.
#pragma once

#include <cstdint>

void initialize_books_registry();

// OPEN_BOOK: opens the book (asking the server for a book it does not hold).
void show_book_by_id(int book_id);
// READ_BOOK: a source byte, then the book's part.
void handle_read_book(const uint8_t* data, int length);
// CLOSE_BOOK: closes the book window when it shows that book.
void close_book_if_shown(int book_id);
// Hides both book windows (the pre-game screens show without them).
void hide_book_windows();
// 1 while the book window shows that book.
int book_is_shown(int book_id);
// True while one of the two book windows is shown.
bool book_window_is_shown();
