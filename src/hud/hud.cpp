#include "hud/hud.h"

#include "config/options.h"

int show_fps = 1;
int view_analog_clock = 1;
int view_digital_clock = 1;
int view_knowledge_bar = 1;
int view_hud_timer = 1;
int show_game_seconds = 0;
int show_stats_in_hud = 0;
int show_statbars_in_hud = 0;
int show_action_bar = 0;
int show_last_health_change_always = 0;
int show_indicators = 1;
int logo_click_to_url = 0;
char logo_link[128] = "https://www.orvane.net/";
int show_help_text = 1;
int always_enlarge_text = 1;
int show_item_desc_text = 1;
int relocate_quickbar = 0;
int relocate_quickspells = 0;
int num_quickbar_slots = 6;
int num_quickspell_slots = 6;
int max_food_level = 45;
int exp_log_threshold = 5000;
int enable_user_menus = 0;
int show_poison_count = 0;

texture_handle hud_button_textures[2] = {TEXTURE_NONE, TEXTURE_NONE};
int hud_timer_keep_state = 0;
int hud_x = 64;
int hud_y = 48;

void toggle_indicators(int* flag) { *flag = !*flag; }

void toggle_user_menus(int* flag) {
  *flag = !*flag;
  mark_option_for_save_by_var(flag);
}

void toggle_all_open_windows() {}
void fill_experience_table() {}
void cleanup_hud() {}
void destroy_user_menus() {}

// The HUD windows come with the HUD issue.
void hud_windows_on() {}
void hud_windows_off() {}

int location_request_mode = 0;
// The quick bars, the grab-mode mark and the HUD timer come with the HUD windows.
void hide_bars_over_root_window() {}
void draw_grab_mode_cursor() {}
void tick_hud_timer() {}
