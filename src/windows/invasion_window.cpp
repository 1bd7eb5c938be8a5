// The "Invasion" window (managed window 13): the command lists and the selected list's commands
// in two row panels, the eight input fields, the buttons that make lists, run sequences and
// launch, append or replace commands, the commands menu and the title-menu switches of safe
// mode and map confirmation. What the buttons do works without the window (invasion.cpp); this
// file places, draws and routes input. Main thread only.
#include "windows/invasion_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chat/input_popup.h"
#include "config/string_utils.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/widgets.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "windows/invasion.h"
#include "windows/questlog_window.h"

namespace invasion_window {

namespace {
constexpr uint32_t LISTS_SCROLLBAR_ID = 1, NEW_LIST_ID = 2, RELOAD_ID = 3, COMMANDS_SCROLLBAR_ID = 4,
                   START_ID = 5, STOP_ID = 6, LAUNCH_ID = 7, APPEND_ID = 8, REPLACE_ID = 9;
// Field widgets are numbered upwards from here, clear of the fixed ids 1 to 9 above.
constexpr uint32_t FIRST_FIELD_WIDGET_ID = 101;
// The title menu's own lines follow the six standard ones and a separator.
constexpr int STANDARD_TITLE_LINES = 6, LINE_SAFE_MODE = 7, LINE_MAP_CONFIRMATION = 8, LINE_RESET = 9;
constexpr const char* TITLE_MENU_LINES = "--\nEnable Safe Mode\nEnable Map Confirmation\nReset Session";
// The separator counts as a line, so command_menu_selected receives 0 for delete and 2 for edit.
constexpr const char* COMMAND_MENU_LINES = "Delete Selected Command\n--\nEdit Selected Command";
constexpr const char* NEW_LIST_PROMPT = "Enter Command List Name";
constexpr int NEW_LIST_NAME_MAX = 41, NEW_LIST_COLUMNS = 30;
constexpr int HELP_RIGHT_MARGIN = 80;
constexpr float HELP_ZOOM = 0.785f;
constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f};
constexpr float TOTAL_COLOUR[3] = {0.5f, 0.5f, 1.0f};
constexpr uint32_t WINDOW_FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                                  WF_RESIZABLE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER |
                                  WF_OPAQUE_TOGGLE;

struct Button {
  uint32_t id;
  const char* text;
  const char* help;
};
constexpr Button BUTTONS[] = {{NEW_LIST_ID, "+", "Add command list"},
                              {RELOAD_ID, "^", "Reload command lists"},
                              {START_ID, ">", "Start command sequence"},
                              {STOP_ID, "X", "Stop command sequence"},
                              {LAUNCH_ID, ">", "Launch invasion"},
                              {APPEND_ID, "+", "Append to current command list"},
                              {REPLACE_ID, "><", "Replace current command in list"}};

// Per window lifetime: the prompt of new list names and the size last drawn.
text_input_popup new_list_prompt{};
bool new_list_prompt_ready = false;
// Handed to double_click_confirmed by address, so it must outlive a single click.
uint32_t last_command_click = 0;  // win_clock ms
// The size at the last draw; draw_window compares it with the current one to lay out again only
// when a drag has really changed something.
int drawn_width = 0, drawn_height = 0;

Invasion_Window& w() { return window; }

// Row under the pointer, counted from the start of the list and not from the top of the panel, or
// -1 outside or on the edge. With the scrollbar at 3, panel y 5 and rows 20 high, my 50 gives 3 +
// 45 / 20 = 5. The result can lie past the last row, so callers compare it with the list's size
// before indexing.
int64_t panel_row_at(const List_Panel& panel, int mx, int my) {
  if (mx <= panel.x || mx >= panel.x + panel.width || my <= panel.y || my >= panel.y + panel.height) return -1;
  const int top = std::max(0, wgt_scrollbar_get_pos(w().window_id, static_cast<uint32_t>(panel.scrollbar_id)));
  return top + (my - panel.y) / std::max(1, panel.row_height);
}

// At least 1, also before the first layout when the heights may still be 0, so the scroll
// arithmetic never works with an empty page.
int64_t visible_rows(const List_Panel& panel) { return std::max(1, panel.height / std::max(1, panel.row_height)); }

// The scrollbar's maximum leaves the last page in view.
void fit_scrollbar(const List_Panel& panel, size_t rows) {
  // 30 rows with 10 visible give a maximum of 20, where rows 20 to 29 show; a list shorter than
  // the page gives 0.
  const int64_t maximum = std::max<int64_t>(0, static_cast<int64_t>(rows) - visible_rows(panel));
  wgt_scrollbar_set_max(w().window_id, static_cast<uint32_t>(panel.scrollbar_id), static_cast<int>(maximum));
}

// Scrolls no further than needed: a row above the view becomes its first line, a row below becomes
// its last. With 10 visible rows, row 25 sets the position to 16, which shows rows 16 to 25; a row
// already in view moves nothing.
void scroll_to_row(List_Panel& panel, int64_t row) {
  if (panel.scrollbar_id < 0 || !win_get(w().window_id)) return;
  const uint32_t id = static_cast<uint32_t>(panel.scrollbar_id);
  const int top = std::max(0, wgt_scrollbar_get_pos(w().window_id, id));
  if (row < top) wgt_scrollbar_set_pos(w().window_id, id, static_cast<int>(row));
  else if (row >= top + visible_rows(panel))
    wgt_scrollbar_set_pos(w().window_id, id, static_cast<int>(row - visible_rows(panel) + 1));
}

void set_title() {
  ui_window* win = win_get(w().window_id);
  if (!win) return;
  const std::string title = std::string("Invasion - ") + (session.safe_mode ? "Safe Mode" : "Live");
  strcpy_capped(win->name, title.c_str(), sizeof(win->name));
}

int title_menu_chosen(ui_window* win, int widget_id, int mx, int my, int line) {
  if (line < STANDARD_TITLE_LINES) return win_title_menu_handler(win, widget_id, mx, my, line);
  // Both switches are bound to their session booleans when the menu is made, so no value is set
  // here; only the title has to follow safe mode, and map confirmation needs no branch at all.
  if (line == LINE_SAFE_MODE) set_title();
  if (line == LINE_RESET) session.reset();
  return 1;
}

int commands_menu_chosen(ui_window*, int, int, int, int line) {
  command_menu_selected(line);
  return 1;
}

int new_list_named(const char* text, void*) {
  create_command_list(text);
  return 1;
}

int button_clicked(ui_widget* widget, int, int, int, void*) {
  // Each button except start ends a running sequence before it acts. The stop button relies on
  // this line alone, which is why it has no case below.
  if (widget->id != START_ID) stop_invasion_sequence();
  switch (widget->id) {
    case NEW_LIST_ID:
      ipu_show(&new_list_prompt, NEW_LIST_PROMPT);
      ipu_center(&new_list_prompt);
      break;
    case RELOAD_ID: reload_command_lists(); break;
    case START_ID: start_invasion_sequence(); break;
    case LAUNCH_ID: launch_from_fields(); break;
    case APPEND_ID: append_from_fields(); break;
    case REPLACE_ID: replace_from_fields(); break;
    default: break;
  }
  return 1;
}

// The help line lasts for one draw, since draw_window clears it after showing it. For the launch
// button the text depends on last_command_valid, so the player sees that the last command was
// refused.
int button_hovered(ui_widget* widget, int, int, void*) {
  for (const Button& b : BUTTONS)
    if (b.id == widget->id) w().help_line = b.id == LAUNCH_ID && !w().last_command_valid ? "Invalid invasion command" : b.help;
  return 1;
}

// Does no layout: draw_window handles size changes during a drag, and layout_invasion_window
// itself ends by resizing the window.
int resized(ui_window*, int, int) { return 0; }
int relayout(ui_window*) {
  layout_invasion_window();
  return 1;
}
int relayout_font(ui_window*, int) {
  layout_invasion_window();
  return 1;
}

void draw_panel(ui_window* win, const List_Panel& panel, const std::vector<std::string>& rows, int selected_scheme) {
  const int top = std::max(0, wgt_scrollbar_get_pos(win->id, static_cast<uint32_t>(panel.scrollbar_id)));
  // Stops before a row that would cross the panel's lower edge, so a partly fitting row is left
  // out instead of being cut. With row height 17 and panel height 50, two rows are drawn.
  for (int64_t row = top, y = panel.y; row < static_cast<int64_t>(rows.size()) && y + panel.row_height <= panel.y + panel.height;
       ++row, y += panel.row_height) {
    // Selection wins over hover when both fall on the same row.
    if (row == panel.selected_row) draw_gradient_box(panel.x, static_cast<int>(y), panel.width, panel.row_height, selected_scheme);
    else if (row == panel.hovered_row) draw_gradient_box(panel.x, static_cast<int>(y), panel.width, panel.row_height, 0);
    const std::string& text = rows[static_cast<size_t>(row)];
    win_font_draw(panel.x, static_cast<int>(y), text.c_str(), static_cast<int>(text.size()), win->font_category,
                  win->small_zoom, WHITE, panel.width, 0);
  }
}

// Row n of the panel is command_lists[n]; a click turns the row straight into that index, so the
// order must not be changed here.
std::vector<std::string> list_names() {
  std::vector<std::string> names;
  for (const auto& list : w().command_lists) names.push_back(list->name);
  return names;
}

std::vector<std::string> command_texts() {
  std::vector<std::string> texts;
  if (Command_List* list = w().selected_list())
    for (const auto& command : list->commands) texts.push_back(command->command_text);
  return texts;
}

int draw_window(ui_window* win) {
  // Comes before the panels are drawn, so they use the new geometry in the same frame. The size is
  // stored afterwards because the layout may settle on another size than the one dragged to.
  if (win->resizing && (win->width != drawn_width || win->height != drawn_height)) layout_invasion_window();
  drawn_width = win->width;
  drawn_height = win->height;
  // The maximum is set again on each draw, so lists and commands added or removed elsewhere need
  // not tell the scrollbars.
  fit_scrollbar(w().lists_panel, w().command_lists.size());
  const std::vector<std::string> commands = command_texts();
  fit_scrollbar(w().commands_panel, commands.size());
  draw_panel(win, w().lists_panel, list_names(), 1);
  draw_panel(win, w().commands_panel, commands, w().sequence_running ? 2 : 1);
  const std::string total = "Session Total: " + std::to_string(session.session_total);
  const int total_width = win_font_text_width(total.c_str(), static_cast<int>(total.size()), win->font_category,
                                              win->small_zoom);
  win_font_draw(static_cast<int>(w().total_x + (w().total_width - static_cast<float>(total_width)) / 2),
                w().commands_panel.y + w().commands_panel.height, total.c_str(), static_cast<int>(total.size()),
                win->font_category, win->small_zoom, TOTAL_COLOUR, 0, 0);
  // A hovered field takes precedence over help set by a panel or button. The pointer is cleared at
  // once, so the text disappears unless the field reports the pointer again.
  if (hovered_field) {
    w().help_line = hovered_field->field_help_text();
    hovered_field = nullptr;
  }
  if (!w().help_line.empty()) {
    win_font_draw(0, win->height + win->small_line_height / 4, w().help_line.c_str(),
                  static_cast<int>(w().help_line.size()), win->font_category, win->scale * HELP_ZOOM, WHITE,
                  window_width - HELP_RIGHT_MARGIN, 1);
    w().help_line.clear();
  }
  return 1;
}

}  // namespace

int invasion_window_mouse_over(ui_window*, int mx, int my) {
  const bool prompt_shown = new_list_prompt.popup_window >= 0 && win_get(new_list_prompt.popup_window) &&
                            win_get(new_list_prompt.popup_window)->shown;
  // Reset before the early return: while the name prompt or a context menu is open both rows stay
  // -1, and invasion_window_click then accepts no row, because it demands that the clicked row is
  // the hovered one.
  w().lists_panel.hovered_row = w().commands_panel.hovered_row = -1;
  if (prompt_shown || ctxmenu_open_id() >= 0) return 0;
  w().lists_panel.hovered_row = panel_row_at(w().lists_panel, mx, my);
  w().commands_panel.hovered_row = panel_row_at(w().commands_panel, mx, my);
  if (w().lists_panel.hovered_row >= 0) w().help_line = "Click to load command list.";
  if (w().commands_panel.hovered_row >= 0)
    w().help_line = "Double-click to execute command, right-click for edit/delete command.";
  return 0;
}

int invasion_window_click(ui_window*, int mx, int my, int flags) {
  Invasion_Window& iw = w();
  for (List_Panel* panel : {&iw.lists_panel, &iw.commands_panel}) {
    // Wheel steps go to the panel under the pointer only; a wheel event elsewhere falls through to
    // the left-button test and does nothing.
    if (!(flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) || panel_row_at(*panel, mx, my) < 0) continue;
    const uint32_t id = static_cast<uint32_t>(panel->scrollbar_id);
    if (flags & CLICK_FLAG_WHEEL_UP) wgt_scrollbar_step_up(iw.window_id, id);
    else wgt_scrollbar_step_down(iw.window_id, id);
    return 1;
  }
  if (!(flags & CLICK_FLAG_LEFT)) return 1;
  const int64_t list_row = panel_row_at(iw.lists_panel, mx, my);
  if (list_row >= 0 && list_row == iw.lists_panel.hovered_row &&
      list_row < static_cast<int64_t>(iw.command_lists.size())) {
    invasion_sound("Button Click");
    // The sequence is stopped before the selection changes, so that it does not run on while
    // another list becomes the selected one.
    stop_invasion_sequence();
    iw.select_list(static_cast<size_t>(list_row));
    return 1;
  }
  const int64_t command_row = panel_row_at(iw.commands_panel, mx, my);
  Command_List* list = iw.selected_list();
  if (list && command_row >= 0 && command_row == iw.commands_panel.hovered_row &&
      command_row < static_cast<int64_t>(list->commands.size())) {
    invasion_sound("Button Click");
    iw.select_command(static_cast<size_t>(command_row));
    // The first click only selects; a confirmed double click also runs the command. The time check
    // stands first so that it is made during a running sequence too, though nothing is launched
    // then.
    if (double_click_confirmed(&last_command_click) && !iw.sequence_running)
      run_invasion_command(*list->commands[static_cast<size_t>(command_row)]);
  }
  return 1;
}

namespace {
// Centres the widgets of a row inside [left, left + width) with gap between them.
void centre_row(const std::vector<std::pair<uint32_t, int>>& widgets, int left, int width, int gap, int y,
                std::vector<Input_Field*> fields = {}) {
  // Example: widgets 40 and 60 wide with gap 10 need 110; in a width of 200 from left 0 the first
  // starts at 45 and the second at 95.
  int total = 0;
  for (const auto& [id, wid] : widgets) total += wid;
  total += gap * static_cast<int>(widgets.size() - 1);
  int x = left + (width - total) / 2;
  size_t field = 0;
  for (const auto& [id, wid] : widgets) {
    // Id 0 marks an input field, which may consist of several widgets and so is moved as a whole;
    // the entries with id 0 take the fields in the order given.
    if (id == 0 && field < fields.size()) fields[field++]->place_field(x, y);
    else wgt_move(w().window_id, id, x, y);
    x += wid + gap;
  }
}
}  // namespace

void layout_invasion_window() {
  Invasion_Window& iw = w();
  ui_window* win = win_get(iw.window_id);
  if (!win) return;
  const int h = win->small_line_height;
  const int u = h / 4;
  const int r = static_cast<int>(h * 1.1);
  const int m = std::max(1, font_mean_char_width(win->font_category, win->small_zoom));
  const int B = win->box_size;
  // Buttons are resized to the current scale first, since their height H and their widths feed all
  // the sums below.
  for (const Button& b : BUTTONS) wgt_button_resize(iw.window_id, b.id, 0, 0, win->scale);
  const int H = wgt_height(iw.window_id, RELOAD_ID);
  const auto bw = [&](uint32_t id) { return wgt_width(iw.window_id, id); };

  // Numbering restarts at each layout, which works because each field removes its old widgets
  // before it makes new ones. It has to happen before field widths are read.
  uint32_t next_id = FIRST_FIELD_WIDGET_ID;
  for (Input_Field* field : iw.fields.all) field->create_field_widgets(iw.window_id, &next_id, u / 2);
  float widest = 0.0f;
  for (Input_Field* field : iw.fields.command) widest = std::max(widest, field->width());
  // The right column must hold the widest field with a margin u on both sides, or the three
  // buttons with the two gaps of 2 * u that centre_row puts between them.
  const int V = std::max(2 * u + static_cast<int>(widest), 4 * u + bw(LAUNCH_ID) + bw(APPEND_ID) + bw(REPLACE_ID));

  if (win->resizing) {
    // The inverse of the width sum below, so a dragged size maps back to itself up to rounding.
    // With u 4, m 8, B 20 and V 200, a width of 1244 gives 960 / 8 = 120 characters; W1 is then
    // 320, W2 640, and the sum is 24 + 960 + 60 + 200 = 1244. Outside a drag the stored counts
    // stay, so a new font or scale changes the pixel size instead.
    iw.char_width = std::clamp((win->width - V - 6 * u - 3 * B) / m, 60, 180);
    iw.num_lines = std::clamp(static_cast<float>((win->height - 3 * u - H) / std::max(1, r)), 5.0f, 40.0f);
  }
  const int lines = static_cast<int>(iw.num_lines);
  const int W1 = m * iw.char_width / 3;
  const int W2 = 2 * W1;
  List_Panel& lp = iw.lists_panel;
  lp.x = u, lp.y = u, lp.width = W1, lp.height = r * lines, lp.row_height = r, lp.scrollbar_gap = u;
  wgt_move(iw.window_id, LISTS_SCROLLBAR_ID, lp.x + W1 + u, lp.y);
  wgt_resize(iw.window_id, LISTS_SCROLLBAR_ID, B, lp.height);
  List_Panel& cp = iw.commands_panel;
  // Left margin, lists panel, gap, scrollbar and gap add up to this x. The panel is one line
  // shorter than the lists panel, which leaves the line where draw_window puts the session total.
  cp.x = B + 3 * u + W1, cp.y = u, cp.width = W2, cp.height = r * (lines - 1), cp.row_height = r, cp.scrollbar_gap = u;
  wgt_move(iw.window_id, COMMANDS_SCROLLBAR_ID, cp.x + W2 + u, cp.y);
  wgt_resize(iw.window_id, COMMANDS_SCROLLBAR_ID, B, cp.height);
  // The menu region is a fixed rectangle, so the old one is dropped and the panel's new rectangle
  // attached at each layout.
  ctxmenu_detach_regions(iw.window_id);
  ctxmenu_attach_region(cp.menu_id, iw.window_id, cp.x, cp.y, cp.width, cp.height);

  // The window is high enough for the text lines or for the six stacked command fields, whichever
  // needs more. With u 4 and H 24 the fields need 6 * 28 + 4 = 172, so five lines of 17 (85) do
  // not make it lower than 208.
  const int K = 3 * u + H + std::max(6 * (u + H) + u, static_cast<int>(r * iw.num_lines));
  const int width = 6 * u + W1 + W2 + 3 * B + V;
  const int bottom = K - H - u;
  centre_row({{NEW_LIST_ID, bw(NEW_LIST_ID)}, {RELOAD_ID, bw(RELOAD_ID)}}, 0, 2 * u + W1, 2 * u, bottom);
  centre_row({{START_ID, bw(START_ID)},
              {STOP_ID, bw(STOP_ID)},
              {0, static_cast<int>(iw.fields.delay.width())},
              {0, static_cast<int>(iw.fields.repeats.width())}},
             2 * u + W1 + B, 2 * u + W2, 2 * u, bottom, {&iw.fields.delay, &iw.fields.repeats});
  centre_row({{LAUNCH_ID, bw(LAUNCH_ID)}, {APPEND_ID, bw(APPEND_ID)}, {REPLACE_ID, bw(REPLACE_ID)}},
             width - B - V, V, 2 * u, bottom);
  // The common right edge of the command fields; shorter ones start further right, so their boxes
  // end in one line and the widest is centred in the column.
  const int right = width - B - (V - static_cast<int>(widest)) / 2 - u;
  for (size_t i = 0; i < iw.fields.command.size(); ++i) {
    Input_Field* field = iw.fields.command[i];
    field->place_field(right - static_cast<int>(field->width()), static_cast<int>(i) * (u + H) + u);
  }
  iw.total_x = static_cast<float>(cp.x);
  iw.total_width = static_cast<float>(cp.width);
  win_resize(iw.window_id, width, K);
}

void open_invasion_window() {
  Invasion_Window& iw = w();
  // A window that still exists is only shown and selected, which keeps its fields, selection and
  // handlers.
  if (win_get(iw.window_id)) {
    win_show(iw.window_id);
    win_select(iw.window_id);
    return;
  }
  const int parent = mwin_parent_is_game(MW_INVASION) ? game_root_window_id : -1;
  iw.window_id = win_create("Invasion", parent, 0, mwin_get_pos_x(MW_INVASION), mwin_get_pos_y(MW_INVASION), 0, 0,
                            WINDOW_FLAGS);
  if (iw.window_id < 0) {
    console_error("Failed to create invasion window");
    return;
  }
  mwin_set_id(MW_INVASION, iw.window_id);
  mwin_attach_scale(iw.window_id, MW_INVASION);
  win_set_handler(iw.window_id, WHK_DRAW, draw_window);
  win_set_handler(iw.window_id, WHK_HOVER, invasion_window_mouse_over);
  win_set_handler(iw.window_id, WHK_CLICK, invasion_window_click);
  win_set_handler(iw.window_id, WHK_RESIZE, resized);
  win_set_handler(iw.window_id, WHK_RESCALE, relayout);
  win_set_handler(iw.window_id, WHK_NEW_FONT, relayout_font);
  // These hooks let the command and list code scroll and lay out without depending on this window;
  // they are set before reload_command_lists below, which may already need them.
  scroll_panel_to_row = scroll_to_row;
  layout_window = layout_invasion_window;

  iw.lists_panel.scrollbar_id = static_cast<int>(
      wgt_add_scrollbar_full(iw.window_id, LISTS_SCROLLBAR_ID, nullptr, 0, 0, 1, 1, 1.0f, 0, 0, 1, 0));
  // A prompt left from an earlier window is released before it is set up again for the new window
  // id.
  if (new_list_prompt_ready) ipu_release(&new_list_prompt);
  ipu_setup(&new_list_prompt, iw.window_id, NEW_LIST_NAME_MAX, 1, NEW_LIST_COLUMNS, nullptr, new_list_named);
  new_list_prompt_ready = true;
  for (const Button& b : BUTTONS) {
    // The commands panel's scrollbar and menu are made just ahead of the start button. The menu
    // gets its region later, in the layout, when the panel has a size.
    if (b.id == START_ID) {
      iw.commands_panel.scrollbar_id = static_cast<int>(
          wgt_add_scrollbar_full(iw.window_id, COMMANDS_SCROLLBAR_ID, nullptr, 0, 0, 1, 1, 1.0f, 0, 0, 1, 0));
      iw.commands_panel.menu_id = ctxmenu_create(COMMAND_MENU_LINES, commands_menu_chosen);
    }
    wgt_add_button_full(iw.window_id, b.id, nullptr, 0, 0, 0, 0, 1.0f, 0, b.text);
    wgt_set_click_handler(iw.window_id, b.id, button_clicked);
    wgt_set_hover_handler(iw.window_id, b.id, button_hovered);
  }
  ui_window* win = win_get(iw.window_id);
  ctxmenu_add_text(win->title_menu, TITLE_MENU_LINES, title_menu_chosen);
  ctxmenu_bind_bool(win->title_menu, LINE_SAFE_MODE, &session.safe_mode, nullptr);
  ctxmenu_bind_bool(win->title_menu, LINE_MAP_CONFIRMATION, &session.map_confirmation, nullptr);
  set_title();

  reload_command_lists();
  // Set before the texts, because set_field_text checks the field again at once.
  iw.fields.delay.validate_on_enter = true;
  iw.fields.repeats.validate_on_enter = true;
  iw.fields.delay.set_field_text(std::to_string(iw.delay_seconds));
  iw.fields.repeats.set_field_text("1");
  // Gives the window, created with size 0 by 0, its real size, and makes the field widgets; the
  // placing that follows comes after it for that reason.
  layout_invasion_window();
  mwin_place_after_create(MW_INVASION);
  iw.window_created = true;
}

void release_invasion_window() {
  if (new_list_prompt_ready) ipu_release(&new_list_prompt);
  // The flag and the menu id of -1 make a second release harmless and tell open_invasion_window
  // that there is no prompt to release.
  new_list_prompt_ready = false;
  if (w().commands_panel.menu_id >= 0) ctxmenu_destroy(w().commands_panel.menu_id);
  w().commands_panel.menu_id = -1;
}

}  // namespace invasion_window

namespace {
// Goes through the enabled check rather than calling open_invasion_window directly; the index is
// not needed, as this opener is registered for one window only.
void open_by_index(int) { open_invasion_window_if_enabled(); }
}  // namespace

void register_invasion_window() { mwin_set_opener(MW_INVASION, open_by_index); }
