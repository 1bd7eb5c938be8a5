// The opening window. Its text box shows the newest lines of the shared buffer that fit,
// found again every frame, so new lines push the old ones up.
#include "login/opening.h"

#include <SDL.h>

#include "core/key_bindings.h"
#include "chat/text_buffer.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "hud/root_window_keys.h"
#include "login/login.h"
#include "login/pregame.h"
#include "net/connection.h"
#include "render/scene.h"
#include "ui/managed_windows.h"
#include "ui/text_box.h"
#include "ui/windows.h"

int opening_root_window_id = -1;

namespace {

// Per window: the chat-font lines that fit its height.
int lines_fitting = 0;

void count_lines_fitting(const ui_window* win) {
  lines_fitting = font_lines_fitting(win->height, FONT_CATEGORY_CHAT, 1.0f);
}

void go_to_login_window() {
  if (win_get(login_root_window_id)) win_show(login_root_window_id);
  const int id = opening_root_window_id;
  opening_root_window_id = -1;
  win_destroy(id);
}

int display_opening_window(ui_window* win) {
  // The newest lines that fit: asking for the last lines_fitting wrapped lines gives the same
  // start as the console's total less what does not fit, and needs no console window.
  int line = 0, offset = 0;
  locate_display_start(lines_fitting, 0, 255, &line, &offset, FONT_CATEGORY_CHAT, 1.0f, win->width);
  wgt_textbox_set_view(win->id, OPENING_TEXT_BOX, line, offset);
  draw_pregame_picture(console_texture, 0, 0, win->width, win->height, 0.0f, 0.0f, 1.0f, 1.0f);
  request_frame_delay(20);
  return 1;
}

int key_opening_window(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (handle_quit_and_fullscreen_keys(key, modifiers)) return 1;
  if (key == 0 && character == 0) return 0;
  if (!connection_is_down()) {
    go_to_login_window();
    return 1;
  }
  if (key != 0 && key_binding_matches(K_OPTIONS, key, modifiers)) {
    toggle_options_window_without_parent();
    return 1;
  }
  if (modifiers & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return 0;
  if (win_is_shown(mwin_get_id(MW_OPTS)) && key != SDLK_RETURN && key != SDLK_KP_ENTER) return 0;
  open_server_connection();
  return 1;
}

int click_opening_window(ui_window*, int, int, int) {
  if (!connection_is_down())
    go_to_login_window();
  else
    open_server_connection();
  return 1;
}

int show_opening_window(ui_window*) {
  hide_windows_over_pregame();
  return 1;
}

int font_change_opening_window(ui_window* win, int category) {
  if (category != FONT_CATEGORY_CHAT) return 0;
  count_lines_fitting(win);
  return 1;
}

}  // namespace

int build_opening_window(int width, int height) {
  if (win_get(opening_root_window_id)) return opening_root_window_id;
  opening_root_window_id = win_create("Opening", -1, -1, 0, 0, width, height, WF_BOTTOM_LAYER);
  const int id = opening_root_window_id;
  ui_window* win = win_get(id);
  if (!win) return -1;
  win_set_handler(id, WHK_DRAW, &display_opening_window);
  win_set_handler(id, WHK_KEY, &key_opening_window);
  win_set_handler(id, WHK_CLICK, &click_opening_window);
  win_set_handler(id, WHK_SHOW, &show_opening_window);
  win_set_handler(id, WHK_NEW_FONT, &font_change_opening_window);
  wgt_add_textbox_full(id, OPENING_TEXT_BOX, nullptr, 0, 0, width, height, 1.0f, 0, FONT_CATEGORY_CHAT, text_buffer,
                       TEXT_BUFFER_LINES, 255, 0, 0);
  wgt_set_colour(id, OPENING_TEXT_BOX, -1.0f, -1.0f, -1.0f);
  count_lines_fitting(win);
  return id;
}

int opening_lines_fitting() { return lines_fitting; }
