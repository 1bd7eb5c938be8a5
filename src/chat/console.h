// The console: a full-window root window ("Console", managed window 22) that shows the whole
// shared text buffer, every channel, over the game's picture, with the input field and an
// optional scroll bar. It is a view: it keeps the wrapped line count of the buffer at its text
// width and how far the player scrolled up, and the buffer tells it of every line added or
// removed. Main thread only.
#pragma once

struct text_line;
struct ui_widget;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int console_scrollbar_enabled;
extern int console_input_at_top;

// Creates the "Console" root window once (later calls only return it); its id.
int build_console_window(int width, int height);
// Change handler of `console_scrollbar_enabled`: flips it and adds or removes the bar.
void toggle_console_scrollbar(int* flag);
// Told of every line the buffer adds or removes while the console exists: keeps the
// console's total of wrapped lines and its scroll offset, so that text scrolled into view
// stays where it is while new lines arrive.
void console_note_line(text_line* line);
// Pixels a console line may fill: the window width less the HUD's right bar, less 20, less
// the scroll bar while it shows.
int get_console_text_width();
// Wrapped lines of all buffered lines at the console's text width.
int get_total_console_lines();
// Wraps every buffered line again and counts them.
void recount_console_lines();
// After the buffer was cleared: no lines, no offset, no chat lines over the game window.
void reset_console_view();
// The scroll bar follows the total and the offset.
void update_console_scrollbar();
// Wrapped lines scrolled up from the bottom (0: the newest line is at the bottom).
int console_scroll_offset();
// How many lines of the chat font fit into the text area.
int console_lines_fitting();
// 1 while the console window shows.
int console_shown();

// The input field's size-change callback outside the chat window: places the field again and
// fits the console's text view above it.
int console_input_resized(ui_widget* widget, int width, int height, void* user_data);
// Console "find": scrolls the console up to the next wrapped line above the view whose
// buffer line holds the text (any case); returns 1.
int find_in_console(char* text, int length);
