// The inventory window and the quantity presets: its layout, drawing, clicks by action mode,
// hover help, preset keys, button and title menus, and the dragged item drawn by the frame.
// The window only reads the inventory table; every change goes out as an inventory request
// and comes back from the server.
//
// Invariants: `dragged_slot`, `use_with_first` and the storage drag are -1 or name a slot
// that held an item when chosen; the drawing ends a drag whose slot emptied since. At most
// one preset is being edited, and its text holds at most five digits.
//
// Main thread only.
#include "items/inventory_window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actors_list.h"
#include "chat/input_line.h"
#include "chat/server_text.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "items/inventory.h"
#include "items/item_grid.h"
#include "items/item_info.h"
#include "items/item_lists.h"
#include "items/manufacture.h"
#include "items/storage.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/named_colours.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/stats.h"
#include "world/bags.h"

// Each entry holds a value, the length of its text and the text, and the three must agree:
// requests use the value, the key handler the length and the drawing the text. The last entry is
// the custom one, which has no box in the window.
quantity_preset_set quantity_presets = {
    {{1, 1, "1"}, {5, 1, "5"}, {10, 2, "10"}, {20, 2, "20"}, {50, 2, "50"}, {100, 3, "100"}, {1, 1, "1"}}, 0};
// A copy of the selected preset's value. Whatever changes that value or the selection must refresh
// it, as set_quantity_preset, select_quantity_preset and the key handler do.
int current_quantity = 1;
// An alias of the custom preset's value alone. Writing through it leaves that preset's text and
// length and current_quantity as they were; set_custom_quantity updates them together.
int& custom_quantity = quantity_presets.presets[CUSTOM_QUANTITY_SLOT].value;

const uint32_t item_window_flags = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                                   WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;

namespace {

// Used by reset_quantity_preset. There is no default for the custom slot, so the reset accepts a
// smaller range of indices than the setter.
constexpr int DEFAULT_PRESETS[QUANTITY_PRESET_COUNT] = {1, 5, 10, 20, 50, 100};
// Five digits keep a preset within an int and within its box.
constexpr int PRESET_MAX_DIGITS = 5;

// The grids: 6 x 6 carried cells, 2 x 4 worn cells; cells at scale 1.
constexpr int CARRIED_COLUMNS = 6, CARRIED_ROWS = 6;
constexpr int EQUIP_COLUMNS = 2, EQUIP_ROWS = 4;
constexpr float SMALL_CELL = 33.0f, LARGE_CELL = 50.0f, EQUIP_CELL = 33.0f, PAD = 5.0f;
// A screen narrower or lower than this takes the small cells.
constexpr int LARGE_SCREEN_WIDTH = 801, LARGE_SCREEN_HEIGHT = 601;
// Share of a worn cell taken by the panel toggle and the unequip-all box: 0.4 of 33 pixels gives
// 13 after truncation.
constexpr float SMALL_BOX_SHARE = 0.4f;
constexpr int TEXT_PANEL_LINES = 4;
constexpr int TEXT_PANEL_MARGIN = 4;
constexpr int BUTTON_COUNT = 5;
// Must stay equal to BUTTON_MIX: click_window lets the wheel through over this button only.
constexpr int MIX_BUTTON = 3;
constexpr int LABEL_CHARS = 3;  // each button label is drawn as two lines of three characters

// The whole stack of a non-stackable item: the server takes the count of such items to drop.
constexpr uint32_t NON_STACKABLE_DROP_QUANTITY = 36;
// "Everything" for a deposit by alt-click: the server deposits what the slot holds.
constexpr uint32_t DEPOSIT_EVERYTHING = 2147483647u;
constexpr int MIX_ALL_TIMES = 255;
constexpr int COLOUR_GREY = 7;
// The dragged item's amount is small UI text at the global scale, as the windows' own.
constexpr float DRAGGED_AMOUNT_ZOOM = 0.785f;

constexpr float EDITED_COLOUR[3] = {1.0f, 0.0f, 0.3f};
constexpr float SELECTED_COLOUR[3] = {0.0f, 1.0f, 0.3f};
constexpr float PRESET_COLOUR[3] = {0.3f, 0.5f, 1.0f};
constexpr float EQUIPMENT_COLOUR[3] = {0.57f, 0.67f, 0.49f};
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr const char* HIGHLIGHT_COLOUR = "global.mousehighlight";

// Title menu lines after the window manager's own 0-5.
enum title_line : int {
  // The numbers are line positions in the finished title menu, so they must follow the order of
  // the entries in cm_items_menu_str. Both the bindings in make_menus and title_menu_handler
  // depend on them.
  LINE_SMALL = 7,
  LINE_MANUAL = 8,
  LINE_ON_DROP = 9,
  LINE_SWAP = 10,
  LINE_ANY_CURSOR = 11,
  LINE_BUTTONS_LEFT = 12,
  LINE_EQUIP_LEFT = 13,
  LINE_STORAGE = 15,
};

// The order is the order on screen from top to bottom, and the values index button_menus and come
// back from button_at.
enum button_index : int { BUTTON_STO_ALL, BUTTON_GET_ALL, BUTTON_DRP_ALL, BUTTON_MIX, BUTTON_ITM_LST };

// Per run: the window, its layout, its menus and the pointer's state over it.
int inventory_win = -1;
// Pixel positions relative to the window, replaced as a whole by lay_out. Drawing, clicks, hover
// and menu regions all read this one copy, so what is drawn and what reacts stay in step.
inventory_layout layout{};
// -1 marks a menu not created; attaching and resetting skip it.
int64_t button_menus[BUTTON_COUNT] = {-1, -1, -1, -1, -1};
// This and hovered_slot are set by the hover handler and cleared at the end of each drawing, so a
// highlight lasts only while hover calls keep coming.
int hovered_button = -1;
int hovered_slot = -1;
const char* help_line = nullptr;  // set by the hover handler, drawn and cleared by the drawing
// An empty string means no description. It is filled on hover and emptied by the drawing, like
// help_line.
char description_line[256];
// Per run: double clicks of the buttons that need two.
uint32_t unequip_click_time = 0, drop_all_click_time = 0, clear_text_click_time = 0;
// Per run: the text panel's wrapped copy and the serial it was wrapped at.
inventory_text_panel text_panel;
// Per run: the preset being typed, -1 none.
int editing_preset = -1;

// ---- small helpers ----

bool holds_item(int slot) { return slot >= 0 && slot < INVENTORY_SLOT_COUNT && inventory[slot].quantity > 0; }

bool ctrl_held(int flags) { return (flags & KMOD_CTRL) != 0; }
bool alt_held(int flags) { return (flags & KMOD_ALT) != 0; }
bool shift_held(int flags) { return (flags & KMOD_SHIFT) != 0; }

// The right and bottom edges are excluded, so neighbouring boxes never both claim a pixel: left 10
// with width 33 covers 10 to 42.
bool inside(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// The mix label follows the mix_all switch each time it is drawn, so a change in the button's menu
// shows without a new layout.
const char* button_label(int button) {
  switch (button) {
    case BUTTON_STO_ALL: return stoall_str;
    case BUTTON_GET_ALL: return getall_str;
    case BUTTON_DRP_ALL: return drpall_str;
    case BUTTON_MIX: return inventory_window_switches.mix_all ? mixall_str : mixone_str;
    default: return itmlst_str;
  }
}

int button_at(int x, int y) {
  for (int b = 0; b < BUTTON_COUNT; ++b)
    if (inside(x, y, layout.buttons_left, layout.buttons_top + b * layout.equip_cell, layout.button_width,
               layout.equip_cell))
      return b;
  return -1;
}

// The cell index is used directly as the inventory slot number; a negative result means no cell.
int carried_cell_at(int x, int y) {
  return grid_cell_at(x, y, CARRIED_COLUMNS, CARRIED_ROWS, layout.carried_left, layout.carried_top, layout.cell,
                      layout.cell);
}

// Counts from 0 within the worn grid. Callers add FIRST_EQUIPMENT_SLOT to get the inventory slot.
int equip_cell_at(int x, int y) {
  return grid_cell_at(x, y, EQUIP_COLUMNS, EQUIP_ROWS, layout.equip_left, layout.equip_top, layout.equip_cell,
                      layout.equip_cell);
}

int quantity_box_at(int x, int y) {
  // The width test also protects the division below while the layout is still all zeros.
  if (layout.quantity_width <= 0 || y < layout.quantity_top || y >= layout.quantity_top + layout.quantity_height)
    return -1;
  // Needed because integer division truncates toward zero: a point 5 pixels left of the first box
  // would otherwise count as box 0.
  if (x < layout.quantity_left) return -1;
  const int box = (x - layout.quantity_left) / layout.quantity_width;
  // The boxes may not fill the whole width. With boxes 66 wide starting at 2, x = 398 gives index
  // 6 and so no box.
  return box < QUANTITY_PRESET_COUNT ? box : -1;
}

bool over_text_panel(int x, int y) {
  return layout.text_height > 0 && inside(x, y, layout.text_x, layout.text_y, layout.text_width, layout.text_height);
}

bool storage_usable() {
  return win_get(mwin_get_id(MW_STORAGE)) != nullptr && !storage_view_only && storage_open;
}

// Sends nothing: it only stamps the time of the refusal and sounds the alert.
void refuse_storage() {
  storage_refused_time = storage_clock();
  play_named_sound("alert1");
}

// Also forgets the first item of a use-with pair, which counts as a pending choice like the drags.
void cancel_all_drags() {
  dragged_slot = -1;
  dragged_storage_item = -1;
  use_with_first = -1;
}

// Leaves current_quantity alone; the caller copies the value if this preset is the selected one.
// An empty text gives 0 while the edit is still going on.
void set_preset_value_from_text(quantity_preset& p) { p.value = p.length > 0 ? atoi(p.text) : 0; }

// Ends the edit of a preset as Enter does: an emptied preset takes its default again.
void finish_editing() {
  if (editing_preset < 0) return;
  const int index = editing_preset;
  editing_preset = -1;
  // The default has to be restored before the selection, because selecting copies the preset's
  // value into current_quantity.
  if (quantity_presets.presets[index].length == 0) reset_quantity_preset(index);
  select_quantity_preset(index);
}

// ---- layout ----

int window_word_width(const char* word, int length, float zoom) {
  // Measuring callback for compute_inventory_layout. It takes a length because the words are
  // pieces of longer labels and have no terminator of their own.
  const ui_window* win = win_get(inventory_win);
  return font_text_width(reinterpret_cast<const unsigned char*>(word), static_cast<size_t>(length),
                         win ? win->font_category : 0, zoom);
}

void attach_button_menus() {
  // The regions move with the buttons, so the old ones are removed before the new positions are
  // attached.
  ctxmenu_detach_regions(inventory_win);
  for (int b = 0; b < BUTTON_COUNT; ++b)
    if (button_menus[b] >= 0)
      ctxmenu_attach_region(button_menus[b], inventory_win, layout.buttons_left,
                            layout.buttons_top + b * layout.equip_cell, layout.button_width, layout.equip_cell);
}

// Serves as the show and rescale handler and is called directly after a switch that changes the
// geometry. The layout must be computed first, since the resize and the menu regions read it.
int lay_out(ui_window* win) {
  inventory_layout_input in{win->scale, window_width, window_height, win->small_line_height, win->small_zoom,
                            win->box_size, window_word_width};
  layout = compute_inventory_layout(in);
  win_resize(inventory_win, layout.width, layout.height);
  attach_button_menus();
  // The panel's width or zoom may have changed, so its cached line breaks are dropped and the next
  // drawing wraps the text again.
  text_panel.forget();
  return 1;
}

// A new font changes word widths and line heights, and with them the button width and every row
// below the grids.
int font_changed(ui_window* win, int) { return lay_out(win); }

// ---- drawing ----

void draw_text(int x, int y, const char* text, float zoom, int halign = 0) {
  // x is the left edge, the centre or the right edge of the text for halign 0, 1 or 2.
  const ui_window* win = win_get(inventory_win);
  render_text(x, y, text, strlen(text), win ? win->font_category : 0, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_HALIGN, halign, TEXT_OPTION_LIST_END);
}

void draw_cooldown(int x, int y, int size, const inventory_item& item, uint32_t now) {
  // Besides skipping finished cool-downs, this keeps the unsigned subtraction below from wrapping
  // to a huge number.
  if (now >= item.cooldown_end) return;
  // The share of the cool-down still to run: 3000 left of 12000 gives 0.25. It is capped at 1 in
  // case more time is left than the stated length.
  const float fraction =
      std::min(1.0f, static_cast<float>(item.cooldown_end - now) / static_cast<float>(item.cooldown_length));
  // The fan needs at most seven points: the centre, the start, four corners and the end.
  float points[8][2];
  const float half = static_cast<float>(size) / 2.0f;
  const int n = cooldown_sector_fan(fraction, static_cast<float>(x) + half, static_cast<float>(y) + half, half, points);
  if (n == 0) return;
  float rgba[4];
  cooldown_sector_colour(fraction, rgba);
  // Plain coloured triangles need texturing off. It is switched on again and the colour set back
  // to white below, because item images and text follow.
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4fv(rgba);
  glBegin(GL_TRIANGLE_FAN);
  for (int i = 0; i < n; ++i) glVertex2f(points[i][0], points[i][1]);
  glEnd();
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
}

// Both grids fill row by row. Carried slot 8 is column 2, row 1; the sixth worn slot has k = 5 and
// is column 1, row 2.
void slot_cell(int slot, int* x, int* y, int* size) {
  if (slot < CARRIED_SLOT_COUNT) {
    *size = layout.cell;
    *x = layout.carried_left + (slot % CARRIED_COLUMNS) * layout.cell;
    *y = layout.carried_top + (slot / CARRIED_COLUMNS) * layout.cell;
  } else {
    const int k = slot - FIRST_EQUIPMENT_SLOT;
    *size = layout.equip_cell;
    *x = layout.equip_left + (k % EQUIP_COLUMNS) * layout.equip_cell;
    *y = layout.equip_top + (k / EQUIP_COLUMNS) * layout.equip_cell;
  }
}

void draw_items(ui_window* win) {
  const uint32_t now = inventory_clock();
  // Going from the last slot to the first paints each cell after its right-hand neighbour, so an
  // amount too wide for its cell stays on top of the next image.
  for (int slot = INVENTORY_SLOT_COUNT - 1; slot >= 0; --slot) {
    const inventory_item& item = inventory[slot];
    // A slot held for an equip swap is left blank although the table still has an item there.
    if (item.quantity <= 0 || slot_held_for_equip_swap(slot)) continue;
    int x, y, size;
    slot_cell(slot, &x, &y, &size);
    glColor3fv(WHITE);
    draw_item_image(item.image_id, x + 1, y + 1, size - 1);
    // A zero time means no refused use. The shade goes away by itself once REFUSED_USE_SHADE_MS
    // has passed.
    if (refused_use_time[slot] && now - refused_use_time[slot] < REFUSED_USE_SHADE_MS) shade_grid_cell(x, y, size);
    draw_cooldown(x, y, size, item, now);
    // Worn items show no amount.
    if (slot >= CARRIED_SLOT_COUNT) continue;
    char amount[16];
    snprintf_capped(amount, sizeof(amount), "%i", item.quantity);
    const bool enlarged = slot == hovered_slot && use_enlarged_text();
    const float zoom = enlarged ? win->scale : win->small_zoom;
    // The line height is needed to sit an amount on the bottom edge: a 50 pixel cell and a 12
    // pixel line put it 38 pixels down. A row has six cells, so even slots are even columns:
    // amounts side by side take the bottom and the top edge in turn.
    const int line = enlarged ? win->line_height : win->small_line_height;
    // Alternating edges keep the amounts of two neighbouring rows from touching.
    const int text_y = (slot % 2 == 0) ? y + size - line : y;
    glColor3fv(WHITE);
    draw_text(x + 1, text_y, amount, zoom);
  }
}

void draw_buttons(ui_window* win) {
  const float zoom = layout.button_zoom;
  const int line = font_line_height(win->font_category, zoom);
  for (int b = 0; b < BUTTON_COUNT; ++b) {
    const char* label = button_label(b);
    char first[LABEL_CHARS + 1] = {}, second[LABEL_CHARS + 1] = {};
    // "Sto All" becomes "Sto" and, once the space is skipped, "All". The second part starts at the
    // real length of the first, so a label shorter than three characters is not read past its end.
    strncpy_capped(first, label, sizeof(first), LABEL_CHARS);
    const char* rest = label + strlen(first);
    while (*rest == ' ') ++rest;
    strncpy_capped(second, rest, sizeof(second), LABEL_CHARS);
    const int centre_x = layout.buttons_left + layout.button_width / 2;
    // Centres the pair of lines in the button: a 33 pixel cell with 12 pixel lines leaves 4 pixels
    // above.
    const int top = layout.buttons_top + b * layout.equip_cell + (layout.equip_cell - 2 * line) / 2;
    glColor3fv(WHITE);
    draw_text(centre_x, top, first, zoom, 1);
    draw_text(centre_x, top + line, second, zoom, 1);
  }
}

void draw_presets(ui_window* win) {
  for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i) {
    // Being edited takes precedence over being selected. While the custom preset is selected, no
    // box has the selected colour.
    const float* colour = i == editing_preset ? EDITED_COLOUR : i == quantity_presets.selected ? SELECTED_COLOUR
                                                                                                : PRESET_COLOUR;
    glColor3fv(colour);
    draw_text(layout.quantity_left + i * layout.quantity_width + layout.quantity_width / 2,
              layout.quantity_top + (layout.quantity_height - win->small_line_height) / 2,
              quantity_presets.presets[i].text, win->small_zoom, 1);
  }
  glColor3fv(PRESET_COLOUR);
  draw_text(layout.quantity_label_right, layout.load_y, quantity_str, win->small_zoom, 2);
  glColor3fv(EQUIPMENT_COLOUR);
  draw_text(layout.equip_left, layout.equip_top - win->small_line_height, equipment_str, win->small_zoom);
}

void draw_load_and_text(ui_window* win) {
  char load[128];
  snprintf_capped(load, sizeof(load), "%s: %i/%i", stat_misc_carry.name, player_stats.carry_capacity.cur,
                  player_stats.carry_capacity.base);
  glColor3fv(WHITE);
  draw_text(TEXT_PANEL_MARGIN, layout.load_y, load, win->small_zoom);
  // A hidden panel has height 0 in the layout.
  if (layout.text_height <= 0) return;
  draw_inventory_text_panel(text_panel, win, layout.text_x, layout.text_y, layout.text_width, TEXT_PANEL_LINES);
}

// Turns the global mouse position into window coordinates at drawing time, so the small boxes
// light up without any state from the hover handler.
bool mouse_in(const ui_window* win, int x, int y, int size) {
  const int mx = mouse_x - win->screen_x, my = mouse_y - win->screen_y;
  return inside(mx, my, x, y, size, size);
}

void draw_small_boxes(ui_window* win) {
  const int s = layout.small_box;
  glDisable(GL_TEXTURE_2D);
  // The panel toggle: an arrow up while the panel shows, down while it is hidden.
  if (mouse_in(win, layout.toggle_x, layout.toggle_y, s))
    gl_colour_by_name(HIGHLIGHT_COLOUR);
  else
    glColor3fv(win->border_colour);
  const float x0 = static_cast<float>(layout.toggle_x), y0 = static_cast<float>(layout.toggle_y);
  const float fs = static_cast<float>(s);
  glBegin(GL_LINE_LOOP);
  if (inventory_window_switches.disable_text_block) {
    glVertex2f(x0, y0 + fs / 3);
    glVertex2f(x0 + fs, y0 + fs / 3);
    glVertex2f(x0 + fs / 2, y0 + fs);
  } else {
    glVertex2f(x0, y0 + fs);
    glVertex2f(x0 + fs, y0 + fs);
    glVertex2f(x0 + fs / 2, y0 + fs / 3);
  }
  glEnd();
  // Hidden panel, coloured text: a dot of the text's colour says there is an unread message.
  const unsigned char code = static_cast<unsigned char>(inventory_text[0]);
  if (inventory_window_switches.disable_text_block && is_text_colour_code(code)) {
    // The colour code test above keeps this index within the table.
    const unsigned char* rgb = text_colour_table[code - TEXT_COLOUR_CODE_FIRST];
    glColor3ub(rgb[0], rgb[1], rgb[2]);
    // The dot is a third of the box wide, centred, and ends one pixel above the box.
    const float d = fs / 3;
    gl_filled_rect(x0 + (fs - d) / 2, y0 - d - 1, x0 + (fs + d) / 2, y0 - 1);
  }
  if (mouse_in(win, layout.unequip_x, layout.unequip_y, s))
    gl_colour_by_name(HIGHLIGHT_COLOUR);
  else
    glColor3fv(win->border_colour);
  const float ux = static_cast<float>(layout.unequip_x), uy = static_cast<float>(layout.unequip_y);
  gl_outline(ux, uy, ux + fs, uy + fs);
  // Three strokes meeting at one low point form a downward arrow inside the outlined box.
  glBegin(GL_LINES);
  glVertex2f(ux + fs / 2, uy + fs / 4);
  glVertex2f(ux + fs / 2, uy + fs * 3 / 4);
  glVertex2f(ux + fs / 4, uy + fs / 2);
  glVertex2f(ux + fs / 2, uy + fs * 3 / 4);
  glVertex2f(ux + fs * 3 / 4, uy + fs / 2);
  glVertex2f(ux + fs / 2, uy + fs * 3 / 4);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

void draw_grid_lines(ui_window* win) {
  glDisable(GL_TEXTURE_2D);
  glColor3fv(win->line_colour);
  draw_item_grid_lines(CARRIED_COLUMNS, CARRIED_ROWS, layout.carried_left, layout.carried_top, layout.cell,
                       layout.cell);
  draw_item_grid_lines(1, BUTTON_COUNT, layout.buttons_left, layout.buttons_top, layout.button_width,
                       layout.equip_cell);
  glColor3fv(EQUIPMENT_COLOUR);
  draw_item_grid_lines(EQUIP_COLUMNS, EQUIP_ROWS, layout.equip_left, layout.equip_top, layout.equip_cell,
                       layout.equip_cell);
  glColor3fv(PRESET_COLOUR);
  draw_item_grid_lines(QUANTITY_PRESET_COUNT, 1, layout.quantity_left, layout.quantity_top, layout.quantity_width,
                       layout.quantity_height);
  // The highlight lies one pixel outside the button on each side, so it surrounds the grid lines
  // instead of covering them.
  if (hovered_button >= 0) {
    gl_colour_by_name(HIGHLIGHT_COLOUR);
    const float x = static_cast<float>(layout.buttons_left - 1);
    const float y = static_cast<float>(layout.buttons_top + hovered_button * layout.equip_cell - 1);
    gl_outline(x, y, x + static_cast<float>(layout.button_width + 2), y + static_cast<float>(layout.equip_cell + 2));
  }
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
}

const char* button_help(int button) {
  switch (button) {
    case BUTTON_STO_ALL: return stoall_help_str;
    case BUTTON_GET_ALL: return getall_help_str;
    // The longer help text appears only when the button really asks for a second click.
    case BUTTON_DRP_ALL: return disable_double_click ? drpall_help_str : dcdrpall_help_str;
    case BUTTON_MIX: return mixoneall_help_str;
    default: return itmlst_help_str;
  }
}

void draw_help(ui_window* win) {
  // Descriptions have a setting of their own, checked in take_description, so they are drawn even
  // with help texts switched off.
  if (!show_help_text && !description_line[0]) return;
  const int line = win->small_line_height;
  // The help is drawn below the window's lower edge, outside its own area.
  int y = win->height + 10;
  auto draw_line = [&](const char* text) {
    win_font_draw(0, y, text, static_cast<int>(strlen(text)), win->font_category, win->small_zoom, WHITE,
                  window_width - 80, 1);
    y += line;
  };
  if (show_help_text && hovered_button >= 0) {
    draw_line(button_help(hovered_button));
    draw_line(cm_help_options_str);
    return;
  }
  // Without a help line its row is still skipped, so the description stays at the same height
  // whether or not help is shown.
  if (show_help_text && help_line) draw_line(help_line);
  else y += line;
  if (description_line[0]) draw_line(description_line);
}

int draw_window(ui_window* win) {
  // Runs before the items are drawn, since draw_items asks which slots are still held for a swap.
  expire_pending_equip_swap();
  if (!widget_gl_ready()) {
    // The hover state is dropped even when nothing can be drawn; otherwise an old highlight or
    // help line would turn up in a later frame.
    hovered_button = -1;
    hovered_slot = -1;
    help_line = nullptr;
    description_line[0] = '\0';
    return 1;
  }
  draw_buttons(win);
  draw_presets(win);
  draw_items(win);
  draw_load_and_text(win);
  draw_small_boxes(win);
  // The lines come after the items so that the images do not cover them.
  draw_grid_lines(win);
  draw_help(win);
  hovered_button = -1;
  hovered_slot = -1;
  help_line = nullptr;
  description_line[0] = '\0';
  return 1;
}

// ---- clicks ----

void unequip_all() {
  // Each worn item first tries to join a carried stack of its own kind and then a free slot. One
  // failure turns the final sound into the alert, but the other items are still tried.
  bool all_sent = true;
  int next_free_from = 0;
  for (int slot = FIRST_EQUIPMENT_SLOT; slot < INVENTORY_SLOT_COUNT; ++slot) {
    if (!holds_item(slot)) continue;
    const inventory_item& worn = inventory[slot];
    bool sent = false;
    // A stack matches only if both id and image agree. The loop ends at the first move that is
    // sent and goes on to the next match when one is not.
    if (worn.is_stackable) {
      for (int c = 0; c < CARRIED_SLOT_COUNT && !sent; ++c)
        if (holds_item(c) && inventory[c].unique_id == worn.unique_id && inventory[c].image_id == worn.image_id)
          sent = move_inventory_item(slot, c, -1) != 0;
    }
    if (!sent) {
      // Requests are not yet answered: a free slot used earlier in this pass is still empty
      // in the table, so the search goes on after it.
      int free = -1;
      for (int c = next_free_from; c < CARRIED_SLOT_COUNT && free < 0; ++c)
        if (!holds_item(c)) free = c;
      if (free >= 0) {
        sent = move_inventory_item(slot, free, -1) != 0;
        // If slot 3 was just promised to one item, the next search starts at 4, so two items are
        // never sent to the same free slot.
        next_free_from = free + 1;
      }
    }
    all_sent = all_sent && sent;
  }
  play_named_sound(all_sent ? "Get Item" : "alert1");
  // The pass may have moved the very item that was being dragged.
  cancel_all_drags();
}

bool mode_allows_modifier_click() {
  return inventory_action_mode == ACTION_WALK || inventory_window_switches.mod_click_any_cursor;
}

// There are three cases: nothing is dragged and the click acts on the item, a storage item is
// dragged and gets withdrawn, or an inventory item is dragged and is dropped here.
void click_carried(int k, int flags) {
  set_item_action_mark(k, ITEM_ACTION_NONE);
  if (dragged_slot < 0 && dragged_storage_item < 0) {
    if (!holds_item(k)) return;
    const inventory_item& item = inventory[k];
    // Ctrl is tested before Alt, so with both held the item is dropped. In a mode that does not
    // allow modifier clicks, the click falls through to the action of that mode.
    if (ctrl_held(flags) && mode_allows_modifier_click()) {
      send_drop_from_inventory(k, item.is_stackable ? static_cast<uint32_t>(item.quantity) : NON_STACKABLE_DROP_QUANTITY);
      play_named_sound("Drop Item");
    } else if (alt_held(flags) && mode_allows_modifier_click()) {
      if (storage_usable()) {
        reset_storage_notice();
        send_deposit_to_storage(k, DEPOSIT_EVERYTHING);
        play_named_sound("Drop Item");
      } else {
        refuse_storage();
      }
    } else if (inventory_action_mode == ACTION_USE_WITEM) {
      // The first click picks an item and the second uses the pair. Holding Shift keeps the first
      // item, so it can be used on several others in a row.
      if (use_with_first < 0) {
        use_with_first = k;
      } else {
        use_inventory_items_together(use_with_first, k);
        if (!shift_held(flags)) use_with_first = -1;
      }
    } else if (inventory_action_mode == ACTION_USE) {
      if (item.is_usable) use_inventory_item(k);
    } else if (inventory_action_mode == ACTION_LOOK) {
      send_examine_inventory_slot(k);
    } else {
      dragged_slot = k;
      play_named_sound("Drag Item");
    }
  } else if (dragged_storage_item >= 0) {
    if (dragged_storage_item >= STORAGE_ITEM_COUNT) {
      dragged_storage_item = -1;
      return;
    }
    const storage_item& stored = storage_items[dragged_storage_item];
    send_withdraw_from_storage(stored.storage_id, static_cast<uint32_t>(current_quantity));
    play_named_sound("Drop Item");
    // The drag goes on while the stack should have more to give: taking 20 of 100 keeps it, taking
    // 20 of 20 ends it. The comparison uses the table as it was before the server's answer.
    if (current_quantity >= stored.quantity) dragged_storage_item = -1;
  } else {
    // Dropping an item on its own cell equips it, so two clicks in place are enough to put it on.
    if (k == dragged_slot) {
      equip_item_from_slot(k);
    } else {
      play_named_sound(move_inventory_item(dragged_slot, k, -1) ? "Drop Item" : "alert1");
    }
    // The drag ends whether or not the move could be sent.
    dragged_slot = -1;
  }
}

int equipment_kind_in(int slot) { return get_item_equipment_kind(inventory[slot].unique_id, inventory[slot].image_id); }
bool takes_both_hands(int slot) { return equipment_kind_in(slot) == ITEM_KIND_BOTH_HANDS; }
bool takes_a_hand(int slot) {
  const int kind = equipment_kind_in(slot);
  return kind == ITEM_KIND_RIGHT_HAND || kind == ITEM_KIND_LEFT_HAND;
}

void click_equipment(int k, int flags) {
  // An empty cell takes the dragged item. On a full cell the click examines, starts a drag, takes
  // the item off or swaps it, depending on the mode and on what is dragged.
  const int slot = FIRST_EQUIPMENT_SLOT + k;
  if (!holds_item(slot)) {
    if (dragged_slot >= 0) {
      send_relocate_inventory_slot(dragged_slot, slot);
      play_named_sound("Drop Item");
      dragged_slot = -1;
    }
    return;
  }
  if (inventory_action_mode == ACTION_LOOK) {
    send_examine_inventory_slot(slot);
    return;
  }
  if (dragged_slot < 0) {
    if (flags & CLICK_FLAG_LEFT) {
      dragged_slot = slot;
      play_named_sound("Drag Item");
    }
    return;
  }
  // The slot is kept in a local and the drag ended first, so every path below leaves no drag
  // behind.
  const int dragged = dragged_slot;
  dragged_slot = -1;
  // A two-handed item dropped on either hand's item is equipped as on its own cell: both hands'
  // items go to the backpack, where moving out the one under it alone would leave the other
  // hand full and the server refusing the two-handed item.
  if (dragged != slot && inventory_window_switches.allow_equip_swap && takes_both_hands(dragged) &&
      takes_a_hand(slot)) {
    equip_item_from_slot(dragged);
    return;
  }
  // Dropping a worn item on itself only takes it off. With another item, the worn one has to leave
  // first so that the cell is free when the second request arrives.
  if ((dragged == slot || inventory_window_switches.allow_equip_swap) && move_inventory_item(slot, 0, -1)) {
    // The move was asked for with slot 0, but the slot remembered for the swap is the one the move
    // reports as its target.
    const int held = last_inventory_move_target();
    if (dragged != slot) {
      send_relocate_inventory_slot(dragged, slot);
      record_equip_swap(held, dragged);
    }
    play_named_sound("Get Item");
    return;
  }
  // Reached when swapping is switched off or the worn item could not be moved out.
  play_named_sound("alert1");
  set_inventory_text(COLOUR_GREY, items_cannot_equip_str);
}

void store_all() {
  if (!storage_usable()) {
    refuse_storage();
    return;
  }
  reset_storage_notice();
  // The switches spare the first or last row by slot number: with 36 carried slots and both set,
  // slots 6 to 29 are stored.
  const int first = inventory_window_switches.stoall_nofirstrow ? CARRIED_COLUMNS : 0;
  const int last = inventory_window_switches.stoall_nolastrow ? CARRIED_SLOT_COUNT - CARRIED_COLUMNS - 1
                                                               : CARRIED_SLOT_COUNT - 1;
  for (int slot = first; slot <= last; ++slot)
    if (holds_item(slot)) send_deposit_to_storage(slot, static_cast<uint32_t>(inventory[slot].quantity));
}

void drop_all() {
  // The same row limits as in store_all, but they are compared with each item's position field and
  // not with its index in the table.
  const int first = inventory_window_switches.dropall_nofirstrow ? CARRIED_COLUMNS : 0;
  const int last = inventory_window_switches.dropall_nolastrow ? CARRIED_SLOT_COUNT - CARRIED_COLUMNS - 1
                                                                : CARRIED_SLOT_COUNT - 1;
  bool sent = false;
  for (int slot = 0; slot < CARRIED_SLOT_COUNT; ++slot) {
    if (!holds_item(slot) || inventory[slot].position < first || inventory[slot].position > last) continue;
    send_drop_from_inventory(slot, static_cast<uint32_t>(inventory[slot].quantity));
    // Remembered so that the sound is heard only if at least one item was dropped.
    sent = true;
  }
  if (sent) play_named_sound("Drop Item");
}

void click_button(int button) {
  switch (button) {
    case BUTTON_STO_ALL:
      store_all();
      break;
    case BUTTON_GET_ALL: {
      int x = 0, y = 0;
      // Without a known position for the player there is no tile to look for a bag on, and the
      // click does nothing.
      if (read_your_tile_position(&x, &y)) get_all_from_bag_at_tile(x, y);
      break;
    }
    case BUTTON_DRP_ALL:
      if (double_click_confirmed(&drop_all_click_time)) drop_all();
      break;
    case BUTTON_MIX:
      // A wheel step over this button gets here as well, so it mixes just like a click.
      mix_manufacture_line(inventory_window_switches.mix_all ? MIX_ALL_TIMES : 1, mixbut_empty_str);
      break;
    default:
      toggle_item_lists_window(inventory_win);
      break;
  }
}

int click_window(ui_window* win, int x, int y, int flags) {
  const bool wheel = (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) != 0;
  const bool left = (flags & CLICK_FLAG_LEFT) != 0;
  const bool right = (flags & CLICK_FLAG_RIGHT) != 0;
  // Returning 0 reports the click as not handled. A middle click, or a wheel step anywhere but
  // over the mix button, ends that way.
  if ((flags & CLICK_FLAG_MIDDLE) && !left && !right) return 0;
  const int button = button_at(x, y);
  if (wheel && button != MIX_BUTTON) return 0;
  if (!wheel && !left && !right) return 0;
  if (button >= 0 && !right) play_named_sound("Button Click");

  if (left && inside(x, y, layout.toggle_x, layout.toggle_y, layout.small_box, layout.small_box)) {
    inventory_window_switches.disable_text_block = !inventory_window_switches.disable_text_block;
    // Hiding or showing the panel changes the window's height and moves every row below it.
    lay_out(win);
    play_named_sound("Button Click");
    return 1;
  }
  if (left && inside(x, y, layout.unequip_x, layout.unequip_y, layout.small_box, layout.small_box)) {
    if (double_click_confirmed(&unequip_click_time)) unequip_all();
    return 1;
  }

  const int box = quantity_box_at(x, y);
  if (right) {
    // With something pending, a right click only cancels it and goes back to walking, wherever it
    // lands. It neither changes to the next mode nor starts editing a preset.
    if (dragged_slot >= 0 || dragged_storage_item >= 0 || use_with_first >= 0) {
      cancel_all_drags();
      inventory_action_mode = ACTION_WALK;
      return 1;
    }
    // Away from the quantity boxes a right click changes the mode. Over the worn grid it switches
    // between walking and looking, as the use modes have no action there; elsewhere it steps
    // through the modes and wraps after ACTION_USE_WITEM.
    if (box < 0) {
      if (equip_cell_at(x, y) >= 0)
        inventory_action_mode = inventory_action_mode == ACTION_WALK ? ACTION_LOOK : ACTION_WALK;
      else
        inventory_action_mode = (inventory_action_mode + 1) % (ACTION_USE_WITEM + 1);
      return 1;
    }
  }
  if (inventory_action_mode == ACTION_USE_WITEM) assign_action_mode(ACTION_USE_WITEM);

  if (box >= 0) {
    if (right) {
      // Only one preset may be in edit, so an edit in another box is finished first. A right click
      // on the box already in edit changes nothing.
      if (editing_preset >= 0 && editing_preset != box) finish_editing();
      editing_preset = box;
    } else if (left) {
      // A left click on any box ends the edit, giving an emptied preset its default, and then
      // selects the clicked box, which may be a different one.
      if (editing_preset >= 0) {
        if (quantity_presets.presets[editing_preset].length == 0) reset_quantity_preset(editing_preset);
        editing_preset = -1;
      }
      select_quantity_preset(box);
    }
    return 1;
  }
  // Done before the buttons and cells act, so that they see a finished quantity: a preset of 50
  // that was emptied is back at 50 and not 0 when a withdrawal reads it.
  if (left && editing_preset >= 0) finish_editing();

  if (wheel || button >= 0) {
    if (button >= 0) click_button(button);
    return 1;
  }
  const int carried = carried_cell_at(x, y);
  if (carried >= 0) {
    if (left) click_carried(carried, flags);
    return 1;
  }
  const int worn = equip_cell_at(x, y);
  if (worn >= 0) {
    if (left) click_equipment(worn, flags);
    return 1;
  }
  // A single click on the panel counts as handled but clears nothing until the second one confirms
  // it.
  if (left && over_text_panel(x, y)) {
    if (double_click_confirmed(&clear_text_click_time)) set_inventory_text(0, "");
    return 1;
  }
  return 0;
}

// ---- hover ----

int cursor_of_mode() {
  switch (inventory_action_mode) {
    case ACTION_USE_WITEM: return CURSOR_USE_WITEM;
    case ACTION_USE: return CURSOR_USE;
    case ACTION_LOOK: return CURSOR_EYE;
    default: return CURSOR_PICK;
  }
}

void take_description(int slot) {
  if (!show_item_desc_text || !item_info_available()) return;
  const inventory_item& item = inventory[slot];
  // The description is shown only if id and image name exactly one known item; with several
  // matches it could be the wrong one.
  if (count_item_info_matches(item.unique_id, item.image_id) != 1) return;
  strcpy_capped(description_line, get_item_description(item.unique_id, item.image_id), sizeof(description_line));
}

// Returns 1 only over a cell with an item, where it has also chosen the cursor. Elsewhere it
// leaves help for the next drawing and returns 0.
int hover_window(ui_window*, int x, int y) {
  const int button = button_at(x, y);
  if (button >= 0) {
    hovered_button = button;
    return 0;
  }
  if (inside(x, y, layout.toggle_x, layout.toggle_y, layout.small_box, layout.small_box)) {
    help_line = items_text_toggle_help_str;
    return 0;
  }
  if (inside(x, y, layout.unequip_x, layout.unequip_y, layout.small_box, layout.small_box)) {
    help_line = disable_double_click ? items_unequip_all_help_str : items_doubleclick_unequip_all_help_str;
    return 0;
  }
  const int worn = equip_cell_at(x, y);
  if (worn >= 0) {
    help_line = equip_here_str;
    if (holds_item(FIRST_EQUIPMENT_SLOT + worn)) {
      take_description(FIRST_EQUIPMENT_SLOT + worn);
      pending_cursor = cursor_of_mode();
      return 1;
    }
    return 0;
  }
  const int carried = carried_cell_at(x, y);
  if (carried >= 0 && holds_item(carried)) {
    take_description(carried);
    if (dragged_slot < 0 && dragged_storage_item < 0 && mode_allows_modifier_click()) help_line = mod_click_item_help_str;
    // Comes second so that it replaces the modifier help once the first item of a pair is chosen.
    if (inventory_action_mode == ACTION_USE_WITEM && use_with_first >= 0) help_line = multiuse_item_help_str;
    pending_cursor = cursor_of_mode();
    // Read by draw_items, which may enlarge this slot's amount.
    hovered_slot = carried;
    return 1;
  }
  if (show_help_text && quantity_box_at(x, y) >= 0) {
    help_line = edit_quantity_str;
    return 0;
  }
  if (show_help_text && over_text_panel(x, y) && inventory_text[0])
    help_line = disable_double_click ? click_clear_str : double_click_clear_str;
  return 0;
}

// ---- keys ----

int key_window(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t) {
  // With no edit in progress the keys are left for other handlers.
  if (editing_preset < 0) return 0;
  quantity_preset& p = quantity_presets.presets[editing_preset];
  if (key == SDLK_BACKSPACE) {
    if (p.length > 0) p.text[--p.length] = '\0';
  } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    finish_editing();
    return 1;
  } else if (key == SDLK_ESCAPE || key == SDLK_DELETE) {
    // Cancelling brings back the built-in default and not the value from before the edit. The
    // selection stays where it was.
    const int index = editing_preset;
    editing_preset = -1;
    reset_quantity_preset(index);
    select_quantity_preset(quantity_presets.selected);
    return 1;
  } else if (character >= '0' && character <= '9') {
    // A sixth digit is swallowed, not passed on, so it cannot end up in another input while the
    // user is typing here.
    if (p.length >= PRESET_MAX_DIGITS) return 1;
    p.text[p.length++] = static_cast<char>(character);
    p.text[p.length] = '\0';
  } else {
    // Other keys are passed on and the edit stays open.
    return 0;
  }
  // Backspace on "50" leaves "5" and the value 5; another one leaves an empty text and 0 until the
  // edit ends.
  set_preset_value_from_text(p);
  // Typing into the selected preset takes effect digit by digit. Any other preset affects
  // current_quantity only once it is selected.
  if (editing_preset == quantity_presets.selected) current_quantity = p.value;
  return 1;
}

// ---- menus ----

int title_menu_handler(ui_window* win, int widget_id, int mx, int my, int line) {
  if (line < LINE_SMALL - 1) return win_title_menu_handler(win, widget_id, mx, my, line);
  // Choosing a size by hand also turns on manual sizing, and must do so before the layout, which
  // would otherwise set small_size again from the screen size.
  if (line == LINE_SMALL) inventory_window_switches.manual_size = 1;
  // These four switches are inputs of the layout; the remaining ones need no new geometry.
  if (line == LINE_SMALL || line == LINE_MANUAL || line == LINE_BUTTONS_LEFT || line == LINE_EQUIP_LEFT) lay_out(win);
  if (line == LINE_STORAGE) {
    // The menu line takes the same route as the command typed by the user.
    char command[] = "#sto";
    process_typed_line(command, static_cast<int>(strlen(command)));
  }
  return 1;
}

// The bound switches are the whole effect of these menus, so there is nothing left to do on a
// click.
int button_menu_handler(ui_window*, int, int, int, int) { return 1; }

void make_menus(ui_window* win) {
  // The lines have to be added before the bindings, which refer to them by number.
  ctxmenu_add_text(win->title_menu, cm_items_menu_str, title_menu_handler);
  ctxmenu_bind_bool(win->title_menu, LINE_SMALL, &inventory_window_switches.small_size, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_MANUAL, &inventory_window_switches.manual_size, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_ON_DROP, &item_window_on_drop, "item_window_on_drop");
  ctxmenu_bind_bool(win->title_menu, LINE_SWAP, &inventory_window_switches.allow_equip_swap, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_ANY_CURSOR, &inventory_window_switches.mod_click_any_cursor, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_BUTTONS_LEFT, &inventory_window_switches.buttons_on_left, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_EQUIP_LEFT, &inventory_window_switches.equip_grid_on_left, nullptr);

  button_menus[BUTTON_STO_ALL] = ctxmenu_create(inv_keeprow_str, button_menu_handler);
  ctxmenu_bind_bool(button_menus[BUTTON_STO_ALL], 0, &inventory_window_switches.stoall_nofirstrow, nullptr);
  ctxmenu_bind_bool(button_menus[BUTTON_STO_ALL], 1, &inventory_window_switches.stoall_nolastrow, nullptr);
  button_menus[BUTTON_GET_ALL] = ctxmenu_create(autogetall_str, button_menu_handler);
  ctxmenu_bind_bool(button_menus[BUTTON_GET_ALL], 0, &inventory_window_switches.auto_get_all, nullptr);
  // Shares its wording with the store menu but has its own pair of switches, so the two buttons
  // can spare different rows.
  button_menus[BUTTON_DRP_ALL] = ctxmenu_create(inv_keeprow_str, button_menu_handler);
  ctxmenu_bind_bool(button_menus[BUTTON_DRP_ALL], 0, &inventory_window_switches.dropall_nofirstrow, nullptr);
  ctxmenu_bind_bool(button_menus[BUTTON_DRP_ALL], 1, &inventory_window_switches.dropall_nolastrow, nullptr);
  button_menus[BUTTON_MIX] = ctxmenu_create(mixall_str, button_menu_handler);
  ctxmenu_bind_bool(button_menus[BUTTON_MIX], 0, &inventory_window_switches.mix_all, nullptr);
  button_menus[BUTTON_ITM_LST] = ctxmenu_create(itemlistbut_str, button_menu_handler);
  ctxmenu_bind_bool(button_menus[BUTTON_ITM_LST], 0, &item_list_switches.on_left, nullptr);
}

// Adapts the opener's signature; the index is not needed because there is only one inventory
// window.
void open_by_index(int) { open_inventory_window(); }

}  // namespace

void draw_inventory_text_panel(inventory_text_panel& panel, const ui_window* win, int x, int y, int width, int lines) {
  // Wrapping is done only when the message has changed since this panel last wrapped it. Each
  // panel has its own copy, so windows of different widths can show the same text.
  if (panel.serial != inventory_text_serial) {
    panel.serial = inventory_text_serial;
    const size_t n = strnlen(inventory_text, INVENTORY_TEXT_SIZE);
    // Works on a copy because wrapping changes the buffer. The message may fill
    // INVENTORY_TEXT_SIZE completely, so wrapped needs at least one byte more for the terminator.
    memcpy(panel.wrapped, inventory_text, n);
    panel.wrapped[n] = '\0';
    font_rewrap_buffer(panel.wrapped, n, sizeof(panel.wrapped), win->font_category, width, nullptr, win->small_zoom,
                       nullptr);
  }
  render_text(x, y, panel.wrapped, strlen(reinterpret_cast<char*>(panel.wrapped)), win->font_category,
              TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_LINE_LIMIT, lines,
              TEXT_OPTION_LIST_END);
}

// ---- layout rules ----

inventory_layout compute_inventory_layout(const inventory_layout_input& in) {
  // In automatic mode the computed size is written back to the switches, where draw_dragged_item
  // reads it. A screen of 800 x 600 gets small cells, 801 x 601 large ones.
  inventory_switches& sw = inventory_window_switches;
  if (!sw.manual_size)
    sw.small_size = in.screen_width < LARGE_SCREEN_WIDTH || in.screen_height < LARGE_SCREEN_HEIGHT ? 1 : 0;
  inventory_layout l{};
  const float s = in.scale;
  l.small = sw.small_size;
  // Adding 0.5 before the cast rounds to the nearest pixel: at scale 1.5 a 33 pixel cell is 49.5
  // and becomes 50.
  l.pad = static_cast<int>(PAD * s + 0.5f);
  l.cell = static_cast<int>((sw.small_size ? SMALL_CELL : LARGE_CELL) * s + 0.5f);
  l.equip_cell = static_cast<int>(EQUIP_CELL * s + 0.5f);
  const int c = l.cell, e = l.equip_cell, pad = l.pad;
  // At least 1, because the button zoom divides by it.
  const int line = in.line_height > 0 ? in.line_height : 1;

  // Two lines must fit in a button, so each may take half a cell. With a 33 pixel cell and 20
  // pixel lines the factor is 16.5 / 20 = 0.825; it never goes above 1, so text is only ever
  // shrunk.
  l.button_zoom = std::min(1.0f, (static_cast<float>(e) * 0.5f) / static_cast<float>(line)) * in.small_zoom;
  // Both mix labels are measured, so the window keeps its width when the mix button changes
  // between them.
  static const char* const labels[] = {"Sto All", "Get All", "Drp All", "Mix All", "Mix One", "Itm Lst"};
  int widest = 0;
  for (const char* label : labels) {
    for (const char* word = label; *word;) {
      // Takes one word at a time, because the buttons are drawn with one word on each line and
      // only the widest word matters.
      const size_t length = strcspn(word, " ");
      if (length > 0 && in.word_width)
        widest = std::max(widest, in.word_width(word, static_cast<int>(length), l.button_zoom));
      word += length;
      while (*word == ' ') ++word;
    }
  }
  // Never narrower than box_size; otherwise the widest word plus a margin of six pixels at full
  // zoom.
  l.button_width = std::max(in.box_size, widest + static_cast<int>(6 * l.button_zoom + 0.5f));

  const int equip_width = EQUIP_COLUMNS * e, carried_width = CARRIED_COLUMNS * c;
  // With large cells at scale 1 and both switches off, the carried grid covers 0 to 300, the worn
  // grid starts at 305 and the buttons at 2 * 5 + 66 + 300 = 376.
  const int grids_left = sw.buttons_on_left ? l.button_width + pad : 0;
  if (sw.equip_grid_on_left) {
    l.equip_left = grids_left;
    l.carried_left = grids_left + equip_width + pad;
  } else {
    l.carried_left = grids_left;
    l.equip_left = grids_left + carried_width + pad;
  }
  l.buttons_left = sw.buttons_on_left ? 0 : 2 * pad + equip_width + carried_width;
  l.carried_top = 0;
  // The worn grid and the buttons start one carried cell lower, which leaves room above the worn
  // grid for its caption.
  l.equip_top = l.buttons_top = c;

  l.small_box = static_cast<int>(SMALL_BOX_SHARE * static_cast<float>(e));
  const int h = l.small_box;
  // The tallest column decides. Large cells at scale 1 give 200, 300 and 215, so 300; small cells
  // give 183, 198 and 198, so 198.
  l.upper_bottom = std::max({h + c + EQUIP_ROWS * e + pad, CARRIED_ROWS * c, c + BUTTON_COUNT * e});
  // The unequip-all box stands under the column beside the carried grid, the panel toggle
  // under the outer one.
  const int unequip_column = sw.equip_grid_on_left ? 1 : 0;
  // The boxes need separate columns because their heights can overlap: with small cells at scale 1
  // the unequip box spans 175 to 187 and the toggle 185 to 197.
  const int toggle_column = 1 - unequip_column;
  l.unequip_x = l.equip_left + unequip_column * e + (e - h) / 2;
  l.unequip_y = c + EQUIP_ROWS * e + (e - h) / 2;
  l.toggle_x = l.equip_left + toggle_column * e + (e - h) / 2;
  l.toggle_y = l.upper_bottom - h;

  l.width = equip_width + carried_width + l.button_width + 2 * pad;
  // With both switches on, the carried grid is the rightmost column and begins at the very top, so
  // a strip one box wide is kept free beside it.
  if (sw.buttons_on_left && sw.equip_grid_on_left) l.width += in.box_size;

  // Rows are stacked from here down. With the grids ending at 300, a pad of 5 and lines of 12, the
  // text starts at 305, the load line at 353 and the presets at 365, and the window is 382 high.
  int y = l.upper_bottom + pad;
  // For a hidden panel the text fields keep their zeros, which other functions read as no panel.
  if (!sw.disable_text_block) {
    l.text_x = TEXT_PANEL_MARGIN;
    l.text_y = pad + l.upper_bottom;
    l.text_width = l.width - 2 * TEXT_PANEL_MARGIN;
    l.text_height = TEXT_PANEL_LINES * line;
    y += TEXT_PANEL_LINES * line;
  }
  l.load_y = y;
  l.quantity_label_right = l.width - TEXT_PANEL_MARGIN;
  l.quantity_top = y + line;
  l.quantity_width = l.width / QUANTITY_PRESET_COUNT;
  l.quantity_height = pad + line;
  // Dividing the width by the number of boxes can leave a few pixels over; half of them go to the
  // left.
  l.quantity_left = (l.width - QUANTITY_PRESET_COUNT * l.quantity_width) / 2;
  l.height = l.quantity_top + pad + line;
  return l;
}

// A reference to the live layout, so its contents change with the next lay_out.
const inventory_layout& current_inventory_layout() { return layout; }

// ---- presets ----

void set_quantity_preset(int index, int value) {
  if (index < 0 || index > CUSTOM_QUANTITY_SLOT) return;
  quantity_preset& p = quantity_presets.presets[index];
  p.value = value;
  // Value, text and length are written together, and current_quantity too if this preset is the
  // selected one.
  p.length = snprintf_capped(p.text, sizeof(p.text), "%d", value);
  if (index == quantity_presets.selected) current_quantity = value;
}

void select_quantity_preset(int index) {
  // A bad index leaves the old selection and quantity in force.
  if (index < 0 || index > CUSTOM_QUANTITY_SLOT) return;
  quantity_presets.selected = index;
  current_quantity = quantity_presets.presets[index].value;
}

void reset_quantity_preset(int index) {
  if (index < 0 || index >= QUANTITY_PRESET_COUNT) {
    LOG_ERROR("Trying to reset invalid element of quantities, pos = %d", index);
    return;
  }
  set_quantity_preset(index, DEFAULT_PRESETS[index]);
}

int quantity_preset_being_edited() { return editing_preset; }

void set_custom_quantity(int value) {
  // The value has to be stored first, since selecting copies it into current_quantity.
  set_quantity_preset(CUSTOM_QUANTITY_SLOT, value);
  select_quantity_preset(CUSTOM_QUANTITY_SLOT);
}

// ---- cool-down sector ----

int cooldown_sector_fan(float fraction, float centre_x, float centre_y, float half_size, float points[][2]) {
  // Written as a negation so that a fraction that is not a number is turned away along with zero
  // and negative ones.
  if (!(fraction > 0.0f)) return 0;
  fraction = std::min(1.0f, fraction);
  constexpr float TURN = 6.28318530718f;
  // Angles run clockwise from 12 o'clock; the covered part runs from (1 - fraction) of a turn
  // round to the full turn.
  const float start = (1.0f - fraction) * TURN;
  // Dividing by the larger component pushes a point from the circle out to the square's edge. An
  // eighth of a turn has both at 0.707 and so lands exactly on the upper right corner. The cosine
  // is negated because y grows downwards.
  auto border_point = [&](float angle, float out[2]) {
    const float dx = std::sin(angle), dy = -std::cos(angle);
    const float reach = std::max(std::fabs(dx), std::fabs(dy));
    out[0] = centre_x + dx / reach * half_size;
    out[1] = centre_y + dy / reach * half_size;
  };
  int n = 0;
  // A fraction of 0.25 starts at three quarters of a turn, the middle of the left edge. Only the
  // corner at seven eighths follows, then the middle of the top: four points with the centre. The
  // caller's array must hold seven.
  points[n][0] = centre_x;
  points[n][1] = centre_y;
  ++n;
  border_point(start, points[n++]);
  // The corners lie at odd eighths of the turn: each one past the start bends the edge.
  for (int eighth = 1; eighth < 8; eighth += 2) {
    const float corner = static_cast<float>(eighth) * TURN / 8.0f;
    // A corner that falls exactly on the start is skipped, as it is already in the list.
    if (corner > start) border_point(corner, points[n++]);
  }
  border_point(TURN, points[n++]);
  return n;
}

void cooldown_sector_colour(float fraction, float rgba[4]) {
  // The share of the cool-down that has passed, clamped to 0 to 1.
  const float done = 1.0f - std::min(1.0f, std::max(0.0f, fraction));
  // The fourth power makes the colour pulse slowly at first and ever faster near the end: under 2
  // of the 30 cycles are over at half time.
  const float o = std::sin(60.0f * 3.14159265f * done * done * done * done);
  rgba[0] = 0.14f - o / 20.0f;
  rgba[1] = 0.35f - o / 20.0f;
  rgba[2] = 0.82f + o / 8.0f;
  rgba[3] = 0.48f + o / 15.0f;
}

// ---- the dragged item ----

int dragged_item_amount(int slot, int from_storage) {
  // The number shown beside the dragged image is what a drop could really move; -1 means that no
  // number is drawn.
  if (from_storage) {
    if (slot < 0 || slot >= STORAGE_ITEM_COUNT || storage_items[slot].quantity <= 0) return -1;
    return std::min(current_quantity, storage_items[slot].quantity);
  }
  // Worn items are left out, as they show no amount in the grid either.
  if (!holds_item(slot) || slot >= CARRIED_SLOT_COUNT) return -1;
  const inventory_item& item = inventory[slot];
  if (item.is_stackable) return std::min(current_quantity, item.quantity);
  if (item.unique_id == -1) return -1;
  // Non-stackable items take one slot apiece, so equal ones are counted: with 5 selected and three
  // alike in the backpack, the result is 3.
  int same = 0;
  for (int c = 0; c < CARRIED_SLOT_COUNT; ++c)
    if (holds_item(c) && inventory[c].image_id == item.image_id && inventory[c].unique_id == item.unique_id) ++same;
  return std::min(current_quantity, same);
}

void draw_dragged_item(int slot, int from_storage, int small) {
  int image_id = -1;
  if (from_storage) {
    if (slot >= 0 && slot < STORAGE_ITEM_COUNT && storage_items[slot].quantity > 0) image_id = storage_items[slot].image_id;
  } else if (holds_item(slot)) {
    image_id = inventory[slot].image_id;
  }
  if (image_id < 0) {
    // The server emptied the slot under the drag: nothing is left to drop.
    if (from_storage)
      dragged_storage_item = -1;
    else
      dragged_slot = -1;
    use_with_first = -1;
    return;
  }
  // Comes after the check for an emptied slot, so a dead drag ends even in a frame that cannot
  // draw.
  if (!widget_gl_ready()) return;
  const float cell = inventory_window_switches.small_size ? SMALL_CELL : LARGE_CELL;
  // d is half the image's width, which centres it on the pointer. A 50 pixel cell gives 25 and an
  // image of 50, or in the small form 16 and an image of 32.
  const int d = static_cast<int>(cell * ui_scale + 0.5f) / (small ? 3 : 2);
  glColor3fv(WHITE);
  draw_item_image(image_id, mouse_x - d, mouse_y - d, 2 * d);
  if (small) return;
  const int amount = dragged_item_amount(slot, from_storage);
  if (amount < 0) return;
  char text[16];
  snprintf_capped(text, sizeof(text), "%i", amount);
  const float zoom = DRAGGED_AMOUNT_ZOOM * ui_scale;
  render_text(mouse_x, mouse_y - d - font_line_height(FONT_CATEGORY_UI, zoom), text, strlen(text), FONT_CATEGORY_UI,
              TEXT_OPTION_SCALE, static_cast<double>(zoom), TEXT_OPTION_HALIGN, 1, TEXT_OPTION_LIST_END);
}

// ---- the window ----

void open_inventory_window() {
  // An existing window is only shown and raised, so handlers and menus are set up once.
  if (win_get(inventory_win)) {
    win_show(inventory_win);
    win_raise(inventory_win, 0, 0);
    return;
  }
  const int parent = mwin_parent_is_game(MW_INVENT) ? game_root_window_id : -1;
  // Created with no size; lay_out below sets the real one.
  inventory_win = win_create(w_inv_str, parent, 0, mwin_get_pos_x(MW_INVENT), mwin_get_pos_y(MW_INVENT), 0, 0,
                             item_window_flags);
  ui_window* win = win_get(inventory_win);
  if (!win) return;
  mwin_set_id(MW_INVENT, inventory_win);
  win_set_handler(inventory_win, WHK_DRAW, draw_window);
  win_set_handler(inventory_win, WHK_CLICK, click_window);
  win_set_handler(inventory_win, WHK_HOVER, hover_window);
  win_set_handler(inventory_win, WHK_KEY, key_window);
  win_set_handler(inventory_win, WHK_SHOW, lay_out);
  win_set_handler(inventory_win, WHK_RESCALE, lay_out);
  win_set_handler(inventory_win, WHK_NEW_FONT, font_changed);
  // Has to come before lay_out, which attaches only those button menus that already exist.
  make_menus(win);
  // Brings current_quantity into line with the presets, whose values may have been set before the
  // window was opened.
  select_quantity_preset(quantity_presets.selected);
  mwin_attach_scale(inventory_win, MW_INVENT);
  // Follows the scale setup, because the layout is computed from the window's scale.
  lay_out(win);
  // Placement comes last, when the window has its final size.
  mwin_place_after_create(MW_INVENT);
}

void register_inventory_window() { mwin_set_opener(MW_INVENT, open_by_index); }

// Asks the window manager instead of trusting the stored number, so a window that is gone gives
// -1.
int inventory_window_id() { return win_get(inventory_win) ? inventory_win : -1; }

void reset_inventory_window() {
  if (win_get(inventory_win)) win_destroy(inventory_win);
  inventory_win = -1;
  // The menus are separate objects with ids of their own; they are destroyed here and set to -1,
  // so that a later opening creates new ones.
  for (int64_t& menu : button_menus) {
    if (menu >= 0) ctxmenu_destroy(menu);
    menu = -1;
  }
  // A zeroed layout has no areas to hit. The presets and the window's switches are not touched by
  // this reset.
  layout = inventory_layout{};
  hovered_button = hovered_slot = -1;
  help_line = nullptr;
  description_line[0] = '\0';
  unequip_click_time = drop_all_click_time = clear_text_click_time = 0;
  text_panel.forget();
  editing_preset = -1;
  cancel_all_drags();
}
