// Building the encyclopedia's index from its links: 999 generated pages (as many as the page
// table takes) holding 5,000 links, read from memory through the loader before each build.
// A tree of links leads from "index" to every page, four children a page, and the rest link
// pages at random (seeded) under titles that repeat. The build traces every link towards a
// root and groups the titles; it is measured against one plain pass over the same links that
// lower-cases and hashes each target, in the same run. Goal: the build at most 20 times the
// plain pass, which holds only while a trace step is a look-up rather than a scan of the links.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "config/string_utils.h"
#include "config/translations.h"
#include "windows/encyclopedia.h"

namespace {

constexpr int PAGES = 999;
constexpr int LINKS = 5000;
constexpr int CHILDREN = 4;
constexpr int TITLES = 600;

struct bench_link {
  std::string title, target;
};

struct generated {
  std::string index, category;
  std::vector<bench_link> links;
};

std::string page_name(int i) { return i == 0 ? "index" : "Page" + std::to_string(i); }

const generated& encyclopedia() {
  static const generated g = [] {
    generated out;
    std::vector<std::vector<bench_link>> on_page(PAGES);
    for (int i = 1; i < PAGES; ++i)
      on_page[static_cast<size_t>((i - 1) / CHILDREN)].push_back({"Topic " + std::to_string(i), page_name(i)});
    std::mt19937 random(85);
    std::uniform_int_distribution<int> any_page(0, PAGES - 1), any_title(0, TITLES - 1);
    for (int n = PAGES - 1; n < LINKS; ++n)
      on_page[static_cast<size_t>(any_page(random))].push_back(
          {"Topic " + std::to_string(any_title(random)), page_name(any_page(random))});
    out.category = "<encyclopedia>";
    for (int i = 0; i < PAGES; ++i) {
      out.category += "<Page name=\"" + page_name(i) + "\"><Size>Big</Size><Text>" + page_name(i) +
                      "</Text><nl/><Size>Small</Size>";
      for (const bench_link& l : on_page[static_cast<size_t>(i)]) {
        out.category += "<link title=\"" + l.title + "\" ref=\"" + l.target + "\"/><nl/>";
        out.links.push_back(l);
      }
      out.category += "</Page>";
    }
    out.category += "</encyclopedia>";
    out.index = "<index><Category>bench</Category></index>";
    return out;
  }();
  return g;
}

xmlDoc* from_memory(const char* path) {
  const generated& g = encyclopedia();
  const std::string& text = std::string(path).find("index") != std::string::npos ? g.index : g.category;
  return xmlReadMemory(text.data(), static_cast<int>(text.size()), path, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
}

void load() {
  FreeXML();
  strcpy_capped(language, "en", sizeof(language));
  load_encyclopedia_index_from("languages/en/Encyclopedia/index.xml", from_memory);
}

void BM_BuildIndex(benchmark::State& state) {
  size_t entries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    load();
    state.ResumeTiming();
    build_encyclopedia_index();
    entries = enc_index.size();
  }
  if (static_cast<int>(enc_pages.size()) != PAGES || entries == 0) state.SkipWithError("the pages did not load");
  state.counters["entries"] = static_cast<double>(entries);
  state.SetItemsProcessed(state.iterations() * LINKS);
  FreeXML();
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMicrosecond);

void BM_PlainPassOverLinks(benchmark::State& state) {
  const std::vector<bench_link>& links = encyclopedia().links;
  size_t sum = 0;
  for (auto _ : state) {
    for (const bench_link& l : links) {
      std::string target = l.target;
      lowercase_in_place(target.data());
      sum += std::hash<std::string>{}(target);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * LINKS);
}
BENCHMARK(BM_PlainPassOverLinks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
