// The console window is built once at start-up and lives until exit. Its view of the buffer
// is kept as two numbers: the wrapped lines of the whole buffer (at the console's text width)
// and the offset scrolled up from the bottom. The text widget's start is worked out again from
// them ("relocated") only when they changed, since that walks the buffer.
#include "chat/console.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "chat/chat_window.h"
#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "ui/cursors.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "ui/scrollbar.h"
#include "ui/text_box.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"
#include "windows/books.h"
#include "world/map.h"
#include "world/map_marks.h"

// build_console_window reads it once; later changes go through toggle_console_scrollbar, which
// flips the value itself, so a caller must not flip it beforehand.
int console_scrollbar_enabled = 1;
int console_input_at_top = 0;

namespace {

constexpr uint32_t TEXT_ID = 40;
constexpr uint32_t SCROLLBAR_ID = 41;
constexpr uint32_t INPUT_ID = 19;
constexpr int TEXT_X = 10;
constexpr int SCROLLBAR_WIDTH = 20;  // unscaled
constexpr int ARROW_CURSOR = 7;
constexpr int MAX_SCROLL_OFFSET = TEXT_BUFFER_LINES;

// Per run: the console window and its view of the buffer.
int console_win = -1;
int total_lines = 0;    // wrapped lines of the whole buffer
int scroll_offset = 0;  // wrapped lines scrolled up from the bottom
int lines_fit = 1;
int input_area = 1;     // where the text starts: below the tab bar and an input field at the top
bool relocate = true;   // the view's start must be worked out again before the next draw
bool in_own_resize = false;

ui_window* console() { return win_get(console_win); }

// The widget itself is the state: in the middle of toggle_console_scrollbar the option is already
// flipped while the bar is still as it was.
bool scrollbar_shown() { return console() && wgt_find(console_win, SCROLLBAR_ID) != nullptr; }

int scrollbar_width() {
  const ui_window* win = console();
  return static_cast<int>(SCROLLBAR_WIDTH * (win ? win->scale : 1.0f));
}

int input_area_now() { return get_tab_bar_bottom() + input_height_at_top(); }

// Reads the stored input_area, not input_area_now(), so that value must be brought up to date
// first. With a window 600 high, hud_y 50, an input field of 20 at the bottom and a text start of
// 30, the text gets 500 pixels.
int text_area_height() {
  const ui_window* win = console();
  if (!win) return 1;
  return std::max(1, win->height - hud_y - input_height_at_bottom() - input_area);
}

// The largest useful offset puts the oldest line at the top: 100 lines with 30 fitting give 70;
// text that fits whole gives 0.
int max_offset() { return std::max(0, total_lines - lines_fit); }

void scrolled() {
  relocate = true;
  update_console_scrollbar();
}

void fit_text_view() {
  const int height = text_area_height();
  wgt_resize(console_win, TEXT_ID, get_console_text_width(), height);
  wgt_move(console_win, TEXT_ID, TEXT_X, input_area);
  lines_fit = std::max(1, font_lines_fitting(height, FONT_CATEGORY_CHAT, 1.0f));
  if (scrollbar_shown()) {
    const ui_window* win = console();
    wgt_resize(console_win, SCROLLBAR_ID, scrollbar_width(), height);
    wgt_move(console_win, SCROLLBAR_ID, win->width - hud_x - scrollbar_width(), input_area);
  }
}

// Clicking or dragging the bar moves the view to the bar's place.
int follow_scrollbar(ui_widget*, int, int, int, void*) {
  // The bar counts from the oldest line down and the offset from the newest line up, so each is
  // the maximum less the other: with a maximum of 70, bar position 60 gives offset 10.
  scroll_offset = std::clamp(max_offset() - wgt_scrollbar_get_pos(console_win, SCROLLBAR_ID), 0, max_offset());
  relocate = true;
  return 1;
}
int follow_scrollbar_drag(ui_widget* w, int x, int y, int flags, int, int, void* data) {
  return follow_scrollbar(w, x, y, flags, data);
}

// Adding the bar narrows get_console_text_width(), so text wrapped before needs wrapping again;
// toggle_console_scrollbar gets that by resizing the window.
void add_scrollbar() {
  if (scrollbar_shown()) return;
  const ui_window* win = console();
  wgt_add_scrollbar_full(console_win, SCROLLBAR_ID, nullptr, win->width - hud_x - scrollbar_width(), input_area,
                         scrollbar_width(), text_area_height(), 1.0f, 0, 0, 1, 0);
  wgt_set_click_handler(console_win, SCROLLBAR_ID, follow_scrollbar);
  wgt_set_drag_handler(console_win, SCROLLBAR_ID, follow_scrollbar_drag);
}

int console_draw(ui_window* win) {
  const int area = input_area_now();
  // A new height of the tab bar or of an input field at the top is noticed here, before
  // relocating, because console_resize recounts the lines and asks for a new view start.
  if (area != input_area) {
    input_area = area;
    // Keeps console_resize from calling set_hud_layout in the middle of a draw.
    in_own_resize = true;
    win_resize(win->id, win->width, win->height);
    in_own_resize = false;
  }
  if (relocate) {
    int line = 0, offset = 0;
    // The start line is counted from the top of the wrapped text: 100 lines, 30 fitting and offset
    // 10 start at 60.
    locate_display_start(total_lines, total_lines - lines_fit - scroll_offset, CHAT_ALL, &line, &offset,
                         FONT_CATEGORY_CHAT, 1.0f, get_console_text_width());
    wgt_textbox_set_view(console_win, TEXT_ID, line, offset);
    update_console_scrollbar();
    relocate = false;
  }
  if (widget_gl_ready()) {
    glEnable(GL_TEXTURE_2D);
    draw_fullscreen_picture(console_texture);
  }
  render_hud_frame(win);
  tick_scene_under_root_window(win);
  return 1;
}

// While scrolled up, a row of marks at the bottom of the text says that newer text lies below.
int console_post_draw(ui_window*) {
  if (scroll_offset <= 0 || !widget_gl_ready()) return 1;
  const int bottom = input_area + text_area_height();
  const int line = font_line_height(FONT_CATEGORY_CHAT, 1.0f);
  // The marks take the place of the lowest line, which would show through them.
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.0f, 0.0f, 0.0f);
  gl_filled_rect(TEXT_X, bottom - line, TEXT_X + get_console_text_width(), bottom);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
  font_draw_caret_row(TEXT_X, bottom - line, TEXT_X + get_console_text_width(), 1.0f);
  return 1;
}

// The order matters: the view is fitted with the new input_area, then the lines are wrapped at the
// new width, and only then can lines_fit and total_lines be compared to drop an offset that has no
// use when everything fits.
int console_resize(ui_window* win, int, int) {
  input_area = input_area_now();
  fit_text_view();
  if (ui_widget* field = input_field_widget())
    if (field->window_id == win->id) place_input_field(win->id);
  recount_console_lines();
  if (lines_fit >= total_lines) scroll_offset = 0;
  relocate = true;
  update_console_scrollbar();
  if (win->shown && !in_own_resize) set_hud_layout(HUD_LAYOUT_LAST);
  return 1;
}

// Root window hotkeys come first, then scrolling, map and console keys; whatever is left goes to
// the chat input.
int console_key(ui_window*, int, int, uint32_t key, uint32_t character, uint32_t modifiers) {
  if (handle_root_window_hotkeys(key, character, modifiers)) return 1;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  if (key == SDLK_DOWN) {
    if (scroll_offset > 0) --scroll_offset;
    scrolled();
    return 1;
  }
  if (key == SDLK_UP) {
    if (scroll_offset + lines_fit < total_lines) ++scroll_offset;
    scrolled();
    return 1;
  }
  // The Alt forms must be tested before the plain page keys, whose tests ignore the modifiers and
  // would take them too.
  if (key == SDLK_PAGEUP && alt) {
    if (scroll_offset < max_offset()) scroll_offset = max_offset();
    scrolled();
    return 1;
  }
  if (key == SDLK_PAGEDOWN && alt) {
    scroll_offset = 0;
    scrolled();
    return 1;
  }
  if (key == SDLK_PAGEUP) {
    // A page is one line short of the view, so one line stays in sight: with 30 fitting lines the
    // offset moves by 29.
    if (scroll_offset < max_offset()) scroll_offset = std::min(max_offset(), scroll_offset + lines_fit - 1);
    scrolled();
    return 1;
  }
  if (key == SDLK_PAGEDOWN) {
    if (scroll_offset > 0) scroll_offset = std::max(0, scroll_offset - lines_fit + 1);
    scrolled();
    return 1;
  }
  const bool mark_filter = key_binding_matches(K_MARKFILTER, key, modifiers) != 0;
  if (mark_filter || key_binding_matches(K_MAP, key, modifiers)) {
    // The map view is opened before the console is hidden; if that fails, the console stays up and
    // the key is still used, so it does not land in the input line.
    if (!map_failed && open_current_map_view()) {
      if (mark_filter) mark_filter_active = 1;
      win_hide(console_win);
      win_show(mwin_get_id(MW_MAP));
    }
    return 1;
  }
  if (character == '`' || key_binding_matches(K_CONSOLE, key, modifiers)) {
    if (!map_failed) return_to_game_root_window();
    return 1;
  }
  return handle_chat_input_key(key, character, modifiers);
}

int console_click(ui_window* win, int x, int y, int flags) {
  if (hud_logo_click(win, x, y)) return 1;
  if (flags & CLICK_FLAG_WHEEL_UP) {
    if (scroll_offset + lines_fit < total_lines) ++scroll_offset;
    scrolled();
    return 1;
  }
  if (flags & CLICK_FLAG_WHEEL_DOWN) {
    if (scroll_offset > 0) --scroll_offset;
    scrolled();
    return 1;
  }
  return 0;
}

int console_hover(ui_window* win, int x, int y) {
  if (hud_frame_mouseover(win, x, y)) return 1;
  pending_cursor = ARROW_CURSOR;
  return 1;
}

int console_show(ui_window*) {
  refresh_chat_tab_colours();
  hide_book_windows();
  if (windowed_chat == 1) show_tab_bar();
  relocate = true;
  return 1;
}

// Resizing to the same size redoes the layout: it runs console_resize, which fits and wraps
// everything for the new scale.
int console_rescale(ui_window* win) {
  win_resize(win->id, win->width, win->height);
  return 1;
}

int console_new_font(ui_window* win, int category) {
  if (category != FONT_CATEGORY_CHAT) return 0;
  win_resize(win->id, win->width, win->height);
  return 1;
}

// With the id back at -1, build_console_window can create the window again, and console_note_line
// ignores lines until then.
int forget_console(ui_window*) {
  console_win = -1;
  total_lines = scroll_offset = 0;
  return 1;
}

// The buffer line's text without soft breaks and colour codes, lower-cased, for finding.
std::string searchable(const text_line& line) {
  std::string out;
  out.reserve(line.length);
  for (int i = 0; i < line.length; ++i) {
    const unsigned char b = static_cast<unsigned char>(line.text[i]);
    if (b == '\r' || is_text_colour_code(b)) continue;
    out += static_cast<char>(tolower(b));
  }
  return out;
}

}  // namespace

// Returns -1 when the window cannot be made. The final fitting comes last because the input field
// and the scroll bar both take space from the text box, whose first height leaves them out.
int build_console_window(int width, int height) {
  if (console()) return console_win;
  console_win = win_create("Console", -1, -1, 0, 0, width, height, WF_BOTTOM_LAYER | WF_UI_SCALED);
  if (console_win < 0) return -1;
  mwin_set_id(MW_CONSOLE, console_win);
  win_set_handler(console_win, WHK_DRAW, console_draw);
  win_set_handler(console_win, WHK_POST_DRAW, console_post_draw);
  win_set_handler(console_win, WHK_KEY, console_key);
  win_set_handler(console_win, WHK_RESIZE, console_resize);
  win_set_handler(console_win, WHK_CLICK, console_click);
  win_set_handler(console_win, WHK_HOVER, console_hover);
  win_set_handler(console_win, WHK_SHOW, console_show);
  win_set_handler(console_win, WHK_RESCALE, console_rescale);
  win_set_handler(console_win, WHK_NEW_FONT, console_new_font);
  win_set_handler(console_win, WHK_DESTROY, forget_console);

  input_area = input_area_now();
  const ui_window* win = console();
  wgt_add_textbox_full(console_win, TEXT_ID, nullptr, TEXT_X, input_area, get_console_text_width(),
                       std::max(1, win->height - hud_y - input_area), 1.0f, 0, FONT_CATEGORY_CHAT, text_buffer,
                       TEXT_BUFFER_LINES, CHAT_ALL, 0, 0);
  wgt_set_colour(console_win, TEXT_ID, -1.0f, -1.0f, -1.0f);
  recount_console_lines();
  if (!input_field_exists()) {
    const int input_height = get_input_field_height();
    create_input_field(console_win, INPUT_ID, 0, height - input_height - hud_y, width - hud_x, input_height, 7);
  }
  restore_input_field_keys();
  if (console_scrollbar_enabled) add_scrollbar();
  fit_text_view();
  relocate = true;
  return console_win;
}

// Without a window only the flag changes, and build_console_window acts on it later. The closing
// resize wraps the text again at the width with or without the bar.
void toggle_console_scrollbar(int* flag) {
  *flag = !*flag;
  if (!console()) return;
  if (*flag)
    add_scrollbar();
  else
    wgt_destroy(console_win, SCROLLBAR_ID);
  win_resize(console_win, console()->width, console()->height);
}

// Before the window exists the main window's width is used. A window 1024 wide with hud_x 64 and a
// 20 pixel bar leaves 920.
int get_console_text_width() {
  const ui_window* win = console();
  const int width = (win ? win->width : window_width) - hud_x - 20 - (scrollbar_shown() ? scrollbar_width() : 0);
  return std::max(1, width);
}

// For a view scrolled up, total and offset grow together, so the start (total less fitting less
// offset) stays put: at 100 lines, 30 fitting and offset 10, a new line wrapping to 2 gives 102
// and 12, still 60. At the bottom the offset stays 0 and the view follows the new text.
void console_note_line(text_line* line) {
  if (!console() || !line) return;
  if (line->deleted) {
    // A removed line was last wrapped for some view; its count stands for what it took.
    const int count = line->wrapped_lines;
    // An offset no larger than the removed count would reach zero or less, as 2 less 3 does, so
    // the view goes back to the bottom.
    if (scroll_offset > count) {
      scroll_offset -= count;
    } else {
      scroll_offset = 0;
      relocate = true;
    }
    total_lines = std::max(0, total_lines - count);
  } else {
    const int count = text_line_rewrap(line, FONT_CATEGORY_CHAT, get_console_text_width(), nullptr, 1.0f);
    total_lines += count;
    if (scroll_offset > 0)
      scroll_offset = std::min(scroll_offset + count, MAX_SCROLL_OFFSET);
    else
      relocate = true;
  }
  update_console_scrollbar();
}

int get_total_console_lines() { return total_lines; }

void recount_console_lines() {
  total_lines = 0;
  const int width = get_console_text_width();
  for (int i = 0; i <= last_text_line && i < TEXT_BUFFER_LINES; ++i) {
    text_line& line = text_buffer[i];
    if (!line.text || line.text[0] == '\0' || line.deleted) continue;
    total_lines += text_line_rewrap(&line, FONT_CATEGORY_CHAT, width, nullptr, 1.0f);
  }
}

// Takes for granted that the buffer is already empty: the total is set to 0 without counting.
void reset_console_view() {
  relocate = true;
  reset_chat_lines_shown();
  scroll_offset = 0;
  total_lines = 0;
  update_console_scrollbar();
}

void update_console_scrollbar() {
  if (!scrollbar_shown()) return;
  const int maximum = max_offset();
  wgt_scrollbar_set_max(console_win, SCROLLBAR_ID, maximum);
  wgt_scrollbar_set_pos(console_win, SCROLLBAR_ID, std::max(0, maximum - scroll_offset));
}

int console_scroll_offset() { return scroll_offset; }
int console_lines_fitting() { return lines_fit; }
int console_shown() { return win_is_shown(console_win); }

// The field is placed even without a console. input_area is renewed before fit_text_view uses it;
// the line count stays valid because the text width does not change.
int console_input_resized(ui_widget*, int, int, void*) {
  place_input_field_vertically();
  if (!console()) return 1;
  input_area = input_area_now();
  fit_text_view();
  relocate = true;
  return 1;
}

// Returns 1 with or without a match, so the line stays in the client. Leading blanks are skipped,
// since the handler's text begins with the one after the command word; blanks at the end count as
// part of the search.
int find_in_console(char* text, int length) {
  if (!text || length <= 0) return 1;
  int start = 0;
  while (start < length && isspace(static_cast<unsigned char>(text[start]))) ++start;
  if (start >= length || text[start] == '\0') return 1;
  std::string wanted;
  for (int i = start; i < length && text[i]; ++i) wanted += static_cast<char>(tolower(static_cast<unsigned char>(text[i])));

  const int width = get_console_text_width();
  int counted = 0;  // wrapped lines below the buffer line being looked at
  for (int l = std::min(last_text_line, TEXT_BUFFER_LINES - 1); l >= 0 && counted < total_lines; --l) {
    text_line& line = text_buffer[l];
    if (!line.text || line.text[0] == '\0' || line.deleted) continue;
    const int lines = text_line_rewrap(&line, FONT_CATEGORY_CHAT, width, nullptr, 1.0f);
    // The first of its wrapped lines (k counted from the bottom, from 1) that lies above the
    // view: k - 1 > offset.
    const int k = std::max(counted + 1, scroll_offset + 2);
    counted += lines;
    // With offset 10 and 8 lines counted below, a line wrapping to 5 covers 9 to 13 and k is 12,
    // so it is searched; one wrapping to 3 ends at 11 and is passed over.
    if (k > counted || searchable(line).find(wanted) == std::string::npos) continue;
    scroll_offset = std::min(max_offset(), k);
    relocate = true;
    update_console_scrollbar();
    return 1;
  }
  return 1;
}
