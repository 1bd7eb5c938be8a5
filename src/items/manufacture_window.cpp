// The manufacture window and its recipe list. Clicks move quantities between the ingredients
// and the line by hand; after each such move the line becomes the current recipe, so the next
// inventory change (which rebuilds the line from that recipe) keeps what the player put
// together. The list only selects and loads recipes; what they hold is manufacture.cpp's.
//
// Invariants: the hover marks are -1 or a valid cell, set by the hover handlers and cleared by
// the drawing; `last_clicked_line` is -1 or 0-5 and is forgotten once the pointer leaves that
// slot, so an emptied slot does not turn the next wheel step into a recipe change.
//
// Main thread only.
#include "items/manufacture_window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "items/inventory.h"
#include "items/inventory_window.h"
#include "items/item_grid.h"
#include "items/item_info.h"
#include "items/manufacture.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"

namespace {

constexpr int GRID_COLUMNS = 12, GRID_ROWS = 3;
// The 36 cells stand for the entries of `manufacture_ingredients` one to one, so a cell index from
// the hit test is used as an array index without conversion; the grid and that array must change
// size together.
constexpr int INGREDIENT_COUNT = GRID_COLUMNS * GRID_ROWS;
constexpr int LINE_SLOTS = RECIPE_ITEM_COUNT;
// Unscaled sizes: a cell, half the arrow box's width, the gaps, the buttons' least widths.
constexpr float CELL = 33.0f, BOX_HALF_WIDTH = 10.0f, GAP = 7.0f, MIX_MIN_WIDTH = 43.0f, CLEAR_MIN_WIDTH = 70.0f;
// The window is this many small text lines taller than its four rows of cells.
constexpr int TEXT_LINES = 5;
// Plain pixels: unlike the cell and the gaps this is not multiplied by the window's scale.
constexpr int LINE_BOTTOM_MARGIN = 4;
// Shift, control or alt move ten at a time.
constexpr int MODIFIED_STEP = 10;
// The SDL masks cover the left and the right key of each pair. `step_of` tests them against the
// click flags, so those flags must carry the SDL modifier bits.
constexpr int STEP_MODIFIERS = KMOD_SHIFT | KMOD_CTRL | KMOD_ALT;
// The wheel is left out on purpose of the tests using this: in look mode a button examines the
// item while the wheel still moves quantities.
constexpr int MOUSE_BUTTONS = CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT;
// A second click on the same recipe row within this loads it.
constexpr uint32_t LOAD_CLICK_MS = 400;
// The search text vanishes this long after its last key.
constexpr uint32_t SEARCH_SHOWN_MS = 5000;
constexpr int SEARCH_SIZE = 20;  // 19 characters
constexpr int LIST_MIN_ROWS = 4;
constexpr int HELP_GAP = 10;     // pixels between a window and its help lines
constexpr int HELP_MARGIN = 80;  // the help lines stay this much narrower than the screen
constexpr int NAME_GAP = 5;      // pixels between the list and the recipe names right of it
constexpr int BACK_QUOTE = 96;
constexpr const char* MIX_LABEL = ">";
constexpr const char* MIX_ALL_LABEL = ">>";
constexpr const char* NOTHING_TO_MIX = "Nothing to mix, add some items.";
constexpr const char* FIND_PROMPT = "Find: ";

// Widget ids of the window and of the list.
constexpr uint32_t MIX_BUTTON = 1, MIX_ALL_BUTTON = 2, CLEAR_BUTTON = 3;
// Widget ids are passed together with a window id, so this 1 does not clash with MIX_BUTTON, which
// belongs to the other window.
constexpr uint32_t LIST_SCROLLBAR = 1;
// Lines of the list's menu and of the title menu's own part.
enum recipe_menu_line : int { MENU_ADD_ROW = 0, MENU_CLEAR = 1, MENU_DELETE = 2, MENU_SORT = 3 };
// Used for the binding right after `cm_manuwin_menu_str` is appended to the title menu, so it has
// to follow any change in the number of lines before that entry.
constexpr int TITLE_LINE_DISABLE_KEYS = 7;

constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr float SELECTED_FRAME[3] = {1.0f, 0.0f, 0.0f};

// Per run (the windows live from their first opening to the end of the run): the windows, the
// list's menu and the layout.
int manu_win = -1;
int recipe_win = -1;
int64_t recipe_menu = -1;
manufacture_layout layout{};
// Derived from the list's height by `resize_list`; `place_list` multiplies it by the new cell
// size, so a change of scale keeps the number of rows and not the pixel height.
int list_rows = LIST_MIN_ROWS;  // rows the list shows
// Per resize drag of the list: seen until the drawing after it ends, which snaps the height.
bool list_resize_dragged = false;

// Per frame: what the pointer is over, set by the hover handlers and cleared by the drawing.
int hovered_ingredient = -1;
int hovered_line = -1;
int hovered_recipe = -1;
bool list_hovered = false;
bool window_hovered = false;
const char* help_line = nullptr;
// Kept apart from `help_line` because a button's text takes precedence over the window's own when
// `draw_window` picks one of the two.
const char* button_help_line = nullptr;
char description_line[256];

// Per run: the clicks and keys that span several events.
int last_clicked_line = -1;
uint32_t last_row_click_time = 0;  // win_clock ms
// The row a second click would load, or -1 when the next click has to start a new pair.
int last_row_click = -1;
char search_text[SEARCH_SIZE];
uint32_t search_key_time = 0;  // win_clock ms
uint32_t clear_text_click_time = 0;
// Per run: the inventory text as wrapped for the window.
inventory_text_panel text_panel;

void play_click() { play_named_sound("Button Click"); }

int step_of(int flags) { return (flags & STEP_MODIFIERS) ? MODIFIED_STEP : 1; }

bool look_mode() { return current_action_mode() == ACTION_LOOK; }

// The position goes out as a single byte, so it must lie within 0-255; `click_ingredient` refuses
// negative ones before coming here.
void send_examine(int position) {
  const uint8_t message[2] = {EXAMINE_INVENTORY_SLOT, static_cast<uint8_t>(position)};
  send_message_buffer(message, sizeof(message));
}

// The right and bottom edges are outside, so areas that share an edge never both claim a pixel.
bool inside(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// ---- the recipe list's state ----

int recipe_count() { return recipes_loaded && recipes ? recipe_table_size : 0; }

// A negative scroll position counts as row 0, so callers can add a row number to the result and
// index the table with it.
int list_top() {
  const int top = wgt_scrollbar_get_pos(recipe_win, LIST_SCROLLBAR);
  return top < 0 ? 0 : top;
}

// The largest top row is the one that puts the last recipe on the bottom row: 20 recipes with 6
// rows shown give 14, which shows 14 to 19. To be called after the recipe count or `list_rows`
// changes.
void update_scroll_range() {
  wgt_scrollbar_set_max(recipe_win, LIST_SCROLLBAR, std::max(0, recipe_count() - list_rows));
}

// Scrolls by the least amount and leaves a visible row where it is. With 4 rows and top 3 (rows 3
// to 6), index 9 gives top 6, so that 9 becomes the bottom row.
void scroll_into_view(int index) {
  const int top = list_top();
  if (index < top)
    wgt_scrollbar_set_pos(recipe_win, LIST_SCROLLBAR, index);
  else if (index >= top + list_rows)
    wgt_scrollbar_set_pos(recipe_win, LIST_SCROLLBAR, index - list_rows + 1);
}

bool list_is_shown() { return win_is_shown(recipe_win) != 0; }

void show_list(bool shown) {
  if (!win_get(recipe_win)) return;
  // The range is refreshed before scrolling because the table may have been loaded or have grown
  // while the list was hidden; with the old range the selected row might be out of reach.
  if (shown) {
    update_scroll_range();
    scroll_into_view(selected_recipe);
    win_show(recipe_win);
  } else {
    win_hide(recipe_win);
  }
}

// No timer clears the text: the drawing, the key handler and `recipe_search_text` each call this
// first, so none of them works with a text past its time.
void expire_search() {
  if (search_text[0] && win_clock() - search_key_time >= SEARCH_SHOWN_MS) search_text[0] = '\0';
}

// Shared by the double click, Ctrl+Enter and the wheel on an empty slot. Loading also closes the
// list and ends the search. The callers make sure that there are recipes.
void load_recipe(int index) {
  use_recipe(index);
  show_list(false);
  search_text[0] = '\0';
}

// The previous (-1) or next (+1) recipe, wrapping.
void select_neighbour(int direction) {
  const int count = recipe_count();
  if (count == 0) return;
  // The remainder of a negative number is negative in C++, hence the added `count`. With 5
  // recipes, going back from 0 gives -1, then 4; going on from 4 gives 5, then 0.
  selected_recipe = ((selected_recipe + direction) % count + count) % count;
  scroll_into_view(selected_recipe);
}

// The first recipe after the selected one, wrapping, whose name holds the search text.
void search_next() {
  const int count = recipe_count();
  const size_t length = strlen(search_text);
  if (count == 0 || length == 0) return;
  // Starting at 1 and running up to `count` tests the selected recipe last. With 5 recipes and 3
  // selected the order is 4, 0, 1, 2, 3, so a sole match stays selected and repeated searches step
  // through several matches.
  for (int n = 1; n <= count; ++n) {
    const int i = (selected_recipe + n) % count;
    // Unnamed recipes have a null name, which must not reach `strlen`.
    if (!recipes[i].name) continue;
    if (!find_substring_nocase(recipes[i].name, strlen(recipes[i].name), search_text, length)) continue;
    selected_recipe = i;
    scroll_into_view(i);
    return;
  }
}

// An empty line slot or the arrow: the wheel changes the recipe on the line, a click shows or
// hides the list.
void act_as_empty_slot(int flags) {
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    if (recipe_count() == 0) return;
    // Selecting is followed by loading at once, unlike the wheel over the list, which just moves
    // the selection.
    select_neighbour((flags & CLICK_FLAG_WHEEL_UP) ? -1 : 1);
    load_recipe(selected_recipe);
  } else if (flags & CLICK_FLAG_LEFT) {
    show_list(!list_is_shown());
  }
}

// ---- moving quantities ----

int line_slot_holding(int position) {
  // The quantity has to be tested too: a slot emptied by hand keeps its old position, and would
  // otherwise still pass for holding that item.
  for (int k = 0; k < LINE_SLOTS; ++k)
    if (manufacture_line[k].quantity > 0 && manufacture_line[k].position == position) return k;
  return -1;
}

int first_empty_line_slot() {
  for (int k = 0; k < LINE_SLOTS; ++k)
    if (manufacture_line[k].quantity <= 0) return k;
  return -1;
}

// The ingredient a line item goes back to: the one of its inventory position, else the first
// empty entry, which takes the item over.
manufacture_item* ingredient_for(const manufacture_item& line_item) {
  // Quantity is not tested here, since an ingredient that went to the line completely stands at 0
  // and is still the right place for the return. The image must match as well as the position.
  for (manufacture_item& ing : manufacture_ingredients)
    if (ing.position == line_item.position && ing.image_id == line_item.image_id) return &ing;
  for (manufacture_item& ing : manufacture_ingredients)
    if (ing.quantity <= 0) {
      // The copy takes over the identity, and the quantity is zeroed because the caller's move
      // adds it. Without that, a line item of 5 would be copied as 5 and become 10 once its 5 were
      // moved back.
      ing = line_item;
      ing.quantity = 0;
      return &ing;
    }
  // No matching entry and no empty one: the caller leaves the line item where it is.
  return nullptr;
}

void move_to_line(manufacture_item& ing, manufacture_item& slot, int step) {
  // Capping at what is there keeps quantities from going negative and the sum of both sides
  // unchanged: a step of 10 on an ingredient of 7 moves 7.
  const int n = std::min(step, ing.quantity);
  ing.quantity -= n;
  slot.quantity += n;
}

void move_to_ingredient(manufacture_item& slot, manufacture_item& ing, int step) {
  const int n = std::min(step, slot.quantity);
  slot.quantity -= n;
  ing.quantity += n;
}

// To be called after the quantities have been moved, because the current recipe is taken from the
// line as it stands at that moment.
void line_changed() {
  set_current_recipe_from_line();
  play_click();
}

// An ingredient whose whole quantity is on the line draws as an empty cell but still counts, so
// the wheel over that cell can bring items back.
bool ingredient_in_use(const manufacture_item& ing) { return ing.quantity > 0 || line_slot_holding(ing.position) >= 0; }

void click_ingredient(int index, int flags) {
  manufacture_item& ing = manufacture_ingredients[index];
  // Entries without an inventory position cannot be examined or matched with a line slot, and
  // unused entries may hold leftovers of an earlier item.
  if (ing.position < 0 || !ingredient_in_use(ing)) return;
  if ((flags & CLICK_FLAG_RIGHT) || ((flags & MOUSE_BUTTONS) && look_mode())) {
    send_examine(ing.position);
    return;
  }
  // The wheel means the same here and on the line: up brings items back to the ingredients, down
  // sends them to the line.
  const bool up = (flags & CLICK_FLAG_WHEEL_UP) != 0;
  const bool add = (flags & (CLICK_FLAG_LEFT | CLICK_FLAG_WHEEL_DOWN)) != 0;
  const int step = step_of(flags);
  // An item that is on the line already goes on in its own slot, so one inventory position does
  // not spread over several slots.
  const int held = line_slot_holding(ing.position);
  if (held >= 0) {
    if (up)
      move_to_ingredient(manufacture_line[held], ing, step);
    else if (add)
      move_to_line(ing, manufacture_line[held], step);
    else
      return;
  } else {
    const int slot = first_empty_line_slot();
    // A new item needs a free slot and something to move. Leaving before the copy keeps the line
    // and the current recipe untouched.
    if (!add || slot < 0 || ing.quantity <= 0) return;
    manufacture_line[slot] = ing;
    // The slot takes the ingredient's ids and position but must start at 0, as the move adds to
    // it. An ingredient of 12 with a step of 10 ends as 10 on the line and 2 left.
    manufacture_line[slot].quantity = 0;
    move_to_line(ing, manufacture_line[slot], step);
  }
  line_changed();
}

void click_line(int slot, int flags) {
  manufacture_item& item = manufacture_line[slot];
  if (item.quantity <= 0) {
    // The slot emptied last does nothing until the pointer leaves it. If slot 2 holds 1 item, one
    // wheel step up empties it and the next step up is swallowed here; any other empty slot reacts
    // at once.
    if (slot != last_clicked_line && recipes_loaded) act_as_empty_slot(flags);
    return;
  }
  if ((flags & CLICK_FLAG_RIGHT) || ((flags & MOUSE_BUTTONS) && look_mode())) {
    send_examine(item.position);
    return;
  }
  // Noted before the move, since the move may empty the slot and the next event then has to
  // recognise it.
  last_clicked_line = slot;
  manufacture_item* ing = ingredient_for(item);
  if (!ing) return;
  // A click takes items off the line, the reverse of a click on an ingredient; the wheel
  // directions stay the same as there.
  if (flags & (CLICK_FLAG_LEFT | CLICK_FLAG_WHEEL_UP))
    move_to_ingredient(item, *ing, step_of(flags));
  else if (flags & CLICK_FLAG_WHEEL_DOWN)
    move_to_line(*ing, item, step_of(flags));
  else
    return;
  line_changed();
}

// ---- hit tests ----

int ingredient_at(int x, int y) {
  return grid_cell_at(x, y, GRID_COLUMNS, GRID_ROWS, 0, 0, layout.cell, layout.cell);
}

int line_slot_at(int x, int y) {
  return grid_cell_at(x, y, LINE_SLOTS, 1, layout.line_left, layout.line_top, layout.cell, layout.cell);
}

// 1 over the plus (the box's upper half), 2 over the arrow (its lower half), else 0.
int box_part_at(int x, int y) {
  if (!inside(x, y, layout.box_left, layout.line_top, layout.box_width, layout.cell)) return 0;
  // For a cell of 33 pixels the half is 16: offsets 0 to 15 are the plus and 16 to 32 the arrow.
  return y < layout.line_top + layout.cell / 2 ? 1 : 2;
}

// Spans the whole window width and not just `text_width`, so the margins beside the text accept
// the double click too.
bool over_text(int x, int y) {
  return inside(x, y, 0, layout.text_top, layout.width, layout.text_height);
}

int recipe_row_at(int x, int y) {
  // Just the item cells count, which leaves out the scrollbar at the right. The cell size is 0
  // until the first layout, so it is checked before the division below.
  if (x < 0 || x >= LINE_SLOTS * layout.cell || y < 0 || layout.cell <= 0) return -1;
  const int row = y / layout.cell;
  if (row >= list_rows) return -1;
  const int index = list_top() + row;
  // With fewer recipes than rows the lower rows are blank and give -1, so a result of 0 or more is
  // a valid index into `recipes`.
  return index < recipe_count() ? index : -1;
}

// ---- layout ----

void place_list(const ui_window* win) {
  ui_window* list = win_get(recipe_win);
  if (!list) return;
  win_set_min_size(recipe_win, layout.list_width, layout.list_min_height);
  win_resize(recipe_win, layout.list_width, list_rows * layout.cell);
  // Hangs the list under the window, level with the line's left edge. It uses the window's height,
  // so `lay_out` must resize the window before calling this.
  win_move(recipe_win, manu_win, 0, win->screen_x + layout.line_left, win->screen_y + win->height);
}

// Runs at creation and again on each change of scale or font. The text widths are measured first,
// the layout is computed from them, then buttons, window, list and wrapped text follow in that
// order.
int lay_out(ui_window* win) {
  manufacture_layout_input in{win->scale, win->box_size, win->small_line_height, win->char_width, 0, 0, 0};
  in.clear_text_width = wgt_button_size_for_text(clear_str, win->font_category, win->scale);
  in.mix_text_width = wgt_button_size_for_text(MIX_LABEL, win->font_category, win->scale);
  in.mix_all_text_width = wgt_button_size_for_text(MIX_ALL_LABEL, win->font_category, win->scale);
  layout = compute_manufacture_layout(in);
  const struct {
    uint32_t id;
    int left, width;
  } buttons[] = {{CLEAR_BUTTON, layout.clear_left, layout.clear_width},
                 {MIX_BUTTON, layout.mix_left, layout.mix_width},
                 {MIX_ALL_BUTTON, layout.mix_all_left, layout.mix_all_width}};
  for (const auto& b : buttons) {
    wgt_button_resize(manu_win, b.id, b.width, 0, win->scale);
    // The button is given no height of its own, so the resulting height is read back and used to
    // centre it on the line: 21 in a cell of 33 leaves 6 pixels above.
    const int height = wgt_height(manu_win, b.id);
    wgt_move(manu_win, b.id, b.left, layout.line_top + (layout.cell - height) / 2);
  }
  win_resize(manu_win, layout.width, layout.height);
  place_list(win);
  // The text was wrapped for the old width and font and has to be wrapped anew.
  text_panel.forget();
  return 1;
}

int font_changed(ui_window* win, int) { return lay_out(win); }

// ---- drawing ----

void draw_text(const ui_window* win, int x, int y, const char* text, float zoom) {
  render_text(x, y, text, strlen(text), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_LIST_END);
}

// One item cell: its picture and quantity, the quantity at the top edge of odd cells and the
// bottom edge of even ones so that neighbours' long numbers never meet.
void draw_cell(const ui_window* win, int image_id, int quantity, int index, int x, int y, bool hovered) {
  glColor3fv(WHITE);
  // One pixel in from the corner and one pixel smaller than the cell, so that the picture leaves
  // the grid lines free.
  draw_item_image(image_id, x + 1, y + 1, layout.cell - 1);
  char amount[16];
  snprintf_capped(amount, sizeof(amount), "%i", quantity);
  const bool enlarged = hovered && use_enlarged_text();
  const float zoom = enlarged ? win->scale : win->small_zoom;
  const int line = enlarged ? win->line_height : win->small_line_height;
  // Set again so that the number's colour does not depend on the state the picture drawing leaves
  // behind.
  glColor3fv(WHITE);
  draw_text(win, x + 1, index % 2 ? y : y + layout.cell - line, amount, zoom);
}

void draw_items(const ui_window* win) {
  const int c = layout.cell;
  // Cells run row by row: ingredient 14 lies in column 2 of row 1. The hit test has to count the
  // same way, or a click would act on another item than the one drawn.
  for (int i = 0; i < INGREDIENT_COUNT; ++i) {
    const manufacture_item& ing = manufacture_ingredients[i];
    if (ing.quantity > 0)
      draw_cell(win, ing.image_id, ing.quantity, i, (i % GRID_COLUMNS) * c, (i / GRID_COLUMNS) * c,
                i == hovered_ingredient);
  }
  for (int k = 0; k < LINE_SLOTS; ++k) {
    const manufacture_item& item = manufacture_line[k];
    if (item.quantity > 0)
      draw_cell(win, item.image_id, item.quantity, k, layout.line_left + k * c, layout.line_top, k == hovered_line);
  }
}

void draw_box() {
  const float left = static_cast<float>(layout.box_left), top = static_cast<float>(layout.line_top);
  const float right = left + static_cast<float>(layout.box_width), bottom = top + static_cast<float>(layout.cell);
  const float mid_x = (left + right) / 2, mid_y = (top + bottom) / 2;
  // A quarter of the box width to either side of the middle: a box 20 wide gets a plus and an
  // arrow 10 wide.
  const float half = static_cast<float>(layout.box_width) / 4;
  gl_outline(left, top, right, bottom);
  glBegin(GL_LINES);
  glVertex2f(left, mid_y);
  glVertex2f(right, mid_y);
  // The plus in the upper half.
  const float plus_y = (top + mid_y) / 2;
  glVertex2f(mid_x - half, plus_y);
  glVertex2f(mid_x + half, plus_y);
  glVertex2f(mid_x, plus_y - half);
  glVertex2f(mid_x, plus_y + half);
  glEnd();
  // The arrow in the lower half: up while the list is shown (a click hides it), else down.
  const float arrow_y = (mid_y + bottom) / 2;
  // Screen y grows downwards, so a negative value puts the tip above the base. With a half of 5
  // and the list shown, the base is at `arrow_y` + 5 and the tip at `arrow_y` - 5.
  const float tip = list_is_shown() ? -half : half;
  glBegin(GL_TRIANGLES);
  glVertex2f(mid_x - half, arrow_y - tip);
  glVertex2f(mid_x + half, arrow_y - tip);
  glVertex2f(mid_x, arrow_y + tip);
  glEnd();
}

void draw_lines(const ui_window* win) {
  // Lines and triangles are drawn untextured; the texture state and the white colour are put back
  // below for the text drawn next.
  glDisable(GL_TEXTURE_2D);
  glColor3fv(win->line_colour);
  draw_item_grid_lines(GRID_COLUMNS, GRID_ROWS, 0, 0, layout.cell, layout.cell);
  draw_item_grid_lines(LINE_SLOTS, 1, layout.line_left, layout.line_top, layout.cell, layout.cell);
  draw_box();
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
}

void draw_inventory_text(const ui_window* win) {
  // A line height of 0 must not be divided by; the result is then raised to one line in the call
  // below.
  const int lines = win->small_line_height > 0 ? layout.text_height / win->small_line_height : 0;
  glColor3fv(WHITE);
  draw_inventory_text_panel(text_panel, win, layout.text_left, layout.text_top, layout.text_width, std::max(1, lines));
}

// Help lines go under the window, or under the list while it is shown there.
void draw_help_lines(const ui_window* win, const char* const* lines, int count) {
  int y = win->height + HELP_GAP;
  // `list_is_shown` has just held, so the lookup of the list window gives a window here.
  if (win->id == manu_win && list_is_shown()) y += win_get(recipe_win)->height;
  for (int i = 0; i < count; ++i) {
    // Missing and empty lines take no room, so callers can pass a fixed set of lines with unused
    // ones left null or empty.
    if (!lines[i] || !lines[i][0]) continue;
    win_font_draw(0, y, lines[i], static_cast<int>(strlen(lines[i])), win->font_category, win->small_zoom, WHITE,
                  window_width - HELP_MARGIN, 1);
    y += win->small_line_height;
  }
}

// Called at the end of each drawing and at the start of each hover event, so hover state lasts for
// one frame unless the pointer is still there to set it again.
void forget_window_hover() {
  window_hovered = false;
  hovered_ingredient = hovered_line = -1;
  help_line = nullptr;
  button_help_line = nullptr;
  description_line[0] = '\0';
}

int draw_window(ui_window* win) {
  expire_search();
  if (widget_gl_ready()) {
    draw_items(win);
    draw_lines(win);
    draw_inventory_text(win);
    if (window_hovered || button_help_line) {
      // The search hint shows while keys are accepted and the list is hidden; a shown list draws
      // this hint itself.
      const bool find = show_help_text && window_hovered && !list_is_shown() && !manufacture_disable_keypress;
      // The help line depends on the help option, while the item description in the next entry has
      // its own option, tested in `take_description`.
      const char* lines[] = {show_help_text ? (button_help_line ? button_help_line : help_line) : nullptr,
                             description_line, find ? recipe_find_str : nullptr};
      draw_help_lines(win, lines, 3);
    }
  }
  // Done even when nothing could be drawn, so that no mark outlives its frame.
  forget_window_hover();
  return 1;
}

// Snaps the list to whole rows once a resize drag has ended.
void snap_list_height(ui_window* list) {
  // While the drag goes on the height is left alone; resizing here would fight the player's
  // pointer.
  if (list->resizing) {
    list_resize_dragged = true;
    return;
  }
  if (!list_resize_dragged) return;
  list_resize_dragged = false;
  const int c = std::max(1, layout.cell);
  // Rounds to the nearest row: a height of 150 with cells of 33 gives (150 + 16) / 33 = 5 rows,
  // 165 pixels. The upper limit is raised to LIST_MIN_ROWS because `std::clamp` needs its limits
  // in order, also with few or no recipes.
  const int rows = std::clamp((list->height + c / 2) / c, LIST_MIN_ROWS, std::max(LIST_MIN_ROWS, recipe_count()));
  win_resize(recipe_win, layout.list_width, rows * c);
}

void draw_recipe_rows(const ui_window* list, const ui_window* win) {
  const int c = layout.cell, top = list_top();
  for (int row = 0; row < list_rows && top + row < recipe_count(); ++row) {
    const recipe_entry& r = recipes[top + row];
    const int y = row * c;
    for (int k = 0; k < LINE_SLOTS; ++k) {
      if (r.items[k].quantity == 0) continue;
      draw_cell(win, r.items[k].image_id, r.items[k].quantity, k, k * c, y, false);
      // Drawn after the item, so the shade lies over its picture and number.
      if (!r.can_make) shade_grid_cell(k * c, y, c);
    }
  }
  glDisable(GL_TEXTURE_2D);
  glColor3fv(list->line_colour);
  // Grid lines stop at the last recipe: 5 recipes with top 3 and 4 rows shown leave 2 rows to
  // outline.
  const int shown = std::min(list_rows, std::max(0, recipe_count() - top));
  if (shown > 0) draw_item_grid_lines(LINE_SLOTS, shown, 0, 0, c, c);
  if (selected_recipe >= top && selected_recipe < top + list_rows) {
    glColor3fv(SELECTED_FRAME);
    const float y = static_cast<float>((selected_recipe - top) * c);
    gl_outline(0.0f, y, static_cast<float>(LINE_SLOTS * c), y + static_cast<float>(c));
  }
  glEnable(GL_TEXTURE_2D);
  // The names of the selected and the hovered recipe, right of the list at their rows.
  glColor3fv(WHITE);
  for (const int index : {selected_recipe, hovered_recipe}) {
    // The bounds come first because `hovered_recipe` may be -1 and the selection may be scrolled
    // out of view; the name is read once the index is known to be valid.
    if (index < top || index >= top + list_rows || index >= recipe_count() || !recipes[index].name) continue;
    // The x is past the list's own width, so the name appears beside the list and not over its
    // cells.
    draw_text(win, list->width + NAME_GAP, (index - top) * c, recipes[index].name, win->small_zoom);
  }
}

int draw_list(ui_window* list) {
  expire_search();
  snap_list_height(list);
  const ui_window* win = win_get(manu_win);
  if (widget_gl_ready() && win) {
    draw_recipe_rows(list, win);
    if (list_hovered && show_help_text) {
      char find[SEARCH_SIZE + 32] = "";
      if (search_text[0]) snprintf_capped(find, sizeof(find), "%s[%s]", FIND_PROMPT, search_text);
      const char* lines[] = {cm_help_options_str, recipe_select_str, recipe_load_str,
                             search_text[0] ? recipe_during_find_str : recipe_find_str, find};
      draw_help_lines(list, lines, 5);
    }
  }
  // The hover handler sets these again before the next drawing if the pointer is still over the
  // list.
  hovered_recipe = -1;
  list_hovered = false;
  return 1;
}

// ---- the window's input ----

int click_window(ui_window*, int x, int y, int flags) {
  const int ingredient = ingredient_at(x, y);
  if (ingredient >= 0) {
    // Using another part of the window ends the protection of the slot emptied last. The line
    // slots are the exception, as `click_line` still has to compare against the mark.
    last_clicked_line = -1;
    click_ingredient(ingredient, flags);
    return 1;
  }
  const int slot = line_slot_at(x, y);
  if (slot >= 0) {
    click_line(slot, flags);
    return 1;
  }
  last_clicked_line = -1;
  const int part = box_part_at(x, y);
  if (part == 1) {
    if (flags & CLICK_FLAG_LEFT) store_line_in_recipe();
    return 1;
  }
  if (part == 2) {
    if (recipes_loaded) act_as_empty_slot(flags);
    return 1;
  }
  if ((flags & CLICK_FLAG_LEFT) && over_text(x, y) && double_click_confirmed(&clear_text_click_time)) {
    set_inventory_text(0, "");
    return 1;
  }
  return 0;
}

void take_description(const manufacture_item& item) {
  if (!show_item_desc_text || !item_info_available()) return;
  // The description is shown when the ids point to exactly one known item; with several candidates
  // it could belong to another one.
  if (count_item_info_matches(item.unique_id, item.image_id) != 1) return;
  strcpy_capped(description_line, get_item_description(item.unique_id, item.image_id), sizeof(description_line));
}

int hover_window(ui_window*, int x, int y) {
  forget_window_hover();
  window_hovered = true;
  const int ingredient = ingredient_at(x, y);
  const int slot = line_slot_at(x, y);
  // Pointing at anything but the remembered slot, including no slot at all (-1), lets that slot
  // act as an ordinary empty one again.
  if (slot != last_clicked_line) last_clicked_line = -1;
  if (ingredient >= 0 && manufacture_ingredients[ingredient].quantity > 0) {
    hovered_ingredient = ingredient;
    help_line = manu_add_str;
    take_description(manufacture_ingredients[ingredient]);
    if (look_mode()) pending_cursor = CURSOR_EYE;
  } else if (slot >= 0 && manufacture_line[slot].quantity > 0) {
    hovered_line = slot;
    help_line = manu_remove_str;
    if (look_mode()) pending_cursor = CURSOR_EYE;
  } else if (slot >= 0 || box_part_at(x, y) == 2) {
    help_line = recipe_show_hide_str;
  } else if (box_part_at(x, y) == 1) {
    help_line = recipe_save_str;
  } else if (over_text(x, y) && inventory_text[0]) {
    help_line = disable_double_click ? click_clear_str : double_click_clear_str;
  }
  return 0;
}

// Keys of the window and of its list: they search the list.
int recipe_key(uint32_t key, uint32_t character, uint32_t modifiers) {
  // Returning 0 reports the key as not used.
  if (manufacture_disable_keypress) return 0;
  // Has to come before the editing: a letter typed after the pause then starts a new text instead
  // of being added to the old one.
  expire_search();
  const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
  if ((modifiers & KMOD_CTRL) && enter) {
    if (recipe_count() > 0) load_recipe(selected_recipe);
    // Counted as used even with no recipes, so Ctrl+Enter never goes on to the text editing below.
    return 1;
  }
  // Other Ctrl and Alt combinations and the back quote are left to whoever handles keys next,
  // before the editing could take them as text.
  if ((modifiers & (KMOD_CTRL | KMOD_ALT)) || key_unicode_low_byte(character) == BACK_QUOTE) return 0;
  if (key == SDLK_ESCAPE) {
    search_text[0] = '\0';
  } else if (enter || edit_text_line_by_key(search_text, SEARCH_SIZE, key, character)) {
    // Enter skips the editing and searches with the same text, which steps to the next match.
    // After an edit the search also begins behind the selected recipe, so it may move on although
    // that one still matches.
    search_next();
  } else {
    return 0;
  }
  // Reached by the keys that were used; each restarts the time the text stays visible.
  search_key_time = win_clock();
  if (!list_is_shown()) show_list(true);
  return 1;
}

int key_window(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  return recipe_key(key, character, modifiers);
}

int mix_clicked(ui_widget*, int, int, int flags, void*) {
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  mix_manufacture_line(MIX_ONCE, NOTHING_TO_MIX);
  return 1;
}

int mix_all_clicked(ui_widget*, int, int, int flags, void*) {
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  mix_manufacture_line(MIX_ALL, NOTHING_TO_MIX);
  return 1;
}

int clear_clicked(ui_widget*, int, int, int flags, void*) {
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  clear_manufacture_line();
  return 1;
}

int mix_hovered(ui_widget*, int, int, void*) {
  button_help_line = mix_str;
  return 1;
}

int mix_all_hovered(ui_widget*, int, int, void*) {
  button_help_line = mix_all_str;
  return 1;
}

// ---- the list's input ----

int click_list(ui_window*, int x, int y, int flags) {
  const int count = recipe_count();
  if (count == 0) return 0;
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    // Moves the selection without loading, so the player can look through the list and leave the
    // line as it is.
    select_neighbour((flags & CLICK_FLAG_WHEEL_UP) ? -1 : 1);
    return 1;
  }
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  const int index = recipe_row_at(x, y);
  if (index < 0) return 0;
  const uint32_t now = win_clock();
  // The unsigned difference stays right when the clock wraps: a click 100 ms before the wrap and
  // one 50 ms after it are 150 apart, which is under 400 and loads the recipe.
  if (index == last_row_click && now - last_row_click_time < LOAD_CLICK_MS) {
    // Forgotten so that a third quick click does not count as the second of another pair.
    last_row_click = -1;
    load_recipe(index);
    return 1;
  }
  last_row_click = index;
  last_row_click_time = now;
  selected_recipe = index;
  play_click();
  return 1;
}

int hover_list(ui_window*, int x, int y) {
  list_hovered = true;
  hovered_recipe = recipe_row_at(x, y);
  return 1;
}

int key_list(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  return recipe_key(key, character, modifiers);
}

int resize_list(ui_window* list, int, int height) {
  // The cell size is 0 until the first layout has run, hence the least divisor of 1.
  const int c = std::max(1, layout.cell);
  // Rounds down, so a partly visible row does not count while dragging: 150 pixels with cells of
  // 33 are 4 rows. `snap_list_height` rounds to the nearest once the drag ends.
  list_rows = std::max(1, height / c);
  const int bar_width = list->box_size;
  wgt_move(recipe_win, LIST_SCROLLBAR, list->width - bar_width, 0);
  wgt_resize(recipe_win, LIST_SCROLLBAR, bar_width, height);
  update_scroll_range();
  return 1;
}

// Clearing and deleting act on the selected recipe, not on the row under the pointer.
int recipe_menu_clicked(ui_window*, int, int, int, int line) {
  switch (line) {
    case MENU_ADD_ROW: add_recipe_row(); break;
    case MENU_CLEAR: clear_recipe(selected_recipe); break;
    case MENU_DELETE: delete_recipe(selected_recipe); break;
    case MENU_SORT: sort_recipes(); break;
    default: return 0;
  }
  // Adding changes the number of rows and sorting may move recipes, so the range is set first and
  // the selection is then brought into view.
  update_scroll_range();
  scroll_into_view(selected_recipe);
  return 1;
}

void recipe_menu_pre_show(ui_window*, int, int, int, ui_window*) {
  ctxmenu_grey_line(recipe_menu, MENU_ADD_ROW, wanted_num_recipe_entries >= MAX_RECIPE_ENTRIES);
  const int top = list_top();
  // Clearing and deleting are greyed while the selected row is scrolled out of view, so the player
  // does not remove a recipe without seeing it.
  const bool visible = selected_recipe >= top && selected_recipe < top + list_rows;
  ctxmenu_grey_line(recipe_menu, MENU_CLEAR, !visible);
  ctxmenu_grey_line(recipe_menu, MENU_DELETE, !visible);
}

void create_list() {
  constexpr uint32_t LIST_FLAGS = WF_OPEN_AT_CREATE | WF_RESIZABLE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED |
                                  WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
  // Created without size or place; `lay_out` supplies both through `place_list`, which is why the
  // list has to exist before the first layout.
  recipe_win = win_create("w_recipe", manu_win, 0, 0, 0, 0, 0, LIST_FLAGS);
  ui_window* list = win_get(recipe_win);
  if (!list) {
    // The window works without its list: the functions that use the list look the id up first or
    // treat it as not shown.
    recipe_win = -1;
    return;
  }
  win_set_handler(recipe_win, WHK_DRAW, draw_list);
  win_set_handler(recipe_win, WHK_CLICK, click_list);
  win_set_handler(recipe_win, WHK_HOVER, hover_list);
  win_set_handler(recipe_win, WHK_KEY, key_list);
  win_set_handler(recipe_win, WHK_RESIZE, resize_list);
  wgt_add_scrollbar_full(recipe_win, LIST_SCROLLBAR, nullptr, 0, 0, list->box_size, 0, 1.0f, 0, 0, 1, 0);
  recipe_menu = ctxmenu_create(cm_recipe_menu_str, recipe_menu_clicked);
  ctxmenu_attach_window(recipe_menu, recipe_win);
  ctxmenu_set_pre_show(recipe_menu, recipe_menu_pre_show);
  win_hide(recipe_win);
}

void open_by_index(int) { open_manufacture_window(); }

}  // namespace

// Works from its input alone and touches no window, so the same input gives the same layout. The
// steps build on each other: sizes first, then the width, then the positions from both edges
// inwards.
manufacture_layout compute_manufacture_layout(const manufacture_layout_input& in) {
  manufacture_layout l{};
  const float s = in.scale;
  // Adding 0.5 before the cut rounds to the nearest pixel: a scale of 1.5 gives 49.5, which
  // becomes 50. Everything made of cells uses this rounded size, so no gaps build up across the
  // grid.
  const int c = static_cast<int>(CELL * s + 0.5f);
  l.cell = c;
  l.grid_width = GRID_COLUMNS * c;
  l.grid_height = GRID_ROWS * c;
  // The half is rounded and then doubled, so the width is even and has a middle: a scale of 1.25
  // gives 13 and a box of 26.
  l.box_width = 2 * static_cast<int>(BOX_HALF_WIDTH * s + 0.5f);
  l.gap = static_cast<int>(GAP * s + 0.5f);
  l.clear_width = std::max(static_cast<int>(CLEAR_MIN_WIDTH * s + 0.5f), in.clear_text_width);
  l.mix_width = std::max(static_cast<int>(MIX_MIN_WIDTH * s + 0.5f), in.mix_text_width);
  l.mix_all_width = std::max(static_cast<int>(MIX_MIN_WIDTH * s + 0.5f), in.mix_all_text_width);
  l.height = TEXT_LINES * in.small_line_height + 4 * c;
  // With small lines of 15 and a scale of 1 the height is 75 + 132 = 207, and the line starts at
  // 207 - 37 = 170.
  l.line_top = l.height - (c + LINE_BOTTOM_MARGIN);
  const int g = l.gap;
  const int line_span = LINE_SLOTS * c + l.box_width;
  // Widened when the line and the buttons beside it do not fit.
  const int needed = g + l.clear_width + g + line_span + g + l.mix_width + g + l.mix_all_width + g;
  // At scale 1, with labels that fit the least widths, the line and buttons need 409 pixels. A
  // scrollbar width of 20 plus the grid's 396 gives 416, so the grid decides; longer button labels
  // can reverse that.
  l.width = std::max(in.box_size + l.grid_width, needed);
  l.clear_left = g;
  l.mix_all_left = l.width - g - l.mix_all_width;
  l.mix_left = l.mix_all_left - g - l.mix_width;
  const int free_left = l.clear_left + l.clear_width + g, free_right = l.mix_left - g;
  // Centres line and box between the clear and mix buttons. For the width of 416 the free room
  // runs from 84 to 309 and the span is 218, so the line starts at 84 + 7 / 2 = 87 and the box at
  // 285.
  l.line_left = free_left + (free_right - free_left - line_span) / 2;
  l.box_left = l.line_left + LINE_SLOTS * c;
  l.text_left = in.char_width;
  l.text_top = l.grid_height;
  l.text_width = l.width - 2 * in.char_width;
  // The text gets what is left between the grid and the line: 170 - 99 = 71 pixels in the same
  // example, room for four lines of 15.
  l.text_height = l.line_top - l.text_top;
  l.list_width = in.box_size + LINE_SLOTS * c + 2;
  l.list_min_height = LIST_MIN_ROWS * c;
  return l;
}

// A reference to the live layout: its values change with the next `lay_out` or reset.
const manufacture_layout& current_manufacture_layout() { return layout; }

void open_manufacture_window() {
  // The window is created once; later openings just show it and bring it to the front, keeping
  // layout, search and list.
  if (win_get(manu_win)) {
    win_show(manu_win);
    win_raise(manu_win, 0, 0);
    return;
  }
  const int parent = mwin_parent_is_game(MW_MANU) ? game_root_window_id : -1;
  // Created with no size, as the size follows from the font and the scale, which are read from the
  // window itself in `lay_out`.
  manu_win = win_create(w_manu_str, parent, 0, mwin_get_pos_x(MW_MANU), mwin_get_pos_y(MW_MANU), 0, 0,
                        item_window_flags);
  ui_window* win = win_get(manu_win);
  if (!win) {
    manu_win = -1;
    return;
  }
  mwin_set_id(MW_MANU, manu_win);
  win_set_handler(manu_win, WHK_DRAW, draw_window);
  win_set_handler(manu_win, WHK_CLICK, click_window);
  win_set_handler(manu_win, WHK_HOVER, hover_window);
  win_set_handler(manu_win, WHK_KEY, key_window);
  win_set_handler(manu_win, WHK_RESCALE, lay_out);
  win_set_handler(manu_win, WHK_NEW_FONT, font_changed);
  wgt_add_button_full(manu_win, MIX_BUTTON, nullptr, 0, 0, 0, 0, win->scale, 0, MIX_LABEL);
  wgt_add_button_full(manu_win, MIX_ALL_BUTTON, nullptr, 0, 0, 0, 0, win->scale, 0, MIX_ALL_LABEL);
  wgt_add_button_full(manu_win, CLEAR_BUTTON, nullptr, 0, 0, 0, 0, win->scale, 0, clear_str);
  wgt_set_click_handler(manu_win, MIX_BUTTON, mix_clicked);
  wgt_set_click_handler(manu_win, MIX_ALL_BUTTON, mix_all_clicked);
  wgt_set_click_handler(manu_win, CLEAR_BUTTON, clear_clicked);
  wgt_set_hover_handler(manu_win, MIX_BUTTON, mix_hovered);
  wgt_set_hover_handler(manu_win, MIX_ALL_BUTTON, mix_all_hovered);
  if (ctxmenu_is_valid(win->title_menu)) {
    ctxmenu_add_text(win->title_menu, cm_manuwin_menu_str, nullptr);
    ctxmenu_bind_bool(win->title_menu, TITLE_LINE_DISABLE_KEYS, &manufacture_disable_keypress, nullptr);
  }
  // The buttons and the list must exist before `lay_out` below, which sizes and places them.
  create_list();
  mwin_attach_scale(manu_win, MW_MANU);
  lay_out(win);
  mwin_place_after_create(MW_MANU);
  // Set before the rebuild, as from here on a mix takes the line as the window shows it.
  manufacture_window_made = 1;
  // Fills the ingredients and the line from the inventory, so the first drawing has current
  // contents.
  rebuild_manufacture_list();
}

void register_manufacture_window() { mwin_set_opener(MW_MANU, open_by_index); }

// The id is looked up each time, so a window that no longer exists gives -1 and not an old id.
int manufacture_window_id() { return win_get(manu_win) ? manu_win : -1; }

int recipe_list_window_id() { return win_get(recipe_win) ? recipe_win : -1; }

// Puts the module back to its state before the first opening, so that `open_manufacture_window`
// creates everything again. The options and the recipes themselves are not touched.
void reset_manufacture_window() {
  if (win_get(manu_win)) win_destroy(manu_win);
  // The menu has an id of its own and is destroyed separately from the windows.
  if (ctxmenu_is_valid(recipe_menu)) ctxmenu_destroy(recipe_menu);
  manu_win = recipe_win = -1;
  recipe_menu = -1;
  layout = manufacture_layout{};
  list_rows = LIST_MIN_ROWS;
  list_resize_dragged = false;
  forget_window_hover();
  hovered_recipe = -1;
  list_hovered = false;
  last_clicked_line = -1;
  last_row_click = -1;
  last_row_click_time = 0;
  search_text[0] = '\0';
  search_key_time = 0;
  clear_text_click_time = 0;
  text_panel.forget();
  manufacture_window_made = 0;
}

int recipe_list_shown() { return list_is_shown() ? 1 : 0; }

int recipe_list_top_row() { return list_top(); }

int recipe_list_visible_rows() { return list_rows; }

// The result points to the module's own buffer, so its text changes with later keys and must be
// copied if it is to be kept.
const char* recipe_search_text() {
  expire_search();
  return search_text;
}
