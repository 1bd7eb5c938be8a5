// The books registry and windows without GL, on a fixed font metric: book files with the
// language fallback and their failures, the race books and "knowledge.xml" (has_book, an ID
// past the list), READ_BOOK for local books and server parts (kind and title of a later part
// ignored, type 4 logged and skipped, lengths past the payload, names that would leave the
// data folder), OPEN_BOOK of an unknown book, the three parts asked for once each, the paper
// window hiding the two-page one, a reopened book on its page, and the label row.
#include "windows/books.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/string_utils.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "core/queue.h"
#include "net/connection.h"
#include "config/translations.h"
#include "ui/extended_exception.h"
#include "ui/windows.h"
#include "test_server/test_server.h"
#include "windows/book_layout.h"
#include "windows/knowledge.h"
#include "windows/window_fixture.h"

namespace {

using bytes = std::vector<uint8_t>;

// Each message handed to record_send, in order. Tests compare the whole vector, so an extra or
// repeated request fails them as surely as a missing one.
std::vector<bytes> sent;
// Takes the place of book_send while a test runs. It copies the bytes, since the pointer need not
// outlive the call, and returns the full length as a complete send would.
long record_send(const uint8_t* data, int length) {
  sent.emplace_back(data, data + length);
  return length;
}

// Low byte first: 4242 (0x1092) goes out as 0x92, 0x10. Bits above the sixteenth are dropped, so a
// size over 65535 would be written wrongly.
void put_u16(bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v & 0xff));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

// A server book item.
bytes item(uint8_t type, const std::string& data) {
  // Type byte, two bytes of length, then the data. The length is taken from the data, so an item
  // made here is well formed on the outside even when its contents are cut short; the table of bad
  // lengths relies on that.
  bytes b{type};
  put_u16(b, static_cast<int>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Packs file name and caption, each behind its own length, then the four numbers as 16 bits each
// and four closing bytes. The result is wrapped as an item of type 3, so the image data carries an
// outer length as well as the two inner ones.
bytes image_item(const std::string& file, const std::string& caption, int x, int y, int w, int h) {
  bytes d;
  put_u16(d, static_cast<int>(file.size()));
  d.insert(d.end(), file.begin(), file.end());
  put_u16(d, static_cast<int>(caption.size()));
  d.insert(d.end(), caption.begin(), caption.end());
  for (int v : {x, y, w, h}) put_u16(d, v);
  d.insert(d.end(), {0, 1, 1, 0});
  return item(3, std::string(d.begin(), d.end()));
}

// READ_BOOK of a server book part: kind byte (1 paper), id, parts total, title, items.
bytes server_part(int kind_byte, int id, int parts, const std::string& title, const std::vector<bytes>& items) {
  // The leading 1 marks a book sent in parts; local_book starts with 0 instead. The items follow
  // the title without a count, so the reader has to go on until the message ends.
  bytes b{1, static_cast<uint8_t>(kind_byte)};
  put_u16(b, id);
  b.push_back(static_cast<uint8_t>(parts));
  put_u16(b, static_cast<int>(title.size()));
  b.insert(b.end(), title.begin(), title.end());
  for (const bytes& i : items) b.insert(b.end(), i.begin(), i.end());
  return b;
}

// The file name has neither length nor terminator: it runs to the end of the message. A name
// holding a zero byte therefore arrives whole, which the test of refused names uses.
bytes local_book(int kind_byte, int id, const std::string& file) {
  bytes b{0, static_cast<uint8_t>(kind_byte)};
  put_u16(b, id);
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

// What the client is expected to send: the type byte 43, the book's id and the number of parts it
// already holds. request(77, 1) is 43, 77, 0, 1, 0.
bytes request(int id, int parts) {
  bytes b{43};
  put_u16(b, id);
  put_u16(b, parts);
  return b;
}

// n words of 42 bytes and more: on the fixed metric at scale 1 a line each on paper (44 bytes
// a line, 26 lines a page), two each on a two-page book's page (35 bytes, 20 lines).
std::string lines(int n, const std::string& stem) {
  // The word's number at its end keeps the words of one text distinct, and the missing spaces
  // inside a word keep the line counts above predictable.
  std::string t;
  for (int i = 0; i < n; ++i) t += (i ? " " : "") + stem + std::string(40, 'x') + std::to_string(i);
  return t;
}

// Runs the book code with a fixed text metric and a recorded send, so page counts and requests are
// the same on each machine. These hooks, the registry and the knowledge list are globals, so SetUp
// saves or clears them and TearDown puts the hooks back.
class Books : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the globals are changed.
    if (HasFatalFailure()) return;
    orvane_test::init_data_reading();
    // Save first, then replace: the other way round TearDown would restore the test's own metric.
    saved_metrics = book_metrics;
    book_metrics = book_fixed_metrics();
    saved_send = book_send;
    book_send = record_send;
    sent.clear();
    reset_books_registry();
    strcpy_capped(language, "en", sizeof(language));
    // The has_book marks are global and would otherwise carry over from one test to the next.
    for (knowledge_entry& k : knowledge_list) k = knowledge_entry{};
  }
  // Undoes SetUp in reverse: the book globals first, the window fixture they were set up on last.
  void TearDown() override {
    reset_books_registry();
    book_metrics = saved_metrics;
    book_send = saved_send;
    for (knowledge_entry& k : knowledge_list) k = knowledge_entry{};
    WindowFixture::TearDown();
  }
  // Makes missing folders before writing. The path is appended to data without a separator, so it
  // is given relative and with no leading slash.
  void write(const std::string& path, const std::string& text) {
    const std::string full = data + path;
    font_test::run("mkdir -p \"$(dirname '" + full + "')\"");
    orvane_test::write_file(full, text);
  }
  // Wraps the body in a single page. Title and body go in as raw XML, so a caller can pass
  // elements but has to escape special characters itself.
  void book_file(const std::string& path, const std::string& title, const std::string& body) {
    write(path, "<book title=\"" + title + "\"><page>" + body + "</page></book>");
  }
  // Hands a message straight to the handler, past the connection; only the test that sends a frame
  // in pieces takes the network path.
  void feed(const bytes& b) { handle_read_book(b.data(), static_cast<int>(b.size())); }
  // Lays the shown book out as the window's first draw does.
  void draw_shown() {
    // The book's kind picks the window, so some book must be shown already: the looked-up pointer
    // is used unchecked. Call this again after each new part, because the pages cover the new
    // items only once the window has drawn.
    const int id = book_window_id(find_book(shown_book_id())->two_page());
    ASSERT_GE(id, 0);
    win_call_plain(win_get(id), WHK_DRAW, 0);
  }
  // Texts in the window's own order: arrows and "[X]" come first, page numbers after them. On the
  // first page, without "<-", the front one is "[X]".
  std::vector<std::string> label_texts() {
    std::vector<std::string> out;
    for (const PageLabel& l : book_window_labels()) out.push_back(l.text);
    return out;
  }

  book_text_metrics saved_metrics{};
  long (*saved_send)(const uint8_t*, int) = nullptr;
};

// Seven elements give four items: the unknown element, the empty text and the image without a
// source are dropped, while "Title" is accepted with its capital.
TEST_F(Books, BookFilesReadTheirPagesWithTheLanguageFallback) {
  book_file("languages/en/books/herbs.xml", "Herbs",
            "<Title>Herbs of the Vale</Title><author>Mira</author><unknown>x</unknown><text>Caf\xc3\xa9 leaves.</text>"
            "<text></text><image src=\"textures/herb.dds\" x=\"10\" y=\"20\" w=\"30\" h=\"40\" u_end=\"0.5\">A leaf</image>"
            "<image x=\"1\">no source</image>");
  // Text is collected from each page, but not from an element beside the pages: "One" and "Two"
  // remain, "No" does not.
  write("languages/en/books/more.xml", "<book title=\"More\"><page><text>One</text></page><other><text>No</text>"
                                        "</other><page><text>Two</text></page></book>");
  strcpy_capped(language, "de", sizeof(language));  // no German books: English ones are read
  const Book herbs = read_book("books/herbs.xml", BOOK_KIND_TWO_PAGE, 7);
  EXPECT_EQ(herbs.title, "Herbs");
  ASSERT_EQ(herbs.items.size(), 4u);
  EXPECT_EQ(herbs.items[0].kind, BOOK_ITEM_TITLE);
  EXPECT_EQ(herbs.items[1].kind, BOOK_ITEM_AUTHOR);
  // The two UTF-8 bytes c3 a9 become the single byte e9.
  EXPECT_EQ(herbs.items[2].text, "Caf\xe9 leaves.");
  const BookItem& picture = herbs.items[3];
  EXPECT_EQ(picture.kind, BOOK_ITEM_IMAGE);
  EXPECT_EQ(picture.text, "A leaf");
  EXPECT_EQ(picture.image.source, "textures/herb.dds");
  EXPECT_EQ(picture.image.height, 40);
  EXPECT_FLOAT_EQ(picture.image.u_end, 0.5f);
  // The file gives no v_start, so this is the default.
  EXPECT_FLOAT_EQ(picture.image.v_start, 1.0f);
  const Book more = read_book("books/more.xml", BOOK_KIND_PAPER, 8);
  ASSERT_EQ(more.items.size(), 2u);
  EXPECT_EQ(more.items[1].text, "Two");
}

// Each row pairs a file with a piece of its expected message. No file is written for the name with
// "..", yet it is reported as refused and not as missing: the name is checked before anything is
// opened.
TEST_F(Books, BadBookFilesThrowAndAreReported) {
  write("languages/en/books/wrong.xml", "<scroll title=\"x\"/>");
  write("languages/en/books/untitled.xml", "<book><page/></book>");
  struct row {
    const char* file;
    const char* message;
  } rows[] = {
      {"books/missing.xml", "Couldn't open the book: languages/en/books/missing.xml!"},
      {"books/wrong.xml", "Root element in languages/en/books/wrong.xml is not <book>"},
      {"books/untitled.xml", "does not contain a title=\"<short title>\" property."},
      {"../outside.xml", "Refused book file name"},
  };
  for (const row& r : rows) {
    // Reading without an exception is a failure, but a non-fatal one, so the remaining rows still
    // run.
    try {
      read_book(r.file, BOOK_KIND_PAPER, 1);
      ADD_FAILURE() << r.file << " was read";
    } catch (const orvane::ExtendedException& e) {
      EXPECT_NE(e.message().find(r.message), std::string::npos) << r.file << ": " << e.message();
    }
  }
}

// Book ids are derived: race books count up from 200000 in race order, knowledge books are 10000
// plus the entry's ID, so ID 3 becomes 10003 and ID 1024 becomes 11024.
TEST_F(Books, StartUpReadsTheRaceAndKnowledgeBooks) {
  book_file("languages/en/books/races/human.xml", "Humans", "<text>Of humans.</text>");
  book_file("languages/en/books/races/elf.xml", "Elves", "<text>Of elves.</text>");
  book_file("languages/en/books/herbs.xml", "Herbs", "<text>Leaves.</text>");
  // One good entry, then one case each of no file name, no ID, a file that does not exist and an
  // ID past the list. The bad ones must not stop the entries after them.
  write("knowledge.xml",
        "<Knowledge_Books><Knowledge ID=\"3\">books/herbs.xml</Knowledge><Knowledge ID=\"4\"></Knowledge>"
        "<Knowledge>books/herbs.xml</Knowledge><Knowledge ID=\"5\">books/none.xml</Knowledge>"
        "<Knowledge ID=\"1024\">books/herbs.xml</Knowledge></Knowledge_Books>");
  orvane_test::LogWatch log;
  initialize_books_registry();
  ASSERT_NE(find_book(200000), nullptr);
  EXPECT_EQ(find_book(200000)->title, "Humans");
  EXPECT_EQ(find_book(200001), nullptr);  // no dwarf book: logged, the next one read
  EXPECT_NE(find_book(200002), nullptr);
  ASSERT_NE(find_book(10003), nullptr);
  EXPECT_TRUE(find_book(10003)->two_page());
  // The mark follows a successful read: entry 4 names no book and the file of entry 5 is missing,
  // so both stay at 0.
  EXPECT_EQ(knowledge_list[3].has_book, 1);
  EXPECT_EQ(knowledge_list[4].has_book, 0);
  EXPECT_EQ(knowledge_list[5].has_book, 0);
  EXPECT_EQ(find_book(10005), nullptr);
  EXPECT_TRUE(log.has("Knowledge Item does not contain an ID property."));
  EXPECT_TRUE(log.has("parse_knowledge_item(): "));
  // Knowledge 1024 lies past the list: its book is kept, no entry is marked.
  EXPECT_NE(find_book(11024), nullptr);
  EXPECT_TRUE(log.has("outside the knowledge list"));
}

// The test writes no knowledge.xml. Start-up has to return normally and leave its report in the
// log.
TEST_F(Books, AMissingKnowledgeIndexIsReportedOnTheConsole) {
  orvane_test::LogWatch log;
  initialize_books_registry();
  EXPECT_TRUE(log.has("initialize(): "));
  EXPECT_TRUE(log.has("Can't open knowledge book index"));
}

TEST_F(Books, OpenBookOfAnUnknownBookAsksForItAndShowsNothing) {
  show_book_by_id(4242);
  // Comparing the whole vector also shows that the request went out just once.
  EXPECT_EQ(sent, std::vector<bytes>{request(4242, 0)});
  EXPECT_FALSE(book_window_is_shown());
}

// Follows one book through its parts. Reaching the last page while parts are outstanding sends the
// number held, once for each number; when all three are in, the last page sends nothing.
TEST_F(Books, AServerBookAsksForEachOfItsThreePartsOnce) {
  // 30 words wrap to 60 lines, three pages of 20, so the opening spread of two does not reach the
  // last page and no request is due yet.
  feed(server_part(0, 77, 3, "Story", {item(2, lines(30, "a"))}));
  const Book* book = find_book(77);
  ASSERT_NE(book, nullptr);
  EXPECT_TRUE(book->two_page());
  EXPECT_TRUE(book_is_shown(77));
  draw_shown();
  ASSERT_GE(book->pages.size(), 2u);
  EXPECT_TRUE(sent.empty());  // the reader is still on the first pages

  show_book_by_id(77);
  // The same page is selected twice on purpose: the second call must not repeat the request.
  find_book(77)->select_page(static_cast<int>(book->pages.size()) - 1);
  find_book(77)->select_page(static_cast<int>(book->pages.size()) - 1);
  EXPECT_EQ(sent, std::vector<bytes>{request(77, 1)});

  // A second part: its kind byte and title are not the book's.
  feed(server_part(1, 77, 3, "Other title", {item(2, lines(30, "b"))}));
  EXPECT_EQ(book->title, "Story");
  EXPECT_TRUE(book->two_page());
  // A new part only marks the layout as out of date. The next draw does the work, so pages.size()
  // is meaningful again after draw_shown.
  EXPECT_FALSE(book->laid_out);
  draw_shown();
  find_book(77)->select_page(static_cast<int>(book->pages.size()) - 1);
  find_book(77)->select_page(static_cast<int>(book->pages.size()) - 1);
  // The last part's pages are drawn and its last page selected below, yet the list of requests
  // stays at two.
  feed(server_part(0, 77, 3, "Story", {item(2, "The end.")}));
  draw_shown();
  find_book(77)->select_page(static_cast<int>(book->pages.size()) - 1);
  EXPECT_EQ(sent, (std::vector<bytes>{request(77, 1), request(77, 2)}));
  EXPECT_EQ(book->parts_received, 3);
}

TEST_F(Books, AServerBookTakesTheAnnouncedPartsOnly) {
  orvane_test::LogWatch log;
  // Three parts for a book announced with two: the third is logged and its item is not added.
  for (const char* words : {"one", "two", "three"}) feed(server_part(0, 40, 2, "Two", {item(2, words)}));
  const Book* book = find_book(40);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->items.size(), 2u);
  EXPECT_EQ(book->parts_received, 2);
  EXPECT_TRUE(log.has("Server book 40: a part past the 2 announced is ignored"));
  // A book read from a file was not sent in parts: a server part adds nothing to it.
  book_file("languages/en/letter.xml", "Letter", "<text>Hello.</text>");
  feed(local_book(1, 41, "letter.xml"));
  // Same id as the book from the file, so without the check on its origin this item would be
  // appended to the letter.
  feed(server_part(1, 41, 3, "Letter", {item(2, "forged")}));
  ASSERT_NE(find_book(41), nullptr);
  EXPECT_EQ(find_book(41)->items.size(), 1u);
}

TEST_F(Books, AServerBookKeepsAMebibyteOfItems) {
  orvane_test::LogWatch log;
  // Stays under 65535, the most an item's 16-bit length can hold.
  const std::string chunk(60000, 'w');
  // Twenty chunks make 1,200,000 bytes, past the limit, while 255 announced parts keep the part
  // count from ending the book first.
  for (int part = 0; part < 20; ++part) feed(server_part(0, 50, 255, "Long", {item(2, chunk), item(2, "tail")}));
  const Book* book = find_book(50);
  ASSERT_NE(book, nullptr);
  size_t text = 0;
  for (const BookItem& i : book->items) text += i.text.size();
  EXPECT_LE(text, BOOK_TEXT_MAX);
  // The item that would pass the limit is left out whole, so the total may fall short by almost
  // one chunk; the further 10 bytes leave room for the small items.
  EXPECT_GT(text, BOOK_TEXT_MAX - chunk.size() - 10) << "the items before the limit stay";
  EXPECT_EQ(log.count("Server book 50: its items pass"), 1u);
}

TEST_F(Books, APartLaysOutItsOwnItemsAndTheBookReadsAsLaidOutWhole) {
  // Static, so the lambda can count without capturing. It outlives the test, which is why it is
  // set to 0 before the draw that is measured.
  static int wraps = 0;
  book_metrics.wrap = [](const std::string& text, int width, float zoom) {
    ++wraps;
    // The real work still goes to the fixed metric, so counting does not change the layout.
    return book_fixed_metrics().wrap(text, width, zoom);
  };
  std::vector<bytes> first, second;
  for (int i = 0; i < 40; ++i) first.push_back(item(2, lines(3, "p" + std::to_string(i))));
  second = {item(0, "Part two"), item(2, lines(5, "late")), image_item("textures/a.dds", "A caption", 10, 30, 60, 40),
            item(1, "Mira")};
  feed(server_part(0, 60, 2, "Parts", first));
  draw_shown();
  // Drops the wraps of the first draw; from here only those caused by the second part count.
  wraps = 0;
  feed(server_part(0, 60, 2, "Parts", second));
  draw_shown();
  EXPECT_LT(wraps, 10) << "the first part's 40 texts are not wrapped again";

  // The same items sent as a single part under another id serve as the reference layout.
  std::vector<bytes> all = first;
  all.insert(all.end(), second.begin(), second.end());
  feed(server_part(0, 61, 1, "Whole", all));
  draw_shown();
  // Flattens a layout into one string with the position of each text and image. The "|" closes a
  // page, so a block that slips to the next page shows up even if its coordinates agree.
  auto placed = [](const Book& b) {
    std::string out;
    for (const BookPage& page : b.pages) {
      for (const TextBlock& t : page.blocks)
        out += t.text + "@" + std::to_string(t.x) + "," + std::to_string(t.y) + "," + std::to_string(t.height) + ";";
      for (const BookImage& i : page.images) out += i.source + "@" + std::to_string(i.x) + "," + std::to_string(i.y) + ";";
      out += "|";
    }
    return out;
  };
  // Makes sure the comparison covers a book of several spreads and not two nearly empty layouts.
  ASSERT_GT(find_book(60)->pages.size(), 4u);
  EXPECT_EQ(placed(*find_book(60)), placed(*find_book(61)));
}

// Five items go in and three stay: types 4 and 6 are skipped without losing the author that
// follows them. Only type 4 leaves a log line.
TEST_F(Books, ServerItemsOfUnknownTypesAreSkippedAndBadLengthsKeepEarlierItems) {
  orvane_test::LogWatch log;
  feed(server_part(1, 5, 1, "Letter",
                   {item(2, "first"), item(4, "odd"), item(6, "quiet"), image_item("textures/a.dds", "cap", 1, 2, 3, 4),
                    item(1, "Mira")}));
  const Book* letter = find_book(5);
  ASSERT_NE(letter, nullptr);
  EXPECT_FALSE(letter->two_page());
  ASSERT_EQ(letter->items.size(), 3u);
  EXPECT_EQ(letter->items[1].image.source, "textures/a.dds");
  EXPECT_EQ(letter->items[1].text, "cap");
  EXPECT_EQ(letter->items[1].image.width, 3);
  EXPECT_FLOAT_EQ(letter->items[1].image.u_end, 1.0f);
  EXPECT_EQ(letter->items[2].text, "Mira");
  EXPECT_TRUE(log.has("Unknown book item type 4"));
  EXPECT_FALSE(log.has("Unknown book item type 6"));

  // Each tail is added behind a good message and breaks a different read. The image rows are built
  // with item(), so their outer length is right and only the inner one overruns: a name length of
  // 9, for example, with two bytes behind it.
  struct row {
    const char* why;
    bytes tail;
    const char* logged;
  } rows[] = {
      {"item data past the end", {2, 50, 0, 'x'}, "Incomplete server book item"},
      {"image name length", item(3, "\x01"), "Incomplete image file name length in server book"},
      {"image name", item(3, std::string("\x09\x00" "ab", 4)), "Incomplete image file name data in server book"},
      {"caption length", item(3, std::string("\x01\x00" "a", 3)), "Incomplete caption length in server book"},
      {"caption", item(3, std::string("\x01\x00" "a\x05\x00" "b", 6)), "Incomplete image caption in server book"},
      {"coordinates", item(3, std::string("\x01\x00" "a\x00\x00" "12345", 10)),
       "Incomplete image coordinates in server book"},
      // Last: an identical log line right after the first row's would be folded into it.
      {"item header cut", {2, 1}, "Incomplete server book item"},
  };
  for (const row& r : rows) {
    // The rows share id 6. Without the reset the second row would count as a further part of the
    // first row's book, and "kept" would be there twice.
    reset_books_registry();
    orvane_test::LogWatch watch;
    bytes message = server_part(1, 6, 2, "Cut", {item(2, "kept")});
    message.insert(message.end(), r.tail.begin(), r.tail.end());
    feed(message);
    const Book* cut = find_book(6);
    ASSERT_NE(cut, nullptr) << r.why;
    ASSERT_EQ(cut->items.size(), 1u) << r.why;
    EXPECT_EQ(cut->items[0].text, "kept") << r.why;
    // A damaged message keeps the items read before the damage but does not open the window.
    EXPECT_FALSE(book_window_is_shown()) << r.why;
    EXPECT_TRUE(watch.has(std::string("read_network_book(): ")) && watch.has(r.logged)) << r.why;
  }

  // Descriptions too short to read.
  reset_books_registry();
  orvane_test::LogWatch short_log;
  // In turn: the message ends before the title length; a title of 9 bytes has only one; a local
  // book's id is cut to one byte; the source byte is neither 0 nor 1. The first two carry id 9,
  // and no book may be left under it.
  feed({1, 0, 9, 0, 1});
  feed({1, 0, 9, 0, 1, 9, 0, 'a'});
  feed({0, 0, 9});
  feed({7, 0, 0, 0, 0});
  EXPECT_EQ(find_book(9), nullptr);
  EXPECT_TRUE(short_log.has("Incomplete server book description from the server"));
  EXPECT_TRUE(short_log.has("Invalid title length in server book description"));
  EXPECT_TRUE(short_log.has("Incomplete local book description from the server"));
  EXPECT_TRUE(short_log.has("Unknown book source ID 7"));
}

TEST_F(Books, NamesThatWouldLeaveTheDataFolderAreRefused) {
  book_file("languages/en/letter.xml", "Letter", "<text>Hello.</text>");
  // A parent folder, an absolute path, a backslash, a control character and an embedded zero byte.
  // The last needs its length of 13 given: cut at the zero byte it would read "letter.xml", a file
  // that does exist.
  const std::string names[] = {"../letter.xml", "/etc/passwd", "books\\letter.xml", std::string("let\x01ter.xml"),
                               std::string("letter.xml\0.x", 13)};
  for (const std::string& name : names) {
    // A fresh watch for each name, so one refusal's log line cannot satisfy the check for another.
    orvane_test::LogWatch log;
    feed(local_book(1, 30, name));
    EXPECT_EQ(find_book(30), nullptr) << name;
    EXPECT_TRUE(log.has("read_network_book(): ")) << name;
  }
  // An image whose name would leave the folder is dropped; the book and its other items stay.
  feed(server_part(1, 31, 1, "Pictures",
                   {image_item("../secret.dds", "a", 0, 0, 1, 1), image_item("textures/ok.dds", "b", 0, 0, 1, 1)}));
  ASSERT_NE(find_book(31), nullptr);
  ASSERT_EQ(find_book(31)->items.size(), 1u);
  EXPECT_EQ(find_book(31)->items[0].image.source, "textures/ok.dds");
  // A legal local book opens.
  feed(local_book(1, 30, "letter.xml"));
  ASSERT_NE(find_book(30), nullptr);
  EXPECT_TRUE(book_is_shown(30));
}

TEST_F(Books, PaperHidesTheTwoPageWindowAndAReopenedBookKeepsItsPage) {
  book_file("languages/en/letter.xml", "Letter", "<text>Hello.</text>");
  feed(server_part(0, 40, 0, "Tome", {item(2, lines(80, "t"))}));
  draw_shown();
  Book* tome = find_book(40);
  ASSERT_GE(tome->pages.size(), 4u);
  tome->select_page(3);
  // A two-page book shows an even page on the left, so asking for page 3 lands on the spread that
  // begins at 2.
  EXPECT_EQ(tome->shown_page, 2);
  const int two_page = book_window_id(true);
  EXPECT_TRUE(win_is_shown(two_page));

  feed(local_book(1, 41, "letter.xml"));
  EXPECT_FALSE(win_is_shown(two_page));
  EXPECT_TRUE(win_is_shown(book_window_id(false)));
  EXPECT_TRUE(book_is_shown(41));
  EXPECT_FALSE(book_is_shown(40));

  show_book_by_id(40);
  EXPECT_TRUE(book_is_shown(40));
  EXPECT_FALSE(win_is_shown(book_window_id(false)));
  // The registry kept the book while the letter was shown, so both the pointer and the page it was
  // left on still hold.
  EXPECT_EQ(tome->shown_page, 2);
  // The window is reused for different books and has to take the title of the one it shows now.
  EXPECT_STREQ(win_get(two_page)->name, "Tome");

  close_book_if_shown(41);  // not the shown book
  EXPECT_TRUE(book_window_is_shown());
  close_book_if_shown(40);
  EXPECT_FALSE(book_window_is_shown());
}

TEST_F(Books, ReadBookArrivesInPiecesThroughTheConnection) {
  test_server::Server::Options options;
  options.log = nullptr;
  test_server::Server server(options);
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(orvane_test::attach_connection_to(server));
  sync_queue* queue = nullptr;
  ASSERT_TRUE(queue_setup(&queue));
  const bytes frame =
      test_server::encode_frame(65, server_part(1, 60, 1, "Pieces", {item(0, "Title"), item(2, lines(20, "p"))}));
  // Cut inside the frame header, inside the title and inside the text item.
  size_t at = 0;
  // Each round sends the bytes from the previous cut up to this one: 0 to 2, 2 to 12, 12 to 40,
  // then the rest.
  for (size_t cut : {size_t{2}, size_t{12}, size_t{40}, frame.size()}) {
    ASSERT_TRUE(server.send_bytes(bytes(frame.begin() + static_cast<long>(at), frame.begin() + static_cast<long>(cut))));
    at = cut;
  }
  // Four sends must come out as one whole frame, not as one per piece.
  EXPECT_EQ(orvane_test::receive_frames(queue, 1), 1u);
  // Receiving only fills the queue; the book appears once the queued message is dispatched.
  dispatch_queued_messages(queue);
  cleanup_tcp();
  orvane_test::destroy_frame_queue(queue);
  const Book* book = find_book(60);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->title, "Pieces");
  ASSERT_EQ(book->items.size(), 2u);
  EXPECT_EQ(book->items[1].text, lines(20, "p"));
  EXPECT_TRUE(book_is_shown(60));
}

TEST_F(Books, TheLabelsOfATwoPageBookAtPagesFourAndFiveOfTen) {
  // Eight pixels a character makes the positions exact: "->" is 16 wide and "[X]" 24.
  auto width = [](const char* text, float) { return static_cast<int>(strlen(text)) * 8; };
  const std::vector<PageLabel> labels = book_page_labels(4, 10, true, 530, 330, 1.0f, 2, 20, width);
  std::vector<std::pair<std::string, int>> seen;
  for (const PageLabel& l : labels) seen.push_back({l.text, l.target});
  // Pages count from 0 but labels from 1, so "7" leads to page 6. The shown spread gets no number:
  // its place in the middle stays empty. "[X]" has the target -1, as it leads to no page.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                      {"<-", 2}, {"[X]", -1}, {"->", 6}, {"1", 0}, {"3", 2}, {"7", 6}, {"9", 8}}));
  // Spacing round((530 - 20 - 2 x 16) / 10) = 48 either side of the centre (265).
  const int centres[] = {265 - 96, 265 - 48, 265 + 48, 265 + 96};
  // The numbers start at index 3, after the two arrows and "[X]".
  for (int i = 0; i < 4; ++i) EXPECT_EQ((labels[3 + i].x_start + labels[3 + i].x_end) / 2, centres[i]) << i;
  EXPECT_EQ(labels[0].x_start, 10);
  EXPECT_EQ(labels[2].x_end, 520);
  EXPECT_EQ(labels[1].y, 330 - 2 - 20);
  EXPECT_EQ(labels[1].y_end, 330 - 2);

  // Paper on its first page: no "<-", steps of one.
  const std::vector<PageLabel> paper = book_page_labels(0, 3, false, 330, 430, 1.0f, 2, 20, width);
  std::vector<std::string> texts;
  for (const PageLabel& l : paper) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"[X]", "->", "2", "3"}));
}

TEST_F(Books, ALabelClickTurnsThePageAndXCloses) {
  // On paper each of the 80 words is one line, and at 26 lines a page that makes four pages, so
  // "->" is present.
  feed(server_part(1, 50, 0, "Notes", {item(2, lines(80, "n"))}));
  draw_shown();
  EXPECT_EQ(label_texts().front(), "[X]");
  const int id = book_window_id(false);
  ui_window* win = win_get(id);
  // A copy, since turning the page changes the label list. On the first page "[X]" is at index 0
  // and "->" at index 1.
  const PageLabel next = book_window_labels()[1];
  ASSERT_EQ(next.text, "->");
  // Label positions are relative to the window, so its screen position is added; one pixel more
  // puts the click inside the label's edge.
  win_click(id, win->screen_x + next.x_start + 1, win->screen_y + next.y + 1, CLICK_FLAG_LEFT);
  EXPECT_EQ(find_book(50)->shown_page, 1);
  EXPECT_EQ(label_texts().front(), "<-");
  // With "<-" now in front, "[X]" has moved to index 1, where "->" was before.
  const PageLabel close = book_window_labels()[1];
  ASSERT_EQ(close.text, "[X]");
  win_click(id, win->screen_x + close.x_start + 1, win->screen_y + close.y + 1, CLICK_FLAG_LEFT);
  EXPECT_FALSE(book_window_is_shown());
}

}  // namespace
