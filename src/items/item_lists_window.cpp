// The "Item lists" window beside the inventory: the active list's items as a grid six cells
// wide, the names of all lists below it with their scrollbar and the "+" that makes a list of
// the inventory. Invariants: the window is made once and afterwards only shown or hidden; a
// click on a name or on "+" acts at the next draw, where the rows are laid out; every index
// into a list is checked against the list before use. Main thread only.
#include "items/item_lists_window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chat/input_popup.h"
#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "hud/action_modes.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "items/inventory.h"
#include "items/inventory_window.h"
#include "items/item_grid.h"
#include "items/item_info.h"
#include "items/item_lists.h"
#include "items/storage.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/questlog_window.h"

namespace {

using Item_Lists::container;
using Item_Lists::List_Container;
using Item_Lists::List_Window;

constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr float LINE_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr float PLUS_HOVER_COLOUR[3] = {0.95f, 0.76f, 0.52f};
constexpr float PICKED_COLOUR[3] = {0.0f, 1.0f, 0.3f};
constexpr float FAILED_COLOUR[3] = {0.8f, 0.2f, 0.2f};
// Size of a cell at scale 1; compute_sizes multiplies it by the window's scale, and the rest of
// the code uses the result in w.cell.
constexpr int CELL_PIXELS = 33;
constexpr int NAME_ROW_GAP = 3;
constexpr int HELP_RIGHT_MARGIN = 80;
constexpr float BELOW_ZOOM = 0.785f;
constexpr uint32_t FIND_SHOWN_MS = 5000;
constexpr uint32_t PICK_FAILURE_SHOWN_MS = 249;
constexpr int LIST_NAME_MAX = 41;
constexpr int LIST_NAME_COLUMNS = 42;
constexpr int QUANTITY_MAX = 10;
constexpr int QUANTITY_COLUMNS = 11;
constexpr int ERROR_COLOUR = 0;
constexpr uint32_t WINDOW_FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                                  WF_RESIZABLE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER |
                                  WF_OPAQUE_TOGGLE;

// Lines of the item menu and the names menu.
enum { ITEM_EDIT_QUANTITY = 0, ITEM_DELETE = 2 };
// These are the line numbers the menu reports, so they must follow the order of the lines in
// cm_item_list_names_str. Numbers left out here are not handled by names_menu_action.
enum {
  NAMES_CREATE = 0,
  NAMES_RENAME = 1,
  NAMES_UPDATE = 3,
  NAMES_DELETE = 5,
  NAMES_DISABLE_FIND = 7,
  NAMES_RELOAD = 9,
  NAMES_PER_CHARACTER = 11
};

// Per run: the hint about learning the categories is shown once.
bool learn_note_shown = false;
// Per run: the quantity popup, made at the first edit; it stays reachable until the process
// ends (the shutdown list has no step of its own for it).
text_input_popup quantity_popup;
bool quantity_popup_ready = false;
// Both are stored when the popup opens, because the active list may be another one by the time the
// number is entered.
size_t quantity_list = 0, quantity_item = 0;  // the list and item the popup edits


// Null before the window is made, so callers check the result.
ui_window* own_window() { return win_get(Item_Lists::list_window().window_id); }

int names_top(const List_Window& w) { return w.grid_rows * w.cell; }
int name_row_height(const List_Window& w) { return static_cast<int>(w.name_line) + NAME_ROW_GAP; }
// The extra 3 pixels are the gap between the grid and the first name; draw_window starts its rows
// at the same offset.
int names_area_height(const List_Window& w) { return static_cast<int>((w.name_line + NAME_ROW_GAP) * w.name_rows + 3); }

int scroll_pos() { return std::max(0, wgt_scrollbar_get_pos(Item_Lists::list_window().window_id, Item_Lists::NAMES_SCROLLBAR_ID)); }

void update_scroll_max() {
  const List_Window& w = Item_Lists::list_window();
  // The furthest scroll position is the number of lists that do not fit: 10 lists in 6 rows give
  // 4, and fewer lists than rows give 0 instead of a negative maximum.
  wgt_scrollbar_set_max(w.window_id, Item_Lists::NAMES_SCROLLBAR_ID,
                        std::max(0, static_cast<int>(container().size()) - w.name_rows));
}

void restore_selection() {
  List_Window& w = Item_Lists::list_window();
  // Picking an item switches the quantity selection to the custom slot; this puts the player's
  // earlier preset back. If the player has chosen another preset meanwhile, the custom slot is no
  // longer selected and that choice stays.
  if (quantity_presets.selected == CUSTOM_QUANTITY_SLOT) select_quantity_preset(w.saved_selection);
}

void end_drags() {
  dragged_slot = -1;
  dragged_storage_item = -1;
}

void place_window() {
  List_Window& w = Item_Lists::list_window();
  const ui_window* inv = win_get(w.inventory_id);
  if (!inv || !own_window()) return;
  // The offset is relative to the inventory window. On the left it is the negative of this
  // window's whole width plus a gap: with cells of 33 and a strip of 20, -(198 + 20 + 8) = -226.
  const int x = item_list_switches.on_left ? -(6 * w.cell + w.strip + 8) : inv->width + 5;
  win_move(w.window_id, inv->id, 0, inv->screen_x + x, inv->screen_y);
  // Remembers which side was used, so draw_window can tell when the switch has changed and place
  // the window again.
  w.placed_for = item_list_switches.on_left;
}

void resize_to_rows() {
  List_Window& w = Item_Lists::list_window();
  // The height is built from whole rows of cells and names and kept in default_height, which
  // compute_name_rows reads back when the player is not resizing.
  w.default_height = w.grid_rows * w.cell + names_area_height(w);
  win_resize(w.window_id, w.strip + 6 * w.cell + 3, w.default_height);
}

void set_min_size() {
  const List_Window& w = Item_Lists::list_window();
  // The smallest height leaves room for the grid and six names, the same lower limit that
  // compute_name_rows uses.
  win_set_min_size(w.window_id, w.strip + 6 * w.cell + 3,
                   static_cast<int>((w.name_line + NAME_ROW_GAP) * 6 + w.grid_rows * w.cell + 3));
}

void compute_name_rows(const ui_window* win) {
  List_Window& w = Item_Lists::list_window();
  // While the player drags the border the window's real height counts; otherwise the stored height
  // does, as long as there is one.
  int height = w.resizing ? win->height : (w.default_height < 1 ? win->height : w.default_height);
  height = std::min(height, window_height - hud_y - win->title_height);
  const int rows = static_cast<int>((height - w.grid_rows * w.cell) / (w.name_line + NAME_ROW_GAP));
  // What is left under the grid is divided into whole name rows, at least 6. With 3 cell rows of
  // 33 and name rows of 18, a height of 260 gives (260 - 99) / 18 = 8, while 200 would give 5 and
  // is raised to 6.
  w.name_rows = rows < 7 ? 6 : rows;
}

void compute_sizes() {
  List_Window& w = Item_Lists::list_window();
  ui_window* win = own_window();
  if (!win) return;
  // Adding 0.5 rounds to the nearest pixel: at scale 1.5 the 49.5 becomes 50. The other sizes are
  // derived from the cell, so it is set first.
  w.cell = static_cast<int>(CELL_PIXELS * win->scale + 0.5f);
  w.strip = win->box_size;
  w.name_line = static_cast<float>(win->small_line_height);
  w.plus_x = 6 * w.cell + 3 + (w.strip - w.strip / 2);
  w.plus_y = 3 * w.cell / 2;
  set_min_size();
  // A window just created has no height yet, so the number of name rows must be worked out before
  // the first resize uses it.
  if (win->height < 1) compute_name_rows(win);
  const int rows_before = w.name_rows;
  resize_to_rows();
  // The resize handler counts the name rows again. If that changed the number, the height set
  // before was based on the old one, so the window is fitted once more.
  if (w.name_rows != rows_before) resize_to_rows();
  place_window();
}

int rescaled(ui_window*) {
  compute_sizes();
  return 1;
}

int font_changed(ui_window* win, int category) {
  // Only a change to the font category this window draws with affects its line heights.
  if (category != win->font_category) return 0;
  compute_sizes();
  return 1;
}

int resized(ui_window* win, int width, int) {
  List_Window& w = Item_Lists::list_window();
  compute_name_rows(win);
  // The names area moves with the number of grid rows, so the old menu region is removed before
  // the new one is attached; otherwise the menu would still open over the former area.
  ctxmenu_detach_regions(win->id);
  ctxmenu_attach_region(w.names_menu, win->id, 0, names_top(w), width, names_area_height(w));
  wgt_resize(win->id, Item_Lists::NAMES_SCROLLBAR_ID, w.strip, std::max(0, names_area_height(w) - w.strip));
  wgt_move(win->id, Item_Lists::NAMES_SCROLLBAR_ID, width - w.strip, names_top(w));
  Item_Lists::scroll_to_active();
  update_scroll_max();
  return 1;
}

int hidden(ui_window*) {
  // Hiding ends a pick in progress: the preset goes back, the frame is removed, and edits still
  // waiting for the delay are saved at once, since draw_window is what otherwise checks the delay.
  restore_selection();
  Item_Lists::list_window().highlighted = -1;
  container().save_if_due(true);
  return 1;
}

// ---- prompts ----

int names_typed(const char* text, void*) {
  List_Window& w = Item_Lists::list_window();
  // One popup serves both creating and renaming; the flag set by show_names_prompt tells which one
  // the entered text is for.
  if (w.renaming) {
    container().rename_active(text);
    Item_Lists::scroll_to_active();
  } else {
    Item_Lists::create_list_from_inventory(text);
  }
  return 1;
}

void show_names_prompt(bool rename) {
  List_Window& w = Item_Lists::list_window();
  // The popup is set up anew for each prompt, so the previous one is released first.
  if (w.names_popup_ready) ipu_release(&w.names_popup);
  ipu_setup(&w.names_popup, w.window_id, LIST_NAME_MAX, 1, LIST_NAME_COLUMNS, nullptr, names_typed);
  w.names_popup_ready = true;
  w.renaming = rename;
  // Renaming starts from the present name. The capacity is one more than LIST_NAME_MAX to leave
  // room for the terminating zero.
  if (rename) strcpy_capped(w.names_popup.text, container().get_list().get_name().c_str(), LIST_NAME_MAX + 1);
  ipu_show(&w.names_popup, rename ? item_list_rename_str : item_list_name_str);
  ipu_center(&w.names_popup);
}

void show_quantity_prompt(size_t item) {
  if (!quantity_popup_ready) {
    ipu_setup(&quantity_popup, -1, QUANTITY_MAX, 1, QUANTITY_COLUMNS, nullptr, quantity_input_handler);
    quantity_popup_ready = true;
  }
  // quantity_input_handler refuses a call whose data is null, so the popup passes its own address.
  quantity_popup.user_data = &quantity_popup;
  quantity_list = container().get_active();
  quantity_item = item;
  quantity_popup.x = mouse_x;
  quantity_popup.y = mouse_y;
  ipu_show(&quantity_popup, item_list_quantity_str);
}

// ---- menus ----

// The item is the one under the menu's opening point.
int item_menu_chosen(ui_window*, int, int mx, int my, int line) {
  // The item is looked up from the point where the menu was opened and stored, because
  // item_menu_action receives only the line number.
  Item_Lists::list_window().menu_item = Item_Lists::item_at(mx, my);
  return Item_Lists::item_menu_action(line) ? 1 : 0;
}
int names_menu_chosen(ui_window*, int, int, int, int line) { return Item_Lists::names_menu_action(line) ? 1 : 0; }

void names_menu_about_to_show(ui_window*, int, int, int, ui_window*) {
  const List_Window& w = Item_Lists::list_window();
  const bool none = !container().valid_active_list();
  // Renaming and deleting need an active list. The per-character line is greyed once that mode is
  // on, since this menu can only turn it on.
  ctxmenu_grey_line(w.names_menu, NAMES_RENAME, none);
  ctxmenu_grey_line(w.names_menu, NAMES_DELETE, none);
  ctxmenu_grey_line(w.names_menu, NAMES_PER_CHARACTER, container().is_per_character());
}

// ---- drawing ----

void draw_line_below(const ui_window* win, int& n, const char* text) {
  const float zoom = win->scale * BELOW_ZOOM;
  // n is the number of lines already drawn under the window; each call adds one, so the
  // description, search text, help and long names stack instead of covering each other.
  const int y = win->height + 10 + n * win->small_line_height;
  win_font_draw(0, y, text, static_cast<int>(strlen(text)), FONT_CATEGORY_UI, zoom, WHITE,
                window_width - HELP_RIGHT_MARGIN, 1);
  ++n;
}

// grow widens the square on all sides; drawing it with 0 and then 1 gives a frame two pixels
// thick.
void draw_box(int x, int y, int size, int grow) {
  gl_outline(static_cast<float>(x - grow), static_cast<float>(y - grow), static_cast<float>(x + size + grow),
             static_cast<float>(y + size + grow));
}

void draw_quantity(const ui_window* win, size_t i, int quantity, bool enlarged) {
  const List_Window& w = Item_Lists::list_window();
  // 16 bytes hold the longest int, "-2147483648", with its terminating zero.
  char text[16];
  snprintf_capped(text, sizeof(text), "%i", quantity);
  // Six items to a row: item 8 is in column 8 % 6 = 2 and row 8 / 6 = 1.
  const int x = w.cell * static_cast<int>(i % 6) + 1;
  const int row_top = w.cell * static_cast<int>(i / 6);
  const float zoom = enlarged ? win->scale : win->small_zoom;
  const int line = enlarged ? win->line_height : win->small_line_height;
  // Odd items at the top of their cell, even ones at the bottom, so neighbours never overlap.
  const int y = i % 2 ? row_top : row_top + w.cell - line;
  glColor3fv(WHITE);
  render_text(x, y, text, strlen(text), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_DROP_SHADOW, 1, TEXT_OPTION_LIST_END);
}

void act_on_click() {
  List_Window& w = Item_Lists::list_window();
  if (!w.clicked) return;
  // name_under_mouse is worked out from the mouse position alone and can point at a blank row past
  // the last list, so it is compared with the number of lists before it becomes the active index.
  if (w.name_under_mouse >= 0 && static_cast<size_t>(w.name_under_mouse) < container().size()) {
    play_named_sound("Button Click");
    container().set_active(static_cast<size_t>(w.name_under_mouse));
  } else if (w.over_plus) {
    play_named_sound("Button Click");
    show_names_prompt(false);
  }
}

}  // namespace

namespace Item_Lists {

// The one window state, made on first use and shared by the handlers, which otherwise receive only
// the ui_window.
List_Window& list_window() {
  static List_Window w;
  return w;
}

// Adding 5 rounds up to full rows, and the grid never has fewer than 3: 18 items need 3 rows, 19
// need 4, and an empty list still gets 3.
int grid_rows_for(size_t items) { return std::max(3, static_cast<int>((items + 5) / 6)); }

int item_at(int x, int y) {
  const List_Window& w = list_window();
  // The test for cell <= 0 protects the divisions below before the sizes are computed. Points
  // outside the grid are refused here, so a point right of the sixth column cannot count as an
  // item of the next row.
  if (!container().valid_active_list() || w.cell <= 0 || x < 0 || y < 0 || x >= 6 * w.cell || y >= names_top(w))
    return -1;
  // With cells of 33, the point (70, 40) is row 1, column 2, so item 8. A cell behind the last
  // item gives -1.
  const int i = (y / w.cell) * 6 + x / w.cell;
  return i < static_cast<int>(container().get_list().get_num_items()) ? i : -1;
}

void scroll_to_active() {
  const List_Window& w = list_window();
  if (!win_get(w.window_id)) return;
  const int a = static_cast<int>(container().get_active());
  int s = scroll_pos();
  // Scrolls only as far as needed: with 6 rows shown from 0, active list 9 moves the position to 9
  // - 6 + 1 = 4, which makes it the lowest visible row. A list already in view leaves the position
  // alone.
  if (a < s) s = a;
  else if (a >= s + w.name_rows) s = a - w.name_rows + 1;
  wgt_scrollbar_set_pos(w.window_id, NAMES_SCROLLBAR_ID, s);
}

bool create_list_from_inventory(const std::string& name) {
  // add_list has already sorted, saved and activated the new list when it returns true, so only
  // the scrollbar is left to adjust. False means that no carried slot holds anything.
  if (!container().add_list(name)) {
    add_coloured_text_line(ERROR_COLOUR, CHAT_SERVER, item_list_empty_list_str, -1);
    return false;
  }
  update_scroll_max();
  scroll_to_active();
  return true;
}

bool item_menu_action(int line) {
  List_Window& w = list_window();
  List_Container& lists = container();
  // The stored item is checked against the present list, because the menu can be opened over an
  // empty cell, which gives -1.
  if (!lists.valid_active_list() || w.menu_item < 0 ||
      static_cast<size_t>(w.menu_item) >= lists.get_list().get_num_items())
    return false;
  if (line == ITEM_DELETE) {
    lists.del_item(static_cast<size_t>(w.menu_item));
    // Deleting moves the later items down by one, so the highlighted index could now stand for
    // another item.
    w.highlighted = -1;
    // An emptied list is removed as a whole; List::read needs at least one number in each row and
    // could not read it back.
    if (lists.get_list().get_num_items() == 0) {
      lists.del(lists.get_active());
      update_scroll_max();
    }
    return true;
  }
  if (line == ITEM_EDIT_QUANTITY) {
    show_quantity_prompt(static_cast<size_t>(w.menu_item));
    return true;
  }
  return false;
}

bool names_menu_action(int line) {
  List_Container& lists = container();
  switch (line) {
    case NAMES_CREATE: show_names_prompt(false); return true;
    case NAMES_RENAME:
      if (lists.valid_active_list()) show_names_prompt(true);
      return true;
    case NAMES_UPDATE:
      if (lists.valid_active_list()) {
        // A copy, not a reference: the next line destroys the list that owns the name.
        const std::string name = lists.get_list().get_name();
        lists.del(lists.get_active());
        create_list_from_inventory(name);
        update_scroll_max();
      }
      return true;
    case NAMES_DELETE:
      if (lists.valid_active_list()) lists.del(lists.get_active());
      update_scroll_max();
      return true;
    // The menu changes the bound switch itself (see ctxmenu_bind_bool in
    // toggle_item_lists_window), so the choice only has to be reported as handled.
    case NAMES_DISABLE_FIND: return true;
    case NAMES_RELOAD:
      lists.load();
      update_scroll_max();
      scroll_to_active();
      return true;
    case NAMES_PER_CHARACTER: lists.use_per_character(); return true;
    default: return false;
  }
}

// Runs in a fixed order: save edits that are due, settle position and size, draw, act on the
// click, then clear what the hover handler collected. That handler fills those fields again before
// the next frame, so help and highlights vanish once the mouse leaves.
int draw_window(ui_window* win) {
  List_Window& w = list_window();
  List_Container& lists = container();
  lists.save_if_due(false);
  if (w.placed_for != item_list_switches.on_left) place_window();
  if (win->resizing) {
    w.resizing = true;
  } else if (w.resizing) {
    // The first frame after the player lets go of the border: the height is now snapped to whole
    // name rows, while the chosen width is kept.
    w.resizing = false;
    compute_name_rows(win);
    w.default_height = w.grid_rows * w.cell + names_area_height(w);
    win_resize(win->id, win->width, w.default_height);
  }
  const size_t count = lists.valid_active_list() ? lists.get_list().get_num_items() : 0;
  const int rows = lists.valid_active_list() ? grid_rows_for(count) : 3;
  // The number of cell rows follows the active list, so choosing a longer or shorter one changes
  // the window's height. The name rows are counted again before the new height is built from them.
  if (rows != w.grid_rows) {
    w.grid_rows = rows;
    set_min_size();
    compute_name_rows(win);
    resize_to_rows();
  }
  const size_t drawn = std::min(count, static_cast<size_t>(w.grid_rows * 6));
  if (widget_gl_ready()) {
    glColor3fv(WHITE);
    for (size_t i = 0; i < drawn; ++i)
      draw_item_image(lists.get_list().get_image_id(i), w.cell * static_cast<int>(i % 6) + 1,
                      w.cell * static_cast<int>(i / 6), w.cell);
    int n = 0;
    if (!w.message.empty()) draw_line_below(win, n, w.message.c_str());
    w.message.clear();
    if (!w.find_text.empty()) {
      // The search text stays for 5 seconds after the last key and is then emptied, so later
      // typing starts a new search.
      if (item_lists_clock() - w.find_key_time <= FIND_SHOWN_MS) {
        const std::string line = std::string(item_list_find_str) + "[" + w.find_text + "]";
        draw_line_below(win, n, line.c_str());
      } else {
        w.find_text.clear();
      }
    }
    if (show_help_text && !w.resizing)
      for (const char* help : w.help) draw_line_below(win, n, help);
    // The lines and frames are plain coloured shapes; with texturing left on they would take their
    // colour from the last item picture. It is turned back on below for the text.
    glDisable(GL_TEXTURE_2D);
    glColor3fv(LINE_COLOUR);
    draw_item_grid_lines(6, w.grid_rows, 0, 0, w.cell, w.cell);
    // The frame belongs to the custom quantity that the pick has set, so it disappears as soon as
    // another quantity preset is selected.
    if (w.highlighted >= 0 && quantity_presets.selected == CUSTOM_QUANTITY_SLOT) {
      // A time of 0 means that no failure has been noted; otherwise the frame is red for up to 249
      // ms and then turns green again.
      const bool failed = w.pick_failure_time != 0 && item_lists_clock() - w.pick_failure_time <= PICK_FAILURE_SHOWN_MS;
      glColor3fv(failed ? FAILED_COLOUR : PICKED_COLOUR);
      const int x = w.cell * (w.highlighted % 6), y = w.cell * (w.highlighted / 6);
      draw_box(x, y, w.cell, 0);
      draw_box(x, y, w.cell, 1);
    }
    glColor3fv(w.over_plus ? PLUS_HOVER_COLOUR : LINE_COLOUR);
    const int arm = w.strip / 3;
    const int thick = static_cast<int>(1.5f * win->scale);
    gl_filled_rect(static_cast<float>(w.plus_x - arm), static_cast<float>(w.plus_y - thick),
                   static_cast<float>(w.plus_x + arm), static_cast<float>(w.plus_y + thick));
    gl_filled_rect(static_cast<float>(w.plus_x - thick), static_cast<float>(w.plus_y - arm),
                   static_cast<float>(w.plus_x + thick), static_cast<float>(w.plus_y + arm));
    glEnable(GL_TEXTURE_2D);
    // Quantities are drawn after the pictures and grid lines so that they lie on top of them.
    for (size_t i = 0; i < drawn; ++i)
      draw_quantity(win, i, lists.get_list().get_quantity(i),
                    static_cast<int>(i) == w.item_under_mouse && use_enlarged_text());
    const int first = scroll_pos();
    const int cut = win->width - w.strip - 6;
    // Stops at the last visible row or the last list, whichever comes first.
    for (int r = 0; r < w.name_rows && static_cast<size_t>(first + r) < lists.size(); ++r) {
      const size_t index = static_cast<size_t>(first + r);
      const int y = names_top(w) + 3 + r * name_row_height(w);
      if (index == lists.get_active()) draw_gradient_box(1, y - 1, win->width - w.strip - 3, name_row_height(w), 1);
      if (static_cast<int>(index) == w.name_under_mouse)
        draw_gradient_box(1, y - 1, win->width - w.strip - 3, name_row_height(w), 0);
      const std::string& name = lists.get_list_name(index);
      win_font_draw(3, y, name.c_str(), static_cast<int>(name.size()), win->font_category, win->small_zoom, WHITE, cut,
                    0);
      // A name too wide for its row is cut there, so the one under the mouse is shown in full
      // below the window.
      if (static_cast<int>(index) == w.name_under_mouse &&
          win_font_text_width(name.c_str(), static_cast<int>(name.size()), win->font_category, win->small_zoom) > cut)
        draw_line_below(win, n, name.c_str());
    }
  }
  // Must come before the fields are cleared below, because it needs the name or "+" found under
  // the mouse.
  act_on_click();
  w.help.clear();
  w.name_under_mouse = -1;
  w.item_under_mouse = -1;
  w.clicked = false;
  w.over_plus = false;
  return 1;
}

int hover_window(ui_window* win, int x, int y) {
  List_Window& w = list_window();
  // While a context menu is open, the window shows no help or highlights of its own.
  if (y < 0 || ctxmenu_open_id() >= 0) return 0;
  int handled = 0;
  if (container().valid_active_list() && x < 6 * w.cell && y < names_top(w)) {
    const int i = item_at(x, y);
    if (i >= 0) {
      const List& list = container().get_list();
      // Lists store a missing id as 65535, but the item table expects -1 for it.
      const int id = list.get_item_id(static_cast<size_t>(i)) == NO_ITEM_ID ? -1 : list.get_item_id(static_cast<size_t>(i));
      const int image = list.get_image_id(static_cast<size_t>(i));
      // A description is shown only when exactly one record matches, since with several the first
      // match could describe another item.
      if (show_item_desc_text && item_info_available() && count_item_info_matches(id, image) == 1)
        w.message = get_item_description(id, image);
      w.item_under_mouse = i;
      w.help.push_back(item_list_pickup_help_str);
      w.help.push_back(item_list_use_help_str);
      w.help.push_back(item_list_edit_help_str);
      pending_cursor = CURSOR_PICK;
      handled = 1;
    }
    w.help.push_back(dragged_slot < 0 && dragged_storage_item < 0 ? item_list_drag_help_str : item_list_add_help_str);
  }
  if (y >= w.plus_y - w.cell / 2 && y <= w.plus_y + w.cell / 2 && x >= win->width - w.strip) {
    w.help.push_back(item_list_create_help_str);
    w.over_plus = true;
  }
  if (y >= names_top(w) && name_row_height(w) > 0) {
    // Turns the height into a list index: with the names starting at 99, rows of 18 and scroll
    // position 2, y = 140 gives 2 + 40 / 18 = 4. The result may lie past the last list, so its
    // users compare it with real lists.
    w.name_under_mouse = scroll_pos() + (y - names_top(w) - 1) / name_row_height(w);
    w.help.push_back(cm_help_options_str);
    if (w.find_text.empty())
      w.help.push_back(item_list_switches.disable_find ? item_list_find_help_disabled_str : item_list_find_help_str);
  }
  return handled;
}

// The caller passes an index that is valid in the active list. The storage request needs a
// category, so an item whose category was never learnt is answered with a sound and a failure time
// instead.
void pick_item(size_t i) {
  List_Window& w = list_window();
  const List& list = container().get_list();
  const uint16_t id = list.get_item_id(i);
  const int image = list.get_image_id(i);
  const int category = categories().lookup(image, id);
  if (category < 0) {
    play_named_sound("alert1");
    w.pick_failure_time = std::max<uint32_t>(1, item_lists_clock());
    if (!learn_note_shown) {
      learn_note_shown = true;
      add_coloured_text_line(ERROR_COLOUR, CHAT_SERVER, item_list_learn_cat_str, -1);
    }
    return;
  }
  locate_storage_item(image, id == NO_ITEM_ID ? -1 : id, category);
}

int click_window(ui_window* win, int x, int y, int flags) {
  List_Window& w = list_window();
  List_Container& lists = container();
  if (y < 0) return 0;
  const bool left = flags & CLICK_FLAG_LEFT, right = flags & CLICK_FLAG_RIGHT;
  // Noted before the check for an active list, so that the "+" also works while there are no lists
  // at all.
  if (left) w.clicked = true;
  if (!lists.valid_active_list()) return 1;
  if (quantity_popup_ready) ipu_hide(&quantity_popup);
  const int under = item_at(x, y);
  const bool ctrl = flags & KMOD_CTRL;
  if (left && ctrl && (dragged_storage_item >= 0 || dragged_slot >= 0)) {
    int image = 0, id = -1;
    // A dragged storage item goes before a dragged inventory slot if both are set.
    if (dragged_storage_item >= 0) {
      image = storage_items[dragged_storage_item].image_id;
      id = storage_items[dragged_storage_item].unique_id;
    } else {
      image = inventory[dragged_slot].image_id;
      id = inventory[dragged_slot].unique_id;
    }
    // Dropping on an item inserts before it, and dropping on an empty cell appends. The drag is
    // not ended here, so another ctrl-click adds the same item once more.
    const size_t at = under >= 0 ? static_cast<size_t>(under) : lists.get_list().get_num_items();
    lists.add_item(at, image, static_cast<uint16_t>(id), current_quantity);
    return 1;
  }
  if (right && ctrl && under >= 0) {
    ctxmenu_open(w.item_menu, win->id, 0);
    end_drags();
    return 1;
  }
  // Has to happen before saved_selection is stored below; otherwise a second pick would store the
  // custom slot itself and the player's own preset would be lost.
  restore_selection();
  const int was_highlighted = w.highlighted;
  w.highlighted = -1;
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    const bool up = flags & CLICK_FLAG_WHEEL_UP;
    // Over the grid the wheel switches between lists and stops at the first and last; over the
    // names it only scrolls them.
    if (y < names_top(w)) {
      const size_t a = lists.get_active();
      if (up && a > 0) lists.set_active(a - 1);
      if (!up && a + 1 < lists.size()) lists.set_active(a + 1);
      scroll_to_active();
    } else if (up) {
      wgt_scrollbar_step_up(win->id, NAMES_SCROLLBAR_ID);
    } else {
      wgt_scrollbar_step_down(win->id, NAMES_SCROLLBAR_ID);
    }
    return 1;
  }
  if (!left && !right) return 1;
  // Clicking the highlighted item again just removes the highlight, which was cleared above, and
  // the earlier preset stays in force.
  if (under < 0 || under == was_highlighted) {
    end_drags();
    return 1;
  }
  const int quantity = lists.get_list().get_quantity(static_cast<size_t>(under));
  w.highlighted = under;
  w.saved_selection = quantity_presets.selected;
  set_custom_quantity(quantity);
  // A right click only takes over the item's quantity; a left click goes on to ask the storage for
  // the item.
  if (right) {
    play_named_sound("Button Click");
    return 1;
  }
  end_drags();
  pick_item(static_cast<size_t>(under));
  return 1;
}

int key_window(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  List_Window& w = list_window();
  // The backquote and combinations with ctrl or alt are passed on unhandled, as are all keys when
  // the search is switched off.
  if (key == SDLK_BACKQUOTE || character == '`' || (modifiers & (KMOD_CTRL | KMOD_ALT)) || item_list_switches.disable_find)
    return 0;
  w.find_key_time = item_lists_clock();
  if (key == SDLK_ESCAPE) {
    w.find_text.clear();
    return 1;
  }
  char text[FIND_TEXT_SIZE];
  // The key editor works on a fixed character buffer, so the search text is copied into it and
  // back afterwards.
  strcpy_capped(text, w.find_text.c_str(), sizeof(text));
  const bool edited = edit_text_line_by_key(text, FIND_TEXT_SIZE, key, character) != 0;
  // Return leaves the text as it is but still searches. Since find_next begins behind the active
  // list, each press moves on to the next match.
  if (!edited && key != SDLK_RETURN && key != SDLK_KP_ENTER) return 0;
  w.find_text = text;
  if (!w.find_text.empty()) {
    container().find_next(w.find_text);
    scroll_to_active();
  }
  return 1;
}

}  // namespace Item_Lists

void toggle_item_lists_window(int inventory_window_id) {
  List_Window& w = Item_Lists::list_window();
  w.inventory_id = inventory_window_id;
  if (win_get(w.window_id)) {
    win_toggle(w.window_id);
    // A name prompt left open is dropped when the window is toggled; show_names_prompt sets the
    // popup up again when it is next needed.
    if (w.names_popup_ready) {
      ipu_release(&w.names_popup);
      w.names_popup_ready = false;
    }
    if (quantity_popup_ready) ipu_hide(&quantity_popup);
    compute_sizes();
    return;
  }
  const ui_window* inv = win_get(inventory_window_id);
  if (!inv) return;
  // Loaded before the window is made, because the scrollbar created below takes its range from the
  // number of lists.
  container().load();
  // Categories the storage taught before the window first opened are not yet in the file;
  // loading again would forget them.
  if (!Item_Lists::categories().is_loaded()) Item_Lists::categories().load();
  w.find_text.clear();
  w.window_id = win_create(item_list_preview_str, inv->id, 0, inv->width + 5, 0, 0, 0, WINDOW_FLAGS);
  if (!win_get(w.window_id)) {
    w.window_id = -1;
    return;
  }
  mwin_attach_scale(w.window_id, MW_INVENT);
  win_set_handler(w.window_id, WHK_DRAW, Item_Lists::draw_window);
  win_set_handler(w.window_id, WHK_CLICK, Item_Lists::click_window);
  win_set_handler(w.window_id, WHK_HOVER, Item_Lists::hover_window);
  win_set_handler(w.window_id, WHK_KEY, Item_Lists::key_window);
  win_set_handler(w.window_id, WHK_HIDE, hidden);
  win_set_handler(w.window_id, WHK_RESIZE, resized);
  win_set_handler(w.window_id, WHK_RESCALE, rescaled);
  win_set_handler(w.window_id, WHK_NEW_FONT, font_changed);
  w.item_menu = ctxmenu_create(cm_item_list_selected_str, item_menu_chosen);
  w.names_menu = ctxmenu_create(cm_item_list_names_str, names_menu_chosen);
  ctxmenu_bind_bool(w.names_menu, NAMES_DISABLE_FIND, &item_list_switches.disable_find, nullptr);
  ctxmenu_set_pre_show(w.names_menu, names_menu_about_to_show);
  const ui_window* win = win_get(w.window_id);
  wgt_add_scrollbar_full(w.window_id, Item_Lists::NAMES_SCROLLBAR_ID, nullptr, 0, 0, win->box_size, win->box_size,
                         1.0f, 0, 0, 1, std::max(0, static_cast<int>(container().size()) - w.name_rows));
  // Comes last because resizing attaches the names menu's region and moves the scrollbar, so both
  // must already exist.
  compute_sizes();
}

void flash_item_list_pick_failure() {
  // Stored as at least 1, because draw_window reads 0 as no failure.
  Item_Lists::list_window().pick_failure_time = std::max<uint32_t>(1, item_lists_clock());
}

int quantity_input_handler(const char* text, void* data) {
  if (!data) {
    LOG_ERROR("item lists: a quantity arrived without its popup\n");
    return 0;
  }
  List_Container& lists = container();
  // The number is dropped if another list is active by now or the list has become too short;
  // returning 1 still counts it as handled.
  if (lists.get_active() != quantity_list || !lists.valid_active_list() ||
      quantity_item >= lists.get_list().get_num_items())
    return 1;
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  // Accepts 1 up to INT32_MAX and ignores anything else without a message. Text after the digits
  // does not matter, so "12x" sets 12, while "0" or "x" changes nothing.
  if (end != text && value > 0 && value <= INT32_MAX) lists.set_quantity(quantity_item, static_cast<int>(value));
  return 1;
}


// Releases the popups, window and menus, then resets the state to its defaults, so the next toggle
// builds everything again. The lists themselves live in the container and are not touched.
void reset_item_lists_window() {
  List_Window& w = Item_Lists::list_window();
  if (w.names_popup_ready) ipu_release(&w.names_popup);
  if (win_get(w.window_id)) win_destroy(w.window_id);
  if (w.item_menu >= 0) ctxmenu_destroy(w.item_menu);
  if (w.names_menu >= 0) ctxmenu_destroy(w.names_menu);
  if (quantity_popup_ready) ipu_release(&quantity_popup);
  quantity_popup_ready = false;
  w = List_Window();
  learn_note_shown = false;
}
