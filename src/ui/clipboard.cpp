// The clipboard for the client's windows over the platform's clipboard. A deferred paste
// travels as an SDL user event that carries the window and widget ids, so nothing refers to
// a widget while the text is on its way.
#include "ui/clipboard.h"

#include <SDL.h>

#include <cstdint>
#include <string>

#include "chat/input_line.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "platform/clipboard.h"
#include "ui/widgets.h"

namespace {
// The clipboard's text as the client may hold it: control characters, DEL and the C1 range
// (which the client draws as colour codes) become blanks; accented letters stay.
std::string cleaned_clipboard_text() {
  std::string text = platform_get_clipboard_text();
  for (char& c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 33 || (byte >= 127 && byte < 160)) c = ' ';
  }
  return text;
}
}  // namespace

void put_text_on_clipboard(const char* text) {
  std::string plain;
  for (const char* c = text ? text : ""; *c; ++c)
    if (!is_text_colour_code(static_cast<unsigned char>(*c))) plain += *c;
  platform_set_clipboard_text(plain.c_str());
}

void paste_clipboard_into(ui_widget* widget) {
  std::string text = cleaned_clipboard_text();
  if (widget)
    wgt_send_paste(widget, text.c_str());
  else
    insert_into_input_line(text.c_str());
}

void request_clipboard_paste(int window_id, uint32_t widget_id) {
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  event.user.code = USER_EVENT_CLIPBOARD_PASTE;
  event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(window_id));
  event.user.data2 = reinterpret_cast<void*>(static_cast<uintptr_t>(widget_id));
  if (SDL_PushEvent(&event) == 1) return;
  LOG_WARNING("Could not queue a clipboard paste (%s); pasting at once", SDL_GetError());
  deliver_clipboard_paste(window_id, widget_id);
}

void deliver_clipboard_paste(int window_id, uint32_t widget_id) {
  if (window_id < 0) {
    paste_clipboard_into(nullptr);
    return;
  }
  ui_widget* widget = wgt_find(window_id, widget_id);
  if (!widget) {
    LOG_DEBUG("Clipboard paste dropped: widget %u of window %d is gone", widget_id, window_id);
    return;
  }
  paste_clipboard_into(widget);
}
