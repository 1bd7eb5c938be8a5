// Chat styles: how chat shows in the game, as views over the shared text buffer. Style 0 draws
// the newest lines over the game window, fading; style 1 adds the tab bar (tab_bar.h), whose
// current tab chooses the channel shown; style 2 is the movable "Chat" window with one tab
// and one text view per channel slot. This module keeps the chat output state, each view's
// line counts, the chat window and what the styles share: which tab a line or a typed line
// belongs to, and how the views follow the joined channels. Main thread only.
#pragma once

#include <cstdint>

#include "chat/tab_bar.h"

struct text_line;
struct ui_window;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int enable_chat_show_hide;
extern int max_chat_lines;
constexpr int MIN_CHAT_LINES = 1;
constexpr int MAX_CHAT_LINES = 100;
extern int local_chat_separate;
extern int guild_chat_separate;
extern int server_chat_separate;
extern int mod_chat_separate;
extern int show_timestamp;
extern int dark_channeltext;

extern int windowed_chat;  // the `windowed_chat` option: 0 old behaviour, 1 tabbed, 2 chat window

// Tabs of the tab bar and slots of the chat window.
constexpr int MAX_CHAT_TABS = 12;
// The fixed tabs' channels besides the `chat_channel` values.
constexpr uint8_t CHAT_HISTORY_TAB = 252;
constexpr uint8_t CHAT_OPTIONS_TAB = 253;

// The chat window's tab set (in its window, managed window 23).
constexpr uint32_t CHAT_WINDOW_TABSET_ID = 20;
// The channel of the slot whose tab stands at that index of the chat window, -1 none.
int chat_window_tab_channel(int tab_index);
// The channel of the chat window's current slot (255 "All").
int chat_window_current_channel();
// The wrapped lines a chat-window slot of that channel counts, -1 when none is open.
int chat_window_lines(int channel);
// 1 while the slot of that channel has its tab lit.
int chat_window_highlighted(int channel);

// Start-up, before the channel names are read: the twelve chat-window slots are empty.
void init_chat_window_channels();
// The chat window (style 2): created on first use, else shown.
void open_chat_window();

// Change handler of `enable_chat_show_hide`, `max_chat_lines` and `windowed_chat` (after the
// value changed): chat output shows again in the chosen style, and the input field is placed
// again.
void reveal_chat_output();
// `windowed_chat` changed between the tab bar (1) and the chat window (2): the channel tabs
// of the old style are carried over to the new one.
void convert_chat_tabs(int previous_style);
// The `#K_CHAT` key and the "chat" icon: while `enable_chat_show_hide` is on and the console
// is not shown, hides or shows the chat output of the current style.
void toggle_chat_output();
int chat_output_visible();
// The chat-tab keys every root window shares (`#K_NEXT_CHAT_TAB`, `#K_PREV_CHAT_TAB`): 1 when
// the key was one of them.
int handle_chat_tab_keys(uint32_t key, uint32_t modifiers);
// Start-up: the chat entry of the managed windows toggles and tests the chat output of the
// current style (so `#K_CHAT`, the chat window's own toggle key, reaches toggle_chat_output).
void register_chat_window_toggle();
void next_chat_tab();
void prev_chat_tab();

// Lines of chat shown over the game window (0 up to `max_chat_lines`).
int get_chat_lines_shown();
void decrement_chat_lines_shown();
void reset_chat_lines_shown();
void show_max_chat_lines();
// More lines to show (at most `max_chat_lines`).
void add_chat_lines_shown(int lines);
// Draws the newest chat lines over the game window in styles 0 and 1 (the game window's draw
// calls it in 2D mode), below the tab bar, filtered by the current tab.
void draw_game_window_chat(ui_window* win);

// The tab a line of that channel belongs to: 0, 2, 3 and 4 are themselves while their
// separation option is on, else 255 (every tab), as are 1 and 8; others are themselves.
int effective_tab_channel(int channel);
// 1 when a view with that channel filter leaves the line out; 255 shows every line. A pure
// test.
int line_hidden_by_filter(const text_line* line, int channel_filter);
// Told of every line the buffer adds, and of every line its shift removes (deleted set).
void chat_views_note_line(text_line* line);
// After a font or width change: the chat window's slots count their lines again.
void recount_chat_window_lines();
// After the buffer was cleared: the chat window's counts start again.
void reset_chat_window_counts();
// The tab colours of both styles follow their current and highlighted state (the console
// window refreshes them when it shows).
void refresh_chat_tab_colours();

// A typed line is about to go out: the tab or chat-window slot it is addressed to becomes the
// current one.
void select_tab_for_typed_line(const char* text);

// The views follow the joined channels (chat_channels calls these). follow[i] is the
// `chat_channel` that the views of slot 5 + i now show, or -1 when that slot was dropped.
void chat_views_follow_slots(const int follow[3]);
// A channel slot got a number: a tab on the tab bar and a slot in the chat window (where they
// exist).
void chat_views_add_channel(int channel);
// The slot's number left: its tab goes from the tab bar and its chat-window tab closes,
// without telling the server.
void chat_views_drop_channel(int channel);

// The title of a tab showing that channel (and its description when asked): the fixed
// labels, or for 5-7 the name of the number joined there.
const char* chat_tab_title(int channel, const char** description = nullptr);
