// The "Update" window: after the main updater replaced files, a full-screen notice counts
// down and then ends the program, which starts itself again at exit. Return, keypad Enter
// and its button end it at once. Main thread only; the countdown is lowered by the
// half-second timer.
#include <SDL.h>

#include <cstring>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/startup.h"
#include "gfx/fonts.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "login/pregame.h"
#include "net/updater.h"
#include "render/scene.h"
#include "ui/basic_widgets.h"
#include "ui/windows.h"

std::atomic<int> update_restart_countdown{0};
int update_root_window_id = -1;

namespace {

// The texts sit this far from the top and the bottom on a 480-pixel-high screen.
constexpr float TEXT_MARGIN_AT_480 = 200.0f;
constexpr int FRAME_PAUSE_MS = 20;
constexpr uint32_t RESTART_BUTTON_ID = 1;

int restart_window_draw(ui_window* win) {
  draw_pregame_picture(console_texture, 0, 0, win->width, win->height, 0.0f, 0.0f, 1.0f, 1.0f);
  const float margin = TEXT_MARGIN_AT_480 * static_cast<float>(win->height) / 480.0f;
  const float white[3] = {1.0f, 1.0f, 1.0f};
  draw_pregame_text(win->width / 2, static_cast<int>(margin), update_complete_str, strlen(update_complete_str),
                    FONT_CATEGORY_UI, win->scale, 1, 1, white);
  char line[160];
  if (restart_countdown_text(update_restart_countdown.load(), line, sizeof(line))) quit_requested = 1;
  draw_pregame_text(win->width / 2, win->height - static_cast<int>(margin), line, strlen(line), FONT_CATEGORY_UI,
                    win->scale, 1, 1, white);
  request_frame_delay(FRAME_PAUSE_MS);
  return 1;
}

int restart_window_key(ui_window*, int, int, uint32_t key, uint32_t, uint32_t modifiers) {
  if (handle_quit_and_fullscreen_keys(key, modifiers)) return 1;
  if (key != SDLK_RETURN && key != SDLK_KP_ENTER) return 0;
  quit_requested = 1;
  return 1;
}

int restart_window_show(ui_window*) {
  hide_every_root_window();
  hud_windows_off();
  return 1;
}

int restart_button_click(ui_widget*, int, int, int, void*) {
  quit_requested = 1;
  return 1;
}

}  // namespace

int restart_countdown_text(int half_seconds, char* out, size_t size) {
  if (half_seconds > 0) {
    snprintf_capped(out, size, restart_countdown_str, half_seconds / 2);
    return 0;
  }
  strcpy_capped(out, restarting_str, size);
  return 1;
}

int open_restart_window(int width, int height, int countdown) {
  if (!win_get(update_root_window_id)) {
    update_root_window_id = win_create("Update", -1, -1, 0, 0, width, height, WF_BOTTOM_LAYER | WF_UI_SCALED);
    ui_window* win = win_get(update_root_window_id);
    if (!win) return -1;
    const int id = update_root_window_id;
    wgt_add_button_full(id, RESTART_BUTTON_ID, nullptr, 0, 0, 0, 0, win->scale, 0, restart_str);
    wgt_set_colour(id, RESTART_BUTTON_ID, 1.0f, 1.0f, 1.0f);
    wgt_move(id, RESTART_BUTTON_ID, (width - wgt_width(id, RESTART_BUTTON_ID)) / 2,
             height - 2 * wgt_height(id, RESTART_BUTTON_ID));
    win_set_handler(id, WHK_DRAW, &restart_window_draw);
    win_set_handler(id, WHK_KEY, &restart_window_key);
    win_set_handler(id, WHK_SHOW, &restart_window_show);
    wgt_set_click_handler(id, RESTART_BUTTON_ID, &restart_button_click);
  }
  update_restart_countdown = 2 * countdown;
  return update_root_window_id;
}
