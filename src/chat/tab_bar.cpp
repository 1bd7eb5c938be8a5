// The tab bar is a row of boxed buttons in a window of its own (no parent, so that it also
// shows over the console); each tab keeps its channel and the button that draws it. The first
// three tabs ("Options", "History", "All") are fixed; channel tabs come and go behind them.
// The channel selection list is a small window below the bar that draws the names itself.
#include "chat/tab_bar.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chat/channel_colours.h"
#include "chat/chat_channels.h"
#include "chat/chat_window.h"
#include "chat/console.h"
#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "ui/basic_widgets.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

namespace {

// Doubles as the answer of get_tab_bar_x while the tabbed style is off or the bar does not exist,
// and as the channel list's left edge when there is no bar to open below.
constexpr int BAR_X = 10;
constexpr int BAR_Y = 3;
constexpr int FIXED_TABS = 3;    // "Options", "History", "All"
// An index into tabs, not a channel. It is also the lowest index that can be current: the two tabs
// before it act when clicked but are never selected, so stepping and searching start here.
constexpr int ALL_TAB = 2;
constexpr float LABEL_SCALE = 0.75f;    // of the window's scale
constexpr float TOOLTIP_SCALE = 0.785f;  // of the window's scale

constexpr float SPECIAL_COLOUR[3] = {0.5f, 0.75f, 1.0f};
constexpr float CURRENT_COLOUR[3] = {0.57f, 1.0f, 0.59f};
constexpr float PLAIN_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr float HIGHLIGHT_COLOUR[3] = {1.0f, 1.0f, 0.0f};

// The title is kept here because a numbered tab's button gets an empty label: draw_tab_marks
// paints the title and refit_tabs measures it again. An empty description means no tooltip.
struct bar_tab {
  uint8_t channel;
  uint32_t button;
  bool highlighted;
  std::string title;
  std::string description;
};

// Per run: the bar, made on first use, and its tabs.
int bar_win = -1;
// Entries 0 to tab_count - 1 are in use, in the order they stand from left to right, and the fixed
// tabs hold the first three places. Removal closes the gap, so an index is good only until the
// next removal.
bar_tab tabs[MAX_CHAT_TABS];
int tab_count = 0;
int current_tab = ALL_TAB;
// A copy of tabs[current_tab].channel. Whatever changes the current tab or renumbers its channel
// must set this too.
int current_channel = CHAT_ALL;
int hovered_tab = -1;  // set by a button's hover each frame, cleared after the tooltip

// The three channel values must stay consecutive: elsewhere CHAT_CHANNEL1 is subtracted from them
// to get a slot from 0 to 2, which also indexes the follow array.
bool numbered(int channel) { return channel >= CHAT_CHANNEL1 && channel <= CHAT_CHANNEL3; }

float bar_scale() {
  const ui_window* win = win_get(bar_win);
  return win ? win->scale : 1.0f;
}

// The handlers get a widget, and its id finds the tab afresh on each call, because removing a tab
// shifts the indices of those behind it.
int find_button(uint32_t button) {
  for (int i = 0; i < tab_count; ++i)
    if (tabs[i].button == button) return i;
  return -1;
}

// A channel tab draws its own title on the left and its two marks on the right, so that the
// marks never cover the name: padding, the title, then a plus and a close mark, each a mark
// wide with padding after it.
constexpr float TAB_PADDING = 15.0f;  // of the text scale, as a button's own margin
constexpr float MARK_GAP = 6.0f;

// Half a text line high, but at least 4 pixels so that the mark stays visible in small fonts.
// tab_width repeats this sum for a button that does not exist yet, so the two must change
// together.
int mark_size(const ui_widget* w) { return std::max(4, font_line_height(w->font_category, w->text_scale) / 2); }
int mark_room(const ui_widget* w) { return mark_size(w) + static_cast<int>(MARK_GAP * w->text_scale); }
// The room on a channel tab's right for its close mark.
int close_mark_room(const ui_widget* w) { return mark_room(w) + static_cast<int>(MARK_GAP * w->text_scale); }

// Must reserve what draw_tab_marks uses. With scale 0.75, a title 40 wide and a line height of 18,
// the padding is 11, the gap 4 and a mark 9: 11 + 40 + 2 * (4 + 9) + 2 * 4 = 85. The close mark's
// room is then 9 + 4 + 4 = 17, and the plus sits 13 further left, clear of the title's end at 51.
int tab_width(int channel, const char* title) {
  const ui_window* win = win_get(bar_win);
  const int category = win ? win->font_category : FONT_CATEGORY_UI;
  const float scale = LABEL_SCALE * bar_scale();
  if (!numbered(channel)) return wgt_button_size_for_text(title, category, scale);
  const int text = font_text_width(reinterpret_cast<const unsigned char*>(title), strlen(title), category, scale);
  const int mark = std::max(4, font_line_height(category, scale) / 2);
  const int gap = static_cast<int>(MARK_GAP * scale);
  return static_cast<int>(TAB_PADDING * scale) + text + 2 * (gap + mark) + 2 * gap;
}

// Places the buttons from left to right with one pixel after each, then shrinks or grows the
// window to fit. Widths 60, 50 and 30 give x = 0, 61 and 112 and a window 143 wide. Needed after
// every change to the number or width of the tabs.
void lay_out_bar() {
  if (!win_get(bar_win)) return;
  int x = 0, height = 1;
  for (int i = 0; i < tab_count; ++i) {
    wgt_move(bar_win, tabs[i].button, x, 0);
    x += std::max(0, wgt_width(bar_win, tabs[i].button)) + 1;
    height = std::max(height, wgt_height(bar_win, tabs[i].button));
  }
  win_resize(bar_win, std::max(x, 1), height);
}

// Recolours just this button, without tab_bar_update_colours. The caller makes sure that the tab
// is not the current one, whose own colour would be painted over.
void highlight(int index) {
  tabs[index].highlighted = true;
  wgt_set_colour(bar_win, tabs[index].button, HIGHLIGHT_COLOUR[0], HIGHLIGHT_COLOUR[1], HIGHLIGHT_COLOUR[2]);
}

// Number 0 stands for a slot without a channel, so nothing is sent. The message is the RAW_TEXT
// type byte followed by the command as text; n leaves out the terminating zero.
void send_leave(uint32_t number) {
  if (number == 0) return;
  char message[32];
  const int n = snprintf(message, sizeof(message), "%c#lc %u", RAW_TEXT, number);
  send_message_buffer(reinterpret_cast<const uint8_t*>(message), n);
}

void send_select_channel(int channel) {
  const uint8_t message[2] = {SELECT_CHANNEL, static_cast<uint8_t>(channel)};
  send_message_buffer(message, sizeof(message));
}

// A channel tab: its title, the close mark on the right, and on the active channel's tab a plus
// in the channel's colour and, while the input line is addressed to it ("@", not "@@"), a
// dotted underline.
int draw_tab_marks(ui_widget* w, void*) {
  const int index = find_button(w->id);
  // The handler is installed on the fixed tabs as well; they leave here, since their buttons carry
  // their own label.
  if (index < 0 || !numbered(tabs[index].channel) || !widget_gl_ready()) return 1;
  const std::string& title = tabs[index].title;
  const int mark = mark_size(w), r = mark / 2, cy = w->y + w->height / 2;
  apply_widget_colour(w);
  render_text(w->x + static_cast<int>(TAB_PADDING * w->text_scale), cy, title.c_str(), title.size(), w->font_category,
              TEXT_OPTION_VALIGN, 3, TEXT_OPTION_SCALE, static_cast<double>(w->text_scale), TEXT_OPTION_LIST_END);
  // The marks and the underline are plain shapes, so texturing goes off after the title and must
  // come back on before returning, or later text would be drawn without its glyphs.
  glDisable(GL_TEXTURE_2D);
  apply_widget_colour(w);
  const int close_x = w->x + w->width - close_mark_room(w) + r;
  draw_x_mark(close_x, cy, r, 1);
  if (tabs[index].channel - CHAT_CHANNEL1 == active_channel_slot()) {
    // A negative colour means that the channel has none of its own; the plus then keeps the
    // widget's colour set above.
    const int colour = channel_colour_of(joined_channel_number(tabs[index].channel));
    if (colour >= 0)
      glColor3ub(text_colour_table[colour][0], text_colour_table[colour][1], text_colour_table[colour][2]);
    const int cx = close_x - mark_room(w);
    gl_filled_rect(cx - r, cy - 1, cx + r, cy + 1);
    gl_filled_rect(cx - 1, cy - r, cx + 1, cy + r);
    const char* typed = input_text_line.text;
    if (typed && typed[0] == '@' && typed[1] != '@') {
      // The plus may have left the channel's colour set, so the underline asks for the tab's
      // colour again.
      apply_widget_colour(w);
      glEnable(GL_LINE_STIPPLE);
      glLineStipple(1, 0xCCCC);
      glLineWidth(3.0f);
      glBegin(GL_LINES);
      glVertex2i(w->x, w->y + w->height - 1);
      glVertex2i(w->x + w->width, w->y + w->height - 1);
      glEnd();
      // Line width and stippling are global GL state; left changed, they would show in lines drawn
      // afterwards.
      glLineWidth(1.0f);
      glDisable(GL_LINE_STIPPLE);
    }
  }
  glEnable(GL_TEXTURE_2D);
  return 1;
}

int tab_button_click(ui_widget* w, int x, int, int flags, void*) {
  const int index = find_button(w->id);
  return index >= 0 ? tab_bar_click_tab(index, x, flags) : 0;
}

// Only records the tab. bar_post_draw draws the tooltip later, once the buttons are done, so that
// none of them covers it.
int tab_button_hover(ui_widget* w, int, int, void*) {
  hovered_tab = find_button(w->id);
  return 0;
}

// The bar belongs to the game and console windows: it goes with them (the map and the
// pre-game screens have no chat) and they show it again.
int bar_pre_draw(ui_window* win) {
  if (!win_is_shown(game_root_window_id) && !console_shown()) win_hide(win->id);
  return 1;
}

int bar_post_draw(ui_window* win) {
  if (!win->shown) return 1;
  // Taken and cleared before the checks, so that a tab no longer under the mouse cannot show its
  // tooltip in a later frame. The index is checked against tab_count again in case the tabs
  // changed after the hover.
  const int index = hovered_tab;
  hovered_tab = -1;
  if (!show_help_text || index < 0 || index >= tab_count || tabs[index].description.empty()) return 1;
  ui_widget* w = wgt_find(win->id, tabs[index].button);
  if (!w || !widget_gl_ready()) return 1;
  glColor3f(1.0f, 1.0f, 1.0f);
  render_text(w->x, win->height + 4, tabs[index].description.c_str(), tabs[index].description.size(),
              win->font_category, TEXT_OPTION_SCALE, static_cast<double>(TOOLTIP_SCALE * win->scale),
              TEXT_OPTION_DARK_BOX, 1, TEXT_OPTION_LIST_END);
  return 1;
}

// Tabs follow the window's scale and font.
int refit_tabs(ui_window*) {
  for (int i = 0; i < tab_count; ++i)
    wgt_button_resize(bar_win, tabs[i].button, tab_width(tabs[i].channel, tabs[i].title.c_str()), 0,
                      LABEL_SCALE * bar_scale());
  // Each x is the sum of the widths before it, so new widths call for a new layout.
  lay_out_bar();
  return 1;
}
int refit_tabs_for_font(ui_window* win, int) { return refit_tabs(win); }

// Runs when the window is destroyed, and its buttons go with it. A count of 0 puts the old entries
// out of reach, and the cleared id makes show_tab_bar build a new bar.
int forget_bar(ui_window*) {
  bar_win = -1;
  tab_count = 0;
  current_tab = ALL_TAB;
  current_channel = CHAT_ALL;
  return 1;
}

void create_tab_bar() {
  // Created one pixel by one; lay_out_bar gives it its real size as tabs are added. bar_win must
  // be set before that, because tab_bar_add_tab does nothing without a window.
  bar_win = win_create("Tab bar", -1, 0, BAR_X, BAR_Y, 1, 1, WF_OPEN_AT_CREATE | WF_BACKGROUND | WF_UI_SCALED);
  if (bar_win < 0) return;
  win_set_handler(bar_win, WHK_PRE_DRAW, bar_pre_draw);
  win_set_handler(bar_win, WHK_POST_DRAW, bar_post_draw);
  win_set_handler(bar_win, WHK_RESCALE, refit_tabs);
  win_set_handler(bar_win, WHK_NEW_FONT, refit_tabs_for_font);
  win_set_handler(bar_win, WHK_DESTROY, forget_bar);
  tab_count = 0;
  // The order fixes the indices: CHAT_ALL comes third and so lands at ALL_TAB.
  for (int channel : {int{CHAT_OPTIONS_TAB}, int{CHAT_HISTORY_TAB}, int{CHAT_ALL}}) tab_bar_add_tab(channel);
  current_tab = ALL_TAB;
  current_channel = CHAT_ALL;
  tab_bar_update_colours();
}

// ---- the channel selection list ----

constexpr int LIST_TOP = 20;            // unscaled pixels
constexpr int LIST_HEIGHT = 163;
constexpr int LIST_WIDTH = 190;
constexpr int LIST_BAR_X = 165;
constexpr int LIST_BAR_WIDTH = 20;
constexpr int NAMES_PER_PAGE = 10;
constexpr float NAME_COLOUR[3] = {0.5f, 0.75f, 1.0f};

// Per run: the list, made on first use.
int list_win = -1;
uint32_t list_bar = 0;  // its scroll bar; 0 none
int hovered_name = -1;

float list_scale() {
  const ui_window* win = win_get(list_win);
  return win ? win->scale : 1.0f;
}
// Whole pixels, rounded down: at scale 1 this is 163 / 10 = 16, and the 3 pixels left over belong
// to no name. Drawing and name_at both use this step, so a click hits the name that is seen.
int list_line_step() { return static_cast<int>(LIST_HEIGHT * list_scale()) / NAMES_PER_PAGE; }
// The scroll position is the index of the top name; without a bar the list starts at name 0.
int first_shown_name() { return list_bar ? std::max(0, wgt_scrollbar_get_pos(list_win, list_bar)) : 0; }

// Does nothing when the bar is already there. The largest position is the one that puts the last
// name on the bottom row: 14 names give 0 to 4.
void add_list_scrollbar() {
  if (list_bar || list_win < 0) return;
  const float s = list_scale();
  list_bar = wgt_add_scrollbar_full(list_win, wgt_next_free_id(), nullptr, static_cast<int>(LIST_BAR_X * s),
                                    static_cast<int>(LIST_TOP * s), static_cast<int>(LIST_BAR_WIDTH * s),
                                    static_cast<int>(LIST_HEIGHT * s), 1.0f, 0, 0, 1,
                                    std::max(0, channel_name_count() - NAMES_PER_PAGE));
}

// The help text below the list, wrapped to the window's width; lines counts its lines.
std::string wrapped_help(int width, float zoom, int* lines = nullptr) {
  std::string text(channel_help_str);
  // Wrapping inserts breaks in place, so the buffer is over twice the text's size. The zero fill
  // ends the string after the copied bytes.
  std::vector<unsigned char> buffer(2 * text.size() + 3, 0);
  memcpy(buffer.data(), text.data(), text.size());
  const int n = font_rewrap_buffer(buffer.data(), text.size(), buffer.size(), FONT_CATEGORY_UI, width, nullptr, zoom,
                                   nullptr);
  if (lines) *lines = std::max(1, n);
  return std::string(reinterpret_cast<char*>(buffer.data()));
}

int help_top() { return static_cast<int>((LIST_TOP + LIST_HEIGHT + 10) * list_scale()); }

// Wraps with the same width and zoom as list_draw, so the lines counted here are the lines drawn
// there. Only the height changes.
void fit_list_height() {
  ui_window* win = win_get(list_win);
  if (!win) return;
  int lines = 1;
  wrapped_help(win->width - 20, win->small_zoom, &lines);
  win_resize(list_win, win->width, help_top() + font_height_of_lines(lines, FONT_CATEGORY_UI, win->small_zoom) + 10);
}

int list_draw(ui_window* win) {
  if (!widget_gl_ready()) return 1;
  const float s = win->scale;
  const int step = list_line_step();
  const int first = first_shown_name();
  for (int i = 0; i < NAMES_PER_PAGE; ++i) {
    const chat_channel_name* c = channel_name_at(first + i);
    if (!c) break;
    glColor3fv(first + i == hovered_name ? CURRENT_COLOUR : NAME_COLOUR);
    render_text(static_cast<int>(10 * s), static_cast<int>(LIST_TOP * s) + i * step, c->name, strlen(c->name),
                FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_LIST_END);
  }
  glDisable(GL_TEXTURE_2D);
  glColor3fv(PLAIN_COLOUR);
  const int line_y = help_top() - static_cast<int>(5 * s);
  gl_filled_rect(static_cast<float>(10 * s), static_cast<float>(line_y), static_cast<float>(win->width - 10 * s),
                 static_cast<float>(line_y + 1));
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
  const std::string help = wrapped_help(win->width - 20, win->small_zoom);
  render_text(static_cast<int>(10 * s), help_top(), help.c_str(), help.size(), FONT_CATEGORY_UI, TEXT_OPTION_SCALE,
              static_cast<double>(win->small_zoom), TEXT_OPTION_LIST_END);
  if (hovered_name >= 0) {
    if (const chat_channel_name* c = channel_name_at(hovered_name)) {
      render_text(0, win->height + 4, c->description, strlen(c->description), FONT_CATEGORY_UI, TEXT_OPTION_SCALE,
                  static_cast<double>(win->small_zoom), TEXT_OPTION_DARK_BOX, 1, TEXT_OPTION_LIST_END);
    }
  }
  hovered_name = -1;  // the next frame's hover sets it again
  return 1;
}

// The name under (x, y) of the list, -1 none.
int name_at(int x, int y) {
  const float s = list_scale();
  const int top = static_cast<int>(LIST_TOP * s);
  // Limits y to the ten rows, so the division below gives a row from 0 to 9. Without the test
  // against top, a y just above the list would round towards zero and hit the first name.
  if (y < top || y >= top + NAMES_PER_PAGE * list_line_step() || x >= static_cast<int>(LIST_BAR_X * s)) return -1;
  // At scale 1, y = 70 is row (70 - 20) / 16 = 3; scrolled down by 4, that is name 7. A row below
  // the last name yields an index past the end, hence the next check.
  const int index = first_shown_name() + (y - top) / list_line_step();
  return index < channel_name_count() ? index : -1;
}

int list_hover(ui_window*, int x, int y) {
  hovered_name = name_at(x, y);
  return 0;
}

int list_click(ui_window*, int x, int y, int flags) {
  // Wheel movements arrive as clicks. They are taken even without a scroll bar, so that turning
  // the wheel over a name never joins a channel.
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    if (list_bar) {
      if (flags & CLICK_FLAG_WHEEL_UP)
        wgt_scrollbar_step_up(list_win, list_bar);
      else
        wgt_scrollbar_step_down(list_win, list_bar);
    }
    return 1;
  }
  const int index = name_at(x, y);
  const chat_channel_name* c = index >= 0 ? channel_name_at(index) : nullptr;
  if (!c) return 0;
  char line[32];
  // Joins by sending the command as a chat line. No tab is added here; tab_bar_note_line adds one
  // when the channel's first text arrives.
  const int n = snprintf(line, sizeof(line), "#jc %u", static_cast<uint32_t>(c->number));
  send_chat_line(line, n);
  return 1;
}

int list_hide(ui_window*) {
  hovered_name = -1;
  return 1;
}

int forget_list(ui_window*) {
  list_win = -1;
  list_bar = 0;
  return 1;
}

}  // namespace

// ---- the bar ----

void show_tab_bar() {
  // A new bar is open from its creation, so win_show is needed only for one that exists. Its tabs
  // survive hiding.
  if (!win_get(bar_win)) {
    create_tab_bar();
    return;
  }
  win_show(bar_win);
}

void hide_tab_bar() {
  if (win_get(bar_win)) win_hide(bar_win);
}

int tab_bar_window() { return win_get(bar_win) ? bar_win : -1; }

int get_tab_bar_x() {
  const ui_window* win = win_get(bar_win);
  return windowed_chat == 1 && win ? win->screen_x : BAR_X;
}

int get_tab_bar_bottom() {
  const ui_window* win = win_get(bar_win);
  if (windowed_chat == 1 && win && chat_output_visible()) return win->screen_y + win->height + 4;
  return 1;
}

int get_tab_bar_height_below() {
  const ui_window* win = win_get(bar_win);
  return windowed_chat == 1 && win ? win->screen_y + win->height : 0;
}

int tab_bar_tab_count() { return win_get(bar_win) ? tab_count : 0; }

uint8_t tab_bar_tab_channel(int index) {
  return index >= 0 && index < tab_bar_tab_count() ? tabs[index].channel : uint8_t{CHAT_NONE};
}

int tab_bar_current_index() { return current_tab; }

int tab_bar_tab_highlighted(int index) { return index >= 0 && index < tab_bar_tab_count() && tabs[index].highlighted; }

int tab_bar_current_channel() { return win_get(bar_win) ? current_channel : CHAT_ALL; }

// Options and History are skipped, so a result of ALL_TAB or more is a tab that can be selected.
int tab_bar_find_channel(int channel) {
  for (int i = ALL_TAB; i < tab_bar_tab_count(); ++i)
    if (tabs[i].channel == channel) return i;
  return -1;
}

int tab_bar_add_tab(int channel) {
  if (!win_get(bar_win)) return -1;
  // Asking again for a channel is harmless: the existing tab's index comes back and nothing is
  // created.
  for (int i = 0; i < tab_count; ++i)
    if (tabs[i].channel == channel) return i;
  if (tab_count >= MAX_CHAT_TABS) {
    LOG_WARNING("The tab bar holds %d tabs; no tab for channel %d", MAX_CHAT_TABS, channel);
    return -1;
  }
  const char* description = nullptr;
  const char* title = chat_tab_title(channel, &description);
  // A channel tab draws its title itself, beside its marks.
  const uint32_t button = wgt_add_button_full(bar_win, wgt_next_free_id(), nullptr, 0, 0, tab_width(channel, title), 0,
                                              LABEL_SCALE * bar_scale(), BUTTON_BOXED, numbered(channel) ? "" : title);
  // The entry is filled in only once the button is known to exist, so the table never counts a tab
  // without one.
  if (!wgt_find(bar_win, button)) return -1;
  wgt_set_click_handler(bar_win, button, tab_button_click);
  wgt_set_hover_handler(bar_win, button, tab_button_hover);
  wgt_set_draw_handler(bar_win, button, draw_tab_marks);
  bar_tab& tab = tabs[tab_count];
  tab.channel = static_cast<uint8_t>(channel);
  tab.button = button;
  tab.highlighted = false;
  tab.title = title;
  tab.description = description ? description : "";
  ++tab_count;
  lay_out_bar();
  tab_bar_update_colours();
  return tab_count - 1;
}

// The index must be valid, and the caller lays out and recolours afterwards, once for several
// removals. The button goes first, because the shift overwrites its id. The current tab stays the
// same one: with tab 5 current, removing tab 3 makes it tab 4. If the removed tab was itself
// current, "All" takes over.
static void remove_tab(int index) {
  wgt_destroy(bar_win, tabs[index].button);
  for (int i = index; i + 1 < tab_count; ++i) tabs[i] = tabs[i + 1];
  --tab_count;
  tabs[tab_count] = bar_tab{};
  if (index == current_tab) {
    current_tab = ALL_TAB;
    current_channel = CHAT_ALL;
  } else if (index < current_tab) {
    --current_tab;
  }
}

void tab_bar_remove_channel(int channel) {
  const int index = tab_bar_find_channel(channel);
  // One test covers both a channel without a tab (-1) and "All", which must stay.
  if (index <= ALL_TAB) return;
  remove_tab(index);
  lay_out_bar();
  tab_bar_update_colours();
}

void tab_bar_follow_slots(const int follow[3]) {
  if (!win_get(bar_win)) return;
  // Tabs are first renumbered or marked, then removed, so that the marks still match the indices.
  // With follow {-1, 5, 6}, the tab of 5 goes, that of 6 becomes 5 and that of 7 becomes 6; each
  // keeps its title.
  bool gone[MAX_CHAT_TABS] = {};
  for (int i = FIXED_TABS; i < tab_count; ++i) {
    if (!numbered(tabs[i].channel)) continue;
    const int to = follow[tabs[i].channel - CHAT_CHANNEL1];
    if (to < 0)
      gone[i] = true;
    else
      tabs[i].channel = static_cast<uint8_t>(to);
  }
  // From the end, since a removal shifts only the tabs behind it and the marks still to be read
  // stay true.
  for (int i = tab_count - 1; i >= FIXED_TABS; --i)
    if (gone[i]) remove_tab(i);
  // The current tab may have kept its place but changed its number. The server is not told of any
  // selection here.
  current_channel = tabs[current_tab].channel;
  lay_out_bar();
  tab_bar_update_colours();
}

void tab_bar_select(int index) {
  if (!win_get(bar_win) || index < ALL_TAB || index >= tab_count) return;
  current_tab = index;
  // Cleared although the current colour would hide it; otherwise the tab would turn yellow as soon
  // as another became current.
  tabs[index].highlighted = false;
  current_channel = tabs[index].channel;
  if (numbered(current_channel)) {
    // Sent even when this tab was current already, as nothing compares it with the previous one.
    send_select_channel(current_channel);
    set_active_channel_slot(current_channel - CHAT_CHANNEL1);
    recolour_all_channel_lines();
  }
  tab_bar_update_colours();
}

void tab_bar_next() {
  if (tab_bar_tab_count() <= ALL_TAB) return;
  // Goes round among the selectable tabs only: with five tabs, index 4 is followed by 2, and
  // tab_bar_prev goes from 2 to 4. With "All" alone it selects itself.
  const int next = current_tab + 1 < tab_count ? current_tab + 1 : ALL_TAB;
  tab_bar_select(next);
}

void tab_bar_prev() {
  if (tab_bar_tab_count() <= ALL_TAB) return;
  const int previous = current_tab - 1 >= ALL_TAB ? current_tab - 1 : tab_count - 1;
  tab_bar_select(previous);
}

void tab_bar_update_colours() {
  if (!win_get(bar_win)) return;
  for (int i = 0; i < tab_count; ++i) {
    const float* colour = PLAIN_COLOUR;
    // The order of the tests is the precedence: the special tabs keep their colour whatever
    // happens, and current beats highlighted.
    if (tabs[i].channel == CHAT_HISTORY_TAB || tabs[i].channel == CHAT_OPTIONS_TAB)
      colour = SPECIAL_COLOUR;
    else if (i == current_tab)
      colour = CURRENT_COLOUR;
    else if (tabs[i].highlighted)
      colour = HIGHLIGHT_COLOUR;
    wgt_set_colour(bar_win, tabs[i].button, colour[0], colour[1], colour[2]);
  }
}

void tab_bar_note_line(text_line* line) {
  // Lines dropped from the full text buffer are announced through the same path with deleted set;
  // they must neither add a tab nor count as shown.
  if (!line || line->deleted || !win_get(bar_win)) return;
  const int channel = effective_tab_channel(line->channel);
  const int wrapped = text_line_rewrap(line, FONT_CATEGORY_CHAT, get_console_text_width(), nullptr, 1.0f);
  // These lines appear under whichever tab is current, so they count as shown at once and need no
  // tab.
  if (channel == CHAT_ALL || line->channel == CHAT_MODPM) {
    add_chat_lines_shown(wrapped);
    return;
  }
  const bool all_current = tabs[current_tab].channel == CHAT_ALL;
  // Counted once only: when "All" is current, the tab found below is a different one, so the last
  // branch cannot add the same lines again.
  if (all_current) add_chat_lines_shown(wrapped);
  const int found = tab_bar_find_channel(channel);
  if (found < 0) {
    const int added = tab_bar_add_tab(channel);
    if (added >= 0 && !all_current) highlight(added);
  } else if (found != current_tab) {
    // Under "All" the line is already in view, and an open console leaves existing tabs unlit too.
    // A tab already lit is left as it is.
    if (!tabs[found].highlighted && !all_current && !console_shown()) highlight(found);
  } else {
    add_chat_lines_shown(wrapped);
  }
}

int tab_bar_click_tab(int index, int x, int flags) {
  if (index < 0 || index >= tab_count) return 0;
  const int channel = tabs[index].channel;
  if (flags & CLICK_FLAG_RIGHT) {
    if (numbered(channel)) open_channel_colour_window(joined_channel_number(channel));
    return 1;
  }
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  if (channel == CHAT_OPTIONS_TAB) {
    open_channel_selection();
    return 1;
  }
  if (channel == CHAT_HISTORY_TAB) {
    toggle_window_by_index(MW_CONSOLE);
    return 1;
  }
  ui_widget* w = wgt_find(bar_win, tabs[index].button);
  // x counts from the button's left edge. On a tab 85 wide with 17 for the close mark, a click at
  // 68 or beyond leaves the channel and a smaller x selects the tab.
  if (numbered(channel) && w && x >= w->width - close_mark_room(w)) {
    // The number must be read before drop_channel_slot gives up the slot it is looked up in.
    send_leave(joined_channel_number(channel));
    drop_channel_slot(channel);
    return 1;
  }
  tab_bar_select(index);
  show_max_chat_lines();
  return 1;
}

// ---- the channel selection list ----

void open_channel_selection() {
  if (win_get(list_win)) {
    win_toggle(list_win);
    return;
  }
  const ui_window* bar = win_get(bar_win);
  const int x = bar ? bar->screen_x : BAR_X;
  const int y = bar ? bar->screen_y + bar->height + 1 : BAR_Y;
  // Uses ui_scale because the window has no scale of its own before it exists. The height of 100
  // is provisional; fit_list_height replaces it once the help text is measured.
  list_win = win_create("Channel Selection", -1, 0, x, y, static_cast<int>(LIST_WIDTH * ui_scale), 100,
                        WF_OPEN_AT_CREATE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED);
  if (list_win < 0) return;
  win_set_handler(list_win, WHK_DRAW, list_draw);
  win_set_handler(list_win, WHK_HOVER, list_hover);
  win_set_handler(list_win, WHK_CLICK, list_click);
  win_set_handler(list_win, WHK_HIDE, list_hide);
  win_set_handler(list_win, WHK_DESTROY, forget_list);
  // One more name than a page opens with the bar: the help text would push a tenth below.
  if (channel_name_count() > NAMES_PER_PAGE - 1) add_list_scrollbar();
  fit_list_height();
}

int channel_selection_window() { return win_get(list_win) ? list_win : -1; }

void channel_names_changed() {
  // Before the list exists there is nothing to adjust: open_channel_selection reads the number of
  // names when it creates the window.
  if (!win_get(list_win)) return;
  if (list_bar) {
    wgt_scrollbar_set_max(list_win, list_bar, std::max(0, channel_name_count() - NAMES_PER_PAGE));
  } else if (channel_name_count() > NAMES_PER_PAGE) {
    add_list_scrollbar();
  }
}
