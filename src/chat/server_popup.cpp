// The popup list, the DISPLAY_POPUP reader, the popup windows and POPUP_ANSWER. A popup's
// window keeps the popup record as its owner data; discarding a popup takes the record out
// of the list before its window goes, and a window destroyed from outside (its parent went)
// takes its popup out of the list through the destroy handler, so no record outlives its
// window and no window points at a freed record.
#include "chat/server_popup.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "chat/console_commands.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "ui/basic_widgets.h"
#include "ui/named_colours.h"
#include "ui/password_box.h"
#include "ui/widget_gl.h"
#include "ui/widgets.h"
#include "ui/windows.h"

namespace {

constexpr uint32_t POPUP_WINDOW_FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                                        WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
// Where a popup opens, from the game window's corner.
constexpr int POPUP_X = 250;
constexpr int POPUP_Y = 120;
// Used when the message gives a width of 0.
constexpr int DEFAULT_WIDTH = 400;  // unscaled
constexpr uint8_t POPUP_TEXT_CHANNEL = 254;
// The choice circle: points of its outline, and the filled dot's inset.
constexpr int CIRCLE_POINTS = 45;
// 45 points at 8 degrees make the full 360, so a change to one needs a change to the other.
constexpr float CIRCLE_STEP_DEGREES = 8.0f;
constexpr int DOT_INSET = 2;
constexpr int MOUSE_BUTTONS = CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT;
constexpr const char* READER_NAME = "popup_create_from_network";
// Popups open at once; a new one past them closes the oldest. A server opening popups without
// end would otherwise fill the window table, and the game's own windows could no longer open.
constexpr size_t POPUPS_OPEN_MAX = 8;

// Per run: the open popups, newest first; and their colours, read at start-up.
std::vector<std::unique_ptr<server_popup>> popups;
// Keeps a flood of popups from flooding the log as well: the warning comes once, until
// init_popup_colours clears this.
bool closing_oldest_logged = false;
float normal_colour[3] = {0.3f, 0.6f, 1.0f};
float option_colour[3] = {0.6f, 0.3f, 1.0f};
float mouseover_colour[3] = {1.0f, 1.0f, 1.0f};

int scaled(float value, float s) { return static_cast<int>(value * s + 0.5f); }

// Worked out once, when a popup is read. A popup is closed on a change of scale or of its window's
// font, so its sizes need no later update.
popup_metrics metrics_for(float s) {
  popup_metrics m;
  m.scale = s;
  m.text_zoom = 0.8f * s;
  m.button_width = scaled(70, s);
  m.button_height = scaled(30, s);
  m.text_left = scaled(10, s);
  m.text_right = scaled(15, s);
  m.option_left = scaled(20, s);
  m.option_right = scaled(20, s);
  m.top = scaled(10, s);
  m.bottom = scaled(10, s);
  m.option_gap = scaled(3, s);
  m.marker_indent = scaled(16, s);
  // One line of text at the popup's zoom plus a little padding, so the input field grows with the
  // font.
  m.field_height = scaled(4, s) + font_line_height(FONT_CATEGORY_UI, m.text_zoom);
  return m;
}

bool is_choice(uint8_t kind) { return kind == POPUP_CHOICE || kind == POPUP_CHOICE_SEND; }

void caution(const char* expression) { LOG_WARNING("CAUTION: %s: assertion %s failed\n", READER_NAME, expression); }

// Reads the next length byte and the text after it; false (logged) when the bytes run out.
bool read_text(byte_reader& r, popup_text& text) {
  if (reader_remaining(r) < 1) {
    caution("size >= 1");
    return false;
  }
  const uint8_t length = reader_u8(r);
  // The length byte comes from the server, so it is checked against what is left before any of the
  // text is taken.
  if (reader_remaining(r) < length) {
    caution("size >= stringsize");
    return false;
  }
  text.set(reader_take(r, length), length);
  return true;
}

// Options are gathered by id alone, and the first one sets the group's kind; a later option of
// another kind under the same id joins without changing it. The reference holds only until the
// next group is added, as that may move the list.
popup_option_group& group_of(server_popup& p, uint8_t option_id, uint8_t kind) {
  for (popup_option_group& g : p.groups)
    if (g.option_id == option_id) return g;
  p.groups.emplace_back();
  p.groups.back().option_id = option_id;
  p.groups.back().kind = kind;
  return p.groups.back();
}

// Reads records until the bytes run out: kind, id, text length, text and, for choices only, a
// value byte. A choice sent as kind, 7, 2, 'O', 'K', 1 becomes option 7 with the text "OK" and the
// value 1. One bad record fails the whole popup; no options at all is fine.
bool read_options(byte_reader& r, server_popup& p) {
  while (reader_remaining(r) > 0) {
    popup_option option;
    option.kind = reader_u8(r);
    if (reader_remaining(r) < 1) {
      caution("size >= 1");
      return false;
    }
    option.option_id = reader_u8(r);
    // The valid kinds form two ranges, up to POPUP_TEXT_LINE and from POPUP_CHOICE to
    // POPUP_CHOICE_SEND; the values between them are refused.
    if (option.kind > POPUP_CHOICE_SEND || (option.kind > POPUP_TEXT_LINE && option.kind < POPUP_CHOICE)) {
      LOG_WARNING("CAUTION: invalid popup option type received (%d)\n", option.kind);
      return false;
    }
    if (!read_text(r, option.text)) return false;
    if (is_choice(option.kind)) {
      if (reader_remaining(r) < 1) {
        caution("size >= 1");
        return false;
      }
      option.value = reader_u8(r);
    }
    if (option.kind == POPUP_TEXT_ENTRY) {
      // Zero-filled, so the field starts empty. The input widget writes into this buffer and
      // popup_build_answer reads it, and being on the heap it keeps its address when the option is
      // moved into its group.
      option.input.reset(new char[POPUP_INPUT_SIZE]());
      p.has_send = true;
    }
    if (option.kind == POPUP_CHOICE_SEND) p.has_send = true;
    group_of(p, option.option_id, option.kind).options.push_back(std::move(option));
  }
  return true;
}

// Wraps a text to a width at a zoom of the UI font and notes its size.
void wrap(popup_text& text, int width, float zoom) {
  text.line.wrap_width = 0;  // wrap afresh even at a width seen before
  text.lines = text_line_rewrap(&text.line, FONT_CATEGORY_UI, width, nullptr, zoom);
  text.width = static_cast<int>(text.line.widest_line);
  text.height = text.lines > 0 ? font_height_of_lines(text.lines, FONT_CATEGORY_UI, zoom) : 0;
}

// Null once discard has cleared the owner data, so the handlers must test the result.
server_popup* popup_of(const ui_window* win) { return win ? static_cast<server_popup*>(win->owner_data) : nullptr; }

// Takes the popup out of the list, then destroys its "Send" button and its window.
void discard(server_popup* popup) {
  auto at = std::find_if(popups.begin(), popups.end(), [popup](const auto& p) { return p.get() == popup; });
  if (at == popups.end()) return;
  // Holds the record until the end of this function, since the window's teardown still needs its
  // ids. After the call the popup is freed, and callers must not touch it.
  std::unique_ptr<server_popup> owned = std::move(*at);
  popups.erase(at);
  ui_window* win = win_get(owned->window_id);
  // Checks that the id still belongs to this popup's window before anything is destroyed.
  if (win && win->owner_data == popup) {
    // Cleared before the window is destroyed, so that on_destroy finds no popup and does not
    // discard it a second time.
    win->owner_data = nullptr;
    if (owned->send_button) wgt_destroy(owned->window_id, owned->send_button);
    win_destroy(owned->window_id);
  }
}

void send_answer(const server_popup& popup) {
  uint8_t answer[POPUP_ANSWER_SIZE];
  const int length = popup_build_answer(popup, answer, sizeof(answer));
  send_message_buffer(answer, length);
  note_summon_attack_reply(answer, length);
}

// Takes coordinates relative to the window. For a choice with a circle the area reaches left over
// the circle: at scale 1, a text 50 wide starting at 20 is hit from x 5 to 69. The edges
// themselves do not count.
bool choice_hit(const server_popup& p, const popup_option& o, int x, int y) {
  const popup_metrics& m = p.metrics;
  const int left = m.option_left - (o.kind == POPUP_CHOICE_SEND ? m.marker_indent : 0);
  const int right = m.option_left + o.text.width;
  return x > left && x < right && y > o.top && y < o.top + o.text.height;
}

// Keeps one selection per group. Without a "Send" button the click is the answer: it is sent and
// the popup, with the group and option passed in, is freed, so nothing may use them after discard.
void choose(server_popup* p, popup_option_group& group, popup_option& chosen) {
  for (popup_option& o : group.options) o.flags &= ~POPUP_OPTION_SELECTED;
  chosen.flags |= POPUP_OPTION_SELECTED;
  if (p->has_send) return;
  send_answer(*p);
  discard(p);
}

void draw_text(const popup_text& text, int x, int y, float zoom, const float colour[3]) {
  render_text(x, y, text.line.text, text.line.length, FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_TEXT_COLOUR, static_cast<double>(colour[0]), static_cast<double>(colour[1]),
              static_cast<double>(colour[2]), TEXT_OPTION_LIST_END);
}

// The filled form is a fan that starts at a point on the outline instead of the centre, which
// works because a circle is convex.
void draw_circle(int cx, int cy, int radius, bool filled) {
  glBegin(filled ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
  for (int i = 0; i < CIRCLE_POINTS; ++i) {
    const float angle = static_cast<float>(i) * CIRCLE_STEP_DEGREES * static_cast<float>(M_PI) / 180.0f;
    glVertex2f(static_cast<float>(cx) + static_cast<float>(radius) * std::cos(angle),
               static_cast<float>(cy) + static_cast<float>(radius) * std::sin(angle));
  }
  glEnd();
}

int on_draw(ui_window* win) {
  const server_popup* p = popup_of(win);
  if (!p || !widget_gl_ready()) return 1;
  const popup_metrics& m = p->metrics;
  draw_text(p->text, m.text_left, m.top, m.text_zoom, normal_colour);
  // The mouse is made relative to the window, so that the highlight uses the same test as a click.
  const int mx = mouse_x - win->screen_x;
  const int my = mouse_y - win->screen_y;
  for (const popup_option_group& g : p->groups) {
    for (const popup_option& o : g.options) {
      const bool choice = is_choice(o.kind);
      const float* colour = !choice ? normal_colour : choice_hit(*p, o, mx, my) ? mouseover_colour : option_colour;
      draw_text(o.text, choice ? m.option_left : m.text_left, o.top, m.text_zoom, colour);
      if (o.kind != POPUP_CHOICE_SEND) continue;
      const int cx = scaled(10, m.scale);
      // The centre lies a little below the top of the text's first line: at scale 1, a top of 40
      // gives 46.
      const int cy = static_cast<int>(static_cast<float>(o.top) + 5 * m.scale + 1 + 0.5f);
      const int radius = scaled(5, m.scale);
      // The circle is drawn in plain colour, so texturing goes off for it and on again before the
      // next text is drawn.
      glDisable(GL_TEXTURE_2D);
      glColor3fv(colour);
      draw_circle(cx, cy, radius, false);
      if (o.flags & POPUP_OPTION_SELECTED) draw_circle(cx, cy, radius - DOT_INSET, true);
      glEnable(GL_TEXTURE_2D);
    }
  }
  glColor3f(1.0f, 1.0f, 1.0f);
  return 1;
}

int on_click(ui_window* win, int x, int y, int flags) {
  server_popup* p = popup_of(win);
  if (!p || !(flags & MOUSE_BUTTONS)) return 0;
  for (popup_option_group& g : p->groups)
    for (popup_option& o : g.options)
      if (is_choice(o.kind) && choice_hit(*p, o, x, y)) {
        choose(p, g, o);
        // Returns at once, because the popup whose lists are being walked may have been freed by
        // the choice.
        return 1;
      }
  return 0;
}

int on_send(ui_widget* w, int, int, int flags, void*) {
  if (!(flags & MOUSE_BUTTONS)) return 0;
  server_popup* p = popup_of(win_get(w->window_id));
  if (!p) return 0;
  for (const popup_option_group& g : p->groups) {
    if (g.kind != POPUP_CHOICE_SEND) continue;
    const bool chosen = std::any_of(g.options.begin(), g.options.end(),
                                    [](const popup_option& o) { return (o.flags & POPUP_OPTION_SELECTED) != 0; });
    // A group without a selection keeps the popup open: the click is taken but nothing is sent.
    // Text fields are not checked, so they may be sent empty.
    if (!chosen) return 1;
  }
  send_answer(*p);
  discard(p);
  return 1;
}

// Closing sends no answer. It also serves as the rescale handler, because the sizes and wrapped
// texts are fixed for the scale at which the popup was read.
int on_close(ui_window* win) {
  if (server_popup* p = popup_of(win)) discard(p);
  return 1;
}

int on_font_change(ui_window* win, int category) {
  if (category == win->font_category) on_close(win);
  return 1;
}

// The window went without the popup asking (its parent was destroyed): the popup goes too.
int on_destroy(ui_window* win) {
  server_popup* p = popup_of(win);
  if (!p) return 0;
  // With no id left, discard only drops the record and does not destroy the window that is already
  // going.
  p->window_id = -1;
  p->send_button = 0;
  discard(p);
  return 1;
}

// Lays the popup out from top to bottom, which gives the height, then makes the window and its
// widgets. It returns false only when no window could be made; the caller then discards the popup.
bool build_window(server_popup& p) {
  const popup_metrics& m = p.metrics;
  if (p.has_send) {
    // With a "Send" button every choice waits for it.
    for (popup_option_group& g : p.groups) {
      // The group's kind changes along with its options, because on_send and popup_build_answer go
      // by the group while drawing and hit tests go by the option.
      if (g.kind == POPUP_CHOICE) g.kind = POPUP_CHOICE_SEND;
      for (popup_option& o : g.options)
        if (o.kind == POPUP_CHOICE) o.kind = POPUP_CHOICE_SEND;
    }
  }
  // The running top edge of the next item. At scale 1, a 30 pixel text puts the first option at
  // 40, and if that is 15 high the next one starts at 40 + 15 + 3 = 58. Options are laid out group
  // by group, so those sharing an id stand together whatever their order in the message.
  int y = m.top;
  if (p.text.line.length > 0) {
    wrap(p.text, p.width - m.text_left - m.text_right, m.text_zoom);
    y += p.text.height;
  }
  for (popup_option_group& g : p.groups) {
    for (popup_option& o : g.options) {
      o.top = y;
      const int margins = is_choice(o.kind) ? m.option_left + m.option_right : m.text_left + m.text_right;
      wrap(o.text, p.width - margins, m.text_zoom);
      y += o.text.height + m.option_gap + (o.kind == POPUP_TEXT_ENTRY ? m.field_height : 0);
    }
  }
  // With the items ending at 58, the height at scale 1 is 68, or 58 + 20 + 30 = 108 with a "Send"
  // button, which leaves 10 pixels above and below the button.
  p.height = p.has_send ? y + 2 * m.bottom + m.button_height : y + m.bottom;

  const int parent = win_get(game_root_window_id) ? game_root_window_id : -1;
  const int id = win_create(p.title.c_str(), parent, 0, POPUP_X, POPUP_Y, p.width, p.height, POPUP_WINDOW_FLAGS);
  ui_window* win = win_get(id);
  if (!win) return false;
  p.window_id = id;
  // The window keeps a plain pointer, so the record must stay at its address. The list owns
  // records through unique_ptr, so adding or removing others does not move this one.
  win->owner_data = &p;
  win_set_handler(id, WHK_DRAW, on_draw);
  win_set_handler(id, WHK_CLICK, on_click);
  win_set_handler(id, WHK_CLOSE, on_close);
  win_set_handler(id, WHK_RESCALE, on_close);
  win_set_handler(id, WHK_NEW_FONT, on_font_change);
  win_set_handler(id, WHK_DESTROY, on_destroy);

  if (p.has_send) {
    p.send_button = wgt_add_button_full(id, wgt_next_free_id(), nullptr, (p.width - m.button_width) / 2,
                                        p.height - m.bottom - m.button_height, m.button_width, m.button_height,
                                        m.text_zoom, 0, b_send_str);
    wgt_set_click_handler(id, p.send_button, on_send);
  }
  for (popup_option_group& g : p.groups) {
    for (popup_option& o : g.options) {
      if (o.kind != POPUP_TEXT_ENTRY) continue;
      // The field sits right under its option's text, in the height the layout added for it, and
      // edits the option's buffer directly; that buffer must therefore outlive the widget.
      o.field_id = wgt_add_password_box_full(id, o.option_id, nullptr, m.text_left, o.top + o.text.height,
                                             p.width - m.text_left - m.text_right, m.field_height, m.text_zoom,
                                             PASSWORD_SHOWN, o.input.get(), POPUP_INPUT_SIZE);
    }
  }
  return true;
}

}  // namespace

popup_text::popup_text(popup_text&& other) noexcept
    : line(other.line), lines(other.lines), width(other.width), height(other.height) {
  // Both objects would otherwise own the same buffer and free it twice.
  other.line = text_line{};
}

popup_text& popup_text::operator=(popup_text&& other) noexcept {
  // Assigning an object to itself would free the buffer it is about to keep.
  if (this != &other) {
    text_line_free(&line);
    line = other.line;
    lines = other.lines;
    width = other.width;
    height = other.height;
    other.line = text_line{};
  }
  return *this;
}

popup_text::~popup_text() { text_line_free(&line); }

// Keeps the bytes up to the first zero byte, if there is one, and copies them into a string
// because the message's text has no terminator. The buffer of 2 * n + 3 leaves room for the breaks
// of wrapping: 10 bytes get 23. The sizes stay 0 until wrap measures the text.
void popup_text::set(const uint8_t* bytes, int length) {
  const size_t n = bytes && length > 0 ? strnlen(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) : 0;
  const std::string given(reinterpret_cast<const char*>(bytes ? bytes : reinterpret_cast<const uint8_t*>("")), n);
  text_line_alloc(&line, 2 * static_cast<int>(n) + 3);
  text_line_set(&line, given.c_str());
  line.channel = POPUP_TEXT_CHANNEL;
  line.channel_number = 0;
  line.r = line.g = line.b = -1.0f;
  lines = width = height = 0;
}

std::string popup_text::str() const { return line.text ? std::string(line.text, line.length) : std::string(); }

// Also discards the popups still open, without answering them; each pass takes one off the list,
// so the loop ends.
void init_popup_colours() {
  while (!popups.empty()) discard(popups.front().get());
  closing_oldest_logged = false;
  named_colour_rgb("popup.normaltext", normal_colour);
  named_colour_rgb("popup.optiontext", option_colour);
  named_colour_rgb("popup.optiontextmouseover", mouseover_colour);
}

// Expects a 16-bit id, a flags byte, the title, a 16-bit width, the text, then options to the end;
// numbers are little-endian and each text has a length byte before it. Returns null when any part
// is cut short. The list of open popups is not touched, so a bad message has no effect on them.
std::unique_ptr<server_popup> popup_read_message(const uint8_t* payload, int length) {
  byte_reader r = make_byte_reader(payload, length > 0 ? static_cast<size_t>(length) : 0);
  if (reader_remaining(r) < 2) {
    caution("size >= 2");
    return nullptr;
  }
  const uint16_t id = reader_u16_le(r);
  if (reader_remaining(r) < 2) {  // the flags byte and the title's length byte
    caution("size >= 1");
    return nullptr;
  }
  const uint8_t flags = reader_u8(r);
  popup_text title;
  if (!read_text(r, title)) return nullptr;
  if (reader_remaining(r) < 2) {
    caution("size >= 2");
    return nullptr;
  }
  const uint16_t width = reader_u16_le(r);
  popup_text text;
  if (!read_text(r, text)) return nullptr;
  // Flags are only reported; the popup is still shown.
  if (flags != 0) LOG_WARNING("%s: flags=%d set but not yet supported\n", READER_NAME, flags);

  std::unique_ptr<server_popup> popup(new (std::nothrow) server_popup);
  if (!popup) {
    caution("new_popup != NULL");
    return nullptr;
  }
  popup->id = id;
  popup->title = title.str();
  popup->metrics = metrics_for(ui_scale);
  // The width is sent unscaled: at a scale of 1.5, 300 becomes 450, and 0 becomes 600 from the
  // default.
  popup->width = width != 0 ? scaled(width, ui_scale) : scaled(DEFAULT_WIDTH, ui_scale);
  popup->text = std::move(text);
  if (!read_options(r, *popup)) return nullptr;
  return popup;
}

void popup_create_from_network(const uint8_t* payload, int length) {
  std::unique_ptr<server_popup> read = popup_read_message(payload, length);
  if (!read) return;
  // Only a message read whole closes anything: the open popup of its id, then the oldest
  // while too many are open. Neither answers.
  if (server_popup* open = popup_find(read->id)) discard(open);
  // Makes room before the new popup is added: with 8 open, one goes and the new one brings the
  // count back to 8. The last entry is the oldest because new ones are put in front.
  while (popups.size() >= POPUPS_OPEN_MAX) {
    if (!closing_oldest_logged)
      LOG_WARNING("The server opened more than %zu popups; the oldest are closed", POPUPS_OPEN_MAX);
    closing_oldest_logged = true;
    discard(popups.back().get());
  }
  server_popup* popup = read.get();
  // Goes into the list before its window is built, because discard finds a popup only there, and
  // the failure path below relies on it.
  popups.insert(popups.begin(), std::move(read));
  if (!build_window(*popup)) {
    LOG_ERROR("Server popup %d \"%s\": no window could be made; the popup is discarded", popup->id,
              popup->title.c_str());
    discard(popup);
  }
}

// Writes the message type and the id, low byte first (300 becomes 0x2C, 0x01), then an entry per
// answered group; a choice of value 1 in group 7 adds 7, 1 and makes 5 bytes. Text lines and
// groups without a selection add nothing. Returns the length, or 0 when even the header does not
// fit.
int popup_build_answer(const server_popup& popup, uint8_t* buffer, int size) {
  if (!buffer || size < 3) return 0;
  buffer[0] = POPUP_ANSWER;
  buffer[1] = static_cast<uint8_t>(popup.id & 0xFF);
  buffer[2] = static_cast<uint8_t>(popup.id >> 8);
  int length = 3;
  for (const popup_option_group& g : popup.groups) {
    uint8_t entry[3 + POPUP_INPUT_SIZE];
    int entry_length = 0;
    if (g.kind == POPUP_TEXT_ENTRY) {
      // A group gives one entry, so the first option with an input buffer speaks for it. The entry
      // is the id, a 0, the length and the typed bytes without a terminator.
      auto typed = std::find_if(g.options.begin(), g.options.end(), [](const popup_option& o) { return o.input != nullptr; });
      if (typed == g.options.end()) continue;
      const size_t n = strnlen(typed->input.get(), POPUP_INPUT_SIZE - 1);
      entry[0] = g.option_id;
      entry[1] = 0;
      entry[2] = static_cast<uint8_t>(n);
      memcpy(entry + 3, typed->input.get(), n);
      entry_length = 3 + static_cast<int>(n);
    } else if (is_choice(g.kind)) {
      auto chosen = std::find_if(g.options.begin(), g.options.end(),
                                 [](const popup_option& o) { return (o.flags & POPUP_OPTION_SELECTED) != 0; });
      if (chosen == g.options.end()) continue;
      entry[0] = g.option_id;
      entry[1] = chosen->value;
      entry_length = 2;
    } else {
      continue;
    }
    // The whole entry is left out instead of being cut, and the loop goes on, as a shorter entry
    // of a later group may still fit.
    if (entry_length > size - length) {
      LOG_ERROR("Server popup %d: the answer of option %d does not fit into the %d-byte answer; it is left out",
                popup.id, g.option_id, size);
      continue;
    }
    memcpy(buffer + length, entry, static_cast<size_t>(entry_length));
    length += entry_length;
  }
  return length;
}

// The list keeps ownership, so the pointer is good only until that popup is discarded.
server_popup* popup_find(uint16_t id) {
  for (const auto& p : popups)
    if (p->id == id) return p.get();
  return nullptr;
}

int popup_open_count() { return static_cast<int>(popups.size()); }
