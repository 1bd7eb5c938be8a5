// The indicators window: seven one-letter status lamps, their tooltips, clicks and options
// menu, the window's default place beside the right HUD strip and its saved state. Until the
// window exists the saved values wait in two words (flags and position) and are taken when
// it is made. Main thread only.
#include "hud/indicators.h"

#include <algorithm>
#include <cstring>

#include "chat/console_commands.h"
#include "chat/input_line.h"
#include "chat/server_text.h"
#include "chat/text_buffer.h"
#include "config/client_state.h"
#include "config/translations.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/icon_window.h"
#include "items/counters.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/spells.h"

namespace {

int measure_text(const char* text, float zoom) {
  return win_font_text_width(text, static_cast<int>(strlen(text)), FONT_CATEGORY_UI, zoom);
}
// While no font description is loaded this gives 0 and init_indicators returns without making
// anything.
int fonts_loaded() { return !FontRegistry::instance().descriptions.empty(); }
int measure_line(float zoom) { return win_font_line_height(FONT_CATEGORY_UI, zoom); }

}  // namespace

// Sound, typed commands and font measurements are reached only through these pointers here, so
// replacing one changes every use in the code below.
void (*indicators_sound)(const char* name) = play_named_sound;
void (*indicators_run_line)(char* text, int length) = process_typed_line;
int (*indicators_text_width)(const char* text, float zoom) = measure_text;
int (*indicators_fonts_loaded)() = fonts_loaded;
int (*indicators_line_height)(float zoom) = measure_line;

namespace {

// The low 24 bits hold one bit per indicator, by its index in the list, and a set bit means
// hidden. The three bits above describe the window. With the second indicator hidden and the
// window moved away from its default place the word is 0x1000002.
constexpr uint32_t DISABLED_MASK = 0xFFFFFF;
constexpr uint32_t RELOCATED_BIT = 1u << 24;
constexpr uint32_t BACKGROUND_BIT = 1u << 25;
constexpr uint32_t BORDER_BIT = 1u << 26;
constexpr const char* WINDOW_NAME = "Indicators";

// Lines of the options menu after the window manager's six.
constexpr int MENU_MOVABLE = 7;
constexpr int MENU_BACKGROUND = 8;
constexpr int MENU_BORDER = 9;
constexpr int MENU_RESET_POSITION = 11;
constexpr int MENU_FIRST_INDICATOR = 13;

constexpr float OFF_COLOUR[3] = {0.4f, 0.3f, 0.2f};

// The cast drops the fraction toward zero, so this rounds properly only for values that are not
// negative, such as pixel sizes: 7.5 gives 8.
int round_half_up(float v) { return static_cast<int>(v + 0.5f); }

// Per run: the one container. The indicators and the window live from the first
// init_indicators to destroy_indicators; the saved words from a load to the window's making.
struct indicators_container {
  // An indicator's index here is also its bit in the saved flags and its offset in the options
  // menu.
  std::vector<std::unique_ptr<Indicators::Basic_Indicator>> list;
  int window = -1;
  int64_t menu = -1;
  // An int, as are background_on and border_on, because the options menu is bound to their
  // addresses.
  int movable = 0;
  int width = 0, height = 0;  // pixels, as last fitted
  // While true, fitting keeps the window against the right strip. Making the window movable clears
  // it, and the menu's reset line sets it again.
  bool at_default = true;
  uint32_t saved_flags = 0, saved_position = 0;
  // Tells saved words that happen to be zero from having no saved state at all.
  bool saved_present = false;
  int background_on = 0, border_on = 0;
  int no_indicators_width = 0;  // of the "No Indicators" text at the zoom
  // no_space remembers that the labels are hidden for want of room; refit makes the next fit go
  // through even when the width is unchanged.
  bool no_space = false, refit = false;
  float zoom = 1.0f;                  // the window's UI zoom
  int fitted_screen_w = 0, fitted_screen_h = 0;  // the screen the last fit was for
  int hovered = -1;                   // the indicator whose tooltip shows this frame
};
indicators_container c;

// Margin and padding are rounded separately after scaling: at zoom 1 they are 2 and 5 pixels, at
// zoom 1.5 they are 3 and 8.
int margin() { return round_half_up(2.0f * c.zoom); }
int padding() { return round_half_up(5.0f * c.zoom); }
// The line height is measured at zoom 1 and scaled here, so c.zoom must not also be passed to the
// measurement. A line of 18 pixels at zoom 1 gives 20 with the margin.
int window_height_needed() { return round_half_up(static_cast<float>(indicators_line_height(1.0f)) * c.zoom + margin()); }

// Unlike content_width this leaves out the "No Indicators" text, so with every indicator hidden it
// is just the two margins; the fit at the next draw makes room for the text.
int shown_width_needed() {
  int w = 2 * margin();
  for (const auto& ind : c.list)
    if (!ind->is_hidden()) w += ind->width() + 2 * padding();
  return w;
}

// Packs the state as it is now, in the same layout that init_indicators unpacks. The limit of 24
// keeps indicator bits out of the window's bits.
uint32_t live_flags() {
  uint32_t flags = 0;
  for (size_t i = 0; i < c.list.size() && i < 24; ++i)
    if (c.list[i]->is_hidden()) flags |= 1u << i;
  if (!c.at_default) flags |= RELOCATED_BIT;
  if (c.background_on) flags |= BACKGROUND_BIT;
  if (c.border_on) flags |= BORDER_BIT;
  return flags;
}

void set_window_flag(ui_window* win, uint32_t flag, bool on) {
  if (on)
    win->flags |= flag;
  else
    win->flags &= ~flag;
}

// The indicator under the window x, -1 for none: each shown one covers the open interval from
// its start to its start + label width + 2p.
int indicator_at(int mx) {
  // Steps through the labels exactly as draw_window does, so the two must change together. With
  // margin 2, padding 5 and labels 10 and 8 wide, the first answers to x 3 to 21 and the second to
  // 23 to 39; x 22, the shared edge, belongs to neither.
  int x = margin();
  for (size_t i = 0; i < c.list.size(); ++i) {
    if (c.list[i]->is_hidden()) continue;
    const int end = x + c.list[i]->width() + 2 * padding();
    if (mx > x && mx < end) return static_cast<int>(i);
    x = end;
  }
  return -1;
}

// The order is part of the saved format: moving or inserting an indicator would make stored hidden
// bits apply to a different one.
void create_indicators() {
  using namespace Indicators;
  c.list.push_back(std::make_unique<Parse_Action_Indicator>(day_indicator_str, special_day_active, nullptr, "#day"));
  c.list.push_back(std::make_unique<Basic_Indicator>(harvest_indicator_str, harvesting_in_progress, nullptr));
  c.list.push_back(std::make_unique<Basic_Indicator>(poison_indicator_str, poison_effect_active, nullptr));
  c.list.push_back(std::make_unique<Value_Indicator>(messages_indicator_str, unread_pm_count, nullptr,
                                                     reset_unread_pm_count));
  // The lambda reads ranging_lock at each test, so the lamp follows later changes to it.
  c.list.push_back(std::make_unique<Parse_Action_Indicator>(
      ranginglock_indicator_str, [] { return ranging_lock; }, nullptr, "#keypress #K_RANGINGLOCK"));
  c.list.push_back(std::make_unique<Parse_Action_Indicator>(glowperk_indicator_str, glow_state,
                                                            glow_indicator_refresh, "#glow"));
  // The command is put together once, here; a later change of summon_attack_str is not seen until
  // the list is made again.
  c.list.push_back(std::make_unique<Parse_Action_Indicator>(summon_attack_indicator_str, summon_attack_is_at_will,
                                                            summon_attack_not_set,
                                                            std::string("#") + summon_attack_str));
}

int draw_window(ui_window* win);
int hover_window(ui_window* win, int mx, int my);
int click_window(ui_window* win, int mx, int my, int flags);
int rescale_window(ui_window* win);
int font_changed(ui_window* win, int category);
int menu_handler(ui_window* win, int widget_id, int mx, int my, int line);

// Needs the window and the full list. The bindings hand out addresses inside c and inside the
// indicators, so the menu has to be destroyed before the list is cleared.
void make_options_menu(ui_window* win) {
  std::string text = cm_indicators_str;
  for (const auto& ind : c.list) text += ind->menu_label() + "\n";
  c.menu = win_replace_title_menu(win, cm_title_menu_str, menu_handler);
  ctxmenu_add_text(c.menu, text.c_str(), nullptr);
  ctxmenu_attach_window(c.menu, c.window);
  ctxmenu_bind_bool(c.menu, MENU_MOVABLE, &c.movable, nullptr);
  ctxmenu_bind_bool(c.menu, MENU_BACKGROUND, &c.background_on, nullptr);
  ctxmenu_bind_bool(c.menu, MENU_BORDER, &c.border_on, nullptr);
  for (size_t i = 0; i < c.list.size(); ++i)
    ctxmenu_bind_bool(c.menu, MENU_FIRST_INDICATOR + static_cast<int>(i), c.list[i]->shown_flag(), nullptr);
}

// Only measures and marks; the window itself is resized by the fit at the next draw. c.zoom has to
// be set before the measuring, since update_width reads it.
void rescale(ui_window* win) {
  c.width = c.height = 0;
  c.refit = true;
  c.zoom = win->scale;
  c.no_indicators_width = indicators_text_width(no_indicators_str, c.zoom);
  for (auto& ind : c.list) ind->update_width();
}

int rescale_window(ui_window* win) {
  rescale(win);
  return 1;
}

int font_changed(ui_window* win, int) {
  rescale(win);
  return 1;
}

// Fits the window to a width: at the default place a screen too narrow for it beside the
// right strip and the icon bar hides the labels (width 0) rather than overlap the icon bar.
void fit_to_width(int w) {
  ui_window* win = win_get(c.window);
  if (!win) return;
  const int right = hud_default_width();
  // Room is needed for the bar, the right strip and the icon bar together: with a strip of 64 and
  // icons of 300, a width of 700 needs 1064 pixels and is hidden on a screen 1024 wide. no_space
  // holds the last outcome, so a message appears only when it changes, not at each draw.
  if (c.at_default) {
    if (window_width < w + right + get_icon_window_width()) {
      if (!c.no_space) {
        add_coloured_text_line(0, 3, "No space to show indicators", -1);
        c.no_space = true;
      }
      w = 0;
    } else if (c.no_space) {
      add_coloured_text_line(0, 3, "Now have space now to show indicators", -1);
      c.no_space = false;
    }
  }
  const bool screen_changed = window_width != c.fitted_screen_w || window_height != c.fitted_screen_h;
  // This runs at every draw, so it stops here unless something changed. A new screen size matters
  // only at the default place, which is measured from the right and bottom edges.
  if (w == c.width && !c.refit && !(c.at_default && screen_changed)) return;
  c.height = window_height_needed();
  c.width = w;
  win_resize(c.window, w, c.height);
  // The right edge must stay against the strip, so a change of width also moves the left edge:
  // 1024 - 64 - 200 puts it at 760.
  if (c.at_default) win_move(c.window, -1, 0, window_width - right - w, window_height - c.height);
  c.fitted_screen_w = window_width;
  c.fitted_screen_h = window_height;
  c.refit = false;
}

// The width draw_window uses up, plus the closing margin. Labels of 10 and 8 at zoom 1 give 2 + 20
// + 18 + 2 = 42.
int content_width() {
  int x = margin();
  bool any = false;
  for (const auto& ind : c.list) {
    if (ind->is_hidden()) continue;
    any = true;
    x += 2 * padding() + ind->width();
  }
  if (!any) x += c.no_indicators_width;
  return x + margin();
}

int draw_window(ui_window* win) {
  const int m = margin(), p = padding();
  int x = m;
  bool any = false;
  for (auto& ind : c.list) {
    if (ind->is_hidden()) continue;
    any = true;
    if (!c.no_space) ind->draw_at(x + p);
    x += p + ind->width() + p;
  }
  if (!any && !c.no_space)
    win_font_draw(x, m, no_indicators_str, static_cast<int>(strlen(no_indicators_str)), win->font_category, c.zoom,
                  OFF_COLOUR, 0, 0);
  // The hover handler sets c.hovered between draws, and it is cleared below, so the tooltip goes
  // as soon as the mouse stops hovering over the label.
  if (c.hovered >= 0 && !c.no_space) {
    const std::string text = indicator_tooltip(c.hovered);
    const float zoom = 0.785f * c.zoom;
    const int length = static_cast<int>(text.size());
    const int limit = window_width - 80;
    const int width = std::min(limit, indicators_text_width(text.c_str(), zoom));
    // Window coordinates: a negative x puts the tooltip left of the window, ending one margin
    // before it. If it would start off the screen it goes to the right edge instead: 150 wide with
    // margin 2 gives -152, which fits for a window at 760 but not for one at 100.
    int tx = -width - m;
    if (win->screen_x + tx < 0) tx = win->width;
    static constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
    win_font_draw(tx, m, text.c_str(), length, win->font_category, zoom, WHITE, limit, 1);
  }
  c.hovered = -1;
  // Fitting at each draw is what lets a label hidden or shown from the menu change the window's
  // size without any call from the menu's side.
  indicators_fit_window();
  return 1;
}

int hover_window(ui_window*, int mx, int my) {
  if (my < 0) return 0;
  const int i = indicator_at(mx);
  if (i < 0) return 0;
  // Lights the label for one draw only, as draw_at clears the mark after using it.
  c.list[static_cast<size_t>(i)]->set_mouse_over();
  c.hovered = i;
  return 1;
}

int click_window(ui_window*, int mx, int my, int flags) {
  if (!(flags & CLICK_FLAG_LEFT) || my < 0) return 0;
  const int i = indicator_at(mx);
  if (i < 0) return 0;
  c.list[static_cast<size_t>(i)]->on_click();
  return 1;
}

// Works from the shown labels rather than c.width, which may be 0 while there is no space. The
// caller sets c.refit so that the next draw settles the final size.
void move_to_default_place() {
  c.height = window_height_needed();
  const int w = shown_width_needed();
  win_move(c.window, -1, 0, window_width - hud_default_width() - w, window_height - c.height);
}

int menu_handler(ui_window* win, int widget_id, int mx, int my, int line) {
  // The window manager's own six lines are passed on before anything else, even when win is null.
  if (line >= 0 && line <= 5) return win_title_menu_handler(win, widget_id, mx, my, line);
  if (!win) return 0;
  // Nothing to do here for an indicator's line: its shown flag is bound to the menu, and the next
  // draw refits the window.
  if (line >= MENU_FIRST_INDICATOR) return 1;
  switch (line) {
    case MENU_MOVABLE: {
      // The window's title flag decides the direction, and c.movable is then set to agree with it,
      // whatever value the menu binding left there.
      if (win->flags & WF_TITLE) {
        set_window_flag(win, WF_TITLE | WF_MOVABLE, false);
        c.movable = 0;
      } else {
        set_window_flag(win, WF_TITLE | WF_MOVABLE, true);
        c.movable = 1;
        // The window counts as relocated as soon as it can be dragged, so fitting stops pulling it
        // back. Taking the title bar away again does not undo this.
        c.at_default = false;
      }
      // Keep the window's top edge on the screen whichever way the title bar went.
      if (win->screen_y == win->title_height)
        win_move(win->id, -1, 0, win->screen_x, 0);
      else if (win->screen_y == 0)
        win_move(win->id, -1, 0, win->screen_x, win->title_height);
      return 1;
    }
    // Copies the bound value to the window without flipping it, so the value must already have
    // been changed when this line is handled. The border line works the same way.
    case MENU_BACKGROUND: set_window_flag(win, WF_BACKGROUND, c.background_on != 0); return 1;
    case MENU_BORDER: set_window_flag(win, WF_BORDER, c.border_on != 0); return 1;
    // Resets the place and the look of the window, but leaves the choice of hidden indicators
    // alone.
    case MENU_RESET_POSITION:
      set_window_flag(win, WF_TITLE | WF_MOVABLE | WF_BACKGROUND | WF_BORDER, false);
      c.movable = 0;
      c.at_default = true;
      c.background_on = c.border_on = 0;
      c.refit = true;
      move_to_default_place();
      return 1;
    default: return 0;
  }
}

}  // namespace

namespace Indicators {

// Splits the definition at "||" into label, on text, off text and menu text, with an optional
// fifth for the inactive state. Empty pieces are dropped, not kept as blanks, so "D||||Off||Day"
// yields three parts. With fewer than four all the texts stay unset, and a fifth is taken only
// when there are exactly five.
Basic_Indicator::Basic_Indicator(const char* definition, test_fn state, test_fn inactive_fn)
    : state_test(state), inactive_test(inactive_fn) {
  std::vector<std::string> parts;
  const std::string text = definition ? definition : "";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find("||", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    // At the last piece end is the text's length, so this steps past it and ends the loop.
    start = end + 2;
  }
  if (parts.size() >= 4) {
    label = parts[0];
    on_text = parts[1];
    off_text = parts[2];
    menu_text = parts[3];
    if (parts.size() == 5) inactive_text = parts[4];
  }
}

void Basic_Indicator::colour(float out[3]) const {
  static constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f}, INACTIVE[3] = {0.2f, 0.15f, 0.1f},
                         ON[3] = {0.95f, 0.76f, 0.52f};
  // The first match wins: mouse over, then inactive, then on, then off. An inactive indicator
  // therefore never shows the on colour.
  const float* chosen = mouse_over ? WHITE : inactive() ? INACTIVE : state_on() ? ON : OFF_COLOUR;
  std::copy(chosen, chosen + 3, out);
}

void Basic_Indicator::draw_at(int x) {
  float rgb[3];
  colour(rgb);
  win_font_draw(x, margin(), label.c_str(), static_cast<int>(label.size()), FONT_CATEGORY_UI, c.zoom, rgb, 0, 0);
  mouse_over = false;
}

// The plain indicator has no action, so a click only gives the alert sound; the derived kinds fall
// back to the same sound when theirs is empty.
void Basic_Indicator::on_click() { indicators_sound("alert1"); }

void Basic_Indicator::tooltip_text(std::string& out) const {
  out = inactive() ? inactive_text : state_on() ? on_text : off_text;
}

// The width depends on c.zoom, so it is stale after a zoom or font change until rescale calls this
// again.
int Basic_Indicator::update_width() {
  label_width = indicators_text_width(label.c_str(), c.zoom);
  return label_width;
}

Parse_Action_Indicator::Parse_Action_Indicator(const char* definition, test_fn state, test_fn inactive_fn,
                                               std::string command)
    : Basic_Indicator(definition, state, inactive_fn), action(std::move(command)) {}

void Parse_Action_Indicator::on_click() {
  if (action.empty()) {
    indicators_sound("alert1");
    return;
  }
  indicators_sound("Button Click");
  // The runner takes a writable buffer, so it gets a copy and the stored command stays intact for
  // the next click.
  std::string line = action;
  indicators_run_line(line.data(), static_cast<int>(line.size()));
}

Value_Indicator::Value_Indicator(const char* definition, test_fn count_test, test_fn inactive_fn, void (*fn)())
    : Basic_Indicator(definition, count_test, inactive_fn), action(fn) {}

void Value_Indicator::on_click() {
  if (!action) {
    indicators_sound("alert1");
    return;
  }
  indicators_sound("Button Click");
  action();
}

// Uses the state test as a counter: 3 gives the on text followed by " [3]". Zero, a negative count
// or no test at all gives the off text, and being inactive overrides any count.
void Value_Indicator::tooltip_text(std::string& out) const {
  const int count = state_test ? state_test() : 0;
  if (inactive())
    out = inactive_text;
  else if (count > 0)
    out = on_text + " [" + std::to_string(count) + "]";
  else
    out = off_text;
}

}  // namespace Indicators

// Can be called again with the window in place: it then keeps the list and the live state, and
// only places and sizes the window anew. Without a window it makes one from the saved words, if
// there are any.
void init_indicators() {
  if (!show_indicators || !indicators_fonts_loaded()) return;
  if (c.list.empty()) create_indicators();
  ui_window* win = win_get(c.window);
  // Saved flags are applied only when the window is about to be made. This comes before the width
  // is worked out, because hidden indicators take no room.
  if (!win && c.saved_present) {
    c.at_default = !(c.saved_flags & RELOCATED_BIT);
    for (size_t i = 0; i < c.list.size(); ++i) c.list[i]->set_shown(!(c.saved_flags & (1u << i)));
  }
  const int w = shown_width_needed();
  const int h = window_height_needed();
  int x = window_width - w - hud_default_width(), y = window_height - h;
  // A relocated live window keeps its place, a new one takes the saved place if it was relocated,
  // and otherwise the default place computed above stands.
  if (win && !c.at_default) {
    x = win->screen_x;
    y = win->screen_y;
  } else if (!win && c.saved_present && !c.at_default) {
    // x is in the low 16 bits and y in the high 16: 0x01F402F8 is x 760, y 500.
    x = static_cast<int>(c.saved_position & 0xFFFF);
    y = static_cast<int>(c.saved_position >> 16);
  }
  // The right and bottom limits come first and the zero limit last, so a window larger than the
  // screen starts at 0 and not off the left or top.
  x = std::min(x, window_width - w);
  y = std::min(y, window_height - h);
  if (x < 1) x = 0;
  if (y < 1) y = 0;
  if (win) {
    win_move(c.window, -1, 0, x, y);
    win_resize(c.window, w, h);
    // c.width was not updated by this direct resize, so the next fit must not be skipped on its
    // account.
    c.refit = true;
  } else {
    c.window = win_create(WINDOW_NAME, -1, 0, x, y, w, h,
                          WF_OPEN_AT_CREATE | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
    win = win_get(c.window);
    if (!win) {
      // With the id back at -1 a later call tries to make the window again.
      c.window = -1;
      LOG_ERROR("%s: Failed to create indicators window", __FILE__);
      return;
    }
    win_set_handler(c.window, WHK_DRAW, draw_window);
    win_set_handler(c.window, WHK_HOVER, hover_window);
    win_set_handler(c.window, WHK_CLICK, click_window);
    win_set_handler(c.window, WHK_RESCALE, rescale_window);
    win_set_handler(c.window, WHK_NEW_FONT, font_changed);
    // Takes the window's real zoom and measures the labels at it. The size passed to win_create
    // was worked out before this, so the first draw corrects it.
    rescale(win);
    c.background_on = (c.saved_flags & BACKGROUND_BIT) ? 1 : 0;
    c.border_on = (c.saved_flags & BORDER_BIT) ? 1 : 0;
    set_window_flag(win, WF_BACKGROUND, c.background_on != 0);
    set_window_flag(win, WF_BORDER, c.border_on != 0);
  }
  if (!ctxmenu_is_valid(c.menu)) make_options_menu(win);
}

void show_indicators_window() {
  if (show_indicators && win_get(c.window)) win_show(c.window);
}

void hide_indicators_window() {
  if (win_get(c.window)) win_hide(c.window);
}

// The order matters: the state is saved while the window and the list still exist, the menu goes
// before the indicators it is bound to, and the list is cleared last. A later init_indicators then
// brings back the saved flags and position.
void destroy_indicators() {
  if (ui_window* win = win_get(c.window)) {
    get_indicators_packed_options(&c.saved_flags, &c.saved_position);
    c.saved_present = true;
    // The options menu is the window's title menu: freed here, not again with the window.
    win->title_menu = -1;
  }
  if (ctxmenu_is_valid(c.menu)) ctxmenu_destroy(c.menu);
  if (win_get(c.window)) win_destroy(c.window);
  c.window = -1;
  c.menu = -1;
  c.list.clear();
}

// The width taken up beside the right strip: 0 when the window is off, hidden or relocated, and
// also while there is no space, since the fitted width is then 0.
int indicators_window_default_width() {
  return show_indicators && win_is_shown(c.window) && c.at_default ? c.width : 0;
}

void toggle_indicators(int* flag) {
  *flag = !*flag;
  if (*flag) {
    // Before the game's HUD exists the HUD's set-up makes the window.
    if (!in_game_hud_windows_exist()) return;
    init_indicators();
    show_indicators_window();
  } else {
    hide_indicators_window();
  }
}

// The live window is the source when there is one; otherwise the saved words are handed back
// unchanged, so saving before the window exists loses nothing.
void get_indicators_packed_options(uint32_t* flags, uint32_t* position) {
  const ui_window* win = win_get(c.window);
  if (!win) {
    *flags = c.saved_flags;
    *position = c.saved_position;
    return;
  }
  *flags = live_flags();
  *position = static_cast<uint32_t>(win->screen_y & 0xFFFF) << 16 | static_cast<uint32_t>(win->screen_x & 0xFFFF);
}

// Only stores the words. A window that already exists is not changed by them, and they are
// overwritten from it when it is destroyed.
void set_indicators_packed_options(uint32_t flags, uint32_t position) {
  c.saved_flags = flags;
  c.saved_position = position;
  c.saved_present = true;
}

void save_indicators_options(const char* section) {
  uint32_t flags, position;
  get_indicators_packed_options(&flags, &position);
  client_state_write_int(section, "pos_x", static_cast<int>(position & 0xFFFF));
  client_state_write_int(section, "pos_y", static_cast<int>(position >> 16));
  client_state_write_uint(section, "disabled_flags", flags & DISABLED_MASK);
  client_state_write_bool(section, "relocated", (flags & RELOCATED_BIT) != 0);
  client_state_write_bool(section, "background_on", (flags & BACKGROUND_BIT) != 0);
  client_state_write_bool(section, "border_on", (flags & BORDER_BIT) != 0);
}

void load_indicators_options(const char* section) {
  // The current saved values serve as defaults, so a key missing from the section leaves its
  // setting as it was.
  const int x = client_state_read_int(section, "pos_x", static_cast<int>(c.saved_position & 0xFFFF));
  const int y = client_state_read_int(section, "pos_y", static_cast<int>(c.saved_position >> 16));
  // Masked so that stray high bits in the stored number cannot switch the window's own bits; those
  // come from the three separate keys below.
  uint32_t flags = client_state_read_uint(section, "disabled_flags", c.saved_flags & DISABLED_MASK) & DISABLED_MASK;
  if (client_state_read_bool(section, "relocated", (c.saved_flags & RELOCATED_BIT) != 0)) flags |= RELOCATED_BIT;
  if (client_state_read_bool(section, "background_on", (c.saved_flags & BACKGROUND_BIT) != 0)) flags |= BACKGROUND_BIT;
  if (client_state_read_bool(section, "border_on", (c.saved_flags & BORDER_BIT) != 0)) flags |= BORDER_BIT;
  // Each coordinate is cut to 16 bits before packing, otherwise a negative x would overwrite y in
  // the high half.
  set_indicators_packed_options(flags, static_cast<uint32_t>(y & 0xFFFF) << 16 | static_cast<uint32_t>(x & 0xFFFF));
}

int indicators_window_id() { return c.window; }
int indicators_options_menu_id() { return static_cast<int>(c.menu); }

// The list keeps ownership, so the pointer is good only until destroy_indicators. Any index
// outside the list, -1 included, gives null.
Indicators::Basic_Indicator* get_indicator(int index) {
  return index >= 0 && static_cast<size_t>(index) < c.list.size() ? c.list[static_cast<size_t>(index)].get() : nullptr;
}

void indicators_fit_window() { fit_to_width(content_width()); }

// Empty for an index without an indicator.
std::string indicator_tooltip(int index) {
  std::string text;
  if (const Indicators::Basic_Indicator* ind = get_indicator(index)) ind->tooltip_text(text);
  return text;
}

// Takes the same path as a choice in the real menu, but does not touch the bound values, so for
// the background and border lines they must be set beforehand.
int indicators_menu_choice(int line) { return menu_handler(win_get(c.window), -1, 0, 0, line); }
int indicators_at_default_place() { return c.at_default ? 1 : 0; }
int indicators_no_space() { return c.no_space ? 1 : 0; }

// Destroying comes first because the assignment wipes the window and menu ids needed for it. The
// assignment also clears the state that destroy_indicators has just saved.
void reset_indicators_for_tests() {
  destroy_indicators();
  c = indicators_container{};
}
