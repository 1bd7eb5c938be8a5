// The books registry, the book files, READ_BOOK and the two book windows. See books.h.
#include "windows/books.h"

#include <GL/gl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "io/ovpathwrapper.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "ui/extended_exception.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"
#include "windows/book_layout.h"
#include "windows/knowledge.h"
#include "xml/xmlhelper.h"

using orvane::ExtendedException;

// Keeps the books by id, fills them from XML files or from server message parts, and shows one at
// a time in the two-page or the paper window. handle_read_book and show_book_by_id look a book up
// or add it, then open_book makes it the shown one. Drawing lays the book out when its laid-out
// flag is clear and then rebuilds the labels, whose clicks go to select_page. Near the end of what
// has arrived, select_page asks for the next part, which comes back through handle_read_book and
// is appended to the same Book. Parsing failures are thrown as ExtendedException and caught in the
// loaders and entry points.
long (*book_send)(const uint8_t* bytes, int length) = send_message_buffer;

namespace {

// The position in this list sets the book id: human.xml gets RACE_BOOK_ID_FIRST, dwarf.xml the
// next number and so on, so reordering the list or inserting in the middle changes the ids of the
// books after it.
constexpr const char* RACE_BOOK_FILES[] = {"books/races/human.xml", "books/races/dwarf.xml",
                                           "books/races/elf.xml",   "books/races/gnome.xml",
                                           "books/races/morrek.xml", "books/races/skarven.xml"};
constexpr const char* KNOWLEDGE_INDEX = "knowledge.xml";
constexpr const char* CONVERSION_ERROR =
    "An error occured when parsing the content of the <%s>-tag - Check it for letters that cannot be translated "
    "into iso8859-1\n";
constexpr uint8_t SOURCE_LOCAL = 0;
constexpr uint8_t SOURCE_SERVER = 1;
// Items of this type are stepped over without a log line, unlike unknown types; their bytes still
// count against BOOK_TEXT_MAX.
constexpr int SERVER_ITEM_SKIPPED = 6;
constexpr float LABEL_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr float LABEL_HOVER_COLOUR[3] = {0.95f, 0.76f, 0.52f};
constexpr size_t WINDOW_NAME_CHARS = 34;

// Per run: every book, until exit.
std::unordered_map<int, std::unique_ptr<Book>> books;

// Per run: the two windows, their textures and the one shown book id they share.
struct BookWindow {
  int book_win = -1;
  int paper_win = -1;
  texture_handle book_texture = TEXTURE_NONE;
  texture_handle paper_texture = TEXTURE_NONE;
  // Stays set when the window is hidden, so on its own it does not mean that a book is on screen;
  // book_is_shown also asks the windows.
  int shown_book = -1;
  // The border and label height are shared by both windows and set by resize; drawing and the
  // labels read them from here, so resize has to run before either.
  int border = 0;
  int label_height = 0;
  // Replaced as a whole by rebuild_labels, which also drops the hover marks until the next hover
  // call.
  std::vector<PageLabel> labels;
};
BookWindow book_window;

// The sizes of one window kind at scale s.
struct window_geometry {
  int width, height;
  int page_width, page_height;
  int origin_x, origin_y;
};

// The label strip is added below the picture and is not scaled with it, since the font height and
// border come in already scaled. Two-page at scale 1 with a line of 15 and a border of 2: 530
// wide, 300 + 15 + 4 = 319 high, the left page 212 x 240 at (41, 29).
window_geometry geometry_of(bool two_page, float s, int label_height, int border) {
  if (two_page)
    return {book_round(530 * s), book_round(300 * s + static_cast<float>(label_height + 2 * border)),
            book_round(212 * s), book_round(240 * s), book_round(41 * s), book_round(29 * s)};
  return {book_round(330 * s), book_round(400 * s + static_cast<float>(label_height + 2 * border)),
          book_round(264 * s), book_round(320 * s), book_round(32 * s), book_round(39 * s)};
}

// Being noreturn, it lets get_book and the parsers go on after a failed check without a return
// value of their own.
[[noreturn]] void fail(int code, const std::string& message) { ORVANE_THROW(code, message); }

void log_caught(const char* where, const std::exception& e) { LOG_ERROR("%s(): %s", where, e.what()); }

// An attribute in any case; null when the element has none.
const char* attribute(const xmlNode* node, const char* name) {
  // The first match wins. An attribute that is present but empty gives "", so callers can tell it
  // from a missing one, which gives null.
  for (const xmlAttr* a = node ? node->properties : nullptr; a; a = a->next)
    if (a->name && strcasecmp(reinterpret_cast<const char*>(a->name), name) == 0)
      return a->children && a->children->content ? reinterpret_cast<const char*>(a->children->content) : "";
  return nullptr;
}

// The element's text (its first child node) in ISO-8859-1; false when it has none or it
// cannot be converted (logged).
bool element_text(const xmlNode* node, std::string& out) {
  // Cleared first, so an element without text leaves an empty string and not the caller's old one.
  out.clear();
  const xmlNode* child = node ? node->children : nullptr;
  if (!child || !child->content || !child->content[0]) return false;
  if (!xml_utf8_to_latin1(reinterpret_cast<const char*>(child->content), -1, out)) {
    LOG_ERROR(CONVERSION_ERROR, xml_element_name(node));
    return false;
  }
  return true;
}

int int_attribute(const xmlNode* node, const char* name) {
  const char* v = attribute(node, name);
  // A missing attribute and one that does not start with a number both give 0.
  return v ? atoi(v) : 0;
}

float float_attribute(const xmlNode* node, const char* name, float fallback) {
  const char* v = attribute(node, name);
  // The fallback stands in only for a missing attribute; one that is present but not a number
  // gives 0.
  return v ? static_cast<float>(atof(v)) : fallback;
}

// A file name from outside (a data file or the server) becomes a texture only when legal.
bool legal_name(const std::string& name) {
  // Names from the server are counted bytes and may hold a zero. The check below takes a C string
  // and would see only the part before it, so such a name is refused here.
  if (memchr(name.data(), '\0', name.size())) {
    LOG_ERROR("Refused file name with a zero byte");
    return false;
  }
  return file_name_is_legal(name.c_str()) != 0;
}

// The items of every page element go into the book's one list in file order, so the file's page
// borders leave no trace in it. Elements with other names are skipped.
void append_page_items(Book& book, const xmlNode* page) {
  xml_for_each_element(page, [&](const xmlNode* node) {
    BookItem item;
    if (xml_element_named(node, "title"))
      item.kind = BOOK_ITEM_TITLE;
    else if (xml_element_named(node, "author"))
      item.kind = BOOK_ITEM_AUTHOR;
    else if (xml_element_named(node, "text"))
      item.kind = BOOK_ITEM_TEXT;
    else if (xml_element_named(node, "image"))
      item.kind = BOOK_ITEM_IMAGE;
    else
      return;
    if (item.kind != BOOK_ITEM_IMAGE) {
      // A title, author or text without usable text is dropped, so no empty item reaches the
      // layout.
      if (element_text(node, item.text)) book.items.push_back(std::move(item));
      return;
    }
    const char* src = attribute(node, "src");
    // Without a legal src the whole item goes, its caption included.
    if (!src || !legal_name(src)) return;
    BookImage& image = item.image;
    image.source = src;
    image.x = int_attribute(node, "x");
    image.y = int_attribute(node, "y");
    image.width = int_attribute(node, "w");
    image.height = int_attribute(node, "h");
    image.u_start = float_attribute(node, "u_start", 0.0f);
    image.u_end = float_attribute(node, "u_end", 1.0f);
    image.v_start = float_attribute(node, "v_start", 1.0f);
    image.v_end = float_attribute(node, "v_end", 0.0f);
    image.texture = register_texture(image.source.c_str(), 2);
    // The result is ignored on purpose of the item kind: an image without a caption is still kept.
    element_text(node, item.text);
    book.items.push_back(std::move(item));
  });
}

// Throws when there is no root, when the root is not a book element or when it has no title
// attribute; path only serves the messages. Nothing is registered here: the caller passes the
// result to add_book.
Book book_from_root(const xmlNode* root, const std::string& path, int kind, int id) {
  if (!root) fail(ExtendedException::ec_invalid_parameter, "Error while parsing: " + path);
  if (!xml_element_named(root, "book"))
    fail(ExtendedException::ec_invalid_parameter, "Root element in " + path + " is not <book>");
  const char* title = attribute(root, "title");
  if (!title)
    fail(ExtendedException::ec_invalid_parameter,
         "Root element in " + path + " does not contain a title=\"<short title>\" property.");
  std::string latin_title;
  xml_utf8_to_latin1(title, -1, latin_title);
  Book book(kind, latin_title, id);
  xml_for_each_element(root, [&](const xmlNode* child) {
    if (xml_element_named(child, "page")) append_page_items(book, child);
  });
  return book;
}

// Owns the parsed tree and frees it when the scope ends, also when a parser throws. It must not be
// copied, as both copies would free the same tree.
struct document {
  xmlDoc* doc;
  ~document() {
    if (doc) xmlFreeDoc(doc);
  }
};

void say_on_console(const std::string& text) {
  add_coloured_text_line(0, CHAT_SERVER, text.c_str(), static_cast<int>(text.size()));
}

void add_book(Book&& book) {
  // Read before the move below, which hands the book's contents over.
  const int id = book.id;
  // The first book with an id stays and a later one is dropped with a log line, so pointers to the
  // present one keep their meaning.
  if (books.count(id)) {
    LOG_ERROR("A book with ID %d was already present", id);
    return;
  }
  // Each Book has its own allocation, so the pointers and references given out by find_book and
  // get_book survive growth of the map; they end with reset_books_registry.
  books.emplace(id, std::make_unique<Book>(std::move(book)));
}

// For callers that need the book to exist: throws where find_book returns null.
Book& get_book(int id) {
  auto it = books.find(id);
  if (it == books.end())
    fail(ExtendedException::ec_item_not_found, "Book with id " + std::to_string(id) + " not found");
  return *it->second;
}

// The element's text is the book file and its ID attribute the knowledge number: ID="12" registers
// the book as KNOWLEDGE_BOOK_ID_BASE + 12 and sets has_book in entry 12 of the list.
void parse_knowledge_item(const xmlNode* node) {
  std::string file;
  const xmlNode* child = node->children;
  // Tested before the ID so that an empty element is passed over silently.
  if (!child || !child->content || !child->content[0]) return;
  const char* id_text = attribute(node, "ID");
  if (!id_text) {
    LOG_ERROR("Knowledge Item does not contain an ID property.");
    return;
  }
  if (!element_text(node, file)) return;
  const int knowledge = atoi(id_text);
  // Caught per item, so one missing or broken book file does not end the reading of the index; its
  // has_book mark is then not set.
  try {
    add_book(read_book(file, BOOK_KIND_TWO_PAGE, KNOWLEDGE_BOOK_ID_BASE + knowledge));
    // The list has 1024 entries: a book for any other number is kept but marks none.
    if (knowledge >= 0 && knowledge < KNOWLEDGE_LIST_SIZE)
      knowledge_list[knowledge].has_book = 1;
    else
      LOG_ERROR("Knowledge book %s has the ID %d, outside the knowledge list", file.c_str(), knowledge);
  } catch (const ExtendedException& e) {
    log_caught("parse_knowledge_item", e);
  }
}

// A missing or malformed index throws to initialize_books_registry, while a bad entry inside it is
// dealt with by parse_knowledge_item.
void read_knowledge_book_index() {
  document d{xml_read_with_includes(KNOWLEDGE_INDEX, "books")};
  if (!d.doc) {
    const std::string text = "Can't open knowledge book index";
    say_on_console(text);
    fail(ExtendedException::ec_file_not_found, text);
  }
  const xmlNode* root = xmlDocGetRootElement(d.doc);
  if (!root) fail(ExtendedException::ec_invalid_parameter, std::string("Error while parsing: ") + KNOWLEDGE_INDEX);
  if (!xml_element_named(root, "Knowledge_Books"))
    fail(ExtendedException::ec_file_not_found,
         std::string("Root element in ") + KNOWLEDGE_INDEX + " is not <Knowledge_Books>");
  xml_for_each_element(root, [](const xmlNode* node) {
    if (xml_element_named(node, "Knowledge")) parse_knowledge_item(node);
  });
}

// ---- the windows ----

int draw_book_window(ui_window* win);

int ui_text_width(const char* text, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), FONT_CATEGORY_UI, zoom);
}

// A stored id counts only while that window exists and has draw_book_window as its draw handler.
// An id of -1, of a window that is gone or of one belonging to other code gives null, and
// open_book then creates a new window.
ui_window* own_window(int id) {
  ui_window* win = win_get(id);
  return win && win_get_handler(win, WHK_DRAW) == reinterpret_cast<win_handler>(draw_book_window) ? win : nullptr;
}

Book* shown_book() { return find_book(book_window.shown_book); }

// The window showing the current book's kind.
ui_window* window_of_shown() {
  const Book* book = shown_book();
  return own_window(book && book->two_page() ? book_window.book_win : book_window.paper_win);
}

// Uses the page count as it is now, so it has to run after every layout and every page change.
// Without a window or a book the labels are emptied, leaving nothing to click.
void rebuild_labels() {
  ui_window* win = window_of_shown();
  const Book* book = shown_book();
  if (!win || !book) {
    book_window.labels.clear();
    return;
  }
  book_window.labels = book_page_labels(book->shown_page, static_cast<int>(book->pages.size()), book->two_page(),
                                        win->width, win->height, win->scale, book_window.border,
                                        book_window.label_height, ui_text_width);
}

void resize(ui_window* win) {
  const float s = win->scale;
  // The border and label height must be set before geometry_of, which adds them to the window's
  // height. At scale 1.5 the border is 3.
  book_window.border = book_round(2 * s);
  book_window.label_height = font_line_height(FONT_CATEGORY_UI, s);
  const window_geometry g =
      geometry_of(win->id == book_window.book_win, s, book_window.label_height, book_window.border);
  win_resize(win->id, g.width, g.height);
  // The page size follows the scale, so the old pages no longer fit; the next draw places the
  // items again.
  if (Book* book = shown_book()) book->clear_layout();
}

int rescale_book_window(ui_window* win) {
  resize(win);
  return 1;
}

// The book font changes only the text flow, so clearing the layout is enough. The UI font changes
// the height of the label strip, so the window is resized, which clears the layout as well. Other
// categories return 0.
int book_font_changed(ui_window* win, int category) {
  if (category == FONT_CATEGORY_BOOK) {
    if (Book* book = shown_book()) book->clear_layout();
    return 1;
  }
  if (category == FONT_CATEGORY_UI) {
    resize(win);
    return 1;
  }
  return 0;
}

int draw_book_window(ui_window* win) {
  Book* book = shown_book();
  // The shown book can be gone from the registry while its window is still there; the window then
  // hides itself.
  if (!book) {
    win_hide(win->id);
    return 0;
  }
  const float s = win->scale;
  const bool two_page = win->id == book_window.book_win;
  const window_geometry g = geometry_of(two_page, s, book_window.label_height, book_window.border);
  // Layout runs only when the flag is clear, not in each frame. The labels come after it because
  // the number of pages is known only then.
  if (!book->laid_out) {
    book->continue_layout(g.page_width, g.page_height, s);
    rebuild_labels();
  }
  // Kept in a constant so that the push below and the pop after the pages always match. Without GL
  // the background and the shift are skipped, but the book and the labels still go through their
  // draw calls.
  const bool gl = widget_gl_ready();
  if (gl) {
    glColor3f(1.0f, 1.0f, 1.0f);
    bind_texture_handle(two_page ? book_window.book_texture : book_window.paper_texture);
    // The picture ends above the label strip: with a height of 319, a border of 2 and a line of
    // 15, at 300.
    const int bottom = win->height - (2 * book_window.border + book_window.label_height);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2i(0, 0);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(0, bottom);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2i(win->width, bottom);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2i(win->width, 0);
    glEnd();
    glPushMatrix();
    glTranslatef(static_cast<float>(g.origin_x), static_cast<float>(g.origin_y), 0.0f);
  }
  book->draw_pages(s);
  // Ends the shift to the page origin, as the labels are placed in window coordinates.
  if (gl) glPopMatrix();
  for (const PageLabel& label : book_window.labels) {
    TextStyle style;
    style.zoom = label.zoom;
    const float* colour = label.mouse_over ? LABEL_HOVER_COLOUR : LABEL_COLOUR;
    std::copy(colour, colour + 3, style.text_colour);
    FontRegistry::instance().draw_text(FONT_CATEGORY_UI, reinterpret_cast<const unsigned char*>(label.text.data()),
                                       label.text.size(), label.x_start, label.y, style, 0, 0);
  }
  return 1;
}

// Uses the same half-open boxes as click_book_window, so the label that lights up is the one a
// click takes.
int hover_book_window(ui_window*, int mx, int my) {
  for (PageLabel& label : book_window.labels)
    label.mouse_over = label.x_start <= mx && mx < label.x_end && label.y <= my && my < label.y_end;
  return 0;
}

int click_book_window(ui_window* win, int mx, int my, int flags) {
  // Events without one of the three buttons are left unhandled.
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  for (const PageLabel& label : book_window.labels) {
    if (!(label.x_start <= mx && mx < label.x_end && label.y <= my && my < label.y_end)) continue;
    // A negative target marks the close label; the others carry a page index.
    if (label.target < 0) {
      win_hide(win->id);
      return 1;
    }
    if (Book* book = shown_book()) book->select_page(label.target);
    // This replaces the vector the loop is walking, so label and the iterator are invalid
    // afterwards and the function has to return at once.
    rebuild_labels();
    return 1;
  }
  return 0;
}

void open_book(Book& book) {
  if (book_window.book_texture == TEXTURE_NONE) book_window.book_texture = register_texture("textures/book1.dds", 2);
  if (book_window.paper_texture == TEXTURE_NONE)
    book_window.paper_texture = register_texture("textures/paper1.dds", 2);
  // Both windows are hidden first, so changing from a paper to a two-page book does not leave the
  // old window up.
  hide_book_windows();
  // A reference, so that the new window's id is stored at once; resize compares it with the window
  // to choose the geometry.
  int& id = book.two_page() ? book_window.book_win : book_window.paper_win;
  if (!own_window(id)) {
    // Set before resize and rebuild_labels, which both look up the shown book.
    book_window.shown_book = book.id;
    const std::string name = book.title.substr(0, WINDOW_NAME_CHARS);
    // The 100 x 100 size is only a start: resize below sets the real one from the window's scale,
    // once the handlers are in place.
    id = win_create(name.c_str(), -1, 0, 100, 100, 0, 0,
                    WF_TITLE | WF_TITLE_TEXT | WF_OPEN_AT_CREATE | WF_MOVABLE | WF_BACKGROUND | WF_BORDER |
                        WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
    ui_window* win = win_get(id);
    if (!win) {
      // Back to no window, so the next open_book tries to create one again.
      id = -1;
      LOG_ERROR("No window for the book %d", book.id);
      return;
    }
    win->owner_data = &book_window;
    win_set_handler(id, WHK_DRAW, draw_book_window);
    win_set_handler(id, WHK_HOVER, hover_book_window);
    win_set_handler(id, WHK_CLICK, click_book_window);
    win_set_handler(id, WHK_RESCALE, rescale_book_window);
    win_set_handler(id, WHK_NEW_FONT, book_font_changed);
    resize(win);
    rebuild_labels();
  } else {
    // An existing window takes the new book's name and labels. For the same book they are left as
    // they are, and a book with new content gets its labels from the next draw.
    if (book_window.shown_book != book.id) {
      strcpy_capped(win_get(id)->name, book.title.substr(0, WINDOW_NAME_CHARS).c_str(), sizeof(ui_window::name));
      book_window.shown_book = book.id;
      rebuild_labels();
    }
    win_show(id);
  }
  win_select(id);
}

// The byte in the message does not match the BOOK_KIND values: 1 means paper, which is
// BOOK_KIND_PAPER = 0 here, and everything else means two pages.
int kind_from_message(uint8_t kind_byte) { return kind_byte == 1 ? BOOK_KIND_PAPER : BOOK_KIND_TWO_PAGE; }

// After the source byte come the kind (1 byte), the id (2, low byte first) and the file name,
// which takes all the rest and has no length of its own.
void read_local_book(byte_reader& r) {
  if (reader_remaining(r) <= 2) fail(ExtendedException::ec_invalid_parameter, "Incomplete local book description from the server");
  const int kind = kind_from_message(reader_u8(r));
  const int id = reader_u16_le(r);
  const size_t n = reader_remaining(r);
  const std::string file(reinterpret_cast<const char*>(reader_take(r, n)), n);
  // A book already registered is reopened as it is; the kind and file name in the message are then
  // ignored.
  if (Book* book = find_book(id)) {
    open_book(*book);
    return;
  }
  add_book(read_book(file, kind, id));
  open_book(get_book(id));
}

void read_server_book(byte_reader& r) {
  // The fixed part is six bytes: kind 1, id 2, number of parts 1, title length 2.
  if (reader_remaining(r) <= 5) {
    LOG_ERROR("Incomplete server book description from the server");
    return;
  }
  const int kind = kind_from_message(reader_u8(r));
  const int id = reader_u16_le(r);
  const int parts_total = reader_u8(r);
  const uint16_t title_length = reader_u16_le(r);
  const uint8_t* title = reader_take(r, title_length);
  if (!title) {
    LOG_ERROR("Invalid title length in server book description");
    return;
  }
  // With 3 parts announced and 3 received, a fourth is dropped. A book read from a file has 0 of
  // both, so 0 >= 0 also keeps server parts out of it.
  if (Book* known = find_book(id); known && known->parts_received >= known->parts_total) {
    LOG_ERROR("Server book %d: a part past the %d announced is ignored", id, known->parts_total);
    return;
  }
  // Only the first part creates the book, so the title and kind of later parts are read but not
  // used.
  if (!find_book(id)) add_book(Book(kind, std::string(reinterpret_cast<const char*>(title), title_length), id));
  Book& book = get_book(id);
  book.parts_total = parts_total;
  // Counted before the items are read, so a part that throws halfway still counts as received and
  // the next request asks for the one after it.
  book.parts_received += 1;
  book.request_pending = false;
  const size_t n = reader_remaining(r);
  book.add_server_content(reader_take(r, n), n);
  open_book(book);
}

}  // namespace

// ---- book records ----

Book read_book(const std::string& file_name, int kind, int id) {
  if (!legal_name(file_name))
    fail(ExtendedException::ec_invalid_parameter, "Refused book file name " + file_name);
  // The player's language is tried first, then English: for "de", languages/de/books/races/elf.xml
  // and then languages/en/books/races/elf.xml.
  std::string path = std::string("languages/") + language + "/" + file_name;
  document d{xml_read_with_includes(path.c_str(), "books")};
  if (!d.doc) {
    path = "languages/en/" + file_name;
    // Assigned only when the first read gave nothing, so no tree is lost by it.
    d.doc = xml_read_with_includes(path.c_str(), "books");
  }
  if (!d.doc) {
    char text[200];
    // By now path is the English one, so the message names the last file tried.
    const std::string en_path = path;
    const char* args[] = {en_path.c_str()};
    format_localised(text, sizeof(text), book_missing_str, args, 1);
    say_on_console(text);
    fail(ExtendedException::ec_file_not_found, text);
  }
  return book_from_root(xmlDocGetRootElement(d.doc), path, kind, id);
}

void Book::add_server_content(const uint8_t* data, size_t length) {
  byte_reader r = make_byte_reader(data, length);
  // Each item is a type byte, a length of two bytes (low byte first) and that many bytes: 2, 5, 0
  // and five characters make a text item.
  while (reader_remaining(r) > 0) {
    const uint8_t type = reader_u8(r);
    const uint16_t n = reader_u16_le(r);
    const uint8_t* item = reader_take(r, n);
    // Checked before the bytes are used, since a length past the end leaves item without data.
    if (r.overrun) fail(ExtendedException::ec_invalid_parameter, "Incomplete server book item");
    // Tested before anything is stored, so text_bytes never passes the limit; reaching it exactly
    // is still allowed. The first item over it ends this part.
    if (text_bytes + n > BOOK_TEXT_MAX) {
      if (!text_limit_logged)
        LOG_ERROR("Server book %d: its items pass %zu bytes; the rest is left out", id, BOOK_TEXT_MAX);
      text_limit_logged = true;
      break;
    }
    text_bytes += n;
    // Types 0 to 2 are the BOOK_ITEM values for title, author and text, so the byte is taken as
    // the kind directly.
    if (type <= BOOK_ITEM_TEXT)
      items.push_back(BookItem{type, std::string(reinterpret_cast<const char*>(item), n), {}});
    else if (type == BOOK_ITEM_IMAGE)
      add_server_image(item, n);
    else if (type != SERVER_ITEM_SKIPPED)
      LOG_ERROR("Unknown book item type %d", type);
  }
  // Only the flag is cleared: the pages stay, so continue_layout can go on from where they end.
  laid_out = false;
}

// The item holds a name length and name, a caption length and caption, then 12 bytes: x, y, width
// and height of two bytes each and four texture coordinates of one byte. Bytes after these are
// ignored.
void Book::add_server_image(const uint8_t* data, size_t length) {
  byte_reader r = make_byte_reader(data, length);
  const uint16_t name_length = reader_u16_le(r);
  if (r.overrun) fail(ExtendedException::ec_invalid_parameter, "Incomplete image file name length in server book");
  const uint8_t* name = reader_take(r, name_length);
  if (r.overrun) fail(ExtendedException::ec_invalid_parameter, "Incomplete image file name data in server book");
  const uint16_t caption_length = reader_u16_le(r);
  if (r.overrun) fail(ExtendedException::ec_invalid_parameter, "Incomplete caption length in server book");
  const uint8_t* caption = reader_take(r, caption_length);
  if (r.overrun) fail(ExtendedException::ec_invalid_parameter, "Incomplete image caption in server book");
  if (reader_remaining(r) < 12) fail(ExtendedException::ec_invalid_parameter, "Incomplete image coordinates in server book");
  BookItem item;
  item.kind = BOOK_ITEM_IMAGE;
  item.text.assign(reinterpret_cast<const char*>(caption), caption_length);
  BookImage& image = item.image;
  image.source.assign(reinterpret_cast<const char*>(name), name_length);
  image.x = reader_u16_le(r);
  image.y = reader_u16_le(r);
  image.width = reader_u16_le(r);
  image.height = reader_u16_le(r);
  // One byte each, so the coordinates are whole numbers, unlike the fractions a book file can
  // give; both start values are not adjacent, as each is followed by its end.
  image.u_start = reader_u8(r);
  image.u_end = reader_u8(r);
  image.v_start = reader_u8(r);
  image.v_end = reader_u8(r);
  // A picture the server names outside the data folder is left out; the book goes on.
  if (!legal_name(image.source)) return;
  image.texture = register_texture(image.source.c_str(), 2);
  items.push_back(std::move(item));
}

void Book::select_page(int index) {
  // An odd index goes to the left page of its pair: 5 / 2 * 2 = 4.
  if (two_page()) index = index / 2 * 2;
  const int count = static_cast<int>(pages.size());
  // An index outside the pages leaves the shown page alone, but the check for the next part below
  // still runs.
  if (index >= 0 && index < count) shown_page = index;
  // The first page after those on screen. With pages 4 and 5 shown, 6 pages lead to a request and
  // 7 do not, as page 6 is still to be read.
  const int after = shown_page + (two_page() ? 2 : 1);
  if (after >= count && parts_total > 0 && parts_received < parts_total && !request_pending) {
    // Holds back further requests until read_server_book takes a part and clears it.
    request_pending = true;
    // The id and the part wanted follow, low byte first. Parts count from 0, so the number
    // received is also the index of the next: after 2 parts it asks for part 2.
    const uint8_t message[5] = {REQUEST_BOOK_PAGES, static_cast<uint8_t>(id & 0xff), static_cast<uint8_t>((id >> 8) & 0xff),
                                static_cast<uint8_t>(parts_received & 0xff),
                                static_cast<uint8_t>((parts_received >> 8) & 0xff)};
    book_send(message, sizeof(message));
  }
}

// ---- entry points ----

void initialize_books_registry() {
  // Each race book has its own try, so one that fails leaves the others and the knowledge index to
  // load. read_book uses the current language, which must be set before this runs.
  for (size_t i = 0; i < sizeof(RACE_BOOK_FILES) / sizeof(RACE_BOOK_FILES[0]); ++i) {
    try {
      add_book(read_book(RACE_BOOK_FILES[i], BOOK_KIND_TWO_PAGE, RACE_BOOK_ID_FIRST + static_cast<int>(i)));
    } catch (const ExtendedException& e) {
      log_caught("initialize", e);
    }
  }
  try {
    read_knowledge_book_index();
  } catch (const ExtendedException& e) {
    log_caught("initialize", e);
  }
}

Book* find_book(int book_id) {
  auto it = books.find(book_id);
  return it == books.end() ? nullptr : it->second.get();
}

void show_book_by_id(int book_id) {
  try {
    if (Book* book = find_book(book_id)) {
      open_book(*book);
      return;
    }
    // An unknown book is asked for from part 0 and nothing opens yet; the window comes when the
    // answer reaches handle_read_book.
    const uint8_t message[5] = {REQUEST_BOOK_PAGES, static_cast<uint8_t>(book_id & 0xff),
                                static_cast<uint8_t>((book_id >> 8) & 0xff), 0, 0};
    book_send(message, sizeof(message));
  } catch (const ExtendedException& e) {
    log_caught("show_book_by_id", e);
  }
}

void handle_read_book(const uint8_t* data, int length) {
  if (!data || length <= 0) return;
  // Parse errors from the message end here as a log line and do not reach the caller.
  try {
    byte_reader r = make_byte_reader(data, static_cast<size_t>(length));
    const uint8_t source = reader_u8(r);
    if (source == SOURCE_SERVER)
      read_server_book(r);
    else if (source == SOURCE_LOCAL)
      read_local_book(r);
    else
      fail(ExtendedException::ec_invalid_parameter, "Unknown book source ID " + std::to_string(source));
  } catch (const ExtendedException& e) {
    log_caught("read_network_book", e);
  }
}

void close_book_if_shown(int book_id) {
  // Only hides the window: the book, its shown page and shown_book stay, so opening it again
  // returns to the same page.
  if (book_id == book_window.shown_book) hide_book_windows();
}

void hide_book_windows() {
  if (own_window(book_window.book_win)) win_hide(book_window.book_win);
  if (own_window(book_window.paper_win)) win_hide(book_window.paper_win);
}

bool book_window_is_shown() {
  return (own_window(book_window.book_win) && win_is_shown(book_window.book_win)) ||
         (own_window(book_window.paper_win) && win_is_shown(book_window.paper_win));
}

int book_is_shown(int book_id) { return book_id == book_window.shown_book && book_window_is_shown() ? 1 : 0; }

void raise_book_window() {
  if (own_window(book_window.book_win) && win_is_shown(book_window.book_win))
    win_select(book_window.book_win);
  else if (own_window(book_window.paper_win) && win_is_shown(book_window.paper_win))
    win_select(book_window.paper_win);
}

int shown_book_id() { return book_window.shown_book; }

// Gives -1 also when an id is stored but its window is no longer one of these.
int book_window_id(bool two_page) {
  const int id = two_page ? book_window.book_win : book_window.paper_win;
  return own_window(id) ? id : -1;
}

const std::vector<PageLabel>& book_window_labels() { return book_window.labels; }

std::vector<PageLabel> book_page_labels(int shown, int pages, bool two_page, int width, int height, float scale,
                                        int border, int line_height, int (*text_width)(const char* text, float zoom)) {
  std::vector<PageLabel> labels;
  // The row sits just above the bottom border: 319 - 2 - 15 = 302.
  const int y = height - border - line_height;
  const int step = two_page ? 2 : 1;
  // align: 0 left, 1 centred, 2 right of x.
  auto add = [&](int target, const std::string& text, int x, int align) {
    const int w = text_width(text.c_str(), scale);
    const int start = align == 0 ? x : align == 1 ? x - w / 2 : x - w;
    labels.push_back(PageLabel{target, text, start, start + w, y, y + line_height, scale, false});
  };
  // The arrows appear only when there is a page to go to, so the first page has no back arrow and
  // the last no forward one.
  if (shown - step >= 0) add(shown - step, "<-", book_round(10 * scale), 0);
  add(-1, "[X]", width / 2, 1);
  if (shown + step < pages) add(shown + step, "->", book_round(static_cast<float>(width) - 10 * scale), 2);
  const int arrow = text_width("<-", scale);
  // The width between the arrows and their margins of 10 is cut into tenths: 530 wide at scale 1
  // with arrows of 16 gives (530 - 20 - 32) / 10 = 47.8, so 48.
  const int spacing = book_round((static_cast<float>(width) - 20 * scale - 2 * static_cast<float>(arrow)) / 10.0f);
  for (int i = -4; i <= 4; ++i) {
    const int target = shown + i * step;
    // The shown page gets no number, nor do targets outside the book. Two-page, page 6 shown of
    // 12: the targets are 0, 2, 4, 8 and 10, labelled 1, 3, 5, 9 and 11.
    if (i == 0 || target < 0 || target >= pages) continue;
    add(target, std::to_string(target + 1), width / 2 + i * spacing, 1);
  }
  return labels;
}

void reset_books_registry() {
  // Ends every Book pointer and reference handed out. The windows are not destroyed, only
  // forgotten: one that still draws finds no book and hides itself, and the next open_book creates
  // a new one.
  books.clear();
  book_window = BookWindow{};
}
