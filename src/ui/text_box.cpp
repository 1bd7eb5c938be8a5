// The text box class. Messages stay their caller's; the box keeps a view into them (the
// current message and the byte where drawing starts), an editing cursor in the current
// message, the selection as two (message, offset) ends, and the line starts that the last
// draw recorded, by which the mouse is placed in the text. Soft breaks ("\r") are wrapping's:
// every edit wraps the message again, and the cursor never rests right before a soft break
// after typing. Pastes arrive later through the event loop and find the box again by its
// window and widget id. Main thread only.
#include "ui/text_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chat/text_line.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "engine/logging.h"
#include "gfx/gl_window.h"
#include "ui/clipboard.h"
#include "ui/context_menus.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

// Lays out, draws and edits wrapped text inside a widget, and runs its mouse selection and
// right-click menu. An edit changes the current message's bytes, then relayout_after_edit wraps
// them again, recounts the lines and brings the cursor into view. Drawing applies the scrollbar's
// position and has the font drawer record where each visible line starts; clicks and drags read
// that record, so they depend on the last draw. Keys, menu lines and pastes work on the same
// text_box_data, whose offsets are clamped again where the owner may have changed the text
// meanwhile. The three services here start null, and a menu line whose service is null inserts
// nothing.
textedit_game_services textedit_game = {nullptr, nullptr, nullptr};

namespace {

constexpr int CURSOR_TEXT = 12;            // the text pointer
constexpr uint32_t CURSOR_SOLID_MS = 500;  // an edit shows the cursor this long at once
// Each blink sets blink_time to now + 1000. At 2000 it becomes 3000: the cursor is off until 2500,
// on until 3000, then the cycle restarts. An edit sets it only 500 ahead, which skips the dark
// half.
constexpr uint32_t CURSOR_BLINK_MS = 1000;

// Text-edit menu lines.
enum textedit_line { TE_CUT = 0, TE_COPY = 1, TE_PASTE = 2, TE_DATE = 4, TE_TIME = 5, TE_COORDS = 6 };

// Per run: the shared menu, made by the first text box (again after the menus were freed).
int64_t textedit_menu = -1;
// The menu's data marks it as ours: after the menus were freed, its id may name another menu.
char textedit_menu_tag;
// Both tests are needed: a valid id alone could belong to a menu that another owner made after
// ours was freed.
bool textedit_menu_live() {
  return ctxmenu_is_valid(textedit_menu) && ctxmenu_get_data(textedit_menu) == &textedit_menu_tag;
}
// The box that asked for the game date; looked up again when the date arrives.
int date_window = -1;
uint32_t date_widget = 0;

// Null for a missing widget or one of another class, so the result of wgt_find can be passed
// straight in. Comparing the class pointer is what makes the cast of class_data valid.
text_box_data* data_of(ui_widget* w) {
  return w && w->widget_class == &textbox_wclass ? static_cast<text_box_data*>(w->class_data) : nullptr;
}

// Only the count is checked here. Whoever sets current_message must keep it below message_count,
// as wgt_textbox_set_view does by clamping.
text_line* current_line(text_box_data* d) {
  if (!d->messages || d->message_count <= 0) return nullptr;
  return &d->messages[d->current_message];
}

bool is_break(char c) { return c == '\n' || c == '\r'; }
// The POSIX white-space class; soft breaks count as spaces.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// The range test lets callers probe offsets such as -1 or the length itself; the loops that step
// over soft breaks end on it.
bool soft_break_at(const text_line& line, int pos) { return pos >= 0 && pos < line.length && line.text[pos] == '\r'; }

// Wrapping and drawing share this width, so the breaks fit what is drawn. A box 200 wide with
// margins of 5 and a scrollbar of 20 leaves 170 for text.
int text_width(const ui_widget* w, const text_box_data* d) { return w->width - 2 * d->margin_x - d->scrollbar_width; }

// Filter 255 shows every message, and so does a missing filter hook.
bool hidden(const text_box_data* d, int m) {
  return d->channel_filter != 255 && message_hidden_by_filter &&
         message_hidden_by_filter(&d->messages[m], d->channel_filter);
}

// Wraps one message afresh (an edit or a font change leaves the kept wrap stale).
int rewrap_message(ui_widget* w, text_box_data* d, int index, int* cursor) {
  text_line* line = &d->messages[index];
  // Clearing the kept width makes the wrap run again even when the box is as wide as before.
  line->wrap_width = 0;
  return text_line_rewrap(line, w->font_category, text_width(w, d), cursor, w->text_scale);
}

// Lines before the offset in the line's text: breaks of either kind.
int lines_before(const text_line& line, int offset) {
  // In "ab\ncd\ref" offset 5, on the soft break, gives 1 and offset 6 gives 2: a break counts only
  // once the offset is past it, so a cursor in front of a break is still on the line that break
  // ends.
  int lines = 0;
  for (int i = 0; i < offset && i < line.length; ++i) lines += is_break(line.text[i]);
  return lines;
}

// The offset where wrapped line n of the line starts (its end when it has fewer lines).
int start_of_line(const text_line& line, int n) {
  int pos = 0;
  for (int k = 0; k < n && pos < line.length; ++k) {
    while (pos < line.length && !is_break(line.text[pos])) ++pos;
    if (pos < line.length) ++pos;
  }
  return pos;
}

// Looks at the byte before pos, so a position on a break belongs to the line the break ends, not
// to the next one.
int line_start_at(const text_line& line, int pos) {
  while (pos > 0 && !is_break(line.text[pos - 1])) --pos;
  return pos;
}

// Stops on the break itself; a caller that wants the next line must step one byte further.
int line_end_at(const text_line& line, int pos) {
  while (pos < line.length && !is_break(line.text[pos])) ++pos;
  return pos;
}

void recount_cursor_line(text_box_data* d) {
  text_line* line = current_line(d);
  if (line && line->text && d->cursor >= 0) d->cursor_line = lines_before(*line, d->cursor);
}

// Stores the line count; a scrollbar then scrolls over the lines that do not fit.
void set_line_count(ui_widget* w, text_box_data* d, int lines) {
  d->line_count = lines;
  if (d->scrollbar_id >= 0) {
    // With 30 lines and 10 visible the bar runs from 0 to 20. The maximum is set first, then a
    // position beyond it is pulled back, as happens when text is deleted while scrolled to the
    // end.
    const int maximum = std::max(0, lines - d->visible_lines);
    const auto bar = static_cast<uint32_t>(d->scrollbar_id);
    wgt_scrollbar_set_max(w->window_id, bar, maximum);
    if (wgt_scrollbar_get_pos(w->window_id, bar) > maximum) wgt_scrollbar_set_pos(w->window_id, bar, maximum);
  }
  d->needs_rewrap = 0;
}

// Keeps line_starts at two ints per visible line, message then offset. The array and line_count
// must change together, since the draw and locate_point index by that count.
void resize_line_starts(text_box_data* d) {
  const int lines = std::max(0, d->visible_lines);
  if (lines == d->select.line_count) return;
  int* starts = static_cast<int*>(std::realloc(d->select.line_starts, sizeof(int) * 2 * static_cast<size_t>(lines)));
  if (!starts && lines > 0) return;  // keeps the old array and count
  // Added entries hold -1, meaning no line recorded, until a draw fills them.
  for (int i = d->select.line_count; i < lines; ++i) starts[2 * i] = starts[2 * i + 1] = -1;
  d->select.line_starts = lines > 0 ? starts : nullptr;
  // For a size of zero the C library may return null or a block that must not be used, so a block
  // that comes back is freed and the field stays null.
  if (lines == 0) std::free(starts);
  d->select.line_count = lines;
}

void update_visible_lines(ui_widget* w, text_box_data* d) {
  d->visible_lines = font_lines_fitting(w->height - 2 * d->margin_y, w->font_category, w->text_scale);
  resize_line_starts(d);
}

// Only the current message gets the cursor's address, because wrapping inserts and removes soft
// breaks and has to shift the cursor along with them. The sum includes messages the filter hides.
int rewrap_all(ui_widget* w, text_box_data* d) {
  int total = 0;
  for (int i = 0; i < d->message_count; ++i)
    total += rewrap_message(w, d, i, i == d->current_message && d->cursor >= 0 ? &d->cursor : nullptr);
  return total;
}

void clear_selection(text_box_data* d) {
  d->select.start_message = d->select.start_offset = -1;
  d->select.end_message = d->select.end_offset = -1;
}

// Also true for an empty selection, such as a drag that returned to its start, for which
// ordered_selection gives false.
bool has_selection_end(const text_box_data* d) { return d->select.end_message >= 0; }

// The selection in reading order; false when there is none or it is empty.
bool ordered_selection(const text_box_data* d, int* m0, int* o0, int* m1, int* o1) {
  if (d->select.start_message < 0 || d->select.end_message < 0) return false;
  *m0 = d->select.start_message;
  *o0 = d->select.start_offset;
  *m1 = d->select.end_message;
  *o1 = d->select.end_offset;
  // Dragging upwards leaves the end before the start: (2, 5) to (1, 3) becomes (1, 3) to (2, 5).
  if (*m1 < *m0 || (*m1 == *m0 && *o1 < *o0)) {
    std::swap(*m0, *m1);
    std::swap(*o0, *o1);
  }
  // The owner may have reduced the message count since the selection was made. A start beyond it
  // means no selection, and an end beyond it moves to the last message; the callers clamp the
  // offsets to the text.
  if (*m0 >= d->message_count) return false;
  *m1 = std::min(*m1, d->message_count - 1);
  return *m0 < *m1 || *o0 < *o1;
}

// ---- the view ----

// Starts the view at wrapped line n of the current message.
void show_from_line(text_box_data* d, int n) {
  // first_shown_line takes n even when the text has fewer lines and the offset stops at its end.
  // The draw compares it with the scrollbar's position, and a different value would make it search
  // again every frame.
  text_line* line = current_line(d);
  if (!line || !line->text) return;
  d->first_shown_offset = start_of_line(*line, std::max(0, n));
  d->first_shown_line = std::max(0, n);
}

// Scrolls so that the cursor's line is visible: through the scrollbar when there is one (its
// position then moves the view at the next draw), else by moving the view itself.
void scroll_to_cursor(ui_widget* w, text_box_data* d) {
  recount_cursor_line(d);
  if (d->cursor < 0) return;
  // A box too low for even one line counts as showing one; with 0 the view would be placed a line
  // past the cursor.
  const int visible = std::max(1, d->visible_lines);
  if (d->scrollbar_id >= 0) {
    const auto bar = static_cast<uint32_t>(d->scrollbar_id);
    const int position = wgt_scrollbar_get_pos(w->window_id, bar);
    if (d->cursor_line < position)
      wgt_scrollbar_set_pos(w->window_id, bar, d->cursor_line);
    else if (d->cursor_line >= position + visible)
      wgt_scrollbar_set_pos(w->window_id, bar, d->cursor_line - visible + 1);
    return;
  }
  text_line* line = current_line(d);
  if (!line || !line->text) return;
  // Counted from the offset and not read from first_shown_line, because wgt_textbox_set_view and
  // wgt_textbox_scroll_to_line change only the offset.
  const int first = lines_before(*line, std::min<int>(d->first_shown_offset, line->length));
  if (d->cursor_line < first)
    show_from_line(d, d->cursor_line);
  else if (d->cursor_line >= first + visible)
    show_from_line(d, d->cursor_line - visible + 1);
}

// After the current message changed: wrapped again, counted, the cursor kept in view.
void relayout_after_edit(ui_widget* w, text_box_data* d) {
  // Every change to the current message's bytes must end here, or the wrap, the line count and the
  // scrollbar would still describe the old text. The cursor may move too, as soft breaks come and
  // go before it.
  text_line* line = current_line(d);
  if (!line) return;
  const int lines = rewrap_message(w, d, d->current_message, d->cursor >= 0 ? &d->cursor : nullptr);
  // With a scrollbar only the current message's lines count, because the bar scrolls within that
  // message; without one the lines of all messages are added up.
  if (d->scrollbar_id >= 0) {
    set_line_count(w, d, lines);
    // The scrollbar's position is applied to the rewrapped text at the next draw.
    d->first_shown_line = -1;
  } else {
    int total = 0;
    // The other messages did not change, so their kept counts are used and only the edited one is
    // wrapped.
    for (int i = 0; i < d->message_count; ++i) total += d->messages[i].wrapped_lines;
    set_line_count(w, d, total);
    if (line->text) d->first_shown_offset = std::min<int>(d->first_shown_offset, line->length);
  }
  scroll_to_cursor(w, d);
}

// Removes bytes [from, to) of a line.
void cut_bytes(text_line* line, int from, int to) {
  // Both ends are clamped, and an end before the start becomes an empty range, so stale offsets
  // cut less or nothing. Callers must wrap the message again themselves.
  from = std::clamp(from, 0, static_cast<int>(line->length));
  to = std::clamp(to, from, static_cast<int>(line->length));
  if (from == to) return;
  // The extra byte is the terminating zero. Cutting [1, 3) from "hello" moves the 3 bytes "lo" and
  // zero down, leaving "hlo" with length 3.
  std::memmove(line->text + from, line->text + to, static_cast<size_t>(line->length - to + 1));
  line->length = static_cast<uint16_t>(line->length - (to - from));
}

// ---- selection ----

std::string selection_text(const text_box_data* d) {
  // The first message is taken from the start offset, the last up to the end offset, and those
  // between whole. From offset 2 of "hello" to offset 3 of "world" in the next message gives
  // "llo", a newline and "wor".
  std::string out;
  int m0, o0, m1, o1;
  if (!ordered_selection(d, &m0, &o0, &m1, &o1)) return out;
  for (int m = m0; m <= m1; ++m) {
    const text_line& line = d->messages[m];
    if (hidden(d, m) || !line.text) continue;
    const int from = m == m0 ? std::clamp(o0, 0, static_cast<int>(line.length)) : 0;
    const int to = m == m1 ? std::clamp(o1, from, static_cast<int>(line.length)) : line.length;
    for (int i = from; i < to; ++i) {
      const auto b = static_cast<unsigned char>(line.text[i]);
      if (b == '\n' || font_char_printable(b)) out += static_cast<char>(b);
    }
    if (m < m1) out += '\n';  // the message ends inside the selection
  }
  return out;
}

void copy_selection(const text_box_data* d) {
  if (!has_selection_end(d)) return;
  // An empty result leaves the clipboard's present content alone.
  std::string text = selection_text(d);
  if (!text.empty()) put_text_on_clipboard(text.c_str());
}

// Removes the selected bytes from every message it covers and clears it; the cursor keeps
// its place in the text that remains. False when nothing was selected.
bool delete_selection(ui_widget* w, text_box_data* d) {
  // The order is read before the selection is cleared, and it is cleared even when empty, so no
  // offsets into the old text outlive the edit. Messages that are wholly selected stay in the list
  // as empty ones, and neighbours are not joined.
  int m0, o0, m1, o1;
  const bool any = ordered_selection(d, &m0, &o0, &m1, &o1);
  clear_selection(d);
  if (!any) return false;
  for (int m = m0; m <= m1; ++m) {
    text_line* line = &d->messages[m];
    if (hidden(d, m) || !line->text) continue;
    const int from = m == m0 ? std::clamp(o0, 0, static_cast<int>(line->length)) : 0;
    const int to = m == m1 ? std::clamp(o1, from, static_cast<int>(line->length)) : line->length;
    // Cutting [3, 7) moves a cursor at 9 to 5 and one at 5 to 3, and leaves one at 2 alone. It
    // must be worked out before the bytes go, while the offsets still refer to the old text.
    if (m == d->current_message && d->cursor > from) d->cursor = d->cursor >= to ? d->cursor - (to - from) : from;
    cut_bytes(line, from, to);
    // The current message is left to relayout_after_edit below, which wraps it with the cursor.
    if (m != d->current_message) rewrap_message(w, d, m, nullptr);
  }
  relayout_after_edit(w, d);
  return true;
}

// The (message, offset) under a point of the text (widget-relative), from the line starts
// the last draw recorded; false when the point lies on no recorded line.
bool locate_point(ui_widget* w, text_box_data* d, int x, int y, int* message, int* offset) {
  const int step = font_line_step(w->font_category, w->text_scale);
  const int ty = y - d->margin_y;
  // A point above the text must be refused before the division: -3 / 12 is 0 in C++, which would
  // pass for the first line.
  if (step <= 0 || ty < 0) return false;
  const int n = ty / step;
  if (n >= d->visible_lines || n >= d->select.line_count || !d->select.line_starts) return false;
  const int m = d->select.line_starts[2 * n];
  int at = d->select.line_starts[2 * n + 1];
  // The record dates from the last draw, and the messages may have changed since; for the same
  // reason the offset is clamped below.
  if (m < 0 || m >= d->message_count || !d->messages[m].text) return false;
  const text_line& line = d->messages[m];
  at = std::clamp(at, 0, static_cast<int>(line.length));
  // The boundary nearest to the point: a character counts once the point passes its middle.
  const int tx = x - d->margin_x;
  // With characters 10 wide, tx 14 passes the middle of the first (5) but not of the second (15),
  // giving the boundary after one character; tx 16 gives the one after two. A point right of the
  // text ends at the line's break.
  int sum = 0;
  while (at < line.length && !is_break(line.text[at])) {
    const int width = font_char_width(static_cast<unsigned char>(line.text[at]), w->font_category, w->text_scale);
    if (sum + width / 2 >= tx) break;
    sum += width;
    ++at;
  }
  *message = m;
  *offset = at;
  return true;
}

// The cursor under a click: the clicked line counted from the first shown byte, then along it.
void cursor_from_click(ui_widget* w, text_box_data* d, int x, int y) {
  // Unlike locate_point this stays within the current message and does not fail: a point above the
  // text counts as the first shown line, and one below the last line walks to the text's end.
  text_line* line = current_line(d);
  if (!line || !line->text) return;
  const int step = font_line_step(w->font_category, w->text_scale);
  const int n = step > 0 ? std::max(0, y - d->margin_y) / step : 0;
  int pos = std::clamp(d->first_shown_offset, 0, static_cast<int>(line->length));
  for (int k = 0; k < n && pos < line->length; ++k) {
    pos = line_end_at(*line, pos);
    if (pos < line->length) ++pos;
  }
  const int tx = x - d->margin_x;
  int sum = 0;
  while (pos < line->length && !is_break(line->text[pos])) {
    const int width = font_char_width(static_cast<unsigned char>(line->text[pos]), w->font_category, w->text_scale);
    if (sum + width / 2 >= tx) break;
    sum += width;
    ++pos;
  }
  d->cursor = pos;
  recount_cursor_line(d);
}

// ---- cursor movement ----

int word_right(const text_line& line, int p) {
  // In "ab cd" this goes from 0 to 3, over the rest of the word and the spaces after it. The first
  // step is taken unconditionally, so a cursor already on a space moves as well.
  if (p < line.length) {
    ++p;
    if (soft_break_at(line, p)) ++p;
  }
  while (p < line.length && !is_space(line.text[p])) ++p;
  while (p < line.length && is_space(line.text[p])) ++p;
  return p;
}

int word_left(const text_line& line, int p) {
  // Steps back first, so a cursor at a word's start goes to the word before it: in "ab cd" 5 goes
  // to 3, and 3 goes to 0. At 0 the step gives -1, which the test below turns back into 0.
  p = p - 1;
  if (soft_break_at(line, p)) --p;
  if (p <= 0) return 0;
  while (p > 0 && is_space(line.text[p])) --p;
  while (p > 0 && !is_space(line.text[p - 1])) --p;
  return p;
}

// Up (-1) or down (+1) one wrapped line, keeping the column where the line is long enough.
int vertical_move(const text_line& line, int cursor, int lines) {
  // In "abcdef\nxy\nlonger" a cursor at 4 moves down to 9, the end of "xy", as column 4 does not
  // exist there. The column is not remembered: the next move down starts from column 2 and ends at
  // 12.
  const int start = line_start_at(line, cursor);
  const int column = cursor - start;
  int target = lines_before(line, cursor) + lines;
  const int last = lines_before(line, line.length);
  // Clamping leaves the cursor where it is when it moves up from the first line or down from the
  // last.
  target = std::clamp(target, 0, last);
  const int target_start = start_of_line(line, target);
  return std::min(target_start + column, line_end_at(line, target_start));
}

// Key 0, an event that carries only a character, matches no binding.
bool binding_pressed(const char* name, uint32_t key, uint16_t modifiers) {
  return key != 0 && key_binding_matches(get_key_value(name), key, modifiers);
}

bool edits_allowed(const ui_widget* w) {
  return (w->flags & TEXT_FIELD_EDITABLE) && !(w->flags & TEXT_FIELD_LOCKED);
}

// Cut: copies and deletes a selection; 1 (taken) in an editable box even without one.
int cut_action(ui_widget* w, text_box_data* d) {
  if (!edits_allowed(w)) return 0;
  int m0, o0, m1, o1;
  if (ordered_selection(d, &m0, &o0, &m1, &o1)) {
    // The copy must come first, since delete_selection clears the selection it reads.
    copy_selection(d);
    delete_selection(w, d);
  }
  return 1;
}

// Paste: the selection goes, the clipboard's text follows once it has arrived.
int paste_action(ui_widget* w, text_box_data* d) {
  // The 0 matters to the menu handler, which then sends the paste to the chat input line.
  if (!edits_allowed(w)) return 0;
  delete_selection(w, d);
  request_clipboard_paste(w->window_id, w->id);
  return 1;
}

// Returns 1 when the cursor key was handled, 0 for a combination left to others, and -1 for a key
// that is not a movement key, with which the caller goes on. The cursor is a reference, so each
// change goes straight into the box's data.
int key_moves_cursor(ui_widget* w, text_box_data* d, text_line* line, uint32_t key, uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool control = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  int& cursor = d->cursor;
  switch (key) {
    case SDLK_RIGHT:
    case SDLK_LEFT:
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_HOME:
    case SDLK_END:
      if ((key == SDLK_UP || key == SDLK_DOWN) && (control || alt)) return 0;
      // Dropping the end alone is enough to end a selection, as ordered_selection needs both. With
      // Shift the first key fixes the start at the cursor before it moves; later ones keep that
      // start and only move the end.
      if (!shift) {
        d->select.end_message = d->select.end_offset = -1;
      } else if (!has_selection_end(d)) {
        d->select.start_message = d->current_message;
        d->select.start_offset = cursor;
      }
      if (key == SDLK_RIGHT) {
        if (control) {
          cursor = word_right(*line, cursor);
        } else if (cursor < line->length) {
          // The places before and after a soft break look like one to the user, so a step crosses
          // both: in "ab\rcd" Right goes from 1 to 3, and Left from 3 back to 1.
          ++cursor;
          if (soft_break_at(*line, cursor)) ++cursor;
        }
      } else if (key == SDLK_LEFT) {
        if (control) {
          cursor = word_left(*line, cursor);
        } else if (cursor > 0) {
          --cursor;
          if (cursor > 0 && soft_break_at(*line, cursor)) --cursor;
        }
      } else if (key == SDLK_UP || key == SDLK_DOWN) {
        cursor = vertical_move(*line, cursor, key == SDLK_UP ? -1 : 1);
      } else if (key == SDLK_HOME) {
        cursor = control ? 0 : line_start_at(*line, cursor);
      } else {
        cursor = control ? line->length : line_end_at(*line, cursor);
      }
      break;
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN: {
      const int visible = std::max(1, d->visible_lines);
      const int here = lines_before(*line, cursor);
      const int last = lines_before(*line, line->length);
      if (key == SDLK_PAGEUP)
        cursor = here - visible < 0 ? 0 : vertical_move(*line, cursor, -visible);
      else
        cursor = here + visible > last ? line->length : vertical_move(*line, cursor, visible);
      break;
    }
    default:
      return -1;
  }
  if (shift) {
    d->select.end_message = d->current_message;
    d->select.end_offset = cursor;
  }
  scroll_to_cursor(w, d);
  return 1;
}

// ---- class operations ----

int textbox_font_change(ui_widget* w, int /*category*/) {
  text_box_data* d = data_of(w);
  if (!d) return 0;
  // The visible lines must be counted before set_line_count, which takes the scrollbar's maximum
  // from them.
  const int total = rewrap_all(w, d);
  update_visible_lines(w, d);
  set_line_count(w, d, total);
  recount_cursor_line(d);
  return 1;
}

int textbox_resize(ui_widget* w, int width, int height) {
  text_box_data* d = data_of(w);
  if (!d) return 0;
  // The scrollbar's width is set before any wrapping because text_width subtracts it; at a text
  // scale of 1.5 it is 30. The wrapping itself reads the widget's stored width, so the caller must
  // have stored the new size before this runs.
  if (d->scrollbar_id >= 0) {
    const auto bar = static_cast<uint32_t>(d->scrollbar_id);
    d->scrollbar_width = static_cast<int>(w->text_scale * 20);
    wgt_resize(w->window_id, bar, d->scrollbar_width, height);
    wgt_move(w->window_id, bar, w->x + width - d->scrollbar_width, w->y);
  }
  update_visible_lines(w, d);
  clear_selection(d);
  const int total = rewrap_all(w, d);
  set_line_count(w, d, d->scrollbar_id >= 0 && current_line(d) ? current_line(d)->wrapped_lines : total);
  recount_cursor_line(d);
  return 1;
}

// The scrollbar is a widget of its own in the same window, so it has to be moved along to stay at
// the box's right edge.
int textbox_move(ui_widget* w, int x, int y) {
  text_box_data* d = data_of(w);
  if (d && d->scrollbar_id >= 0)
    wgt_move(w->window_id, static_cast<uint32_t>(d->scrollbar_id), x + w->width - d->scrollbar_width, y);
  return 1;
}

int textbox_colour(ui_widget* w, float r, float g, float b) {
  text_box_data* d = data_of(w);
  if (d && d->scrollbar_id >= 0) wgt_set_colour(w->window_id, static_cast<uint32_t>(d->scrollbar_id), r, g, b);
  return 1;
}

// The line starts must be freed before the data that points to them. Setting class_data to null
// makes data_of return null for a call that comes later.
int textbox_destroy(ui_widget* w) {
  text_box_data* d = data_of(w);
  if (!d) return 0;
  ctxmenu_detach_widget(w->window_id, static_cast<int>(w->id));
  if (d->scrollbar_id >= 0) wgt_destroy(w->window_id, static_cast<uint32_t>(d->scrollbar_id));
  std::free(d->select.line_starts);
  std::free(d);
  w->class_data = nullptr;
  return 1;
}

int textbox_draw(ui_widget* w) {
  text_box_data* d = data_of(w);
  ui_window* win = win_get(w->window_id);
  if (!d || !win) return 1;
  text_line* line = current_line(d);

  // wgt_textbox_clear only marks the box; the wrapping and counting it needs are done here, before
  // the scrollbar's position is applied.
  if (line && line->text && d->needs_rewrap) relayout_after_edit(w, d);
  if (d->scrollbar_id >= 0 && line && line->text) {
    const int position = wgt_scrollbar_get_pos(w->window_id, static_cast<uint32_t>(d->scrollbar_id));
    if (position >= 0 && position != d->first_shown_line) show_from_line(d, position);
  }

  // The window's own scrolling shifts its content, so it is added to bring the mouse into the
  // widget's coordinates.
  const int scroll = (win->flags & WF_VSCROLL) ? win_get_scroll_pos(w->window_id) : 0;
  const int mx = mouse_x - win->screen_x - w->x;
  const int my = mouse_y - win->screen_y + scroll - w->y;
  if (mx > 0 && mx < w->width - d->scrollbar_width && my > 0 && my < w->height &&
      (w->flags & TEXT_FIELD_EDITABLE) && !(w->flags & WIDGET_CLICK_TRANSPARENT))
    pending_cursor = CURSOR_TEXT;

  // Over the box the cursor blinks once a second; elsewhere it stays on.
  const uint32_t now = win_clock();
  bool cursor_on = true;
  // The signed difference keeps the comparison right when the 32-bit millisecond clock wraps round
  // to 0.
  if (mx > 0 && mx < w->width && my > 0 && my < w->height && static_cast<int32_t>(now - (d->blink_time - 500)) < 0)
    cursor_on = false;
  else if (static_cast<int32_t>(now - d->blink_time) >= 0)
    d->blink_time = now + CURSOR_BLINK_MS;

  // Last frame's entries are cleared even when nothing can be drawn, so that lines the drawer
  // leaves at -1 can be told apart below.
  for (int i = 0; i < d->select.line_count; ++i) d->select.line_starts[2 * i] = d->select.line_starts[2 * i + 1] = -1;
  if (widget_gl_ready()) {
    if (w->flags & TEXT_FIELD_BORDER) {
      glDisable(GL_TEXTURE_2D);
      apply_widget_colour(w);
      gl_outline(w->x, w->y, w->x + w->width, w->y + w->height);
      glEnable(GL_TEXTURE_2D);
    }
    if (line) {
      int cursor = -1;
      // The drawer counts the cursor from the first shown byte. A cursor at 40 in a view starting
      // at 100 gives -60 and is passed as -1, no cursor.
      if (cursor_on && d->cursor >= 0 && (w->flags & TEXT_FIELD_EDITABLE)) cursor = d->cursor - d->first_shown_offset;
      glColor3f(1.0f, 1.0f, 1.0f);
      font_draw_message_list(w->x + d->margin_x, w->y + d->margin_y, d->messages, d->message_count, d->channel_filter,
                             d->current_message, w->text_scale, d->first_shown_offset, cursor < 0 ? -1 : cursor,
                             text_width(w, d), w->height - 2 * d->margin_y, w->font_category, &d->select);
    }
  }
  // Lines the drawer did not reach start where the text ends, so the mouse finds its end.
  int* starts = d->select.line_starts;
  // Goes from top to bottom, because each filled entry takes its message from the one above, which
  // may itself have just been filled.
  for (int i = 0; i < d->select.line_count; ++i) {
    if (starts[2 * i] != -1) continue;
    const int m = i == 0 ? d->current_message : starts[2 * i - 2];
    starts[2 * i] = m;
    starts[2 * i + 1] = m >= 0 && m < d->message_count ? d->messages[m].length : 0;
  }
  return 1;
}

int textbox_click(ui_widget* w, int x, int y, int flags) {
  text_box_data* d = data_of(w);
  if (!d) return 0;
  if (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN)) {
    // The wheel is handed to the scrollbar's own click operation, and the next draw reads the new
    // position. Without a scrollbar the event is refused with 0.
    ui_widget* bar = d->scrollbar_id >= 0 ? wgt_find(w->window_id, static_cast<uint32_t>(d->scrollbar_id)) : nullptr;
    if (!bar || !bar->widget_class || !bar->widget_class->click) return 0;
    bar->widget_class->click(bar, x, y, flags);
    return 1;
  }
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  // Read before the click overwrites it: a click that drops a selection does only that and leaves
  // the cursor in place.
  const bool had_selection = has_selection_end(d);
  int m, o;
  if (locate_point(w, d, x, y, &m, &o)) {
    // Each press sets a new start without an end; textbox_drag supplies the end. This also happens
    // in a read-only box, so its text can be selected although the click returns 0.
    d->select.start_message = m;
    d->select.start_offset = o;
  } else {
    d->select.start_message = d->select.start_offset = -1;
  }
  d->select.end_message = d->select.end_offset = -1;
  if (had_selection) return 1;
  if (!(w->flags & TEXT_FIELD_EDITABLE) || d->cursor < 0) return 0;
  cursor_from_click(w, d, x, y);
  d->blink_time = win_clock() + CURSOR_SOLID_MS;
  return 1;
}

int textbox_drag(ui_widget* w, int x, int y, int /*flags*/, int /*dx*/, int /*dy*/) {
  text_box_data* d = data_of(w);
  if (!d) return 0;
  int m, o;
  // Off the recorded lines the last end found is kept, so the selection does not collapse when the
  // pointer leaves the text.
  if (locate_point(w, d, x, y, &m, &o)) {
    d->select.end_message = m;
    d->select.end_offset = o;
  }
  return 1;
}

int textbox_paste(ui_widget* w, const char* text) {
  text_box_data* d = data_of(w);
  if (!d || !text || !(w->flags & TEXT_FIELD_EDITABLE)) return 0;
  text_line* line = current_line(d);
  if (!line) return 0;
  // The paste arrives some time after it was asked for, so the cursor may lie beyond a text that
  // was shortened meanwhile.
  d->cursor = std::clamp(d->cursor, 0, static_cast<int>(line->length));
  int n = static_cast<int>(std::min<size_t>(std::strlen(text), TEXT_LINE_MAX_CAPACITY));
  if (n == 0) return 1;
  if (w->flags & TEXT_FIELD_GROWABLE) text_line_reserve(line, line->length + n);
  // What does not fit the buffer is left out.
  n = std::min(n, line->capacity - line->length - 1);
  // A capacity of 20 with 15 bytes used leaves room for 20 - 15 - 1 = 4, the last byte being kept
  // for the terminating zero. With no room the paste still counts as taken.
  if (n <= 0 || !line->text) return 1;
  const std::string piece(text, static_cast<size_t>(n));
  d->cursor += text_line_insert_text(line, piece.c_str(), d->cursor);
  d->blink_time = win_clock() + CURSOR_SOLID_MS;
  relayout_after_edit(w, d);
  while (soft_break_at(*line, d->cursor)) ++d->cursor;
  recount_cursor_line(d);
  return 1;
}

int textbox_key(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint16_t modifiers) {
  return wgt_textbox_on_key(w, x, y, key, character, modifiers);
}

// ---- the text-edit menu ----

void paste_text_made_visible(ui_widget* w, const char* text) {
  w->flags &= ~WIDGET_INVISIBLE;
  // Only the lock bit is saved and put back, so that the visibility set above and other flag
  // changes survive.
  const uint32_t locked = w->flags & TEXT_FIELD_LOCKED;
  if (w->flags & TEXT_FIELD_MENU_EDIT) w->flags &= ~TEXT_FIELD_LOCKED;
  textbox_paste(w, text);
  w->flags = (w->flags & ~TEXT_FIELD_LOCKED) | locked;
}

void game_date_arrived(const char* date) {
  ui_widget* w = wgt_find(date_window, date_widget);
  // The request is used up whether or not the box still exists.
  date_window = -1;
  if (!data_of(w) || !date) return;  // the box went while the server answered
  paste_text_made_visible(w, date);
}

void textedit_menu_pre_show(ui_window* win, int widget_id, int, int, ui_window*) {
  ui_widget* w = win ? wgt_find(win->id, static_cast<uint32_t>(widget_id)) : nullptr;
  text_box_data* d = data_of(w);
  if (!d) return;
  const bool selected = has_selection_end(d);
  const bool editable = (w->flags & TEXT_FIELD_EDITABLE) != 0;
  const bool menu_edit = (w->flags & TEXT_FIELD_MENU_EDIT) != 0;
  const bool locked = (w->flags & TEXT_FIELD_LOCKED) != 0;
  ctxmenu_grey_line(textedit_menu, TE_COPY, !selected);
  // Cut also needs an editable box, and a locked one must allow editing through the menu. The
  // inserting lines below stay available when either editing or menu editing is allowed.
  ctxmenu_grey_line(textedit_menu, TE_CUT, !selected || !editable || (locked && !menu_edit));
  for (int line : {TE_PASTE, TE_DATE, TE_TIME, TE_COORDS}) ctxmenu_grey_line(textedit_menu, line, !editable && !menu_edit);
}

int textedit_menu_handler(ui_window* win, int widget_id, int, int, int line) {
  ui_widget* w = win ? wgt_find(win->id, static_cast<uint32_t>(widget_id)) : nullptr;
  text_box_data* d = data_of(w);
  if (!d) return 0;
  const uint32_t locked = w->flags & TEXT_FIELD_LOCKED;
  // cut_action and paste_action refuse a locked box, so the lock is lifted while the chosen line
  // runs and restored at the end.
  if (w->flags & TEXT_FIELD_MENU_EDIT) w->flags &= ~TEXT_FIELD_LOCKED;
  char text[32];
  switch (line) {
    case TE_CUT: cut_action(w, d); break;
    case TE_COPY: copy_selection(d); break;
    case TE_PASTE:
      if (!paste_action(w, d)) request_clipboard_paste(-1, 0);  // the chat input line takes it
      break;
    case TE_DATE:
      if (textedit_game.request_game_date) {
        // The box's ids are stored before the request, because the answer may come from within the
        // call.
        date_window = w->window_id;
        date_widget = w->id;
        textedit_game.request_game_date(game_date_arrived);
      }
      break;
    case TE_TIME:
      if (textedit_game.game_time_in_seconds) {
        const int seconds = textedit_game.game_time_in_seconds();
        // 3725 seconds are 62 whole minutes, shown as 1:02:05.
        const int minute = seconds / 60;
        snprintf_capped(text, sizeof(text), "%1d:%02d:%02d", minute / 60, minute % 60, seconds % 60);
        paste_text_made_visible(w, text);
      }
      break;
    case TE_COORDS: {
      int tile_x = 0, tile_y = 0;
      w->flags &= ~WIDGET_INVISIBLE;
      if (textedit_game.your_tile_position && textedit_game.your_tile_position(&tile_x, &tile_y)) {
        snprintf_capped(text, sizeof(text), "%d,%d", tile_x, tile_y);
        paste_text_made_visible(w, text);
      }
      break;
    }
    default: break;
  }
  // The date handler may have run at once; the widget is still this one either way.
  w->flags = (w->flags & ~TEXT_FIELD_LOCKED) | locked;
  return 1;
}

}  // namespace

// The order must follow ui_widget_class, and null marks operations the text box does not provide.
// The table's address also identifies the class in data_of.
const ui_widget_class textbox_wclass = {
    nullptr,         textbox_draw,         textbox_click, textbox_drag,  nullptr,       textbox_resize,
    textbox_key,     textbox_destroy,      textbox_move,  textbox_font_change, textbox_paste, textbox_colour,
};

int64_t textedit_menu_id() { return textedit_menu_live() ? textedit_menu : -1; }

uint32_t wgt_add_textbox_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                              int height, float text_scale, uint32_t flags, int font_category, text_line* messages,
                              int message_count, int channel_filter, int margin_x, int margin_y) {
  if (!win_get(window_id)) {
    LOG_ERROR("wgt_add_textbox: window %d is not in use", window_id);
    return 0;
  }
  // The zeroed block matters: a null line_starts with a count of 0 lets resize_line_starts make
  // its first array through realloc.
  auto* d = static_cast<text_box_data*>(std::calloc(1, sizeof(text_box_data)));
  if (!d) return 0;
  d->messages = messages;
  d->message_count = messages && message_count > 0 ? message_count : 0;
  // A read-only box has cursor -1, which the scrolling, click and key code take to mean no cursor.
  d->cursor = d->cursor_line = (flags & TEXT_FIELD_EDITABLE) ? 0 : -1;
  d->line_count = 1;
  d->channel_filter = static_cast<uint8_t>(channel_filter);
  d->margin_x = static_cast<uint16_t>(std::max(0, margin_x));
  d->margin_y = static_cast<uint16_t>(std::max(0, margin_y));
  d->blink_time = 500;
  d->scrollbar_id = -1;
  clear_selection(d);
  if (flags & TEXT_FIELD_SCROLLBAR) {
    d->scrollbar_width = static_cast<int>(20 * text_scale);
    const uint32_t bar = wgt_add_scrollbar_full(window_id, wgt_next_free_id(), nullptr, x + width - d->scrollbar_width,
                                                y, d->scrollbar_width, height, text_scale, 0, 0, 1, 1);
    if (bar != 0) {
      d->scrollbar_id = static_cast<int>(bar);
    } else {
      // Without a bar its width goes back to the text.
      d->scrollbar_width = 0;
    }
  }
  const uint32_t id =
      wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, flags, &textbox_wclass, d, nullptr);
  // Widget id 0 is a valid id, so success is told by the widget itself: wgt_add fails only
  // when the init handler took the window away, and the class's destroy then freed d.
  ui_widget* made = win_get(window_id) ? wgt_find(window_id, widget_id) : nullptr;
  // Comparing the data pointer shows that the widget found is the one just made and not another
  // under the same id. d may already be freed here, so it is compared but not followed.
  if (!made || made->class_data != d) return 0;
  // Nothing above wraps the messages or counts the visible lines; in this class
  // textbox_font_change and textbox_resize do that.
  wgt_set_font(window_id, id, font_category);

  if (!textedit_menu_live()) {
    textedit_menu = ctxmenu_create(cm_textedit_menu_str, textedit_menu_handler);
    ctxmenu_set_pre_show(textedit_menu, textedit_menu_pre_show);
    ctxmenu_set_data(textedit_menu, &textedit_menu_tag);
  }
  ctxmenu_attach_widget(textedit_menu, window_id, static_cast<int>(id));
  return id;
}

uint32_t wgt_add_textbox(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height,
                         text_line* messages, int message_count, int margin_x, int margin_y) {
  // Without the editable flag the box only displays text and lets it be selected, and filter 255
  // shows all messages.
  return wgt_add_textbox_full(window_id, wgt_next_free_id(), on_init, x, y, width, height, 1.0f, TEXT_FIELD_BORDER,
                              FONT_CATEGORY_UI, messages, message_count, 255, margin_x, margin_y);
}

text_box_data* wgt_textbox_data(int window_id, uint32_t widget_id) { return data_of(wgt_find(window_id, widget_id)); }

// For an owner that changed the messages itself. The visible line count is kept, since it depends
// only on size and font.
void wgt_textbox_rewrap(ui_widget* w) {
  text_box_data* d = data_of(w);
  if (!d) return;
  set_line_count(w, d, rewrap_all(w, d));
  recount_cursor_line(d);
}

// The order of the tests matters. Copy comes before the editing check so that it works in
// read-only boxes, movement before the keys that change text, and paste before the test that hands
// other Ctrl and Alt combinations back with 0.
int wgt_textbox_on_key(ui_widget* w, int /*x*/, int /*y*/, uint32_t key, uint32_t character, uint16_t modifiers) {
  text_box_data* d = data_of(w);
  if (!d) return 0;
  if (binding_pressed("#K_COPY", key, modifiers) || binding_pressed("#K_COPY_ALT", key, modifiers)) {
    copy_selection(d);
    return 1;
  }
  if (!edits_allowed(w)) return 0;
  text_line* line = current_line(d);
  if (line && !line->text && (w->flags & TEXT_FIELD_GROWABLE)) text_line_reserve(line, 15);
  if (!line || !line->text || d->cursor < 0) return 0;
  d->cursor = std::clamp(d->cursor, 0, static_cast<int>(line->length));

  const bool control_or_alt = (modifiers & (KMOD_CTRL | KMOD_ALT)) != 0;
  const auto ch = static_cast<unsigned char>(character);
  // The range is tested on the full value, because the narrowed byte would mislead: character 321
  // becomes 65, an "A".
  const bool printable = character != 0 && character <= 255 && font_char_printable(ch);
  // Backspace arrives as key 8, or as the character 127 where the system sends that; the
  // Delete key is key 127 with no character.
  const bool backspace = key == SDLK_BACKSPACE || character == 127;
  const bool del = key == SDLK_DELETE && !backspace;
  if (printable || backspace || del || key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN ||
      key == SDLK_HOME || key == SDLK_END)
    d->blink_time = win_clock() + CURSOR_SOLID_MS;

  const int moved = key_moves_cursor(w, d, line, key, modifiers);
  if (moved >= 0) return moved;

  const bool cut = binding_pressed("#K_CUT", key, modifiers);
  int m0, o0, m1, o1;
  // With a selection, Backspace and Delete remove just that and no neighbouring character.
  if ((backspace || del || cut) && ordered_selection(d, &m0, &o0, &m1, &o1)) {
    if (cut) copy_selection(d);
    delete_selection(w, d);
    return 1;
  }
  if (cut) return 1;
  if (backspace) {
    // Soft breaks before the cursor go together with the character before them: in "ab\rc" with
    // the cursor at 3, from becomes 2, bytes [1, 3) are cut and "ac" remains with the cursor at 1.
    int from = d->cursor;
    while (soft_break_at(*line, from - 1)) --from;
    if (from > 0) {
      cut_bytes(line, from - 1, d->cursor);
      d->cursor = from - 1;
      relayout_after_edit(w, d);
    }
    return 1;
  }
  if (del) {
    // Soft breaks on both sides of the deleted character go as well: in "ab\rc" with the cursor at
    // 2, at becomes 3 and bytes [2, 4) are cut, leaving "ab".
    int at = d->cursor;
    while (soft_break_at(*line, at)) ++at;
    if (at < line->length) {
      int to = at + 1;
      while (soft_break_at(*line, to)) ++to;
      cut_bytes(line, d->cursor, to);
      relayout_after_edit(w, d);
    }
    return 1;
  }
  if (binding_pressed("#K_PASTE", key, modifiers) || binding_pressed("#K_PASTE_ALT", key, modifiers))
    return paste_action(w, d);
  if (control_or_alt) return 0;

  const bool newline = (key == SDLK_RETURN || key == SDLK_KP_ENTER) && !(w->flags & TEXT_FIELD_NO_NEWLINE);
  if (!(printable && ch != '`') && !newline) return 0;
  // The typed character replaces the selection, which goes before the capacity is checked so that
  // the bytes it frees count as room.
  delete_selection(w, d);
  line = current_line(d);
  // Grows ahead of need: a capacity of 16 asks for more at length 14, one byte before the check
  // below would refuse the character.
  if ((w->flags & TEXT_FIELD_GROWABLE) && line->length >= line->capacity - 2) text_line_reserve(line, line->capacity);
  // A full buffer refuses more text rather than losing its last byte.
  if (line->length >= line->capacity - 1) return 1;
  if (text_line_insert_char(line, newline ? '\n' : static_cast<char>(ch), d->cursor)) ++d->cursor;
  relayout_after_edit(w, d);
  while (soft_break_at(*line, d->cursor)) ++d->cursor;
  // Stepping over a soft break can put the cursor on the next line, after relayout_after_edit has
  // already scrolled.
  scroll_to_cursor(w, d);
  return 1;
}

int wgt_textbox_visible_lines(int window_id, uint32_t widget_id) {
  text_box_data* d = wgt_textbox_data(window_id, widget_id);
  return d ? d->visible_lines : 0;
}

// Out-of-range values are clamped. With a scrollbar the view set here lasts until the next draw
// finds the bar's position different from first_shown_line.
int wgt_textbox_set_view(int window_id, uint32_t widget_id, int message, int offset) {
  text_box_data* d = wgt_textbox_data(window_id, widget_id);
  if (!d) return 0;
  d->current_message = d->message_count > 0 ? std::clamp(message, 0, d->message_count - 1) : 0;
  const text_line* line = current_line(d);
  d->first_shown_offset = line && line->text ? std::clamp(offset, 0, static_cast<int>(line->length)) : 0;
  return 1;
}

int wgt_textbox_scroll_to_line(int window_id, uint32_t widget_id, int line) {
  text_box_data* d = wgt_textbox_data(window_id, widget_id);
  if (!d) return 0;
  int remaining = std::max(0, line);
  int last_message = -1, last_offset = 0;
  for (int m = 0; m < d->message_count; ++m) {
    const text_line& message = d->messages[m];
    if (!message.text || hidden(d, m)) continue;
    int pos = 0;
    for (;;) {
      last_message = m;
      last_offset = pos;
      if (remaining == 0) {
        d->current_message = m;
        d->first_shown_offset = pos;
        return 1;
      }
      const int end = line_end_at(message, pos);
      if (end >= message.length) break;  // the message's end ends its last line
      --remaining;
      pos = end + 1;
    }
    --remaining;
  }
  // Past the last line: the last line.
  if (last_message >= 0) {
    d->current_message = last_message;
    d->first_shown_offset = last_offset;
  }
  return 1;
}

int wgt_textbox_clear(int window_id, uint32_t widget_id) {
  ui_widget* w = wgt_find(window_id, widget_id);
  text_box_data* d = data_of(w);
  if (!d || !(w->flags & TEXT_FIELD_EDITABLE)) return 0;
  text_line* line = current_line(d);
  // Only the current message is emptied, and its buffer is kept for new text. The zero wrap width
  // marks its wrap as stale.
  if (line && line->text) {
    line->text[0] = '\0';
    line->length = 0;
    line->wrap_width = 0;
  }
  d->cursor = d->cursor_line = 0;
  d->first_shown_offset = d->first_shown_line = 0;
  clear_selection(d);
  if (d->scrollbar_id >= 0) {
    wgt_scrollbar_set_max(window_id, static_cast<uint32_t>(d->scrollbar_id), 0);
    wgt_scrollbar_set_pos(window_id, static_cast<uint32_t>(d->scrollbar_id), 0);
  }
  d->needs_rewrap = 1;
  return 1;
}

int wgt_textbox_selection_text(int window_id, uint32_t widget_id, char* buffer, int size) {
  text_box_data* d = wgt_textbox_data(window_id, widget_id);
  if (!buffer || size <= 0) return 0;
  // Set first, so the caller gets an empty string when the box is not found.
  buffer[0] = '\0';
  if (!d) return 0;
  const std::string text = selection_text(d);
  strcpy_capped(buffer, text.c_str(), static_cast<size_t>(size));
  // Measures what was copied, which is less than the whole selection when the buffer was too
  // small.
  return static_cast<int>(std::strlen(buffer));
}
