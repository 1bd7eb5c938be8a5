// Book page layout on a fixed font metric (6-pixel bytes, body lines of 12, caption lines of
// 10): the free spans, no pages for empty items, a paragraph split over pages without a line
// lost or repeated, text on line multiples, the space above an image filled first, captions
// beside (left column, across both sides), below and on new pages, and the shown page kept in
// range after a relayout.
#include "windows/book_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using spans = std::vector<std::pair<int, int>>;

class BookLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = book_metrics;
    book_metrics = book_fixed_metrics();
  }
  void TearDown() override { book_metrics = saved; }

  static BookItem text(int kind, std::string t) { return BookItem{kind, std::move(t), {}}; }
  static BookItem image(int x, int y, int w, int h, std::string caption) {
    BookItem item{BOOK_ITEM_IMAGE, std::move(caption), {}};
    item.image.source = "textures/pic.dds";
    item.image.x = x;
    item.image.y = y;
    item.image.width = w;
    item.image.height = h;
    return item;
  }
  // The blocks of a kind on a page, in order.
  static std::vector<TextBlock> blocks(const BookPage& page, int kind) {
    std::vector<TextBlock> out;
    for (const TextBlock& b : page.blocks)
      if (b.kind == kind) out.push_back(b);
    return out;
  }
  // The words of a text, whatever breaks it.
  static std::vector<std::string> words(const std::string& t) {
    std::vector<std::string> out;
    std::string word;
    for (char c : t) {
      if (c == ' ' || c == '\r' || c == '\n') {
        if (!word.empty()) out.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) out.push_back(word);
    return out;
  }

  book_text_metrics saved{};
};

TEST(BookPageSpans, FindSpanStartsOnLineMultiples) {
  struct row {
    spans free;
    int h;
    bool found;
    int start, end;
  } rows[] = {
      {{{25, 100}}, 12, true, 36, 100},        // 25 moves up to 36
      {{{25, 47}, {60, 80}}, 12, true, 60, 80}, // 36..47 holds 11 only
      {{{0, 11}}, 12, false, 0, 0},
      {{{24, 36}}, 12, true, 24, 36},
  };
  for (const row& r : rows) {
    BookPage page;
    page.free_spans = r.free;
    int s = -1, e = -1;
    EXPECT_EQ(page.find_span(r.h, &s, &e), r.found) << r.free[0].first;
    if (r.found) EXPECT_EQ(std::make_pair(s, e), std::make_pair(r.start, r.end));
  }
}

TEST(BookPageSpans, OccupyShortensSplitsAndRemoves) {
  struct row {
    int start, end;
    spans after;
  } rows[] = {
      {50, 60, {{0, 50}, {60, 100}, {150, 200}}},  // split
      {90, 160, {{0, 90}, {160, 200}}},            // across two spans
      {0, 100, {{150, 200}}},                      // a whole span
      {60, 60, {{0, 100}, {150, 200}}},            // empty: nothing
      {120, 130, {{0, 100}, {150, 200}}},          // in the gap
  };
  for (const row& r : rows) {
    BookPage page;
    page.free_spans = {{0, 100}, {150, 200}};
    page.occupy(r.start, r.end);
    EXPECT_EQ(page.free_spans, r.after) << r.start << ".." << r.end;
  }
}

TEST_F(BookLayout, EmptyItemsGiveNoPage) {
  Book book(BOOK_KIND_PAPER, "Blank", 1);
  book.items = {text(BOOK_ITEM_TITLE, ""), text(BOOK_ITEM_TEXT, ""), image(0, 0, 300, 300, "")};
  book.layout(200, 240, 1.0f);
  EXPECT_TRUE(book.pages.empty());
  EXPECT_TRUE(book.laid_out);
  book.draw_pages(1.0f);  // nothing to draw, nothing read out of range
}

TEST_F(BookLayout, ASplitParagraphLosesAndRepeatsNoLine) {
  // One nine-letter word a line (ten bytes fit), 25 lines, ten lines a page.
  std::string paragraph;
  std::vector<std::string> expected;
  for (int i = 0; i < 25; ++i) {
    const std::string w = "wordno" + std::to_string(100 + i);
    expected.push_back(w);
    paragraph += (i ? " " : "") + w;
  }
  Book book(BOOK_KIND_PAPER, "Long", 1);
  book.items = {text(BOOK_ITEM_TEXT, paragraph)};
  book.layout(60, 120, 1.0f);
  ASSERT_EQ(book.pages.size(), 3u);
  std::vector<std::string> seen;
  for (size_t p = 0; p < book.pages.size(); ++p) {
    const BookPage& page = book.pages[p];
    ASSERT_FALSE(page.blocks.empty());
    EXPECT_EQ(page.blocks[0].kind, BOOK_BLOCK_PAGE_NUMBER);
    EXPECT_EQ(page.blocks[0].text, std::to_string(p + 1));
    EXPECT_EQ(page.blocks[0].y, 122);
    for (const TextBlock& b : blocks(page, BOOK_ITEM_TEXT)) {
      EXPECT_EQ(b.y % 12, 0);
      for (const std::string& w : words(b.text)) seen.push_back(w);
    }
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(blocks(book.pages[0], BOOK_ITEM_TEXT)[0].height, 120);
  EXPECT_EQ(blocks(book.pages[2], BOOK_ITEM_TEXT)[0].height, 60);
}

TEST_F(BookLayout, TitleAndAuthorAreCentredWithTheirColours) {
  Book book(BOOK_KIND_TWO_PAGE, "T", 1);
  book.items = {text(BOOK_ITEM_TITLE, "Herbs"), text(BOOK_ITEM_AUTHOR, "Mira"), text(BOOK_ITEM_TEXT, "Leaves.")};
  book.layout(200, 240, 1.0f);
  ASSERT_EQ(book.pages.size(), 1u);
  const auto& b = book.pages[0].blocks;
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[1].text, "\x95Herbs\n");
  EXPECT_EQ(b[1].x, 100);
  EXPECT_EQ(b[1].height, 24);  // the line feed is a line of its own
  EXPECT_EQ(b[2].text, "\x8eMira\n");
  EXPECT_EQ(b[2].y, 24);
  EXPECT_EQ(b[3].x, 0);
  EXPECT_EQ(b[3].y, 48);
  EXPECT_FLOAT_EQ(b[3].line_step, 0.9f);
}

TEST_F(BookLayout, SpaceAboveAnImageIsFilledFirst) {
  // The image takes [90, 150) with its margins; the text fills 0..84 and goes on at 156.
  std::string paragraph;
  for (int i = 0; i < 9; ++i) paragraph += (i ? " " : "") + std::string("line") + std::to_string(i);
  Book book(BOOK_KIND_PAPER, "Picture", 1);
  book.items = {image(0, 100, 30, 40, ""), text(BOOK_ITEM_TEXT, paragraph)};
  book.layout(36, 240, 1.0f);  // six bytes a line: one word each
  ASSERT_EQ(book.pages.size(), 1u);
  ASSERT_EQ(book.pages[0].images.size(), 1u);
  const auto t = blocks(book.pages[0], BOOK_ITEM_TEXT);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].y, 0);
  EXPECT_EQ(t[0].height, 84);
  EXPECT_EQ(t[1].y, 156);
  EXPECT_EQ(words(t[1].text), (std::vector<std::string>{"line7", "line8"}));
}

TEST_F(BookLayout, AnImagePastThePageKeepsItsPositionAndCaption) {
  struct row {
    const char* why;
    int x, y, w, h;
    size_t caption_page;
    int caption_y;
  } rows[] = {
      // Past the right edge: no room beside it; the caption starts n = 3 rows below its top.
      {"past the right edge", 150, 20, 100, 30, 0, 50},
      // Past the bottom: no line fits below it, so the caption opens a new page.
      {"past the bottom", 10, 200, 50, 50, 1, 0},
  };
  for (const row& r : rows) {
    Book book(BOOK_KIND_PAPER, "Picture", 1);
    book.items = {image(r.x, r.y, r.w, r.h, "A picture too big for its page.")};
    book.layout(200, 240, 1.0f);
    ASSERT_GT(book.pages.size(), r.caption_page) << r.why;
    ASSERT_EQ(book.pages[0].images.size(), 1u) << r.why;
    EXPECT_EQ(book.pages[0].images[0].x, r.x) << r.why;
    EXPECT_EQ(book.pages[0].images[0].y, r.y) << r.why;
    const auto c = blocks(book.pages[r.caption_page], BOOK_BLOCK_CAPTION);
    ASSERT_EQ(c.size(), 1u) << r.why;
    EXPECT_EQ(c[0].x, 0) << r.why;
    EXPECT_EQ(c[0].width, 200) << r.why;
    EXPECT_EQ(c[0].y, r.caption_y) << r.why;
    EXPECT_EQ(c[0].text, "A picture too big for its page.") << r.why;
  }
}

TEST_F(BookLayout, ACaptionNearTheRightEdgeTakesTheLeftColumn) {
  // x + w = 190 leaves no room on the right; x = 150 > 200 / 3. Rows beside: 40 / 10 = 4.
  // The left column is 140 pixels: 28 bytes of the caption's 5 pixels a line.
  Book book(BOOK_KIND_PAPER, "Picture", 1);
  book.items = {image(150, 20, 40, 40, "alpha beta gamma delta epsilon")};
  book.layout(200, 240, 1.0f);
  ASSERT_EQ(book.pages.size(), 1u);
  auto c = blocks(book.pages[0], BOOK_BLOCK_CAPTION);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].x, 0);
  EXPECT_EQ(c[0].y, 20);
  EXPECT_EQ(c[0].width, 140);
  EXPECT_EQ(c[0].height, 40);
  EXPECT_EQ(words(c[0].text).size(), 5u);

  // Six lines: the first four beside the image, the column as tall as the whole caption's six
  // lines, the rest below from the row after the fourth.
  std::string longer;
  for (int i = 0; i < 6; ++i) longer += (i ? " " : "") + std::string(22, static_cast<char>('a' + i));
  book.items = {image(150, 20, 40, 40, longer)};
  book.layout(200, 240, 1.0f);
  c = blocks(book.pages[0], BOOK_BLOCK_CAPTION);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].height, 60);
  EXPECT_EQ(words(c[0].text).size(), 4u);
  EXPECT_EQ(c[1].y, 60);
  EXPECT_EQ(c[1].width, 200);
  EXPECT_EQ(words(c[1].text), (std::vector<std::string>{std::string(22, 'e'), std::string(22, 'f')}));
}

TEST_F(BookLayout, ACaptionReadsAcrossAnImageWithRoomOnBothSides) {
  // Captions are 0.785 of the zoom: 5-pixel bytes. Left column 70 pixels (14 bytes), right
  // column 80 (16 bytes), two rows beside.
  Book book(BOOK_KIND_PAPER, "Picture", 1);
  book.items = {image(80, 20, 40, 20, "one two three four five six seven eight nine ten eleven twelve")};
  book.layout(200, 240, 1.0f);
  const auto c = blocks(book.pages[0], BOOK_BLOCK_CAPTION);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(std::make_pair(c[0].x, c[0].width), std::make_pair(0, 70));
  EXPECT_EQ(std::make_pair(c[1].x, c[1].width), std::make_pair(120, 80));
  EXPECT_EQ(words(c[0].text), (std::vector<std::string>{"one", "two", "three", "seven", "eight"}));
  EXPECT_EQ(words(c[1].text), (std::vector<std::string>{"four", "five", "six", "nine", "ten", "eleven"}));
  EXPECT_EQ(words(c[2].text), (std::vector<std::string>{"twelve"}));
  EXPECT_EQ(c[2].y, 40);
}

TEST_F(BookLayout, ALongCaptionContinuesAtTheTopOfANewPage) {
  std::string caption;
  for (int i = 0; i < 40; ++i) caption += (i ? " " : "") + std::string("cap") + std::to_string(10 + i);
  Book book(BOOK_KIND_PAPER, "Picture", 1);
  // No room beside; 4 rows, then 5 lines fit below; 40 bytes a line: six words. The caption
  // reaches the page's bottom, and the image still stays on the first page.
  book.items = {image(10, 150, 180, 40, caption)};
  book.layout(200, 240, 1.0f);
  ASSERT_EQ(book.pages.size(), 2u);
  const auto first = blocks(book.pages[0], BOOK_BLOCK_CAPTION);
  const auto second = blocks(book.pages[1], BOOK_BLOCK_CAPTION);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].y, 190);
  EXPECT_EQ(first[0].height, 50);
  EXPECT_EQ(second[0].y, 0);
  EXPECT_EQ(words(first[0].text).size(), 30u);
  EXPECT_EQ(words(second[0].text).size(), 10u);
  EXPECT_EQ(book.pages[1].blocks[0].text, "2");
}

TEST_F(BookLayout, TinyPagesEndTheLayoutAndKeepTheCaption) {
  // A caption line (10) taller than the page (8): the picture is placed, the caption cannot
  // be, and the layout ends instead of opening pages for it without end.
  Book tiny(BOOK_KIND_PAPER, "Tiny", 1);
  tiny.items = {image(0, 0, 4, 4, "caption"), text(BOOK_ITEM_TEXT, "dropped")};
  tiny.layout(40, 8, 1.0f);
  ASSERT_EQ(tiny.pages.size(), 1u);
  EXPECT_EQ(tiny.pages[0].images.size(), 1u);
  EXPECT_EQ(tiny.pages[0].blocks.size(), 1u);  // the page number only

  // Room on the left by position, but a column of 5 - 10 pixels holds no byte: the caption
  // goes below the picture whole rather than into an empty block.
  Book narrow(BOOK_KIND_PAPER, "Narrow", 1);
  narrow.items = {image(5, 0, 5, 10, "ab cd")};
  narrow.layout(12, 240, 1.0f);
  ASSERT_EQ(narrow.pages.size(), 1u);
  std::vector<std::string> seen;
  for (const TextBlock& b : blocks(narrow.pages[0], BOOK_BLOCK_CAPTION)) {
    EXPECT_EQ(b.x, 0);
    for (const std::string& w : words(b.text)) seen.push_back(w);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ab", "cd"}));
}

TEST_F(BookLayout, FewerPagesAfterRelayoutMoveTheShownPageToTheLast) {
  std::string paragraph;
  for (int i = 0; i < 60; ++i) paragraph += (i ? " " : "") + std::string("wordno") + std::to_string(100 + i);
  struct row {
    int kind;
    int expected;
  } rows[] = {{BOOK_KIND_PAPER, 2}, {BOOK_KIND_TWO_PAGE, 2}};
  for (const row& r : rows) {
    Book book(r.kind, "Long", 1);
    book.items = {text(BOOK_ITEM_TEXT, paragraph)};
    book.layout(60, 120, 1.0f);  // 6 pages
    ASSERT_EQ(book.pages.size(), 6u);
    book.select_page(5);
    EXPECT_EQ(book.shown_page, r.kind == BOOK_KIND_TWO_PAGE ? 4 : 5);
    book.layout(60, 240, 1.0f);  // 3 pages
    EXPECT_EQ(book.shown_page, r.expected) << r.kind;
  }
}

}  // namespace
