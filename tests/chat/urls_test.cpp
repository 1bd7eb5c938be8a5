// The URL list: finding addresses in lines, the list's bounds, the "url" command, opening
// through the injected opener and the "URL list" tab's clicks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "chat/chat_fixture.h"
#include "chat/urls.h"
#include "core/list.h"
#include "ui/context_menus.h"
#include "ui/windows.h"

using chat_test::newest_line;

namespace {

// The client's own opener, before a test puts its recorder in its place.
int (*const real_opener)(const char*) = url_opener;

// Shared by the tests through record_open and emptied in SetUp, so a test can compare the whole
// vector and catch a missing, repeated or misordered opening.
std::vector<std::string> opened;
// Stores a copy of the text, so the record outlives the list entry it came from. It starts no
// program and returns 1 whatever the address.
int record_open(const char* url) {
  opened.emplace_back(url);
  return 1;
}

// Time in milliseconds, moved by hand. It is not reset between tests, so a test may rely on
// differences but not on the absolute value.
uint32_t clock_now = 50000;
uint32_t test_clock() { return clock_now; }

class UrlTest : public chat_test::ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    // The list outlives a test, so it is emptied on both sides: leftovers would change counts,
    // numbering and the current entry.
    destroy_url_list();
    opened.clear();
    // Put in place before each test, so a test that switches to the real opener need not switch
    // back.
    url_opener = record_open;
    url_clock = test_clock;
  }
  void TearDown() override {
    destroy_url_list();
    ChatTest::TearDown();
  }

  // The length leaves out the closing zero byte, as for a line that arrives with its own length.
  static void see(const std::string& line) { find_urls_in_text(line.c_str(), static_cast<int>(line.size())); }

  // The addresses, newest first, with their seen counts.
  static std::vector<std::pair<std::string, int>> listed() {
    // Copies texts and counts out of the nodes, so the result stays usable after the list changes
    // or is destroyed.
    std::vector<std::pair<std::string, int>> list;
    for (const list_node* n = url_list_newest(); n; n = n->next) {
      const auto* e = static_cast<const url_entry*>(n->data);
      list.emplace_back(e->text, e->seen_count);
    }
    return list;
  }

  static void command(const char* argument) {
    // console_url takes a writable buffer, so the literal is copied first. An empty argument still
    // gives a valid pointer, with length 0.
    std::string text = argument;
    console_url(text.data(), static_cast<int>(text.size()));
  }
};

using entries = std::vector<std::pair<std::string, int>>;

TEST_F(UrlTest, AddressesFoundInALine) {
  struct {
    const char* line;
    entries expected;
  } cases[] = {
      {"look at http://a.org and http://a.org", {{"http://a.org", 2}}},
      {"awww.b.org", {}},
      {"www.b.org is good", {{"http://www.b.org", 1}}},
      {"x, www.b.org", {{"http://www.b.org", 1}}},
      {"WWW.B.ORG", {{"WWW.B.ORG", 1}}},
      {"see <https://c.net/x?y=1>.", {{"https://c.net/x?y=1", 1}}},
      {"go to ftp://d.com/file.", {{"ftp://d.com/file.", 1}}},
      {"HTTP://E.COM\"quoted\" sftp://f.io|g", {{"sftp://f.io", 1}, {"HTTP://E.COM", 1}}},
      {"\x85http://g.com\x86 tail", {{"http://g.com", 1}}},
      {"awww.h.com then www.i.com", {{"http://www.i.com", 1}}},
      {"no address here, http:/ nor www", {}},
  };
  for (const auto& c : cases) {
    // Without this the counts and addresses of earlier cases would add up.
    destroy_url_list();
    see(c.line);
    EXPECT_EQ(listed(), c.expected) << c.line;
  }
}

TEST_F(UrlTest, TheListKeepsAHundredAndTheCurrentEntry) {
  // Sees 101 different addresses, one more than fits, so site1 is pushed out and site2 becomes the
  // oldest.
  for (int i = 1; i <= URL_LIST_MAX + 1; ++i) see("http://site" + std::to_string(i) + ".org");
  EXPECT_EQ(url_list_length(), URL_LIST_MAX);
  const entries list = listed();
  EXPECT_EQ(list.front().first, "http://site101.org");
  EXPECT_EQ(list.back().first, "http://site2.org") << "the oldest went";
  // A known address takes no new place: its count goes to 2, it becomes current, and the length
  // stays at the limit.
  see("again http://site50.org");
  EXPECT_STREQ(current_url()->text, "http://site50.org");
  EXPECT_EQ(current_url()->seen_count, 2);
  EXPECT_EQ(url_list_length(), URL_LIST_MAX);
}

TEST_F(UrlTest, TheUrlCommand) {
  command("");
  EXPECT_EQ(newest_line().substr(1), "No URL seen");
  see("http://one.org http://two.org");
  // Seeing one.org again puts it ahead of two.org, which was added later, so it is number 1 and
  // carries the '>' mark below.
  see("http://one.org");
  const int before = last_text_line;
  command("");
  // One heading plus one line for each of the two entries. Comparisons start at text + 1 because
  // the first byte of a line holds its colour.
  ASSERT_EQ(last_text_line, before + 3);
  EXPECT_EQ(std::string(text_buffer[before + 1].text + 1), "URL list:");
  EXPECT_EQ(std::string(text_buffer[before + 2].text + 1), "> 1) http://one.org (seen 2 times) (unvisited)");
  EXPECT_EQ(std::string(text_buffer[before + 3].text + 1), "  2) http://two.org (seen 1 time) (unvisited)");
  // The current entry has its own colour byte, different from that of the other entries.
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[before + 2].text[0]), 127 + 6);
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[before + 3].text[0]), 127 + 13);

  // With two entries the valid numbers are 1 and 2, so 0 and 3 test both edges; none of the four
  // may open anything.
  for (const char* bad : {"0", "3", "-1", "x"}) {
    command(bad);
    EXPECT_EQ(newest_line().substr(1), "Invalid URL number") << bad;
  }
  EXPECT_TRUE(opened.empty());
  // Blanks around the number are accepted. Opening marks the entry visited but leaves its seen
  // count at 1, as the next listing shows.
  command(" 2 ");
  EXPECT_EQ(opened, std::vector<std::string>{"http://two.org"});
  command("");
  EXPECT_EQ(newest_line().substr(1), "  2) http://two.org (seen 1 time) (visited)");

  command("clear");
  EXPECT_EQ(url_list_length(), 0);
  EXPECT_EQ(current_url(), nullptr);
}

TEST_F(UrlTest, OnlyPlainAddressesReachTheBrowser) {
  // Refused are an empty text, a leading '-' that a program could take for an option, a blank, a
  // byte outside ASCII and a line break.
  for (const char* refused : {"", "-new-window", "http://a b", "http://\xe9.com", "http://a\n"})
    open_url_in_browser(refused);
  EXPECT_TRUE(opened.empty());
  // Characters with a meaning to a shell, such as '&' and ';', are legal in an address and must
  // arrive unchanged.
  open_url_in_browser("https://example.org/a?b=c&d=e;f");
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a?b=c&d=e;f"});
}

// With no program to open it (no xdg-open in PATH, or a browser option naming a missing
// program), a click on an address says so in the console, and the log says why.
TEST_F(UrlTest, AnAddressNoProgramCanOpenIsToldInTheConsole) {
  url_opener = real_opener;
  // Copied at once, since the pointer from getenv may no longer hold after setenv. A null result
  // becomes an empty string, because std::string cannot be built from null.
  const std::string kept_path = getenv("PATH") ? getenv("PATH") : "";
  const std::string kept_browser = browser;
  const std::string empty = orvane_test::make_scratch_dir("no_opener");
  // With only this directory to search, neither xdg-open nor the named browser can be found.
  setenv("PATH", empty.c_str(), 1);
  // An empty browser option falls back to xdg-open and the message suggests setting the option; a
  // named browser is reported by its name.
  struct {
    const char* browser;
    const char* console;
    const char* log;
  } cases[] = {
      {"", "Cannot open the address: xdg-open, which starts your browser, could not be started. Name your browser "
           "with %browser <program>.",
       "Cannot open the address with xdg-open"},
      {"no-such-browser", "Cannot open the address: the browser \"no-such-browser\" could not be started.",
       "Cannot open the address with no-such-browser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.browser);
    strcpy_capped(browser, c.browser, sizeof(browser));
    orvane_test::LogWatch log;
    open_url_in_browser("http://example.org/news");
    EXPECT_EQ(newest_line().substr(1), c.console);
    EXPECT_EQ(static_cast<unsigned char>(text_buffer[last_text_line].text[0]), 127) << "in red";
    EXPECT_TRUE(log.has(c.log)) << log.text();
  }
  setenv("PATH", kept_path.c_str(), 1);
  strcpy_capped(browser, kept_browser.c_str(), sizeof(browser));
}

TEST_F(UrlTest, TheBrowserKeyOpensTheCurrentEntry) {
  // With an empty list the key does nothing, so there is no current entry to rely on here.
  open_newest_url();
  EXPECT_TRUE(opened.empty());
  see("http://a.org http://b.org");
  // b.org was added last, but seeing a.org again makes it current, and that is the one the key
  // opens.
  see("http://a.org");
  open_newest_url();
  EXPECT_EQ(opened, std::vector<std::string>{"http://a.org"});
  EXPECT_EQ(current_url()->visited, 1);
}

TEST_F(UrlTest, AwayCountsTheNewEntries) {
  see("http://a.org");
  mark_urls_at_afk();
  // a.org was known before the mark and does not count again; b.org and c.org are new, which gives
  // 2.
  see("http://a.org http://b.org http://c.org");
  EXPECT_EQ(urls_seen_since_afk(), 2);
}

class UrlTabTest : public UrlTest {
 protected:
  void SetUp() override {
    UrlTest::SetUp();
    tab = win_create("URL tab", -1, 0, 10, 10, 400, 300, 0);
    // A fatal failure in SetUp keeps the test body from running, so no click is tried on a window
    // that does not exist.
    ASSERT_GE(tab, 0);
    fill_url_window(tab);
    win_resize(tab, 400, 300);
    win_show(tab);
  }

  // Draws the tab with the pointer over the given row, then clicks there.
  void click_row(int row, int flags) {
    ui_window* win = win_get(tab);
    mouse_x = win->screen_x + 20;
    // Aims at the middle of the row, away from its borders: row 1 lies one and a half steps below
    // the top of the list.
    mouse_y = win->screen_y + url_window_list_top() + row * url_window_row_step() + url_window_row_step() / 2;
    win_draw(win);
    win_click(tab, mouse_x, mouse_y, flags);
  }

  int tab = -1;
};

TEST_F(UrlTabTest, ClicksOnTheRows) {
  win_draw(win_get(tab));
  EXPECT_EQ(url_window_help_line(), 1) << "no address seen";
  see("http://old.org");
  see("http://new.org");

  // new.org was seen last and stands in row 0, so row 1 is old.org.
  click_row(1, CLICK_FLAG_LEFT);
  EXPECT_EQ(opened, std::vector<std::string>{"http://old.org"});
  // At 999 ms the click is ignored, and 1 ms later it opens. The second therefore runs from the
  // last opening: an ignored click does not start it again.
  clock_now += 999;
  click_row(1, CLICK_FLAG_LEFT);
  EXPECT_EQ(opened.size(), 1u) << "the same entry within a second opens once";
  clock_now += 1;
  click_row(1, CLICK_FLAG_LEFT);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(url_window_help_line(), 3);

  // Ctrl deletes the row under the pointer; the older neighbour becomes current.
  click_row(0, CLICK_FLAG_LEFT | KMOD_LCTRL);
  // old.org was clicked three times and still has a seen count of 1, since opening is not seeing.
  EXPECT_EQ(listed(), (entries{{"http://old.org", 1}}));
  EXPECT_STREQ(current_url()->text, "http://old.org");
}

}  // namespace
