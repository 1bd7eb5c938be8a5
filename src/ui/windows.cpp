// The window table and every operation on window records: creation and reuse of records,
// placing and keeping windows reachable on screen, z-order, showing and hiding with parents
// and children, sizes, scale, fonts, colours, the own scrollbar and the title-bar menu.
// Invariants: a record is in use exactly when its id field equals its index; record 0 is
// never reused; no window is its own ancestor (win_move refuses such a parent).
#include "ui/windows.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/key_bindings.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "hud/hud.h"
#include "sound/sound.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widgets.h"
#include "ui/window_text.h"

int use_alpha_border = 1;
int windows_on_top = 0;
// win_create copies this into the new record's own opaque field, and the title menu toggles that
// copy rather than this default.
int opaque_window_backgrounds = 0;
float ui_scale = 1.0f;
int disable_window_scaling_controls = 0;
int enable_windows_autoscale = 0;
int square_buttons = 1;

// The list has to grow with MANAGED_WINDOW_COUNT: an entry without an initialiser would start at
// 0, not at 1.
float managed_window_scale[MANAGED_WINDOW_COUNT] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};


// The table lives for the whole run; records never move once allocated.
ui_window_table_state ui_window_table = {nullptr, 0, 0};

// Storage slot of each handler kind; the record keeps them in the order init, draw,
// pre-draw, post-draw, click, drag, hover, resize, key, close, destroy, show, after-show,
// hide, UI scale, font change.
static const int handler_slot[WIN_HANDLER_COUNT] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 13, 12, 2, 3, 14, 15};

// Title-menu lines with their own meaning.
constexpr int TITLE_MENU_HIDE_ALL = 0;
// These numbers are line positions in the title menu's text, so reordering that text means
// changing them too.
constexpr int TITLE_MENU_OPAQUE = 1;
constexpr int TITLE_MENU_ON_TOP = 2;
constexpr int TITLE_MENU_NO_SCALING = 3;
constexpr int TITLE_MENU_DEFAULT_POS = 5;

// Lets win_resize leave out its matrix calls when no GL context is current on this thread.
static bool gl_current() { return SDL_GL_GetCurrentContext() != nullptr; }

// A destroyed record holds -1 as its id and so fails the last test. An id kept after its window
// was destroyed yields the new window once the record has been reused.
ui_window* win_get(int window_id) {
  if (window_id < 0 || window_id >= ui_window_table.count) return nullptr;
  ui_window* win = &ui_window_table.records[window_id];
  return win->id == window_id ? win : nullptr;
}

// The record for an operation, or null with a log line. -1 is the usual "no window" and is
// refused quietly where the caller only asks a question.
static ui_window* checked(int window_id, const char* operation, bool quiet_none = false) {
  ui_window* win = win_get(window_id);
  if (!win && !(quiet_none && window_id == -1)) LOG_WARNING("%s: no window with id %d", operation, window_id);
  return win;
}

// The kind is not range-checked here, and Fn must be the type the handler really has, because the
// cast hides a mismatch from the compiler.
template <typename Fn>
static Fn handler_of(const ui_window* win, int kind) {
  return reinterpret_cast<Fn>(win->handlers[handler_slot[kind]]);
}

win_handler win_get_handler(const ui_window* win, int kind) {
  if (!win || kind < 0 || kind >= WIN_HANDLER_COUNT) return nullptr;
  return win->handlers[handler_slot[kind]];
}

// The fallback is the answer when no handler is set: win_init passes 1, so a window without an
// init handler still reports success.
int win_call_plain(ui_window* win, int kind, int fallback) {
  auto fn = handler_of<win_plain_handler>(win, kind);
  return fn ? fn(win) : fallback;
}

// --- Creation and destruction ---

static void set_colour(float* colour, float r, float g, float b, float a) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  colour[3] = a;
}

static bool order_taken(int order) {
  for (int i = 0; i < ui_window_table.count; ++i)
    if (ui_window_table.records[i].order == order) return true;
  return false;
}

int win_create(const char* name, int parent, int position_kind, int x, int y, int width, int height, uint32_t flags) {
  if (!ui_window_table.records) {
    ui_window_table.records = static_cast<ui_window*>(calloc(WINDOW_TABLE_CAPACITY, sizeof(ui_window)));
    ORVANE_ASSERT(ui_window_table.records != nullptr);
    ui_window_table.count = 0;
    ui_window_table.capacity = WINDOW_TABLE_CAPACITY;
  }
  int id = -1;
  // Takes the lowest free record. The search starts at 1, which is what keeps record 0 from being
  // reused.
  if (ui_window_table.count > 1) {
    for (int i = 1; i < ui_window_table.count; ++i) {
      if (ui_window_table.records[i].id == -1) {
        id = i;
        break;
      }
    }
  }
  bool reused = id >= 0;
  if (!reused) {
    // Stops one short of the capacity, so the last record of the table is not handed out.
    if (ui_window_table.count >= ui_window_table.capacity - 1) {
      LOG_ERROR("Window table full (%d windows): cannot create \"%s\"", ui_window_table.count, name ? name : "");
      return -1;
    }
    id = ui_window_table.count++;
  }

  ui_window* win = &ui_window_table.records[id];
  // Wipes the previous owner's handlers, widget list and scale pointer from a reused record.
  // Fields where 0 would pass as a real id, such as parent and scrollbar_id, are then set to -1 by
  // hand.
  memset(win, 0, sizeof(*win));
  win->id = id;
  win->parent = -1;
  win->flags = flags;
  win->opaque = opaque_window_backgrounds;
  win->title_menu = -1;
  win->scrollbar_id = -1;
  strcpy_capped(win->name, name ? name : "", sizeof(win->name));
  ui_window* parent_win = win_get(parent);
  if (parent >= 0 && !parent_win) {
    LOG_WARNING("win_create: \"%s\" given the parent %d, which is no window; made top level", win->name, parent);
    parent = -1;
  }
  uint8_t open = (flags & WF_OPEN_AT_CREATE) ? 1 : 0;
  // Under a hidden parent the window may not be shown yet, so the wish to be open is kept in
  // reopen, and win_show on the parent opens it later.
  if (parent < 0 || (parent_win && parent_win->shown)) {
    win->shown = open;
  } else {
    win->reopen = open;
  }
  set_colour(win->background_colour, 0.0f, 0.0f, 0.0f, 0.4f);
  set_colour(win->border_colour, 0.77f, 0.57f, 0.39f, 0.0f);
  set_colour(win->line_colour, 0.77f, 0.57f, 0.39f, 0.0f);
  if (parent_win) win->font_category = parent_win->font_category;
  // Must come after the font category, which the metrics are measured with, and before win_init,
  // which uses box_size and title_height to place the window and its scrollbar. The scale pointer
  // is still null here, so a scaled window starts with a factor of 1.
  win_apply_ui_scale(win, ui_scale);
  if (flags & WF_TITLE) win->title_menu = win_add_title_menu(win, cm_title_menu_str, win_title_menu_handler);

  win_init(id, parent, position_kind, x, y, width, height);

  // Bottom-layer windows get negative orders, id 3 giving -4, which win_raise leaves alone. A
  // fresh record gets the new count, which is the top place.
  if (flags & WF_BOTTOM_LAYER) {
    win->order = -(id + 1);
  } else if (!reused) {
    win->order = id + 1;
  } else {
    // The count has not grown, so the highest unused number is taken and the window raised from
    // there. With a count of 5 and orders 1, 2, 4 and 5 in use it takes 3; for a window without
    // relatives win_raise then turns 4 and 5 into 3 and 4 and gives it 5.
    int order = ui_window_table.count;
    while (order > 0 && order_taken(order)) --order;
    win->order = order;
    win_raise(id, 1, 1);
  }
  return id;
}

// Brings the order in line after WF_BOTTOM_LAYER has changed, since win_add_flags touches only the
// bits. On the way back the sign is flipped first because win_raise ignores negative orders; the
// number may then equal another window's until the raise moves this one to the top.
void win_follow_layer_flag(ui_window* win) {
  const bool bottom = (win->flags & WF_BOTTOM_LAYER) != 0;
  if (bottom && win->order > 0) {
    win->order = -(win->id + 1);
  } else if (!bottom && win->order < 0) {
    win->order = -win->order;
    win_raise(win->id, 0, 0);
  }
}

// True when `ancestor` is the window or one of its parents.
static bool is_ancestor(int ancestor, int window_id) {
  // The depth limit ends the walk even if the parent links ever formed a loop.
  for (int depth = 0; window_id >= 0 && depth < WINDOW_TABLE_CAPACITY; ++depth) {
    if (window_id == ancestor) return true;
    ui_window* win = win_get(window_id);
    if (!win) return false;
    window_id = win->parent;
  }
  return false;
}

// x and y are relative to the parent's screen position, while win_move wants screen coordinates: a
// parent at (100, 50) and an offset of (10, 20) ask for (110, 70), before any clamping. Minimum
// sizes are reset to 0, so win_set_min_size has to come after this call. Returns the init
// handler's result, 1 without a handler, or -1 on failure.
int win_init(int window_id, int parent, int position_kind, int x, int y, int width, int height) {
  ui_window* win = checked(window_id, "win_init");
  if (!win) return -1;
  int origin_x = 0, origin_y = 0;
  if (parent >= 0) {
    ui_window* parent_win = checked(parent, "win_init parent");
    if (!parent_win) return -1;
    origin_x = parent_win->screen_x;
    origin_y = parent_win->screen_y;
  }
  if (width < 0 || height < 0) {
    LOG_WARNING("win_init: window \"%s\" given the size %d x %d", win->name, width, height);
    if (width < 0) width = 0;
    if (height < 0) height = 0;
  }
  win->width = width;
  win->height = height;
  win->min_width = 0;
  win->min_height = 0;
  if (win_move(window_id, parent, position_kind, origin_x + x, origin_y + y) < 0) return -1;
  if ((win->flags & WF_VSCROLL) && win->scrollbar_id < 0) {
    // The close box and the resize corner each take one box from the bar: a height of 200 with
    // boxes of 20 and both flags leaves 160.
    int bar_height = height;
    if (win->flags & WF_CLOSE_BUTTON) bar_height -= win->box_size;
    if (win->flags & WF_RESIZABLE) bar_height -= win->box_size;
    win->scrollbar_id = static_cast<int>(
        wgt_add_scrollbar(window_id, nullptr, width - win->box_size, 0, win->box_size, bar_height < 0 ? 0 : bar_height));
    win->scroll_top = 0;
    wgt_set_colour(window_id, static_cast<uint32_t>(win->scrollbar_id), win->border_colour[0], win->border_colour[1],
                   win->border_colour[2]);
  }
  return win_call_plain(win, WHK_INIT, 1);
}

// Set while a record's destruction runs, so a handler that destroys the window again (or
// its parent, through a child) does nothing.
static bool being_destroyed[WINDOW_TABLE_CAPACITY];

// The order matters. The destroy handler runs while the id, widgets and children are still in
// place, then children go, then widgets, and only at the end does the id become -1. Until then
// win_get still finds this record, so a child's destroy handler can look up its parent.
static void destroy_record(ui_window* win) {
  int id = win->id;
  if (being_destroyed[id]) return;
  being_destroyed[id] = true;
  if (ctxmenu_is_valid(win->title_menu)) ctxmenu_destroy(win->title_menu);
  win->title_menu = -1;
  // Menus attached to this window must not open over a later window that takes its id.
  ctxmenu_forget_window(id);
  win_call_plain(win, WHK_DESTROY, 0);
  // Children go with their parent: left behind they would follow whatever window reuses
  // this id. A destroy handler may already have destroyed some of them.
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* child = &ui_window_table.records[i];
    if (child->id == i && child->parent == id) destroy_record(child);
  }
  while (win->widgets) wgt_destroy(id, win->widgets->id);
  // A result of MANAGED_WINDOW_COUNT or more means the window is not a managed one. Clearing the
  // slot keeps it from pointing at a later window that gets the same id.
  int managed = mwin_find_by_window(id);
  if (managed < MANAGED_WINDOW_COUNT) mwin_set_id(managed, -1);
  win->id = -1;
  // A negative order keeps the free record out of the shifting in win_raise and out of the
  // positive numbers order_taken looks for.
  win->order = -1;
  win->shown = 0;
  win->reopen = 0;
  win->parent = -1;
  being_destroyed[id] = false;
}

void win_destroy(int window_id) {
  ui_window* win = checked(window_id, "win_destroy");
  if (win) destroy_record(win);
}

// Returns the handler that was set before, so a caller can chain to it or put it back. Null can
// mean that there was none or that the call was refused.
win_handler win_set_handler(int window_id, int kind, win_handler handler) {
  ui_window* win = checked(window_id, "win_set_handler");
  if (!win) return nullptr;
  if (kind < 0 || kind >= WIN_HANDLER_COUNT) {
    LOG_WARNING("win_set_handler: no handler kind %d", kind);
    return nullptr;
  }
  win_handler previous = win->handlers[handler_slot[kind]];
  win->handlers[handler_slot[kind]] = handler;
  return previous;
}

// Destroy handlers run here, so what they use must still exist. Each ui_window pointer held
// elsewhere dangles afterwards; the emptied table lets a later win_create allocate afresh.
void win_free_all() {
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* win = &ui_window_table.records[i];
    if (win->id == i) destroy_record(win);
  }
  free(ui_window_table.records);
  ui_window_table = {nullptr, 0, 0};
  win_reset_dispatch();
}

// --- Z-order, showing and hiding ---

int win_raise(int window_id, int with_parent, int with_children) {
  // Windows above this one move down a place and it takes the top number: raising the first of the
  // orders 1, 2, 3 gives 3, 1, 2. Ancestors are raised before the window and children after it, so
  // children end up above their parent.
  ui_window* win = checked(window_id, "win_raise");
  if (!win) return -1;
  // A bottom-layer window keeps its place, and the call ends before its parent or children are
  // touched.
  if (win->order < 0) return 0;
  // Going up passes 0 for children and going down passes 0 for the parent, so the two recursions
  // cannot call each other without end.
  if (with_parent && win->parent >= 0) win_raise(win->parent, 1, 0);
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* other = &ui_window_table.records[i];
    if (other->order > win->order) other->order--;
  }
  win->order = ui_window_table.count;
  if (with_children) {
    for (int i = 0; i < ui_window_table.count; ++i) {
      ui_window* child = &ui_window_table.records[i];
      if (child->id == i && child->parent == window_id) win_raise(i, 0, 1);
    }
  }
  return 1;
}

int win_select(int window_id) { return win_raise(window_id, 1, 1); }

void win_show(int window_id) {
  ui_window* win = checked(window_id, "win_show");
  if (!win) return;
  // The show handler runs before the window's state changes, the after-show handler once children
  // waiting in reopen have been handled too. The raise is skipped for a window that is already
  // shown.
  win_call_plain(win, WHK_SHOW, 0);
  if (!win->shown) win_raise(window_id, 1, 1);
  ui_window* parent = win_get(win->parent);
  if (win->parent < 0 || (parent && parent->shown))
    win->shown = 1;
  else
    win->reopen = 1;
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* child = &ui_window_table.records[i];
    if (child->id == i && child->parent == window_id && child->reopen) win_show(i);
  }
  win_call_plain(win, WHK_SHOWN, 0);
}

void win_hide(int window_id) {
  ui_window* win = checked(window_id, "win_hide");
  if (!win) return;
  win->shown = 0;
  win->reopen = 0;
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* child = &ui_window_table.records[i];
    // Only children shown at this moment are marked to come back with the parent; one that was
    // closed earlier stays closed. The mark has to be set after win_hide(i), which clears reopen
    // itself.
    if (child->id == i && child->parent == window_id && child->shown) {
      win_hide(i);
      child->reopen = 1;
    }
  }
  win_call_plain(win, WHK_HIDE, 0);
}

void win_toggle(int window_id) {
  ui_window* win = checked(window_id, "win_toggle");
  if (!win) return;
  if (!win->shown) {
    win_raise(window_id, 1, 1);
    // A window waiting under a hidden parent counts as open, so toggling it falls through to
    // win_hide, which cancels the wait.
    if (!win->shown && !win->reopen) {
      win_show(window_id);
      return;
    }
  }
  win_hide(window_id);
}

int win_is_shown(int window_id) {
  ui_window* win = checked(window_id, "win_is_shown", true);
  return win && win->shown ? 1 : 0;
}

// Unlike win_is_shown, this also counts a window that is only waiting for its hidden parent.
int win_is_open(int window_id) {
  ui_window* win = checked(window_id, "win_is_open", true);
  return win && (win->shown || win->reopen) ? 1 : 0;
}

// Returns -1 when there is no such window, so a caller must compare with 1 and not just test for
// non-zero. The title bar lies above screen_y and both edges count: at screen_y 100 with a title
// of 16 and a height of 50, y runs from 84 to 150.
int win_is_mouse_over(int window_id, int x, int y) {
  ui_window* win = checked(window_id, "win_is_mouse_over", true);
  if (!win) return -1;
  int top = win->screen_y - ((win->flags & WF_TITLE) ? win->title_height : 0);
  return x >= win->screen_x && x <= win->screen_x + win->width && y >= top && y <= win->screen_y + win->height;
}

// --- Placing and sizes ---

int is_topmost_window_at(int window_id, int x, int y) {
  const ui_window* win = win_get(window_id);
  if (!win) return 0;
  for (int i = 0; i < ui_window_table.count; ++i) {
    const ui_window* other = &ui_window_table.records[i];
    // Bottom-layer windows do not count as covering others. Among equal orders the higher index is
    // taken as the upper one. Whether the point lies in the asked window itself is left to the
    // caller.
    if (other->id != i || i == window_id || !other->shown || other->order <= 0) continue;
    const bool later = other->order > win->order || (other->order == win->order && i > window_id);
    if (later && win_is_mouse_over(i, x, y) == 1) return 0;
  }
  return 1;
}

int win_move(int window_id, int parent, int position_kind, int x, int y) {
  ui_window* win = checked(window_id, "win_move");
  if (!win) return -1;
  if (parent >= 0) {
    if (!checked(parent, "win_move parent")) return -1;
    if (is_ancestor(window_id, parent)) {
      LOG_ERROR("win_move: window %d cannot have %d as its parent: it is its own ancestor", window_id, parent);
      return -1;
    }
  }
  // The old position is read before anything changes, because children are later shifted by the
  // difference, measured after clamping.
  int old_x = win->screen_x, old_y = win->screen_y;
  win->parent = parent < 0 ? -1 : parent;
  win->position_kind = position_kind;
  if (((win->flags & WF_TITLE) || win->keep_on_screen) && win->width > 0 && win->height > 0) {
    // At least 50 pixels, or the whole window if it is smaller, must stay reachable. With a width
    // of 200 on an 800 pixel screen, x is held between -150 and 750.
    int mw = win->width < 50 ? win->width : 50;
    int mh = win->height < 50 ? win->height : 50;
    if (x < mw - win->width) x = mw - win->width;
    if (x > window_width - mw) x = window_width - mw;
    if (y < win->title_height) y = win->title_height;
    if (y > window_height - mh) y = window_height - mh;
  }
  ui_window* parent_win = win_get(win->parent);
  // Top-level windows and children of a bottom-layer window get this second limit even without a
  // title: sideways one box must stay in view, so a width of 200 with a box of 20 allows x down to
  // -180. Children of ordinary windows may lie further out.
  if (!parent_win || (parent_win->flags & WF_BOTTOM_LAYER)) {
    int top = (win->flags & WF_TITLE) ? win->title_height : 0;
    if (y < top) y = top;
    if (y > window_height) y = window_height;
    if (win->width > 0 && x + win->width < win->box_size) x = win->box_size - win->width;
    if (x > window_width - win->box_size) x = window_width - win->box_size;
  }
  win->x = win->screen_x = x;
  win->y = win->screen_y = y;
  int dx = x - old_x, dy = y - old_y;
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* child = &ui_window_table.records[i];
    if (child->id == i && child->parent == window_id)
      win_move(i, window_id, 0, child->screen_x + dx, child->screen_y + dy);
  }
  return 1;
}

// Scales the window's centre and keeps its size: x 300, width 200 and ratio 2 move the centre from
// 400 to 800, giving x 700. A coordinate of -1 stands for the current one, so -1 itself cannot be
// asked for.
void win_move_by_ratio(int window_id, int x, int y, float ratio_x, float ratio_y) {
  ui_window* win = checked(window_id, "win_move_by_ratio");
  if (!win) return;
  if (x == -1) x = win->screen_x;
  if (y == -1) y = win->screen_y;
  int new_x = static_cast<int>((x + win->width * 0.5f) * ratio_x + 0.5f - win->width * 0.5f);
  int new_y = static_cast<int>((y + win->height * 0.5f) * ratio_y + 0.5f - win->height * 0.5f);
  win_move(window_id, win->parent, win->position_kind, new_x, new_y);
}

// A managed window still using its default place is placed anew, since that place may depend on
// the size that has just changed.
static void replace_if_default(int window_id) {
  int managed = mwin_find_by_window(window_id);
  if (managed < MANAGED_WINDOW_COUNT && mwin_uses_default_pos(managed)) mwin_place_default(managed);
}

void win_resize(int window_id, int width, int height) {
  ui_window* win = checked(window_id, "win_resize");
  if (!win) return;
  if (width < win->min_width) width = win->min_width;
  if (height < win->min_height) height = win->min_height;
  win->width = width;
  win->height = height;
  // The scrollbar is fitted before the handler runs, so the handler finds it at its new size.
  if (win->flags & WF_VSCROLL) win_fit_scrollbar(win);
  auto handler = handler_of<win_resize_handler>(win, WHK_RESIZE);
  if (handler) {
    bool gl = gl_current();
    // The handler runs with the GL origin at the window's top left corner, as far as a context is
    // current; the push and pop keep that shift from leaking out.
    if (gl) {
      glPushMatrix();
      glTranslatef(static_cast<float>(win->screen_x), static_cast<float>(win->screen_y), 0.0f);
    }
    handler(win, width, height);
    if (gl) glPopMatrix();
  }
  replace_if_default(window_id);
}

int win_set_min_size(int window_id, int min_width, int min_height) {
  ui_window* win = checked(window_id, "win_set_min_size");
  if (!win) return 0;
  if (min_width < 0 || min_height < 0) {
    LOG_WARNING("win_set_min_size: negative size %d x %d for \"%s\"", min_width, min_height, win->name);
    return 0;
  }
  // Only stored here: a window already smaller than this keeps its size until the next win_resize.
  win->min_width = min_width;
  win->min_height = min_height;
  return 1;
}

// Changes the bits only. Order, metrics and scrollbar do not follow by themselves; a changed layer
// bit needs win_follow_layer_flag.
uint32_t win_add_flags(int window_id, uint32_t flags) {
  ui_window* win = checked(window_id, "win_add_flags");
  if (!win) return 0;
  win->flags |= flags;
  return win->flags;
}

static float* colour_of(ui_window* win, int kind) {
  switch (kind) {
    case 0: return win->background_colour;
    case 1: return win->border_colour;
    case 2: return win->line_colour;
    default: return nullptr;
  }
}

int win_set_colour(int window_id, int kind, float r, float g, float b, float a) {
  ui_window* win = checked(window_id, "win_set_colour");
  float* colour = win ? colour_of(win, kind) : nullptr;
  if (!colour) return 0;
  set_colour(colour, r, g, b, a);
  // The own scrollbar wears the border colour, so it has to be told of the change; alpha is not
  // passed on.
  if (kind == 1 && win->scrollbar_id >= 0) wgt_set_colour(window_id, static_cast<uint32_t>(win->scrollbar_id), r, g, b);
  return 1;
}

int win_use_colour(int window_id, int kind) {
  ui_window* win = checked(window_id, "win_use_colour");
  float* colour = win ? colour_of(win, kind) : nullptr;
  if (!colour) return 0;
  // Only the background uses its stored alpha. glColor3fv sets alpha to 1, so the alpha of border
  // and line colours has no effect here.
  if (kind == 0)
    glColor4fv(colour);
  else
    glColor3fv(colour);
  return 1;
}

int win_content_width(int window_id) {
  ui_window* win = checked(window_id, "win_content_width");
  if (!win) return 0;
  int bar = win->scrollbar_id >= 0 ? wgt_width(window_id, static_cast<uint32_t>(win->scrollbar_id)) : -1;
  return bar > 0 ? win->width - bar : win->width;
}

// --- The own scrollbar ---

static ui_window* scrolled(int window_id, const char* operation) {
  // Null either because the window does not exist, which is logged, or because it has no own
  // scrollbar, which is silent. The setters below then do nothing.
  ui_window* win = checked(window_id, operation);
  return win && (win->flags & WF_VSCROLL) && win->scrollbar_id >= 0 ? win : nullptr;
}

void win_set_scroll_max(int window_id, int value) {
  if (scrolled(window_id, "win_set_scroll_max"))
    wgt_scrollbar_set_max(window_id, static_cast<uint32_t>(win_get(window_id)->scrollbar_id), value);
}

void win_set_scroll_step(int window_id, int value) {
  if (scrolled(window_id, "win_set_scroll_step"))
    wgt_scrollbar_set_step(window_id, static_cast<uint32_t>(win_get(window_id)->scrollbar_id), value);
}

void win_set_scroll_pos(int window_id, int value) {
  if (scrolled(window_id, "win_set_scroll_pos"))
    wgt_scrollbar_set_pos(window_id, static_cast<uint32_t>(win_get(window_id)->scrollbar_id), value);
}

int win_get_scroll_pos(int window_id) {
  ui_window* win = scrolled(window_id, "win_get_scroll_pos");
  if (!win) return 0;
  int pos = wgt_scrollbar_get_pos(window_id, static_cast<uint32_t>(win->scrollbar_id));
  return pos < 0 ? 0 : pos;
}

void win_set_scroll_top(int window_id, int offset) {
  ui_window* win = scrolled(window_id, "win_set_scroll_top");
  if (!win) return;
  win->scroll_top = offset;
  win_fit_scrollbar(win);
}

void win_fit_scrollbar(ui_window* win) {
  if (!win || win->scrollbar_id < 0) return;
  auto bar_id = static_cast<uint32_t>(win->scrollbar_id);
  ui_widget* bar = wgt_find(win->id, bar_id);
  if (!bar) return;
  int width = (win->flags & WF_UI_SCALED) ? win->box_size : bar->width;
  // What is left beside the top offset and the boxes: height 300, offset 30 and two boxes of 20
  // give 230. Only a UI-scaled window changes the bar's width, to its box size; others keep the
  // width the bar has.
  int height = win->height - win->scroll_top;
  if (win->flags & WF_CLOSE_BUTTON) height -= win->box_size;
  if (win->flags & WF_RESIZABLE) height -= win->box_size;
  wgt_resize(win->id, bar_id, width, height < 0 ? 0 : height);
}

// --- Scale and fonts ---

static void apply_metrics(ui_window* win) {
  // Reads scale and small_zoom, so both must be set before this runs.
  int category = win->font_category;
  win->small_char_width = win_font_widest_char(category, win->small_zoom);
  win->small_line_height = win_font_line_height(category, win->small_zoom);
  win->char_width = win_font_widest_char(category, win->scale);
  win->line_height = win_font_line_height(category, win->scale);
  // The title bar grows with the scale but is at least as high as its text line: scale 1.5 gives
  // 24 unless the small line is higher. Unscaled windows use 16 as the minimum.
  if (win->flags & WF_UI_SCALED) {
    int bar = static_cast<int>(win->scale * 16);
    win->title_height = bar > win->small_line_height ? bar : win->small_line_height;
  } else {
    win->title_height = win->small_line_height >= 17 ? win->small_line_height : 16;
  }
}

void win_apply_ui_scale(ui_window* win, float global_scale) {
  if (!win) return;
  if (win->flags & WF_UI_SCALED) {
    // The window's own factor multiplies the global scale: 1.5 times 1.0 gives a box of 30.
    // Without WF_UI_SCALED both are ignored and the box stays at 20.
    win->scale = (win->scale_factor ? *win->scale_factor : 1.0f) * global_scale;
    win->small_zoom = win->scale * 0.785f;
    win->box_size = static_cast<int>(win->scale * 20 + 0.5f);
  } else {
    win->scale = 1.0f;
    win->small_zoom = 0.785f;
    win->box_size = 20;
  }
  apply_metrics(win);
}

static void replace_managed_defaults() {
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i)
    if (mwin_uses_default_pos(i)) mwin_place_default(i);
}

void win_set_ui_scale_all(float global_scale) {
  // Two passes, so that every window in use has its new metrics before the first rescale handler
  // runs; a handler that looks at another window then sees no stale values.
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* win = &ui_window_table.records[i];
    if (win->id == i) win_apply_ui_scale(win, global_scale);
  }
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* win = &ui_window_table.records[i];
    if (win->id != i) continue;
    win_call_plain(win, WHK_RESCALE, 0);
    replace_if_default(i);
  }
}

void win_scale_factor_changed(float* scale) {
  if (!scale) return;
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* win = &ui_window_table.records[i];
    // Compares addresses, not values: windows sharing the same scale variable are rescaled
    // together, while one that merely has an equal factor is left alone.
    if (win->id != i || win->scale_factor != scale) continue;
    win_apply_ui_scale(win, get_ui_scale());
    win_call_plain(win, WHK_RESCALE, 0);
  }
  replace_managed_defaults();
}

int win_autoscale_to_screen(ui_window* win, float* scale) {
  if (!win || !scale || win->width <= 0 || win->height <= 0) return 0;
  float f = *scale;
  // Taking the size as proportional to the factor, this is the factor that fills 95% of the
  // screen. At factor 1, a screen height of 600 and a window of 784 plus a title of 16 give
  // 0.7125.
  float by_height = 0.95f * f * window_height / static_cast<float>(win->height + win->title_height);
  float by_width = 0.95f * f * window_width / static_cast<float>(win->width);
  float candidate = by_height < by_width ? by_height : by_width;
  // A window at factor 1 or more that fits is left alone. One below 1 may grow again, but only up
  // to 1.
  if (f >= 1.0f && candidate >= 1.0f) return 0;
  float factor = candidate > 1.0f ? 1.0f : candidate;
  if (factor < 0.25f || factor > 3.0f) return 0;
  *scale = factor;
  win_scale_factor_changed(scale);
  mark_option_for_save_by_var(scale);
  return 1;
}

void win_font_changed(ui_window* win, int category) {
  if (!win) return;
  // The category names the font that changed, so the window's own metrics are measured again only
  // if it uses that one. Widgets and the handler are told in either case. win_set_font stores the
  // new category first, which makes this test succeed.
  if (category == win->font_category) apply_metrics(win);
  for (ui_widget* w = win->widgets; w; w = w->next) wgt_font_changed(w, category);
  auto handler = handler_of<win_font_handler>(win, WHK_NEW_FONT);
  if (handler) handler(win, category);
}

int win_set_font(int window_id, int category) {
  ui_window* win = checked(window_id, "win_set_font");
  if (!win) return 0;
  win->font_category = category;
  win_font_changed(win, category);
  return 1;
}

void win_font_changed_all(int category) {
  for (int i = 0; i < ui_window_table.count; ++i) {
    ui_window* win = &ui_window_table.records[i];
    if (win->id == i) win_font_changed(win, category);
  }
}

int win_scaling_control(ui_window* win, uint32_t key, uint32_t modifiers, int flags) {
  if (!win || !win->scale_factor || disable_window_scaling_controls) return 0;
  constexpr int WHEEL = 0x800000 | 0x1000000;  // CLICK_FLAG_WHEEL_DOWN | CLICK_FLAG_WHEEL_UP
  // Key 0 marks a mouse event. Wheel bits and modifier bits share flags, and the wheel scales only
  // with Ctrl held; otherwise 0 tells the caller that the event was not used.
  if (key == 0 && (flags & WHEEL)) {
    if (!(flags & KMOD_CTRL)) return 0;
    step_scale_option((flags & 0x1000000) != 0, win->scale_factor);
    return 1;
  }
  if (key == 0) return 0;
  if (key_binding_matches(K_WINSCALEUP, key, modifiers)) {
    step_scale_option(1, win->scale_factor);
  } else if (key_binding_matches(K_WINSCALEDOWN, key, modifiers)) {
    step_scale_option(0, win->scale_factor);
  } else if (key_binding_matches(K_WINSCALEDEF, key, modifiers)) {
    reset_scale_option(1, win->scale_factor);
  } else if (key_binding_matches(K_WINSCALEINIT, key, modifiers)) {
    reset_scale_option(0, win->scale_factor);
  } else {
    return 0;
  }
  return 1;
}

// --- Title-bar menu and sounds ---

int64_t win_add_title_menu(ui_window* win, const char* text, win_menu_handler handler) {
  int64_t menu = ctxmenu_create(text, handler);
  if (!ctxmenu_is_valid(menu)) return menu;
  // The menu keeps the address of a field in this record, so it must not outlive the window;
  // destroy_record destroys it first. The two bindings after this one point at program-wide
  // settings shared by each window's menu.
  if (win->flags & WF_OPAQUE_TOGGLE)
    ctxmenu_bind_bool(menu, TITLE_MENU_OPAQUE, &win->opaque, nullptr);
  else
    ctxmenu_grey_line(menu, TITLE_MENU_OPAQUE, 1);
  ctxmenu_bind_bool(menu, TITLE_MENU_ON_TOP, &windows_on_top, "windows_on_top");
  ctxmenu_bind_bool(menu, TITLE_MENU_NO_SCALING, &disable_window_scaling_controls, "disable_window_scaling_controls");
  ctxmenu_grey_line(menu, TITLE_MENU_DEFAULT_POS, 1);
  return menu;
}

int64_t win_replace_title_menu(ui_window* win, const char* text, win_menu_handler handler) {
  // The old menu goes first, as its handle is about to be overwritten. win must not be null here.
  if (ctxmenu_is_valid(win->title_menu)) ctxmenu_destroy(win->title_menu);
  win->title_menu = win_add_title_menu(win, text, handler);
  return win->title_menu;
}

int win_title_menu_handler(ui_window* win, int widget_id, int mx, int my, int line) {
  (void)widget_id;
  (void)mx;
  (void)my;
  // Lines bound to a bool need no case here and just return 1. Default placement acts only on
  // managed windows, while hiding works without a window.
  if (line == TITLE_MENU_DEFAULT_POS && win) {
    int managed = mwin_find_by_window(win->id);
    if (managed < MANAGED_WINDOW_COUNT) mwin_place_default(managed);
  } else if (line == TITLE_MENU_HIDE_ALL) {
    toggle_all_open_windows();
  }
  return 1;
}

void win_play_close_sound() { play_sound_object(find_sound_type_by_name("Window Close"), 0, 0, 1); }
