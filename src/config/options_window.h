// The options window (managed window 18): every option of the table on one of ten tabs, one
// row per option with its label and a control chosen by its kind, the description of the
// option under the mouse below the tabs, a context menu per option and type-to-search in long
// lists. Controls edit a copy of the option's value; the change handler decides and the
// variable follows, and the control then shows the variable again. Main thread only.
#pragma once

#include <cstdint>

struct option_record;
struct ui_window;

// Set by the login and opening screens while their call opens this window, so that it becomes
// a window of its own above those screens.
extern int options_opened_from_screen;

// Shows and raises the window, building it first when it does not exist; the result of
// raising it.
int create_options_window();
// The managed windows' autoscale of this window: when fitting it to the screen changed
// `options_win_scale`, it is rebuilt at the new scale the moment it is hidden and opened again.
void fit_options_window_to_screen(ui_window* win);
// Every frame: a scheduled rebuild happens once the window is hidden.
void rebuild_options_window_if_pending();
// A scale or font change: the window is built again the next time it is hidden.
void options_window_request_rebuild();
// Registers the opener and the autoscale of managed window 18 (start-up).
void register_options_window();

// The option's control shows its variable again (after a setter changed it from elsewhere).
// 1 when the option has a control, else 0.
int options_window_show_value(option_record* option);
// The option's list follows its choices: one more item, or none at all.
void options_window_add_choice(option_record* option, uint64_t index);
void options_window_clear_choices(option_record* option);
// Colours the value control of the named option, when it has one.
void options_window_colour_value_widget(const char* name, float r, float g, float b);

// The window id, -1 while it does not exist; the window of a tab (0-9), -1 none.
int options_window_id();
int options_tab_window(int tab);
// The tab set's widget id in the window.
uint32_t options_tabset_widget();
// The description shown below the tabs, as wrapped for the help area.
const char* options_window_help_text();
// The context menu of the options, -1 until first used.
int64_t options_context_menu();

// Test support: forgets the window's state (the window table is freed by the caller).
void reset_options_window_for_tests();
