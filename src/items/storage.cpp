// The storage window: the category and item tables the server fills, the window with its two
// scrolling lists, the item filter, the console listing and the requests (list a category,
// deposit, examine). Withdrawals are sent by the inventory window, where a dragged storage
// item is dropped.
//
// Invariants: entries past storage_category_count have id -1; an item entry with quantity 0
// is free; `dragged_storage_item` and `hovered_storage_item` are -1 or name an entry that held
// an item when chosen (the refresh after every items message ends a drag whose entry emptied).
//
// Main thread only.
#include "items/storage.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actors_list.h"
#include "chat/server_text.h"
#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "items/inventory.h"
#include "items/inventory_window.h"
#include "items/item_grid.h"
#include "items/item_info.h"
#include "items/item_lists.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/named_colours.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"

// These switches are bound by address to the title menu in create_window, so they must outlive the
// window. sort_items and sort_categories act when a message arrives, while disable_filter is
// consulted at every key, drawing pass and recomputing of the marks.
storage_switches storage_window_switches = {0, 0, 0, 0, 0};

// Per run: overwritten by the next category list or items message; nothing here is saved.
storage_category storage_categories[STORAGE_CATEGORY_COUNT];
// Bounds every walk over the categories. Entries beyond it stay in the array with id -1 and an
// empty name.
int storage_category_count = 0;
// An index into storage_categories, set when a full items message names a known category and not
// when the player clicks one. Until that answer comes, it still names the category whose items are
// in the table.
int selected_category = -1;
storage_item storage_items[STORAGE_ITEM_COUNT];
int storage_item_count = 0;
// Holds the server's storage id, not an index, so it still names the same item after sort_items
// has moved the entries. The dragged and hovered values are indices and need care whenever the
// table changes.
int chosen_storage_id = -1;
int hovered_storage_item = -1;
int dragged_storage_item = -1;
char storage_text[STORAGE_TEXT_SIZE];
// Set from the category names in set_storage_categories. It turns a left click into an examine,
// refuses deposits, stops drags from starting, tints the grid and keeps close_storage_window from
// hiding the window.
int storage_view_only = 0;
int storage_open = 0;
// The storage_clock value at the last refused deposit; 0 means that no refusal is being shown.
uint32_t storage_refused_time = 0;
// Must count in milliseconds like SDL_GetTicks, since storage_grid_colour compares its differences
// with STORAGE_REFUSAL_FLASH_MS.
uint32_t (*storage_clock)() = SDL_GetTicks;
char storage_filter_text[STORAGE_FILTER_SIZE];
// Runs parallel to storage_items by index, so it must be recomputed whenever entries move or
// change. A nonzero mark means that the item does not match the filter and is drawn shaded.
int storage_filter_marks[STORAGE_ITEM_COUNT];

namespace {

constexpr int GRID_COLUMNS = 6, GRID_ROWS = 6;
constexpr float CELL = 32.0f, BORDER = 10.0f;
constexpr int TEXT_LINES = 2;
// The bar ids must not be 0, because click_window uses 0 for "no scrollbar under the mouse".
constexpr uint32_t CATEGORY_BAR_ID = 1200;
constexpr uint32_t ITEM_BAR_ID = 1201;
// As the first byte of an items message this announces one record to merge into the table. With
// any other first byte the message replaces the whole table, and the number of records is worked
// out from its length.
constexpr uint8_t SINGLE_ITEM_MARKER = 255;
// Compared byte for byte with the names the server sends, so it must not be translated. One
// category of this name makes the whole storage view-only.
constexpr const char* QUEST_CATEGORY = "Quest";
constexpr int LISTING_HEADER_COLOUR = 10;
constexpr int LISTING_LINE_COLOUR = 6;
constexpr int COMBAT_REFUSAL_COLOUR = 0;
// Used in two ways: as an index into text_colour_table when the text is drawn, and added to 127 as
// the leading colour byte of a text written here.
constexpr int STORAGE_TEXT_COLOUR = 6;
constexpr float REFUSED_GRID[3] = {0.8f, 0.2f, 0.2f};
constexpr float VIEW_ONLY_GRID[3] = {0.37f, 0.37f, 0.39f};
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr const char* INCOMPLETE_ITEMS = "Got incomplete storage items update from the server";
constexpr const char* LISTING_HEADER = "%s: [Quantity Description (Id/Image ID)]";
constexpr const char* LISTING_LINE = "%d %s (%d/%d)";
constexpr const char* COMBAT_REFUSAL = "You can't do this during combat!";
constexpr const char* REOPEN_NOTE = "Reopen for setting to take effect";
constexpr const char* FILTER_LINE = "%s[%s]";
constexpr const char* FILTER_LABEL = "Filter: ";
constexpr const char* FILTER_HELP = "Type text - filter items.";

// Title menu lines after the window manager's own 0-5 and the separator 6.
enum title_line : int {
  // The numbers are positions in the title menu. They must keep step with the entries of
  // cm_storage_menu_str and cm_dialog_options_str, which create_window appends in that order.
  LINE_PRINT = 7,
  LINE_SORT_CATEGORIES = 8,
  LINE_SORT_ITEMS = 9,
  LINE_DISABLE_FILTER = 10,
  LINE_AUTOCLOSE = 11,
  LINE_AUTO_SELECT = 12,
};

// Per run: the window and its layout.
int storage_win = -1;
// All zero until the first lay_out. The hit tests and the category scrolling check for zero rows
// or heights, which also keeps category_at from dividing by zero.
storage_layout layout{};
// Per run: the wrapped copy of the storage text and whether it must be wrapped again.
unsigned char wrapped_text[STORAGE_TEXT_SIZE * 2 + 3];
// Set when the text, the font or the width changes. draw_text_area does the wrapping at the next
// drawing, so several changes between two frames cost one pass.
bool wrap_again = true;
// Per category list: an item search of the item lists waiting for its category's items.
struct locate_request {
  // An index into the current category table, so it means nothing after a new category list;
  // set_storage_categories therefore drops the request.
  int category_index;  // -1 none
  int image_id;
  int unique_id;
};
locate_request pending_locate = {-1, 0, -1};
// Per listing: what "Print Items To Console" is printing.
struct listing_entry {
  int quantity;
  int unique_id;
  int image_id;
};
listing_entry listing[STORAGE_ITEM_COUNT];
// The next entry waiting for its description. Texts carry no item id here, so they are paired with
// entries purely by order of arrival.
int listing_next = 0;
int listing_count = 0;
int listing_category = -1;

void send_bytes(const uint8_t* bytes, int length) { send_message_buffer(bytes, length); }

// Accepts any index, including -1 and one past the table. Callers rely on that when a scrolled
// grid cell lies beyond the last entry.
bool holds_item(int index) { return index >= 0 && index < STORAGE_ITEM_COUNT && storage_items[index].quantity > 0; }

// Returns the index in the table as it stands now, possibly sorted, or -1. With duplicate ids the
// first one wins.
int category_with_id(int id) {
  for (int i = 0; i < storage_category_count; ++i)
    if (storage_categories[i].id == id) return i;
  return -1;
}

// Writes straight into the window's own name buffer. It does nothing before the window exists,
// which is why create_window builds its first title itself.
void set_title(int category_index) {
  ui_window* win = win_get(storage_win);
  if (win) storage_window_title(category_index, win->name, sizeof(win->name));
}

// Marks a category selected and every other selected one plain again.
void mark_selected(int index) {
  for (int i = 0; i < storage_category_count; ++i)
    if (i != index && storage_categories[i].colour == CATEGORY_SELECTED) storage_categories[i].colour = CATEGORY_PLAIN;
  if (index >= 0 && index < storage_category_count) storage_categories[index].colour = CATEGORY_SELECTED;
}

// Counts rows up to the last used entry, so free entries in between still take up space. With the
// last item at index 5 it gives (5 + 6) / 6 = 1 row, at index 6 it gives 2, and an empty table
// gives (-1 + 6) / 6 = 0.
int item_rows_in_use() {
  int last = -1;
  for (int i = 0; i < STORAGE_ITEM_COUNT; ++i)
    if (storage_items[i].quantity > 0) last = i;
  return (last + GRID_COLUMNS) / GRID_COLUMNS;
}

void recompute_filter_marks() {
  std::fill(std::begin(storage_filter_marks), std::end(storage_filter_marks), 0);
  // The marks were cleared just above, so leaving here shows every item unshaded. The typed text
  // is kept and applies again once the filter is switched back on.
  if (storage_window_switches.disable_filter || !storage_filter_text[0] || storage_item_count == 0) return;
  item_id_pair ids[STORAGE_ITEM_COUNT];
  // Free entries are passed along too, so that the marks keep the same indices as storage_items.
  for (int i = 0; i < STORAGE_ITEM_COUNT; ++i) ids[i] = {storage_items[i].unique_id, storage_items[i].image_id};
  mark_items_not_matching(storage_filter_marks, ids, STORAGE_ITEM_COUNT, storage_filter_text);
}

// Known exactly by name first (byte order), then the other items in their order, the free
// entries last.
void sort_items() {
  struct keyed {
    storage_item item;
    bool known;
    std::string name;
  };
  // The names are looked up once per item before sorting, so the comparison itself does no
  // lookups.
  std::vector<keyed> keyed_items;
  keyed_items.reserve(STORAGE_ITEM_COUNT);
  for (const storage_item& item : storage_items) {
    // Exactly one match is required: with none there is no name, and with several the name would
    // be ambiguous. Both cases sort as unknown.
    const bool known = item.quantity > 0 && count_item_info_matches(item.unique_id, item.image_id) == 1;
    keyed_items.push_back({item, known, known ? get_item_name(item.unique_id, item.image_id) : ""});
  }
  // Two unknown items or two free entries compare as equal, and the stable sort then keeps their
  // order. For example, an unknown item, "Wood", a free entry and "Coal" become "Coal", "Wood",
  // the unknown item, the free entry.
  std::stable_sort(keyed_items.begin(), keyed_items.end(), [](const keyed& a, const keyed& b) {
    const bool a_empty = a.item.quantity <= 0, b_empty = b.item.quantity <= 0;
    if (a_empty != b_empty) return b_empty;
    if (a.known != b.known) return a.known;
    return a.known && strcmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  for (int i = 0; i < STORAGE_ITEM_COUNT; ++i) storage_items[i] = keyed_items[static_cast<size_t>(i)].item;
}

// After every items message: drags of emptied entries end, the items are sorted and marked
// by the filter, and the item scrollbar covers the rows in use.
void refresh_items() {
  // Must come before the sorting, which would otherwise read the storage id of an entry that no
  // longer holds anything.
  if (dragged_storage_item >= 0 && !holds_item(dragged_storage_item)) dragged_storage_item = -1;
  if (storage_window_switches.sort_items) {
    // Sorting moves entries: the drag follows its item.
    const int dragged_id = dragged_storage_item >= 0 ? storage_items[dragged_storage_item].storage_id : -1;
    sort_items();
    if (dragged_id >= 0) {
      dragged_storage_item = -1;
      for (int i = 0; i < STORAGE_ITEM_COUNT && dragged_storage_item < 0; ++i)
        if (storage_items[i].storage_id == dragged_id && storage_items[i].quantity > 0) dragged_storage_item = i;
    }
  }
  // Must follow the sorting, because the marks belong to positions and not to items.
  recompute_filter_marks();
  wgt_scrollbar_set_max(storage_win, ITEM_BAR_ID, std::max(0, item_rows_in_use() - (GRID_ROWS - 1)));
}

// Moves the list only as far as needed to bring the selected category into view. With 11 visible
// rows, top row 0 and category 14 selected, the new top is 14 - 11 + 1 = 4, which shows rows 4 to
// 14. A category already in view causes no movement.
void scroll_to_selected_category() {
  if (selected_category < 0 || layout.category_rows <= 0) return;
  const int top = wgt_scrollbar_get_pos(storage_win, CATEGORY_BAR_ID);
  if (top < 0) return;
  if (selected_category < top)
    wgt_scrollbar_set_pos(storage_win, CATEGORY_BAR_ID, selected_category);
  else if (selected_category >= top + layout.category_rows)
    wgt_scrollbar_set_pos(storage_win, CATEGORY_BAR_ID, selected_category - layout.category_rows + 1);
}

// The unique ids decide only when both sides have one; otherwise the image id does. Looking for
// unique id 500 with image 7 accepts an item with image 7 and no unique id, but refuses one with
// image 7 and unique id 501.
bool matches(const storage_item& item, int image_id, int unique_id) {
  if (unique_id != -1 && item.unique_id != -1) return item.unique_id == unique_id;
  return item.image_id == image_id;
}

void refuse_pick() {
  play_named_sound("alert1");
  flash_item_list_pick_failure();
}

// Chooses the first item matching (image id, unique id); it is dragged unless view-only.
void choose_item(int image_id, int unique_id) {
  for (int i = 0; i < STORAGE_ITEM_COUNT; ++i) {
    // Free entries are skipped first because they can still carry the ids of the item they held
    // before: a full items message resets only their quantity.
    if (storage_items[i].quantity <= 0 || !matches(storage_items[i], image_id, unique_id)) continue;
    chosen_storage_id = storage_items[i].storage_id;
    if (storage_view_only) {
      play_named_sound("Button Click");
    } else {
      dragged_storage_item = i;
      play_named_sound("Drag Item");
    }
    return;
  }
  refuse_pick();
}

// Sends the id low byte first: 300 goes out as 44, 1. Storage ids arrive as 16-bit values, so two
// bytes hold them completely. The answer comes back as a text through show_storage_text.
void send_examine(int storage_id) {
  const uint8_t message[3] = {EXAMINE_STORAGE_ITEM, static_cast<uint8_t>(storage_id),
                              static_cast<uint8_t>(storage_id >> 8)};
  send_bytes(message, sizeof(message));
}

void send_list_category(int id) {
  const uint8_t message[2] = {LIST_STORAGE_CATEGORY, static_cast<uint8_t>(id)};
  send_bytes(message, sizeof(message));
}

// One storage item record at the reader; false when the payload ends inside it.
bool read_item_record(byte_reader& r, storage_item* out) {
  out->image_id = reader_u16_le(r);
  const uint32_t quantity = reader_u32_le(r);
  out->storage_id = reader_u16_le(r);
  out->unique_id = item_uid_enabled ? reader_i16_le(r) : static_cast<int16_t>(-1);
  // A quantity past an int is more than any stack can hold: it is kept at the largest.
  out->quantity = quantity > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(quantity);
  return !r.overrun;
}

// Image id 2 bytes, quantity 4, storage id 2, and 2 more for the unique id when those are enabled.
// set_storage_items divides by this to count the records, so it must change together with
// read_item_record.
int record_size() { return item_uid_enabled ? 10 : 8; }

// ---- layout ----

int widest_category_name(const ui_window* win) {
  int widest = 0;
  for (int i = 0; i < storage_category_count; ++i) {
    const char* name = storage_categories[i].name;
    widest = std::max(widest, win_font_text_width(name, static_cast<int>(strlen(name)), win->font_category,
                                                  win->small_zoom));
  }
  return widest;
}

// Computes the layout first, then places the scrollbars and sizes the window from it. It has to
// run again whenever the scale, the font or the category names change, since the widest name sets
// the width of the left column and everything to the right of it.
int lay_out(ui_window* win) {
  layout = compute_storage_layout({win->scale, win->small_line_height, win->box_size, widest_category_name(win)});
  wgt_move(storage_win, CATEGORY_BAR_ID, layout.category_bar_x, layout.border);
  wgt_resize(storage_win, CATEGORY_BAR_ID, win->box_size, layout.list_height);
  wgt_move(storage_win, ITEM_BAR_ID, layout.item_bar_x, layout.border);
  wgt_resize(storage_win, ITEM_BAR_ID, win->box_size, layout.list_height);
  wgt_scrollbar_set_max(storage_win, CATEGORY_BAR_ID, std::max(1, storage_category_count - layout.category_rows));
  win_resize(storage_win, layout.width, layout.height);
  // The text width and the zoom may both have changed, so the old line breaks no longer fit.
  wrap_again = true;
  return 1;
}

int font_changed(ui_window* win, int) { return lay_out(win); }

// The item list scrolls by whole rows: position 2 makes entry 12 the first in the grid. A negative
// position counts as row 0.
int first_visible_item() {
  const int row = wgt_scrollbar_get_pos(storage_win, ITEM_BAR_ID);
  return std::max(0, row) * GRID_COLUMNS;
}

// Turns a point into a category index, or -1 outside the rows in use. With the text starting at y
// 20 and rows 15 high, y 52 lies in row (52 - 20) / 15 = 2; with the list scrolled by 4 that is
// category 6.
int category_at(int x, int y) {
  if (x < layout.border || x >= layout.category_right || y < layout.category_text_y || layout.row_height <= 0)
    return -1;
  const int row = (y - layout.category_text_y) / layout.row_height;
  if (row >= layout.category_rows) return -1;
  const int index = row + std::max(0, wgt_scrollbar_get_pos(storage_win, CATEGORY_BAR_ID));
  return index < storage_category_count ? index : -1;
}

int grid_cell(int x, int y) {
  return grid_cell_at(x, y, GRID_COLUMNS, GRID_ROWS, layout.grid_left, layout.grid_top, layout.cell, layout.cell);
}

bool inside(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// ---- drawing ----

void draw_small_text(const ui_window* win, int x, int y, const char* text) {
  render_text(x, y, text, strlen(text), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom),
              TEXT_OPTION_LIST_END);
}

void draw_categories(const ui_window* win) {
  const int top = std::max(0, wgt_scrollbar_get_pos(storage_win, CATEGORY_BAR_ID));
  for (int row = 0; row < layout.category_rows && top + row < storage_category_count; ++row) {
    const storage_category& c = storage_categories[top + row];
    if (c.colour == CATEGORY_SELECTED)
      gl_colour_by_name("global.mouseselected");
    else if (c.colour == CATEGORY_HOVERED)
      gl_colour_by_name("global.mousehighlight");
    else
      glColor3fv(WHITE);
    draw_small_text(win, layout.category_text_x, layout.category_text_y + row * layout.row_height, c.name);
  }
}

void draw_text_area(const ui_window* win) {
  if (wrap_again) {
    wrap_again = false;
    // Copies at most STORAGE_TEXT_SIZE - 1 bytes and ends them itself. The wrapping then works on
    // this copy, so storage_text stays as received and can be wrapped again for another width.
    const size_t n = strnlen(storage_text, STORAGE_TEXT_SIZE - 1);
    memcpy(wrapped_text, storage_text, n);
    wrapped_text[n] = '\0';
    font_rewrap_buffer(wrapped_text, n, sizeof(wrapped_text), win->font_category, layout.text_width, nullptr,
                       win->small_zoom, nullptr);
  }
  const unsigned char* rgb = text_colour_table[STORAGE_TEXT_COLOUR];
  glColor3ub(rgb[0], rgb[1], rgb[2]);
  render_text(layout.text_x, layout.text_y, wrapped_text, strlen(reinterpret_cast<char*>(wrapped_text)),
              win->font_category, TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_LINE_LIMIT,
              TEXT_LINES, TEXT_OPTION_LIST_END);
}

void draw_items() {
  const int first = first_visible_item();
  for (int cell = 0; cell < GRID_COLUMNS * GRID_ROWS; ++cell) {
    // The cell number counts across the rows of the visible grid, and adding the first visible
    // entry gives the table index. Drawing, hovering and clicking must all use this same mapping.
    const int i = first + cell;
    if (!holds_item(i)) continue;
    const int x = layout.grid_left + (cell % GRID_COLUMNS) * layout.cell;
    const int y = layout.grid_top + (cell / GRID_COLUMNS) * layout.cell;
    glColor3fv(WHITE);
    // Shifted by one pixel and one pixel smaller than the cell, so that the image leaves room for
    // the grid lines drawn later by draw_frames.
    draw_item_image(storage_items[i].image_id, x + 1, y + 1, layout.cell - 1);
    if (storage_filter_marks[i]) shade_grid_cell(x, y, layout.cell);
  }
}

void draw_frames(const ui_window* win) {
  // Lines drawn with texturing on would take their colour from the bound texture. Texturing and
  // white are restored at the end because the texts drawn afterwards need them.
  glDisable(GL_TEXTURE_2D);
  glColor3fv(win->line_colour);
  const float b = static_cast<float>(layout.border);
  gl_outline(b, b, static_cast<float>(layout.category_right), b + static_cast<float>(layout.list_height));
  gl_outline(b, static_cast<float>(layout.text_y), b + static_cast<float>(layout.text_width),
             static_cast<float>(layout.text_y + layout.text_height));
  float rgb[3];
  if (storage_grid_colour(rgb))
    glColor3fv(rgb);
  else
    glColor3fv(win->line_colour);
  draw_item_grid_lines(GRID_COLUMNS, GRID_ROWS, layout.grid_left, layout.grid_top, layout.cell, layout.cell);
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
}

// Draws under the window's lower edge. Each line moves y down by one text line, so the filter line
// moves up when there is no item description. The help shows only while the filter is empty and
// the mouse is over the window.
void draw_below(const ui_window* win) {
  const int line = win->small_line_height;
  int y = win->height + 10;
  auto draw_line = [&](const char* text) {
    win_font_draw(0, y, text, static_cast<int>(strlen(text)), win->font_category, win->small_zoom, WHITE,
                  window_width - 80, 1);
    y += line;
  };
  if (show_item_desc_text && holds_item(hovered_storage_item)) {
    const storage_item& item = storage_items[hovered_storage_item];
    // The same rule as in sort_items: a description is shown only when exactly one known item fits
    // the ids.
    if (count_item_info_matches(item.unique_id, item.image_id) == 1)
      draw_line(get_item_description(item.unique_id, item.image_id));
  }
  if (storage_window_switches.disable_filter) return;
  if (storage_filter_text[0]) {
    char text[STORAGE_FILTER_SIZE + 16];
    snprintf_capped(text, sizeof(text), FILTER_LINE, FILTER_LABEL, storage_filter_text);
    draw_line(text);
  } else if (show_help_text && win_is_mouse_over(storage_win, mouse_x, mouse_y) == 1) {
    draw_line(FILTER_HELP);
  }
}

int draw_window(ui_window* win) {
  if (widget_gl_ready()) {
    draw_categories(win);
    draw_text_area(win);
    draw_items();
    draw_frames(win);
    draw_below(win);
  }
  return 1;
}

void draw_quantity(const ui_window* win, int x, int y, int quantity, float zoom, int halign) {
  char text[16];
  snprintf_capped(text, sizeof(text), "%d", quantity);
  glColor3fv(WHITE);
  render_text(x, y, text, strlen(text), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_HALIGN, halign, TEXT_OPTION_LIST_END);
}

// After the widgets: the amounts of the hovered and the chosen item. The hover marks end
// here; the hover handler sets them again while the mouse stays.
int draw_after_widgets(ui_window* win) {
  if (widget_gl_ready()) {
    // The chosen item gets its amount in its own cell further down, so it is left out here to
    // avoid showing the number twice.
    if (holds_item(hovered_storage_item) && storage_items[hovered_storage_item].storage_id != chosen_storage_id) {
      const bool enlarged = use_enlarged_text();
      const int line = enlarged ? win->line_height : win->small_line_height;
      draw_quantity(win, mouse_x - win->screen_x, mouse_y - win->screen_y - line,
                    storage_items[hovered_storage_item].quantity, enlarged ? win->scale : win->small_zoom, 0);
    }
    const int first = first_visible_item();
    for (int cell = 0; cell < GRID_COLUMNS * GRID_ROWS; ++cell) {
      const int i = first + cell;
      if (!holds_item(i) || storage_items[i].storage_id != chosen_storage_id) continue;
      draw_quantity(win, layout.grid_left + (cell % GRID_COLUMNS) * layout.cell + layout.cell / 2,
                    layout.grid_top + (cell / GRID_COLUMNS) * layout.cell, storage_items[i].quantity, win->small_zoom,
                    1);
      break;
    }
  }
  // Must come after the amounts and descriptions are drawn, since both read the hovered item.
  // Clearing it every frame ends the hover when the mouse leaves, although no handler reports the
  // leaving.
  hovered_storage_item = -1;
  for (int i = 0; i < storage_category_count; ++i)
    if (storage_categories[i].colour == CATEGORY_HOVERED) storage_categories[i].colour = CATEGORY_PLAIN;
  return 1;
}

// ---- input ----

void end_drags() {
  dragged_slot = -1;
  dragged_storage_item = -1;
  use_with_first = -1;
}

// A left click with an inventory slot in hand is a deposit, whatever the cell holds. Otherwise a
// right click, or any left click in a view-only storage, examines the item, and a plain left click
// picks it up.
void click_grid(int cell, int flags) {
  const bool left = (flags & CLICK_FLAG_LEFT) != 0, right = (flags & CLICK_FLAG_RIGHT) != 0;
  const int i = first_visible_item() + cell;
  if (left && dragged_slot >= 0) {
    if (storage_view_only) {
      storage_refused_time = storage_clock();
      play_named_sound("alert1");
      return;
    }
    // Slots from INVENTORY_SLOT_COUNT on are not deposited; the click merely ends their drag. The
    // check also has to come before inventory is indexed by this slot further down.
    if (dragged_slot >= INVENTORY_SLOT_COUNT) {
      dragged_slot = -1;
      return;
    }
    reset_storage_notice();
    send_deposit_to_storage(dragged_slot, static_cast<uint32_t>(current_quantity));
    play_named_sound("Drop Item");
    // The drag ends when the whole stack was offered. With 50 in the slot and a quantity of 20 it
    // goes on, so another click deposits 20 more; with a quantity of 50 or above it ends.
    if (current_quantity >= inventory[dragged_slot].quantity) dragged_slot = -1;
    return;
  }
  if (right || (left && storage_view_only)) {
    // Comes before the test for an item, so a right click on an empty cell is a way to drop
    // whatever is being dragged.
    end_drags();
    if (!holds_item(i)) return;
    send_examine(storage_items[i].storage_id);
    chosen_storage_id = storage_items[i].storage_id;
    play_named_sound("Button Click");
    return;
  }
  if (left && holds_item(i)) {
    dragged_storage_item = i;
    chosen_storage_id = storage_items[i].storage_id;
    play_named_sound("Drag Item");
  }
}

int click_window(ui_window*, int x, int y, int flags) {
  const bool up = (flags & CLICK_FLAG_WHEEL_UP) != 0, down = (flags & CLICK_FLAG_WHEEL_DOWN) != 0;
  const int cell = grid_cell(x, y);
  const bool over_categories = inside(x, y, layout.border, layout.border, layout.category_right - layout.border,
                                      layout.list_height);
  // The wheel is handled before the buttons and scrolls whichever list lies under the mouse. The
  // category area for this is the whole frame, larger than the rows that category_at accepts.
  if (up || down) {
    const uint32_t bar = cell >= 0 ? ITEM_BAR_ID : over_categories ? CATEGORY_BAR_ID : 0;
    if (bar == 0) return 0;
    if (up)
      wgt_scrollbar_step_up(storage_win, bar);
    else
      wgt_scrollbar_step_down(storage_win, bar);
    return 1;
  }
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT))) return 0;
  const int category = category_at(x, y);
  if (category >= 0) {
    choose_storage_category(category);
    play_named_sound("Button Click");
    return 1;
  }
  if (cell >= 0) {
    click_grid(cell, flags);
    return 1;
  }
  return 0;
}

int hover_window(ui_window*, int x, int y) {
  const int category = category_at(x, y);
  for (int i = 0; i < storage_category_count; ++i)
    if (storage_categories[i].colour == CATEGORY_HOVERED) storage_categories[i].colour = CATEGORY_PLAIN;
  // The selected category keeps its colour. If it were overwritten with the hover mark, the
  // clearing after each drawing would turn it plain and the selection would no longer show.
  if (category >= 0 && storage_categories[category].colour != CATEGORY_SELECTED)
    storage_categories[category].colour = CATEGORY_HOVERED;
  const int cell = grid_cell(x, y);
  hovered_storage_item = -1;
  if (cell >= 0 && holds_item(first_visible_item() + cell)) hovered_storage_item = first_visible_item() + cell;
  return 0;
}

int key_window(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  // Keys with Ctrl or Alt, the backquote, and every key while the filter is off return 0 and leave
  // the filter text as it is.
  if ((modifiers & (KMOD_CTRL | KMOD_ALT)) || key == SDLK_BACKQUOTE || storage_window_switches.disable_filter) return 0;
  if (key == SDLK_ESCAPE) {
    storage_filter_text[0] = '\0';
  } else {
    // The filter compares against item information, so this is requested before the first typed
    // character is matched.
    make_item_info_available();
    if (!edit_text_line_by_key(storage_filter_text, STORAGE_FILTER_SIZE, key, character)) return 0;
  }
  recompute_filter_marks();
  return 1;
}

int title_menu_handler(ui_window* win, int widget_id, int mx, int my, int line) {
  if (line < LINE_PRINT - 1) return win_title_menu_handler(win, widget_id, mx, my, line);
  if (line == LINE_PRINT) {
    print_storage_items_to_console();
  } else if (line == LINE_SORT_CATEGORIES) {
    // The first byte is a colour code, 127 + 6 = 133, and the note follows it. The categories
    // already shown keep their order; the switch is read when the next category list arrives.
    storage_text[0] = static_cast<char>(127 + STORAGE_TEXT_COLOUR);
    strcpy_capped(storage_text + 1, REOPEN_NOTE, STORAGE_TEXT_SIZE - 1);
    wrap_again = true;
  } else if (line == LINE_SORT_ITEMS && selected_category >= 0) {
    // Sorting overwrites the table in place, so the server's order can be had back only by
    // requesting the category again.
    send_list_category(storage_categories[selected_category].id);
  } else if (line == LINE_DISABLE_FILTER) {
    recompute_filter_marks();
  }
  return 1;
}

void create_window() {
  const int parent = mwin_parent_is_game(MW_STORAGE) ? game_root_window_id : -1;
  char title[sizeof(ui_window::name)];
  storage_window_title(-1, title, sizeof(title));
  // Created with no size and with placeholder scrollbars. The caller must run lay_out afterwards,
  // as set_storage_categories does, to give them their real positions and sizes.
  storage_win = win_create(title, parent, 0, mwin_get_pos_x(MW_STORAGE), mwin_get_pos_y(MW_STORAGE), 0, 0,
                           item_window_flags);
  ui_window* win = win_get(storage_win);
  // On failure storage_win goes back to -1 and nothing is registered, so the next category list
  // tries again.
  if (!win) {
    storage_win = -1;
    return;
  }
  mwin_set_id(MW_STORAGE, storage_win);
  win_set_handler(storage_win, WHK_DRAW, draw_window);
  win_set_handler(storage_win, WHK_POST_DRAW, draw_after_widgets);
  win_set_handler(storage_win, WHK_CLICK, click_window);
  win_set_handler(storage_win, WHK_HOVER, hover_window);
  win_set_handler(storage_win, WHK_KEY, key_window);
  win_set_handler(storage_win, WHK_RESCALE, lay_out);
  win_set_handler(storage_win, WHK_NEW_FONT, font_changed);
  wgt_add_scrollbar_full(storage_win, CATEGORY_BAR_ID, nullptr, 0, 0, win->box_size, 1, 1.0f, 0, 0, 1, 1);
  wgt_add_scrollbar_full(storage_win, ITEM_BAR_ID, nullptr, 0, 0, win->box_size, 1, 1.0f, 0, 0, 1, 0);
  ctxmenu_add_text(win->title_menu, cm_storage_menu_str, title_menu_handler);
  ctxmenu_add_text(win->title_menu, cm_dialog_options_str, title_menu_handler);
  ctxmenu_bind_bool(win->title_menu, LINE_SORT_CATEGORIES, &storage_window_switches.sort_categories, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_SORT_ITEMS, &storage_window_switches.sort_items, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_DISABLE_FILTER, &storage_window_switches.disable_filter, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_AUTOCLOSE, &storage_window_switches.autoclose, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_AUTO_SELECT, &storage_window_switches.auto_select, nullptr);
  mwin_attach_scale(storage_win, MW_STORAGE);
}

}  // namespace

// ---- the server's messages ----

void set_storage_categories(const uint8_t* payload, int length) {
  // Each record is an id byte and a name ended by NUL. A new list also resets the selection, the
  // chosen item and any waiting search, because all of these refer to the old list.
  byte_reader r = make_byte_reader(payload, length > 0 ? static_cast<size_t>(length) : 0);
  // The count is taken as a signed byte: 200 becomes -56, and the loop below then reads nothing.
  const int count = static_cast<int8_t>(reader_u8(r));
  int read = 0;
  // The names are read within the payload: a name without its NUL ends at the payload's end.
  while (read < count && read < STORAGE_CATEGORY_COUNT && reader_remaining(r) > 0) {
    storage_category& c = storage_categories[read];
    c.id = reader_u8(r);
    const size_t left = reader_remaining(r);
    const char* name = reinterpret_cast<const char*>(r.data + r.pos);
    const size_t name_length = strnlen(name, left);
    strncpy_capped(c.name, name, sizeof(c.name), name_length);
    // Skips the whole name even when the copy was shortened, so the next id is read from the right
    // place. "Food" with its NUL skips 5 bytes; "Food" cut off at the payload's end skips the 4
    // that are left.
    reader_skip(r, std::min(left, name_length + 1));
    c.colour = CATEGORY_PLAIN;
    ++read;
  }
  if (count > STORAGE_CATEGORY_COUNT)
    LOG_WARNING("The storage list names %d categories; the first %d are kept", count, STORAGE_CATEGORY_COUNT);
  if (storage_window_switches.sort_categories)
    std::stable_sort(storage_categories, storage_categories + read,
                     [](const storage_category& a, const storage_category& b) { return strcmp(a.name, b.name) < 0; });
  for (int i = read; i < STORAGE_CATEGORY_COUNT; ++i) storage_categories[i] = {CATEGORY_PLAIN, "", -1};
  storage_category_count = read;
  selected_category = -1;
  chosen_storage_id = -1;
  pending_locate.category_index = -1;

  // Must be settled before the window is created or titled, because storage_window_title adds the
  // view-only suffix from it.
  storage_view_only = 0;
  for (int i = 0; i < storage_category_count; ++i)
    if (strcmp(storage_categories[i].name, QUEST_CATEGORY) == 0) storage_view_only = 1;

  if (!win_get(storage_win)) {
    create_window();
  } else {
    win_show(storage_win);
    win_raise(storage_win, 0, 0);
    wgt_scrollbar_set_pos(storage_win, CATEGORY_BAR_ID, 0);
    wgt_scrollbar_set_pos(storage_win, ITEM_BAR_ID, 0);
  }
  hovered_storage_item = -1;
  storage_text[0] = '\0';
  wrap_again = true;
  set_title(-1);
  storage_open = 1;
  // Needed for a window that already existed as well: the new names may need a wider column, and
  // the new count changes the scroll range.
  if (ui_window* win = win_get(storage_win)) lay_out(win);
  mwin_place_after_create(MW_STORAGE);
  if (!storage_view_only) open_inventory_window();
}

// Handles two kinds of message. A single record updates the entry with its storage id or takes a
// free one; any other message replaces the table, selects its category and may complete a waiting
// search.
void set_storage_items(const uint8_t* payload, int length) {
  if (!payload || length <= 1) {
    LOG_ERROR("%s", INCOMPLETE_ITEMS);
    return;
  }
  byte_reader r = make_byte_reader(payload, static_cast<size_t>(length));
  const uint8_t marker = reader_u8(r);
  const int category_id = reader_u8(r);
  if (marker == SINGLE_ITEM_MARKER) {
    // Read into a local record, so that a message cut short leaves the table untouched.
    storage_item record{};
    if (!read_item_record(r, &record)) {
      LOG_ERROR("%s", INCOMPLETE_ITEMS);
      return;
    }
    chosen_storage_id = record.storage_id;
    int entry = -1;
    // Only entries in use are compared, since a free entry may still carry an old storage id.
    for (int i = 0; i < STORAGE_ITEM_COUNT && entry < 0; ++i)
      if (storage_items[i].storage_id == record.storage_id && storage_items[i].quantity > 0) entry = i;
    if (entry < 0) {
      for (int i = 0; i < STORAGE_ITEM_COUNT && entry < 0; ++i)
        if (storage_items[i].quantity == 0) entry = i;
      if (entry < 0) {
        LOG_ERROR("A storage item update found all %d entries in use; dropped", STORAGE_ITEM_COUNT);
        return;
      }
      ++storage_item_count;
    }
    storage_items[entry] = record;
    refresh_items();
    return;
  }

  // Two header bytes come off first. Without unique ids a message of 26 bytes holds 24 / 8 = 3
  // records, and leftover bytes that do not fill a record are ignored. A length of 2 is a valid,
  // empty category.
  const int count = (length - 2) / record_size();
  const int category = category_with_id(category_id);
  // For an unknown category id the items are still taken over, but the selection and the title
  // stay as they were.
  if (category >= 0) {
    mark_selected(category);
    selected_category = category;
    set_title(category);
  }
  const int kept = std::min(count, STORAGE_ITEM_COUNT);
  if (count > STORAGE_ITEM_COUNT)
    LOG_WARNING("The storage sent %d items in one category; the first %d are kept", count, STORAGE_ITEM_COUNT);
  for (int i = 0; i < STORAGE_ITEM_COUNT; ++i) {
    if (i < kept)
      read_item_record(r, &storage_items[i]);
    else
      storage_items[i].quantity = 0;
  }
  storage_item_count = kept;
  wgt_scrollbar_set_pos(storage_win, ITEM_BAR_ID, 0);
  scroll_to_selected_category();
  refresh_items();

  for (int i = 0; i < STORAGE_ITEM_COUNT; ++i)
    if (storage_items[i].quantity > 0)
      update_item_category(storage_items[i].image_id, storage_items[i].unique_id, category_id);
  // A waiting search stays in place when some other category is answered first. The choosing has
  // to follow refresh_items, because sorting moves entries and the drag is stored as an index.
  if (pending_locate.category_index >= 0 && pending_locate.category_index == category) {
    pending_locate.category_index = -1;
    choose_item(pending_locate.image_id, pending_locate.unique_id);
  }
}

// Shows the text in the window or, while a console listing is running, uses it up as the
// description of the next listed item.
void show_storage_text(const char* text, int length) {
  if (!text || length <= 0) return;
  const size_t n = strnlen(text, std::min(static_cast<size_t>(length), static_cast<size_t>(STORAGE_TEXT_SIZE - 1)));
  // Has to compare before the copy below overwrites the old text. An unchanged text keeps its
  // existing line breaks.
  if (n != strnlen(storage_text, STORAGE_TEXT_SIZE) || memcmp(storage_text, text, n) != 0) wrap_again = true;
  memcpy(storage_text, text, n);
  storage_text[n] = '\0';
  if (listing_category < 0 || listing_next >= listing_count) return;
  if (listing_next == 0) {
    char header[STORAGE_CATEGORY_NAME_SIZE + 64];
    snprintf_capped(header, sizeof(header), LISTING_HEADER, storage_categories[listing_category].name);
    add_coloured_text_line(LISTING_HEADER_COLOUR, CHAT_SERVER, header, -1);
  }
  const listing_entry& e = listing[listing_next++];
  char line[STORAGE_TEXT_SIZE + 64];
  // The description starts at the second byte because the first is the text's colour code; an
  // empty text gives an empty description.
  snprintf_capped(line, sizeof(line), LISTING_LINE, e.quantity, n > 0 ? storage_text + 1 : "", e.unique_id,
                  e.image_id);
  add_coloured_text_line(LISTING_LINE_COLOUR, CHAT_SERVER, line, -1);
  if (listing_next >= listing_count) listing_category = -1;
  // The text has gone to the console, so it is removed from the window rather than flickering
  // through it item by item.
  storage_text[0] = '\0';
  wrap_again = true;
}

// ---- operations ----

void close_storage_window() {
  if (storage_view_only) return;
  const int id = mwin_get_id(MW_STORAGE);
  if (win_get(id)) win_hide(id);
  mwin_clear_hidden_by_all(MW_STORAGE);
  storage_open = 0;
}

// Picks the item at once when its category is the one loaded. Otherwise it notes the search and
// requests the category, and set_storage_items finishes the job. A second search replaces one
// still waiting.
void locate_storage_item(int image_id, int unique_id, int category_id) {
  const int category = win_get(storage_win) ? category_with_id(category_id) : -1;
  if (category < 0) {
    refuse_pick();
    return;
  }
  if (category == selected_category) {
    choose_item(image_id, unique_id);
    return;
  }
  pending_locate = {category, image_id, unique_id};
  send_list_category(category_id);
}

// Colours and titles the category at once, but leaves selected_category alone until the items
// arrive, so a listing or search in between still works on the items actually loaded.
void choose_storage_category(int index) {
  if (index < 0 || index >= storage_category_count) return;
  mark_selected(index);
  set_title(index);
  send_list_category(storage_categories[index].id);
}

void print_storage_items_to_console() {
  if (your_actor_is_fighting()) {
    add_coloured_text_line(COMBAT_REFUSAL_COLOUR, CHAT_SERVER, COMBAT_REFUSAL, -1);
    return;
  }
  // Drops any listing still in progress. Texts that arrive from now on are paired with the new
  // entries.
  listing_count = listing_next = 0;
  listing_category = -1;
  if (selected_category < 0) return;
  listing_category = selected_category;
  for (const storage_item& item : storage_items) {
    if (item.quantity <= 0) continue;
    // Each noted entry goes with one examine request in the same order, which is what lets
    // show_storage_text pair the answers. There is one slot per storage entry, so the array cannot
    // overflow.
    listing[listing_count++] = {item.quantity, item.unique_id, item.image_id};
    send_examine(item.storage_id);
  }
  if (listing_count == 0) listing_category = -1;
}

// Builds the title from the storage name, then " - " and the category if the index is valid, then
// the view-only suffix. Pass -1 for no category. The result is cut to the smaller of size and the
// window's name buffer.
void storage_window_title(int category_index, char* out, int size) {
  if (!out || size <= 0) return;
  char title[STORAGE_TEXT_SIZE];
  strcpy_capped(title, w_storage_str, sizeof(title));
  if (category_index >= 0 && category_index < storage_category_count) {
    strcat_capped(title, " - ", sizeof(title));
    strcat_capped(title, storage_categories[category_index].name, sizeof(title));
  }
  if (storage_view_only) strcat_capped(title, w_storage_vo_str, sizeof(title));
  strcpy_capped(out, title, static_cast<size_t>(std::min(size, static_cast<int>(sizeof(ui_window::name)))));
}

// Returns 0 and leaves rgb unset for an ordinary storage, in which case the caller uses the
// window's line colour. A view-only grid is grey, and red for a short time after a refused
// deposit.
int storage_grid_colour(float rgb[3]) {
  const uint32_t now = storage_clock();
  // A time in the future means that the clock has wrapped or been changed. It is dropped, because
  // the unsigned subtraction below would otherwise work with a meaningless difference.
  if (storage_refused_time > now) storage_refused_time = 0;
  if (!storage_view_only) return 0;
  const float* colour =
      storage_refused_time && now - storage_refused_time < STORAGE_REFUSAL_FLASH_MS ? REFUSED_GRID : VIEW_ONLY_GRID;
  std::copy(colour, colour + 3, rgb);
  return 1;
}

// Works from its input alone. With scale 1, line height 15, box 20 and widest name 100: cell 32,
// border 10, list height 192, category_right 130, grid_left 160, item bar at 352, text at y 212,
// width 402 and height 252.
storage_layout compute_storage_layout(const storage_layout_input& in) {
  storage_layout l{};
  const float s = in.scale;
  // Keeps the division by the line height valid when no font height is known yet.
  const int line = in.small_line_height > 0 ? in.small_line_height : 1;
  l.cell = static_cast<int>(CELL * s + 0.5f);
  l.border = static_cast<int>(BORDER * s + 0.5f);
  const int b = l.border;
  l.list_height = GRID_ROWS * l.cell;
  l.category_text_x = l.category_text_y = 2 * b;
  l.category_rows = std::max(1, (l.list_height - 2 * b) / line);
  // Shares the leftover pixels among the rows. A list height of 192 with border 10 leaves 172
  // pixels: 11 rows of a 15 pixel line, each 172 / 11 = 15 high. With a 20 pixel line it is 8 rows
  // of 21.
  l.row_height = (l.list_height - 2 * b) / l.category_rows;
  l.category_right = 3 * b + in.widest_category;
  l.category_bar_x = l.category_right;
  l.grid_left = l.category_bar_x + in.box_size + b;
  l.grid_top = b;
  l.item_bar_x = l.grid_left + GRID_COLUMNS * l.cell;
  l.text_x = b;
  l.text_y = b + l.list_height + b;
  l.text_width = l.item_bar_x + in.box_size - b;
  l.text_height = TEXT_LINES * line;
  l.width = l.item_bar_x + 2 * in.box_size + b;
  l.height = l.text_y + l.text_height + b;
  return l;
}

const storage_layout& current_storage_layout() { return layout; }

// Asks the window manager each time, so a window destroyed elsewhere reports -1 instead of a stale
// id.
int storage_window_id() { return win_get(storage_win) ? storage_win : -1; }

// Puts the tables, the selection, the searches and the listing back to their starting values. The
// title menu switches and storage_clock keep their current values, so a caller that changed them
// must restore them itself.
void reset_storage_window() {
  if (win_get(storage_win)) win_destroy(storage_win);
  storage_win = -1;
  layout = storage_layout{};
  for (storage_category& c : storage_categories) c = {CATEGORY_PLAIN, "", -1};
  for (storage_item& item : storage_items) item = {0, 0, 0, -1};
  storage_category_count = storage_item_count = 0;
  selected_category = chosen_storage_id = hovered_storage_item = dragged_storage_item = -1;
  storage_text[0] = '\0';
  storage_view_only = storage_open = 0;
  storage_refused_time = 0;
  storage_filter_text[0] = '\0';
  std::fill(std::begin(storage_filter_marks), std::end(storage_filter_marks), 0);
  pending_locate = {-1, 0, -1};
  listing_next = listing_count = 0;
  listing_category = -1;
  wrap_again = true;
}
