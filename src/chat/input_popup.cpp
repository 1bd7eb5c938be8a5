// The input popup's window, layout, keys and accept rules. The popup window's owner data is
// the owner's `text_input_popup`; every handler finds the record through it, and a window
// whose record is gone (owner data null) is left alone. Keys typed into the popup are taken
// by its window handler and forwarded to the shown field, so that Return and Escape always
// reach the popup first.
#include "chat/input_popup.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "ui/basic_widgets.h"
#include "ui/password_box.h"
#include "ui/text_box.h"
#include "ui/widgets.h"
#include "ui/windows.h"

namespace {

constexpr uint32_t POPUP_WINDOW_FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_OPEN_AT_CREATE | WF_MOVABLE | WF_BACKGROUND |
                                        WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
constexpr uint8_t INPUT_LINE_CHANNEL = 254;
constexpr float INPUT_LINE_COLOUR[3] = {0.77f, 0.57f, 0.39f};
constexpr int TEXT_BOX_MARGIN = 5;
// The field's height beyond its rows of text, and its width beyond its columns and gaps.
constexpr int FIELD_EXTRA_HEIGHT = 11;
constexpr int FIELD_EXTRA_WIDTH = 10;
// The window manager's "locked" widget bit, which the popup lifts while it forwards a key.
constexpr uint32_t FIELD_LOCKED = 0x4;
constexpr int MOUSE_BUTTONS = CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT;

// The text buffer and input_line are left untouched because they can own memory: ipu_setup gives
// them new values, and ipu_release frees them before it calls this.
void reset_record(text_input_popup* p) {
  p->popup_window = -1;
  p->parent = -1;
  p->text_box = p->line_field = p->label = p->okay_button = p->cancel_button = -1;
  p->max_length = p->columns = p->rows = 0;
  p->x = p->y = 0;
  p->keep_open = p->accept_any = 0;
  p->cancel_callback = nullptr;
  p->input_callback = nullptr;
  p->text_field_flags = IPU_TEXT_FIELD_FLAGS;
  p->user_data = nullptr;
}

// The popup's window when it is still the one this record made.
ui_window* own_window(const text_input_popup* p) {
  // The stored id alone does not count. A window that carries other owner data is treated as no
  // window, so the next show makes a new one instead of changing a stranger's.
  ui_window* win = win_get(p->popup_window);
  return win && win->owner_data == p ? win : nullptr;
}

// The field the player types into: the single-line field with one row, else the text box.
uint32_t shown_field(const text_input_popup* p) { return p->rows == 1 ? IPU_LINE_FIELD_ID : IPU_TEXT_BOX_ID; }

// The line is emptied directly as well as through the widget, so the stored text goes even when
// the text box cannot be found.
void empty_text_box(text_input_popup* p) {
  if (p->input_line.text) {
    p->input_line.text[0] = '\0';
    p->input_line.length = 0;
    p->input_line.wrap_width = 0;
  }
  wgt_textbox_clear(p->popup_window, IPU_TEXT_BOX_ID);
}

void empty_shown_field(text_input_popup* p) {
  if (p->rows == 1) {
    // A zero from the password box means falling back to the record's own buffer, which is null
    // when max_length is 0.
    if (!wgt_password_box_clear(p->popup_window, IPU_LINE_FIELD_ID) && p->text) p->text[0] = '\0';
  } else {
    empty_text_box(p);
  }
}

// Rewrites the widget's current flags with just the invisible bit changed, so its other flags
// survive. A missing widget is ignored.
void set_hidden(int window_id, uint32_t widget_id, bool hidden) {
  ui_widget* w = wgt_find(window_id, widget_id);
  if (!w) return;
  wgt_set_flags(window_id, widget_id, hidden ? (w->flags | WIDGET_INVISIBLE) : (w->flags & ~WIDGET_INVISIBLE));
}

// The callback runs before ipu_hide empties the field, so it can still read what was typed. It
// must not free the record itself, which ipu_hide uses afterwards.
void cancel(text_input_popup* p) {
  if (p->cancel_callback) p->cancel_callback(p->user_data);
  ipu_hide(p);
}

// The typed text as the input callback gets it; empty when there is nothing to accept.
std::string accepted_text(const text_input_popup* p) {
  std::string raw;
  if (p->rows == 1) {
    // The bound is the buffer's full size, max_length characters and a terminator, so the scan
    // stays inside it even if no zero byte is found.
    if (p->text) raw.assign(p->text, strnlen(p->text, static_cast<size_t>(p->max_length) + 1));
  } else if (p->input_line.text) {
    raw.assign(p->input_line.text, p->input_line.length);
  }
  // Leading white space, line breaks included, is skipped, so a field of blanks alone yields an
  // empty text. Trailing blanks are kept.
  size_t start = 0;
  while (start < raw.size() && std::isspace(static_cast<unsigned char>(raw[start]))) ++start;
  std::string text;
  // Carriage returns are the soft breaks that wrapping puts into the line, not typed text. For
  // example, "  big \rcat" starts at index 2 and becomes "big cat".
  for (size_t i = start; i < raw.size(); ++i)
    if (raw[i] != '\r') text.push_back(raw[i]);
  if (!p->accept_any) {
    // Line feeds are the rows of a multi-row field, not characters to draw.
    size_t keep = 0;
    // The text ends at the first character the font cannot draw; nothing behind it is kept. "ab",
    // a byte 1 and "cd" give "ab", and a text that begins with such a byte comes out empty and is
    // not accepted.
    while (keep < text.size() && (text[keep] == '\n' || font_char_printable(static_cast<unsigned char>(text[keep]))))
      ++keep;
    text.resize(keep);
  }
  return text;
}

// With nothing to accept, the popup stays open and no callback runs. The callback gets a pointer
// into a local copy, so it may empty or release the popup while it reads the text, but must not
// keep the pointer.
void accept(text_input_popup* p) {
  const std::string text = accepted_text(p);
  if (text.empty()) return;
  // Read before the callback, so a callback that changes keep_open affects the next accept and not
  // this one. With it set, the field also keeps its text, because only ipu_hide empties it.
  const int keep_open = p->keep_open;
  if (p->input_callback) p->input_callback(text.c_str(), p->user_data);
  if (!keep_open) ipu_hide(p);
}

// Sizes come first and positions second, because the window's width depends on the label, the
// field and the buttons together. It runs at each show and as the rescale handler, and relies on
// owner_data being set already.
int layout(ui_window* win) {
  text_input_popup* p = ipu_from_window(win);
  if (!p) return 0;
  const int id = win->id;
  const float s = win->scale;
  // Adding a half rounds to the nearest pixel: a scale of 1.25 gives 12.5 + 0.5, so 13.
  const int gap = static_cast<int>(s * 10 + 0.5f);

  wgt_set_text_scale(id, IPU_LABEL_ID, s);
  wgt_resize(id, IPU_LABEL_ID, 0, 0);
  // The label is measured only after its resize at the new scale; a negative width or height
  // counts as 0.
  const int label_width = std::max(0, wgt_width(id, IPU_LABEL_ID));
  const int label_height = std::max(0, wgt_height(id, IPU_LABEL_ID));

  if (p->rows == 1) {
    set_hidden(id, IPU_TEXT_BOX_ID, true);
    set_hidden(id, IPU_LINE_FIELD_ID, false);
  } else {
    // This replaces the whole flag set, which also ends the hidden state that build_widgets gave
    // the box.
    wgt_set_flags(id, IPU_TEXT_BOX_ID, p->text_field_flags);
    set_hidden(id, IPU_LINE_FIELD_ID, true);
  }
  const uint32_t field = shown_field(p);
  // With 20 columns of 8 pixels and a gap of 10, the field is 160 + 20 + 10 = 190 wide.
  const int field_width = p->columns * font_mean_char_width(win->font_category, s) + 2 * gap + FIELD_EXTRA_WIDTH;
  const int field_height = win->line_height * p->rows + FIELD_EXTRA_HEIGHT;
  wgt_set_text_scale(id, field, s);
  wgt_resize(id, field, field_width, field_height);

  wgt_button_resize(id, IPU_OKAY_ID, 0, 0, s);
  wgt_button_resize(id, IPU_CANCEL_ID, 0, 0, s);
  const int okay_width = std::max(0, wgt_width(id, IPU_OKAY_ID));
  const int cancel_width = std::max(0, wgt_width(id, IPU_CANCEL_ID));

  // The widest of the three rows decides. With a gap of 10, a label of 120, a field of 190 and
  // buttons of 60 and 70, the candidates are 140, 210 and 160, so the window is 210 wide.
  const int width = std::max({label_width + 2 * gap, field_width + 2 * gap, okay_width + cancel_width + 3 * gap});
  wgt_move(id, IPU_LABEL_ID, (width - label_width) / 2, gap);
  const int field_top = label_height + 2 * gap;
  wgt_move(id, field, (width - field_width) / 2, field_top);
  // The spare width is split into three equal parts: before, between and after the buttons. In a
  // width of 210 with buttons of 60 and 70 each part is 26, so they start at 26 and 112. The row's
  // three gaps in the width above keep this from going negative.
  const int space = (width - okay_width - cancel_width) / 3;
  const int buttons_top = field_top + field_height + gap;
  wgt_move(id, IPU_OKAY_ID, space, buttons_top);
  wgt_move(id, IPU_CANCEL_ID, okay_width + 2 * space, buttons_top);
  win_resize(id, width, buttons_top + std::max(0, wgt_height(id, IPU_OKAY_ID)) + gap);
  return 1;
}

int on_key(ui_window* win, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers) {
  text_input_popup* p = ipu_from_window(win);
  if (!p) return 0;
  // Return accepts in a multi-row field too, so it never reaches the field as a line break. The
  // key counts as taken even when the text was empty and the popup stayed open.
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    accept(p);
    return 1;
  }
  if (key == SDLK_ESCAPE) {
    cancel(p);
    return 1;
  }
  const uint32_t field_id = shown_field(p);
  ui_widget* field = wgt_find(win->id, field_id);
  if (!field) return 0;
  // The id is copied because the forwarded key may run code that destroys the window. After the
  // call neither win nor field is used; the widget is looked up again before its lock is put back.
  const int window_id = win->id;
  wgt_clear_flags(window_id, field_id, FIELD_LOCKED);
  // The field gets the pointer position relative to its own corner, not the window's.
  const int taken = wgt_send_key(field, x - field->x, y - field->y, key, character, modifiers);
  if (ui_widget* still = wgt_find(window_id, field_id)) wgt_set_flags(window_id, field_id, still->flags | FIELD_LOCKED);
  return taken;
}

int on_okay(ui_widget* w, int, int, int flags, void*) {
  // Clicks that carry none of the three button bits are left for others to handle.
  if (!(flags & MOUSE_BUTTONS)) return 0;
  // The accept callback may destroy the window, so w must not be touched after this call.
  if (text_input_popup* p = ipu_from_widget(w)) accept(p);
  return 1;
}

int on_cancel(ui_widget* w, int, int, int flags, void*) {
  if (!(flags & MOUSE_BUTTONS)) return 0;
  if (text_input_popup* p = ipu_from_widget(w)) cancel(p);
  return 1;
}

// The parent's destruction takes the popup window along: the record forgets it, and the
// next show makes a new one.
int on_destroy(ui_window* win) {
  // Read directly and not through ipu_from_window, because null is normal here: ipu_release clears
  // the owner data before it destroys the window, and the lookup would report an error.
  auto* p = static_cast<text_input_popup*>(win->owner_data);
  win->owner_data = nullptr;
  if (!p || p->popup_window != win->id) return 0;
  p->popup_window = -1;
  p->text_box = p->line_field = p->label = p->okay_button = p->cancel_button = -1;
  return 1;
}

void build_widgets(text_input_popup* p, ui_window* win, const char* label) {
  const int id = win->id;
  // The buffer outlives a window destroyed with its parent, so a new window would otherwise open
  // with the old text.
  if (p->text) p->text[0] = '\0';
  text_line_alloc(&p->input_line, p->max_length);
  p->input_line.channel = INPUT_LINE_CHANNEL;
  p->input_line.channel_number = 0;
  p->input_line.r = INPUT_LINE_COLOUR[0];
  p->input_line.g = INPUT_LINE_COLOUR[1];
  p->input_line.b = INPUT_LINE_COLOUR[2];

  p->label = static_cast<int>(wgt_add_label_full(id, IPU_LABEL_ID, nullptr, 0, 0, 0, win->scale, label ? label : ""));
  // Both fields are made whatever the number of rows, and both start hidden; layout then reveals
  // the one that rows selects.
  p->text_box = static_cast<int>(wgt_add_textbox_full(id, IPU_TEXT_BOX_ID, nullptr, 0, 0, 0, 0, win->scale,
                                                      p->text_field_flags, win->font_category, &p->input_line, 1,
                                                      CHAT_ALL, TEXT_BOX_MARGIN, TEXT_BOX_MARGIN));
  set_hidden(id, IPU_TEXT_BOX_ID, true);
  p->line_field = static_cast<int>(wgt_add_password_box_full(id, IPU_LINE_FIELD_ID, nullptr, 0, 0, 0, 0, win->scale,
                                                             PASSWORD_SHOWN, p->text, p->text ? p->max_length + 1 : 0));
  set_hidden(id, IPU_LINE_FIELD_ID, true);
  p->okay_button = static_cast<int>(wgt_add_button_full(id, IPU_OKAY_ID, nullptr, 0, 0, 0, 0, win->scale, 0, b_okay_str));
  p->cancel_button =
      static_cast<int>(wgt_add_button_full(id, IPU_CANCEL_ID, nullptr, 0, 0, 0, 0, win->scale, 0, b_cancel_str));
  wgt_set_click_handler(id, IPU_OKAY_ID, on_okay);
  wgt_set_click_handler(id, IPU_CANCEL_ID, on_cancel);
  win_set_handler(id, WHK_KEY, on_key);
  win_set_handler(id, WHK_RESCALE, layout);
  win_set_handler(id, WHK_DESTROY, on_destroy);
  // The handlers find the record through this pointer, so it has to be set before ipu_show calls
  // layout, which would otherwise do nothing.
  win->owner_data = p;
}

}  // namespace

// Overwrites the text buffer and input_line without freeing them, so a record already in use must
// go through ipu_release first. No window is made until ipu_show.
void ipu_setup(text_input_popup* popup, int parent, int max_length, int rows, int columns,
               ipu_cancel_callback cancel_callback, ipu_input_callback input_callback) {
  if (!popup) return;
  reset_record(popup);
  popup->parent = parent;
  popup->max_length = std::max(0, max_length);
  popup->rows = rows;
  popup->columns = columns;
  popup->cancel_callback = cancel_callback;
  popup->input_callback = input_callback;
  popup->text_field_flags = IPU_TEXT_FIELD_FLAGS | (rows > 1 ? IPU_TEXT_FIELD_SCROLLBAR : 0);
  popup->input_line = text_line{};
  // One byte more than max_length holds the terminator, so 20 characters take 21 bytes. A length
  // of 0 or less leaves no buffer, and the single-line field is then given a capacity of 0.
  popup->text = popup->max_length > 0 ? static_cast<char*>(std::calloc(static_cast<size_t>(popup->max_length) + 1, 1))
                                      : nullptr;
}

// Returns 1 once the popup is up, -1 for a null record, and otherwise whatever win_create returned
// when no window came of it.
int ipu_show(text_input_popup* popup, const char* label) {
  if (!popup) return -1;
  ui_window* win = own_window(popup);
  if (!win) {
    // The size is 0 by 0 because layout computes it once the widgets exist.
    const int id = win_create(w_prompt_str, popup->parent, 0, popup->x, popup->y, 0, 0, POPUP_WINDOW_FLAGS);
    win = win_get(id);
    if (!win) {
      popup->popup_window = -1;
      return id;
    }
    popup->popup_window = id;
    build_widgets(popup, win, label);
  } else {
    const int id = win->id;
    // The place is worked out again from where the parent is now, so a popup the player dragged
    // away returns to its offset. A parent at 200, 100 with offsets 30 and 40 puts it at 230, 140.
    if (const ui_window* parent = win_get(popup->parent))
      win_move(id, popup->parent, win->position_kind, parent->screen_x + popup->x, parent->screen_y + popup->y);
    empty_text_box(popup);
    wgt_label_set_text(id, IPU_LABEL_ID, label ? label : "");
    win_show(id);
    win_select(id);
  }
  // Needed for a reused window too, since a new label can change the width of everything.
  layout(win);
  return 1;
}

void ipu_center(text_input_popup* popup) {
  if (!popup) return;
  ui_window* win = own_window(popup);
  if (!win) return;
  if (const ui_window* parent = win_get(popup->parent)) {
    win_move(win->id, win->parent, win->position_kind, win->screen_x + (parent->width - win->width) / 2,
             win->screen_y + (parent->height - win->height) / 2);
  } else {
    win_move(win->id, win->parent, win->position_kind, (window_width - win->width) / 2,
             (window_height - win->height) / 2);
  }
}

void ipu_hide(text_input_popup* popup) {
  if (!popup) return;
  if (!own_window(popup)) {
    // Nothing shows; the field's text still goes, as with a window.
    if (popup->rows == 1 && popup->text) popup->text[0] = '\0';
    return;
  }
  // The window is only hidden, and the next ipu_show reuses it, so the text has to be emptied
  // here.
  empty_shown_field(popup);
  win_hide(popup->popup_window);
}

// Afterwards the record has no callbacks, sizes or parent, so it needs ipu_setup before it can be
// shown again.
void ipu_release(text_input_popup* popup) {
  if (!popup) return;
  std::free(popup->text);
  popup->text = nullptr;
  if (ui_window* win = own_window(popup)) {
    // The record is being reset below; the destroy handler must not write into it again.
    win->owner_data = nullptr;
    win_destroy(popup->popup_window);
  }
  text_line_free(&popup->input_line);
  reset_record(popup);
}

// A null result is also written to stderr, so callers need only check the pointer and return.
text_input_popup* ipu_from_window(const ui_window* window) {
  auto* p = window ? static_cast<text_input_popup*>(window->owner_data) : nullptr;
  if (!p) fprintf(stderr, "%s: NULL pointer error\n", "ipu_from_window");
  return p;
}

text_input_popup* ipu_from_widget(const ui_widget* widget) {
  const ui_window* win = widget ? win_get(widget->window_id) : nullptr;
  auto* p = win ? static_cast<text_input_popup*>(win->owner_data) : nullptr;
  if (!p) fprintf(stderr, "%s: NULL pointer error\n", "ipu_from_widget");
  return p;
}
