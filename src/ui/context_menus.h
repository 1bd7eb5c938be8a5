// Context menus: menus made from text lines, attached to window title bars, whole windows,
// rectangles inside windows and single widgets, opened by a plain right click over their
// place in one shared top-level window named "Context Menu", and run by a click on a line.
// Lines can be greyed out, separators ("--") or check lines bound to an int, optionally
// through an option so that its change handling runs. Menu ids are small indices into one
// process-wide registry; every call taking an id, line or colour kind that does not exist
// returns 0 (or null, -1 where stated) and changes nothing. Main thread only.
#pragma once

#include <cstdint>

struct ui_window;

// Activation handler: (activation window or null, activation widget id or -1, x, y, line)
// with the mouse position at opening relative to the activation window; non-zero: handled.
using ctxmenu_handler = int (*)(ui_window* win, int widget_id, int mx, int my, int line);
// Pre-show handler: as above plus the menu window; the owner adjusts the lines here.
using ctxmenu_pre_show_handler = void (*)(ui_window* win, int widget_id, int mx, int my, ui_window* menu_window);

// A new menu from "\n"-separated lines (empty pieces skipped) in the first free id.
int64_t ctxmenu_create(const char* text, ctxmenu_handler handler);
// Removes every attachment naming the menu and frees it; an open menu closes. 1/0.
int ctxmenu_destroy(int64_t menu_id);
// Replaces all lines and the handler (null clears it). 1/0.
int ctxmenu_set_text(int64_t menu_id, const char* text, ctxmenu_handler handler);
// Appends lines; a non-null handler replaces the current one. 1/0.
int ctxmenu_add_text(int64_t menu_id, const char* text, ctxmenu_handler handler);
// Makes a line a check line shown filled while *value is non-zero; activating it toggles the
// int, through the option of that name when one is given. 1/0.
int ctxmenu_bind_bool(int64_t menu_id, int line, int* value, const char* option_name);
int ctxmenu_grey_line(int64_t menu_id, int line, int greyed);
int ctxmenu_set_pre_show(int64_t menu_id, ctxmenu_pre_show_handler handler);
// Space around the lines, space left of the text, extra height per line, text zoom. 1/0.
int ctxmenu_set_sizes(int64_t menu_id, int border, int text_offset, int line_separation, float zoom);
// Kind 0 highlight top, 1 highlight bottom, 2 text, 3 greyed lines. 1/0.
int ctxmenu_set_colour(int64_t menu_id, int kind, float r, float g, float b);

// Attachments. A whole-window menu: at most one per window, the first stays. A region is a
// rectangle in window coordinates; windows detach and re-add their regions after a resize.
int ctxmenu_attach_window(int64_t menu_id, int window_id);
int ctxmenu_attach_region(int64_t menu_id, int window_id, int x, int y, int width, int height);
int ctxmenu_attach_widget(int64_t menu_id, int window_id, int widget_id);
// 1 when any region was removed.
int ctxmenu_detach_regions(int window_id);
// Removes the first attachment of the widget; 1 when one was found.
int ctxmenu_detach_widget(int window_id, int widget_id);
// Removes every attachment of a window that is being destroyed, so that none passes to a
// later window with the same id. 1 when any was removed.
int ctxmenu_forget_window(int window_id);
// 1 when a whole-window menu is attached.
int ctxmenu_window_has_menu(int window_id);
// The menu of the widget's first attachment, -1 when none.
int64_t ctxmenu_widget_menu(int window_id, int widget_id);

// Opens the menu at the mouse as a right click on its place would (closes the menu window
// instead when it is shown). 1/0.
int ctxmenu_open(int64_t menu_id, int window_id, int widget_id);
// Opens the menu for the place under the mouse in the window: title bar, widgets, regions,
// whole window. 1 when one was opened (or an open menu closed).
int ctxmenu_show_if_active(int window_id);
// Non-zero for a plain right click: the right button without shift, control or alt. Starts a
// click: forgets whether the previous one opened a menu.
int ctxmenu_before_click(int flags);
// With force, or when this click opened no menu, closes the menu window.
void ctxmenu_after_click(int force);
// Move the menu window, or give its size, only right after an opening in the same click. 1/0.
int ctxmenu_move_open(int x, int y);
int ctxmenu_open_size(int* width, int* height);
// The id of the menu shown, -1 when the menu window is hidden.
int64_t ctxmenu_open_id();
int ctxmenu_is_valid(int64_t menu_id);
void* ctxmenu_get_data(int64_t menu_id);
int ctxmenu_set_data(int64_t menu_id, void* data);
// Writes the menus and attachments to standard output (debugging).
void ctxmenu_dump_info();

// The menu window's handlers.
int ctxmenu_window_draw(ui_window* win);
int ctxmenu_window_click(ui_window* win, int x, int y, int flags);
// The "Context Menu" window id, -1 while it does not exist (it is made at the first opening).
int ctxmenu_menu_window();

// Line queries: the number of lines (0 for a bad id), whether a line is greyed, the int a
// line is bound to (null for none).
int ctxmenu_line_count(int64_t menu_id);
int ctxmenu_line_greyed(int64_t menu_id, int line);
int* ctxmenu_line_bool(int64_t menu_id, int line);

// What an activation sounds: "Button Click" when handled, else "alert1"; tests replace it.
extern void (*ctxmenu_sound)(const char* name);

// Frees every menu and attachment and the menu window (tests).
void ctxmenu_free_all();
