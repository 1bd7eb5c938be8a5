#include "windows/books.h"

void initialize_books_registry() {}

// The book window comes with the books code.
void show_book_by_id(int) {}
void handle_read_book(const uint8_t*, int) {}
void close_book_if_shown(int) {}
void hide_book_windows() {}
bool book_window_is_shown() { return false; }
int book_is_shown(int) { return 0; }
