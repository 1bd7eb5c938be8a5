// The icon bar: its container of icons, the icon classes, reading the icon files with their
// checks, the built-in sets, the layout that shrinks the icons to fit, drawing with the help
// text, and the clicks and context menus of the icons.
//
// Invariant: the icons are never freed while one of their actions runs (the "doing action"
// flag); a reload waits for the next draw. Main thread only.
#include "hud/icon_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <libxml/parser.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actors.h"
#include "chat/chat_window.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/action_modes.h"
#include "hud/command_queue.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovfilewrapper.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/window_text.h"
#include "ui/windows.h"
#include "xml/xmlhelper.h"

// The millisecond clock behind the icons' flashing, held in a variable so that another clock can
// be put in its place.
uint32_t (*icon_window_ticks)() = SDL_GetTicks;

namespace IconWindow {

namespace {

// "textures/gamebuttons.dds" is an 8 x 8 grid of 32-pixel cells.
constexpr int GRID = 8;
// One texel less than the 32-pixel cell, which keeps the texture coordinates from reaching the
// edge of the neighbouring icon.
constexpr float CELL_UV = 31.0f / 256.0f;
constexpr uint32_t FLASH_STEP_MS = 250;
// Four steps of 250 ms make one count last a second, in which the alternate image appears twice.
constexpr int FLASH_STEPS_PER_COUNT = 4;
// The icons shrink to fit, down to half their size.
constexpr int SMALLEST_ICON = 16;
constexpr int DEFAULT_ICON_SIZE = 32;
constexpr float HELP_TEXT_ZOOM = 0.785f;
constexpr int HELP_TEXT_RIGHT_MARGIN = 80;

const char* const READ_XML_NAME = "bool IconWindow::Container::read_xml(icon_window_mode)";
const char* const DEFAULT_ICONS_NAME = "void IconWindow::Container::default_icons(icon_window_mode)";
const char* const FREE_ICONS_NAME = "void IconWindow::Container::free_icons()";

void play_icon_click() { play_sound_object(find_sound_type_by_name("Icon Click"), 0, 0, 1); }

// A null pointer gives an empty string, so an absent attribute and an empty one look the same to
// the checks in icon_factory.
std::string latin1(const char* utf8) {
  std::string out;
  xml_utf8_to_latin1(utf8 ? utf8 : "", -1, out);
  return out;
}

// An unsigned number written as text; -1 when absent, empty or not a number.
int read_image_id(const xmlNode* node, const char* attribute) {
  const char* text = xml_attr_string(node, attribute);
  if (!text || !*text) return -1;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = strtoul(text, &end, 10);
  // The whole text must be a number, so "12" is accepted and "12a" is not. The minus sign needs
  // its own test because strtoul accepts it and wraps the value. The upper bound keeps the cast to
  // int in range.
  if (end == text || *end || errno || text[0] == '-' || value > 0x7FFFFFFFul) return -1;
  return static_cast<int>(value);
}

int context_menu_choice(ui_window*, int, int, int, int line);

// The shared behaviour of single icons: image choice, flashing, help text, an optional context
// menu and a command queue. Subclasses add their action in on_click and their lit condition in
// update_state, and call the base version for the rest.
class Basic_Icon : public Virtual_Icon {
 public:
  Basic_Icon(int image, int alt_image, const std::string& help, std::vector<command_queue::Line> lines)
      : normal_image(image), alt_image(alt_image), help(help), control_lines(std::move(lines)) {
    if (control_lines.empty()) return;
    std::string text;
    // One menu line per control line, in the same order, so the number of a chosen line is also
    // its index in control_lines.
    for (const command_queue::Line& line : control_lines) text += line.get_name() + "\n";
    menu_id = ctxmenu_create(text.c_str(), context_menu_choice);
    // The menu keeps a raw pointer to this icon, so the object must stay at one address for as
    // long as the menu lives. Icons are held through unique_ptr, which lets the vectors grow
    // without moving them, and the destructor removes the menu.
    ctxmenu_set_data(menu_id, this);
  }
  ~Basic_Icon() override {
    if (menu_id >= 0) ctxmenu_destroy(menu_id);
  }
  const char* help_text() override { return help.c_str(); }
  void start_flash(int count) override { flash = FLASH_STEPS_PER_COUNT * count; }
  void set_highlight(bool flag) override { highlighted = flag; }
  // Runs at each draw before the highlight is decided. Subclasses call it first and set
  // `highlighted` afterwards, because it clears the flag. It also drives the icon's command queue.
  void update_state() override {
    highlighted = false;
    if (queue) queue->process(false);
  }
  // Image 10 lies in column 2, row 1, giving u = 2/8 and v = 1/8. This call also advances the
  // flash, so it should be made once per draw.
  void image_uv(float* u, float* v) override {
    int image = highlighted ? alt_image : normal_image;
    if (flash > 0) {
      const uint32_t now = icon_window_ticks();
      // Unsigned subtraction gives the right interval even when the tick counter wraps round.
      if (now - last_flash_step >= FLASH_STEP_MS) {
        --flash;
        last_flash_step = now;
      }
      // Odd step counts show the alternate image. A count of 2 sets 8 steps and runs 7, 6, 5 down
      // to 0, ending on the normal image. While steps remain, flashing overrides the highlight.
      image = (flash & 1) ? alt_image : normal_image;
    }
    *u = static_cast<float>(image % GRID) / GRID;
    *v = static_cast<float>(image / GRID) / GRID;
  }
  void on_click() override {
    // A click acknowledges the icon, so any flashing ends at once.
    flash = 0;
    play_icon_click();
  }
  // With no control lines there is no menu, and the right click does what a left click does,
  // including the subclass's own action.
  void on_right_click() override {
    if (menu_id >= 0)
      ctxmenu_open(menu_id, icon_window_id(), -1);
    else
      on_click();
  }
  bool menu_item_selected(int index) override {
    if (menu_id < 0 || index < 0 || index >= static_cast<int>(control_lines.size())) return false;
    // Only queues the line; the queue is worked off from update_state when the icon is drawn.
    command_queue_of().add(control_lines[static_cast<size_t>(index)]);
    return true;
  }

 protected:
  command_queue::Queue& command_queue_of() {
    if (!queue) queue = std::make_unique<command_queue::Queue>();
    return *queue;
  }
  bool highlighted = false;

 private:
  int normal_image, alt_image;
  int flash = 0;                 // steps left
  uint32_t last_flash_step = 0;  // ticks, ms
  std::string help;
  std::vector<command_queue::Line> control_lines;
  std::unique_ptr<command_queue::Queue> queue;  // made on first use
  int64_t menu_id = -1;
};

int context_menu_choice(ui_window*, int, int, int, int line) {
  // The stored pointer was a Basic_Icon*, so the cast back from void* has to name that same type
  // and not a subclass.
  auto* icon = static_cast<Basic_Icon*>(ctxmenu_get_data(ctxmenu_open_id()));
  if (!icon) return 0;
  bool chosen = false;
  // The chosen line is handled with the doing-action flag set, so free_icons refuses to destroy
  // the icon whose method is still running.
  container().while_doing_action([&] { chosen = icon->menu_item_selected(line); });
  return chosen ? 1 : 0;
}

class Keypress_Icon : public Basic_Icon {
 public:
  Keypress_Icon(int image, int alt, const std::string& help, const std::string& key_name,
                std::vector<command_queue::Line> lines)
      : Basic_Icon(image, alt, help, std::move(lines)), key_name(key_name) {}
  void on_click() override {
    const key_binding key = get_key_value(key_name.c_str());
    // A key code of 0 means there is no key to press. The click sound and the end of the flash
    // still follow.
    if (key.key_code != 0) press_game_window_key(key);
    Basic_Icon::on_click();
  }

 private:
  std::string key_name;
};

// Toggles a managed window and stays lit while it is open. The name is resolved once, in the
// constructor.
class Window_Icon : public Basic_Icon {
 public:
  Window_Icon(int image, int alt, const std::string& help, const std::string& window_name,
              std::vector<command_queue::Line> lines)
      : Basic_Icon(image, alt, help, std::move(lines)), window_index(mwin_find_by_name(window_name.c_str())) {}
  void update_state() override {
    Basic_Icon::update_state();
    if (window_index < MANAGED_WINDOW_COUNT && mwin_is_open(window_index)) highlighted = true;
  }
  void on_click() override {
    // An unknown window name leaves the index at MANAGED_WINDOW_COUNT, which
    // toggle_window_by_index rejects as out of range, so such an icon just clicks.
    toggle_window_by_index(window_index);
    Basic_Icon::on_click();
  }

 private:
  int window_index;  // MANAGED_WINDOW_COUNT when no window has the name
};

// Returns the word's position in the list, which is then compared with current_action_mode, so the
// order here has to match the action mode numbers. An unknown word falls back to walking.
int action_mode_by_word(const std::string& word) {
  static const char* const words[] = {"walk", "look", "use", "use_witem", "trade", "attack"};
  for (int i = 0; i < static_cast<int>(sizeof(words) / sizeof(words[0])); ++i)
    if (word == words[i]) return i;
  return ACTION_WALK;
}

class Actionmode_Icon : public Basic_Icon {
 public:
  Actionmode_Icon(int image, int alt, const std::string& help, const std::string& mode_word,
                  std::vector<command_queue::Line> lines)
      : Basic_Icon(image, alt, help, std::move(lines)), mode(action_mode_by_word(mode_word)) {}
  void update_state() override {
    Basic_Icon::update_state();
    if (current_action_mode() == mode) highlighted = true;
  }
  void on_click() override {
    apply_action_mode_everywhere(mode);
    Basic_Icon::on_click();
  }

 private:
  int mode;
};

class Command_Icon : public Basic_Icon {
 public:
  Command_Icon(int image, int alt, const std::string& help, const std::string& command,
               std::vector<command_queue::Line> lines)
      : Basic_Icon(image, alt, help, std::move(lines)), command(command) {}
  void on_click() override {
    // Builds a line from a label, "||" and the command, then queues it in the same queue that the
    // context menu uses.
    if (!command.empty()) command_queue_of().add(command_queue::Line("CommandIcon||" + command));
    Basic_Icon::on_click();
  }

 private:
  std::string command;
};

// The one control name that is connected to a game variable. Any other name gives null, and the
// multi icon then stays on its first icon.
int* watched_flag(const std::string& control_name) { return control_name == "you_sit" ? &you_sit : nullptr; }

// Holds several icons in one place on the bar and forwards each call to the one selected by the
// watched variable. Since the choice is made afresh at each call, the image, the help text and the
// click change together with the variable.
class Multi_Icon : public Virtual_Icon {
 public:
  Multi_Icon(const std::string& control_name, std::vector<std::unique_ptr<Virtual_Icon>> icons)
      : watched(watched_flag(control_name)), icons(std::move(icons)) {}
  const char* help_text() override { return shown().help_text(); }
  void start_flash(int count) override { shown().start_flash(count); }
  void set_highlight(bool flag) override { shown().set_highlight(flag); }
  void update_state() override { shown().update_state(); }
  void image_uv(float* u, float* v) override { shown().image_uv(u, v); }
  void on_click() override { shown().on_click(); }
  void on_right_click() override { shown().on_right_click(); }
  bool menu_item_selected(int index) override { return shown().menu_item_selected(index); }

 private:
  // Never empty: the reader skips a multi icon without contained icons.
  Virtual_Icon& shown() {
    // An index outside the list falls back to the first icon. That covers a list of one: if "sit"
    // or "stand" is excluded, the remaining icon serves both values of you_sit.
    const int at = watched ? *watched : 0;
    return *icons[at >= 0 && at < static_cast<int>(icons.size()) ? static_cast<size_t>(at) : 0];
  }
  int* watched;  // null: always the first
  std::vector<std::unique_ptr<Virtual_Icon>> icons;
};

std::vector<command_queue::Line> control_lines_of(const xmlNode* node) {
  std::vector<command_queue::Line> lines;
  // libxml2 returns a newly allocated copy here, which is why it is freed as soon as it has been
  // converted.
  xmlChar* content = xmlNodeGetContent(node);
  if (!content) return lines;
  std::string text = latin1(reinterpret_cast<const char*>(content));
  xmlFree(content);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.emplace_back(line);
    // Steps past the newline. After the last line this is text.size() + 1, which ends the loop.
    // For "a\n\nb" the result is "a" and "b", since the empty line is dropped.
    at = end + 1;
  }
  return lines;
}

// One "icon" element: the icon, or null (logged when the element is malformed).
std::unique_ptr<Virtual_Icon> icon_factory(const Container& owner, const xmlNode* node) {
  const std::string type = latin1(xml_attr_string(node, "type"));
  const int image_id = read_image_id(node, "image_id");
  const int alt_image_id = read_image_id(node, "alt_image_id");
  const std::string help_name = latin1(xml_attr_string(node, "help_name"));
  const std::string help_text = latin1(xml_attr_string(node, "help_text"));
  const std::string param_name = latin1(xml_attr_string(node, "param_name"));
  // Tested before the field checks, so an excluded icon is left out without an error in the log
  // even if its other fields are malformed.
  if (owner.is_excluded(help_name)) return nullptr;
  std::vector<command_queue::Line> lines = control_lines_of(node);
  if (type.empty() || image_id < 0 || alt_image_id < 0 || (help_name.empty() && help_text.empty()) ||
      param_name.empty()) {
    LOG_ERROR(
        "icon window factory: xml field error type=[%s] image_id=[%d] alt_image_id=[%d] help_name=[%s] "
        "help_text=[%s] param_name=[%s]\n",
        type.c_str(), image_id, alt_image_id, help_name.c_str(), help_text.c_str(), param_name.c_str());
    return nullptr;
  }
  // Text given in the file wins over the tooltip looked up by help_name. The check above has made
  // sure that at least one of the two is present.
  const std::string help = !help_text.empty() ? help_text : find_group_string("tooltips", help_name.c_str());
  if (type == "window")
    return std::make_unique<Window_Icon>(image_id, alt_image_id, help, param_name, std::move(lines));
  if (type == "keypress")
    return std::make_unique<Keypress_Icon>(image_id, alt_image_id, help, param_name, std::move(lines));
  if (type == "action_mode")
    return std::make_unique<Actionmode_Icon>(image_id, alt_image_id, help, param_name, std::move(lines));
  if (type == "#command")
    return std::make_unique<Command_Icon>(image_id, alt_image_id, help, param_name, std::move(lines));
  return nullptr;
}

const char* file_of_mode(icon_window_mode mode) {
  return mode == icon_mode_new_character ? "new_character_icon_window.xml"
         : mode == icon_mode_main        ? "main_icon_window.xml"
                                         : nullptr;
}

// A built-in icon: (image, alternate image, tooltip name, parameter).
struct default_icon {
  int image, alt_image;
  const char* name;
  const char* param;
};

std::string tooltip(const char* name) { return find_group_string("tooltips", name); }

}  // namespace

// Made on first use and kept for the rest of the run. Its address is also the mark by which
// bar_window recognises the bar's own window.
Container& container() {
  static Container the_container;
  return the_container;
}

bool Container::is_excluded(const std::string& name) const {
  return std::find(excluded.begin(), excluded.end(), name) != excluded.end();
}

// Adds the name, or takes it off the list when `remove` is set; a name is not entered twice. The
// icons are not touched here: the pending flag makes the next draw rebuild them with the new list.
void Container::update_excluded(const char* name, int remove) {
  if (!name) return;
  auto at = std::find(excluded.begin(), excluded.end(), name);
  if (!remove && at == excluded.end()) excluded.emplace_back(name);
  if (remove && at != excluded.end()) excluded.erase(at);
  reload_pending = true;
}

bool Container::read_xml(icon_window_mode mode) {
  const char* file = file_of_mode(mode);
  if (!file) {
    LOG_ERROR("%s : invalid icon mode\n", READ_XML_NAME);
    return false;
  }
  // An absent file is not an error: nothing is logged, and the callers use the built-in icons when
  // the bar is still empty.
  if (!vfs_exists(file)) return false;
  xmlDoc* doc = xmlReadFile(file, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    LOG_ERROR("%s : Can't open file [%s]\n", READ_XML_NAME, file);
    return false;
  }
  const bool read = read_xml_document(doc, file);
  xmlFreeDoc(doc);
  return read;
}

bool Container::read_xml_document(xmlDoc* doc, const char*) {
  const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!root) {
    LOG_ERROR("%s : Empty xml document\n", READ_XML_NAME);
    return false;
  }
  if (strcasecmp(xml_element_name(root), "icon_window") != 0) {
    LOG_ERROR("%s : Not icon_window file\n", READ_XML_NAME);
    return false;
  }
  // Reads the elements in file order, which becomes the order on the bar. A bad entry is skipped
  // and reading goes on, so true means that the root element was right and not that any icon was
  // added.
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (xml_element_named(node, "icon")) {
      if (auto icon = icon_factory(*this, node)) icons.push_back(std::move(icon));
    } else if (xml_element_named(node, "multi_icon")) {
      const std::string control_name = latin1(xml_attr_string(node, "control_name"));
      if (control_name.empty()) {
        LOG_ERROR("%s : invalid multi icon control_name\n", READ_XML_NAME);
        continue;
      }
      std::vector<std::unique_ptr<Virtual_Icon>> contained;
      for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xml_element_named(child, "icon"))
          if (auto icon = icon_factory(*this, child)) contained.push_back(std::move(icon));
      // A multi icon shows one of its icons; with none it would have nothing to show.
      if (contained.empty()) {
        LOG_ERROR("%s : multi icon [%s] has no icon, skipped\n", READ_XML_NAME, control_name.c_str());
        continue;
      }
      icons.push_back(std::make_unique<Multi_Icon>(control_name, std::move(contained)));
    } else if (xml_element_named(node, "image_settings")) {
      const char* text = xml_attr_string(node, "display_size");
      const unsigned long display_size = text && *text ? strtoul(text, nullptr, 10) : DEFAULT_ICON_SIZE;
      if (display_size != DEFAULT_ICON_SIZE)
        LOG_ERROR("Setting the icon size from the XML file is no longer supported.");
    }
  }
  return true;
}

// Appends the built-in set for the mode, leaving out excluded names. It does not clear the bar
// first, so callers use it when the bar is empty.
void Container::default_icons(icon_window_mode mode) {
  auto add_window = [&](const default_icon& d) {
    if (is_excluded(d.name)) return;
    icons.push_back(std::make_unique<Window_Icon>(d.image, d.alt_image, tooltip(d.name), d.param,
                                                  std::vector<command_queue::Line>{}));
  };
  auto add_mode = [&](const default_icon& d) {
    if (is_excluded(d.name)) return;
    icons.push_back(std::make_unique<Actionmode_Icon>(d.image, d.alt_image, tooltip(d.name), d.param,
                                                      std::vector<command_queue::Line>{}));
  };
  static const default_icon settings_icons[] = {{39, 38, "help", "help"}, {14, 34, "opts", "opts"}};
  if (mode == icon_mode_main) {
    add_mode({0, 18, "walk", "walk"});
    std::vector<std::unique_ptr<Virtual_Icon>> sit_stand;
    // The order matters, because you_sit is the index into this list: 0 shows "sit" and 1 shows
    // "stand". Both icons press the same key.
    for (const default_icon& d : {default_icon{7, 25, "sit", "#K_SIT"}, default_icon{8, 26, "stand", "#K_SIT"}})
      if (!is_excluded(d.name))
        sit_stand.push_back(std::make_unique<Keypress_Icon>(d.image, d.alt_image, tooltip(d.name), d.param,
                                                            std::vector<command_queue::Line>{}));
    if (!sit_stand.empty()) icons.push_back(std::make_unique<Multi_Icon>("you_sit", std::move(sit_stand)));
    static const default_icon modes[] = {{2, 20, "look", "look"},           {15, 35, "use", "use"},
                                         {47, 46, "use_witem", "use_witem"}, {4, 22, "trade", "trade"},
                                         {5, 23, "attack", "attack"}};
    for (const default_icon& d : modes) add_mode(d);
    static const default_icon windows[] = {{11, 29, "invent", "invent"}, {9, 27, "spell", "spell"},
                                           {12, 32, "manu", "manu"},     {45, 44, "emotewin", "emotewin"},
                                           {19, 21, "quest", "quest"},   {36, 37, "map", "map"},
                                           {3, 6, "info", "info"},       {10, 24, "buddy", "buddy"},
                                           {13, 33, "stats", "stats"},   {1, 28, "console", "console"}};
    for (const default_icon& d : windows) add_window(d);
    for (const default_icon& d : settings_icons) add_window(d);
    LOG_INFO("%s : Using default main icons\n", DEFAULT_ICONS_NAME);
  } else if (mode == icon_mode_new_character) {
    for (const default_icon& d : settings_icons) add_window(d);
    LOG_INFO("%s : Using default new character icons\n", DEFAULT_ICONS_NAME);
  } else {
    LOG_ERROR("%s : Invalid mode for defaul icons\n", DEFAULT_ICONS_NAME);
  }
}

void Container::free_icons() {
  // An icon's action may lead back here, and clearing the list would then destroy the object whose
  // method is still running. Callers have to check whether the list really became empty.
  if (doing_action) {
    LOG_ERROR("%s%s", FREE_ICONS_NAME, " : not freeing as doing action");
    fprintf(stderr, "%s%s\n", FREE_ICONS_NAME, " : not freeing as doing action");
    return;
  }
  icons.clear();
}

void Container::reload(icon_window_mode new_mode) {
  free_icons();
  // If free_icons refused, the old icons and the old mode stay; reading on would append a second
  // set behind the first.
  if (!icons.empty()) return;
  mode = new_mode;
  read_xml(new_mode);
  // Decided by the list and not by read_xml's result, so a well-formed file that yields no icon
  // also leads to the built-in set.
  if (icons.empty()) default_icons(new_mode);
}

int Container::index_at(int x) const {
  const int step = size + spacing;
  if (x < 0 || step <= 0) return -1;
  const int index = x / step;
  // With a size of 32 and a spacing of 3 the step is 35: x = 40 gives index 1, while x = 34 falls
  // into the gap and gives -1.
  if (x % step > size || index >= static_cast<int>(icons.size())) return -1;
  return index;
}

}  // namespace IconWindow

using IconWindow::container;

namespace {
// Per run: the bar's window, made at the first set_icon_mode.
int icon_win = -1;
}  // namespace

// The bar's window when it still is: a window table emptied under it (tests, shutdown) may
// have given the id to another window, which then has other owner data.
static ui_window* bar_window() {
  ui_window* win = win_get(icon_win);
  return win && win->owner_data == &container() ? win : nullptr;
}

int icon_window_id() { return bar_window() ? icon_win : -1; }

// Recomputes size and spacing from their unscaled values each time, so earlier shrinking doesn't
// add up and the icons can grow again when there is more room. It must run after any change in the
// number of icons, the window width or the scale.
void layout_icon_window() {
  IconWindow::Container& c = container();
  ui_window* win = bar_window();
  const float scale = win ? win->scale : 1.0f;
  c.size = static_cast<int>(std::lround(c.unscaled_size * scale));
  c.spacing = static_cast<int>(std::lround(c.unscaled_spacing * scale));
  const int count = static_cast<int>(c.icon_count());
  const int room = window_width - hud_default_width();
  while (c.size > IconWindow::SMALLEST_ICON && (c.size + c.spacing) * count - c.spacing > room) --c.size;
  if (!win) return;
  win_resize(icon_win, get_icon_window_width(), c.size);
  win_move(icon_win, -1, 0, 0, window_height - c.size);
}

int get_icon_window_width() {
  const IconWindow::Container& c = container();
  const int count = static_cast<int>(c.icon_count());
  // There is one gap fewer than there are icons, so the last spacing is taken off. The test for
  // zero keeps an empty bar from getting a negative width.
  return count > 0 ? (c.size + c.spacing) * count - c.spacing : 0;
}

int get_icon_size() { return container().size; }

static int icon_window_destroyed(ui_window*) {
  icon_win = -1;
  return 0;
}

void set_icon_mode(icon_window_mode mode) {
  IconWindow::Container& c = container();
  if (!bar_window()) {
    // The "chat" icon follows its option from the first set on (the chat code keeps it so
    // later); icons about to be read need no second reload for it.
    update_icon_name_list("chat", enable_chat_show_hide);
    if (c.icon_count() == 0) c.reload_pending = false;
  }
  // Setting the same mode again keeps the icons already there, along with their flashing and
  // queued commands.
  if (c.icon_count() > 0 && c.mode != mode) c.free_icons();
  c.mode = mode;
  if (c.icon_count() == 0) {
    c.read_xml(mode);
    if (c.icon_count() == 0) c.default_icons(mode);
  }
  if (!bar_window()) {
    // Created with no size, because layout_icon_window sets size and place below, once the icons
    // have been counted.
    icon_win = win_create("Icons", -1, 0, 0, 0, 0, 0, WF_BOTTOM_LAYER | WF_UI_SCALED);
    if (icon_win < 0) return;
    // bar_window compares this pointer, so until it is set the new window would not be recognised
    // as the bar.
    win_get(icon_win)->owner_data = &container();
    win_set_handler(icon_win, WHK_DRAW, icon_window_draw);
    win_set_handler(icon_win, WHK_CLICK, icon_window_click);
    win_set_handler(icon_win, WHK_HOVER, icon_window_hover);
    win_set_handler(icon_win, WHK_RESCALE, icon_window_rescale);
    win_set_handler(icon_win, WHK_DESTROY, icon_window_destroyed);
  }
  layout_icon_window();
}

void free_icon_window_icons() { container().free_icons(); }

void flash_icon_by_name(const char* text, int count) {
  if (!text) return;
  IconWindow::Container& c = container();
  for (size_t i = 0; i < c.icon_count(); ++i)
    if (strcmp(c.icon(i)->help_text(), text) == 0) {
      c.icon(i)->start_flash(count);
      return;
    }
}

void update_icon_name_list(const char* name, int remove) { container().update_excluded(name, remove); }

int command_reload_icons(char*, int) {
  // The reload is left to the next draw, because the command may come from an icon's own queue
  // while that icon is in use.
  container().reload_pending = true;
  return 1;
}

int icon_window_draw(ui_window* win) {
  IconWindow::Container& c = container();
  // Done before the doing-action section below, inside which free_icons would refuse. The flag is
  // cleared first, and the layout follows because the number of icons may have changed.
  if (c.reload_pending) {
    c.reload_pending = false;
    c.reload(c.mode);
    layout_icon_window();
  }
  c.while_doing_action([&] {
    // The states come first because update_state clears the highlight; the hovered icon is lit
    // afterwards and would otherwise lose it again. This loop also runs the icons' queued
    // commands, so it has to stay under the doing-action flag.
    for (size_t i = 0; i < c.icon_count(); ++i) c.icon(i)->update_state();
    if (c.hovered >= 0 && c.icon(static_cast<size_t>(c.hovered))) c.icon(static_cast<size_t>(c.hovered))->set_highlight(true);
    glColor3f(1.0f, 1.0f, 1.0f);
    bind_texture_handle(hud_button_textures[0]);
    glBegin(GL_QUADS);
    for (size_t i = 0; i < c.icon_count(); ++i) {
      float u = 0.0f, v = 0.0f;
      c.icon(i)->image_uv(&u, &v);
      const int x = (c.size + c.spacing) * static_cast<int>(i);
      emit_textured_quad(x, 0, x + c.size - 1, c.size, u, v, u + IconWindow::CELL_UV, v + IconWindow::CELL_UV);
    }
    glEnd();
  });
  if (show_help_text && c.hovered >= 0 && c.icon(static_cast<size_t>(c.hovered))) {
    static const float white[3] = {1.0f, 1.0f, 1.0f};
    const char* text = c.icon(static_cast<size_t>(c.hovered))->help_text();
    const float scale = win ? win->scale : 1.0f;
    win_font_draw((c.size + c.spacing) * (c.hovered + 1) + 2, 0, text, static_cast<int>(strlen(text)),
                  FONT_CATEGORY_UI, IconWindow::HELP_TEXT_ZOOM * scale, white,
                  window_width - IconWindow::HELP_TEXT_RIGHT_MARGIN, 1);
  }
  // Hovering lasts for one draw. icon_window_hover has to report the icon again, or the highlight
  // and the help text disappear once the mouse has left.
  c.hovered = -1;
  return 1;
}

int icon_window_click(ui_window*, int mx, int, int flags) {
  // Other events, such as the wheel, are passed on with 0. Clicks are taken with 1 even in a gap
  // between icons, and a middle click is taken without any action.
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT | CLICK_FLAG_MIDDLE))) return 0;
  IconWindow::Container& c = container();
  const int index = c.index_at(mx);
  if (index >= 0) {
    IconWindow::Virtual_Icon* icon = c.icon(static_cast<size_t>(index));
    c.while_doing_action([&] {
      if (flags & CLICK_FLAG_RIGHT)
        icon->on_right_click();
      else if (flags & CLICK_FLAG_LEFT)
        icon->on_click();
    });
  }
  return 1;
}

int icon_window_hover(ui_window*, int mx, int) {
  // Stores just the index; the next draw uses it for the highlight and the help text. It is -1
  // over a gap.
  container().hovered = container().index_at(mx);
  return 0;
}

int icon_window_rescale(ui_window*) {
  layout_icon_window();
  return 1;
}
