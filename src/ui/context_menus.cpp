// The context-menu registry: the menus by id (the index of their slot; a free slot is null
// and is reused by the next menu), the places they are attached to, and the one "Context
// Menu" window that shows the open menu, with the menu as its owner data while open. The
// window is made at the first opening, so creating the title menu of the first window does
// not create a window inside another's creation; its destroy handler forgets it.
// The line under the pointer is lit while the menu is drawn; a click runs the line under its
// own position, so a click that arrives with the pointer's first motion onto a line runs
// that line, not the one lit in the last frame. Handlers run by an activation may destroy menus and
// windows: nothing read from a menu is used after its handler returns.
// Main thread only.
#include "ui/context_menus.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/options.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/widgets.h"
#include "ui/windows.h"

namespace ctxmenu {

// One line of a menu. Its index in Menu::lines is the line number that handlers and the
// ctxmenu_*_line calls use, and separators count too. Both pointers are borrowed: the int and the
// option name must outlive the line.
struct Entry {
  std::string text;
  int* bound_value = nullptr;         // a check line while set
  const char* option_name = nullptr;  // toggled through the options table when set
  bool greyed = false;
  bool separator = false;  // the text is exactly "--"
};

// Category used to measure and draw the texts. The row height in walk_lines comes from the menu
// window's own font category instead.
constexpr int FONT_UI = 0;
constexpr size_t FIRST_SLOTS = 20;

// One menu: its lines, look and handlers. compute_size derives width, height and
// bool_column_width, so whatever changes the lines, sizes or zoom has to call it again. The
// Registry holds each menu by unique_ptr, so its address stays the same when the slot table grows,
// and the menu window's owner data can point at it.
class Menu {
 public:
  int border = 5;
  int text_offset = 5;
  int line_separation = 3;
  float zoom = 0.8f;
  float bool_column_width = 0;
  // The pointer at the moment of opening. Both handlers get it relative to the activating window,
  // so they learn where the menu was asked for, not where the line was clicked.
  int open_mouse_x = 0, open_mouse_y = 0;  // screen pixels
  ctxmenu_handler activation_handler = nullptr;
  ctxmenu_pre_show_handler pre_show_handler = nullptr;
  void* data = nullptr;
  int width = 0, height = 0;
  // Written by draw from the pointer and by a click from its own position, and read by activate;
  // -1 means no line can run.
  int highlighted_line = -1;
  bool has_bools = false;
  std::vector<Entry> lines;
  // By kind: 0 and 1 are the top and bottom of the lit line's gradient, 2 is normal text and its
  // boxes, 3 is greyed text, its boxes and the separators.
  float colours[4][3] = {{0.32f, 0.23f, 0.15f}, {0.77f, 0.57f, 0.39f}, {1.0f, 1.0f, 1.0f}, {0.7f, 0.7f, 0.7f}};

  explicit Menu(ctxmenu_handler handler) : activation_handler(handler) {}

  void add_lines(const char* text);
  void compute_size();
  void open(int window_id);
  // Calls visit(index, top, height) for every line from the top, with the line's top and
  // height in window pixels (a separator's height is its own); the one geometry of drawing
  // and clicking.
  template <typename Visit>
  void walk_lines(const ui_window* win, Visit visit) const;
  // The line under a point in window pixels that can be run (neither greyed nor a
  // separator), or -1.
  int line_at(const ui_window* win, int x, int y) const;
  void draw(ui_window* win);
  int activate(int activation_window, int activation_widget);
};

// All state shared by the ctxmenu_ functions. Attachments hold ids rather than pointers, so
// widgets are looked up again at each click, and ctxmenu_destroy has to erase a menu's attachments
// before its id can be reused.
class Registry {
 public:
  // A rectangle relative to the window's screen_x and screen_y.
  struct Region {
    int64_t menu_id;
    int x, y, width, height;
  };
  struct WidgetAttachment {
    int64_t menu_id;
    int widget_id;
  };

  std::multimap<int, Region> region_attachments;            // by window id, in attaching order
  std::multimap<int, WidgetAttachment> widget_attachments;  // by window id, in attaching order
  int menu_window = -1;
  // The window and widget the menu was last opened for, kept until the click in the menu so
  // activate can pass them on. The widget is -1 when a title bar, a region or a whole window
  // opened it.
  int activation_window = -1;
  int activation_widget = -1;
  // The id is the index; null slots are free. Twenty to start, doubled when all are taken.
  std::vector<std::unique_ptr<Menu>> menus = std::vector<std::unique_ptr<Menu>>(FIRST_SLOTS);
  std::map<int, int64_t> window_attachments;
  // Spans one click: ctxmenu_before_click clears it, open_menu sets it, and ctxmenu_after_click
  // reads it to decide whether the menu stays, then clears it again.
  bool opened_by_this_click = false;
  int64_t open_id = -1;  // the menu whose pointer the shown menu window holds

  // Lives until the process ends: windows and icons held in other files' statics destroy
  // their menus at exit, after a registry of static storage could already be gone.
  static Registry& instance() {
    static Registry* const registry = new Registry;
    return *registry;
  }

  // Null for a negative id, an id past the table and a free slot alike, so callers can pass any
  // stored id and test only the result.
  Menu* find(int64_t id) const {
    if (id < 0 || id >= static_cast<int64_t>(menus.size())) return nullptr;
    return menus[static_cast<size_t>(id)].get();
  }
  bool ensure_menu_window();
  void hide_menu_window();
  int open_menu(int64_t id, int window_id, int widget_id);
  int show_if_active(int window_id);
};

// Falls back to the global scale while there is no menu window, because menus are measured at
// creation, which may come before the first opening. Menu::open measures again with the window's
// own scale.
float menu_window_scale() {
  ui_window* win = win_get(Registry::instance().menu_window);
  return win ? win->scale : ui_scale;
}

int round_half_away(float v) { return static_cast<int>(std::lround(v)); }

int text_width(const std::string& text, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text.data()), text.size(), FONT_UI, zoom);
}

void play(const char* name) { play_sound_object(find_sound_type_by_name(name), 0, 0, 1); }

// Runs when the menu window is destroyed from any side. With menu_window back at -1, the next
// opening makes a new window through ensure_menu_window.
int destroy_menu_window_handler(ui_window* win) {
  Registry& r = Registry::instance();
  if (win && win->id == r.menu_window) {
    r.menu_window = -1;
    r.open_id = -1;
    r.activation_window = -1;
    r.activation_widget = -1;
  }
  return 0;
}

// Appends one line per non-empty piece between line breaks, so "Open\n\n--\nClose" gives three
// lines: 0 "Open", 1 the separator, 2 "Close". Existing lines keep their numbers, and a null text
// adds nothing.
void Menu::add_lines(const char* text) {
  std::string all = text ? text : "";
  size_t start = 0;
  // The test is <= because a last piece without a line break ends at all.size(); start then
  // becomes size + 1, which ends the loop.
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) {
      Entry entry;
      entry.text = all.substr(start, end - start);
      entry.separator = entry.text == "--";
      lines.push_back(std::move(entry));
    }
    start = end + 1;
  }
  compute_size();
}

// Sizes the menu from its lines. Texts and the box column follow the window scale and zoom, but
// border and text_offset are plain pixels. With the defaults at scale 1, a widest text of 100
// gives 100 + 2 * (5 + 5) = 120, and check lines add (5 + 15) * 0.8 = 16 for 136.
void Menu::compute_size() {
  const float window_scale = menu_window_scale();
  const float s = window_scale * zoom;
  float total = 0;
  int widest = 0;
  for (const Entry& line : lines) {
    if (line.separator)
      total += font_line_height(FONT_UI, s * 0.5f);
    else
      total += font_line_height(FONT_UI, s) + line_separation;
    int w = text_width(line.text, s);
    if (w > widest) widest = w;
  }
  bool_column_width = has_bools ? (text_offset + 15) * window_scale * zoom : 0;
  width = static_cast<int>(widest + 2 * (border + text_offset) + bool_column_width + 0.5f);
  height = static_cast<int>(total + 2 * border + 0.5f);
}

// Places, sizes and shows the menu window at the pointer. open_menu must have run
// ensure_menu_window first, because the window is used here without a null test.
void Menu::open(int window_id) {
  // Nothing is lit before the menu's first frame.
  highlighted_line = -1;
  open_mouse_x = mouse_x;
  open_mouse_y = mouse_y;
  compute_size();
  int x = mouse_x, y = mouse_y;
  // Near the right or bottom edge the menu opens to the other side of the pointer: with the
  // pointer at 1000, a width of 120 and a window_width of 1024, x becomes 880.
  if (x + width > window_width) x -= width;
  if (y + height > window_height) y -= height;
  Registry& r = Registry::instance();
  const int menu_window = r.menu_window;
  win_move(menu_window, -1, 0, x, y);
  ui_window* win = win_get(menu_window);
  // Set before the pre-show handler runs, so that handler can already work on the menu window, and
  // the test after it can tell whether this menu is still the one on show.
  win->owner_data = this;
  win_resize(menu_window, width, height);
  ui_window* activator = win_get(window_id);
  // The menu is as opaque as the window it was opened for if that window has the toggle, and
  // otherwise follows the global option.
  win->opaque = activator && (activator->flags & WF_OPAQUE_TOGGLE) ? activator->opaque : opaque_window_backgrounds;
  if (pre_show_handler) {
    int rx = activator ? open_mouse_x - activator->screen_x : 0;
    int ry = activator ? open_mouse_y - activator->screen_y : 0;
    // The handler may destroy this very menu. ctxmenu_destroy then clears the window's owner data,
    // so the test below returns before any member of the freed menu is read.
    pre_show_handler(activator, activator ? r.activation_widget : 0, rx, ry, win);
    // The handler may have changed the lines: the window takes their new size.
    if (win_get(menu_window) != win || win->owner_data != this) return;
    compute_size();
    win_resize(menu_window, width, height);
  }
  win_show(menu_window);
  win_select(menu_window);
}

// Every line that is not a separator gets the same height, the taller of text and check box plus
// the separation, even in a menu without boxes. With the defaults at scale 1 the box is 12; if the
// text is 15 high, L is 18 and the rows start at 8, 26 and 44.
template <typename Visit>
void Menu::walk_lines(const ui_window* win, Visit visit) const {
  const float s = win->scale * zoom;
  const int d = font_line_height(win->font_category, s);
  const int b = round_half_away(15 * win->scale * zoom);
  const float L = static_cast<float>((d > b ? d : b) + line_separation);
  float y = static_cast<float>(border + line_separation);
  for (size_t i = 0; i < lines.size(); ++i) {
    const float height = lines[i].separator ? static_cast<float>(font_line_height(FONT_UI, s * 0.5f)) : L;
    visit(i, y, height);
    y += height;
  }
}

// Rows are hit line_separation higher than their tops, the same shift draw gives the lit
// background. A row at 8 with height 18 and separation 3 takes y from 6 to 22; the bounds are
// exclusive, so 23 belongs to no line. The border columns at both sides hit nothing.
int Menu::line_at(const ui_window* win, int x, int y) const {
  int found = -1;
  if (x <= border || x >= width - border) return found;
  walk_lines(win, [&](size_t i, float top, float height) {
    const Entry& line = lines[i];
    if (!line.separator && !line.greyed && top - line_separation < y && y < top + height - line_separation)
      found = static_cast<int>(i);
  });
  return found;
}

// Lights the line under the pointer, then draws every row. Without a current GL context the
// highlight is still worked out and only the GL calls are skipped.
void Menu::draw(ui_window* win) {
  const bool gl = SDL_GL_GetCurrentContext() != nullptr;
  const float s = win->scale * zoom;
  const int d = font_line_height(win->font_category, s);
  const int b = round_half_away(15 * win->scale * zoom);
  // Whichever of text and box is smaller is moved down to the middle of the taller one; at least
  // one of the two shifts is 0. A box of 12 beside text of 15 moves by 1.5.
  const float text_shift = b > d ? (b - d) / 2.0f : 0.0f;
  const float box_shift = d > b ? (d - b) / 2.0f : 0.0f;
  highlighted_line = line_at(win, mouse_x - win->screen_x, mouse_y - win->screen_y);
  if (gl) glDisable(GL_TEXTURE_2D);
  walk_lines(win, [&](size_t i, float y, float L) {
    const Entry& line = lines[i];
    if (line.separator) {
      if (gl) {
        glColor3fv(colours[3]);
        float ly = y + font_line_height(FONT_UI, s * 0.25f) - line_separation;
        glBegin(GL_LINES);
        glVertex2f(static_cast<float>(border + text_offset), ly);
        glVertex2f(static_cast<float>(win->width - border - text_offset), ly);
        glEnd();
      }
      return;
    }
    if (static_cast<int>(i) == highlighted_line) {
      if (gl) {
        // Both edges are rounded from the row's exact bounds, not from a rounded height, so one
        // row's bottom falls on the same pixel as the next row's top.
        float top = static_cast<float>(round_half_away(y) - line_separation);
        float bottom = static_cast<float>(round_half_away(y + L) - line_separation);
        glBegin(GL_QUADS);
        glColor3fv(colours[0]);
        glVertex2f(static_cast<float>(border), top);
        glVertex2f(static_cast<float>(width - border), top);
        glColor3fv(colours[1]);
        glVertex2f(static_cast<float>(width - border), bottom);
        glVertex2f(static_cast<float>(border), bottom);
        glEnd();
      }
    }
    if (gl) {
      glColor3fv(line.greyed ? colours[3] : colours[2]);
      if (has_bools && line.bound_value) {
        float bx = static_cast<float>(border + text_offset);
        float by = static_cast<float>(round_half_away(y + box_shift) - line_separation / 2);
        // Filled while the bound int is non-zero, an outline otherwise; the int is read afresh in
        // each frame, so changes made elsewhere show at once.
        glBegin(*line.bound_value ? GL_QUADS : GL_LINE_LOOP);
        glVertex2f(bx, by);
        glVertex2f(bx + b, by);
        glVertex2f(bx + b, by + b);
        glVertex2f(bx, by + b);
        glEnd();
      }
      // Glyphs need texturing, while the boxes, bars and separators must be drawn without it, so
      // it is switched on just for the text and off again for the next row.
      glEnable(GL_TEXTURE_2D);
      // The text starts after the box column on every line, bound or not, so all texts of a menu
      // with check lines stay aligned.
      render_text(static_cast<int>(border + text_offset + bool_column_width + 0.5f),
                  round_half_away(y + text_shift) - line_separation / 2, line.text.c_str(), line.text.size(),
                  FONT_UI, TEXT_OPTION_LINE_LIMIT, 1, TEXT_OPTION_SCALE, static_cast<double>(s), TEXT_OPTION_LIST_END);
      glDisable(GL_TEXTURE_2D);
    }
  });
  if (gl) glEnable(GL_TEXTURE_2D);
}

// Runs highlighted_line: first flips a bound value, then calls the handler, which therefore sees
// the new value. The handler's result replaces the 1 of a flipped line; a plain line without a
// handler gives 0, which the click handler answers with the alert sound.
int Menu::activate(int activation_window, int activation_widget) {
  if (highlighted_line < 0 || highlighted_line >= static_cast<int>(lines.size())) return 0;
  const int line = highlighted_line;
  int result = 0;
  Entry& entry = lines[static_cast<size_t>(line)];
  if (entry.bound_value) {
    // A named option goes through the options table rather than being written through the pointer;
    // bound_value then only marks the line and supplies the state to draw.
    if (entry.option_name)
      toggle_OPT_BOOL_by_name(entry.option_name);
    else
      *entry.bound_value = *entry.bound_value == 0 ? 1 : 0;
    result = 1;
  }
  if (activation_handler) {
    // The window is looked up now because it may have gone since the menu opened; the handler then
    // gets a null window, widget 0 and position 0, 0.
    ui_window* win = win_get(activation_window);
    int x = win ? open_mouse_x - win->screen_x : 0;
    int y = win ? open_mouse_y - win->screen_y : 0;
    result = activation_handler(win, win ? activation_widget : 0, x, y, line);
  }
  return result;
}

// Also makes a new window when the old one has been destroyed. On failure menu_window stays
// negative, and open_menu answers 0 without touching any state.
bool Registry::ensure_menu_window() {
  if (win_get(menu_window)) return true;
  menu_window = win_create("Context Menu", -1, 0, 0, 0, 0, 0,
                           WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
  if (menu_window < 0) return false;
  win_set_handler(menu_window, WHK_DRAW, ctxmenu_window_draw);
  win_set_handler(menu_window, WHK_CLICK, ctxmenu_window_click);
  win_set_handler(menu_window, WHK_DESTROY, destroy_menu_window_handler);
  return true;
}

// Clearing the owner data makes the draw and click handlers do nothing and leaves no pointer to a
// menu that is about to be freed. open_id is reset even when the window is already gone.
void Registry::hide_menu_window() {
  ui_window* win = win_get(menu_window);
  if (win) {
    win_hide(menu_window);
    win->owner_data = nullptr;
  }
  open_id = -1;
}

// Answers 1 both for opening and for closing. While the menu window is shown, a request closes it
// whichever menu was asked for, and a further one is needed to open another.
int Registry::open_menu(int64_t id, int window_id, int widget_id) {
  Menu* menu = find(id);
  if (!menu || !ensure_menu_window()) return 0;
  opened_by_this_click = true;
  activation_window = window_id;
  activation_widget = widget_id;
  if (win_is_shown(menu_window)) {  // a second right click closes the menu
    hide_menu_window();
    return 1;
  }
  // Must be set before open: if the pre-show handler destroys this menu, ctxmenu_destroy
  // recognises it by open_id and hides the window.
  open_id = id;
  menu->open(window_id);
  return 1;
}

// Picks the menu for a click at the pointer, the most specific first: title bar, then widgets,
// then regions, then the whole window. Among overlapping widgets or regions the one attached first
// wins, and a click above the content without a title menu goes on to the later choices.
int Registry::show_if_active(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return 0;
  const int mx = mouse_x, my = mouse_y;
  if (my < win->screen_y && find(win->title_menu) && win_is_mouse_over(window_id, mx, my) == 1)
    return open_menu(win->title_menu, window_id, -1);
  if (win_is_mouse_over(window_id, mx, my) != 1) return 0;
  auto widgets = widget_attachments.equal_range(window_id);
  for (auto it = widgets.first; it != widgets.second; ++it) {
    const ui_widget* w = wgt_find(window_id, static_cast<uint32_t>(it->second.widget_id));
    if (!w) continue;
    int left = win->screen_x + w->x, top = win->screen_y + w->y;
    // The left and top edges are outside, the right and bottom ones inside: a widget at screen x
    // 110 and 20 wide takes 111 to 130. The region test below leaves out the far edge too, taking
    // 111 to 129.
    if (left < mx && mx <= left + w->width && top < my && my <= top + w->height)
      return open_menu(it->second.menu_id, window_id, it->second.widget_id);
  }
  auto regions = region_attachments.equal_range(window_id);
  for (auto it = regions.first; it != regions.second; ++it) {
    const Region& region = it->second;
    int left = win->screen_x + region.x, top = win->screen_y + region.y;
    if (left < mx && mx < left + region.width && top < my && my < top + region.height)
      return open_menu(region.menu_id, window_id, -1);
  }
  auto whole = window_attachments.find(window_id);
  if (whole != window_attachments.end()) return open_menu(whole->second, window_id, -1);
  return 0;
}

}  // namespace ctxmenu

using ctxmenu::Menu;
using ctxmenu::Registry;

// Plays the sound after a click in the menu, and can be pointed at another function. It is called
// without a test, so it must not be null.
void (*ctxmenu_sound)(const char* name) = ctxmenu::play;

namespace {
Registry& reg() { return Registry::instance(); }

// The pointer goes into the menu's vector and is valid only until lines are added or cleared, so
// callers use it at once.
ctxmenu::Entry* find_line(int64_t id, int line) {
  Menu* menu = reg().find(id);
  if (!menu || line < 0 || line >= static_cast<int>(menu->lines.size())) return nullptr;
  return &menu->lines[static_cast<size_t>(line)];
}
}  // namespace

// Takes the lowest free slot. Ids are reused, so one kept after ctxmenu_destroy may later name a
// different menu.
int64_t ctxmenu_create(const char* text, ctxmenu_handler handler) {
  auto menu = std::make_unique<Menu>(handler);
  menu->add_lines(text);
  auto& menus = reg().menus;
  for (size_t i = 0; i < menus.size(); ++i) {
    if (!menus[i]) {
      menus[i] = std::move(menu);
      return static_cast<int64_t>(i);
    }
  }
  size_t id = menus.size();
  // With ids 0 to 19 taken, the table grows to 40 and the new menu gets id 20, the old size. The
  // menus themselves do not move.
  menus.resize(menus.size() < ctxmenu::FIRST_SLOTS ? ctxmenu::FIRST_SLOTS : menus.size() * 2);
  menus[id] = std::move(menu);
  return static_cast<int64_t>(id);
}

// The window is hidden first because its owner data points at the menu, and the attachments go
// before the slot is freed, or the next menu to get this id would inherit them.
int ctxmenu_destroy(int64_t menu_id) {
  Registry& r = reg();
  if (!r.find(menu_id)) return 0;
  if (r.open_id == menu_id) r.hide_menu_window();
  for (auto it = r.window_attachments.begin(); it != r.window_attachments.end();)
    it = it->second == menu_id ? r.window_attachments.erase(it) : std::next(it);
  for (auto it = r.region_attachments.begin(); it != r.region_attachments.end();)
    it = it->second.menu_id == menu_id ? r.region_attachments.erase(it) : std::next(it);
  for (auto it = r.widget_attachments.begin(); it != r.widget_attachments.end();)
    it = it->second.menu_id == menu_id ? r.widget_attachments.erase(it) : std::next(it);
  r.menus[static_cast<size_t>(menu_id)].reset();
  return 1;
}

// Replaces the lines along with their bindings and greying, and the handler even when the new one
// is null, unlike ctxmenu_add_text. Sizes, colours, data, the pre-show handler and has_bools stay.
int ctxmenu_set_text(int64_t menu_id, const char* text, ctxmenu_handler handler) {
  Menu* menu = reg().find(menu_id);
  if (!menu) return 0;
  menu->lines.clear();
  menu->highlighted_line = -1;
  menu->activation_handler = handler;
  menu->add_lines(text);
  return 1;
}

int ctxmenu_add_text(int64_t menu_id, const char* text, ctxmenu_handler handler) {
  Menu* menu = reg().find(menu_id);
  if (!menu) return 0;
  if (handler) menu->activation_handler = handler;
  menu->add_lines(text);
  return 1;
}

// Turns a line into a check line. A null value makes it a plain line again.
int ctxmenu_bind_bool(int64_t menu_id, int line, int* value, const char* option_name) {
  ctxmenu::Entry* entry = find_line(menu_id, line);
  if (!entry) return 0;
  entry->bound_value = value;
  entry->option_name = option_name;
  Menu* menu = reg().find(menu_id);
  // The box column is equally wide for any number of check lines, so only the first binding
  // changes the menu's size.
  if (!menu->has_bools) {
    menu->has_bools = true;
    menu->compute_size();
  }
  return 1;
}

int ctxmenu_grey_line(int64_t menu_id, int line, int greyed) {
  ctxmenu::Entry* entry = find_line(menu_id, line);
  if (!entry) return 0;
  entry->greyed = greyed != 0;
  return 1;
}

int ctxmenu_set_pre_show(int64_t menu_id, ctxmenu_pre_show_handler handler) {
  Menu* menu = reg().find(menu_id);
  if (!menu) return 0;
  menu->pre_show_handler = handler;
  return 1;
}

int ctxmenu_set_sizes(int64_t menu_id, int border, int text_offset, int line_separation, float zoom) {
  Menu* menu = reg().find(menu_id);
  if (!menu) return 0;
  menu->border = border;
  menu->text_offset = text_offset;
  menu->line_separation = line_separation;
  menu->zoom = zoom;
  menu->compute_size();
  return 1;
}

int ctxmenu_set_colour(int64_t menu_id, int kind, float r, float g, float b) {
  Menu* menu = reg().find(menu_id);
  if (!menu || kind < 0 || kind > 3) return 0;
  menu->colours[kind][0] = r;
  menu->colours[kind][1] = g;
  menu->colours[kind][2] = b;
  return 1;
}

// Answers 1 for any valid menu, also when the window already had one and keeps it. The window id
// is not checked.
int ctxmenu_attach_window(int64_t menu_id, int window_id) {
  if (!reg().find(menu_id)) return 0;
  reg().window_attachments.emplace(window_id, menu_id);  // a window's first menu stays
  return 1;
}

int ctxmenu_attach_region(int64_t menu_id, int window_id, int x, int y, int width, int height) {
  if (!reg().find(menu_id)) return 0;
  reg().region_attachments.emplace(window_id, Registry::Region{menu_id, x, y, width, height});
  return 1;
}

// The widget need not exist yet, since show_if_active looks it up at click time and skips ids it
// cannot find.
int ctxmenu_attach_widget(int64_t menu_id, int window_id, int widget_id) {
  if (!reg().find(menu_id)) return 0;
  reg().widget_attachments.emplace(window_id, Registry::WidgetAttachment{menu_id, widget_id});
  return 1;
}

int ctxmenu_detach_regions(int window_id) { return reg().region_attachments.erase(window_id) > 0; }

static std::multimap<int, Registry::WidgetAttachment>::iterator find_widget_attachment(int window_id, int widget_id) {
  auto range = reg().widget_attachments.equal_range(window_id);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.widget_id == widget_id) return it;
  return reg().widget_attachments.end();
}

// Removes only the earliest attachment of the widget; if another menu was attached later, that one
// now takes effect.
int ctxmenu_detach_widget(int window_id, int widget_id) {
  auto it = find_widget_attachment(window_id, widget_id);
  if (it == reg().widget_attachments.end()) return 0;
  reg().widget_attachments.erase(it);
  return 1;
}

// Drops what is attached to the window, while the menus themselves live on for their owners to
// destroy. Resetting the activation ids keeps a menu that is still open from passing the old
// window id to its handler's lookup.
int ctxmenu_forget_window(int window_id) {
  Registry& r = reg();
  size_t removed = r.window_attachments.erase(window_id) + r.region_attachments.erase(window_id) +
                   r.widget_attachments.erase(window_id);
  if (r.activation_window == window_id) {
    r.activation_window = -1;
    r.activation_widget = -1;
  }
  return removed > 0;
}

// Counts only a menu for the whole window, not a title menu or those of regions and widgets.
int ctxmenu_window_has_menu(int window_id) { return reg().window_attachments.count(window_id) > 0; }

int64_t ctxmenu_widget_menu(int window_id, int widget_id) {
  auto it = find_widget_attachment(window_id, widget_id);
  return it == reg().widget_attachments.end() ? -1 : it->second.menu_id;
}

int ctxmenu_open(int64_t menu_id, int window_id, int widget_id) { return reg().open_menu(menu_id, window_id, widget_id); }

int ctxmenu_show_if_active(int window_id) { return reg().show_if_active(window_id); }

// Call before the click is handed out, with ctxmenu_after_click afterwards. Answers non-zero for a
// right click with none of the bits 0x3C3 set.
int ctxmenu_before_click(int flags) {
  reg().opened_by_this_click = false;
  return (flags & CLICK_FLAG_RIGHT) && !(flags & 0x3C3);
}

// Closes the menu after a click that did not open one, or in any case when forced. A menu opened
// by this click is selected again, since handling the rest of the click may have selected another
// window.
void ctxmenu_after_click(int force) {
  Registry& r = reg();
  if (force || !r.opened_by_this_click) {
    r.hide_menu_window();
    r.activation_window = -1;
    r.activation_widget = -1;
  } else if (win_get(r.menu_window)) {
    win_select(r.menu_window);
  }
  r.opened_by_this_click = false;
}

// Works only between the opening and ctxmenu_after_click, which clears the flag, so the code that
// opened a menu can still place it elsewhere during the same click.
int ctxmenu_move_open(int x, int y) {
  Registry& r = reg();
  if (!r.opened_by_this_click || !win_get(r.menu_window)) return 0;
  win_move(r.menu_window, -1, 0, x, y);
  return 1;
}

int ctxmenu_open_size(int* width, int* height) {
  Registry& r = reg();
  ui_window* win = win_get(r.menu_window);
  if (!r.opened_by_this_click || !win) return 0;
  if (width) *width = win->width;
  if (height) *height = win->height;
  return 1;
}

// Asks the window too, because it may have been hidden without hide_menu_window, which would leave
// open_id set.
int64_t ctxmenu_open_id() {
  Registry& r = reg();
  return win_is_shown(r.menu_window) ? r.open_id : -1;
}

int ctxmenu_is_valid(int64_t menu_id) { return reg().find(menu_id) != nullptr; }

void* ctxmenu_get_data(int64_t menu_id) {
  Menu* menu = reg().find(menu_id);
  return menu ? menu->data : nullptr;
}

// The pointer is only stored and handed back; destroying the menu does not free what it points to.
int ctxmenu_set_data(int64_t menu_id, void* data) {
  Menu* menu = reg().find(menu_id);
  if (!menu) return 0;
  menu->data = data;
  return 1;
}

static const char* window_name(int window_id) {
  ui_window* win = win_get(window_id);
  return win ? win->name : "(no window)";
}

void ctxmenu_dump_info() {
  Registry& r = reg();
  printf("\nContext menu information:");
  printf("\nMenus:-");
  for (size_t id = 0; id < r.menus.size(); ++id) {
    const Menu* menu = r.menus[id].get();
    if (!menu) continue;
    printf("\n  id=%zu has_bools=%d", id, menu->has_bools ? 1 : 0);
    for (const ctxmenu::Entry& line : menu->lines) {
      printf("\n    text=[%s] bound=%p option=[%s] %s %s", line.text.c_str(), static_cast<void*>(line.bound_value),
             line.option_name ? line.option_name : "", line.greyed ? "greyed" : "ungreyed",
             line.separator ? "separator" : "normal");
    }
  }
  printf("\nFull Windows:-");
  for (const auto& [window_id, menu_id] : r.window_attachments)
    printf("\n  window %d [%s] menu %lld", window_id, window_name(window_id), static_cast<long long>(menu_id));
  printf("\nWindow Regions:-");
  for (const auto& [window_id, region] : r.region_attachments)
    printf("\n  window %d [%s] region %d,%d %dx%d menu %lld", window_id, window_name(window_id), region.x, region.y,
           region.width, region.height, static_cast<long long>(region.menu_id));
  printf("\nWindow Widgets:-");
  for (const auto& [window_id, widget] : r.widget_attachments)
    printf("\n  window %d [%s] widget %d menu %lld", window_id, window_name(window_id), widget.widget_id,
           static_cast<long long>(widget.menu_id));
  printf("\n");
  fflush(stdout);
}

// The owner data is null while no menu is open, and nothing is drawn then.
int ctxmenu_window_draw(ui_window* win) {
  auto* menu = win ? static_cast<Menu*>(win->owner_data) : nullptr;
  if (menu) menu->draw(win);
  return 1;
}

// A click on a separator, a greyed line or the border finds -1, so activate answers 0 and the
// alert sounds. The menu may be gone once activate returns, so only the result is used after it.
int ctxmenu_window_click(ui_window* win, int x, int y, int /*flags*/) {
  auto* menu = win ? static_cast<Menu*>(win->owner_data) : nullptr;
  if (!menu) return 0;
  menu->highlighted_line = menu->line_at(win, x, y);
  Registry& r = reg();
  int result = menu->activate(r.activation_window, r.activation_widget);
  ctxmenu_sound(result ? "Button Click" : "alert1");
  return result;
}

int ctxmenu_menu_window() { return win_get(reg().menu_window) ? reg().menu_window : -1; }

int ctxmenu_line_count(int64_t menu_id) {
  Menu* menu = reg().find(menu_id);
  return menu ? static_cast<int>(menu->lines.size()) : 0;
}

// 0 stands for a line that is not greyed as well as for a missing menu or line.
int ctxmenu_line_greyed(int64_t menu_id, int line) {
  ctxmenu::Entry* entry = find_line(menu_id, line);
  return entry && entry->greyed;
}

int* ctxmenu_line_bool(int64_t menu_id, int line) {
  ctxmenu::Entry* entry = find_line(menu_id, line);
  return entry ? entry->bound_value : nullptr;
}

// The window goes first, while the menu its owner data may point at still exists. Afterwards ids
// start from 0 again, so any id kept from before is void.
void ctxmenu_free_all() {
  Registry& r = reg();
  if (win_get(r.menu_window)) win_destroy(r.menu_window);
  r.menu_window = -1;
  r.menus.clear();
  r.menus.resize(ctxmenu::FIRST_SLOTS);
  r.region_attachments.clear();
  r.widget_attachments.clear();
  r.window_attachments.clear();
  r.activation_window = -1;
  r.activation_widget = -1;
  r.opened_by_this_click = false;
  r.open_id = -1;
}
