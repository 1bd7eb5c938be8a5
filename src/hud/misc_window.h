// The misc window ("Misc"): the stack of small displays at the bottom of the HUD's right
// strip, from the bottom up the compass, the analogue clock, the digital clock, the knowledge
// bar, the HUD timer's row and the list of the 13 skill levels; and the HUD menu that a right
// click on the right strip of the game, map and console root windows opens.
//
// Main thread only.
#pragma once

#include <cstdint>

struct ui_window;

// Creates the window on first use with its HUD menu, then lays it out (the in-game HUD layout
// and every change of a display's height).
void open_misc_window();
// Destroys the window, its HUD menu and the timer's menu and prompt (cleanup_hud).
void destroy_misc_window();
// The window's id, -1 while it does not exist.
int misc_window_id();

// The displays' heights that make up the window's height.
struct misc_height_input {
  int compass;        // always shown
  int timer_row;      // 0 while the timer is off
  int analog_clock;   // 0 while off
  int digital_clock;  // 0 while off
  int knowledge_bar;  // 0 while off
  int skill_row;      // one skill row
  int skill_rows;     // rows shown; 0 while the list is off or the statistics have not come
};
int misc_window_layout_height(const misc_height_input& in);

// The parts of the window a click or hover can fall on.
enum misc_region : int {
  MISC_NONE = 0,
  MISC_COMPASS,
  MISC_CLOCK,
  MISC_KNOWLEDGE,
  MISC_TIMER,
  MISC_SKILLS,
};
// What a click on a region does (the window manager's flags; the skill row counted from the
// first shown); 1 when taken. The sends, sounds and the watched-skill choice go through the
// hooks below.
int misc_click_region(misc_region region, int skill_row, int flags);
// The skill list's rows shown and the first skill shown (the scroll offset).
void misc_skill_view(int* rows, int* offset);
void set_misc_skill_view(int rows, int offset);

// The "%+i" text of a skill raised or lowered from its level ("" for none): never for the
// overall skill. Returns 1 when there is a text.
int misc_skill_boost_text(int row, char* out, int size);

// The HUD menu's lines, as a right click on the strip would choose them (tests; the menu's
// own handler calls the same).
int misc_hud_menu_line(int line);

// How the window sends (type byte first), types a chat line, sounds and chooses a watched
// skill; tests put their own in.
extern long (*misc_send)(const uint8_t* bytes, int length);
extern void (*misc_chat)(char* text, int length);
extern void (*misc_sound)(const char* name);
extern void (*misc_watch_skill)(int skill, int modifiers);
