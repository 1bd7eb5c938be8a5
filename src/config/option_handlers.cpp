#include "config/option_handlers.h"

#include <cstring>

#include "chat/afk.h"
#include "chat/filters.h"
#include "chat/input_line.h"
#include "chat/save_local.h"
#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/actor_textures.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/video_options.h"
#include "ui/cursors.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

void flip_option_flag(int* flag) { *flag = !*flag; }

void copy_option_text(char* buffer, const char* text, int max_len) {
  strcpy_capped(buffer, text, static_cast<size_t>(max_len));
}

void store_non_negative_int(int* var, int value) {
  if (value >= 0) *var = value;
}

void copy_option_float(float* var, float* value) { *var = *value; }

void set_window_scale_option(float* var, float* value) {
  *var = *value;
  win_scale_factor_changed(var);
}

void apply_poor_man_settings(int* poor_man_flag) { (void)poor_man_flag; }

// Handlers whose whole decision is about the value itself.

void change_buff_icon_size(int* var, int value) { *var = value; }

void change_max_chat_lines(int* var, int value) { store_non_negative_int(var, value); }

void change_auto_afk_time(int* var, int value) {
  *var = value > 0 ? value : 0;
  // Past 71582 minutes the milliseconds no longer fit: such a delay means "practically never",
  // not whatever the wrapped product (a few seconds, or 0 = off) would say.
  uint64_t ms = static_cast<uint64_t>(*var) * 60000u;
  auto_away_time = ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

void change_font_scale(float* var, float* value) {
  if (*value <= 0.0f) return;
  *var = *value < 0.1f ? 0.1f : *value;
}

// The chat and name texts follow the display's density unless the player turned that off.
static float high_density_text_size(float size) {
  return disable_auto_highdpi_scale ? size : size * window_pixel_scale_max();
}

void change_name_text_size(float* var, float* value) {
  if (*value < 0.0f) return;
  *var = *value;
  font_category_scale[FONT_CATEGORY_NAME] = high_density_text_size(*var);
}

void change_chat_text_size(float* var, float* value) {
  if (*value < 0.0f) return;
  *var = *value;
  font_category_scale[FONT_CATEGORY_CHAT] = high_density_text_size(*var);
  resize_input_field();
}

void change_font_choice(uint64_t* var, int value) {
  if (value < 0) return;
  *var = static_cast<uint64_t>(value);
  if (var == &font_category_index[0]) font_category_index[7] = *var;  // map marks use the UI font
}

void change_encyclopedia_font(uint64_t* var, int value) {
  if (value < 0) return;
  *var = static_cast<uint64_t>(value);
  font_category_index[FONT_CATEGORY_ENCYCLOPEDIA] = font_fixed_width_face_index(*var);
}

void change_ui_scale(float* var, float* value) {
  *var = *value;
  effective_ui_scale = *var;
  relayout_input_field();
}

void change_cursor_scale_factor(int* var, int value) {
  if (value <= 0 || value > MAX_CURSOR_SCALE) return;
  *var = value;
  // Before start-up made the pointers there is nothing to rebuild.
  if (current_cursor < 0) return;
  make_sdl_cursors();
  select_mouse_cursor(current_cursor);
}

void change_data_dir(char* buffer, const char* text, int max_len) {
  // The folder always ends with "/", and with it the text still fits the buffer. An empty
  // text becomes "./", the folder start-up is already in.
  if (max_len < 3) return;
  if (text[0] == '\0') {
    strcpy_capped(buffer, "./", static_cast<size_t>(max_len));
    return;
  }
  size_t length = strlen(text);
  size_t room = static_cast<size_t>(max_len) - 1;
  bool ends_with_slash = text[length - 1] == '/';
  size_t keep = ends_with_slash ? (length < room ? length : room) : (length < room - 1 ? length : room - 1);
  memmove(buffer, text, keep);
  buffer[keep] = '\0';
  if (buffer[keep - 1] != '/') strcat_capped(buffer, "/", static_cast<size_t>(max_len));
}

void change_use_json_user_files_v1(int* flag) {
  *flag = !*flag;
  if (!options_logged_in()) return;
  if (*flag) load_character_options_json();
  save_local_date();
  add_coloured_text_line(3, 3, localsaveonly_str, -1);
}

void change_sound_gain(float* var, float* value) {
  *var = *value >= 0.0f && *value <= 1.00001f ? *value : 0.0f;
}

void change_limit_fps(int* var, int value) {
  if (value < 0) return;
  *var = value;
  current_frame_limit = value;
}

void change_particles_percentage(int* var, int value) {
  if (value >= 1 && value <= 100) {
    *var = value;
    return;
  }
  *var = 0;
  add_coloured_text_line(10, 3, "Particles completely disabled!", -1);
}

void change_max_ec_framerate(float* var, float* value) {
  float x = *value;
  if (x < 1.0f)
    *var = 1.0f;
  else if (min_ec_framerate != 0.0f && x <= min_ec_framerate)
    *var = min_ec_framerate + 1.0f;
  else
    *var = x;
}

void change_min_ec_framerate(float* var, float* value) {
  float x = *value;
  if (x < 0.0f)
    *var = 0.0f;
  else if (max_ec_framerate != 0.0f && x >= max_ec_framerate)
    *var = max_ec_framerate - 1.0f;
  else
    *var = x;
}

// Until their modules can take the change, these only flip or store.

void change_disable_focus_clickthrough(int* flag) { flip_option_flag(flag); }
void change_show_action_bar(int* flag) { flip_option_flag(flag); }
void change_windows_on_top(int* flag) { flip_option_flag(flag); }
void change_relocate_quickbar(int* flag) { flip_option_flag(flag); }
void change_relocate_quickspells(int* flag) { flip_option_flag(flag); }
void change_minimap_scale(float* var, float* value) { copy_option_float(var, value); }
void change_windowed_chat(int* var, int value) { store_non_negative_int(var, value); }
void change_enable_chat_show_hide(int* flag) { flip_option_flag(flag); }
void change_console_input_at_top(int* flag) {
  flip_option_flag(flag);
  relayout_input_field();
}
void change_chat_separation(int* flag) { flip_option_flag(flag); }
void change_use_global_filters(int* flag) {
  flip_option_flag(flag);
  reload_global_filters();
}
void change_dark_channeltext(int* var, int value) { store_non_negative_int(var, value); }
void change_disable_auto_highdpi_scale(int* flag) { flip_option_flag(flag); }
void change_use_ttf(int* flag) {
  flip_option_flag(flag);
  if (*flag)
    font_enable_truetype();
  else
    font_disable_truetype();
}
void change_enable_windows_autoscale(int* flag) {
  flip_option_flag(flag);
  if (*flag) mwin_request_autoscale_all();
}
void change_options_win_scale(float* var, float* value) { copy_option_float(var, value); }
void change_rotate_chat_log(int* flag) { flip_option_flag(flag); }
void change_customupdate(int* flag) { flip_option_flag(flag); }
void change_showcustomclothing(int* flag) {
  flip_option_flag(flag);
  unload_actor_texture_cache();
}
void change_full_screen(int* flag) { flip_option_flag(flag); }
void change_video_mode(int* var, int value) { store_non_negative_int(var, value); }
void change_enable_screensaver(int* flag) { flip_option_flag(flag); }
void change_gamma(float* var, float* value) { copy_option_float(var, value); }
void change_use_frame_buffer(int* flag) { flip_option_flag(flag); }
void change_water_shader_quality(int* var, int value) { *var = value; }
void change_use_150_water_shader(int* flag) { flip_option_flag(flag); }
void change_small_actor_texture_cache(int* flag) {
  flip_option_flag(flag);
  set_actor_texture_cache_size(poor_man, *flag);
}
void change_use_vertex_buffers(int* flag) { flip_option_flag(flag); }
void change_use_animation_program(int* flag) { flip_option_flag(flag); }
void change_shadows_on(int* flag) { flip_option_flag(flag); }
void change_use_shadow_mapping(int* flag) { flip_option_flag(flag); }
void change_shadow_map_size(int* var, int value) { store_non_negative_int(var, value); }
void change_clouds_shadows(int* flag) { flip_option_flag(flag); }
void change_show_reflection(int* flag) { flip_option_flag(flag); }
void change_sky_part(int* flag) { flip_option_flag(flag); }
void change_use_eye_candy(int* flag) { flip_option_flag(flag); }
void change_projection_value(float* var, float* value) { copy_option_float(var, value); }
void change_isometric(int* flag) { flip_option_flag(flag); }
void change_follow_cam(int* flag) { flip_option_flag(flag); }
void change_fol_cam_behind(int* flag) { flip_option_flag(flag); }
void change_extended_cam(int* flag) { flip_option_flag(flag); }
void change_tilt_limit(float* var, float* value) { copy_option_float(var, value); }
void change_use_new_selection(int* flag) { flip_option_flag(flag); }
void change_use_point_particles(int* flag) { flip_option_flag(flag); }
void change_poor_man(int* flag) { flip_option_flag(flag); }
void reset_video_options() {
  static const char* const names[] = {"video_width", "video_height", "video_mode", "full_screen"};
  for (const char* name : names) {
    option_record* option = find_option(name, 2);
    if (!option) continue;
    const int value = static_cast<int>(option->initial_value);
    if (option->type == OPT_MULTI || option->type == OPT_MULTI_ROW)
      set_multi_option_by_name(name, static_cast<uint64_t>(value));
    else if (option->type == OPT_BOOL)
      set_bool_option_by_name(name, value);
    else
      set_int_option_by_name(name, value);
  }
}

void store_window_size_in_video_options() {
  if (!find_option("video_width", 2)) return;
  set_int_option_by_name("video_width", window_width);
  if (!find_option("video_height", 2)) return;
  set_int_option_by_name("video_height", window_height);
  if (!find_option("video_mode", 2)) return;
  set_multi_option_by_name("video_mode", 0);
}

void command_set_default_fonts() {
  struct font_defaults {
    const char* default_text;
    const char* font_option;
    const char* size_option;
    bool ui_scaled;  // the size follows the effective UI scale
  };
  const font_defaults categories[] = {
      {def_ui_font, "ui_font", "ui_text_size", false},
      {def_name_font, "name_font", "name_text_size", true},
      {def_chat_font, "chat_font", "chat_text_size", true},
      {def_note_font, "note_font", "note_text_size", false},
      {def_book_font, "book_font", "book_text_size", false},
      {def_rules_font, "rules_font", "rules_text_size", false},
      {def_encyclopedia_font, "encyclopedia_font", "encyclopedia_text_size", false},
  };
  for (const font_defaults& c : categories) {
    const int font_index = find_option_index(c.font_option, 2);
    if (c.default_text[0] && font_index >= 0 && set_multi_option_from_text(c.default_text, font_index) == 1)
      mark_option_for_save(c.font_option, 2);
    if (find_option(c.size_option, 2)) {
      set_float_option_by_name(c.size_option, c.ui_scaled ? effective_ui_scale : 1.0f);
      mark_option_for_save(c.size_option, 2);
    }
  }
}
