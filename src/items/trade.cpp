// The trade: both sides' slots as the server sends them, the acceptance counters, the partner,
// and the trade window with its clicks, hover, drawing and layout. Nothing here decides the
// trade; every click becomes a request and the server's answers change the tables.
//
// Invariants: a slot with quantity 0 is empty whatever else it holds; `hovered_your_slot` and
// `hovered_partner_slot` are -1 or 0-15, set by the hover handler and cleared by the drawing.
//
// Main thread only.
#include "items/trade.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "items/inventory.h"
#include "items/inventory_window.h"
#include "items/item_grid.h"
#include "items/item_info.h"
#include "items/storage.h"
#include "items/trade_log.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/basic_widgets.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"

// Per trade: emptied when a trade starts; the partner and flag also when it ends.
trade_item your_trade_items[TRADE_SLOT_COUNT];
// Besides what the server sends, a left click on a partner slot can change that slot's source
// here; send_agree reports those choices.
trade_item partner_trade_items[TRADE_SLOT_COUNT];
// At 2 the accept button sends a disagreement instead of another agreement. Both counters return
// to 0 when a trade starts and when it ends.
int your_accept_state = 0;
int partner_accept_state = 0;
char trade_partner_name[TRADE_PARTNER_NAME_SIZE];
// The flag byte that arrives with the partner's name. Nonzero lets storage items be offered, shows
// the storage marks on the partner's grid and lets clicks there switch an item's source.
int partner_storage_available = 0;

namespace {

constexpr int GRID_COLUMNS = 4, GRID_ROWS = 4;
constexpr float CELL = 33.0f, BORDER = 10.0f;
// The partner's grid starts this many cells right of yours.
constexpr int PARTNER_GRID_OFFSET = 5;
// The partner's offset of 5 cells plus that grid's 4 columns, so the two grids stand one empty
// cell apart.
constexpr int WIDTH_CELLS = 9;
constexpr int TEXT_PANEL_LINES = 4;
// A storage id below this goes as one byte; the message's length tells the two forms apart.
constexpr int ONE_BYTE_STORAGE_ID_LIMIT = 256;
constexpr const char* STORAGE_MARK = "S";

constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
// The accept labels by acceptance: not yet, once, confirmed.
constexpr float ACCEPT_COLOURS[3][3] = {{1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};

// Per run: the window, its layout and the pointer's state over it (the hover marks are set
// by the hover handler and cleared by the drawing).
int trade_win = -1;
// Drawing and hit tests both read this copy, so a change of scale or font must go through lay_out
// before either matches the window.
trade_layout layout{};
int hovered_your_slot = -1;
int hovered_partner_slot = -1;
bool over_close_box = false;
const char* help_line = nullptr;
char description_line[256];
// Per run: the double click that clears the text, and the text panel's wrapped copy.
uint32_t clear_text_click_time = 0;
inventory_text_panel text_panel;

void send_bytes(const uint8_t* bytes, int length) { send_message_buffer(bytes, length); }

// Writes the lowest byte first whatever the machine's byte order: 300 becomes 2C 01 00 00. The
// caller must leave four bytes free at the given place.
void put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The right and bottom edges are outside, so two boxes that share an edge never both claim a
// pixel.
bool inside(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// Side 0 is yours and every other value is the partner's, so a side byte from the server can't
// select anything beyond the two tables.
trade_item* side_table(int side) { return side == 0 ? your_trade_items : partner_trade_items; }

void clear_side(trade_item* items) {
  for (int i = 0; i < TRADE_SLOT_COUNT; ++i) items[i] = {TRADE_FROM_INVENTORY, 0, 0, -1};
}

// A quantity past an int is more than any stack can hold: it stays at the largest.
int add_capped(int a, int64_t b) {
  // The sum is made in 64 bits so that it can't overflow before it is clamped: 2147483600 + 100
  // stays at 2147483647. A removal may bring the result below 0, and drawing, clicks and hover
  // treat that as empty too.
  return static_cast<int>(std::clamp(static_cast<int64_t>(a) + b, static_cast<int64_t>(INT_MIN),
                                     static_cast<int64_t>(INT_MAX)));
}

// ---- requests ----

void send_offer_from_inventory(int slot) {
  // The message carries the item's position field, not the index into the inventory table. The
  // amount is whatever current_quantity holds at the click.
  uint8_t m[7] = {TRADE_OFFER_ITEM, TRADE_FROM_INVENTORY, static_cast<uint8_t>(inventory[slot].position)};
  put32(m + 3, static_cast<uint32_t>(current_quantity));
  send_bytes(m, sizeof(m));
}

void send_offer_from_storage(int storage_id) {
  // Only the low byte of the id goes in here; the high byte follows when the id needs one.
  uint8_t m[8] = {TRADE_OFFER_ITEM, TRADE_FROM_STORAGE, static_cast<uint8_t>(storage_id)};
  int length = 3;
  // Id 200 gives a 7-byte message. Id 300 gives 2C then 01 and a message of 8 bytes, with the
  // quantity moved one byte further.
  if (storage_id >= ONE_BYTE_STORAGE_ID_LIMIT) m[length++] = static_cast<uint8_t>(storage_id >> 8);
  put32(m + length, static_cast<uint32_t>(current_quantity));
  send_bytes(m, length + 4);
}

void send_withdraw(int slot) {
  // Unlike an offer, this names the trade slot itself, since the item is already in your table.
  uint8_t m[6] = {TRADE_WITHDRAW_ITEM, static_cast<uint8_t>(slot)};
  put32(m + 2, static_cast<uint32_t>(current_quantity));
  send_bytes(m, sizeof(m));
}

void send_examine(int slot, int side) {
  const uint8_t m[3] = {EXAMINE_TRADE_SLOT, static_cast<uint8_t>(slot), static_cast<uint8_t>(side)};
  send_bytes(m, sizeof(m));
}

// Sends one source byte for each of the partner's slots, in slot order, with 0 for the empty ones.
// The bytes come from the local table, so they include the switches made by click_partner_slot.
void send_agree() {
  uint8_t m[1 + TRADE_SLOT_COUNT] = {TRADE_AGREE};
  for (int i = 0; i < TRADE_SLOT_COUNT; ++i)
    m[1 + i] = partner_trade_items[i].quantity > 0 ? static_cast<uint8_t>(partner_trade_items[i].source) : 0;
  send_bytes(m, sizeof(m));
  // Runs for each agreement sent, not just the last one, and hands over both tables as they stand
  // at that moment.
  trade_log_accepted(trade_partner_name, your_trade_items, partner_trade_items, TRADE_SLOT_COUNT);
}

void send_plain(uint8_t type) { send_bytes(&type, 1); }

// ---- hit tests ----

int your_cell_at(int x, int y) {
  // A negative result means the point is on no cell; callers must test for it before they index a
  // table.
  return grid_cell_at(x, y, GRID_COLUMNS, GRID_ROWS, layout.your_grid_left, layout.grid_top, layout.cell, layout.cell);
}

int partner_cell_at(int x, int y) {
  return grid_cell_at(x, y, GRID_COLUMNS, GRID_ROWS, layout.partner_grid_left, layout.grid_top, layout.cell,
                      layout.cell);
}

bool over_accept_button(int x, int y) {
  return inside(x, y, layout.your_button_left, layout.button_top, layout.button_width,
                layout.button_bottom - layout.button_top);
}

bool over_text_panel(int x, int y) {
  return inside(x, y, layout.text_x, layout.text_y, layout.text_width, layout.text_height);
}

bool in_close_box(const ui_window* win, int x, int y) {
  // The box sits in the top right corner and its outer edge counts as inside: with a width of 300
  // and a box of 20, x runs from 281 to 300 and y from 0 to 20.
  return y >= 0 && y <= win->box_size && x > win->width - win->box_size && x <= win->width;
}

// ---- layout ----

int lay_out(ui_window* win) {
  layout = compute_trade_layout({win->scale, win->box_size, win->line_height, win->small_line_height});
  win_resize(trade_win, layout.width, layout.height);
  // The wrapped copy was made for the old text width and font, so it has to be wrapped again.
  text_panel.forget();
  return 1;
}

// The line heights feed the layout, so a new font moves the buttons and the text panel and changes
// the window's height.
int font_changed(ui_window* win, int) { return lay_out(win); }

// ---- drawing ----

void draw_text(const ui_window* win, int x, int y, const char* text, float zoom, int halign) {
  render_text(x, y, text, strlen(text), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_HALIGN, halign, TEXT_OPTION_LIST_END);
}

void draw_side(const ui_window* win, const trade_item* items, int left, int hovered, bool storage_marks) {
  for (int i = 0; i < TRADE_SLOT_COUNT; ++i) {
    const trade_item& item = items[i];
    if (item.quantity <= 0) continue;
    // Slots run row by row: slot 6 stands in column 2 of row 1, counting both from 0.
    const int x = left + (i % GRID_COLUMNS) * layout.cell;
    const int y = layout.grid_top + (i / GRID_COLUMNS) * layout.cell;
    glColor3fv(WHITE);
    // One pixel is left free at the left and top, where the grid lines run.
    draw_item_image(item.image_id, x + 1, y + 1, layout.cell - 1);
    char amount[16];
    snprintf_capped(amount, sizeof(amount), "%i", item.quantity);
    // Only the amount under the mouse grows to the window's full scale; its line height must
    // change with it, or a bottom-aligned amount would hang out of the cell.
    const bool enlarged = i == hovered && use_enlarged_text();
    const float zoom = enlarged ? win->scale : win->small_zoom;
    const int line = enlarged ? win->line_height : win->small_line_height;
    // Alternating edges keep the amounts of two neighbouring rows from touching.
    const bool at_bottom = i % 2 == 0;
    glColor3fv(WHITE);
    draw_text(win, x + 1, at_bottom ? y + layout.cell - line : y, amount, zoom, 0);
    if (storage_marks && item.source == TRADE_FROM_STORAGE) {
      // The mark takes the edge opposite the amount, so the two don't cover each other in a narrow
      // cell.
      const int mark_y = at_bottom ? y : y + layout.cell - win->small_line_height;
      draw_text(win, x + layout.cell - 1, mark_y, STORAGE_MARK, win->small_zoom, 2);
    }
  }
}

void draw_labels(const ui_window* win) {
  const int grid_width = GRID_COLUMNS * layout.cell;
  const int label_y = layout.grid_top - win->small_line_height;
  glColor3fv(WHITE);
  draw_text(win, layout.your_grid_left + grid_width / 2, label_y, you_str, win->small_zoom, 1);
  draw_text(win, layout.partner_grid_left + grid_width / 2, label_y, trade_partner_name, win->small_zoom, 1);
  const int states[2] = {your_accept_state, partner_accept_state};
  const int lefts[2] = {layout.your_button_left, layout.partner_button_left};
  for (int side = 0; side < 2; ++side) {
    // The clamp keeps an unexpected counter value from reading outside the three colours.
    glColor3fv(ACCEPT_COLOURS[std::clamp(states[side], 0, 2)]);
    draw_text(win, lefts[side] + layout.button_width / 2,
              layout.button_top + (layout.button_bottom - layout.button_top - win->small_line_height) / 2,
              help_misc_accept_str, win->small_zoom, 1);
  }
}

void draw_lines(const ui_window* win) {
  // Lines carry no texture coordinates, so texturing is off while they are drawn. It is switched
  // on again below for the text that follows.
  glDisable(GL_TEXTURE_2D);
  glColor3fv(win->line_colour);
  draw_item_grid_lines(GRID_COLUMNS, GRID_ROWS, layout.your_grid_left, layout.grid_top, layout.cell, layout.cell);
  draw_item_grid_lines(GRID_COLUMNS, GRID_ROWS, layout.partner_grid_left, layout.grid_top, layout.cell, layout.cell);
  for (const int left : {layout.your_button_left, layout.partner_button_left})
    gl_outline(static_cast<float>(left), static_cast<float>(layout.button_top),
               static_cast<float>(left + layout.button_width), static_cast<float>(layout.button_bottom));
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
}

void draw_text_panel(const ui_window* win) {
  glColor3fv(WHITE);
  draw_inventory_text_panel(text_panel, win, layout.text_x, layout.text_y, layout.text_width, TEXT_PANEL_LINES);
}

void draw_help(const ui_window* win) {
  if (over_close_box && show_help_text) {
    glColor3fv(WHITE);
    draw_text(win, win->width - win->box_size - 2, 0, abort_str, win->small_zoom, 2);
  }
  // Help stands under the window, outside its height. Each line drawn moves y down, so the
  // description takes the first line when there is no help line.
  int y = win->height + 10;
  auto draw_line = [&](const char* text) {
    win_font_draw(0, y, text, static_cast<int>(strlen(text)), win->font_category, win->small_zoom, WHITE,
                  window_width - 80, 1);
    y += win->small_line_height;
  };
  if (show_help_text && help_line) draw_line(help_line);
  if (description_line[0]) draw_line(description_line);
}

void forget_hover() {
  hovered_your_slot = hovered_partner_slot = -1;
  over_close_box = false;
  help_line = nullptr;
  description_line[0] = '\0';
}

int draw_window(ui_window* win) {
  if (widget_gl_ready()) {
    draw_labels(win);
    draw_side(win, your_trade_items, layout.your_grid_left, hovered_your_slot, false);
    draw_side(win, partner_trade_items, layout.partner_grid_left, hovered_partner_slot,
              partner_storage_available != 0);
    draw_lines(win);
    draw_text_panel(win);
    draw_help(win);
  }
  // Runs even when nothing could be drawn. The marks therefore last for one drawing, and the hover
  // handler has to set them again while the mouse stays over the window.
  forget_hover();
  return 1;
}

// ---- clicks ----

bool look_mode() { return current_action_mode() == ACTION_LOOK; }

void click_your_slot(int slot, bool left, bool right) {
  if (your_trade_items[slot].quantity <= 0) return;
  // A right click in look mode normally ends that mode in click_window before it gets here, so
  // here the look mode case is a left click.
  if (right || look_mode()) {
    send_examine(slot, 0);
  } else if (left) {
    // The table isn't touched: the slot changes when the server's answer reaches
    // remove_trade_object.
    send_withdraw(slot);
    play_named_sound("Drag Item");
  }
}

void click_partner_slot(int slot, bool left, bool right) {
  trade_item& item = partner_trade_items[slot];
  if (item.quantity <= 0) return;
  if (right || look_mode()) {
    send_examine(slot, 1);
  } else if (left && partner_storage_available) {
    // Switches between inventory and storage in the local table only. No message goes out now; the
    // choice reaches the server with the next send_agree.
    item.source = item.source == TRADE_FROM_STORAGE ? TRADE_FROM_INVENTORY : TRADE_FROM_STORAGE;
  }
}

int click_window(ui_window*, int x, int y, int flags) {
  const bool left = (flags & CLICK_FLAG_LEFT) != 0, right = (flags & CLICK_FLAG_RIGHT) != 0;
  // A click with neither button is reported as not handled.
  if (!left && !right) return 0;
  const bool dragging = dragged_slot >= 0 || dragged_storage_item >= 0;
  // The order of these tests matters: leaving look mode and dropping a drag come before any slot,
  // so such a right click never also examines an item or withdraws your acceptance.
  if (right && !dragging && look_mode()) {
    assign_action_mode(ACTION_WALK);
    return 1;
  }
  if (right && dragging) {
    dragged_slot = -1;
    dragged_storage_item = -1;
    return 1;
  }
  // A drag in progress wins over whatever lies under the mouse, so an offer can be dropped
  // anywhere in the window. The drag isn't ended here, and a further click offers the item again.
  if (left && dragged_slot >= 0) {
    if (dragged_slot < INVENTORY_SLOT_COUNT) {
      send_offer_from_inventory(dragged_slot);
      play_named_sound("Drop Item");
    } else {
      // A dragged slot outside the inventory's range can't be offered; the drag ends without a
      // request.
      dragged_slot = -1;
    }
    return 1;
  }
  if (left && dragged_storage_item >= 0) {
    // Storage items are offered only to a partner who may take them.
    if (partner_storage_available && dragged_storage_item < STORAGE_ITEM_COUNT) {
      send_offer_from_storage(storage_items[dragged_storage_item].storage_id);
      play_named_sound("Drop Item");
    }
    // The click is used up even when the partner can't take storage items, so it doesn't fall
    // through to the slot or button below.
    return 1;
  }
  const int yours = your_cell_at(x, y);
  if (yours >= 0) {
    click_your_slot(yours, left, right);
    return 1;
  }
  const int partners = partner_cell_at(x, y);
  if (partners >= 0) {
    click_partner_slot(partners, left, right);
    return 1;
  }
  if (over_accept_button(x, y)) {
    // A right click disagrees at any stage. A left click agrees while your counter is below 2 and
    // takes the agreement back once it is 2.
    if (right || your_accept_state == 2)
      send_plain(TRADE_DISAGREE);
    else
      send_agree();
    play_named_sound("Button Click");
    return 1;
  }
  // Counts anywhere below the buttons, not just on the text panel. The time variable carries the
  // first click over to the second.
  if (y >= layout.button_bottom && double_click_confirmed(&clear_text_click_time)) {
    set_inventory_text(0, "");
    return 1;
  }
  return 0;
}

int close_window(ui_window*) {
  // Only tells the server. The counters and the partner are cleared in end_trade.
  send_plain(TRADE_LEAVE);
  return 1;
}

// ---- hover ----

void take_description(const trade_item& item) {
  if (!show_item_desc_text || !item_info_available()) return;
  // The description is shown only when exactly one entry fits the item; with several matches the
  // text could belong to another item.
  if (count_item_info_matches(item.unique_id, item.image_id) != 1) return;
  strcpy_capped(description_line, get_item_description(item.unique_id, item.image_id), sizeof(description_line));
}

int hover_slot(const trade_item* items, int slot, int* hovered) {
  // The negative test must come first, because a miss from the hit test arrives here as the slot.
  if (slot < 0 || items[slot].quantity <= 0) return 0;
  *hovered = slot;
  take_description(items[slot]);
  if (look_mode()) pending_cursor = CURSOR_EYE;
  return 1;
}

int hover_window(ui_window* win, int x, int y) {
  // Starts afresh on each move, so a slot the mouse has left doesn't stay marked when two moves
  // come before one drawing.
  forget_hover();
  if (in_close_box(win, x, y)) {
    over_close_box = true;
    return 0;
  }
  if (show_help_text && over_text_panel(x, y) && inventory_text[0]) {
    help_line = disable_double_click ? click_clear_str : double_click_clear_str;
    return 0;
  }
  // At most one slot is marked: the partner's grid is tried only when the mouse is on no filled
  // slot of yours.
  if (hover_slot(your_trade_items, your_cell_at(x, y), &hovered_your_slot)) return 1;
  return hover_slot(partner_trade_items, partner_cell_at(x, y), &hovered_partner_slot);
}

void open_by_index(int) { open_trade_window(); }

void hide_managed_window(int index) {
  // The id is looked up and checked first, as a managed window may not have been created yet.
  const int window = mwin_get_id(index);
  if (win_get(window)) win_hide(window);
}

}  // namespace

// ---- the server's messages ----

void set_trade_object(const uint8_t* record) {
  // The fields take 2 + 4 + 1 + 1 + 1 = 9 bytes, and the unique id adds 2. The caller must pass at
  // least that many.
  byte_reader r = make_byte_reader(record, item_uid_enabled ? 11 : 9);
  const int image_id = reader_u16_le(r);
  const uint32_t quantity = reader_u32_le(r);
  const int source = reader_u8(r);
  const int slot = reader_u8(r);
  const int side = reader_u8(r);
  const int16_t unique_id = item_uid_enabled ? reader_i16_le(r) : static_cast<int16_t>(-1);
  // The slot is a raw byte and may be as high as 255, so it is checked before it indexes a table.
  if (slot >= TRADE_SLOT_COUNT) return;
  trade_item& item = side_table(side)[slot];
  item.image_id = image_id;
  item.source = source;
  // Quantities add up: records of 5 and then 3 for one slot leave 8. The other fields take the
  // latest record's values.
  item.quantity = add_capped(item.quantity, quantity);
  item.unique_id = unique_id;
}

void remove_trade_object(const uint8_t* record) {
  byte_reader r = make_byte_reader(record, 6);
  const uint32_t quantity = reader_u32_le(r);
  const int slot = reader_u8(r);
  const int side = reader_u8(r);
  if (slot >= TRADE_SLOT_COUNT) return;
  trade_item& item = side_table(side)[slot];
  // The quantity is widened before the minus sign, since negating 5 as an unsigned 32-bit number
  // would give 4294967291. The image and ids stay behind in an emptied slot.
  item.quantity = add_capped(item.quantity, -static_cast<int64_t>(quantity));
}

void start_trade_with_items(const uint8_t* payload) {
  // Both sides must be empty first, because set_trade_object adds to what a slot already holds.
  clear_side(your_trade_items);
  clear_side(partner_trade_items);
  fill_inventory_from_server(payload);
  your_accept_state = 0;
  partner_accept_state = 0;
  hide_managed_window(MW_MANU);
  hide_managed_window(MW_SPELL);
  open_inventory_window();
  toggle_window_by_index(MW_TRADE);
  // The two windows' places overlap: the trade stands in front of the inventory it opened.
  const int window = mwin_get_id(MW_TRADE);
  if (win_is_shown(window)) win_raise(window, 0, 0);
}

void set_trade_partner_name(const uint8_t* payload, int length) {
  // A length of 1 is valid: it carries the flag alone and leaves the name empty.
  if (!payload || length < 1) return;
  partner_storage_available = payload[0];
  // The name is what the payload holds after the flag, never more.
  strncpy_capped(trade_partner_name, reinterpret_cast<const char*>(payload + 1), sizeof(trade_partner_name),
                 static_cast<size_t>(length - 1));
}

void end_trade() {
  your_accept_state = 0;
  partner_accept_state = 0;
  partner_storage_available = 0;
  trade_partner_name[0] = '\0';
  hide_managed_window(MW_TRADE);
}

// ---- the window ----

trade_layout compute_trade_layout(const trade_layout_input& in) {
  // With scale 1, a box of 20 and line heights of 18 and 15, the border is 10 and the cell 33. The
  // grids start at x 10 and 175, y 30; the buttons span y 172 to 190; the text starts at 195 and
  // the window is 317 by 265.
  trade_layout l{};
  const float s = in.scale;
  // Adding 0.5 rounds to the nearest pixel: at scale 1.25 the border's 12.5 becomes 13 and the
  // cell's 41.25 becomes 41. Everything else builds on these whole numbers, so the cells stay
  // equally wide.
  l.border = static_cast<int>(BORDER * s + 0.5f);
  l.cell = static_cast<int>(CELL * s + 0.5f);
  const int b = l.border, c = l.cell;
  l.your_grid_left = b;
  l.partner_grid_left = b + PARTNER_GRID_OFFSET * c;
  l.grid_top = b + in.box_size;
  // One cell in from the grid's edge: a button two cells wide is then centred under four columns.
  l.your_button_left = b + c;
  l.partner_button_left = l.your_button_left + PARTNER_GRID_OFFSET * c;
  l.button_width = 2 * c;
  l.button_top = in.box_size + GRID_ROWS * c + 2 * b;
  l.button_bottom = l.button_top + in.line_height;
  l.width = 2 * b + WIDTH_CELLS * c;
  l.text_x = b;
  l.text_y = l.button_bottom + static_cast<int>(0.5f * static_cast<float>(b));
  l.text_width = l.width - 2 * b;
  l.text_height = TEXT_PANEL_LINES * in.small_line_height;
  // The one and a half borders are the half above the text and a whole one below it. With a border
  // of 13 that is 19 in all, 6 above and 13 below.
  l.height = static_cast<int>(1.5f * static_cast<float>(b)) + l.button_bottom + TEXT_PANEL_LINES * in.small_line_height;
  return l;
}

const trade_layout& current_trade_layout() { return layout; }

void open_trade_window() {
  // An existing window is reused with its handlers and layout, so opening it twice doesn't create
  // a second one.
  if (win_get(trade_win)) {
    win_show(trade_win);
    win_raise(trade_win, 0, 0);
    return;
  }
  const int parent = mwin_parent_is_game(MW_TRADE) ? game_root_window_id : -1;
  trade_win = win_create(w_trade_str, parent, 0, mwin_get_pos_x(MW_TRADE), mwin_get_pos_y(MW_TRADE), 0, 0,
                         item_window_flags);
  ui_window* win = win_get(trade_win);
  // On failure the id goes back to -1 and the managed window table isn't told of it.
  if (!win) {
    trade_win = -1;
    return;
  }
  mwin_set_id(MW_TRADE, trade_win);
  win_set_handler(trade_win, WHK_DRAW, draw_window);
  win_set_handler(trade_win, WHK_CLICK, click_window);
  win_set_handler(trade_win, WHK_HOVER, hover_window);
  win_set_handler(trade_win, WHK_CLOSE, close_window);
  win_set_handler(trade_win, WHK_RESCALE, lay_out);
  win_set_handler(trade_win, WHK_NEW_FONT, font_changed);
  mwin_attach_scale(trade_win, MW_TRADE);
  // The window was created with no size. It gets its real one here, before it is placed.
  lay_out(win);
  mwin_place_after_create(MW_TRADE);
}

void register_trade_window() { mwin_set_opener(MW_TRADE, open_by_index); }

// Asks the window system rather than trusting the stored id, so a destroyed window also gives -1.
int trade_window_id() { return win_get(trade_win) ? trade_win : -1; }

void reset_trade_window() {
  // The window has to go before its id is forgotten, or nothing here could reach it any more.
  if (win_get(trade_win)) win_destroy(trade_win);
  trade_win = -1;
  layout = trade_layout{};
  clear_side(your_trade_items);
  clear_side(partner_trade_items);
  your_accept_state = partner_accept_state = 0;
  partner_storage_available = 0;
  trade_partner_name[0] = '\0';
  forget_hover();
  clear_text_click_time = 0;
  text_panel.forget();
}
