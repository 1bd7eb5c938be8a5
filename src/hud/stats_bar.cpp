// The stats bar: its layout in the bottom strip, the stat gauges and the experience bars of the
// watched skills, the help names and the last health loss and gain, its two menus, and the
// choice of watched skills (also from the statistics window).
//
// Invariants: the first watched entry always names a skill (1 to 13); the display table's
// `watched` flags mirror the watched list; no gauge is drawn longer than 1.1 x L.
//
// Main thread only.
#include "hud/stats_bar.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chat/chat_window.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/icon_window.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/widget_gl.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/stats.h"

// Measures, draws and edits a row of gauges with an experience bar for each watched skill that
// fits. The layout is computed by a function working on plain inputs and kept in one shared record
// that drawing, hover tests and menu regions all read, so a change of size, font or watched skills
// has to pass through lay_out before it shows properly. Menu choices and skill toggles edit the
// watched list, refresh the table's flags and then lay out again, in that order. Each draw first
// polls the skill values for changes and uses up the mouse position left by the hover handler.
int watched_stats_locked = 0;
int stats_bar_window_id = -1;

// toggle_watched_stat plays both its sounds through this pointer without testing it, so it must
// not be null.
void (*stats_bar_sound)(const char* name) = play_named_sound;

namespace {

constexpr const char* WINDOW_NAME = "Stats Bar";
// Gauges at scale 1.
constexpr int MIN_LENGTH = 50;
constexpr float MAX_LENGTH = 100.0f;
// A value above its base may run past the outline by a tenth: with length 100, 30 of 20 asks for
// 150 and is drawn 110 long.
constexpr float LENGTH_CAP = 1.1f;
constexpr float GAP_CHARS = 4.5f;
// Added to the digit count of the experience to go, so that the number has some air on its left: 5
// digits of width 8 reserve 6.5 x 8 = 52 pixels.
constexpr float EXP_GAP_EXTRA_DIGITS = 1.5f;
constexpr float GAUGE_HEIGHT = 8.0f;
constexpr float NUMBER_GAP = 3.0f;
constexpr float LABEL_ZOOM = 0.785f;
constexpr float HELP_ABOVE_LINES = 1.1f;
// The digit counts of the experience to go are looked at again this often (ms).
constexpr uint32_t DIGITS_REFRESH_MS = 251;
// Held shift (either side) or alt adds a skill beside the others.
constexpr int ADD_BAR_MODIFIERS = 0x303;
// Help texts keep this far from the screen's right edge.
constexpr int HELP_MARGIN = 80;
// The chat in a window of its own leaves the input line to it.
constexpr int CHAT_IN_OWN_WINDOW = 2;

constexpr float OUTLINE[3] = {0.77f, 0.57f, 0.39f};
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
struct gauge_colours {
  float top[3], bottom[3];
};
constexpr gauge_colours ETHEREAL = {{0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.5f}};
constexpr gauge_colours FOOD = {{1.0f, 1.0f, 0.2f}, {0.5f, 0.5f, 0.2f}};
constexpr gauge_colours OVERFED = {{1.0f, 0.5f, 0.0f}, {0.7f, 0.3f, 0.0f}};
constexpr gauge_colours MATERIAL = {{1.0f, 0.2f, 0.2f}, {0.5f, 0.2f, 0.2f}};
constexpr gauge_colours LOAD = {{0.6f, 0.4f, 0.4f}, {0.4f, 0.2f, 0.2f}};
constexpr gauge_colours ACTION = {{0.8f, 0.3f, 0.8f}, {0.5f, 0.1f, 0.5f}};
constexpr gauge_colours EXPERIENCE = {{0.1f, 0.8f, 0.1f}, {0.1f, 0.4f, 0.1f}};

// These values index stats_bar_layout::stat_x. The action gauge has to stay last because it is
// optional: without it the layout has 4 gauges and the first four indexes stay the same.
enum gauge_index : int { GAUGE_ETHEREAL, GAUGE_FOOD, GAUGE_MATERIAL, GAUGE_LOAD, GAUGE_ACTION };

// The experience-bar menu: the 13 skills, a separator, then these.
constexpr int LINE_ADD_BAR = WATCHABLE_SKILL_COUNT + 1;
constexpr int LINE_REMOVE_BAR = WATCHABLE_SKILL_COUNT + 2;
constexpr int LINE_LOCK = WATCHABLE_SKILL_COUNT + 3;

// Per run: the watched skills (kept between runs by the client state).
int watched_stats[WATCHED_STAT_COUNT] = {WATCHABLE_SKILL_COUNT, 0, 0, 0, 0};
// Per run: the last loss and gain of your health.
health_change last_loss{0, 0};
health_change last_gain{0, 0};
// Per window: the layout, the menus, the mouse x over the window (-1 none, cleared after each
// draw), and per skill row what the digit counts were taken from.
stats_bar_layout layout{};
int64_t stat_menu = -1;
int64_t exp_menu = -1;
int hover_x = -1;
struct row_seen {
  uint32_t exp;
  int digits;
  int watched;
};
// Indexed by table row, that is skill number minus one. The digits stored here set the gap between
// the bars, and the other two fields serve to notice changes.
row_seen rows_seen[SKILL_COUNT] = {};
uint32_t last_digits_refresh = 0;  // loop_time_ms

int nearest(float value) { return static_cast<int>(std::lround(value)); }

// Left edge of a bar, counted from 0. Each step is one bar plus one gap, and the gap lies left of
// its bar because the bar's number is drawn there.
int exp_bar_x(int bar) {
  return layout.exp_x + static_cast<int>(static_cast<float>(bar) * (static_cast<float>(layout.length) + layout.exp_gap));
}

// Decimal digits, with 0 counting as one digit: 12345 is divided four times and gives 5.
int digit_count(uint32_t value) {
  int n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

// Experience still missing for the next level, which is the number shown beside the bar and the
// one whose digits decide the gap.
uint32_t to_go(int row) {
  const skill_display_row& r = skill_display_table[row];
  return *r.next_exp - *r.exp;
}

// Also the bounds check before a watched entry is used as row entry - 1; it turns away 0, the mark
// of an empty entry.
bool valid_skill(int skill) { return skill >= 1 && skill <= WATCHABLE_SKILL_COUNT; }

void repair_first_entry() {
  if (!valid_skill(watched_stats[0])) watched_stats[0] = WATCHABLE_SKILL_COUNT;
}

bool is_watched(int skill) {
  for (int entry : watched_stats)
    if (entry == skill) return true;
  return false;
}

// Removes a skill; the following entries move up and the last becomes empty.
void remove_watched_at(int at) {
  // With {13, 4, 7, 0, 0}, removing index 1 leaves {13, 7, 0, 0, 0}. The caller must pass a valid
  // index; -1 would write before the array.
  for (int i = at; i + 1 < WATCHED_STAT_COUNT; ++i) watched_stats[i] = watched_stats[i + 1];
  watched_stats[WATCHED_STAT_COUNT - 1] = 0;
}

int watched_index(int skill) {
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i)
    if (watched_stats[i] == skill) return i;
  return -1;
}

// The first hole may lie between used entries, since a list taken over by set_watched_stats is not
// packed.
int first_empty_entry() {
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i)
    if (watched_stats[i] == 0) return i;
  return -1;
}

// The watched entries whose rows are flagged, in order: what the bars show.
int shown_skills(int out[WATCHED_STAT_COUNT]) {
  // Empty entries are skipped, so a position in out is a bar number and not an index into
  // watched_stats; the menu code translates back with watched_index.
  int n = 0;
  for (int entry : watched_stats)
    if (valid_skill(entry) && skill_display_table[entry - 1].watched) out[n++] = entry;
  return n;
}

// All bars share one gap, so the longest number among the watched skills decides it: 950 and 12400
// to go give 5. It reads rows_seen, which must be refreshed beforehand.
int largest_to_go_digits() {
  int digits = 1;
  for (int entry : watched_stats)
    if (valid_skill(entry)) digits = std::max(digits, rows_seen[entry - 1].digits);
  return digits;
}

void refresh_rows_seen() {
  for (int row = 0; row < SKILL_COUNT; ++row) {
    rows_seen[row].exp = *skill_display_table[row].exp;
    rows_seen[row].digits = digit_count(to_go(row));
    rows_seen[row].watched = skill_display_table[row].watched;
  }
}

stats_bar_layout_input layout_input(const ui_window* win, int watched) {
  return {window_width,
          hud_default_width(),
          win->scale,
          win->small_char_width,
          font_widest_digit_width(win->font_category, win->small_zoom),
          watched,
          largest_to_go_digits(),
          show_action_bar ? 1 : 0};
}

void attach_exp_regions(const ui_window* win) {
  // The old regions go first, because a new layout moves the bars and the menu would otherwise
  // still answer at their former places.
  ctxmenu_detach_regions(win->id);
  if (!ctxmenu_is_valid(exp_menu)) return;
  for (int i = 0; i < layout.exp_bars; ++i)
    ctxmenu_attach_region(exp_menu, win->id, exp_bar_x(i), 0,
                          layout.length, win->height);
}

int lay_out(ui_window* win) {
  int skills[WATCHED_STAT_COUNT];
  const int n = shown_skills(skills);
  const float scale = win->scale;
  // One scaled pixel below the top of the bottom strip. The height set below gives up the same
  // pixel and the icon size, and is kept at 1 or more on a very small strip.
  const int top = nearest(scale) + window_height - hud_strip_height;
  win_move(win->id, win->parent, win->position_kind, 0, top);
  win_resize(win->id, window_width - hud_default_width(),
             std::max(1, hud_strip_height - get_icon_size() - nearest(scale)));
  // Has to come before the layout, which takes its digit count from these rows. The regions follow
  // the layout in turn, as they use its bar positions and the window's new height.
  refresh_rows_seen();
  layout = compute_stats_bar_layout(layout_input(win, n));
  attach_exp_regions(win);
  mark_watched_skill_rows(watched_stats, WATCHED_STAT_COUNT);
  return 1;
}

// ---- drawing ----

void draw_number(const ui_window* win, int right, const char* text, float zoom, const float colour[3], int y) {
  render_text(right, y, text, strlen(text), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_HALIGN, 2, TEXT_OPTION_LINE_LIMIT, 1, TEXT_OPTION_DROP_SHADOW, 1, TEXT_OPTION_TEXT_COLOUR,
              static_cast<double>(colour[0]), static_cast<double>(colour[1]), static_cast<double>(colour[2]),
              TEXT_OPTION_SHADOW_COLOUR, 0.0, 0.0, 0.0, TEXT_OPTION_LIST_END);
}

void draw_gauge(const ui_window* win, int x, int number, float filled, const gauge_colours& colours) {
  // Only the fill varies with the value; the outline below always has the full layout length, so
  // an overfull gauge sticks out on the right.
  const float length = stats_bar_capped_length(filled, layout.length);
  const float top = static_cast<float>((win->height - layout.gauge_height) / 2);
  const float bottom = top + static_cast<float>(layout.gauge_height);
  const float left = static_cast<float>(x);
  // The quads and lines carry no texture coordinates and must show their plain colours, so
  // texturing is off for them. It is on again before the number is drawn.
  glDisable(GL_TEXTURE_2D);
  if (length > 0.0f) {
    glBegin(GL_QUADS);
    glColor3fv(colours.top);
    glVertex2f(left, top);
    glVertex2f(left + length, top);
    glColor3fv(colours.bottom);
    glVertex2f(left + length, bottom);
    glVertex2f(left, bottom);
    glEnd();
  }
  glColor3fv(OUTLINE);
  glBegin(GL_LINE_LOOP);
  glVertex2f(left, top);
  glVertex2f(left + static_cast<float>(layout.length), top);
  glVertex2f(left + static_cast<float>(layout.length), bottom);
  glVertex2f(left, bottom);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  char text[16];
  snprintf_capped(text, sizeof(text), "%d", number);
  static constexpr float GREY[3] = {0.8f, 0.8f, 0.8f};
  const int line = win_font_line_height(win->font_category, win->small_zoom);
  // The number ends 3 scaled pixels left of the gauge and grows leftwards into the gap that the
  // layout reserved.
  draw_number(win, x - nearest(NUMBER_GAP * win->scale), text, win->small_zoom, GREY, (win->height - line) / 2);
}

void draw_stat_gauges(const ui_window* win) {
  const player_stats_record& s = player_stats;
  const int L = layout.length;
  draw_gauge(win, layout.stat_x[GAUGE_ETHEREAL], s.ethereal_points.cur,
             stats_bar_ratio_length(s.ethereal_points.cur, s.ethereal_points.base, L), ETHEREAL);
  draw_gauge(win, layout.stat_x[GAUGE_FOOD], s.food_level, stats_bar_food_length(s.food_level, max_food_level, L),
             s.food_level > max_food_level ? OVERFED : FOOD);
  draw_gauge(win, layout.stat_x[GAUGE_MATERIAL], s.material_points.cur,
             stats_bar_ratio_length(s.material_points.cur, s.material_points.base, L), MATERIAL);
  // The fill shows the load carried while the number shows the room left: carrying 30 of 100 fills
  // 30 percent and prints 70.
  draw_gauge(win, layout.stat_x[GAUGE_LOAD], s.carry_capacity.base - s.carry_capacity.cur,
             stats_bar_ratio_length(s.carry_capacity.cur, s.carry_capacity.base, L), LOAD);
  if (layout.gauges > GAUGE_ACTION)
    draw_gauge(win, layout.stat_x[GAUGE_ACTION], s.action_points.cur,
               stats_bar_ratio_length(s.action_points.cur, s.action_points.base, L), ACTION);
}

void draw_experience_bars(const ui_window* win) {
  int skills[WATCHED_STAT_COUNT];
  // The layout may hold fewer bars than there are flagged skills, on a narrow screen or until the
  // next look at the rows, so the smaller count wins.
  const int n = std::min(shown_skills(skills), layout.exp_bars);
  const float zoom = LABEL_ZOOM * win->small_zoom;
  const int line = win_font_line_height(win->font_category, zoom);
  for (int i = 0; i < n; ++i) {
    const skill_display_row& row = skill_display_table[skills[i] - 1];
    const int level = row.level->base;
    // Experience at which the present level began, the zero point of the bar. A level outside the
    // table counts from 0 instead of reading past its ends.
    const uint32_t start = level >= 1 && level < EXPERIENCE_TABLE_SIZE ? experience_table[level] : 0;
    const int x = exp_bar_x(i);
    draw_gauge(win, x, static_cast<int>(*row.next_exp - *row.exp),
               stats_bar_experience_length(*row.exp, *row.next_exp, start, layout.length), EXPERIENCE);
    // The full name centred on the bar, or the short one under it where the full one would
    // reach over the icon bar.
    const char* name = row.name->name;
    int y = (win->height - line) / 2;
    const int right = x + layout.length;
    const int width = win_font_text_width(name, static_cast<int>(strlen(name)), win->font_category, zoom);
    // The name is right-aligned to the bar, so a long one reaches leftwards. The y chosen for the
    // short name is the gauge's bottom edge.
    if (right - width < get_icon_window_width()) {
      name = row.name->shortname;
      y = (win->height + layout.gauge_height) / 2;
    }
    draw_number(win, right, name, zoom, WHITE, y);
  }
}

const char* help_name(int gauge) {
  switch (gauge) {
    case GAUGE_ETHEREAL: return stat_misc_ethereal.name;
    case GAUGE_FOOD: return stat_misc_food.name;
    case GAUGE_MATERIAL: return stat_misc_material.name;
    case GAUGE_LOAD: return stat_misc_carry.name;
    default: return stat_misc_action.name;
  }
}

// Both edges count as inside, while the gaps with the numbers belong to no gauge. Only the gauges
// in the layout are searched, so a hidden action gauge is never found.
int gauge_under(int x) {
  for (int i = 0; i < layout.gauges; ++i)
    if (x >= layout.stat_x[i] && x <= layout.stat_x[i] + layout.length) return i;
  return -1;
}

void draw_help(const ui_window* win) {
  if (!show_help_text || hover_x < 0) return;
  const int gauge = gauge_under(hover_x);
  if (gauge < 0) return;
  const char* text = help_name(gauge);
  const float zoom = LABEL_ZOOM * win->scale;
  // Negative, so the name appears above the window's top edge and does not cover the gauges.
  const int y = -nearest(HELP_ABOVE_LINES * static_cast<float>(win->small_line_height));
  win_font_draw(layout.stat_x[gauge], y, text, static_cast<int>(strlen(text)), win->font_category, zoom, WHITE,
                window_width - HELP_MARGIN, 1);
}

void draw_health_changes(const ui_window* win) {
  expire_health_changes(loop_time_ms);
  const bool over_health = hover_x >= 0 && gauge_under(hover_x) == GAUGE_MATERIAL;
  // Without the mouse on the gauge, the numbers need the option, a visible game window and an
  // input line that is empty or belongs to a separate chat window.
  const bool always = show_last_health_change_always && win_is_shown(game_root_window_id) &&
                      (input_text_line.length == 0 || windowed_chat == CHAT_IN_OWN_WINDOW);
  if (!over_health && !always) return;
  const int middle = layout.stat_x[GAUGE_MATERIAL] + layout.length / 2;
  const float zoom = win->small_zoom;
  const int y = -win_font_line_height(win->font_category, zoom);
  auto draw = [&](const health_change& change, int x, int align, double r, double g) {
    if (change.amount == 0) return;
    char text[24];
    snprintf_capped(text, sizeof(text), " %d ", change.amount);
    render_text(x, y, text, strlen(text), win->font_category, TEXT_OPTION_SCALE, static_cast<double>(zoom),
                TEXT_OPTION_HALIGN, align, TEXT_OPTION_DARK_BOX, 1, TEXT_OPTION_TEXT_COLOUR, r, g, 0.0,
                TEXT_OPTION_LIST_END);
  };
  // The loss ends 2 pixels left of the gauge's middle and the gain starts 2 pixels right of it, so
  // both can show at once without overlapping.
  draw(last_loss, middle - 2, 2, 1.0, 0.0);
  draw(last_gain, middle + 2, 0, 0.0, 1.0);
}

// Digit counts and watched flags looked at again; a changed e lays the bar out again.
void notice_changes(ui_window* win) {
  // The unsigned difference stays right when the millisecond clock wraps round to 0.
  if (loop_time_ms - last_digits_refresh < DIGITS_REFRESH_MS) return;
  last_digits_refresh = loop_time_ms;
  bool changed = false;
  for (int row = 0; row < SKILL_COUNT; ++row) {
    const row_seen& seen = rows_seen[row];
    changed = changed || seen.exp != *skill_display_table[row].exp || seen.digits != digit_count(to_go(row)) ||
              seen.watched != skill_display_table[row].watched;
  }
  if (!changed) return;
  const float old_gap = layout.exp_gap;
  refresh_rows_seen();
  int skills[WATCHED_STAT_COUNT];
  const stats_bar_layout fresh = compute_stats_bar_layout(layout_input(win, shown_skills(skills)));
  // Most experience gains change neither the gap nor the number of bars, and then the present
  // layout is kept. From 10000 to 9999 to go the count drops from 5 to 4 digits, which narrows the
  // gap if this was the longest number.
  if (fresh.exp_gap != old_gap || fresh.exp_bars != layout.exp_bars) lay_out(win);
}

int draw_bar(ui_window* win) {
  if (!widget_gl_ready()) {
    hover_x = -1;
    return 1;
  }
  // Comes before any drawing, so that all gauges of one frame use the same layout.
  notice_changes(win);
  draw_stat_gauges(win);
  if (!valid_skill(watched_stats[0])) {
    repair_first_entry();
    attach_exp_regions(win);
  }
  draw_experience_bars(win);
  draw_help(win);
  draw_health_changes(win);
  hover_x = -1;
  // The current colour is GL state that outlives this draw, so it is left white to keep the last
  // gauge's colour from tinting what follows.
  glColor3fv(WHITE);
  return 1;
}

int hover_bar(ui_window*, int x, int) {
  hover_x = x;
  return 0;
}

int rescaled(ui_window* win) { return lay_out(win); }

int font_changed(ui_window* win, int category) { return category == 0 ? lay_out(win) : 0; }

// ---- menus ----

// The bar under a point, -1 none.
int exp_bar_at(int x) {
  for (int i = 0; i < layout.exp_bars; ++i) {
    const int left = exp_bar_x(i);
    if (x >= left && x <= left + layout.length) return i;
  }
  return -1;
}

// Whether one more bar would fit beside the ones shown.
bool another_bar_fits() {
  const ui_window* win = win_get(stats_bar_window_id);
  if (!win) return false;
  int skills[WATCHED_STAT_COUNT];
  const int n = shown_skills(skills);
  if (n >= WATCHED_STAT_COUNT) return false;
  // Tries the layout with one bar more. compute_stats_bar_layout cuts the count to what fits, so a
  // result above n means that the extra bar survived. The digits are those of the skills watched
  // now, not of the one to be added.
  return compute_stats_bar_layout(layout_input(win, n + 1)).exp_bars > n;
}

int watched_count() {
  int n = 0;
  for (int entry : watched_stats) n += entry != 0 ? 1 : 0;
  return n;
}

// The flags must be set before the window is opened or laid out again, because shown_skills counts
// only flagged rows; the other way round the layout would be made for the old list.
void watched_changed() {
  repair_first_entry();
  mark_watched_skill_rows(watched_stats, WATCHED_STAT_COUNT);
  open_stats_bar_window();
}

int exp_menu_chosen(ui_window*, int, int mx, int, int line) {
  int skills[WATCHED_STAT_COUNT];
  const int n = shown_skills(skills);
  const int bar = exp_bar_at(mx);
  if (line < WATCHABLE_SKILL_COUNT) {
    // A skill line replaces the skill of the bar under the mouse and keeps its place in the list.
    // Refusing a skill already watched keeps duplicates out.
    if (bar < 0 || bar >= n || is_watched(line + 1)) return 0;
    const int at = watched_index(skills[bar]);
    if (at >= 0) watched_stats[at] = line + 1;
  } else if (line == LINE_ADD_BAR) {
    const int free_entry = first_empty_entry();
    if (free_entry < 0 || !another_bar_fits()) return 0;
    // Adds the lowest-numbered skill not yet watched: with 13 and 1 in the list it is 2. The user
    // can then change it through the skill lines.
    for (int skill = 1; skill <= WATCHABLE_SKILL_COUNT; ++skill)
      if (!is_watched(skill)) {
        watched_stats[free_entry] = skill;
        break;
      }
  } else if (line == LINE_REMOVE_BAR) {
    // The last skill cannot be removed, since the first entry must always name one.
    if (bar < 0 || bar >= n || watched_count() <= 1) return 0;
    remove_watched_at(watched_index(skills[bar]));
  } else {
    // The lock line needs no work here, as its flag is bound to the menu in make_menus; any other
    // line, such as the separator, is refused.
    return line == LINE_LOCK;
  }
  watched_changed();
  return 1;
}

void exp_menu_pre_show(ui_window*, int, int, int, ui_window*) {
  // Greys the same choices that exp_menu_chosen would turn down, worked out anew each time the
  // menu opens.
  for (int skill = 1; skill <= WATCHABLE_SKILL_COUNT; ++skill) ctxmenu_grey_line(exp_menu, skill - 1, is_watched(skill));
  ctxmenu_grey_line(exp_menu, LINE_ADD_BAR, !another_bar_fits());
  ctxmenu_grey_line(exp_menu, LINE_REMOVE_BAR, watched_count() <= 1);
}

int stat_menu_chosen(ui_window*, int, int, int, int) { return 1; }

void make_menus(int window_id) {
  if (!ctxmenu_is_valid(stat_menu)) {
    stat_menu = ctxmenu_create(cm_statsbar_str, stat_menu_chosen);
    ctxmenu_bind_bool(stat_menu, 0, &show_action_bar, "show_action_bar");
    ctxmenu_bind_bool(stat_menu, 1, &show_last_health_change_always, "show_last_health_change_always");
  }
  ctxmenu_attach_window(stat_menu, window_id);
  if (!ctxmenu_is_valid(exp_menu)) {
    char text[512] = "";
    // The names must be added in table order and first: line i is taken as skill i + 1, and the
    // LINE_ constants count on from the last skill.
    for (const skill_display_row& row : skill_display_table) {
      strcat_capped(text, row.name->name, sizeof(text));
      strcat_capped(text, "\n", sizeof(text));
    }
    strcat_capped(text, cm_stats_bar_base_str, sizeof(text));
    exp_menu = ctxmenu_create(text, exp_menu_chosen);
    ctxmenu_set_pre_show(exp_menu, exp_menu_pre_show);
    ctxmenu_bind_bool(exp_menu, LINE_LOCK, &watched_stats_locked, nullptr);
  }
}

}  // namespace

// ---- the layout's arithmetic ----

const stats_bar_layout& current_stats_bar_layout() { return layout; }

stats_bar_layout compute_stats_bar_layout(const stats_bar_layout_input& in) {
  stats_bar_layout l{};
  const int a = in.action_bar ? 1 : 0;
  l.gauges = 4 + a;
  l.gauge_height = nearest(GAUGE_HEIGHT * in.scale);
  l.offset = nearest(in.scale);
  l.gap = static_cast<float>(in.small_char_width) * GAP_CHARS;
  l.exp_gap = (static_cast<float>(in.to_go_digits) + EXP_GAP_EXTRA_DIGITS) * static_cast<float>(in.widest_digit);
  // The upper limit scales but the lower one does not. At scale 0.4 the limit would be 40, below
  // the minimum of 50, and std::clamp needs its bounds in order.
  const int longest = std::max(MIN_LENGTH, nearest(MAX_LENGTH * in.scale));
  const float room = static_cast<float>(in.screen_width - in.right_strip - 1);
  auto length_for = [&](int bars) {
    // Pixels left after all gaps, shared equally by gauges and bars. With room 735, four gaps of
    // 36 and five of 52, 331 / 9 is about 36, which the clamp raises to 50.
    const float share = (room - static_cast<float>(l.gauges) * l.gap - static_cast<float>(bars) * l.exp_gap) /
                        static_cast<float>(bars + l.gauges);
    return std::clamp(static_cast<int>(share), MIN_LENGTH, longest);
  };
  int n = std::clamp(in.watched, 0, WATCHED_STAT_COUNT);
  l.length = length_for(n);
  const float per_bar = static_cast<float>(l.length) + l.exp_gap;
  const float left = static_cast<float>(in.screen_width - in.right_strip) -
                     static_cast<float>(l.gauges) * (l.gap + static_cast<float>(l.length));
  // The minimum length can make the row too wide, so the bars that really fit are counted. Going
  // on with 736 usable pixels, the gauges leave 736 - 4 x 86 = 392, and 392 / 102 gives 3 bars. A
  // negative remainder gives 0.
  const int fit = per_bar > 0.0f ? std::clamp(static_cast<int>(std::floor(left / per_bar)), 0, WATCHED_STAT_COUNT) : 0;
  if (fit < n) {
    n = fit;
    // Fewer bars leave more for each: with three, (735 - 144 - 156) / 7 gives 62 instead of 50.
    l.length = length_for(n);
  }
  l.exp_bars = n;
  // Each gauge has its gap on the left for its number: gap 36 and length 62 put the four at 36,
  // 134, 232 and 330.
  for (int i = 0; i < l.gauges; ++i)
    l.stat_x[i] = static_cast<int>(static_cast<float>(i + 1) * l.gap) + i * l.length;
  // Counts back from the right strip so that the last bar ends 2 pixels before it. The gap is
  // added once because exp_x is the first bar's edge and not the start of its number.
  l.exp_x = static_cast<int>(static_cast<float>(in.screen_width) + l.exp_gap - static_cast<float>(in.right_strip) -
                             static_cast<float>(n) * (l.exp_gap + static_cast<float>(l.length))) -
            2;
  return l;
}

float stats_bar_capped_length(float wanted, int length) {
  return std::clamp(wanted, 0.0f, LENGTH_CAP * static_cast<float>(length));
}

float stats_bar_ratio_length(int cur, int base, int length) {
  // A base of 0 (before the first statistics, or a broken value) would divide by zero.
  if (cur <= 0 || base <= 0) return 0.0f;
  // May exceed length when cur is above base; stats_bar_capped_length limits that when the gauge
  // is drawn.
  return static_cast<float>(length) * static_cast<float>(cur) / static_cast<float>(base);
}

float stats_bar_food_length(int food, int max_food, int length) {
  if (food < 1 || max_food <= 0) return 0.0f;
  // Unlike the other gauges, food stops at the full length; going over the maximum shows as a
  // change of colour instead.
  return std::min(static_cast<float>(length), static_cast<float>(length) * static_cast<float>(food) / static_cast<float>(max_food));
}

float stats_bar_experience_length(uint32_t exp, uint32_t next, uint32_t start, int length) {
  if (exp == 0 || next == 0 || next <= start) return 0.0f;
  // The share of the present level: from 1000 to 3000, 1500 gives 0.25. Converting before
  // subtracting lets experience below the start come out negative, which the clamp turns into 0,
  // where unsigned values would wrap.
  const float reached = (static_cast<float>(exp) - static_cast<float>(start)) / static_cast<float>(next - start);
  return static_cast<float>(length) * std::clamp(reached, 0.0f, 1.0f);
}

// ---- watched skills ----

void get_watched_stats(int out[WATCHED_STAT_COUNT]) {
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i) out[i] = watched_stats[i];
}

// Takes any five numbers: {20, 3, 0, -1, 5} becomes {13, 3, 0, 0, 5}, with the holes kept. The
// window is not laid out here; an open bar notices the changed flags at its next periodic look.
void set_watched_stats(const int values[WATCHED_STAT_COUNT]) {
  for (int i = 0; i < WATCHED_STAT_COUNT; ++i)
    watched_stats[i] = values[i] >= 0 && values[i] <= WATCHABLE_SKILL_COUNT ? values[i] : 0;
  repair_first_entry();
  // The skill display table's flags follow the watched list.
  mark_watched_skill_rows(watched_stats, WATCHED_STAT_COUNT);
}

void toggle_watched_stat(int skill, int modifiers) {
  if (watched_stats_locked || !win_get(stats_bar_window_id) || !valid_skill(skill)) {
    stats_bar_sound("alert1");
    return;
  }
  const int at = watched_index(skill);
  // A second toggle removes the skill. If it was the only one, watched_changed puts the default
  // skill into the first entry, so the list never ends up empty.
  if (at >= 0) {
    remove_watched_at(at);
  } else if (modifiers & ADD_BAR_MODIFIERS) {
    const int free_entry = first_empty_entry();
    if (free_entry >= 0) watched_stats[free_entry] = skill;
  } else {
    // Without a modifier the new skill takes the first entry, and the others stay.
    watched_stats[0] = skill;
  }
  watched_changed();
  stats_bar_sound("Button Click");
}

// ---- the window ----

void open_stats_bar_window() {
  ui_window* win = win_get(stats_bar_window_id);
  // An id whose window bears another name is not taken for the bar, and a new window is made. An
  // existing bar is only laid out again, so this may be called repeatedly.
  if (!win || strcmp(win->name, WINDOW_NAME) != 0) {
    const int id = win_create(WINDOW_NAME, game_root_window_id, 0, 0, 0, 0, 0, WF_BOTTOM_LAYER | WF_UI_SCALED);
    if (id < 0) return;
    stats_bar_window_id = id;
    win_set_handler(id, WHK_DRAW, draw_bar);
    win_set_handler(id, WHK_HOVER, hover_bar);
    win_set_handler(id, WHK_RESCALE, rescaled);
    win_set_handler(id, WHK_NEW_FONT, font_changed);
    // The experience menu gets its regions only in lay_out below, so it has to exist by then.
    make_menus(id);
    win = win_get(id);
  }
  lay_out(win);
}

void destroy_stats_bar_window() {
  if (win_get(stats_bar_window_id)) win_destroy(stats_bar_window_id);
  stats_bar_window_id = -1;
  // The menus outlive the window unless destroyed too. With their handles at -1 the next opening
  // builds both again, while the watched list and the health changes are kept.
  for (int64_t* menu : {&stat_menu, &exp_menu}) {
    if (ctxmenu_is_valid(*menu)) ctxmenu_destroy(*menu);
    *menu = -1;
  }
  hover_x = -1;
}

// ---- health changes ----

void note_health_loss(int amount) { last_loss = {amount, loop_time_ms}; }
void note_health_gain(int amount) { last_gain = {amount, loop_time_ms}; }
const health_change& last_health_loss() { return last_loss; }
const health_change& last_health_gain() { return last_gain; }

void expire_health_changes(uint32_t now) {
  // Loss and gain run out separately, each by its own time, and the unsigned difference also holds
  // across a wrap of the clock.
  for (health_change* change : {&last_loss, &last_gain})
    if (change->amount != 0 && now - change->time >= HEALTH_CHANGE_SHOW_MS) *change = {0, 0};
}
