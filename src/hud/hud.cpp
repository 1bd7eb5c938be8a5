#include "hud/hud.h"

#include "config/options.h"

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "windows/stats.h"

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
int hud_strip_width = 64;
int hud_strip_height = 49;

void toggle_indicators(int* flag) { *flag = !*flag; }

void toggle_user_menus(int* flag) {
  *flag = !*flag;
  mark_option_for_save_by_var(flag);
}

void toggle_all_open_windows() {}
uint32_t experience_table[EXPERIENCE_TABLE_SIZE];

void fill_experience_table() {
  // Each level needs a share more than the one before: 40 % up to level 10, then 30, 20,
  // 14, 7 and 5 % for the highest levels.
  uint64_t e = 100;
  experience_table[0] = 0;
  for (int i = 1; i < EXPERIENCE_TABLE_SIZE; ++i) {
    const uint64_t p = i <= 10 ? 40 : i <= 20 ? 30 : i <= 30 ? 20 : i <= 40 ? 14 : i <= 90 ? 7 : 5;
    e += e * p / 100;
    experience_table[i] = static_cast<uint32_t>(e);
  }
}

int command_exp(char*, int) {
  for (const skill_display_row& row : skill_display_table) {
    char line[128];
    const uint32_t exp = *row.exp, next = *row.next_exp;
    snprintf_capped(line, sizeof(line), "%s: level %u, %u/%u exp (%u to go)", row.name->name,
                    static_cast<unsigned>(row.level->base), exp, next, next - exp);
    add_coloured_text_line(3, 3, line, -1);
  }
  return 1;
}

int icon_bar_reload_pending = 0;

int command_reload_icons(char*, int) {
  icon_bar_reload_pending = 1;
  return 1;
}

// The tabbed windows come with their windows; until then there is nothing to open.
void toggle_window_on_tab(int, int, int) {}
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
