// The text box: a widget over one or more `text_line` messages owned by its caller, wrapped
// to its width, and for an editable box a cursor in its current message. Owners may feed keys
// to a box directly (the chat input line does). Main thread only.
#pragma once

#include <cstdint>

#include "ui/widgets.h"

struct text_line;

// Class flag bits of a text box.
constexpr uint32_t TEXT_FIELD_BORDER = 0x1;      // outlined
constexpr uint32_t TEXT_FIELD_EDITABLE = 0x2;    // the current message can be edited; the box has a cursor
constexpr uint32_t TEXT_FIELD_LOCKED = 0x4;      // keys that reach the box by the pointer do not edit it
constexpr uint32_t TEXT_FIELD_GROWABLE = 0x8;    // the buffer doubles when nearly full
constexpr uint32_t TEXT_FIELD_SCROLLBAR = 0x10;  // a scrollbar at the right edge
constexpr uint32_t TEXT_FIELD_NO_NEWLINE = 0x20;  // Return inserts nothing
constexpr uint32_t TEXT_FIELD_MENU_EDIT = 0x200;  // the text-edit menu may edit even a locked box

// The class data of a text box.
struct text_box_data {
  int current_message;     // the message the cursor edits and drawing starts from
  int first_shown_offset;  // byte offset in it where drawing starts
  int cursor;              // byte offset in the current message; -1 in a box that is not editable
  int cursor_line;         // wrapped line of the current message holding the cursor
  int message_count;
  int line_count;          // wrapped lines of all messages
  int needs_rewrap;        // the current message changed length since its last wrap
  text_line* messages;     // the caller's
  uint8_t channel_filter;  // 255 shows every message
  uint16_t margin_x, margin_y;
  uint32_t blink_time;     // win_clock time until which the cursor shows solid
};

// Adds a text box over `message_count` messages and wraps them; the widget id (0 when the
// window does not exist).
uint32_t wgt_add_textbox_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                              int height, float text_scale, uint32_t flags, int font_category, text_line* messages,
                              int message_count, int channel_filter, int margin_x, int margin_y);
// The box's key operation: 1 when it took the key, 0 when not.
int wgt_textbox_on_key(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint16_t modifiers);
// The class data of the text box (window id, widget id), or null when it is not a text box.
text_box_data* wgt_textbox_data(int window_id, uint32_t widget_id);
// Wraps every message again at the box's text width; the line count follows.
void wgt_textbox_rewrap(ui_widget* w);
