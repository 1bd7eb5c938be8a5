// The input popup: a small reusable "Prompt" window that asks the player for one piece of
// text. It holds a label line, one field (a single line, or a text box of several rows) and
// the "Okay" and "Cancel" buttons. Many windows embed one (the notepad's note names, the user
// menus, the command queue, the HUD timer, the item lists, the encyclopedia, the knowledge,
// quest-log and invasion windows), each through a `text_input_popup` record of its own.
//
// The owner's contract:
// - The record is the owner's, usually file-level. `ipu_setup` fills every field and must
//   come first; it allocates without freeing, so an owner that sets a popup up again calls
//   `ipu_release` before. `ipu_release` is also due before the record's memory goes (the
//   popup window keeps a pointer to the record as its owner data).
// - After `ipu_setup` the owner may set `x`, `y`, `keep_open`, `accept_any` and
//   `user_data` directly; nothing else.
// - `ipu_show` opens the popup (the window is made on the first show and reused after),
//   usually followed by `ipu_center`. `ipu_hide` closes it and empties the shown field.
// - The input callback runs when the player accepts (Return, keypad Enter or "Okay") a text
//   that holds more than blanks. It gets the text from its first non-blank character, with
//   every CR removed and, unless `accept_any` is set, cut before the first character the
//   font cannot draw (line feeds of a multi-row field stay). The text is a copy that lives
//   for the call; the callback may show, hide or release the popup. Its result is the
//   owner's own and is ignored here. Afterwards the popup hides unless `keep_open` is set.
// - The cancel callback runs on "Cancel" or Escape, before the popup hides.
// - The keys of the popup reach its field while the pointer is over the popup window.
// - When the parent window is destroyed, the popup window goes with it; the record then
//   reads as having no window, and the next `ipu_show` makes a new one.
//
// Main thread only (window events).
#pragma once

#include <cstdint>

#include "chat/text_line.h"

struct ui_window;
struct ui_widget;

// The widget ids inside the popup window.
constexpr uint32_t IPU_LABEL_ID = 100;
constexpr uint32_t IPU_TEXT_BOX_ID = 101;    // the multi-row field
constexpr uint32_t IPU_LINE_FIELD_ID = 102;  // the single-line field
constexpr uint32_t IPU_OKAY_ID = 103;
constexpr uint32_t IPU_CANCEL_ID = 104;

// Widget flags of the multi-row field: outlined, editable, locked against keys sent to it
// directly (the popup's key handler unlocks it for the keys it forwards), with the text-edit
// menu; a scrollbar from two rows on.
constexpr uint32_t IPU_TEXT_FIELD_FLAGS = 0x207;
constexpr uint32_t IPU_TEXT_FIELD_SCROLLBAR = 0x10;

using ipu_cancel_callback = void (*)(void* user_data);
using ipu_input_callback = int (*)(const char* text, void* user_data);

struct text_input_popup {
  int popup_window;     // -1 while no window exists
  int parent;           // -1: a top-level popup, centred on the screen
  int text_box;         // widget id of the multi-row field, -1 until made
  int line_field;       // widget id of the single-line field, -1 until made
  int label;            // -1 until made
  int okay_button;      // -1 until made
  int cancel_button;    // -1 until made
  int max_length;       // characters the player may enter
  int columns;          // width of the field in average characters
  int rows;             // 1: a single-line field; more: a text box of that many rows
  int x, y;             // offset from the parent's position, pixels; 0 after setup
  int keep_open;        // 1: stays open, its text kept, after an accepted input
  int accept_any;       // 1: the text is not cut at characters the font cannot draw
  ipu_cancel_callback cancel_callback;  // may be null
  ipu_input_callback input_callback;    // may be null
  uint32_t text_field_flags;            // the multi-row field's widget flags
  text_line input_line;  // the multi-row field's text: channel 254, capacity max_length
  char* text;            // the single-line field's text, max_length + 1 bytes; null for 0
  void* user_data;       // handed to both callbacks; null after setup
};

// Fills the record: no window and no widgets (-1), the parent, the sizes, x and y 0, both
// flags 0, the callbacks, no user data, the field flags for the number of rows, and a zeroed
// text buffer of max_length + 1 bytes.
void ipu_setup(text_input_popup* popup, int parent, int max_length, int rows, int columns,
               ipu_cancel_callback cancel_callback, ipu_input_callback input_callback);
// Opens the popup with the label: the first time it makes the window (titled with the
// localised "Prompt", as a child of the parent, at x, y from the parent) and its widgets;
// later it moves the window back to the parent's position plus x, y, empties the multi-row
// field (the single-line field keeps its text until the popup hides), replaces the label,
// shows and raises the window. Then it lays the popup out. 1, or the failed window id (-1)
// when no window can be made.
int ipu_show(text_input_popup* popup, const char* label);
// Centres the popup over its parent, or over the screen when the parent is not a window.
void ipu_center(text_input_popup* popup);
// Empties the shown field and hides the window.
void ipu_hide(text_input_popup* popup);
// Frees the text buffers, destroys the window when there is one and resets the record (ids
// and parent -1, callbacks and user data null, sizes, position and flags 0).
void ipu_release(text_input_popup* popup);

// The popup behind a widget of its window, or behind its window; null (with a line on
// standard error) when there is none.
text_input_popup* ipu_from_widget(const ui_widget* widget);
text_input_popup* ipu_from_window(const ui_window* window);
