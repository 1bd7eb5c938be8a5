// The HUD windows and the user menus.
#pragma once

#include <cstdint>

#include "gfx/textures.h"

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
extern int hud_x;
extern int hud_y;
// The nominal HUD strips (right width, bottom height) that full-window views such as the map
// view are placed beside, whether or not the HUD is shown; the UI scale sets them.
extern int hud_strip_width;   // 64 at scale 1
extern int hud_strip_height;  // 49 at scale 1

// Change handlers of `show_indicators` and `enable_user_menus`.
void toggle_indicators(int* flag);
void toggle_user_menus(int* flag);

// Hides the open windows that take part in hide-all, or shows again the ones it hid.
void toggle_all_open_windows();
// The experience table: entry i is the experience that level i needs, entry 0 is 0.
constexpr int EXPERIENCE_TABLE_SIZE = 180;
extern uint32_t experience_table[EXPERIENCE_TABLE_SIZE];
// Fills the experience table (at start-up).
void fill_experience_table();
void cleanup_hud();
void destroy_user_menus();
// Shows or hides the HUD's own windows (icon bar, stats bar, quick bars, minimap, ...).
void hud_windows_on();
void hud_windows_off();

// What the answer to the position request (ASK_OWN_POSITION) is for: 0 nothing, 1 copy it to
// the clipboard, 2 share it in chat. The server text handling sets it back to 0.
extern int location_request_mode;
// Each frame while neither the game window nor the new-character window is shown: the
// quickbar and quick-spells bar lying over the main area are hidden.
void hide_bars_over_root_window();
// Each frame after the windows: the mark of the pointer while grab mode holds it.
void draw_grab_mode_cursor();
// The HUD timer's half-second step (the frame's periodic tasks).
void tick_hud_timer();

// Console "exp": each skill's level, experience and next level in the console; returns 1.
int command_exp(char* text, int length);
// Console "reload_icons": the icon bar reloads its icons on its next frame; returns 1.
int command_reload_icons(char* text, int length);
// The icon bar's reload flag (set by "reload_icons").
extern int icon_bar_reload_pending;
// Opens the tabbed managed window on that tab of its tab collection, or hides it when it
// shows that tab already.
void toggle_window_on_tab(int managed_index, int tab_collection_id, int tab);
