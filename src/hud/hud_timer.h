// The HUD timer: a countdown or stopwatch of whole seconds shown as one row of the misc window
// while `view_hud_timer` is on. It is not a window of its own: the misc window lays the row
// out, draws it, and hands it the clicks and hovers over it. Counted by the periodic
// half-second task; beeps "alert1" when a countdown reaches 0.
//
// Main thread only.
#pragma once

struct ui_window;

// The timer's one record; lives for the whole run (mode and start value are not saved).
struct hud_timer_record {
  bool running;
  bool phase;           // flips every half second; the count moves on every other flip
  int current;          // seconds shown
  int start;            // the countdown's start, seconds
  bool countdown;       // false: stopwatch
  bool show_mode_name;  // set by the hover; the next draw names the mode
  int maximum;          // seconds (9:59)
};
extern hud_timer_record hud_timer;

// The half-second step: counts while running on every other call; a countdown plays
// "alert1" when it reaches 0 and stays there, a stopwatch wraps from the maximum to 0.
void tick_hud_timer();
// Flips countdown and stopwatch; `hud_timer_keep_state` decides what happens to the value.
void hud_timer_change_mode();
// A click on the row (the window manager's mouse flags); always taken (1).
int timer_click(int flags);
// Sets the mouse-over flag that makes the next draw name the mode.
void timer_hover();
// The "Set Time" prompt's text read as a decimal number: in countdown mode the timer stops
// and start and current take it, clamped to 0 .. maximum; an empty text does nothing.
void hud_timer_set_time(const char* text);

// The row's text zoom, width and height for the misc window's scale and width.
void timer_row_layout(const ui_window* win);
// The row's height; 0 while the timer is off.
int timer_row_height();
// 1 when the window point lies on the row last drawn.
bool timer_row_hit(const ui_window* win, int x, int y);
// Draws the row whose bottom is at y (its menu follows the row) and returns its height, 0
// while the timer is off.
int draw_timer_row(ui_window* win, int y);
// The misc window's destroy handler: the menu and the prompt go.
void destroy_timer_menu();

// Back to the first record (tests).
void reset_hud_timer();
// How the timer sounds; tests put their own in.
extern void (*hud_timer_sound)(const char* name);
