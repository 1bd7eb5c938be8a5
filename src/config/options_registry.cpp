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
#include "chat/ignores.h"
#include "chat/server_message_window.h"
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

// Fills the options table with one register_option call per entry, tab by tab from 0 to 9. Each
// call ties a long and a short name to a global of another module and to the handler that later
// changes it; flag and number variables also receive their default here. Steps that need finished
// entries come last: the video mode choices and the two field-colouring hooks. The arguments after
// the tab are variadic, so their count and types must fit the kind exactly. A second run without
// freeing the table first would append every entry again.
void register_all_options() {
  // Tab 0, "Controls".
  register_option(OPT_BOOL, "sit_lock", "sl", &sit_lock, flip_option_flag, "Sit Lock", 0,
                  "While you sit, an attack click does not stand you up; hold Ctrl to attack anyway.", 0);
  // The variable is passed as a void*, so the compiler cannot compare its type with the handler's.
  // A flag has to be an int, because flag handlers work through an int*; a smaller type such as
  // bool would be written past its own bytes.
  register_option(
      OPT_BOOL, "always_pathfinding", "alwayspathfinding", &always_pathfinding, flip_option_flag,
      "Extend the range of the walk cursor", 0,
      "Let a walk click on a far-away spot find a path there, even beyond the normal reach of the walk cursor.", 0);
  // The number after the label is the default, here 1 for on. It is in force until the options
  // file or the command line says otherwise, so a new default reaches players whose file has no
  // line for this option and leaves the others as they were.
  register_option(OPT_BOOL, "target_close_clicked_creature", "targetcloseclickedcreature",
                  &target_close_clicked_creature, flip_option_flag, "Target creature if you click close to it", 1,
                  "Attack a creature when you click near it, not only when you click exactly on it.", 0);
  register_option(OPT_BOOL, "move_to_attacked", "movetoattacked", &move_to_attacked, flip_option_flag,
                  "Move to attacked creature if too far away", 1,
                  "Walk towards a creature you attack when it is too far away to hit.", 0);
  // The short name is not the long name with the underscores removed: this one has an extra "up"
  // in it. Short names are separate literals, so none can be worked out from its long name; look
  // it up here before using it in a lookup.
  register_option(OPT_BOOL, "open_close_clicked_bag", "openupcloseclickedbag", &open_close_clicked_bag,
                  flip_option_flag, "Open a bag if you click close to it", 1,
                  "Open a bag on the ground when you click near it, not only when you click exactly on it.", 0);
  register_option(
      OPT_BOOL, "pf_search_destination_area", "pfsearchdest", &pf_search_destination_area, flip_option_flag,
      "Less strict pathfinding", 1,
      "When you click a spot you cannot stand on, walk to a free spot next to it instead of not moving at all.", 0);
  // This flag has a handler of its own where its neighbours share flip_option_flag. The plain flip
  // suits settings whose module just reads the global. An entry with its own handler may refuse
  // the change, force a value or do further work, and exchanging it for the plain flip would lose
  // that.
  register_option(
      OPT_BOOL, "disable_focus_clickthrough", "dfct", &disable_focus_clickthrough, change_disable_focus_clickthrough,
      "Disable click through on focus", 0,
      "A click that brings the game window to the front only focuses it and is not also used as a click in the game.",
      0);
  register_option(
      OPT_BOOL, "use_floating_messages", "floating", &use_floating_messages, flip_option_flag, "Floating Messages", 1,
      "Show short messages, such as experience gains and health changes, floating above the characters.", 0);
  register_option(OPT_BOOL, "floating_session_counters", "floatingsessioncounters", &floating_session_counters,
                  flip_option_flag, "Floating Session Counters", 0,
                  "Show counter increases (kills, harvests and so on) as floating text above your character.", 0);
  register_option(OPT_BOOL, "use_keypress_dialog_boxes", "keypressdialogues", &use_keypress_dialog_boxes,
                  flip_option_flag, "Keypresses in dialogue boxes", 0,
                  "Let you choose an answer in an NPC dialogue by pressing the letter key shown next to it.", 0);
  // By its description this widens use_keypress_dialog_boxes from the dialogue window to the whole
  // screen. The table does not link the two entries: each is a separate flag, so this one can be 1
  // while the other is 0, and code that reads the keys has to cope with that pair.
  register_option(OPT_BOOL, "use_full_dialogue_window", "keypressdialoguesfullwindow", &use_full_dialogue_window,
                  flip_option_flag, "Keypresses allowed anywhere in dialogue boxes", 0,
                  "Let the answer keys of NPC dialogues work wherever the mouse is, not only over the dialogue window.",
                  0);
  register_option(OPT_BOOL, "use_cursor_on_animal", "useanimal", &use_cursor_on_animal, flip_option_flag,
                  "For animals, right click includes use cursor", 0,
                  "Include the use cursor when you right click to cycle cursors over an animal.", 0);
  register_option(OPT_BOOL, "disable_double_click", "disabledoubleclick", &disable_double_click, flip_option_flag,
                  "Disable double-click button safety", 0,
                  "Buttons that drop, destroy or trade items act on one click instead of needing a double click.", 0);
  register_option(OPT_BOOL, "auto_disable_ranging_lock", "adrl", &auto_disable_ranging_lock, flip_option_flag,
                  "Auto-disable Ranging Lock when under attack", 1,
                  "Turn the ranging lock off by itself when you are attacked, so you can move away.", 0);
  register_option(OPT_BOOL, "achievements_ctrl_click", "achievementsctrlclick", &achievements_ctrl_click,
                  flip_option_flag, "Control click required to view achievements", 0,
                  "Open another player's achievements only when you hold Ctrl while looking at them.", 0);
  // The spelling of the long name is part of the options file's format. A line is matched against
  // it character by character, so a respelled name would no longer match the lines in existing
  // files: the lookup would give -1 for them and the setting would fall back to its default.
  register_option(OPT_BOOL, "independant_quickbar_action_modes", "iqbam", &independant_quickbar_action_modes,
                  flip_option_flag, "Use independant action modes for quick-bar window", 0,
                  "Give the quickbar its own action mode instead of following the mode chosen for the game window.", 0);
  register_option(
      OPT_BOOL, "independant_inventory_action_modes", "iiwam", &independant_inventory_action_modes, flip_option_flag,
      "Use independant action modes for inventory window", 0,
      "Give the inventory window its own action mode instead of following the mode chosen for the game window.", 0);
  // A whole number takes two int extras, the lowest and highest value. The default travels as a
  // float, which holds whole numbers exactly up to 16777216, so 15 arrives unchanged. INT_MAX
  // would not survive that path, but as a limit it goes through the variadic part as an int. It
  // stands for no practical upper limit.
  register_option(OPT_INT, "mouse_limit", "lmouse", &mouse_limit, store_non_negative_int, "Mouse Limit", 15,
                  "How many frames at most pass between two checks of what is under the mouse. Lower values react "
                  "faster but cost more time.",
                  0, 1, INT_MAX);
  register_option(OPT_BOOL, "osx_right_mouse_cam", "osxrightmousecam", &osx_right_mouse_cam, flip_option_flag,
                  "Rotate Camera with right mouse button", 0,
                  "Turn the camera by holding the right mouse button and moving the mouse.", 0);
  register_option(
      OPT_BOOL, "emulate_3_button_mouse", "emulate3buttonmouse", &emulate_3_button_mouse, flip_option_flag,
      "Emulate a 3 Button Mouse", 0,
      "If you have a 1 Button Mouse you can use <apple> click to emulate a rightclick. Needs client restart.", 0);
  // The choices are numbered from 0 in the order of the labels, so the default 0 is "Do not log
  // trades" and 3 is "Log to console and file". The closing nullptr is what ends the list; without
  // it registration would go on reading arguments that were not passed.
  register_option(
      OPT_MULTI, "trade_log_mode", "tradelogmode", &trade_log_mode, store_non_negative_int, "Trade log", 0,
      "Set how successful trades are logged.", 0,
      "Do not log trades", "Log only to console", "Log only to file", "Log to console and file", nullptr);

  // Tab 1, "HUD".
  register_option(OPT_BOOL, "show_fps", "fps", &show_fps, flip_option_flag, "Show FPS", 1,
                  "Show the number of frames drawn per second in the top left corner.", 1);
  register_option(OPT_BOOL, "view_analog_clock", "analog", &view_analog_clock, flip_option_flag, "Analog Clock", 1,
                  "Show the clock with hands in the HUD.", 1);
  register_option(OPT_BOOL, "view_digital_clock", "digit", &view_digital_clock, flip_option_flag, "Digital Clock", 1,
                  "Show the game time as digits in the HUD.", 1);
  register_option(OPT_BOOL, "view_knowledge_bar", "knowledge_bar", &view_knowledge_bar, flip_option_flag,
                  "Knowledge Bar", 1, "Show the progress of the knowledge you are researching in the HUD.", 1);
  register_option(
      OPT_BOOL, "view_hud_timer", "timer", &view_hud_timer, flip_option_flag, "Countdown/Stopwatch Timer", 1,
      "Timer controls: Right-click for menu. Shift-left-click to toggle mode. Left-click to start/stop. Mouse "
      "wheel to reset, up/down to change countdown start time (+ctrl/alt to change step).",
      1);
  // Long and short name may be the same text, since a lookup compares with one of the two sets,
  // chosen by its kind. Neither may contain a blank or "=", because those end the name in a line:
  // in "show_game_seconds = 1" the comparison stops at the first space.
  register_option(OPT_BOOL, "show_game_seconds", "show_game_seconds", &show_game_seconds, flip_option_flag,
                  "Show Game Seconds", 0, "Show seconds in the digital clock and the clock tooltip.", 1);
  register_option(OPT_BOOL, "show_stats_in_hud", "sstats", &show_stats_in_hud, flip_option_flag, "Stats In HUD", 0,
                  "Show your skill levels and experience in the HUD.", 1);
  register_option(OPT_BOOL, "show_statbars_in_hud", "sstatbars", &show_statbars_in_hud, flip_option_flag,
                  "StatBars In HUD", 0,
                  "Show your health, mana, food and load bars in the HUD instead of in a separate window.", 1);
  register_option(OPT_BOOL, "show_action_bar", "ssactionbar", &show_action_bar, change_show_action_bar,
                  "Action Points Bar in HUD", 0,
                  "Show an extra bar for your action points with the other stat bars in the HUD.", 1);
  register_option(OPT_BOOL, "show_last_health_change_always", "slhca", &show_last_health_change_always,
                  flip_option_flag, "Always Show The Last Health Change", 0,
                  "Keep showing the last change of your health next to the health bar, not only for a short time.", 1);
  register_option(OPT_BOOL, "show_indicators", "showindicators", &show_indicators, toggle_indicators,
                  "Show Status Indicators in HUD", 1,
                  "Show status indicators for special day (left click to show day), harvesting, poision and message count (left click to zero). Right-click the window for settings.", 1);
  register_option(OPT_BOOL, "logo_click_to_url", "logoclick", &logo_click_to_url, flip_option_flag, "Logo Click To URL",
                  0, "Open the address given in Logo Link in your browser when you click the logo in the HUD corner.",
                  1);
  // For a text option the default slot carries the buffer size instead of a value. sizeof works
  // here because logo_link is an array; for a pointer it would give the size of the pointer. The
  // handler keeps one byte for the terminator, so a buffer of 128 bytes takes 127 characters.
  register_option(OPT_STRING, "logo_link", "logolink", logo_link, copy_option_text, "Logo Link", sizeof(logo_link),
                  "The web address opened when you click the logo in the HUD corner, if Logo Click To URL is on.", 1);
  register_option(OPT_BOOL, "show_help_text", "shelp", &show_help_text, flip_option_flag, "Help Text", 1,
                  "Show help text for buttons and icons when the mouse is over them.", 1);
  register_option(OPT_BOOL, "always_enlarge_text", "aetext", &always_enlarge_text, flip_option_flag,
                  "Always Enlarge Text", 1,
                  "Show item names and help texts in large letters without needing to hold a key.", 1);
  register_option(OPT_BOOL, "show_item_desc_text", "showitemdesctext", &show_item_desc_text, flip_option_flag,
                  "Item Description Text", 1,
                  "Show the item description when the mouse is over an item in the inventory and other windows.", 1);
  register_option(OPT_BOOL, "use_alpha_border", "aborder", &use_alpha_border, flip_option_flag, "Alpha Border", 1,
                  "Draw the borders of windows partly transparent.", 1);
  register_option(OPT_BOOL, "use_alpha_banner", "abanner", &use_alpha_banner, flip_option_flag,
                  "Alpha Behind Name/Health Text", 0,
                  "Draw a dark, partly transparent box behind the names and health shown over characters.", 1);
  register_option(OPT_BOOL, "cm_banner_disabled", "cmbanner", &cm_banner_disabled, flip_option_flag,
                  "Disable Name/Health Text Context Menu", 0,
                  "Do not open the context menu when you right click the name and health text above your character.",
                  1);
  register_option(OPT_BOOL, "windows_on_top", "wot", &windows_on_top, change_windows_on_top, "Windows On Top", 0,
                  "Keep the game windows, such as inventory and stats, above the console and map screens as well.", 1);
  register_option(OPT_BOOL, "opaque_window_backgrounds", "opaquewin", &opaque_window_backgrounds, flip_option_flag,
                  "Use Opaque Window Backgrounds", 0,
                  "Draw the windows with a solid background instead of a see-through one.", 1);
  // Zero is a legal value with its own meaning, no icons, so the lower limit must stay 0. Code
  // that divides by the icon size or lays out icons with it has to deal with zero before anything
  // else.
  register_option(OPT_INT, "buff_icon_size", "bufficonsize", &buff_icon_size, change_buff_icon_size, "Buff Icon Size",
                  32, "The size of the icons of the active buffs.  Icons are not displayed when size set to zero.", 1,
                  0, 48);
  register_option(OPT_BOOL, "relocate_quickbar", "requick", &relocate_quickbar, change_relocate_quickbar,
                  "Relocate Quickbar", 0,
                  "Allow the item quickbar to be moved away from its normal place at the screen edge.", 1);
  register_option(OPT_BOOL, "relocate_quickspells", "requickspells", &relocate_quickspells, change_relocate_quickspells,
                  "Relocate Quick Spells", 0,
                  "Allow the quick spells bar to be moved away from its normal place at the screen edge.", 1);
  // The limits are inclusive, so code that stores or draws the slots has to work for 1 as well as
  // for 12, not just for the default 6. The spell slots below have equal limits but a separate
  // variable, and changing one entry does not change the other.
  register_option(OPT_INT, "num_quickbar_slots", "numqbslots", &num_quickbar_slots, store_non_negative_int,
                  "Number Of Quickbar Item Slots", 6, "How many item slots the quickbar has.", 1, 1, 12);
  register_option(OPT_INT, "num_quickspell_slots", "numqsslots", &num_quickspell_slots, store_non_negative_int,
                  "Number Of Quickbar Spell Slots", 6, "How many spell slots the quick spells bar has.", 1, 1, 12);
  // The lower limit of 10 keeps the value above zero, which matters wherever the current food is
  // set against it: with the default 45, a food level of 30 is two thirds of a full bar. The value
  // describes the character and does not alter how much it can eat.
  register_option(OPT_INT, "max_food_level", "maxfoodlevel", &max_food_level, store_non_negative_int,
                  "Maximum Food Level", 45,
                  "The food level treated as full in the food bar and your food display. Set it to the maximum your "
                  "character can reach.",
                  1, 10, 200);
  // MAX_RECIPE_ENTRIES goes through the variadic part and is read back as an int, so the constant
  // has to be an int or a type that promotes to one. A 64-bit constant would be read wrongly
  // without a compile error.
  register_option(OPT_INT, "wanted_num_recipe_entries", "wantednumrecipeentries", &wanted_num_recipe_entries,
                  set_recipe_entry_count, "Number of recipe entries", 10,
                  "How many recipes the manufacturing window can keep in its recipe list.", 1, 4, MAX_RECIPE_ENTRIES);
  // The comparison includes the threshold itself: with 5000, a gain of 4999 stays quiet and a gain
  // of 5000 is written. Zero is the off value and not "log everything"; to log even the smallest
  // gains the player sets 1.
  register_option(OPT_INT, "exp_log_threshold", "explogthreshold", &exp_log_threshold, store_non_negative_int,
                  "Log exp gain to console", 5000,
                  "If you gain experience of this value or over, then a console message will be written.  Set the "
                  "value to zero to disable completely.",
                  1, 0, INT_MAX);
  // Registration leaves the contents of a text buffer alone, so the default template is whatever
  // npc_mark_template was initialised with in its own module. To change the default text, change
  // that initialiser; the number passed here is just the size.
  register_option(OPT_STRING, "npc_mark_template", "npcmarktemplate", npc_mark_template, copy_option_text,
                  "NPC map mark template", sizeof(npc_mark_template),
                  "The template used when setting a map mark from the NPC dialogue (right click name). The %s is "
                  "substituted for the NPC name.",
                  1);
  // The option's name starts with a digit, which a C++ variable cannot do, so name and variable
  // differ. Nothing needs them to agree: lookups use the text, and the record reaches the variable
  // through its address.
  register_option(OPT_BOOL, "3d_map_markers", "3dmarks", &enable_3d_map_markers, flip_option_flag,
                  "Enable 3D Map Markers", 1, "Show your map marks as labels in the 3D world, not only on the map.", 1);
  register_option(OPT_BOOL, "filter_3d_map_markers", "filter3dmarks", &filter_3d_map_markers, flip_option_flag,
                  "Filter 3D Map Markers", 0,
                  "Show only the map marks that match the map window's mark filter as labels in the 3D world.", 1);
  register_option(OPT_BOOL, "item_window_on_drop", "itemdrop", &item_window_on_drop, flip_option_flag,
                  "Item Window On Drop", 1, "Open your inventory as well when a ground bag opens after you drop items.",
                  1);
  // The last three arguments are the minimum, maximum and step and are read as doubles, so they
  // need a decimal point. Writing 1 in place of 1.0 would pass an int where a double is fetched,
  // which is undefined behaviour. The default is a named float parameter and is converted as
  // usual. From 0.5 in steps of 0.1, the default 0.7 is the second step.
  register_option(OPT_FLOAT, "minimap_scale", "minimapscale", &minimap_scale, change_minimap_scale, "Minimap Scale",
                  0.7f, "The size of the minimap window.", 1, 0.5, 1.5, 0.1);
  register_option(OPT_BOOL, "rotate_minimap", "rotateminimap", &rotate_minimap, flip_option_flag, "Rotate Minimap", 1,
                  "Turn the minimap with the camera so that up on the minimap is the way you are looking.", 1);
  register_option(OPT_BOOL, "pin_minimap", "pinminimap", &pin_minimap, flip_option_flag, "Pin Minimap", 0,
                  "Keep the minimap window open when you close all windows.", 1);
  register_option(OPT_BOOL, "continent_map_boundaries", "cmb", &continent_map_boundaries, flip_option_flag,
                  "Map Boundaries On Continent Map", 1, "Draw the outlines of each map area on the continent map.", 1);
  register_option(OPT_BOOL, "enable_user_menus", "user_menus", &enable_user_menus, toggle_user_menus,
                  "Enable User Menus", 0,
                  "Create .menu files in your config directory.  First line is the menu name. After that, each line is a command using the format \"Menus Text || command || command\".  Prompt for input using \"command text <prompt text>\".", 1);
  register_option(OPT_BOOL, "console_scrollbar_enabled", "console_scrollbar", &console_scrollbar_enabled,
                  toggle_console_scrollbar, "Show Console Scrollbar", 1,
                  "Show a scrollbar next to the chat text in the console.", 1);
  register_option(OPT_BOOL, "show_poison_count", "poison_count", &show_poison_count, flip_option_flag,
                  "Show Food Poison Count", 0,
                  "Show how many times you have been food poisoned under the food poisoning icon.", 1);
  register_option(OPT_BOOL, "your_dynamic_banner_colour", "ydbc", &your_dynamic_banner_colour, flip_option_flag,
                  "Dynamic Health, Mana and Food Banner Colours", 1,
                  "Colour your own health, mana and food numbers above your character by how full they are.", 1);
  register_option(OPT_BOOL, "player_dynamic_banner_colour", "pdbc", &player_dynamic_banner_colour, flip_option_flag,
                  "Dynamic Other Players Health Banner Colour", 1,
                  "Colour the health numbers of other players by how much health they have left.", 1);
  register_option(OPT_BOOL, "creature_dynamic_banner_colour", "cdbc", &creature_dynamic_banner_colour, flip_option_flag,
                  "Dynamic Creatures Health Banner Colour", 1,
                  "Colour the health numbers of creatures by how much health they have left.", 1);
  // By their descriptions, the entries from here to the end of the tab matter only in instance
  // mode. They stay independent in the table: turning this flag off keeps their values, so a
  // player who turns it on again finds the same choice of names, numbers and bars.
  register_option(OPT_BOOL, "use_view_mode_instance", "instance_mode", &use_view_mode_instance, flip_option_flag,
                  "Use instance mode banners", 0,
                  "Use the banner style suited to instances (fights with many creatures): name, health and damage are "
                  "shown as chosen below.",
                  1);
  // Both instance heights use copy_option_float, so moving them changes a number that is read
  // later and starts nothing else. With a step of 0.2 the default 5.0 lies 20 steps above the
  // minimum 1.0 and 35 below the maximum 12.0.
  register_option(OPT_FLOAT, "instance_mode_banner_height", "instance_mode_bheight", &instance_mode_banner_height,
                  copy_option_float, "Your instance banner height", 5.0f,
                  "How high above your character your banner is drawn in instance mode.", 1, 1.0, 12.0, 0.2);
  // Unlike the banner height above, this range runs from -12.0 to 12.0, so the numbers can also be
  // placed below the reference point. The handler and the drawing code must accept negative
  // heights; a handler that refuses values below zero would cut off half the range.
  register_option(OPT_FLOAT, "instance_mode_damage_height", "instance_mode_dheight", &instance_mode_damage_height,
                  copy_option_float, "Your instance heal/damage height", 5.0f,
                  "How high above your character the healing and damage numbers are drawn in instance mode.", 1, -12.0,
                  12.0, 0.2);
  // The separate parts of the instance banners start at 0 for creatures and for other players
  // alike. A player who turns on instance mode and nothing else therefore gets none of these
  // names, health numbers, bars or backgrounds until they are chosen one by one.
  register_option(OPT_BOOL, "im_creature_view_names", "im_cnm", &im_creature_view_names, flip_option_flag,
                  "Creatures instance banners - names", 0, "In instance mode, show the names of creatures.", 1);
  register_option(OPT_BOOL, "im_creature_view_hp", "im_chp", &im_creature_view_hp, flip_option_flag,
                  "Creatures instance banners - health numbers", 0,
                  "In instance mode, show the health numbers of creatures.", 1);
  register_option(OPT_BOOL, "im_creature_view_hp_bar", "im_chpbar", &im_creature_view_hp_bar, flip_option_flag,
                  "Creatures instance banners - health bars", 0, "In instance mode, show the health bars of creatures.",
                  1);
  register_option(OPT_BOOL, "im_creature_banner_bg", "im_cbbg", &im_creature_banner_bg, flip_option_flag,
                  "Creatures instance banners - background", 0,
                  "In instance mode, draw a dark background behind the banners of creatures.", 1);
  register_option(OPT_BOOL, "im_other_player_view_names", "im_opnm", &im_other_player_view_names, flip_option_flag,
                  "Other players instance banners - names", 0, "In instance mode, show the names of other players.", 1);
  register_option(OPT_BOOL, "im_other_player_view_hp", "im_ophp", &im_other_player_view_hp, flip_option_flag,
                  "Other players instance banners - health numbers", 0,
                  "In instance mode, show the health numbers of other players.", 1);
  register_option(OPT_BOOL, "im_other_player_view_hp_bar", "im_ophpbar", &im_other_player_view_hp_bar, flip_option_flag,
                  "Other players instance banners - health bars", 0,
                  "In instance mode, show the health bars of other players.", 1);
  register_option(OPT_BOOL, "im_other_player_banner_bg", "im_opbbg", &im_other_player_banner_bg, flip_option_flag,
                  "Other players instance banners - background", 0,
                  "In instance mode, draw a dark background behind the banners of other players.", 1);
  // This is an exception to the two entries for other players' names and health numbers: by its
  // description it shows both for a moment after damage, even while they are switched off. Code
  // that tests only those two flags would miss that case.
  register_option(OPT_BOOL, "im_other_player_show_banner_on_damage", "im_opbdmg",
                  &im_other_player_show_banner_on_damage, flip_option_flag,
                  "Other players instance banners - show hp on damage", 0,
                  "In instance mode, briefly show another player's name and health when they take damage, even if "
                  "their health is hidden.",
                  1);

  // Tab 2, "Chat".
  register_option(
      OPT_MULTI, "windowed_chat", "winchat", &windowed_chat, change_windowed_chat, "Chat Display Style", 1,
      "How chat is shown: all in the console as before, in tabs above the console, or in a separate chat window.", 2,
      "Old behavior", "Tabbed chat", "Chat window", nullptr);
  register_option(OPT_BOOL, "enable_chat_show_hide", "ecsh", &enable_chat_show_hide, change_enable_chat_show_hide,
                  "Enable Show/Hide For Chat", 0,
                  "Let you hide and show the chat text with a key, so it does not cover the game view.", 2);
  register_option(OPT_BOOL, "console_input_at_top", "ciat", &console_input_at_top, change_console_input_at_top,
                  "Console Input At Top Of Window", 0,
                  "Put the line you type in at the top of the chat window instead of at the bottom.", 2);
  // The default 10 is a plain number while the limits are constants from the chat code. When
  // either constant changes, check that MIN_CHAT_LINES <= 10 <= MAX_CHAT_LINES still holds,
  // otherwise the table would start with a default outside its own range.
  register_option(OPT_INT, "max_chat_lines", "mcl", &max_chat_lines, change_max_chat_lines,
                  "Maximum Number Of Chat Lines", 10, "How many lines of chat are shown at once over the game view.", 2,
                  MIN_CHAT_LINES, MAX_CHAT_LINES);
  // The four separation flags share one handler, which is handed nothing but the address of the
  // flag. It can tell local chat from guild chat only by comparing that address, so work that
  // concerns one channel has to be chosen that way or be done for all four.
  register_option(OPT_BOOL, "local_chat_separate", "locsep", &local_chat_separate, change_chat_separation,
                  "Separate Local Chat", 0,
                  "Show local chat in its own tab or channel instead of together with the other chat.", 2);
  register_option(OPT_BOOL, "guild_chat_separate", "gmsep", &guild_chat_separate, change_chat_separation,
                  "Separate Guild Chat", 1,
                  "Show guild chat in its own tab or channel instead of together with the other chat.", 2);
  register_option(OPT_BOOL, "server_chat_separate", "scsep", &server_chat_separate, change_chat_separation,
                  "Separate Server Messages", 0,
                  "Show messages from the server in their own tab or channel instead of together with the chat.", 2);
  register_option(OPT_BOOL, "mod_chat_separate", "modsep", &mod_chat_separate, change_chat_separation,
                  "Separate Moderator Chat", 0,
                  "Show moderator chat in its own tab or channel instead of together with the other chat.", 2);
  register_option(OPT_BOOL, "emote_filter", "emote_filter", &emote_filter, flip_option_flag, "Emotes filter", 1,
                  "Hide emote messages (actions typed by other players) in the chat.", 2);
  register_option(OPT_BOOL, "summoning_filter", "summ_filter", &summoning_filter, flip_option_flag, "Summoning filter",
                  0, "Hide the messages about creatures summoned by other players.", 2);
  register_option(OPT_BOOL, "mixed_message_filter", "mixedmessagefilter", &mixed_message_filter, flip_option_flag,
                  "Mixed item filter", 0,
                  "Hide messages about items you made while the trade, inventory or manufacturing window is not open.",
                  2);
  // Here -1 means off, and 0 is within the range as a number of minutes, so a test for "no
  // warning" must not treat 0 as off. The handler has to let a negative number through. The three
  // warnings share it and differ only in the variable passed.
  register_option(OPT_INT, "time_warning_hour", "warn_h", &time_warning_hour, change_time_warning,
                  "Time warning for new hour", -1,
                  "If set to -1, there will be no warning given. Otherwise, you will get a notification in console "
                  "this many minutes before the new hour",
                  2, -1, 30);
  register_option(OPT_INT, "time_warning_sun", "warn_s", &time_warning_sun, change_time_warning,
                  "Time warning for dawn/dusk", -1,
                  "If set to -1, there will be no warning given. Otherwise, you will get a notification in console "
                  "this many minutes before sunrise/sunset",
                  2, -1, 30);
  register_option(OPT_INT, "time_warning_day", "warn_d", &time_warning_day, change_time_warning,
                  "Time warning for new #day", -1,
                  "If set to -1, there will be no warning given. Otherwise, you will get a notification in console "
                  "this many minutes before the new day",
                  2, -1, 30);
  // Off is 0 here, whereas the time warnings above use -1. With the default 5 a player is marked
  // away after five minutes without input. Code that compares idle time with this value has to
  // test for 0 first, or everyone would count as away at once.
  register_option(
      OPT_INT, "auto_afk_time", "afkt", &auto_afk_time, change_auto_afk_time, "AFK Time", 5,
      "After this many minutes without input you are marked as away from keyboard. Set it to zero to turn this off.", 2,
      0, INT_MAX);
  register_option(OPT_STRING, "afk_message", "afkm", afk_message, copy_option_text, "AFK Message", sizeof(afk_message),
                  "The message sent as an answer to players who talk to you while you are away from keyboard.", 2);
  register_option(
      OPT_BOOL, "afk_local", "afkl", &afk_local, flip_option_flag, "Save Local Chat Messages When AFK", 0,
      "While you are away, also keep local chat that mentions your name, so you can read it when you come back.", 2);
  register_option(OPT_BOOL, "afk_snd_warning", "afks", &afk_snd_warning, flip_option_flag, "Play AFK Message Sound", 0,
                  "Play a sound when someone sends you a message while you are away from keyboard.", 2);
  register_option(OPT_BOOL, "use_global_ignores", "gign", &use_global_ignores, flip_option_flag, "Global Ignores", 1,
                  "Also ignore the players on the shared ignore list that comes with the game, not only your own list.",
                  2);
  register_option(OPT_BOOL, "save_ignores", "sign", &save_ignores, flip_option_flag, "Save Ignores", 1,
                  "Save players you ignore to your ignore list file so they stay ignored next time.", 2);
  // The shared filter list goes through a handler of its own, while use_global_ignores, which
  // looks like its twin, uses the plain flip. Do not merge the two entries' handlers on the
  // strength of their similar descriptions.
  register_option(
      OPT_BOOL, "use_global_filters", "gfil", &use_global_filters, change_use_global_filters, "Global Filter", 1,
      "Also filter the words on the shared word filter list that comes with the game, not only your own list.", 2);
  register_option(OPT_BOOL, "caps_filter", "caps", &caps_filter, flip_option_flag, "Caps Filter", 1,
                  "Change chat messages written all in capital letters to small letters.", 2);
  register_option(OPT_BOOL, "show_timestamp", "timestamp", &show_timestamp, flip_option_flag, "Show Time Stamps", 0,
                  "Show the time each chat message arrived in front of it.", 2);
  // OPT_MULTI_ROW takes the same extras as OPT_MULTI: labels closed by a null pointer, numbered
  // from 0. The variable therefore holds 0 for "Normal", 1 for "Medium" and 2 for "Dark", and code
  // that darkens the text depends on that order.
  register_option(OPT_MULTI_ROW, "dark_channeltext", "dark_channeltext", &dark_channeltext, change_dark_channeltext,
                  "Channel Text Color", 0, "How bright the text of chat channels is shown: normal, medium or dark.", 2,
                  "Normal", "Medium", "Dark", nullptr);

  // Tab 3, "Font".
  register_option(OPT_BOOL, "disable_auto_highdpi_scale", "disautohighdpi", &disable_auto_highdpi_scale,
                  change_disable_auto_highdpi_scale, "Disable High-DPI auto scaling", 0,
                  "Do not enlarge the user interface by itself on high resolution screens.", 3);
  register_option(OPT_BOOL, "use_ttf", "ttf", &use_ttf, change_use_ttf, "Use TTF", 1,
                  "Draw text with True Type fonts instead of the built-in bitmap fonts.", 3);
  // The long name is used once more at the end of the function to attach the field's colouring, so
  // rename it in both places. The path is kept in a fixed buffer, and a directory longer than
  // sizeof(ttf_directory) - 1 characters is cut off.
  register_option(OPT_STRING, "ttf_directory", "ttfdir", ttf_directory, copy_option_text, "TTF directory",
                  sizeof(ttf_directory),
                  "Scan this directory and its direct subdirectories for True Type fonts. This is only used when 'Use "
                  "TTF' is enabled. Changes to this option only take effect after a restart of the client.",
                  3);
  // The font settings are spread over two arrays by category number: font_category_scale for sizes
  // and font_category_index for the chosen font, with 0 for the windows and menus. An entry with
  // the wrong number would silently change another category's text.
  register_option(OPT_FLOAT, "ui_text_size", "uisize", &font_category_scale[0], change_font_scale, "UI Text Size", 1.0f,
                  "The size of the text in windows and menus.", 3, 0.8, 1.2, 0.01);
  // The list of fonts starts out empty: the lone nullptr ends it at once. Fonts are added
  // afterwards with append_option_choice, each with a value that names it in the options file. The
  // default 0 has no choice behind it until then, so code must not fetch its label before fonts
  // are added.
  register_option(OPT_MULTI, "ui_font", "uifont", &font_category_index[0], change_font_choice, "UI Font", 0,
                  "The font used for the text in windows and menus.", 3, nullptr);
  // Names keep their size in a variable of their own and not in font_category_scale, and they have
  // their own handler. The range is also much wider than for windows, 0.1 to 3.0 against 0.8 to
  // 1.2, because no window layout has to hold this text.
  register_option(OPT_FLOAT, "name_text_size", "nsize", &name_text_size, change_name_text_size, "Name Text Size", 1.0f,
                  "The size of the names and health numbers shown above characters.", 3, 0.1, 3.0, 0.01);
  // The category number is 2, although this is the second font entry on the tab; chat, which comes
  // next, has 1. Display order and category numbers are independent, so do not renumber these to
  // make them look regular.
  register_option(OPT_MULTI, "name_font", "nfont", &font_category_index[2], change_font_choice, "Name Font", 0,
                  "The font used for the names and health numbers shown above characters.", 3, nullptr);
  register_option(OPT_FLOAT, "chat_text_size", "csize", &chat_text_size, change_chat_text_size, "Chat Text Size", 1.0f,
                  "The size of the chat text.", 3, 0.1, 3.0, 0.01);
  // Font indexes are 64 bits wide, and the type of the handler tells the table so. An int handler
  // on the same variable would write only four of its eight bytes and leave the rest as they were.
  // Keep change_font_choice together with font_category_index.
  register_option(OPT_MULTI, "chat_font", "cfont", &font_category_index[1], change_font_choice, "Chat Font", 0,
                  "The font used for the chat text.", 3, nullptr);
  register_option(OPT_FLOAT, "book_text_size", "bsize", &font_category_scale[3], change_font_scale, "Book Text Size",
                  1.0f, "The size of the text in books.", 3, 0.1, 2.0, 0.01);
  register_option(OPT_MULTI, "book_font", "bfont", &font_category_index[3], change_font_choice, "Book Font", 0,
                  "The font used for the text in books.", 3, nullptr);
  // The notepad is the one text on this tab that starts below full size, at 0.8. Resetting sizes
  // must therefore take each option's own default from its record; a common reset to 1.0 would
  // enlarge the notes by a quarter.
  register_option(OPT_FLOAT, "note_text_size", "notesize", &font_category_scale[4], change_font_scale,
                  "Notepad Text Size", 0.8f, "The size of the text in the notepad.", 3, 0.1, 2.0, 0.01);
  register_option(OPT_MULTI, "note_font", "notefont", &font_category_index[4], change_font_choice, "Note Font", 0,
                  "The font used for the text in the notepad.", 3, nullptr);
  register_option(OPT_FLOAT, "rules_text_size", "rsize", &font_category_scale[5], change_font_scale, "Rules Text Size",
                  1.0f, "The size of the text of the game rules.", 3, 0.1, 2.0, 0.01);
  register_option(OPT_MULTI, "rules_font", "rfont", &font_category_index[5], change_font_choice, "Rules Font", 0,
                  "The font used for the text of the game rules.", 3, nullptr);
  register_option(OPT_FLOAT, "encyclopedia_text_size", "esize", &font_category_scale[6], change_font_scale,
                  "Encyclopedia Text Size", 1.0f, "The size of the text in the encyclopedia.", 3, 0.1, 2.0, 0.01);
  // The encyclopedia's size sits in font_category_scale[6] like the others, but its font choice
  // has its own variable and handler. Code that walks font_category_index to apply or reset fonts
  // does not reach this option and must treat it separately.
  register_option(OPT_MULTI, "encyclopedia_font", "efont", &encyclopedia_font, change_encyclopedia_font,
                  "Encyclopedia Font", 0, "The font used for the text in the encyclopedia.", 3, nullptr);
  // Category 7 has a size but no font option, so it has no partner entry as the categories above
  // do. The long name ends in "_1", which has to be written in full in the options file and in
  // lookups.
  register_option(OPT_FLOAT, "mapmark_text_size_1", "marksize", &font_category_scale[7], change_font_scale,
                  "Mapmark Text Size", 1.0f, "The size of the map mark names on the map.", 3, 0.1, 2.0, 0.01);
  // The windows do not work with this number directly: the handler keeps effective_ui_scale as
  // this value times the display's pixel scale. At 1.5 on a display with pixel scale 2 that gives
  // 3.0. Writing ui_scale without the handler would leave the product at its old value.
  register_option(OPT_FLOAT, "ui_scale", "ui_scale", &ui_scale, change_ui_scale, "User interface scaling factor", 1.0f,
                  "Scale user interface by this factor, useful for high DPI displays.  Note: the options window will "
                  "be rescaled after reopening.",
                  3, 0.75, 3.0, 0.01);
  // The default is the value the variable has at the moment of the call, so the initialiser in the
  // cursor code decides it. This also means that the table must be built before anything changes
  // the variable; a value set earlier would be recorded as the default.
  register_option(OPT_INT, "cursor_scale_factor", "cursor_scale_factor", &cursor_scale_factor,
                  change_cursor_scale_factor, "Mouse pointer scaling factor", static_cast<float>(cursor_scale_factor),
                  "How many times larger the mouse pointer is drawn.", 3, 1, MAX_CURSOR_SCALE);
  register_option(
      OPT_BOOL, "disable_window_scaling_controls", "disablewindowscalingcontrols", &disable_window_scaling_controls,
      flip_option_flag, "Disable Window Scaling Controls", 0,
      "Turn off the Ctrl with mouse wheel and Ctrl with arrow keys controls that change the size of a window.", 3);
  // The scale fitted to the main window is capped by the window's default scale: a window whose
  // default is 1.0 may be shrunk to 0.8 to fit but is not enlarged to 1.3 because there is room.
  // limit_scale_to_option_default offers that cap, taking it from the option bound to the scale.
  register_option(OPT_BOOL, "enable_windows_autoscale", "enable_windows_autoscale", &enable_windows_autoscale,
                  change_enable_windows_autoscale, "Autoscale windows to fit", 0,
                  "If enabled, the scaling factor for a window will be automatically calculated to fit within the main "
                  "window. The scaling factor will not be set greater than the default.",
                  3);
  // The window scales from here down live in managed_window_scale and share one handler, so the
  // address of the element is all that tells one window from another. Each multiplies the
  // interface scale: with 1.5 there and 0.5 here the trade window is drawn at 0.75. The number in
  // brackets has to be the one the window itself uses.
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
  // The numbering jumps from 12 to 14: element 13 has no option in this table. A new entry must
  // use the element its window reads and not simply the next number, and a loop over the array
  // must not assume that each element has an option.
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
  // Elements 18 to 22 are likewise without an option, so the chat window continues at 23. Filling
  // the gap by moving this entry down would tie the chat option to a different window's scale.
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
  // This scale is a variable of the options module itself and not an element of
  // managed_window_scale, and it has its own handler. The window is not resized while it is open,
  // since the player may be changing this very value in it; the new scale is used when the window
  // is opened again.
  register_option(OPT_FLOAT, "options_win_scale", "optionswinscale", &options_win_scale, change_options_win_scale,
                  "Options window scaling factor", 1.0f,
                  "Multiplied by the user interface scaling factor. Change will take effect after closing then "
                  "reopening the window.",
                  3, 0.25, 3.0, 0.01);
  // Hidden texts hold values the client remembers for itself. At the end of start-up they are
  // marked as saved, as ordinary texts are; that does not hold for the hidden flags and numbers. A
  // font name stored later therefore reaches the file only if its saved mark is cleared, which is
  // what mark_option_for_save is for.
  register_option(OPT_STRING_HIDDEN, "def_ui_font", "def_ui_font", def_ui_font, copy_option_text, "def_ui_font",
                  sizeof(def_ui_font),
                  "The font first chosen for windows and menus, used when the fonts are set back to their defaults.",
                  3);
  register_option(
      OPT_STRING_HIDDEN, "def_name_font", "def_name_font", def_name_font, copy_option_text, "def_name_font",
      sizeof(def_name_font),
      "The font first chosen for names above characters, used when the fonts are set back to their defaults.", 3);
  register_option(OPT_STRING_HIDDEN, "def_chat_font", "def_chat_font", def_chat_font, copy_option_text, "def_chat_font",
                  sizeof(def_chat_font),
                  "The font first chosen for chat, used when the fonts are set back to their defaults.", 3);
  register_option(OPT_STRING_HIDDEN, "def_note_font", "def_note_font", def_note_font, copy_option_text, "def_note_font",
                  sizeof(def_note_font),
                  "The font first chosen for the notepad, used when the fonts are set back to their defaults.", 3);
  register_option(OPT_STRING_HIDDEN, "def_book_font", "def_book_font", def_book_font, copy_option_text, "def_book_font",
                  sizeof(def_book_font),
                  "The font first chosen for books, used when the fonts are set back to their defaults.", 3);
  register_option(OPT_STRING_HIDDEN, "def_rules_font", "def_rules_font", def_rules_font, copy_option_text,
                  "def_rules_font", sizeof(def_rules_font),
                  "The font first chosen for the game rules, used when the fonts are set back to their defaults.", 3);
  // There is one remembered font for each font choice on this tab, seven in all; map marks have a
  // size but no font and need none. A new font choice needs its own def_ entry here as well, or it
  // would have nothing to go back to.
  register_option(OPT_STRING_HIDDEN, "def_encyclopedia_font", "def_encyclopedia_font", def_encyclopedia_font,
                  copy_option_text, "def_encyclopedia_font", sizeof(def_encyclopedia_font),
                  "The font first chosen for the encyclopedia, used when the fonts are set back to their defaults.", 3);

  // Tab 4, "Server".
  register_option(OPT_STRING, "username", "u", username, copy_option_text, "Username", sizeof(username),
                  "The name of the character you log in with.", 4);
  // The separate kind is what sets the password apart from an ordinary text such as the user name.
  // With OPT_STRING it would be handled like any other setting, and the promise in the
  // description, that it stays out of the options file, would rest on nothing.
  register_option(OPT_STRING_SECRET, "password", "p", password, copy_option_text, "Password", sizeof(password),
                  "The password of your character. It is never written to the options file.", 4);
  register_option(
      OPT_BOOL, "passmngr_enabled", "pme", &passmngr_enabled, flip_option_flag, "Enable Password Manager", 0,
      "Remember the passwords of your characters in this client, so you do not have to type them at login.", 4);
  // The default 2 is the third label, "Log server messages", which by the description covers chat
  // as well as server messages. The numbers are not separate bits: 3 is a further mode with its
  // own file, not the sum of 1 and 2.
  register_option(OPT_MULTI, "log_chat", "log", &log_chat, store_non_negative_int, "Log Messages", 2,
                  "What to write to the chat log files: nothing, only chat, chat and server messages, or server "
                  "messages to their own file.",
                  4, "Do not log chat", "Log chat only", "Log server messages", "Log server to srv_log.txt", nullptr);
  register_option(OPT_BOOL, "rotate_chat_log", "rclog", &rotate_chat_log, change_rotate_chat_log,
                  "Rotate Chat Log File", 0,
                  "Tag the chat/server message log files with year and month. You will still need to manage deletion "
                  "of the old files. Requires a client restart.",
                  4);
  register_option(OPT_BOOL, "buddy_log_notice", "buddy_log_notice", &buddy_log_notice, flip_option_flag,
                  "Log Buddy Sign On/Off", 1, "Write a line in the console when a buddy logs on or off.", 4);
  // The language is a short code and not an index into a list, so any text that fits the buffer
  // can be stored, even one without matching files. The hook attached at the end of the function
  // shows the player whether the folder exists.
  register_option(OPT_STRING, "language", "lang", language, copy_option_text, "Language", sizeof(language),
                  "The language of the client's texts, given as its short code (for example en).", 4);
  register_option(OPT_STRING, "browser", "b", browser, copy_option_text, "Browser", sizeof(browser),
                  "The program used to open web links clicked in the game.", 4);
  register_option(OPT_BOOL, "write_ini_on_exit", "wini", &write_ini_on_exit, flip_option_flag, "Save INI", 1,
                  "Save changed options to the options file when the client closes and at each auto-save.", 4);
  // The text goes into data_dir_setting through a handler of its own, because the data folder in
  // use cannot change while the client runs. Code that needs the player's choice reads the
  // setting; it must not take it for the folder that files are being loaded from now.
  register_option(OPT_STRING, "data_dir", "dir", data_dir_setting, change_data_dir, "Data Directory",
                  sizeof(data_dir_setting),
                  "Place were we keep our data. Can only be changed with a Client restart.", 4);
  register_option(OPT_BOOL, "use_perserver_updates_dir", "uaupdir", &use_perserver_updates_dir, flip_option_flag,
                  "Use Per-Server Updates Directory", 0,
                  "If enabled a per-server-ID updates directory is used rather than the default that uses the client "
                  "version.  A change only takes effect after a client restart.",
                  4);
  register_option(
      OPT_BOOL, "serverpopup", "spu", &serverpopup, flip_option_flag, "Use Special Text Window", 1,
      "Show long messages from the server, such as news, in their own window instead of only in the console.", 4);
  register_option(OPT_BOOL, "autoupdate", "aup", &autoupdate, flip_option_flag, "Automatic Updates", 1,
                  "Download updates of the game data by itself when you log in.", 4);
  register_option(OPT_BOOL, "customupdate", "cup", &customupdate, change_customupdate, "Custom Looks Updates", 1,
                  "Download the custom looks (clothing and skins) that other players have chosen.", 4);
  // Downloading and showing custom looks are separate flags. With customupdate off and this one
  // on, looks that are already on disk can still be shown; with this one off, downloads may go on
  // without being seen. Code should not derive one flag from the other.
  register_option(OPT_BOOL, "showcustomclothing", "scc", &showcustomclothing, change_showcustomclothing,
                  "Show Custom clothing", 1, "Show the custom looks of other players instead of their normal clothes.",
                  4);
  // Hidden flags are left to be written when start-up marks the other options as saved, so the
  // value gets into the file even if nothing changes it. The name carries a version suffix, and
  // both names must keep it to match existing files.
  register_option(OPT_BOOL_HIDDEN, "use_json_user_files_v1", "usejsonuserfiles_v1", &use_json_user_files_v1,
                  change_use_json_user_files_v1, "Use New Format To Save User Files (.json)", 0,
                  "NOTE: Use this option to enable the new format for saving user data.  If you change this option, "
                  "data is automatically saved using the chosen format.  Disable this option before switching back to "
                  "1.9.5p8 or older clients.",
                  4);

  // Tab 5, "Audio".
  register_option(OPT_BOOL, "disable_sound", "nosound", &disable_sound, flip_disable_sound,
                  "Disable Sound & Music System", 0, "Disable all of the sound effects and music processing", 5);
  register_option(OPT_STRING, "sound_device", "snddev", sound_device, copy_option_text, "Sound Device",
                  sizeof(sound_device), "Device used for playing sounds & music", 5);
  // Sound needs two flags to agree: disable_sound off and this one on. With the defaults, 0 and 0,
  // the sound system is available but effects are silent until the player turns them on. Music has
  // its own flag below, with the same default.
  register_option(OPT_BOOL, "enable_sound", "sound", &enable_sound, flip_enable_sound, "Enable Sound Effects", 0,
                  "Turn sound effects on/off", 5);
  // All gains in this tab have 1.0 as both default and maximum, so they can only lower a volume
  // and not boost it. The step of 0.1 gives ten steps down to silence. They share one handler,
  // which knows the gain only by its address.
  register_option(OPT_FLOAT, "sound_gain", "sgain", &sound_gain, change_sound_gain, "Overall Sound Effects Volume",
                  1.0f, "Adjust the overall sound effects volume", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "crowd_gain", "crgain", &crowd_gain, change_sound_gain, "Crowd Sounds Volume", 1.0f,
                  "Adjust the crowd sound effects volume", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "enviro_gain", "envgain", &enviro_gain, change_sound_gain, "Environmental Sounds Volume",
                  1.0f, "Adjust the environmental sound effects volume", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "actor_gain", "again", &actor_gain, change_sound_gain, "Character Sounds Volume", 1.0f,
                  "Adjust the sound effects volume for fighting, magic and other character sounds", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "walking_gain", "wgain", &walking_gain, change_sound_gain, "Walking Sounds Volume", 1.0f,
                  "Adjust the walking sound effects volume", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "gamewin_gain", "gwgain", &gamewin_gain, change_sound_gain,
                  "Item and Inventory Sounds Volume", 1.0f, "Adjust the item and inventory sound effects volume", 5,
                  0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "client_gain", "clgain", &client_gain, change_sound_gain, "Misc Client Sounds Volume",
                  1.0f, "Adjust the client sound effects volume (warnings, hud/button clicks)", 5, 0.0, 1.0, 0.1);
  register_option(OPT_FLOAT, "warn_gain", "wrngain", &warn_gain, change_sound_gain, "Text Warning Sounds Volume", 1.0f,
                  "Adjust the user configured text warning sound effects volume", 5, 0.0, 1.0, 0.1);
  register_option(OPT_BOOL, "enable_music", "music", &enable_music, flip_enable_music, "Enable Music", 0,
                  "Turn music on/off", 5);
  // The music volume goes through the same handler as the gains of the sound effects. Work added
  // to change_sound_gain for effects also runs when this one moves, and the other way round, so it
  // has to suit both.
  register_option(OPT_FLOAT, "music_gain", "mgain", &music_gain, change_sound_gain, "Music Volume", 1.0f,
                  "Adjust the music volume", 5, 0.0, 1.0, 0.1);

  // Tab 6, "Video".
  register_option(OPT_BOOL, "full_screen", "fs", &full_screen, change_full_screen, "Full Screen", 0,
                  "Run the game in full screen instead of in a window.", 6);
  // Only "Userdefined" is given here and takes index 0; the other modes are added at the end of
  // the function. The default 4 therefore points past the end of the list until that has happened,
  // and code must not look up the chosen mode's label earlier.
  register_option(OPT_MULTI, "video_mode", "vid", &video_mode, change_video_mode, "Video Mode", 4,
                  "The screen size (resolution) the game uses.", 6, "Userdefined", nullptr);
  // Width and height are used only when the video mode is 0, "Userdefined". Their defaults equal
  // their minimums, so a player who picks that mode without typing anything gets 640 by 480.
  // store_non_negative_int keeps the number and does not resize the window.
  register_option(OPT_INT, "video_width", "width", &video_width, store_non_negative_int, "Userdefined width", 640,
                  "The width in pixels used when the video mode is set to Userdefined.", 6, 640, INT_MAX);
  register_option(OPT_INT, "video_height", "height", &video_height, store_non_negative_int, "Userdefined height", 480,
                  "The height in pixels used when the video mode is set to Userdefined.", 6, 480, INT_MAX);
  // Zero means no limit and not zero frames, so code that turns the limit into a delay has to test
  // for it before dividing: 50 gives 1000 / 50 = 20 milliseconds per frame, while 0 would divide
  // by zero.
  register_option(
      OPT_INT, "limit_fps", "lfps", &limit_fps, change_limit_fps, "Limit FPS", 0,
      "The highest number of frames drawn per second. Lower values save power and heat. Set it to zero for no limit.",
      6, 0, INT_MAX);
  register_option(OPT_BOOL, "enable_screensaver", "esc", &enable_screensaver, change_enable_screensaver,
                  "Enable Desktop Screensaver", 0, "Allow your desktop screensaver to start while the game runs.", 6);
  register_option(OPT_FLOAT, "gamma", "g", &gamma_var, change_gamma, "Gamma", 1.0f,
                  "The brightness of the whole screen. Higher values make it brighter.", 6, 0.1, 3.0, 0.05);
  register_option(OPT_BOOL, "disable_gamma_adjust", "dga", &disable_gamma_adjust, flip_option_flag,
                  "Disable Gamma Adjustment", 0,
                  "Do not change the screen brightness; the Gamma option then has no effect.", 6);
  register_option(
      OPT_BOOL, "use_frame_buffer", "fb", &use_frame_buffer, change_use_frame_buffer, "Toggle Frame Buffer Support", 0,
      "Use frame buffers for better water and reflections. Turn this off if your graphics card has problems with it.",
      6);
  // The extras are two functions and not two numbers, so the limits can be asked for when they are
  // needed and may depend on what the graphics card offers. They take no arguments and return int;
  // one with another signature would be read as the wrong pointer type without a compile error. No
  // step is passed.
  register_option(OPT_INT_RANGE_FN, "water_shader_quality", "water_shader_quality", &water_shader_quality,
                  change_water_shader_quality, "  water shader quality", 1,
                  "Defines what shader is used for water rendering. Higher values are slower but look better. Needs "
                  "\\\"toggle frame buffer support\\\" to be turned on.",
                  6, min_water_shader_level, water_shader_level_limit);
  register_option(OPT_BOOL, "use_150_water_shader", "use_150_water_shader", &use_150_water_shader,
                  change_use_150_water_shader, "Use new water shader", 0,
                  "Use the newer water shader for better looking water. Needs frame buffer support turned on.", 6);
  register_option(
      OPT_BOOL, "small_actor_texture_cache", "small_actor_tc", &small_actor_texture_cache,
      change_small_actor_texture_cache, "Small actor texture cache", 0,
      "Keep fewer character textures in memory. Saves video memory but may slow down when many characters are around.",
      6);
  register_option(OPT_BOOL, "use_vertex_buffers", "vbo", &use_vertex_buffers, change_use_vertex_buffers,
                  "Vertex Buffer Objects", 0,
                  "Toggle the use of the vertex buffer objects, restart required to activate it", 6);
  // This option is registered again on tab 9 with the same names, variable and handler. Lookups
  // find this first entry, so a value set by name, a save mark or a changed default touches this
  // record and not the second. Keep the two calls alike.
  register_option(OPT_BOOL, "use_animation_program", "uap", &use_animation_program, change_use_animation_program,
                  "Use animation program", 1,
                  "Animate characters on the graphics card instead of the processor. Turn this off if characters are "
                  "drawn wrongly.",
                  6);
  // A note the client keeps for itself, stored as a hidden flag so that it lasts from one run to
  // the next without a checkbox. Because hidden flags stay to be written after start-up, it is
  // recorded even when the player changes nothing.
  register_option(OPT_BOOL_HIDDEN, "video_info_sent", "svi", &video_info_sent, flip_option_flag, "Video info sent", 0,
                  "Remembers whether information about your graphics card was already sent.", 6);

  // Tab 7, "GFX".
  register_option(OPT_BOOL, "shadows_on", "shad", &shadows_on, change_shadows_on, "Shadows", 0,
                  "Draw shadows of characters and objects on the ground.", 7);
  register_option(OPT_BOOL, "use_shadow_mapping", "sm", &use_shadow_mapping, change_use_shadow_mapping,
                  "Shadow Mapping", 0, "Use the better looking but slower method to draw shadows.", 7);
  // The variable holds the position in the list and not the size: the default 3 is "1024". That
  // position is also what the options file keeps, as these choices have no names there, so new
  // sizes belong at the end. With "128" put in front, a saved 3 would suddenly mean "768".
  register_option(OPT_MULTI, "shadow_map_size", "smsize", &shadow_map_size, change_shadow_map_size, "Shadow Map Size",
                  3, "The detail of the shadows when shadow mapping is on. Larger sizes look sharper but are slower.",
                  7, "256", "512", "768", "1024", "1280", "1536", "1792", "2048", "3072", "4096", nullptr);
  register_option(OPT_BOOL, "no_adjust_shadows", "noadj", &no_adjust_shadows, flip_option_flag, "Don't Adjust Shadows",
                  0, "Keep shadows on when the frame rate drops low, instead of turning them off by themselves.", 7);
  register_option(OPT_BOOL, "clouds_shadows", "cshad", &clouds_shadows, change_clouds_shadows, "Cloud Shadows", 1,
                  "Draw the shadows of clouds moving over the ground.", 7);
  register_option(OPT_BOOL, "show_reflection", "refl", &show_reflection, change_show_reflection, "Show Reflections", 1,
                  "Draw reflections of the world on water.", 7);
  register_option(OPT_BOOL, "render_fog", "fog", &render_fog, flip_option_flag, "Render Fog", 1,
                  "Draw fog in the distance.", 7);
  register_option(OPT_BOOL, "show_weather", "weather", &show_weather, flip_option_flag, "Show Weather Effects", 1,
                  "Show weather such as rain, snow and lightning.", 7);
  // The five sky flags share a handler that gets only the flag's address. They are independent in
  // the table: with the sky off, the flags for clouds, sun, moons and stars keep their values and
  // count again when it is turned back on.
  register_option(OPT_BOOL, "skybox_show_sky", "sky", &skybox_show_sky, change_sky_part, "Show Sky", 1,
                  "Draw the sky with its changing colours instead of a plain background.", 7);
  register_option(OPT_BOOL, "skybox_show_clouds", "sky_clouds", &skybox_show_clouds, change_sky_part, "Show Clouds", 1,
                  "Draw clouds in the sky.", 7);
  register_option(OPT_BOOL, "skybox_show_sun", "sky_sun", &skybox_show_sun, change_sky_part, "Show Sun", 1,
                  "Draw the sun in the sky.", 7);
  register_option(OPT_BOOL, "skybox_show_moons", "sky_moons", &skybox_show_moons, change_sky_part, "Show Moons", 1,
                  "Draw the moons in the sky.", 7);
  register_option(OPT_BOOL, "skybox_show_stars", "sky_stars", &skybox_show_stars, change_sky_part, "Show Stars", 1,
                  "Draw the stars in the night sky.", 7);
  // As with the mouse pointer scale, the default is taken from the variable itself at the moment
  // of registration. The unit is seconds, and 0 is a working value that means an update at every
  // frame, so it must not be treated as "no updates".
  register_option(OPT_INT, "skybox_update_delay", "skybox_update_delay", &skybox_update_delay, store_non_negative_int,
                  "Sky Update Delay", static_cast<float>(skybox_update_delay),
                  "Specifies the delay in seconds between 2 updates of the sky and the environment. A value of 0 "
                  "corresponds to an update at every frame.",
                  7, 0, 60);
  // A share in percent, from 0 to 100: an effect made of 200 particles uses 50 of them at 25. At 0
  // none are left, so effect code has to manage with an empty set of particles.
  register_option(OPT_INT, "particles_percentage", "pp", &particles_percentage, change_particles_percentage,
                  "Particle Percentage", 100,
                  "How many of the particles of effects such as fire and smoke are drawn. Lower values are faster.", 7,
                  0, 100);
  register_option(OPT_BOOL, "special_effects", "sfx", &special_effects, flip_option_flag, "Toggle Special Effects", 1,
                  "Show the special effects of spells and other actions.", 7);
  register_option(OPT_BOOL, "use_eye_candy", "ec", &use_eye_candy, change_use_eye_candy, "Enable Eye Candy", 1,
                  "Show the better looking effects for spells, fire, smoke and other actions.", 7);
  register_option(OPT_BOOL, "enable_blood", "eb", &enable_blood, flip_option_flag, "Enable Blood", 0,
                  "Show blood when characters and creatures are hit.", 7);
  register_option(OPT_BOOL, "use_harvesting_eye_candy", "uharvec", &use_harvesting_eye_candy, flip_option_flag,
                  "Enable harvesting effect", 0, "Show an effect around your character while you harvest.", 7);
  register_option(OPT_BOOL, "use_lamp_halo", "ulh", &use_lamp_halo, flip_option_flag, "Use Lamp Halos", 0,
                  "Draw a glowing halo around lamps and other lights.", 7);
  register_option(OPT_BOOL, "use_fancy_smoke", "ufs", &use_fancy_smoke, flip_option_flag, "Use Fancy Smoke", 0,
                  "Draw smoke with more detail. Looks better but is slower.", 7);
  // With the minimum rate below, this forms a band in which effects lose detail step by step; at
  // the defaults it runs from 15 to 45 frames per second. The lower limit is 2.0 here and 1.0
  // there, so even the smallest minimum leaves room for a larger maximum.
  register_option(OPT_FLOAT, "max_ec_framerate", "ecmaxf", &max_ec_framerate, change_max_ec_framerate,
                  "Max Effects Framerate", 45.0f, "Above this frame rate all effects are drawn in full detail.", 7, 2.0,
                  FLT_MAX, 1.0);
  // FLT_MAX leaves the upper end open, so the table's limits alone do not keep this value below
  // the maximum rate: 60 here and 45 above would both be in range. Code that spreads detail over
  // the difference between them must not count on the limits for its sign.
  register_option(OPT_FLOAT, "min_ec_framerate", "ecminf", &min_ec_framerate, change_min_ec_framerate,
                  "Min Effects Framerate", 15.0f,
                  "Below this frame rate effects are drawn with the least detail, to keep the game running smoothly.",
                  7, 1.0, FLT_MAX, 1.0);
  // Columns are dropped when the frame rate is below this number. No frame rate is below 0, so 0
  // keeps them on however slow the game gets; with the default 5 they go at 4 frames per second
  // and stay at 5.
  register_option(OPT_INT, "light_columns_threshold", "lct", &light_columns_threshold, store_non_negative_int,
                  "Light columns threshold", 5,
                  "The frame rate below which the columns of light of effects are no longer drawn, to keep the game "
                  "running smoothly.",
                  7, 0, INT_MAX);
  // The lower limit is 1 because a rate of 0 has no interval between updates. The default 40
  // allows one update every 1000 / 40 = 25 milliseconds.
  register_option(OPT_INT, "max_idle_cycles_per_second", "micps", &max_idle_cycles_per_second, store_non_negative_int,
                  "Max Idle Cycles Per Second", 40,
                  "How many times per second the effects are updated at most. Lower values save processor time.", 7, 1,
                  INT_MAX);

  // Tab 8, "Camera".
  register_option(OPT_FLOAT, "far_plane", "far_plane", &far_plane, change_projection_value, "Maximum Viewing Distance",
                  100.0f, "How far you can see. Larger values show more of the world but are slower.", 8, 40.0, 200.0,
                  1.0);
  // Reflections may be cut down to distance 0, whereas the viewing distance above cannot go below
  // 40. The two are not tied together: 50 for the view and 200 for reflections are both in range.
  // Both go through the same projection handler, and so does the perspective.
  register_option(OPT_FLOAT, "far_reflection_plane", "far_reflection_plane", &far_reflection_plane,
                  change_projection_value, "Maximum Reflection Distance", 100.0f,
                  "How far away objects are still reflected in water. Larger values are slower.", 8, 0.0, 200.0, 1.0);
  // The camera module decides the default: whatever max_zoom_level holds when the table is built
  // is recorded and written straight back. That value should lie between 4.0 and 8.0 and, to be
  // reachable again with the step buttons, on a multiple of 0.5.
  register_option(OPT_FLOAT, "max_zoom_level", "maxzoomlevel", &max_zoom_level, copy_option_float,
                  "Maximum Camera Zoom Out", static_cast<float>(max_zoom_level), "How far out you can zoom the camera.",
                  8, 4.0, 8.0, 0.5);
  // The range stops at 0.01 and not at 0, so the projection code can divide by this value. The
  // isometric view is a separate flag and is not reached by moving this number down to its
  // minimum.
  register_option(OPT_FLOAT, "perspective", "perspective", &perspective, change_projection_value, "Perspective", 0.15f,
                  "How strong the perspective of the view is. Smaller values look flatter.", 8, 0.01, 0.8, 0.01);
  register_option(OPT_BOOL, "isometric", "isometric", &isometric, change_isometric, "Use Isometric View", 1,
                  "Show the world without perspective, so far things are drawn as large as near ones.", 8);
  register_option(OPT_BOOL, "follow_cam", "folcam", &follow_cam, change_follow_cam, "Follow Camera", 0,
                  "Turn the camera by itself to follow the direction your character walks.", 8);
  register_option(OPT_BOOL, "fol_cam_behind", "fol_cam_behind", &fol_cam_behind, change_fol_cam_behind,
                  "Keep the camera behind the char", 0, "Keep the follow camera always right behind your character.",
                  8);
  register_option(OPT_BOOL, "extended_cam", "extcam", &extended_cam, change_extended_cam, "Extended Camera", 0,
                  "Let the camera tilt further and move up and down with the ground, so you can look at the horizon.",
                  8);
  // By its description this matters only together with the extended camera, but it is a plain flag
  // and can be on without it. It needs no handler of its own, since the camera code can look at it
  // whenever it places the camera.
  register_option(
      OPT_BOOL, "ext_cam_auto_zoom", "autozoom", &ext_cam_auto_zoom, flip_option_flag, "Auto zoom", 0,
      "With the extended camera, zoom in by itself when the camera would go into the ground or behind objects.", 8);
  // FLT_MAX is a float that is widened to double for the variadic part and narrowed again for the
  // record, both without loss. The minimum 1.0 keeps the speed above zero, so the rotate keys turn
  // the camera at any setting and cannot turn it backwards.
  register_option(OPT_FLOAT, "normal_camera_rotation_speed", "nrot", &normal_camera_rotation_speed, copy_option_float,
                  "Camera Rotation Speed", 15.0f, "How fast the camera turns when you use the rotate keys.", 8, 1.0,
                  FLT_MAX, 0.5);
  register_option(OPT_FLOAT, "fine_camera_rotation_speed", "frot", &fine_camera_rotation_speed, copy_option_float,
                  "Fine Rotation Speed", 1.0f,
                  "How fast the camera turns when you use the rotate keys together with Shift.", 8, 1.0, FLT_MAX, 0.5);
  register_option(OPT_FLOAT, "normal_camera_deceleration", "ncd", &normal_camera_deceleration, copy_option_float,
                  "Camera Rotation Deceleration", static_cast<float>(normal_camera_deceleration),
                  "How quickly the camera slows down and stops after you stop turning it.", 8, 0.01, 1.0, 0.01);
  // The two tilt ranges do not overlap: the minimum ends at 45 and the maximum starts at 60.
  // Within these limits the smallest angle stays at least 15 degrees below the largest, so
  // clamping the camera between them is well defined. Widening either range past the other would
  // break that.
  register_option(OPT_FLOAT, "min_tilt_angle", "min_tilt_angle", &min_tilt_angle, change_tilt_limit,
                  "Minimum tilt angle", 30.0f,
                  "The smallest angle the camera can be tilted to, looking more straight down.", 8, 20.0, 45.0, 1.0);
  register_option(
      OPT_FLOAT, "max_tilt_angle", "max_tilt_angle", &max_tilt_angle, change_tilt_limit, "Maximum tilt angle", 90.0f,
      "The largest angle the camera can be tilted to, looking more towards the horizon.", 8, 60.0, 150.0, 1.0);
  register_option(OPT_FLOAT, "follow_strength", "f_strn", &follow_strength, copy_option_float,
                  "Follow Camera Snapiness", 0.1f,
                  "How quickly the follow camera turns to come behind your character. Higher values turn faster.", 8,
                  0.0, 1.0, 0.01);
  // The constant, linear and quadratic entries describe one slow-down between them, as parts that
  // depend on the turning speed in different ways. Each may be 0, which removes its part. With all
  // three at 0 nothing would slow the camera, so code that waits for it to stop must allow for
  // that.
  register_option(OPT_FLOAT, "const_speed", "f_con", &const_speed, copy_option_float, "Constant Speed", 7.0f,
                  "Camera slow-down: the steady part of the speed at which the camera eases to a stop after turning.",
                  8, 0.0, 10.0, 1.0);
  register_option(OPT_FLOAT, "lin_speed", "f_lin", &lin_speed, copy_option_float, "Linear Decel.", 1.0f,
                  "Camera slow-down: the part that grows with the turning speed. Higher values stop the camera sooner.",
                  8, 0.0, 10.0, 1.0);
  register_option(OPT_FLOAT, "quad_speed", "f_quad", &quad_speed, copy_option_float, "Quadratic Decel.", 1.0f,
                  "Camera slow-down: the part that grows with the square of the turning speed. Higher values stop fast "
                  "turns sooner.",
                  8, 0.0, 10.0, 1.0);

  // Tab 9, "Troubleshoot".
  register_option(
      OPT_BOOL, "shadows_on", "shad", &shadows_on, change_shadows_on, "Shadow Bug", 0,
      "Turn shadows off. Use this if shadows are drawn wrongly or slow the game down on your graphics card.", 9);
  register_option(OPT_BOOL, "ati_click_workaround", "atibug", &ati_click_workaround, flip_option_flag, "ATI Bug", 0,
                  "Fix clicks on objects not working with some ATI graphics cards in 32 bit colour. Turn on only if "
                  "clicking fails.",
                  9);
  register_option(
      OPT_BOOL, "use_old_clicker", "oldmclick", &use_old_clicker, flip_option_flag, "Mouse Bug", 0,
      "Use an older way to find the spot you click on the ground. Turn on if walking clicks go to the wrong place.", 9);
  register_option(OPT_BOOL, "use_new_selection", "uns", &use_new_selection, change_use_new_selection, "New selection",
                  1, "Use the newer, faster way to find what is under the mouse. Turn off if clicks on objects fail.",
                  9);
  register_option(
      OPT_BOOL, "clear_mod_keys_on_focus", "clear_mod_keys_on_focus", &clear_mod_keys_on_focus, flip_option_flag,
      "Clear modifier keys when window focused", 0,
      "Release the Shift, Ctrl and Alt keys when the game window gets focus again, in case they seem stuck.", 9);
  register_option(OPT_BOOL, "use_draw_range_elements", "dre", &use_draw_range_elements, flip_option_flag,
                  "Draw Range Elements", 1,
                  "Draw objects with a faster method of the graphics card. Turn off if objects are drawn wrongly.", 9);
  register_option(OPT_BOOL, "use_point_particles", "upp", &use_point_particles, change_use_point_particles,
                  "Point Particles", 1,
                  "Draw particles of effects as points. Turn off if fire, smoke and other effects look wrong.", 9);
  register_option(OPT_BOOL, "square_buttons", "sqbutt", &square_buttons, flip_option_flag, "Square Buttons", 1,
                  "Draw buttons with square corners instead of round ones.", 9);
  // The second entry of the option from tab 6, so that it can also be found among the
  // troubleshooting settings. Both records point to the same variable, which means that a change
  // through either is a change to both, but each record has its own saved mark and widgets.
  register_option(OPT_BOOL, "use_animation_program", "uap", &use_animation_program, change_use_animation_program,
                  "Use animation program", 1,
                  "Animate characters on the graphics card instead of the processor. Turn this off if characters are "
                  "drawn wrongly.",
                  9);
  // The flag is one setting in the table, yet its description covers shadows, reflections, fog and
  // effects, which have options of their own. Being registered last, it also comes after them when
  // missing options are appended to the options file.
  register_option(
      OPT_BOOL, "poor_man", "poor", &poor_man, change_poor_man, "Poor Man", 0,
      "Lower the graphics quality (no shadows, reflections, fog and fewer effects) so the game runs on slow computers.",
      9);

  // This runs after the registrations because it adds to the list of the video_mode entry, which
  // has to exist by then. "Userdefined" keeps index 0, since added choices follow it.
  add_video_mode_choices();

  // These text fields are coloured by whether the folder they name exists.
  find_option("ttf_directory", INI_FILE_VAR)->on_window_show = colour_ttf_directory_field;
  // register_option has no parameter for this hook, so it is set on the finished record.
  // INI_FILE_VAR makes the lookup use the long name. The result is used without a test, which
  // relies on both options being registered above; removing or renaming one there means changing
  // these lines too.
  find_option("language", INI_FILE_VAR)->on_window_show = colour_language_field;
}
