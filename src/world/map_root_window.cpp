// The "Map" root window's handlers. The window lives from start-up to shutdown; its view state
// (which view, the hovered switch square, a resize to follow) lasts for the run, while the
// other map picked on the continent and the mark being placed are dropped with every map.
#include "world/map_root_window.h"

#include <SDL.h>

#include <cstring>

#include "chat/chat_window.h"
#include "chat/input_line.h"
#include "chat/tab_bar.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "gfx/images.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "ui/windows.h"
#include "windows/books.h"
#include "world/map.h"
#include "world/map_loader.h"
#include "world/map_marks.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"

namespace {

// Compared with the character typed, not the key code, so the keyboard layout decides which key
// opens the console.
constexpr int BACK_QUOTE = 96;

// Per run.
int continent_view = 0;      // 1 while the continent view is shown
// Holds the result of the last hover that the HUD frame did not take; the draw handler hands it to
// draw_map_view.
int mouse_over_switch = 0;   // the mouse is over the view-switch square
// Set by the resize handler and used up by the next draw.
int resized_while_shown = 0;

// Left and top edges belong to the square, right and bottom do not: with inset_left 10 and
// inset_right 20, x = 10 is inside and x = 20 is outside.
bool in_switch_square(int x, int y) {
  const map_view_rects& v = map_view_layout;
  return x >= v.inset_left && x < v.inset_right && y >= v.inset_top && y < v.inset_bottom;
}

void leave_other_map_and_mark_mode() {
  other_map_picture = TEXTURE_NONE;
  pending_mark_active = 0;
}

// A map of the continent opens in the map view: its picture and its own marks, unless it is
// the current map, which the view shows anyway.
void open_continent_map(int x, int y) {
  // A negative index means no map lies under the click, and the continent view then stays open.
  const int index = continent_map_at(x, y);
  if (index < 0) return;
  // Cleared first, so that the current map, or a map whose image is not found, leaves
  // TEXTURE_NONE; map_window_click takes that value as the current map's view.
  other_map_picture = TEXTURE_NONE;
  if (index != current_map_index) {
    const char* name = continent_maps[index].name;
    char found[1024];
    if (resolve_image_file_name(name, found, sizeof(found))) other_map_picture = register_texture(found, TEXTURE_PICTURE);
    read_map_marks(name, other_map_marks, &other_map_mark_count);
    // A failed read zeroes both sizes so that those of a map picked earlier do not linger.
    if (!read_map_size(name, &other_map_width, &other_map_height)) other_map_width = other_map_height = 0;
  }
  continent_view = 0;
}

// The mark being placed gets the typed text up to its first line end.
void make_pending_mark() {
  char text[MAP_MARK_TEXT_SIZE];
  // The line's text may be null, and a negative length is raised to 0 before the cast, which would
  // otherwise turn it into a huge size.
  strncpy_capped(text, input_text_line.text ? input_text_line.text : "", sizeof(text),
                 static_cast<size_t>(input_text_line.length > 0 ? input_text_line.length : 0));
  // strcspn gives the index of the first line end or, without one, of the terminator, so the write
  // is valid either way: "ore\nvein" becomes "ore".
  text[strcspn(text, "\n")] = 0;
  add_map_mark_at(pending_mark_x, pending_mark_y, text);
}

}  // namespace

int setup_map_window(int width, int height) {
  const int existing = mwin_get_id(MW_MAP);
  if (win_get(existing)) return existing;
  const int id = win_create("Map", -1, -1, 0, 0, width, height, WF_BOTTOM_LAYER | WF_UI_SCALED);
  if (id < 0) return -1;
  mwin_set_id(MW_MAP, id);
  win_set_handler(id, WHK_DRAW, map_window_draw);
  win_set_handler(id, WHK_CLICK, map_window_click);
  win_set_handler(id, WHK_HOVER, map_window_hover);
  win_set_handler(id, WHK_KEY, map_window_key);
  win_set_handler(id, WHK_SHOW, map_window_on_show);
  win_set_handler(id, WHK_HIDE, map_window_on_hide);
  win_set_handler(id, WHK_RESIZE, map_window_on_resize);
  return id;
}

int map_window_shows_continent() { return continent_view; }

int map_window_draw(ui_window* win) {
  render_hud_frame(win);
  // The HUD frame is drawn in 2D mode and the map view outside it; the push after the view
  // restores the mode the caller had set, so the pair must stay balanced.
  pop_2d_mode();
  // Answers a resize before the view is drawn; the flag is cleared further down, so this happens
  // once per resize.
  if (resized_while_shown) open_current_map_view();
  draw_map_view(!continent_view, mouse_over_switch);
  push_2d_mode();
  resized_while_shown = 0;
  tick_scene_under_root_window(win);
  return 1;
}

int map_window_click(ui_window* win, int x, int y, int flags) {
  if (hud_logo_click(win, x, y)) return 1;
  const bool left = flags & CLICK_FLAG_LEFT;
  const bool right = flags & CLICK_FLAG_RIGHT;
  // Tested before the views are told apart, so the square works in each of them. Switching also
  // drops the other map and the mark being placed.
  if (left && in_switch_square(x, y)) {
    continent_view = !continent_view;
    leave_other_map_and_mark_mode();
    return 1;
  }
  // Walking and marking use the current map's cells, so the continent and another map's view
  // swallow their clicks here, apart from a left click that opens a map.
  if (continent_view || other_map_picture != TEXTURE_NONE) {
    if (left && continent_view) open_continent_map(x, y);
    return 1;
  }
  // The ctrl case must come before the plain right click, which would otherwise catch it and start
  // a mark instead of deleting one.
  if (left)
    walk_to_map_point();
  else if (right && (flags & KMOD_CTRL))
    delete_nearest_map_mark();
  else if (right)
    begin_map_mark_at_cursor();
  return 1;
}

int map_window_key(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
  // The pending mark comes first: with a filter active too, one Escape drops the mark and a second
  // one ends the filter. Enter on an empty line is not taken here and goes on to the handlers
  // below.
  if (pending_mark_active && ((enter && input_text_line.length > 0) || key == SDLK_ESCAPE)) {
    if (enter) make_pending_mark();
    pending_mark_active = 0;
    // The typed text belonged to the mark; left in the line, it would stay there as chat input.
    reset_input_line();
    return 1;
  }
  // Pressing the filter key again while a filter is active starts over with an empty text.
  if (key_binding_matches(K_MARKFILTER, key, modifiers)) {
    mark_filter_active = 1;
    mark_filter_text[0] = 0;
    return 1;
  }
  if (key == SDLK_ESCAPE && mark_filter_active) {
    mark_filter_active = 0;
    mark_filter_text[0] = 0;
    return 1;
  }
  // Hotkeys and the map key are tried before the filter's editor, so a key they take does not
  // reach the filter text.
  if (handle_root_window_hotkeys(key, character, modifiers)) return 1;
  if (key_binding_matches(K_MAP, key, modifiers)) {
    return_to_game_root_window();
    return 1;
  }
  // While a mark is being placed, typing passes by the filter and reaches the input line, from
  // which make_pending_mark takes its text.
  if (mark_filter_active && !pending_mark_active &&
      edit_text_line_by_key(mark_filter_text, MARK_FILTER_SIZE, key, character))
    return 1;
  if (key_unicode_low_byte(character) == BACK_QUOTE || key_binding_matches(K_CONSOLE, key, modifiers)) {
    toggle_window_by_index(MW_CONSOLE);
    return 1;
  }
  return handle_chat_input_key(key, character, modifiers);
}

int map_window_hover(ui_window* win, int x, int y) {
  if (hud_frame_mouseover(win, x, y)) return 1;
  mouse_over_switch = in_switch_square(x, y);
  return 1;
}

int map_window_on_show(ui_window*) {
  hide_book_windows();
  hide_tab_bar();
  return 1;
}

int map_window_on_hide(ui_window*) {
  clear_input_field_flag_64();
  return 1;
}

int map_window_on_resize(ui_window* win, int, int) {
  // A hidden window ignores the resize. A shown one sets the HUD layout at once but leaves the map
  // view to the next draw.
  if (win && win->shown) {
    set_hud_layout(HUD_LAYOUT_IN_GAME);
    resized_while_shown = 1;
  }
  return 1;
}
