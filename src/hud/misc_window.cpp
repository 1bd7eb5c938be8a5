// The misc window: its layout from the displays that are on, the drawing of the compass,
// clocks, knowledge bar, timer row and skill list with their tooltips, the clicks that ask the
// server for the time, the position and the research, the skill list's scrolling, and the HUD
// menu of the right strip.
//
// Invariants: the skill rows shown plus the scroll offset never exceed 13; the HUD menu is
// attached to the right strip of the three root windows as the SDL window last measured.
//
// Main thread only.
#include "hud/misc_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/hud_timer.h"
#include "hud/quickbar.h"
#include "hud/quickspells.h"
#include "hud/stats_bar.h"
#include "actors/actors_list.h"
#include "chat/input_line.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "render/camera.h"
#include "sound/sound.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/knowledge.h"
#include "windows/stats.h"

// Clicks reach the network, the chat line, the sounds and the watched skills through these four
// pointers, so replacing one redirects that effect without touching the handlers.
long (*misc_send)(const uint8_t* bytes, int length) = send_message_buffer;
void (*misc_chat)(char* text, int length) = send_chat_line;
void (*misc_sound)(const char* name) = play_named_sound;
void (*misc_watch_skill)(int skill, int modifiers) = toggle_watched_stat;

namespace {

constexpr const char* WINDOW_NAME = "Misc";
// Upper bound of skill_rows + skill_offset, which keeps skill_offset + i inside the skill table
// while drawing.
constexpr int SKILL_ROWS = 13;
// The bars above leave room for this many skill rows.
constexpr int SKILL_ROWS_KEPT = 5;
constexpr float COMPASS_SIZE = 64.0f;
constexpr float MARGIN = 3.0f;
constexpr float EXTRA_GAP = 5.0f;
constexpr float TOOLTIP_ZOOM = 0.785f;
constexpr int HELP_GAP = 10;
constexpr int HELP_MARGIN = 80;
constexpr int CTRL_KEYS = 0xC0;
constexpr int SHIFT_KEYS = 0x3;
// The wheel flags are left out, so a wheel turn over the clock, knowledge bar or compass is not
// taken as a click.
constexpr int MOUSE_BUTTONS = CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT;
constexpr const char* RESEARCHING_NOTHING = "Researching nothing";
constexpr int LOCATION_COPY = 1;
constexpr int LOCATION_OTHER = 2;

constexpr float BROWN[3] = {0.77f, 0.57f, 0.39f};
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
struct gauge_colours {
  float bottom[3], top[3];
};
constexpr gauge_colours GREEN_SET = {{0.11f, 0.11f, 0.11f}, {0.3f, 0.5f, 0.2f}};
constexpr gauge_colours BLUE_SET = {{0.1f, 0.1f, 0.8f}, {0.4f, 0.4f, 1.0f}};

// HUD menu lines beyond the option lines 0 to 8.
enum hud_menu_line : int {
  LINE_QUICKBAR_MENU = 9,
  LINE_MINIMAP = 11,
  LINE_RANGING = 12,
  LINE_SOUND = 14,
  LINE_MUSIC = 15,
  LINE_COPY_LOCATION = 17,
};
constexpr const char* OPTION_LINES[] = {"show_stats_in_hud", "show_statbars_in_hud", "view_knowledge_bar",
                                        "view_hud_timer",    "view_digital_clock",   "view_analog_clock",
                                        "show_game_seconds", "show_fps",             "show_indicators"};
// Runs parallel to OPTION_LINES: the index is also the menu line, so a new option must go into
// both arrays at the same place, and the later line numbers must move with it.
int* const OPTION_VARS[] = {&show_stats_in_hud,  &show_statbars_in_hud, &view_knowledge_bar,
                            &view_hud_timer,     &view_digital_clock,   &view_analog_clock,
                            &show_game_seconds,  &show_fps,             &show_indicators};
constexpr int OPTION_LINE_COUNT = sizeof(OPTION_LINES) / sizeof(OPTION_LINES[0]);

// Per window: the layout values, the skill list's view, the hover's flags (cleared after each
// draw), the menu and the sizes the menu regions were attached for.
struct misc_layout {
  int compass, clock, margin, knowledge, digital, row;
  float digital_zoom, stats_zoom;
  int extra_gap;
};
// Filled by compute_values and read by drawing, hit testing and height sums alike, so these agree
// only while they use the same values.
misc_layout layout{};
// skill_rows is how many rows fit on screen; skill_offset is the table index of the topmost one.
int skill_rows = 0;
int skill_offset = 0;
// Counts from the topmost visible row, not from the start of the table; -1 means no row is
// hovered.
int hovered_row = -1;
bool clock_tip = false, position_tip = false, research_tip = false, skills_hovered = false;
int64_t hud_menu = -1;
int menu_width = -1, menu_height = -1, menu_strip = -1;
int menu_windows[3] = {-1, -1, -1};  // the root windows the regions were attached to
// The check marks of the lines that show a state kept elsewhere, refreshed before opening.
int minimap_mark = 0, ranging_mark = 0, sound_mark = 0, music_mark = 0;
int misc_win = -1;

int nearest(float v) { return static_cast<int>(std::lround(v)); }

// Until the stats have arrived the list takes no height and no row can be hit, even with the
// option on.
bool skills_listed() { return show_stats_in_hud && stats_received; }

int widest_digit(const ui_window* win, float zoom) { return font_widest_digit_width(win->font_category, zoom); }

int text_width(const ui_window* win, const char* text, float zoom) {
  return win_font_text_width(text, static_cast<int>(strlen(text)), win->font_category, zoom);
}

// Derives the cached sizes from the window's scale, fonts and current width. The width must be set
// before the call, because both the clock's and the skill list's zoom are fitted to it.
void compute_values(const ui_window* win) {
  const float s = win->scale;
  layout.compass = layout.clock = nearest(COMPASS_SIZE * s);
  layout.margin = nearest(MARGIN * s);
  layout.knowledge = win->small_line_height + 6;
  const int digits_width = 5 * widest_digit(win, 1.0f) + 2 * text_width(win, ":", 1.0f) + 7;
  // Fits five of the widest digits and two colons, so the clock keeps its size as the digits
  // change. With digits 10 wide and colons 5, digits_width is 67; a window 64 wide with margin 3
  // gives 58 / 67, about 0.87.
  layout.digital_zoom = digits_width > 0 ? static_cast<float>(win->width - 2 * layout.margin) / digits_width : 1.0f;
  layout.digital = win_font_line_height(win->font_category, layout.digital_zoom);
  // The widest skill line is a short name as "%-3s " and three digits.
  float zoom = win->small_zoom;
  int widest = text_width(win, idle_str, zoom);
  for (const skill_display_row& row : skill_display_table) {
    char name[16];
    snprintf_capped(name, sizeof(name), "%-3s ", row.name->shortname);
    widest = std::max(widest, text_width(win, name, zoom) + 3 * widest_digit(win, zoom));
  }
  // The zoom is only ever reduced here: names that already fit keep the small zoom, and wider ones
  // shrink in proportion to the room.
  const int room = win->width - layout.margin - 1;
  if (widest > room && widest > 0) zoom *= static_cast<float>(room) / static_cast<float>(widest);
  layout.stats_zoom = zoom;
  // Row height comes from the tallest inked extent of the digits and names, not from the font's
  // line height, so the rows pack closely.
  int top = 0, bottom = 0, extent = 0;
  auto take = [&](const char* text) {
    font_text_ink_extent(reinterpret_cast<const unsigned char*>(text), strlen(text), win->font_category, &top,
                         &bottom, zoom);
    extent = std::max(extent, bottom - top);
  };
  take("0123456789%");
  for (const skill_display_row& row : skill_display_table) take(row.name->shortname);
  // An extent of 9 at scale 1 gives 9 + 2 + 2 = 13 pixels, the extra being a scaled gap above and
  // below plus one pixel each for the gauge's edge.
  layout.row = extent + 2 * nearest(s) + 2;
  layout.extra_gap = nearest(EXTRA_GAP * s);
}

// Passes zero skill rows on purpose: the result is the fixed part of the window, from which
// lay_out works out how many rows still fit.
int height_without_skills() {
  return misc_window_layout_height({layout.compass, timer_row_height(), view_analog_clock ? layout.clock : 0,
                                    view_digital_clock ? layout.digital : 0,
                                    view_knowledge_bar ? layout.knowledge : 0, layout.row, 0});
}

// The rows that fit between the displays and the lower end of the quick bars.
int rows_fitting(int list_bottom_on_screen) {
  // The row height is zero until compute_values has run, and it is the divisor below.
  if (layout.row <= 0) return 0;
  const int bars_end = std::max(quickbar_bottom_y(), quickspells_bottom_y());
  // Partial rows are dropped and a negative gap gives none: a list bottom at 400 with the bars
  // ending at 250 and rows of 13 gives 150 / 13 = 11 rows.
  return std::clamp((list_bottom_on_screen - bars_end) / layout.row, 0, SKILL_ROWS);
}

// Changing the row count can break the limit of 13, so the offset is pulled back with it: 10 rows
// at offset 5 become 10 rows at offset 3.
void set_rows(int rows) {
  skill_rows = rows;
  if (skill_rows + skill_offset > SKILL_ROWS) skill_offset = SKILL_ROWS - skill_rows;
}

void make_hud_menu();

// True only while the menu exists and was attached for the current window size, strip width and
// root window ids; a change in one of them calls for attach_hud_menu.
bool hud_menu_placed() {
  const int roots[3] = {game_root_window_id, mwin_get_id(MW_MAP), mwin_get_id(MW_CONSOLE)};
  return ctxmenu_is_valid(hud_menu) && menu_width == window_width && menu_height == window_height &&
         menu_strip == hud_default_width() && std::equal(roots, roots + 3, menu_windows);
}

// The regions follow the SDL window's size and the root windows as they are made: the menu is
// made again, which drops its old regions and leaves the other menus of the root windows alone.
void attach_hud_menu() {
  const int strip = hud_default_width();
  if (ctxmenu_is_valid(hud_menu)) ctxmenu_destroy(hud_menu);
  hud_menu = -1;
  make_hud_menu();
  const int roots[3] = {game_root_window_id, mwin_get_id(MW_MAP), mwin_get_id(MW_CONSOLE)};
  for (int i = 0; i < 3; ++i) {
    // The id is recorded even when the window does not exist yet, so a different id later makes
    // hud_menu_placed fail and the region is attached then.
    menu_windows[i] = roots[i];
    if (win_get(roots[i])) ctxmenu_attach_region(hud_menu, roots[i], window_width - strip, 0, strip, window_height);
  }
  menu_width = window_width;
  menu_height = window_height;
  menu_strip = strip;
}

// Recomputes the whole layout and puts the window in the bottom right corner. The order matters:
// width, then the values fitted to it, then the timer row, then the height without skills, then
// the rows that fit above, and last the final size and position.
void lay_out(ui_window* win) {
  win_resize(win->id, hud_default_width(), std::max(1, win->height));
  compute_values(win);
  timer_row_layout(win);
  const int base = height_without_skills();
  // The fixed displays stand at the screen's lower edge, so the list ends at window_height - base:
  // 768 - 150 puts its bottom at 618.
  set_rows(skills_listed() ? rows_fitting(window_height - base) : 0);
  const int height = base + (skills_listed() ? skill_rows * layout.row : 0);
  win_resize(win->id, hud_default_width(), std::max(1, height));
  // Must follow the last resize, since the corner position is computed from the window's final
  // width and height.
  win_move(win->id, -1, 0, window_width - win->width, window_height - win->height);
  // Not while the sizes stand: an option line of the menu lays the window out from inside the
  // menu's own handler, which must not see its menu made again.
  if (!hud_menu_placed()) attach_hud_menu();
}

// ---- drawing ----

void draw_text(int x, int y, const char* text, float zoom, const float colour[3], int halign, int shadow) {
  // The arguments after the category are tag and value pairs, so each value must follow its tag
  // and the list must end with TEXT_OPTION_LIST_END. Callers pass halign 0 to start at x, 1 to
  // centre on it and 2 to end there.
  render_text(x, y, text, strlen(text), FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_HALIGN, halign, TEXT_OPTION_DROP_SHADOW, shadow, TEXT_OPTION_TEXT_COLOUR,
              static_cast<double>(colour[0]), static_cast<double>(colour[1]), static_cast<double>(colour[2]),
              TEXT_OPTION_SHADOW_COLOUR, 0.0, 0.0, 0.0, TEXT_OPTION_LIST_END);
}

// A textured quad from (x0, y0) to (x1, y1) about the current origin.
void quad(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1) {
  glBegin(GL_QUADS);
  emit_textured_quad(x0, y0, x1, y1, s0, t0, s1, t1);
  glEnd();
}

// The corners are given relative to the pivot (cx, cy). OpenGL applies the later call first, so
// the quad turns about its own origin and is then moved to the pivot; swapping the two calls would
// swing it around the window's origin.
void draw_rotated(int cx, int cy, float degrees, int x0, int y0, int x1, int y1, float s0, float t0, float s1,
                  float t1) {
  glPushMatrix();
  glTranslatef(static_cast<float>(cx), static_cast<float>(cy), 0.0f);
  glRotatef(degrees, 0.0f, 0.0f, 1.0f);
  quad(x0, y0, x1, y1, s0, t0, s1, t1);
  glPopMatrix();
}

// Draws the filled part as a vertical gradient and then a full-width outline, so an empty gauge
// still shows its frame. Texturing is off meanwhile and must come back on for the textured quads
// and text that follow.
void draw_gauge(const ui_window* win, int x, int y, int height, float filled_share, const gauge_colours& c) {
  const int right = win->width - 1;
  // The share is clamped so the fill cannot leave the frame: from x 3 to a right edge of 63, a
  // share of 0.5 fills 30 pixels.
  const float filled = std::clamp(filled_share, 0.0f, 1.0f) * static_cast<float>(right - x);
  glDisable(GL_TEXTURE_2D);
  if (filled > 0.0f) {
    glBegin(GL_QUADS);
    glColor3fv(c.top);
    glVertex2f(static_cast<float>(x), static_cast<float>(y));
    glVertex2f(static_cast<float>(x) + filled, static_cast<float>(y));
    glColor3fv(c.bottom);
    glVertex2f(static_cast<float>(x) + filled, static_cast<float>(y + height));
    glVertex2f(static_cast<float>(x), static_cast<float>(y + height));
    glEnd();
  }
  glColor3fv(BROWN);
  glBegin(GL_LINE_LOOP);
  glVertex2i(x, y);
  glVertex2i(right, y);
  glVertex2i(right, y + height);
  glVertex2i(x, y + height);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

// The share of a level's range reached; one rule with the stats bar's experience bars.
float gauge_share(uint32_t value, uint32_t next, uint32_t start) {
  return stats_bar_experience_length(value, next, start, 1);
}

// Draws upwards from the bottom edge y and returns the new top edge, which is the bottom edge of
// the next display. The clocks and the knowledge bar follow the same rule.
int draw_compass(const ui_window* win, int y) {
  const float s = win->scale;
  const int size = layout.compass;
  const int x0 = (win->width - size) / 2;
  glEnable(GL_ALPHA_TEST);
  // Fragments at or below this alpha are discarded, so the transparent surroundings of the images
  // leave what lies behind them intact.
  glAlphaFunc(GL_GREATER, 0.09f);
  glColor3f(1.0f, 1.0f, 1.0f);
  bind_texture_handle(hud_button_textures[1]);
  quad(x0, y - size, x0 + size, y, 0.125f, 0.75390625f, 0.37109375f, 1.0f);
  draw_rotated(x0 + size / 2, y - size / 2, camera_rotation, -nearest(5 * s), -nearest(28 * s), nearest(5 * s),
               nearest(28 * s), 0.015625f, 0.78515625f, 0.0546875f, 0.96484375f);
  glDisable(GL_ALPHA_TEST);
  return y - size;
}

int draw_analog_clock(const ui_window* win, int y) {
  const float s = win->scale;
  const int size = layout.clock;
  const int x0 = (win->width - size) / 2;
  glColor3f(1.0f, 1.0f, 1.0f);
  bind_texture_handle(hud_button_textures[1]);
  quad(x0, y - size, x0 + size, y, 0.0f, 0.5f, 0.24609375f, 0.74609375f);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.05f);
  // One degree per game minute makes a full turn every 360 minutes: minute 90 stands at 90 degrees
  // and minute 400 at 40.
  draw_rotated(x0 + size / 2, y - size / 2, static_cast<float>(game_minute % 360), -nearest(4 * s), -nearest(24 * s),
               nearest(6 * s), nearest(6 * s), 0.08203125f, 0.75390625f, 0.12109375f, 0.87109375f);
  glDisable(GL_ALPHA_TEST);
  return y - size;
}

int draw_digital_clock(const ui_window* win, int y) {
  char text[16];
  const int hours = game_minute / 60, minutes = game_minute % 60;
  const int top = y - layout.digital;
  if (show_game_seconds) {
    snprintf_capped(text, sizeof(text), "%1d:%02d:%02d", hours, minutes, game_second);
    // The last minute digit sits on the window's centre line.
    const int before = text_width(win, text, layout.digital_zoom) -
                       text_width(win, text + strlen(text) - 4, layout.digital_zoom);
    // In "1:05:09" the fourth character from the end is the 5, the last minute digit; the width
    // before it covers "1:0".
    const int digit = font_char_width(static_cast<unsigned char>(text[strlen(text) - 4]), FONT_CATEGORY_UI,
                                      layout.digital_zoom);
    // A wide text would start left of the window when centred this way, so its start is held at
    // the margin.
    const int x = std::max(layout.margin, win->width / 2 - before - digit / 2);
    draw_text(x, top, text, layout.digital_zoom, BROWN, 0, 1);
  } else {
    snprintf_capped(text, sizeof(text), "%1d:%02d", hours, minutes);
    draw_text(win->width / 2, top, text, layout.digital_zoom, BROWN, 1, 1);
  }
  return top;
}

// The negative x with right alignment puts the lines outside the window, ending HELP_GAP pixels
// left of its edge whatever their length.
void draw_left_lines(const ui_window* win, int y, const char* const* lines, int count) {
  const float zoom = TOOLTIP_ZOOM * win->scale;
  const int step = win_font_line_height(win->font_category, zoom);
  for (int i = 0; i < count; ++i) draw_text(-HELP_GAP, y + i * step, lines[i], zoom, WHITE, 2, 1);
}

int draw_knowledge_bar(const ui_window* win, int y) {
  const int top = y - layout.knowledge;
  // The fraction is cut down to whole percent and the gauge is filled from that same number, so
  // bar and text agree: 0.999 shows 99% and is not drawn as complete.
  const int percent = static_cast<int>(research_fraction() * 100.0f);
  draw_gauge(win, layout.margin, top + 2, layout.knowledge - 4,
             gauge_share(static_cast<uint32_t>(percent), 100, 0), BLUE_SET);
  char text[32];
  if (is_researching())
    snprintf_capped(text, sizeof(text), "%d%%", percent);
  else
    strcpy_capped(text, idle_str, sizeof(text));
  draw_text(win->width / 2, top + 3, text, win->small_zoom, WHITE, 1, 1);
  if (research_tip) {
    char eta[64];
    if (is_researching())
      format_research_eta(eta, sizeof(eta));
    else
      strcpy_capped(eta, RESEARCHING_NOTHING, sizeof(eta));
    const char* lines[] = {eta};
    // An empty estimate draws nothing.
    if (eta[0]) draw_left_lines(win, top, lines, 1);
  }
  return top;
}

// Draws the visible rows upwards from y, the list's bottom edge inside the window. It first checks
// that the row count still matches the space below the quick bars, which can move without this
// window being told.
void draw_skill_list(ui_window* win, int y) {
  const int rows = rows_fitting(win->screen_y + y);
  if (rows != skill_rows) {
    set_rows(rows);
    // The new layout changes the height and position that y was computed from, so the rows are
    // left for the next draw.
    lay_out(win);
    return;
  }
  const float zoom = layout.stats_zoom;
  for (int i = 0; i < skill_rows; ++i) {
    const int index = skill_offset + i;
    const skill_display_row& row = skill_display_table[index];
    // Rows are anchored at the bottom: with 5 rows of 13 and y at 65, row 0 starts at 0 and row 4
    // at 52.
    const int top = y - (skill_rows - i) * layout.row;
    if (show_statbars_in_hud) {
      const int level = row.level->base;
      // A level outside the experience table starts its range at 0 instead of reading past the
      // table.
      const uint32_t start = level >= 0 && level < EXPERIENCE_TABLE_SIZE ? experience_table[level] : 0;
      draw_gauge(win, layout.margin, top + 1, layout.row - 2, gauge_share(*row.exp, *row.next_exp, start), GREEN_SET);
    }
    draw_text(layout.margin, top + nearest(win->scale) + 1, row.name->shortname, zoom, row.watched ? BROWN : WHITE, 0, 0);
    char level[16];
    snprintf_capped(level, sizeof(level), "%3d", row.level->base);
    draw_text(win->width - layout.margin, top + nearest(win->scale) + 1, level, zoom, WHITE, 2, 0);
    char boost[16];
    if (use_floating_messages && misc_skill_boost_text(index, boost, sizeof(boost))) {
      static constexpr float RAISED[3] = {0.3f, 1.0f, 0.3f};
      static constexpr float LOWERED[3] = {1.0f, 0.1f, 0.2f};
      // The row is only reached with cur different from base, as equal values give no boost text,
      // so two colours are enough.
      const float* colour = row.level->cur > row.level->base ? RAISED : LOWERED;
      draw_text(-HELP_GAP, top, boost, TOOLTIP_ZOOM * win->scale, colour, 2, 1);
    }
    if (i == hovered_row) {
      char to_go[24];
      snprintf_capped(to_go, sizeof(to_go), "%i", static_cast<int>(*row.next_exp - *row.exp));
      draw_text(-HELP_GAP, top, to_go, TOOLTIP_ZOOM * win->scale, WHITE, 2, 1);
    }
  }
  // The scrolling hint appears only while at least one of the 13 rows is hidden.
  if (skills_hovered && show_help_text && skill_rows <= SKILL_ROWS - 1) {
    const float help_zoom = TOOLTIP_ZOOM * win->scale;
    const int help_y = win->height - (hud_strip_height + win->small_line_height);
    const int limit = std::max(1, window_width - HELP_MARGIN);
    const int width = std::min(limit, text_width(win, stats_scroll_help_str, help_zoom));
    // This text is drawn from its left end, so its width, capped to the screen, is subtracted to
    // make it end beside the window.
    win_font_draw(-HELP_GAP - width, help_y, stats_scroll_help_str, static_cast<int>(strlen(stats_scroll_help_str)),
                  win->font_category, help_zoom, WHITE, limit, 1);
  }
}

// Draws the displays from the bottom up, with y as the running top edge. Tooltips use the flags
// set by hover_misc since the last draw, and any mismatch between the drawn height and the
// window's height leads to a new layout.
int draw_misc(ui_window* win) {
  if (!widget_gl_ready()) {
    hovered_row = -1;
    // The hover flags are cleared even when nothing can be drawn, so an old hover does not show up
    // in a later frame.
    clock_tip = position_tip = research_tip = skills_hovered = false;
    return 1;
  }
  // The SDL window changed size since the last layout: back into the corner first.
  if (win->screen_x != window_width - win->width || win->screen_y != window_height - win->height) lay_out(win);
  int y = win->height;
  const int compass_top = draw_compass(win, y);
  y = compass_top;
  if (view_analog_clock) y = draw_analog_clock(win, y);
  if (view_digital_clock) y = draw_digital_clock(win, y);
  if (clock_tip) {
    char time_text[24];
    snprintf_capped(time_text, sizeof(time_text), "%1d:%02d:%02d", game_minute / 60, game_minute % 60, game_second);
    const char* date = request_game_date(nullptr);
    const char* lines[] = {time_text, date};
    // The date line is left out while there is no date or it still reads as unset.
    draw_left_lines(win, y, lines, date && strcmp(date, "<unset>") != 0 ? 2 : 1);
  }
  if (position_tip) {
    int tx = 0, ty = 0;
    if (read_your_tile_position(&tx, &ty)) {
      char text[32];
      snprintf_capped(text, sizeof(text), "%d,%d", tx, ty);
      const char* lines[] = {text};
      draw_left_lines(win, compass_top, lines, 1);
    }
  }
  if (view_knowledge_bar) y = draw_knowledge_bar(win, y);
  // Unlike the other draw functions, draw_timer_row returns the height it used, not the new top
  // edge.
  y -= draw_timer_row(win, y);
  if (skills_listed()) draw_skill_list(win, y);
  const int drawn = win->height - y + (skills_listed() ? skill_rows * layout.row : 0);
  // Switching a display on or off changes the sum drawn here but not the window, so the difference
  // is what triggers the resize.
  if (drawn != win->height) lay_out(win);
  // Catches changes that leave this window's size alone, such as a root window made after the last
  // layout.
  if (!hud_menu_placed()) attach_hud_menu();
  // Each hover lasts for one draw; hover_misc has to set it again while the mouse stays.
  hovered_row = -1;
  clock_tip = position_tip = research_tip = skills_hovered = false;
  glColor3f(1.0f, 1.0f, 1.0f);
  return 1;
}

// ---- the mouse ----

struct region_hit {
  misc_region region;
  int row;
};

// Walks the displays in the same bottom-up order and with the same heights as draw_misc. A change
// to the drawing order must be made here too, or clicks land on the wrong display.
region_hit region_at(const ui_window* win, int x, int y) {
  int bottom = win->height;
  if (y >= bottom - layout.compass) return {MISC_COMPASS, -1};
  bottom -= layout.compass;
  // Both clocks form one region, so they share the tooltip and the click action.
  const int clocks = (view_analog_clock ? layout.clock : 0) + (view_digital_clock ? layout.digital : 0);
  if (y >= bottom - clocks && clocks > 0) return {MISC_CLOCK, -1};
  bottom -= clocks;
  if (view_knowledge_bar) {
    if (y >= bottom - layout.knowledge) return {MISC_KNOWLEDGE, -1};
    bottom -= layout.knowledge;
  }
  if (timer_row_hit(win, x, y)) return {MISC_TIMER, -1};
  bottom -= timer_row_height();
  if (skills_listed() && layout.row > 0 && y >= 0 && y < bottom) {
    // Rows are counted from the list's bottom edge and then turned round: with 5 rows of 13 and
    // bottom 65, y 64 gives row 4 and y 0 gives row 0. A point above the rows gives a negative
    // number and hits nothing.
    const int row = skill_rows - 1 - (bottom - 1 - y) / layout.row;
    if (row >= 0) return {MISC_SKILLS, row};
  }
  return {MISC_NONE, -1};
}

// Only records what is under the mouse; the tooltips themselves are drawn and the flags cleared by
// draw_misc.
int hover_misc(ui_window* win, int x, int y) {
  const region_hit hit = region_at(win, x, y);
  switch (hit.region) {
    case MISC_SKILLS:
      skills_hovered = true;
      hovered_row = hit.row;
      break;
    case MISC_CLOCK: clock_tip = true; break;
    case MISC_KNOWLEDGE: research_tip = true; break;
    case MISC_TIMER: timer_hover(); break;
    case MISC_COMPASS: position_tip = true; break;
    default: break;
  }
  return 0;
}

int click_misc(ui_window* win, int x, int y, int flags) {
  const region_hit hit = region_at(win, x, y);
  return misc_click_region(hit.region, hit.row, flags);
}

// The request carries no mode of its own, so callers that want the location copied or passed on
// set location_request_mode first.
void ask_position() {
  const uint8_t message[1] = {ASK_OWN_POSITION};
  misc_send(message, 1);
}

// ---- the HUD menu ----

int hud_menu_chosen(ui_window*, int, int, int, int line) { return misc_hud_menu_line(line); }

void hud_menu_pre_show(ui_window*, int, int, int, ui_window*) {
  minimap_mark = win_is_shown(mwin_get_id(MW_MINIMAP));
  ranging_mark = win_is_shown(mwin_get_id(MW_RANGE));
  sound_mark = enable_sound;
  music_mark = enable_music;
}

void make_hud_menu() {
  hud_menu = ctxmenu_create(cm_hud_menu_str, hud_menu_chosen);
  for (int i = 0; i < OPTION_LINE_COUNT; ++i) ctxmenu_bind_bool(hud_menu, i, OPTION_VARS[i], OPTION_LINES[i]);
  ctxmenu_bind_bool(hud_menu, LINE_QUICKBAR_MENU, &quickbar_menu_enabled, nullptr);
  // These four lines are bound to copies, not to the real state; misc_hud_menu_line makes the
  // actual change when one is chosen.
  ctxmenu_bind_bool(hud_menu, LINE_MINIMAP, &minimap_mark, nullptr);
  ctxmenu_bind_bool(hud_menu, LINE_RANGING, &ranging_mark, nullptr);
  ctxmenu_bind_bool(hud_menu, LINE_SOUND, &sound_mark, nullptr);
  ctxmenu_bind_bool(hud_menu, LINE_MUSIC, &music_mark, nullptr);
  ctxmenu_set_pre_show(hud_menu, hud_menu_pre_show);
}

// The cached sizes depend on scale and font, so a change of either needs a full layout, not just a
// resize.
int rescaled(ui_window* win) {
  lay_out(win);
  return 1;
}

int font_changed(ui_window* win, int) {
  lay_out(win);
  return 1;
}

int destroyed(ui_window*) {
  destroy_timer_menu();
  return 1;
}

}  // namespace

// A display that is off is passed as 0. Compass 64, timer row 20, analog clock 64, digital clock
// 18, no knowledge bar and 5 rows of 13 add up to 231.
int misc_window_layout_height(const misc_height_input& in) {
  return in.compass + in.timer_row + in.analog_clock + in.digital_clock + in.knowledge_bar +
         in.skill_row * in.skill_rows;
}

void misc_skill_view(int* rows, int* offset) {
  if (rows) *rows = skill_rows;
  if (offset) *offset = skill_offset;
}

void set_misc_skill_view(int rows, int offset) {
  // The offset is set before the rows so that set_rows can correct it: rows 5 with offset 13 ends
  // as offset 8.
  skill_offset = std::clamp(offset, 0, SKILL_ROWS);
  set_rows(std::clamp(rows, 0, SKILL_ROWS));
}

// Writes the signed difference between current and base level, such as "+2" for 42 over 40. For an
// invalid row, the overall row or equal levels it returns 0 and leaves an empty string.
int misc_skill_boost_text(int row, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  if (row < 0 || row >= SKILL_COUNT || row == SKILL_OVERALL) return 0;
  const stat_pair& level = *skill_display_table[row].level;
  if (level.cur == level.base) return 0;
  snprintf_capped(out, static_cast<size_t>(size), "%+i", level.cur - level.base);
  return 1;
}

// Scrolling and the timer are handled before the general button test, because that test turns away
// wheel turns and clicks with Ctrl held.
int misc_click_region(misc_region region, int skill_row, int flags) {
  if (region == MISC_SKILLS) {
    const bool up = (flags & CLICK_FLAG_WHEEL_UP) || ((flags & CTRL_KEYS) && (flags & CLICK_FLAG_LEFT));
    const bool down = (flags & CLICK_FLAG_WHEEL_DOWN) || ((flags & CTRL_KEYS) && (flags & CLICK_FLAG_RIGHT));
    if (up) {
      if (skill_offset > 0) --skill_offset;
      return 1;
    }
    if (down) {
      // Stops once the last row is visible: with 5 rows the offset can reach 8. The click counts
      // as used even at either end of the list.
      if (skill_offset + skill_rows <= SKILL_ROWS - 1) ++skill_offset;
      return 1;
    }
  }
  if (region == MISC_TIMER) return timer_click(flags);
  if (!(flags & MOUSE_BUTTONS) || (flags & CTRL_KEYS)) return 0;
  switch (region) {
    case MISC_CLOCK: {
      misc_sound("Button Click");
      const uint8_t message[1] = {ASK_GAME_TIME};
      misc_send(message, 1);
      return 1;
    }
    case MISC_KNOWLEDGE: {
      misc_sound("Button Click");
      // A local array, since misc_chat takes a modifiable buffer and a string literal must not be
      // written to.
      char line[] = "#research";
      misc_chat(line, static_cast<int>(strlen(line)));
      return 1;
    }
    case MISC_COMPASS:
      misc_sound("Button Click");
      if (flags & SHIFT_KEYS) location_request_mode = LOCATION_OTHER;
      ask_position();
      return 1;
    case MISC_SKILLS:
      if (skill_row < 0 || skill_row >= skill_rows) return 0;
      // Skills are numbered from 1 here: offset 3 and visible row 2 give skill 6.
      misc_watch_skill(skill_offset + skill_row + 1, flags);
      return 1;
    default: return 0;
  }
}

int misc_hud_menu_line(int line) {
  if (line >= 0 && line < OPTION_LINE_COUNT) {
    // Nothing is toggled here: the option's variable is bound to the menu line in make_hud_menu,
    // and this call only lays the window out for the new value.
    open_misc_window();
    return 1;
  }
  switch (line) {
    case LINE_QUICKBAR_MENU: return 1;
    case LINE_MINIMAP: toggle_window_by_index(MW_MINIMAP); return 1;
    case LINE_RANGING: toggle_window_by_index(MW_RANGE); return 1;
    case LINE_SOUND:
      flip_enable_sound(&enable_sound);
      mark_option_for_save("enable_sound", INI_FILE_VAR);
      return 1;
    case LINE_MUSIC:
      flip_enable_music(&enable_music);
      mark_option_for_save("enable_music", INI_FILE_VAR);
      return 1;
    case LINE_COPY_LOCATION:
      location_request_mode = LOCATION_COPY;
      ask_position();
      return 1;
    default: return 0;
  }
}

int misc_window_id() { return misc_win; }

void open_misc_window() {
  ui_window* win = win_get(misc_win);
  // The stored id is trusted only if it still names a window called "Misc"; otherwise a new window
  // is made.
  if (!win || strcmp(win->name, WINDOW_NAME) != 0) {
    const int id = win_create(WINDOW_NAME, -1, 0, 0, 0, hud_default_width(), 1, WF_BOTTOM_LAYER | WF_UI_SCALED);
    if (id < 0) return;
    misc_win = id;
    win_set_handler(id, WHK_DRAW, draw_misc);
    win_set_handler(id, WHK_CLICK, click_misc);
    win_set_handler(id, WHK_HOVER, hover_misc);
    win_set_handler(id, WHK_RESCALE, rescaled);
    win_set_handler(id, WHK_NEW_FONT, font_changed);
    win_set_handler(id, WHK_DESTROY, destroyed);
    win = win_get(id);
  }
  // Runs for an existing window too, which is why the menu's option lines can call this function
  // just to refresh the layout.
  lay_out(win);
}

int misc_window_height() {
  const ui_window* win = win_get(misc_win);
  if (!win) return 0;
  // Reports the height as if exactly five rows were shown: with 3 rows of 13 it adds 26, with 7 it
  // subtracts 26. The real row count depends on where the quick bars end, so using it here would
  // make the two chase each other.
  const int kept = show_stats_in_hud ? (SKILL_ROWS_KEPT - skill_rows) * layout.row : 0;
  return win->height + kept + layout.extra_gap;
}

void destroy_misc_window() {
  if (win_get(misc_win)) win_destroy(misc_win);
  misc_win = -1;
  // Also called by the window's destroy handler, but that does not run when the window is already
  // gone.
  destroy_timer_menu();
  if (ctxmenu_is_valid(hud_menu)) ctxmenu_destroy(hud_menu);
  hud_menu = -1;
  // Resetting the remembered sizes and ids makes the next layout build and attach a new menu.
  menu_width = menu_height = menu_strip = -1;
  std::fill(menu_windows, menu_windows + 3, -1);
}
