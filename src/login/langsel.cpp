// The language selection window. The list and its settings live from build_langsel_window
// until Save or Quit; the layout is made on the first frame and again whenever the chosen
// entry changes (Save button and note) or the screen is resized.
#include "login/langsel.h"

#include <GL/gl.h>
#include <SDL.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "core/startup.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "hud/hud.h"
#include "hud/root_window_keys.h"
#include "login/login.h"
#include "login/opening.h"
#include "login/pregame.h"
#include "login/rules.h"
#include "net/connection.h"
#include "sound/sound.h"
#include "ui/basic_widgets.h"
#include "ui/scrollbar.h"
#include "ui/windows.h"
#include "xml/xmlhelper.h"

// Both ids are -1 while the windows do not exist; close_langsel_window puts them back to that.
int langsel_root_window_id = -1;
int langsel_window_id = -1;

namespace {

constexpr const char* FILE_NAME = "languages/langsel.xml";
constexpr const char* LOG_PREFIX = "Reading langsel.xml: ";
constexpr const char* ERROR_HELP =
    "The language selection file langsel.xml could\nnot be read. Either click Save to accept the\ndefault language "
    "(English), or click Quit if\nyou wish to manually correct this error.\n\nThe error message was:\n\n";

// Per window: the entries in file order and the file's settings.
struct language_entry {
  // `code` is compared with the current language and stored as the option, `text` is the name in
  // the list, `save` labels the Save button and `note` is shown below the list. Only `code` and
  // `text` are required.
  std::string code, text, save, note;  // ISO-8859-1
};
std::vector<language_entry> languages;
// Stays -1 unless an entry is marked as default and has a Save label.
int default_entry = -1;
int note_lines = 4;
float text_colour[3] = {0.0f, 0.25f, 1.0f};
float highlight_colour[3] = {0.2f, 0.7f, 1.2f};
float chosen_colour[3] = {0.2f, 1.0f, 1.2f};
float buttons_colour[3] = {0.77f, 0.57f, 0.39f};
std::string error_text;  // empty: the list display

// Per window: the layout.
int chosen = -1;
int hovered = -1;
int laid_out_chosen = -2;  // the chosen entry of the last Save-button layout
bool layout_done = false;
float list_zoom = 1.0f, small_zoom = 1.0f;
// Pixel sizes set by lay_out_list. They are shared by drawing and hit testing, so both must use
// the same 15-pixel margins around them.
int widest = 0, row_height = 0, rows_shown = 0, note_height = 0, scrollbar_width = 0;
bool needs_scrollbar = false;
std::string wrapped_note;
bool error_layout_done = false;

// Falls back to the general UI font when the window is not open, so text can be measured without
// one.
int category() {
  ui_window* win = win_get(langsel_window_id);
  return win ? win->font_category : FONT_CATEGORY_UI;
}

int name_width(const std::string& text, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text.data()), text.size(), category(), zoom);
}

// The XML parser delivers UTF-8, while the fonts take one byte per character. A null pointer gives
// an empty string.
std::string latin1(const char* utf8) {
  std::string out;
  if (utf8) xml_utf8_to_latin1(utf8, -1, out);
  return out;
}

// A setting given as an attribute of SETTINGS or as its child element, any case.
std::string setting_text(const xmlNode* settings, const char* name) {
  // The attribute wins over a child element of the same name. An empty result means the setting
  // was not given, and callers then keep the value they have.
  if (xml_attr_int(settings, name) != -1 || xml_attr_string(settings, name)[0]) return xml_attr_string(settings, name);
  for (const xmlNode* c = settings->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrcasecmp(c->name, BAD_CAST name) == 0 && c->children &&
        c->children->content)
      return reinterpret_cast<const char*>(c->children->content);
  return "";
}

void read_colour(const xmlNode* settings, const char* name, float colour[3]) {
  const std::string text = setting_text(settings, name);
  if (text.empty()) return;
  float r, g, b;
  // The numbers go into locals first, so a text with fewer than three, such as "0.2 0.7", leaves
  // the whole colour as it was rather than half changed.
  if (sscanf(text.c_str(), "%f %f %f", &r, &g, &b) != 3) {
    LOG_WARNING("%sColour error\n", LOG_PREFIX);
    return;
  }
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
}

// A non-empty error_text is what switches the window from the list to the error display, and it
// also makes Save keep the current language.
void fail(const char* message) {
  error_text = message;
  LOG_ERROR("%s%s\n", LOG_PREFIX, message);
}

// Starts from an empty list, so a second read does not append to the first. Entries read before an
// error stay in `languages`, and for that reason the display, clicks and Save look at error_text
// and not at the list's size.
void read_language_file() {
  languages.clear();
  default_entry = -1;
  error_text.clear();
  xmlDoc* doc = xmlReadFile(FILE_NAME, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    fail("Can't open file.");
    return;
  }
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) {
    fail("Empty xml document.");
  } else if (xmlStrcasecmp(root->name, BAD_CAST "LANGUAGE_LIST") != 0) {
    fail("Not language list.");
  } else {
    for (const xmlNode* node = root->children; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      if (xmlStrcasecmp(node->name, BAD_CAST "LANG") == 0) {
        const char* code = xml_attr_string(node, "CODE");
        const char* text = xml_attr_string(node, "TEXT");
        // An entry without a code or a name is skipped with a warning, and the rest of the file is
        // still read. It takes up no index.
        if (!code[0] || !text[0]) {
          LOG_WARNING("%sInvalid language node\n", LOG_PREFIX);
          continue;
        }
        language_entry e;
        e.code = latin1(code);
        e.text = latin1(text);
        e.save = latin1(xml_attr_string(node, "SAVE"));
        if (node->children && node->children->content)
          e.note = latin1(reinterpret_cast<const char*>(node->children->content));
        bool is_default = false;
        // Only the presence of the attribute counts, not its value. If several entries carry it,
        // the last one becomes the default.
        for (const xmlAttr* a = node->properties; a; a = a->next)
          if (xmlStrcasecmp(a->name, BAD_CAST "DEFAULT") == 0) is_default = true;
        languages.push_back(std::move(e));
        // Taken after push_back, so the index is that of the entry just added: the third valid
        // entry gives 3 - 1 = 2.
        if (is_default) default_entry = static_cast<int>(languages.size()) - 1;
      } else if (xmlStrcasecmp(node->name, BAD_CAST "SETTINGS") == 0) {
        const std::string lines = setting_text(node, "NOTELINES");
        if (!lines.empty() && atoi(lines.c_str()) >= 0) note_lines = atoi(lines.c_str());
        read_colour(node, "TEXT", text_colour);
        read_colour(node, "HIGHLIGHT", highlight_colour);
        read_colour(node, "CHOSEN", chosen_colour);
        read_colour(node, "BUTTONS", buttons_colour);
      }
    }
    // The default entry also supplies the Save label for entries without one, so a default with an
    // empty label is refused. The order of the test matters: a negative index must be caught
    // before it is used.
    if (default_entry < 0 || languages[static_cast<size_t>(default_entry)].save.empty()) {
      default_entry = -1;
      fail("Invalid default language.");
    } else if (languages.empty()) {
      fail("No languages found.");
    }
  }
  xmlFreeDoc(doc);
}

void play_click() {
  int sound = find_sound_type_by_name("Button Click");
  // A negative id means that no such sound is defined, and the click then stays silent.
  if (sound >= 0) play_sound_object(sound, 0, 0, 1);
}

// The one bounds check for list indexes: -1 and anything past the end give null. The pointer goes
// into the vector, so it is invalid once the list is read again or freed.
const language_entry* entry(int i) {
  return i >= 0 && i < static_cast<int>(languages.size()) ? &languages[static_cast<size_t>(i)] : nullptr;
}

// Index of the entry in the top row. Without a scrollbar all entries fit, so it is 0 and the
// widget is not asked.
int first_row() {
  if (!needs_scrollbar) return 0;
  return std::max(0, wgt_scrollbar_get_pos(langsel_window_id, LANGSEL_SCROLLBAR));
}

// Declared early because the layout code attaches these handlers, while their bodies need
// functions that come later.
int save_button_click(ui_widget*, int, int, int flags, void*);
int quit_button_click(ui_widget*, int, int, int flags, void*);

// --- the list display ---

void lay_out_list(ui_window* win) {
  const float s = win->scale;
  list_zoom = 1.5f * s;
  widest = 0;
  int widest_entry = -1;
  for (size_t i = 0; i < languages.size(); ++i) {
    const int w = name_width(languages[i].text, list_zoom);
    if (w > widest) {
      widest = w;
      widest_entry = static_cast<int>(i);
    }
  }
  // Names may take up at most 80% of the screen width. With a screen of 1000 and a name 400 wide
  // at zoom 1, the zoom becomes 0.8 * 1000 / 400 = 2.0. The width is then measured again, since
  // rows and clicks rely on it.
  if (widest_entry >= 0 && widest > 0.8f * window_width) {
    const int at_one = std::max(1, name_width(languages[static_cast<size_t>(widest_entry)].text, 1.0f));
    list_zoom = 0.8f * static_cast<float>(window_width) / static_cast<float>(at_one);
    widest = name_width(languages[static_cast<size_t>(widest_entry)].text, list_zoom);
  }
  // Note, button and scrollbar sizes follow the list zoom, so they shrink along with the names
  // when those had to be reduced.
  small_zoom = list_zoom / 1.5f;
  note_height = font_line_height(win->font_category, small_zoom) * note_lines;
  scrollbar_width = static_cast<int>(20 * small_zoom);
  row_height = font_line_height(win->font_category, list_zoom) + 3;
  int width = widest + 30;

  // The height of a button is known only once one exists, so a temporary one is added, measured
  // and removed again.
  const uint32_t temp = wgt_add_button_full(win->id, wgt_next_free_id(), nullptr, 0, 0, 0, 0, small_zoom, 0, "Temp");
  const int button_height = std::max(0, wgt_height(win->id, temp));
  wgt_destroy(win->id, temp);
  // The 45 pixels are three gaps of 15: above the list, between the line under it and the note or
  // button, and below those.
  const int footer = static_cast<int>(std::max(note_height, button_height) + 45);
  const int entries = static_cast<int>(languages.size());
  int height = entries * row_height + footer;
  // Any old scrollbar goes, because its length and range belong to the previous layout.
  // lay_out_for_chosen adds a new one if it is needed.
  wgt_destroy(win->id, LANGSEL_SCROLLBAR);
  needs_scrollbar = false;
  rows_shown = entries;
  if (height > 0.8f * window_height) {
    // Only whole rows are shown, and at least one. With a screen height of 600, rows of 25 and a
    // footer of 105, (480 - 105) / 25 = 15 rows fit, and the window becomes 15 * 25 + 105 = 480
    // high.
    rows_shown = std::max(1, static_cast<int>((0.8f * window_height - footer) / row_height));
    height = rows_shown * row_height + footer;
    width += scrollbar_width;
    needs_scrollbar = true;
  }
  win_move(win->id, win->parent, win->position_kind, (window_width - width) / 2, (window_height - height) / 2);
  win_resize(win->id, width, height);
  // -1 already means that nothing is chosen, so -2 is used as the value that can never equal
  // `chosen`; it makes display_list lay out the button and note again.
  laid_out_chosen = -2;
  layout_done = true;
}

const char* save_label() {
  if (const language_entry* e = entry(chosen); e && !e->save.empty()) return e->save.c_str();
  if (const language_entry* e = entry(default_entry); e && !e->save.empty()) return e->save.c_str();
  return "Save";
}

// Handles the parts that depend on the chosen entry. It needs the window size and zoom from
// lay_out_list, so it must run after it.
void lay_out_for_chosen(ui_window* win) {
  // The button is made anew because its width follows the label; it is then moved so that its
  // right and bottom edges stay 15 pixels from the window's.
  wgt_destroy(win->id, LANGSEL_SAVE_BUTTON);
  wgt_add_button_full(win->id, LANGSEL_SAVE_BUTTON, nullptr, 0, 0, 0, 0, small_zoom, 0, save_label());
  wgt_set_click_handler(win->id, LANGSEL_SAVE_BUTTON, &save_button_click);
  wgt_set_colour(win->id, LANGSEL_SAVE_BUTTON, buttons_colour[0], buttons_colour[1], buttons_colour[2]);
  const int bw = wgt_width(win->id, LANGSEL_SAVE_BUTTON), bh = wgt_height(win->id, LANGSEL_SAVE_BUTTON);
  wgt_move(win->id, LANGSEL_SAVE_BUTTON, win->width - (bw + 15), win->height - 15 - bh);

  const language_entry* e = entry(chosen);
  // An entry without a note shows the default entry's note instead, so the space is empty only
  // when neither has one.
  if (!e || e->note.empty()) e = entry(default_entry);
  wrapped_note.clear();
  if (e && !e->note.empty()) {
    // Wrapping adds characters, so the buffer has room for twice the text: a note of 100 bytes
    // gets 203. The wrap width uses `bw`, so the button has to exist first.
    std::vector<unsigned char> out(2 * e->note.size() + 3);
    font_wrap_coloured_text(6, reinterpret_cast<const unsigned char*>(e->note.data()), e->note.size(),
                            win->width - (bw + 30), out.data(), out.size(), small_zoom);
    wrapped_note = reinterpret_cast<const char*>(out.data());
  }
  // An existing scrollbar is kept, so choosing another entry does not throw the list back to its
  // top. With 20 entries and 15 rows its range ends at 5, where the last row shows entry 19.
  if (needs_scrollbar && !wgt_find(win->id, LANGSEL_SCROLLBAR)) {
    wgt_add_scrollbar_full(win->id, LANGSEL_SCROLLBAR, nullptr, win->width - scrollbar_width, 15, scrollbar_width,
                           rows_shown * row_height, 1.0f, 0, 0, 1,
                           static_cast<int>(languages.size()) - rows_shown);
    wgt_set_colour(win->id, LANGSEL_SCROLLBAR, buttons_colour[0], buttons_colour[1], buttons_colour[2]);
  }
  laid_out_chosen = chosen;
}

int display_list(ui_window* win) {
  // Both layouts run before anything is drawn, since the drawing below uses their sizes and
  // first_row needs the scrollbar in place.
  if (!layout_done) lay_out_list(win);
  if (laid_out_chosen != chosen) lay_out_for_chosen(win);

  draw_pregame_text(15, win->height - 15 - note_height, wrapped_note.data(), wrapped_note.size(), win->font_category,
                    0.785f * small_zoom, 0, note_lines, nullptr);
  const int line_y = rows_shown * row_height + 15;
  // The line needs a current GL context, and texturing is off while it is drawn so that the colour
  // is not mixed with the bound texture.
  if (SDL_GL_GetCurrentContext()) {
    glDisable(GL_TEXTURE_2D);
    glColor3fv(buttons_colour);
    glBegin(GL_LINES);
    glVertex2i(15, line_y);
    glVertex2i(widest + 15, line_y);
    glEnd();
    glEnable(GL_TEXTURE_2D);
  }
  const int mx = mouse_x - win->screen_x, my = mouse_y - win->screen_y;
  hovered = -1;
  const int first = first_row();
  for (int row = 0; row < rows_shown; ++row) {
    const int i = first + row;
    const language_entry* e = entry(i);
    if (!e) break;
    const int y = 15 + row * row_height;
    const float* colour = text_colour;
    // Tested before the pointer position, so the chosen entry keeps its own colour even under the
    // mouse.
    if (i == chosen) {
      colour = chosen_colour;
    } else if (mx > 15 && mx < widest + 15 && my > y && my < y + row_height) {
      colour = highlight_colour;
      hovered = i;
    }
    draw_pregame_text(15, y, e->text.data(), e->text.size(), win->font_category, list_zoom, 0, 1, colour);
  }
  return 1;
}

// --- the error display ---

int display_error(ui_window* win) {
  const float s = win->scale;
  const float zoom = 0.785f * s;
  // Adding 0.5 rounds to the nearest pixel: a scale of 1.25 gives 12.5 + 0.5 = 13.
  const int margin = static_cast<int>(10 * s + 0.5f);
  if (!error_layout_done) {
    // Old buttons are removed first, because this layout runs again after a screen resize and
    // reuses the same ids.
    wgt_destroy(win->id, LANGSEL_SAVE_BUTTON);
    wgt_destroy(win->id, LANGSEL_QUIT_BUTTON);
    wgt_add_button_full(win->id, LANGSEL_SAVE_BUTTON, nullptr, 0, 0, 0, 0, s, 0, "Save");
    wgt_add_button_full(win->id, LANGSEL_QUIT_BUTTON, nullptr, 0, 0, 0, 0, s, 0, "Quit");
    for (uint32_t b : {LANGSEL_SAVE_BUTTON, LANGSEL_QUIT_BUTTON})
      wgt_set_colour(win->id, b, buttons_colour[0], buttons_colour[1], buttons_colour[2]);
    wgt_set_click_handler(win->id, LANGSEL_SAVE_BUTTON, &save_button_click);
    wgt_set_click_handler(win->id, LANGSEL_QUIT_BUTTON, &quit_button_click);
    int text_w = 0, text_h = 0;
    font_text_extent(reinterpret_cast<const unsigned char*>(ERROR_HELP), strlen(ERROR_HELP), win->font_category,
                     &text_w, &text_h, zoom);
    const int bh = wgt_height(win->id, LANGSEL_SAVE_BUTTON);
    const int width = text_w + 2 * margin, height = text_h + bh + 3 * margin;
    wgt_move(win->id, LANGSEL_SAVE_BUTTON, margin, height - margin - bh);
    wgt_move(win->id, LANGSEL_QUIT_BUTTON, 2 * margin + wgt_width(win->id, LANGSEL_SAVE_BUTTON), height - margin - bh);
    win_move(win->id, win->parent, win->position_kind, (window_width - width) / 2, (window_height - height) / 2);
    win_resize(win->id, width, height);
    error_layout_done = true;
  }
  const float white[3] = {1.0f, 1.0f, 1.0f};
  draw_pregame_text(margin, margin, ERROR_HELP, strlen(ERROR_HELP), win->font_category, zoom, 0, 0, white);
  const char* shown = error_text.empty() ? "Unknown error" : error_text.c_str();
  // Six lines down is the line straight after "The error message was:" in ERROR_HELP. If lines are
  // added to that text, this number has to change with it.
  draw_pregame_text(margin, margin + 6 * font_line_height(win->font_category, zoom), shown, strlen(shown),
                    win->font_category, zoom, 0, 0, white);
  return 1;
}

// --- input ---

void save_clicked() {
  const language_entry* e = entry(chosen);
  // Copied as a string because `e` points into the list, which is freed below. With an error or no
  // choice the current language is kept, so Save goes on without a restart.
  std::string code = error_text.empty() && e ? e->code : std::string(language);
  close_langsel_window();
  // A different language restarts the program. With the same one the start goes on: to the opening
  // window and the server connection if the rules were accepted before, otherwise to the rules
  // window.
  if (code != language) {
    restart_requested = 1;
    quit_requested = 1;
  } else if (rules_accepted) {
    if (win_get(opening_root_window_id)) win_show(opening_root_window_id);
    hud_windows_on();
    if (connection_is_down()) open_server_connection();
  } else {
    win_show(build_rules_window(window_width, window_height, opening_root_window_id, 15));
  }
  set_language_option(code.c_str());
  free_language_list();
  have_language = 1;
}

constexpr int ANY_BUTTON = CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT;

int save_button_click(ui_widget*, int, int, int flags, void*) {
  if (!(flags & ANY_BUTTON)) return 0;
  save_clicked();
  return 1;
}

// Leaves the language option and have_language as they are, unlike Save.
int quit_button_click(ui_widget*, int, int, int flags, void*) {
  if (!(flags & ANY_BUTTON)) return 0;
  close_langsel_window();
  free_language_list();
  quit_requested = 1;
  return 1;
}

int click_langsel_window(ui_window* win, int x, int y, int flags) {
  if (!error_text.empty()) return 0;
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    // Without a scrollbar there is nothing to step, so the wheel event is passed on as not
    // handled.
    if (!needs_scrollbar) return 0;
    if (flags & CLICK_FLAG_WHEEL_UP)
      wgt_scrollbar_step_up(win->id, LANGSEL_SCROLLBAR);
    else
      wgt_scrollbar_step_down(win->id, LANGSEL_SCROLLBAR);
    return 1;
  }
  if (!(flags & ANY_BUTTON)) return 0;
  // row_height is 0 until the first layout, so this test also protects the division below.
  if (x <= 15 || x >= widest + 15 || y <= 15 || row_height <= 0) return 0;
  // With rows of 25, a click at y = 70 gives (70 - 15) / 25 = 2, the third row; if the list starts
  // at entry 5, entry 7 is chosen. The button and note follow on the next frame.
  const int row = (y - 15) / row_height;
  if (row >= rows_shown || !entry(first_row() + row)) return 0;
  chosen = first_row() + row;
  play_click();
  return 1;
}

int key_langsel_window(ui_window* win, int, int, uint32_t key, uint32_t, uint32_t modifiers) {
  if (key != 0 && key_binding_matches(K_OPAQUEWIN, key, modifiers)) {
    win->opaque = !win->opaque;
    return 1;
  }
  return handle_quit_and_fullscreen_keys(key, modifiers);
}

int display_langsel_window(ui_window* win) { return error_text.empty() ? display_list(win) : display_error(win); }

int display_background(ui_window* win) {
  static texture_handle background = TEXTURE_NONE;
  // The handle is static, so the picture is registered once and reused when the window is built
  // again.
  if (background == TEXTURE_NONE) background = register_texture("textures/login_back.dds", 2);
  if (get_texture_id(background)) draw_pregame_picture(background, 0, 0, win->width, win->height, 0.0f, 0.0f, 1.0f, 1.0f);
  return 1;
}

// Set on the root window but acts on the language window: it is centred at its present size right
// away, and clearing the flags makes the next frame compute sizes for the new screen.
int resize_background(ui_window*, int, int) {
  ui_window* win = win_get(langsel_window_id);
  if (!win) return 1;
  win_move(win->id, win->parent, win->position_kind, (window_width - win->width) / 2,
           (window_height - win->height) / 2);
  layout_done = false;
  error_layout_done = false;
  return 1;
}

}  // namespace

void build_langsel_window() {
  // The button colour starts from its built-in value each time; the file may set it again.
  buttons_colour[0] = 0.77f;
  buttons_colour[1] = 0.57f;
  buttons_colour[2] = 0.39f;
  read_language_list();
  // Set after the file is read, so the default entry is preselected; it is -1 when the file had an
  // error.
  chosen = default_entry;
  hovered = -1;
  layout_done = error_layout_done = false;
  laid_out_chosen = -2;

  langsel_root_window_id = win_create("", -1, -1, 0, 0, window_width, window_height, WF_BOTTOM_LAYER);
  win_set_handler(langsel_root_window_id, WHK_DRAW, &display_background);
  win_set_handler(langsel_root_window_id, WHK_RESIZE, &resize_background);
  // The size of 400x246 is provisional, as the first draw resizes and centres the window to fit
  // its content.
  langsel_window_id =
      win_create("", langsel_root_window_id, -1, (window_width - 400) / 2,
                 static_cast<int>((window_height - 246.91358f) / 2), 400, 246,
                 WF_TITLE_TEXT | WF_OPEN_AT_CREATE | WF_MOVABLE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED |
                     WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
  win_set_handler(langsel_window_id, WHK_CLICK, &click_langsel_window);
  win_set_handler(langsel_window_id, WHK_KEY, &key_langsel_window);
  win_set_handler(langsel_window_id, WHK_DRAW, &display_langsel_window);
  win_show(langsel_root_window_id);
  win_show(langsel_window_id);
}

// Each window is looked up before it is destroyed, so calling this with one or both already gone
// does no harm. The language list is kept, and whoever closes for good also calls
// free_language_list.
void close_langsel_window() {
  wrapped_note.clear();
  if (win_get(langsel_root_window_id)) win_destroy(langsel_root_window_id);
  if (win_get(langsel_window_id)) win_destroy(langsel_window_id);
  langsel_root_window_id = langsel_window_id = -1;
}

void read_language_list() { read_language_file(); }

// Pointers from langsel_entry_code are invalid after this. The error text is not cleared, so it
// can still be read.
void free_language_list() {
  languages.clear();
  default_entry = -1;
}

int langsel_entry_count() { return static_cast<int>(languages.size()); }
const char* langsel_entry_code(int i) { return entry(i) ? entry(i)->code.c_str() : nullptr; }
int langsel_chosen_entry() { return chosen; }
const char* langsel_error_text() { return error_text.c_str(); }
// The sizes mean something only after a frame has drawn the list, since that is when the layout is
// made.
langsel_layout_view langsel_layout() {
  return {rows_shown, row_height, widest, first_row(), needs_scrollbar ? 1 : 0};
}
