// Context menus: menus made from text lines, attached to title bars, opened by a plain right
// click. Menu ids are indices into one registry. Main thread only.
#pragma once

#include <cstdint>

struct ui_window;

// Activation handler: (activation window or null, widget id, x, y, line); non-zero: handled.
using ctxmenu_handler = int (*)(ui_window* win, int widget_id, int mx, int my, int line);

// A new menu from "\n"-separated lines ("--" is a separator); its id.
int64_t ctxmenu_create(const char* text, ctxmenu_handler handler);
// 1; 0 when the id names no menu.
int ctxmenu_destroy(int64_t menu_id);
int ctxmenu_is_valid(int64_t menu_id);
// Makes a line a check line shown filled while *value is non-zero; with an option name the
// option's change handling runs when the line is activated. 1; 0 bad menu or line.
int ctxmenu_bind_bool(int64_t menu_id, int line, int* value, const char* option_name);
int ctxmenu_grey_line(int64_t menu_id, int line, int greyed);
// The number of lines of a menu, 0 for a bad id.
int ctxmenu_line_count(int64_t menu_id);
// 1 when the line is greyed; 0 otherwise or for a bad menu or line.
int ctxmenu_line_greyed(int64_t menu_id, int line);
// The int a line is bound to, or null.
int* ctxmenu_line_bool(int64_t menu_id, int line);

// Attaches a menu to a widget of a window. 1; 0 for a bad menu id.
int ctxmenu_attach_widget(int64_t menu_id, int window_id, int widget_id);
// Removes the first attachment of the widget; 1 when one was found.
int ctxmenu_detach_widget(int window_id, int widget_id);
// The menu of the widget's first attachment, -1 when none.
int64_t ctxmenu_widget_menu(int window_id, int widget_id);

// Opens the menu for the place under the pointer in the window; 1 when one opened.
int ctxmenu_show_if_active(int window_id);
// Non-zero for a plain right click (right button, no shift, control or alt).
int ctxmenu_before_click(int flags);
// With force, or when no menu was opened by this click, closes the open menu.
void ctxmenu_after_click(int force);
// The id of the open menu, -1 when none is open.
int64_t ctxmenu_open_id();
// Runs the activation of a line of the open menu, as a click on it would; 1 when handled.
int ctxmenu_activate_line(int line);
// Frees every menu (shutdown and tests).
void ctxmenu_free_all();
