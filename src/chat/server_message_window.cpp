// The server message window. The text lives in one text_line that the window's read-only
// text box shows; the layout wraps it in the chat font. The window is never hidden: "OK"
// destroys it, and the destroy handler frees the text and resets the layout state, so a
// window destroyed any other way (all windows freed) is forgotten the same way.
#include "chat/server_message_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "hud/hud.h"
#include "ui/basic_widgets.h"
#include "ui/scrollbar.h"
#include "ui/text_box.h"
#include "ui/widgets.h"
#include "ui/windows.h"

int serverpopup = 1;

namespace {

// No title bar, close button or resize corner here: on_resize adds WF_TITLE and WF_RESIZABLE while
// there is a scrollbar and takes them away again without one.
constexpr uint32_t WINDOW_FLAGS =
    WF_OPEN_AT_CREATE | WF_MOVABLE | WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
constexpr uint8_t MESSAGE_CHANNEL = 254;
constexpr const char* SEPARATOR = "\n\n";
// Must match the length of SEPARATOR: append_text erases this many bytes along with each text it
// drops.
constexpr int SEPARATOR_LENGTH = 2;
// The text box's flags: the typing of the player is refused.
constexpr uint32_t TEXT_BOX_FLAGS = 0x4;
constexpr int TEXT_BOX_X = 5, TEXT_BOX_Y = 5;
constexpr int TEXT_BOX_MARGIN = 5;
// Pixels around the text and "OK": a wrapped text's lines take this much more height, and
// the window this much more below and above "OK".
constexpr int TEXT_EXTRA_HEIGHT = 11;
constexpr int OK_EXTRA_HEIGHT = 15;
constexpr int OK_BOTTOM_GAP = 5;
constexpr int EMPTY_TEXT_HEIGHT = 15;
// Equals TEXT_EXTRA_HEIGHT plus OK_EXTRA_HEIGHT (11 + 15), so needed_height and fit_to_text come
// to the same height for the same number of lines. Change the three together.
constexpr int ONE_LINE_EXTRA_HEIGHT = 26;
constexpr int SCREEN_GAP = 10;
constexpr int WRAP_SCREEN_GAP = 30;
constexpr int SIDE_GAP = 10;
constexpr int MIN_WIDTH_GAP = 65;
constexpr int SCROLLBAR_BOX_SIZES = 3;

// Per window (reset when it is destroyed): its id, the message, and the layout.
int window = -1;
// The text box is given the address of this line, so later texts are put into it in place while
// the window is open.
text_line message{};
int text_area_height = 0;  // pixels
int scrollbar_width = 0;   // pixels; 0 while there is no scrollbar
// on_resize reads the count of the previous fit as its first guess whether a scrollbar is needed,
// so it has to be set before the window is resized.
int line_count = 0;        // wrapped lines at the last fit
int first_line = 0;        // the first line shown
int text_width = 0;        // pixels the text wraps to

ui_window* message_window() { return win_get(window); }

// A negative width counts as 0, so it cannot distort the sums of the layout.
int ok_width() { return std::max(0, wgt_width(window, SERVER_MESSAGE_OK_ID)); }
int ok_height() { return std::max(0, wgt_height(window, SERVER_MESSAGE_OK_ID)); }

int lines_height(int lines) { return lines > 0 ? font_height_of_lines(lines, FONT_CATEGORY_CHAT, 1.0f) : 0; }
int text_height(int lines) { return lines > 0 ? lines_height(lines) + TEXT_EXTRA_HEIGHT : 0; }

int needed_height(int lines) {
  return (lines > 0 ? lines_height(lines) + ONE_LINE_EXTRA_HEIGHT : EMPTY_TEXT_HEIGHT) + ok_height();
}

int rewrap(int width) {
  text_width = width;
  return text_line_rewrap(&message, FONT_CATEGORY_CHAT, width, nullptr, 1.0f);
}

// Runs from the destroy handler, after a failed opening, and before a new window when the old id
// no longer resolves. The line is emptied after it is freed, so a second call has no old text left
// to free.
void forget_window() {
  text_line_free(&message);
  message = text_line{};
  window = -1;
  text_area_height = scrollbar_width = line_count = first_line = text_width = 0;
}

// The least size has room for one line of text and "OK". It measures the button, so "OK" must
// already exist and have its current scale.
void set_min_size() {
  const ui_window* win = message_window();
  if (!win) return;
  const int box = win->box_size;
  win_set_min_size(window, std::max(box + MIN_WIDTH_GAP, box + ok_width() + SIDE_GAP),
                   needed_height(message.length > 0 ? 1 : 0));
}

void show_from_line(int line) {
  first_line = std::clamp(line, 0, std::max(0, line_count - 1));
  int offset = 0;
  for (int breaks = 0; offset < message.length && breaks < first_line; ++offset)
    if (message.text[offset] == '\r' || message.text[offset] == '\n') ++breaks;
  wgt_textbox_set_view(window, SERVER_MESSAGE_TEXT_ID, 0, offset);
}

int follow_scrollbar(ui_widget*, int, int, int, void*) {
  show_from_line(wgt_scrollbar_get_pos(window, SERVER_MESSAGE_SCROLLBAR_ID));
  return 1;
}

int follow_scrollbar_drag(ui_widget* w, int x, int y, int flags, int, int, void* data) {
  return follow_scrollbar(w, x, y, flags, data);
}

void place_ok(int width, int height) {
  wgt_move(window, SERVER_MESSAGE_OK_ID, (width - ok_width() - scrollbar_width) / 2,
           height - ok_height() - OK_BOTTOM_GAP);
}

// The wrap width is the box less its margin on both sides: a 300 pixel window without a scrollbar
// has a 290 pixel box and wraps to 280. A scrollbar narrows both, so the line count is taken anew
// here.
void fit_text_box(int width) {
  wgt_resize(window, SERVER_MESSAGE_TEXT_ID, width - SIDE_GAP - scrollbar_width, text_area_height);
  line_count = rewrap(width - SIDE_GAP - scrollbar_width - 2 * TEXT_BOX_MARGIN);
}

// Lays out everything inside the window for a new size. Whether a scrollbar is needed depends on
// the line count, and the line count on the width the scrollbar leaves, so the text is fitted once
// on a guess and a second time if the guess was wrong.
int on_resize(ui_window* win, int width, int height) {
  const int box = win->box_size;
  text_area_height = height - ok_height() - OK_EXTRA_HEIGHT;
  // The scrollbar's place, length and range all follow from the new size, so it is removed here
  // and made again below if the text still needs it.
  wgt_destroy(window, SERVER_MESSAGE_SCROLLBAR_ID);
  scrollbar_width = text_height(line_count) > text_area_height ? box : 0;
  fit_text_box(width);
  // The new width may have wrapped the text into more lines than the guess assumed. Only a missing
  // scrollbar is corrected; one already chosen stays for this layout.
  if (scrollbar_width == 0 && text_height(line_count) > text_area_height) {
    scrollbar_width = box;
    fit_text_box(width);
  }
  if (scrollbar_width == 0) {
    first_line = 0;
    wgt_textbox_set_view(window, SERVER_MESSAGE_TEXT_ID, 0, 0);
    win->flags &= ~(WF_TITLE | WF_RESIZABLE);
    place_ok(width, height);
    return 1;
  }
  const int least =
      ok_height() + std::max(SCROLLBAR_BOX_SIZES * box, lines_height(1) + TEXT_EXTRA_HEIGHT) + OK_EXTRA_HEIGHT;
  // Too low for a usable scrollbar and one line of text: the window is asked for the least height
  // and the rest of the layout is left to that resize, which no longer meets this condition.
  if (height < least) {
    win_resize(window, width, least);
    return 1;
  }
  wgt_add_scrollbar_full(window, SERVER_MESSAGE_SCROLLBAR_ID, nullptr, width - box, TEXT_BOX_Y, box, text_area_height,
                         win->scale, 0, first_line, 1, line_count);
  wgt_set_click_handler(window, SERVER_MESSAGE_SCROLLBAR_ID, follow_scrollbar);
  wgt_set_drag_handler(window, SERVER_MESSAGE_SCROLLBAR_ID, follow_scrollbar_drag);
  // The same line number can lie at another offset after the wrap, and may be past the new end, so
  // the view is set again.
  show_from_line(first_line);
  win_add_flags(window, WF_TITLE | WF_RESIZABLE);
  place_ok(width, height);
  return 1;
}

// Sizes the window to its text within the screen left of and above the HUD, and centres it
// there.
void fit_to_text() {
  ui_window* win = message_window();
  if (!win) return;
  message.wrap_width = 0;  // the text may have changed since its last wrap
  // The first wrap uses the greatest width the screen allows; its widest line then tells how
  // narrow the window can be.
  const int lines = rewrap(window_width - hud_x - WRAP_SCREEN_GAP);
  const int widest = static_cast<int>(message.widest_line);
  const int wanted_text = text_height(lines);
  const int needed = wanted_text + ok_height() + OK_EXTRA_HEIGHT;
  // The title bar takes height only while the last layout had a scrollbar, since the window has no
  // title bar otherwise.
  const int available = window_height - hud_y - SCREEN_GAP - (scrollbar_width > 0 ? win->title_height : 0);
  int bar = 0;
  if (needed > available && wanted_text > available - ok_height() - OK_EXTRA_HEIGHT) bar = win->box_size;
  // The additions mirror what fit_text_box takes off again. With a widest line of 200 and an
  // underscore of 8 the window is 228 wide and the text wraps to 208, so the lines found above
  // still fit; only the screen limit can force a narrower wrap.
  const int width = std::min(widest + font_char_width('_', FONT_CATEGORY_CHAT, 1.0f) + SIDE_GAP + bar + SIDE_GAP,
                             window_width - hud_x - SCREEN_GAP);
  const int height = std::min(needed, available);
  // Set before the resize, because on_resize decides on the scrollbar from it.
  line_count = lines;
  win_resize(window, width, height);
  // The resize runs handlers, so the window is looked up again before its final size is used.
  if (!(win = message_window())) return;
  // Leaves equal gaps on both sides: in a free width of 800, a window of 400 goes to (800 - 400 -
  // 10) / 2 + 5 = 200.
  win_move(window, -1, win->position_kind, (window_width - hud_x - win->width - SCREEN_GAP) / 2 + SCREEN_GAP / 2,
           (window_height - hud_y - win->height - SCREEN_GAP) / 2 + SCREEN_GAP / 2);
}

// The wheel scrolls the text from anywhere in the window that passes the click here, one scrollbar
// step at a time. The view is then set from the scrollbar's position, which is already limited to
// its range.
int on_click(ui_window*, int, int, int flags) {
  if (scrollbar_width == 0 || !wgt_find(window, SERVER_MESSAGE_SCROLLBAR_ID)) return 1;
  if (flags & CLICK_FLAG_WHEEL_UP)
    wgt_scrollbar_step_up(window, SERVER_MESSAGE_SCROLLBAR_ID);
  else if (flags & CLICK_FLAG_WHEEL_DOWN)
    wgt_scrollbar_step_down(window, SERVER_MESSAGE_SCROLLBAR_ID);
  else
    return 1;
  show_from_line(wgt_scrollbar_get_pos(window, SERVER_MESSAGE_SCROLLBAR_ID));
  return 1;
}

// "OK" is resized first because both the least size and the new height measure it. With a
// scrollbar the height stays as it was; without one it follows from the lines of the last fit.
int on_rescale(ui_window* win) {
  wgt_button_resize(window, SERVER_MESSAGE_OK_ID, 0, 0, win->scale);
  set_min_size();
  win_resize(window, win->width, scrollbar_width > 0 ? win->height : needed_height(line_count));
  return 1;
}

int on_font_change(ui_window* win, int category) {
  if (category != FONT_CATEGORY_CHAT && category != win->font_category) return 0;
  set_min_size();
  fit_to_text();
  return 1;
}

// The id is compared so that only the current window's end clears the shared state.
int on_destroy(ui_window* win) {
  if (win->id == window) forget_window();
  return 1;
}

int on_ok(ui_widget*, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  wgt_destroy(window, SERVER_MESSAGE_SCROLLBAR_ID);
  wgt_destroy(window, SERVER_MESSAGE_OK_ID);
  // The text box goes before the window, because destroying the window runs on_destroy, which
  // frees the text the box shows.
  wgt_destroy(window, SERVER_MESSAGE_TEXT_ID);
  win_destroy(window);
  return 1;
}

// The message with the text after it; the oldest texts go when the whole would pass the
// limit, and a text longer than the limit alone keeps its start.
void append_text(const char* text, size_t length) {
  std::string joined = message.text ? std::string(message.text, message.length) : std::string();
  const size_t current = joined.size();
  if (!joined.empty()) joined += SEPARATOR;
  joined.append(text, std::min(length, static_cast<size_t>(SERVER_MESSAGE_TEXT_LIMIT)));
  int dropped = 0;
  // Texts go from the front up to the first empty line: "A\n\nB\n\nC" becomes "B\n\nC". An empty
  // line inside a text counts as a boundary too, so such a text goes piece by piece, and each
  // piece is counted in the log.
  while (joined.size() > static_cast<size_t>(SERVER_MESSAGE_TEXT_LIMIT)) {
    const size_t separator = joined.find(SEPARATOR);
    if (separator == std::string::npos) break;
    joined.erase(0, separator + SEPARATOR_LENGTH);
    ++dropped;
  }
  if (joined.size() > static_cast<size_t>(SERVER_MESSAGE_TEXT_LIMIT)) joined.resize(SERVER_MESSAGE_TEXT_LIMIT);
  if (dropped > 0) LOG_INFO("Server message window: %d older text(s) dropped to keep the text within %d bytes", dropped,
                            SERVER_MESSAGE_TEXT_LIMIT);
  // The new text gets three times its length so that wrapping has room to insert line breaks. A
  // current text of 100 bytes and a new one of 50 give 150 + 100 + 2 + 4 = 256.
  const int capacity = std::min(3 * static_cast<int>(std::min(length, joined.size())) + static_cast<int>(current) +
                                    SEPARATOR_LENGTH + 4,
                                TEXT_LINE_MAX_CAPACITY);
  // The old text is already copied into the joined string, so nothing is lost when the line gets a
  // new buffer.
  if (capacity > message.capacity) text_line_alloc(&message, capacity);
  text_line_set(&message, joined.c_str());
  message.wrap_width = 0;
}

// Makes the window with no size and without its text box; post_server_message adds the box and
// fit_to_text gives the size. On failure the state is left as if no window had been asked for.
bool open_window(const char* text, size_t length) {
  window = win_create("", -1, 0, 0, 0, 0, 0, WINDOW_FLAGS);
  ui_window* win = message_window();
  if (!win) {
    LOG_ERROR("Server message window: no window could be made; the text is only in the server log");
    forget_window();
    return false;
  }
  message = text_line{};
  message.channel = MESSAGE_CHANNEL;
  message.channel_number = 0;
  message.r = message.g = message.b = -1.0f;
  message.wrap_zoom = 1.0f;
  append_text(text, length);
  win_set_handler(window, WHK_RESIZE, on_resize);
  win_set_handler(window, WHK_CLICK, on_click);
  win_set_handler(window, WHK_RESCALE, on_rescale);
  win_set_handler(window, WHK_NEW_FONT, on_font_change);
  win_set_handler(window, WHK_DESTROY, on_destroy);
  // Has to exist before set_min_size and fit_to_text run, since both measure it.
  wgt_add_button_full(window, SERVER_MESSAGE_OK_ID, nullptr, 0, 0, 0, 0, win->scale, 0, "OK");
  wgt_set_click_handler(window, SERVER_MESSAGE_OK_ID, on_ok);
  return true;
}

}  // namespace

void post_server_message(const char* text) {
  if (!text || !*text) return;
  const size_t length = strlen(text);
  // Logged before any window work, so the text is kept even when no window can be made.
  chat_log_write(CHAT_SERVER, text, static_cast<int>(length));
  if (!message_window()) {
    forget_window();
    if (!open_window(text, length)) return;
  } else {
    // The text is wrapped at zoom 1, so the box has to show it at that scale for the lines to fit.
    wgt_set_text_scale(window, SERVER_MESSAGE_TEXT_ID, 1.0f);
    append_text(text, length);
    ui_window* win = message_window();
    // Lays out the longer text at the present size first, which brings the scrollbar state up to
    // date before fit_to_text reads it for the title bar's height.
    on_resize(win, win->width, win->height);
    win_show(window);
  }
  // Made once per window; later texts change the line it points at. The screen-sized box is only a
  // start, as fit_to_text resizes the window and with it the box.
  if (message.length > 0 && !wgt_find(window, SERVER_MESSAGE_TEXT_ID)) {
    wgt_add_textbox_full(window, SERVER_MESSAGE_TEXT_ID, nullptr, TEXT_BOX_X, TEXT_BOX_Y, window_width, window_height,
                         1.0f, TEXT_BOX_FLAGS, FONT_CATEGORY_CHAT, &message, 1, CHAT_ALL, TEXT_BOX_MARGIN,
                         TEXT_BOX_MARGIN);
  }
  set_min_size();
  fit_to_text();
}

int server_message_window_id() { return message_window() ? window : -1; }

// Points into the window's own line, so a caller must copy the text if it is needed after the next
// message or after the window closes.
const char* server_message_text() { return message_window() && message.text ? message.text : ""; }

int server_message_first_line() { return first_line; }
