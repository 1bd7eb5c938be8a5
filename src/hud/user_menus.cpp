// User menus: the ".menu" reader, the "User Menus" bar with its context menus, its options
// menu, the six standard places, the shared command queue and the saved state. The container
// is one object for the run; menus live from one load to the next, and a load never happens
// while a context menu is open (it waits for the first frame after). Main thread only: the
// container reports calls from another thread.
#include "hud/user_menus.h"

#include <glob.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "chat/chat_window.h"
#include "chat/tab_bar.h"
#include "config/client_state.h"
#include "config/options.h"
#include "config/translations.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/icon_window.h"
#include "hud/indicators.h"
#include "io/ovpathwrapper.h"
#include "ui/context_menus.h"
#include "ui/window_text.h"
#include "ui/windows.h"

namespace {

// Widths are measured in the UI font category, which draw_window shares only as long as the
// window's own font category is the same.
int measure_text(const char* text, float zoom) {
  return win_font_text_width(text, static_cast<int>(strlen(text)), FONT_CATEGORY_UI, zoom);
}
int measure_line(float zoom) { return win_font_line_height(FONT_CATEGORY_UI, zoom); }
std::string default_updates_folder() { return updates_dir(); }
std::string default_data_folder() { return "./"; }
std::string default_config_folder() { return server_config_dir(); }

}  // namespace

// All layout arithmetic in this file measures through these pointers, while drawing calls
// win_font_draw directly, so a replaced measurer moves names and hit areas but does not change the
// glyphs.
int (*user_menus_text_width)(const char* text, float zoom) = measure_text;
int (*user_menus_line_height)(float zoom) = measure_line;
std::string (*user_menus_updates_folder)() = default_updates_folder;
std::string (*user_menus_data_folder)() = default_data_folder;
std::string (*user_menus_config_folder)() = default_config_folder;

namespace {

// Places 1 to 3 run left, centre, right along the top and 4 to 6 the same along the bottom; 0
// means no fixed place.
constexpr int STANDARD_POSITIONS = 6;

// The options menu's lines after the window manager's six.
enum options_line {
  // These numbers are line indexes in the options menu, so they must stay in step with the line
  // order of cm_user_menu_str. Values without an entry here fall through options_choice untouched.
  OPT_MOVABLE = 7,
  OPT_LOCK_POSITION = 8,
  OPT_CHANGE_POSITION = 9,
  OPT_BACKGROUND = 10,
  OPT_BORDER = 11,
  OPT_SMALL_FONT = 12,
  OPT_STANDARD_MENUS = 13,
  OPT_SHOW_COMMANDS = 15,
  OPT_RELOAD = 17,
  OPT_DISABLE = 18,
};

// Adds a half and truncates, so 12.5 gives 13. Truncation goes towards zero, so this rounds
// properly only for values that are not negative, as widths and margins are.
int round_half_up(float v) { return static_cast<int>(v + 0.5f); }

constexpr uint32_t TITLE_FLAGS = WF_TITLE | WF_TITLE_TEXT;

// Does nothing when the window does not exist, so callers need not check first.
void set_window_flags(int window_id, uint32_t flags, bool on) {
  ui_window* win = win_get(window_id);
  if (!win) return;
  if (on)
    win->flags |= flags;
  else
    win->flags &= ~flags;
}

// Declared ahead because the Container methods register these handlers, while their bodies further
// down need the Container.
int draw_window(ui_window* win);
int hover_window(ui_window* win, int mx, int my);
int click_window(ui_window* win, int mx, int my, int flags);
int rescale_window(ui_window* win);
int font_changed(ui_window* win, int category);
int options_handler(ui_window* win, int widget_id, int mx, int my, int line);
int line_chosen(ui_window* win, int widget_id, int mx, int my, int line);
void pre_show(ui_window* win, int widget_id, int mx, int my, ui_window* menu_window);

}  // namespace

namespace user_menus {

// Opened in binary so that parse sees the bytes as they are. After a failed open the name stays
// empty, which makes is_valid() false and lets load_menus drop the menu.
Menu::Menu(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LOG_ERROR("%s: Failed to open [%s]", __FILE__, path.c_str());
    return;
  }
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  parse(data.data(), data.size());
  if (!is_valid()) LOG_ERROR("%s: Failed while reading [%s]", __FILE__, path.c_str());
}

Menu::Menu(const char* data, size_t length) { parse(data, length); }

// The menu owns its context menu, so clearing the container's list also frees the context menus.
// That is why load_menus must not run while one is open.
Menu::~Menu() {
  if (cm_id >= 0) ctxmenu_destroy(cm_id);
}

// The bytes "Tools\n## note\n\nWave || #wave" give the name "Tools" and one command line: the
// comment and the empty line are skipped, and the last line needs no newline. Empty input leaves
// the name empty and so the menu invalid.
void Menu::parse(const char* data, size_t length) {
  size_t at = 0;
  bool first = true;
  while (at < length) {
    const char* start = data + at;
    // The search is bounded by the remaining length, so the data needs no terminating zero.
    const void* found = memchr(start, '\n', length - at);
    const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - data) : length;
    std::string line(start, end - at);
    // Without a final newline this steps one past length, which still ends the loop.
    at = end + 1;
    // A file saved with CR LF would otherwise carry the carriage return into the name and into
    // every command sent.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      first = false;
      // An empty first line ends the parse with no name. The test for "##" comes later, so a first
      // line starting with "##" is taken as the name.
      if (line.empty()) return;
      name = line;
      continue;
    }
    if (line.empty() || line.compare(0, 2, "##") == 0) continue;
    lines.emplace_back(line);
  }
}

// Entries are added in the order of `lines`, one per command line, because choose_line uses the
// chosen entry's index directly as an index into that vector.
void Menu::create_context_menu() {
  if (lines.empty()) return;
  std::string text;
  for (const command_queue::Line& line : lines) text += line.get_name() + "\n";
  cm_id = ctxmenu_create(text.c_str(), line_chosen);
  if (cm_id >= 0) ctxmenu_set_pre_show(cm_id, pre_show);
}

Container& Container::get_instance() {
  // Initialised on the first call, so whichever thread comes first counts as the creator. A call
  // from another thread is reported but still gets the instance.
  static const std::thread::id creator = std::this_thread::get_id();
  // Never destroyed: the context menus, windows and popup it holds belong to registries that
  // static destruction may already have taken; destroy_user_menus frees them in order.
  static Container* instance = new Container;
  if (std::this_thread::get_id() != creator)
    fprintf(stderr, "%s: Danger W.R.! User menus call by non-creator thread.\n", "get_instance");
  return *instance;
}

float Container::zoom() const {
  const ui_window* win = win_get(window_id);
  if (!win) return 1.0f;
  return use_small_font ? win->small_zoom : win->scale;
}

// Each name is measured at zoom 1, then scaled and rounded on its own. menu_at, draw_window and
// pre_show repeat the same sum, and must, or clicks and menus would drift from the drawn names.
// With margin 8, gap 10 and names 40 and 60 wide at zoom 1, the width is 16 + 10 + 40 + 60 = 126.
void Container::recompute_width() {
  const float z = zoom();
  if (menus.empty()) {
    width = 2 * left_margin + round_half_up(static_cast<float>(user_menus_text_width(um_no_menus_str, 1.0f)) * z);
    return;
  }
  width = 2 * left_margin + static_cast<int>(menus.size() - 1) * gap;
  for (auto& menu : menus) {
    menu->set_name_width(user_menus_text_width(menu->get_name().c_str(), 1.0f));
    width += round_half_up(static_cast<float>(menu->get_name_width()) * z);
  }
}

// Each gap is split between its neighbours, and the left margin counts to the first name. With
// margin 8, gap 10 and widths 40 and 60 at zoom 1, x below 53 is menu 0, 53 to 122 is menu 1, and
// from 123 on it is none.
size_t Container::menu_at(int mx) const {
  const float z = zoom();
  int right = left_margin;
  for (size_t i = 0; i < menus.size(); ++i) {
    right += round_half_up(static_cast<float>(menus[i]->get_name_width()) * z);
    if (mx < right + static_cast<int>(i) * gap + gap / 2) return i;
  }
  return menus.size();
}

void Container::load_menus() {
  // Clearing the menus would destroy the context menu that is open, so the load is only noted here
  // and frame() tries again.
  if (ctxmenu_open_id() >= 0) {
    reload_pending = true;
    return;
  }
  reload_pending = false;
  menus.clear();
  std::vector<std::string> folders;
  // Folder order is also the order of the names in the bar. Files with the same name in two
  // folders are both loaded.
  if (include_datadir) {
    folders.push_back(user_menus_updates_folder());
    folders.push_back(user_menus_data_folder());
  }
  folders.push_back(user_menus_config_folder());
  for (std::string folder : folders) {
    // An empty folder name gets no slash, so its pattern stays relative to the current directory
    // instead of pointing at the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    glob_t found{};
    std::vector<std::string> paths;
    // A non-zero result includes the case of no match; the folder then just adds no menus. The
    // paths are copied out because globfree releases glob's own strings.
    if (glob((folder + "*.menu").c_str(), GLOB_NOSORT, nullptr, &found) == 0)
      paths.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    // Byte order, whatever the locale's collation says.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
      return strcmp(a.c_str(), b.c_str()) < 0;
    });
    for (const std::string& path : paths) {
      auto menu = std::make_unique<Menu>(path);
      if (menu->is_valid()) menus.push_back(std::move(menu));
    }
  }
  // Made only for the menus that were kept. One without command lines still shows its name but has
  // no context menu to open.
  for (auto& menu : menus) menu->create_context_menu();
  highlighted = menus.size();
  recompute_width();
  // When the configuration folder alone gives no menus, the standard folders are switched on and
  // the load runs once more. It cannot recurse further, as include_datadir is now 1.
  if (menus.empty() && !include_datadir && fallback_allowed) {
    include_datadir = 1;
    load_menus();
  }
}

void Container::reload() { load_menus(); }

// Runs every frame, so the window follows changes in the screen size, the tab bar or its own
// width. For place 2 with L 100, R 60, W 240 and a screen 1000 wide, x is 100 + (1000 - 100 - 60 -
// 240) / 2 = 400.
void Container::apply_standard_position() {
  ui_window* win = win_get(window_id);
  if (!win) return;
  // A title bar and a standard place exclude each other: turning the title on gives up the place.
  // Code that sets a place must therefore clear title_on first.
  if (title_on) {
    standard_window_position = 0;
    return;
  }
  if (standard_window_position <= 0) return;
  const int tab_bar = tab_bar_window();
  const ui_window* bar = win_get(tab_bar);
  // The tab bar takes room on the left only while it is really shown; otherwise the top places
  // start from the screen's edge.
  const int L = windowed_chat == 1 && bar && win_is_shown(tab_bar) ? bar->screen_x + bar->width : 0;
  const int D = hud_x;
  const int F = show_fps ? fps_text_width() : 0;
  const int R = D + F;
  const int B = get_icon_window_width();
  const int I = indicators_window_default_width();
  const int W = win->width, H = win->height;
  int x = 0, y = 0;
  switch (standard_window_position) {
    case 1: x = L + left_margin; break;
    case 2: x = L + (window_width - L - R - W) / 2; break;
    case 3: x = window_width - R - W - left_margin; break;
    case 4: x = B + left_margin; y = window_height - H; break;
    case 5: x = B + (window_width - B - D - I - W) / 2; y = window_height - H; break;
    default: x = window_width - D - I - W - left_margin; y = window_height - H; break;
  }
  // Already in place: this leaves the window alone on most frames and keeps the check after
  // win_move for real moves.
  if (win->screen_x == x && win->screen_y == y) return;
  win_move(window_id, -1, 0, x, y);
  if (win->screen_x == x && win->screen_y == y) return;
  // The window manager kept it elsewhere: give it its title bar so that it can be dragged.
  title_on = 1;
  set_window_flags(window_id, TITLE_FLAGS, true);
  standard_window_position = 0;
}

void Container::open_window() {
  // An existing window is only shown and raised; its menus are not loaded again.
  if (win_get(window_id)) {
    win_show(window_id);
    win_raise(window_id, 0, 0);
    return;
  }
  window_used = 1;
  uint32_t flags = WF_TITLE | WF_TITLE_TEXT | WF_OPEN_AT_CREATE | WF_MOVABLE | WF_BOTTOM_LAYER | WF_BACKGROUND |
                   WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
  // The flags come from the saved settings, so those have to be read before the window is made.
  if (!title_on) flags &= ~TITLE_FLAGS;
  if (!background_on) flags &= ~WF_BACKGROUND;
  if (!border_on) flags &= ~WF_BORDER;
  // Created with no size; rescale_window below gives it a first one, and frame() corrects it once
  // the menus are loaded.
  window_id = win_create(um_window_title_str, -1, 0, pos_x, pos_y, 0, 0, flags);
  ui_window* win = win_get(window_id);
  if (!win) {
    window_id = -1;
    return;
  }
  win_set_handler(window_id, WHK_DRAW, draw_window);
  win_set_handler(window_id, WHK_HOVER, hover_window);
  win_set_handler(window_id, WHK_CLICK, click_window);
  win_set_handler(window_id, WHK_RESCALE, rescale_window);
  win_set_handler(window_id, WHK_NEW_FONT, font_changed);
  options_menu = win_replace_title_menu(win, cm_title_menu_str, options_handler);
  ctxmenu_add_text(options_menu, cm_user_menu_str, nullptr);
  ctxmenu_attach_window(options_menu, window_id);
  // The bindings flip these variables; options_choice only applies the new values. The lines bound
  // here come from cm_user_menu_str, so the text has to be appended first.
  ctxmenu_bind_bool(options_menu, OPT_MOVABLE, &title_on, nullptr);
  ctxmenu_bind_bool(options_menu, OPT_LOCK_POSITION, &standard_window_position, nullptr);
  ctxmenu_bind_bool(options_menu, OPT_BACKGROUND, &background_on, nullptr);
  ctxmenu_bind_bool(options_menu, OPT_BORDER, &border_on, nullptr);
  ctxmenu_bind_bool(options_menu, OPT_SMALL_FONT, &use_small_font, nullptr);
  ctxmenu_bind_bool(options_menu, OPT_STANDARD_MENUS, &include_datadir, nullptr);
  ctxmenu_bind_bool(options_menu, OPT_SHOW_COMMANDS, &show_commands, nullptr);
  // Sets the gap and margins for the window's scale, which load_menus then needs to compute the
  // width.
  rescale_window(win);
  load_menus();
}

// draw_window calls this before it draws. The order matters: a reload can change the width, the
// width sets the window's size, and the standard place is worked out from that size.
void Container::frame() {
  ui_window* win = win_get(window_id);
  if (!win) return;
  if (reload_pending) load_menus();
  queue.process(show_commands != 0);
  const int height = 2 * top_margin + user_menus_line_height(zoom());
  // load_menus and the small font option only change `width` or the zoom; the window itself is
  // resized here.
  if (win->width != width || win->height != height) {
    recompute_width();
    win_resize(window_id, width, height);
  }
  apply_standard_position();
  // A window dragged almost off the screen gets its title bar back, to be dragged home.
  if (standard_window_position == 0 && !title_on &&
      (win->screen_x + 20 > window_width || win->screen_y + 10 > window_height)) {
    title_on = 1;
    set_window_flags(window_id, TITLE_FLAGS, true);
  }
}

void Container::hide_window() {
  queue.close();
  if (win_get(window_id)) win_hide(window_id);
}

void Container::destroy() {
  menus.clear();
  // The options menu is the window's title menu: freed here, not again with the window.
  if (ui_window* win = win_get(window_id)) {
    // Kept so that settings saved after the window is gone still hold its last position, which
    // current_position falls back on.
    pos_x = win->screen_x;
    pos_y = win->screen_y;
    win->title_menu = -1;
  }
  if (ctxmenu_is_valid(options_menu)) ctxmenu_destroy(options_menu);
  options_menu = -1;
  if (win_get(window_id)) win_destroy(window_id);
  window_id = -1;
  queue.close();
}

// The menu index is the widget id given when the context menu was opened. Indexes out of range are
// ignored, so a stale choice queues nothing.
void Container::choose_line(size_t menu, int line) {
  if (menu >= menus.size() || line < 0) return;
  const auto& lines = menus[menu]->get_lines();
  if (static_cast<size_t>(line) < lines.size()) queue.add(lines[static_cast<size_t>(line)]);
}

int Container::options_choice(int line) {
  ui_window* win = win_get(window_id);
  if (line >= 0 && line <= 5) return win_title_menu_handler(win, -1, 0, 0, line);
  switch (line) {
    case OPT_MOVABLE:
      set_window_flags(window_id, TITLE_FLAGS, title_on != 0);
      // Only a window at exactly one of two heights moves: from title_height to 0, or from 0 to
      // title_height. The `else` keeps the second move from undoing the first.
      if (win && win->screen_y == win->title_height)
        win_move(window_id, -1, 0, win->screen_x, 0);
      else if (win && win->screen_y == 0)
        win_move(window_id, -1, 0, win->screen_x, win->title_height);
      break;
    case OPT_LOCK_POSITION:
      // The title is cleared first because apply_standard_position would otherwise drop the place.
      // When the lock goes off, the window stays where it is.
      if (standard_window_position != 0) {
        title_on = 0;
        set_window_flags(window_id, TITLE_FLAGS, false);
        apply_standard_position();
      }
      break;
    case OPT_CHANGE_POSITION:
      title_on = 0;
      set_window_flags(window_id, TITLE_FLAGS, false);
      // Cycles 1 to 6 and back to 1, and starts at 1 from 0, so it never ends at "no place". The
      // move itself happens in the next frame().
      standard_window_position = standard_window_position >= STANDARD_POSITIONS ? 1 : standard_window_position + 1;
      break;
    case OPT_BACKGROUND: set_window_flags(window_id, WF_BACKGROUND, background_on != 0); break;
    case OPT_BORDER: set_window_flags(window_id, WF_BORDER, border_on != 0); break;
    case OPT_SMALL_FONT: recompute_width(); break;
    case OPT_STANDARD_MENUS:
      // Must come before the reload: otherwise a player who turns the standard menus off and has
      // none of their own would see load_menus turn them on again.
      fallback_allowed = false;
      reload();
      break;
    case OPT_RELOAD: reload(); break;
    case OPT_DISABLE: toggle_user_menus(&enable_user_menus); break;
    // The line for showing commands ends here too; its binding is enough, since frame() passes the
    // variable to the queue each time.
    default: break;
  }
  return 1;
}

}  // namespace user_menus

namespace {

using user_menus::Container;

void rescale(Container& c, ui_window* win) {
  const float z = win->scale;
  c.gap = round_half_up(10.0f * z);
  c.top_margin = round_half_up(2.0f * z);
  c.left_margin = 4 * c.top_margin;
  c.recompute_width();
}

int rescale_window(ui_window* win) {
  Container& c = Container::get_instance();
  rescale(c, win);
  win_resize(win->id, c.width, 2 * c.top_margin + user_menus_line_height(c.zoom()));
  return 1;
}

int font_changed(ui_window* win, int category) {
  // Fonts of other categories do not affect this window's measurements.
  if (category != win->font_category) return 0;
  return rescale_window(win);
}

int draw_window(ui_window* win) {
  Container& c = Container::get_instance();
  // Comes before anything reads the menus, because a pending reload replaces them all.
  c.frame();
  const float z = c.zoom();
  if (c.menus.empty()) {
    static constexpr float DIM[3] = {0.40f, 0.30f, 0.20f};
    win_font_draw(c.left_margin, c.top_margin, um_no_menus_str, static_cast<int>(strlen(um_no_menus_str)),
                  win->font_category, z, DIM, 0, 0);
  } else {
    const int64_t open = ctxmenu_open_id();
    int x = c.left_margin;
    for (size_t i = 0; i < c.menus.size(); ++i) {
      const user_menus::Menu& menu = *c.menus[i];
      static constexpr float WHITE[3] = {1.0f, 1.0f, 1.0f}, BRIGHT[3] = {0.77f, 0.57f, 0.39f},
                             DIM[3] = {0.40f, 0.30f, 0.20f};
      // The test for a non-negative id matters: a menu without lines has id -1 and must not match
      // when no context menu is open.
      const bool lit = i == c.highlighted || (menu.get_cm_id() >= 0 && menu.get_cm_id() == open);
      const float* colour = lit ? WHITE : c.mouse_over ? BRIGHT : DIM;
      win_font_draw(x, c.top_margin, menu.get_name().c_str(), static_cast<int>(menu.get_name().size()),
                    win->font_category, z, colour, 0, 0);
      x += c.gap + round_half_up(static_cast<float>(menu.get_name_width()) * z);
    }
  }
  // Reset after each drawing, so the highlight lasts only while hover_window keeps setting it;
  // when the pointer leaves, the names go dim again.
  c.highlighted = c.menus.size();
  c.mouse_over = false;
  return 1;
}

// The index of the user menu whose context menu is open, menus.size() for none of them.
size_t open_user_menu(const Container& c) {
  const int64_t open = ctxmenu_open_id();
  for (size_t i = 0; i < c.menus.size(); ++i)
    if (open >= 0 && c.menus[i]->get_cm_id() == open) return i;
  return c.menus.size();
}

int hover_window(ui_window* win, int mx, int) {
  Container& c = Container::get_instance();
  c.mouse_over = true;
  const size_t under = c.menu_at(mx);
  if (ctxmenu_open_id() < 0) {
    c.highlighted = under;
    return 1;
  }
  // A menu bar: moving onto another name while one of the menus is open opens that one.
  const size_t open = open_user_menu(c);
  // Switches only if the open context menu belongs to this bar, so an open options menu is left
  // alone. The test against `open` stops the same menu from being opened again on every movement.
  if (open < c.menus.size() && under < c.menus.size() && under != open && c.menus[under]->get_cm_id() >= 0) {
    ctxmenu_after_click(1);
    // The menu's index travels as the widget id, which pre_show and line_chosen get back to find
    // the menu.
    ctxmenu_open(c.menus[under]->get_cm_id(), win->id, static_cast<int>(under));
  }
  return 1;
}

int click_window(ui_window* win, int mx, int, int flags) {
  if (!(flags & CLICK_FLAG_LEFT)) return 0;
  Container& c = Container::get_instance();
  const size_t i = c.menu_at(mx);
  if (i >= c.menus.size() || c.menus[i]->get_cm_id() < 0) return 0;
  ctxmenu_open(c.menus[i]->get_cm_id(), win->id, static_cast<int>(i));
  return 1;
}

int options_handler(ui_window*, int, int, int, int line) { return Container::get_instance().options_choice(line); }

int line_chosen(ui_window*, int widget_id, int, int, int line) {
  // Tested before the cast, since a negative id would turn into a huge index.
  if (widget_id >= 0) Container::get_instance().choose_line(static_cast<size_t>(widget_id), line);
  return 1;
}

void pre_show(ui_window* win, int widget_id, int mx, int my, ui_window* menu_window) {
  Container& c = Container::get_instance();
  if (!win || !menu_window || widget_id < 0 || static_cast<size_t>(widget_id) >= c.menus.size()) {
    fprintf(stderr, "%s: Problem with input win=%p widget=%d mx=%d my=%d cmwin=%p\n", "pre_show",
            static_cast<void*>(win), widget_id, mx, my, static_cast<void*>(menu_window));
    return;
  }
  // Adds up the names before this one as draw_window does, so the menu's left edge meets its name:
  // with the window at x 100, margin 8, gap 10 and a first name 40 wide, menu 1 opens at 158.
  const float z = c.zoom();
  int x = win->screen_x + c.left_margin;
  for (int i = 0; i < widget_id; ++i)
    x += c.gap + round_half_up(static_cast<float>(c.menus[static_cast<size_t>(i)]->get_name_width()) * z);
  // Shifted left to end at the screen's right edge; a menu wider than the screen starts at 0.
  if (x + menu_window->width > window_width) {
    x = window_width - menu_window->width;
    if (x < 1) x = 0;
  }
  int y = win->screen_y + win->height;
  // Opens above the bar when there is no room below: a bar at y 580 and 19 high on a screen 600
  // high puts a menu 120 high at 460.
  if (y + menu_window->height > window_height) y = win->screen_y - menu_window->height;
  win_move(menu_window->id, -1, 0, x, y);
}

}  // namespace

void show_user_menus() {
  Container& c = Container::get_instance();
  if (in_game_hud_windows_exist()) c.open_window();
}

void toggle_user_menus(int* flag) {
  Container& c = Container::get_instance();
  *flag = !*flag;
  mark_option_for_save_by_var(flag);
  // Switching the option on before the HUD windows exist only stores it; show_user_menus opens the
  // window later.
  if (!*flag)
    c.hide_window();
  else if (in_game_hud_windows_exist())
    c.open_window();
}

void destroy_user_menus() { Container::get_instance().destroy(); }

namespace {

void current_position(const Container& c, int* x, int* y) {
  const ui_window* win = win_get(c.window_id);
  *x = win ? win->screen_x : c.pos_x;
  *y = win ? win->screen_y : c.pos_y;
}

// Anything outside 0 to 6 becomes "no place". The packed word's three bits can hold 7, and a state
// file can hold any number.
int valid_position(int p) { return p >= 0 && p <= STANDARD_POSITIONS ? p : 0; }

}  // namespace

void save_user_menus_options(const char* section) {
  const Container& c = Container::get_instance();
  int x, y;
  current_position(c, &x, &y);
  client_state_write_int(section, "pos_x", x);
  client_state_write_int(section, "pos_y", y);
  client_state_write_bool(section, "window_used", c.window_used);
  client_state_write_bool(section, "title_on", c.title_on);
  client_state_write_bool(section, "border_on", c.border_on);
  client_state_write_bool(section, "use_small_font", c.use_small_font);
  client_state_write_bool(section, "include_datadir", c.include_datadir);
  // Stored inverted, so that a section without this key reads as background on.
  client_state_write_bool(section, "background_off", !c.background_on);
  client_state_write_int(section, "standard_window_position", c.standard_window_position);
}

void load_user_menus_options(const char* section) {
  Container& c = Container::get_instance();
  // Keeps the built-in defaults when the window was never used. Reading on would turn the title
  // and border off, as missing keys read as 0.
  if (!client_state_read_bool(section, "window_used", 0)) return;
  c.window_used = 1;
  c.pos_x = client_state_read_int(section, "pos_x", 0);
  c.pos_y = client_state_read_int(section, "pos_y", 0);
  c.title_on = client_state_read_bool(section, "title_on", 0);
  c.border_on = client_state_read_bool(section, "border_on", 0);
  c.use_small_font = client_state_read_bool(section, "use_small_font", 0);
  c.include_datadir = client_state_read_bool(section, "include_datadir", 0);
  c.background_on = !client_state_read_bool(section, "background_off", 0);
  c.standard_window_position = valid_position(client_state_read_int(section, "standard_window_position", 0));
}

// A used window with a border, the data folder on, its background on and place 3 packs to 1 + 4 +
// 16 + 192 = 213.
void get_user_menus_packed_options(int* x, int* y, uint32_t* flags) {
  const Container& c = Container::get_instance();
  current_position(c, x, y);
  *flags = static_cast<uint32_t>(c.window_used != 0) | static_cast<uint32_t>(c.title_on != 0) << 1 |
           static_cast<uint32_t>(c.border_on != 0) << 2 | static_cast<uint32_t>(c.use_small_font != 0) << 3 |
           static_cast<uint32_t>(c.include_datadir != 0) << 4 | static_cast<uint32_t>(c.background_on == 0) << 5 |
           static_cast<uint32_t>(c.standard_window_position & 7) << 6;
}

void set_user_menus_packed_options(int x, int y, uint32_t flags) {
  Container& c = Container::get_instance();
  // As in load_user_menus_options, a word without the "used" bit changes nothing, not even the
  // position.
  if (!(flags & 1)) return;
  c.window_used = 1;
  c.pos_x = x;
  c.pos_y = y;
  c.title_on = (flags >> 1) & 1;
  c.border_on = (flags >> 2) & 1;
  c.use_small_font = (flags >> 3) & 1;
  c.include_datadir = (flags >> 4) & 1;
  c.background_on = !((flags >> 5) & 1);
  c.standard_window_position = valid_position(static_cast<int>((flags >> 6) & 7));
}
