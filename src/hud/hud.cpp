// The HUD frame: the two strips along the right and bottom edges of the root windows that show
// the 3D view, with the logo square at the top of the right strip; their sizes and layout
// (in-game or new-character screen), the windows that live on them, the opening of managed
// windows by index, and the experience needed per level with the "exp" command.
// Main thread only.
#include "hud/hud.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>

#include "chat/text_buffer.h"
#include "chat/urls.h"
#include "config/client_state.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/two_d.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/icon_window.h"
#include "hud/indicators.h"
#include "hud/misc_window.h"
#include "hud/quickbar.h"
#include "hud/quickspells.h"
#include "hud/stats_bar.h"
#include "hud/user_menus.h"
#include "login/newchar.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "ui/tab_set.h"
#include "ui/widgets.h"
#include "ui/windows.h"
#include "windows/stats.h"
#include "world/bags.h"
#include "world/map.h"

int show_fps = 1;
int view_analog_clock = 1;
int view_digital_clock = 1;
int view_knowledge_bar = 1;
int view_hud_timer = 1;
int show_game_seconds = 0;
int show_stats_in_hud = 0;
int show_statbars_in_hud = 0;
int show_action_bar = 0;
int show_last_health_change_always = 0;
int show_indicators = 1;
int logo_click_to_url = 0;
char logo_link[128] = "https://www.orvane.net/";
int show_help_text = 1;
int always_enlarge_text = 1;
int show_item_desc_text = 1;
int relocate_quickbar = 0;
int relocate_quickspells = 0;
int num_quickbar_slots = 6;
int num_quickspell_slots = 6;
int max_food_level = 45;
int exp_log_threshold = 5000;
int enable_user_menus = 0;
int show_poison_count = 0;

texture_handle hud_button_textures[2] = {TEXTURE_NONE, TEXTURE_NONE};
int hud_timer_keep_state = 0;

// Per run: the strips (0 while F6 has switched them off) and their sizes at the UI scale.
int hud_strip_width = 64;   // pixels
int hud_strip_height = 49;  // pixels
int hud_x = 64;             // pixels
int hud_y = 49;             // pixels

// Per run: the layout last set, whether the minimap was opened for its "open_on_start", and
// whether the in-game HUD windows were made.
static int hud_layout = HUD_LAYOUT_NEW_CHARACTER;
// Set when the saved "open_on_start" has opened the minimap, so that later in-game layouts in the
// same run don't open it again after the player has closed it.
static int minimap_opened_on_start = 0;
static int in_game_windows_made = 0;

// The HUD texture is 256 pixels square; the strips repeat its patterns along their length.
static constexpr float HUD_TEXTURE_SIZE = 256.0f;

int hud_default_width() { return hud_strip_width; }

void update_hud_strip_sizes(float scale) {
  // The negated comparison also turns away NaN, which fails any comparison. Zero, negative and
  // infinite scales leave the sizes as they were. A scale of 1.25 gives a width of 80 and a height
  // of 62, because 49 x 1.25 = 61.25 is rounded up.
  if (!(scale > 0.0f) || !std::isfinite(scale)) return;
  hud_strip_width = static_cast<int>(std::ceil(64.0f * scale));
  hud_strip_height = static_cast<int>(std::ceil(49.0f * scale));
  // A strip at 0 is switched off and has to stay 0 here, or a change of scale would bring it back.
  // Its new size waits in hud_strip_width and hud_strip_height.
  if (hud_x > 0) hud_x = hud_strip_width;
  if (hud_y > 0) hud_y = hud_strip_height;
}

int current_hud_layout() { return hud_layout; }
int in_game_hud_windows_exist() { return in_game_windows_made; }

// Sets the strip width first, then the projection, then the icons and windows, because the 3D view
// is what the strips leave free. HUD_LAYOUT_LAST is turned into the stored layout before the
// branch, so hud_layout never holds the value 2.
void set_hud_layout(int mode) {
  if (mode == HUD_LAYOUT_LAST) mode = hud_layout;
  if (mode != HUD_LAYOUT_NEW_CHARACTER) {
    if (hud_x > 0) hud_x = hud_strip_width;
    set_scene_projection();
    set_icon_mode(icon_mode_main);
    open_stats_bar_window();
    open_misc_window();
    init_indicators();
    open_quickbar_window();
    open_quickspells_window();
    // Set before show_user_menus, because the user menus wait until in_game_hud_windows_exist
    // reports 1.
    in_game_windows_made = 1;
    if (enable_user_menus) show_user_menus();
    // A negative id means that the minimap has no window yet, so one that already exists is left
    // as it is, shown or hidden.
    if (mwin_get_id(MW_MINIMAP) < 0 && !minimap_opened_on_start) {
      char section[64];
      mwin_state_key(MW_MINIMAP, section, sizeof(section));
      if (client_state_read_bool(section, "open_on_start", 0)) {
        minimap_opened_on_start = 1;
        toggle_window_by_index(MW_MINIMAP);
      }
    }
  } else {
    ui_window* newchar = win_get(newchar_root_window_id);
    // The new-character panel takes the place of the right strip: 270 pixels at scale 1, 405 at
    // scale 1.5. Without that window hud_x keeps its value. The in-game branch puts the strip
    // width back.
    if (newchar) hud_x = static_cast<int>(std::lround(270.0f * newchar->scale));
    set_scene_projection();
    set_icon_mode(icon_mode_new_character);
    rebuild_newchar_panels();
  }
  hud_layout = mode;
}

static void show_if_exists(int window_id, bool show) {
  if (!win_get(window_id)) return;
  if (show)
    win_show(window_id);
  else
    win_hide(window_id);
}

static void hud_windows_shown(bool show) {
  show_if_exists(icon_window_id(), show);
  show_if_exists(misc_window_id(), show);
  show_if_exists(stats_bar_window_id, show);
  show_if_exists(mwin_get_id(MW_QUICKBAR), show);
  show_if_exists(mwin_get_id(MW_QUICKSPELLS), show);
  if (show)
    show_indicators_window();
  else
    hide_indicators_window();
}

void hud_windows_on() { hud_windows_shown(true); }
void hud_windows_off() { hud_windows_shown(false); }

// A bar counts as lying over the main area when its left edge is left of the right strip and its
// top is above the bottom strip. In a 1024 x 768 window at scale 1, a bar at (300, 400) is hidden,
// while one at (300, 740) stays, being 28 pixels from the bottom and so within the 49. The nominal
// sizes are used, so the result is the same with the HUD switched off.
void hide_bars_over_root_window() {
  for (int index : {MW_QUICKBAR, MW_QUICKSPELLS}) {
    ui_window* bar = win_get(mwin_get_id(index));
    if (!bar || !bar->shown) continue;
    if (bar->x < window_width - hud_strip_width && window_height - bar->y > hud_strip_height) win_hide(bar->id);
  }
}

void render_hud_frame(ui_window* win) {
  if (!win) return;
  const int width = win->width;
  const int height = win->height;
  glColor3f(1.0f, 1.0f, 1.0f);
  // Has to come before glBegin, since OpenGL does not allow a texture to be bound between glBegin
  // and glEnd. The quads below therefore share this one texture.
  bind_texture_handle(hud_button_textures[1]);
  glBegin(GL_QUADS);
  if (hud_y > 0)
    emit_textured_quad_rotated(0, height, width, height - hud_y, 0.5625f, 0.74609375f,
                               static_cast<float>(width - hud_x) / HUD_TEXTURE_SIZE, 0.0f);
  if (hud_layout != HUD_LAYOUT_NEW_CHARACTER) {
    if (hud_x > 0) {
      // The last texture coordinate passes 1 so that the pattern repeats instead of stretching: a
      // height of 768 gives 768 / 256 = 3 repeats.
      emit_textured_quad(width - hud_x, 0, width, height, 0.75f, 0.0f, 1.0f,
                         static_cast<float>(height) / HUD_TEXTURE_SIZE);
      const int side = hud_default_width();
      // The logo comes after the strip because it covers the strip's top square, and quads drawn
      // later lie over earlier ones.
      emit_textured_quad(width - side, 0, width, side, 0.25f, 0.5f, 0.49609375f, 0.74609375f);
    }
  }
  glEnd();
}

// The logo corner the mouse reacts to: the square at the top right whose side is the logo's
// less a band of 10 x the window's scale along its lower and left edges.
static bool in_logo_corner(const ui_window* win, int x, int y) {
  // At scale 1 the side is 64 - 10 = 54, so a window 1024 wide reacts for x above 970 and y below
  // 54.
  const int side = hud_default_width() - static_cast<int>(std::lround(10.0f * win->scale));
  return y < side && x > win->width - side;
}

int hud_frame_mouseover(ui_window* win, int x, int y) {
  if (!win) return 0;
  // Tested before the strips because the logo lies inside the right one. With the link option off,
  // the logo falls through to the strip test and gets the plain arrow.
  if (logo_click_to_url && hud_x > 0 && in_logo_corner(win, x, y)) {
    pending_cursor = CURSOR_USE;
    return 1;
  }
  if (hud_x > 0 && hud_y > 0 && (x > win->width - hud_x || y > win->height - hud_y)) {
    pending_cursor = CURSOR_ARROW;
    return 1;
  }
  return 0;
}

int hud_logo_click(ui_window* win, int x, int y) {
  if (!win || hud_x <= 0 || !in_logo_corner(win, x, y)) return 0;
  // The click counts as taken even when the option is off and no page is opened.
  if (logo_click_to_url) open_url_in_browser(logo_link);
  return 1;
}

void switch_root_window(int shown_index, int hidden_index) {
  if (win_is_shown(game_root_window_id)) win_hide(game_root_window_id);
  const int other = mwin_get_id(hidden_index);
  if (win_is_shown(other)) win_hide(other);
  const int wanted = mwin_get_id(shown_index);
  if (win_get(wanted)) win_show(wanted);
}

void toggle_window_by_index(int index) {
  if (index < 0 || index >= MANAGED_WINDOW_COUNT) return;
  // Comes before any toggling, so during a trade these two windows can be neither opened nor
  // closed through this function.
  if ((index == MW_SPELL || index == MW_MANU) && win_is_shown(mwin_get_id(MW_TRADE))) {
    add_coloured_text_line(7, 3, "You can't open this window while on trade.", -1);
    return;
  }
  if (index == MW_MAP) {
    if (win_is_shown(mwin_get_id(MW_MAP)) && !map_failed) {
      return_to_game_root_window();
      return;
    }
    // The root windows are switched after the map view has opened without failure. Otherwise the
    // function returns early and the current root window stays on screen.
    if (!open_current_map_view() || map_failed) return;
    switch_root_window(MW_MAP, MW_CONSOLE);
    return;
  }
  if (index == MW_CONSOLE) {
    if (win_is_shown(mwin_get_id(MW_CONSOLE)) && !map_failed) {
      return_to_game_root_window();
      return;
    }
    switch_root_window(MW_CONSOLE, MW_MAP);
    return;
  }
  mwin_toggle(index);
}

// The mask 0x3c0 joins SDL's bits for left and right ctrl (0xc0) with those for left and right alt
// (0x300).
int use_enlarged_text() { return always_enlarge_text || (SDL_GetModState() & 0x3c0) != 0; }

void toggle_all_open_windows() {
  if (pin_minimap)
    mwin_exclude_from_hide_all(MW_MINIMAP);
  else
    mwin_include_in_hide_all(MW_MINIMAP);
  bool any_shown = false;
  // A full pass of its own, because the loop below hides windows as it goes and needs one fixed
  // answer to whether it is hiding or showing.
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) any_shown |= mwin_in_hide_all(i) && win_is_shown(mwin_get_id(i));
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) {
    if (!mwin_in_hide_all(i)) continue;
    const int id = mwin_get_id(i);
    if (!any_shown) {
      // The mark can outlive its window, so the id is looked up before showing. Marks are not
      // cleared here; the next hiding pass sets or clears them afresh.
      if (mwin_was_hidden_by_all(i) && win_get(id)) win_show(id);
    } else if (win_is_open(id)) {
      mwin_mark_hidden_by_all(i);
      if (i == MW_BAGS)
        close_ground_items_window();
      else
        win_hide(id);
    } else {
      mwin_clear_hidden_by_all(i);
    }
  }
}

uint32_t experience_table[EXPERIENCE_TABLE_SIZE];

void fill_experience_table() {
  // Each level needs a share more than the one before: 40 % up to level 10, then 30, 20,
  // 14, 7 and 5 % for the highest levels.
  uint64_t e = 100;
  experience_table[0] = 0;
  for (int i = 1; i < EXPERIENCE_TABLE_SIZE; ++i) {
    const uint64_t p = i <= 10 ? 40 : i <= 20 ? 30 : i <= 30 ? 20 : i <= 40 ? 14 : i <= 90 ? 7 : 5;
    // The share is rounded down at each level: 100 grows to 140, 196, then 196 + 78 = 274. The sum
    // is kept in 64 bits because near the end e is about 2 billion and e * 5 no longer fits in 32.
    // The last entry itself still fits in uint32_t, but a longer table or higher shares could pass
    // that limit.
    e += e * p / 100;
    experience_table[i] = static_cast<uint32_t>(e);
  }
}

int command_exp(char*, int) {
  for (const skill_display_row& row : skill_display_table) {
    char line[128];
    const uint32_t exp = *row.exp, next = *row.next_exp;
    snprintf_capped(line, sizeof(line), "%s: level %u, %u/%u exp (%u to go)", row.name->name,
                    static_cast<unsigned>(row.level->base), exp, next, next - exp);
    add_coloured_text_line(3, 3, line, -1);
  }
  return 1;
}

int window_shown_on_tab(int managed_index, uint32_t tab_collection_id, int tab) {
  const int id = mwin_get_id(managed_index);
  // The order of the tests matters: the tab set is asked for its selection once the window is
  // known to be shown and to contain that widget.
  return win_is_shown(id) && wgt_find(id, tab_collection_id) && wgt_tabset_get_selected(id, tab_collection_id) == tab;
}

void toggle_window_on_tab(int managed_index, uint32_t tab_collection_id, int tab) {
  const int shown = mwin_get_id(managed_index);
  if (win_is_shown(shown)) {
    if (window_shown_on_tab(managed_index, tab_collection_id, tab))
      win_hide(shown);
    else
      wgt_tabset_select(shown, tab_collection_id, tab);
    return;
  }
  toggle_window_by_index(managed_index);
  // The id is read again because the toggle may just have created the window. If the toggle was
  // refused, for example during a trade, there may be no such widget and no tab is selected.
  const int id = mwin_get_id(managed_index);
  if (wgt_find(id, tab_collection_id)) wgt_tabset_select(id, tab_collection_id, tab);
}

void cleanup_hud() {
  // The quickbar is a managed window. The icon bar's window lives on with the other windows.
  destroy_indicators();
  free_icon_window_icons();
  destroy_stats_bar_window();
  destroy_misc_window();
  const int quickbar = mwin_get_id(MW_QUICKBAR);
  if (win_get(quickbar)) win_destroy(quickbar);
  // The managed entry is cleared straight after the window is destroyed, so that later lookups by
  // index don't return a dead id. The quick-spells bar gets the same treatment below.
  mwin_set_id(MW_QUICKBAR, -1);
  reset_quickbar();
  const int quickspells_bar = quickspells_window_id();
  if (quickspells_bar >= 0) win_destroy(quickspells_bar);
  mwin_set_id(MW_QUICKSPELLS, -1);
  reset_quickspells_window();
}

int location_request_mode = 0;
