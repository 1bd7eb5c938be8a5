// Books from any bytes: the input holds a book file, the line "%%%%", and READ_BOOK payloads,
// each behind its length (u16, little-endian). The book file is read as a paper book and as
// the local book the first payload may name ("books/fuzz.xml"); every book read or opened is
// laid out on a fixed font metric at two page sizes and zooms, its pages turned through; then
// the registry and the windows are freed again.
#include <cstdint>
#include <string>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "fuzz_client_support.h"
#include "ui/extended_exception.h"
#include "ui/windows.h"
#include "windows/book_layout.h"
#include "windows/books.h"

namespace {

long no_send(const uint8_t*, int length) { return length; }

// Lays the book out twice and walks its pages; traps when the layout breaks its invariants.
void lay_out_and_turn(Book& book) {
  const struct {
    int width, height;
    float zoom;
  } sizes[] = {{212, 240, 1.0f}, {40, 30, 0.45f}};
  for (const auto& s : sizes) {
    book.layout(s.width, s.height, s.zoom);
    if (!book.laid_out) __builtin_trap();
    const int pages = static_cast<int>(book.pages.size());
    if (pages > 0 && (book.shown_page < 0 || book.shown_page >= pages)) __builtin_trap();
    for (const BookPage& page : book.pages) {
      if (page.blocks.empty() || page.blocks[0].kind != BOOK_BLOCK_PAGE_NUMBER) __builtin_trap();
      int last_end = -1;
      for (const auto& [start, end] : page.free_spans) {
        if (start >= end || start < last_end) __builtin_trap();
        last_end = end;
      }
    }
    for (int i = -1; i <= pages; ++i) book.select_page(i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), init_text_buffer(), log_chat = 0, true);
  (void)ready;
  strcpy_capped(language, "en", sizeof(language));
  book_metrics = book_fixed_metrics();
  book_send = no_send;
  std::string file, messages;
  fuzz_client::split_files(data, size, &file, &messages);
  fuzz_client::put("languages/en/books/fuzz.xml", file);

  try {
    Book book = read_book("books/fuzz.xml", BOOK_KIND_PAPER, 1);
    lay_out_and_turn(book);
  } catch (const orvane::ExtendedException&) {
  }
  for (size_t at = 0; at + 2 <= messages.size();) {
    const size_t n = static_cast<uint8_t>(messages[at]) | static_cast<size_t>(static_cast<uint8_t>(messages[at + 1])) << 8;
    at += 2;
    const size_t take = std::min(n, messages.size() - at);
    handle_read_book(reinterpret_cast<const uint8_t*>(messages.data() + at), static_cast<int>(take));
    at += take;
    if (Book* shown = find_book(shown_book_id())) lay_out_and_turn(*shown);
  }
  reset_books_registry();
  win_free_all();
  clear_text_buffer();
  return 0;
}
