// The text box. This is the part the chat input line needs: wrapping, the cursor and the
// editing keys of the current message. Selection, the clipboard keys, scrolling, drawing and
// the text-edit menu come with the text-box issue.
#include "ui/text_box.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "chat/text_line.h"
#include "gfx/text.h"
#include "ui/windows.h"

namespace {

int text_width(const ui_widget* w, const text_box_data* d) { return w->width - 2 * d->margin_x; }

int rewrap_message(ui_widget* w, text_box_data* d, int index) {
  text_line* line = &d->messages[index];
  line->wrap_width = 0;  // an edit leaves the kept wrap stale
  int* cursor = index == d->current_message && d->cursor >= 0 ? &d->cursor : nullptr;
  return text_line_rewrap(line, w->font_category, text_width(w, d), cursor, w->text_scale);
}

// The wrapped line of the current message that holds the cursor.
int cursor_line_of(const text_box_data* d) {
  const text_line& line = d->messages[d->current_message];
  int lines = 0;
  for (int i = 0; i < d->cursor && i < line.length; ++i) lines += line.text[i] == '\r' || line.text[i] == '\n';
  return lines;
}

bool is_soft_break(const text_line& line, int pos) { return pos >= 0 && pos < line.length && line.text[pos] == '\r'; }

// Removes the bytes [from, to) of the line.
void cut_bytes(text_line* line, int from, int to) {
  if (from < 0 || to > line->length || from >= to) return;
  memmove(line->text + from, line->text + to, static_cast<size_t>(line->length - to + 1));
  line->length = static_cast<uint16_t>(line->length - (to - from));
}

int textbox_font_change(ui_widget* w, int) {
  wgt_textbox_rewrap(w);
  return 1;
}
int textbox_resize(ui_widget* w, int, int) {
  wgt_textbox_rewrap(w);
  return 1;
}

const ui_widget_class text_box_class = {
    nullptr, nullptr, nullptr, nullptr, nullptr, textbox_resize, wgt_textbox_on_key, wclass_free_data,
    nullptr, textbox_font_change, nullptr, nullptr,
};

}  // namespace

void wgt_textbox_rewrap(ui_widget* w) {
  if (!w || w->widget_class != &text_box_class) return;
  auto* d = static_cast<text_box_data*>(w->class_data);
  int total = 0;
  for (int i = 0; i < d->message_count; ++i) total += rewrap_message(w, d, i);
  d->line_count = total > 0 ? total : 1;
  d->needs_rewrap = 0;
  if (d->cursor >= 0) d->cursor_line = cursor_line_of(d);
}

uint32_t wgt_add_textbox_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                              int height, float text_scale, uint32_t flags, int font_category, text_line* messages,
                              int message_count, int channel_filter, int margin_x, int margin_y) {
  if (!win_get(window_id)) return 0;
  auto* d = static_cast<text_box_data*>(calloc(1, sizeof(text_box_data)));
  if (!d) return 0;
  d->messages = messages;
  d->message_count = messages ? message_count : 0;
  d->cursor = (flags & TEXT_FIELD_EDITABLE) ? 0 : -1;
  d->line_count = 1;
  d->channel_filter = static_cast<uint8_t>(channel_filter);
  d->margin_x = static_cast<uint16_t>(margin_x);
  d->margin_y = static_cast<uint16_t>(margin_y);
  d->blink_time = 500;
  uint32_t id = wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, flags, &text_box_class, d, nullptr);
  if (id == 0) {
    free(d);
    return 0;
  }
  wgt_set_font(window_id, id, font_category);
  return id;
}

text_box_data* wgt_textbox_data(int window_id, uint32_t widget_id) {
  ui_widget* w = wgt_find(window_id, widget_id);
  return w && w->widget_class == &text_box_class ? static_cast<text_box_data*>(w->class_data) : nullptr;
}

int wgt_textbox_on_key(ui_widget* w, int, int, uint32_t key, uint32_t character, uint16_t modifiers) {
  if (!w || w->widget_class != &text_box_class) return 0;
  auto* d = static_cast<text_box_data*>(w->class_data);
  if (!(w->flags & TEXT_FIELD_EDITABLE) || (w->flags & TEXT_FIELD_LOCKED) || d->message_count == 0) return 0;
  text_line* line = &d->messages[d->current_message];
  if (!line->text) return 0;
  if (d->cursor > line->length) d->cursor = line->length;
  const bool control_or_alt = (modifiers & (KMOD_CTRL | KMOD_ALT)) != 0;
  const unsigned char ch = static_cast<unsigned char>(character);
  const bool printable = ch != 0 && ch != 96 && font_char_printable(ch);
  const bool newline = (key == SDLK_RETURN || key == SDLK_KP_ENTER) && !(w->flags & TEXT_FIELD_NO_NEWLINE);

  if (printable || key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_HOME || key == SDLK_END || key == 8 ||
      key == 127 || ch == 127)
    d->blink_time = win_clock() + 500;

  if (key == SDLK_LEFT || key == SDLK_RIGHT) {
    if (key == SDLK_LEFT && d->cursor > 0) {
      --d->cursor;
      if (is_soft_break(*line, d->cursor) && d->cursor > 0) --d->cursor;
    } else if (key == SDLK_RIGHT && d->cursor < line->length) {
      ++d->cursor;
      if (is_soft_break(*line, d->cursor)) ++d->cursor;
    }
    d->cursor_line = cursor_line_of(d);
    return 1;
  }
  if (key == SDLK_HOME || key == SDLK_END) {
    d->cursor = key == SDLK_HOME ? 0 : line->length;
    d->cursor_line = cursor_line_of(d);
    return 1;
  }
  // Backspace arrives as key 8, or as the character 127 where the system sends that; the
  // Delete key is key 127 with no character.
  if (key == 8 || ch == 127) {
    if (d->cursor > 0) {
      int from = d->cursor - 1;
      while (from > 0 && is_soft_break(*line, from)) --from;
      cut_bytes(line, from, d->cursor);
      d->cursor = from;
      wgt_textbox_rewrap(w);
    }
    return 1;
  }
  if (key == 127) {
    if (d->cursor < line->length) {
      int to = d->cursor + 1;
      while (to < line->length && is_soft_break(*line, to)) ++to;
      cut_bytes(line, d->cursor, to);
      wgt_textbox_rewrap(w);
    }
    return 1;
  }
  if (control_or_alt) return 0;
  if (!printable && !newline) return 0;
  if ((w->flags & TEXT_FIELD_GROWABLE) && line->length >= line->capacity - 2) text_line_reserve(line, line->capacity * 2);
  // A full buffer refuses more text rather than losing its last character.
  if (line->length >= line->capacity - 1) return 1;
  if (text_line_insert_char(line, newline ? '\n' : static_cast<char>(ch), d->cursor)) ++d->cursor;
  wgt_textbox_rewrap(w);
  while (is_soft_break(*line, d->cursor)) ++d->cursor;
  return 1;
}
