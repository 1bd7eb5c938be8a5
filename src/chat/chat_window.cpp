// The chat window keeps twelve slots, each a tab of its tab set with a text view of the buffer
// filtered by the slot's channel; slot 0 is "All". A slot's wrapped line count and the window's
// scroll bar place the view; the counts follow every line the buffer adds or drops. Tabs that
// the player closes are found after the tab set's click: their tab windows are gone.
#include "chat/chat_window.h"

#include <GL/gl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "chat/channel_colours.h"
#include "chat/chat_channels.h"
#include "chat/console.h"
#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "config/options.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "engine/logging.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/icon_window.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "ui/managed_windows.h"
#include "ui/scrollbar.h"
#include "ui/tab_set.h"
#include "ui/text_box.h"
#include "ui/windows.h"

// When 0, toggle_chat_output does nothing and closing the chat window changes the chat style;
// otherwise closing only hides the output.
int enable_chat_show_hide = 0;
// Upper bound of chat_lines_shown. It has to stay at 0 or above, because add_chat_lines_shown
// passes it to std::clamp as the high end with 0 as the low end.
int max_chat_lines = 10;
// These four flags decide whether a channel gets a tab of its own. With 0, effective_tab_channel
// folds the channel into CHAT_ALL and line_hidden_by_filter lets its lines through in every tab.
int local_chat_separate = 0;
int guild_chat_separate = 1;
int server_chat_separate = 0;
int mod_chat_separate = 0;
int show_timestamp = 0;
int dark_channeltext = 0;

// The chat style: 0 draws lines over the game without tabs, 1 does the same filtered by the tab
// bar, 2 uses the chat window. The three are exclusive, and reveal_chat_output hides the views of
// the styles not chosen.
int windowed_chat = 1;

namespace {

constexpr uint32_t TABSET_ID = CHAT_WINDOW_TABSET_ID;
constexpr uint32_t FIRST_TEXT_ID = 21;  // slot i's text view: 21 + i
constexpr uint32_t SCROLLBAR_ID = 40;
constexpr int MARGIN = 4;          // unscaled pixels around the tabs and the input field
constexpr int TEXT_MARGIN = 4;     // inside a text view
constexpr int TEXT_WIDTH = 500;    // unscaled pixels of text
constexpr int SCROLLBAR_WIDTH = 20;
constexpr int TEXT_LINES = 8;      // lines of a new window
constexpr float LABEL_SCALE = 0.785f;
constexpr float HIGHLIGHT_COLOUR[3] = {1.0f, 1.0f, 0.0f};

// The index in `slots` is not the tab's position in the tab set: closing a tab shifts positions
// but no slot. The two are matched through tab_id, which holds a window id only while `open` is
// set.
struct chat_slot {
  int tab_id;        // the tab's window, -1 none
  uint32_t out_id;   // its text view
  uint8_t channel;   // 255 none (slot 0: every channel)
  int nr_lines;      // wrapped lines of the channel at the window's text width
  bool open;
  bool highlighted;
  bool new_text;     // the view must be placed again
};

// Per run: chat output over the game window.
bool output_shown = true;
int chat_lines_shown = 0;

// Per run: the chat window, made on first use, and its slots.
chat_slot slots[MAX_CHAT_TABS];
// A valid index even without a window, so slots[current_slot] can be read anywhere; it goes back
// to 0 whenever the window is made or destroyed.
int current_slot = 0;
int chat_win = -1;
// The line counts, the scroll position and the placing of the view all rely on this one width.
// After a change the lines must be recounted, or a scroll position leads to the wrong line.
int text_width = TEXT_WIDTH;  // pixels a line of the window may fill
int scroll_maximum = 0;       // the scroll bar's maximum as last set

bool numbered(int channel) { return channel >= CHAT_CHANNEL1 && channel <= CHAT_CHANNEL3; }

// The window counts only when it exists and the managed window table holds the same id. Most
// functions here test this first, so the id must be entered in that table before they are used.
ui_window* chat_window() {
  ui_window* win = win_get(chat_win);
  return win && mwin_get_id(MW_CHAT) == chat_win ? win : nullptr;
}

float chat_scale() {
  const ui_window* win = chat_window();
  return win ? win->scale : ui_scale;
}

int lines_fitting() {
  const ui_window* win = chat_window();
  if (!win) return 1;
  // The height comes from the text view of the current slot, less a margin above and below it.
  // With no view the height is 0 and the result is still 1, so a page is never empty.
  const ui_widget* out = slots[current_slot].open ? wgt_find(slots[current_slot].tab_id, slots[current_slot].out_id)
                                                  : nullptr;
  const int height = out ? out->height - 2 * static_cast<int>(TEXT_MARGIN * win->scale) : 0;
  return std::max(1, font_lines_fitting(height, FONT_CATEGORY_CHAT, 1.0f));
}

// A line takes part in a slot of that channel: "All" takes every line, a channel its own
// lines and those that belong to every tab.
bool counts_in(const text_line& line, int slot_channel) {
  // With guild_chat_separate 0 a guild line folds to CHAT_ALL and counts in every slot; with 1 it
  // counts in the guild slot and in "All" only.
  if (slot_channel == CHAT_ALL || line.channel == CHAT_MODPM) return true;
  const int channel = effective_tab_channel(line.channel);
  return channel == slot_channel || channel == CHAT_ALL;
}

// Keeps the flag and the tab's colour in step. The flag is what refresh_chat_tab_colours later
// uses to set the colour again.
void set_tab_highlight(int slot, bool on) {
  slots[slot].highlighted = on;
  const float* c = HIGHLIGHT_COLOUR;
  if (on)
    wgt_tabset_set_tab_colour(chat_win, TABSET_ID, slots[slot].tab_id, c[0], c[1], c[2]);
  else
    wgt_tabset_set_tab_colour(chat_win, TABSET_ID, slots[slot].tab_id, -1.0f, -1.0f, -1.0f);
}

// The scroll bar runs over the current slot's lines less a page; a view at the bottom stays
// at the bottom as lines arrive.
void update_chat_scrollbar(bool to_bottom = false) {
  if (!chat_window()) return;
  const int maximum = std::max(0, slots[current_slot].nr_lines - lines_fitting());
  // The position is compared with the old maximum, so this must come before the new one is set.
  // With 30 lines and 8 fitting the maximum is 22; when a line arrives, a view at 22 moves on to
  // 23, while one at 10 stays at 10.
  const bool at_bottom = to_bottom || wgt_scrollbar_get_pos(chat_win, SCROLLBAR_ID) >= scroll_maximum;
  wgt_scrollbar_set_max(chat_win, SCROLLBAR_ID, maximum);
  if (at_bottom) wgt_scrollbar_set_pos(chat_win, SCROLLBAR_ID, maximum);
  scroll_maximum = maximum;
  // The view is placed again even when the position did not move, since the same position means
  // another line once the count has changed.
  slots[current_slot].new_text = true;
}

// Changes the table only; the tab itself must be closed by the caller or be gone already. A closed
// slot holds CHAT_ALL as its channel, so lookups by channel must test `open` too.
void reset_slot(int i) {
  slots[i] = chat_slot{-1, FIRST_TEXT_ID + static_cast<uint32_t>(i), CHAT_ALL, 0, false, false, false};
}

int slot_of_tab_window(int tab_window) {
  for (int i = 0; i < MAX_CHAT_TABS; ++i)
    if (slots[i].open && slots[i].tab_id == tab_window) return i;
  return -1;
}

int slot_of_channel(int channel) {
  for (int i = 0; i < MAX_CHAT_TABS; ++i)
    if (slots[i].open && slots[i].channel == channel) return i;
  return -1;
}

// What the tab labels leave of the tab set's height. It reads the height stored in the widget, so
// a resize has to store the new one before asking.
int text_box_height() {
  const ui_window* win = chat_window();
  if (!win) return 0;
  const ui_widget* tabs = wgt_find(chat_win, TABSET_ID);
  const int tag = wgt_tabset_tag_height(win->font_category, LABEL_SCALE * win->scale);
  return tabs ? std::max(0, tabs->height - tag) : 0;
}

int tab_width() {
  const ui_widget* tabs = wgt_find(chat_win, TABSET_ID);
  return tabs ? tabs->width : 0;
}

// Opens a slot for the channel with that many lines; its index, or -1 when none is free.
int open_chat_slot(int channel, int lines) {
  if (!chat_window()) return -1;
  int i = 0;
  while (i < MAX_CHAT_TABS && slots[i].open) ++i;
  // All twelve slots are taken. Callers then fall back on "All" or go without a tab.
  if (i == MAX_CHAT_TABS) return -1;
  const int tab = wgt_tabset_add_tab(chat_win, TABSET_ID, chat_tab_title(channel), 0, channel != CHAT_ALL,
                                     WF_CLICK_THROUGH);
  if (tab <= 0) return -1;
  const int scaled_margin = static_cast<int>(TEXT_MARGIN * chat_scale());
  // The view lives in the tab's own window, reads the shared line buffer and shows only what
  // passes the filter of this channel. The filter is fixed here, so a slot that changes its
  // channel later must update it in the text box.
  wgt_add_textbox_full(tab, FIRST_TEXT_ID + static_cast<uint32_t>(i), nullptr, 0, 0, tab_width(), text_box_height(),
                       1.0f, 0, FONT_CATEGORY_CHAT, text_buffer, TEXT_BUFFER_LINES, channel, scaled_margin,
                       scaled_margin);
  slots[i] = chat_slot{tab, FIRST_TEXT_ID + static_cast<uint32_t>(i), static_cast<uint8_t>(channel), lines, true,
                       false, true};
  // While "All" is shown the player sees the new channel's lines anyway, so the tab lights up only
  // when another channel's tab is in front.
  if (slots[current_slot].channel != CHAT_ALL && i != current_slot) set_tab_highlight(i, true);
  return i;
}

// Closes a slot's tab without telling the server.
void close_chat_slot(int i) {
  // Slot 0, the "All" tab, cannot be closed: the other code falls back on it when a slot is
  // missing.
  if (i <= 0 || i >= MAX_CHAT_TABS || !slots[i].open) return;
  const int index = wgt_tabset_find_window(chat_win, TABSET_ID, slots[i].tab_id);
  if (index < 0) {
    LOG_ERROR("Trying to close non-existant channel\n");
  } else {
    wgt_tabset_close_tab(chat_win, TABSET_ID, index);
  }
  // Comes after the tab is closed, because the lookup above needs the slot's tab_id, and before
  // the selection is read, so that the closed slot cannot be found again.
  reset_slot(i);
  if (current_slot == i) {
    // Takes over whichever tab the tab set shows now. switch_to_slot is not used here, as it would
    // send the server a channel selection for a numbered tab.
    const int selected = slot_of_tab_window(wgt_tabset_selected_window(chat_win, TABSET_ID));
    current_slot = selected >= 0 ? selected : 0;
    update_chat_scrollbar();
  }
}

void switch_to_slot(int i, bool from_click) {
  // An index that is out of range or closed is logged and becomes slot 0, so a caller may hand on
  // the -1 of a failed slot lookup.
  if (i < 0 || i >= MAX_CHAT_TABS || !slots[i].open) {
    LOG_ERROR("Trying to switch to non-existant channel");
    i = 0;
  }
  current_slot = i;
  set_tab_highlight(i, false);
  // After a click or a key step the tab set already shows the tab; in the other cases it has to be
  // told.
  if (!from_click) {
    const int index = wgt_tabset_find_window(chat_win, TABSET_ID, slots[i].tab_id);
    if (index >= 0) wgt_tabset_select(chat_win, TABSET_ID, index);
  }
  if (numbered(slots[i].channel)) {
    // The server gets the chat channel value 5-7, while set_active_channel_slot takes 0-2: channel
    // 6 is sent as 6 and stored as slot 1.
    const uint8_t message[2] = {SELECT_CHANNEL, slots[i].channel};
    send_message_buffer(message, sizeof(message));
    set_active_channel_slot(slots[i].channel - CHAT_CHANNEL1);
    // Follows the change of the active slot, since the default colour of a line depends on whether
    // its channel is the active one.
    recolour_all_channel_lines();
  }
  update_chat_scrollbar(true);
}

// After a click on the tab set: tabs the player closed, a right-click for a channel's colour,
// or another tab selected.
int tabs_clicked(ui_widget*, int, int, int flags, void*) {
  // The wheel over the text scrolls the window (its own click handler).
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT))) return 0;
  // The tab set has removed a closed tab before this handler runs, so an open slot whose window is
  // no longer in the set is the one the player closed. The first one found ends the click.
  for (int i = 1; i < MAX_CHAT_TABS; ++i) {
    if (!slots[i].open || wgt_tabset_find_window(chat_win, TABSET_ID, slots[i].tab_id) >= 0) continue;
    // Channel and current state are read first because reset_slot wipes the channel.
    const int channel = slots[i].channel;
    const bool was_current = i == current_slot;
    reset_slot(i);
    if (numbered(channel)) {
      const uint32_t number = joined_channel_number(channel);
      // The server is asked to leave by number, for example "#lc 3" after the RAW_TEXT byte. The
      // joined number itself stays until the server sends its next list.
      if (number != 0) {
        char message[32];
        const int n = snprintf(message, sizeof(message), "%c#lc %u", RAW_TEXT, number);
        send_message_buffer(reinterpret_cast<const uint8_t*>(message), n);
      }
      // The slot is reset already, so this finds no chat window tab left to close; it removes the
      // tab bar's tab and recolours the lines.
      drop_channel_slot(channel);
    }
    if (was_current) {
      const int selected = slot_of_tab_window(wgt_tabset_selected_window(chat_win, TABSET_ID));
      switch_to_slot(selected >= 0 ? selected : 0, true);
    }
    return 1;
  }
  const int clicked = slot_of_tab_window(wgt_tabset_selected_window(chat_win, TABSET_ID));
  if (clicked < 0) return 0;
  if (flags & CLICK_FLAG_RIGHT) {
    // A right-click only asks for the channel's colour: the shown tab stays.
    if (numbered(slots[clicked].channel)) open_channel_colour_window(joined_channel_number(slots[clicked].channel));
    // The click has already selected the tab under the pointer in the tab set, so the selection is
    // put back to the current slot's tab.
    const int index = wgt_tabset_find_window(chat_win, TABSET_ID, slots[current_slot].tab_id);
    if (index >= 0) wgt_tabset_select(chat_win, TABSET_ID, index);
    return 1;
  }
  if (clicked != current_slot) switch_to_slot(clicked, true);
  return 1;
}

// Only marks the view; chat_window_draw reads the bar's position and places the text once, however
// many scroll events came before that frame.
int scrolled(ui_widget*, int, int, int, void*) {
  slots[current_slot].new_text = true;
  return 1;
}
int scrolled_by_drag(ui_widget*, int, int, int, int, int, void*) {
  slots[current_slot].new_text = true;
  return 1;
}

// The input field lies under the tabs, as wide as they are.
void place_field_in_window(ui_window* win) {
  move_input_field_to_window(win->id);
  ui_widget* field = input_field_widget();
  const ui_widget* tabs = wgt_find(chat_win, TABSET_ID);
  // The field may not exist or may still belong to another window; its position is then left
  // alone, because the coordinates below are relative to this window.
  if (!field || field->window_id != win->id || !tabs) return;
  const int margin = static_cast<int>(MARGIN * win->scale);
  const int height = get_input_field_height();
  // This runs on every draw, so the field is moved or resized only when its place or size really
  // differs.
  if (field->x != tabs->x || field->y != tabs->y + tabs->height + margin)
    wgt_move(win->id, field->id, tabs->x, tabs->y + tabs->height + margin);
  if (field->width != tabs->width || field->height != height) wgt_resize(win->id, field->id, tabs->width, height);
}

int chat_window_draw(ui_window* win) {
  place_field_in_window(win);
  chat_slot& slot = slots[current_slot];
  if (slot.open && slot.new_text) {
    int line = 0, offset = 0;
    // The bar's position counts wrapped lines; locate_display_start turns it into a buffer line
    // and an offset. It needs the slot's count and the width that count was made with.
    const int position = std::max(0, wgt_scrollbar_get_pos(chat_win, SCROLLBAR_ID));
    locate_display_start(slot.nr_lines, position, slot.channel, &line, &offset, FONT_CATEGORY_CHAT, 1.0f, text_width);
    wgt_textbox_set_view(slot.tab_id, slot.out_id, line, offset);
    slot.new_text = false;
  }
  return 1;
}

int chat_window_resize(ui_window* win, int width, int height) {
  const float s = win->scale;
  const int margin = static_cast<int>(MARGIN * s);
  const int bar_width = static_cast<int>(SCROLLBAR_WIDTH * s);
  const int tabs_width = std::max(1, width - bar_width - 2 * margin);
  // Three margins: above the tabs, between the tabs and the input field, and below the field.
  const int tabs_height = std::max(1, height - get_input_field_height() - 3 * margin);
  ui_widget* tabs = wgt_find(chat_win, TABSET_ID);
  if (tabs) {
    // The new size is stored before text_box_height is called, which works from the stored height.
    tabs->width = static_cast<uint16_t>(tabs_width);
    tabs->height = static_cast<uint16_t>(tabs_height);
    wgt_tabset_resize_tabs(tabs, tabs_width, text_box_height());
  }
  // Between the close box and the resize corner.
  wgt_resize(chat_win, SCROLLBAR_ID, bar_width, std::max(1, height - 2 * win->box_size));
  wgt_move(chat_win, SCROLLBAR_ID, width - bar_width, win->box_size);
  // Set before the recount at the end, which wraps every line at this width. With scale 1 and a
  // width of 536 the tabs get 536 - 20 - 8 = 508 pixels and the text 508 - 8 = 500.
  text_width = std::max(1, tabs_width - 2 * static_cast<int>(TEXT_MARGIN * s));
  for (int i = 0; i < MAX_CHAT_TABS; ++i)
    if (slots[i].open) wgt_resize(slots[i].tab_id, slots[i].out_id, tabs_width, text_box_height());
  place_field_in_window(win);
  recount_chat_window_lines();
  return 1;
}

int chat_window_new_font(ui_window* win, int category) {
  // The chat font changes how lines wrap and the window's own font the height of the tab labels.
  // Either needs the whole layout and the line counts again, at an unchanged window size.
  if (category != FONT_CATEGORY_CHAT && category != win->font_category) return 0;
  return chat_window_resize(win, win->width, win->height);
}

int chat_window_close(ui_window*) {
  // With show/hide enabled, closing counts as hiding the output, so toggling brings it back.
  // Without it there would be no such way back, so the style switches to the tab bar.
  if (enable_chat_show_hide) {
    output_shown = false;
  } else {
    set_multi_option_by_name("windowed_chat", 1);
  }
  return 1;
}

int chat_window_click(ui_window*, int, int, int flags) {
  // Other clicks are left unhandled. Wheel events over the tab set get here because tabs_clicked
  // returns 0 for them.
  if (!(flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN))) return 0;
  if (flags & CLICK_FLAG_WHEEL_UP)
    wgt_scrollbar_step_up(chat_win, SCROLLBAR_ID);
  else
    wgt_scrollbar_step_down(chat_win, SCROLLBAR_ID);
  slots[current_slot].new_text = true;
  return 1;
}

// The tab windows go with their parent, so every slot is reset; a slot left open would hold the id
// of a window that is gone. The next open_chat_window builds a new one.
int forget_chat_window(ui_window*) {
  chat_win = -1;
  for (int i = 0; i < MAX_CHAT_TABS; ++i) reset_slot(i);
  current_slot = 0;
  return 1;
}

void create_chat_window() {
  const float s = ui_scale;
  const int margin = static_cast<int>(MARGIN * s);
  const int bar_width = static_cast<int>(SCROLLBAR_WIDTH * s);
  // At scale 1 the extra 16 pixels are the two outer margins and the two text margins of 4 each,
  // which leaves exactly TEXT_WIDTH for the text.
  const int width = static_cast<int>(TEXT_WIDTH * s) + bar_width + 16;
  const int tag = wgt_tabset_tag_height(FONT_CATEGORY_UI, LABEL_SCALE * s);
  const int box = font_height_of_lines(TEXT_LINES, FONT_CATEGORY_CHAT, 1.0f) + 2 * static_cast<int>(TEXT_MARGIN * s);
  const int height = margin + tag + box + margin + get_input_field_height() + margin;
  const int parent = mwin_parent_is_game(MW_CHAT) ? game_root_window_id : -1;
  chat_win = win_create("Chat", parent, 0, mwin_get_pos_x(MW_CHAT), mwin_get_pos_y(MW_CHAT), width, height,
                        WF_GAME_WINDOW | WF_RESIZABLE);
  if (chat_win < 0) return;
  // Must come before any slot is opened: chat_window() compares this id, and open_chat_slot gives
  // up while it returns null.
  mwin_set_id(MW_CHAT, chat_win);
  win_set_handler(chat_win, WHK_DRAW, chat_window_draw);
  win_set_handler(chat_win, WHK_RESIZE, chat_window_resize);
  win_set_handler(chat_win, WHK_CLOSE, chat_window_close);
  win_set_handler(chat_win, WHK_NEW_FONT, chat_window_new_font);
  win_set_handler(chat_win, WHK_CLICK, chat_window_click);
  win_set_handler(chat_win, WHK_DESTROY, forget_chat_window);

  wgt_add_scrollbar_full(chat_win, SCROLLBAR_ID, nullptr, width - bar_width, 0, bar_width, height, 1.0f, 0, 0, 1, 0);
  wgt_set_click_handler(chat_win, SCROLLBAR_ID, scrolled);
  wgt_set_drag_handler(chat_win, SCROLLBAR_ID, scrolled_by_drag);
  wgt_add_tabset_full(chat_win, TABSET_ID, nullptr, margin, margin, width - bar_width - 2 * margin, tag + box,
                      LABEL_SCALE * s, 0, MAX_CHAT_TABS, 0);
  wgt_set_click_handler(chat_win, TABSET_ID, tabs_clicked);
  text_width = std::max(1, width - bar_width - 2 * margin - 2 * static_cast<int>(TEXT_MARGIN * s));

  // With every slot free, the "All" tab opened next lands in slot 0, where the rest of the code
  // expects it.
  for (int i = 0; i < MAX_CHAT_TABS; ++i) reset_slot(i);
  current_slot = 0;
  open_chat_slot(CHAT_ALL, 0);
  // A field that exists already is not made again; the resize at the end moves it into this
  // window.
  if (!input_field_exists())
    create_input_field(chat_win, 19, margin, margin + tag + box + margin, width - bar_width - 2 * margin,
                       get_input_field_height(), 7);
  win_set_min_size(chat_win, width / 2,
                   tag + font_height_of_lines(3, FONT_CATEGORY_CHAT, 1.0f) + get_input_field_height() + 4 * margin);
  mwin_attach_scale(chat_win, MW_CHAT);
  mwin_place_after_create(MW_CHAT);
  // Runs the full layout once, which also counts the lines already in the buffer; until then "All"
  // stands at 0 lines.
  if (ui_window* win = chat_window()) chat_window_resize(win, win->width, win->height);
}

void open_chat_window_by_index(int) { open_chat_window(); }

// Style 2's share of chat_views_note_line.
void chat_window_note_line(text_line* line) {
  if (!chat_window()) return;
  const int wrapped = text_line_rewrap(line, FONT_CATEGORY_CHAT, text_width, nullptr, 1.0f);
  // A dropped line comes through here too, marked deleted, and is taken off again: one that wraps
  // to 3 lines gives -3. The counts are kept at 0 or above.
  const int change = line->deleted ? -wrapped : wrapped;
  const int channel = effective_tab_channel(line->channel);
  // Such a line shows in every tab, so each open slot counts it and no tab lights up.
  if (channel == CHAT_ALL || line->channel == CHAT_MODPM) {
    for (int i = 0; i < MAX_CHAT_TABS; ++i) {
      if (!slots[i].open) continue;
      slots[i].nr_lines = std::max(0, slots[i].nr_lines + change);
      if (i == current_slot) update_chat_scrollbar();
    }
    return;
  }
  bool taken = false;
  for (int i = 0; i < MAX_CHAT_TABS; ++i) {
    if (!slots[i].open || (slots[i].channel != channel && slots[i].channel != CHAT_ALL)) continue;
    slots[i].nr_lines = std::max(0, slots[i].nr_lines + change);
    slots[i].new_text = true;
    if (slots[i].channel == channel) taken = true;
    // The shown tab only moves its scroll bar. Another one lights up for a new line unless it is
    // "All", is lit already, or the player sees the line anyway in "All" or the console.
    if (i == current_slot) {
      update_chat_scrollbar();
    } else if (i != 0 && !line->deleted && !slots[i].highlighted && slots[current_slot].channel != CHAT_ALL &&
               !console_shown()) {
      set_tab_highlight(i, true);
    }
  }
  // A line being dropped never opens a tab for its channel.
  if (taken || line->deleted) return;
  // No slot but "All" took the line: the channel gets a slot, or, with all twelve in use,
  // "All" (which counted it already) lights up.
  if (open_chat_slot(channel, wrapped) < 0 && current_slot != 0) set_tab_highlight(0, true);
}

// The target of a typed line: the `chat_channel` it is addressed to, -1 for a command.
bool addressed_with(const char* text, const char* word) {
  // The word needs a space and at least one more character after it: "#gm hi" matches, "#gm" and
  // "#gmx hi" do not. An empty translation never matches.
  const size_t n = strlen(word);
  return n > 0 && strncasecmp(text, word, n) == 0 && text[n] == ' ' && text[n + 1] != '\0';
}
bool command_for(const char* text, const char* english, const char* localised) {
  if (addressed_with(text, english)) return true;
  // A translated command may be stored with or without its command character, so it is compared
  // with the text both after and from that character.
  const bool command_char = text[0] == '#' || (char_cmd_str[0] && text[0] == char_cmd_str[0]);
  return command_char && (addressed_with(text + 1, localised) || addressed_with(text, localised));
}
int typed_line_target(const char* text) {
  if (text[0] == '@' || (char_at_str[0] && text[0] == char_at_str[0])) return CHAT_CHANNEL1 + active_channel_slot();
  // The named commands are tested before the general '#' case below, which would otherwise return
  // -1 for them.
  if (command_for(text, "#gm", gm_cmd_str)) return CHAT_GUILD;
  if (command_for(text, "#mod", mod_cmd_str)) return CHAT_MOD;
  if (command_for(text, "#bc", bc_cmd_str)) return CHAT_SERVER;
  if (text[0] == '/' || (char_slash_str[0] && text[0] == char_slash_str[0])) return CHAT_PERSONAL;
  if (text[0] == '#' || (char_cmd_str[0] && text[0] == char_cmd_str[0])) return -1;
  return CHAT_LOCAL;
}

// In the tabbed style a line moves the view only to channels the player keeps apart.
bool kept_apart(int channel) {
  switch (channel) {
    case CHAT_LOCAL: return local_chat_separate;
    case CHAT_GUILD: return guild_chat_separate;
    case CHAT_SERVER: return server_chat_separate;
    case CHAT_MOD: return mod_chat_separate;
    case CHAT_PERSONAL: return false;
    default: return numbered(channel);
  }
}

}  // namespace

// ---- slots and the window ----

void init_chat_window_channels() {
  // Before this runs the table is all zeros, which would read as channel 0 and window 0; the
  // closed state is CHAT_ALL and -1.
  for (int i = 0; i < MAX_CHAT_TABS; ++i) reset_slot(i);
  current_slot = 0;
}

void open_chat_window() {
  if (!chat_window()) {
    create_chat_window();
    // Registered after the window is made, so that the managed window code can open it again by
    // its index.
    mwin_set_opener(MW_CHAT, open_chat_window_by_index);
    return;
  }
  win_show(chat_win);
  win_select(chat_win);
}

int chat_window_tab_channel(int tab_index) {
  if (!chat_window()) return -1;
  for (const chat_slot& slot : slots)
    if (slot.open && wgt_tabset_find_window(chat_win, TABSET_ID, slot.tab_id) == tab_index) return slot.channel;
  return -1;
}

// Without a window slot 0 is current and closed, so this gives CHAT_ALL once the slots have been
// reset.
int chat_window_current_channel() { return slots[current_slot].channel; }

int chat_window_lines(int channel) {
  const int slot = slot_of_channel(channel);
  return slot >= 0 ? slots[slot].nr_lines : -1;
}

int chat_window_highlighted(int channel) {
  const int slot = slot_of_channel(channel);
  return slot >= 0 && slots[slot].highlighted ? 1 : 0;
}

// ---- chat output ----

void reveal_chat_output() {
  output_shown = true;
  update_icon_name_list("chat", enable_chat_show_hide);
  if (windowed_chat == 2) {
    open_chat_window();
  } else if (chat_window()) {
    win_hide(chat_win);
  }
  if (windowed_chat == 1) {
    show_tab_bar();
  } else if (tab_bar_window() >= 0) {
    win_hide(tab_bar_window());
  }
  if (windowed_chat != 2) show_max_chat_lines();
  // Comes last, because in style 2 the window that takes the field may only have been made above.
  place_input_field(windowed_chat == 2 && chat_window() ? chat_win : -1);
}

void toggle_chat_output() {
  if (!enable_chat_show_hide || console_shown()) return;
  if (windowed_chat == 2) {
    if (!chat_window()) {
      open_chat_window();
    } else {
      win_toggle(chat_win);
    }
    // Read back from the window rather than flipped, so the flag agrees with what is on screen
    // even if the window was just made or could not be.
    output_shown = win_is_shown(chat_win);
  } else if (windowed_chat == 1) {
    if (tab_bar_window() < 0)
      show_tab_bar();
    else
      win_toggle(tab_bar_window());
    output_shown = win_is_shown(tab_bar_window());
  } else {
    output_shown = !output_shown;
  }
  if (output_shown) show_max_chat_lines();
  place_input_field(-1);
}

int chat_output_visible() { return output_shown ? 1 : 0; }

void convert_chat_tabs(int previous_style) {
  if (previous_style == 2 && windowed_chat == 1) {
    show_tab_bar();
    // Runs downwards because removing a tab shifts those after it. The first three tabs are fixed
    // and stay.
    for (int i = tab_bar_tab_count() - 1; i >= 3; --i)
      if (slot_of_channel(tab_bar_tab_channel(i)) < 0) tab_bar_remove_channel(tab_bar_tab_channel(i));
    for (int i = 1; i < MAX_CHAT_TABS; ++i)
      if (slots[i].open && slots[i].channel != CHAT_ALL) tab_bar_add_tab(slots[i].channel);
  } else if (previous_style == 1 && windowed_chat == 2) {
    open_chat_window();
    // Slots are closed before new ones open, so the freed ones can be used again.
    for (int i = 1; i < MAX_CHAT_TABS; ++i)
      if (slots[i].open && tab_bar_find_channel(slots[i].channel) < 0) close_chat_slot(i);
    for (int i = 3; i < tab_bar_tab_count(); ++i)
      if (slot_of_channel(tab_bar_tab_channel(i)) < 0) open_chat_slot(tab_bar_tab_channel(i), 0);
    // The new slots were opened with 0 lines; this gives them their real counts from the buffer.
    recount_chat_window_lines();
  }
}

int handle_chat_tab_keys(uint32_t key, uint32_t modifiers) {
  if (key == 0) return 0;
  if (key_binding_matches(K_NEXT_CHAT_TAB, key, modifiers)) {
    next_chat_tab();
    return 1;
  }
  if (key_binding_matches(K_PREV_CHAT_TAB, key, modifiers)) {
    prev_chat_tab();
    return 1;
  }
  return 0;
}

void register_chat_window_toggle() {
  // Chat has its own toggle because in styles 0 and 1 there is no chat window to show or hide,
  // only the lines over the game.
  mwin_set_own_toggle(
      MW_CHAT, [](int) { toggle_chat_output(); }, [](int) { return chat_output_visible(); });
}

// Keys step through the tabs after "Options" and "History" in the tabbed style; the chat
// window steps through its tabs the same way (after the last to the third), and back from the
// first tabs to the last.
static void step_chat_window_tab(bool forward) {
  if (windowed_chat != 2 || !chat_window()) return;
  const int count = wgt_tabset_count(chat_win, TABSET_ID);
  if (count <= 1) return;
  const int current = wgt_tabset_get_selected(chat_win, TABSET_ID);
  // With five tabs, forward goes 0, 1, 2, 3, 4 and then 2; backward goes from 3 to 2, from 2 to 4,
  // from 1 to 0 and from 0 to 4. With two tabs both directions alternate between them.
  int to;
  if (forward)
    to = current + 1 < count ? current + 1 : (count > 2 ? 2 : 0);
  else
    to = current == 2 || current <= 0 ? count - 1 : current - 1;
  wgt_tabset_select(chat_win, TABSET_ID, to);
  // The tab's position is not a slot index, so the slot is found through the window now selected.
  switch_to_slot(slot_of_tab_window(wgt_tabset_selected_window(chat_win, TABSET_ID)), true);
}

void next_chat_tab() {
  if (windowed_chat == 1)
    tab_bar_next();
  else
    step_chat_window_tab(true);
}

void prev_chat_tab() {
  if (windowed_chat == 1)
    tab_bar_prev();
  else
    step_chat_window_tab(false);
}

int get_chat_lines_shown() { return chat_lines_shown; }
void decrement_chat_lines_shown() {
  if (chat_lines_shown > 0) --chat_lines_shown;
}
void reset_chat_lines_shown() { chat_lines_shown = 0; }
void show_max_chat_lines() { chat_lines_shown = max_chat_lines; }
// With max_chat_lines 10 and 8 lines shown, adding 4 gives 10.
void add_chat_lines_shown(int lines) { chat_lines_shown = std::clamp(chat_lines_shown + lines, 0, max_chat_lines); }

void draw_game_window_chat(ui_window* win) {
  if (!win || windowed_chat == 2 || !output_shown) return;
  const int filter = windowed_chat == 1 ? tab_bar_current_channel() : CHAT_ALL;
  const int width = get_console_text_width();
  int line = 0, offset = 0;
  if (!find_game_chat_start(&line, &offset, filter, width)) return;
  // The chat may use the band between the tab bar and the HUD, less the input field at whichever
  // end it sits. If nothing is left of it, nothing is drawn.
  const int top = get_tab_bar_bottom() + input_height_at_top();
  const int bottom = win->height - hud_y - input_height_at_bottom();
  if (bottom <= top) return;
  glColor3f(1.0f, 1.0f, 1.0f);
  font_draw_message_list(get_tab_bar_x(), top, text_buffer, TEXT_BUFFER_LINES, filter, line, 1.0f, offset, -1, width,
                         bottom - top, FONT_CATEGORY_CHAT, nullptr);
}

// ---- views and lines ----

int effective_tab_channel(int channel) {
  // Gives the channel whose tab a line belongs to: its own when kept apart, else CHAT_ALL.
  // Personal and moderator private messages never have a tab of their own; numbered channels
  // always keep theirs.
  switch (channel) {
    case CHAT_LOCAL: return local_chat_separate ? channel : CHAT_ALL;
    case CHAT_GUILD: return guild_chat_separate ? channel : CHAT_ALL;
    case CHAT_SERVER: return server_chat_separate ? channel : CHAT_ALL;
    case CHAT_MOD: return mod_chat_separate ? channel : CHAT_ALL;
    case CHAT_PERSONAL:
    case CHAT_MODPM: return CHAT_ALL;
    default: return channel;
  }
}

int line_hidden_by_filter(const text_line* line, int channel_filter) {
  if (channel_filter == CHAT_ALL) return 0;
  if (!line) return 1;
  if (line->channel == channel_filter) {
    // A buffered line keeps the channel number it came with, while its slot may hold another by
    // now. If slot 5 changed from channel 3 to channel 6, the old lines of 3 are hidden in that
    // tab.
    if (numbered(line->channel)) return line->channel_number != joined_channel_number(line->channel);
    return 0;
  }
  // The line is from another channel than the tab's. It still shows here unless its channel is
  // kept apart, matching the folding in effective_tab_channel.
  switch (line->channel) {
    case CHAT_LOCAL: return local_chat_separate;
    case CHAT_GUILD: return guild_chat_separate;
    case CHAT_SERVER: return server_chat_separate;
    case CHAT_MOD: return mod_chat_separate;
    case CHAT_PERSONAL:
    case CHAT_MODPM: return 0;
    default: return 1;
  }
}

void chat_views_note_line(text_line* line) {
  if (!line) return;
  // Must run before the switch: style 0 reads the wrapped line count that the console leaves in
  // the line.
  console_note_line(line);
  switch (windowed_chat) {
    case 0:
      // The old style counts the lines as the console last wrapped them.
      if (!line->deleted) add_chat_lines_shown(line->wrapped_lines);
      break;
    case 1: tab_bar_note_line(line); break;
    case 2: chat_window_note_line(line); break;
    default: break;
  }
}

void recount_chat_window_lines() {
  if (!chat_window()) return;
  for (chat_slot& slot : slots) slot.nr_lines = 0;
  for (int l = 0; l <= last_text_line && l < TEXT_BUFFER_LINES; ++l) {
    text_line& line = text_buffer[l];
    // Deleted lines were already taken off the counts when they were dropped, so counting them
    // here would bring them back.
    if (!line.text || line.deleted) continue;
    // Each line is wrapped once at the window's width and the result added to every slot that
    // shows it.
    const int wrapped = text_line_rewrap(&line, FONT_CATEGORY_CHAT, text_width, nullptr, 1.0f);
    for (chat_slot& slot : slots)
      if (slot.open && counts_in(line, slot.channel)) slot.nr_lines += wrapped;
  }
  update_chat_scrollbar();
}

void reset_chat_window_counts() {
  for (chat_slot& slot : slots) {
    slot.nr_lines = 0;
    slot.new_text = slot.open;
  }
  if (!chat_window()) return;
  wgt_scrollbar_set_max(chat_win, SCROLLBAR_ID, 0);
  wgt_scrollbar_set_pos(chat_win, SCROLLBAR_ID, 0);
}

void refresh_chat_tab_colours() {
  tab_bar_update_colours();
  if (!chat_window()) return;
  for (int i = 0; i < MAX_CHAT_TABS; ++i)
    if (slots[i].open) set_tab_highlight(i, slots[i].highlighted && i != current_slot);
}

void select_tab_for_typed_line(const char* text) {
  if (!text || !*text) return;
  const int target = typed_line_target(text);
  if (target < 0) return;
  if (windowed_chat == 1 && tab_bar_window() >= 0) {
    // In the tabbed style a line for a channel that is not kept apart leaves the current tab as it
    // is.
    if (!kept_apart(target)) return;
    int index = tab_bar_find_channel(target);
    if (index < 0) index = tab_bar_add_tab(target);
    if (index >= 0 && index != tab_bar_current_index()) tab_bar_select(index);
  } else if (windowed_chat == 2 && chat_window()) {
    // In the chat window such a line leads to "All" instead: "#gm hello" goes to the guild tab
    // with guild_chat_separate 1, and to slot 0 with 0.
    const int channel = effective_tab_channel(target);
    int slot = slot_of_channel(channel);
    if (slot < 0) slot = open_chat_slot(channel, 0);
    if (slot < 0) slot = 0;
    if (slot != current_slot) switch_to_slot(slot, false);
  }
}

void chat_views_follow_slots(const int follow[3]) {
  tab_bar_follow_slots(follow);
  if (!chat_window()) return;
  int dropped[MAX_CHAT_TABS];
  int drops = 0;
  for (int i = 1; i < MAX_CHAT_TABS; ++i) {
    if (!slots[i].open || !numbered(slots[i].channel)) continue;
    // `follow` is indexed by the old slot 0-2 and holds the new channel 5-7, or -1 for gone. Each
    // tab is looked up once by its old channel, so two channels that swap places end up right.
    const int to = follow[slots[i].channel - CHAT_CHANNEL1];
    if (to < 0)
      dropped[drops++] = i;
    else
      slots[i].channel = static_cast<uint8_t>(to);
  }
  // Closed by slot index, after all channels have been rewritten, so the new channel values cannot
  // confuse which tab goes.
  for (int k = 0; k < drops; ++k) close_chat_slot(dropped[k]);
  // The views of moved slots filter by their new channel.
  for (int i = 1; i < MAX_CHAT_TABS; ++i)
    if (text_box_data* d = slots[i].open ? wgt_textbox_data(slots[i].tab_id, slots[i].out_id) : nullptr)
      d->channel_filter = slots[i].channel;
}

void chat_views_add_channel(int channel) {
  tab_bar_add_tab(channel);
  // A channel that already has a tab does not get a second one.
  if (chat_window() && slot_of_channel(channel) < 0) open_chat_slot(channel, 0);
}

void chat_views_drop_channel(int channel) {
  tab_bar_remove_channel(channel);
  if (!chat_window()) return;
  const int slot = slot_of_channel(channel);
  if (slot > 0) close_chat_slot(slot);
}

const char* chat_tab_title(int channel, const char** description) {
  int label = LABEL_NONE;
  switch (channel) {
    case CHAT_LOCAL: label = LABEL_LOCAL; break;
    case CHAT_PERSONAL: label = LABEL_PMS; break;
    case CHAT_GUILD: label = LABEL_GMS; break;
    case CHAT_SERVER: label = LABEL_SERVER; break;
    case CHAT_MOD: label = LABEL_MOD; break;
    case CHAT_HISTORY_TAB: label = LABEL_HISTORY; break;
    case CHAT_OPTIONS_TAB: label = LABEL_OPTIONS; break;
    case CHAT_ALL: label = LABEL_ALL; break;
    default: break;
  }
  const chat_channel_name* entry = channel_label(label);
  if (numbered(channel)) {
    const uint32_t number = joined_channel_number(channel);
    // Numbers from this one on share the guild label. A slot with no number keeps the "None" label
    // chosen above.
    if (number >= GUILD_CHANNEL_NUMBER_FIRST)
      entry = channel_label(LABEL_GUILD);
    else if (number != 0)
      entry = channel_name_or_generic(number);
  }
  // The texts belong to the channel tables and are freed when those are reloaded, so callers must
  // not keep or free them. A missing entry gives empty texts, never null.
  if (description) *description = entry ? entry->description : "";
  return entry ? entry->name : "";
}
