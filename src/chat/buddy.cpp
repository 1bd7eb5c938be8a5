// The buddy list. The slot table is what the server last said; it is sorted in place at every
// draw, so the rows of a click are the rows of the last frame. The request queue holds heap
// copies of the names of players who asked to add the user; the "Requests" box turns every
// queued name into an accept dialog. Add and change windows are children of the buddy window
// and are destroyed when it is laid out again. Main thread only (the queue is a locked one,
// but both ends are on the main thread).
#include "chat/buddy.h"

#include <GL/gl.h>
#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/command_table.h"
#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/queue.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "ui/basic_widgets.h"
#include "ui/managed_windows.h"
#include "ui/password_box.h"
#include "ui/scrollbar.h"
#include "ui/select_list.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

// Nonzero lets buddy_add_or_update write the log-on, log-off and online notices. At zero the table
// is still updated, but no line is added and the icon does not flash, because the flash is started
// from notice().
int buddy_log_notice = 1;
// Optional hook, null until someone installs one; flash_buddy_icon tests it before each call, so
// notices also work without an icon.
void (*buddy_icon_flasher)(const char* help_text, int count) = nullptr;

namespace {

constexpr uint32_t BUDDY_WINDOW_FLAGS = WF_TITLE | WF_TITLE_TEXT | WF_CLOSE_BUTTON | WF_OPEN_AT_CREATE | WF_MOVABLE |
                                        WF_BACKGROUND | WF_BORDER | WF_UI_SCALED | WF_ALPHA_BORDER | WF_OPAQUE_TOGGLE;
// An accept dialog has no close button, so the user leaves it through Yes or No, and both run
// answer_dialog.
constexpr uint32_t DIALOG_FLAGS = BUDDY_WINDOW_FLAGS & ~WF_CLOSE_BUTTON;
constexpr uint32_t ADD_BUTTON_FLAGS = BUTTON_BOXED | BUTTON_VCENTRE;
constexpr int COLOUR_COUNT = 5;
constexpr int NOTICE_COLOUR = 3;
constexpr int NOTICE_SIZE = 35;  // the notices are cut to 34 characters
constexpr int ICON_FLASHES = 5;
constexpr int ADD_NAME_SIZE = 16;
constexpr int FIELD_CHARACTERS = 16;
constexpr int HELP_COLOUR = 6;
constexpr int HELP_GAP = 10;
constexpr int QUESTION_COLOUR = 4;
constexpr float DIALOG_WIDTH = 400.0f;
constexpr int COLOUR_ROW_STEP = 25;
// Size of the formatted command including its NUL, so at most 159 characters of text reach the
// server.
constexpr int MAX_COMMAND = 160;
// A byte from 127 to 154 in a text is a colour code: 127 plus the colour number. The help colour 6
// is therefore written as byte 133, and name_is_buddy skips such bytes in front of a name.
constexpr unsigned char COLOUR_CODE_FIRST = 127;
constexpr unsigned char COLOUR_CODE_LAST = 154;
constexpr float REQUEST_GREEN[3] = {0.3f, 1.0f, 0.3f};

// Colours of the names by type; any other type draws white.
constexpr float TYPE_COLOURS[COLOUR_COUNT][3] = {
    {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.25f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.0f}};
constexpr float OFFLINE_COLOUR[3] = {0.5f, 0.55f, 0.6f};

// State of one accept dialog. A window_id of -1 marks the slot as free, and text is a heap block
// that the slot owns. The checkbox and its label keep a pointer to add_ticked, so a slot must stay
// at its address while its window is open.
struct buddy_request_slot {
  int window_id;
  char name[BUDDY_NAME_SIZE];
  unsigned char* text;
  int checkbox_id;
  int add_ticked;
};

// Per run: the table, the queue and the dialogs (the server refills the table after every
// connection, emptying it first).
buddy_entry buddy_list[MAX_BUDDY];
// Null before setup_buddy_list and after destroy_buddy_queue; the functions that add or remove a
// request return early on null.
sync_queue* request_queue = nullptr;
// Number of names in request_queue, kept by hand: each push, deletion or emptying has to adjust
// it. The draw and click handlers use it to decide whether the "Requests" box exists.
int queued_requests = 0;
buddy_request_slot request_slots[MAX_ACCEPT_BUDDY_WINDOWS];

// Per buddy window (kept between layouts).
int buddy_win = -1;
int add_win = -1;
int change_win = -1;
int gap = 0;           // g, pixels
// The width the current layout was made for. It grows when a wider name arrives, but removing
// names does not shrink it until the next full layout measures them again.
int widest_name = 0;   // pixels at the small zoom
int row_height = 0;    // pixels
int window_width = 0;  // pixels
int window_height = 0;
// Set by the layout and read by both the drawing and the click test, so that the box is clicked
// where it is drawn.
int requests_left = 0;  // the "Requests" box's left edge
// Kept up to date while the window is closed too, since open_buddy_window creates the scrollbar
// with this value.
int scroll_max = 0;

// Per add window: the typed name.
char add_name[ADD_NAME_SIZE];

// Per frame: the help of the widget under the pointer and the window it stands under; the
// hover handlers set it, the window's draw shows it once.
const char* hover_help = nullptr;
int hover_help_window = -1;

// Per change window: whom it edits, the delete box and the colour list (-1 none).
char change_name[BUDDY_NAME_SIZE];
int change_delete = 0;
int change_list = -1;

// Offline is tested first because it has its own grey; the range check then keeps an unexpected
// type from indexing past the colour table.
const float* colour_of(int type) {
  if (type == BUDDY_TYPE_OFFLINE) return OFFLINE_COLOUR;
  if (type >= 0 && type < COLOUR_COUNT) return TYPE_COLOURS[type];
  return TYPE_COLOURS[0];
}

// The name of a BUDDY_EVENT: up to length bytes, a NUL or 31 characters.
void take_name(const char* name, int length, char out[BUDDY_NAME_SIZE]) {
  int n = 0;
  while (name && n < length && n < BUDDY_NAME_SIZE - 1 && name[n] != '\0') {
    out[n] = name[n];
    ++n;
  }
  out[n] = '\0';
}

// Compares without regard to case and skips free slots, whose name may be blank. The index holds
// only until the next draw, because sorting moves the entries.
int find_buddy(const char* name) {
  for (int i = 0; i < MAX_BUDDY; ++i)
    if (buddy_list[i].type != BUDDY_TYPE_FREE && strcasecmp(buddy_list[i].name, name) == 0) return i;
  return -1;
}

void send_buddy_command(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats a command and sends it as a RAW_TEXT message, without the closing NUL. The buddy table
// is not touched here: it changes when buddy_add_or_update or buddy_remove is called.
void send_buddy_command(const char* format, ...) {
  uint8_t message[1 + MAX_COMMAND];
  message[0] = RAW_TEXT;
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(reinterpret_cast<char*>(message + 1), MAX_COMMAND, format, args);
  va_end(args);
  if (n <= 0) return;
  // vsnprintf returns the length the whole text would have had, so a cut text has to be clamped to
  // what is in the buffer. A 200-character result sends 1 + 159 bytes.
  send_message_buffer(message, 1 + std::min(n, MAX_COMMAND - 1));
}

void flash_buddy_icon() {
  if (buddy_icon_flasher) buddy_icon_flasher(buddy_str, ICON_FLASHES);
}

// The format takes two arguments, first the length of the name as an int and then the name.
// Translations of these notices must keep that pair in that order.
void notice(const char* format, const char* name) {
  char text[NOTICE_SIZE];
  snprintf(text, sizeof(text), format, static_cast<int>(strlen(name)), name);
  add_coloured_text_line(NOTICE_COLOUR, CHAT_SERVER, text, -1);
  flash_buddy_icon();
}

int used_slots() {
  int used = 0;
  for (const buddy_entry& b : buddy_list)
    if (b.type != BUDDY_TYPE_FREE) ++used;
  return used;
}

// Has to run after every change in the number of used slots. If the window showed 10 rows, 14
// buddies would give a maximum of 4 and 8 buddies would give 0. The value is stored even when
// there is no window to pass it to.
void update_scroll_range() {
  scroll_max = std::max(0, used_slots() - BUDDY_VISIBLE_ROWS);
  if (win_get(buddy_win)) wgt_scrollbar_set_max(buddy_win, BUDDY_SCROLLBAR_ID, scroll_max);
}

int text_width(const char* text, const ui_window* win, float zoom) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), win->font_category, zoom);
}

void draw_text(int x, int y, const char* text, size_t length, float zoom) {
  render_text(x, y, text, length, FONT_CATEGORY_UI, TEXT_OPTION_SCALE, static_cast<double>(zoom), TEXT_OPTION_LIST_END);
}

// The help line under a window, wrapped to its width.
void draw_help(const ui_window* win, const char* help) {
  if (!help || !*help) return;
  unsigned char wrapped[512];
  wrapped[0] = static_cast<unsigned char>(COLOUR_CODE_FIRST + HELP_COLOUR);
  // Leaves room for the colour byte in front and a NUL behind: at most 510 bytes of help are
  // copied into the 512-byte buffer, and longer help is cut.
  const size_t n = std::min(strlen(help), sizeof(wrapped) - 2);
  memcpy(wrapped + 1, help, n);
  font_rewrap_buffer(wrapped, n + 1, sizeof(wrapped), win->font_category, win->width, nullptr, win->small_zoom, nullptr);
  render_text(0, win->height + HELP_GAP, wrapped, strlen(reinterpret_cast<char*>(wrapped)), win->font_category,
              TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_LIST_END);
}

// The right and bottom edges are exclusive: a widget at x 10 with width 20 covers 10 to 29. A
// widget that does not exist is never hit, which lets change_hover ask about the colour list even
// when an offline buddy has none.
bool over_widget(int window_id, uint32_t widget_id, int x, int y) {
  const ui_widget* w = wgt_find(window_id, widget_id);
  return w && x >= w->x && x < w->x + w->width && y >= w->y && y < w->y + w->height;
}

// Records the help when the pointer is over either of two widgets, usually a field and its label.
// When neither is hit the earlier note stays, so several calls can follow each other in one hover
// handler.
void note_help(const ui_window* win, int x, int y, uint32_t widget, uint32_t other, const char* help) {
  if (!over_widget(win->id, widget, x, y) && !over_widget(win->id, other, x, y)) return;
  hover_help = help;
  hover_help_window = win->id;
}

// Shows and then clears the note, so the help disappears unless the hover handler sets it again
// before the next draw. A note that belongs to another window is left for that window's own draw.
int draw_hover_help(ui_window* win) {
  if (hover_help_window != win->id) return 1;
  if (hover_help && widget_gl_ready()) draw_help(win, hover_help);
  hover_help = nullptr;
  hover_help_window = -1;
  return 1;
}

// Works for an id that is already stale or -1: the window is destroyed only if it still exists,
// and the id ends as -1 in both cases.
void destroy_window(int* id) {
  if (win_get(*id)) win_destroy(*id);
  *id = -1;
}

// ---- the add window ----

void confirm_add() {
  if (add_name[0] != '\0') send_buddy_command("#add_buddy %s", add_name);
  win_hide(add_win);
  wgt_password_box_clear(add_win, BUDDY_ADD_FIELD_ID);
  add_name[0] = '\0';
}

int add_clicked(ui_widget*, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  confirm_add();
  return 1;
}

// Only the two Enter keys are taken; 0 for the others leaves them to the text field.
int add_field_key(ui_widget*, int, int, uint32_t key, uint32_t, uint16_t, void*) {
  if (key != SDLK_RETURN && key != SDLK_KP_ENTER) return 0;
  confirm_add();
  return 1;
}

int add_hover(ui_window* win, int x, int y) {
  note_help(win, x, y, BUDDY_NAME_FIELD_LABEL_ID, BUDDY_ADD_FIELD_ID, name_desc_str);
  return 0;
}

int add_destroyed(ui_window*) {
  add_win = -1;
  return 1;
}

// An existing add window is toggled and its field cleared; otherwise a new one is built as a child
// of the buddy window. Nothing happens when the buddy window does not exist.
void open_add_window() {
  if (win_get(add_win)) {
    win_toggle(add_win);
    wgt_password_box_clear(add_win, BUDDY_ADD_FIELD_ID);
    add_name[0] = '\0';
    return;
  }
  const ui_window* buddy = win_get(buddy_win);
  if (!buddy) return;
  add_name[0] = '\0';
  add_win = win_create(buddy_add_str, buddy_win, 0, buddy->width / 2, buddy->height / 4, 0, 0, BUDDY_WINDOW_FLAGS);
  ui_window* win = win_get(add_win);
  if (!win) return;
  win_set_handler(add_win, WHK_HOVER, add_hover);
  win_set_handler(add_win, WHK_DRAW, draw_hover_help);
  win_set_handler(add_win, WHK_DESTROY, add_destroyed);
  const float s = win->scale;
  // Five pixels at scale 1, rounded to the nearest: a scale of 1.5 gives 7.5 + 0.5, so 8.
  const int g = static_cast<int>(5 * s + 0.5f);
  wgt_add_label_full(add_win, BUDDY_NAME_FIELD_LABEL_ID, nullptr, g, g, 0, s, name_str);
  const int label_width = wgt_width(add_win, BUDDY_NAME_FIELD_LABEL_ID);
  const int field_width = FIELD_CHARACTERS * font_mean_char_width(FONT_CATEGORY_UI, s);
  const int field_height = g + win->line_height;
  // The field edits add_name in place, which is why confirm_add can read the name from there
  // without asking the widget.
  wgt_add_password_box_full(add_win, BUDDY_ADD_FIELD_ID, nullptr, label_width + 2 * g, g, field_width, field_height, s,
                            PASSWORD_SHOWN, add_name, ADD_NAME_SIZE);
  wgt_set_key_handler(add_win, BUDDY_ADD_FIELD_ID, add_field_key);
  wgt_add_button_full(add_win, BUDDY_ADD_OK_ID, nullptr, 0, win->line_height + 3 * g, 0, 0, s, 0, buddy_add_str);
  wgt_set_click_handler(add_win, BUDDY_ADD_OK_ID, add_clicked);
  // Three gaps (before the label, between label and field, after the field) plus a box size that
  // keeps the field clear of the close button.
  const int width = label_width + field_width + 3 * g + win->box_size;
  // The button was created with size 0 and takes its width from its text, so it can be centred
  // only now that this width is known.
  wgt_move(add_win, BUDDY_ADD_OK_ID, (width - wgt_width(add_win, BUDDY_ADD_OK_ID)) / 2, win->line_height + 3 * g);
  win_resize(add_win, width, field_height + wgt_height(add_win, BUDDY_ADD_OK_ID) + 3 * g);
}

// ---- the change window ----

int change_clicked(ui_widget*, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  if (change_delete) {
    send_buddy_command("#del_buddy %s", change_name);
    change_delete = 0;
  } else if (change_list >= 0) {
    const int colour = wgt_select_list_get_selected(change_win, BUDDY_CHANGE_LIST_ID);
    if (colour >= 0 && colour < COLOUR_COUNT) send_buddy_command("#change_buddy %s %i", change_name, colour);
  }
  destroy_window(&change_win);
  return 1;
}

// Makes a label act as part of its checkbox. The user data must point to the same int the checkbox
// shows: change_delete in the change window, add_ticked in an accept dialog.
int toggle_by_label(ui_widget*, int, int, int flags, void* data) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  int* value = static_cast<int*>(data);
  *value = !*value;
  return 1;
}

int change_hover(ui_window* win, int x, int y) {
  note_help(win, x, y, BUDDY_COLOUR_LABEL_ID, BUDDY_CHANGE_LIST_ID, color_desc_str);
  note_help(win, x, y, BUDDY_CHANGE_DELETE_ID, BUDDY_DELETE_LABEL_ID, delete_desc_str);
  return 0;
}

// Also resets the list id, so that a later window for an offline buddy does not appear to have a
// colour list.
int change_destroyed(ui_window*) {
  change_win = -1;
  change_list = -1;
  return 1;
}

// Only one change window exists at a time, so the earlier one is destroyed first. The state is
// reset after that and before the checkbox is given the address of change_delete.
void open_change_window(const buddy_entry& buddy) {
  destroy_window(&change_win);
  change_delete = 0;
  change_list = -1;
  const ui_window* parent = win_get(buddy_win);
  if (!parent) return;
  // The name is copied because the entry passed in lives in the table, and the next sort may put
  // another buddy in that place.
  snprintf(change_name, sizeof(change_name), "%s", buddy.name);
  change_win = win_create(change_str, buddy_win, 0, parent->width / 2, parent->height / 4, 0, 0, BUDDY_WINDOW_FLAGS);
  ui_window* win = win_get(change_win);
  if (!win) return;
  win_set_handler(change_win, WHK_HOVER, change_hover);
  win_set_handler(change_win, WHK_DRAW, draw_hover_help);
  win_set_handler(change_win, WHK_DESTROY, change_destroyed);
  const float s = win->scale;
  const int g = static_cast<int>(5 * s + 0.5f);
  wgt_add_label_full(change_win, BUDDY_NAME_FIELD_LABEL_ID, nullptr, g, g, 0, s, name_str);
  const int name_width = wgt_width(change_win, BUDDY_NAME_FIELD_LABEL_ID);
  wgt_add_label_full(change_win, BUDDY_NAME_LABEL_ID, nullptr, name_width + 2 * g, g, 0, s, change_name);
  int width = name_width + FIELD_CHARACTERS * font_widest_alnum_width(win->font_category, s) + 3 * g + win->box_size;
  int row = wgt_height(change_win, BUDDY_NAME_LABEL_ID) + 2 * g;
  // Types below BUDDY_TYPE_OFFLINE are colours, so the type doubles as the selected row. An
  // offline entry's type holds no colour to preselect, and it gets no list.
  if (buddy.type < BUDDY_TYPE_OFFLINE) {
    wgt_add_label_full(change_win, BUDDY_COLOUR_LABEL_ID, nullptr, g, row, 0, s, color_str);
    const int colour_width = wgt_width(change_win, BUDDY_COLOUR_LABEL_ID);
    change_list = static_cast<int>(wgt_add_select_list_full(change_win, BUDDY_CHANGE_LIST_ID, nullptr,
                                                            colour_width + 2 * g, row, width - colour_width - 3 * g,
                                                            s, -1.0f, -1.0f, -1.0f, 0, COLOUR_COUNT));
    // The order must match TYPE_COLOURS, because the row number is what goes to the server:
    // choosing green sends 2.
    const char* names[COLOUR_COUNT] = {white_str, red_str, green_str, blue_str, yellow_str};
    for (int i = 0; i < COLOUR_COUNT; ++i)
      wgt_select_list_add_item_full(change_win, BUDDY_CHANGE_LIST_ID, 0, static_cast<int>(COLOUR_ROW_STEP * i * s),
                                    0, names[i], win->small_zoom, i == buddy.type);
    wgt_select_list_set_selected(change_win, BUDDY_CHANGE_LIST_ID, buddy.type);
    const int list_width = wgt_width(change_win, BUDDY_CHANGE_LIST_ID);
    // The list may come out wider than requested; the window then grows so that the list and its
    // right-hand gap still fit.
    if (list_width > width - colour_width - 3 * g) width = list_width + colour_width + 3 * g;
    row += wgt_select_list_height(change_win, BUDDY_CHANGE_LIST_ID) + g;
  }
  const int box = win->line_height;
  wgt_add_label_full(change_win, BUDDY_DELETE_LABEL_ID, nullptr, 0, row, 0, s, delete_str);
  const int delete_width = wgt_width(change_win, BUDDY_DELETE_LABEL_ID);
  // Centres the box and its label as one unit. With width 200, box 16, gap 5 and a label of 59,
  // the unit is 80 wide, the box starts at 60 and the label at 81.
  const int left = (width - (box + g + delete_width)) / 2;
  wgt_add_checkbox_full(change_win, BUDDY_CHANGE_DELETE_ID, nullptr, left, row, box, box, s, 0, &change_delete);
  wgt_move(change_win, BUDDY_DELETE_LABEL_ID, left + box + g, row);
  wgt_set_click_handler(change_win, BUDDY_DELETE_LABEL_ID, toggle_by_label);
  wgt_set_user_data(change_win, BUDDY_DELETE_LABEL_ID, &change_delete);
  wgt_add_button_full(change_win, BUDDY_CHANGE_OK_ID, nullptr, 0, row + box + g, 0, 0, s, 0, change_str);
  wgt_move(change_win, BUDDY_CHANGE_OK_ID, (width - wgt_width(change_win, BUDDY_CHANGE_OK_ID)) / 2, row + box + g);
  wgt_set_click_handler(change_win, BUDDY_CHANGE_OK_ID, change_clicked);
  win_resize(change_win, width, row + box + g + wgt_height(change_win, BUDDY_CHANGE_OK_ID) + g);
}

// ---- the accept dialogs ----

void free_request_slot(buddy_request_slot& slot) {
  slot.window_id = -1;
  slot.checkbox_id = -1;
  slot.add_ticked = 0;
  free(slot.text);
  slot.text = nullptr;
  slot.name[0] = '\0';
}

// The test for a non-negative id keeps a lookup of -1 from matching a free slot.
buddy_request_slot* slot_of_window(int window_id) {
  for (buddy_request_slot& slot : request_slots)
    if (slot.window_id >= 0 && slot.window_id == window_id) return &slot;
  return nullptr;
}

int dialog_gap(const ui_window* win) { return static_cast<int>(5 * win->scale + 0.5f); }
int dialog_width(const ui_window* win) { return static_cast<int>(DIALOG_WIDTH * win->scale + 0.5f); }

// Places the widgets from top to bottom, sizes the window and wraps the question. It runs once
// after the widgets are created and again on each rescale, so it has to replace the earlier text
// and not add to it.
int layout_dialog(ui_window* win) {
  buddy_request_slot* slot = slot_of_window(win->id);
  if (!slot) return 0;
  const int g = dialog_gap(win), lh = win->small_line_height, width = dialog_width(win);
  // Keeps room for two lines of question above the checkbox. With a gap of 5 and a line height of
  // 15 the checkbox is at 45 and the buttons at 70; without a checkbox the buttons move up to 55.
  const int box_y = 3 * g + 2 * lh;
  int box = 0;
  if (wgt_find(win->id, BUDDY_REQUEST_CHECKBOX_ID)) {
    box = lh;
    wgt_resize(win->id, BUDDY_REQUEST_CHECKBOX_ID, lh, lh);
    wgt_move(win->id, BUDDY_REQUEST_CHECKBOX_ID, g, box_y);
    wgt_set_text_scale(win->id, BUDDY_REQUEST_LABEL_ID, win->small_zoom);
    wgt_resize(win->id, BUDDY_REQUEST_LABEL_ID, 0, 0);
    wgt_move(win->id, BUDDY_REQUEST_LABEL_ID, lh + 2 * g, box_y);
  }
  const int buttons_y = box_y + box + 2 * g;
  wgt_button_resize(win->id, BUDDY_REQUEST_YES_ID, 0, 0, win->scale);
  wgt_button_resize(win->id, BUDDY_REQUEST_NO_ID, 0, 0, win->scale);
  const int half = width / 2;
  // Each button is centred in its own half of the dialog. In a width of 400, a Yes button 60 wide
  // starts at 70, and a No button of the same width at 270.
  wgt_move(win->id, BUDDY_REQUEST_YES_ID, (half - wgt_width(win->id, BUDDY_REQUEST_YES_ID)) / 2, buttons_y);
  wgt_move(win->id, BUDDY_REQUEST_NO_ID, half + (half - wgt_width(win->id, BUDDY_REQUEST_NO_ID)) / 2, buttons_y);
  win_resize(win->id, width, buttons_y + wgt_height(win->id, BUDDY_REQUEST_YES_ID) + g);
  // The question is wrapped again for the new width.
  free(slot->text);
  char question[256];
  snprintf(question, sizeof(question), request_dialog_str, slot->name);
  // Wrapping adds bytes (a colour code, line breaks, the NUL), so the buffer gets twice the length
  // plus 3. If the allocation fails, text stays null and draw_dialog draws no question.
  const size_t n = strlen(question), size = 2 * n + 3;
  slot->text = static_cast<unsigned char*>(malloc(size));
  if (slot->text)
    font_wrap_coloured_text(QUESTION_COLOUR, reinterpret_cast<const unsigned char*>(question), n, width - 2 * g,
                            slot->text, size, win->scale);
  return 1;
}

int draw_dialog(ui_window* win) {
  const buddy_request_slot* slot = slot_of_window(win->id);
  if (!slot || !slot->text || !widget_gl_ready()) return 1;
  const int g = dialog_gap(win);
  render_text(g, g, slot->text, strlen(reinterpret_cast<const char*>(slot->text)), win->font_category,
              TEXT_OPTION_SCALE, static_cast<double>(win->small_zoom), TEXT_OPTION_LIST_END);
  return 1;
}

// Yes accepts the request and, if the box exists and is ticked, also asks to add the player. No
// sends nothing to the server and only closes the dialog.
int answer_dialog(ui_widget* w, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  buddy_request_slot* slot = slot_of_window(w->window_id);
  if (!slot) return 1;
  if (w->id == BUDDY_REQUEST_YES_ID) {
    send_buddy_command("#accept_buddy %s", slot->name);
    if (slot->checkbox_id >= 0 && slot->add_ticked) send_buddy_command("#add_buddy %s", slot->name);
  }
  // The id is saved because freeing the slot resets it to -1. The slot is freed before the window
  // is destroyed, so dialog_destroyed finds no slot for it and does nothing.
  const int window_id = slot->window_id;
  free_request_slot(*slot);
  win_destroy(window_id);
  return 1;
}

// Covers a dialog that is destroyed without an answer; otherwise its slot would stay occupied and
// its text allocated.
int dialog_destroyed(ui_window* win) {
  if (buddy_request_slot* slot = slot_of_window(win->id)) free_request_slot(*slot);
  return 1;
}

// Takes the first free slot and builds a dialog in it. The name is copied into the slot, so the
// caller keeps ownership of its string and may free it on return.
void open_request_dialog(const char* name) {
  buddy_request_slot* slot = nullptr;
  for (buddy_request_slot& s : request_slots)
    if (s.window_id < 0) {
      slot = &s;
      break;
    }
  const ui_window* parent = win_get(buddy_win);
  if (!slot || !parent) {
    LOG_WARNING("Buddy request of %s dropped: all %d accept dialogs are open", name, MAX_ACCEPT_BUDDY_WINDOWS);
    return;
  }
  snprintf(slot->name, sizeof(slot->name), "%s", name);
  slot->window_id = win_create(buddy_accept_str, buddy_win, 0, parent->width / 2, parent->height / 4, 0, 0, DIALOG_FLAGS);
  ui_window* win = win_get(slot->window_id);
  if (!win) {
    // No window was created, so the slot is given back with its name cleared and the next request
    // can use it.
    free_request_slot(*slot);
    return;
  }
  win_set_handler(win->id, WHK_DRAW, draw_dialog);
  win_set_handler(win->id, WHK_RESCALE, layout_dialog);
  win_set_handler(win->id, WHK_DESTROY, dialog_destroyed);
  slot->add_ticked = 0;
  // A player who is already listed gets no "add to list" box. checkbox_id then stays -1, and both
  // layout_dialog and answer_dialog work without the box.
  if (!name_is_buddy(slot->name)) {
    slot->checkbox_id = static_cast<int>(
        wgt_add_checkbox_full(win->id, BUDDY_REQUEST_CHECKBOX_ID, nullptr, 0, 0, 1, 1, win->scale, 0, &slot->add_ticked));
    wgt_add_label_full(win->id, BUDDY_REQUEST_LABEL_ID, nullptr, 0, 0, 0, win->small_zoom, add_to_list_str);
    wgt_set_click_handler(win->id, BUDDY_REQUEST_LABEL_ID, toggle_by_label);
    wgt_set_user_data(win->id, BUDDY_REQUEST_LABEL_ID, &slot->add_ticked);
  }
  wgt_add_button_full(win->id, BUDDY_REQUEST_YES_ID, nullptr, 0, 0, 0, 0, win->scale, 0, yes_str);
  wgt_add_button_full(win->id, BUDDY_REQUEST_NO_ID, nullptr, 0, 0, 0, 0, win->scale, 0, no_str);
  wgt_set_click_handler(win->id, BUDDY_REQUEST_YES_ID, answer_dialog);
  wgt_set_click_handler(win->id, BUDDY_REQUEST_NO_ID, answer_dialog);
  // The widgets were created at position 0 with placeholder sizes; this call needs all of them to
  // exist, as it sizes and places each one.
  layout_dialog(win);
  win_raise(win->id, 0, 0);
}

// Empties the whole queue in one go. A name that finds no free dialog slot is logged and lost, not
// put back. Each popped name is a heap copy that has to be freed here.
void open_queued_requests() {
  while (char* name = static_cast<char*>(queue_pop(request_queue))) {
    open_request_dialog(name);
    free(name);
  }
  queued_requests = 0;
}

// ---- the buddy window ----

void layout_buddy_window(int given_width) {
  ui_window* win = win_get(buddy_win);
  if (!win) return;
  const float s = win->scale;
  const int button_height = static_cast<int>(4 * s + win->line_height);
  gap = static_cast<int>(5 * s + 0.5f);
  if (given_width > 0) {
    widest_name = given_width;
  } else {
    widest_name = 0;
    for (const buddy_entry& b : buddy_list)
      if (b.type != BUDDY_TYPE_FREE) widest_name = std::max(widest_name, text_width(b.name, win, win->small_zoom));
  }
  // The window fits the widest of three things: a name beside the scrollbar, the add button's
  // text, or the "Requests" box. A name of 100 with a box size of 20 and a gap of 5 needs 130.
  int width = std::max(widest_name + win->box_size + 2 * gap, text_width(buddy_add_str, win, s) + 2 * gap);
  const int requests_width =
      text_width(request_str, win, win->small_zoom) + 2 * win->small_char_width + win->box_size;
  width = std::max(width, requests_width + win->small_char_width);
  requests_left = width - requests_width;
  row_height = win->small_line_height;
  const int height = BUDDY_VISIBLE_ROWS * row_height + button_height + 2 * gap;
  window_width = width;
  window_height = height;
  win_resize(buddy_win, width, height);
  wgt_resize(buddy_win, BUDDY_ADD_BUTTON_ID, width, button_height);
  wgt_move(buddy_win, BUDDY_ADD_BUTTON_ID, 0, height - button_height);
  // The scrollbar starts one box size below the top, which leaves the corner to the close button,
  // and ends where the add button begins.
  wgt_move(buddy_win, BUDDY_SCROLLBAR_ID, width - win->box_size, win->box_size);
  wgt_resize(buddy_win, BUDDY_SCROLLBAR_ID, win->box_size, height - button_height - win->box_size);
  destroy_window(&add_win);
  destroy_window(&change_win);
  update_scroll_range();
}

int buddy_draw(ui_window* win) {
  // Sorting comes before the check for GL, so the table is put in order even when nothing can be
  // drawn.
  sort_buddy_list();
  if (!widget_gl_ready()) return 1;
  const int first = std::max(0, wgt_scrollbar_get_pos(buddy_win, BUDDY_SCROLLBAR_ID));
  for (int row = 0; row < BUDDY_VISIBLE_ROWS && first + row < MAX_BUDDY; ++row) {
    const buddy_entry& b = buddy_list[first + row];
    if (b.type == BUDDY_TYPE_FREE || b.name[0] == '\0') continue;
    glColor3fv(colour_of(b.type));
    draw_text(gap, gap + row * row_height, b.name, strlen(b.name), win->small_zoom);
  }
  // The box is an open outline: a slanted left edge, the bottom and the right side, with the
  // window's top edge closing it. Texturing is off for the lines only and must be back on before
  // the text, which is drawn in the same green.
  if (queued_requests > 0) {
    glDisable(GL_TEXTURE_2D);
    glColor3fv(REQUEST_GREEN);
    const float right = static_cast<float>(win->width - win->box_size - 1);
    const float bottom = static_cast<float>(win->small_line_height + 1);
    glBegin(GL_LINE_STRIP);
    glVertex2f(static_cast<float>(requests_left - win->small_char_width), 0.0f);
    glVertex2f(static_cast<float>(requests_left), bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, 0.0f);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    draw_text(requests_left + win->small_char_width, 0, request_str, strlen(request_str), win->small_zoom);
  }
  glColor3f(1.0f, 1.0f, 1.0f);
  return 1;
}

// Tests in order: the wheel, the scrollbar column, the "Requests" box, then the rows. The box has
// to come before the rows because it lies over the right part of the first ones.
int buddy_click(ui_window* win, int x, int y, int flags) {
  if (flags & CLICK_FLAG_WHEEL_UP) {
    wgt_scrollbar_step_up(buddy_win, BUDDY_SCROLLBAR_ID);
    return 1;
  }
  if (flags & CLICK_FLAG_WHEEL_DOWN) {
    wgt_scrollbar_step_down(buddy_win, BUDDY_SCROLLBAR_ID);
    return 1;
  }
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  if (x > win->width - win->box_size) return 0;
  const int inner_y = y - gap;
  if (queued_requests > 0 && x >= requests_left && inner_y > 0 && inner_y <= win->small_line_height) {
    open_queued_requests();
    return 1;
  }
  // Must precede the division: integer division rounds towards zero, so a click just above the
  // list (-3 / 15) would count as row 0. The check on row_height prevents a division by zero
  // before the first layout.
  if (inner_y < 0 || row_height <= 0) return 0;
  const int row = inner_y / row_height;
  if (row >= BUDDY_VISIBLE_ROWS) return 0;
  // Adds the scroll position to the visible row. With a gap of 5 and rows of 15, a click at y 37
  // is row 32 / 15 = 2; scrolled down by 4, that is entry 6.
  const int index = std::max(0, wgt_scrollbar_get_pos(buddy_win, BUDDY_SCROLLBAR_ID)) + row;
  if (index >= MAX_BUDDY) return 0;
  const buddy_entry& b = buddy_list[index];
  if (b.type == BUDDY_TYPE_FREE || b.name[0] == '\0') return 0;
  if (flags & CLICK_FLAG_RIGHT) {
    // Ctrl with the right button asks for the deletion at once, without the change window.
    if (flags & KMOD_CTRL)
      send_buddy_command("#del_buddy %s", b.name);
    else
      open_change_window(b);
    return 1;
  }
  // Only a buddy who is online can be written to; a click on an offline one is taken but does
  // nothing. The buffer's 2 extra bytes are for the slash and the blank, as BUDDY_NAME_SIZE
  // already counts the NUL.
  if (b.type < BUDDY_TYPE_OFFLINE) {
    char line[BUDDY_NAME_SIZE + 2];
    snprintf(line, sizeof(line), "/%s ", b.name);
    set_input_line_text("");
    insert_into_input_line(line);
  }
  return 1;
}

int buddy_rescale(ui_window*) {
  layout_buddy_window(0);
  return 1;
}

int buddy_font_changed(ui_window*, int category) {
  if (category != FONT_CATEGORY_UI) return 0;
  layout_buddy_window(0);
  return 1;
}

int buddy_destroyed(ui_window*) {
  buddy_win = -1;
  return 1;
}

int add_button_clicked(ui_widget*, int, int, int flags, void*) {
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  open_add_window();
  return 1;
}

void open_buddy_by_index(int) { open_buddy_window(); }

}  // namespace

// Must run before the first request or dialog: it creates the queue and marks the dialog slots as
// free.
void setup_buddy_list() {
  for (buddy_entry& b : buddy_list) {
    b.type = BUDDY_TYPE_FREE;
    memset(b.name, 0, sizeof(b.name));
  }
  for (buddy_request_slot& slot : request_slots) {
    // Zeroing first makes text null, so the free in the next call has nothing to release. That
    // call then turns the ids from 0 into -1; a slot left at 0 would count as occupied.
    slot = buddy_request_slot{};
    free_request_slot(slot);
  }
  if (!request_queue) queue_setup(&request_queue);
  queued_requests = 0;
  scroll_max = 0;
  mwin_set_opener(MW_BUDDY, open_buddy_by_index);
}

// Frees the waiting names before the queue itself, since the queue holds only pointers to them.
// The null left behind makes a second call harmless and lets setup_buddy_list create a new queue.
void destroy_buddy_queue() {
  if (!request_queue) return;
  while (void* name = queue_pop(request_queue)) free(name);
  queue_destroy(request_queue);
  request_queue = nullptr;
  queued_requests = 0;
}

// Frees the slots but leaves the window as wide as it was; no layout runs here, so open add and
// change windows stay as well.
void empty_buddy_list() {
  for (buddy_entry& b : buddy_list) {
    b.type = BUDDY_TYPE_FREE;
    b.name[0] = '\0';
  }
  update_scroll_range();
}

// A known name gets the new type; an unknown one takes the first free slot, wherever it is, and
// the next draw sorts it into place. When the table is full the name is logged and not listed,
// though it has already been offered for completion.
void buddy_add_or_update(const char* received, int type, int length) {
  char name[BUDDY_NAME_SIZE];
  take_name(received, length, name);
  if (name[0] == '\0') {
    LOG_WARNING("BUDDY_EVENT without a name; ignored");
    return;
  }
  add_completion_name(name);
  const int found = find_buddy(name);
  if (found >= 0) {
    buddy_entry& b = buddy_list[found];
    // Must compare before the type is overwritten. Only a change to or from offline is announced;
    // a new colour, say from 1 to 2, passes silently.
    if (b.type != type && buddy_log_notice && (b.type == BUDDY_TYPE_OFFLINE || type == BUDDY_TYPE_OFFLINE))
      notice(b.type == BUDDY_TYPE_OFFLINE ? logon_str : logoff_str, name);
    b.type = static_cast<uint8_t>(type);
  } else {
    buddy_entry* free_slot = nullptr;
    for (buddy_entry& b : buddy_list)
      if (b.type == BUDDY_TYPE_FREE) {
        free_slot = &b;
        break;
      }
    if (!free_slot) {
      LOG_WARNING("Buddy %s not listed: all %d buddy slots are used", name, MAX_BUDDY);
    } else {
      free_slot->type = static_cast<uint8_t>(type);
      memcpy(free_slot->name, name, sizeof(name));
      if (type != BUDDY_TYPE_OFFLINE && buddy_log_notice) notice(online_str, name);
      if (const ui_window* win = win_get(buddy_win)) {
        const int width = text_width(name, win, win->small_zoom);
        // Only a name wider than the current layout triggers a new one, and that closes any open
        // add or change window.
        if (width > widest_name) layout_buddy_window(width);
      }
    }
  }
  update_scroll_range();
}

// A name that is blank or not listed changes nothing. The freed slot stays as a gap in the table
// until the next sort.
void buddy_remove(const char* received, int length) {
  char name[BUDDY_NAME_SIZE];
  take_name(received, length, name);
  const int found = name[0] ? find_buddy(name) : -1;
  if (found >= 0) {
    buddy_list[found].type = BUDDY_TYPE_FREE;
    memset(buddy_list[found].name, 0, sizeof(buddy_list[found].name));
  }
  update_scroll_range();
}

// Looks only at the first word, after any leading colour codes. The word ends at a blank, a
// control byte or a byte above 127, so "Bob hello" is looked up as "Bob", but "Bob: hello" as
// "Bob:".
int name_is_buddy(const char* text) {
  if (!text) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p >= COLOUR_CODE_FIRST && *p <= COLOUR_CODE_LAST) ++p;
  char word[BUDDY_NAME_SIZE];
  int n = 0;
  while (p[n] > 32 && p[n] < 128) {
    // A word too long to be a buddy name is refused and not cut, as its first 31 characters could
    // match a different player.
    if (n >= BUDDY_NAME_SIZE - 1) return 0;
    word[n] = static_cast<char>(p[n]);
    ++n;
  }
  word[n] = '\0';
  return n > 0 && find_buddy(word) >= 0 ? 1 : 0;
}

void queue_buddy_request(const char* name) {
  if (!request_queue || !name) return;
  if (queued_requests >= MAX_QUEUED_BUDDY_REQUESTS) {
    LOG_WARNING("Buddy request of %.31s dropped: %d requests are waiting already", name, MAX_QUEUED_BUDDY_REQUESTS);
    return;
  }
  // The queue gets its own copy, at most 31 characters long, so the caller's string may go away.
  // The count rises only after a successful push; on failure the copy is freed here, and free
  // accepts the null of a failed strndup.
  char* copy = strndup(name, BUDDY_NAME_SIZE - 1);
  if (!copy || !queue_push(request_queue, copy)) {
    free(copy);
    return;
  }
  ++queued_requests;
}

// Removes the first waiting request of that name, ignoring case, and returns 1; 0 when none is
// waiting. If the name was queued twice, the second one stays.
int buddy_request_forget(const char* name) {
  if (!request_queue || !name) return 0;
  for (queue_node* node = queue_peek_node(request_queue); node; node = node->next) {
    if (node->data && strcasecmp(static_cast<const char*>(node->data), name) == 0) {
      // Deleting hands back the stored name, which is freed here. The loop must end now, because
      // the node is gone and its next pointer can no longer be read.
      free(queue_delete_node(request_queue, node));
      --queued_requests;
      return 1;
    }
  }
  return 0;
}

// Toggles the window if it exists and builds it otherwise. Without the game window as parent it
// becomes a top-level window (-1).
void open_buddy_window() {
  if (win_get(buddy_win)) {
    win_toggle(buddy_win);
    return;
  }
  const int parent = mwin_parent_is_game(MW_BUDDY) ? game_root_window_id : -1;
  buddy_win = win_create(w_buddy_str, parent, 0, mwin_get_pos_x(MW_BUDDY), mwin_get_pos_y(MW_BUDDY), 0, 0,
                         BUDDY_WINDOW_FLAGS);
  ui_window* win = win_get(buddy_win);
  if (!win) return;
  mwin_set_id(MW_BUDDY, buddy_win);
  win_set_handler(buddy_win, WHK_DRAW, buddy_draw);
  win_set_handler(buddy_win, WHK_CLICK, buddy_click);
  win_set_handler(buddy_win, WHK_RESCALE, buddy_rescale);
  win_set_handler(buddy_win, WHK_NEW_FONT, buddy_font_changed);
  win_set_handler(buddy_win, WHK_DESTROY, buddy_destroyed);
  // Scrollbar and button start as 1 by 1 placeholders; layout_buddy_window sizes and places them,
  // so it has to run after both exist.
  wgt_add_scrollbar_full(buddy_win, BUDDY_SCROLLBAR_ID, nullptr, 0, 0, 1, 1, win->scale, 0, 0, 1, scroll_max);
  wgt_add_button_full(buddy_win, BUDDY_ADD_BUTTON_ID, nullptr, 0, 0, 1, 1, win->scale, ADD_BUTTON_FLAGS, buddy_add_str);
  wgt_set_click_handler(buddy_win, BUDDY_ADD_BUTTON_ID, add_button_clicked);
  mwin_attach_scale(buddy_win, MW_BUDDY);
  layout_buddy_window(0);
  mwin_place_after_create(MW_BUDDY);
}

// The pointer leads into the live table: after the next sort it may show another buddy.
const buddy_entry* buddy_slot(int index) { return index >= 0 && index < MAX_BUDDY ? &buddy_list[index] : nullptr; }

// Orders by type and then by name without case. The scroll range counts used slots only, so
// BUDDY_TYPE_FREE has to be the highest type for the free slots to end up behind the list. The
// stable sort keeps equal entries from swapping places between frames.
void sort_buddy_list() {
  std::stable_sort(std::begin(buddy_list), std::end(buddy_list), [](const buddy_entry& a, const buddy_entry& b) {
    if (a.type != b.type) return a.type < b.type;
    return strcasecmp(a.name, b.name) < 0;
  });
}

int buddy_scroll_max() { return scroll_max; }
// This and the next two return -1 for a window that no longer exists, even if the stored id is
// still set.
int buddy_window_id() { return win_get(buddy_win) ? buddy_win : -1; }
int buddy_add_window_id() { return win_get(add_win) ? add_win : -1; }
int buddy_change_window_id() { return win_get(change_win) ? change_win : -1; }
int buddy_request_window_id(int slot) {
  return slot >= 0 && slot < MAX_ACCEPT_BUDDY_WINDOWS ? request_slots[slot].window_id : -1;
}
int buddy_request_checkbox_id(int slot) {
  return slot >= 0 && slot < MAX_ACCEPT_BUDDY_WINDOWS ? request_slots[slot].checkbox_id : -1;
}
int queued_buddy_requests() { return queued_requests; }
int buddy_requests_box_left() { return requests_left; }
int buddy_window_gap() { return gap; }
