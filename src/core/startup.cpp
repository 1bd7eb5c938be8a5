// Start-up runs every step in a fixed order: the options table exists before any file is
// read, the configuration folder is known before "ov.ini" is read, the GL context exists
// before textures, fonts and windows, and the timers start only once everything their
// callbacks touch exists. Shutdown joins the network thread before anything it uses is freed.
#include "core/startup.h"

#include <SDL_net.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "actors/actor_drawing.h"
#include "actors/actors.h"
#include "actors/actor_defs.h"
#include "actors/emotes.h"
#include "chat/aliases.h"
#include "chat/afk.h"
#include "chat/buddy.h"
#include "chat/chat_channels.h"
#include "chat/chat_window.h"
#include "chat/command_table.h"
#include "chat/console.h"
#include "chat/emotes_window.h"
#include "chat/filters.h"
#include "chat/ignores.h"
#include "chat/notepad.h"
#include "chat/save_local.h"
#include "chat/server_popup.h"
#include "chat/text_buffer.h"
#include "chat/urls.h"
#include "config/client_state.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "config/options_window.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/key_bindings.h"
#include "core/main_loop.h"
#include "core/misc.h"
#include "core/queue.h"
#include "core/timers.h"
#include "engine/connection_log.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/actor_textures.h"
#include "gfx/extensions.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/images.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/hud.h"
#include "hud/icon_window.h"
#include "hud/game_window.h"
#include "hud/root_window_keys.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "items/counters.h"
#include "items/inventory.h"
#include "items/inventory_window.h"
#include "items/item_lists.h"
#include "items/manufacture.h"
#include "items/manufacture_window.h"
#include "items/trade.h"
#include "items/trade_log.h"
#include "login/langsel.h"
#include "login/loading_window.h"
#include "login/login.h"
#include "login/opening.h"
#include "login/passmngr.h"
#include "login/rules.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/server_profiles.h"
#include "net/updater.h"
#include "platform/gl_driver_pin.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "render/scene.h"
#include "render/sky.h"
#include "shader/shaders.h"
#include "sound/sound.h"
#include "ui/cursors.h"
#include "ui/map_window.h"
#include "ui/named_colours.h"
#include "ui/tabbed_windows.h"
#include "ui/text_box.h"
#include "ui/windows.h"
#include "windows/books.h"
#include "windows/dialogues.h"
#include "windows/encyclopedia.h"
#include "windows/encyclopedia_window.h"
#include "windows/invasion.h"
#include "windows/invasion_window.h"
#include "windows/knowledge.h"
#include "windows/floating_texts.h"
#include "windows/astrology.h"
#include "windows/misc_windows.h"
#include "windows/questlog.h"
#include "windows/questlog_window.h"
#include "windows/spell_windows.h"
#include "windows/spells.h"
#include "windows/range_stats.h"
#include "windows/session.h"
#include "windows/stats.h"
#include "windows/stats_tab.h"
#include "world/map.h"
#include "world/minimap.h"
#include "world/map_marks.h"
#include "world/map_root_window.h"
#include "world/mines.h"
#include "world/missiles.h"
#include "world/objects.h"
#include "world/particles.h"
#include "world/tile_map.h"
#include "world/weather.h"
#include "xml/xmlhelper.h"

int quit_requested = 0;
// The sound thread polls this through the atomic load set up in init_stuff.
int main_loop_done = 0;
// A value of 1 or more makes orvane_main execute the program again after the main loop.
int restart_requested = 0;
// Holds the current folder until init_stuff has chosen a server profile and copies that profile's
// folder here.
char cached_config_dir[256] = "./";
// Both timer ids are 0 while no timer runs; shutdown sets them back to 0 after removal.
SDL_TimerID fast_timer_id = 0;
SDL_TimerID half_second_timer_id = 0;

// Per run: the command line, unchanged.
static int program_argc = 0;
// Borrowed from main and not copied, so the argument array must outlive every reader below.
static char** program_argv = nullptr;
// Set when no language was configured: the language window comes first.
static bool language_selection_pending = false;

void set_program_arguments(int argc, char** argv) {
  program_argc = argc;
  program_argv = argv;
}

// Cuts the path at its last slash and moves from that folder to its sibling: "/app/bin/client"
// leads to "/app/Resources/data". A path without a slash starts from the current folder. A failure
// is printed to stderr, as the log is not open yet, and start-up goes on.
void change_to_data_directory(const char* program_path, int length) {
  char folder[PATH_BUFFER_SIZE];
  strncpy_capped(folder, program_path, sizeof(folder), static_cast<size_t>(length));
  char* slash = strrchr(folder, '/');
  if (slash) *slash = '\0';
  // For a program directly under the root, such as "/client", cutting at the slash leaves an empty
  // text, which chdir would refuse, so "/" is used. If only the second chdir fails, the process
  // stays in the program's folder.
  bool ok = (!slash || chdir(folder[0] ? folder : "/") == 0) && chdir("../Resources/data") == 0;
  if (!ok) fprintf(stderr, "Failed to change to data directory path\n");
}

// Matches whole arguments only and returns -1 for anything else, which lets the caller pass over
// unrelated arguments.
int log_level_from_argument(const char* argument) {
  static const struct {
    const char* long_form;
    const char* short_form;
    int level;
  } table[] = {
      {"--log_level=error", "-ll=e", LOG_LEVEL_ERROR},
      {"--log_level=warning", "-ll=w", LOG_LEVEL_WARNING},
      {"--log_level=info", "-ll=i", LOG_LEVEL_INFO},
      {"--log_level=debug", "-ll=d", LOG_LEVEL_DEBUG},
      {"--log_level=debug_verbose", "-ll=dv", LOG_LEVEL_DEBUG_VERBOSE},
  };
  if (strcmp(argument, "--debug") == 0) return LOG_LEVEL_DEBUG_VERBOSE;
  for (const auto& row : table)
    if (strcmp(argument, row.long_form) == 0 || strcmp(argument, row.short_form) == 0) return row.level;
  return -1;
}

void read_log_level_arguments() {
  // Index 0 is the program name. Each recognised argument sets the level anew, so the last one on
  // the command line wins.
  for (int i = 1; i < program_argc; ++i) {
    int level = log_level_from_argument(program_argv[i]);
    if (level >= 0) change_log_level(level);
  }
}

// Builds one option line from a short option and, where there is one, its value: "-x" followed by
// "5" gives "-x 5", while "-x=5" stands alone. An argument that begins with a dash is taken as the
// next option, so a negative value must be written with the equals sign.
void short_option_line(int argc, char** argv, int i, char* out, int out_size) {
  const char* arg = argv[i];
  // The test for the last argument must come before the look at argv[i + 1], which would be the
  // null pointer that ends the array.
  bool alone = strchr(arg, '=') != nullptr || i == argc - 1 || argv[i + 1][0] == '-';
  if (alone)
    snprintf_capped(out, static_cast<size_t>(out_size), "%s", arg);
  else
    snprintf_capped(out, static_cast<size_t>(out_size), "%s %s", arg, argv[i + 1]);
}

void apply_command_line_options() {
  for (int i = 1; i < program_argc; ++i) {
    const char* arg = program_argv[i];
    // Also passes over the separate values of short options, which short_option_line has already
    // joined to the option before them.
    if (arg[0] != '-') continue;
    // The macOS display-mode switch of the launcher means nothing here; its YES/NO value
    // does not begin with a dash and is skipped in its own turn.
    if (strcmp(arg, "-AppleMagnifiedMode") == 0) continue;
    if (arg[1] == '-') {
      // Long options carry their value in the same argument, so dropping the two dashes leaves the
      // whole option line.
      apply_option_line(arg + 2, COMMAND_LINE_VAR);
    } else {
      char line[200];
      // The line keeps its single leading dash, which the next call steps over.
      short_option_line(program_argc, program_argv, i, line, sizeof(line));
      apply_option_line(line + 1, SHORT_NAME_VAR);
    }
  }
}

const char* last_command_line_argument() { return program_argc >= 2 ? program_argv[program_argc - 1] : ""; }

// Runs after cache_setup_top in init_stuff. The shrink callback strips a cached model down,
// whereas delete_o3d_cache at shutdown frees the models whole.
void init_o3d_cache() {
  o3d_cache = cache_new_named("O3d cache", 1500, nullptr);
  cache_set_shrink_callback(o3d_cache, strip_o3d_model);
  cache_set_expiry(o3d_cache, 300000);
}

// Ends a failed start: SDL is shut down, the fatal window shown, the process ended.
[[noreturn]] static void fatal_start_exit(const char* file, int line, const char* message, int code) {
  // This path ends the process without run_shutdown_sequence. The exit code tells the failures
  // apart: 2 for the network library, 3 for the rules, 1 for the others.
  SDL_Quit();
  fatal_error_window(file, line, "%s", message);
  exit(code);
}

// The tabbed windows open through the managed windows, and their tabs' owners build the tabs.
static void wire_tabbed_windows() {
  // The position in each array is the tab's position, so a builder must keep its index. The copies
  // need the target arrays to have room for four entries, and they are filled before the openers
  // are registered.
  const tab_builder stats[4] = {init_stats_tab, init_knowledge_tab, init_counters_tab, init_session_tab};
  const tab_builder help[4] = {init_help_tab, init_skills_tab, init_encyclopedia_tab, attach_rules_to_tab};
  std::copy(stats, stats + 4, stats_tab_builders);
  std::copy(help, help + 4, help_tab_builders);
  info_tab_builders[0] = fill_notepad_window;
  info_tab_builders[1] = fill_url_window;
  register_tabbed_window_openers();
  register_options_window();
}

// Takes the key of a translated loading message; steps without a key call advance_loading_progress
// with their text directly. Usable once the loading window has been shown.
static void progress(const char* key, float percent) { advance_loading_progress(loading_message(key), percent); }

// The steps between opening the window and the loading window, and the loading-window
// steps whose increments add up to exactly 100.
void init_stuff() {
  // The relative file names used from here on, such as "servers.lst" and the texture paths, are
  // resolved against this folder. A failure is logged and start-up goes on from the current one.
  if (chdir(data_dir) != 0) LOG_ERROR("%s() chdir(\"%s\") failed: %s\n", "init_stuff", data_dir, strerror(errno));
  last_auto_save_time = time(nullptr);
  init_xz_tables();
  init_zip_table();
  init_text_buffer();
  // What the text widgets ask of the chat and the game.
  message_hidden_by_filter = line_hidden_by_filter;
  textedit_game = {request_game_date, game_time_in_seconds, read_your_tile_position};
  // A buddy's log-on or request flashes the buddy icon of the icon bar.
  buddy_icon_flasher = flash_icon_by_name;
  wire_tabbed_windows();

  load_server_profiles("servers.lst");
  // The profile has to be selected before the configuration folder is copied below, since that
  // folder depends on the server.
  select_server_profile();
  alloc_sound_data();
  // The sound thread ends its loop once the main loop has ended.
  sound_thread_world.exit_requested = [] { return __atomic_load_n(&main_loop_done, __ATOMIC_ACQUIRE); };
  strcpy_capped(cached_config_dir, server_config_dir(), sizeof(cached_config_dir));

  if (!load_ini_options()) {
    char message[80];
    snprintf_capped(message, sizeof(message), "Failure reading %s", "ov.ini");
    fprintf(stderr, "%s", message);
    LOG_ERROR("%s", message);
    fatal_start_exit(__FILE__, __LINE__, message, 1);
  }
  // Applied after "ov.ini", so a value given on the command line replaces the one from the file
  // for this run.
  apply_command_line_options();
  if (language[0] == '\0') {
    // The flag has to be kept separately because the next line fills in the language, after which
    // the text no longer shows that none was configured. English serves for the translations and
    // the encyclopedia until the user chooses.
    language_selection_pending = true;
    strcpy_capped(language, "en", sizeof(language));
    LOG_INFO("No language set so defaulting to [%s] and using language selection window", "en");
  }
  mark_options_loaded();
  check_data_dir();

  // libxml2 is initialised here on the main thread, before the first XML file is read, and the
  // input callbacks must be registered before that too.
  xmlInitParser();
  register_xml_input_callbacks();
  init_chat_window_channels();
  register_chat_window_toggle();
  load_named_colours();

  if (!font_load_all()) {
    LOG_ERROR("%s\n", fataldataerror_str);
    fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, fataldataerror_str);
    fatal_start_exit(__FILE__, __LINE__, fataldataerror_str, 1);
  }
  resolve_pending_multi_selects();
  // Must follow the options and the language fallback above, because the language decides which
  // files are read.
  load_translation_files();

  // The window brings the GL context, so whatever creates textures has to stay below this line.
  // The windows built below also take their size from window_width and window_height.
  open_game_window();
  platform_keep_gl_driver_loaded();
  cache_setup_top(32);
  init_texture_system();
  init_o3d_cache();
  load_continent_map_lists();

  create_game_root_window(window_width, window_height);
  build_console_window(window_width, window_height);
  setup_map_window(window_width, window_height);
  build_login_window(window_width, window_height);
  // The loading window is shown here, so the progress calls start only after this line.
  win_show(take_snapshot(window_width, window_height, 0));

  progress("init_opengl", 5);
  LOG_DEBUG("Init extensions.");
  init_gl_extension_support();
  LOG_DEBUG("Init extensions done");
  LOG_DEBUG("Init eyecandy");
  ec_setup_engine();
  LOG_DEBUG("Init eyecandy done");
  init_custom_update();
  // The options were read before a GL context existed, so the handlers that need one run again now
  // that the extensions are known.
  rerun_gl_option_handlers();

  progress("init_random", 4);
  // The seed has a resolution of one second, so two starts within the same second get the same
  // sequence from rand.
  srand(static_cast<unsigned>(time(nullptr)));
  progress("load_ignores", 1);
  read_ignore_files();
  progress("load_filters", 2);
  read_filter_files();
  progress("load_lists", 2);
  read_harvestable_names();
  read_entrable_names();
  load_knowledge_list();
  load_mine_types_xml();
  progress("load_cursors", 5);
  read_cursor_image();
  // Works from the image read in the line above, and the cursor selected next must already have
  // been made.
  make_sdl_cursors();
  select_mouse_cursor(7);
  progress("bld_glow", 3);
  build_glow_table();
  progress("init_lists", 2);
  advance_loading_progress("init particles", 4);
  clear_ground_tile_table();
  clear_light_table();
  // Released near the end of run_shutdown_sequence, after the particles.
  main_bbox_tree = alloc_empty_bbox_tree();
  init_particles();

  progress("init_audio", 1);
  read_sound_config_file("sound/sound_config.xml");
  progress("init_actor_defs", 4);
  // The tables are emptied before loading so that the loader starts from a known state; without
  // definitions the client cannot go on, and the start ends here.
  clear_actor_definitions();
  LOG_DEBUG("Init actor defs");
  if (!load_actor_definitions()) {
    LOG_ERROR("%s", ACTOR_DEFS_FATAL_TEXT);
    fatal_start_exit(__FILE__, __LINE__, ACTOR_DEFS_FATAL_TEXT, 1);
  }
  LOG_DEBUG("Init actor defs done");
  load_emote_definitions();
  load_missile_definitions();
  progress("load_map_tiles", 4);
  load_ground_tile_textures();
  progress("init_lights", 4);
  fill_daylight_colour_tables();
  precompute_sun_positions();
  set_default_gl_material();
  LOG_DEBUG("Init lights");
  configure_gl_light_slots();
  LOG_DEBUG("Init done");
  // Light slots are configured first and then switched off, so no point light shines before
  // something turns it on.
  switch_off_point_lights();
  progress("init_logs", 4);
  open_connection_log();
  progress("read_config", 2);
  restore_client_state();
  progress("init_weather", 3);
  setup_weather_system();
  fill_experience_table();
  progress("load_icons", 4);
  hud_button_textures[0] = register_texture("textures/gamebuttons.dds", 0);
  hud_button_textures[1] = register_texture("textures/gamebuttons2.dds", 0);
  progress("load_textures", 4);
  console_texture = register_texture("textures/console.dds", 0);

  advance_loading_progress("init item textures", 5);
  // File numbers start at 1 and array slots at 0, so "textures/items3.dds" fills slot 2. A number
  // without a file leaves its slot unchanged and the loop goes on, so gaps in the numbering do no
  // harm.
  for (int n = 1; n <= ITEM_IMAGE_TEXTURES; ++n) {
    char name[64], found[128];
    snprintf_capped(name, sizeof(name), "textures/items%d.dds", n);
    if (resolve_image_file_name(name, found, sizeof(found))) item_image_textures[n - 1] = register_texture(found, 0);
  }
  advance_loading_progress("init portraits", 5);
  load_npc_portraits();
  advance_loading_progress("init textures", 5);
  legend_texture = register_texture("maps/legend.dds", 0);
  ground_detail_texture = register_texture("textures/ground_detail.dds", 0);
  prepare_login_screen();
  read_spells_definitions();

  progress("init_network", 5);
  // Must succeed before open_server_connection, which the end of this function may call.
  if (SDLNet_Init() == -1) {
    LOG_ERROR("%s: %s\n", net_str, SDLNet_GetError());
    fprintf(stderr, "%s: %s\n", net_str, SDLNet_GetError());
    SDLNet_Quit();
    fatal_start_exit(__FILE__, __LINE__, net_str, 2);
  }
  progress("init_timers", 5);
  // SDL needs its timer subsystem before a timer can be added; the two timers themselves start
  // further down.
  if (SDL_InitSubSystem(SDL_INIT_TIMER) == -1) {
    LOG_ERROR("%s: %s\n", timer_fail_str, SDL_GetError());
    fprintf(stderr, "%s: %s\n", timer_fail_str, SDL_GetError());
    fatal_start_exit(__FILE__, __LINE__, timer_fail_str, 1);
  }

  progress("load_encyc", 5);
  char index_path[250];
  snprintf_capped(index_path, sizeof(index_path), "languages/%s/Encyclopedia/index.xml", language);
  // A language without its own encyclopedia falls back to the English index: with "de" and no such
  // file, the path becomes "languages/en/Encyclopedia/index.xml".
  if (!vfs_exists(index_path)) snprintf_capped(index_path, sizeof(index_path), "languages/%s/Encyclopedia/index.xml", "en");
  load_encyclopedia_index(index_path);
  load_key_bindings();
  // Needs the complete set of bindings, so it follows the load.
  log_shadowed_key_bindings();
  setup_buddy_list();
  register_emotes_window();
  register_inventory_window();
  register_minimap_window();
  register_trade_window();
  register_magic_window();
  register_ranging_window();
  register_manufacture_window();
  register_questlog_window();
  register_invasion_window();
  read_chan_names();
  if (autoupdate) start_mirror_update();
  if (customupdate) start_custom_update();

  // The rules must be loaded before the choice of the first window below, which may build the
  // rules window from them.
  if (!load_rules_xml()) {
    LOG_ERROR("%s", notfound_str);
    fprintf(stderr, "%s\n", notfound_str);
    fatal_start_exit(__FILE__, __LINE__, notfound_str, 3);
  }
  install_derived_attribute_formulas();
  init_skill_display_table();
  reset_floating_texts();
  initialize_books_registry();
  progress("init_display", 5);

  // From here on the callbacks can run alongside the rest of start-up, so anything they use must
  // be set up above. The ids are kept for run_shutdown_sequence.
  fast_timer_id = start_timer(13, fast_timer_tick);
  half_second_timer_id = start_timer(500, half_second_timer_tick);

  char notice[300];
  // The format comes from the translated strings and must take exactly one text argument. The line
  // goes to the text buffer prepared at the top of this function.
  snprintf_capped(notice, sizeof(notice), datadir_location_str, data_dir);
  add_coloured_text_line(24, 3, notice, -1);
  const char* config_dir = server_config_dir();
  if (config_dir && *config_dir) {
    snprintf_capped(notice, sizeof(notice), config_location_str, config_dir);
    add_coloured_text_line(24, 3, notice, -1);
  }

  progress("prep_op_win", 7);
  // Built even when another window is shown first, because the rules window is handed its id.
  int opening_window = build_opening_window(window_width, window_height);
  if (windowed_chat == 2) open_chat_window();
  register_console_commands("commands.lst");
  load_alias_ini();

  // Without a loaded sound configuration the sound is turned off whatever enable_sound says. With
  // one, enable_sound decides, and a zero leaves the sound state as it is.
  if (!sound_config_loaded())
    turn_sound_off();
  else if (enable_sound)
    turn_sound_on();
  close_loading_window();

  // A missing language takes precedence over the rules, and the rules over the connection. Of the
  // three outcomes only the one with both settled connects from here.
  if (have_language && !language_selection_pending) {
    if (rules_accepted) {
      win_show(opening_window);
      open_server_connection();
    } else {
      win_show(build_rules_window(window_width, window_height, opening_window, 15));
    }
  } else {
    build_langsel_window();
  }
  if (use_frame_buffer) rebuild_reflection_target(window_width, window_height);
  setup_sky_resources();
  init_popup_colours();
  probe_reflection_fbo_orientation();
  log_pending_gl_errors(__FILE__, __LINE__);
  LOG_DEBUG("Init done!");
}

// The text is logged before the action runs, so after a hang or crash the last log line names the
// step concerned. The do-while makes the macro one statement, usable after a bare if. An action
// must not contain a comma outside parentheses, as the preprocessor would split it into a further
// argument.
#define SHUTDOWN_STEP(text, action) \
  do {                              \
    LOG_INFO("%s", text);           \
    action;                         \
  } while (0)

// Called by run_shutdown_sequence after the GL window and SDL are gone, so a step added here must
// not make GL or SDL video calls.
void cleanup_mem() {
  SHUTDOWN_STEP("destroy_url_list()", destroy_url_list());
  SHUTDOWN_STEP("history_destroy()", history_destroy());
  SHUTDOWN_STEP("command_cleanup()", command_cleanup());
  SHUTDOWN_STEP("destroy_buddy_queue()", destroy_buddy_queue());
  SHUTDOWN_STEP("cleanup_manufacture()", cleanup_manufacture());
  SHUTDOWN_STEP("cleanup_text_buffers()", cleanup_text_buffers());
  SHUTDOWN_STEP("destroy_all_actors()", {
    destroy_all_actors();
    free_near_actor_list();
  });
  SHUTDOWN_STEP("cleanup_lights()", cleanup_lights());
  // The placed objects go before the definitions they were made from.
  SHUTDOWN_STEP("destroy_all_2d_objects()", destroy_all_2d_objects());
  SHUTDOWN_STEP("destroy_all_2d_object_defs()", destroy_all_2d_object_defs());
  SHUTDOWN_STEP("destroy_all_3d_objects()", destroy_all_3d_objects());
  // Deleting the cache with its free callback set frees every cached 3D object file whole.
  SHUTDOWN_STEP("cache_delete()", delete_o3d_cache());
  SHUTDOWN_STEP("free_texture_cache()", free_texture_cache());
  // The top cache goes after the model and texture caches. Its pointer is cleared so that nothing
  // is left pointing at the freed cache.
  SHUTDOWN_STEP("cache_delete()", {
    cache_delete(cache_system);
    cache_system = nullptr;
  });
  SHUTDOWN_STEP("cleanup_mapinfo()", cleanup_mapinfo());
  SHUTDOWN_STEP("destroy_hash_table()", {
    destroy_hash_table(server_marks);
    server_marks = nullptr;
  });
  SHUTDOWN_STEP("video_modes[]", free_video_mode_names());
}

// Stops the threads and timers first, then takes down the game data, then the GL objects with
// their context, and last the memory and the log. A new step belongs before the release of
// whatever it still uses.
void run_shutdown_sequence() {
  LOG_INFO("%s", "Client closing");
  SHUTDOWN_STEP("SDL_WaitThread(network_thread)", wait_for_network_thread());
  // The timers go right after the network thread: their callbacks touch sound, inventory,
  // particles and the connection, all of which are taken down below.
  SHUTDOWN_STEP("SDL_RemoveTimer()", {
    remove_timer_and_wait(fast_timer_id);
    fast_timer_id = 0;
  });
  // Waiting for the removal matters: a callback still running could otherwise touch data that the
  // following steps free.
  SHUTDOWN_STEP("SDL_RemoveTimer()", {
    remove_timer_and_wait(half_second_timer_id);
    half_second_timer_id = 0;
  });
  // queue_destroy requires that no other thread still uses the queue, so this must stay below the
  // wait for the network thread.
  SHUTDOWN_STEP("queue_destroy()", destroy_message_queue());
  SHUTDOWN_STEP("free_pm_log()", free_pm_log());
  SHUTDOWN_STEP("save_local_date()", save_local_date());
  SHUTDOWN_STEP("destroy_sound()", destroy_sound());
  SHUTDOWN_STEP("clear_sound_data()", clear_sound_data());
  SHUTDOWN_STEP("ec_destroy_all_effects()", ec_destroy_all_effects());
  // The map and its buffers exist only if a map was loaded, which is not so when the user quits
  // from the login screens.
  if (map_loaded) {
    SHUTDOWN_STEP("destroy_map()", destroy_map());
    SHUTDOWN_STEP("free_buffers()", free_buffers());
  }
  SHUTDOWN_STEP("cleanup_dialogues()", cleanup_dialogues());
  SHUTDOWN_STEP("passmngr_destroy()", passmngr_destroy());
  SHUTDOWN_STEP("unload_questlog()", unload_questlog());
  SHUTDOWN_STEP("save_item_lists()", save_item_lists());
  SHUTDOWN_STEP("free_emotes()", free_emotes());
  SHUTDOWN_STEP("free_actor_defs()", free_actor_defs());
  SHUTDOWN_STEP("free_vars()", free_vars());
  SHUTDOWN_STEP("cleanup_rules()", cleanup_rules());
  SHUTDOWN_STEP("cleanup_floating_messages()", cleanup_floating_messages());
  SHUTDOWN_STEP("cleanup_counters()", cleanup_counters());
  SHUTDOWN_STEP("cleanup_chan_names()", cleanup_chan_names());
  SHUTDOWN_STEP("cleanup_hud()", cleanup_hud());
  SHUTDOWN_STEP("destroy_trade_log()", destroy_trade_log());
  SHUTDOWN_STEP("destroy_invasion_window()", destroy_invasion_window());
  SHUTDOWN_STEP("destroy_user_menus()", destroy_user_menus());
  SHUTDOWN_STEP("destroy_all_root_windows()", destroy_all_root_windows());
  SHUTDOWN_STEP("end_particles()", end_particles());
  SHUTDOWN_STEP("free_bbox_tree()", {
    free_bbox_tree(main_bbox_tree);
    main_bbox_tree = nullptr;
  });
  SHUTDOWN_STEP("free_astro_buffer()", free_astro_buffer());
  SHUTDOWN_STEP("free_translations()", free_translations());
  SHUTDOWN_STEP("free_skybox()", free_skybox());
  SHUTDOWN_STEP("SDL_QuitSubSystem(SDL_INIT_AUDIO)", SDL_QuitSubSystem(SDL_INIT_AUDIO));
  // Both timers were removed near the start of this sequence, so none is left when their subsystem
  // goes.
  SHUTDOWN_STEP("SDL_QuitSubSystem(SDL_INIT_TIMER)", SDL_QuitSubSystem(SDL_INIT_TIMER));
  SHUTDOWN_STEP("stopp_custom_update()", stopp_custom_update());
  SHUTDOWN_STEP("clear_zip_archives()", clear_zip_archives());
  SHUTDOWN_STEP("clean_update()", clean_update());
  SHUTDOWN_STEP("cleanup_tcp()", cleanup_tcp());
  if (use_frame_buffer) SHUTDOWN_STEP("free_reflection_framebuffer()", free_reflection_framebuffer());
  SHUTDOWN_STEP("cursors_cleanup()", cursors_cleanup());
  SHUTDOWN_STEP("free_shaders()", free_shaders());
  // Every GL object goes while its context is current; after gl_window_cleanup a delete
  // would reach no context, and cleanup_mem frees only the memory of the texture table.
  SHUTDOWN_STEP("drop_all_gl_textures()", {
    // The texture threads stop first, so that dropping the actor textures queues no new work.
    free_actor_textures();
    drop_all_gl_textures();
    font_free_faces();
  });
  SHUTDOWN_STEP("gl_window_cleanup()", gl_window_cleanup());
  SHUTDOWN_STEP("SDL_Quit()", SDL_Quit());
  SHUTDOWN_STEP("cleanup_mem()", cleanup_mem());
  // Releases libxml2's global state, so it has to follow the last step that handles XML data.
  SHUTDOWN_STEP("xmlCleanupParser()", xmlCleanupParser());
  SHUTDOWN_STEP("FreeXML()", FreeXML());
  SHUTDOWN_STEP("Free servers list", free_server_profiles());
  SHUTDOWN_STEP("final_sound_exit()", final_sound_exit());
  // Logging closes last because each step above writes a line before it acts; the closing message
  // therefore goes to stdout.
  SHUTDOWN_STEP("exit_logging()", {
    close_connection_log();
    exit_logging();
  });
  printf("Exit Complete\n");
  fflush(stdout);
}

// A relative program path would be resolved against the data folder we changed into, so the
// restart executes the running program's own file.
static void restart_program(char** argv) {
  LOG_INFO("Restarting %s\n", argv[0]);
  char self[PATH_MAX];
  // readlink does not terminate the text it writes, so one byte is held back for the zero added
  // below.
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) {
    fprintf(stderr, "Restart failed: cannot find the program file: %s\n", strerror(errno));
    return;
  }
  self[n] = '\0';
  // On success execv does not return, so the line after it is reached only on failure. The new run
  // gets the same arguments as this one.
  execv(self, argv);
  fprintf(stderr, "Restart of %s failed: %s\n", self, strerror(errno));
}

int orvane_main(int argc, char** argv) {
  // The data folder comes first so that the log opened below, given by a relative name, lands
  // there.
  if (argc >= 1) change_to_data_directory(argv[0], static_cast<int>(strlen(argv[0])));
  set_program_arguments(argc, argv);
  // The level is known before the log opens, so its first lines are stamped like the rest.
  read_log_level_arguments();
  start_logging("log");
  // The fatal messages in init_stuff use these strings, so they are set before it runs.
  init_localised_strings();
  // Every option must be registered before init_stuff applies "ov.ini" and the command line.
  register_all_options();
  ENTER_DEBUG_MARK("init stuff");
  init_stuff();
  LEAVE_DEBUG_MARK("init stuff");
  run_main_loop();
  // Files the updater replaced take effect in a new run, as does a newly chosen language.
  if (restart_requested >= 1 || updated_file_count() > 0) restart_program(argv);
  // Also reached when a requested restart failed, so the exit code does not show that failure.
  return 0;
}
