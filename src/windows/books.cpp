#include "windows/books.h"

#include "net/connection.h"
#include "net/message_types.h"

void initialize_books_registry() {}

// The book window comes with the books code; until then no book is held, so every book is
// asked for from its first part.
void show_book_by_id(int book_id) {
  const uint8_t message[5] = {REQUEST_BOOK_PAGES, static_cast<uint8_t>(book_id & 0xff),
                              static_cast<uint8_t>((book_id >> 8) & 0xff), 0, 0};
  send_message_buffer(message, sizeof(message));
}
void handle_read_book(const uint8_t*, int) {}
void close_book_if_shown(int) {}
void hide_book_windows() {}
bool book_window_is_shown() { return false; }
int book_is_shown(int) { return 0; }
