// The HUD timer: its record, the half-second count, the mouse on its row, the row's context
// menu with the "Set Time" prompt, and the row's drawing inside the misc window.
//
// Invariants: current and start stay within 0 .. maximum; the menu exists only while the row
// is shown, attached to the row's place as last drawn.
//
// Main thread only (the periodic tasks of the main loop count it, so the count never races
// the drawing or the clicks).
#include "hud/hud_timer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chat/input_popup.h"
#include "chat/text_buffer.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/hud.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/window_text.h"
#include "ui/windows.h"

namespace {

// 9 x 60 + 59, the largest value that fits the row's single minute digit. The row is measured for
// three digits, so a larger maximum would need a wider layout.
constexpr int MAXIMUM_SECONDS = 599;
constexpr int FIRST_SECONDS = 90;
// Wheel steps in seconds: with ctrl, with alt, and plain.
constexpr int FINE_STEP = 1;
constexpr int COARSE_STEP = 30;
constexpr int STEP = 5;
// These masks are tested against the click flags and match SDL's modifier bits, each covering the
// left and the right key.
constexpr int CTRL_KEYS = 0xC0;
constexpr int ALT_KEYS = 0x300;
constexpr int SHIFT_KEYS = 0x3;
// The prompt: four digits in five columns, kept 10 pixels clear of the strips.
constexpr int PROMPT_CHARS = 4;
constexpr int PROMPT_COLUMNS = 5;
constexpr int PROMPT_GAP = 10;
constexpr int CONSOLE_COLOUR = 3;

enum menu_line : int {
  LINE_CHANGE_MODE = 0,
  LINE_KEEP_STATE = 1,
  LINE_START_STOP = 3,
  LINE_SET_TIME = 4,
  LINE_RESET = 5,
  LINE_HELP = 7,
};

// Filled by position, so reordering the fields of hud_timer_record changes what these values mean.
// The timer begins as a stopped countdown at 90 seconds, shown as 1:30.
constexpr hud_timer_record FIRST_RECORD = {false, false, FIRST_SECONDS, FIRST_SECONDS, true, false, MAXIMUM_SECONDS};

// Per misc window: the row's measures, its menu and the y it was last drawn at; the prompt
// lives until the misc window goes.
float zoom = 1.0f;
int row_width = 0;
int row_height = 0;
int64_t menu_id = -1;
int last_y = -1;
text_input_popup prompt{};
bool prompt_made = false;

// Clamps while the value is still a long, so that huge numbers are cut to the maximum before they
// are narrowed to int: 700 becomes 599 and -5 becomes 0.
int clamp_seconds(long value) { return static_cast<int>(std::clamp(value, 0L, static_cast<long>(hud_timer.maximum))); }

void start_stop() { hud_timer.running = !hud_timer.running; }

// Leaves `running` alone, so a timer that is counting carries on from the reset value.
void reset_value() { hud_timer.current = hud_timer.countdown ? hud_timer.start : 0; }

char mode_letter() { return hud_timer.countdown ? countdown_str[0] : stopwatch_str[0]; }

int prompt_typed(const char* text, void*) {
  hud_timer_set_time(text);
  return 1;
}

void open_prompt() {
  // The one prompt record is reused, so an earlier prompt has to be released before ipu_setup
  // fills the record again.
  if (prompt_made) ipu_release(&prompt);
  ipu_setup(&prompt, -1, PROMPT_CHARS, 1, PROMPT_COLUMNS, nullptr, prompt_typed);
  prompt_made = true;
  if (ipu_show(&prompt, hud_timer_popup_title_str) != 1) return;
  const ui_window* popup = win_get(prompt.popup_window);
  if (!popup) return;
  // Places the prompt in the lower right corner of the free area. In a 1024 x 768 window at scale
  // 1, a 200 x 100 popup goes to x = 1024 - 64 - 200 - 10 = 750 and y = 768 - 100 - 49 - 10 = 609.
  win_move(popup->id, -1, 0, window_width - hud_strip_width - popup->width - PROMPT_GAP,
           window_height - popup->height - hud_strip_height - PROMPT_GAP);
}

int menu_chosen(ui_window*, int, int, int, int line) {
  switch (line) {
    case LINE_CHANGE_MODE: hud_timer_change_mode(); return 1;
    case LINE_START_STOP: start_stop(); return 1;
    case LINE_SET_TIME: open_prompt(); return 1;
    case LINE_RESET: reset_value(); return 1;
    case LINE_HELP: {
      const char* help = option_description("view_hud_timer", INI_FILE_VAR);
      if (help) add_coloured_text_line(CONSOLE_COLOUR, CHAT_SERVER, help, -1);
      return 1;
    }
    // The keep-state line ends up here as well; it is bound directly to hud_timer_keep_state when
    // the menu is made.
    default: return 0;
  }
}

void menu_pre_show(ui_window*, int, int, int, ui_window*) {
  // A stopwatch has no start value to set, and hud_timer_set_time ignores input in that mode, so
  // the line is greyed out.
  ctxmenu_grey_line(menu_id, LINE_SET_TIME, !hud_timer.countdown);
}

void drop_menu() {
  if (ctxmenu_is_valid(menu_id)) ctxmenu_destroy(menu_id);
  menu_id = -1;
}

}  // namespace

hud_timer_record hud_timer = FIRST_RECORD;
void (*hud_timer_sound)(const char* name) = play_named_sound;

void reset_hud_timer() { hud_timer = FIRST_RECORD; }

// The phase flips on each call, even while the timer is stopped. With the phase false at the
// start, the first call just flips it, the second takes 90 to 89, and so on once a second. The
// first second after a start can therefore be up to half a second short.
void tick_hud_timer() {
  hud_timer_record& t = hud_timer;
  if (t.running && t.phase) {
    if (t.countdown) {
      // Once at 0 the countdown stays there, silent, until it is reset.
      if (t.current > 0 && --t.current == 0) hud_timer_sound("alert1");
    } else {
      ++t.current;
    }
    if (t.current > t.maximum || t.current < 0) t.current = 0;
  }
  t.phase = !t.phase;
}

void hud_timer_change_mode() {
  hud_timer_record& t = hud_timer;
  t.countdown = !t.countdown;
  // Without keep-state the timer stops at the new mode's first value. With it, value and running
  // state carry over, and on entering countdown the current value also becomes the start: a
  // stopwatch running at 42 turns into a countdown running from 42, and a reset returns to 42.
  if (!hud_timer_keep_state) {
    t.running = false;
    t.current = t.countdown ? t.start : 0;
  } else if (t.countdown) {
    t.start = t.current;
  }
}

int timer_click(int flags) {
  hud_timer_record& t = hud_timer;
  // The wheel is handled first, so shift with the wheel does not change the mode. Wheel up lowers
  // the start and wheel down raises it: from 90, a plain step down gives 95 and alt with a step up
  // gives 60. Ctrl wins when alt is held too.
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    if (!t.countdown) return 1;
    const int step = (flags & CTRL_KEYS) ? FINE_STEP : (flags & ALT_KEYS) ? COARSE_STEP : STEP;
    const long wanted = static_cast<long>(t.start) + ((flags & CLICK_FLAG_WHEEL_UP) ? -step : step);
    t.start = clamp_seconds(wanted);
    t.current = t.start;
    t.running = false;
    return 1;
  }
  // Shift is tested before the buttons, so a shifted click with any button changes the mode. A
  // plain right click just makes the sound, since the context menu is attached to the row
  // separately.
  if (flags & SHIFT_KEYS) {
    hud_timer_change_mode();
    hud_timer_sound("Window Close");
  } else if (flags & CLICK_FLAG_MIDDLE) {
    reset_value();
    hud_timer_sound("Button Click");
  } else if (flags & CLICK_FLAG_LEFT) {
    start_stop();
    hud_timer_sound("Button Click");
  } else {
    hud_timer_sound("Button Click");
  }
  return 1;
}

void timer_hover() { hud_timer.show_mode_name = true; }

// Works on the leading number: "120" gives 120, "45x" gives 45, "9999" is cut to 599 and "abc"
// gives 0. In stopwatch mode the text is ignored.
void hud_timer_set_time(const char* text) {
  if (!text || !*text || !hud_timer.countdown) return;
  errno = 0;
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (end == text) value = 0;  // no digits: read as 0
  if (errno == ERANGE) value = value < 0 ? LONG_MIN : LONG_MAX;
  hud_timer.running = false;
  hud_timer.start = clamp_seconds(value);
  hud_timer.current = hud_timer.start;
}

void timer_row_layout(const ui_window* win) {
  if (!win) return;
  zoom = win->scale;
  const int category = win->font_category;
  const int first = std::max(win_font_text_width(countdown_str, countdown_str[0] ? 1 : 0, category, zoom),
                             win_font_text_width(stopwatch_str, stopwatch_str[0] ? 1 : 0, category, zoom));
  // Measures the widest text the row can need: the wider of the two mode letters, a colon and
  // three of the widest digits. The size therefore doesn't jump as the digits change.
  const int needed = first + win_font_text_width(":", 1, category, zoom) + 3 * font_widest_digit_width(category, zoom);
  const float room = static_cast<float>(win->width) - 4.0f * win->scale;
  // Shrinks the text when it is wider than the window less 4 scaled pixels: with 60 pixels of room
  // and 75 needed, the zoom is multiplied by 0.8. The row height is taken afterwards, so it
  // follows the reduced zoom.
  if (needed > 0 && room < static_cast<float>(needed)) zoom *= std::max(0.0f, room) / static_cast<float>(needed);
  row_width = needed;
  row_height = win_font_line_height(category, zoom);
}

int timer_row_height() { return view_hud_timer ? row_height : 0; }

bool timer_row_hit(const ui_window* win, int x, int y) {
  // The row covers y from last_y - row_height up to but not including last_y. A last_y of -1 means
  // that nothing has been drawn yet, so nothing is hit.
  return win && view_hud_timer && last_y >= 0 && x >= 0 && x < win->width && y >= last_y - row_height && y < last_y;
}

int draw_timer_row(ui_window* win, int y) {
  // The menu's region is fixed when it is attached, so a row that moves needs a new menu. This has
  // to compare against the previous draw's position, before last_y is updated below.
  if (ctxmenu_is_valid(menu_id) && (!view_hud_timer || y != last_y)) drop_menu();
  if (view_hud_timer && !ctxmenu_is_valid(menu_id)) {
    menu_id = ctxmenu_create(hud_timer_cm_str, menu_chosen);
    ctxmenu_set_pre_show(menu_id, menu_pre_show);
    ctxmenu_bind_bool(menu_id, LINE_KEEP_STATE, &hud_timer_keep_state, nullptr);
    ctxmenu_attach_region(menu_id, win->id, 0, y - row_height, win->width, row_height);
  }
  // prompt_typed does not release the prompt itself; the first draw that finds the popup closed
  // does it here.
  if (prompt_made && (!view_hud_timer || !win_is_shown(prompt.popup_window))) {
    ipu_release(&prompt);
    prompt_made = false;
  }
  last_y = y;
  if (!view_hud_timer) return 0;
  char text[16];
  snprintf_capped(text, sizeof(text), "%c%1d:%02d", mode_letter(), hud_timer.current / 60, hud_timer.current % 60);
  const double r = hud_timer.running ? 0.5 : 1.0, g = hud_timer.running ? 1.0 : 0.5;
  render_text(win->width / 2, y - row_height, text, strlen(text), win->font_category, TEXT_OPTION_SCALE,
              static_cast<double>(zoom), TEXT_OPTION_HALIGN, 1, TEXT_OPTION_TEXT_COLOUR, r, g, 0.5,
              TEXT_OPTION_LIST_END);
  if (hud_timer.show_mode_name) {
    // The flag lasts for one draw, so the label disappears unless timer_hover sets it again.
    hud_timer.show_mode_name = false;
    const char* name = hud_timer.countdown ? countdown_str : stopwatch_str;
    const float label_zoom = win->small_zoom;
    render_text(-5, y - row_height / 2, name, strlen(name), win->font_category, TEXT_OPTION_SCALE,
                static_cast<double>(label_zoom), TEXT_OPTION_HALIGN, 2, TEXT_OPTION_VALIGN, 3,
                TEXT_OPTION_DROP_SHADOW, 1, TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0, TEXT_OPTION_LIST_END);
  }
  return row_height;
}

void destroy_timer_menu() {
  drop_menu();
  if (prompt_made) ipu_release(&prompt);
  prompt_made = false;
  // Makes timer_row_hit refuse points until the row is drawn again. The timer record is untouched,
  // so the count goes on without the row.
  last_y = -1;
}
