// The shared root-window keys. The hotkeys are tested in one fixed order and the first that
// applies takes the key, so a binding that repeats an earlier one's key never acts; start-up
// logs such bindings. The order lives in the tables below and in handle_root_window_hotkeys,
// and log_shadowed_key_bindings reads the same tables. A key press and the character it types
// come as two calls (key code without character, then character without key code), so the
// hotkeys look at the first and typing at the second. Main thread only.
#include "hud/root_window_keys.h"

#include <SDL.h>

#include <cstring>
#include <vector>

#include "actors/actors.h"
#include "chat/afk.h"
#include "chat/chat_window.h"
#include "chat/command_table.h"
#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "chat/urls.h"
#include "config/options.h"
#include "config/options_window.h"
#include "core/key_bindings.h"
#include "core/misc.h"
#include "core/startup.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/game_window_keys.h"
#include "hud/hud.h"
#include "hud/quickbar.h"
#include "hud/quickspells.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "render/scene.h"
#include "ui/clipboard.h"
#include "ui/managed_windows.h"
#include "ui/tabbed_windows.h"
#include "ui/windows.h"
#include "windows/spells.h"
#include "world/map.h"

namespace {

// Ctrl and alt: a key held with either never types.
constexpr uint32_t COMMAND_MODIFIERS = 0x3C0;

struct hotkey {
  const key_binding* binding;
  void (*act)();
};

void flip(int& flag) { flag = !flag; }

void interact_with_summoned_creature() {
  const int id = last_summoned_actor_id();
  if (id < 0) return;
  const auto u = static_cast<uint32_t>(id);
  const uint8_t message[5] = {INTERACT_WITH_ACTOR, static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                              static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  send_message_buffer(message, sizeof(message));
}

void sit_or_stand() {
  const uint8_t message[2] = {SET_SITTING, static_cast<uint8_t>(you_sit ? 0 : 1)};
  send_message_buffer(message, sizeof(message));
}

void repeat_spell_unless_trading() {
  if (!win_is_shown(mwin_get_id(MW_TRADE))) resend_last_spell();
}

void flip_top_opaque_window() {
  ui_window* win = win_get(top_opaque_window);
  if (win && win->shown && (win->flags & WF_OPAQUE_TOGGLE)) win->opaque = !win->opaque;
}

// Step 6, in this order: the windows, overhead displays and modes. "#K_STATS" comes before
// "#K_AFK", and their built-in keys are the same: ctrl+a opens the statistics.
const hotkey table_hotkeys[] = {
    {&K_SUMMONINGMENU, interact_with_summoned_creature},
    {&K_HIDEWINS, toggle_all_open_windows},
    {&K_HEALTHBAR, [] { flip(overhead_view_flags.view_health_bar); }},
    {&K_VIEWETHER, [] { flip(overhead_view_flags.view_ether); }},
    {&K_ETHERBARS, [] { flip(overhead_view_flags.view_ether_bar); }},
    {&K_VIEWFOOD, [] { flip(overhead_view_flags.view_food); }},
    {&K_FOODBAR, [] { flip(overhead_view_flags.view_food_bar); }},
    {&K_VIEWTEXTASOVERTEXT, [] { flip(view_text_as_overtext); }},
    {&K_VIEWNAMES, [] { flip(overhead_view_flags.view_names); }},
    {&K_VIEWHP, [] { flip(overhead_view_flags.view_hp); }},
    // The option's variable itself, without its change handler.
    {&K_SHADOWS, [] { flip(clouds_shadows); }},
    {&K_RANGINGLOCK, toggle_ranging_lock},
    {&K_STATS, [] { toggle_window_on_tab(MW_STATS, STATS_TABSET_ID, 0); }},
    {&K_SESSION, [] { toggle_window_on_tab(MW_STATS, STATS_TABSET_ID, 3); }},
    {&K_COUNTERS, [] { toggle_window_on_tab(MW_STATS, STATS_TABSET_ID, 2); }},
    {&K_KNOWLEDGE, [] { toggle_window_on_tab(MW_STATS, STATS_TABSET_ID, 1); }},
    {&K_ENCYCLOPEDIA, [] { toggle_window_on_tab(MW_HELP, HELP_TABSET_ID, 2); }},
    {&K_HELP, [] { toggle_window_on_tab(MW_HELP, HELP_TABSET_ID, 0); }},
    {&K_HELPSKILLS, [] { toggle_window_on_tab(MW_HELP, HELP_TABSET_ID, 1); }},
    {&K_RULES, [] { toggle_window_on_tab(MW_HELP, HELP_TABSET_ID, 3); }},
    {&K_NOTEPAD, [] { toggle_window_on_tab(MW_INFO, INFO_TABSET_ID, 0); }},
    {&K_BROWSERWIN, [] { toggle_window_on_tab(MW_INFO, INFO_TABSET_ID, 1); }},
    {&K_WALK, [] { apply_action_mode_everywhere(ACTION_WALK); }},
    {&K_LOOK, [] { apply_action_mode_everywhere(ACTION_LOOK); }},
    {&K_USE, [] { apply_action_mode_everywhere(ACTION_USE); }},
    {&K_AFK, toggle_away_mode},
    {&K_TARGET_CLOSE, toggle_target_close_clicked},
    {&K_SIT, sit_or_stand},
    {&K_BROWSER, open_newest_url},
};
static_assert(sizeof(table_hotkeys) / sizeof(table_hotkeys[0]) == 29);

// Step 9, after Escape and the chat-tab keys.
const hotkey late_hotkeys[] = {
    {&K_WINDOWS_ON_TOP, [] { toggle_OPT_BOOL_by_name("windows_on_top"); }},
    {&K_SCREENSHOT, save_screenshot_png},
    {&K_OPAQUEWIN, flip_top_opaque_window},
    {&K_REPEATSPELL, repeat_spell_unless_trading},
};

int run_first_matching(const hotkey* keys, size_t count, uint32_t key, uint32_t modifiers) {
  for (size_t i = 0; i < count; ++i)
    if (key_binding_matches(*keys[i].binding, key, modifiers)) {
      keys[i].act();
      return 1;
    }
  return 0;
}

template <size_t N>
int run_first_matching(const hotkey (&keys)[N], uint32_t key, uint32_t modifiers) {
  return run_first_matching(keys, N, key, modifiers);
}

void browse_input_history(bool older) {
  const char* text = older ? history_older() : history_newer();
  if (text) set_input_line_text(text);
}

void open_managed_window_by_key(int index) {
  // Without the game window on screen, a window parented to it would open unseen: the options
  // window then opens on its own, as from the pre-game screens.
  if (index == MW_OPTS && !win_is_shown(game_root_window_id)) {
    toggle_options_window_without_parent();
    return;
  }
  toggle_window_by_index(index);
}

// Drops the last character, and with a line break the character before it, so that a
// carriage return and line feed pair goes in one key.
void drop_last_input_character() {
  int length = input_text_line.length;
  const char last = input_text_line.text[--length];
  if ((last == '\r' || last == '\n') && length > 0) --length;
  char kept[INPUT_LINE_CAPACITY];
  memcpy(kept, input_text_line.text, static_cast<size_t>(length));
  kept[length] = '\0';
  if (length == 0)
    reset_input_line();
  else
    set_input_line_text(kept);
}

bool is_delete_key(uint32_t key, unsigned char ch) { return key == SDLK_BACKSPACE || key == SDLK_DELETE || ch == 127; }

}  // namespace

int handle_quit_and_fullscreen_keys(uint32_t key, uint32_t modifiers) {
  if (key == 0) return 0;
  if (key_binding_matches(K_QUIT, key, modifiers) || key_binding_matches(K_QUIT_ALT, key, modifiers)) {
    quit_requested = 1;
    return 1;
  }
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
    switch_fullscreen_mode();
    return 1;
  }
  return 0;
}

void toggle_options_window_without_parent() {
  options_opened_from_screen = 1;
  mwin_toggle(MW_OPTS);
  options_opened_from_screen = 0;
}

int handle_root_window_hotkeys(uint32_t key, uint32_t, uint32_t modifiers) {
  if (handle_quit_and_fullscreen_keys(key, modifiers)) return 1;
  // Every hotkey is a key; the character of a key comes on its own.
  if (key == 0) return 0;
  if ((key == SDLK_UP || key == SDLK_DOWN) && (modifiers & KMOD_CTRL)) {
    browse_input_history(key == SDLK_UP);
    return 1;
  }
  // The console and map views keep their keys for scrolling and the mark filter, and the
  // log-in screen's Return logs in: only the game window's keys connect again.
  if (win_is_shown(game_root_window_id) && reconnect_on_key(key, modifiers)) return 1;
  if (key_binding_matches(K_PASTE, key, modifiers)) {
    request_clipboard_paste(-1, 0);
    return 1;
  }
  if (quickbar_keypress(key, modifiers) || quickspells_keypress(key, modifiers)) return 1;
  if (run_first_matching(table_hotkeys, key, modifiers)) return 1;
  if (key == SDLK_ESCAPE) {
    input_field_keypress(key, 0, modifiers);
    return 1;
  }
  if (handle_chat_tab_keys(key, modifiers)) return 1;
  if (run_first_matching(late_hotkeys, key, modifiers)) return 1;
  for (int index = 0; index < MANAGED_WINDOW_COUNT; ++index)
    if (mwin_key_matches(index, key, modifiers)) {
      open_managed_window_by_key(index);
      return 1;
    }
  return 0;
}

int reconnect_on_key(uint32_t key, uint32_t modifiers) {
  // The text of a key comes as a second event without a key code: one attempt a key.
  if (key == 0 || (modifiers & (KMOD_CTRL | KMOD_ALT)) || !connection_is_down() || map_failed) return 0;
  open_server_connection();
  return 1;
}

int edit_text_line_by_key(char* buffer, int size, uint32_t key, uint32_t character) {
  if (!buffer || size <= 0) return 0;
  const unsigned char ch = key_unicode_low_byte(character);
  const size_t length = strnlen(buffer, static_cast<size_t>(size) - 1);
  buffer[length] = '\0';
  if (is_delete_key(key, ch)) {
    if (length > 0) buffer[length - 1] = '\0';
    return 1;
  }
  if (ch < 0x20 || !font_char_printable(ch)) return 0;
  if (length + 1 < static_cast<size_t>(size)) {
    buffer[length] = static_cast<char>(ch);
    buffer[length + 1] = '\0';
  }
  return 1;
}

int handle_chat_input_key(uint32_t key, uint32_t character, uint32_t modifiers) {
  if (input_field_keypress(key, character, modifiers)) return 1;
  const unsigned char ch = key_unicode_low_byte(character);
  // Keys held with ctrl or alt are commands, never text.
  if (ch >= 0x20 && ch != 127 && !(modifiers & COMMAND_MODIFIERS) && font_char_printable(ch) &&
      input_text_line.length < TYPED_LINE_MAX) {
    const char text[2] = {static_cast<char>(ch), '\0'};
    set_input_cursor(input_text_line.length);
    insert_into_input_line(text);
    return 1;
  }
  if (input_text_line.length == 0) return 0;
  if (is_delete_key(key, ch)) {
    drop_last_input_character();
    return 1;
  }
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    submit_input_line();
    return 1;
  }
  return 0;
}

void log_shadowed_key_bindings() {
  // Each binding with the chain it belongs to, in the order the game window tests them: the
  // shared hotkeys (the managed windows' toggles last) take the key, and the first and second
  // groups of the game window each act for the first binding of their own that matches.
  enum chain { SHARED, FIRST_GROUP, SECOND_GROUP };
  struct entry {
    key_binding binding;
    chain in;
  };
  std::vector<entry> order;
  for (const key_binding* b : {&K_QUIT, &K_QUIT_ALT, &K_PASTE, &K_ITEM1, &K_ITEM2, &K_ITEM3, &K_ITEM4, &K_ITEM5,
                               &K_ITEM6, &K_ITEM7, &K_ITEM8, &K_ITEM9, &K_ITEM10, &K_ITEM11, &K_ITEM12, &K_SPELL1,
                               &K_SPELL2, &K_SPELL3, &K_SPELL4, &K_SPELL5, &K_SPELL6, &K_SPELL7, &K_SPELL8,
                               &K_SPELL9, &K_SPELL10, &K_SPELL11, &K_SPELL12})
    order.push_back({*b, SHARED});
  for (const hotkey& h : table_hotkeys) order.push_back({*h.binding, SHARED});
  for (const key_binding* b : {&K_NEXT_CHAT_TAB, &K_PREV_CHAT_TAB}) order.push_back({*b, SHARED});
  for (const hotkey& h : late_hotkeys) order.push_back({*h.binding, SHARED});
  for (int index = 0; index < MANAGED_WINDOW_COUNT; ++index)
    if (const char* name = mwin_toggle_key_name(index)) order.push_back({get_key_value(name), SHARED});
  for (const key_binding* b : game_window_first_group_bindings()) order.push_back({*b, FIRST_GROUP});
  for (const key_binding* b : game_window_second_group_bindings()) order.push_back({*b, SECOND_GROUP});

  for (size_t later = 0; later < order.size(); ++later) {
    const entry& shadowed = order[later];
    for (size_t earlier = 0; earlier < later; ++earlier) {
      const entry& first = order[earlier];
      if (first.in != SHARED && first.in != shadowed.in) continue;
      if (!key_binding_matches(first.binding, shadowed.binding.key_code, shadowed.binding.modifiers)) continue;
      char key_text[64];
      key_binding_to_text(key_text, sizeof(key_text), shadowed.binding);
      LOG_WARNING("Key binding %s (%s) never acts: %s has the same key and is tested first", shadowed.binding.name,
                  key_text, first.binding.name);
      break;
    }
  }
}
