// Change handlers of the options table. Five plain handlers serve most options; the others
// are named per option and carry each change into the module it concerns. A handler decides
// the value: the variable is written here only. Main thread only.
#pragma once

#include <cstdint>

// The plain handlers. None applies the registered limits; those bound the options window.
void flip_option_flag(int* flag);
void copy_option_text(char* buffer, const char* text, int max_len);
void store_non_negative_int(int* var, int value);
void copy_option_float(float* var, float* value);
void set_window_scale_option(float* var, float* value);

// Applies or lifts the settings that `poor_man` trades for speed; called after "ov.ini" was
// read and by the handler of `poor_man`.
void apply_poor_man_settings(int* poor_man_flag);
// After a frame buffer, shadow, reflection or water option changed: the GL buffers they need
// are freed and made again as the options now say. Nothing before GL is known.
void refresh_gl_buffers_for_options();
// reapply_scale_options and rerun_gl_option_handlers, which lower modules call, are declared
// with the GL extensions.

// Colour the text fields of `ttf_directory` and `language` in the options window by whether
// the folder they name exists.
void colour_ttf_directory_field();
void colour_language_field();

// 1 once the player switched the JSON user files off himself in this run: the saves then keep
// the older files instead of switching back.
int json_user_files_refused();

// The handlers of their own, by option.
void change_disable_focus_clickthrough(int* flag);    // `disable_focus_clickthrough`
void change_show_action_bar(int* flag);               // `show_action_bar`
void change_windows_on_top(int* flag);                // `windows_on_top`
void change_buff_icon_size(int* var, int value);      // `buff_icon_size`
void change_relocate_quickbar(int* flag);             // `relocate_quickbar`
void change_relocate_quickspells(int* flag);          // `relocate_quickspells`
void change_minimap_scale(float* var, float* value);  // `minimap_scale`
void change_windowed_chat(int* var, int value);       // `windowed_chat`
void change_enable_chat_show_hide(int* flag);         // `enable_chat_show_hide`
void change_console_input_at_top(int* flag);          // `console_input_at_top`
void change_max_chat_lines(int* var, int value);      // `max_chat_lines`
// `local_chat_separate`, `guild_chat_separate`, `server_chat_separate`, `mod_chat_separate`
void change_chat_separation(int* flag);
void change_auto_afk_time(int* var, int value);     // `auto_afk_time`
// `time_warning_hour`, `time_warning_sun`, `time_warning_day`: minutes before the event, or -1
// for no warning.
void change_time_warning(int* var, int value);
void change_use_global_filters(int* flag);          // `use_global_filters`
void change_dark_channeltext(int* var, int value);  // `dark_channeltext`
void change_disable_auto_highdpi_scale(int* flag);  // `disable_auto_highdpi_scale`
void change_use_ttf(int* flag);                     // `use_ttf`
// `ui_text_size`, `book_text_size`, `note_text_size`, `rules_text_size`, `encyclopedia_text_size`,
// `mapmark_text_size_1`
void change_font_scale(float* var, float* value);
// `ui_font`, `name_font`, `chat_font`, `book_font`, `note_font`, `rules_font`
void change_font_choice(uint64_t* var, int value);
void change_name_text_size(float* var, float* value);               // `name_text_size`
void change_chat_text_size(float* var, float* value);               // `chat_text_size`
void change_encyclopedia_font(uint64_t* var, int value);            // `encyclopedia_font`
void change_ui_scale(float* var, float* value);                     // `ui_scale`
void change_cursor_scale_factor(int* var, int value);               // `cursor_scale_factor`
void change_enable_windows_autoscale(int* flag);                    // `enable_windows_autoscale`
void change_options_win_scale(float* var, float* value);            // `options_win_scale`
void change_rotate_chat_log(int* flag);                             // `rotate_chat_log`
void change_data_dir(char* buffer, const char* text, int max_len);  // `data_dir`
void change_customupdate(int* flag);                                // `customupdate`
void change_showcustomclothing(int* flag);                          // `showcustomclothing`
void change_use_json_user_files_v1(int* flag);                      // `use_json_user_files_v1`
// `sound_gain`, `crowd_gain`, `enviro_gain`, `actor_gain`, `walking_gain`, `gamewin_gain`, `client_gain`, `warn_gain`,
// `music_gain`
void change_sound_gain(float* var, float* value);
void change_full_screen(int* flag);                     // `full_screen`
void change_video_mode(int* var, int value);            // `video_mode`
void change_limit_fps(int* var, int value);             // `limit_fps`
void change_enable_screensaver(int* flag);              // `enable_screensaver`
void change_gamma(float* var, float* value);            // `gamma`
void change_use_frame_buffer(int* flag);                // `use_frame_buffer`
void change_water_shader_quality(int* var, int value);  // `water_shader_quality`
void change_use_150_water_shader(int* flag);            // `use_150_water_shader`
void change_small_actor_texture_cache(int* flag);       // `small_actor_texture_cache`
void change_use_vertex_buffers(int* flag);              // `use_vertex_buffers`
void change_use_animation_program(int* flag);           // `use_animation_program`
void change_shadows_on(int* flag);                      // `shadows_on`
void change_use_shadow_mapping(int* flag);              // `use_shadow_mapping`
void change_shadow_map_size(int* var, int value);       // `shadow_map_size`
void change_clouds_shadows(int* flag);                  // `clouds_shadows`
void change_show_reflection(int* flag);                 // `show_reflection`
// `skybox_show_sky`, `skybox_show_clouds`, `skybox_show_sun`, `skybox_show_moons`, `skybox_show_stars`
void change_sky_part(int* flag);
void change_particles_percentage(int* var, int value);   // `particles_percentage`
void change_use_eye_candy(int* flag);                    // `use_eye_candy`
void change_max_ec_framerate(float* var, float* value);  // `max_ec_framerate`
void change_min_ec_framerate(float* var, float* value);  // `min_ec_framerate`
void change_projection_value(float* var, float* value);  // `far_plane`, `far_reflection_plane`, `perspective`
void change_isometric(int* flag);                        // `isometric`
void change_follow_cam(int* flag);                       // `follow_cam`
void change_fol_cam_behind(int* flag);                   // `fol_cam_behind`
void change_extended_cam(int* flag);                     // `extended_cam`
void change_tilt_limit(float* var, float* value);        // `min_tilt_angle`, `max_tilt_angle`
void change_use_new_selection(int* flag);                // `use_new_selection`
void change_use_point_particles(int* flag);              // `use_point_particles`
void change_poor_man(int* flag);                         // `poor_man`

// Console "reset_res": `video_width`, `video_height`, `video_mode` and `full_screen` back to
// the values read from "ov.ini" or the command line.
void reset_video_options();
// Console "save_res": the window's size becomes `video_width` x `video_height`, with
// `video_mode` 0 (that size).
void store_window_size_in_video_options();
// Console "set_default_fonts": each category's font back to its `def_*_font` text and its size
// to the default, both marked for saving.
void command_set_default_fonts();
