// Book page layout: text into free spans on multiples of the line height, images at the
// book's positions with their captions beside, across or below them, page numbers, and the
// drawing of a laid-out page. See book_layout.h.
#include "windows/book_layout.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gfx/fonts.h"
#include "ui/widget_gl.h"

namespace {

int registry_line_height(float zoom) {
  FontFace& face = FontRegistry::instance().face_for(FONT_CATEGORY_BOOK, zoom);
  return face.line_height(zoom * font_category_scale[FONT_CATEGORY_BOOK]);
}

WrapResult registry_wrap(const std::string& text, int width, float zoom) {
  TextStyle style;
  style.zoom = zoom;
  style.width_limit = width;
  return FontRegistry::instance().wrap_text(FONT_CATEGORY_BOOK, reinterpret_cast<const unsigned char*>(text.data()),
                                            text.size(), style, -1, nullptr);
}

constexpr unsigned char TITLE_COLOUR_CODE = 149;
constexpr unsigned char AUTHOR_COLOUR_CODE = 142;
constexpr float BODY_LINE_FACTOR = 0.9f;
constexpr float CAPTION_ZOOM = 0.785f;
constexpr float TEXT_COLOUR[3] = {0.34f, 0.25f, 0.16f};
constexpr float PAGE_NUMBER_COLOUR[3] = {0.385f, 0.285f, 0.19f};

int line_height(float zoom) { return book_metrics.line_height(zoom); }

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

// Where the n-th line break at or after from lies; npos when there are fewer.
size_t nth_line_break(const std::string& text, size_t from, int n) {
  for (size_t i = from; i < text.size(); ++i)
    if (is_line_break(text[i]) && --n == 0) return i;
  return std::string::npos;
}

// Splits a wrapped text after its n-th line: the first n lines (the break after them
// dropped when keep_break is false) and the rest.
std::pair<std::string, std::string> split_lines(const std::string& wrapped, int n, bool keep_break) {
  const size_t at = n > 0 ? nth_line_break(wrapped, 0, n) : 0;
  if (n > 0 && at == std::string::npos) return {wrapped, ""};
  if (n <= 0) return {"", wrapped};
  return {wrapped.substr(0, keep_break ? at + 1 : at), wrapped.substr(at + 1)};
}

struct caption_block {
  TextBlock block;
  bool new_page = false;
};

TextBlock caption_at(std::string text, int x, int y, int width, int height, float zoom) {
  return TextBlock{std::move(text), BOOK_BLOCK_CAPTION, x, y, width, height, zoom, 1.0f};
}

// The caption of the zoomed image (x, y, w, h) in blocks: beside the image where there is
// room, then below it in full-width blocks that continue on new pages.
std::vector<caption_block> lay_out_caption(const std::string& caption, int x, int y, int w, int h, bool fits,
                                           int page_width, int page_height, float zoom) {
  std::vector<caption_block> out;
  if (caption.empty()) return out;
  const float cz = CAPTION_ZOOM * zoom;
  const int xc = line_height(cz);
  if (xc < 1) return out;
  const bool room_left = fits && x > page_width / 3;
  const bool room_right = fits && x + w < (2 * page_width) / 3;
  int n = h > 0 ? (h + xc - 1) / xc : 0;
  if (n * xc + y > page_height) --n;
  if (n < 0) n = 0;

  std::string rest = caption;
  if (n > 0 && room_left && room_right) {
    // Row by row across the image: a line on the left, the next on the right.
    const int left_width = x - 10, right_x = x + w, right_width = page_width - (x + w);
    std::string left, right;
    for (int i = 0; i < n && !rest.empty(); ++i) {
      auto [l, lr] = split_lines(book_metrics.wrap(rest, left_width, cz).text, 1, true);
      left += l;
      rest = lr;
      if (rest.empty()) break;
      auto [r, rr] = split_lines(book_metrics.wrap(rest, right_width, cz).text, 1, true);
      right += r;
      rest = rr;
    }
    if (!left.empty()) out.push_back({caption_at(left, 0, y, left_width, n * xc, zoom)});
    if (!right.empty()) out.push_back({caption_at(right, right_x, y, right_width, n * xc, zoom)});
  } else if (n > 0 && (room_left || room_right)) {
    const int cx = room_left ? 0 : x + w + 10;
    const int cw = room_left ? x - 10 : page_width - (x + w + 10);
    const WrapResult wrapped = book_metrics.wrap(rest, cw, cz);
    // A column too narrow for any glyph takes nothing; the caption goes below instead of
    // vanishing into an empty block.
    if (wrapped.lines > 0) {
      if (wrapped.lines <= n) {
        out.push_back({caption_at(wrapped.text, cx, y, cw, (room_left ? n : wrapped.lines) * xc, zoom)});
        rest.clear();
      } else {
        auto [first, after] = split_lines(wrapped.text, n, false);
        // The left column keeps the height of the whole caption, the right one of its rows.
        out.push_back({caption_at(first, cx, y, cw, (room_left ? wrapped.lines : n) * xc, zoom)});
        rest = after;
      }
    }
  }

  // Below the image, from the row after those beside it.
  int top = y + n * xc;
  bool mark = false;
  while (!rest.empty()) {
    const int fitting = (page_height - top) / xc;
    const WrapResult wrapped = book_metrics.wrap(rest, page_width, cz);
    if (wrapped.lines <= fitting) {
      out.push_back({caption_at(wrapped.text, 0, top, page_width, wrapped.lines * xc, zoom), mark});
      break;
    }
    // A caption line taller than a whole page would otherwise start new pages forever.
    if (top == 0 && fitting <= 0) break;
    if (fitting > 0) {
      auto [first, after] = split_lines(wrapped.text, fitting, false);
      out.push_back({caption_at(first, 0, top, page_width, fitting * xc, zoom), mark});
      rest = after;
    }
    top = 0;
    mark = true;
  }
  return out;
}

void draw_block(const TextBlock& b) {
  TextStyle style;
  float zoom = b.zoom;
  switch (b.kind) {
    case BOOK_ITEM_TITLE:
    case BOOK_ITEM_AUTHOR:
      style.halign = 1;
      break;
    case BOOK_BLOCK_CAPTION:
      zoom = CAPTION_ZOOM * b.zoom;
      std::copy(TEXT_COLOUR, TEXT_COLOUR + 3, style.text_colour);
      break;
    case BOOK_BLOCK_PAGE_NUMBER:
      std::copy(PAGE_NUMBER_COLOUR, PAGE_NUMBER_COLOUR + 3, style.text_colour);
      break;
    default:
      std::copy(TEXT_COLOUR, TEXT_COLOUR + 3, style.text_colour);
      break;
  }
  style.zoom = zoom;
  style.line_step_factor = b.line_step;
  FontRegistry::instance().draw_text(FONT_CATEGORY_BOOK, reinterpret_cast<const unsigned char*>(b.text.data()),
                                     b.text.size(), b.x, b.y, style, 0, 0);
}

void draw_image(const BookImage& image) {
  if (!widget_gl_ready()) return;
  glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
  bind_texture_handle(image.texture);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.05f);
  glBegin(GL_QUADS);
  glTexCoord2f(image.u_start, image.v_start);
  glVertex2i(image.x, image.y);
  glTexCoord2f(image.u_start, image.v_end);
  glVertex2i(image.x, image.y + image.height);
  glTexCoord2f(image.u_end, image.v_end);
  glVertex2i(image.x + image.width, image.y + image.height);
  glTexCoord2f(image.u_end, image.v_start);
  glVertex2i(image.x + image.width, image.y);
  glEnd();
  glDisable(GL_ALPHA_TEST);
}

int fixed_line_height(float zoom) { return static_cast<int>(std::lround(zoom * 40.0f / 3.0f)); }

WrapResult fixed_wrap(const std::string& text, int width, float zoom) {
  WrapResult out;
  const int char_width = std::max(1, static_cast<int>(std::lround(6.0f * zoom)));
  const int per_line = width / char_width;
  if (per_line < 1) return out;
  auto visible = [](unsigned char c) { return c != '\r' && c != '\n' && (c < 127 || c > 154); };
  int column = 0;  // visible bytes on the current line
  size_t line_start = 0, last_blank = std::string::npos;
  out.lines = text.empty() ? 0 : 1;
  for (unsigned char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      out.text += '\n';
      ++out.lines;
      column = 0;
      line_start = out.text.size();
      last_blank = std::string::npos;
      continue;
    }
    if (visible(c) && column == per_line) {
      // Break after the last blank of the line, else cut the word here.
      if (last_blank != std::string::npos) {
        out.text.insert(last_blank + 1, 1, '\r');
        line_start = last_blank + 2;
      } else {
        out.text += '\r';
        line_start = out.text.size();
      }
      ++out.lines;
      column = 0;
      for (size_t i = line_start; i < out.text.size(); ++i)
        if (visible(static_cast<unsigned char>(out.text[i]))) ++column;
      last_blank = std::string::npos;
    }
    out.text += static_cast<char>(c);
    if (visible(c)) ++column;
    if (c == ' ') last_blank = out.text.size() - 1;
  }
  // A trailing hard break starts no line of its own.
  if (!out.text.empty() && out.text.back() == '\n') --out.lines;
  return out;
}

}  // namespace

book_text_metrics book_fixed_metrics() { return {fixed_line_height, fixed_wrap}; }

book_text_metrics book_metrics = {registry_line_height, registry_wrap};

int book_round(float v) { return static_cast<int>(std::lround(v)); }

bool BookPage::find_span(int h, int* start, int* end) const {
  if (h < 1) return false;
  for (const auto& [s, e] : free_spans) {
    const int moved = (s + h - 1) / h * h;
    if (e - moved >= h) {
      *start = moved;
      *end = e;
      return true;
    }
  }
  return false;
}

void BookPage::occupy(int start, int end) {
  if (start >= end) return;
  std::vector<std::pair<int, int>> kept;
  kept.reserve(free_spans.size() + 1);
  for (const auto& [s, e] : free_spans) {
    if (e <= start || s >= end) {
      kept.push_back({s, e});
      continue;
    }
    if (s < start) kept.push_back({s, start});
    if (e > end) kept.push_back({end, e});
  }
  free_spans = std::move(kept);
}

void BookPage::draw() const {
  for (const BookImage& image : images) draw_image(image);
  for (const TextBlock& block : blocks) draw_block(block);
}

BookPage& Book::new_page() {
  pages.emplace_back();
  BookPage& page = pages.back();
  page.free_spans.push_back({0, page_height_});
  page.blocks.push_back(TextBlock{std::to_string(pages.size()), BOOK_BLOCK_PAGE_NUMBER, page_width_ / 2,
                                  page_height_ + 2, page_width_, line_height(zoom_), zoom_, 1.0f});
  return page;
}

int Book::next_page() {
  ++text_cursor;
  if (text_cursor >= static_cast<int>(pages.size())) new_page();
  return text_cursor;
}

void Book::place_text(const BookItem& item) {
  if (item.text.empty()) return;
  const int x_height = line_height(BODY_LINE_FACTOR * zoom_);
  if (x_height < 1 || x_height > page_height_) return;
  const WrapResult wrapped = book_metrics.wrap(item.text, page_width_, zoom_);
  std::string text = wrapped.text;
  int lines = wrapped.lines;
  int x = 0;
  if (item.kind == BOOK_ITEM_TITLE || item.kind == BOOK_ITEM_AUTHOR) {
    text = std::string(1, static_cast<char>(item.kind == BOOK_ITEM_TITLE ? TITLE_COLOUR_CODE : AUTHOR_COLOUR_CODE)) +
           text + "\n";
    ++lines;
    x = page_width_ / 2;
  }
  if (pages.empty()) new_page();
  int page = std::min(text_cursor, static_cast<int>(pages.size()) - 1);
  text_cursor = page;
  size_t pos = 0;
  while (lines > 0 && pos <= text.size()) {
    int start = 0, end = 0;
    while (!pages[page].find_span(x_height, &start, &end)) page = next_page();
    int t = (end - start) / x_height;
    std::string piece;
    if (lines <= t) {
      t = lines;
      piece = text.substr(pos);
      pos = text.size() + 1;
    } else {
      const size_t at = nth_line_break(text, pos, t);
      if (at == std::string::npos) {
        // Fewer breaks than the wrapper counted: the rest is this block.
        piece = text.substr(pos);
        pos = text.size() + 1;
        lines = t;
      } else {
        piece = text.substr(pos, at - pos);
        pos = at + 1;
      }
    }
    pages[page].blocks.push_back(TextBlock{std::move(piece), item.kind, x, start, page_width_, t * x_height, zoom_,
                                           BODY_LINE_FACTOR});
    pages[page].occupy(start, start + t * x_height);
    lines -= t;
  }
}

void Book::place_image(const BookItem& item) {
  const int margin = book_round(10.0f * zoom_);
  BookImage image = item.image;
  image.x = static_cast<int>(static_cast<float>(image.x) * zoom_);
  image.y = static_cast<int>(static_cast<float>(image.y) * zoom_);
  image.width = static_cast<int>(static_cast<float>(image.width) * zoom_);
  image.height = static_cast<int>(static_cast<float>(image.height) * zoom_);
  const bool fits = image.y + image.height <= page_height_ && image.x + image.width <= page_width_;
  if (!fits && item.text.empty()) return;
  const int top = std::max(image.y - margin, 0);
  const std::vector<caption_block> captions = lay_out_caption(item.text, image.x, image.y, image.width, image.height,
                                                              fits, page_width_, page_height_, zoom_);
  int bottom = fits ? image.y + image.height : image.y;
  for (const caption_block& c : captions)
    if (!c.new_page) bottom = std::max(bottom, c.block.y + c.block.height);

  if (pages.empty()) new_page();
  // The margin below may pass the page's bottom; no page has room past it, so asking for it
  // would move the image to a new page and leave an empty one behind.
  const int needed_end = std::min(bottom + margin, page_height_);
  bool room = false;
  for (const auto& [s, e] : pages.back().free_spans)
    if (s <= top && e >= needed_end) room = true;
  if (!room) new_page();
  size_t page = pages.size() - 1;
  pages[page].images.push_back(image);
  pages[page].occupy(top, bottom + margin);
  for (const caption_block& c : captions) {
    if (c.new_page) {
      new_page();
      page = pages.size() - 1;
    }
    pages[page].blocks.push_back(c.block);
    pages[page].occupy(c.block.y - margin, c.block.y + c.block.height + margin);
  }
}

void Book::layout(int page_width, int page_height, float zoom) {
  pages.clear();
  text_cursor = 0;
  laid_items = 0;
  page_width_ = page_width;
  page_height_ = page_height;
  zoom_ = zoom;
  place_new_items();
}

void Book::continue_layout(int page_width, int page_height, float zoom) {
  if (laid_items == 0 || laid_items > items.size() || page_width != page_width_ || page_height != page_height_ ||
      zoom != zoom_) {
    layout(page_width, page_height, zoom);
    return;
  }
  place_new_items();
}

void Book::place_new_items() {
  // Items are placed one after the other, each from where the one before left the pages, so
  // the items after the placed ones go on from there as a whole layout would place them.
  if (page_width_ > 0 && page_height_ > 0) {
    for (; laid_items < items.size(); ++laid_items) {
      const BookItem& item = items[laid_items];
      if (item.kind == BOOK_ITEM_IMAGE)
        place_image(item);
      else
        place_text(item);
    }
  }
  if (!pages.empty() && shown_page >= static_cast<int>(pages.size())) select_page(static_cast<int>(pages.size()) - 1);
  laid_out = true;
}

void Book::clear_layout() {
  laid_out = false;
  laid_items = 0;
}

void Book::draw_pages(float zoom) const {
  if (shown_page < 0 || shown_page >= static_cast<int>(pages.size())) return;
  pages[static_cast<size_t>(shown_page)].draw();
  if (two_page() && shown_page + 1 < static_cast<int>(pages.size())) {
    const int shift = book_round(244.0f * zoom);
    if (widget_gl_ready()) glTranslatef(static_cast<float>(shift), 0.0f, 0.0f);
    pages[static_cast<size_t>(shown_page) + 1].draw();
    if (widget_gl_ready()) glTranslatef(static_cast<float>(-shift), 0.0f, 0.0f);
  }
}
