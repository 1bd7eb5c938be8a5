// Saving and restoring the client state: every value is gathered from the module that owns
// it and handed back to it at start-up, in the JSON form or the binary record. Like start-up
// itself this step talks to every subsystem, so it may include any module's header.
//
// A key missing from a loaded "client_state.json" keeps the owner's built-in value: a zero
// in its place would, for the camera zoom, leave the 3D projection without a view box. For
// the same reason a zoom that is not a positive finite number, or an angle that is not
// finite, is not taken from either form. Main thread only.
#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "actors/actors.h"
#include "config/client_state.h"
#include "config/ini_file.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "hud/hud.h"
#include "hud/indicators.h"
#include "hud/quickbar.h"
#include "hud/quickspells.h"
#include "hud/stats_bar.h"
#include "hud/user_menus.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "items/counters.h"
#include "items/inventory.h"
#include "items/item_lists.h"
#include "items/manufacture.h"
#include "items/storage.h"
#include "login/login.h"
#include "render/camera.h"
#include "ui/managed_windows.h"
#include "ui/tabbed_windows.h"
#include "windows/dialogues.h"
#include "windows/invasion.h"
#include "windows/astrology.h"
#include "windows/misc_windows.h"
#include "windows/questlog.h"
#include "windows/spells.h"
#include "world/bags.h"
#include "world/minimap.h"

namespace {

// Both names are appended directly to server_config_dir(), or to data_dir for the JSON file, so
// those strings have to end in a path separator.
constexpr const char* JSON_FILE = "client_state.json";
constexpr const char* BINARY_FILE = "ov.cfg";

// A switch kept as a JSON boolean and, for most, as one bit of a word of the binary record.
struct switch_key {
  // Section and key together address the value in the JSON document. They are part of the saved
  // format: renaming either makes an existing file's value count as missing.
  const char* section;
  const char* key;
  // Points at the owner's live variable, so storing reads through it and restoring writes through
  // it, with no copy to keep in step.
  int* flag;
  uint32_t client_state_record::*word;  // null: JSON only
  // Bit number within that word, 0 to 31; it has no effect when word is null.
  int bit;
};

// Four loops run over this table: store_json, restore_json, store_binary and restore_record, so a
// new row is saved and restored in both forms at once. Within one word each bit may belong to one
// row only, since a shared bit would be set by either switch and read back into both. The word
// named switches has bits 0 to 26 taken, overhead_flags 0 to 4. The start_mini row has no word
// because the record keeps it in a field of its own, spell_start_mini.
const switch_key switches[] = {
    {"hud_timer", "keep_state", &hud_timer_keep_state, &client_state_record::switches, 20},
    {"overhead", "view_health_bar", &overhead_view_flags.view_health_bar, &client_state_record::overhead_flags, 0},
    {"overhead", "view_ether_bar", &overhead_view_flags.view_ether_bar, &client_state_record::overhead_flags, 1},
    {"overhead", "view_food_bar", &overhead_view_flags.view_food_bar, nullptr, 0},
    {"overhead", "view_names", &overhead_view_flags.view_names, &client_state_record::overhead_flags, 2},
    {"overhead", "view_hp", &overhead_view_flags.view_hp, &client_state_record::overhead_flags, 3},
    {"overhead", "view_ether", &overhead_view_flags.view_ether, &client_state_record::overhead_flags, 4},
    {"overhead", "view_food", &overhead_view_flags.view_food, nullptr, 0},
    {"watched_stats", "lock_selection", &watched_stats_locked, &client_state_record::switches, 22},
    {"astro_window", "always_show_details", &astro_always_show_details, &client_state_record::switches, 16},
    {"dialogue_window", "copy_excludes_responses", &dialogue_copy_switches.excludes_responses,
     &client_state_record::switches, 8},
    {"dialogue_window", "copy_excludes_newlines", &dialogue_copy_switches.excludes_newlines,
     &client_state_record::switches, 12},
    {"item_lists_window", "disable_find", &item_list_switches.disable_find, &client_state_record::switches, 21},
    {"item_lists_window", "on_left", &item_list_switches.on_left, &client_state_record::switches, 17},
    {"invent_window", "small_size", &inventory_window_switches.small_size, &client_state_record::switches, 0},
    {"invent_window", "manual_size", &inventory_window_switches.manual_size, &client_state_record::switches, 1},
    {"invent_window", "allow_equip_swap", &inventory_window_switches.allow_equip_swap, &client_state_record::switches,
     2},
    {"invent_window", "mix_all", &inventory_window_switches.mix_all, &client_state_record::switches, 3},
    {"invent_window", "stoall_nolastrow", &inventory_window_switches.stoall_nolastrow, &client_state_record::switches,
     4},
    {"invent_window", "dropall_nolastrow", &inventory_window_switches.dropall_nolastrow,
     &client_state_record::switches, 5},
    {"invent_window", "stoall_nofirstrow", &inventory_window_switches.stoall_nofirstrow,
     &client_state_record::switches, 9},
    {"invent_window", "dropall_nofirstrow", &inventory_window_switches.dropall_nofirstrow,
     &client_state_record::switches, 10},
    {"invent_window", "auto_get_all", &inventory_window_switches.auto_get_all, &client_state_record::switches, 11},
    {"invent_window", "disable_text_block", &inventory_window_switches.disable_text_block,
     &client_state_record::switches, 23},
    {"invent_window", "buttons_on_left", &inventory_window_switches.buttons_on_left, &client_state_record::switches,
     24},
    {"invent_window", "equip_grid_on_left", &inventory_window_switches.equip_grid_on_left,
     &client_state_record::switches, 25},
    {"invent_window", "mod_click_any_cursor", &inventory_window_switches.mod_click_any_cursor,
     &client_state_record::switches, 18},
    {"manu_window", "disable_keypress", &manufacture_disable_keypress, &client_state_record::switches, 15},
    {"minimap_window", "open_on_start", &minimap_settings.open_on_start, &client_state_record::switches, 13},
    {"spell_window", "start_mini", &spell_window_start_mini, nullptr, 0},
    {"storage_window", "autoclose", &storage_window_switches.autoclose, &client_state_record::switches, 6},
    {"storage_window", "auto_select", &storage_window_switches.auto_select, &client_state_record::switches, 7},
    {"storage_window", "sort_categories", &storage_window_switches.sort_categories, &client_state_record::switches,
     14},
    {"storage_window", "disable_filter", &storage_window_switches.disable_filter, &client_state_record::switches, 19},
    {"storage_window", "sort_items", &storage_window_switches.sort_items, &client_state_record::switches, 26},
};

// Window positions of the binary record, by managed window.
struct record_position {
  // A pointer to member, so that the same row selects the field to fill when saving and the field
  // to read when restoring.
  record_window_position client_state_record::*field;
  int managed_index;
};

// The bags window is absent because its coordinates share their words with the grid size, and the
// user menus because their position travels with their flags through their own functions. The rows
// for MW_QUICKBAR and MW_CHAT are skipped under certain conditions when restoring.
const record_position positions[] = {
    {&client_state_record::invent, MW_INVENT},     {&client_state_record::manu, MW_MANU},
    {&client_state_record::trade, MW_TRADE},       {&client_state_record::opts, MW_OPTS},
    {&client_state_record::stats, MW_STATS},       {&client_state_record::spell, MW_SPELL},
    {&client_state_record::dialogue, MW_DIALOGUE}, {&client_state_record::help, MW_HELP},
    {&client_state_record::quickbar, MW_QUICKBAR}, {&client_state_record::storage, MW_STORAGE},
    {&client_state_record::buddy, MW_BUDDY},       {&client_state_record::quest, MW_QUEST},
    {&client_state_record::minimap, MW_MINIMAP},   {&client_state_record::astro, MW_ASTRO},
    {&client_state_record::info, MW_INFO},         {&client_state_record::emotewin, MW_EMOTEWIN},
    {&client_state_record::range, MW_RANGE},       {&client_state_record::chat, MW_CHAT},
};

// Preset i is saved under the name at index i. Raising QUANTITY_PRESET_COUNT needs new names here,
// or the added entries would be null pointers, and more room in the record, whose quantities array
// holds six.
const char* const quantity_keys[QUANTITY_PRESET_COUNT] = {"0", "1", "2", "3", "4", "5"};
// The same pairing of index and name for the watched skills; the record's watched_stats array has
// room for exactly five.
const char* const watched_keys[WATCHED_STAT_COUNT] = {"0", "1", "2", "3", "4"};

// Applied when saving and when restoring JSON, so an index outside the presets turns into the
// first one: with six presets, both 6 and -1 give 0.
int valid_selection(int selected) { return selected >= 0 && selected < QUANTITY_PRESET_COUNT ? selected : 0; }

// The float cut toward zero, within the int range.
int whole_tiles(float distance) {
  // NaN and the infinities have no integer counterpart, and casting them would be undefined
  // behaviour, so they become 0 before any comparison.
  if (!std::isfinite(distance)) return 0;
  // 2147483647 has no exact float. The largest float below 2^31 is 2147483520, so testing against
  // it catches everything the cast could not hold; that value itself also goes to the maximum.
  if (distance >= 2147483520.0f) return 2147483647;
  // The lowest int is written as a subtraction because the literal 2147483648 does not fit an int
  // before the minus sign is applied.
  if (distance <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(distance);
}

// Each value is judged alone, so one bad angle does not discard the others or the zoom. This only
// sets the variables; the callers follow up with rebuild_projection.
void take_camera(float zoom, float x, float y, float z) {
  if (std::isfinite(zoom) && zoom > 0.0f) camera_zoom_level = zoom;
  if (std::isfinite(x)) camera_view.x = x;
  if (std::isfinite(y)) camera_view.y = y;
  if (std::isfinite(z)) camera_view.z = z;
}

// Without a ready view the restored zoom simply stays in its variable and no projection is set
// from here.
void rebuild_projection() {
  if (view_ready) set_scene_projection();
}

// --- JSON form ---

void store_json() {
  // This loop covers every managed window, while the binary record has room for a fixed set. As in
  // the rest of the function, values are only gathered in memory; the file is written by the last
  // step, so any new value must be added before it.
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_save_pos(i);
  mwin_save_state();

  client_state_write_float("camera", "zoom", camera_zoom_level);
  client_state_write_float("camera", "x", camera_view.x);
  client_state_write_float("camera", "y", camera_view.y);
  client_state_write_float("camera", "z", camera_view.z);
  client_state_write_bool("login", "rules_accepted", rules_accepted);
  client_state_write_bool("login", "have_language", have_language);
  for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i)
    client_state_write_int("quantities", quantity_keys[i], quantity_presets.presets[i].value);
  client_state_write_int("quantities", "selected", valid_selection(quantity_presets.selected));
  int watched[WATCHED_STAT_COUNT];
  // The watched skills are fetched as a whole set into a local array, then written one key at a
  // time.
  get_watched_stats(watched);
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i) client_state_write_int("watched_stats", watched_keys[i], watched[i]);
  for (const switch_key& s : switches) client_state_write_bool(s.section, s.key, *s.flag);

  save_selected_tabs();
  client_state_write_int("bags_window", "rows", ground_bag_grid.rows);
  client_state_write_int("bags_window", "cols", ground_bag_grid.cols);
  client_state_write_uint("counters_window", "floating_flags", counters_floating_flags);
  save_indicators_options("hud_indicators_window");
  client_state_write_uint("item_lists_window", "active_list", get_item_lists_active_index());
  // The distance is saved in whole tiles: 12.9 is written as 12, and the next start begins with
  // 12.0.
  client_state_write_int("minimap_window", "tiles_distance", whole_tiles(minimap_settings.tiles_distance));

  save_quest_log_options("quest_window");
  // Only the exact value QUICKBAR_VERTICAL is saved as true; anything else is saved as false and
  // comes back as horizontal.
  client_state_write_bool("quickbar_window", "vertical", quickbar_layout.orientation == QUICKBAR_VERTICAL);
  client_state_write_bool("quickbar_window", "draggable", quickbar_layout.draggable);
  save_quickspells_options("quickspells_window");
  save_user_menus_options("user_menus_window");
  save_invasion_window_options();

  char path[PATH_BUFFER_SIZE];
  int n = snprintf(path, sizeof(path), "%s%s", server_config_dir(), JSON_FILE);
  // snprintf returns the length the full path would need, so a result of the buffer size or more
  // means it was cut. The test stops there, and no file is written under a shortened name.
  if (n < 0 || n >= static_cast<int>(sizeof(path)) || client_state_save_file(path) < 0)
    LOG_ERROR("%s: %s \"%s\"\n", error_str, file_str, path);
}

// Reads every key with the owner's current value as its default.
void restore_json() {
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_load_pos(i);
  mwin_load_state();

  take_camera(client_state_read_float("camera", "zoom", camera_zoom_level),
              client_state_read_float("camera", "x", camera_view.x), client_state_read_float("camera", "y", camera_view.y),
              client_state_read_float("camera", "z", camera_view.z));
  rules_accepted = client_state_read_bool("login", "rules_accepted", rules_accepted);
  have_language = client_state_read_bool("login", "have_language", have_language);
  for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i) {
    // Here -1 stands for a missing key, so a stored -1 leaves the preset alone too. A stored 0 is
    // applied, unlike in the binary record.
    int value = client_state_read_int("quantities", quantity_keys[i], -1);
    if (value != -1) set_quantity_preset(i, value);
  }
  quantity_presets.selected = valid_selection(client_state_read_int("quantities", "selected", quantity_presets.selected));
  int watched[WATCHED_STAT_COUNT];
  // The array is filled with the current set first, so an entry missing from the file hands its
  // present value back when the whole set is applied.
  get_watched_stats(watched);
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i)
    watched[i] = client_state_read_int("watched_stats", watched_keys[i], watched[i]);
  set_watched_stats(watched);
  for (const switch_key& s : switches) *s.flag = client_state_read_bool(s.section, s.key, *s.flag);

  load_selected_tabs();
  ground_bag_grid.rows = client_state_read_int("bags_window", "rows", ground_bag_grid.rows);
  ground_bag_grid.cols = client_state_read_int("bags_window", "cols", ground_bag_grid.cols);
  counters_floating_flags = client_state_read_uint("counters_window", "floating_flags", counters_floating_flags);
  load_indicators_options("hud_indicators_window");
  set_item_lists_initial_index(
      client_state_read_uint("item_lists_window", "active_list", get_item_lists_active_index()));
  minimap_settings.tiles_distance = static_cast<float>(
      client_state_read_int("minimap_window", "tiles_distance", whole_tiles(minimap_settings.tiles_distance)));

  load_quest_log_options("quest_window");
  // When relocate_quickbar is off, the saved layout is left unread and the quickbar keeps the one
  // it has, although saving still writes it.
  if (relocate_quickbar) {
    bool vertical = client_state_read_bool("quickbar_window", "vertical",
                                           quickbar_layout.orientation == QUICKBAR_VERTICAL);
    quickbar_layout.orientation = vertical ? QUICKBAR_VERTICAL : QUICKBAR_HORIZONTAL;
    quickbar_layout.draggable = client_state_read_bool("quickbar_window", "draggable", quickbar_layout.draggable);
  }
  load_quickspells_options("quickspells_window");
  load_user_menus_options("user_menus_window");
  load_invasion_window_options();
  // Comes after take_camera so that the projection is built from the restored zoom.
  rebuild_projection();
}

// --- Binary form ---

uint32_t packed_position(int x, int y) {
  // The masks keep a negative coordinate from spilling its sign bits into the other half: x = -1
  // and y = 2 give 0x0002FFFF.
  return static_cast<uint32_t>(y & 0xFFFF) << 16 | static_cast<uint32_t>(x & 0xFFFF);
}

void store_binary() {
  // Must start as all zeros, because the switch loop below only sets bits and never clears them.
  client_state_record r = {};
  r.version = CLIENT_STATE_RECORD_VERSION;
  for (const record_position& p : positions) {
    record_window_position& out = r.*p.field;
    mwin_get_pos(p.managed_index, &out.x, &out.y);
  }
  int x = 0, y = 0;
  mwin_get_pos(MW_BAGS, &x, &y);
  // The second argument lands in the high half, so a window at x = 300 with 8 columns is stored as
  // 0x0008012C.
  r.bags_x_and_cols = packed_position(x, ground_bag_grid.cols);
  r.bags_y_and_rows = packed_position(y, ground_bag_grid.rows);
  // Each value is cut to its own byte: a draggable of 1 adds 0x100 to the orientation code.
  r.quickbar_flags = static_cast<uint32_t>(quickbar_layout.orientation & 0xFF) |
                     static_cast<uint32_t>(quickbar_layout.draggable & 0xFF) << 8;
  get_indicators_packed_options(&r.indicators_flags, &r.indicators_position);
  r.rules_accepted = rules_accepted != 0;
  for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i) r.quantities[i] = quantity_presets.presets[i].value;
  r.selected_quantity = static_cast<uint32_t>(valid_selection(quantity_presets.selected));
  r.item_list = get_item_lists_active_index();
  r.minimap_distance = whole_tiles(minimap_settings.tiles_distance);
  r.selected_tabs = pack_selected_tabs();
  r.camera_x = camera_view.x;
  r.camera_y = camera_view.y;
  r.camera_z = camera_view.z;
  r.camera_zoom = camera_zoom_level;
  r.have_language = have_language != 0;
  // Rows without a word are passed over. A switch that is on adds its bit to whatever the word
  // already holds; sort_items, at bit 26, adds 0x04000000.
  for (const switch_key& s : switches)
    if (s.word && *s.flag) r.*s.word |= 1u << s.bit;
  get_user_menus_packed_options(&r.user_menus.x, &r.user_menus.y, &r.user_menus_flags);
  r.spell_start_mini = spell_window_start_mini != 0;
  get_watched_stats(r.watched_stats);
  r.counters_floating = counters_floating_flags;
  r.quest_log_bits = get_quest_log_option_bits();
  get_quickspells_packed_options(&r.quickspells_flags, &r.quickspells_position);

  uint8_t bytes[CLIENT_STATE_RECORD_SIZE];
  client_state_record_encode(r, bytes);
  char path[PATH_BUFFER_SIZE];
  int n = snprintf(path, sizeof(path), "%s%s", server_config_dir(), BINARY_FILE);
  bool fits = n >= 0 && n < static_cast<int>(sizeof(path));
  // A path that was cut is not a failed system call, so errno is set by hand to give the message
  // below a fitting reason.
  if (!fits) errno = ENAMETOOLONG;
  // The order matters: the directory chain is created before the file is saved into it, and
  // neither is tried with a path that did not fit.
  if (!fits || !make_dir_chain(path, 0) || save_user_file(path, bytes, sizeof(bytes)) != 0)
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, BINARY_FILE, strerror(errno));
}

// Hands a decoded record to the owners. The caller has already refused unusable sizes and other
// versions. Fields beyond the bytes read are zero, so the extent has to be consulted before those
// fields are used, or zeros would replace the owners' values.
void restore_record(const client_state_record& r, client_state_record_extent extent) {
  mwin_clear_default_pos_all();
  for (const record_position& p : positions) {
    if (p.managed_index == MW_QUICKBAR && !relocate_quickbar) continue;
    // The chat position is the last eight bytes of the record; from a shorter file it would be 0,
    // 0 and move the window into the corner.
    if (p.managed_index == MW_CHAT && extent != RECORD_WHOLE) continue;
    const record_window_position& in = r.*p.field;
    mwin_set_pos(p.managed_index, in.x, in.y);
  }
  // The mask removes the grid size from the high half: 0x0008012C gives x = 300.
  mwin_set_pos(MW_BAGS, static_cast<int>(r.bags_x_and_cols & 0xFFFF), static_cast<int>(r.bags_y_and_rows & 0xFFFF));
  // The shift brings down the high half, so 0x0008012C gives 8 columns; the 16-bit signed cast
  // turns 0xFFFF back into -1.
  ground_bag_grid.cols = static_cast<int16_t>(r.bags_x_and_cols >> 16);
  ground_bag_grid.rows = static_cast<int16_t>(r.bags_y_and_rows >> 16);
  minimap_settings.tiles_distance = static_cast<float>(r.minimap_distance);
  unpack_selected_tabs(r.selected_tabs);
  if (relocate_quickbar) {
    // Any byte other than the horizontal code counts as vertical, and below only a draggable byte
    // of exactly 1 counts as on.
    quickbar_layout.orientation = (r.quickbar_flags & 0xFF) == QUICKBAR_HORIZONTAL ? QUICKBAR_HORIZONTAL : QUICKBAR_VERTICAL;
    quickbar_layout.draggable = ((r.quickbar_flags >> 8) & 0xFF) == 1 ? 1 : 0;
  }
  set_watched_stats(r.watched_stats);
  rules_accepted = r.rules_accepted != 0;
  have_language = r.have_language != 0;
  spell_window_start_mini = r.spell_start_mini != 0;
  // A clear bit switches the flag off, whereas a key missing from the JSON form keeps it. Switches
  // without a word keep their current value.
  for (const switch_key& s : switches)
    if (s.word) *s.flag = (r.*s.word >> s.bit) & 1;
  take_camera(r.camera_zoom, r.camera_x, r.camera_y, r.camera_z);
  set_item_lists_initial_index(r.item_list);
  for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i)
    if (r.quantities[i] != 0) set_quantity_preset(i, r.quantities[i]);
  // The range is tested while the number is still unsigned, so 0xFFFFFFFF is refused and gives 0
  // instead of turning into -1.
  quantity_presets.selected = r.selected_quantity < QUANTITY_PRESET_COUNT ? static_cast<int>(r.selected_quantity) : 0;
  set_user_menus_packed_options(r.user_menus.x, r.user_menus.y, r.user_menus_flags);
  counters_floating_flags = r.counters_floating;
  set_quest_log_option_bits(r.quest_log_bits);
  set_indicators_packed_options(r.indicators_flags, r.indicators_position);
  if (extent != RECORD_WITHOUT_QUICKSPELLS) set_quickspells_packed_options(r.quickspells_flags, r.quickspells_position);
  // take_camera ignores a zoom of zero, so in that case the zoom has not changed and the
  // projection is left as it is.
  if (r.camera_zoom != 0.0f) rebuild_projection();
}

void read_bin_cfg() {
  FILE* file = fopen_config_dir_only(BINARY_FILE, "rb");
  if (!file) return;
  uint8_t bytes[CLIENT_STATE_RECORD_SIZE];
  // The number of bytes read decides how much is restored. At most 292 are taken, so a longer file
  // counts as a whole record and its tail is ignored.
  size_t size = fread(bytes, 1, sizeof(bytes), file);
  fclose(file);
  client_state_record record;
  client_state_record_extent extent = client_state_record_decode(bytes, size, &record);
  // An empty or oddly sized file ends here with a message and every owner keeps its values; a file
  // that cannot be opened was already passed over above.
  if (extent == RECORD_UNUSABLE) {
    LOG_ERROR("%s() failed to read %s\n", "read_bin_cfg", BINARY_FILE);
    return;
  }
  // A record of another version is dropped without a message before anything has been handed out.
  if (record.version != CLIENT_STATE_RECORD_VERSION) return;
  restore_record(record, extent);
}

}  // namespace

// The form is asked for at each save, not remembered from the restore, so state read from "ov.cfg"
// can be saved as JSON.
void store_client_state() {
  if (!json_user_files_in_use())
    store_binary();
  else
    store_json();
}

// json_user_files_in_use may settle its answer on the first call, from the option text or else
// from counters files named after the login name, so the options need to be loaded before this
// step.
void restore_client_state() {
  if (json_user_files_in_use()) {
    // A first start has no state of its own yet and may take one shipped with the game data.
    bool own = exists_in_config_dir(JSON_FILE) != 0 || exists_in_config_dir(BINARY_FILE) != 0;
    // A player who has only "ov.cfg" counts as having state of their own: the JSON load then fails
    // in their own directory and the binary record is read, instead of the shipped file hiding it.
    std::string path = std::string(own ? server_config_dir() : data_dir) + JSON_FILE;
    // An empty file also gives 0, and restore_json then finds no keys and keeps the owners'
    // values. A file that does not parse gives -1 and falls through to the binary record.
    if (client_state_load_file(path.c_str()) >= 0) {
      restore_json();
      // Returning here keeps an older "ov.cfg" from overwriting what the JSON file has just
      // restored.
      return;
    }
  }
  read_bin_cfg();
}
