// The encyclopedia: the category files laid out with one cursor (texts, links, pictures and
// their tiles, refused tile sizes, the page limit, the language fallback), the index traced
// from the links, the title search, the bookmarks with the menu's grey lines, and the page tabs
// drawn to a recording text target: links lit under the mouse, clicks decided at the next
// drawing, the wheel, and links followed in their own tab only. Files come from memory.
#include "windows/encyclopedia.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "chat/urls.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/font_fixture.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/scrollbar.h"
#include "ui/windows.h"
#include "windows/encyclopedia_window.h"

namespace {

// The files a test can load, keyed by the full path the loader asks for. A path with no entry
// counts as a file that cannot be read, so a test makes a category fail by leaving it out. Both
// fixtures empty the map before each test.
std::map<std::string, std::string> files;

// Passed to load_encyclopedia_index_from in place of reading the disk. It looks the path up in
// files and returns null when there is no entry. The path also goes to libxml2 as the document's
// name for its messages, and XML_PARSE_NONET keeps the parser off the network.
xmlDoc* from_memory(const char* path) {
  const auto it = files.find(path);
  if (it == files.end()) return nullptr;
  return xmlReadMemory(it->second.data(), static_cast<int>(it->second.size()), path, nullptr, XML_PARSE_NONET);
}

// Both arguments go into the XML unescaped. That lets a body carry elements of its own, but a name
// or text with &, < or a quote would have to be escaped by the caller.
std::string page(const std::string& name, const std::string& body) {
  return "<Page name=\"" + name + "\">" + body + "</Page>";
}

// Writes both attributes. The tests of a link that lacks its title or its ref spell the element
// out themselves.
std::string link(const std::string& title, const std::string& target) {
  return "<link title=\"" + title + "\" ref=\"" + target + "\"/>";
}

// Gives an empty string when the console holds no line yet or the newest one has no text, so a
// search in the result simply fails instead of reading a bad index.
std::string newest_console_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return text_buffer[last_text_line].text;
}

// Category files under English, listed by an index in that order.
void load(const std::vector<std::pair<std::string, std::string>>& categories) {
  std::string index = "<index>";
  for (const auto& [name, pages] : categories) {
    index += "<Category>" + name + "</Category>";
    // The <e> root is needed because an XML document has one root element, while a category may
    // hold several pages or loose elements between them.
    files["languages/en/Encyclopedia/" + name + ".xml"] = "<e>" + pages + "</e>";
  }
  files["languages/en/Encyclopedia/index.xml"] = index + "</index>";
  // The index is stored before this call, since the loader fetches it and each category through
  // from_memory.
  load_encyclopedia_index_from("languages/en/Encyclopedia/index.xml", from_memory);
}

// One category is enough for tests that do not care how pages are spread over files.
void load_pages(const std::string& pages) { load({{"general", pages}}); }

// Looks a page up for the checks. A missing name fails the test but still has to return a page, as
// an ASSERT cannot be used in a function with a result, so it falls back to page 0; at least one
// page must therefore be loaded. The reference points into enc_pages and must not be kept across
// FreeXML or another load.
const enc_page& page_named(const char* name) {
  const int i = find_encyclopedia_page(name);
  EXPECT_GE(i, 0) << name;
  return enc_pages[static_cast<size_t>(std::max(0, i))];
}

// Keeps the order of enc_index, so comparing the result checks the order of the entries as well as
// their titles.
std::vector<std::string> titles() {
  std::vector<std::string> out;
  for (const enc_index_entry& e : enc_index) out.push_back(e.title);
  return out;
}

// Fixture for the tests that draw nothing. Pages, tabs, menus and windows are global state, so
// they are cleared before and after each test; otherwise one test's pages or bookmarks could be
// found by the next.
class Encyclopedia : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comma expression runs the two initialisers once per process, when the first test of this
    // fixture starts, and not again for later tests.
    static const bool ready = (init_localised_strings(), init_text_buffer(), true);
    (void)ready;
    files.clear();
    // load() writes its files under languages/en, so the language must be put back to "en" after
    // the test that switches it to German.
    strcpy_capped(language, "en", sizeof(language));
    FreeXML();
    reset_encyclopedia_tabs();
    ctxmenu_free_all();
    win_free_all();
  }
  void TearDown() override {
    reset_encyclopedia_tabs();
    FreeXML();
    ctxmenu_free_all();
    win_free_all();
  }
};

// --- Loading ---

TEST_F(Encyclopedia, TextsRunOnWithOneCursorAcrossElementsAndFiles) {
  // The cursor starts at (2, 2). After "AB" and "CDE" it stands 5 big characters in; nlkx goes
  // down a big line, 2 to 20, and back by the length of the last text, 5 - 3 = 2, which puts "x"
  // under "CDE". The nl element returns to column 0 and goes down a small line, 20 to 35. A pos
  // clears both character counts, and the 6 letters of "placed" leave "more" at 6 small
  // characters.
  load({{"one", page("first", "<Size>Big</Size><Text>AB</Text><Text>CDE</Text><nlkx/><Text>x</Text>"
                              "<Size>Small</Size><Text>yz</Text><nl/><Text>line</Text><pos x=\"40\" y=\"100\"/>"
                              "<Text>placed</Text>")},
        // The second file goes on from where the first left the cursor, size and colour.
        {"two", "<Text>more</Text>" + page("second", "<Text>top</Text>")}});
  // enc_last_page() is the index of the last page, not the number of pages, so two pages give 1.
  ASSERT_EQ(enc_last_page(), 1);
  // A text's column is a base x plus separate counts of big and small characters. After a change
  // of size both counts matter: "yz" is small text that stands 3 big characters in.
  struct expected {
    const char* text;
    int x, big_chars, small_chars, y, big;
  };
  const expected first[] = {
      {"AB", 2, 0, 0, 2, 1},       {"CDE", 2, 2, 0, 2, 1},   {"x", 2, 2, 0, 20, 1},   {"yz", 2, 3, 0, 20, 0},
      {"line", 2, 0, 0, 35, 0},    {"placed", 40, 0, 0, 100, 0}, {"more", 40, 0, 6, 100, 0},
  };
  const std::vector<enc_text_item>& texts = enc_pages[0].texts;
  ASSERT_EQ(texts.size(), std::size(first));
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(first[i].text);
    EXPECT_EQ(texts[i].text, first[i].text);
    EXPECT_EQ(texts[i].x, first[i].x);
    EXPECT_EQ(texts[i].big_chars, first[i].big_chars);
    EXPECT_EQ(texts[i].small_chars, first[i].small_chars);
    EXPECT_EQ(texts[i].y, first[i].y);
    EXPECT_EQ(texts[i].big, first[i].big);
  }
  // A new page puts the cursor back at (2, 2), although the file before left it at (40, 100) and
  // "more" had moved it on.
  ASSERT_EQ(enc_pages[1].texts.size(), 1u);
  EXPECT_EQ(enc_pages[1].texts[0].x, 2);
  EXPECT_EQ(enc_pages[1].texts[0].y, 2);
  // Heights: the largest y, less the view's 310, never below 0.
  EXPECT_EQ(enc_pages[0].height, 0);
  // The first page's largest y is 100, less than the view, so its height is 0; here 500 - 310
  // leaves 190 units to scroll.
  load_pages(page("tall", "<pos y=\"500\"/><Text>low</Text>"));
  EXPECT_EQ(page_named("tall").height, 500 - ENC_VIEW_HEIGHT);
}

TEST_F(Encyclopedia, NewLineKeepingColumnNeverGoesBelowTheLineStart) {
  // The pos clears the count left by "ABCDE", so "F" makes it 1. The first nlkx takes that 1 away;
  // the second would reach -1 and is held at 0, which leaves "under" at x 30 itself. Both still
  // move down a line each: 2 + 2 * 18 = 38.
  load_pages(page("p", "<Size>Big</Size><Text>ABCDE</Text><pos x=\"30\"/><Text>F</Text><nlkx/><nlkx/>"
                       "<Text>under</Text>"));
  const enc_text_item& under = page_named("p").texts.back();
  EXPECT_EQ(under.big_chars, 0);
  EXPECT_EQ(under.x, 30);
  EXPECT_EQ(under.y, 2 + 2 * ENC_BIG_LINE);
}

TEST_F(Encyclopedia, ColoursByNameAndByValue) {
  struct colour_case {
    const char* element;
    float r, g, b;
  };
  // The channel values 192 and 128 of the dimmer named colours, scaled to 0..1. "green" is the
  // half-bright one; full green is "lime".
  const float c = 192.0f / 255.0f, h = 128.0f / 255.0f;
  const colour_case cases[] = {
      {"<Color>silver</Color>", c, c, c},   {"<Color>Grey</Color>", h, h, h},  {"<Color>MAROON</Color>", h, 0, 0},
      {"<Color>green</Color>", 0, h, 0},    {"<Color>navy</Color>", 0, 0, h},  {"<Color>olive</Color>", h, h, 0},
      {"<Color>purple</Color>", h, 0, h},   {"<Color>teal</Color>", 0, h, h},  {"<Color>white</Color>", 1, 1, 1},
      {"<Color>black</Color>", 0, 0, 0},    {"<Color>red</Color>", 1, 0, 0},   {"<Color>lime</Color>", 0, 1, 0},
      {"<Color>blue</Color>", 0, 0, 1},     {"<Color>magenta</Color>", 1, 0, 1}, {"<Color>yellow</Color>", 1, 1, 0},
      {"<Color>cyan</Color>", 0, 1, 1},     {"<Color r=\"0.25\" g=\"0.5\" b=\"0.75\"/>", 0.25f, 0.5f, 0.75f},
      // An unknown name leaves the colour before it (blue).
      {"<Color>blue</Color><Color>sky</Color>", 0, 0, 1},
  };
  for (const colour_case& cc : cases) {
    SCOPED_TRACE(cc.element);
    // Each case uses the same page name, so the pages of the case before are dropped first and
    // page_named finds the one just loaded.
    FreeXML();
    load_pages(page("p", std::string(cc.element) + "<Text>t</Text>"));
    const enc_text_item& t = page_named("p").texts.at(0);
    EXPECT_NEAR(t.r, cc.r, 1e-6);
    EXPECT_NEAR(t.g, cc.g, 1e-6);
    EXPECT_NEAR(t.b, cc.b, 1e-6);
  }
}

TEST_F(Encyclopedia, LinksKeepWhatTheyLeaveOutAndOnlyWholeOnesAreIndexed) {
  // The second link has no ref and takes "walking" from the link before it; the third has no title
  // and takes "Other". Both can be drawn and followed, but only the first, which names both
  // itself, is recorded for the index.
  load_pages(page("index", link("Walk", "walking") + "<link x=\"9\" y=\"50\" title=\"Other\"/>" +
                               "<link ref=\"chat\"/>") +
             page("walking", "") + page("chat", ""));
  const std::vector<enc_text_item>& t = page_named("index").texts;
  ASSERT_EQ(t.size(), 3u);
  EXPECT_TRUE(t[0].is_link);
  EXPECT_EQ(t[0].link, "walking");
  EXPECT_EQ(t[1].text, "Other");
  EXPECT_EQ(t[1].link, "walking");
  EXPECT_EQ(t[1].x, 9);
  EXPECT_EQ(t[1].y, 50);
  EXPECT_EQ(t[2].text, "Other");
  EXPECT_EQ(t[2].link, "chat");
  // The 5 is the length of "Other" alone. The x and y on the second link cleared the 4 characters
  // that "Walk" had added, otherwise this would be 9.
  EXPECT_EQ(t[2].small_chars, 5) << "a link advances as text does";
  EXPECT_EQ(encyclopedia_recorded_links(), 1);
}

TEST_F(Encyclopedia, PicturesTakeTheirBoxFromTheCursorOrTheImageBefore) {
  // The first image gives its whole box, the second takes box and region from the first, and the
  // third works its region out from a tile number. The last two must be refused: a tile size of 0
  // cannot divide the image, and a tile of 64 does not fit once into an image of 32.
  load_pages(page("p", "<pos x=\"10\" y=\"20\"/>"
                       "<image name=\"textures/pic.dds\" u=\"0.5\" v=\"0.25\" uend=\"1\" vend=\"0.75\" xlen=\"30\""
                       " ylen=\"40\"/>"
                       "<image name=\"textures/pic.dds\" mouseover=\"1\" xposupdate=\"0\" yposupdate=\"0\"/>"
                       "<simage name=\"textures/pic.dds\" isize=\"256\" tsize=\"64\" tid=\"6\" size=\"50\"/>"
                       "<ddsimage name=\"textures/pic.dds\" isize=\"64\" tsize=\"0\"/>"
                       "<simage name=\"textures/pic.dds\" isize=\"32\" tsize=\"64\"/>"));
  const std::vector<enc_image_item>& images = page_named("p").images;
  ASSERT_EQ(images.size(), 3u) << "the tile sizes that do not fit are left out";
  // The box starts at the cursor and ends at start plus length: 10 + 30 = 40 across and 20 + 40 =
  // 60 down.
  const enc_image_item& a = images[0];
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.x_end, 40);
  EXPECT_EQ(a.y, 20);
  EXPECT_EQ(a.y_end, 60);
  EXPECT_FLOAT_EQ(a.u_start, 0.5f);
  EXPECT_FLOAT_EQ(a.v_end, 0.75f);
  // With xposupdate and yposupdate at 0 this image leaves the cursor alone, so the tile after it
  // still starts where the first image ended. Sharing the first image's box is what lets a
  // mouse-over picture cover the plain one exactly.
  const enc_image_item& over = images[1];
  EXPECT_EQ(over.mouseover, 1);
  EXPECT_EQ(over.x, a.x);
  EXPECT_EQ(over.x_end, a.x_end);
  EXPECT_EQ(over.y_end, a.y_end);
  EXPECT_FLOAT_EQ(over.u_start, 0.5f) << "the region of the image before is kept";
  // The first image moved the cursor to its right edge and its bottom less a small line; the
  // tile: 4 a row, tile 6 is row 1, column 2; half of 64 units.
  const enc_image_item& tile = images[2];
  // 256 / 64 gives 4 tiles a row, each a quarter of the image. Tile 6 has column 6 % 4 = 2 and row
  // 6 / 4 = 1, so u runs from 2/4 to 3/4 and v from 1/4 to 2/4. A size of 50 per cent draws 64
  // units as 32: x from 40 to 72.
  EXPECT_EQ(tile.x, 40);
  EXPECT_EQ(tile.y, 60 - ENC_SMALL_LINE);
  EXPECT_EQ(tile.x_end, 72);
  EXPECT_EQ(tile.y_end, tile.y + 32);
  EXPECT_FLOAT_EQ(tile.u_start, 0.5f);
  EXPECT_FLOAT_EQ(tile.v_start, 0.25f);
  EXPECT_FLOAT_EQ(tile.u_end, 0.75f);
  EXPECT_FLOAT_EQ(tile.v_end, 0.5f);
}

TEST_F(Encyclopedia, RefusedTilesAreLogged) {
  // The watch has to exist before the load whose lines it counts. One line is expected for each
  // refused tile, and no image item is left behind for either.
  orvane_test::LogWatch log;
  load_pages(page("p", "<simage name=\"pic\" isize=\"64\" tsize=\"0\"/><simage name=\"pic\" isize=\"8\" tsize=\"64\"/>"));
  EXPECT_EQ(log.count("tile size"), 2u) << log.text();
  EXPECT_TRUE(page_named("p").images.empty());
}

TEST_F(Encyclopedia, PageLimitStopsTheFileWithALogLine) {
  std::string pages;
  // Five pages more than the limit, so the loader has to stop inside the file and not just at its
  // end.
  for (int i = 0; i < ENC_MAX_PAGES + 5; ++i) pages += page("p" + std::to_string(i), "<Text>x</Text>");
  orvane_test::LogWatch log;
  load_pages(pages);
  // The list ends one page short of ENC_MAX_PAGES; the pages read before the stop are kept.
  EXPECT_EQ(static_cast<int>(enc_pages.size()), ENC_MAX_PAGES - 1);
  EXPECT_TRUE(log.has("Too many Enc Pages, limit of 1000 hit")) << log.text();
}

TEST_F(Encyclopedia, CategoriesFallBackToEnglishAndStopAtOneThatCannotBeRead) {
  // "one" exists in both languages and the German file wins; "two" and "nested" exist in English
  // only and are found there. The CATEGORY spelling and the category inside a group show that
  // neither letter case nor depth matters.
  strcpy_capped(language, "de", sizeof(language));
  files["languages/de/Encyclopedia/one.xml"] = "<e>" + page("German", "") + "</e>";
  files["languages/en/Encyclopedia/one.xml"] = "<e>" + page("English", "") + "</e>";
  files["languages/en/Encyclopedia/two.xml"] = "<e>" + page("Two", "") + "</e>";
  files["languages/en/Encyclopedia/four.xml"] = "<e>" + page("Four", "") + "</e>";
  files["languages/en/Encyclopedia/nested.xml"] = "<e>" + page("Nested", "") + "</e>";
  files["index.xml"] =
      "<index><Category>one</Category><CATEGORY>two</CATEGORY><group><category>nested</category></group>"
      "<Category>../../secret</Category><Category>three</Category><Category>four</Category></index>";
  orvane_test::LogWatch log;
  load_encyclopedia_index_from("index.xml", from_memory);
  std::vector<std::string> names;
  for (const enc_page& p : enc_pages) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"German", "Two", "Nested"}));
  // The category that could not be read is still listed, as its name is recorded before the
  // failure ends the loading. "four" has a file but comes later in the index, so it appears
  // neither here nor among the pages.
  EXPECT_EQ(enc_categories, (std::vector<std::string>{"one", "two", "nested", "../../secret"}));
  EXPECT_TRUE(log.has("could not be read")) << log.text();
}

// --- The index ---

struct index_case {
  // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  std::string pages;
  std::vector<std::string> titles;
};

// A road of n pages from the index: the index links to road1 as "mile1", road<i> to road<i+1>
// as "mile<i+1>"; the last road page links to "end" under the title "far", n links from the
// index.
std::string road(int miles) {
  std::string pages = page("index", link("mile1", "road1")) + page("end", "");
  for (int i = 1; i <= miles; ++i) {
    const std::string next = std::to_string(i + 1);
    // The title "far" stands on the page road<miles>, which is that many links from the index.
    // With 9 the link sits on road9 and is indexed; with 10 it sits on road10 and is not, while
    // "mile10", written on road9, still is.
    pages += page("road" + std::to_string(i), i < miles ? link("mile" + next, "road" + next) : link("far", "end"));
  }
  return pages;
}

// The titles expected of road(): "mile1" to "mile<count>" in the order they are met, then "far"
// when the last page is still within reach.
std::vector<std::string> miles(int count, bool far) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back("mile" + std::to_string(i));
  if (far) out.push_back("far");
  return out;
}

// An index page whose links share the title "t" but lead to different pages, to find how many
// targets one title may have before it is dropped.
std::string targets(int count) {
  std::string links, pages;
  for (int i = 0; i < count; ++i) {
    links += link("t", "p" + std::to_string(i));
    pages += page("p" + std::to_string(i), "");
  }
  return page("index", links) + pages;
}

// Adds the parameter to the plain fixture, so every case starts from the same cleared state.
class EncyclopediaIndex : public Encyclopedia, public ::testing::WithParamInterface<index_case> {};

TEST_P(EncyclopediaIndex, TitlesFollowTheLinksFromTheIndexPage) {
  load_pages(GetParam().pages);
  EXPECT_EQ(build_encyclopedia_index(), 1);
  EXPECT_EQ(titles(), GetParam().titles);
  // Building uses the recorded links up: none remain afterwards, even when no title was indexed.
  EXPECT_EQ(encyclopedia_recorded_links(), 0);
}

// Titles, targets and the name of the index page are compared without regard to case, so "Walk"
// and "walk" leading to one page give a single entry under the first spelling. When a title has
// several targets each entry adds its page in brackets and they stand together: "t (q)" comes
// before "x", though the link for "x" was met first. Nine targets are still listed, ten drop the
// title. Only links reachable from the page "index" count, so a HelpPage with links of its own
// gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncyclopediaIndex,
    ::testing::Values(
        index_case{"OneTargetShowsTheTitle",
                   page("INDEX", link("Walk", "walking") + link("walk", "Walking")) + page("walking", ""),
                   {"Walk"}},
        index_case{"TwoTargetsShowTheirPages",
                   page("index", link("t", "p") + link("x", "q") + link("T", "q")) + page("p", "") + page("q", ""),
                   {"t (p)", "t (q)", "x"}},
        index_case{"NineLinksAwayIsIndexed", road(9), miles(9, true)},
        index_case{"TenLinksAwayIsNot", road(10), miles(10, false)},
        index_case{"NineTargetsAreListed", targets(9),
                   {"t (p0)", "t (p1)", "t (p2)", "t (p3)", "t (p4)", "t (p5)", "t (p6)", "t (p7)", "t (p8)"}},
        index_case{"TenTargetsAreTooVague", targets(10), {}},
        index_case{"OtherRootsAreNotIndexed",
                   page("HelpPage", link("h", "a")) + page("a", link("deeper", "b")) + page("b", ""), {}},
        index_case{"WithoutAnIndexPageNothingIs", page("a", link("x", "b")) + page("b", link("y", "a")), {}}),
    [](const ::testing::TestParamInfo<index_case>& info) { return std::string(info.param.name); });

TEST_F(Encyclopedia, FewerThanTwoPagesFailInTheConsole) {
  // A single page counts as a failed load: the build returns 0 and tells the player in the
  // console.
  load_pages(page("index", ""));
  EXPECT_EQ(build_encyclopedia_index(), 0);
  EXPECT_NE(newest_console_line().find("Failed to load encyclopedia, check your installation."), std::string::npos);
}

TEST_F(Encyclopedia, SearchFindsTitlesInAnyCaseUpToTwentyFive) {
  std::string links, pages;
  for (int i = 0; i < 30; ++i) {
    links += link("Wolf " + std::to_string(i), "w" + std::to_string(i));
    pages += page("w" + std::to_string(i), "");
  }
  // "Bear" is linked after the 30 wolves, which take positions 0 to 29, so its entry is number 30.
  load_pages(page("index", links + link("Bear", "bear")) + pages + page("bear", ""));
  build_encyclopedia_index();
  EXPECT_EQ(search_encyclopedia_titles("WOLF").size(), static_cast<size_t>(ENC_MAX_SEARCH_RESULTS));
  // The results are positions in enc_index, not page numbers, and a match may lie inside a word.
  EXPECT_EQ(search_encyclopedia_titles("ear"), std::vector<int>{30});
  EXPECT_TRUE(search_encyclopedia_titles("lion").empty());
}

// --- Tabs ---

// The help window's three page tabs in windows of their own, measured with DejaVu Sans Mono
// and drawn to the recording target.
class EncyclopediaTabs : public font_test::FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    static const bool ready = (init_localised_strings(), init_text_buffer(), true);
    (void)ready;
    ASSERT_TRUE(font_load_all());
    // Text is measured and drawn through the font category, so it is pointed at a fixed-width font
    // here. This must follow font_load_all(), as the font is looked up by its file name among the
    // loaded ones.
    font_category_index[FONT_CATEGORY_ENCYCLOPEDIA] = static_cast<uint64_t>(font_index("DejaVuSansMono.ttf"));
    files.clear();
    strcpy_capped(language, "en", sizeof(language));
    FreeXML();
    reset_encyclopedia_tabs();
    ctxmenu_free_all();
    win_free_all();
    // Replaces the menus' sound hook, so opening a menu in a test plays nothing.
    ctxmenu_sound = [](const char*) {};
  }
  void TearDown() override {
    reset_encyclopedia_tabs();
    FreeXML();
    ctxmenu_free_all();
    win_free_all();
    FontFixture::TearDown();
  }
  // Pages must be loaded before this is called, because each init picks its tab's start page from
  // those present. The windows have no parent and stand in for the three tabs of the help window.
  void open_tabs() {
    for (int i = 0; i < 3; ++i) {
      tab[i] = win_create("tab", -1, 0, 0, 0, 600, 400, 0);
      ASSERT_GE(tab[i], 0);
    }
    init_help_tab(tab[0]);
    init_skills_tab(tab[1]);
    init_encyclopedia_tab(tab[2]);
  }
  // Looks the window up by its id at each use, so no pointer is held while prompts and menus
  // create further windows.
  ui_window* win(int which) { return win_get(tab[which]); }
  // Draws a tab; returns the glyph quads of each colour.
  std::vector<font_test::DrawEvent> draw(int which) {
    // Without this the quads of earlier drawings would be returned too, and a colour no longer on
    // the page would still be found.
    target.events.clear();
    win_call_plain(win(which), WHK_DRAW, 0);
    return target.quads();
  }
  // Compares with a small tolerance, as colours such as 0.3 have no exact float value.
  static bool coloured(const font_test::DrawEvent& e, float r, float g, float b) {
    return std::fabs(e.rgb[0] - r) < 1e-4f && std::fabs(e.rgb[1] - g) < 1e-4f && std::fabs(e.rgb[2] - b) < 1e-4f;
  }
  // The middle of the glyphs drawn in that colour; false when none were.
  static bool middle_of(const std::vector<font_test::DrawEvent>& quads, float r, float g, float b, int* x, int* y) {
    // The box starts inside out, so the first matching quad sets all four sides. When nothing
    // matches, x1 stays -1 and the function returns false; x and y are written even then and mean
    // nothing.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (const auto& q : quads)
      if (coloured(q, r, g, b)) {
        x0 = std::min(x0, q.x0), y0 = std::min(y0, q.y0), x1 = std::max(x1, q.x1), y1 = std::max(y1, q.y1);
      }
    *x = (x0 + x1) / 2, *y = (y0 + y1) / 2;
    return x1 >= 0;
  }
  // Handlers are kept under one general type, so each must be cast back to the signature of its
  // event before the call. The flags carry the button or the wheel direction.
  void click(int which, int x, int y, int flags) {
    auto handler = reinterpret_cast<win_click_handler>(win_get_handler(win(which), WHK_CLICK));
    handler(win(which), x, y, flags);
  }
  void hover(int which, int x, int y) {
    auto handler = reinterpret_cast<win_hover_handler>(win_get_handler(win(which), WHK_HOVER));
    handler(win(which), x, y);
  }
  // Window ids by place: 0 is Help, 1 Skills, 2 Encyclopedia. They are -1 until open_tabs() runs.
  int tab[3] = {-1, -1, -1};
};

// Each place to be recognised has its own colour, so the tests can tell from the glyphs what was
// drawn: links on index and HelpPage are red, the top of "walk" is lime and its middle yellow,
// "talk" is blue. The text at y 700 makes "walk" 700 - 310 = 390 units higher than the view.
const std::string demo_pages =
    page("index", "<Color>red</Color>" + link("Help", "HelpPage") + link("Walk", "walk") + link("Talk", "talk")) +
    page("HelpPage", "<Color>red</Color>" + link("Walking", "walk")) + page("newskills", "<Text>skills</Text>") +
    page("walk", "<Color>lime</Color><Text>walking</Text><pos y=\"100\"/><Color>yellow</Color><Text>mid</Text>"
                 "<pos y=\"700\"/><Text>low</Text>") +
    page("talk", "<Color>blue</Color><Text>talking</Text>");

TEST_F(EncyclopediaTabs, TabsStartOnTheirPagesOrTheFirst) {
  load_pages(demo_pages);
  open_tabs();
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_HELP), find_encyclopedia_page("HelpPage"));
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_SKILLS), find_encyclopedia_page("newskills"));
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_ENCYCLOPEDIA), 0);
  // The tab asks for room for 46 big or 63 small widest characters.
  const int widest = font_widest_char_width(FONT_CATEGORY_ENCYCLOPEDIA, 1.0f);
  EXPECT_GE(win(0)->min_width, 46 * widest);
  EXPECT_EQ(wgt_scrollbar_get_pos(tab[0], ENC_SCROLLBAR_ID), 0);

  // Start pages are chosen when a tab is initialised, so the second half needs fresh tabs and
  // windows as well as new pages.
  reset_encyclopedia_tabs();
  win_free_all();
  FreeXML();
  load_pages(page("walk", "") + page("talk", ""));
  open_tabs();
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_HELP), 0) << "a missing start page shows the first";
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_SKILLS), 0);
}

TEST_F(EncyclopediaTabs, LinkUnderTheMouseLightsAndAClickFollowsItAtTheNextDrawing) {
  load_pages(demo_pages);
  open_tabs();
  std::vector<font_test::DrawEvent> quads = draw(0);
  int x = 0, y = 0;
  ASSERT_TRUE(middle_of(quads, 1, 0, 0, &x, &y)) << "the red link is drawn";
  // Hovering only passes on the mouse position; which link lies under it is found while drawing,
  // so the new colour shows in the next draw.
  hover(0, x, y);
  quads = draw(0);
  int lit_x = 0, lit_y = 0;
  EXPECT_TRUE(middle_of(quads, 0.3f, 0.6f, 1.0f, &lit_x, &lit_y)) << "the link under the mouse is lit";
  EXPECT_FALSE(middle_of(quads, 1, 0, 0, &lit_x, &lit_y));

  // The click is only remembered; the drawing that finds the link under the mouse follows it.
  hover(0, x, y);
  click(0, x, y, CLICK_FLAG_LEFT);
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_HELP), find_encyclopedia_page("HelpPage"));
  draw(0);
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_HELP), find_encyclopedia_page("walk"));
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_ENCYCLOPEDIA), 0) << "the Encyclopedia tab keeps its page";
  EXPECT_TRUE(middle_of(draw(0), 0, 1, 0, &x, &y)) << "the Help tab shows the walking page";

  // A click off the links does nothing.
  hover(0, 590, 390);
  click(0, 590, 390, CLICK_FLAG_LEFT);
  draw(0);
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_HELP), find_encyclopedia_page("walk"));
}

TEST_F(EncyclopediaTabs, WebLinksGoToTheBrowserAndLeaveThePage) {
  // The address has its scheme in capitals to show that it is recognised in any case and handed on
  // unchanged. "missing" names no page and is no web address either, so clicking it must do
  // nothing.
  load_pages(page("HelpPage", "<Color>red</Color>" + link("Site", "HTTPS://example.org/pages") +
                                  link("Nowhere", "missing")) +
             page("other", ""));
  open_tabs();
  int x = 0, y = 0;
  // Keeps the mouse off the links for the first drawing; a lit link would be blue and missing from
  // the red extent measured below.
  hover(0, 0, 0);
  std::vector<font_test::DrawEvent> quads = draw(0);
  ASSERT_TRUE(middle_of(quads, 1, 0, 0, &x, &y));
  int left = 1 << 30, right = -1;
  for (const auto& q : quads)
    if (coloured(q, 1, 0, 0)) left = std::min(left, q.x0), right = std::max(right, q.x1);
  // The browser is a recorder here: no real one starts.
  static std::vector<std::string> opened;
  opened.clear();
  // The opener is global, so it is kept and put back at the end. The checks in the loop are
  // EXPECTs, which do not return early and so cannot skip that. The recorder is a plain function
  // pointer and cannot capture, which is why opened is static.
  int (*const kept_opener)(const char*) = url_opener;
  url_opener = [](const char* url) {
    opened.push_back(url);
    return 1;
  };
  struct target_case {
    int x;
    const char* opened;
  };
  // "Site" is the first quarter of the red glyphs, "Nowhere" the rest.
  const target_case cases[] = {{left + (right - left) / 8, "HTTPS://example.org/pages"}, {right - 4, nullptr}};
  for (const target_case& c : cases) {
    opened.clear();
    hover(0, c.x, y);
    click(0, c.x, y, CLICK_FLAG_LEFT);
    draw(0);
    if (c.opened)
      EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    else
      EXPECT_TRUE(opened.empty());
    EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_HELP), find_encyclopedia_page("HelpPage"));
  }
  url_opener = kept_opener;
}

TEST_F(EncyclopediaTabs, SlashOrTheMenuAsksForASearchAndTheHintShowsUnderTheTab) {
  load_pages(demo_pages);
  open_tabs();
  // The prompt windows opened over the tab.
  auto prompts = [this] {
    int made = 0;
    // Ids of closed windows may give null, so each is tested before its parent and name are read.
    for (int id = 0; id < ui_window_table.count; ++id)
      if (ui_window* w = win_get(id); w && w->parent == tab[2] && strcmp(w->name, "Prompt") == 0) ++made;
    return made;
  };
  auto key = reinterpret_cast<win_key_handler>(win_get_handler(win(2), WHK_KEY));
  ASSERT_NE(key, nullptr);
  // The handler returns 1 for a key it takes and 0 for one it leaves to others; only the slash
  // opens a prompt.
  EXPECT_EQ(key(win(2), 10, 10, 'x', 'x', 0), 0);
  EXPECT_EQ(prompts(), 0);
  EXPECT_EQ(key(win(2), 10, 10, '/', '/', 0), 1);
  EXPECT_EQ(prompts(), 1);

  // Hovering the Encyclopedia tab draws the hint once, below the tab.
  const size_t plain = draw(2).size();
  hover(2, 5, 5);
  const std::vector<font_test::DrawEvent> hinted = draw(2);
  EXPECT_GT(hinted.size(), plain);
  // The hint is drawn last, so its glyphs are the final quads, and they start at or below the
  // tab's lower edge.
  EXPECT_GE(hinted.back().y0, win(2)->height);
  // The count falls back without another mouse move: a hover is good for one drawing of the hint.
  EXPECT_EQ(draw(2).size(), plain);
}

TEST_F(EncyclopediaTabs, TheWheelMovesThirtyUnits) {
  load_pages(demo_pages);
  open_tabs();
  hover(0, 0, 0);
  int x = 0, y = 0;
  ASSERT_TRUE(middle_of(draw(0), 1, 0, 0, &x, &y));
  hover(0, x, y);
  click(0, x, y, CLICK_FLAG_LEFT);
  draw(0);  // now on "walk", 700 - 310 units to scroll
  int before_x = 0, before_y = 0, after_x = 0, after_y = 0;
  ASSERT_TRUE(middle_of(draw(0), 1, 1, 0, &before_x, &before_y));
  // One notch moves the scrollbar by 30 units. The yellow line goes from y 100 to 70 and stays in
  // view, while the lime line goes from 2 to -28 and is not drawn.
  click(0, 10, 10, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(wgt_scrollbar_get_pos(tab[0], ENC_SCROLLBAR_ID), ENC_SCROLL_STEP);
  // The middle line moved up by 30 units of a line of 18; the first line scrolled away.
  const double unit = font_line_height(FONT_CATEGORY_ENCYCLOPEDIA, win(0)->scale) / 18.0;
  const std::vector<font_test::DrawEvent> scrolled = draw(0);
  ASSERT_TRUE(middle_of(scrolled, 1, 1, 0, &after_x, &after_y));
  // Units become pixels by the ratio of the real line height to 18, rounded to the nearest, so the
  // expected shift follows the font and the window's scale.
  EXPECT_EQ(before_y - after_y, static_cast<int>(std::floor(ENC_SCROLL_STEP * unit + 0.5)));
  EXPECT_FALSE(middle_of(scrolled, 0, 1, 0, &x, &y));
  click(0, 10, 10, CLICK_FLAG_WHEEL_UP);
  EXPECT_EQ(wgt_scrollbar_get_pos(tab[0], ENC_SCROLLBAR_ID), 0);
}

TEST_F(EncyclopediaTabs, OneSearchMatchOpensWithoutAMenuSeveralOpenOne) {
  load_pages(demo_pages);
  open_tabs();
  // One match opens at once in the Encyclopedia tab. HelpPage also links to "walk" as "Walking",
  // but that adds no entry here: otherwise "wal" would match twice and "l" four times.
  search_encyclopedia("wal");
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_ENCYCLOPEDIA), find_encyclopedia_page("walk"));
  EXPECT_EQ(encyclopedia_search_menu(), -1);
  search_encyclopedia("l");  // Help, Walk, Talk
  ASSERT_GE(encyclopedia_search_menu(), 0);
  EXPECT_EQ(ctxmenu_line_count(encyclopedia_search_menu()), 3);
  search_encyclopedia("nothing like it");
  // A search without a match leaves the page that was open.
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_ENCYCLOPEDIA), find_encyclopedia_page("walk"));
}

TEST_F(EncyclopediaTabs, BookmarksHoldTenKeepTheirOrderAndGreyTheMenu) {
  std::string links, pages;
  for (int i = 0; i < 12; ++i) {
    links += link("Page " + std::to_string(i), "p" + std::to_string(i));
    pages += page("p" + std::to_string(i), "");
  }
  load_pages(page("index", links) + pages);
  open_tabs();
  const int64_t menu = encyclopedia_menu();
  ASSERT_GE(menu, 0);
  const int base_lines = ctxmenu_line_count(menu);
  EXPECT_EQ(base_lines, 6);
  grey_encyclopedia_menu();
  EXPECT_FALSE(ctxmenu_line_greyed(menu, ENC_MENU_INDEX));
  EXPECT_TRUE(ctxmenu_line_greyed(menu, ENC_MENU_REPEAT)) << "no search yet";
  EXPECT_TRUE(ctxmenu_line_greyed(menu, ENC_MENU_UNBOOKMARK));
  EXPECT_TRUE(ctxmenu_line_greyed(menu, ENC_MENU_CLEAR));

  for (int i = 0; i < 11; ++i) {
    // open_page() takes a position in enc_index, and the bookmarks hold the same positions. The
    // pages are linked in order, so entry i is "Page i" on page p<i>.
    open_page(static_cast<size_t>(i));
    encyclopedia_menu_choice(win(2), -1, 0, 0, ENC_MENU_BOOKMARK);
  }
  ASSERT_EQ(encyclopedia_bookmarks().size(), static_cast<size_t>(ENC_MAX_BOOKMARKS)) << "the eleventh is refused";
  // The bookmarks add one line of their own besides the ten entries: 6 + 1 + 10 = 17. Clearing
  // them takes that line away too, back to 6.
  EXPECT_EQ(ctxmenu_line_count(menu), base_lines + 1 + ENC_MAX_BOOKMARKS);
  // The grey state is worked out when this is called, not when a bookmark changes, so it is called
  // again before each set of checks.
  grey_encyclopedia_menu();
  EXPECT_TRUE(ctxmenu_line_greyed(menu, ENC_MENU_BOOKMARK));
  EXPECT_FALSE(ctxmenu_line_greyed(menu, ENC_MENU_CLEAR));

  // Unbookmarking the fourth keeps the others in their order.
  open_page(3);
  grey_encyclopedia_menu();
  EXPECT_FALSE(ctxmenu_line_greyed(menu, ENC_MENU_UNBOOKMARK));
  encyclopedia_menu_choice(win(2), -1, 0, 0, ENC_MENU_UNBOOKMARK);
  EXPECT_EQ(encyclopedia_bookmarks(), (std::vector<size_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
  grey_encyclopedia_menu();
  EXPECT_FALSE(ctxmenu_line_greyed(menu, ENC_MENU_BOOKMARK)) << "room again, and this page is not marked";
  EXPECT_TRUE(ctxmenu_line_greyed(menu, ENC_MENU_UNBOOKMARK));

  // A bookmark line opens its entry.
  encyclopedia_menu_choice(win(2), -1, 0, 0, ENC_MENU_FIRST_BOOKMARK + 3);
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_ENCYCLOPEDIA), find_encyclopedia_page("p4"));
  encyclopedia_menu_choice(win(2), -1, 0, 0, ENC_MENU_CLEAR);
  EXPECT_TRUE(encyclopedia_bookmarks().empty());
  EXPECT_EQ(ctxmenu_line_count(menu), base_lines);
  encyclopedia_menu_choice(win(2), -1, 0, 0, ENC_MENU_INDEX);
  EXPECT_EQ(encyclopedia_tab_page(ENC_TAB_ENCYCLOPEDIA), find_encyclopedia_page("index"));
}

TEST_F(EncyclopediaTabs, WithoutAnIndexPageTheIndexLineGreys) {
  // Two pages are enough for the tab to get its menu, but without a page called "index" no title
  // is collected and its line has nowhere to lead.
  load_pages(page("a", link("x", "b")) + page("b", ""));
  open_tabs();
  ASSERT_GE(encyclopedia_menu(), 0);
  grey_encyclopedia_menu();
  EXPECT_TRUE(ctxmenu_line_greyed(encyclopedia_menu(), ENC_MENU_INDEX));
  EXPECT_TRUE(enc_index.empty());
}

TEST_F(EncyclopediaTabs, WithOnePageTheTabHasNoMenu) {
  // A single page makes the index fail to build, and the tab is then left without its menu and
  // without the hover handler.
  load_pages(page("index", ""));
  open_tabs();
  EXPECT_EQ(encyclopedia_menu(), -1);
  EXPECT_EQ(win_get_handler(win(2), WHK_HOVER), nullptr);
}

}  // namespace
