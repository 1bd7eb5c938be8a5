// The shared root-window keys. A tabbed managed window keeps one tab set among its widgets;
// it is found by its class, so no window has to publish its id.
#include "hud/root_window_keys.h"

#include <SDL.h>

#include <cstring>

#include "chat/chat_window.h"
#include "config/options.h"
#include "config/options_window.h"
#include "core/key_bindings.h"
#include "core/startup.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "net/connection.h"
#include "ui/managed_windows.h"
#include "ui/tab_set.h"
#include "ui/windows.h"
#include "world/map.h"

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
  if (key != 0 && key_binding_matches(K_OPTIONS, key, modifiers)) {
    toggle_options_window_without_parent();
    return 1;
  }
  return handle_chat_tab_keys(key, modifiers);
}

int reconnect_on_key(uint32_t key, uint32_t modifiers) {
  // The text of a key comes as a second event without a key code: one attempt a key.
  if (key == 0 || (modifiers & (KMOD_CTRL | KMOD_ALT)) || !connection_is_down() || map_failed) return 0;
  open_server_connection();
  return 1;
}

int edit_text_line_by_key(char* text, int size, uint32_t key, uint32_t character) {
  if (!text || size <= 0) return 0;
  const unsigned char ch = key_unicode_low_byte(character);
  size_t length = strnlen(text, static_cast<size_t>(size));
  if (key == SDLK_BACKSPACE || ch == 127) {
    if (length > 0) text[length - 1] = 0;
    return 1;
  }
  if (ch < 0x20 || !font_char_printable(ch)) return 0;
  if (length + 1 < static_cast<size_t>(size)) {
    text[length] = static_cast<char>(ch);
    text[length + 1] = 0;
  }
  return 1;
}

static ui_widget* tab_set_of(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return nullptr;
  for (ui_widget* w = win->widgets; w; w = w->next)
    if (w->widget_class == &tabset_wclass) return w;
  return nullptr;
}

int window_shown_on_tab(int managed_index, int tab) {
  const int id = mwin_get_id(managed_index);
  ui_widget* tabs = tab_set_of(id);
  return win_is_shown(id) && tabs && wgt_tabset_get_selected(id, tabs->id) == tab;
}

void toggle_window_on_tab(int managed_index, int tab) {
  if (window_shown_on_tab(managed_index, tab)) {
    win_hide(mwin_get_id(managed_index));
    return;
  }
  mwin_open(managed_index);
  const int id = mwin_get_id(managed_index);
  if (ui_widget* tabs = tab_set_of(id)) wgt_tabset_select(id, tabs->id, tab);
  if (win_get(id) && !win_is_shown(id)) win_show(id);
}
