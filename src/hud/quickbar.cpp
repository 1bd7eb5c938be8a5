// The quickbar: its place and flags (fixed under the logo, or relocatable, draggable and
// rotated), the number of slots that fit above the misc window, the drawing of the first
// carried items with the refused shade, the cool-down fan and the quantities, and the clicks,
// hovers and item keys that turn into inventory requests.
//
// Invariants: the window's WF_BOTTOM_LAYER flag is set exactly while the bar is not draggable,
// and the sign of its drawing order follows that flag; `quickbar_layout.draggable` is 0 while
// `relocate_quickbar` is off. The bar only reads the inventory table; every change goes out as
// an inventory request and comes back from the server.
//
// Main thread only.
#include "hud/quickbar.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "items/inventory.h"
#include "items/inventory_window.h"
#include "items/item_grid.h"
#include "items/item_info.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"

// The bar starts as a fixed column. A draggable value set here counts only while relocate_quickbar
// is on, because apply_flags clears it otherwise.
quickbar_layout_state quickbar_layout = {QUICKBAR_VERTICAL, 0};
int quickbar_action_mode = ACTION_USE;
int quickbar_menu_enabled = 0;

// Every sound in this file goes through this pointer, so a replacement function hears them all.
void (*quickbar_sound)(const char* name) = play_named_sound;

namespace {

// Cells and pictures at scale 1.
constexpr float SLOT_SIZE = 30.0f;
constexpr float IMAGE_SIZE = 27.0f;
// With the inset, a picture covers 2 to 29 of a 30 pixel cell at scale 1, which leaves the cell's
// edges free for the separators.
constexpr float IMAGE_INSET = 2.0f;
// Where a relocatable bar that a resize left off the screen comes back.
constexpr int RETURN_X = 100, RETURN_Y = 100;
constexpr float COOLDOWN_COLOUR[4] = {0.14f, 0.35f, 0.82f, 0.5f};
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
// Shift and ctrl, either side, in the click flags and the key modifiers.
constexpr int SHIFT_BITS = KMOD_SHIFT;
constexpr int CTRL_BITS = KMOD_CTRL;
// A description keeps this far from the screen's right edge.
constexpr int DESCRIPTION_MARGIN = 80;

// The menu's lines.
enum menu_line : int {
  LINE_ENABLE_MENU = 0,
  LINE_RELOCATABLE = 2,
  LINE_DRAGGABLE = 3,
  LINE_ROTATE = 4,
  LINE_RESET = 6,
};

// Per run: the menu, the layout numbers, the slot under the mouse (cleared after each draw),
// and when each item key last tried to equip (inventory_clock ms; 0 never).
int64_t bar_menu = -1;
quickbar_metrics metrics{30, 0, 64, 1};
int hovered_slot = -1;
// Indexed by the item key's number, which is also the bar position, not by the inventory index
// that holds the item.
uint32_t last_equip_try[QUICKBAR_MAX_SLOTS] = {};

// Entry i serves bar position i, so the order matters. If QUICKBAR_MAX_SLOTS grows, this table
// must grow too, or the new entries are null pointers that quickbar_keypress dereferences.
const key_binding* const ITEM_KEYS[QUICKBAR_MAX_SLOTS] = {&K_ITEM1, &K_ITEM2, &K_ITEM3,  &K_ITEM4,
                                                          &K_ITEM5, &K_ITEM6, &K_ITEM7,  &K_ITEM8,
                                                          &K_ITEM9, &K_ITEM10, &K_ITEM11, &K_ITEM12};

ui_window* bar_window() { return win_get(mwin_get_id(MW_QUICKBAR)); }

// Rounds halves away from zero, so a 30 pixel cell at scale 1.25 (37.5) becomes 38.
int nearest(float value) { return static_cast<int>(std::lround(value)); }

int wanted_slots() { return std::clamp(num_quickbar_slots, 1, QUICKBAR_MAX_SLOTS); }

// Any orientation value other than QUICKBAR_HORIZONTAL counts as a column.
bool vertical() { return quickbar_layout.orientation != QUICKBAR_HORIZONTAL; }

// The carried slot whose item has that position, -1 when none holds one.
int item_at_position(int position) {
  // An item's index in the table and its position are separate numbers: callers pass a bar
  // position and get back the index that the inventory requests take. Entries with no quantity are
  // skipped, as their position may be stale, and the lowest index wins if two share a position.
  for (int slot = 0; slot < CARRIED_SLOT_COUNT; ++slot)
    if (inventory[slot].quantity > 0 && inventory[slot].position == position) return slot;
  return -1;
}

// The flags the bar's state asks for, and the drawing order's sign after them.
void apply_flags(ui_window* win) {
  // Must come before the flags are chosen below, so that a bar that is not relocatable ends up in
  // the bottom layer.
  if (!relocate_quickbar) quickbar_layout.draggable = 0;
  win->flags &= ~(WF_TITLE | WF_MOVABLE | WF_BOTTOM_LAYER);
  win->flags |= WF_BACKGROUND | WF_BORDER | WF_UI_SCALED;
  if (quickbar_layout.draggable)
    win->flags |= WF_TITLE | WF_MOVABLE;
  else
    win->flags |= WF_BOTTOM_LAYER;
  // Called last because it reads the layer flag that was just settled.
  win_follow_layer_flag(win);
}

// The long side has one extra pixel after the last cell: 12 slots of 30 give 361. Width and height
// swap with the orientation.
void resize_for_count(ui_window* win) {
  const int s = metrics.slot_size, length = s * metrics.slot_count + 1;
  if (vertical())
    win_resize(win->id, s, length);
  else
    win_resize(win->id, length, s);
}

// Compares with the metrics as last computed, so compute_metrics has to run first after a change
// of scale or screen size.
bool in_default_place(const ui_window* win) {
  return !quickbar_layout.draggable && vertical() && win->x == metrics.default_x && win->y == metrics.default_y;
}

void compute_metrics(ui_window* win) {
  // At least 1, since the slot size is a divisor in update_slot_count and quickbar_slot_at.
  metrics.slot_size = std::max(1, nearest(SLOT_SIZE * win->scale));
  metrics.default_x = window_width - metrics.slot_size - 1;
  metrics.default_y = hud_default_width();
}

// The slot count; the window follows a changed count.
void update_slot_count(ui_window* win) {
  compute_metrics(win);
  int count;
  if (relocate_quickbar && !in_default_place(win)) {
    count = wanted_slots();
  } else {
    // Only a bar in the default column has to leave room for the misc window. With a screen height
    // of 600, a top at 64, a misc window of 300 and slots of 30, 600 - 365 = 235 leaves 7 slots.
    // Too little or negative room still gives one slot.
    const int room = (window_height - (metrics.default_y + misc_window_height() + 1)) / metrics.slot_size;
    count = std::max(1, std::min(wanted_slots(), room));
  }
  // An unchanged count leaves the window's size alone even if the slot size has just changed, so
  // lay_out resizes on its own account.
  if (count == metrics.slot_count) return;
  metrics.slot_count = count;
  resize_for_count(win);
}

void rotate(ui_window* win) {
  quickbar_layout.orientation = vertical() ? QUICKBAR_HORIZONTAL : QUICKBAR_VERTICAL;
  resize_for_count(win);
}

void flip_draggable(ui_window* win) {
  quickbar_layout.draggable = !quickbar_layout.draggable;
  apply_flags(win);
}

// The first count refreshes the metrics that the resize and the position test use. The count is
// taken again at the end because moving the bar, or limiting its scale in reset_quickbar_position,
// can change how many slots apply.
int lay_out(ui_window* win) {
  update_slot_count(win);
  if (relocate_quickbar) {
    resize_for_count(win);
    // Only a bar whose left or top edge lies beyond the screen is brought back; one that is still
    // partly visible stays where it is.
    if (win->x >= window_width || win->y >= window_height) win_move(win->id, win->parent, win->position_kind, RETURN_X, RETURN_Y);
  } else {
    reset_quickbar_position();
  }
  update_slot_count(win);
  return 1;
}

// ---- drawing ----

void cell_origin(int slot, int* x, int* y) {
  const int along = metrics.slot_size * slot;
  *x = vertical() ? 0 : along;
  *y = vertical() ? along : 0;
}

void draw_cooldown(int x, int y, int size, const inventory_item& item, uint32_t now) {
  // The share of the cool-down still to run, so the fan shrinks towards nothing as the time
  // passes.
  const float fraction = quickbar_cooldown_fraction(now, item.cooldown_end, item.cooldown_length);
  float points[8][2];
  const float half = static_cast<float>(size) / 2.0f;
  const int n = cooldown_sector_fan(fraction, static_cast<float>(x) + half, static_cast<float>(y) + half, half, points);
  if (n == 0) return;
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4fv(COOLDOWN_COLOUR);
  glBegin(GL_TRIANGLE_FAN);
  for (int i = 0; i < n; ++i) glVertex2f(points[i][0], points[i][1]);
  glEnd();
  glDisable(GL_BLEND);
  // Texturing goes back on because the quantity and the next item's picture are drawn right after
  // this.
  glEnable(GL_TEXTURE_2D);
}

void draw_quantity(ui_window* win, int slot, int x, int image_bottom, int quantity) {
  char text[16];
  snprintf_capped(text, sizeof(text), "%d", quantity);
  const bool enlarged = slot == hovered_slot && use_enlarged_text();
  // The hovered slot's number is drawn at the window's full scale when enlarged text is on. This
  // relies on hovered_slot being cleared only after the items are drawn.
  const float zoom = enlarged ? win->scale : win->small_zoom;
  const int length = static_cast<int>(strlen(text));
  const int width = win_font_text_width(text, length, win->font_category, zoom);
  const int line = win_font_line_height(win->font_category, zoom);
  // A column at the screen's right edge would push a wide number off it.
  if (vertical()) x = std::min(x, window_width - win->screen_x - width);
  render_text(x, image_bottom - line, text, static_cast<size_t>(length), win->font_category, TEXT_OPTION_SCALE,
              static_cast<double>(zoom), TEXT_OPTION_DROP_SHADOW, 1, TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0,
              TEXT_OPTION_SHADOW_COLOUR, 0.0, 0.0, 0.0, TEXT_OPTION_LIST_END);
}

void draw_description(ui_window* win) {
  if (hovered_slot < 0 || !show_item_desc_text || !item_info_available()) return;
  const int slot = item_at_position(hovered_slot);
  if (slot < 0) return;
  const inventory_item& item = inventory[slot];
  // Shown only when exactly one entry matches; with several, the description could belong to
  // another item.
  if (count_item_info_matches(item.unique_id, item.image_id) != 1) return;
  const char* text = get_item_description(item.unique_id, item.image_id);
  if (!text || !*text) return;
  const float zoom = 0.785f * win->scale;
  const int limit = window_width - DESCRIPTION_MARGIN;
  const int length = static_cast<int>(strlen(text));
  // Capping the width at 80 pixels less than the screen also keeps the lower bound of the
  // horizontal clamp below its upper one, as std::clamp requires.
  const int width = std::min(limit, win_font_text_width(text, length, win->font_category, zoom));
  const int line = win_font_line_height(win->font_category, zoom);
  int cx, cy;
  cell_origin(hovered_slot, &cx, &cy);
  // Beside a column, under a row; kept on the screen either way.
  int x = vertical() ? -width - 5 : cx;
  int y = vertical() ? cy : metrics.slot_size + 5;
  // Coordinates are relative to the window, so -screen_x is the screen's left edge.
  x = std::clamp(x, -win->screen_x, window_width - win->screen_x - width);
  // The inner max keeps the clamp's range valid when a text line is taller than the screen.
  y = std::clamp(y, -win->screen_y, std::max(-win->screen_y, window_height - win->screen_y - line));
  win_font_draw(x, y, text, length, win->font_category, zoom, WHITE, limit, 1);
}

int draw_bar(ui_window* win) {
  // Runs before the loop so that items whose pending swap has run out are no longer skipped as
  // held.
  expire_pending_equip_swap();
  if (!widget_gl_ready()) {
    hovered_slot = -1;
    return 1;
  }
  const uint32_t now = inventory_clock();
  const int image = nearest(IMAGE_SIZE * win->scale), inset = nearest(IMAGE_INSET * win->scale);
  const int count = metrics.slot_count;
  // Goes backwards so that, where two items land in the same cell, the one with the lower
  // inventory index is drawn last and stays on top.
  for (int i = count - 1; i >= 0; --i) {
    const inventory_item& item = inventory[i];
    if (item.quantity <= 0 || slot_held_for_equip_swap(i)) continue;
    // Adding count before the second remainder keeps a negative position in range: with 12 slots,
    // -1 becomes 11. The divisor is never zero here because update_slot_count sets at least one
    // slot before the window is shown.
    const int slot = ((item.position % count) + count) % count;
    int x, y;
    cell_origin(slot, &x, &y);
    glColor3fv(WHITE);
    draw_item_image(item.image_id, x + inset, y + inset, image);
    // Zero means no refusal. The unsigned subtraction stays right even when the millisecond clock
    // wraps round.
    if (refused_use_time[i] && now - refused_use_time[i] < REFUSED_USE_SHADE_MS)
      shade_grid_cell(x, y, metrics.slot_size);
    if (now < item.cooldown_end) draw_cooldown(x, y, metrics.slot_size, item, now);
    glColor3fv(WHITE);
    draw_quantity(win, slot, x + inset, y + inset + image, item.quantity);
  }
  draw_description(win);
  hovered_slot = -1;
  glDisable(GL_TEXTURE_2D);
  win_use_colour(win->id, 2);
  glBegin(GL_LINES);
  // Separators lie only between cells, so a bar with one slot draws none.
  for (int i = 1; i < count; ++i) {
    const float at = static_cast<float>(metrics.slot_size * i + 1);
    const float across = static_cast<float>(metrics.slot_size);
    if (vertical()) {
      glVertex2f(0.0f, at);
      glVertex2f(across, at);
    } else {
      glVertex2f(at, 0.0f);
      glVertex2f(at, across);
    }
  }
  glEnd();
  glEnable(GL_TEXTURE_2D);
  glColor3fv(WHITE);
  return 1;
}

// ---- mouse ----

int hover_bar(ui_window*, int x, int y) {
  const int slot = quickbar_slot_at(x, y);
  // An empty cell is reported as not hovered, so neither the cursor nor the description changes
  // over it.
  if (slot < 0 || item_at_position(slot) < 0) return 0;
  static constexpr int MODE_CURSORS[4] = {CURSOR_PICK, CURSOR_EYE, CURSOR_USE, CURSOR_USE_WITEM};
  pending_cursor = MODE_CURSORS[std::clamp(quickbar_action_mode, 0, 3)];
  hovered_slot = slot;
  return 1;
}

// Cycles 0, 1, 2, 3 and back to 0. In modes 0 and 3 a held item takes the click first: it is let
// go and the mode stays, so leaving the mode then needs a second right click.
void step_mode_by_right_click() {
  switch (quickbar_action_mode) {
    case 0:
      // A right click first lets go of a dragged item.
      if (dragged_slot >= 0)
        dragged_slot = -1;
      else
        quickbar_action_mode = 1;
      break;
    case 1: quickbar_action_mode = 2; break;
    case 2: quickbar_action_mode = 3; break;
    default:
      if (use_with_first >= 0)
        use_with_first = -1;
      else
        quickbar_action_mode = 0;
      break;
  }
}

// A dragged inventory item let go over slot i.
void drop_dragged_on(int i) {
  if (dragged_slot == i) {
    equip_item_from_slot(i);
    dragged_slot = -1;
    return;
  }
  const int there = item_at_position(i);
  // An occupied slot sends no request. The drag ends if the item there is the dragged one itself;
  // over any other item it stays held, so the player can try another slot.
  if (there >= 0) {
    if (there == dragged_slot) dragged_slot = -1;
    quickbar_sound("Drop Item");
    return;
  }
  send_relocate_inventory_slot(dragged_slot, i);
  dragged_slot = -1;
  quickbar_sound("Drag Item");
}

void act_on_item(int slot, int flags) {
  const bool shift = (flags & SHIFT_BITS) != 0;
  // Ctrl takes precedence over the action mode and drops the whole stack.
  if (flags & CTRL_BITS) {
    send_drop_from_inventory(slot, static_cast<uint32_t>(inventory[slot].quantity));
    quickbar_sound("Drop Item");
    return;
  }
  switch (quickbar_action_mode) {
    case 3:
      // The first click only remembers the item and the second uses the pair. With shift held the
      // first item stays chosen, so it can be used on several others in turn.
      if (use_with_first < 0) {
        use_with_first = slot;
      } else {
        use_inventory_items_together(use_with_first, slot);
        if (!shift) use_with_first = -1;
      }
      break;
    case 2:
      if (inventory[slot].is_usable) use_inventory_item(slot);
      break;
    case 1: send_examine_inventory_slot(slot); break;
    default:
      // Nothing is sent yet: the next left click on a slot sees dragged_slot set and goes to
      // drop_dragged_on.
      dragged_slot = slot;
      quickbar_sound("Drag Item");
      break;
  }
}

int click_bar(ui_window* win, int x, int y, int flags) {
  const int i = quickbar_slot_at(x, y);
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT))) return 0;
  if (flags & CLICK_FLAG_RIGHT) {
    // Right clicks are handled before the slot is looked at, so they also work on the lines
    // between cells. The mode steps even when the menu opens.
    step_mode_by_right_click();
    if (quickbar_menu_enabled && bar_menu >= 0) ctxmenu_open(bar_menu, win->id, -1);
    return 1;
  }
  if (quickbar_action_mode == ACTION_USE_WITEM) assign_action_mode(ACTION_USE_WITEM);
  if (i < 0) return 1;
  // An item being dragged takes the click before any modifier is considered, so shift and ctrl
  // have no effect on a drop.
  if (dragged_slot >= 0) {
    drop_dragged_on(i);
    return 1;
  }
  // Layout gestures, for a relocatable bar only: shift rotates it if it is also draggable, ctrl
  // switches dragging on or off, and both together reset it.
  if (relocate_quickbar) {
    const bool shift = (flags & SHIFT_BITS) != 0, ctrl = (flags & CTRL_BITS) != 0;
    if (shift && !ctrl) {
      if ((win->flags & WF_TITLE) && (win->flags & WF_MOVABLE)) rotate(win);
    } else if (shift && ctrl) {
      reset_quickbar_position();
    } else if (ctrl) {
      flip_draggable(win);
    }
  }
  const int slot = item_at_position(i);
  if (slot >= 0) act_on_item(slot, flags);
  return 1;
}

// ---- the menu ----

int menu_chosen(ui_window*, int, int, int, int line) {
  ui_window* win = bar_window();
  if (!win) return 0;
  switch (line) {
    case LINE_RELOCATABLE:
      // The bound option has flipped already; a bar that may move starts out movable.
      if (relocate_quickbar) quickbar_layout.draggable = 1;
      // Flags come first: with the option switched off this clears draggable, and lay_out then
      // sends the bar back to its default column.
      apply_flags(win);
      lay_out(win);
      return 1;
    case LINE_DRAGGABLE:
      // The check line flipped the flag itself; the window follows it.
      apply_flags(win);
      return 1;
    case LINE_ROTATE: rotate(win); return 1;
    case LINE_RESET: reset_quickbar_position(); return 1;
    default: return 0;
  }
}

// Greyed afresh at each opening, because the option can also change outside the menu, for instance
// through reset_quickbar_position.
void menu_pre_show(ui_window*, int, int, int, ui_window*) {
  ctxmenu_grey_line(bar_menu, LINE_DRAGGABLE, !relocate_quickbar);
  ctxmenu_grey_line(bar_menu, LINE_ROTATE, !relocate_quickbar);
}

int rescaled(ui_window* win) { return lay_out(win); }

}  // namespace

const quickbar_metrics& current_quickbar_metrics() { return metrics; }

int quickbar_window_id() { return mwin_get_id(MW_QUICKBAR); }

void set_quickbar_action_mode(int mode) {
  // Ignored while the quickbar keeps its own mode, and for values outside 0 to 3.
  if (!independant_quickbar_action_modes && mode >= 0 && mode <= 3) quickbar_action_mode = mode;
}

// Pixels on a cell boundary belong to no slot. In a column with slots of 30, y = 29 gives slot 0,
// y = 30 gives -1 and y = 31 gives slot 1; x must lie between 1 and 29.
int quickbar_slot_at(int x, int y) {
  const int s = metrics.slot_size;
  const int along = vertical() ? y : x, across = vertical() ? x : y;
  if (across <= 0 || across >= s || along <= 0) return -1;
  const int slot = along / s;
  if (along % s == 0 || slot >= metrics.slot_count) return -1;
  return slot;
}

// With an end at 5000, a length of 2000 and now at 4500, the result is 500 / 2000 = 0.25. A length
// of zero counts as 1 to avoid dividing by zero, and the result is capped at 1. The early return
// keeps the unsigned subtraction from going below zero.
float quickbar_cooldown_fraction(uint32_t now, uint32_t cooldown_end, uint32_t cooldown_length) {
  if (now >= cooldown_end) return 0.0f;
  const float length = static_cast<float>(std::max<uint32_t>(1, cooldown_length));
  return std::min(1.0f, static_cast<float>(cooldown_end - now) / length);
}

void reset_quickbar_position() {
  ui_window* win = bar_window();
  // Limited before compute_metrics, which derives the slot size and the default place from the
  // window's scale.
  limit_scale_to_option_default(mwin_scale_ptr(MW_QUICKBAR));
  quickbar_layout.orientation = QUICKBAR_VERTICAL;
  quickbar_layout.draggable = 0;
  if (relocate_quickbar) {
    relocate_quickbar = 0;
    mark_option_for_save_by_var(&relocate_quickbar);
  }
  // The layout and the option are reset even without a window; only the moving and resizing need
  // one.
  if (!win) return;
  apply_flags(win);
  compute_metrics(win);
  win_move(win->id, win->parent, win->position_kind, metrics.default_x, metrics.default_y);
  win_resize(win->id, metrics.slot_size, metrics.slot_size * metrics.slot_count + 1);
}

// A bar moved out of its default place leaves that column free, so the column's top is returned.
// Otherwise the result is the bar's lower end: a top at 64 and 12 slots of 30 give 64 + 360 + 1 =
// 425.
int quickbar_bottom_y() {
  const ui_window* win = bar_window();
  if (win && relocate_quickbar && !in_default_place(win)) return metrics.default_y;
  return metrics.default_y + metrics.slot_size * metrics.slot_count + 1;
}

void open_quickbar_window() {
  if (ui_window* win = bar_window()) {
    apply_flags(win);
    lay_out(win);
    win_show(win->id);
    return;
  }
  const int parent = mwin_parent_is_game(MW_QUICKBAR) ? game_root_window_id : -1;
  const int id = win_create("Quickbar", parent, 0, mwin_get_pos_x(MW_QUICKBAR), mwin_get_pos_y(MW_QUICKBAR), 0, 0,
                            WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_BOTTOM_LAYER);
  if (id < 0) return;
  // Has to be set before lay_out, because reset_quickbar_position finds the window through this
  // id.
  mwin_set_id(MW_QUICKBAR, id);
  win_set_handler(id, WHK_DRAW, draw_bar);
  win_set_handler(id, WHK_CLICK, click_bar);
  win_set_handler(id, WHK_HOVER, hover_bar);
  win_set_handler(id, WHK_RESCALE, rescaled);
  ui_window* win = win_get(id);
  apply_flags(win);
  // No real count is zero, so the first update_slot_count sees a change and gives the window,
  // created with no size, its proper one.
  metrics.slot_count = 0;
  mwin_attach_scale(id, MW_QUICKBAR);
  lay_out(win);
  // A menu that is still valid is kept, so its lines are not bound a second time.
  if (!ctxmenu_is_valid(bar_menu)) {
    bar_menu = ctxmenu_create(cm_quickbar_menu_str, menu_chosen);
    ctxmenu_set_pre_show(bar_menu, menu_pre_show);
    ctxmenu_bind_bool(bar_menu, LINE_RELOCATABLE, &relocate_quickbar, "relocate_quickbar");
    ctxmenu_bind_bool(bar_menu, LINE_DRAGGABLE, &quickbar_layout.draggable, nullptr);
    ctxmenu_bind_bool(bar_menu, LINE_ENABLE_MENU, &quickbar_menu_enabled, nullptr);
  }
  win_show(id);
}

// Clears the menu and the per-run state but leaves the window itself alone. Setting bar_menu to -1
// lets open_quickbar_window build a new menu.
void reset_quickbar() {
  if (ctxmenu_is_valid(bar_menu)) ctxmenu_destroy(bar_menu);
  bar_menu = -1;
  metrics = {30, 0, 64, 1};
  hovered_slot = -1;
  std::fill(std::begin(last_equip_try), std::end(last_equip_try), 0u);
}

int quickbar_keypress(uint32_t key, uint32_t modifiers) {
  for (int i = 0; i < QUICKBAR_MAX_SLOTS; ++i) {
    if (!key_binding_matches(*ITEM_KEYS[i], key, modifiers)) continue;
    const int slot = item_at_position(i);
    // A matching key counts as handled even when its slot is empty; 0 is returned only when no
    // item key matches.
    if (slot < 0) return 1;
    if (inventory[slot].is_usable) {
      use_inventory_item(slot);
      return 1;
    }
    const uint32_t now = inventory_clock();
    // The zero test lets the first press through however small the clock value is.
    const bool tried_lately = last_equip_try[i] != 0 && now - last_equip_try[i] <= QUICKBAR_EQUIP_REPEAT_MS;
    if (!slot_held_for_equip_swap(slot) && !tried_lately) {
      // Only an accepted try is stamped, so pressing again during the wait does not lengthen it.
      last_equip_try[i] = now;
      equip_item_from_slot(slot);
    } else {
      // draw_bar reads this time to shade the item's cell for REFUSED_USE_SHADE_MS.
      refused_use_time[slot] = now;
      quickbar_sound("alert1");
    }
    return 1;
  }
  return 0;
}
