// The HUD windows and the user menus.
#pragma once

#include <cstdint>

#include "gfx/textures.h"

struct ui_window;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int show_fps;
extern int view_analog_clock;
extern int view_digital_clock;
extern int view_knowledge_bar;
extern int view_hud_timer;
extern int show_game_seconds;
extern int show_stats_in_hud;
extern int show_statbars_in_hud;
extern int show_action_bar;
extern int show_last_health_change_always;
extern int show_indicators;
extern int logo_click_to_url;
extern char logo_link[128];
extern int show_help_text;
extern int always_enlarge_text;
extern int show_item_desc_text;
extern int relocate_quickbar;
extern int relocate_quickspells;
extern int num_quickbar_slots;
extern int num_quickspell_slots;
extern int max_food_level;
extern int exp_log_threshold;
extern int enable_user_menus;
extern int show_poison_count;

extern texture_handle hud_button_textures[2];
// The HUD timer keeps its state between runs (0 or 1).
extern int hud_timer_keep_state;
// The HUD's right-hand and bottom strips taken from the 3D view, in pixels (0 while hidden).
// The 3D view, the input line and the windows keep clear of them.
extern int hud_x;
extern int hud_y;
// The nominal strips (right width, bottom height): the sizes the strips take while shown,
// ceil(64 x UI scale) and ceil(49 x UI scale); full-window views such as the map view are
// placed beside them whether or not the HUD is shown.
extern int hud_strip_width;   // 64 at scale 1
extern int hud_strip_height;  // 49 at scale 1
// The right strip's default width, also the side of the logo square.
int hud_default_width();
// After a change of `ui_scale`: new default sizes, taken at once by the strips that are on.
void update_hud_strip_sizes(float scale);

// The HUD layout: 1 in-game, 0 the new-character screen, 2 the last layout again.
constexpr int HUD_LAYOUT_NEW_CHARACTER = 0;
constexpr int HUD_LAYOUT_IN_GAME = 1;
constexpr int HUD_LAYOUT_LAST = 2;
void set_hud_layout(int mode);
// The layout last set (0 at start).
int current_hud_layout();
// 1 once the in-game layout has made the HUD's windows (the user menus wait for it).
int in_game_hud_windows_exist();

// Draws the strips and the logo of the root window (game, console, map, new character).
void render_hud_frame(ui_window* win);
// The HUD's share of the root windows' hover and click handlers: 1 when the mouse is over the
// logo or the strips (the wanted cursor is then set) or the click hit the logo.
int hud_frame_mouseover(ui_window* win, int x, int y);
int hud_logo_click(ui_window* win, int x, int y);
// Opens or toggles managed window 0..24; the map (21) and the console (22) switch root window.
void toggle_window_by_index(int index);
// The map or console root window (shown_index) takes the place of the game window, and the
// other of the two (hidden_index) hides.
void switch_root_window(int shown_index, int hidden_index);
// 1 when item quantities and labels under the mouse are drawn at full size: the option
// `always_enlarge_text`, or ctrl or alt held.
int use_enlarged_text();


// Change handlers of `show_indicators` and `enable_user_menus`.
void toggle_indicators(int* flag);
void toggle_user_menus(int* flag);

// Hide-all: with any window of the hide-all set shown, the open ones are marked and hidden
// (the ground bag is closed) and the others lose their marks; with none shown, the marked ones
// show again. The minimap takes part unless `pin_minimap` is on.
void toggle_all_open_windows();
// The experience table: entry i is the experience that level i needs, entry 0 is 0.
constexpr int EXPERIENCE_TABLE_SIZE = 180;
extern uint32_t experience_table[EXPERIENCE_TABLE_SIZE];
// Fills the experience table (at start-up).
void fill_experience_table();
void cleanup_hud();
void destroy_user_menus();
// Shows or hides the HUD's own windows: icon bar, misc window, stats bar, then the quickbar,
// the quick-spells bar and the indicators, each when it exists.
void hud_windows_on();
// The misc window's height at the bottom of the right strip (hud/misc_window.cpp) with room
// kept for five skill rows while the skill list is on, and a gap; 0 while it does not exist.
// The quick bars take the room above it.
int misc_window_height();
void hud_windows_off();

// What the answer to the position request (ASK_OWN_POSITION) is for: 0 nothing, 1 copy it to
// the clipboard, 2 share it in chat. The server text handling sets it back to 0.
extern int location_request_mode;
// Each frame while neither the game window nor the new-character window is shown: the
// quickbar and quick-spells bar lying over the main area are hidden.
void hide_bars_over_root_window();
// The HUD timer's half-second step (hud/hud_timer.h), run by the frame's periodic tasks only.
void tick_hud_timer();

// Console "exp": each skill's level, experience and next level in the console; returns 1.
int command_exp(char* text, int length);
// Opens the tabbed managed window on that tab of its tab collection (the tab set's widget
// id), or hides it when it shows that tab already; a window shown on another tab changes tab.
void toggle_window_on_tab(int managed_index, uint32_t tab_collection_id, int tab);
// 1 when the managed window is shown with that tab of its tab collection selected.
int window_shown_on_tab(int managed_index, uint32_t tab_collection_id, int tab);
