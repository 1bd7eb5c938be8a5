// The text box: a widget over one or more `text_line` messages owned by its caller, wrapped
// to its width, with an optional scrollbar, mouse selection across messages and, for an
// editable box, a cursor in its current message with the editing keys, cut, copy and paste.
// Every text box carries the shared text-edit menu (Cut, Copy, Paste, Date, Time, Coords).
// Keys reach a box while the pointer is over it; owners may also feed keys to it directly
// (the chat input line does). Main thread only.
#pragma once

#include <cstdint>

#include "gfx/text.h"
#include "ui/widgets.h"

struct text_line;

// Class flag bits of a text box.
constexpr uint32_t TEXT_FIELD_BORDER = 0x1;      // outlined
constexpr uint32_t TEXT_FIELD_EDITABLE = 0x2;    // the current message can be edited; the box has a cursor
constexpr uint32_t TEXT_FIELD_LOCKED = 0x4;      // typing is refused; copy still works
constexpr uint32_t TEXT_FIELD_GROWABLE = 0x8;    // the buffer doubles when nearly full
constexpr uint32_t TEXT_FIELD_SCROLLBAR = 0x10;  // a scrollbar at the right edge
constexpr uint32_t TEXT_FIELD_NO_NEWLINE = 0x20;  // Return inserts nothing (and is not taken)
constexpr uint32_t TEXT_FIELD_MENU_EDIT = 0x200;  // the text-edit menu may edit even a read-only or locked box

extern const ui_widget_class textbox_wclass;

// The class data of a text box. Owners may read it, and the input line adjusts its cursor.
struct text_box_data {
  int current_message;     // the message the cursor edits and drawing starts from
  int first_shown_offset;  // byte offset in it where drawing starts
  int cursor;              // byte offset in the current message; -1 in a box that is not editable
  int cursor_line;         // wrapped line of the current message holding the cursor
  int message_count;
  int line_count;          // wrapped lines of all messages (1 at creation)
  int visible_lines;       // lines that fit in the height less the margins
  int needs_rewrap;        // the current message changed length since its last wrap
  int scrollbar_id;        // the box's scrollbar widget, -1 none
  int scrollbar_width;     // pixels; 0 without a scrollbar
  int first_shown_line;    // the scrollbar position last applied to the first shown offset
  text_line* messages;     // the caller's
  uint8_t channel_filter;  // 255 shows every message
  uint16_t margin_x, margin_y;
  uint32_t blink_time;     // win_clock time of the cursor's next blink
  // Line starts of the visible lines (filled by each draw) and the selection ends; the
  // selection runs from its start up to, not including, its end.
  message_list_selection select;
};

// Adds a text box over `message_count` messages and wraps them; the widget id, 0 when the
// window is not in use.
uint32_t wgt_add_textbox_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                              int height, float text_scale, uint32_t flags, int font_category, text_line* messages,
                              int message_count, int channel_filter, int margin_x, int margin_y);
// Next free id; scale 1, an outline, the UI font, every channel.
uint32_t wgt_add_textbox(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height,
                         text_line* messages, int message_count, int margin_x, int margin_y);
// The box's key operation (x, y widget-relative): 1 when it took the key, 0 when not.
int wgt_textbox_on_key(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint16_t modifiers);
// The visible lines; 0 when not found.
int wgt_textbox_visible_lines(int window_id, uint32_t widget_id);
// Starts the view at a message (clamped to the messages) and an offset in it (clamped to its
// length). 1; 0 when not found.
int wgt_textbox_set_view(int window_id, uint32_t widget_id, int message, int offset);
// Starts the view at a wrapped line counted across the messages. 1; 0 when not found.
int wgt_textbox_scroll_to_line(int window_id, uint32_t widget_id, int line);
// Empties an editable box's current message and puts cursor and view at its start. 1; 0 when
// not found or not editable.
int wgt_textbox_clear(int window_id, uint32_t widget_id);
// The class data of the text box (window id, widget id), or null when it is not a text box.
text_box_data* wgt_textbox_data(int window_id, uint32_t widget_id);
// Wraps every message again at the box's text width; the line count and cursor line follow.
void wgt_textbox_rewrap(ui_widget* w);
// The selected text as a copy would take it (printable bytes and line feeds), into buffer;
// the length. 0 and an empty buffer without a selection.
int wgt_textbox_selection_text(int window_id, uint32_t widget_id, char* buffer, int size);

// What the text-edit menu's Date, Time and Coords lines ask the game for; start-up fills
// them, and a line whose service is missing does nothing.
struct textedit_game_services {
  // Calls back with the game date now or once the server has told it (see request_game_date).
  const char* (*request_game_date)(void (*callback)(const char* date));
  int (*game_time_in_seconds)();             // game minute x 60 + game second
  int (*your_tile_position)(int* x, int* y);  // 1 with your actor's tile, 0 without an actor
};
extern textedit_game_services textedit_game;

// The shared text-edit menu (made by the first text box), -1 before.
int64_t textedit_menu_id();
