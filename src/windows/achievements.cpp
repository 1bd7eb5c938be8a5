// Achievements: the system that reads "achievements.xml", keeps the bitmap of the last
// SEND_ACHIEVEMENTS until the "You see: " line names whose it is, and the windows of icons
// with their hover popups. All windows and popups share managed window 14's scale.
//
// Invariants: an achievement is looked up only through achievement(), which is safe for any
// id the server sends (a bitmap reaches far past the 1024 ids the XML may define); a window
// object owns its window and popup, and a hidden window lives until the next opening drops it.
// Main thread only; get_instance reports any other caller on the standard error stream.
#include "windows/achievements.h"

#include <GL/gl.h>
#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/translations.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/images.h"
#include "gfx/text.h"
#include "gfx/two_d.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"
#include "windows/misc_windows.h"
#include "xml/xmlhelper.h"

namespace {

const char* const XML_PREFIX = "Reading xml: ";
// The fallback of load_achievements_xml, read when the file of the current language has an illegal
// name or gives no document.
const char* const ENGLISH_FILE = "languages/en/achievements.xml";
// The image finder's name buffer.
constexpr size_t IMAGE_NAME_BUFFER = 1024;
// The same factor as small_zoom in a window record, applied here to the system's own scale.
constexpr float SMALL_TEXT_ZOOM = 0.785f;
// Icon pixels with an alpha of 0.05 or less are discarded by the alpha test in draw_icons.
constexpr float ALPHA_CUT = 0.05f;
// The help line keeps this far from the window's right edge.
constexpr int HELP_RIGHT_MARGIN = 80;
// Layout numbers above these would overflow the pixel arithmetic (a bitmap names at most
// 65535 ids), so the XML may not set them higher.
constexpr int MAX_PER_ROW = 1024;
constexpr int MAX_ROWS = 1024;
// With these limits the widest grid is 1024 * 256 = 262144 unscaled units, well inside an int.
constexpr int MAX_DISPLAY = 256;
constexpr int MAX_BORDER = 256;

const float WHITE[3] = {1.0f, 1.0f, 1.0f};
// Grey marks a page label that leads nowhere and orange the label under the pointer; handle_labels
// tests grey first, so a dead label stays grey when pointed at.
const float GREY[3] = {0.5f, 0.5f, 0.5f};
const float ORANGE[3] = {1.0f, 0.5f, 0.0f};
const float TITLE_COLOUR[3] = {0.77f, 0.57f, 0.39f};

// The one instance; per run, dropped at the end of the run.
std::unique_ptr<Achievements::Achievements_System> instance;
// Set whenever get_instance makes the system, so a system made again after
// destroy_achievements_system belongs to the thread that made it.
std::thread::id creator_thread;

// The default of achievements_xml_reader. The document it returns passes to load_achievements_xml,
// which frees it.
xmlDoc* read_data_file(const char* path) { return xml_read_with_includes(path, "achievements"); }

void console_line(const std::string& text) { add_coloured_text_line(0, CHAT_SERVER, text.c_str(), -1); }

// An attribute by name in any case; null when the element has none.
const char* find_attribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    if (!a->name || strcasecmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
    // An attribute that is present but empty gives "" and not null, so callers can tell it from a
    // missing one: an empty label replaces the default, a missing one leaves it.
    return a->children && a->children->content ? reinterpret_cast<const char*>(a->children->content) : "";
  }
  return nullptr;
}

// Plain decimal conversion; -1 for a missing attribute, values past int clamped.
int int_attribute(const xmlNode* node, const char* name) {
  const char* text = find_attribute(node, name);
  if (!text) return -1;
  errno = 0;
  const long value = strtol(text, nullptr, 10);
  // strtol itself stops at the limits of long, and these tests narrow that to int. Text without
  // leading digits converts to 0, so a malformed number reads as 0 and not as missing.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// A negative or missing value leaves the setting; one outside [low, high] is refused with a log
// line, since the layout divides by it or multiplies it into pixel sizes.
void read_setting(const xmlNode* node, const char* name, int low, int high, int* setting) {
  const int value = int_attribute(node, name);
  if (value < 0) return;
  // Zero reaches this test because only negatives returned above: per_row="0" is refused against a
  // low of 1, while border="0" is accepted.
  if (value < low || value > high) {
    LOG_ERROR("%sInvalid %s=%d, must be %d to %d; %d kept\n", XML_PREFIX, name, value, low, high, *setting);
    return;
  }
  *setting = value;
}

void read_string(const xmlNode* node, const char* name, std::string* setting) {
  const char* text = find_attribute(node, name);
  if (!text) return;
  std::string latin1;
  xml_utf8_to_latin1(text, -1, latin1);
  *setting = latin1;
}

// Measures with the same font category that draw_text uses, so label widths and hit areas agree
// with what is drawn when both get the same zoom.
int text_width(const std::string& text, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text.data()), text.size(), FONT_CATEGORY_UI, zoom);
}

// One line (or lines) of UI text; halign 1 centres it on x.
void draw_text(int x, int y, const std::string& text, float zoom, const float colour[3], int lines, int halign) {
  // The options are tags, each followed by its values, and TEXT_OPTION_LIST_END closes them; a new
  // option has to go before that end mark.
  render_text(x, y, text.c_str(), text.size(), FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_LINE_LIMIT, lines, TEXT_OPTION_HALIGN, halign, TEXT_OPTION_TEXT_COLOUR,
              static_cast<double>(colour[0]), static_cast<double>(colour[1]), static_cast<double>(colour[2]),
              TEXT_OPTION_LIST_END);
}

// Fits the achievement windows only: their owner_data is the Achievements_Window, while a popup's
// owner_data points at an int64_t. It is null from win_create until show_achievements_window sets
// it, so the handlers check the result.
Achievements::Achievements_Window* window_of(ui_window* win) {
  return win ? static_cast<Achievements::Achievements_Window*>(win->owner_data) : nullptr;
}

int draw_achievements_window(ui_window* win) {
  Achievements::Achievements_Window* w = window_of(win);
  return w ? w->draw_achievements_window(win) : 1;
}

// The click is only recorded; the next draw decides in handle_labels which label it hit, since the
// label positions are worked out there. A y below 0 is the title bar, and returning 0 leaves that
// click to others.
int achievements_window_click(ui_window* win, int, int y, int flags) {
  Achievements::Achievements_Window* w = window_of(win);
  if (w && (flags & CLICK_FLAG_LEFT)) w->record_click((flags & KMOD_CTRL) != 0);
  return y >= 0 ? 1 : 0;
}

// The handler gets window coordinates but the topmost test wants screen ones, hence the added
// screen position. Without the test a window covered by another would still open popups under the
// pointer.
int achievements_window_mouse_over(ui_window* win, int x, int y) {
  Achievements::Achievements_Window* w = window_of(win);
  if (w && is_topmost_window_at(win->id, win->screen_x + x, win->screen_y + y)) w->record_mouse(x, y);
  return 0;
}

// Escape hides the window under the pointer, and with ctrl every achievements window. Any other
// key is reported as not taken.
int achievements_window_keypress(ui_window* win, int, int, uint32_t key, uint32_t, uint32_t modifiers) {
  Achievements::Achievements_Window* w = window_of(win);
  if (!w || key != SDLK_ESCAPE) return 0;
  achievements_sound("Window Close");
  if (modifiers & KMOD_CTRL)
    Achievements::Achievements_System::get_instance()->hide_all_achievements_windows();
  else
    w->hide();
  return 1;
}

int resize_achievements_window(ui_window* win) {
  Achievements::Achievements_Window* w = window_of(win);
  if (!w) return 0;
  // The scale must be stored before the resize below, which computes the window size from the
  // system's scaled measures.
  Achievements::Achievements_System::get_instance()->set_scale(win->scale);
  w->resize_achievements_window();
  return 1;
}

// A new UI font changes both the line height and the places where text breaks, so the window is
// sized again and every stored text is wrapped again.
int achievements_font_changed(ui_window* win, int category) {
  Achievements::Achievements_Window* w = window_of(win);
  if (!w || category != FONT_CATEGORY_UI) return 0;
  w->resize_achievements_window();
  Achievements::Achievements_System::get_instance()->rewrap_all_achievements();
  return 1;
}

int draw_achievement_popup(ui_window* popup) {
  // owner_data points at the hovered_id_ of the owning window object, so the popup reads the
  // current id at each draw and needs no update when the hover changes.
  const int64_t* hovered = static_cast<const int64_t*>(popup->owner_data);
  if (!hovered || *hovered < 0) return 1;
  const int64_t id = *hovered;
  Achievements::Achievements_System* system = Achievements::Achievements_System::get_instance();
  // Wraps the text on its first showing; later frames find it prepared and return at once.
  system->prepare_achievement_text(id, false);
  const float z = system->zoom();
  const Achievements::Achievement* a = system->achievement(id);
  if (a) {
    // The title takes the first line, centred on the popup, and the wrapped text starts one line
    // height down. show_achievement_popup adds one line to the height for this title.
    draw_text(popup->width / 2, system->border_px(), a->title(), z, TITLE_COLOUR, 1, 1);
    draw_text(system->border_px(), system->line_height(), a->wrapped_text(), z, WHITE,
              static_cast<int>(std::min<int64_t>(a->wrapped_lines(), INT_MAX)), 0);
  } else {
    // Reached for an id that the bitmap names but the XML did not define; its number is shown so
    // that the icon's "?" can be traced.
    draw_text(popup->width / 2, system->border_px(), "Undefined " + std::to_string(id), z, TITLE_COLOUR, 1, 1);
  }
  return 1;
}

}  // namespace

void (*achievements_sound)(const char* name) = play_named_sound;
xmlDoc* (*achievements_xml_reader)(const char* path) = read_data_file;

namespace Achievements {

// --- Achievement ---

void Achievement::prepare(int width, float zoom, bool force) {
  // A changed width or zoom does not by itself cause a new wrap: the caller must pass force, as
  // rewrap_all_achievements does.
  if (prepared_ && !force) return;
  // Every break may add a byte; twice the text always holds the result.
  std::vector<unsigned char> buffer(2 * text_.size() + 2, 0);
  // The buffer starts zero-filled and is longer than the text, so the copy is terminated even
  // though no zero byte is copied. Empty text still gets a buffer of 2 bytes.
  memcpy(buffer.data(), text_.data(), text_.size());
  wrapped_lines_ =
      font_rewrap_buffer(buffer.data(), text_.size(), buffer.size(), FONT_CATEGORY_UI, width, nullptr, zoom, nullptr);
  // Takes the bytes up to the first zero, so the unused end of the buffer is left out.
  wrapped_.assign(reinterpret_cast<const char*>(buffer.data()));
  prepared_ = true;
}

// --- Achievements_Window ---

Achievements_Window::~Achievements_Window() {
  // Ids are reused once freed: only what is still ours is destroyed.
  if (own_popup()) win_destroy(popup_window_id_);
  // Both records hold pointers into this object, the popup's to hovered_id_ and the window's to
  // the object itself, so neither may outlive it.
  if (own_window()) win_destroy(window_id_);
}

// Turns set bits into ids in ascending order, which is also the order of the icons. Bit 3 of the
// second word, for example, gives 32 * 1 + 3 = 35.
void Achievements_Window::set_achievements(const std::vector<uint32_t>& bitmap) {
  ids_.clear();
  for (size_t i = 0; i < bitmap.size(); ++i)
    for (uint32_t j = 0; j < 32; ++j)
      if (bitmap[i] & (1u << j)) ids_.push_back(32 * i + j);
}

void Achievements_Window::set_window_title(const char* name, int length) {
  if (!name || length <= 0) {
    title_ = "<?>";
    return;
  }
  // The name comes with a length, so no terminator is relied on. The title is the part before the
  // first space; without a space, find gives npos and substr keeps the whole name.
  const std::string whole(name, static_cast<size_t>(length));
  title_ = whole.substr(0, whole.find(' '));
}

// A window id alone proves nothing, because the manager reuses ids of destroyed windows. The
// record counts as ours only while its owner_data is this object.
ui_window* Achievements_Window::own_window() const {
  ui_window* win = win_get(window_id_);
  return win && win->owner_data == this ? win : nullptr;
}

// The popup is recognised by the address of hovered_id_ in its owner_data, the same pointer that
// draw_achievement_popup reads the id through.
ui_window* Achievements_Window::own_popup() const {
  ui_window* popup = win_get(popup_window_id_);
  return popup && popup->owner_data == &hovered_id_ ? popup : nullptr;
}

bool Achievements_Window::shown() const { return own_window() && win_is_shown(window_id_) == 1; }

// Only hides: the object and its window record stay, so this may be called from the window's own
// handlers.
void Achievements_Window::hide() {
  if (own_window()) win_hide(window_id_);
}

void Achievements_Window::show_achievements_window(int x, int y) {
  // An existing window is just shown again, with the rows worked out when it was created.
  if (own_window()) {
    win_show(window_id_);
    return;
  }
  const Achievements_System* system = Achievements_System::get_instance();
  const size_t per_row = static_cast<size_t>(system->per_row());
  // Division rounded up: 11 ids at 5 per row give (11 + 4) / 5 = 3 rows. per_row must be at least
  // 1, which read_setting enforces for values from the XML.
  rows_ = static_cast<int>((ids_.size() + per_row - 1) / per_row);
  shown_rows_ = std::min(system->max_rows(), rows_);
  // These flags are WF_GAME_WINDOW without the close button, whose part the close label at the
  // bottom plays. The size is 0 by 0 until the scale is attached.
  window_id_ = win_create(title_.c_str(), -1, 0, x, y, 0, 0,
                          WF_TITLE | WF_TITLE_TEXT | WF_OPEN_AT_CREATE | WF_MOVABLE | WF_BACKGROUND | WF_BORDER |
                              WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
  ui_window* win = win_get(window_id_);
  // When the window table is full the object is left without a window; shown() is then false and
  // the next opening removes it from the list.
  if (!win) return;
  // Must come before the scale is attached: the rescale handler finds the object through this
  // pointer and does nothing when it is null, which would leave the window at size 0.
  win->owner_data = this;
  // The leading :: selects the free handler function; inside this class the plain name means the
  // member.
  win_set_handler(window_id_, WHK_DRAW, ::draw_achievements_window);
  win_set_handler(window_id_, WHK_CLICK, achievements_window_click);
  win_set_handler(window_id_, WHK_HOVER, achievements_window_mouse_over);
  win_set_handler(window_id_, WHK_KEY, achievements_window_keypress);
  win_set_handler(window_id_, WHK_RESCALE, ::resize_achievements_window);
  win_set_handler(window_id_, WHK_NEW_FONT, achievements_font_changed);
  // Binding the scale runs the UI-scale handler, which sizes the window.
  mwin_attach_scale(window_id_, MW_ACHIEVEMENTS);
}

void Achievements_Window::resize_achievements_window() {
  const Achievements_System* s = Achievements_System::get_instance();
  // With 48-pixel icons, 8 per row, a border of 5, 3 rows and a line height of 14, this gives 48 *
  // 8 + 15 = 399 by 48 * 3 + 14 + 10 = 168. The label row then starts at 168 - 19 = 149, exactly
  // where the icons end (5 + 144).
  win_resize(window_id_, s->display_px() * s->per_row() + 3 * s->border_px(),
             s->display_px() * shown_rows_ + s->line_height() + 2 * s->border_px());
}

void Achievements_Window::draw_icons(bool* more) {
  const Achievements_System* s = Achievements_System::get_instance();
  const int display = s->display_px(), border = s->border_px(), per_row = s->per_row();
  // Without GL the loop still runs, so that *more is set and the page labels keep working.
  const bool gl = widget_gl_ready();
  if (gl) {
    glEnable(GL_TEXTURE_2D);
    // The texture is multiplied by the current colour, so anything but white left by earlier
    // drawing would tint the icons.
    glColor3f(1.0f, 1.0f, 1.0f);
  }
  *more = false;
  for (uint64_t i = page_start_; i < ids_.size(); ++i) {
    const int index = static_cast<int>(i - page_start_);
    const int row = index / per_row, column = index % per_row;
    // An id that falls on the row after the last shown one proves there is a further page: with 3
    // rows of 8, index 24 gives row 3. If the ids end exactly at the page's end, *more stays
    // false.
    if (row == shown_rows_) {
      *more = true;
      break;
    }
    const int x = border + column * display, y = border + row * display;
    const Achievement* a = s->achievement(static_cast<int64_t>(ids_[i]));
    texture_handle sheet = TEXTURE_NONE;
    float u = 0.0f, v = 0.0f, cell = 0.0f;
    // Fails for an id the XML did not define and for an image without a loaded sheet; both are
    // drawn as a "?" centred in the cell, so the grid keeps its places.
    if (a && s->icon_cell(a->image_id(), &sheet, &u, &v, &cell)) {
      if (!gl) continue;
      bind_texture_handle(sheet);
      // Switched on only around the quad, so that the drawing after it is not subject to the alpha
      // test.
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GREATER, ALPHA_CUT);
      glBegin(GL_QUADS);
      emit_textured_quad(x, y, x + display, y + display, u, v, u + cell, v + cell);
      glEnd();
      glDisable(GL_ALPHA_TEST);
    } else {
      draw_text(x + display / 2, y + (display - font_line_height(FONT_CATEGORY_UI, s->scale())) / 2, "?",
                s->scale(), WHITE, 1, 1);
    }
  }
}

void Achievements_Window::update_hover() {
  const Achievements_System* s = Achievements_System::get_instance();
  const int display = s->display_px(), border = s->border_px();
  int64_t hovered = -1;
  // An open context menu suppresses popups. The tests against the border also reject the -1 that
  // stands for no pointer, and positions left of the grid, which integer division would round to
  // column or row 0.
  if (ctxmenu_open_id() < 0 && display > 0 && mouse_x_ - border > 0 && mouse_y_ - border > 0) {
    const int column = (mouse_x_ - border) / display, row = (mouse_y_ - border) / display;
    // With a border of 5, 48-pixel cells and 8 per row, the point (110, 60) gives column 105 / 48
    // = 2 and row 55 / 48 = 1, so index page_start_ + 10. The column check below matters at the
    // right edge: x = 390 gives column 8, which would otherwise pick the first icon of the next
    // row.
    const uint64_t index = page_start_ + static_cast<uint64_t>(column) + static_cast<uint64_t>(row) * s->per_row();
    if (row < shown_rows_ && column < s->per_row() && index < ids_.size()) hovered = static_cast<int64_t>(ids_[index]);
  }
  // While the pointer stays on one achievement the popup is left alone; it is placed and sized
  // only when the id changes.
  if (hovered == hovered_id_) return;
  hide_popup();
  hovered_id_ = hovered;
  if (hovered_id_ >= 0) show_achievement_popup();
}

void Achievements_Window::handle_labels(ui_window* win, bool more) {
  Achievements_System* s = Achievements_System::get_instance();
  const int border = s->border_px(), h = s->line_height();
  const float z = s->zoom();
  // The labels fill the bottom row; draw_icons must have run before this method because the next
  // label depends on whether more ids follow.
  const int label_y = win->height - (border + h);
  const int prev_width = text_width(s->prev_label(), z), next_width = text_width(s->next_label(), z);
  const int close_width = text_width(s->close_label(), z);
  const int prev_x = border, next_x = border + prev_width + 2 * border;
  const int close_x = win->width - (close_width + border);
  // The pointer position is -1 when no hover was recorded since the last draw, which fails this
  // test and so leaves every label unlit.
  const bool in_row = mouse_y_ > label_y;
  const bool over_prev = in_row && border < mouse_x_ && mouse_x_ < border + prev_width;
  const bool over_next = in_row && next_x < mouse_x_ && mouse_x_ < next_x + next_width;
  const bool over_close = in_row && close_x < mouse_x_ && mouse_x_ < win->width - border;
  const bool first_page = page_start_ == 0;

  draw_text(prev_x, label_y, s->prev_label(), z, first_page ? GREY : over_prev ? ORANGE : WHITE, 1, 0);
  draw_text(next_x, label_y, s->next_label(), z, !more ? GREY : over_next ? ORANGE : WHITE, 1, 0);
  draw_text(close_x, label_y, s->close_label(), z, over_close ? ORANGE : WHITE, 1, 0);

  // The step of one page. A changed page_start_ shows from the next frame on, as the icons of this
  // one are already drawn.
  const uint64_t page = static_cast<uint64_t>(shown_rows_) * static_cast<uint64_t>(s->per_row());
  // The close label accepts either kind of click, and ctrl extends it to all achievements windows;
  // the page labels react to clicked_ alone.
  if (over_close && (clicked_ || ctrl_clicked_)) {
    achievements_sound("Window Close");
    if (ctrl_clicked_)
      s->hide_all_achievements_windows();
    else
      hide();
  } else if (over_prev && clicked_) {
    achievements_sound("Button Click");
    // page_start_ is unsigned, so the step back is limited to what is left and cannot wrap below
    // 0.
    if (!first_page) page_start_ -= std::min(page, page_start_);
  } else if (over_next && clicked_) {
    achievements_sound("Button Click");
    // Moving on only when more ids follow keeps page_start_ below the number of ids, so a page
    // shows at least one icon.
    if (more) page_start_ += page;
  }

  if (!show_help_text || !in_row) return;
  const std::string* help = nullptr;
  if (over_close)
    help = &s->strings().close_help;
  else if (over_prev)
    help = first_page ? &s->strings().no_prev_help : &s->strings().prev_help;
  else if (over_next)
    help = more ? &s->strings().next_help : &s->strings().no_next_help;
  if (help)
    render_text(0, win->height + s->gap_px(), help->c_str(), help->size(), FONT_CATEGORY_UI, TEXT_OPTION_SCALE,
                static_cast<double>(z), TEXT_OPTION_WIDTH_LIMIT, window_width - HELP_RIGHT_MARGIN,
                TEXT_OPTION_DARK_BOX, 1, TEXT_OPTION_TEXT_COLOUR, 1.0, 1.0, 1.0, TEXT_OPTION_LIST_END);
}

int Achievements_Window::draw_achievements_window(ui_window* win) {
  bool more = false;
  draw_icons(&more);
  update_hover();
  handle_labels(win, more);
  // Pointer and clicks count for a single draw. Kept longer, a popup would stay after the pointer
  // has left and one click would turn a page in every frame.
  mouse_x_ = mouse_y_ = -1;
  clicked_ = ctrl_clicked_ = 0;
  return 1;
}

void Achievements_Window::hide_popup() {
  if (own_popup() && win_is_shown(popup_window_id_)) win_hide(popup_window_id_);
}

void Achievements_Window::show_achievement_popup() {
  ui_window* win = own_window();
  if (!win) return;
  // The popup is created at the first hover and then reused, hidden and shown, for as long as its
  // record is still ours.
  if (own_popup()) {
    win_show(popup_window_id_);
  } else {
    // Being a child of the window, the popup is destroyed along with it. The position and size
    // given here are placeholders, replaced below at each showing.
    popup_window_id_ = win_create("child", window_id_, 0, 0, 0, 0, 0,
                                  WF_OPEN_AT_CREATE | WF_BACKGROUND | WF_BORDER | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE);
    ui_window* popup = win_get(popup_window_id_);
    if (!popup) return;
    mwin_attach_scale(popup_window_id_, MW_ACHIEVEMENTS);
    win_set_handler(popup_window_id_, WHK_DRAW, draw_achievement_popup);
    popup->owner_data = &hovered_id_;
  }
  ui_window* popup = own_popup();
  win = own_window();
  if (!popup || !win) return;
  // The popup follows its window's opaque setting, which may have been toggled since the last
  // showing.
  popup->opaque = win->opaque;
  const Achievements_System* s = Achievements_System::get_instance();
  const int width = s->popup_width();
  // One line for the title plus the longest wrapped text measured so far, so popups share one
  // height instead of fitting each text. With 2 lines of 14 pixels and a border of 5 that is 3 *
  // 14 + 10 = 52.
  const int64_t height = (s->largest_lines() + 1) * s->line_height() + 2 * s->border_px();
  win_resize(popup_window_id_, width, static_cast<int>(std::min<int64_t>(height, INT_MAX)));
  // win_move takes screen coordinates, hence the window's own position in both terms. The popup is
  // centred under the window; one wider than the window gets a negative offset and sticks out on
  // both sides.
  win_move(popup_window_id_, window_id_, 0, win->screen_x + (win->width - width) / 2,
           win->screen_y + win->height + s->gap_px());
}

// --- Achievements_System ---

Achievements_System* Achievements_System::get_instance() {
  if (!instance) {
    creator_thread = std::this_thread::get_id();
    // The constructor reads the XML while instance is still empty, so nothing called from there
    // may use get_instance, or it would start a second construction.
    instance = std::make_unique<Achievements_System>();
  } else if (std::this_thread::get_id() != creator_thread) {
    // The call is only reported; the caller still gets the instance.
    fprintf(stderr, "%s: Achievements system called by non-creator thread.\n", "get_instance");
  }
  return instance.get();
}

Achievements_System::Achievements_System() { load_achievements_xml(); }

Achievements_System::~Achievements_System() {
  // The windows go before the achievements their popups show.
  windows_.clear();
}

void Achievements_System::load_achievements_xml() {
  xmlDoc* doc = nullptr;
  const std::string path = std::string("languages/") + language + "/achievements.xml";
  // The language setting becomes part of a path, so the name is checked before anything is opened.
  if (file_name_is_legal(path.c_str())) doc = achievements_xml_reader(path.c_str());
  if (!doc) doc = achievements_xml_reader(ENGLISH_FILE);
  // The system goes on without achievements; open_achievements_window sees the count of 0 and
  // prints the xml_fail message.
  if (!doc) {
    LOG_ERROR("%sCan't open file [%s]\n", XML_PREFIX, ENGLISH_FILE);
    return;
  }
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (!root)
    LOG_ERROR("%sEmpty xml document\n", XML_PREFIX);
  else if (!xml_element_named(root, "achievements_system"))
    LOG_ERROR("%sNot achievements system.\n", XML_PREFIX);
  else
    read_root(root);
  // The root and its attributes belong to the document, so everything kept from them has been
  // copied into strings by now.
  xmlFreeDoc(doc);
}

void Achievements_System::read_root(const xmlNode* root) {
  int widest_width = -1;
  xml_for_each_element(root, [&](const xmlNode* node) {
    if (xml_element_named(node, "achievement")) {
      // A refused element leaves the count unchanged, which is how acceptance is detected. Only
      // after that check is the id known to be in range and its slot filled.
      const size_t before = achievement_count();
      read_achievement(node);
      if (achievement_count() == before) return;
      // The one just stored is the last one read; find its width.
      const int id = int_attribute(node, "achievement_id");
      const int width = text_width(achievements_[static_cast<size_t>(id)]->title(), SMALL_TEXT_ZOOM * scale_);
      // Only the id of the widest title is kept, since popup_width measures it again at the
      // current zoom. Of equally wide titles the first one read stays.
      if (width > widest_width) {
        widest_width = width;
        widest_title_id_ = id;
      }
    } else if (xml_element_named(node, "image_settings")) {
      read_image_settings(node);
    } else if (xml_element_named(node, "window_settings")) {
      read_window_settings(node);
    } else if (xml_element_named(node, "strings")) {
      read_strings(node);
    } else if (xml_element_named(node, "texture")) {
      read_texture(node);
    }
  });
}

void Achievements_System::read_achievement(const xmlNode* node) {
  const xmlNode* text_node = node->children;
  const char* text = text_node && text_node->content ? reinterpret_cast<const char*>(text_node->content) : nullptr;
  const int id = int_attribute(node, "achievement_id");
  const int image_id = int_attribute(node, "image_id");
  const char* title = find_attribute(node, "title");
  // A missing id or image id arrives here as -1 and is refused together with negative ones; an
  // empty title is accepted, a missing one is not.
  if (!text || !*text || id < 0 || image_id < 0 || !title) {
    LOG_WARNING("%sInvalid achievements node\n", XML_PREFIX);
    return;
  }
  if (id >= MAX_ACHIEVEMENTS) {
    LOG_ERROR("%sInvalid achievement id=%d\n", XML_PREFIX, id);
    return;
  }
  // The table is indexed by id and grows to the highest one read, leaving null in the gaps: a
  // first id of 7 makes 8 slots, 7 of them empty.
  if (achievements_.size() < static_cast<size_t>(id) + 1) achievements_.resize(static_cast<size_t>(id) + 1);
  // The first definition of an id wins; later ones are logged and dropped.
  if (achievements_[static_cast<size_t>(id)]) {
    LOG_ERROR("%sDuplicate achievement id=%d\n", XML_PREFIX, id);
    return;
  }
  std::string latin1_text, latin1_title;
  xml_utf8_to_latin1(text, -1, latin1_text);
  xml_utf8_to_latin1(title, -1, latin1_title);
  achievements_[static_cast<size_t>(id)] = std::make_unique<Achievement>(latin1_text, latin1_title, id, image_id);
}

void Achievements_System::read_image_settings(const xmlNode* node) {
  // A size above the sheet's width would give no icon a row and a division by zero.
  read_setting(node, "size", 1, SHEET_PIXELS, &size_);
  read_setting(node, "display", 1, MAX_DISPLAY, &display_);
}

void Achievements_System::read_window_settings(const xmlNode* node) {
  read_setting(node, "per_row", 1, MAX_PER_ROW, &per_row_);
  read_setting(node, "min_rows", 0, MAX_ROWS, &min_rows_);
  read_setting(node, "max_rows", 1, MAX_ROWS, &max_rows_);
  read_setting(node, "border", 0, MAX_BORDER, &border_);
  read_string(node, "prev", &prev_);
  read_string(node, "next", &next_);
  read_string(node, "close", &close_);
}

void Achievements_System::read_strings(const xmlNode* node) {
  read_string(node, "too_many", &strings_.too_many);
  read_string(node, "xml_fail", &strings_.xml_fail);
  read_string(node, "texture_fail", &strings_.texture_fail);
  read_string(node, "close_help", &strings_.close_help);
  read_string(node, "no_next_help", &strings_.no_next_help);
  read_string(node, "no_prev_help", &strings_.no_prev_help);
  read_string(node, "next_help", &strings_.next_help);
  read_string(node, "prev_help", &strings_.prev_help);
}

void Achievements_System::read_texture(const xmlNode* node) {
  const std::string name = xml_element_text(node);
  // The name comes from a data file: it is checked before any folder is searched for it.
  if (name.empty() || !file_name_is_legal(name.c_str())) return;
  char found[IMAGE_NAME_BUFFER];
  // The order in which sheets are added here is the order icon_cell counts them in.
  if (resolve_image_file_name(name.c_str(), found, sizeof(found))) textures_.push_back(register_texture(found, 0));
}

// Skips the empty slots that sparse ids leave, so this can be smaller than the size of the table.
size_t Achievements_System::achievement_count() const {
  return static_cast<size_t>(std::count_if(achievements_.begin(), achievements_.end(),
                                           [](const std::unique_ptr<Achievement>& a) { return a != nullptr; }));
}

// Null for a negative id, one past the table or a gap in it. The range is tested in 64 bits before
// the index is formed.
const Achievement* Achievements_System::achievement(int64_t id) const {
  if (id < 0 || static_cast<uint64_t>(id) >= achievements_.size()) return nullptr;
  return achievements_[static_cast<size_t>(id)].get();
}

bool Achievements_System::icon_cell(int image_id, texture_handle* sheet, float* u, float* v, float* cell) const {
  if (image_id < 0) return false;
  // Icons per side of the square sheet, at least 1 because size_ may not exceed SHEET_PIXELS. With
  // n = 8 a sheet holds 64: image 70 is cell 6 of sheet 1, column 6 and row 0, so u = 6 / 8 = 0.75
  // and v = 0.
  const int n = SHEET_PIXELS / size_;
  const int per_sheet = n * n;
  const size_t index = static_cast<size_t>(image_id / per_sheet);
  if (index >= textures_.size() || textures_[index] == TEXTURE_NONE) return false;
  const int c = image_id % per_sheet;
  *sheet = textures_[index];
  *u = static_cast<float>(c % n) / static_cast<float>(n);
  *v = static_cast<float>(c / n) / static_cast<float>(n);
  *cell = static_cast<float>(size_) / static_cast<float>(SHEET_PIXELS);
  return true;
}

float Achievements_System::zoom() const { return SMALL_TEXT_ZOOM * scale_; }

// Asked from the font at each call, so a new font or scale takes effect without a stored value to
// refresh.
int Achievements_System::line_height() const { return font_line_height(FONT_CATEGORY_UI, zoom()); }

int Achievements_System::popup_width() const {
  const Achievement* widest = achievement(widest_title_id_);
  const int title = widest ? text_width(widest->title(), zoom()) : 0;
  // At least as wide as the achievements window, whose width uses the same formula, and wider when
  // the longest title needs it.
  return std::max(display_px() * per_row_ + 3 * border_px(), title + 2 * border_px());
}

void Achievements_System::prepare_achievement_text(int64_t id, bool force) {
  Achievement* a = id >= 0 && static_cast<uint64_t>(id) < achievements_.size()
                       ? achievements_[static_cast<size_t>(id)].get()
                       : nullptr;
  if (!a) return;
  // The wrap width leaves a border on both sides of the popup.
  a->prepare(popup_width() - 2 * border_px(), zoom(), force);
  // Only grows here; rewrap_all_achievements is what brings it down again.
  largest_lines_ = std::max(largest_lines_, a->wrapped_lines());
}

void Achievements_System::rewrap_all_achievements() {
  // Starts again from 2 lines, so the popup height can shrink when the new font or scale needs
  // fewer lines.
  largest_lines_ = 2;
  for (const std::unique_ptr<Achievement>& a : achievements_)
    if (a) prepare_achievement_text(a->id(), true);
}

// Copies the words, replacing a bitmap that no name has claimed yet. A negative count stores an
// empty one.
void Achievements_System::store_achievements_bitmap(const uint32_t* words, int count) {
  pending_.assign(words, words + std::max(count, 0));
}

void Achievements_System::open_achievements_window(const char* name, int length) {
  if (achievement_count() == 0) {
    console_line(strings_.xml_fail);
    return;
  }
  if (textures_.empty()) {
    console_line(strings_.texture_fail);
    return;
  }
  // With this option on, a look without ctrl opens nothing, and its bitmap is dropped so that a
  // later name cannot claim it.
  if (achievements_ctrl_click && !ctrl_at_click_) {
    pending_.clear();
    return;
  }
  const std::string whole = name && length > 0 ? std::string(name, static_cast<size_t>(length)) : std::string();
  if (!whole.empty()) {
    const auto same = std::find_if(windows_.begin(), windows_.end(),
                                   [&](const std::unique_ptr<Achievements_Window>& w) { return w->title() == whole; });
    if (same != windows_.end()) windows_.erase(same);
  }
  // Hidden windows are destroyed before the count is tested, so that only visible ones use up
  // MAX_WINDOWS.
  windows_.remove_if([](const std::unique_ptr<Achievements_Window>& w) { return !w->shown(); });
  // Without a stored bitmap no window is opened; the call has then only tidied the list.
  if (!pending_.empty()) {
    if (windows_.size() < MAX_WINDOWS) {
      windows_.push_back(std::make_unique<Achievements_Window>());
      Achievements_Window& w = *windows_.back();
      // The ids and the title must be set before the window is shown, because its creation
      // computes the rows from the one and names the window with the other.
      w.set_achievements(pending_);
      w.set_window_title(whole.c_str(), static_cast<int>(whole.size()));
      w.show_achievements_window(next_x_, next_y_);
    } else {
      console_line(strings_.too_many);
    }
  }
  // One bitmap serves one name, whether or not a window could be opened for it.
  pending_.clear();
}

// Hides and does not erase, because it is also called from the key handler and the draw of one of
// these windows, whose object must survive the call. Returns 1 when at least one was shown.
int Achievements_System::hide_all_achievements_windows() {
  int any = 0;
  for (const std::unique_ptr<Achievements_Window>& w : windows_) {
    if (!w->shown()) continue;
    any = 1;
    w->hide();
  }
  return any;
}

}  // namespace Achievements

void store_achievements_bitmap(const uint32_t* words, int count) {
  Achievements::Achievements_System::get_instance()->store_achievements_bitmap(words, count);
}

void achievements_requested(const char* name, int length) {
  Achievements::Achievements_System::get_instance()->open_achievements_window(name, length);
}

void achievements_note_look_click(int x, int y, int ctrl) {
  Achievements::Achievements_System::get_instance()->note_achievements_click(x, y, ctrl != 0);
}

// Like the other entry points, this creates the system, and so reads the XML, when none exists
// yet.
int hide_all_achievements_windows() {
  return Achievements::Achievements_System::get_instance()->hide_all_achievements_windows();
}

// Destroys the windows along with the system. A later call of an entry point above would build a
// new one and read the XML again.
void destroy_achievements_system() { instance.reset(); }
