// Every option of the client, registered in the order the options window shows them on each
// tab. The order matters beyond display: lookups find the first of two entries with the same
// name, and the options file writer appends missing options in table order.
#include <cfloat>
#include <climits>

#include "actors/actors.h"
#include "chat/afk.h"
#include "chat/buddy.h"
#include "chat/chat_window.h"
#include "chat/console.h"
#include "chat/filters.h"
#include "chat/server_popup.h"
#include "chat/text_buffer.h"
#include "chat/urls.h"
#include "config/ini_file.h"
#include "config/option_handlers.h"
#include "config/options.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/fonts.h"
#include "gfx/video_options.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "items/counters.h"
#include "items/inventory.h"
#include "items/manufacture.h"
#include "items/trade_log.h"
#include "login/login.h"
#include "login/passmngr.h"
#include "net/dispatcher.h"
#include "net/updater.h"
#include "render/camera.h"
#include "render/reflection.h"
#include "render/scene.h"
#include "render/sky.h"
#include "render/water.h"
#include "sound/sound.h"
#include "ui/cursors.h"
#include "ui/map_window.h"
#include "ui/windows.h"
#include "windows/dialogues.h"
#include "windows/misc_windows.h"
#include "world/map_marks.h"
#include "world/particles.h"
#include "world/pathfinder.h"
#include "world/weather.h"

void register_all_options() {
  // Tab 0, "Controls".
  register_option(OPT_BOOL, "sit_lock", "sl", &sit_lock, flip_option_flag, "Sit Lock", 0, "Sit Lock.", 0);
  register_option(OPT_BOOL, "always_pathfinding", "alwayspathfinding", &always_pathfinding, flip_option_flag,
                  "Extend the range of the walk cursor", 0, "Extend the range of the walk cursor.", 0);
  register_option(OPT_BOOL, "target_close_clicked_creature", "targetcloseclickedcreature",
                  &target_close_clicked_creature, flip_option_flag, "Target creature if you click close to it", 1,
                  "Target creature if you click close to it.", 0);
  register_option(OPT_BOOL, "move_to_attacked", "movetoattacked", &move_to_attacked, flip_option_flag,
                  "Move to attacked creature if too far away", 1, "Move to attacked creature if too far away.", 0);
  register_option(OPT_BOOL, "open_close_clicked_bag", "openupcloseclickedbag", &open_close_clicked_bag,
                  flip_option_flag, "Open a bag if you click close to it", 1, "Open a bag if you click close to it.",
                  0);
  register_option(OPT_BOOL, "pf_search_destination_area", "pfsearchdest", &pf_search_destination_area, flip_option_flag,
                  "Less strict pathfinding", 1, "Less strict pathfinding.", 0);
  register_option(OPT_BOOL, "disable_focus_clickthrough", "dfct", &disable_focus_clickthrough,
                  change_disable_focus_clickthrough, "Disable click through on focus", 0,
                  "Disable click through on focus.", 0);
  register_option(OPT_BOOL, "use_floating_messages", "floating", &use_floating_messages, flip_option_flag,
                  "Floating Messages", 1, "Floating Messages.", 0);
  register_option(OPT_BOOL, "floating_session_counters", "floatingsessioncounters", &floating_session_counters,
                  flip_option_flag, "Floating Session Counters", 0, "Floating Session Counters.", 0);
  register_option(OPT_BOOL, "use_keypress_dialog_boxes", "keypressdialogues", &use_keypress_dialog_boxes,
                  flip_option_flag, "Keypresses in dialogue boxes", 0, "Keypresses in dialogue boxes.", 0);
  register_option(OPT_BOOL, "use_full_dialogue_window", "keypressdialoguesfullwindow", &use_full_dialogue_window,
                  flip_option_flag, "Keypresses allowed anywhere in dialogue boxes", 0,
                  "Keypresses allowed anywhere in dialogue boxes.", 0);
  register_option(OPT_BOOL, "use_cursor_on_animal", "useanimal", &use_cursor_on_animal, flip_option_flag,
                  "For animals, right click includes use cursor", 0, "For animals, right click includes use cursor.",
                  0);
  register_option(OPT_BOOL, "disable_double_click", "disabledoubleclick", &disable_double_click, flip_option_flag,
                  "Disable double-click button safety", 0, "Disable double-click button safety.", 0);
  register_option(OPT_BOOL, "auto_disable_ranging_lock", "adrl", &auto_disable_ranging_lock, flip_option_flag,
                  "Auto-disable Ranging Lock when under attack", 1, "Auto-disable Ranging Lock when under attack.", 0);
  register_option(OPT_BOOL, "achievements_ctrl_click", "achievementsctrlclick", &achievements_ctrl_click,
                  flip_option_flag, "Control click required to view achievements", 0,
                  "Control click required to view achievements.", 0);
  register_option(OPT_BOOL, "independant_quickbar_action_modes", "iqbam", &independant_quickbar_action_modes,
                  flip_option_flag, "Use independant action modes for quick-bar window", 0,
                  "Use independant action modes for quick-bar window.", 0);
  register_option(OPT_BOOL, "independant_inventory_action_modes", "iiwam", &independant_inventory_action_modes,
                  flip_option_flag, "Use independant action modes for inventory window", 0,
                  "Use independant action modes for inventory window.", 0);
  register_option(OPT_INT, "mouse_limit", "lmouse", &mouse_limit, store_non_negative_int, "Mouse Limit", 15,
                  "Mouse Limit.", 0, 1, INT_MAX);
  register_option(OPT_BOOL, "osx_right_mouse_cam", "osxrightmousecam", &osx_right_mouse_cam, flip_option_flag,
                  "Rotate Camera with right mouse button", 0, "Rotate Camera with right mouse button.", 0);
  register_option(
      OPT_BOOL, "emulate_3_button_mouse", "emulate3buttonmouse", &emulate_3_button_mouse, flip_option_flag,
      "Emulate a 3 Button Mouse", 0,
      "If you have a 1 Button Mouse you can use <apple> click to emulate a rightclick. Needs client restart.", 0);
  register_option(OPT_MULTI, "trade_log_mode", "tradelogmode", &trade_log_mode, store_non_negative_int, "Trade log", 0,
                  "Trade log.", 0, "Do not log trades", "Log only to console", "Log only to file",
                  "Log to console and file", nullptr);

  // Tab 1, "HUD".
  register_option(OPT_BOOL, "show_fps", "fps", &show_fps, flip_option_flag, "Show FPS", 1, "Show FPS.", 1);
  register_option(OPT_BOOL, "view_analog_clock", "analog", &view_analog_clock, flip_option_flag, "Analog Clock", 1,
                  "Analog Clock.", 1);
  register_option(OPT_BOOL, "view_digital_clock", "digit", &view_digital_clock, flip_option_flag, "Digital Clock", 1,
                  "Digital Clock.", 1);
  register_option(OPT_BOOL, "view_knowledge_bar", "knowledge_bar", &view_knowledge_bar, flip_option_flag,
                  "Knowledge Bar", 1, "Knowledge Bar.", 1);
  register_option(OPT_BOOL, "view_hud_timer", "timer", &view_hud_timer, flip_option_flag, "Countdown/Stopwatch Timer",
                  1, "Countdown/Stopwatch Timer.", 1);
  register_option(OPT_BOOL, "show_game_seconds", "show_game_seconds", &show_game_seconds, flip_option_flag,
                  "Show Game Seconds", 0, "Show Game Seconds.", 1);
  register_option(OPT_BOOL, "show_stats_in_hud", "sstats", &show_stats_in_hud, flip_option_flag, "Stats In HUD", 0,
                  "Stats In HUD.", 1);
  register_option(OPT_BOOL, "show_statbars_in_hud", "sstatbars", &show_statbars_in_hud, flip_option_flag,
                  "StatBars In HUD", 0, "StatBars In HUD.", 1);
  register_option(OPT_BOOL, "show_action_bar", "ssactionbar", &show_action_bar, change_show_action_bar,
                  "Action Points Bar in HUD", 0, "Action Points Bar in HUD.", 1);
  register_option(OPT_BOOL, "show_last_health_change_always", "slhca", &show_last_health_change_always,
                  flip_option_flag, "Always Show The Last Health Change", 0, "Always Show The Last Health Change.", 1);
  register_option(OPT_BOOL, "show_indicators", "showindicators", &show_indicators, toggle_indicators,
                  "Show Status Indicators in HUD", 1, "Show Status Indicators in HUD.", 1);
  register_option(OPT_BOOL, "logo_click_to_url", "logoclick", &logo_click_to_url, flip_option_flag, "Logo Click To URL",
                  0, "Logo Click To URL.", 1);
  register_option(OPT_STRING, "logo_link", "logolink", logo_link, copy_option_text, "Logo Link", sizeof(logo_link),
                  "Logo Link.", 1);
  register_option(OPT_BOOL, "show_help_text", "shelp", &show_help_text, flip_option_flag, "Help Text", 1, "Help Text.",
                  1);
  register_option(OPT_BOOL, "always_enlarge_text", "aetext", &always_enlarge_text, flip_option_flag,
                  "Always Enlarge Text", 1, "Always Enlarge Text.", 1);
  register_option(OPT_BOOL, "show_item_desc_text", "showitemdesctext", &show_item_desc_text, flip_option_flag,
                  "Item Description Text", 1, "Item Description Text.", 1);
  register_option(OPT_BOOL, "use_alpha_border", "aborder", &use_alpha_border, flip_option_flag, "Alpha Border", 1,
                  "Alpha Border.", 1);
  register_option(OPT_BOOL, "use_alpha_banner", "abanner", &use_alpha_banner, flip_option_flag,
                  "Alpha Behind Name/Health Text", 0, "Alpha Behind Name/Health Text.", 1);
  register_option(OPT_BOOL, "cm_banner_disabled", "cmbanner", &cm_banner_disabled, flip_option_flag,
                  "Disable Name/Health Text Context Menu", 0, "Disable Name/Health Text Context Menu.", 1);
  register_option(OPT_BOOL, "windows_on_top", "wot", &windows_on_top, change_windows_on_top, "Windows On Top", 0,
                  "Windows On Top.", 1);
  register_option(OPT_BOOL, "opaque_window_backgrounds", "opaquewin", &opaque_window_backgrounds, flip_option_flag,
                  "Use Opaque Window Backgrounds", 0, "Use Opaque Window Backgrounds.", 1);
  register_option(OPT_INT, "buff_icon_size", "bufficonsize", &buff_icon_size, change_buff_icon_size, "Buff Icon Size",
                  32, "The size of the icons of the active buffs.  Icons are not displayed when size set to zero.", 1,
                  0, 48);
  register_option(OPT_BOOL, "relocate_quickbar", "requick", &relocate_quickbar, change_relocate_quickbar,
                  "Relocate Quickbar", 0, "Relocate Quickbar.", 1);
  register_option(OPT_BOOL, "relocate_quickspells", "requickspells", &relocate_quickspells, change_relocate_quickspells,
                  "Relocate Quick Spells", 0, "Relocate Quick Spells.", 1);
  register_option(OPT_INT, "num_quickbar_slots", "numqbslots", &num_quickbar_slots, store_non_negative_int,
                  "Number Of Quickbar Item Slots", 6, "Number Of Quickbar Item Slots.", 1, 1, 12);
  register_option(OPT_INT, "num_quickspell_slots", "numqsslots", &num_quickspell_slots, store_non_negative_int,
                  "Number Of Quickbar Spell Slots", 6, "Number Of Quickbar Spell Slots.", 1, 1, 12);
  register_option(OPT_INT, "max_food_level", "maxfoodlevel", &max_food_level, store_non_negative_int,
                  "Maximum Food Level", 45, "Maximum Food Level.", 1, 10, 200);
  register_option(OPT_INT, "wanted_num_recipe_entries", "wantednumrecipeentries", &wanted_num_recipe_entries,
                  set_recipe_entry_count, "Number of recipe entries", 10, "Number of recipe entries.", 1, 4,
                  MAX_RECIPE_ENTRIES);
  register_option(OPT_INT, "exp_log_threshold", "explogthreshold", &exp_log_threshold, store_non_negative_int,
                  "Log exp gain to console", 5000,
                  "If you gain experience of this value or over, then a console message will be written.  Set the "
                  "value to zero to disable completely.",
                  1, 0, INT_MAX);
  register_option(OPT_STRING, "npc_mark_template", "npcmarktemplate", npc_mark_template, copy_option_text,
                  "NPC map mark template", sizeof(npc_mark_template),
                  "The template used when setting a map mark from the NPC dialogue (right click name). The %s is "
                  "substituted for the NPC name.",
                  1);
  register_option(OPT_BOOL, "3d_map_markers", "3dmarks", &enable_3d_map_markers, flip_option_flag,
                  "Enable 3D Map Markers", 1, "Enable 3D Map Markers.", 1);
  register_option(OPT_BOOL, "filter_3d_map_markers", "filter3dmarks", &filter_3d_map_markers, flip_option_flag,
                  "Filter 3D Map Markers", 0, "Filter 3D Map Markers.", 1);
  register_option(OPT_BOOL, "item_window_on_drop", "itemdrop", &item_window_on_drop, flip_option_flag,
                  "Item Window On Drop", 1, "Item Window On Drop.", 1);
  register_option(OPT_FLOAT, "minimap_scale", "minimapscale", &minimap_scale, change_minimap_scale, "Minimap Scale",
                  0.7f, "Minimap Scale.", 1, 0.5, 1.5, 0.1);
  register_option(OPT_BOOL, "rotate_minimap", "rotateminimap", &rotate_minimap, flip_option_flag, "Rotate Minimap", 1,
                  "Rotate Minimap.", 1);
  register_option(OPT_BOOL, "pin_minimap", "pinminimap", &pin_minimap, flip_option_flag, "Pin Minimap", 0,
                  "Pin Minimap.", 1);
  register_option(OPT_BOOL, "continent_map_boundaries", "cmb", &continent_map_boundaries, flip_option_flag,
                  "Map Boundaries On Continent Map", 1, "Map Boundaries On Continent Map.", 1);
  register_option(OPT_BOOL, "enable_user_menus", "user_menus", &enable_user_menus, toggle_user_menus,
                  "Enable User Menus", 0, "Enable User Menus.", 1);
  register_option(OPT_BOOL, "console_scrollbar_enabled", "console_scrollbar", &console_scrollbar_enabled,
                  toggle_console_scrollbar, "Show Console Scrollbar", 1, "Show Console Scrollbar.", 1);
  register_option(OPT_BOOL, "show_poison_count", "poison_count", &show_poison_count, flip_option_flag,
                  "Show Food Poison Count", 0, "Show Food Poison Count.", 1);
  register_option(OPT_BOOL, "your_dynamic_banner_colour", "ydbc", &your_dynamic_banner_colour, flip_option_flag,
                  "Dynamic Health, Mana and Food Banner Colours", 1, "Dynamic Health, Mana and Food Banner Colours.",
                  1);
  register_option(OPT_BOOL, "player_dynamic_banner_colour", "pdbc", &player_dynamic_banner_colour, flip_option_flag,
                  "Dynamic Other Players Health Banner Colour", 1, "Dynamic Other Players Health Banner Colour.", 1);
  register_option(OPT_BOOL, "creature_dynamic_banner_colour", "cdbc", &creature_dynamic_banner_colour, flip_option_flag,
                  "Dynamic Creatures Health Banner Colour", 1, "Dynamic Creatures Health Banner Colour.", 1);
  register_option(OPT_BOOL, "use_view_mode_instance", "instance_mode", &use_view_mode_instance, flip_option_flag,
                  "Use instance mode banners", 0, "Use instance mode banners.", 1);
  register_option(OPT_FLOAT, "instance_mode_banner_height", "instance_mode_bheight", &instance_mode_banner_height,
                  copy_option_float, "Your instance banner height", 5.0f, "Your instance banner height.", 1, 1.0, 12.0,
                  0.2);
  register_option(OPT_FLOAT, "instance_mode_damage_height", "instance_mode_dheight", &instance_mode_damage_height,
                  copy_option_float, "Your instance heal/damage height", 5.0f, "Your instance heal/damage height.", 1,
                  -12.0, 12.0, 0.2);
  register_option(OPT_BOOL, "im_creature_view_names", "im_cnm", &im_creature_view_names, flip_option_flag,
                  "Creatures instance banners - names", 0, "Creatures instance banners - names.", 1);
  register_option(OPT_BOOL, "im_creature_view_hp", "im_chp", &im_creature_view_hp, flip_option_flag,
                  "Creatures instance banners - health numbers", 0, "Creatures instance banners - health numbers.", 1);
  register_option(OPT_BOOL, "im_creature_view_hp_bar", "im_chpbar", &im_creature_view_hp_bar, flip_option_flag,
                  "Creatures instance banners - health bars", 0, "Creatures instance banners - health bars.", 1);
  register_option(OPT_BOOL, "im_creature_banner_bg", "im_cbbg", &im_creature_banner_bg, flip_option_flag,
                  "Creatures instance banners - background", 0, "Creatures instance banners - background.", 1);
  register_option(OPT_BOOL, "im_other_player_view_names", "im_opnm", &im_other_player_view_names, flip_option_flag,
                  "Other players instance banners - names", 0, "Other players instance banners - names.", 1);
  register_option(OPT_BOOL, "im_other_player_view_hp", "im_ophp", &im_other_player_view_hp, flip_option_flag,
                  "Other players instance banners - health numbers", 0,
                  "Other players instance banners - health numbers.", 1);
  register_option(OPT_BOOL, "im_other_player_view_hp_bar", "im_ophpbar", &im_other_player_view_hp_bar, flip_option_flag,
                  "Other players instance banners - health bars", 0, "Other players instance banners - health bars.",
                  1);
  register_option(OPT_BOOL, "im_other_player_banner_bg", "im_opbbg", &im_other_player_banner_bg, flip_option_flag,
                  "Other players instance banners - background", 0, "Other players instance banners - background.", 1);
  register_option(OPT_BOOL, "im_other_player_show_banner_on_damage", "im_opbdmg",
                  &im_other_player_show_banner_on_damage, flip_option_flag,
                  "Other players instance banners - show hp on damage", 0,
                  "Other players instance banners - show hp on damage.", 1);

  // Tab 2, "Chat".
  register_option(OPT_MULTI, "windowed_chat", "winchat", &windowed_chat, change_windowed_chat, "Chat Display Style", 1,
                  "Chat Display Style.", 2, "Old behavior", "Tabbed chat", "Chat window", nullptr);
  register_option(OPT_BOOL, "enable_chat_show_hide", "ecsh", &enable_chat_show_hide, change_enable_chat_show_hide,
                  "Enable Show/Hide For Chat", 0, "Enable Show/Hide For Chat.", 2);
  register_option(OPT_BOOL, "console_input_at_top", "ciat", &console_input_at_top, change_console_input_at_top,
                  "Console Input At Top Of Window", 0, "Console Input At Top Of Window.", 2);
  register_option(OPT_INT, "max_chat_lines", "mcl", &max_chat_lines, change_max_chat_lines,
                  "Maximum Number Of Chat Lines", 10, "Maximum Number Of Chat Lines.", 2, MIN_CHAT_LINES,
                  MAX_CHAT_LINES);
  register_option(OPT_BOOL, "local_chat_separate", "locsep", &local_chat_separate, change_chat_separation,
                  "Separate Local Chat", 0, "Separate Local Chat.", 2);
  register_option(OPT_BOOL, "guild_chat_separate", "gmsep", &guild_chat_separate, change_chat_separation,
                  "Separate Guild Chat", 1, "Separate Guild Chat.", 2);
  register_option(OPT_BOOL, "server_chat_separate", "scsep", &server_chat_separate, change_chat_separation,
                  "Separate Server Messages", 0, "Separate Server Messages.", 2);
  register_option(OPT_BOOL, "mod_chat_separate", "modsep", &mod_chat_separate, change_chat_separation,
                  "Separate Moderator Chat", 0, "Separate Moderator Chat.", 2);
  register_option(OPT_BOOL, "emote_filter", "emote_filter", &emote_filter, flip_option_flag, "Emotes filter", 1,
                  "Emotes filter.", 2);
  register_option(OPT_BOOL, "summoning_filter", "summ_filter", &summoning_filter, flip_option_flag, "Summoning filter",
                  0, "Summoning filter.", 2);
  register_option(OPT_BOOL, "mixed_message_filter", "mixedmessagefilter", &mixed_message_filter, flip_option_flag,
                  "Mixed item filter", 0, "Mixed item filter.", 2);
  register_option(OPT_INT, "time_warning_hour", "warn_h", &time_warning_hour, store_non_negative_int,
                  "Time warning for new hour", -1,
                  "If set to -1, there will be no warning given. Otherwise, you will get a notification in console "
                  "this many minutes before the new hour",
                  2, -1, 30);
  register_option(OPT_INT, "time_warning_sun", "warn_s", &time_warning_sun, store_non_negative_int,
                  "Time warning for dawn/dusk", -1,
                  "If set to -1, there will be no warning given. Otherwise, you will get a notification in console "
                  "this many minutes before sunrise/sunset",
                  2, -1, 30);
  register_option(OPT_INT, "time_warning_day", "warn_d", &time_warning_day, store_non_negative_int,
                  "Time warning for new #day", -1,
                  "If set to -1, there will be no warning given. Otherwise, you will get a notification in console "
                  "this many minutes before the new day",
                  2, -1, 30);
  register_option(OPT_INT, "auto_afk_time", "afkt", &auto_afk_time, change_auto_afk_time, "AFK Time", 5, "AFK Time.", 2,
                  0, INT_MAX);
  register_option(OPT_STRING, "afk_message", "afkm", afk_message, copy_option_text, "AFK Message", sizeof(afk_message),
                  "AFK Message.", 2);
  register_option(OPT_BOOL, "afk_local", "afkl", &afk_local, flip_option_flag, "Save Local Chat Messages When AFK", 0,
                  "Save Local Chat Messages When AFK.", 2);
  register_option(OPT_BOOL, "afk_snd_warning", "afks", &afk_snd_warning, flip_option_flag, "Play AFK Message Sound", 0,
                  "Play AFK Message Sound.", 2);
  register_option(OPT_BOOL, "use_global_ignores", "gign", &use_global_ignores, flip_option_flag, "Global Ignores", 1,
                  "Global Ignores.", 2);
  register_option(OPT_BOOL, "save_ignores", "sign", &save_ignores, flip_option_flag, "Save Ignores", 1, "Save Ignores.",
                  2);
  register_option(OPT_BOOL, "use_global_filters", "gfil", &use_global_filters, change_use_global_filters,
                  "Global Filter", 1, "Global Filter.", 2);
  register_option(OPT_BOOL, "caps_filter", "caps", &caps_filter, flip_option_flag, "Caps Filter", 1, "Caps Filter.", 2);
  register_option(OPT_BOOL, "show_timestamp", "timestamp", &show_timestamp, flip_option_flag, "Show Time Stamps", 0,
                  "Show Time Stamps.", 2);
  register_option(OPT_MULTI_ROW, "dark_channeltext", "dark_channeltext", &dark_channeltext, change_dark_channeltext,
                  "Channel Text Color", 0, "Channel Text Color.", 2, "Normal", "Medium", "Dark", nullptr);

  // Tab 3, "Font".
  register_option(OPT_BOOL, "disable_auto_highdpi_scale", "disautohighdpi", &disable_auto_highdpi_scale,
                  change_disable_auto_highdpi_scale, "Disable High-DPI auto scaling", 0,
                  "Disable High-DPI auto scaling.", 3);
  register_option(OPT_BOOL, "use_ttf", "ttf", &use_ttf, change_use_ttf, "Use TTF", 1, "Use TTF.", 3);
  register_option(OPT_STRING, "ttf_directory", "ttfdir", ttf_directory, copy_option_text, "TTF directory",
                  sizeof(ttf_directory),
                  "Scan this directory and its direct subdirectories for True Type fonts. This is only used when 'Use "
                  "TTF' is enabled. Changes to this option only take effect after a restart of the client.",
                  3);
  register_option(OPT_FLOAT, "ui_text_size", "uisize", &font_category_scale[0], change_font_scale, "UI Text Size", 1.0f,
                  "UI Text Size.", 3, 0.8, 1.2, 0.01);
  register_option(OPT_MULTI, "ui_font", "uifont", &font_category_index[0], change_font_choice, "UI Font", 0, "UI Font.",
                  3, nullptr);
  register_option(OPT_FLOAT, "name_text_size", "nsize", &name_text_size, change_name_text_size, "Name Text Size", 1.0f,
                  "Name Text Size.", 3, 0.1, 3.0, 0.01);
  register_option(OPT_MULTI, "name_font", "nfont", &font_category_index[2], change_font_choice, "Name Font", 0,
                  "Name Font.", 3, nullptr);
  register_option(OPT_FLOAT, "chat_text_size", "csize", &chat_text_size, change_chat_text_size, "Chat Text Size", 1.0f,
                  "Chat Text Size.", 3, 0.1, 3.0, 0.01);
  register_option(OPT_MULTI, "chat_font", "cfont", &font_category_index[1], change_font_choice, "Chat Font", 0,
                  "Chat Font.", 3, nullptr);
  register_option(OPT_FLOAT, "book_text_size", "bsize", &font_category_scale[3], change_font_scale, "Book Text Size",
                  1.0f, "Book Text Size.", 3, 0.1, 2.0, 0.01);
  register_option(OPT_MULTI, "book_font", "bfont", &font_category_index[3], change_font_choice, "Book Font", 0,
                  "Book Font.", 3, nullptr);
  register_option(OPT_FLOAT, "note_text_size", "notesize", &font_category_scale[4], change_font_scale,
                  "Notepad Text Size", 0.8f, "Notepad Text Size.", 3, 0.1, 2.0, 0.01);
  register_option(OPT_MULTI, "note_font", "notefont", &font_category_index[4], change_font_choice, "Note Font", 0,
                  "Note Font.", 3, nullptr);
  register_option(OPT_FLOAT, "rules_text_size", "rsize", &font_category_scale[5], change_font_scale, "Rules Text Size",
                  1.0f, "Rules Text Size.", 3, 0.1, 2.0, 0.01);
  register_option(OPT_MULTI, "rules_font", "rfont", &font_category_index[5], change_font_choice, "Rules Font", 0,
                  "Rules Font.", 3, nullptr);
  register_option(OPT_FLOAT, "encyclopedia_text_size", "esize", &font_category_scale[6], change_font_scale,
                  "Encyclopedia Text Size", 1.0f, "Encyclopedia Text Size.", 3, 0.1, 2.0, 0.01);
  register_option(OPT_MULTI, "encyclopedia_font", "efont", &encyclopedia_font, change_encyclopedia_font,
                  "Encyclopedia Font", 0, "Encyclopedia Font.", 3, nullptr);
  register_option(OPT_FLOAT, "mapmark_text_size_1", "marksize", &font_category_scale[7], change_font_scale,
                  "Mapmark Text Size", 1.0f, "Mapmark Text Size.", 3, 0.1, 2.0, 0.01);
  register_option(OPT_FLOAT, "ui_scale", "ui_scale", &ui_scale, change_ui_scale, "User interface scaling factor", 1.0f,
                  "Scale user interface by this factor, useful for high DPI displays.  Note: the options window will "
                  "be rescaled after reopening.",
                  3, 0.75, 3.0, 0.01);
  register_option(OPT_INT, "cursor_scale_factor", "cursor_scale_factor", &cursor_scale_factor,
                  change_cursor_scale_factor, "Mouse pointer scaling factor", static_cast<float>(cursor_scale_factor),
                  "Mouse pointer scaling factor.", 3, 1, MAX_CURSOR_SCALE);
  register_option(OPT_BOOL, "disable_window_scaling_controls", "disablewindowscalingcontrols",
                  &disable_window_scaling_controls, flip_option_flag, "Disable Window Scaling Controls", 0,
                  "Disable Window Scaling Controls.", 3);
  register_option(OPT_BOOL, "enable_windows_autoscale", "enable_windows_autoscale", &enable_windows_autoscale,
                  change_enable_windows_autoscale, "Autoscale windows to fit", 0,
                  "If enabled, the scaling factor for a window will be automatically calculated to fit within the main "
                  "window. The scaling factor will not be set greater than the default.",
                  3);
  register_option(OPT_FLOAT, "trade_win_scale", "tradewinscale", &managed_window_scale[0], set_window_scale_option,
                  "Trade window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "item_win_scale", "itemwinscale", &managed_window_scale[1], set_window_scale_option,
                  "Inventory window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "bags_win_scale", "bagswinscale", &managed_window_scale[2], set_window_scale_option,
                  "Ground bag window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "spells_win_scale", "spellswinscale", &managed_window_scale[3], set_window_scale_option,
                  "Spells window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "storage_win_scale", "storagewinscale", &managed_window_scale[4], set_window_scale_option,
                  "Storage window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "manu_win_scale", "manuwinscale", &managed_window_scale[5], set_window_scale_option,
                  "Manufacturing window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "emote_win_scale", "emotewinscale", &managed_window_scale[6], set_window_scale_option,
                  "Emote window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "questlog_win_scale", "questlogwinscale", &managed_window_scale[7],
                  set_window_scale_option, "Quest log window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "note_url_win_scale", "noteurlwinscale", &managed_window_scale[8], set_window_scale_option,
                  "Notepad/URL window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "buddy_win_scale", "buddywinscale", &managed_window_scale[9], set_window_scale_option,
                  "Buddy window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "stats_win_scale", "statswinscale", &managed_window_scale[10], set_window_scale_option,
                  "Stats window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "help_win_scale", "helpwinscale", &managed_window_scale[11], set_window_scale_option,
                  "Help window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "ranging_win_scale", "rangingwinscale", &managed_window_scale[12], set_window_scale_option,
                  "Ranging window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "achievements_win_scale", "achievementswinscale", &managed_window_scale[14],
                  set_window_scale_option, "Achievements window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "dialogue_win_scale", "dialoguewinscale", &managed_window_scale[15],
                  set_window_scale_option, "Dialogue window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "quickbar_win_scale", "quickbarwinscale", &managed_window_scale[16],
                  set_window_scale_option, "Quickbar window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "quickspells_win_scale", "quickspellswinscale", &managed_window_scale[17],
                  set_window_scale_option, "Quickspells window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "chat_win_scale", "chatwinscale", &managed_window_scale[23], set_window_scale_option,
                  "Chat window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "chancols_win_scale", "chancolswinscale", &managed_window_scale[24],
                  set_window_scale_option, "Chat channel colours window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. With the mouse over the window: change "
                  "ctrl+mousewheel up/down or ctrl+cursor up/down, set default ctrl+HOME, set initial ctrl+END.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_FLOAT, "options_win_scale", "optionswinscale", &options_win_scale, change_options_win_scale,
                  "Options window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. Change will take effect after closing then "
                  "reopening the window.",
                  3, 0.25, 3.0, 0.01);
  register_option(OPT_STRING_HIDDEN, "def_ui_font", "def_ui_font", def_ui_font, copy_option_text, "def_ui_font",
                  sizeof(def_ui_font), "def_ui_font.", 3);
  register_option(OPT_STRING_HIDDEN, "def_name_font", "def_name_font", def_name_font, copy_option_text, "def_name_font",
                  sizeof(def_name_font), "def_name_font.", 3);
  register_option(OPT_STRING_HIDDEN, "def_chat_font", "def_chat_font", def_chat_font, copy_option_text, "def_chat_font",
                  sizeof(def_chat_font), "def_chat_font.", 3);
  register_option(OPT_STRING_HIDDEN, "def_note_font", "def_note_font", def_note_font, copy_option_text, "def_note_font",
                  sizeof(def_note_font), "def_note_font.", 3);
  register_option(OPT_STRING_HIDDEN, "def_book_font", "def_book_font", def_book_font, copy_option_text, "def_book_font",
                  sizeof(def_book_font), "def_book_font.", 3);
  register_option(OPT_STRING_HIDDEN, "def_rules_font", "def_rules_font", def_rules_font, copy_option_text,
                  "def_rules_font", sizeof(def_rules_font), "def_rules_font.", 3);
  register_option(OPT_STRING_HIDDEN, "def_encyclopedia_font", "def_encyclopedia_font", def_encyclopedia_font,
                  copy_option_text, "def_encyclopedia_font", sizeof(def_encyclopedia_font), "def_encyclopedia_font.",
                  3);

  // Tab 4, "Server".
  register_option(OPT_STRING, "username", "u", username, copy_option_text, "Username", sizeof(username), "Username.",
                  4);
  register_option(OPT_STRING_SECRET, "password", "p", password, copy_option_text, "Password", sizeof(password),
                  "Password.", 4);
  register_option(OPT_BOOL, "passmngr_enabled", "pme", &passmngr_enabled, flip_option_flag, "Enable Password Manager",
                  0, "Enable Password Manager.", 4);
  register_option(OPT_MULTI, "log_chat", "log", &log_chat, store_non_negative_int, "Log Messages", 2, "Log Messages.",
                  4, "Do not log chat", "Log chat only", "Log server messages", "Log server to srv_log.txt", nullptr);
  register_option(OPT_BOOL, "rotate_chat_log", "rclog", &rotate_chat_log, change_rotate_chat_log,
                  "Rotate Chat Log File", 0,
                  "Tag the chat/server message log files with year and month. You will still need to manage deletion "
                  "of the old files. Requires a client restart.",
                  4);
  register_option(OPT_BOOL, "buddy_log_notice", "buddy_log_notice", &buddy_log_notice, flip_option_flag,
                  "Log Buddy Sign On/Off", 1, "Log Buddy Sign On/Off.", 4);
  register_option(OPT_STRING, "language", "lang", language, copy_option_text, "Language", sizeof(language), "Language.",
                  4);
  register_option(OPT_STRING, "browser", "b", browser, copy_option_text, "Browser", sizeof(browser), "Browser.", 4);
  register_option(OPT_BOOL, "write_ini_on_exit", "wini", &write_ini_on_exit, flip_option_flag, "Save INI", 1,
                  "Save INI.", 4);
  register_option(OPT_STRING, "data_dir", "dir", data_dir, change_data_dir, "Data Directory", sizeof(data_dir),
                  "Place were we keep our data. Can only be changed with a Client restart.", 4);
  register_option(OPT_BOOL, "use_perserver_updates_dir", "uaupdir", &use_perserver_updates_dir, flip_option_flag,
                  "Use Per-Server Updates Directory", 0,
                  "If enabled a per-server-ID updates directory is used rather than the default that uses the client "
                  "version.  A change only takes effect after a client restart.",
                  4);
  register_option(OPT_BOOL, "serverpopup", "spu", &serverpopup, flip_option_flag, "Use Special Text Window", 1,
                  "Use Special Text Window.", 4);
  register_option(OPT_BOOL, "autoupdate", "aup", &autoupdate, flip_option_flag, "Automatic Updates", 1,
                  "Automatic Updates.", 4);
  register_option(OPT_BOOL, "customupdate", "cup", &customupdate, change_customupdate, "Custom Looks Updates", 1,
                  "Custom Looks Updates.", 4);
  register_option(OPT_BOOL, "showcustomclothing", "scc", &showcustomclothing, change_showcustomclothing,
                  "Show Custom clothing", 1, "Show Custom clothing.", 4);
  register_option(OPT_BOOL_HIDDEN, "use_json_user_files_v1", "usejsonuserfiles_v1", &use_json_user_files_v1,
                  change_use_json_user_files_v1, "Use New Format To Save User Files (.json)", 0,
                  "NOTE: Use this option to enable the new format for saving user data.  If you change this option, "
                  "data is automatically saved using the chosen format.  Disable this option before switching back to "
                  "1.9.5p8 or older clients.",
                  4);

  // Tab 5, "Audio".
  register_option(OPT_BOOL, "disable_sound", "nosound", &disable_sound, toggle_sound_system,
                  "Disable Sound & Music System", 0, "Disable Sound & Music System.", 5);
  register_option(OPT_STRING, "sound_device", "snddev", sound_device, copy_option_text, "Sound Device",
                  sizeof(sound_device), "Sound Device.", 5);
  register_option(OPT_BOOL, "enable_sound", "sound", &enable_sound, toggle_sound_effects, "Enable Sound Effects", 0,
                  "Enable Sound Effects.", 5);
  register_option(OPT_FLOAT, "sound_gain", "sgain", &sound_gain, change_sound_gain, "Overall Sound Effects Volume",
                  1.0f, "Overall Sound Effects Volume.", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "crowd_gain", "crgain", &crowd_gain, change_sound_gain, "Crowd Sounds Volume", 1.0f,
                  "Crowd Sounds Volume.", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "enviro_gain", "envgain", &enviro_gain, change_sound_gain, "Environmental Sounds Volume",
                  1.0f, "Environmental Sounds Volume.", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "actor_gain", "again", &actor_gain, change_sound_gain, "Character Sounds Volume", 1.0f,
                  "Character Sounds Volume.", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "walking_gain", "wgain", &walking_gain, change_sound_gain, "Walking Sounds Volume", 1.0f,
                  "Walking Sounds Volume.", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "gamewin_gain", "gwgain", &gamewin_gain, change_sound_gain,
                  "Item and Inventory Sounds Volume", 1.0f, "Item and Inventory Sounds Volume.", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "client_gain", "clgain", &client_gain, change_sound_gain, "Misc Client Sounds Volume",
                  1.0f, "Misc Client Sounds Volume.", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "warn_gain", "wrngain", &warn_gain, change_sound_gain, "Text Warning Sounds Volume", 1.0f,
                  "Text Warning Sounds Volume.", 5, 0.0, 1.0, 0.1);
  register_option(OPT_BOOL, "enable_music", "music", &enable_music, toggle_music, "Enable Music", 0, "Enable Music.",
                  5);
  register_option(OPT_FLOAT, "music_gain", "mgain", &music_gain, change_sound_gain, "Music Volume", 1.0f,
                  "Music Volume.", 5, 0.0, 1.0, 0.1);

  // Tab 6, "Video".
  register_option(OPT_BOOL, "full_screen", "fs", &full_screen, change_full_screen, "Full Screen", 0, "Full Screen.", 6);
  register_option(OPT_MULTI, "video_mode", "vid", &video_mode, change_video_mode, "Video Mode", 4, "Video Mode.", 6,
                  "Userdefined", nullptr);
  register_option(OPT_INT, "video_width", "width", &video_width, store_non_negative_int, "Userdefined width", 640,
                  "Userdefined width.", 6, 640, INT_MAX);
  register_option(OPT_INT, "video_height", "height", &video_height, store_non_negative_int, "Userdefined height", 480,
                  "Userdefined height.", 6, 480, INT_MAX);
  register_option(OPT_INT, "limit_fps", "lfps", &limit_fps, change_limit_fps, "Limit FPS", 0, "Limit FPS.", 6, 0,
                  INT_MAX);
  register_option(OPT_BOOL, "enable_screensaver", "esc", &enable_screensaver, change_enable_screensaver,
                  "Enable Desktop Screensaver", 0, "Enable Desktop Screensaver.", 6);
  register_option(OPT_FLOAT, "gamma", "g", &gamma_var, change_gamma, "Gamma", 1.0f, "Gamma.", 6, 0.1, 3.0, 0.05);
  register_option(OPT_BOOL, "disable_gamma_adjust", "dga", &disable_gamma_adjust, flip_option_flag,
                  "Disable Gamma Adjustment", 0, "Disable Gamma Adjustment.", 6);
  register_option(OPT_BOOL, "use_frame_buffer", "fb", &use_frame_buffer, change_use_frame_buffer,
                  "Toggle Frame Buffer Support", 0, "Toggle Frame Buffer Support.", 6);
  register_option(OPT_INT_RANGE_FN, "water_shader_quality", "water_shader_quality", &water_shader_quality,
                  change_water_shader_quality, "  water shader quality", 1,
                  "Defines what shader is used for water rendering. Higher values are slower but look better. Needs "
                  "\\\"toggle frame buffer support\\\" to be turned on.",
                  6, min_water_shader_level, water_shader_level_limit);
  register_option(OPT_BOOL, "use_150_water_shader", "use_150_water_shader", &use_150_water_shader,
                  change_use_150_water_shader, "Use new water shader", 0, "Use new water shader.", 6);
  register_option(OPT_BOOL, "small_actor_texture_cache", "small_actor_tc", &small_actor_texture_cache,
                  change_small_actor_texture_cache, "Small actor texture cache", 0, "Small actor texture cache.", 6);
  register_option(OPT_BOOL, "use_vertex_buffers", "vbo", &use_vertex_buffers, change_use_vertex_buffers,
                  "Vertex Buffer Objects", 0,
                  "Toggle the use of the vertex buffer objects, restart required to activate it", 6);
  register_option(OPT_BOOL, "use_animation_program", "uap", &use_animation_program, change_use_animation_program,
                  "Use animation program", 1, "Use animation program.", 6);
  register_option(OPT_BOOL_HIDDEN, "video_info_sent", "svi", &video_info_sent, flip_option_flag, "Video info sent", 0,
                  "Video info sent.", 6);

  // Tab 7, "GFX".
  register_option(OPT_BOOL, "shadows_on", "shad", &shadows_on, change_shadows_on, "Shadows", 0, "Shadows.", 7);
  register_option(OPT_BOOL, "use_shadow_mapping", "sm", &use_shadow_mapping, change_use_shadow_mapping,
                  "Shadow Mapping", 0, "Shadow Mapping.", 7);
  register_option(OPT_MULTI, "shadow_map_size", "smsize", &shadow_map_size, change_shadow_map_size, "Shadow Map Size",
                  3, "Shadow Map Size.", 7, "256", "512", "768", "1024", "1280", "1536", "1792", "2048", "3072", "4096",
                  nullptr);
  register_option(OPT_BOOL, "no_adjust_shadows", "noadj", &no_adjust_shadows, flip_option_flag, "Don't Adjust Shadows",
                  0, "Don't Adjust Shadows.", 7);
  register_option(OPT_BOOL, "clouds_shadows", "cshad", &clouds_shadows, change_clouds_shadows, "Cloud Shadows", 1,
                  "Cloud Shadows.", 7);
  register_option(OPT_BOOL, "show_reflection", "refl", &show_reflection, change_show_reflection, "Show Reflections", 1,
                  "Show Reflections.", 7);
  register_option(OPT_BOOL, "render_fog", "fog", &render_fog, flip_option_flag, "Render Fog", 1, "Render Fog.", 7);
  register_option(OPT_BOOL, "show_weather", "weather", &show_weather, flip_option_flag, "Show Weather Effects", 1,
                  "Show Weather Effects.", 7);
  register_option(OPT_BOOL, "skybox_show_sky", "sky", &skybox_show_sky, change_sky_part, "Show Sky", 1, "Show Sky.", 7);
  register_option(OPT_BOOL, "skybox_show_clouds", "sky_clouds", &skybox_show_clouds, change_sky_part, "Show Clouds", 1,
                  "Show Clouds.", 7);
  register_option(OPT_BOOL, "skybox_show_sun", "sky_sun", &skybox_show_sun, change_sky_part, "Show Sun", 1, "Show Sun.",
                  7);
  register_option(OPT_BOOL, "skybox_show_moons", "sky_moons", &skybox_show_moons, change_sky_part, "Show Moons", 1,
                  "Show Moons.", 7);
  register_option(OPT_BOOL, "skybox_show_stars", "sky_stars", &skybox_show_stars, change_sky_part, "Show Stars", 1,
                  "Show Stars.", 7);
  register_option(OPT_INT, "skybox_update_delay", "skybox_update_delay", &skybox_update_delay, store_non_negative_int,
                  "Sky Update Delay", static_cast<float>(skybox_update_delay),
                  "Specifies the delay in seconds between 2 updates of the sky and the environment. A value of 0 "
                  "corresponds to an update at every frame.",
                  7, 0, 60);
  register_option(OPT_INT, "particles_percentage", "pp", &particles_percentage, change_particles_percentage,
                  "Particle Percentage", 100, "Particle Percentage.", 7, 0, 100);
  register_option(OPT_BOOL, "special_effects", "sfx", &special_effects, flip_option_flag, "Toggle Special Effects", 1,
                  "Toggle Special Effects.", 7);
  register_option(OPT_BOOL, "use_eye_candy", "ec", &use_eye_candy, change_use_eye_candy, "Enable Eye Candy", 1,
                  "Enable Eye Candy.", 7);
  register_option(OPT_BOOL, "enable_blood", "eb", &enable_blood, flip_option_flag, "Enable Blood", 0, "Enable Blood.",
                  7);
  register_option(OPT_BOOL, "use_harvesting_eye_candy", "uharvec", &use_harvesting_eye_candy, flip_option_flag,
                  "Enable harvesting effect", 0, "Enable harvesting effect.", 7);
  register_option(OPT_BOOL, "use_lamp_halo", "ulh", &use_lamp_halo, flip_option_flag, "Use Lamp Halos", 0,
                  "Use Lamp Halos.", 7);
  register_option(OPT_BOOL, "use_fancy_smoke", "ufs", &use_fancy_smoke, flip_option_flag, "Use Fancy Smoke", 0,
                  "Use Fancy Smoke.", 7);
  register_option(OPT_FLOAT, "max_ec_framerate", "ecmaxf", &max_ec_framerate, change_max_ec_framerate,
                  "Max Effects Framerate", 45.0f, "Max Effects Framerate.", 7, 2.0, FLT_MAX, 1.0);
  register_option(OPT_FLOAT, "min_ec_framerate", "ecminf", &min_ec_framerate, change_min_ec_framerate,
                  "Min Effects Framerate", 15.0f, "Min Effects Framerate.", 7, 1.0, FLT_MAX, 1.0);
  register_option(OPT_INT, "light_columns_threshold", "lct", &light_columns_threshold, store_non_negative_int,
                  "Light columns threshold", 5, "Light columns threshold.", 7, 0, INT_MAX);
  register_option(OPT_INT, "max_idle_cycles_per_second", "micps", &max_idle_cycles_per_second, store_non_negative_int,
                  "Max Idle Cycles Per Second", 40, "Max Idle Cycles Per Second.", 7, 1, INT_MAX);

  // Tab 8, "Camera".
  register_option(OPT_FLOAT, "far_plane", "far_plane", &far_plane, change_projection_value, "Maximum Viewing Distance",
                  100.0f, "Maximum Viewing Distance.", 8, 40.0, 200.0, 1.0);
  register_option(OPT_FLOAT, "far_reflection_plane", "far_reflection_plane", &far_reflection_plane,
                  change_projection_value, "Maximum Reflection Distance", 100.0f, "Maximum Reflection Distance.", 8,
                  0.0, 200.0, 1.0);
  register_option(OPT_FLOAT, "max_zoom_level", "maxzoomlevel", &max_zoom_level, copy_option_float,
                  "Maximum Camera Zoom Out", static_cast<float>(max_zoom_level), "Maximum Camera Zoom Out.", 8, 4.0,
                  8.0, 0.5);
  register_option(OPT_FLOAT, "perspective", "perspective", &perspective, change_projection_value, "Perspective", 0.15f,
                  "Perspective.", 8, 0.01, 0.8, 0.01);
  register_option(OPT_BOOL, "isometric", "isometric", &isometric, change_isometric, "Use Isometric View", 1,
                  "Use Isometric View.", 8);
  register_option(OPT_BOOL, "follow_cam", "folcam", &follow_cam, change_follow_cam, "Follow Camera", 0,
                  "Follow Camera.", 8);
  register_option(OPT_BOOL, "fol_cam_behind", "fol_cam_behind", &fol_cam_behind, change_fol_cam_behind,
                  "Keep the camera behind the char", 0, "Keep the camera behind the char.", 8);
  register_option(OPT_BOOL, "extended_cam", "extcam", &extended_cam, change_extended_cam, "Extended Camera", 0,
                  "Extended Camera.", 8);
  register_option(OPT_BOOL, "ext_cam_auto_zoom", "autozoom", &ext_cam_auto_zoom, flip_option_flag, "Auto zoom", 0,
                  "Auto zoom.", 8);
  register_option(OPT_FLOAT, "normal_camera_rotation_speed", "nrot", &normal_camera_rotation_speed, copy_option_float,
                  "Camera Rotation Speed", 15.0f, "Camera Rotation Speed.", 8, 1.0, FLT_MAX, 0.5);
  register_option(OPT_FLOAT, "fine_camera_rotation_speed", "frot", &fine_camera_rotation_speed, copy_option_float,
                  "Fine Rotation Speed", 1.0f, "Fine Rotation Speed.", 8, 1.0, FLT_MAX, 0.5);
  register_option(OPT_FLOAT, "normal_camera_deceleration", "ncd", &normal_camera_deceleration, copy_option_float,
                  "Camera Rotation Deceleration", static_cast<float>(normal_camera_deceleration),
                  "Camera Rotation Deceleration.", 8, 0.01, 1.0, 0.01);
  register_option(OPT_FLOAT, "min_tilt_angle", "min_tilt_angle", &min_tilt_angle, change_tilt_limit,
                  "Minimum tilt angle", 30.0f, "Minimum tilt angle.", 8, 20.0, 45.0, 1.0);
  register_option(OPT_FLOAT, "max_tilt_angle", "max_tilt_angle", &max_tilt_angle, change_tilt_limit,
                  "Maximum tilt angle", 90.0f, "Maximum tilt angle.", 8, 60.0, 150.0, 1.0);
  register_option(OPT_FLOAT, "follow_strength", "f_strn", &follow_strength, copy_option_float,
                  "Follow Camera Snapiness", 0.1f, "Follow Camera Snapiness.", 8, 0.0, 1.0, 0.01);
  register_option(OPT_FLOAT, "const_speed", "f_con", &const_speed, copy_option_float, "Constant Speed", 7.0f,
                  "Constant Speed.", 8, 0.0, 10.0, 1.0);
  register_option(OPT_FLOAT, "lin_speed", "f_lin", &lin_speed, copy_option_float, "Linear Decel.", 1.0f,
                  "Linear Decel..", 8, 0.0, 10.0, 1.0);
  register_option(OPT_FLOAT, "quad_speed", "f_quad", &quad_speed, copy_option_float, "Quadratic Decel.", 1.0f,
                  "Quadratic Decel..", 8, 0.0, 10.0, 1.0);

  // Tab 9, "Troubleshoot".
  register_option(OPT_BOOL, "shadows_on", "shad", &shadows_on, change_shadows_on, "Shadow Bug", 0, "Shadow Bug.", 9);
  register_option(OPT_BOOL, "ati_click_workaround", "atibug", &ati_click_workaround, flip_option_flag, "ATI Bug", 0,
                  "ATI Bug.", 9);
  register_option(OPT_BOOL, "use_old_clicker", "oldmclick", &use_old_clicker, flip_option_flag, "Mouse Bug", 0,
                  "Mouse Bug.", 9);
  register_option(OPT_BOOL, "use_new_selection", "uns", &use_new_selection, change_use_new_selection, "New selection",
                  1, "New selection.", 9);
  register_option(OPT_BOOL, "clear_mod_keys_on_focus", "clear_mod_keys_on_focus", &clear_mod_keys_on_focus,
                  flip_option_flag, "Clear modifier keys when window focused", 0,
                  "Clear modifier keys when window focused.", 9);
  register_option(OPT_BOOL, "use_draw_range_elements", "dre", &use_draw_range_elements, flip_option_flag,
                  "Draw Range Elements", 1, "Draw Range Elements.", 9);
  register_option(OPT_BOOL, "use_point_particles", "upp", &use_point_particles, change_use_point_particles,
                  "Point Particles", 1, "Point Particles.", 9);
  register_option(OPT_BOOL, "square_buttons", "sqbutt", &square_buttons, flip_option_flag, "Square Buttons", 1,
                  "Square Buttons.", 9);
  register_option(OPT_BOOL, "use_animation_program", "uap", &use_animation_program, change_use_animation_program,
                  "Use animation program", 1, "Use animation program.", 9);
  register_option(OPT_BOOL, "poor_man", "poor", &poor_man, change_poor_man, "Poor Man", 0, "Poor Man.", 9);

  add_video_mode_choices();
}
