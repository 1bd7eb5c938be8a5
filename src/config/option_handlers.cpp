// The change handlers of the options table. A handler receives the variable and the wished
// value, decides what the system can honour, writes the variable and carries the change into
// the module it concerns. Handlers that touch the window or GL state act on it only once it
// exists (view_ready, gl_extensions_ready); before that they store the value, and the group
// operations at the end test it again once the window and GL are up. Main thread only.
#include "config/option_handlers.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actors.h"
#include "chat/afk.h"
#include "chat/chat_window.h"
#include "chat/filters.h"
#include "chat/input_line.h"
#include "chat/save_local.h"
#include "chat/text_buffer.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "config/options_window.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/actor_textures.h"
#include "gfx/extensions.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "gfx/video_options.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/quickbar.h"
#include "hud/quickspells.h"
#include "hud/stats_bar.h"
#include "io/ovpathwrapper.h"
#include "net/updater.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/reflection.h"
#include "render/scene.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "render/water.h"
#include "ui/cursors.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "world/minimap.h"
#include "world/particles.h"
#include "world/weather.h"

namespace {

// Console colours of the handlers' notices.
constexpr int COLOUR_ERROR = 0;
constexpr int COLOUR_NOTICE = 10;
constexpr int COLOUR_WARNING = 9;
constexpr int SERVER_CHANNEL = 3;

constexpr char ROTATE_CHAT_LOG_MARKER[] = "rotate_chat_log_enabled";
constexpr char GLOBAL_FILTERS_FILE[] = "global_filters.txt";

// The sizes in pixels of the ten shadow map choices, and the choice each size without a
// power-of-two edge falls back to where such textures cannot be made.
constexpr int SHADOW_MAP_SIZES[10] = {256, 512, 768, 1024, 1280, 1536, 1792, 2048, 3072, 4096};
// The entries are indexes into SHADOW_MAP_SIZES, not pixels, and round down: 6 (1792) becomes 3
// (1024) and 8 (3072) becomes 7 (2048). Sizes that already are powers of two map to themselves. A
// change to one table needs the same change in the other.
constexpr int SHADOW_MAP_POWER_OF_TWO[10] = {0, 1, 1, 3, 3, 3, 3, 7, 7, 9};

// Per run: set once the player switched the JSON user files off himself, so that the next
// save does not switch them on again behind his back.
int json_files_refused = 0;

void console_notice(int colour, const char* text) { add_coloured_text_line(colour, SERVER_CHANNEL, text, -1); }

// The display's pixel density multiplies the sizes below unless the player turned that off.
float display_scaled(float size) { return disable_auto_highdpi_scale ? size : size * window_pixel_scale_max(); }

// Which entry of a table of nine a pointer is, -1 when it is none of them.
template <typename T>
int category_of(const T* var, const T (&table)[FONT_CATEGORY_COUNT]) {
  // The match is by address, not by value: one handler serves several font options, and the
  // variable it was handed tells which category changed.
  for (int i = 0; i < FONT_CATEGORY_COUNT; ++i)
    if (var == &table[i]) return i;
  return -1;
}

// Switching a feature on that needs GL support: an off flag goes on only when `supported`
// says the driver can (always before GL is known; the handlers are run again then).
void flip_when_supported(int* flag, bool supported) {
  // Switching off needs no support and succeeds at once. A refused switch-on leaves the flag at 0
  // without a message, so a handler that wants to tell the player has to compare the flag before
  // and after, as change_use_point_particles does.
  if (*flag)
    *flag = 0;
  else if (!gl_extensions_ready || supported)
    *flag = 1;
}

void projection_changed() {
  if (!view_ready) return;
  set_scene_projection();
  mark_bbox_tree_dirty(main_bbox_tree);
}

}  // namespace

// --- The plain handlers ---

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

// --- Handlers of their own, in table order ---

void change_disable_focus_clickthrough(int* flag) {
  flip_option_flag(flag);
  if (view_ready) set_mouse_click_through_hint();
}

void change_show_action_bar(int* flag) {
  flip_option_flag(flag);
  // The bar is opened again only when it was made before; otherwise the new flag simply waits for
  // its first opening.
  if (stats_bar_window_id >= 0) open_stats_bar_window();
}

void change_windows_on_top(int* flag) {
  flip_option_flag(flag);
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) {
    const int id = mwin_get_id(i);
    ui_window* win = win_get(id);
    if (!win || !mwin_on_top_capable(i)) continue;
    // Whether the window is open is read before win_move, since the move to another parent may
    // change it. Parent -1 makes the window stand on its own, and the old position is passed along
    // so that it stays where it was.
    const bool open = win_is_open(id);
    if (*flag) {
      win_move(id, -1, win->position_kind, win->screen_x, win->screen_y);
      if (open) win_show(id);
    } else {
      win_move(id, game_root_window_id, win->position_kind, win->screen_x, win->screen_y);
      // A window moved under a hidden game window hides with it.
      if (!win_is_shown(game_root_window_id)) win_hide(id);
    }
  }
}

void change_buff_icon_size(int* var, int value) {
  *var = value;
  // Sizes under 5 mean no icons at all: 4 hides them, 5 shows them. The size is stored in both
  // cases.
  buff_icons_shown = value >= 5;
}

void change_relocate_quickbar(int* flag) {
  flip_option_flag(flag);
  if (win_get(mwin_get_id(MW_QUICKBAR))) open_quickbar_window();
}

void change_relocate_quickspells(int* flag) {
  flip_option_flag(flag);
  if (win_get(mwin_get_id(MW_QUICKSPELLS))) open_quickspells_window();
}

void change_minimap_scale(float* var, float* value) {
  *var = *value;
  const float effective = display_scaled(*var);
  // The effective scale is compared, not the option's value, because reapply_scale_options runs
  // this handler with an unchanged value after the density switch was flipped. A value of 1.5 on a
  // display of density 2 gives 3.0, and 1.5 once the scaling is off.
  if (effective == minimap_effective_scale) return;
  minimap_effective_scale = effective;
  // The minimap is laid out for its scale when it is made: make it again in the same place.
  const int id = mwin_get_id(MW_MINIMAP);
  if (!win_get(id)) return;
  // Visibility and position are read while the old window still exists. The position is handed
  // back to the window manager before the destroy, and the id is set to -1 so that nothing keeps
  // pointing at the destroyed window. A hidden minimap is not made again here.
  const bool shown = win_is_shown(id);
  int x, y;
  mwin_get_pos(MW_MINIMAP, &x, &y);
  mwin_set_pos(MW_MINIMAP, x, y);
  win_destroy(id);
  mwin_set_id(MW_MINIMAP, -1);
  if (shown) show_minimap_window(MW_MINIMAP);
}

// The chat views live over the game window: before it exists (while "ov.ini" is read, on the
// pre-game screens) a chat option is only stored, and the game window shows the chosen views.
static bool chat_views_exist() { return game_root_window_id >= 0; }

void change_windowed_chat(int* var, int value) {
  const int previous = *var;
  *var = value;
  if (!chat_views_exist()) return;
  // Value 1 shows the tab bar and 2 the chat window; other values hide both. The two tests are
  // separate so that going from one view straight to the other hides the old and shows the new in
  // one call.
  if (value == 1)
    show_tab_bar();
  else if (tab_bar_window() >= 0)
    win_hide(tab_bar_window());
  if (value == 2) {
    open_chat_window();
  } else {
    const int chat = mwin_get_id(MW_CHAT);
    if (win_get(chat)) win_hide(chat);
  }
  // The tabs are converted once the new view has been opened, and only when the view left behind
  // was one of the two that have tabs. Choosing the same value again converts nothing.
  if ((previous == 1 || previous == 2) && previous != value) convert_chat_tabs(previous);
  reveal_chat_output();
}

void change_enable_chat_show_hide(int* flag) {
  flip_option_flag(flag);
  if (chat_views_exist()) reveal_chat_output();
}

void change_console_input_at_top(int* flag) {
  flip_option_flag(flag);
  relayout_input_field();
}

void change_max_chat_lines(int* var, int value) {
  store_non_negative_int(var, value);
  if (chat_views_exist()) reveal_chat_output();
}

void change_chat_separation(int* flag) {
  flip_option_flag(flag);
  if (win_get(mwin_get_id(MW_CHAT))) recount_chat_window_lines();
}

void change_auto_afk_time(int* var, int value) {
  *var = value > 0 ? value : 0;
  // Past 71582 minutes the milliseconds no longer fit: such a delay means "practically never",
  // not whatever the wrapped product (a few seconds, or 0 = off) would say.
  uint64_t ms = static_cast<uint64_t>(*var) * 60000u;
  // 5 minutes give 300000. 71582 minutes give 4294920000, which still fits in 32 bits; 71583 give
  // 4294980000 and are held at 4294967295. The product is formed in 64 bits so that this test sees
  // the true value.
  auto_away_time = ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

void change_time_warning(int* var, int value) {
  // -1 is the "no warning" the description offers, so it must be settable like any minute.
  if (value >= -1) *var = value;
}

void change_use_global_filters(int* flag) {
  flip_option_flag(flag);
  // At start-up the filter files are read once everything is set.
  if (*flag && options_startup_finished()) load_filters_list(GLOBAL_FILTERS_FILE, 0);
}

void change_dark_channeltext(int* var, int value) {
  *var = value;
  // The same level goes to red, green and blue, so the input text stays grey: 0.6 for choice 1, a
  // much darker 0.16 for choice 2 and full white for the rest.
  const float level = value == 1 ? 0.6f : value == 2 ? 0.16f : 1.0f;
  set_input_field_colour(level, level, level);
}

void change_disable_auto_highdpi_scale(int* flag) {
  flip_option_flag(flag);
  // While "ov.ini" is read the other sizes may not be there yet; start-up applies them.
  if (!options_file_being_read()) reapply_scale_options();
}

void change_use_ttf(int* flag) {
  flip_option_flag(flag);
  if (*flag)
    font_enable_truetype();
  else
    font_disable_truetype();
}

void change_font_scale(float* var, float* value) {
  // Zero and negative scales are refused and the old one stays, while a small positive one is
  // raised: 0.05 is stored as 0.1. A variable outside the category table is still stored, but no
  // window is told.
  if (*value <= 0.0f) return;
  *var = *value < 0.1f ? 0.1f : *value;
  const int category = category_of(var, font_category_scale);
  if (category >= 0) win_font_changed_all(category);
}

void change_font_choice(uint64_t* var, int value) {
  // The variable is unsigned, so a negative choice would turn into a huge index if it were cast.
  if (value < 0) return;
  *var = static_cast<uint64_t>(value);
  const int category = category_of(var, font_category_index);
  if (category < 0) return;
  win_font_changed_all(category);
  if (category == FONT_CATEGORY_UI) {
    // Map marks are drawn in the UI font.
    font_category_index[FONT_CATEGORY_UI_MIRROR] = *var;
    win_font_changed_all(FONT_CATEGORY_UI_MIRROR);
  }
}

void change_name_text_size(float* var, float* value) {
  if (*value < 0.0f) return;
  *var = *value;
  // The player's own size stays in the variable and only the table gets the scaled one. That lets
  // reapply_scale_options run the handler again with the stored value without multiplying by the
  // density twice.
  font_category_scale[FONT_CATEGORY_NAME] = display_scaled(*var);
  win_font_changed_all(FONT_CATEGORY_NAME);
}

void change_chat_text_size(float* var, float* value) {
  if (*value < 0.0f) return;
  *var = *value;
  font_category_scale[FONT_CATEGORY_CHAT] = display_scaled(*var);
  win_font_changed_all(FONT_CATEGORY_CHAT);
  resize_input_field();
}

void change_encyclopedia_font(uint64_t* var, int value) {
  if (value < 0) return;
  *var = static_cast<uint64_t>(value);
  // The stored choice is not itself a font index: it is translated first, so the variable and the
  // table entry can hold different numbers for the same font.
  font_category_index[FONT_CATEGORY_ENCYCLOPEDIA] = font_fixed_width_face_index(*var);
  win_font_changed_all(FONT_CATEGORY_ENCYCLOPEDIA);
}

void change_ui_scale(float* var, float* value) {
  *var = *value;
  // The variable keeps the unscaled wish. The strip sizes, the windows and the input field below
  // all work from the scaled result, so it has to be set before them.
  effective_ui_scale = display_scaled(*var);
  update_hud_strip_sizes(effective_ui_scale);
  win_set_ui_scale_all(effective_ui_scale);
  relayout_input_field();
}

void change_cursor_scale_factor(int* var, int value) {
  // Values outside 1 to MAX_CURSOR_SCALE are refused, not clamped, and the previous factor stays
  // in use.
  if (value <= 0 || value > MAX_CURSOR_SCALE) return;
  *var = value;
  // Before start-up made the pointers there is nothing to rebuild.
  if (current_cursor < 0) return;
  make_sdl_cursors();
  // The pointer in use belongs to the old set, so it has to be selected again from the new one.
  select_mouse_cursor(current_cursor);
}

void change_enable_windows_autoscale(int* flag) {
  flip_option_flag(flag);
  if (*flag) mwin_request_autoscale_all();
}

void change_options_win_scale(float* var, float* value) {
  *var = *value;
  options_window_request_rebuild();
}

void change_rotate_chat_log(int* flag) {
  flip_option_flag(flag);
  // The setting lives in whether the marker file exists; its content stays empty. When file and
  // flag already agree the function returns early, so the restart notice appears only after the
  // marker was really created or removed.
  const int exists = exists_in_config_dir(ROTATE_CHAT_LOG_MARKER) == 1;
  if (*flag) {
    if (exists) return;
    FILE* marker = fopen_in_config_dir(ROTATE_CHAT_LOG_MARKER, "w");
    if (!marker) {
      LOG_ERROR("%s: Failed to create [%s] [%s]\n", __FILE__, ROTATE_CHAT_LOG_MARKER, strerror(errno));
      return;
    }
    fclose(marker);
  } else {
    if (!exists) return;
    if (remove_in_config_dir(ROTATE_CHAT_LOG_MARKER) != 0) {
      LOG_ERROR("%s: Failed to remove [%s] [%s]\n", __FILE__, ROTATE_CHAT_LOG_MARKER, strerror(errno));
      return;
    }
  }
  console_notice(COLOUR_NOTICE, rotate_chat_log_restart_str);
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
  // Room leaves out the terminator, and a text without a closing slash gives up one more place for
  // it. With max_len 8, "/games/x" has 7 places, keeps 6 characters and ends as "/games/".
  size_t room = static_cast<size_t>(max_len) - 1;
  bool ends_with_slash = text[length - 1] == '/';
  size_t keep = ends_with_slash ? (length < room ? length : room) : (length < room - 1 ? length : room - 1);
  // memmove and not memcpy, because text may be the buffer itself when the option is set to its
  // own value.
  memmove(buffer, text, keep);
  buffer[keep] = '\0';
  // The last kept character is tested again, since cutting can end right on a slash: with max_len
  // 9, "/games/x" keeps "/games/" and must not get a second one.
  if (buffer[keep - 1] != '/') strcat_capped(buffer, "/", static_cast<size_t>(max_len));
}

void change_customupdate(int* flag) {
  flip_option_flag(flag);
  if (*flag) start_custom_update();
}

void change_showcustomclothing(int* flag) {
  flip_option_flag(flag);
  // Textures in the cache were made under the previous setting, so the whole cache is dropped
  // instead of mixing old and new looks.
  unload_actor_texture_cache();
}

void change_use_json_user_files_v1(int* flag) {
  *flag = !*flag;
  // The player may go back to the older files (for an older client): once he switched them
  // off in game, the saves must not switch him over again. A file from before the switch
  // existed still moves to the new format.
  if (options_startup_finished()) json_files_refused = !*flag;
  // What follows deals with the files of a character, so before login only the flag changes. The
  // load comes before the save, which by then already works with the new flag.
  if (!options_logged_in()) return;
  if (*flag) load_character_options_json();
  save_local_date();
  add_coloured_text_line(3, SERVER_CHANNEL, localsaveonly_str, -1);
}

int json_user_files_refused() { return json_files_refused; }

void change_sound_gain(float* var, float* value) {
  *var = *value >= 0.0f && *value <= 1.00001f ? *value : 0.0f;
}

void change_full_screen(int* flag) {
  // In the live case the flag is not flipped here: switch_fullscreen_mode is left to deal with the
  // variable. A flag other than full_screen itself is just a stored value.
  if (view_ready && flag == &full_screen)
    switch_fullscreen_mode();
  else
    flip_option_flag(flag);
}

void change_video_mode(int* var, int value) {
  if (value < 0) return;
  // For the live option the variable is not written here but left to apply_video_mode. Full screen
  // is cleared first, so the new mode is applied as a windowed one.
  if (view_ready && var == &video_mode) {
    full_screen = 0;
    apply_video_mode(value, 0);
  } else {
    *var = value;
  }
}

void change_limit_fps(int* var, int value) {
  if (value < 0) return;
  *var = value;
  current_frame_limit = value;
}

void change_enable_screensaver(int* flag) {
  flip_option_flag(flag);
  if (!view_ready) return;
  if (*flag)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}

void change_gamma(float* var, float* value) {
  *var = *value;
  if (view_ready && !disable_gamma_adjust && game_window) SDL_SetWindowBrightness(game_window, *var);
}

void change_use_frame_buffer(int* flag) {
  if (*flag) {
    *flag = 0;
  } else if (gl_extensions_ready && !gl_extension_present(ext_framebuffer_object)) {
    console_notice(COLOUR_ERROR, noframebuffer_str);
  } else {
    *flag = 1;
  }
  // The refresh comes after the flag has its final value, because it reads use_frame_buffer to
  // decide which targets to make again.
  refresh_gl_buffers_for_options();
}

void change_water_shader_quality(int* var, int value) {
  // Until GL is known the best level is not either, so the value is stored as given, even one out
  // of range. rerun_gl_option_handlers applies this option again later, and the clamp happens
  // then.
  if (gl_extensions_ready) {
    const int best = max_water_shader_level();
    value = value < 0 ? 0 : (value > best ? best : value);
  }
  *var = value;
  refresh_gl_buffers_for_options();
}

void change_use_150_water_shader(int* flag) {
  if (gl_extensions_ready) {
    // Only switching on is tested against the GLSL version; switching off goes through on any
    // driver.
    if (!*flag && get_glsl_version() < 150) {
      console_notice(COLOUR_ERROR, "Your system does not support the new water shader");
    } else {
      flip_option_flag(flag);
      setup_water_vertex_array();
      // The quality is applied again so that its clamp runs against the best level that holds for
      // the shader now chosen.
      reapply_option("water_shader_quality");
      console_notice(COLOUR_NOTICE, *flag ? "Using the new water shader" : "Using the old water shader");
    }
  } else {
    flip_option_flag(flag);
  }
  log_water_shader_choice();
}

void change_small_actor_texture_cache(int* flag) {
  flip_option_flag(flag);
  set_actor_texture_cache_size(poor_man, *flag);
}

void change_use_vertex_buffers(int* flag) {
  flip_when_supported(flag, gl_extension_present(arb_vertex_buffer_object));
}

void change_use_animation_program(int* flag) {
  const bool programs_possible =
      gl_extension_present(arb_vertex_buffer_object) && gl_extension_present(arb_vertex_program);
  if (*flag) {
    // Programs are freed only where they could have been loaded: GL is up and both extensions are
    // there. Otherwise the flag is just cleared.
    if (gl_extensions_ready && programs_possible) free_actor_animation_programs();
    *flag = 0;
  } else if (!gl_extensions_ready) {
    *flag = 1;
  } else {
    *flag = programs_possible ? load_actor_animation_programs() : 0;
  }
  // The notice follows the final flag, not the wish: when the extensions are there but loading
  // fails, the flag takes the loader's 0 and the player is told the programs are not in use.
  if (gl_extensions_ready) {
    if (*flag)
      console_notice(COLOUR_NOTICE, "Using vertex program for actor animation.");
    else
      console_notice(COLOUR_ERROR, "Not using vertex program for actor animation.");
  }
}

void change_shadows_on(int* flag) {
  flip_option_flag(flag);
  refresh_gl_buffers_for_options();
}

void change_use_shadow_mapping(int* flag) {
  if (*flag) {
    *flag = 0;
  } else if (!gl_extensions_ready || (gl_texture_unit_count() >= 3 && gl_extension_present(arb_shadow) &&
                                      gl_extension_present(arb_texture_env_combine))) {
    *flag = 1;
  } else {
    console_notice(COLOUR_ERROR, noshadowmapping_str);
  }
  refresh_gl_buffers_for_options();
}

void change_shadow_map_size(int* var, int value) {
  constexpr int count = static_cast<int>(sizeof(SHADOW_MAP_SIZES) / sizeof(SHADOW_MAP_SIZES[0]));
  int index = 0;
  // The value may be a choice or a size in pixels. The smallest size, 256, lies far above the last
  // choice, 9, so the two cannot be confused: 3 and 1024 both give index 3, 12 gives 9, and an
  // unlisted size such as 1000 gives 0. The variable ends up holding the index in either case.
  if (value >= SHADOW_MAP_SIZES[0]) {
    for (int i = 0; i < count; ++i)
      if (SHADOW_MAP_SIZES[i] == value) index = i;
  } else {
    index = value < 0 ? 0 : (value >= count ? count - 1 : value);
  }
  int size = SHADOW_MAP_SIZES[index];
  if (gl_extensions_ready && use_shadow_mapping) {
    const bool fbo = gl_extension_present(ext_framebuffer_object);
    int limit;
    if (use_frame_buffer) {
      GLint renderbuffer = 0;
      glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &renderbuffer);
      limit = renderbuffer;
    } else {
      // Without a frame buffer object the map is drawn in the window, so its shorter side is the
      // limit: a 1024 by 768 window allows 768, index 2. The loop below stops at index 0, even
      // when 256 is over the limit too.
      limit = window_width < window_height ? window_width : window_height;
    }
    const int wished = size;
    while (index > 0 && SHADOW_MAP_SIZES[index] > limit) --index;
    // Textures with other edges need the extension or GL 2.0. Where both are absent the limited
    // index is rounded down once more, so 768 ends as 512.
    if (!gl_extension_present(arb_texture_non_power_of_two) && !gl_version_at_least(2, 0))
      index = SHADOW_MAP_POWER_OF_TWO[index];
    size = SHADOW_MAP_SIZES[index];
    if (size != wished) {
      char notice[1024];
      snprintf_capped(notice, sizeof(notice), toobigshadowmap_str, size);
      console_notice(COLOUR_WARNING, notice);
    }
    shadow_map_size_pixels = size;
    // The old target or texture goes before a new one is made, as its size may no longer be right.
    // The texture name is set to 0 after deletion so that it is not deleted twice.
    if (fbo) {
      release_shadow_fbo();
    } else if (shadow_depth_texture != 0) {
      glDeleteTextures(1, &shadow_depth_texture);
      shadow_depth_texture = 0;
    }
    if (fbo && use_frame_buffer) create_shadow_fbo();
  } else {
    // With GL down or shadow mapping off, the wished size is recorded without limits; it is
    // checked when this handler runs again through refresh_gl_buffers_for_options.
    shadow_map_size_pixels = size;
  }
  *var = index;
}

void change_clouds_shadows(int* flag) { flip_when_supported(flag, gl_texture_unit_count() >= 2); }

void change_show_reflection(int* flag) {
  flip_option_flag(flag);
  refresh_gl_buffers_for_options();
}

void change_sky_part(int* flag) {
  flip_option_flag(flag);
  refresh_sky_colours();
}

void change_particles_percentage(int* var, int value) {
  // A value out of range is not clamped to the nearest end: both 0 and 150 store 0 and show the
  // notice.
  if (value >= 1 && value <= 100) {
    *var = value;
    return;
  }
  *var = 0;
  console_notice(COLOUR_NOTICE, errors_misc_particles_str);
}

void change_use_eye_candy(int* flag) {
  flip_when_supported(flag, gl_texture_unit_count() >= 2 && gl_version_at_least(1, 5));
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

void change_projection_value(float* var, float* value) {
  *var = *value;
  projection_changed();
}

void change_isometric(int* flag) {
  flip_option_flag(flag);
  // The extended camera looks at the horizon, which an isometric view has not got.
  if (*flag) extended_cam = 0;
  projection_changed();
}

void change_follow_cam(int* flag) {
  follow_cam_last_heading = follow_cam_heading;
  // The flag is flipped last, so 0 here means that following is being switched on. Moving the flip
  // up would swap the two branches; change_fol_cam_behind depends on the same order.
  if (!*flag)
    follow_cam_target += follow_cam_heading;
  else
    follow_cam_target = camera_rotation;
  flip_option_flag(flag);
}

void change_fol_cam_behind(int* flag) {
  if (!*flag) {
    follow_cam_last_heading = -camera_rotation;
  } else {
    follow_cam_target += follow_cam_heading;
    follow_cam_last_heading = follow_cam_heading;
  }
  flip_option_flag(flag);
}

void change_extended_cam(int* flag) {
  flip_option_flag(flag);
  if (!*flag) return;
  // The other flag is cleared directly. Calling change_isometric would flip it instead, and so
  // switch it on whenever it was off.
  isometric = 0;
  projection_changed();
}

void change_tilt_limit(float* var, float* value) {
  *var = *value;
  // Tilt is held as a negative angle, so the limits swap sides: with limits 10 and 80 it stays
  // between -80 and -10, and -85 becomes -80. Both globals are tested whichever one changed, so
  // one handler serves both options.
  if (camera_tilt < -max_tilt_angle) camera_tilt = -max_tilt_angle;
  if (camera_tilt > -min_tilt_angle) camera_tilt = -min_tilt_angle;
}

void change_use_new_selection(int* flag) {
  flip_when_supported(flag, (gl_version_at_least(1, 3) || gl_extension_present(arb_texture_env_combine)) &&
                                gl_texture_unit_count() >= 2 && display_bpp == 32);
}

void change_use_point_particles(int* flag) {
  const int was = *flag;
  flip_when_supported(flag, gl_extension_present(arb_point_sprite));
  // Flag 0 afterwards can mean switched off or refused. Only the second, where it was 0 before as
  // well, gets the notice.
  if (!was && !*flag) console_notice(COLOUR_NOTICE, errors_misc_point_str);
}

void change_poor_man(int* flag) {
  flip_option_flag(flag);
  // While the options file is still being loaded only the flag is stored, because applying it
  // would overwrite a dozen other options whose values may yet be read.
  if (options_file_loaded()) apply_poor_man_settings(flag);
}

// --- Group operations ---

void reapply_scale_options() {
  // These are the options whose handlers use display_scaled. Passing each its own stored value
  // leaves the option as it was and recomputes only the effective size.
  static const char* const names[] = {"chat_text_size", "name_text_size", "ui_scale", "minimap_scale"};
  for (const char* name : names) {
    option_record* option = find_option(name, IN_GAME_VAR);
    if (option) call_float_handler(option, option_float_value(option));
  }
}

void rerun_gl_option_handlers() {
  static const char* const names[] = {"use_vertex_buffers", "clouds_shadows",      "small_actor_texture_cache",
                                      "use_eye_candy",      "use_point_particles", "use_frame_buffer",
                                      "use_shadow_mapping", "shadow_map_size",     "water_shader_quality",
                                      "use_animation_program"};
  // The order matters for the shadow map: its size handler reads use_frame_buffer and
  // use_shadow_mapping, so those two are settled before it.
  for (const char* name : names) reapply_option(name);
}

void refresh_gl_buffers_for_options() {
  if (!gl_extensions_ready) return;
  const bool fbo = gl_extension_present(ext_framebuffer_object);
  if (fbo) {
    // Both targets are released before either is made again. Reflection is rebuilt only when frame
    // buffers, water shaders and reflections are all on; the shadow target comes back through the
    // size handler, which does not call this function, so the two cannot loop.
    release_shadow_fbo();
    free_reflection_framebuffer();
  }
  if (fbo && use_frame_buffer && water_shader_quality > 0 && show_reflection)
    rebuild_reflection_target(window_width, window_height);
  reapply_option("shadow_map_size");
}

void apply_poor_man_settings(int* poor_man_flag) {
  static const char* const lowered[] = {"show_reflection",    "shadows_on",         "clouds_shadows",
                                        "use_shadow_mapping", "special_effects",    "use_eye_candy",
                                        "render_fog",         "show_weather",       "use_frame_buffer",
                                        "skybox_show_clouds", "skybox_show_sun",    "skybox_show_moons",
                                        "skybox_show_stars"};
  drop_all_gl_textures();
  set_actor_texture_cache_size(*poor_man_flag, small_actor_texture_cache);
  if (*poor_man_flag) {
    // The variables are written directly because the handlers of flags toggle: run on an option
    // that is already off, one would switch it on. The single refresh at the end then covers the
    // buffers for all of them.
    for (const char* name : lowered)
      if (option_record* option = find_option(name, INI_FILE_VAR)) *static_cast<int*>(option->var) = 0;
    // The far plane goes through its handler so that the projection follows. It is only ever
    // lowered here: 120 becomes 50, while 30 stays.
    if (option_record* far = find_option("far_plane", INI_FILE_VAR))
      if (option_float_value(far) > 50.0f) call_float_handler(far, 50.0f);
  } else {
    // Leaving the mode restores the table's initial values, not what the player had chosen before
    // it.
    for (const char* name : lowered)
      if (option_record* option = find_option(name, INI_FILE_VAR))
        *static_cast<int*>(option->var) = static_cast<int>(option->initial_value);
    if (option_record* far = find_option("far_plane", INI_FILE_VAR)) call_float_handler(far, far->initial_value);
  }
  refresh_gl_buffers_for_options();
}

// --- Fields coloured when the options window shows ---

static constexpr float FIELD_COLOUR[3] = {0.77f, 0.57f, 0.39f};
static constexpr float FIELD_ERROR_COLOUR[3] = {1.0f, 0.0f, 0.0f};

static void colour_field(const char* option_name, bool good) {
  const float* c = good ? FIELD_COLOUR : FIELD_ERROR_COLOUR;
  options_window_colour_value_widget(option_name, c[0], c[1], c[2]);
}

static bool is_folder(const char* path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as one; a path that does not exist
  // gives false.
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void colour_ttf_directory_field() { colour_field("ttf_directory", is_folder(ttf_directory)); }

void colour_language_field() {
  bool good = false;
  // Only a two-letter code is looked up on disk; other lengths are coloured as errors without a
  // test.
  if (strlen(language) == 2) {
    char path[512];
    snprintf_capped(path, sizeof(path), "%s/languages/%s", data_dir, language);
    good = is_folder(path);
  }
  colour_field("language", good);
}

// --- Console commands ---

void reset_video_options() {
  static const char* const names[] = {"video_width", "video_height", "video_mode", "full_screen"};
  for (const char* name : names) {
    option_record* option = find_option(name, 2);
    if (!option) continue;
    const int value = static_cast<int>(option->initial_value);
    // The table keeps the initial value as one number for all kinds of option, so the type has to
    // pick the matching setter.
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
  // The mode comes last, so the width and height already hold the window's size when its handler
  // runs.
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
    // A missing option, an empty default text or a name that cannot be matched leaves the font
    // alone, unsaved. The size below is reset all the same.
    if (c.default_text[0] && font_index >= 0 && set_multi_option_from_text(c.default_text, font_index) == 1) {
      mark_option_for_save(c.font_option, 2);
      options_window_show_value(option_table[font_index]);
    }
    if (find_option(c.size_option, 2)) {
      // Name and chat text take the effective UI scale, say 1.5, while the others go back to 1.0.
      set_float_option_by_name(c.size_option, c.ui_scaled ? effective_ui_scale : 1.0f);
      mark_option_for_save(c.size_option, 2);
    }
  }
  // Map marks have a size but no font option of their own, so they stand outside the table.
  if (find_option("mapmark_text_size_1", 2)) {
    set_float_option_by_name("mapmark_text_size_1", 1.0f);
    mark_option_for_save("mapmark_text_size_1", 2);
  }
}
