// The "Select Login" window of the password manager: the saved user names (and, when asked,
// their passwords) in rows beside a scrollbar, with a "Show Passwords" box below. A left
// click on a row logs in at once, a right click only fills the login fields. Its state lives
// while the window does; the store it lists is the manager's one instance, reloaded each
// time the window is opened from the icon. Main thread only.
#include <algorithm>
#include <memory>
#include <string>

#include "config/translations.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "login/login.h"
#include "login/passmngr.h"
#include "net/connection.h"
#include "ui/basic_widgets.h"
#include "ui/named_colours.h"
#include "ui/scrollbar.h"
#include "ui/window_text.h"
#include "ui/windows.h"

namespace {

// Widget ids within the list window. The scrollbar is created once, while the box and label are
// destroyed and made again by every layout.
constexpr uint32_t LIST_SCROLLBAR = 1;
constexpr uint32_t SHOW_PASSWORDS_BOX = 2;
constexpr uint32_t SHOW_PASSWORDS_LABEL = 3;
constexpr int MIN_LIST_HEIGHT_IN_BOXES = 4;  // the box and label still fit with no logins
constexpr float LIST_SCREEN_SHARE = 0.8f;    // of the screen height, at most, for the rows

// Per window: made by the icon's first click, freed with the window.
struct list_window_state {
  int window_id = -1;
  int show_passwords = 0;  // bound to the check box
  int highlighted = -1;    // row under the mouse in the last hover, -1 none
  int rows = 0;            // rows shown
  int spacing = 0;         // pixels
  int widest_name = 0;     // pixels
  int width = 0, height = 0;
};
std::unique_ptr<list_window_state> list_window;

int text_width(const std::string& text, float scale) {
  return win_font_text_width(text.c_str(), static_cast<int>(text.size()), FONT_CATEGORY_UI, scale);
}

// Distance from the top of one row to the next. Drawing, hovering and clicking all use it, so a
// pixel maps to the row drawn there; list_window must exist.
int row_pitch(const ui_window* win) { return win->line_height + list_window->spacing; }

// Strictly inside the rows' area, left of the scrollbar.
bool inside_list_area(const ui_window* win, int x, int y) {
  const int spacing = list_window->spacing;
  // With y strictly greater than the spacing, the row divisions in hover_list and click_list never
  // start from a negative number.
  return spacing < y && y < win->height - spacing && spacing < x && x < win->width - spacing - win->box_size;
}

// Declared early because layout_list installs it as a handler and it calls layout_list in turn.
int option_click(ui_widget* w, int, int, int, void*);

// Recomputes the whole geometry from the current scale, font, screen size and entries, so it can
// be called again whenever one of them changes. The order matters: the rows give the list height,
// the label must exist before its width is read, and the final size is needed to place the
// scrollbar and the window.
void layout_list(ui_window* win) {
  Password_Manaager::Logins* logins = passmngr_ensure();
  if (!logins || !list_window) return;
  list_window_state& state = *list_window;
  const float s = win->scale;
  const int lh = win->line_height, box = win->box_size;
  const int count = static_cast<int>(logins->entries().size());

  // Adding 0.5 rounds to the nearest pixel: scale 1.25 gives 12.5 and then 13.
  state.spacing = static_cast<int>(10 * s + 0.5f);
  const int spacing = state.spacing;
  // Each row needs its line and a gap, with one extra gap above the first. At screen height 600,
  // line height 20 and spacing 10 this is (480 - 10) / 30, so 15 rows.
  const int fitting = static_cast<int>((LIST_SCREEN_SHARE * static_cast<float>(window_height) - spacing) /
                                       static_cast<float>(lh + spacing));
  state.rows = std::max(0, std::min(count, fitting));
  // There is a gap above, between and below the rows: 15 rows of 20 with 16 gaps of 10 make 460
  // pixels.
  const int list_height = std::max(state.rows * lh + (state.rows + 1) * spacing, MIN_LIST_HEIGHT_IN_BOXES * box);

  state.widest_name = 0;
  int widest_password = 0;
  // Measures all entries, not just the visible ones, so the columns keep their place while the
  // list scrolls.
  for (const Password_Manaager::login_entry& entry : logins->entries()) {
    state.widest_name = std::max(state.widest_name, text_width(entry.user_name, s));
    widest_password = std::max(widest_password, text_width(entry.password, s));
  }
  // The box is the scrollbar's column; the two gaps lie on either side of the names. The password
  // column adds its own width and one more gap.
  int width = box + state.widest_name + 2 * spacing;
  if (state.show_passwords) width += spacing + widest_password;

  const int id = win->id;
  wgt_destroy(id, SHOW_PASSWORDS_BOX);
  wgt_destroy(id, SHOW_PASSWORDS_LABEL);
  // The smaller of box and text line is centred on the taller: with a box of 20 and a line of 16,
  // the label starts 2 pixels lower.
  const int box_y = box >= lh ? list_height : list_height + (lh - box) / 2;
  const int label_y = lh >= box ? list_height : list_height + (box - lh) / 2;
  // The check box keeps a pointer into the state, so the state must outlive the window.
  wgt_add_checkbox_full(id, SHOW_PASSWORDS_BOX, nullptr, spacing, box_y, box, box, s, 0, &state.show_passwords);
  wgt_add_label_full(id, SHOW_PASSWORDS_LABEL, nullptr, 2 * spacing + box, label_y, 0, s, show_passwords_str);
  wgt_set_click_handler(id, SHOW_PASSWORDS_BOX, &option_click);
  wgt_set_click_handler(id, SHOW_PASSWORDS_LABEL, &option_click);
  const int label_width = std::max(0, wgt_width(id, SHOW_PASSWORDS_LABEL));

  state.height = list_height + spacing + std::max(box, lh);
  state.width = std::max(width, 2 * box + 4 * spacing + label_width);
  // The bar starts one box below the top and ends at the bottom edge, leaving the corner above it
  // free.
  wgt_resize(id, LIST_SCROLLBAR, box, state.height - box);
  wgt_move(id, LIST_SCROLLBAR, state.width - box, box);
  // The last position still fills the view: 20 logins in 15 rows give a maximum of 5, which shows
  // entries 5 to 19.
  wgt_scrollbar_set_max(id, LIST_SCROLLBAR, std::max(0, count - state.rows));

  win_resize(id, state.width, state.height);
  // Centres the window in the right half of the screen: 1000 wide with a window of 300 gives x =
  // 600. A window of 700 would start at 400 and run over the edge, so the next line moves it to
  // 290 with spacing 10.
  int x = window_width / 2 + (window_width / 2 - state.width) / 2;
  if (x + state.width > window_width) x = window_width - state.width - spacing;
  win_move(id, -1, 0, x, (window_height - state.height) / 2);
}

int option_click(ui_widget* w, int, int, int, void*) {
  if (!list_window) return 0;
  // The box flips its own value; the label is flipped here.
  if (w->id == SHOW_PASSWORDS_LABEL) {
    wgt_button_click_sound();
    list_window->show_passwords = !list_window->show_passwords;
  }
  // The layout destroys and recreates both widgets, including the one clicked, so w must not be
  // read after this call.
  if (ui_window* win = win_get(list_window->window_id)) layout_list(win);
  return 1;
}

int display_list(ui_window* win) {
  Password_Manaager::Logins* logins = passmngr_ensure();
  // The store becomes unavailable when the option is switched off while the window is open; the
  // window then hides itself at its next draw.
  if (!logins || !list_window) {
    win_hide(win->id);
    return 1;
  }
  const list_window_state& state = *list_window;
  const auto& entries = logins->entries();
  const int first = std::max(0, wgt_scrollbar_get_pos(win->id, LIST_SCROLLBAR));
  const float white[3] = {1.0f, 1.0f, 1.0f};
  float highlight[3];
  named_colour_rgb("global.mousehighlight", highlight);
  // The row count dates from the last layout and the entries may have changed since, hence the
  // second bound.
  for (int row = 0; row < state.rows && first + row < static_cast<int>(entries.size()); ++row) {
    const Password_Manaager::login_entry& entry = entries[static_cast<size_t>(first + row)];
    const float* colour = row == state.highlighted ? highlight : white;
    const int y = state.spacing + row * row_pitch(win);
    win_font_draw(state.spacing, y, entry.user_name.c_str(), static_cast<int>(entry.user_name.size()),
                  FONT_CATEGORY_UI, win->scale, colour, 0, 0);
    if (state.show_passwords)
      win_font_draw(2 * state.spacing + state.widest_name, y, entry.password.c_str(),
                    static_cast<int>(entry.password.size()), FONT_CATEGORY_UI, win->scale, colour, 0, 0);
  }
  // Hovering has to set the row again before the next draw, so the highlight disappears once the
  // mouse leaves the rows.
  list_window->highlighted = -1;
  return 1;
}

int hover_list(ui_window* win, int x, int y) {
  if (!list_window || !inside_list_area(win, x, y)) return 0;
  // Counts from the top visible row, without the scroll position. With spacing 10 and pitch 30, y
  // = 45 gives row 1; the gap below a row belongs to that row.
  list_window->highlighted = (y - list_window->spacing) / row_pitch(win);
  return 1;
}

int click_list(ui_window* win, int x, int y, int flags) {
  if (!list_window) return 0;
  // The wheel is handled before the area test, so it scrolls from anywhere in the window that
  // passes its clicks here.
  if (flags & CLICK_FLAG_WHEEL_UP) return wgt_scrollbar_step_up(win->id, LIST_SCROLLBAR), 1;
  if (flags & CLICK_FLAG_WHEEL_DOWN) return wgt_scrollbar_step_down(win->id, LIST_SCROLLBAR), 1;
  const bool left = flags & CLICK_FLAG_LEFT, right = flags & CLICK_FLAG_RIGHT;
  if (!(left || right) || !inside_list_area(win, x, y)) return 0;
  Password_Manaager::Logins* logins = passmngr_ensure();
  if (!logins) return 0;
  // Scroll position plus visible row gives the entry: position 5 and row 1 select entry 6.
  const int index = std::max(0, wgt_scrollbar_get_pos(win->id, LIST_SCROLLBAR)) +
                    (y - list_window->spacing) / row_pitch(win);
  if (index >= static_cast<int>(logins->entries().size())) return 0;
  // Copies: a log-in may reload or change the list.
  const Password_Manaager::login_entry entry = logins->entries()[static_cast<size_t>(index)];
  set_login_name(entry.user_name.c_str());
  set_login_password(entry.password.c_str());
  wgt_button_click_sound();
  // Hiding instead of destroying keeps the state, including the choice to show passwords, for the
  // next opening.
  win_hide(win->id);
  if (left) send_login_request();
  return 1;
}

// Serves showing as well as rescaling, because the icon reloads the entries before it shows the
// window again.
int layout_handler(ui_window* win) {
  layout_list(win);
  return 1;
}

int font_change_list(ui_window* win, int category) {
  if (category != win->font_category) return 0;
  layout_list(win);
  return 1;
}

void create_list_window() {
  const int id = win_create(login_select_window_str, -1, 0, 0, 0, 0, 0,
                            WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                                WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
  ui_window* win = win_get(id);
  if (!win) return;
  // Stored only once the window exists; after a failed creation the next icon click tries again.
  list_window->window_id = id;
  win_set_handler(id, WHK_DRAW, &display_list);
  win_set_handler(id, WHK_HOVER, &hover_list);
  win_set_handler(id, WHK_CLICK, &click_list);
  win_set_handler(id, WHK_SHOW, &layout_handler);
  win_set_handler(id, WHK_RESCALE, &layout_handler);
  win_set_handler(id, WHK_NEW_FONT, &font_change_list);
  // Must come before the first layout, which only resizes and moves the scrollbar. Its zero
  // geometry is filled in there.
  wgt_add_scrollbar_full(id, LIST_SCROLLBAR, nullptr, 0, 0, 0, 0, win->scale, 0, 0, 1, 0);
  layout_list(win);
}

}  // namespace

void passmngr_toggle_list_window() {
  if (!passmngr_enabled) return;
  if (!list_window) list_window = std::make_unique<list_window_state>();
  Password_Manaager::Logins* logins = passmngr_ensure();
  if (!logins) return;
  // Runs before the toggle, so that the layout done on showing counts the fresh entries.
  logins->load();
  if (win_get(list_window->window_id))
    win_toggle(list_window->window_id);
  else
    create_list_window();
}

void passmngr_close_list_window() {
  if (!list_window) return;
  // The window goes first, since its check box still points into the state freed below.
  if (win_get(list_window->window_id)) win_destroy(list_window->window_id);
  list_window.reset();
}

void passmngr_layout_list_window() {
  if (!passmngr_enabled || !list_window) return;
  if (ui_window* win = win_get(list_window->window_id)) layout_list(win);
}

int passmngr_list_window_id() { return list_window && win_get(list_window->window_id) ? list_window->window_id : -1; }
