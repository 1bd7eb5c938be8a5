// Chat styles, tabs and the chat window: views over the shared text buffer, with the count
// of chat lines shown over the game window. Main thread only.
#pragma once

struct text_line;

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

void init_chat_window_channels();
void open_chat_window();
void read_chan_names();
void cleanup_chan_names();

// Lines of chat shown over the game window (0 up to `max_chat_lines`).
int get_chat_lines_shown();
void decrement_chat_lines_shown();
void reset_chat_lines_shown();
// The tab a line of that channel belongs to: 0, 2, 3 and 4 are themselves while their
// separation option is on, else 255 (every tab), as are 1 and 8; others are themselves.
int effective_tab_channel(int channel);
// 1 when a view with that channel filter leaves the line out; 255 shows every line. A pure
// test.
int line_hidden_by_filter(const text_line* line, int channel_filter);
// Told of every line the buffer adds, and of every line its shift removes (deleted set).
void chat_views_note_line(text_line* line);
// After the buffer was cleared: the chat window's counts start again.
void reset_chat_window_counts();

// A typed line is about to go out: the tab or chat-window slot it is addressed to becomes the
// current one.
void select_tab_for_typed_line(const char* text);
// The y below the tab bar (its y + height + 4) while the tabbed style shows it, else 1.
int get_tab_bar_bottom();
// Hides the tab bar window (the map window shows without it).
void hide_tab_bar();
