// The password box class. Widths are measured in the widget's font at its text scale: the
// characters themselves in the shown form, "*" per character in the hidden form, so that the
// view that scrolls sideways never depends on the hidden characters' own widths. Pastes
// arrive later through the event loop and find the box again by window and widget id.
// Main thread only.
#include "ui/password_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/string_utils.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "ui/clipboard.h"
#include "ui/text_box.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

namespace {

// Drawn in place of the buffer's text while the status is PASSWORD_NO_INPUT.
const unsigned char NOT_AVAILABLE[] = "N/A";
const unsigned char ASTERISK = '*';
const unsigned char CURSOR_GLYPH = '_';

// Checks the class before the cast, so a missing widget and a widget of another class both give
// null and callers need a single test.
password_box_data* data_of(ui_widget* w) {
  return w && w->widget_class == &password_box_wclass ? static_cast<password_box_data*>(w->class_data) : nullptr;
}

// The margin on each side, 2 pixels at scale 1 and rounded to the nearest: scale 1.3 gives 2.6 +
// 0.5, cut to 3. wgt_add_password_box_full repeats this formula for its default height, so change
// both together.
int padding(const ui_widget* w) { return static_cast<int>(2 * w->text_scale + 0.5f); }
int usable_width(const ui_widget* w) { return w->width - 2 * padding(w); }

// The search stops at buffer_size, so a buffer without a terminator is not read past its end.
int text_length(const password_box_data* d) {
  if (!d->buffer || d->buffer_size <= 0) return 0;
  return static_cast<int>(strnlen(d->buffer, static_cast<size_t>(d->buffer_size)));
}

// The width a character takes as drawn.
int char_width(const ui_widget* w, const password_box_data* d, int index) {
  // The unsigned cast keeps characters above 127 from turning into negative codes.
  const unsigned char c = d->status == PASSWORD_HIDDEN ? ASTERISK : static_cast<unsigned char>(d->buffer[index]);
  return font_char_width(c, w->font_category, w->text_scale);
}

// Sums the half-open range [from, to); an empty or reversed range gives 0.
int run_width(const ui_widget* w, const password_box_data* d, int from, int to) {
  int width = 0;
  for (int i = from; i < to; ++i) width += char_width(w, d, i);
  return width;
}

// Both -1/-1 and any pair of equal ends count as no selection.
bool has_selection(const password_box_data* d) {
  return d->selection_start >= 0 && d->selection_start < d->selection_end;
}

void clear_selection(password_box_data* d) { d->selection_start = d->selection_end = -1; }

// Keeps [first, last) such that the characters drawn, and the cursor when it stands after
// them, fit the usable width, with the cursor inside the range.
void update_visible_range(ui_widget* w, password_box_data* d) {
  const int length = text_length(d);
  const int room = usable_width(w);
  const int cursor_width = font_char_width(CURSOR_GLYPH, w->font_category, w->text_scale);
  // Old positions are clamped first, because the text may have become shorter since the last call.
  d->cursor = std::clamp(d->cursor, 0, length);
  int first = std::clamp(d->first_visible, 0, length);
  int last = std::clamp(d->last_visible, first, length);
  // The cursor needs width of its own only at the end of the range; elsewhere it is drawn over a
  // character already counted.
  auto fits = [&](int from, int to) {
    return run_width(w, d, from, to) + (d->cursor == to ? cursor_width : 0) <= room;
  };
  // The range is first stretched to reach the cursor, then cut until it fits, then grown to use
  // spare room, right side before left. With room 40, characters and cursor 8 wide, 10 characters
  // and the cursor at 10, first rises from 0 to 6: four characters and the cursor fill the 40.
  // After a deletion the growing steps bring hidden text back into view.
  if (d->cursor < first) first = d->cursor;
  if (d->cursor > last) last = d->cursor;
  while (!fits(first, last) && first < d->cursor) ++first;  // the cursor's side wins
  while (!fits(first, last) && last > d->cursor) --last;
  while (last < length && fits(first, last + 1)) ++last;
  while (first > 0 && fits(first - 1, last)) --first;
  d->first_visible = first;
  d->last_visible = last;
}

// The character under a point (widget-relative x): by the drawn widths from the first
// visible character; left of the margin, the first visible one.
int character_under(ui_widget* w, password_box_data* d, int x) {
  const int length = text_length(d);
  const int tx = x - padding(w);
  if (tx < 0) return d->first_visible;
  if (d->status == PASSWORD_HIDDEN) {
    // At least 1, so that the division below is defined even for a glyph without width.
    const int star = std::max(1, font_char_width(ASTERISK, w->font_category, w->text_scale));
    // Rounds up, so a point on a star gives the position after it: with stars 8 wide, tx 1 to 8
    // gives first_visible + 1 and tx 9 gives first_visible + 2. Points beyond the text give its
    // length.
    return std::min(length, d->first_visible + (tx + star - 1) / star);
  }
  // Stops at the character whose span holds tx: with widths of 8, tx 17 gives first_visible + 2.
  // Past the last character the result is the text length, which is no character's index.
  int at = d->first_visible;
  int sum = 0;
  while (at < length) {
    const int width = char_width(w, d, at);
    if (sum + width > tx) break;
    sum += width;
    ++at;
  }
  return at;
}

// Needs a terminated buffer. The count moved includes the terminator, and memmove is needed
// because the two areas can overlap. A cursor behind the range moves left with its text and one
// inside falls to the start: removing [2, 5) takes cursor 7 to 4 and cursor 3 to 2.
void remove_range(password_box_data* d, int from, int to) {
  const int length = text_length(d);
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  std::memmove(d->buffer + from, d->buffer + to, static_cast<size_t>(length - to + 1));
  if (d->cursor > from) d->cursor = d->cursor >= to ? d->cursor - (to - from) : from;
}

// Tells whether anything was removed, which lets Backspace and Delete fall back to a single
// character. The visible range is left stale, so callers must run update_visible_range afterwards.
bool delete_selection(password_box_data* d) {
  if (!has_selection(d)) return false;
  remove_range(d, d->selection_start, d->selection_end);
  d->cursor = std::min(d->cursor, d->selection_start);
  clear_selection(d);
  return true;
}

void copy_selection(const password_box_data* d) {
  // Only the shown form ever reaches here: hidden characters never leave the box.
  if (d->status != PASSWORD_SHOWN || !has_selection(d)) return;
  // The ends are clamped again because the text may have changed since the selection was made.
  const int length = text_length(d);
  const int from = std::clamp(d->selection_start, 0, length);
  const int to = std::clamp(d->selection_end, from, length);
  put_text_on_clipboard(std::string(d->buffer + from, d->buffer + to).c_str());
}

bool binding_pressed(const char* name, uint32_t key, uint16_t modifiers) {
  // Key code 0 is refused before the binding is looked up, so it can't match a binding.
  return key != 0 && key_binding_matches(get_key_value(name), key, modifiers);
}

// ---- class operations ----

int password_draw(ui_widget* w) {
  password_box_data* d = data_of(w);
  if (!d || !widget_gl_ready()) {
    // The hover flag lasts for one draw: password_hover sets it and each draw clears it, here as
    // well when nothing can be drawn.
    if (d) d->hovered = 0;
    return 1;
  }
  const int pad = padding(w);
  const int first = d->first_visible;
  const int count = std::max(0, d->last_visible - first);
  std::string shown;
  if (d->status == PASSWORD_NO_INPUT)
    shown.assign(reinterpret_cast<const char*>(NOT_AVAILABLE));
  else if (d->status == PASSWORD_SHOWN)
    shown.assign(d->buffer + first, static_cast<size_t>(count));
  else
    shown.assign(static_cast<size_t>(count), static_cast<char>(ASTERISK));

  // The outline and the scroll mark are plain geometry, so texturing is off for them and must be
  // back on before the text is rendered.
  if (!(w->flags & PASSWORD_NO_BORDER)) {
    glDisable(GL_TEXTURE_2D);
    apply_widget_colour(w);
    gl_outline(w->x, w->y, w->x + w->width, w->y + w->height);
    if (first > 0) {  // characters scrolled off to the left
      glBegin(GL_POINTS);
      glVertex2f(w->x + 1.0f, w->y + w->height / 2.0f);
      glEnd();
    }
    glEnable(GL_TEXTURE_2D);
  }
  const int valign = d->status == PASSWORD_HIDDEN ? 5 : 3;
  // A negative first component means no shadow; new boxes start that way.
  const bool shadow = d->shadow_colour[0] >= 0.0f;
  // The renderer is given only the visible piece, so the ends are shifted to count from it:
  // selection 6 to 9 with first_visible 4 becomes 2 to 5. The -1 of no selection becomes 0 at both
  // ends, an empty range.
  const int selection_start = d->status == PASSWORD_NO_INPUT ? 0 : std::max(0, d->selection_start - first);
  const int selection_end = d->status == PASSWORD_NO_INPUT ? 0 : std::max(0, d->selection_end - first);
  const int x = w->x + pad;
  const int y = w->y + w->height / 2;
  render_text(x, y, shown.data(), shown.size(), w->font_category, TEXT_OPTION_WIDTH_LIMIT, w->width - 2 * pad,
              TEXT_OPTION_DROP_SHADOW, shadow ? 1 : 0, TEXT_OPTION_TEXT_COLOUR, static_cast<double>(w->colour[0]),
              static_cast<double>(w->colour[1]), static_cast<double>(w->colour[2]), TEXT_OPTION_SHADOW_COLOUR,
              static_cast<double>(d->shadow_colour[0]), static_cast<double>(d->shadow_colour[1]),
              static_cast<double>(d->shadow_colour[2]), TEXT_OPTION_SCALE, static_cast<double>(w->text_scale),
              TEXT_OPTION_SELECTION_START, selection_start, TEXT_OPTION_SELECTION_END, selection_end,
              TEXT_OPTION_VALIGN, valign, TEXT_OPTION_LIST_END);

  const bool wants_cursor = (w->flags & PASSWORD_SHOW_CURSOR) || d->hovered;
  // Blinks by the clock, shown for the first 500 of every 1000 ticks.
  if (d->status != PASSWORD_NO_INPUT && !(w->flags & PASSWORD_NO_CURSOR) && wants_cursor && win_clock() % 1000 <= 499) {
    // Uses the same widths as update_visible_range, so the cursor lands within the room reserved
    // for it.
    const int before = run_width(w, d, first, std::max(first, d->cursor));
    render_text(x + before, y, &CURSOR_GLYPH, 1, w->font_category, TEXT_OPTION_DROP_SHADOW, shadow ? 1 : 0,
                TEXT_OPTION_TEXT_COLOUR, static_cast<double>(w->colour[0]), static_cast<double>(w->colour[1]),
                static_cast<double>(w->colour[2]), TEXT_OPTION_SHADOW_COLOUR, static_cast<double>(d->shadow_colour[0]),
                static_cast<double>(d->shadow_colour[1]), static_cast<double>(d->shadow_colour[2]), TEXT_OPTION_SCALE,
                static_cast<double>(w->text_scale), TEXT_OPTION_VALIGN, valign, TEXT_OPTION_LIST_END);
  }
  d->hovered = 0;
  return 1;
}

int password_hover(ui_widget* w, int, int) {
  if (password_box_data* d = data_of(w)) d->hovered = 1;
  return 0;
}

int password_click(ui_widget* w, int x, int, int) {
  password_box_data* d = data_of(w);
  if (!d) return 0;
  const int length = text_length(d);
  const int tx = x - padding(w);
  if (d->status == PASSWORD_SHOWN && tx >= 0) {
    // Between the two characters nearest the point.
    int at = d->first_visible;
    int sum = 0;
    while (at < length) {
      const int width = char_width(w, d, at);
      // The middle of a character decides the side: with widths of 8, tx 3 puts the cursor before
      // the first visible character and tx 5 after it.
      if (sum + width / 2 >= tx) break;
      sum += width;
      ++at;
    }
    d->cursor = at;
  } else {
    d->cursor = character_under(w, d, x);
  }
  clear_selection(d);
  update_visible_range(w, d);
  return 1;
}

int password_drag(ui_widget* w, int x, int, int, int, int) {
  password_box_data* d = data_of(w);
  // Selecting by mouse exists only in the shown form, the one form whose text can be copied.
  if (!d || d->status != PASSWORD_SHOWN) return 0;
  const int b = character_under(w, d, x);
  const int n = text_length(d);
  if (!has_selection(d)) {
    // The first drag step selects the single character under the pointer and anchors there; beyond
    // the end of the text nothing starts.
    if (b < n) {
      d->anchor = d->selection_start = std::max(b, 0);
      d->selection_end = std::min(b + 1, n);
    }
  } else if (b > d->anchor) {
    d->selection_start = std::min(d->anchor + 1, n);
    d->selection_end = std::min(b + 1, n);
  } else {
    // Dragging back to the left keeps the anchor character selected: anchor 5 and pointer on 3
    // give [3, 6).
    d->selection_start = std::min(std::max(b, 0), n);
    d->selection_end = std::min(d->anchor + 1, n);
  }
  return 1;
}

// Returns 1 when the key was used, 0 when it was not and -1 for a box without input. Shortcuts are
// tested before typing, so a bound key is not inserted as a character.
int password_key(ui_widget* w, int, int, uint32_t key, uint32_t character, uint16_t modifiers) {
  password_box_data* d = data_of(w);
  if (!d) return 0;
  if (d->status == PASSWORD_NO_INPUT) return -1;
  // Tested ahead of the shortcuts, so a locked box takes no copy keys either.
  if (w->flags & TEXT_FIELD_LOCKED) return 0;
  if (!d->buffer || d->buffer_size <= 0) return 0;
  const int length = text_length(d);
  d->cursor = std::clamp(d->cursor, 0, length);
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool control_or_alt = (modifiers & (KMOD_CTRL | KMOD_ALT)) != 0;
  const bool moves = key == SDLK_HOME || key == SDLK_END || key == SDLK_LEFT || key == SDLK_RIGHT;
  // Call only when `moves` is true, since the last branch takes any other key for Right.
  auto move_cursor = [&] {
    if (key == SDLK_HOME)
      d->cursor = 0;
    else if (key == SDLK_END)
      d->cursor = length;
    else if (key == SDLK_LEFT)
      d->cursor = std::max(0, d->cursor - 1);
    else
      d->cursor = std::min(length, d->cursor + 1);
  };

  if (d->status == PASSWORD_SHOWN) {
    if (shift && !control_or_alt && moves) {
      // The anchor is fixed when a selection begins and the cursor is its moving end. From cursor
      // 5, Shift+Left twice gives [4, 5) and then [3, 5); moving back to 5 leaves an empty range,
      // which counts as none.
      if (!has_selection(d)) d->anchor = d->cursor;
      move_cursor();
      d->selection_start = std::min(d->anchor, d->cursor);
      d->selection_end = std::max(d->anchor, d->cursor);
      update_visible_range(w, d);
      return 1;
    }
    if (binding_pressed("#K_COPY", key, modifiers) || binding_pressed("#K_COPY_ALT", key, modifiers)) {
      copy_selection(d);
      return 1;
    }
    if (binding_pressed("#K_CUT", key, modifiers)) {
      // Copying has to come before deleting, which clears the selection. Without a selection both
      // do nothing, but the key still counts as used.
      copy_selection(d);
      delete_selection(d);
      update_visible_range(w, d);
      return 1;
    }
  }
  if (binding_pressed("#K_PASTE", key, modifiers) || binding_pressed("#K_PASTE_ALT", key, modifiers)) {
    // The selection goes at once, while the text arrives later in password_paste and is inserted
    // wherever the cursor stands then.
    delete_selection(d);
    request_clipboard_paste(w->window_id, w->id);
    update_visible_range(w, d);
    return 1;
  }
  // Combinations that matched no shortcut are passed on here, so that Ctrl or Alt with a letter
  // doesn't type the letter.
  if (control_or_alt) return 0;

  const auto ch = static_cast<unsigned char>(character);
  const bool backspace = key == SDLK_BACKSPACE || character == 127;
  const bool del = key == SDLK_DELETE && !backspace;
  // The limit of 255 matters because the cast above keeps only the low byte: character 321 would
  // otherwise be typed as 65, "A".
  const bool printable = character != 0 && character <= 255 && font_char_printable(ch);
  if (backspace) {
    if (!delete_selection(d) && d->cursor > 0) remove_range(d, d->cursor - 1, d->cursor);
  } else if (del) {
    if (!delete_selection(d) && d->cursor < length) remove_range(d, d->cursor, d->cursor + 1);
  } else if (moves) {
    move_cursor();
  } else if (printable) {
    delete_selection(d);
    // Measured again because deleting the selection may have shortened the text.
    const int now_length = text_length(d);
    // One byte stays reserved for the terminator: a buffer of 8 takes a seventh character but not
    // an eighth. A character that doesn't fit is dropped, yet the key counts as used.
    if (now_length + 1 < d->buffer_size) {
      std::memmove(d->buffer + d->cursor + 1, d->buffer + d->cursor, static_cast<size_t>(now_length - d->cursor + 1));
      d->buffer[d->cursor++] = static_cast<char>(ch);
    }
  } else {
    // Unused keys leave before the selection is cleared, so they don't disturb it.
    return 0;
  }
  clear_selection(d);
  update_visible_range(w, d);
  return 1;
}

int password_paste(ui_widget* w, const char* text) {
  password_box_data* d = data_of(w);
  if (!d || !text || !d->buffer || d->buffer_size <= 0 || d->status == PASSWORD_NO_INPUT) return 0;
  std::string piece;
  // Unprintable characters are dropped before measuring, so they take up none of the free room.
  for (const char* p = text; *p; ++p)
    if (font_char_printable(static_cast<unsigned char>(*p))) piece += *p;
  const int length = text_length(d);
  d->cursor = std::clamp(d->cursor, 0, length);
  // A paste that is too long is cut: a buffer of 16 holding 10 characters takes 5 more. With a
  // full buffer n is 0 and the text stays as it is.
  const int n = std::min(static_cast<int>(piece.size()), d->buffer_size - 1 - length);
  if (n > 0) {
    std::memmove(d->buffer + d->cursor + n, d->buffer + d->cursor, static_cast<size_t>(length - d->cursor + 1));
    std::memcpy(d->buffer + d->cursor, piece.data(), static_cast<size_t>(n));
    d->cursor += n;
  }
  d->buffer[d->buffer_size - 1] = '\0';
  update_visible_range(w, d);
  return 1;
}

}  // namespace

// The entries are positional, so their order must follow the members of ui_widget_class; null
// marks an operation this class doesn't supply.
const ui_widget_class password_box_wclass = {
    nullptr,      password_draw,    password_click, password_drag, password_hover, nullptr,
    password_key, wclass_free_data, nullptr,        nullptr,       password_paste, nullptr,
};

uint32_t wgt_add_password_box_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                                   int width, int height, float text_scale, int status, char* buffer,
                                   int buffer_size) {
  ui_window* win = win_get(window_id);
  if (!win) {
    LOG_ERROR("wgt_add_password_box: window %d is not in use", window_id);
    return 0;
  }
  auto* d = static_cast<password_box_data*>(std::calloc(1, sizeof(password_box_data)));
  if (!d) return 0;
  // The box edits the caller's buffer in place and keeps only the pointer, so the buffer must
  // outlive the widget.
  d->buffer = buffer;
  d->status = status;
  // A null buffer gets size 0, the case in which the editing functions stop early.
  d->buffer_size = buffer ? std::max(0, buffer_size) : 0;
  // Ensures a terminator even if the caller's text fills the buffer. Text already there is
  // otherwise kept and shown.
  if (d->buffer_size > 0) d->buffer[d->buffer_size - 1] = '\0';
  clear_selection(d);
  d->shadow_colour[0] = d->shadow_colour[1] = d->shadow_colour[2] = -1.0f;
  // Height 0 asks for one line of the window's font plus the margin above and below.
  if (height == 0)
    height = font_line_height(win->font_category, text_scale) + 2 * static_cast<int>(2 * text_scale + 0.5f);
  const uint32_t id = wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, 0,
                              &password_box_wclass, d, nullptr);
  // Widget id 0 is a valid id, so success is told by the widget itself: wgt_add fails only
  // when the init handler took the window away, and the class's destroy then freed d.
  ui_widget* made = wgt_find(window_id, widget_id);
  // Only the pointer value is compared, because d may already be freed at this point.
  if (!made || made->class_data != d) return 0;
  // Has to wait until the widget exists, since measuring needs its font, scale and width.
  update_visible_range(made, d);
  return id;
}

uint32_t wgt_add_password_box(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height,
                              int status, char* buffer, int buffer_size) {
  return wgt_add_password_box_full(window_id, wgt_next_free_id(), on_init, x, y, width, height, 1.0f, status, buffer,
                                   buffer_size);
}

password_box_data* wgt_password_box_data(int window_id, uint32_t widget_id) {
  return data_of(wgt_find(window_id, widget_id));
}

int wgt_password_box_clear(int window_id, uint32_t widget_id) {
  password_box_data* d = wgt_password_box_data(window_id, widget_id);
  if (!d) return 0;
  if (d->buffer && d->buffer_size > 0) d->buffer[0] = '\0';
  // Empty text has the empty visible range, so nothing needs measuring here.
  d->cursor = d->first_visible = d->last_visible = 0;
  d->selection_start = d->selection_end = 0;
  d->anchor = d->hovered = 0;
  return 1;
}

int wgt_password_box_set_text(int window_id, uint32_t widget_id, const char* text, int length) {
  ui_widget* w = wgt_find(window_id, widget_id);
  password_box_data* d = data_of(w);
  if (!d) return 0;
  if (d->buffer && d->buffer_size > 0) {
    // `length` is an upper limit: copying also stops at a terminator, and a null text or negative
    // length empties the box. A buffer of 8 keeps the first 7 characters of a longer text.
    int n = text ? static_cast<int>(strnlen(text, static_cast<size_t>(std::max(0, length)))) : 0;
    n = std::min(n, d->buffer_size - 1);
    // memmove allows the text to come from the box's own buffer.
    if (n > 0) std::memmove(d->buffer, text, static_cast<size_t>(n));
    d->buffer[n] = '\0';
  }
  // The view restarts at the first character, and update_visible_range then extends it as far as
  // the width allows.
  d->cursor = d->first_visible = d->last_visible = 0;
  clear_selection(d);
  update_visible_range(w, d);
  return 1;
}
