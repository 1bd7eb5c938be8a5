// The page tabs of the help window. Pages are drawn from the virtual grid scaled to the
// window's encyclopedia font; the hover position and the link found under it by the last
// drawing are shared by the three tabs, since only one is drawn at a time. The Encyclopedia
// tab's menu, bookmarks and search live as long as the tab; the bookmarks and the search text
// are never saved. Main thread only.
#include "windows/encyclopedia_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "chat/input_popup.h"
#include "chat/urls.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/encyclopedia.h"

namespace {

// The minimum tab size in widest characters and lines, big and small.
constexpr int MIN_BIG_COLUMNS = 46;
constexpr int MIN_SMALL_COLUMNS = 63;
constexpr int MIN_BIG_LINES = 20;
constexpr int MIN_SMALL_LINES = 24;
// x of the grid is counted in this many parts of the widest character.
constexpr double GRID_PARTS_PER_CHAR = 11.0;
// Both the measuring in metrics_of and the drawing in draw_text_item use this factor, so that
// small text advances by the width it is drawn with.
constexpr float SMALL_ZOOM = 0.785f;
constexpr float LINK_HOVER_COLOUR[3] = {0.3f, 0.6f, 1.0f};
constexpr float UNDERLINE_GREY = 0.5f;
constexpr int UNDERLINE_INSET = 4;
constexpr int HINT_GAP = 10;
// The search prompt: characters, and the field's width in characters.
constexpr int SEARCH_MAX_CHARS = 21;
constexpr int SEARCH_COLUMNS = 22;
constexpr const char* HINT_TEXT = "Right-click for search and bookmark options";
// Indexed by the same tab number as `tabs`; a null entry makes the tab start at page 0.
constexpr const char* START_PAGES[] = {"HelpPage", "newskills", nullptr};

// A window of -1 means the tab has no window. The page is an index into enc_pages.
struct page_tab {
  int window = -1;
  int page = 0;
};

// Per window: the three tabs, made again with the help window.
page_tab tabs[3];

// Per drawing: the mouse position of the last hover (-1 none), the link found under it and
// whether a left click waits for the drawing to decide.
int hover_x = -1, hover_y = -1;
// Filled by draw_text_item and emptied again before draw_encyclopedia_page returns, so it holds a
// link just while a drawing runs and for the click which that drawing passes on.
std::string link_under_mouse;
bool link_found = false;
bool click_remembered = false;

// Per Encyclopedia tab: its menu, bookmarks, search and prompt.
int64_t menu_id = -1;
int64_t results_menu_id = -1;
// These are positions in enc_index, not page numbers: the title for the menu and the target to
// open are both looked up through them.
std::vector<size_t> bookmarks;
// Line n of the results menu stands for element n, so the order must stay that of the menu's text.
std::vector<int> search_results;
bool search_pending = false;  // "Repeat Last Search" runs at the next drawing
bool hint_pending = false;
bool index_ready = false;
text_input_popup search_prompt{};
bool prompt_ready = false;

// The font measures of a drawing: S the scale, W and w the widest character and L and l the
// line height at full and small size, q the pixels of a grid unit down and k across.
struct page_metrics {
  double scale, q, k;
  int big_char, small_char, big_line, small_line;
};

// Measured anew for each drawing and layout, so a change of scale or font needs no cached values
// dropped. Example: a big line of 27 pixels gives q = 27 / 18 = 1.5, and a widest character of 22
// pixels gives k = 22 / 11 = 2.
page_metrics metrics_of(const ui_window* win) {
  page_metrics m{};
  const int category = win->font_category;
  m.scale = win->scale;
  m.big_char = font_widest_char_width(category, win->scale);
  m.small_char = font_widest_char_width(category, win->scale * SMALL_ZOOM);
  m.big_line = font_line_height(category, win->scale);
  m.small_line = font_line_height(category, win->scale * SMALL_ZOOM);
  m.q = m.big_line / static_cast<double>(ENC_BIG_LINE);
  m.k = m.big_char / GRID_PARTS_PER_CHAR;
  return m;
}

// Just the grid part is rounded; the characters to the left add whole widest-character widths.
// With k = 1, widths of 11 and 9, x = 2, 3 big and 4 small characters the edge is 2 + 33 + 36 =
// 71.
int left_px(const page_metrics& m, int x, int big_chars, int small_chars) {
  return static_cast<int>(std::floor(x * m.k + 0.5)) + big_chars * m.big_char + small_chars * m.small_char;
}

// Grid row 2, where a new page starts, lands at 2 * scale whatever the font, and rows below it
// follow the line height. With scale 1, q = 1.5, y = 20 and offset 10 the top is floor(2 + 27 +
// 0.5) - 10 = 19.
int top_px(const page_metrics& m, int y, int offset) {
  return static_cast<int>(std::floor(2 * m.scale + (y - 2) * m.q + 0.5)) - offset;
}

// The edges do not count. Both callers have already left out boxes whose top is 0 or less, so the
// "no hover" position of -1 never hits.
bool strictly_inside(int x, int y, int left, int top, int right, int bottom) {
  return x > left && x < right && y > top && y < bottom;
}

void draw_text_item(const ui_window* win, const page_metrics& m, const enc_text_item& item, int offset) {
  const int line = item.big ? m.big_line : m.small_line;
  const int top = top_px(m, item.y, offset);
  // A line is drawn whole or not at all. In a window 300 high a line of 18 pixels at top 283 would
  // end at 301 and is left out; a link scrolled out of view can therefore not be hovered or
  // clicked either.
  if (top <= 0 || top + line > win->height) return;
  const int x = left_px(m, item.x, item.big_chars, item.small_chars);
  const float zoom = static_cast<float>(m.scale) * (item.big ? 1.0f : SMALL_ZOOM);
  const int limit = win->width - x;
  if (limit <= 0) return;
  const auto* text = reinterpret_cast<const unsigned char*>(item.text.data());
  // Cut to the space up to the window's right edge, so that the hover box and the underline cover
  // no more than the visible text.
  const int width = std::min(limit, font_text_width(text, item.text.size(), win->font_category, zoom));
  const float own[3] = {item.r, item.g, item.b};
  const float* colour = own;
  // Hit testing happens here because the box is known while drawing. Should two links overlap, the
  // later one on the page wins.
  if (item.is_link && strictly_inside(hover_x, hover_y, x, top, x + width, top + line)) {
    colour = LINK_HOVER_COLOUR;
    link_under_mouse = item.link;
    link_found = true;
  }
  render_text(x, top, text, item.text.size(), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_WIDTH_LIMIT, limit, TEXT_OPTION_TEXT_COLOUR, static_cast<double>(colour[0]),
              static_cast<double>(colour[1]), static_cast<double>(colour[2]), TEXT_OPTION_LIST_END);
  if (item.is_link && widget_gl_ready()) {
    // Lines carry no texture coordinates, so texturing is off for the underline and on again for
    // the text and pictures that follow.
    glDisable(GL_TEXTURE_2D);
    glColor3f(UNDERLINE_GREY, UNDERLINE_GREY, UNDERLINE_GREY);
    glBegin(GL_LINES);
    glVertex2i(x + UNDERLINE_INSET, top + line);
    glVertex2i(x + width - UNDERLINE_INSET, top + line);
    glEnd();
    glEnable(GL_TEXTURE_2D);
  }
}

void draw_picture(const enc_image_item& image, int left, int top, int right, int bottom) {
  if (image.texture == TEXTURE_NONE || !widget_gl_ready()) return;
  glColor3f(1.0f, 1.0f, 1.0f);
  bind_texture_handle(image.texture);
  glBegin(GL_QUADS);
  emit_textured_quad(left, top, right, bottom, image.u_start, image.v_start, image.u_end, image.v_end);
  glEnd();
}

void draw_images(const ui_window* win, const page_metrics& m, const std::vector<enc_image_item>& images, int offset) {
  for (size_t i = 0; i < images.size(); ++i) {
    const enc_image_item& image = images[i];
    // A mouseover picture is not drawn in its own turn; the picture before it draws it in its
    // place when hovered.
    if (image.mouseover) continue;
    const int left = left_px(m, image.x, image.big_chars, image.small_chars);
    const int right = left_px(m, image.x_end, image.big_chars_end, image.small_chars_end);
    const int top = top_px(m, image.y, offset);
    if (top <= 0) continue;
    // The height is scaled by the ratio found across, not by q, so the picture keeps its
    // proportions when character width and line height scale differently. A box from 0 to 110
    // units with k = 2 is 220 pixels wide, the ratio is 2, and 50 units of height become 100
    // pixels. A box with no width in units takes ratio 1 to avoid dividing by zero.
    const int units = image.x_end - image.x;
    const double ratio = units == 0 ? 1.0 : static_cast<double>(right - left) / units;
    const int height = static_cast<int>(std::floor((image.y_end - image.y) * ratio + 0.5));
    if (top + height > win->height) continue;
    // Just the direct successor can replace a picture, and it is drawn in the box of the one it
    // replaces.
    const bool swap = i + 1 < images.size() && images[i + 1].mouseover &&
                      strictly_inside(hover_x, hover_y, left, top, right, top + height);
    draw_picture(swap ? images[i + 1] : image, left, top, right, top + height);
  }
}

// The page must be a valid index, since it is not checked here; both callers turn away a failed
// look-up first. Position and range change with the page, as one scrollbar serves whichever page
// the tab shows.
void show_page(int tab_window, int* current_page, int page) {
  *current_page = page;
  wgt_scrollbar_set_pos(tab_window, ENC_SCROLLBAR_ID, 0);
  wgt_scrollbar_set_max(tab_window, ENC_SCROLLBAR_ID, enc_pages[static_cast<size_t>(page)].height);
}

// Finds the tab by window id. Null for a null window or one that belongs to no tab, which the
// handlers answer with 0.
page_tab* tab_of(const ui_window* win) {
  for (page_tab& tab : tabs)
    if (win && tab.window == win->id) return &tab;
  return nullptr;
}

// --- The three tabs' handlers ---

int draw_tab(ui_window* win) {
  page_tab* tab = tab_of(win);
  if (!tab) return 0;
  if (tab == &tabs[ENC_TAB_ENCYCLOPEDIA] && search_pending) {
    search_pending = false;
    // The copy keeps the argument apart from enc_last_search, which search_encyclopedia assigns
    // from it.
    const std::string again = enc_last_search;
    search_encyclopedia(again.c_str());
  }
  // The search may have moved the page; the drawing shows the one current now.
  draw_encyclopedia_page(win, tab->page, ENC_SCROLLBAR_ID);
  // One hover buys one drawing of the hint, so it disappears once the hover events stop. It is
  // placed below the window's bottom edge, not over the page.
  if (tab == &tabs[ENC_TAB_ENCYCLOPEDIA] && hint_pending) {
    hint_pending = false;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    win_font_draw(0, win->height + HINT_GAP, HINT_TEXT, static_cast<int>(strlen(HINT_TEXT)), FONT_CATEGORY_UI,
                  win->small_zoom, white, window_width - 80, 1);
  }
  return 1;
}

// Passes the address of the tab's own page, so that following a link in one tab leaves the pages
// of the other two alone.
int click_tab(ui_window* win, int x, int y, int flags) {
  page_tab* tab = tab_of(win);
  return tab ? encyclopedia_page_click(win, x, y, flags, &tab->page, ENC_SCROLLBAR_ID) : 0;
}

int hover_tab(ui_window* win, int x, int y) { return remember_encyclopedia_mouse(win, x, y); }

int hover_encyclopedia_tab(ui_window* win, int x, int y) {
  hint_pending = true;
  return remember_encyclopedia_mouse(win, x, y);
}

// The minimum size: room for a line of big and of small text and a page's worth of lines.
void lay_out(ui_window* win) {
  // With widest characters of 11 and 9 pixels the width is max(46 * 11, 63 * 9) = max(506, 567) =
  // 567: either text size can be the one that decides.
  const page_metrics m = metrics_of(win);
  const int width = std::max(MIN_BIG_COLUMNS * m.big_char, MIN_SMALL_COLUMNS * m.small_char);
  const int height = std::max(MIN_BIG_LINES * m.big_line, MIN_SMALL_LINES * m.small_line);
  win_set_min_size(win->id, width, height);
  // The window grows to a raised minimum but keeps a larger size it already has.
  win_resize(win->id, std::max(win->width, width), std::max(win->height, height));
}

int rescale_tab(ui_window* win) {
  lay_out(win);
  return 1;
}

int font_changed(ui_window* win, int category) {
  if (category != win->font_category) return 0;
  lay_out(win);
  return 1;
}

int resize_tab(ui_window* win, int width, int height) {
  // Keeps the scrollbar at the right edge over the full height, with at least one pixel of length.
  wgt_move(win->id, ENC_SCROLLBAR_ID, width - win->box_size, 0);
  wgt_resize(win->id, ENC_SCROLLBAR_ID, win->box_size, std::max(1, height));
  return 1;
}

int destroy_tab(ui_window* win) {
  page_tab* tab = tab_of(win);
  if (!tab) return 0;
  // From here on tab_of no longer finds this window, so its handlers do nothing for it.
  tab->window = -1;
  if (tab == &tabs[ENC_TAB_ENCYCLOPEDIA]) {
    if (prompt_ready) ipu_release(&search_prompt);
    prompt_ready = false;
    if (menu_id >= 0) ctxmenu_destroy(menu_id);
    if (results_menu_id >= 0) ctxmenu_destroy(results_menu_id);
    // Back to -1 so that neither a later destruction nor reset_encyclopedia_tabs destroys the same
    // menus twice.
    menu_id = results_menu_id = -1;
  }
  return 1;
}

// --- The Encyclopedia tab's search and bookmarks ---

int search_typed(const char* text, void*) {
  search_encyclopedia(text);
  return 1;
}

void open_search_prompt(int x, int y) {
  ui_window* win = win_get(tabs[ENC_TAB_ENCYCLOPEDIA].window);
  if (!win || !index_ready) return;
  // The prompt is set up once per tab window, at its first opening; later openings just move and
  // show it. destroy_tab releases it and clears the flag, so a new window gets its own.
  if (!prompt_ready) {
    ipu_setup(&search_prompt, win->id, SEARCH_MAX_CHARS, 1, SEARCH_COLUMNS, nullptr, search_typed);
    prompt_ready = true;
  }
  search_prompt.x = x;
  search_prompt.y = y;
  ipu_show(&search_prompt, encycl_search_prompt_str);
}

int key_encyclopedia_tab(ui_window*, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (!index_ready) return 0;
  if (character != '/' && !key_binding_matches(K_MARKFILTER, key, modifiers)) return 0;
  open_search_prompt(x, y);
  return 1;
}

int results_choice(ui_window*, int, int, int, int line) {
  // A line outside the current results is refused, as a later search may have replaced the list.
  if (line < 0 || line >= static_cast<int>(search_results.size())) return 0;
  open_page(static_cast<size_t>(search_results[static_cast<size_t>(line)]));
  return 1;
}

// The bookmark of the tab's current page, or the end.
std::vector<size_t>::iterator bookmark_of_current() {
  const int page = tabs[ENC_TAB_ENCYCLOPEDIA].page;
  if (page < 0 || page > enc_last_page()) return bookmarks.end();
  // Compares pages, not index entries: several titles can lead to one page, and a bookmark made
  // under one of them counts for all. Entries beyond the index are passed over.
  return std::find_if(bookmarks.begin(), bookmarks.end(), [&](size_t entry) {
    return entry < enc_index.size() && find_encyclopedia_page(enc_index[entry].target.c_str()) == page;
  });
}

void rebuild_menu_text() {
  if (menu_id < 0) return;
  std::string text = cm_encycl_base_str;
  // The separator must start on a line of its own, or the numbering of the bookmark lines after it
  // would shift.
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (!bookmarks.empty()) {
    text += "--\n";
    // An entry beyond the index still takes up a line, so that line numbers and positions in
    // `bookmarks` stay in step.
    for (size_t entry : bookmarks) text += (entry < enc_index.size() ? enc_index[entry].title : "--") + "\n";
  }
  ctxmenu_set_text(menu_id, text.c_str(), encyclopedia_menu_choice);
}

void bookmark_current_page() {
  if (bookmarks.size() >= ENC_MAX_BOOKMARKS || bookmark_of_current() != bookmarks.end()) return;
  const int page = tabs[ENC_TAB_ENCYCLOPEDIA].page;
  if (page < 0 || page > enc_last_page()) return;
  // Takes the first index entry whose target is the current page. A page that no index entry leads
  // to gets no bookmark, because a bookmark needs an entry for its title.
  for (size_t i = 0; i < enc_index.size(); ++i)
    if (find_encyclopedia_page(enc_index[i].target.c_str()) == page) {
      bookmarks.push_back(i);
      rebuild_menu_text();
      return;
    }
}

// The lines are greyed at the moment of showing, so changes of page, search or bookmarks need not
// update the menu's grey state themselves.
void before_menu_shows(ui_window*, int, int, int, ui_window*) { grey_encyclopedia_menu(); }

}  // namespace

// --- Shared page drawing and clicks ---

int draw_encyclopedia_page(ui_window* win, int page, int scrollbar_id) {
  if (!win) return 0;
  // The link is found afresh by each drawing. A page outside the store draws nothing but still
  // goes through the resets below.
  link_found = false;
  link_under_mouse.clear();
  if (page >= 0 && page <= enc_last_page()) {
    const enc_page& p = enc_pages[static_cast<size_t>(page)];
    const page_metrics m = metrics_of(win);
    const int position = std::max(0, wgt_scrollbar_get_pos(win->id, scrollbar_id));
    // The scroll position is in grid units and becomes pixels here: position 40 with q = 1.5 moves
    // the page up by 60.
    const int offset = static_cast<int>(std::floor(position * m.q + 0.5));
    for (const enc_text_item& item : p.texts) draw_text_item(win, m, item, offset);
    draw_images(win, m, p.images, offset);
  }
  // A left click is acted on here, after the page has been drawn and the link under the mouse is
  // known. The window's click handler is called with no flags, which encyclopedia_page_click takes
  // as "follow the link". This must come before the resets, since that function reads link_found
  // and link_under_mouse. The new page appears at the next drawing.
  if (click_remembered && link_found) {
    if (auto handler = reinterpret_cast<win_click_handler>(win_get_handler(win, WHK_CLICK))) handler(win, -1, -1, 0);
  }
  // Dropped even when no link was hit, so that a click on empty space cannot open a link hovered
  // later.
  click_remembered = false;
  link_found = false;
  link_under_mouse.clear();
  // A hover position serves one drawing; without a new hover event the next one highlights
  // nothing.
  hover_x = hover_y = -1;
  return 1;
}

int encyclopedia_page_click(ui_window* win, int, int, int flags, int* current_page, int scrollbar_id) {
  if (!win || !current_page) return 0;
  if (flags & CLICK_FLAG_WHEEL_UP) {
    wgt_scrollbar_step_up(win->id, scrollbar_id);
    return 1;
  }
  if (flags & CLICK_FLAG_WHEEL_DOWN) {
    wgt_scrollbar_step_down(win->id, scrollbar_id);
    return 1;
  }
  if (flags & CLICK_FLAG_LEFT) {
    click_remembered = true;
    return 1;
  }
  // Reached with a link just when draw_encyclopedia_page calls back during a drawing; at other
  // times link_found is false and the click is not handled.
  if ((flags & (CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT)) || !link_found) return 0;
  const std::string target = link_under_mouse;
  if (encyclopedia_link_is_web(target)) {
    open_url_in_browser(target.c_str());
    return 1;
  }
  const int page = find_encyclopedia_page(target.c_str());
  // A link to a page that does not exist uses up the click and leaves the current page as it is.
  if (page < 0) return 1;
  *current_page = page;
  wgt_scrollbar_set_pos(win->id, scrollbar_id, 0);
  wgt_scrollbar_set_max(win->id, scrollbar_id, enc_pages[static_cast<size_t>(page)].height);
  return 1;
}

// Returns 0, so the hover is noted but not reported as handled.
int remember_encyclopedia_mouse(ui_window*, int x, int y) {
  hover_x = x;
  hover_y = y;
  return 0;
}

// --- Opening the tabs ---

namespace {

void build_page_tab(int window_id, int which) {
  ui_window* win = win_get(window_id);
  if (!win) return;
  page_tab& tab = tabs[which];
  tab.window = window_id;
  const char* start = START_PAGES[which];
  // A tab whose start page is missing shows the first page rather than none.
  tab.page = start ? std::max(0, find_encyclopedia_page(start)) : 0;
  // Scale and font category come before lay_out, which measures with both; the scrollbar comes
  // after it, since it is placed by the width and height lay_out settles.
  mwin_attach_scale(window_id, MW_HELP);
  win_set_font(window_id, FONT_CATEGORY_ENCYCLOPEDIA);
  win_set_handler(window_id, WHK_DRAW, draw_tab);
  win_set_handler(window_id, WHK_CLICK, click_tab);
  win_set_handler(window_id, WHK_RESIZE, resize_tab);
  win_set_handler(window_id, WHK_RESCALE, rescale_tab);
  win_set_handler(window_id, WHK_NEW_FONT, font_changed);
  win_set_handler(window_id, WHK_DESTROY, destroy_tab);
  lay_out(win);
  // With no pages loaded the tab stands at page 0 while the last page is -1, so the range is 0 and
  // the store is not read.
  const int range = tab.page <= enc_last_page() ? enc_pages[static_cast<size_t>(tab.page)].height : 0;
  wgt_add_scrollbar_full(window_id, ENC_SCROLLBAR_ID, nullptr, win->width - win->box_size, 0, win->box_size,
                         std::max(1, win->height), win->scale, 0, 0, ENC_SCROLL_STEP, range);
}

}  // namespace

void init_help_tab(int window_id) {
  build_page_tab(window_id, ENC_TAB_HELP);
  win_set_handler(window_id, WHK_HOVER, hover_tab);
}

void init_skills_tab(int window_id) {
  build_page_tab(window_id, ENC_TAB_SKILLS);
  win_set_handler(window_id, WHK_HOVER, hover_tab);
}

void init_encyclopedia_tab(int window_id) {
  build_page_tab(window_id, ENC_TAB_ENCYCLOPEDIA);
  if (!win_get(window_id)) return;
  index_ready = build_encyclopedia_index() != 0;
  // With fewer than two pages the tab keeps the drawing and scrolling set up above, but gets no
  // menu, hover or key handler.
  if (!index_ready) return;
  win_set_handler(window_id, WHK_HOVER, hover_encyclopedia_tab);
  win_set_handler(window_id, WHK_KEY, key_encyclopedia_tab);
  menu_id = ctxmenu_create(cm_encycl_base_str, encyclopedia_menu_choice);
  // Bookmarks are not cleared when the tab's window is destroyed, so this puts them into the new
  // menu.
  rebuild_menu_text();
  ctxmenu_set_pre_show(menu_id, before_menu_shows);
  ctxmenu_attach_window(menu_id, window_id);
}

// --- Index, search and bookmarks ---

void open_page(size_t index_entry) {
  if (index_entry >= enc_index.size()) return;
  const int page = find_encyclopedia_page(enc_index[index_entry].target.c_str());
  // Index targets come from the links' own texts and may name a page that was never loaded; the
  // tab then stays where it is.
  if (page < 0) {
    fprintf(stderr, "Weird, open_page(%lu) not found. [%s]\n", static_cast<unsigned long>(index_entry),
            enc_index[index_entry].title.c_str());
    return;
  }
  page_tab& tab = tabs[ENC_TAB_ENCYCLOPEDIA];
  show_page(tab.window, &tab.page, page);
}

void search_encyclopedia(const char* text) {
  if (!text) return;
  // Remembered before the outcome is known, so a search without hits can be repeated too.
  enc_last_search = text;
  search_results = search_encyclopedia_titles(text);
  if (search_results.empty()) return;
  if (search_results.size() == 1) {
    open_page(static_cast<size_t>(search_results.front()));
    return;
  }
  std::string lines;
  for (int entry : search_results) lines += enc_index[static_cast<size_t>(entry)].title + "\n";
  // There is one results menu at a time. It is replaced just when there are several hits; a single
  // hit opens its page directly.
  if (results_menu_id >= 0) ctxmenu_destroy(results_menu_id);
  results_menu_id = ctxmenu_create(lines.c_str(), results_choice);
  ctxmenu_open(results_menu_id, tabs[ENC_TAB_ENCYCLOPEDIA].window, -1);
}

int encyclopedia_menu_choice(ui_window* win, int, int mx, int my, int line) {
  switch (line) {
    case ENC_MENU_INDEX: {
      const int page = find_encyclopedia_page("index");
      if (page < 0) return 0;
      page_tab& tab = tabs[ENC_TAB_ENCYCLOPEDIA];
      show_page(tab.window, &tab.page, page);
      return 1;
    }
    case ENC_MENU_SEARCH:
      open_search_prompt(win ? mx : 0, win ? my : 0);
      return 1;
    case ENC_MENU_REPEAT:
      if (enc_last_search.empty()) return 0;
      // A search may open a menu of its own, so it is left to the next draw_tab instead of running
      // inside this menu's handler.
      search_pending = true;
      return 1;
    case ENC_MENU_BOOKMARK:
      bookmark_current_page();
      return 1;
    case ENC_MENU_UNBOOKMARK: {
      const auto at = bookmark_of_current();
      if (at == bookmarks.end()) return 0;
      bookmarks.erase(at);
      rebuild_menu_text();
      return 1;
    }
    case ENC_MENU_CLEAR:
      bookmarks.clear();
      rebuild_menu_text();
      return 1;
    default:
      break;
  }
  // Lines after the fixed part map straight to positions: ENC_MENU_FIRST_BOOKMARK + 2 opens
  // bookmarks[2]. Lines before it give a negative number and are not handled.
  const int mark = line - ENC_MENU_FIRST_BOOKMARK;
  if (mark < 0 || mark >= static_cast<int>(bookmarks.size())) return 0;
  open_page(bookmarks[static_cast<size_t>(mark)]);
  return 1;
}

void grey_encyclopedia_menu() {
  if (menu_id < 0) return;
  const bool marked = bookmark_of_current() != bookmarks.end();
  // Without an "index" page the index line has nothing to show.
  ctxmenu_grey_line(menu_id, ENC_MENU_INDEX, find_encyclopedia_page("index") < 0);
  ctxmenu_grey_line(menu_id, ENC_MENU_REPEAT, enc_last_search.empty());
  // The same two conditions under which bookmark_current_page refuses: the list is full, or this
  // page already has a bookmark.
  ctxmenu_grey_line(menu_id, ENC_MENU_BOOKMARK, bookmarks.size() >= ENC_MAX_BOOKMARKS || marked);
  ctxmenu_grey_line(menu_id, ENC_MENU_UNBOOKMARK, !marked);
  ctxmenu_grey_line(menu_id, ENC_MENU_CLEAR, bookmarks.empty());
}

int encyclopedia_tab_page(int tab) { return tab >= 0 && tab < 3 ? tabs[tab].page : -1; }
int encyclopedia_tab_window(int tab) { return tab >= 0 && tab < 3 ? tabs[tab].window : -1; }
const std::vector<size_t>& encyclopedia_bookmarks() { return bookmarks; }
int64_t encyclopedia_menu() { return menu_id; }
int64_t encyclopedia_search_menu() { return results_menu_id; }

// Releases what destroy_tab would, then clears the shared state as well. The windows themselves
// are not destroyed; with the tabs back at -1 their handlers find no tab and return 0.
void reset_encyclopedia_tabs() {
  if (prompt_ready) ipu_release(&search_prompt);
  prompt_ready = false;
  if (menu_id >= 0) ctxmenu_destroy(menu_id);
  if (results_menu_id >= 0) ctxmenu_destroy(results_menu_id);
  menu_id = results_menu_id = -1;
  for (page_tab& tab : tabs) tab = page_tab{};
  bookmarks.clear();
  search_results.clear();
  enc_last_search.clear();
  search_pending = hint_pending = index_ready = false;
  hover_x = hover_y = -1;
  link_found = click_remembered = false;
  link_under_mouse.clear();
}
