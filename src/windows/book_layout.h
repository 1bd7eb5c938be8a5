// Books and their page layout: a book is a list of items (title, author, text paragraphs,
// images with captions) without page breaks of its own; the layout flows the text line by
// line into the free vertical spans of fixed-size pages, places images where the book puts
// them, wraps captions beside, across or below their image and numbers every page. Positions
// are whole pixels of the page area, origin top-left, y downwards, already zoomed. Pages
// exist only while a book's laid-out flag is set; new content, a rescale or a font change
// clears it and the next draw lays the book out again (never once per frame).
// The registry, the book files, the server's book messages and the windows are books.h's.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/text.h"
#include "gfx/textures.h"

// Item kinds; text blocks add the caption and page-number kinds.
constexpr int BOOK_ITEM_TITLE = 0;
constexpr int BOOK_ITEM_AUTHOR = 1;
constexpr int BOOK_ITEM_TEXT = 2;
constexpr int BOOK_ITEM_IMAGE = 3;
constexpr int BOOK_BLOCK_CAPTION = 4;
constexpr int BOOK_BLOCK_PAGE_NUMBER = 5;

// Book kinds: two pages side by side, anything else a single sheet of paper.
constexpr int BOOK_KIND_PAPER = 0;
constexpr int BOOK_KIND_TWO_PAGE = 1;

// The most bytes of items (texts, pictures and their captions) a server book takes from its
// parts: every part is laid out on the main thread and kept until exit, and no book a reader
// pages through comes near it.
constexpr size_t BOOK_TEXT_MAX = 1024 * 1024;

struct BookImage {
  std::string source;  // texture file name
  int x = 0, y = 0, width = 0, height = 0;
  texture_handle texture = TEXTURE_NONE;  // type 2, loaded on first draw
  // The quad's top-left corner takes (u_start, v_start), bottom-right (u_end, v_end).
  float u_start = 0.0f, v_start = 1.0f, u_end = 1.0f, v_end = 0.0f;
};

struct BookItem {
  int kind = BOOK_ITEM_TEXT;
  std::string text;  // ISO-8859-1 with colour codes; the caption of an image
  BookImage image;   // unzoomed, as the book gives it; images only
};

// One piece of text placed on a page; its text holds its line breaks already.
struct TextBlock {
  std::string text;
  int kind = BOOK_ITEM_TEXT;
  int x = 0, y = 0;
  int width = 0, height = 0;  // the column wrapped to; the vertical space taken
  float zoom = 1.0f;          // the layout zoom
  float line_step = 0.9f;     // 0.9 title, author, text; 1.0 captions and page numbers
};

struct BookPage {
  std::vector<TextBlock> blocks;  // the page number first
  std::vector<BookImage> images;  // zoomed
  std::vector<std::pair<int, int>> free_spans;  // [start, end), ascending and disjoint

  // The first free span that, its start moved up to the next multiple of h, still holds h
  // pixels: true with the moved start and the end.
  bool find_span(int h, int* start, int* end) const;
  // Takes [start, end) out of the free spans; nothing when start >= end.
  void occupy(int start, int end);
  void draw() const;
};

// How the layout measures the book font: the line height at a zoom (before the category
// scale) and the wrapping of a text to a width, with "\r" at each soft break. The default
// asks the font registry; tests, the fuzz target and the benchmark put a fixed metric here.
struct book_text_metrics {
  int (*line_height)(float zoom);
  WrapResult (*wrap)(const std::string& text, int width, float zoom);
};
extern book_text_metrics book_metrics;
// A fixed metric that needs no font: every byte is round(6 x zoom) pixels wide (colour codes
// and breaks none), a line round(40/3 x zoom) high (12 at the body's 0.9), words wrap at
// blanks and a word wider than the column is cut.
book_text_metrics book_fixed_metrics();

// REQUEST_BOOK_PAGES goes out through this (the connection's send; tests record it).
extern long (*book_send)(const uint8_t* bytes, int length);

class Book {
 public:
  Book(int kind, std::string title, int id) : kind(kind), title(std::move(title)), id(id) {}

  bool two_page() const { return kind == BOOK_KIND_TWO_PAGE; }

  // Discards the pages and places every item again for the page size and zoom; keeps the
  // shown page in range (which may ask the server for the next part) and sets laid_out.
  void layout(int page_width, int page_height, float zoom);
  // As layout, but when the pages hold the items up to some point at this size and zoom (a
  // server book before its new part), only the items after them are placed, going on from
  // where they end: a book arriving in parts is laid out once in all, not once a part.
  void continue_layout(int page_width, int page_height, float zoom);
  // The pages no longer fit (a new scale or font): the next continue_layout places every item
  // again.
  void clear_layout();
  // The shown page at the current origin, and for a two-page book the page after it,
  // round(244 x zoom) to the right.
  void draw_pages(float zoom) const;
  // Shows the page (rounded down to even for a two-page book) when it exists; when the
  // reader has reached the end of what has arrived of a server book, asks once for the next
  // part.
  void select_page(int index);
  // The items of a READ_BOOK part after its title. A length past the end throws
  // invalid_parameter; the items before it stay. Items that would take the book past
  // BOOK_TEXT_MAX bytes are left out (logged once a book).
  void add_server_content(const uint8_t* data, size_t length);

  std::vector<BookItem> items;
  int kind;
  std::string title;  // ISO-8859-1
  int id;
  bool laid_out = false;
  size_t laid_items = 0;  // the items the pages hold, in order
  std::vector<BookPage> pages;
  int text_cursor = 0;
  int parts_total = 0;     // 0: not sent in parts
  int parts_received = 0;
  bool request_pending = false;
  int shown_page = 0;      // the (left-hand) page shown, kept while the book is closed
  size_t text_bytes = 0;   // of the items the server sent, counted against BOOK_TEXT_MAX
  bool text_limit_logged = false;

 private:
  void place_text(const BookItem& item);
  void place_image(const BookItem& item);
  BookPage& new_page();
  int next_page();
  void add_server_image(const uint8_t* data, size_t length);
  void place_new_items();

  // The layout's page size and zoom, set by layout.
  int page_width_ = 0;
  int page_height_ = 0;
  float zoom_ = 1.0f;
};

// round(v): to the nearest integer, halves away from zero.
int book_round(float v);
