/*
 * Turns the player's statistics into a flat list of positioned, coloured texts and draws that
 * list, so the layout and text code needs no window and can be called alone. init_stats_tab hooks
 * the handlers to a window and runs lay_out, which measures the font, keeps the result in current
 * and sizes the window to it. Each draw builds the texts afresh from player_stats with that
 * layout, so changed numbers need no notice to the tab. A click goes back through the same layout
 * to a skill row. Whatever changes the font or zoom must therefore run lay_out before the next
 * draw or click.
 */
#include "windows/stats_tab.h"

#include <algorithm>
#include <cstring>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "hud/stats_bar.h"
#include "ui/relayout_handlers.h"
#include "ui/windows.h"
#include "windows/stats.h"

namespace {

// The tab's lines: rows one small line apart, 24 in all; the food and pick-points line stands
// 1.25 lines above the bottom edge.
constexpr int TAB_LINES = 24;
constexpr float BOTTOM_LINE_RISE = 1.25f;
// Rows of the left column.
constexpr int BASIC_TITLE_ROW = 0;
// The title and six pairs take rows 0 to 6 and row 7 stays blank.
constexpr int CROSS_TITLE_ROW = 8;
// Nine cross attributes end on row 17 and row 18 stays blank; the three points lines take 19 to
// 21, clear of the bottom line, which starts 22.75 lines down.
constexpr int POINTS_ROW = 19;
// Rows of the right column.
constexpr int NEXUS_TITLE_ROW = 0;
constexpr int SKILLS_TITLE_ROW = 8;
constexpr int FIRST_SKILL_ROW = SKILLS_TITLE_ROW + 1;

constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr float YELLOW[3] = {1.0f, 1.0f, 0.0f};
constexpr float POINTS_BLUE[3] = {0.5f, 0.5f, 1.0f};
constexpr float SKILL_ORANGE[3] = {1.0f, 0.5f, 0.2f};
constexpr float WATCHED_PINK[3] = {1.0f, 0.5f, 0.5f};

// Per window: the tab's window and its layout, made again with each window.
int tab_window = -1;
stats_tab_layout current{};

// Each name table runs parallel to the field table of its group: entry i names the value of entry
// i, and the loops in stats_tab_texts repeat the lengths as plain numbers. An entry added or moved
// must change in both tables and in the loop.
const name_short_string* const BASIC_NAMES[] = {&stat_base_phy, &stat_base_coo,  &stat_base_rea,
                                                &stat_base_will, &stat_base_inst, &stat_base_vit};
const name_short_string* const CROSS_NAMES[] = {&stat_cross_might, &stat_cross_matter, &stat_cross_tough,
                                                &stat_cross_charm, &stat_cross_react,  &stat_cross_perc,
                                                &stat_cross_rat,   &stat_cross_dext,   &stat_cross_eth};
const name_short_string* const NEXUS_NAMES[] = {&stat_nexus_human,     &stat_nexus_animal,
                                                &stat_nexus_vegetal,   &stat_nexus_inorganic,
                                                &stat_nexus_artificial, &stat_nexus_magic};
const name_short_string* const POINTS_NAMES[] = {&stat_misc_material, &stat_misc_ethereal, &stat_misc_action};

using pair_field = stat_pair player_stats_record::*;
constexpr pair_field BASIC_PAIRS[] = {&player_stats_record::phy, &player_stats_record::coo,
                                      &player_stats_record::rea, &player_stats_record::wil,
                                      &player_stats_record::ins, &player_stats_record::vit};
constexpr pair_field NEXUS_PAIRS[] = {&player_stats_record::human,     &player_stats_record::animal,
                                      &player_stats_record::vegetal,   &player_stats_record::inorganic,
                                      &player_stats_record::artificial, &player_stats_record::magic_nexus};
constexpr pair_field POINTS_PAIRS[] = {&player_stats_record::material_points, &player_stats_record::ethereal_points,
                                       &player_stats_record::action_points};
// These members hold functions, not numbers, so a cross attribute is worked out through call()
// each time the texts are built.
constexpr cross_attribute player_stats_record::*CROSS_FIELDS[] = {
    &player_stats_record::might, &player_stats_record::matter, &player_stats_record::tough,
    &player_stats_record::charm, &player_stats_record::react,  &player_stats_record::perc,
    &player_stats_record::rat,   &player_stats_record::dext,   &player_stats_record::eth};
// A cross attribute whose functions are not in place yet reads 0.
int call(int (*f)()) { return f ? f() : 0; }

int text_width(const char* text, int category, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), category, zoom);
}

// Keeps a reference to the layout and a pointer to the list, so both must outlive it.
class text_list {
 public:
  text_list(const stats_tab_layout& layout, std::vector<stats_tab_text>* out) : l_(layout), out_(out) {}

  void add(int x, int y, int halign, const char* text, const float colour[3]) {
    // The text becomes a std::string here, which is why callers may reuse one character buffer for
    // several lines.
    out_->push_back(stats_tab_text{x, y, halign, text, {colour[0], colour[1], colour[2]}});
  }
  int row_y(int row) const { return l_.top + row * l_.line_height; }
  // A name in a column and its value centred in the value field after it.
  void line(int column_x, int y, const char* name, const char* value, const float colour[3]) {
    add(column_x, y, 0, name, colour);
    // Alignment 1 centres on x, so x is the middle of the field: with a name column of 100, a gap
    // of 16 and a value width of 80 it is column_x + 156.
    add(column_x + l_.name_column + l_.gap + l_.value_width / 2, y, 1, value, colour);
  }
  // The format must take exactly two ints, current value first.
  void pair_line(int column_x, int row, const name_short_string* name, const char* format, int cur, int base,
                 const float colour[3]) {
    // Two ints of 11 characters, the " / " between them and the final zero come to 26 bytes.
    char value[32];
    snprintf_capped(value, sizeof(value), format, cur, base);
    line(column_x, row_y(row), name->name, value, colour);
  }

 private:
  const stats_tab_layout& l_;
  std::vector<stats_tab_text>* out_;
};

void lay_out(ui_window* win) {
  current = make_stats_tab_layout(win->font_category, win->small_zoom);
  // The minimum is the full size, as the tab has no narrower arrangement to fall back on.
  win_set_min_size(win->id, current.width, current.height);
  win_resize(win->id, current.width, current.height);
}

int draw_tab(ui_window* win) {
  for (const stats_tab_text& t : stats_tab_texts(current))
    render_text(t.x, t.y, t.text.c_str(), t.text.size(), win->font_category, TEXT_OPTION_SCALE,
                static_cast<double>(win->small_zoom), TEXT_OPTION_HALIGN, t.halign, TEXT_OPTION_TEXT_COLOUR,
                static_cast<double>(t.colour[0]), static_cast<double>(t.colour[1]), static_cast<double>(t.colour[2]),
                TEXT_OPTION_LIST_END);
  return 1;
}

// Returns 0 for what it does not use, such as a wheel step or a point off the skill rows, and 1
// once a skill was toggled.
int click_tab(ui_window*, int x, int y, int flags) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  const int skill = stats_tab_skill_at(current, x, y);
  if (skill < 0) return 0;
  // Rows count from 0 but the watched stats from 1: the first skill is sent as 1.
  toggle_watched_stat(skill + 1, flags);
  return 1;
}

int destroy_tab(ui_window* win) {
  // The id is compared so that the end of an earlier window does not forget a newer one set by
  // init_stats_tab.
  if (win->id == tab_window) tab_window = -1;
  return 1;
}

}  // namespace

stats_tab_layout make_stats_tab_layout(int category, float zoom) {
  stats_tab_layout l{};
  // The layout starts zeroed, so the maximum grows from 0. Group titles are not measured, as no
  // value stands beside them; a new named line must be added here or its name may run into its
  // value.
  auto widen = [&](const char* name) { l.name_column = std::max(l.name_column, text_width(name, category, zoom)); };
  for (const auto* name : BASIC_NAMES) widen(name->name);
  for (const auto* name : CROSS_NAMES) widen(name->name);
  for (const auto* name : NEXUS_NAMES) widen(name->name);
  for (const auto* name : POINTS_NAMES) widen(name->name);
  for (const skill_display_row& row : skill_display_table) widen(row.name->name);
  widen(stat_misc_food.name);
  widen(pickpoints_str);
  l.gap = 2 * font_widest_digit_width(category, zoom);
  l.value_width = text_width("8888 / 8888", category, zoom);
  // Ten digits hold the largest 32-bit unsigned number, 4294967295.
  l.exp_width = text_width("8888888888 / 8888888888", category, zoom);
  l.line_height = font_line_height(category, zoom);
  // As far from the top as the columns from the left edge.
  l.top = l.gap / 2;
  l.left_x = l.gap / 2;
  // The left value field ends at 1.5 gaps + name + value, which leaves two gaps before the right
  // column.
  l.right_x = 3 * l.gap + l.name_column + l.gap / 2 + l.value_width;
  // The experience field ends 5.5 gaps in, besides the column widths, so the sixth gap leaves half
  // a gap at the right edge, the same as at the left.
  l.width = l.exp_width + 2 * (l.value_width + l.name_column) + 6 * l.gap;
  l.height = TAB_LINES * l.line_height;
  return l;
}

std::vector<stats_tab_text> stats_tab_texts(const stats_tab_layout& l) {
  std::vector<stats_tab_text> out;
  text_list list(l, &out);
  const player_stats_record& s = player_stats;

  list.add(l.left_x, list.row_y(BASIC_TITLE_ROW), 0, base_str, WHITE);
  for (int i = 0; i < 6; ++i)
    list.pair_line(l.left_x, BASIC_TITLE_ROW + 1 + i, BASIC_NAMES[i], "%4d / %d", (s.*BASIC_PAIRS[i]).cur,
                   (s.*BASIC_PAIRS[i]).base, WHITE);
  list.add(l.left_x, list.row_y(CROSS_TITLE_ROW), 0, cross_str, YELLOW);
  for (int i = 0; i < 9; ++i)
    list.pair_line(l.left_x, CROSS_TITLE_ROW + 1 + i, CROSS_NAMES[i], "%3d / %d", call((s.*CROSS_FIELDS[i]).cur),
                   call((s.*CROSS_FIELDS[i]).base), YELLOW);
  for (int i = 0; i < 3; ++i)
    list.pair_line(l.left_x, POINTS_ROW + i, POINTS_NAMES[i], "%4d / %d", (s.*POINTS_PAIRS[i]).cur,
                   (s.*POINTS_PAIRS[i]).base, POINTS_BLUE);

  list.add(l.right_x, list.row_y(NEXUS_TITLE_ROW), 0, nexus_str, WHITE);
  for (int i = 0; i < 6; ++i)
    list.pair_line(l.right_x, NEXUS_TITLE_ROW + 1 + i, NEXUS_NAMES[i], "%4d / %d", (s.*NEXUS_PAIRS[i]).cur,
                   (s.*NEXUS_PAIRS[i]).base, WHITE);
  list.add(l.right_x, list.row_y(SKILLS_TITLE_ROW), 0, skills_str, SKILL_ORANGE);
  for (int i = 0; i < SKILL_COUNT; ++i) {
    // Row i of the table stands on line FIRST_SKILL_ROW + i. stats_tab_skill_at reverses this sum,
    // so a change of order or position here must be made there too.
    const skill_display_row& row = skill_display_table[i];
    const float* colour = row.watched ? WATCHED_PINK : SKILL_ORANGE;
    list.pair_line(l.right_x, FIRST_SKILL_ROW + i, row.name, "%3d / %d", row.level->cur, row.level->base, colour);
    char exp[48];
    snprintf_capped(exp, sizeof(exp), "%10u / %u", *row.exp, *row.next_exp);
    // One gap after the value field, centred in the experience field.
    list.add(l.right_x + l.name_column + 2 * l.gap + l.value_width + l.exp_width / 2, list.row_y(FIRST_SKILL_ROW + i),
             1, exp, colour);
  }

  // At a line height of 16 the height is 384 and the line starts at 384 - 20 = 364.
  const int bottom = l.height - static_cast<int>(BOTTOM_LINE_RISE * l.line_height);
  char value[16];
  snprintf_capped(value, sizeof(value), "%3i", s.food_level);
  list.line(l.left_x, bottom, stat_misc_food.name, value, WHITE);
  // What is left to spend: an overall base of 60 with 55 used shows 5.
  snprintf_capped(value, sizeof(value), "%3i", s.overall.base - s.overall.cur);
  list.line(l.right_x, bottom, pickpoints_str, value, WHITE);
  return out;
}

int stats_tab_skill_at(const stats_tab_layout& l, int x, int y) {
  // The whole width from the skill's name to the right edge counts, experience included; the line
  // height test guards the division below.
  if (x < l.right_x || x >= l.width || l.line_height <= 0) return -1;
  const int first = l.top + FIRST_SKILL_ROW * l.line_height;
  // Needed before the division, which rounds toward zero: a point just above the first skill would
  // otherwise give row 0.
  if (y < first) return -1;
  // With top 8 and line height 16 the skills start at 152, so y = 190 gives 38 / 16 = row 2.
  const int row = (y - first) / l.line_height;
  return row < SKILL_COUNT ? row : -1;
}

void init_stats_tab(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return;
  tab_window = window_id;
  win_set_handler(window_id, WHK_DRAW, draw_tab);
  win_set_handler(window_id, WHK_CLICK, click_tab);
  win_set_handler(window_id, WHK_RESCALE, relayout_on_rescale<lay_out>);
  win_set_handler(window_id, WHK_NEW_FONT, relayout_on_ui_font<lay_out>);
  win_set_handler(window_id, WHK_DESTROY, destroy_tab);
  // The first layout is made directly, as the handlers above only run on later changes.
  lay_out(win);
}
