// The window manager: one fixed table of window records addressed by window id, their
// z-order, parents, placing, scaling and handlers, and the per-frame drawing of the windows
// with the routing of clicks, drags and keys to the topmost window under the pointer.
// Coordinates are drawable pixels with y growing downwards; a window's position is the
// top-left corner of its content, its title bar lies above that corner.
// Main thread only; nothing is locked.
#pragma once

#include "config/translations.h"

#include <cstdint>

struct ui_widget;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int use_alpha_border;
extern int windows_on_top;
extern int opaque_window_backgrounds;
extern float ui_scale;
extern int disable_window_scaling_controls;
extern int enable_windows_autoscale;
extern int square_buttons;

// The own scale factor of each managed window, by managed window index; most are bound to a
// window scale option.
constexpr int MANAGED_WINDOW_COUNT = 25;
extern float managed_window_scale[MANAGED_WINDOW_COUNT];

// win_flags: bits given to win_create and win_add_flags (0x8 and 0x40 mean nothing).
constexpr uint32_t WF_TITLE = 0x1;
constexpr uint32_t WF_TITLE_TEXT = 0x2;
constexpr uint32_t WF_CLOSE_BUTTON = 0x4;
constexpr uint32_t WF_OPEN_AT_CREATE = 0x10;
constexpr uint32_t WF_MOVABLE = 0x20;
constexpr uint32_t WF_BOTTOM_LAYER = 0x80;
constexpr uint32_t WF_RESIZABLE = 0x100;
constexpr uint32_t WF_BACKGROUND = 0x200;
constexpr uint32_t WF_BORDER = 0x400;
constexpr uint32_t WF_UI_SCALED = 0x800;
constexpr uint32_t WF_CLICK_THROUGH = 0x1000;
constexpr uint32_t WF_ALPHA_BORDER = 0x2000;
constexpr uint32_t WF_OPAQUE_TOGGLE = 0x4000;
constexpr uint32_t WF_VSCROLL = 0x8000;

// The usual sets: a movable game window and a full-screen root window.
constexpr uint32_t WF_GAME_WINDOW = 0x6E37;
constexpr uint32_t WF_ROOT_WINDOW = 0x880;

// win_handler_kind: the kind number given to win_set_handler.
enum win_handler_kind : int {
  WHK_INIT = 0,
  WHK_DRAW = 1,
  WHK_CLICK = 2,
  WHK_DRAG = 3,
  WHK_HOVER = 4,
  WHK_RESIZE = 5,
  WHK_KEY = 6,
  WHK_CLOSE = 7,
  WHK_DESTROY = 8,
  WHK_SHOW = 9,
  WHK_HIDE = 10,
  WHK_SHOWN = 11,
  WHK_PRE_DRAW = 12,
  WHK_POST_DRAW = 13,
  WHK_RESCALE = 14,
  WHK_NEW_FONT = 15,
};
constexpr int WIN_HANDLER_COUNT = 16;

struct ui_window;

// Handler shapes by kind. Window coordinates are relative to the screen position; a click,
// hover, drag, key or resize handler runs with the GL matrix translated there.
using win_plain_handler = int (*)(ui_window* win);  // init, draw, close, destroy, show, hide, ...
using win_click_handler = int (*)(ui_window* win, int x, int y, int flags);
using win_drag_handler = int (*)(ui_window* win, int x, int y, int flags, int dx, int dy);
using win_hover_handler = int (*)(ui_window* win, int x, int y);
using win_resize_handler = int (*)(ui_window* win, int width, int height);
using win_key_handler = int (*)(ui_window* win, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);
using win_font_handler = int (*)(ui_window* win, int category);
// Any handler as stored; it is called back through the shape of its kind.
using win_handler = void (*)();

// One window record. Owners read the screen position, size, scale, small zoom, box size,
// title height, font category and the four font metrics directly.
struct ui_window {
  int id;             // own index; -1 when the record is free
  int order;          // > 0 ordinary (larger on top); bottom layer -(id + 1); -1 destroyed
  int parent;         // parent window id, -1 none
  int position_kind;  // stored with every move, meaningless to the manager
  int x, y;           // position last set
  int width, height;  // content size, pixels
  int min_width, min_height;  // lower bounds of win_resize; 0 after win_init
  int screen_x, screen_y;     // position for drawing and hit tests
  int scrollbar_id;   // own vertical scrollbar widget (WF_VSCROLL), -1 none
  int scroll_top;     // top offset of the own scrollbar
  uint32_t flags;     // win_flags
  float background_colour[4];
  float border_colour[4];  // also the title text, resize lines and close box
  float line_colour[4];
  char name[35];
  uint8_t shown;
  uint8_t moving;    // title-bar drag in progress
  uint8_t resizing;  // resize-corner drag in progress
  uint8_t reopen;    // hidden only because the parent is hidden
  uint8_t keep_on_screen;  // win_move keeps it on the screen as a titled window; 0 at creation
  int opaque;        // background without blending (WF_OPAQUE_TOGGLE)
  int64_t title_menu;  // context menu id, -1 none
  float scale;
  float small_zoom;     // scale * 0.785, ordinary UI text
  float* scale_factor;  // own scale factor (a float option), null none
  int box_size;         // close box and resize corner edge, 20 unscaled
  int title_height;
  int font_category;
  int small_char_width, small_line_height;  // at the small zoom
  int char_width, line_height;              // at the scale
  win_handler handlers[WIN_HANDLER_COUNT];  // storage order, see windows.cpp
  void* owner_data;     // the owner's; never touched by the manager
  ui_widget* widgets;   // owned list, creation order
};

// The window table: records allocated zero-filled on first use; they never move.
constexpr int WINDOW_TABLE_CAPACITY = 128;
struct ui_window_table_state {
  ui_window* records;
  int count;     // high-water mark of records in use; only grows
  int capacity;  // WINDOW_TABLE_CAPACITY; creation stops at capacity - 1 records
};
extern ui_window_table_state ui_window_table;

// The record of a window in use, or null for a bad or free id.
ui_window* win_get(int window_id);

// Creates a window; x, y are relative to the parent's screen position. The new id, or -1
// when the table is full (logged).
int win_create(const char* name, int parent, int position_kind, int x, int y, int width, int height, uint32_t flags);
// Re-places and re-sizes a window. The init handler's result, else 1; -1 for a bad window
// or parent id.
int win_init(int window_id, int parent, int position_kind, int x, int y, int width, int height);
// Destroys the window and with it every window whose parent it is (children first get their
// own destroy handlers), so no child is left pointing at an id that a new window may reuse.
void win_destroy(int window_id);
// The previous handler; null for a bad id or a kind outside 0..15.
win_handler win_set_handler(int window_id, int kind, win_handler handler);
template <typename Fn>
win_handler win_set_handler(int window_id, int kind, Fn* handler) {
  return win_set_handler(window_id, kind, reinterpret_cast<win_handler>(handler));
}

void win_show(int window_id);
void win_hide(int window_id);
void win_toggle(int window_id);
// Raises the window with its parent and children; as win_raise.
int win_select(int window_id);
// 1; 0 for a bottom-layer window; -1 bad id.
int win_raise(int window_id, int with_parent, int with_children);
// After WF_BOTTOM_LAYER was set or cleared on a live window: its order follows, down into
// the bottom layer, or back up above the others.
void win_follow_layer_flag(ui_window* win);
// 1 when shown, else 0 (also for a bad id).
int win_is_shown(int window_id);
// 1 when shown or marked to reopen.
int win_is_open(int window_id);
// 1 inside the window or its title bar (screen coordinates), else 0; -1 bad id.
int win_is_mouse_over(int window_id, int x, int y);
// 1 when no shown window drawn after this one (a higher drawing order, or the same order later
// in the table) contains the screen point; bottom-layer windows do not count. 0 for a bad id.
int is_topmost_window_at(int window_id, int x, int y);
// Moves to a screen position keeping the window reachable; children follow. 1; -1 bad id
// (or a parent that is not a window in use, or would make a parent cycle).
int win_move(int window_id, int parent, int position_kind, int x, int y);
// Keeps the window's centre at the same relative place; x, y of -1 mean the current ones.
void win_move_by_ratio(int window_id, int x, int y, float ratio_x, float ratio_y);
void win_resize(int window_id, int width, int height);
// 1; 0 bad id or negative size.
int win_set_min_size(int window_id, int min_width, int min_height);
// The new flags; 0 bad id.
uint32_t win_add_flags(int window_id, uint32_t flags);
// Kind 0 background, 1 border, 2 line. 1; 0 bad id or kind.
int win_set_colour(int window_id, int kind, float r, float g, float b, float a);
// Makes that colour the current GL colour. 1; 0 bad id or kind.
int win_use_colour(int window_id, int kind);
// 1; 0 bad id.
int win_set_font(int window_id, int category);
// Width less the own scrollbar; 0 bad id.
int win_content_width(int window_id);
void win_set_scroll_max(int window_id, int value);
void win_set_scroll_step(int window_id, int value);
void win_set_scroll_pos(int window_id, int value);
int win_get_scroll_pos(int window_id);
void win_set_scroll_top(int window_id, int offset);
// Activation handler of title-bar menus: (window, widget id, x, y, line).
using win_menu_handler = int (*)(ui_window* win, int widget_id, int mx, int my, int line);
// Makes the title-bar context menu of a window; the menu id.
int64_t win_add_title_menu(ui_window* win, const char* text, win_menu_handler handler);
// Puts a title menu of the window's own (the manager's lines, then those it adds) in place of
// the one the window was made with, which is destroyed; the new menu's id.
int64_t win_replace_title_menu(ui_window* win, const char* text, win_menu_handler handler);
int win_title_menu_handler(ui_window* win, int widget_id, int mx, int my, int line);
void win_play_close_sound();

void win_set_ui_scale_all(float global_scale);
// Re-scales every window whose scale factor is the float at `scale`.
void win_scale_factor_changed(float* scale);
// Moves the saved positions of the managed windows by the ratios of a window size change
// (managed_windows.cpp).
void mwin_rescale_positions(float ratio_x, float ratio_y);
void win_apply_ui_scale(ui_window* win, float global_scale);
// 1 when the factor was changed to fit the window on screen, else 0.
int win_autoscale_to_screen(ui_window* win, float* scale);
void win_font_changed(ui_window* win, int category);
void win_font_changed_all(int category);
void win_fit_scrollbar(ui_window* win);
// The scaling keys and ctrl + wheel of a window with its own scale factor, while the scaling
// controls are enabled; 1 when the input was one of them.
int win_scaling_control(ui_window* win, uint32_t key, uint32_t modifiers, int flags);

// The handler of a kind as stored, null when none (or a kind outside 0..15).
win_handler win_get_handler(const ui_window* win, int kind);
// Calls a handler of the given kind when the window has one; `fallback` otherwise.
int win_call_plain(ui_window* win, int kind, int fallback);

// Frees every window and the table; the manager starts empty again (shutdown and tests).
void win_free_all();

// --- Drawing and input dispatch ---

// Pointer number wanted for this frame (0..12), -1 none; set by hover handlers, applied once
// per frame by the frame.
extern int pending_cursor;
// The topmost shown WF_OPAQUE_TOGGLE window of the last frame, -1 none.
extern int top_opaque_window;
// The clock that spaces activity reports; tests replace it.
extern uint32_t (*win_clock)();

// Draws the shown windows in z-order. Until a level above 0 is given, only the bottom layer
// is drawn and offered input.
void win_draw_all(int level = 1);
// win_draw's result when shown, 0 hidden, -1 bad id.
int win_draw_if_shown(int window_id);
// 0 hidden, -1 bad record, else the draw handler's result (1 without one).
int win_draw(ui_window* win);
void win_draw_title_bar(ui_window* win);
// Binds the title-bar picture ("textures/gamebuttons.dds"); false, nothing bound, before it is
// registered or when it cannot be loaded.
bool win_bind_title_texture();
void win_draw_frame(ui_window* win);
void win_draw_title_help(ui_window* win, int y, float zoom);
void draw_x_mark(int cx, int cy, int r, int t);

// The window that took the click, else the topmost ordinary window under the pointer, else
// -1; 0 when the click opened a context menu.
int win_click_all(int x, int y, int flags);
// The window being moved or resized, -1 none.
int win_drag_frames(int x, int y, int dx, int dy);
// The window that took the drag, -1 none.
int win_drag_all(int x, int y, int flags, int dx, int dy);
void win_end_drag_all();
// The window that took the key, -1 none. Keys follow the pointer: there is no focused window.
int win_key_all(int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);
// Per window: 1 taken, 0 not over the window or not taken, -1 bad id.
int win_click(int window_id, int x, int y, int flags);
int win_drag(int window_id, int x, int y, int flags, int dx, int dy);
int win_key(int window_id, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);

// The draw level last given to win_draw_all.
int win_draw_level();
// Forgets the frame and drag state (with win_free_all).
void win_reset_dispatch();
