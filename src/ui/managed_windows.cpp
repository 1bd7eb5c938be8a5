// The managed-window table: per entry the live window id, remembered position, anchor,
// default-place and ratio flags, on-top capability, hide-all marks, autoscale state, toggle
// key and opener; the scale factors live in managed_window_scale (bound to the scale
// options). The client state saves and restores the positions through the functions here.
// Main thread only.
#include "ui/managed_windows.h"

#include <cmath>
#include <cstring>

#include "config/client_state.h"
#include "config/string_utils.h"
#include "core/key_bindings.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "login/newchar.h"
#include "ui/context_menus.h"

namespace {
struct managed_window {
  int window_id;     // -1 when the window does not exist
  int x, y;          // remembered position
  int anchor;        // 0 none; 1..9 a 3 x 3 grid from the top left; above 9 centred
  int default_pos;   // sits at its anchor place (bound to the title menu's check line)
  int by_ratio;      // the position follows screen size changes by ratio
  float ratio_x, ratio_y;  // ratios not yet applied to a window that does not exist
  int on_top;        // may float above the game root window
  const char* short_name;  // the name in the saved state and for the icon bar
  int in_hide_all;   // takes part in the hide-all toggle
  int hidden_by_all; // hidden by the last hide-all, to be shown by the next
  int autoscale;     // MW_AUTOSCALE_*
  const char* toggle_key;  // key binding name, null none
  mwin_index_action opener;
  mwin_index_action own_toggle;
  mwin_index_test own_is_open;
};

// Built-in values by index; the openers are registered by their owners.
constexpr managed_window initial_table[MANAGED_WINDOW_COUNT] = {
    {-1, 10, 20, 5, 1, 1, 1, 1, 1, "trade", 0, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 10, 20, 4, 1, 1, 1, 1, 1, "invent", 1, 0, 1, "#K_ITEMS", nullptr, nullptr, nullptr},
    {-1, 400, 20, 8, 1, 1, 1, 1, 1, "bags", 1, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 10, 20, 5, 1, 1, 1, 1, 1, "spell", 1, 0, 1, "#K_SIGILS", nullptr, nullptr, nullptr},
    {-1, 100, 100, 6, 1, 1, 1, 1, 1, "storage", 1, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 10, 20, 2, 1, 1, 1, 1, 1, "manu", 1, 0, 1, "#K_MANUFACTURE", nullptr, nullptr, nullptr},
    {-1, 10, 20, 6, 1, 1, 1, 1, 1, "emotewin", 1, 0, 1, "#K_EMOTES", nullptr, nullptr, nullptr},
    {-1, 10, 20, 5, 1, 1, 1, 1, 1, "quest", 1, 0, 1, "#K_QUESTLOG", nullptr, nullptr, nullptr},
    {-1, 150, 70, 5, 1, 1, 1, 1, 1, "info", 1, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 150, 70, 6, 1, 1, 1, 1, 1, "buddy", 1, 0, 1, "#K_BUDDY", nullptr, nullptr, nullptr},
    {-1, 150, 70, 5, 1, 1, 1, 1, 1, "stats", 1, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 150, 70, 5, 1, 1, 1, 1, 0, "help", 1, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 10, 20, 1, 1, 1, 1, 1, 1, "range", 1, 0, 1, "#K_RANGINGWIN", nullptr, nullptr, nullptr},
    {-1, 10, 20, 5, 1, 1, 1, 1, 1, "invasion", 1, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 0, 0, 0, 0, 0, 1, 1, 0, "achievements", 0, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 1, 1, 5, 1, 1, 1, 1, 0, "dialogue", 1, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 100, 100, 0, 0, 1, 1, 1, 0, "quickbar", 0, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {-1, 10, 20, 0, 0, 1, 1, 1, 0, "quickspells", 0, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {-1, 10, 10, 5, 1, 1, 1, 1, 1, "opts", 1, 0, 1, "#K_OPTIONS", nullptr, nullptr, nullptr},
    {-1, 50, 50, 3, 1, 1, 1, 1, 1, "minimap", 1, 0, 1, "#K_MINIMAP", nullptr, nullptr, nullptr},
    {-1, 10, 20, 2, 1, 1, 1, 1, 1, "astro", 0, 0, 1, nullptr, nullptr, nullptr, nullptr},
    {-1, 0, 0, 0, 0, 0, 1, 1, 0, "map", 0, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {-1, 0, 0, 0, 0, 0, 1, 1, 0, "console", 0, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {-1, 0, 0, 0, 0, 1, 1, 1, 0, "chat", 0, 0, 1, "#K_CHAT", nullptr, nullptr, nullptr},
    {-1, 300, 0, 5, 0, 1, 1, 1, 0, "chancols", 0, 0, 1, nullptr, nullptr, nullptr, nullptr},
};

// Per run: starts as the built-in table; ids, positions and marks change as windows come and go.
managed_window managed_windows[MANAGED_WINDOW_COUNT] = {
    initial_table[0],  initial_table[1],  initial_table[2],  initial_table[3],  initial_table[4],
    initial_table[5],  initial_table[6],  initial_table[7],  initial_table[8],  initial_table[9],
    initial_table[10], initial_table[11], initial_table[12], initial_table[13], initial_table[14],
    initial_table[15], initial_table[16], initial_table[17], initial_table[18], initial_table[19],
    initial_table[20], initial_table[21], initial_table[22], initial_table[23], initial_table[24],
};

constexpr const char* STATE_SECTION = "MW_windows_state";
// Beyond any screen; keeps the placing arithmetic far from integer overflow.
constexpr int MAX_COORDINATE = 32767;
// A ratio from a file that is not a plain positive number would move windows nowhere sane.
constexpr float MAX_RATIO = 100.0f;
// The title menu's "Default Window Position" line.
constexpr int TITLE_MENU_DEFAULT_POS = 5;

bool valid(int index) { return index >= 0 && index < MANAGED_WINDOW_COUNT; }

int coordinate(int v) { return v < -MAX_COORDINATE ? -MAX_COORDINATE : (v > MAX_COORDINATE ? MAX_COORDINATE : v); }

float sane_ratio(float r) { return std::isfinite(r) && r > 0.0f && r <= MAX_RATIO ? r : 1.0f; }

// A full-window view beside which the HUD's strips are drawn.
bool hud_view_shown() {
  return win_is_shown(game_root_window_id) || win_is_shown(newchar_root_window_id) ||
         win_is_shown(managed_windows[MW_CONSOLE].window_id) || win_is_shown(managed_windows[MW_MAP].window_id);
}
}  // namespace

void (*mwin_fit_options_window)(ui_window* win) = nullptr;

int mwin_get_id(int index) { return valid(index) ? managed_windows[index].window_id : -1; }

void mwin_set_id(int index, int window_id) {
  if (valid(index)) managed_windows[index].window_id = window_id;
}

int mwin_find_by_window(int window_id) {
  if (window_id < 0) return MANAGED_WINDOW_COUNT;
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i)
    if (managed_windows[i].window_id == window_id) return i;
  return MANAGED_WINDOW_COUNT;
}

int mwin_uses_default_pos(int index) { return valid(index) ? managed_windows[index].default_pos : 0; }

void mwin_set_default_pos(int index, int on) {
  if (valid(index)) managed_windows[index].default_pos = on != 0;
}

float* mwin_scale_ptr(int index) { return valid(index) ? &managed_window_scale[index] : nullptr; }

void mwin_attach_scale(int window_id, int index) {
  ui_window* win = win_get(window_id);
  if (!win || !valid(index)) return;
  win->scale_factor = &managed_window_scale[index];
  win_apply_ui_scale(win, ui_scale);
  win_call_plain(win, WHK_RESCALE, 0);
}

void mwin_place_default(int index) {
  if (!valid(index)) return;
  ui_window* win = win_get(managed_windows[index].window_id);
  int anchor = managed_windows[index].anchor;
  if (!win || anchor == 0) return;
  // A window too wide or too tall to stay clear of a strip may cover it.
  int right = 0, bottom = 0;
  if (hud_view_shown()) {
    right = win->width < window_width - hud_x ? hud_x : 0;
    bottom = win->height < window_height - hud_y ? hud_y : 0;
  }
  int w = window_width - right, h = window_height - bottom;
  int x, y;
  if (anchor == 1 || anchor == 4 || anchor == 7)
    x = w / 5 - win->width / 2;
  else if (anchor == 3 || anchor == 6 || anchor == 9)
    x = 4 * w / 5 - win->width / 2;
  else
    x = (w - win->width) / 2;
  if (x < 0) x = 0;
  if (x > window_width - win->width) x = window_width - win->width;
  if (anchor >= 1 && anchor <= 3)
    y = h / 5 - win->height / 2;
  else if (anchor >= 7 && anchor <= 9)
    y = 4 * h / 5 - win->height / 2;
  else
    y = (h - win->height) / 2;
  if (y > window_height - win->height) y = window_height - win->height;
  int top = (win->flags & WF_TITLE) ? win->title_height : 0;
  if (y < top) y = top;
  win_move(win->id, win->parent, win->position_kind, x, y);
}

void mwin_place_after_create(int index) {
  if (!valid(index)) return;
  managed_window& m = managed_windows[index];
  ui_window* win = win_get(m.window_id);
  if (win && m.anchor != 0 && ctxmenu_is_valid(win->title_menu)) {
    ctxmenu_bind_bool(win->title_menu, TITLE_MENU_DEFAULT_POS, &m.default_pos, nullptr);
    ctxmenu_grey_line(win->title_menu, TITLE_MENU_DEFAULT_POS, 0);
  }
  if (m.default_pos) {
    mwin_place_default(index);
  } else if (win && m.by_ratio && (m.ratio_x != 1.0f || m.ratio_y != 1.0f)) {
    win_move_by_ratio(m.window_id, m.x, m.y, m.ratio_x, m.ratio_y);
    m.ratio_x = m.ratio_y = 1.0f;
  }
}

void mwin_rescale_positions(float ratio_x, float ratio_y) {
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) {
    managed_window& m = managed_windows[i];
    if (!m.by_ratio) continue;
    if (m.default_pos) {
      mwin_place_default(i);
    } else if (win_get(m.window_id)) {
      win_move_by_ratio(m.window_id, -1, -1, ratio_x, ratio_y);
      m.ratio_x = m.ratio_y = 1.0f;
    } else {
      m.ratio_x = sane_ratio(m.ratio_x * ratio_x);
      m.ratio_y = sane_ratio(m.ratio_y * ratio_y);
    }
  }
}

int mwin_get_pos_x(int index) { return valid(index) ? managed_windows[index].x : 0; }
int mwin_get_pos_y(int index) { return valid(index) ? managed_windows[index].y : 0; }

void mwin_set_pos(int index, int x, int y) {
  if (!valid(index)) return;
  managed_windows[index].x = coordinate(x);
  managed_windows[index].y = coordinate(y);
}

void mwin_get_pos(int index, int* x, int* y) {
  if (!valid(index)) return;
  if (ui_window* win = win_get(managed_windows[index].window_id)) {
    *x = win->screen_x;
    *y = win->screen_y;
  } else {
    *x = managed_windows[index].x;
    *y = managed_windows[index].y;
  }
}

int mwin_find_by_name(const char* short_name) {
  if (!short_name) return MANAGED_WINDOW_COUNT;
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i)
    if (strcmp(managed_windows[i].short_name, short_name) == 0) return i;
  return MANAGED_WINDOW_COUNT;
}

char* mwin_state_key(int index, char* buffer, int size) {
  snprintf_capped(buffer, static_cast<size_t>(size), "%s_window", valid(index) ? managed_windows[index].short_name : "unknown");
  return buffer;
}

void mwin_get_ratios(int index, float* ratio_x, float* ratio_y) {
  if (!valid(index)) return;
  *ratio_x = managed_windows[index].ratio_x;
  *ratio_y = managed_windows[index].ratio_y;
}

void mwin_clear_default_pos_all() {
  for (managed_window& m : managed_windows) m.default_pos = 0;
}

// A window at its default place has no saved position, so the next run places it at its
// anchor again.
void mwin_save_pos(int index) {
  if (!valid(index)) return;
  char section[64];
  mwin_state_key(index, section, sizeof(section));
  const managed_window& m = managed_windows[index];
  if (m.default_pos) {
    for (const char* key : {"pos_x", "pos_y", "pos_ratio_x", "pos_ratio_y"}) client_state_erase(section, key);
    return;
  }
  int x = 0, y = 0;
  mwin_get_pos(index, &x, &y);
  client_state_write_int(section, "pos_x", x);
  client_state_write_int(section, "pos_y", y);
  client_state_write_float(section, "pos_ratio_x", m.ratio_x);
  client_state_write_float(section, "pos_ratio_y", m.ratio_y);
}

void mwin_load_pos(int index) {
  if (!valid(index)) return;
  char section[64];
  mwin_state_key(index, section, sizeof(section));
  managed_window& m = managed_windows[index];
  int x = client_state_read_int(section, "pos_x", m.default_pos ? -1 : m.x);
  int y = client_state_read_int(section, "pos_y", m.default_pos ? -1 : m.y);
  if (x < 0 && y < 0) return;
  mwin_set_pos(index, x, y);
  m.default_pos = 0;
  m.ratio_x = sane_ratio(client_state_read_float(section, "pos_ratio_x", 1.0f));
  m.ratio_y = sane_ratio(client_state_read_float(section, "pos_ratio_y", 1.0f));
}

void mwin_save_state() {
  client_state_write_int(STATE_SECTION, "last_width", window_width);
  client_state_write_int(STATE_SECTION, "last_height", window_height);
  // Older versions kept ratios here.
  client_state_erase(STATE_SECTION, "pos_ratio_x");
  client_state_erase(STATE_SECTION, "pos_ratio_y");
}

void mwin_load_state() {
  int w = client_state_read_int(STATE_SECTION, "last_width", window_width);
  int h = client_state_read_int(STATE_SECTION, "last_height", window_height);
  // A size of 0 or less cannot have been a screen; the positions are then taken as they are.
  if (w <= 0 || h <= 0 || window_width <= 0 || window_height <= 0) return;
  mwin_rescale_positions(static_cast<float>(window_width) / static_cast<float>(w),
                         static_cast<float>(window_height) / static_cast<float>(h));
}

int mwin_on_top_capable(int index) { return valid(index) ? managed_windows[index].on_top : 0; }

int mwin_parent_is_game(int index) { return valid(index) && managed_windows[index].on_top && !windows_on_top; }

int mwin_in_hide_all(int index) { return valid(index) ? managed_windows[index].in_hide_all : 0; }

void mwin_include_in_hide_all(int index) {
  if (valid(index)) managed_windows[index].in_hide_all = 1;
}

void mwin_exclude_from_hide_all(int index) {
  if (valid(index)) managed_windows[index].in_hide_all = 0;
}

int mwin_was_hidden_by_all(int index) { return valid(index) ? managed_windows[index].hidden_by_all : 0; }

void mwin_mark_hidden_by_all(int index) {
  if (valid(index)) managed_windows[index].hidden_by_all = 1;
}

void mwin_clear_hidden_by_all(int index) {
  if (valid(index)) managed_windows[index].hidden_by_all = 0;
}

void mwin_set_opener(int index, mwin_index_action opener) {
  if (valid(index)) managed_windows[index].opener = opener;
}

void mwin_set_own_toggle(int index, mwin_index_action toggle, mwin_index_test is_open) {
  if (!valid(index)) return;
  managed_windows[index].own_toggle = toggle;
  managed_windows[index].own_is_open = is_open;
}

void mwin_open(int index) {
  if (valid(index) && managed_windows[index].opener) managed_windows[index].opener(index);
}

void mwin_toggle(int index) {
  if (!valid(index)) return;
  const managed_window& m = managed_windows[index];
  if (m.own_toggle)
    m.own_toggle(index);
  else if (win_get(m.window_id))
    win_toggle(m.window_id);
  else
    mwin_open(index);  // a window made on first use: the first toggle makes it
}

int mwin_is_open(int index) {
  if (!valid(index)) return 0;
  const managed_window& m = managed_windows[index];
  return m.own_is_open ? m.own_is_open(index) : win_is_open(m.window_id);
}

int mwin_key_matches(int index, uint32_t key, uint32_t modifiers) {
  if (!valid(index) || !managed_windows[index].toggle_key) return 0;
  return key_binding_matches(get_key_value(managed_windows[index].toggle_key), key, modifiers);
}

const char* mwin_toggle_key_name(int index) { return valid(index) ? managed_windows[index].toggle_key : nullptr; }

void mwin_request_autoscale_all() {
  for (managed_window& m : managed_windows)
    if (m.autoscale == MW_AUTOSCALE_DONE) m.autoscale = MW_AUTOSCALE_PENDING;
}

void mwin_run_pending_autoscale() {
  if (!enable_windows_autoscale) return;
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) {
    managed_window& m = managed_windows[i];
    if (m.autoscale != MW_AUTOSCALE_PENDING) continue;
    ui_window* win = win_get(m.window_id);
    if (!win || !win->shown) continue;
    if (i == MW_OPTS && mwin_fit_options_window)
      mwin_fit_options_window(win);
    else if (win->scale_factor)
      win_autoscale_to_screen(win, win->scale_factor);
    m.autoscale = MW_AUTOSCALE_DONE;
  }
}

int mwin_autoscale_state(int index) { return valid(index) ? managed_windows[index].autoscale : 0; }

int* win_scaling_disabled_flag() { return &disable_window_scaling_controls; }

void mwin_reset_table() {
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) managed_windows[i] = initial_table[i];
}
