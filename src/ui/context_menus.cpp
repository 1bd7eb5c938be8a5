// The context-menu registry: menu records by id, the attachment of menus to title bars and
// the open menu. Drawing the open menu in its own window comes with the menu window; until
// then a menu is opened and activated through the calls here.
#include "ui/context_menus.h"

#include <memory>
#include <string>
#include <vector>

#include "config/options.h"
#include "core/events.h"
#include "ui/windows.h"

namespace {
struct menu_line {
  std::string text;
  int* value = nullptr;     // check line while set
  std::string option_name;  // option whose change handling runs on activation
  bool greyed = false;
  bool separator = false;
};

struct menu {
  std::vector<menu_line> lines;
  ctxmenu_handler handler = nullptr;
};

struct widget_attachment {
  int window_id;
  int widget_id;
  int64_t menu_id;
};

struct registry {
  std::vector<std::unique_ptr<menu>> menus;  // the id is the index; null slots are free
  std::vector<widget_attachment> widget_attachments;  // in attaching order
  int64_t open_menu = -1;
  int activation_window = -1;
  int open_x = 0, open_y = 0;  // pointer relative to the activation window
  bool opened_by_this_click = false;
};

registry& reg() {
  static registry r;
  return r;
}

menu* find_menu(int64_t id) {
  auto& menus = reg().menus;
  if (id < 0 || id >= static_cast<int64_t>(menus.size())) return nullptr;
  return menus[static_cast<size_t>(id)].get();
}

menu_line* find_line(int64_t id, int line) {
  menu* m = find_menu(id);
  if (!m || line < 0 || line >= static_cast<int>(m->lines.size())) return nullptr;
  return &m->lines[static_cast<size_t>(line)];
}

void open_menu(int64_t id, int window_id) {
  registry& r = reg();
  r.opened_by_this_click = true;
  if (r.open_menu >= 0) {  // a second right click closes the menu
    r.open_menu = -1;
    r.activation_window = -1;
    return;
  }
  r.open_menu = id;
  r.activation_window = window_id;
  ui_window* win = win_get(window_id);
  r.open_x = win ? mouse_x - win->screen_x : 0;
  r.open_y = win ? mouse_y - win->screen_y : 0;
}
}  // namespace

int64_t ctxmenu_create(const char* text, ctxmenu_handler handler) {
  auto m = std::make_unique<menu>();
  m->handler = handler;
  std::string all = text ? text : "";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) {
      menu_line line;
      line.text = all.substr(start, end - start);
      line.separator = line.text == "--";
      m->lines.push_back(line);
    }
    start = end + 1;
  }
  auto& menus = reg().menus;
  for (size_t i = 0; i < menus.size(); ++i) {
    if (!menus[i]) {
      menus[i] = std::move(m);
      return static_cast<int64_t>(i);
    }
  }
  menus.push_back(std::move(m));
  return static_cast<int64_t>(menus.size() - 1);
}

int ctxmenu_destroy(int64_t menu_id) {
  if (!find_menu(menu_id)) return 0;
  registry& r = reg();
  if (r.open_menu == menu_id) r.open_menu = -1;
  std::erase_if(r.widget_attachments, [menu_id](const widget_attachment& a) { return a.menu_id == menu_id; });
  r.menus[static_cast<size_t>(menu_id)].reset();
  return 1;
}

int ctxmenu_is_valid(int64_t menu_id) { return find_menu(menu_id) != nullptr; }

int ctxmenu_bind_bool(int64_t menu_id, int line, int* value, const char* option_name) {
  menu_line* l = find_line(menu_id, line);
  if (!l) return 0;
  l->value = value;
  l->option_name = option_name ? option_name : "";
  return 1;
}

int ctxmenu_grey_line(int64_t menu_id, int line, int greyed) {
  menu_line* l = find_line(menu_id, line);
  if (!l) return 0;
  l->greyed = greyed != 0;
  return 1;
}

int ctxmenu_line_count(int64_t menu_id) {
  menu* m = find_menu(menu_id);
  return m ? static_cast<int>(m->lines.size()) : 0;
}

int ctxmenu_line_greyed(int64_t menu_id, int line) {
  menu_line* l = find_line(menu_id, line);
  return l && l->greyed;
}

int* ctxmenu_line_bool(int64_t menu_id, int line) {
  menu_line* l = find_line(menu_id, line);
  return l ? l->value : nullptr;
}

int ctxmenu_attach_widget(int64_t menu_id, int window_id, int widget_id) {
  if (!find_menu(menu_id)) return 0;
  reg().widget_attachments.push_back({window_id, widget_id, menu_id});
  return 1;
}

static std::vector<widget_attachment>::iterator find_widget_attachment(int window_id, int widget_id) {
  auto& list = reg().widget_attachments;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->window_id == window_id && it->widget_id == widget_id) return it;
  return list.end();
}

int ctxmenu_detach_widget(int window_id, int widget_id) {
  auto it = find_widget_attachment(window_id, widget_id);
  if (it == reg().widget_attachments.end()) return 0;
  reg().widget_attachments.erase(it);
  return 1;
}

int64_t ctxmenu_widget_menu(int window_id, int widget_id) {
  auto it = find_widget_attachment(window_id, widget_id);
  return it == reg().widget_attachments.end() ? -1 : it->menu_id;
}

int ctxmenu_show_if_active(int window_id) {
  ui_window* win = win_get(window_id);
  if (!win) return 0;
  if (mouse_y < win->screen_y && ctxmenu_is_valid(win->title_menu) &&
      win_is_mouse_over(window_id, mouse_x, mouse_y) == 1) {
    open_menu(win->title_menu, window_id);
    return 1;
  }
  return 0;
}

int ctxmenu_before_click(int flags) {
  reg().opened_by_this_click = false;
  return (flags & CLICK_FLAG_RIGHT) && !(flags & 0x3C3);
}

void ctxmenu_after_click(int force) {
  registry& r = reg();
  if (force || !r.opened_by_this_click) {
    r.open_menu = -1;
    r.activation_window = -1;
  }
  r.opened_by_this_click = false;
}

int64_t ctxmenu_open_id() { return reg().open_menu; }

int ctxmenu_activate_line(int line) {
  registry& r = reg();
  menu* m = find_menu(r.open_menu);
  menu_line* l = find_line(r.open_menu, line);
  if (!m || !l || l->greyed || l->separator) return 0;
  if (l->value) {
    if (!l->option_name.empty())
      toggle_OPT_BOOL_by_name(l->option_name.c_str());
    else
      *l->value = !*l->value;
  }
  int handled = m->handler ? m->handler(win_get(r.activation_window), -1, r.open_x, r.open_y, line) : 0;
  r.open_menu = -1;
  r.activation_window = -1;
  return handled;
}

void ctxmenu_free_all() {
  registry& r = reg();
  r.menus.clear();
  r.widget_attachments.clear();
  r.open_menu = -1;
  r.activation_window = -1;
  r.opened_by_this_click = false;
}
