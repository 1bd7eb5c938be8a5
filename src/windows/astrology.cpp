// Astrology. A forecast line replaces the one shown: its mode, kind, title, labels and values
// are kept here, with a copy of the line for printing; the window draws the bars from them and
// the player's attack and defense levels at every frame, so the capping warning is kept to
// once per forecast by a flag that each new forecast clears.
//
// Main thread only.
#include "windows/astrology.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "hud/game_window.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/widgets.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/stats.h"

// The title menu entry is bound to this variable's address, so a toggle there takes effect with no
// call into this module.
int astro_always_show_details = 0;
// Per forecast: what the window shows, replaced by the next forecast line.
astro_forecast astro_shown{};

namespace {

// Its presence anywhere in a line selects the three-horizon form. It repeats the first of
// HORIZON_MARKERS, so the two must change together.
constexpr const char* THREE_HORIZON_MARKER = "20 Minutes: ";
constexpr const char* HORIZON_MARKERS[3] = {"20 Minutes: ", "40 Minutes: ", "60 Minutes: "};
constexpr const char* HORIZON_LABELS[3] = {"20 Minutes: %d", "40 Minutes: %d", "60 Minutes: %d"};
constexpr const char* PREDICTOR_TITLE = "%s predictor";
constexpr const char* CAPPED_WARNING = "Capped astro for %s: amp=%d value=%d invert=%d\n";
constexpr const char* OK_TEXT = "Ok";
constexpr uint32_t OK_BUTTON_ID = 1;
// These numbers count lines in the whole title menu, to which this window's entries are appended,
// so they shift if the entries before them change.
constexpr int TITLE_MENU_PRINT = 7;
constexpr int TITLE_MENU_ALWAYS = 8;
constexpr int TITLE_COLOUR = 10;
constexpr int DETAILS_COLOUR = 6;
// The three-horizon title stands this far from the top; the pair's at the margin.
constexpr int THREE_HORIZON_TITLE_Y = 5;
// The division is in integers and drops the remainder: level 59 gives an amplitude of 2, level 60
// gives 3.
constexpr int LEVEL_DIVISOR = 20;
constexpr float UI_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr float NEGATIVE_TOP[3] = {0.988f, 0.659f, 0.086f};
constexpr float NEGATIVE_BOTTOM[3] = {0.69f, 0.173f, 0.294f};
constexpr float POSITIVE_TOP[3] = {0.086f, 0.988f, 0.659f};
constexpr float POSITIVE_BOTTOM[3] = {0.294f, 0.69f, 0.173f};

// The pair forms, tried in this order.
struct pair_form {
  // Text whose presence anywhere in the line selects this form; the first value follows it
  // directly.
  const char* found;
  const char* title;
  const char* first_label;
  // Looked for only after the first marker, so an earlier occurrence in the line is not taken.
  const char* second_marker;
  const char* second_label;
};
// An entry's index becomes the forecast's kind and so its row in KIND_AMPLITUDES; reordering or
// inserting here means doing the same there.
constexpr pair_form PAIR_FORMS[] = {
    {"Att: ", "Att/Def indicator", "Attack: %d", "Def: ", "Defense: %d"},
    {"To hit: ", "Criticals indicator", "To hit: %d", "To damage: ", "To damage: %d"},
    {"Acc: ", "Acc/magic indicator", "Accuracy: %d", "Magic: ", "Magic: %d"},
    {"Harvest Events Increase: ", "Harvest events inc./degrade indicator", "Harvest events increase: %d",
     "Degrade: ", "Degrade: %d"},
    {"Make rare: ", "Make rare/failure indicator", "Make rare: %d", "Failure: ", "Failure: %d"},
};
// The three-horizon kinds by the first of these names in the title, kinds 5 to 14.
constexpr const char* HORIZON_KINDS[] = {"Attack bonus",  "Defense bonus",           "To hit bonus",
                                         "To damage bonus", "Accuracy bonus",        "Magic bonus",
                                         "Harvest events increase", "Items Degrade", "Make rare",
                                         "Failure"};
// Equal to the number of pair forms, so both groups share one table without overlap. "Items
// Degrade" has index 7 among the names and becomes kind 12.
constexpr unsigned FIRST_HORIZON_KIND = 5;

// An amplitude with its inversion; A and D stand for the attack and defense levels / 20.
enum amplitude_source : int { FIXED, ATTACK, DEFENSE };
// The value is read only when the source is FIXED; for the other two the player's level is looked
// up at each use.
struct amplitude {
  amplitude_source source;
  int value;
  int invert;
};
// One amplitude per bar. The pair kinds fill the third place with a zero that is not read, as they
// draw two bars.
struct kind_amplitudes {
  amplitude bars[3];
};
constexpr amplitude A{ATTACK, 0, 0};
constexpr amplitude D{DEFENSE, 0, 0};
constexpr amplitude fixed(int v, int invert = 0) { return {FIXED, v, invert}; }
constexpr kind_amplitudes KIND_AMPLITUDES[] = {
    {{A, D, fixed(0)}},                                 // 0 Att/Def
    {{fixed(8), fixed(8), fixed(0)}},                   // 1 criticals
    {{A, fixed(9), fixed(0)}},                          // 2 Acc/magic
    {{fixed(90), fixed(900), fixed(0)}},                // 3 harvest events/degrade
    {{fixed(800, 1), fixed(9, 1), fixed(0)}},           // 4 make rare/failure
    {{A, A, A}},                                        // 5 attack bonus
    {{D, D, D}},                                        // 6 defense bonus
    {{fixed(8), fixed(8), fixed(8)}},                   // 7 to hit bonus
    {{fixed(8), fixed(8), fixed(8)}},                   // 8 to damage bonus
    {{A, A, A}},                                        // 9 accuracy bonus
    {{fixed(9), fixed(9), fixed(9)}},                   // 10 magic bonus
    {{fixed(90), fixed(90), fixed(90)}},                // 11 harvest events increase
    {{fixed(900), fixed(900), fixed(900)}},             // 12 items degrade
    {{fixed(800, 1), fixed(800, 1), fixed(800, 1)}},    // 13 make rare
    {{fixed(9, 1), fixed(9, 1), fixed(9, 1)}},          // 14 failure
};
// Bound to check a kind against before it indexes the table.
constexpr unsigned KIND_COUNT = sizeof(KIND_AMPLITUDES) / sizeof(KIND_AMPLITUDES[0]);

// Per forecast: the line kept for printing and whether a capped value was logged.
std::string details;
bool capping_logged = false;
// Per run: the window.
int astro_win = -1;

int round_half(float x) { return static_cast<int>(x + 0.5f); }

// Declared ahead because own_window recognises the window by this function's address.
int draw_window(ui_window* win);

// The window record while it is this module's: a window table emptied behind its back (tests,
// the fuzzer) may give the id to another window.
ui_window* own_window() {
  ui_window* win = win_get(astro_win);
  // The draw handler serves as the mark of ownership, so a window without it is treated as not
  // ours even when its id matches.
  return win && win_get_handler(win, WHK_DRAW) == reinterpret_cast<win_handler>(draw_window) ? win : nullptr;
}

// Reads the levels at the time of the call, so a level gained while the window is open rescales
// the bars on the next draw.
int amplitude_of(const amplitude& a) {
  if (a.source == ATTACK) return player_stats.attack.base / LEVEL_DIVISOR;
  if (a.source == DEFENSE) return player_stats.defense.base / LEVEL_DIVISOR;
  return a.value;
}

// The integer right after the marker's first place in the line, 0 when it is missing.
int value_after(const char* line, const char* marker) {
  const char* at = strstr(line, marker);
  // atoi takes a leading sign and stops at the first character that is no digit, so "-35, 40
  // Minutes" gives -35.
  return at ? atoi(at + strlen(marker)) : 0;
}

// For a colour byte followed by "Attack bonus, 20 Minutes: 3, 40 Minutes: -2, 60 Minutes: 5" the
// title becomes "Attack bonus predictor", the kind 5 and the values 3, -2 and 5. A line without
// the marker returns before the shown forecast is touched, so parse_pair can still try it.
bool parse_three_horizons(const char* line) {
  if (!strstr(line, THREE_HORIZON_MARKER)) return false;
  astro_shown.mode = 1;
  // The title is the line from its second byte up to the first comma; a line without a comma
  // gives all of it (cut to fit).
  const char* from = line[0] ? line + 1 : line;
  const char* comma = strchr(from, ',');
  const size_t n = comma ? static_cast<size_t>(comma - from) : strlen(from);
  char name[ASTRO_TEXT_SIZE];
  strncpy_capped(name, from, sizeof(name), n);
  snprintf_capped(astro_shown.title, sizeof(astro_shown.title), PREDICTOR_TITLE, name);
  // The search runs over the finished title, not the line, so only text that survived the cut to
  // size can match; the first match wins.
  for (unsigned i = 0; i < sizeof(HORIZON_KINDS) / sizeof(HORIZON_KINDS[0]); ++i)
    if (strstr(astro_shown.title, HORIZON_KINDS[i])) {
      astro_shown.kind = FIRST_HORIZON_KIND + i;
      break;
    }
  for (int i = 0; i < 3; ++i) {
    // Each marker is searched from the start of the line, so the horizons need not come in order.
    astro_shown.values[i] = value_after(line, HORIZON_MARKERS[i]);
    snprintf_capped(astro_shown.labels[i], ASTRO_TEXT_SIZE, HORIZON_LABELS[i], astro_shown.values[i]);
  }
  // Copies the text, so the kept line does not depend on the caller's buffer.
  details = from;
  return true;
}

// For "Att: 3 Def: -2" the first form matches: kind 0, values 3 and -2, labels "Attack: 3" and
// "Defense: -2". Nothing is written to the shown forecast until a form matches.
bool parse_pair(const char* line) {
  for (unsigned kind = 0; kind < sizeof(PAIR_FORMS) / sizeof(PAIR_FORMS[0]); ++kind) {
    const pair_form& form = PAIR_FORMS[kind];
    const char* at = strstr(line, form.found);
    if (!at) continue;
    astro_shown.mode = 0;
    astro_shown.kind = kind;
    strcpy_capped(astro_shown.title, form.title, sizeof(astro_shown.title));
    const char* after = at + strlen(form.found);
    astro_shown.values[0] = atoi(after);
    if (const char* second = strstr(after, form.second_marker))
      astro_shown.values[1] = atoi(second + strlen(form.second_marker));
    snprintf_capped(astro_shown.labels[0], ASTRO_TEXT_SIZE, form.first_label, astro_shown.values[0]);
    snprintf_capped(astro_shown.labels[1], ASTRO_TEXT_SIZE, form.second_label, astro_shown.values[1]);
    details = line;
    return true;
  }
  return false;
}

// ---- the window ----

int bar_count() { return astro_shown.mode ? 3 : 2; }

// cx is the middle of the text, not its left edge; the width is measured with the same font and
// zoom that draw it.
void draw_centred(const ui_window* win, int cx, int y, const char* text) {
  const int len = static_cast<int>(strlen(text));
  const int w = win_font_text_width(text, len, win->font_category, win->small_zoom);
  win_font_draw(cx - w / 2, y, text, len, win->font_category, win->small_zoom, UI_COLOUR, 0, 0);
}

// OpenGL keeps the current colour for the vertices that follow, so setting it once per edge blends
// the fill from top to bottom. The corners go round the rectangle, as a quad needs.
void gradient_fill(int x0, int x1, int top, int bottom, const float upper[3], const float lower[3]) {
  glBegin(GL_QUADS);
  glColor3fv(upper);
  glVertex2i(x0, top);
  glVertex2i(x1, top);
  glColor3fv(lower);
  glVertex2i(x1, bottom);
  glVertex2i(x0, bottom);
  glEnd();
}

// Expects v within -1 to 1, as astrology_value returns it; a larger one would paint past the
// frame. With half = 135, v = 0.5 fills from x0 + 136 to x0 + 201 and v = -0.5 from x0 + 68 to x0
// + 134. The one-pixel insets keep the fill off the centre line and the frame, and 0 draws no
// fill.
void draw_bar(const astro_layout& l, int top, float v) {
  const int x0 = l.left, half = l.half, bottom = top + l.bar_height;
  // The frame and fills are plain colours, so texturing is off while they are drawn and on again
  // at the end for the text that follows.
  glDisable(GL_TEXTURE_2D);
  glColor3fv(UI_COLOUR);
  glLineWidth(2.0f);
  gl_outline(static_cast<float>(x0), static_cast<float>(top), static_cast<float>(x0 + 2 * half),
             static_cast<float>(bottom));
  glBegin(GL_LINES);
  glVertex2i(x0 + half, top);
  glVertex2i(x0 + half, bottom);
  glEnd();
  // Line width is global OpenGL state, so it is put back to 1 for later drawing.
  glLineWidth(1.0f);
  if (v < 0)
    gradient_fill(x0 + static_cast<int>(std::floor(half * (v + 1.0f))) + 1, x0 + half - 1, top, bottom, NEGATIVE_TOP,
                  NEGATIVE_BOTTOM);
  else if (v > 0)
    gradient_fill(x0 + half + 1, x0 + half + static_cast<int>(std::floor(half * v)) - 1, top, bottom, POSITIVE_TOP,
                  POSITIVE_BOTTOM);
  glEnable(GL_TEXTURE_2D);
}

// A missing button counts as height 0, so a layout can still be computed without it.
int button_height(int window_id) {
  const ui_widget* w = wgt_find(window_id, OK_BUTTON_ID);
  return w ? w->height : 0;
}

astro_layout layout_of(const ui_window* win) {
  return compute_astro_layout(win->scale, win->small_line_height, button_height(win->id), astro_shown.mode);
}

int draw_window(ui_window* win) {
  const astro_layout l = layout_of(win);
  float values[3] = {0, 0, 0};
  // Computed afresh at each draw from the stored values and current levels, so this is also where
  // a capped value gets logged.
  const int bars = astrology_bar_values(values);
  draw_centred(win, win->width / 2, astro_shown.mode ? THREE_HORIZON_TITLE_Y : l.margin, astro_shown.title);
  for (int i = 0; i < bars; ++i) {
    const int top = l.bar_top[i];
    win_font_draw(l.left, top - win->small_line_height, astro_shown.labels[i],
                  static_cast<int>(strlen(astro_shown.labels[i])), win->font_category, win->small_zoom, UI_COLOUR, 0,
                  0);
    draw_centred(win, l.left - l.margin, top, "-");
    draw_centred(win, l.left + 2 * l.half + l.margin, top, "+");
    // Only the bar makes direct OpenGL calls here, so only it waits for the GL check; the bar
    // values are computed either way.
    if (widget_gl_ready()) draw_bar(l, top, values[i]);
  }
  return 1;
}

int lay_out(ui_window* win) {
  if (!win) return 0;
  // The button is resized first because layout_of reads its height for the window's height, and
  // its width then centres it.
  wgt_button_resize(win->id, OK_BUTTON_ID, 0, 0, win->scale);
  const astro_layout l = layout_of(win);
  win_resize(win->id, l.width, l.height);
  if (const ui_widget* button = wgt_find(win->id, OK_BUTTON_ID))
    wgt_move(win->id, OK_BUTTON_ID, (l.width - button->width) / 2, l.height - 2 * l.margin - button->height);
  return 1;
}

// Returns 0 without a new layout when the changed font category is not the one this window uses.
int font_changed(ui_window* win, int category) {
  if (!win || category != win->font_category) return 0;
  return lay_out(win);
}

// Hides the window instead of destroying it, so the next forecast finds it through own_window and
// shows it again.
int ok_clicked(ui_widget* w, int, int, int, void*) {
  win_hide(w->window_id);
  return 1;
}

int title_menu_handler(ui_window* win, int widget_id, int mx, int my, int line) {
  if (line < TITLE_MENU_PRINT - 1) return win_title_menu_handler(win, widget_id, mx, my, line);
  if (line == TITLE_MENU_PRINT) print_astro_details();
  return 1;
}

void open_window() {
  if (ui_window* win = own_window()) {
    win_show(astro_win);
    win_raise(astro_win, 0, 0);
    // The new forecast may have another number of bars than the last, which changes the window's
    // height.
    lay_out(win);
    return;
  }
  const int parent = mwin_parent_is_game(MW_ASTRO) ? game_root_window_id : -1;
  // Created with no size; lay_out gives it one once the button exists.
  astro_win = win_create(w_astro_str, parent, 0, mwin_get_pos_x(MW_ASTRO), mwin_get_pos_y(MW_ASTRO), 0, 0,
                         WF_TITLE | WF_TITLE_TEXT | WF_OPEN_AT_CREATE | WF_MOVABLE | WF_BACKGROUND | WF_BORDER |
                             WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
  ui_window* win = win_get(astro_win);
  if (!win) {
    // With the id back at -1, the next forecast tries to create the window again; the current
    // forecast stays stored.
    astro_win = -1;
    return;
  }
  mwin_set_id(MW_ASTRO, astro_win);
  win_set_handler(astro_win, WHK_DRAW, draw_window);
  win_set_handler(astro_win, WHK_RESCALE, lay_out);
  win_set_handler(astro_win, WHK_NEW_FONT, font_changed);
  // Added before lay_out runs, which needs the button's size for the window's height and the
  // button's place.
  wgt_add_button_full(astro_win, OK_BUTTON_ID, nullptr, 0, 0, 0, 0, win->scale, 0, OK_TEXT);
  wgt_set_click_handler(astro_win, OK_BUTTON_ID, ok_clicked);
  ctxmenu_add_text(win->title_menu, cm_astro_menu_str, title_menu_handler);
  ctxmenu_bind_bool(win->title_menu, TITLE_MENU_ALWAYS, &astro_always_show_details, nullptr);
  mwin_attach_scale(astro_win, MW_ASTRO);
  lay_out(win);
  mwin_place_after_create(MW_ASTRO);
}

}  // namespace

int parse_astrology_text(const char* line) {
  if (!line) return 0;
  // The three-horizon form is tried first, and a line that matches it never reaches the pair
  // forms.
  if (!parse_three_horizons(line) && !parse_pair(line)) return 0;
  // Cleared only once a line is accepted, so other server lines do not cause the warning to be
  // logged again.
  capping_logged = false;
  open_window();
  if (astro_always_show_details) print_astro_details();
  return 1;
}

void free_astro_buffer() {
  details.clear();
  // clear alone may keep the string's storage; this asks for its release.
  details.shrink_to_fit();
}

// The pointer is good only until the kept line next changes, so callers should not hold on to it
// across a forecast, a free or a reset.
const char* astro_details() { return details.c_str(); }

float astrology_value(int amplitude, int value, int invert) {
  // A level below 20 gives an amplitude of 0; a whole level then fills the bar.
  const int divisor = amplitude == 0 ? 1 : amplitude;
  // Value 3 with amplitude 4 gives 0.75. Value -12 with amplitude 8 gives -1.5, which is logged,
  // cut to -1 and, with invert, returned as 1.
  float a = static_cast<float>(value) / static_cast<float>(divisor);
  if ((a < -1.0f || a > 1.0f) && !capping_logged) {
    capping_logged = true;
    LOG_WARNING(CAPPED_WARNING, astro_shown.title, amplitude, value, invert);
  }
  a = a < -1.0f ? -1.0f : a > 1.0f ? 1.0f : a;
  return invert ? -a : a;
}

// out needs room for three floats even for a pair, since all three are zeroed before the bars in
// use are filled.
int astrology_bar_values(float out[3]) {
  const int bars = bar_count();
  for (int i = 0; i < 3; ++i) out[i] = 0.0f;
  if (astro_shown.kind >= KIND_COUNT) return bars;
  const kind_amplitudes& k = KIND_AMPLITUDES[astro_shown.kind];
  for (int i = 0; i < bars; ++i)
    out[i] = astrology_value(amplitude_of(k.bars[i]), astro_shown.values[i], k.bars[i].invert);
  return bars;
}

// With scale 1, line height 15, button height 20 and mode 1, the margin is 5, the row step 40, the
// bar tops 40, 80 and 120, the width 330 and the height 170. Mode 0 gives a height of 130.
astro_layout compute_astro_layout(float scale, int small_line_height, int button_height, int mode) {
  astro_layout l{};
  const int h = small_line_height;
  l.margin = round_half(5 * scale);
  l.left = round_half(30 * scale);
  l.half = round_half(135 * scale);
  l.bar_height = round_half(10 * scale);
  // A bar and two text lines, which leaves room for the label drawn one line above the next bar.
  l.row_step = l.bar_height + 2 * h;
  l.bar_top[0] = 2 * (l.margin + h);
  l.bar_top[1] = l.bar_top[0] + l.row_step;
  l.bar_top[2] = l.bar_top[0] + 2 * l.row_step;
  l.width = 2 * l.left + 2 * l.half;
  // The third bar's top is always computed; a pair takes one row off the height instead.
  l.height = l.bar_height + l.bar_top[2] + 4 * l.margin + button_height - (mode ? 0 : l.row_step);
  return l;
}

// Also -1 when the stored id no longer belongs to this module's window.
int astrology_window_id() { return own_window() ? astro_win : -1; }

void print_astro_details() {
  if (details.empty()) return;
  add_coloured_text_line(TITLE_COLOUR, CHAT_SERVER, astro_shown.title, -1);
  add_coloured_text_line(DETAILS_COLOUR, CHAT_SERVER, details.c_str(), -1);
}

void reset_astrology() {
  // Must come before the id is dropped, and the ownership check keeps it from destroying another
  // window that was given the same id.
  if (own_window()) win_destroy(astro_win);
  astro_win = -1;
  astro_shown = astro_forecast{};
  details.clear();
  capping_logged = false;
}
