// Copy and paste of plain text between the client and other programs. Text leaves as the
// client's characters without its colour codes, and arrives with every control character
// (line breaks and tabs included) as a blank. A paste goes to a widget's paste operation or,
// without a widget, into the chat input line. Main thread only.
#pragma once

#include <cstdint>

struct ui_widget;

// Replaces the clipboard's content with the zero-terminated text.
void put_text_on_clipboard(const char* text);
// Pastes the clipboard's text into the widget at once (null: the chat input line).
void paste_clipboard_into(ui_widget* widget);
// Asks for the clipboard's text to be pasted into the widget (window id, widget id) once it
// has arrived, from the event loop; a window id below 0 means the chat input line. The widget
// is looked up again then, and the paste is dropped when it is gone: callers keep no pointer.
void request_clipboard_paste(int window_id, uint32_t widget_id);
// The delivery of a request, run by the event dispatcher.
void deliver_clipboard_paste(int window_id, uint32_t widget_id);
