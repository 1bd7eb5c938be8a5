// The ground-items window: the 50 slots of the opened bag (bags.cpp owns them) in a grid
// whose width follows the window's, so the player may make it wide and low or narrow and
// tall; the height snaps to whole rows once a resize drag ends. The get-all cell sits right of
// the grid's first row. Quantities sit at the top edge of odd cells and the bottom edge of
// even ones, so that long numbers of neighbours never overlap. Main thread only.
#include "world/ground_items_window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/translations.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "items/inventory.h"
#include "items/item_info.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"
#include "world/bags.h"

namespace {

constexpr uint32_t WINDOW_FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                                  WF_RESIZABLE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER |
                                  WF_OPAQUE_TOGGLE | WF_VSCROLL;
// Sizes in cells the window may be saved with; others fall back to the default.
constexpr int MIN_COLUMNS = 2, MAX_COLUMNS = 49;
constexpr int MIN_ROWS = 4, MAX_ROWS = 49;
// 5 by 10 holds the 50 slots exactly, without scrolling.
constexpr int DEFAULT_COLUMNS = 5, DEFAULT_ROWS = 10;
constexpr float BORDER_UNSCALED = 2.0f;
constexpr float CELL_UNSCALED = 33.0f;
// A grid this few rows high is spread out to these rows and columns instead.
constexpr int LOW_GRID_ROWS = 4, LOW_GRID_COLUMNS = 13;
constexpr int MIN_ITEMS_PER_ROW = 3, NARROW_ITEMS_PER_ROW = 2;
constexpr float TEXT_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr int DESCRIPTION_GAP = 10;     // pixels under the window
constexpr int DESCRIPTION_MARGIN = 80;  // the description stays this much narrower than the screen
constexpr int DESCRIPTION_SIZE = 512;
// Negative like the "no slot" result -1, so a plain test for slot < 0 rejects both; code that
// wants the get-all cell must compare first.
constexpr int GET_ALL_CELL = -2;
constexpr int MOUSE_BUTTONS = CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT;

// Per window (it lives from its first opening to the end of the run): the grid as laid out.
int border = 2;          // pixels
// The start values are the sizes at scale 1; rescale_window replaces them before the window is
// first drawn.
int cell = 33;           // pixels
int items_per_row = 5;
int grid_rows = 10;
// Per frame: the slot under the mouse (-1 none) and the description it asked for.
int mouse_over_slot = -1;
// Written by hover_window, shown and emptied by pre_draw_window; an empty string means nothing to
// show.
char pending_description[DESCRIPTION_SIZE] = "";
// Per resize drag: seen until the draw after it ends, which snaps the height.
bool resize_dragged = false;

int window_id() { return mwin_get_id(MW_BAGS); }

// Rounds up so that a part-filled last row counts: 7 per row gives 56 / 7 = 8 rows. Relies on
// items_per_row being above 0, which resize_window keeps by using at least 2.
int rows_needed() { return (MAX_GROUND_ITEMS + items_per_row - 1) / items_per_row; }


// Passes no colour, so the caller sets the GL colour first.
void draw_text(int x, int y, const char* text, float zoom, int halign) {
  render_text(x, y, text, strlen(text), FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_HALIGN, halign, TEXT_OPTION_LIST_END);
}

// Works the pixel sizes out from the window's scale and sizes the window to the remembered grid.
// It serves as the rescale handler and also gives a new window its first size.
int rescale_window(ui_window* win) {
  if (ground_bag_grid.cols < MIN_COLUMNS || ground_bag_grid.cols > MAX_COLUMNS || ground_bag_grid.rows < MIN_ROWS ||
      ground_bag_grid.rows > MAX_ROWS) {
    ground_bag_grid.cols = DEFAULT_COLUMNS;
    ground_bag_grid.rows = DEFAULT_ROWS;
  }
  const int old_step = std::max(1, cell / 3);
  // The scroll position is kept in steps, not pixels, and must be read before cell changes:
  // position 55 at cell 33 is 5 steps of 11, and at cell 66 it becomes 5 steps of 22, 110.
  const int steps = win_get_scroll_pos(win->id) / old_step;
  border = static_cast<int>(win->scale * BORDER_UNSCALED + 0.5f);
  cell = std::max(1, static_cast<int>(win->scale * CELL_UNSCALED + 0.5f));
  // Two item columns plus the get-all column, and four rows: the smallest grid accepted above.
  win_set_min_size(win->id, border + 3 * cell, 2 * border + 4 * cell);
  win_set_scroll_step(win->id, std::max(1, cell / 3));
  win_set_scroll_top(win->id, cell);
  const int columns = ground_bag_grid.cols, rows = ground_bag_grid.rows;
  // The extra column is for the get-all cell. resize_window reverses these sums: 5 columns at cell
  // 33 and border 2 make 200 pixels, and (200 - 2) / 33 - 1 is 5 again.
  win_resize(win->id, (columns + 1) * cell + border, rows * cell + 2 * border);
  // Comes after the resize because the scroll maximum depends on the new size.
  win_set_scroll_pos(win->id, steps * std::max(1, cell / 3));
  return 1;
}

// Records how many cells fit the window, then picks the grid really drawn, which can differ. A
// window 20 columns wide would need 3 rows, so it gets 13 by 4 while cols stays 20; one with fewer
// than 3 columns gets 2 by 25.
int resize_window(ui_window* win, int width, int height) {
  ground_bag_grid.cols = (width - border) / cell - 1;
  ground_bag_grid.rows = (height - 2 * border) / cell;
  items_per_row = ground_bag_grid.cols >= MIN_ITEMS_PER_ROW ? ground_bag_grid.cols : NARROW_ITEMS_PER_ROW;
  // Reads items_per_row, so it has to follow the line above.
  grid_rows = rows_needed();
  if (grid_rows <= LOW_GRID_ROWS) {
    items_per_row = LOW_GRID_COLUMNS;
    grid_rows = LOW_GRID_ROWS;
  }
  // A 2 by 25 grid at cell 33 and border 2 is 829 pixels high; in a window of 334 it scrolls by
  // 495.
  win_set_scroll_max(win->id, std::max(0, grid_rows * cell + 2 * border - height));
  return 1;
}

// Runs at the start of each draw: while the drag lasts it only notes it, and the first draw
// afterwards resizes once.
void snap_height(ui_window* win) {
  if (win->resizing) {
    resize_dragged = true;
    return;
  }
  if (!resize_dragged) return;
  resize_dragged = false;
  // Half a cell is added to round to the nearest row: at cell 33 and border 2 a height of 250
  // gives 262 / 33 = 7 rows and 255 gives 8. Rows beyond those the items need are cut off.
  const int rows = std::min((cell / 2 + win->height - 2 * border) / cell, rows_needed());
  // The width snaps as well, to the columns drawn plus the get-all cell.
  win_resize(win->id, (items_per_row + 1) * cell + border, rows * cell + 2 * border);
}

void draw_quantity(int slot, int x, int y) {
  char text[16];
  snprintf(text, sizeof(text), "%d", ground_items[slot].quantity);
  const ui_window* win = win_get(window_id());
  const float zoom = slot == mouse_over_slot && use_enlarged_text() ? win->scale : win->small_zoom;
  // Has to be chosen by the same test as the zoom, or text at the bottom edge would not end at the
  // cell's edge.
  const int line = slot == mouse_over_slot && use_enlarged_text() ? win->line_height : win->small_line_height;
  // Odd cells carry it at their top edge, even ones at their bottom edge.
  const int text_y = slot % 2 ? y : y + cell - line;
  draw_text(x, text_y, text, zoom, 0);
}

void draw_pictures() {
  glColor3f(1.0f, 1.0f, 1.0f);
  for (int slot = 0; slot < MAX_GROUND_ITEMS; ++slot) {
    if (ground_items[slot].quantity == 0) continue;
    float uv[4];
    // A slot without a picture is passed over here, but draw_window still writes its quantity.
    if (!bind_item_picture(ground_items[slot].image_id, uv)) continue;
    const int x = border + (slot % items_per_row) * cell, y = border + (slot / items_per_row) * cell;
    // One quad per begin and end, since OpenGL does not allow a texture to be bound between the
    // two.
    glBegin(GL_QUADS);
    // One pixel in from each side, which leaves room for the grid lines.
    emit_textured_quad(x + 1, y + 1, x + cell - 1, y + cell - 1, uv[0], uv[1], uv[2], uv[3]);
    glEnd();
  }
}

void draw_grid_lines(const ui_window* win) {
  // Texturing is switched off so that the lines take the plain line colour, and back on at the end
  // for the drawing that follows.
  glDisable(GL_TEXTURE_2D);
  glColor3f(win->line_colour[0], win->line_colour[1], win->line_colour[2]);
  const int full_rows = MAX_GROUND_ITEMS / items_per_row, last = MAX_GROUND_ITEMS % items_per_row;
  glBegin(GL_LINES);
  for (int row = 0; row <= full_rows; ++row) {
    const int y = border + row * cell;
    glVertex2i(border, y);
    glVertex2i(border + items_per_row * cell, y);
  }
  for (int column = 0; column <= items_per_row; ++column) {
    const int x = border + column * cell;
    glVertex2i(x, border);
    glVertex2i(x, border + full_rows * cell);
  }
  // The part-filled last row: 13 per row gives 3 full rows and 11 slots over, so its bottom line
  // is 11 cells long. Its top line is already drawn as the last line of the full rows.
  if (last) {
    const int top = border + full_rows * cell, bottom = top + cell;
    glVertex2i(border, bottom);
    glVertex2i(border + last * cell, bottom);
    for (int column = 0; column <= last; ++column) {
      glVertex2i(border + column * cell, top);
      glVertex2i(border + column * cell, bottom);
    }
  }
  glEnd();
  // The get-all cell's frame.
  const float left = static_cast<float>(border + items_per_row * cell);
  gl_outline(left, static_cast<float>(border), left + static_cast<float>(cell), static_cast<float>(border + cell));
  glEnable(GL_TEXTURE_2D);
}

// Snaps first, so that the rest of the draw uses the settled grid. Quantities come after the
// pictures to lie on top of them.
int draw_window(ui_window* win) {
  snap_height(win);
  if (!widget_gl_ready()) {
    mouse_over_slot = -1;
    return 1;
  }
  glEnable(GL_TEXTURE_2D);
  draw_pictures();
  // draw_pictures leaves the colour white, so the text colour is set after it.
  glColor3fv(TEXT_COLOUR);
  char label[8];
  split_label_two_lines(getall_str, label);
  const int get_all_x = border + items_per_row * cell + cell / 2;
  // Centres the two lines in the cell's height: cell 33 and line height 12 start the label 4
  // pixels below the border.
  draw_text(get_all_x, border + (cell - 2 * win->small_line_height) / 2, label, win->small_zoom, 1);
  for (int slot = 0; slot < MAX_GROUND_ITEMS; ++slot)
    if (ground_items[slot].quantity != 0)
      draw_quantity(slot, border + (slot % items_per_row) * cell, border + (slot / items_per_row) * cell);
  // Cleared after the quantities have used it; hover_window must set it again for the next draw,
  // so the enlarged number goes away with the mouse.
  mouse_over_slot = -1;
  draw_grid_lines(win);
  glColor3f(1.0f, 1.0f, 1.0f);
  return 1;
}

int pre_draw_window(ui_window* win) {
  if (!pending_description[0]) return 1;
  if (widget_gl_ready()) {
    glColor3f(1.0f, 1.0f, 1.0f);
    render_text(0, win->height + DESCRIPTION_GAP, pending_description, strlen(pending_description), FONT_CATEGORY_UI,
                TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_WIDTH_LIMIT,
                window_width - DESCRIPTION_MARGIN, TEXT_OPTION_DARK_BOX, 1, TEXT_OPTION_LIST_END);
  }
  // Emptied even when nothing could be drawn, so an old description does not turn up later.
  pending_description[0] = '\0';
  return 1;
}

// Leaves its results for the drawing handlers: the slot for draw_quantity and the description for
// pre_draw_window. Empty slots and the get-all cell return 0 and change nothing.
int hover_window(ui_window*, int x, int y) {
  const int slot = ground_items_slot_at(x, y);
  if (slot < 0 || ground_items[slot].quantity == 0) return 0;
  const ground_item& item = ground_items[slot];
  // Read as signed 16 bits, so a stored 65535 becomes -1.
  const int unique_id = static_cast<int16_t>(item.unique_id);
  // A description is shown just when one entry fits; with none or several it would be missing or
  // ambiguous.
  if (show_item_desc_text && count_item_info_matches(unique_id, item.image_id) == 1)
    snprintf(pending_description, sizeof(pending_description), "%s", get_item_description(unique_id, item.image_id));
  pending_cursor = current_action_mode() == ACTION_LOOK ? CURSOR_EYE : CURSOR_PICK;
  mouse_over_slot = slot;
  return 1;
}

void send_examine(int slot) {
  const uint8_t message[2] = {EXAMINE_GROUND_ITEM, static_cast<uint8_t>(slot)};
  send_message_buffer(message, sizeof(message));
}

// The order of the tests decides what a click means: a right click first cancels a drag, then
// leaves look mode, and only then examines a slot.
int click_window(ui_window*, int x, int y, int flags) {
  if (!(flags & MOUSE_BUTTONS)) return 0;
  const bool right = (flags & CLICK_FLAG_RIGHT) != 0;
  const bool look = current_action_mode() == ACTION_LOOK;
  if (right && dragged_slot != -1) {
    dragged_slot = -1;
    return 1;
  }
  if (right && look) {
    apply_action_mode_everywhere(ACTION_WALK);
    return 1;
  }
  const int slot = ground_items_slot_at(x, y);
  // Must come before the test for negative slots, which would swallow the get-all cell.
  if (slot == GET_ALL_CELL) {
    take_all_ground_items();
    play_named_sound("Get Item");
    return 1;
  }
  // Clicks on the border or past the last slot count as handled but do nothing.
  if (slot < 0) return 1;
  const ground_item& item = ground_items[slot];
  if (item.quantity == 0) {
    if (dragged_slot != -1) {
      send_drop_from_inventory(dragged_slot, static_cast<uint32_t>(current_quantity));
      play_named_sound("Drop Item");
    }
    return 1;
  }
  // A right click gets here only without a drag and outside look mode; in look mode it is another
  // button that examines.
  if (right || look) {
    send_examine(slot);
    return 1;
  }
  // The flags carry the keyboard modifiers too. With 30 in the slot a chosen quantity of 10 takes
  // 10, a chosen 50 takes 30, and Ctrl takes 30 whatever is chosen.
  const bool whole = (flags & KMOD_CTRL) || current_quantity >= item.quantity;
  take_ground_item(slot, static_cast<uint32_t>(whole ? item.quantity : current_quantity));
  play_named_sound("Get Item");
  return 1;
}

int close_window(ui_window*) {
  const uint8_t message = CLOSE_GROUND_BAG;
  send_message_buffer(&message, 1);
  hide_ground_items_window();
  return 1;
}

}  // namespace

// Shows the existing window or makes it on first use; either way the list starts scrolled to the
// top.
void open_ground_items_window() {
  int id = window_id();
  if (win_get(id)) {
    win_show(id);
    win_raise(id, 0, 0);
  } else {
    const int parent = mwin_parent_is_game(MW_BAGS) ? game_root_window_id : -1;
    // Created with size 0 by 0, as rescale_window works out the real size below.
    id = win_create(w_bag_str, parent, 0, mwin_get_pos_x(MW_BAGS), mwin_get_pos_y(MW_BAGS), 0, 0, WINDOW_FLAGS);
    ui_window* win = win_get(id);
    // Returns before the id is stored, so the next call tries to create the window again.
    if (!win) return;
    mwin_set_id(MW_BAGS, id);
    win_set_handler(id, WHK_RESCALE, rescale_window);
    win_set_handler(id, WHK_RESIZE, resize_window);
    win_set_handler(id, WHK_DRAW, draw_window);
    win_set_handler(id, WHK_PRE_DRAW, pre_draw_window);
    win_set_handler(id, WHK_CLICK, click_window);
    win_set_handler(id, WHK_HOVER, hover_window);
    win_set_handler(id, WHK_CLOSE, close_window);
    resize_dragged = false;
    mwin_attach_scale(id, MW_BAGS);
    // Follows the handlers and the scale: it reads the window's scale, and its resize needs
    // resize_window in place to set up the grid.
    rescale_window(win);
    mwin_place_after_create(MW_BAGS);
  }
  win_set_scroll_pos(id, 0);
}

ground_items_layout ground_items_window_layout() { return {border, cell, items_per_row, grid_rows}; }

// The reverse of the drawing positions: with 5 per row, cell 33 and border 2, the point (110, 40)
// is column 3 of row 1, slot 8.
int ground_items_slot_at(int x, int y) {
  // Points left of or above the grid are refused before dividing, since -2 / 33 would round to
  // column 0.
  if (cell <= 0 || x < border || y < border) return -1;
  const int column = (x - border) / cell, row = (y - border) / cell;
  // The get-all cell is one column past the grid, so it is tested before that column is refused;
  // lower cells of the column give -1.
  if (column == items_per_row && row == 0) return GET_ALL_CELL;
  if (column >= items_per_row) return -1;
  const int slot = row * items_per_row + column;
  // The last row can be part-filled: in a 13 by 4 grid its final two cells would be slots 50 and
  // 51.
  return slot < MAX_GROUND_ITEMS ? slot : -1;
}

const char* ground_items_pending_description() { return pending_description; }
