// Laying out a long book: 200 paragraphs with a captioned picture every tenth one, on the
// two-page window's page (212 x 240 at scale 1), against wrapping the same paragraphs and
// captions once to the page width, the least any layout must do. Both run on the same fixed
// font metric, so the ratio is the layout's own cost: spans, page breaks, captions wrapped
// beside and below their pictures. Goal: the layout at most 3 times the wrapping, in the
// same run.
#include <benchmark/benchmark.h>

#include <string>

#include "windows/book_layout.h"

namespace {

constexpr int PARAGRAPHS = 200;
constexpr int PICTURE_EVERY = 10;
constexpr int PAGE_WIDTH = 212;
constexpr int PAGE_HEIGHT = 240;

Book make_book() {
  Book book(BOOK_KIND_TWO_PAGE, "Bench", 1);
  book.items.push_back(BookItem{BOOK_ITEM_TITLE, "The Long Book of the Vale", {}});
  for (int p = 0; p < PARAGRAPHS; ++p) {
    std::string text;
    for (int w = 0; w < 60; ++w) text += (w ? " " : "") + std::string("word") + std::to_string((p * 60 + w) % 997);
    book.items.push_back(BookItem{BOOK_ITEM_TEXT, text, {}});
    if (p % PICTURE_EVERY == 0) {
      BookItem picture{BOOK_ITEM_IMAGE, "A picture of the vale, with a caption long enough to wrap beside it "
                                        "and on below it for a line or two more.", {}};
      picture.image.source = "textures/book1.dds";
      picture.image.x = (p / PICTURE_EVERY) % 2 ? 120 : 10;
      picture.image.y = 40 + (p % 3) * 30;
      picture.image.width = 80;
      picture.image.height = 60;
      book.items.push_back(picture);
    }
  }
  return book;
}

void BM_LayOutTheBook(benchmark::State& state) {
  book_metrics = book_fixed_metrics();
  Book book = make_book();
  for (auto _ : state) {
    book.layout(PAGE_WIDTH, PAGE_HEIGHT, 1.0f);
    benchmark::DoNotOptimize(book.pages.data());
  }
  state.counters["pages"] = static_cast<double>(book.pages.size());
}
BENCHMARK(BM_LayOutTheBook);

void BM_WrapTheTextOnce(benchmark::State& state) {
  book_metrics = book_fixed_metrics();
  const Book book = make_book();
  for (auto _ : state) {
    size_t lines = 0;
    for (const BookItem& item : book.items) lines += book_metrics.wrap(item.text, PAGE_WIDTH, 1.0f).lines;
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_WrapTheTextOnce);

}  // namespace

BENCHMARK_MAIN();
